// The decoder console: output routed by the display mode, the bounded
// format buffer, the command-stream stack and command input with coninput
// and comments.
#include <cstdio>
#include <string>

#include "debugger/console.h"
#include "tests/qrl/qrl_fixture.h"
#include "tests/scoped_override.h"

namespace {
// A function-local static, because keep is installed as a plain function pointer and has no
// fixture to write to. The text outlives a test, so SetUp clears it.
std::string& console_text() {
    static std::string t;
    return t;
}
// The bar after each call makes call boundaries visible: "b 2\nc|d|" means two calls, the first
// carrying a line break inside.
void keep(const char* text) { console_text() += std::string(text) + "|"; }

// A stream holding the text, read from the start.
FILE* stream_of(const std::string& text) {
    FILE* f = std::tmpfile();
    std::fputs(text.c_str(), f);
    std::rewind(f);
    return f;
}
}  // namespace

class ConsoleTest : public QrlTest {
  protected:
    void SetUp() override {
        ASSERT_EQ(detect_and_open(), 1);
        console_text().clear();
        dbg_console_services.puts = keep;
    }
    void TearDown() override {
        // The fixture owns these streams. They stay open until here, after the overrides in a test
        // body have put the console's own stream pointers back.
        for (FILE* f : files_) std::fclose(f);
        QrlTest::TearDown();
    }
    FILE* file(const std::string& text) {
        files_.push_back(stream_of(text));
        return files_.back();
    }
    void graphics(bool on) {
        const u32 v = QRL_regr32(qrl_reg::CRTC_GEN_CNTL);
        // Parsed as on ? (v | bit 24) : (v & ~bit 24), so the register's other bits keep their
        // values.
        QRL_regw32(qrl_reg::CRTC_GEN_CNTL, on ? v | 1u << 24 : v & ~(1u << 24));
    }
    std::vector<FILE*> files_;
};

TEST_F(ConsoleTest, OutputGoesToTheScreenInTextModeAndToTheGraphicsConsoleElse) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(dbgPrintf("a %d\n", 1), 4);
    graphics(true);
    // The result counts the whole formatted text, 6 characters, although the graphics console
    // receives it without the final newline.
    EXPECT_EQ(dbgPrintf("b %d\nc\n", 2), 6);
    dbgFprintf(stdout, "d\n");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "a 1\n");
    EXPECT_EQ(console_text(), "b 2\nc|d|");
}

TEST_F(ConsoleTest, LongTextsAreCutAtTheBuffer) {
    testing::internal::CaptureStdout();
    const std::string long_text(400, 'x');
    // The result is the number of characters kept, 259, not the 400 that the untruncated text
    // would need.
    EXPECT_EQ(dbgPrintf("%s", long_text.c_str()), 259);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string(259, 'x'));
}

TEST_F(ConsoleTest, TheStreamStackHoldsTenAndWarnsWhenEmpty) {
    testing::internal::CaptureStdout();
    for (int i = 0; i < 10; ++i) EXPECT_EQ(pushDbgCommandStream(stderr), 1);
    EXPECT_EQ(pushDbgCommandStream(stderr), 0);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(popDbgCommandStream(), stderr);
    // The eleventh pop finds nothing left and falls back to stdin with the warning.
    EXPECT_EQ(popDbgCommandStream(), stdin);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "***ERROR: Script call is nested more than 10 levels deep\n"
              "***INTERNAL WARNING: DbgCommandStreamStack is empty\n");
}

TEST_F(ConsoleTest, ScriptLinesEchoWithCommentsMarkedAndConinputAsksTheOperator) {
    struct Case {
        const char* what;
        const char* script;
        const char* keyboard;
        // The command without its newline. It ends where the comment begins, so the blank before
        // the comment stays.
        const char* line;
        // Only the character that starts the comment becomes '@'; the rest is echoed, so "// note"
        // shows as "@/ note".
        const char* screen;
    } cases[] = {
        {"hash comment", "rd 40 # note\n", "", "rd 40 ", "rd 40 @ note\n"},
        {"slashes", "rd 40 // note\n", "", "rd 40 ", "rd 40 @/ note\n"},
        {"single slash is text", "a/b\n", "", "a/b", "a/b\n"},
        {"coninput", "coninput Q?\n", "yes\nno\n", "yes", "Q?yes\n"},
        {"bare coninput: empty question", "CONINPUT\n", "7\n", "7", "7\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScopedOverride<FILE*> in(dbgStandardInput, file(c.keyboard));
        ScopedOverride<FILE*> current(dbgCurrentStream, file(c.script));
        char buffer[100];
        testing::internal::CaptureStdout();
        ASSERT_NE(dbgConInput(buffer, sizeof buffer), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.screen);
        EXPECT_STREQ(buffer, c.line);
        // In the coninput case "no" is still unread on the keyboard, so the null result shows that
        // this call went back to the script.
        EXPECT_EQ(dbgConInput(buffer, sizeof buffer), nullptr) << "end of the script";
    }
}

TEST_F(ConsoleTest, InputFromTheKeyboardIsNotEchoed) {
    ScopedOverride<FILE*> in(dbgStandardInput, file("go # x\n"));
    // Must follow the override above, since it copies the replaced pointer. Both then name one
    // stream, which is how this test represents typed input.
    ScopedOverride<FILE*> current(dbgCurrentStream, dbgStandardInput);
    char buffer[100];
    testing::internal::CaptureStdout();
    ASSERT_NE(dbgConInput(buffer, sizeof buffer), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_STREQ(buffer, "go ");
}
