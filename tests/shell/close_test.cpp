// The shell's close: the production status file, the log and status-report
// files and the work buffer.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shell/parser.h"
#include "shell/shell.h"
#include "tests/state_fixture.h"
#include "shell/status_file.h"

namespace {
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
bool exists(const std::string& path) { return std::ifstream(path).good(); }

u32 freed_handle;
int free_calls;
int error_buffer_frees;

class ShellClose : public StateTest {
  protected:
    void SetUp() override {
        shell_set_defaults(&cl);
        shell_error_prefix("0TB021", cl.error_id, sizeof cl.error_id);
        status_ = ::testing::TempDir() + std::to_string(::getpid()) + "_ERRORID_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".TMP";
        std::remove(status_.c_str());
        std::snprintf(cl.var.status_name, sizeof cl.var.status_name, "%s", status_.c_str());
        cl.ps = 1;
    }
    void TearDown() override {
        std::remove(status_.c_str());
        StateTest::TearDown();
    }
    void write_file(const std::string& text) {
        std::ofstream(status_, std::ios::binary) << text;
    }
    std::string status_;
};
}  // namespace

TEST_F(ShellClose, StatusFileLines) {
    struct Case {
        const char* code;  // shell error code, or null
        i16 failure;
        const char* expected;  // null: the old content stays
    } cases[] = {
        {"00S", 0, "0TB00S\n"},
        {"00S", 1, "0TB00S\n"},  // a shell error wins over a failure
        {nullptr, 0, "PASS\n"},
        {nullptr, 1, ""},  // a failure that named no test: no line a script could misread
    };
    const std::string old = "0TB021 running\r\nsecond line\r\n";
    for (const Case& c : cases) {
        SetUp();
        write_file(old);
        if (c.code) shell_set_error_id(&cl, c.code);
        cl.failure = c.failure;
        shell_close(&cl);
        EXPECT_EQ(slurp(status_), c.expected ? c.expected : old) << (c.code ? c.code : "none") << c.failure;
        EXPECT_EQ(cl.ps, 0);
        EXPECT_EQ(cl.var.status_file, nullptr);
    }
}

TEST_F(ShellClose, WrittenEvenWithoutALogAndOnlyWithPs) {
    ASSERT_EQ(cl.var.log, nullptr);
    shell_close(&cl);
    EXPECT_EQ(slurp(status_), "PASS\n");

    std::remove(status_.c_str());
    cl.ps = 0;
    shell_close(&cl);
    EXPECT_FALSE(exists(status_));
}

// The end of a run decides the line by its exit code: only a run ending with
// 0 may leave "PASS", and no other end leaves an earlier one standing.
TEST_F(ShellClose, TheLastLineFollowsTheExitCode) {
    struct Case {
        const char* name;
        const char* code;  // shell error code, or null
        i16 failure;
        i16 test_error;  // the summary wrote a failed test's error ID
        i16 exit_code;
        const char* expected;  // null: the old content stays
    } cases[] = {
        {"shell error", "00X", 0, 0, 1, "0TB00X\n"},
        {"failure that named no test", nullptr, 1, 0, 1, ""},
        {"failed mode named by the summary", nullptr, 1, 1, 1, nullptr},
        {"test error ID without the failure flag", nullptr, 0, 1, 1, nullptr},
        {"passed", nullptr, 0, 0, 0, "PASS\n"},
        {"error without an ID or a failed mode", nullptr, 0, 0, 1, ""},
        {"stopped by ESC", nullptr, 0, 0, 2, ""},
    };
    const std::string old = "PASS\n";
    for (const Case& c : cases) {
        SetUp();
        write_file(old);
        if (c.code) shell_set_error_id(&cl, c.code);
        cl.failure = c.failure;
        cl.status_test_error = c.test_error;
        EXPECT_EQ(shell_close(&cl, c.exit_code), c.exit_code) << c.name;
        EXPECT_EQ(slurp(status_), c.expected ? c.expected : old) << c.name;
        EXPECT_EQ(cl.ps, 0) << c.name;
    }
}

