// The decoder debugger on a simulated board with the second-generation
// decoder: commands told apart by the shape of the line, the errors that
// wait for a key, scripts nested and left, `dos` with its file compare and
// its rule for starting programs, the help text's stops and the named
// commands.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "debugger/console.h"
#include "debugger/decoder_debugger.h"
#include "platform/sim/chips/decoder2.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"
#include "tests/qrl/qrl_fixture.h"
#include "videoin/decoder.h"

namespace {
// The puts hook is a plain function with no object to write into, so the text lives in a static.
// It outlasts each test, which is why SetUp clears it.
std::string& window_text() {
    static std::string t;
    return t;
}
void keep_window_text(const char* text) { window_text() += std::string(text) + "\n"; }

// The search resumes one character after each match's start, so overlapping matches count too:
// "aa" occurs twice in "aaa".
size_t count(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}
}  // namespace

// Each test opens a board, queues the operator's lines with console(), then calls run(), which
// returns once the interpreter meets `q` or the end of its input. Scripts are plain files in a
// private working directory, so commands can name them without a path.
class DecoderDebuggerTest : public QrlTest {
  protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's
        // directory.
        dir_ = std::filesystem::temp_directory_path() / ("decoder_debugger_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        old_dir_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        window_text().clear();
    }
    void TearDown() override {
        // The streams stay open until here because the interpreter's globals point at them, and
        // one test may call console() several times.
        for (FILE* f : files_) std::fclose(f);
        ::unsetenv("DBW_SCRIPT_SHELL");
        // The working directory has to be left before it is removed, and the relative names of
        // later tests must not resolve inside it.
        std::filesystem::current_path(old_dir_);
        std::filesystem::remove_all(dir_);
        QrlTest::TearDown();
    }
    // The board with its decoder found on VIP; `keys` for the key waits.
    void open(const std::string& keys = "") {
        // With keys "WAIT k" the board description is the line "keys = WAIT k"; without keys it is
        // empty. A failing ASSERT leaves only open(), not the calling test.
        ASSERT_EQ(detect_and_open(keys.empty() ? "" : "keys = " + keys + "\n"), 1);
        u16 chip = 0;
        ASSERT_EQ(decoder_detect(&chip), 1);
    }
    // The cast is unchecked: the first device on VIP must be the second-generation decoder, so
    // call this only after open().
    sim::Decoder2& chip() { return static_cast<sim::Decoder2&>(*board().blocks().vip.devices[0]); }
    // Sets bit 24 and keeps the register's other bits. The shift binds tighter than the |, so the
    // mask is 0x01000000.
    void graphics() { QRL_regw32(qrl_reg::CRTC_GEN_CNTL, QRL_regr32(qrl_reg::CRTC_GEN_CNTL) | 1u << 24); }
    // The console's standard input holding the text: the operator's lines.
    void console(const std::string& text) {
        FILE* f = std::tmpfile();
        std::fputs(text.c_str(), f);
        std::rewind(f);
        files_.push_back(f);
        // Both pointers name the same stream, meaning that no script is active. Running a script
        // moves only dbgCurrentStream, and the two are equal again when it ends.
        dbgStandardInput = dbgCurrentStream = f;
    }
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // interpreter opens it.
    static void write(const std::string& name, const std::string& body) { std::ofstream(name) << body; }
    // One run of the interpreter; what it printed in text mode.
    static std::string run() {
        // Only standard output is caught. Tests that install keep_window_text read window_text()
        // instead and ignore this result.
        testing::internal::CaptureStdout();
        decoderDebugger();
        return testing::internal::GetCapturedStdout();
    }
    bool keys_used_up() { return sim::current().keyboard().exhausted(); }

    std::vector<FILE*> files_;
    std::filesystem::path dir_, old_dir_;
};

TEST_F(DecoderDebuggerTest, RegisterCommandsAreToldApartByTheShapeOfTheLine) {
    open();
    // Arguments are read as hexadecimal, so 104 is echoed as 0x104. The comment and the empty line
    // print nothing but their prompt, which gives the three tildes before `q`, and `q` leaves the
    // last line unread.
    console("ECHO hello\nw 104 5\nr 104\nw 104\nwb 10\nreset 12\nhr 50\nfoo 1 2\n# w 104 7\n\nq\necho not read\n");
    const std::string out = run();
    const std::string crtc = [] {
        char t[16];
        std::snprintf(t, sizeof t, "0x%08X", QRL_regr32(qrl_reg::CRTC_GEN_CNTL));
        return std::string(t);
    }();
    EXPECT_EQ(out, "\nFizz Debugger 1.0 (for Tundel) - Enter h for help!\n"
                   "~ECHO hello\n"
                   "~Command: w 0x104 0x5\n"
                   "~Command: r 0x104\n0x00000005\n"
                   "~Parameter is missing (type 'h' for help): w 0x104\n"
                   "~Unknown command: wb 0x10\n"
                   "~Unknown command: reset 0x12\n"
                   "~Command: hr 0x50\n" + crtc + "\n"
                   "~Unknown command: foo 0x1 0x2\n"
                   "~~~Command: q\n");
    // Still 5: neither the `w 104` without a value nor the commented-out write of 7 reached the
    // register.
    EXPECT_EQ(chip().peek(0x104), 5u);
}

