// Test selections (numbers, ranges, names, exclusions) and the hang-ID file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shell/select.h"
#include "tests/sim_fixture.h"
#include "shell/strutil.h"

namespace {

// A table of n rows named t1 ... tn, with two given names up front.
struct Table {
    // Rows hold raw pointers into these strings, so names must outlive rows and must not change
    // once the rows are filled. A copied Table would have rows that still point into the strings
    // of its source.
    std::vector<std::string> names;
    std::vector<TEST_ENTRY> rows;
    explicit Table(int n) {
        for (int i = 0; i < n; ++i) names.push_back("t" + std::to_string(i + 1));
        // Writes element 0 unconditionally, so n must be at least 1.
        names[0] = "VgaMaDr";
        if (n > 2) names[2] = "vgamadr";  // same name, other case: the first row wins
        rows.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) {
            rows[static_cast<size_t>(i)] = TEST_ENTRY{};
            // Taken only after names has its final size. A later push_back could move the strings
            // and leave every name pointer dangling.
            rows[static_cast<size_t>(i)].name = names[static_cast<size_t>(i)].c_str();
            rows[static_cast<size_t>(i)].error_id = "0TB021";
        }
    }
    TEST_ENTRY* data() { return rows.data(); }
    i16 count() const { return static_cast<i16>(rows.size()); }
};

TEST(TestSelection, CompareNocaseGivesTheLowerCasedDifference) {
    EXPECT_EQ(str_compare_nocase("VgaMaDr", "vgamadr"), 0);
    // Both sides are folded before subtracting, so the result is exactly 'c' - 'd' = -1 and not
    // merely some negative number.
    EXPECT_EQ(str_compare_nocase("abc", "ABD"), 'c' - 'd');
    EXPECT_EQ(str_compare_nocase("B", "a"), 'b' - 'a');
    EXPECT_EQ(str_compare_nocase("ab", "a"), 'b');   // against the terminator
    // '[' is 0x5B and '{' is 0x7B, the same 0x20 apart as an upper and lower case letter. A fold
    // that set that bit on any character would wrongly give 0 here instead of -32.
    EXPECT_EQ(str_compare_nocase("[", "{"), '[' - '{');  // only A-Z are folded
}