// One line, whatever the open mode of the log: logappend never appends to it.
TEST_F(ShellClose, UnderLogappendTheFileIsRewritten) {
    std::strcpy(cl.var.open_mode, "a+");
    write_file("0TB021H\n");
    EXPECT_TRUE(shell_status_test_error(&cl, "0VG010"));
    EXPECT_EQ(slurp(status_), "0VG010\n");
    write_file("0VG010\n");
    cl.status_test_error = 0;
    shell_close(&cl, 0);
    EXPECT_EQ(slurp(status_), "PASS\n");
}

// Emptied right after the parse, so a run that dies leaves no earlier PASS.
TEST_F(ShellClose, StartUpEmptiesTheFileOnlyWithPs) {
    write_file("PASS\n");
    shell_status_start(&cl);
    EXPECT_EQ(slurp(status_), "");
    write_file("PASS\n");
    cl.ps = 0;
    shell_status_start(&cl);
    EXPECT_EQ(slurp(status_), "PASS\n");
}

// A status file that cannot be written is said on screen and in the log, and
// a run that passed ends with 1.  The hang marker is not tried again after a
// failure, so the operator does not get the message once per test.
TEST_F(ShellClose, AnUnwritableStatusFileIsReportedAndEndsWithOne) {
    const std::string dir = ::testing::TempDir() + std::to_string(::getpid()) + "_status_dir";
    struct Case {
        const char* name;
        std::string path;
    };
    std::vector<Case> cases = {{"a directory", dir}, {"a missing directory", dir + "/missing/ERRORID.TMP"}};
    if (std::FILE* full = std::fopen("/dev/full", "w")) {
        std::fclose(full);
        cases.push_back({"a full disk", "/dev/full"});
    }
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    const std::string log_path = ::testing::TempDir() + std::to_string(::getpid()) + "_status_dir.log";
    for (const Case& c : cases) {
        SetUp();
        std::snprintf(cl.var.status_name, sizeof cl.var.status_name, "%s", c.path.c_str());
        cl.log_on = 1;
        cl.var.log = std::fopen(log_path.c_str(), "w+");
        const std::string said = "Unable to create file " + c.path + ".\n";

        ::testing::internal::CaptureStdout();
        shell_status_start(&cl);
        shell_status_hang_marker(&cl, "0TB021");
        shell_status_hang_marker(&cl, "0TB029");
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), said) << c.name;
        EXPECT_TRUE(shell_status_unwritable(&cl)) << c.name;

        ::testing::internal::CaptureStdout();
        EXPECT_EQ(shell_close(&cl, 0), 1) << c.name;
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), said) << c.name;
        EXPECT_EQ(slurp(log_path), said + said) << c.name;
        EXPECT_EQ(cl.var.status_file, nullptr) << c.name;
    }
    ::rmdir(dir.c_str());
    std::remove(log_path.c_str());
}

// A log that loses a write during the run (a disk that fills up) fails the
// run: said once on the screen, and the close ends with 1 and no "PASS",
// also for a run that passed and a run whose last writes still waited in
// the stream.
TEST_F(ShellClose, ALogThatLosesAWriteFailsTheRunOnce) {
    std::FILE* full = std::fopen("/dev/full", "w");
    if (full == nullptr) GTEST_SKIP() << "no /dev/full";
    const std::string said = "Unable to create file .\\QUIBRAN.LOG.\n";
    for (const bool printed : {true, false}) {
        SCOPED_TRACE(printed ? "lost by a print" : "lost at the close");
        SetUp();
        std::snprintf(cl.var.log_path, sizeof cl.var.log_path, "%s", ".\\QUIBRAN.LOG");
        write_file("PASS\n");
        cl.log_on = 1;
        cl.var.log = printed ? full : std::fopen("/dev/full", "w");
        ::testing::internal::CaptureStdout();
        if (printed) {
            shell_log_printf(cl.var.log, LOG_BOTH, "Checking test status array ...\n");
            shell_log_printf(cl.var.log, LOG_FILE, "No failures detected.\n");
            EXPECT_EQ(cl.failure, 1);
        } else {
            std::fputs("written behind the shell's back\n", cl.var.log);
        }
        EXPECT_EQ(shell_close(&cl, 0), 1);
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), (printed ? "Checking test status array ...\n" : "") + said);
        EXPECT_EQ(slurp(status_), "");
        EXPECT_EQ(cl.var.log, nullptr);
    }
}