TEST_F(DecoderDebuggerTest, MissingParametersAndUnknownWordsWaitForAKey) {
    // Unlike `w 104` or `reset 12` above, these lines hold no number after the command, and their
    // messages stop for a key.
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"w", "***ERROR: Parameter is missing (type 'h' for help): w\n"},
        {"reset xyz", "***ERROR: Parameter is missing (type 'h' for help): reset\n"},
        {"coninput x", "***ERROR: Unknown command: coninput\n"},
        {"delayms abc", "\nUnknown format of the 'delayms <decimal number of milliseconds>': 'delayms abc'\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Keys waiting when the debugger starts are dropped: WAIT keeps the
        // key for the wait.
        open("WAIT k");
        console(std::string(c.line) + "\n");
        const std::string out = run();
        EXPECT_NE(out.find(std::string(c.message) + "Press any key...\n"), std::string::npos) << out;
        EXPECT_TRUE(keys_used_up());
        // Each case needs a fresh board with its own unused key, so the old one goes before the
        // next open().
        sim::shutdown();
    }
}

TEST_F(DecoderDebuggerTest, AScriptCallingItselfIsRefusedAtTheEleventhLevel) {
    open("WAIT k");
    write("self.scr", "echo level\nexe self.scr\necho after\n");
    console("exe self.scr\n");
    const std::string out = run();
    // The console's call is level 1 and each level calls the next. The tenth level's call is
    // refused, then all ten resume after their `exe` line, hence ten of each echo and a single
    // key.
    EXPECT_EQ(count(out, "echo level\n"), 10u);
    EXPECT_EQ(count(out, "echo after\n"), 10u);
    EXPECT_NE(out.find("***ERROR: Script call is nested more than 10 levels deep\n"
                       "Cannot call 'self.scr'. Press any key to continue...\n~echo after\n"),
              std::string::npos)
        << out;
    EXPECT_TRUE(keys_used_up());
    EXPECT_STREQ(dbgLastScript, "self.scr");
}

TEST_F(DecoderDebuggerTest, ExeOffersTheLastConsoleScriptAndReportsAFileItCannotOpen) {
    open();
    // The empty line after each bare `exe` answers its file name question. The first has no
    // earlier script to offer and tries to open ''; the last accepts one.scr.
    console("exe\n\nexe one.scr\nexe\n\n");
    write("one.scr", "echo in one\n");
    const std::string out = run();
    EXPECT_NE(out.find("~Command: exe\nFile name (<file_name>): Cannot open ''\n"), std::string::npos) << out;
    EXPECT_NE(out.find("~Command: exe one.scr\n~echo in one\n"), std::string::npos) << out;
    EXPECT_NE(out.find("~Command: exe\nFile name one.scr/(<file_name>): ~echo in one\n"), std::string::npos) << out;
}

TEST_F(DecoderDebuggerTest, ExeFindsAScriptWhoseNameDiffersOnlyInCase) {
    open();
    write("UPPER.SCR", "echo in upper\n");
    console("exe upper.scr\n");
    const std::string out = run();
    EXPECT_NE(out.find("~Command: exe upper.scr\n~echo in upper\n"), std::string::npos) << out;
}

TEST_F(DecoderDebuggerTest, QuitInsideAScriptLeavesItForTheNextRun) {
    open();
    write("two.scr", "q\necho second run\n");
    console("exe two.scr\n");
    run();
    // `q` returned with two.scr still current. console() must not be called before the second run,
    // as it would reset the stream; that run reads on after the `q` and drops back to the console
    // at the script's end.
    EXPECT_NE(dbgCurrentStream, dbgStandardInput);
    const std::string out = run();
    EXPECT_NE(out.find("~echo second run\n"), std::string::npos) << out;
    EXPECT_EQ(dbgCurrentStream, dbgStandardInput);
}

