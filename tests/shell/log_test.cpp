// The shell's print routine and banner: levels, the status-report file and
// bounded texts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "shell/shell.h"
#include "tests/state_fixture.h"

namespace {
// Reads the file through a stream of its own, so it sees just what has been flushed to disk. A
// file that can't be opened gives an empty string, not an error.
std::string log_file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Gives each test a log stream and, after open_report(), a status report in cl.var.pcd. The tests
// compare the screen, the log file and the report file after each message.
class ShellLog : public StateTest {
  protected:
    void SetUp() override {
        // ctest runs the tests side by side: one pair of files per test.
        std::string base = ::testing::TempDir() + std::to_string(::getpid()) + "_shell_log_" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name();
        log_path_ = base + ".log";
        pcd_path_ = base + ".pcd";
        log_ = std::fopen(log_path_.c_str(), "w+");
        ASSERT_NE(log_, nullptr);
        // Fully buffered, so that only a flush makes text reach the file.
        std::setvbuf(log_, nullptr, _IOFBF, 4096);
    }
    void TearDown() override {
        // TearDown also runs when the ASSERT in SetUp has failed, so log_ may be null here. Both
        // streams are closed before their files are removed.
        if (log_) std::fclose(log_);
        if (cl.var.pcd) std::fclose(cl.var.pcd);
        StateTest::TearDown();
        std::remove(log_path_.c_str());
        std::remove(pcd_path_.c_str());
    }
    void open_report() {
        cl.pcdr = 1;
        cl.var.pcd = std::fopen(pcd_path_.c_str(), "w+");
        ASSERT_NE(cl.var.pcd, nullptr);
        std::fprintf(cl.var.pcd, "[%sStatus]\n", "QUIBRAN");  // as the parser opens it
    }
    // Prints one message and returns what reached the screen.
    std::string print(i16 level, const char* text) {
        ::testing::internal::CaptureStdout();
        // The text goes in as an argument of "%s", so a percent sign in it would be printed, not
        // taken as a format.
        shell_log_printf(log_, level, "%s", text);
        std::fflush(stdout);
        return ::testing::internal::GetCapturedStdout();
    }
    // Does not flush log_ first: text still waiting in the stream's buffer is not in the result.
    // report_text() does flush its stream.
    std::string log_text() const { return log_file_text(log_path_); }
    std::string report_text() const {
        std::fflush(cl.var.pcd);
        return log_file_text(pcd_path_);
    }

    std::string log_path_, pcd_path_;
    FILE* log_ = nullptr;
};
}  // namespace

TEST_F(ShellLog, LevelsChooseScreenAndLog) {
    struct Case {
        i16 level;
        bool screen, log;
    } cases[] = {{0, true, false}, {1, false, true}, {2, true, true}, {3, false, false}, {-1, false, false}};
    for (const Case& c : cases) {
        std::fclose(log_);
        // Opening with "w+" empties the file, so each case sees just its own message. The new
        // stream needs its buffer set again, before anything is written to it.
        log_ = std::fopen(log_path_.c_str(), "w+");
        std::setvbuf(log_, nullptr, _IOFBF, 4096);
        std::string screen = print(c.level, "message 7\n");
        EXPECT_EQ(screen, c.screen ? "message 7\n" : "") << "level " << c.level;
        EXPECT_EQ(log_text(), c.log ? "message 7\n" : "") << "level " << c.level;
    }
}

TEST_F(ShellLog, EveryLevelFlushesTheLog) {
    std::fputs("written earlier\n", log_);  // still in the stream's buffer
    ASSERT_EQ(log_text(), "");
    // Level 3 prints nowhere itself, yet after the call the earlier text is in the file.
    print(3, "nothing\n");
    EXPECT_EQ(log_text(), "written earlier\n");
}

TEST_F(ShellLog, NoLogStreamIsSkipped) {
    ::testing::internal::CaptureStdout();
    shell_log_printf(nullptr, 2, "only the screen %d\n", 5);
    shell_log_printf(nullptr, 1, "lost\n");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "only the screen 5\n");
}

// With the report open, screen messages go there instead of the screen, each with the next number.
// Level 1 takes no number, so "third" gets 3, and "second" at level 2 reaches both the report and
// the log.
TEST_F(ShellLog, StatusReportNumbersScreenMessages) {
    open_report();
    EXPECT_EQ(print(0, "first\n"), "");
    EXPECT_EQ(print(2, "second\n"), "");
    print(1, "log only\n");
    EXPECT_EQ(print(0, "third"), "");
    EXPECT_EQ(report_text(), "[QUIBRANStatus]\n1=first\n2=second\n3=third");
    EXPECT_EQ(cl.var.pcd_line, 3);
    EXPECT_EQ(log_text(), "second\nlog only\n");
}

// The screen stays silent once pcdr is set, even with no stream to take the message, and the line
// counter does not move.
TEST_F(ShellLog, StatusReportWithoutItsStream) {
    cl.pcdr = 1;  // asked for, but the file did not open
    EXPECT_EQ(print(0, "vanishes\n"), "");
    EXPECT_EQ(print(2, "log only\n"), "");
    EXPECT_EQ(log_text(), "log only\n");
    EXPECT_EQ(cl.var.pcd_line, 0);
}

// A message longer than a line (a long host path in it) is not cut.
TEST_F(ShellLog, LongMessagesArePrintedWhole) {
    std::string longer(400, 'm');
    std::string screen = print(2, (longer + "\n").c_str());
    EXPECT_EQ(screen, longer + "\n");
    EXPECT_EQ(log_text(), longer + "\n");
}

TEST_F(ShellLog, BannerAtEachLevel) {
    ::testing::internal::CaptureStdout();
    // The banner call has no stream argument; the log it writes to is the one in cl.var.log.
    cl.var.log = log_;
    shell_print_banner(&cl, "QUIBRAN", "1.06", 0);
    shell_print_banner(&cl, "QUIBRAN", "1.06", 1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "QUIBRAN version 1.06\n");
    EXPECT_EQ(log_text(), "QUIBRAN version 1.06\n");
}

TEST_F(ShellLog, LongBannerIsCutAt99Characters) {
    std::string name(150, 'N');
    ::testing::internal::CaptureStdout();
    shell_print_banner(&cl, name.c_str(), "1.06", 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), std::string(99, 'N').append("\n"));
    ::testing::internal::CaptureStdout();
    // 90 letters and the 9 characters of " version " fill the 99, so the number is dropped. The
    // newline is added after the cut.
    shell_print_banner(&cl, std::string(90, 'N').c_str(), "1.06", 0);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), std::string(90, 'N').append(" version \n"));
}
