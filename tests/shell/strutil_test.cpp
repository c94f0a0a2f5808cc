// DOS file names on the host and the bounded line reader.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/strutil.h"

namespace {

class FileNames : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/strutil.XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
    }
    std::string dir_;
    std::filesystem::path old_;
};

TEST_F(FileNames, BackslashesSeparateDirectoriesAndTheCaseIsKept) {
    std::filesystem::create_directories("Sub/Deeper");
    FILE* f = shell_open_file("Sub\\Deeper\\Run.Chk", "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(std::filesystem::exists("Sub/Deeper/Run.Chk"));
    EXPECT_FALSE(std::filesystem::exists("Sub\\Deeper\\Run.Chk"));
    EXPECT_EQ(shell_host_path(".\\Sub/Deeper\\Run.Chk"), "./Sub/Deeper/Run.Chk");

    EXPECT_EQ(shell_remove_file("Sub\\Deeper\\Run.Chk"), 0);
    EXPECT_FALSE(std::filesystem::exists("Sub/Deeper/Run.Chk"));
}

// A file to be read is found as DOS finds it: the exact name first, else the
// one name of its directory that differs only in case; two such names leave
// the name as given.
TEST_F(FileNames, AReadNameFindsTheOneFileThatDiffersOnlyInCase) {
    std::filesystem::create_directories("dspinstr/abs_00");
    for (const char* name : {"rv.txt", "dspinstr/abs_00/PMEM0.HEX", "two.txt", "TWO.txt", "Exact.txt", "exact.TXT"})
        std::ofstream(name) << "x";
    struct Case {
        const char* asked;
        const char* found;
    } cases[] = {
        {"RV.TXT", "rv.txt"},
        {".\\dspinstr\\abs_00\\pmem0.hex", "./dspinstr/abs_00/PMEM0.HEX"},
        {"Two.TXT", "Two.TXT"},
        {"exact.TXT", "exact.TXT"},
        {"missing.txt", "missing.txt"},
        {"DSPINSTR\\abs_00\\pmem0.hex", "DSPINSTR/abs_00/pmem0.hex"},
    };
    for (const Case& c : cases) EXPECT_EQ(shell_host_read_path(c.asked), c.found) << c.asked;
}

TEST_F(FileNames, ADirectoryOpensInNoMode) {
    std::filesystem::create_directory("QUIBRAN.pcd");
    for (const char* mode : {"r", "a", "w+", "a+"}) {
        FILE* f = shell_open_file("QUIBRAN.pcd", mode);
        EXPECT_EQ(f, nullptr) << mode;
        if (f) std::fclose(f);
    }
    EXPECT_TRUE(std::filesystem::is_directory("QUIBRAN.pcd"));
}

// A named file never makes the open wait: a FIFO to be read (or written and
// read back) is refused at once, one to be written opens only while a reader
// holds it, and a character device to be read still opens.
TEST_F(FileNames, AFifoNeverMakesTheOpenWait) {
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    struct Case {
        const char* name;
        const char* mode;
        bool opens;
    } cases[] = {
        {"pipe", "r", false},     {"pipe", "rb", false},     {"pipe", "w", false},
        {"pipe", "a", false},     {"pipe", "w+b", false},    {"pipe", "a+", false},
        {"/dev/null", "r", true}, {"/dev/zero", "rb", true}, {"/dev/null", "w", true},
    };
    for (const Case& c : cases) {
        FILE* f = shell_open_file(c.name, c.mode);
        EXPECT_EQ(f != nullptr, c.opens) << c.name << " " << c.mode;
        if (f) std::fclose(f);
    }
    // With a reader at the other end, a FIFO takes what is written.
    const int reader = ::open("pipe", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    FILE* f = shell_open_file("pipe", "w");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fputs("PASS\n", f), 1);
    EXPECT_EQ(std::fclose(f), 0);
    char got[8] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 5);
    EXPECT_STREQ(got, "PASS\n");
    ::close(reader);
}

// Every line a reader hands out for a file of `text`, and whether its budget
// ran out.
struct Read {
    std::vector<std::string> lines;
    std::string ended;  // per line: 'y' when it ended with its '\n'
    bool spent;
};
Read read_all(const std::string& text, int size, long budget) {
    FILE* f = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    LineReader r(f, budget);
    Read out{{}, "", false};
    std::vector<char> buf(static_cast<size_t>(size));
    while (r.next(buf.data(), size)) {
        out.lines.emplace_back(buf.data());
        out.ended += r.line_ended() ? 'y' : 'n';
    }
    out.spent = r.spent();
    std::fclose(f);
    return out;
}

TEST(LineReader, ReadsLikeFgetsWithinItsBudget) {
    struct Case {
        const char* name;
        std::string text;
        long budget;
        std::vector<std::string> lines;
        const char* ended;
        bool spent;
    } cases[] = {
        {"lines", "-nw\n4\n", 100, {"-nw\n", "4\n"}, "yy", false},
        {"no end of line", "-nw\n4", 100, {"-nw\n", "4"}, "yn", false},
        {"exactly the budget", "-nw\n4\n", 6, {"-nw\n", "4\n"}, "yy", false},
        {"one byte more", "-nw\n4\n", 5, {"-nw\n"}, "y", true},
        {"a long line in pieces", std::string(10, 'x') + "\n", 100, {"xxxxxxx", "xxx\n"}, "ny", false},
        {"a NUL byte ends the text", std::string("-nw\0xy\n4\n", 9), 100, {"-nw", "4\n"}, "yy", false},
        {"zeros past the budget", std::string(100, '\0'), 50, std::vector<std::string>(7, ""), "nnnnnnn", true},
    };
    for (const Case& c : cases) {
        const Read r = read_all(c.text, 8, c.budget);
        EXPECT_EQ(r.lines, c.lines) << c.name;
        EXPECT_EQ(r.ended, c.ended) << c.name;
        EXPECT_EQ(r.spent, c.spent) << c.name;
    }
}

TEST(LineReader, AnEndlessDeviceEndsAtTheBudget) {
    FILE* f = std::fopen("/dev/zero", "r");
    ASSERT_NE(f, nullptr);
    LineReader r(f, 8191);
    char line[80];
    long lines = 0;
    while (r.next(line, 79)) ++lines;
    std::fclose(f);
    EXPECT_TRUE(r.spent());
    EXPECT_EQ(lines, 8191 / 78);
    EXPECT_FALSE(r.next(line, 79));  // and stays ended
}

}  // namespace