TEST_F(DecoderDebuggerTest, DosInAGraphicsModeComparesFilesAndStartsNothing) {
    open("WAIT k");
    graphics();
    dbg_console_services.puts = keep_window_text;
    write("a.hex", "00000001\n00000002\n");
    // The extra empty line makes the files differ in bytes, yet the compare is expected to report
    // IDENTICAL, even with /b.
    write("b.hex", "00000001\n00000002\n\n");
    console("dos dir\ndos fc /b a.hex b.hex\ndos fc a.hex\ndos pause\ndos\n");
    run();
    const std::string& out = window_text();
    EXPECT_NE(out.find("Command: dos\ndir\nNot supported in graphic mode\n"), std::string::npos) << out;
    EXPECT_NE(out.find("fc /b a.hex b.hex\nComparing files: \"a.hex\" : \"b.hex\"...\nIDENTICAL\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("fc a.hex\nInsufficient number of arguments\n"), std::string::npos) << out;
    EXPECT_NE(out.find("pause\nPress any key to continue...\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Command: dos\nNot supported in graphic mode\n"), std::string::npos) << out;
    // Of the five commands only `pause` takes the key.
    EXPECT_TRUE(keys_used_up());
}

TEST_F(DecoderDebuggerTest, DosStartsProgramsOnlyForTheConsoleUnlessScriptsMayToo) {
    open();
    // From the console: the program `echo` with the arguments "a;touch" and
    // "x" (no shell: no second command, no file x).
    console("dos echo a;touch x\n");
    std::string out = run();
    // The first line is the echoed command, the second the program's own output.
    EXPECT_NE(out.find("echo a;touch x\na;touch x\n"), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists("x"));

    write("dos.scr", "dos echo from script\n");
    console("exe dos.scr\n");
    out = run();
    EXPECT_NE(out.find("***ERROR: 'dos' commands are not run from a script (DBW_SCRIPT_SHELL=1 allows it)\n"),
              std::string::npos)
        << out;
    // Had the program run, its output would follow the echoed command and give "from script" twice
    // in a row. The echo alone gives it once.
    EXPECT_EQ(out.find("from script\nfrom script\n"), std::string::npos) << out;

    ::setenv("DBW_SCRIPT_SHELL", "1", 1);
    // The same script is now allowed within the same process, so the earlier refusal must not be
    // remembered.
    console("exe dos.scr\n");
    out = run();
    EXPECT_NE(out.find("echo from script\nfrom script\n"), std::string::npos) << out;
}

TEST_F(DecoderDebuggerTest, TheVirtualPromptRunsLinesUntilExit) {
    open();
    // A bare `dos` opens the prompt even from a script, but each line typed there falls under the
    // script rule. EXIT is accepted in capitals, and the line after it goes to the debugger again.
    write("prompt.scr", "dos\necho refused\nEXIT\necho back\n");
    console("exe prompt.scr\n");
    const std::string out = run();
    EXPECT_NE(out.find("Command: dos\nFizz Debugger: Virtual DOS prompt -- Type 'exit' to go back\n~>"
                       "***ERROR: 'dos' commands are not run from a script (DBW_SCRIPT_SHELL=1 allows it)\n"
                       "~>~echo back\n"),
              std::string::npos)
        << out;
}

TEST_F(DecoderDebuggerTest, HelpStopsAfterTheDosLineAndInAGraphicsModeMoreOften) {
    open("WAIT k");
    console("h\n");
    const std::string out = run();
    EXPECT_NE(out.find("dos <dos command>     = Execute dos command\n--- More ---\n"
                       "setfreq               = Calculate"),
              std::string::npos)
        << out;
    EXPECT_EQ(count(out, "--- More ---"), 1u);
    EXPECT_NE(out.find("q                     = Quit\n\n~"), std::string::npos);
    EXPECT_TRUE(keys_used_up());
    sim::shutdown();

    // Five keys for five stops: a missing stop would leave a key unused.
    open("WAIT a b c d e");
    graphics();
    dbg_console_services.puts = keep_window_text;
    console("help\n");
    run();
    EXPECT_EQ(count(window_text(), "--- More ---"), 5u);
    EXPECT_TRUE(keys_used_up());
}

TEST_F(DecoderDebuggerTest, NamedCommandsOfTheBoard) {
    // The key after "w" lifts the WAIT; ptt then pauses on SPACE, goes on
    // with x and ends on ESC.
    open("WAIT k SPACE x ESC");
    console("checkdsphc\nw\nptt\nreset DSP\nrsbt 3\nq\n");
    const std::string out = run();
    EXPECT_NE(out.find("\nHost Command Table Check: PASS\n~"), std::string::npos) << out;
    // ptt repeats its reading until ESC, so the test asks for a minimum and not an exact count.
    EXPECT_GE(count(out, "1000 1000\n"), 2u) << out;
    EXPECT_NE(out.find("\n~Command: reset DSP\n~Command: rsbt 0x3\n~Command: q\n"), std::string::npos) << out;
    EXPECT_TRUE(keys_used_up());
}