TEST_F(ShellClose, ClosesTheFilesAndReleasesTheBuffers) {
    const std::string log_path = ::testing::TempDir() + std::to_string(::getpid()) + "_close_test.log";
    const std::string pcd_path = ::testing::TempDir() + std::to_string(::getpid()) + "_close_test.pcd";
    cl.log_on = 1;
    cl.var.log = std::fopen(log_path.c_str(), "w+");
    cl.pcdr = 1;
    cl.var.pcd = std::fopen(pcd_path.c_str(), "w+");
    std::fputs("[QUIBRANStatus]\n", cl.var.pcd);
    cl.var.workbuf_handle = 0x1234;
    cl.var.workbuf_size = 21 * SHELL_NSLOTS * sizeof(MODE_RESULT);
    cl.var.workbuf_addr = 0x00200000;
    freed_handle = 0;
    free_calls = error_buffer_frees = 0;
    shell_parser_services.workbuf_free = [](u32 h) {
        freed_handle = h;
        ++free_calls;
        return 1;
    };
    shell_close_services.error_buffer_free = [] { ++error_buffer_frees; };

    shell_close(&cl);
    EXPECT_EQ(cl.var.log, nullptr);
    EXPECT_EQ(cl.log_on, 0);
    EXPECT_EQ(cl.var.pcd, nullptr);
    EXPECT_EQ(slurp(pcd_path), "[QUIBRANStatus]\n");
    EXPECT_EQ(free_calls, 1);
    EXPECT_EQ(freed_handle, 0x1234u);
    EXPECT_EQ(cl.var.workbuf_handle, 0u);
    EXPECT_EQ(cl.var.workbuf_size, 0u);
    EXPECT_EQ(cl.var.workbuf_addr, 0u);
    EXPECT_EQ(error_buffer_frees, 1);

    // A second close finds nothing left to close or free.
    shell_close(&cl);
    EXPECT_EQ(free_calls, 1);
    std::remove(log_path.c_str());
    std::remove(pcd_path.c_str());
}

TEST(ShellErrorId, PrefixEndsAtTheFirstDigitAfterALetter) {
    struct Case {
        const char* id;
        const char* prefix;
    } cases[] = {{"0TB021", "0TB"}, {"0VG010", "0VG"}, {"1TD024", "1TD"}, {"00A", "00A"},
                 {"TB21", "TB"},    {"0123", "0123"}, {"", ""}};
    for (const Case& c : cases) {
        char out[10] = "garbage";
        shell_error_prefix(c.id, out, sizeof out);
        EXPECT_STREQ(out, c.prefix) << c.id;
    }
    char small[3];
    shell_error_prefix("ABCDEF1", small, sizeof small);
    EXPECT_STREQ(small, "AB");
}

TEST(ShellErrorId, CodeIsAppendedWithinTheBuffer) {
    SHELL_CL c{};
    shell_error_prefix("0TB021", c.error_id, sizeof c.error_id);
    shell_set_error_id(&c, "00S");
    EXPECT_STREQ(c.error_id, "0TB00S");
    EXPECT_EQ(c.error_id_set, 1);

    std::strcpy(c.error_id, "ABCDEFGH");
    shell_set_error_id(&c, "00S");
    EXPECT_STREQ(c.error_id, "ABCDEFGH0");  // never past the buffer
}
