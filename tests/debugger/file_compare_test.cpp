// The file compare of dump files: equal data words, a differing word with
// its line and byte offset, missing files and files of different lengths.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "debugger/file_compare.h"
#include "tests/qrl/qrl_fixture.h"

// Checks the hex dump compare by writing two small text files, running the compare on them, and
// matching both its return code and the exact text it prints. Each test gets an empty scratch
// directory holding the two paths, and the directory is deleted afterwards. A table covers
// whole-file compares, and separate tests cover a limited range and the command that wraps the
// compare in a heading and a verdict.
class FileCompareTest : public QrlTest {
  protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's files.
        dir_ = std::filesystem::temp_directory_path() / ("file_compare_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        first_ = (dir_ / "a.hex").string();
        second_ = (dir_ / "b.hex").string();
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        QrlTest::TearDown();
    }
    std::filesystem::path dir_;
    std::string first_, second_;
};

TEST_F(FileCompareTest, DumpFilesAreComparedWordByWord) {
    // A null content means the file is not created at all, unlike an empty string, which would
    // create an empty file.
    const char* const MISSING = nullptr;
    const std::string long_line = std::string(300, ' ').append("1\n00000002\n");
    const struct {
        const char* what;
        const char* first;
        const char* second;
        // A mismatch sets the top bit and adds the word's byte offset: the third word differs at
        // offset 8, giving 0x80000008.
        u32 result;
        const char* message;
    } cases[] = {
        {"a trailing empty line and a title are no data", "title\n00000001\r\n0000000A\n", "00000001\n0000000a\n\n",
         0, ""},
        {"a differing word", "00000001\n00000002\n00000003\n", "00000001\n00000002\n00000007\n", 0x80000008,
         "***ERROR: Data mismatch! At line 0x00000003: 0x00000003 != 0x00000007\n"},
        {"the line counts lines without data", "title\n\n00000001\n00000002\n", "00000001\n00000005\n", 0x80000004,
         "***ERROR: Data mismatch! At line 0x00000004: 0x00000002 != 0x00000005\n"},
        {"no first file", MISSING, "00000001\n", 0x40, "***ERROR: Unable to open temporary file\n"},
        {"no second file", "00000001\n", MISSING, 0x50, "***ERROR: Unable to open temporary file\n"},
        {"one word more in the first file", "00000001\n00000002\n", "00000001\n", 0x60,
         "***ERROR: Files differ in size: \"A\" > \"B\".\n"},
        {"one word fewer in the first file", "00000001\n", "00000001\n00000002\n", 0x80,
         "***ERROR: Files differ in size: \"A\" < \"B\".\n"},
        {"a line longer than any buffer is one line", long_line.c_str(),
         "1\n00000002\n", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A file left by the previous case would defeat the cases that expect one to be absent.
        std::filesystem::remove(first_);
        std::filesystem::remove(second_);
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the compare reads it.
        if (c.first) std::ofstream(first_) << c.first;
        if (c.second) std::ofstream(second_) << c.second;
        testing::internal::CaptureStdout();
        EXPECT_EQ(compareHexFiles(first_.c_str(), second_.c_str(), 0, 0), c.result);
        std::string expected = c.message;
        // The paths are known only at run time, so the table's three-character "A" and "B", quotes
        // included, are replaced here.
        for (auto [from, to] : {std::pair{"\"A\"", "\"" + first_ + "\""}, std::pair{"\"B\"", "\"" + second_ + "\""}})
            if (size_t at = expected.find(from); at != std::string::npos) expected.replace(at, 3, to);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
    }
}

TEST_F(FileCompareTest, ARangeComparesOnlyTheWordsInsideIt) {
    std::ofstream(first_) << "1\n2\n3\n4\n";
    std::ofstream(second_) << "2\n9\n";
    testing::internal::CaptureStdout();
    // The range selects from the first file only: its word 2 equals the second file's first word,
    // and the 9 left over makes the first file the shorter.
    EXPECT_EQ(compareHexFiles(first_.c_str(), second_.c_str(), 4, 4), 0x80u);
    // Now 3 meets 9, and the reported offset 8 counts from the start of the first file, not of the
    // range.
    EXPECT_EQ(compareHexFiles(first_.c_str(), second_.c_str(), 4, 8), 0x80000008u);
    // Ends the capture and drops the text; googletest allows only one stdout capture at a time.
    testing::internal::GetCapturedStdout();
}

TEST_F(FileCompareTest, TheCommandNamesTheFilesAndSaysIdentical) {
    std::ofstream(first_) << "00000001\n";
    std::ofstream(second_) << "00000001\n";
    testing::internal::CaptureStdout();
    EXPECT_EQ(compareFilesCommand(first_.c_str(), second_.c_str()), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Comparing files: \"" + first_ + "\" : \"" + second_ + "\"...\nIDENTICAL\n");
}