// The table size passed is 21, so "21to21" is accepted and "5to22" is refused. The separator must
// be all lower or all upper case ("5To7" fails), although "STARTtoEND" may mix it with upper case
// words. Reversed ranges, a zero bound and ten-digit numbers fail as a whole; nothing is clamped
// or swapped.
TEST(TestRange, TableOfTokens) {
    struct Case {
        const char* text;
        i16 ok, lo, hi;
    } cases[] = {
        {"5to7", 1, 5, 7},        {"5TO7", 1, 5, 7},         {"starttoend", 1, 1, 21},
        {"STARTtoEND", 1, 1, 21}, {"3toend", 1, 3, 21},      {"starto4", 0, 0, 0},
        {"7to5", 0, 0, 0},        {"0to3", 0, 0, 0},         {"1234567890to5", 0, 0, 0},
        {"3to1234567890", 0, 0, 0}, {"5to22", 0, 0, 0},     {"to5", 0, 0, 0},
        {"5to", 0, 0, 0},         {"5To7", 0, 0, 0},         {"5 to 7", 0, 0, 0},
        {"21to21", 1, 21, 21},    {"xtoend", 0, 0, 0},       {"-1to3", 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Preset to 99 so that the refused rows, which expect 0 and 0, prove that the parser
        // writes both outputs on failure too.
        i16 lo = 99, hi = 99;
        EXPECT_EQ(shell_parse_test_range(c.text, 21, &lo, &hi), c.ok) << c.text;
        EXPECT_EQ(lo, c.lo) << c.text;
        EXPECT_EQ(hi, c.hi) << c.text;
    }
}

TEST(TestSelection, NumbersAndNames) {
    // Leading zeros are allowed, but a sign, a blank, a trailing letter or an empty string makes
    // the token not a number.
    EXPECT_EQ(shell_is_number("0123"), 1);
    for (const char* t : {"", "+3", "-3", " 3", "3 ", "3a"}) EXPECT_EQ(shell_is_number(t), 0) << "'" << t << "'";

    Table t(21);
    // Results are one-based, which leaves 0 free to mean not found. Rows 1 and 3 both match
    // without regard to case, and the lower one is returned.
    EXPECT_EQ(shell_find_test_by_name("VGAMADR", t.data(), t.count()), 1);  // first of two equal names
    EXPECT_EQ(shell_find_test_by_name("t21", t.data(), t.count()), 21);
    EXPECT_EQ(shell_find_test_by_name("t22", t.data(), t.count()), 0);
    // An empty table is searched without touching the null pointer and gives the ordinary
    // not-found result.
    EXPECT_EQ(shell_find_test_by_name("t2", nullptr, 0), 0);
}

TEST(TestSelection, ExclusionsSetSkipFlagsOrBlankTheMark) {
    Table t(21);
    // These are arrays, not pointers to literals, because shell_apply_exclusion writes into a
    // token it cannot resolve.
    char a[] = "^3", b[] = "^2to4", c[] = "^T21", d[] = "^xyz", e[] = "^22";
    for (char* tok : {a, b, c, d, e}) shell_apply_exclusion(tok, t.data(), t.count());
    std::vector<int> skipped;
    for (int i = 0; i < 21; ++i)
        if (t.rows[static_cast<size_t>(i)].skip) skipped.push_back(i + 1);
    // "^3" lies inside "^2to4", so setting a flag twice does no harm, and "^T21" finds t21 by name
    // without regard to case.
    EXPECT_EQ(skipped, (std::vector<int>{2, 3, 4, 21}));
    // Only the mark is blanked, so the token no longer reads as an exclusion. The check in the
    // next test then refuses " xyz" and quotes it with its leading blank.
    EXPECT_STREQ(d, " xyz");
    EXPECT_STREQ(e, " 22");
}

// The first bad token decides the message: "4", "22", "xyz" reports 22 and never mentions xyz. A
// number outside the table is printed bare, while names, ranges and the eleven-digit number are
// printed in quotes.
TEST(TestSelection, CheckReportsTheFirstInvalidToken) {
    Table t(21);
    struct Case {
        std::vector<const char*> tokens;
        const char* message;  // null: valid
    } cases[] = {
        {{"4", "5to7", "t9", "*", "*all", "^3", "-x"}, nullptr},
        {{"4", "22", "xyz"}, "Test selection 22 is invalid.\n"},
        {{"0"}, "Test selection 0 is invalid.\n"},
        {{"xyz", "22"}, "Test selection 'xyz' is invalid.\n"},
        {{" xyz"}, "Test selection ' xyz' is invalid.\n"},
        {{"7to5"}, "Test selection '7to5' is invalid.\n"},
        {{"99999999999"}, "Test selection '99999999999' is invalid.\n"},
    };
    for (const Case& c : cases) {
        std::vector<char*> list;
        // The cast only satisfies the parameter type. The tokens are string literals, so the
        // checker must not write to them, unlike shell_apply_exclusion.
        for (const char* s : c.tokens) list.push_back(const_cast<char*>(s));
        char msg[256] = "";
        const i16 ok = shell_check_selections(list.data(), 0, static_cast<i16>(list.size()), t.data(), t.count(),
                                              msg, sizeof msg);
        EXPECT_EQ(ok, c.message ? 0 : 1) << c.tokens[0];
        if (c.message) {
            EXPECT_STREQ(msg, c.message);
        }
    }
}

class HangIdTest : public SimTest {
  protected:
    void SetUp() override {
        // mkdtemp replaces the XXXXXX in place, so the template has to be a writable array.
        char tmpl[] = "/tmp/hangid.XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        // Saved before the change of directory so TearDown can go back. Working inside the new
        // directory lets the tests use bare names such as ERRORID.TXT without clashing with other
        // runs.
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        boot();
    }
    void TearDown() override {
        // The process leaves the directory before it is deleted; otherwise later code would run
        // with a working directory that no longer exists.
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
        SimTest::TearDown();
    }
    // Binary mode keeps "\r\n" exactly as given. The temporary stream closes at the end of the
    // statement, so the text is on disk before a reader opens the file.
    void write(const std::string& name, const std::string& text) { std::ofstream(name, std::ios::binary) << text; }
    std::string dir_;
    std::filesystem::path old_;
};

TEST_F(HangIdTest, ReadsBoundedFieldsAndMatchesWithoutTheBusDigit) {
    std::string text = " 21   1TB021\r\n"
                       "x3f\t0VG010\n"
                       "\n"
                       "bad\n"                          // no ID: skipped
                       " 44 0123456789AB\n"             // ID of 12 characters: skipped
                       " 45\n"                          // no ID: skipped
                       " 46 " + std::string(300, 'Z') + "\n"  // far too long: skipped whole
                       " 47 0TR010\n";
    write("ERRORID.TXT", text);
    shell_read_hangid_file(&cl, "ERRORID.TXT");
    EXPECT_EQ(cl.hang_tracking, 1);
    // Only the lines for 21, x3f and 47 survive. The 47 line landing at index 2 shows that the
    // rest of the overlong line before it was not taken for a new entry.
    ASSERT_EQ(cl.hangid_count, 3);
    // Codes are read as hexadecimal, with or without a leading x: "21" gives 0x21 and "x3f" gives
    // 0x3F.
    EXPECT_EQ(shell_hang_ids[0].post_code, 0x21u);
    EXPECT_STREQ(shell_hang_ids[0].error_id, "1TB021");
    EXPECT_STREQ(shell_hang_ids[2].error_id, "0TR010");
    EXPECT_EQ(shell_hangid_post_code(&cl, "0TB021"), 0x21);  // the bus digit is not compared
    EXPECT_EQ(shell_hangid_post_code(&cl, "0vg010"), 0x3F);
    // 0xFF is the answer for an ID that is not in the list.
    EXPECT_EQ(shell_hangid_post_code(&cl, "0TD061"), 0xFF);
}

TEST_F(HangIdTest, LinesPastTheTableAreIgnored) {
    std::string text;
    // Writes more lines than the table holds. Line i carries code i in hex and ID i in decimal, so
    // an entry can be traced back to its line.
    for (int i = 0; i < 300; ++i) {
        char line[32];
        std::snprintf(line, sizeof line, " %x 0TB%03d\n", i, i);
        text += line;
    }
    write("h.txt", text);
    shell_read_hangid_file(&cl, "h.txt");
    EXPECT_EQ(cl.hangid_count, SHELL_HANG_IDS);
    EXPECT_STREQ(shell_hang_ids[255].error_id, "0TB255");
}

TEST_F(HangIdTest, MissingFileIsReportedAndLeavesTrackingOff) {
    testing::internal::CaptureStdout();
    shell_read_hangid_file(&cl, "none.txt");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error: cannot access HangID File (none.txt)!\n");
    EXPECT_EQ(cl.hang_tracking, 0);
}

}  // namespace
