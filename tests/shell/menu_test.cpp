// The test menu: pages of two columns by text mode, the page keys, the
// typed selection and the page handed back for the next call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "qrl/cfg.h"
#include "shell/menu.h"
#include "tests/sim_fixture.h"

namespace {

class Menu : public SimTest {
  protected:
    // A table of `count` tests named "Test <n>", padded to 31 characters.
    void table(int count) {
        names.clear();
        tests.assign(static_cast<size_t>(count), TEST_ENTRY{});
        for (int i = 0; i < count; ++i) {
            std::string d = "Test " + std::to_string(i + 1);
            d.resize(31, ' ');
            names.push_back(d);
        }
        for (int i = 0; i < count; ++i) tests[static_cast<size_t>(i)].description = names[static_cast<size_t>(i)].c_str();
    }
    // Runs the menu on the keys; the screen it printed is kept in `screen`.
    i16 menu(const std::string& keys, u16 text_mode, i16 page, i16* page_out) {
        boot("keys = " + keys + " z\n");
        ::testing::internal::CaptureStdout();
        const i16 r = shell_menu(text_mode, page, page_out, static_cast<i16>(tests.size()), "QUIBRAN Test Program",
                                 "1.06", tests.data());
        screen = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(plat_getch(), 'z') << "the menu read past its ENTER";
        return r;
    }
    // The number of the first item of each page shown.
    std::vector<int> pages_shown() const {
        std::vector<int> firsts;
        const std::string rule = std::string(78, '=').append("\n[");
        for (size_t at = screen.find(rule); at != std::string::npos; at = screen.find(rule, at + 1))
            firsts.push_back(std::stoi(screen.substr(at + rule.size())));
        return firsts;
    }
    std::vector<std::string> names;
    std::vector<TEST_ENTRY> tests;
    std::string screen;
};

constexpr u16 MODE_25_LINES = 3;

// 33 tests on 25 lines: two pages of 32 and 1.
TEST_F(Menu, PageKeysMoveBetweenTwoPages) {
    struct Case {
        const char* keys;
        i16 page;
        i16 result;
        std::vector<int> shown;
        i16 page_out;
    } cases[] = {
        {"n ENTER 5 ENTER", 0, 5, {1, 33}, 1},
        {"e ENTER 0 ENTER", 0, 0, {1, 33}, 1},
        {"p ENTER 0 ENTER", 1, 0, {33, 1}, 0},
        {"S ENTER * ENTER", 1, -1, {33, 1}, 0},
        {"P ENTER 0 ENTER", 0, 0, {1, 1}, 0},      // no page before the first
        {"N ENTER E ENTER 0 ENTER", 1, 0, {33, 33, 33}, 1},  // none after the last
        {"3 4 ENTER 3 3 ENTER", 0, 33, {1, 1}, 0},  // 34 is past the table
        {"n x ENTER 0 ENTER", 0, 0, {1, 1}, 0},     // a word is no page key
    };
    table(33);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        i16 out = -5;
        EXPECT_EQ(menu(c.keys, MODE_25_LINES, c.page, &out), c.result);
        EXPECT_EQ(pages_shown(), c.shown);
        EXPECT_EQ(out, c.page_out);
    }
}

TEST_F(Menu, ScreenOfAPageInTwoColumns) {
    table(33);
    i16 out = 0;
    menu("e ENTER 0 ENTER", MODE_25_LINES, 0, &out);
    const std::string first_page =
        "QUIBRAN Test Program - version 1.06 - 33 tests\n" + std::string(78, '=') + "\n" +
        "[1  ] - Test 1                          [17 ] - Test 17                        \n";
    EXPECT_EQ(screen.substr(0, first_page.size()), first_page);
    EXPECT_NE(screen.find("[16 ] - Test 16                         [32 ] - Test 32                        \n\n"),
              std::string::npos);
    // The last page: one item, in the left column.
    const std::string last_page = std::string(78, '=').append(
        "\n"
        "[33 ] - Test 33                         \n"
        "\n"
        "[* ] - Run all tests\n"
        "[p ] - previous page                    [s ] - start page\n"
        "[n ] - next page                        [e ] - end page\n"
        "[0 ] - Exit\n\n"
        "Enter selection: 0\n");
    ASSERT_GE(screen.size(), last_page.size());
    EXPECT_EQ(screen.substr(screen.size() - last_page.size()), last_page);
}

// The 50-line form of mode 3 holds 80 tests a page, every other mode 32.
TEST_F(Menu, ItemsPerPageByTextMode) {
    struct Case {
        u16 mode;
        int tests;
        std::vector<int> shown;  // after "e"
    } cases[] = {
        {MENU_TEXT_MODE_50_LINES, 81, {1, 81}},
        {MENU_TEXT_MODE_50_LINES, 80, {1, 1}},
        {MODE_25_LINES, 81, {1, 65}},
        {0x2A03, 33, {1, 33}},  // 43 lines
        {MODE_25_LINES, 32, {1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.tests);
        table(c.tests);
        i16 out = 0;
        EXPECT_EQ(menu("e ENTER 0 ENTER", c.mode, 0, &out), 0);
        EXPECT_EQ(pages_shown(), c.shown);
    }
}

// The selection is typed: echoed, leading blanks skipped, BACKSPACE taken,
// extended keys ignored; 22 on a 21-test table shows the menu again.
TEST_F(Menu, TypedSelection) {
    struct Case {
        const char* keys;
        i16 result;
        int menus;
        const char* echo;
    } cases[] = {
        {"2 1 ENTER", 21, 1, "Enter selection: 21\n"},
        {"2 2 ENTER 0 ENTER", 0, 2, "Enter selection: 22\n"},
        {"SPACE SPACE 9 BACKSPACE 4 ENTER", 4, 1, "Enter selection: 9\b \b4\n"},
        {"BACKSPACE F1 LEFT 7 ENTER", 7, 1, "Enter selection: 7\n"},
        {"ENTER 0 ENTER", 0, 2, "Enter selection: \n"},
        {"* ENTER", -1, 1, "Enter selection: *\n"},
        {"0 ENTER", 0, 1, "Enter selection: 0\n"},
    };
    table(21);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        i16 out = 0;
        EXPECT_EQ(menu(c.keys, MODE_25_LINES, 0, &out), c.result);
        EXPECT_EQ(pages_shown().size(), static_cast<size_t>(c.menus));
        EXPECT_NE(screen.find(c.echo), std::string::npos) << screen.substr(screen.rfind("Enter"));
    }
}

}  // namespace
