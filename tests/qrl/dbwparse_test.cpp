// The register debugger's number, expression and mask readers.
#include <gtest/gtest.h>

#include <string>

#include "qrl/dbwparse.h"
#include "qrl/dbwsupport.h"

namespace {

// Runs tables of text through the debugger's readers and compares the values as well as the
// success flags. Numbers are hexadecimal unless a t suffix makes them decimal, expressions are
// worked out from left to right, and masks come from one or two arguments that each start with an
// operator sign. The last two cases cover unquoting and the splitting of a command line into
// tokens, where a numeric reading is stored beside the text.
TEST(DbwParse, NumbersAndExpressions) {
    struct Case {
        const char* text;
        u32 number;  // dbw_parse_number
        i16 number_ok;
        u32 value;   // dbw_eval
        i16 ok;
    } cases[] = {
        {"10", 0x10, 1, 0x10, 1},
        {"10t", 10, 1, 10, 1},
        {"10T", 10, 1, 10, 1},
        {"1a2t", 1, 1, 1, 1},
        {"-5t", 0xFFFFFFFBu, 1, 0xFFFFFFFBu, 1},
        {"5000000000t", 0x2A05F200u, 1, 0x2A05F200u, 1},  // ten digits: modulo 2^32
        {"123456789", 0, 0, 0, 0},   // nine hexadecimal digits
        {"0x10", 0, 0, 0, 0},
        {"t", 0, 0, 0, 0},
        {"", 0, 0, 0, 0},
        {"1+2", 0, 0, 3, 1},
        {"2+3*4", 0, 0, 0x14, 1},  // no precedence
        {"10+20t", 10, 1, 0x24, 1},  // alone a decimal read that stops at the +
        {"5-6", 0, 0, 0xFFFFFFFFu, 1},
        {"1+", 0, 0, 0, 0},
        {"+1", 0, 0, 0, 0},
        {"1++2", 0, 0, 0, 0},
        {"8/0", 0, 0, 0, 0},
        {"ff/3", 0, 0, 0x55, 1},
    };
    for (const Case& c : cases) {
        // Both outputs start at 99, which no row expects, so a refused text has to write 0 to the
        // value and to the flag.
        u32 v = 99;
        i16 ok = 99;
        dbw_parse_number(c.text, &v, &ok);
        EXPECT_EQ(v, c.number) << c.text;
        EXPECT_EQ(ok, c.number_ok) << c.text;
        // Operators apply in the order they appear, so 2+3*4 is (2+3)*4 = 0x14, and 10+20t mixes
        // the bases: 0x10 + 20 = 36 = 0x24.
        dbw_eval(c.text, &v, &ok);
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_EQ(ok, c.ok) << c.text;
    }
}

TEST(DbwParse, Masks) {
    struct Case {
        u16 count;
        const char *first, *second;
        int ok;
        u32 and_mask, or_mask;
    } cases[] = {
        {0, nullptr, nullptr, 1, 0xFFFFFFFFu, 0},
        {1, "&FF00", nullptr, 1, 0xFF00, 0},
        {1, "|12", nullptr, 1, 0xFFFFFFFFu, 0x12},
        {1, "#1+1", nullptr, 1, 0xFFFFFFFFu, 2},
        {1, "&", nullptr, 0, 0xFFFFFFFFu, 0},
        {1, "!12", nullptr, 0, 0xFFFFFFFFu, 0},
        {2, "&FF00", "|0012", 1, 0xFF00, 0x12},
        {2, "#0012", "&FF00", 1, 0xFF00, 0x12},
        {2, "&1", "&2", 0, 0xFFFFFFFFu, 0},
        {2, "&zz", "|1", 0, 0xFFFFFFFFu, 0},
        {3, "&1", "|1", 0, 0xFFFFFFFFu, 0},
        {static_cast<u16>(-1), "&1", "|1", 0, 0xFFFFFFFFu, 0},
    };
    for (const Case& c : cases) {
        // Neither start value is the neutral one (all ones for AND, 0 for OR), so a mask that the
        // arguments do not give must still be written.
        u32 a = 0, o = 1;
        EXPECT_EQ(dbw_parse_masks(c.count, c.first, c.second, &a, &o), c.ok) << c.count << " " << (c.first ? c.first : "");
        if (!c.ok) continue;
        EXPECT_EQ(a, c.and_mask) << c.first;
        EXPECT_EQ(o, c.or_mask) << c.first;
    }
}

TEST(DbwParse, UnquoteTakesOnlyAQuotedStringWithText) {
    struct Case {
        const char* text;
        int result;
        const char* destination;
    } cases[] = {
        {"\"ab cd\"", 0, "ab cd"},
        {"\"x\"", 0, "x"},
        {"\"\"", 1, "untouched"},
        {"ab", 1, "untouched"},
        {"\"ab", 1, "untouched"},
        {"", 1, "untouched"},
    };
    for (const Case& c : cases) {
        char destination[80] = "untouched";
        EXPECT_EQ(dbw_unquote(destination, c.text), c.result) << c.text;
        EXPECT_STREQ(destination, c.destination) << c.text;
    }
}

TEST(DbwParse, TokensSplitAtBlanksKeepQuotesAndStopAtTwelve) {
    DBW_TOKENS t;
    EXPECT_EQ(dbw_tokenize("  regw32   10  ", &t), 2);
    EXPECT_STREQ(t.text[0], "regw32");
    // regw32 does not read as a number, so the token carries its text with valid at 0.
    EXPECT_EQ(t.valid[0], 0);
    EXPECT_EQ(t.value[1], 0x10u);
    EXPECT_EQ(t.valid[1], 1);

    EXPECT_EQ(dbw_tokenize("fv 0 3 \"ab cd\" 7", &t), 5);
    EXPECT_STREQ(t.text[3], "\"ab cd\"");
    EXPECT_STREQ(t.text[4], "7");

    // Thirteen words go in; the last, 7, is dropped and the count stays at 12.
    EXPECT_EQ(dbw_tokenize("a b c d e f 1 2 3 4 5 6 7", &t), 12);
    EXPECT_STREQ(t.text[11], "6");
    EXPECT_EQ(dbw_tokenize("", &t), 0);
}

}  // namespace
