// The register debugger: its entries, the window and its text output, the
// command cycle with a program's extension, the line editor, silent and
// monochrome modes, and the processor clock.
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "debugger/dbw.h"
#include "debugger/dbw_call.h"
#include "display/dualcrtc.h"
#include "platform/platform.h"
#include "qrl/cfg.h"
#include "qrl/draw.h"
#include "qrl/regaccess.h"
#include "shell/fonts.h"
#include "shell/prompt.h"
#include "shell/runner.h"
#include "shell/shell.h"
#include "tests/qrl/display_fixture.h"
#include "tests/scoped_override.h"

namespace {

constexpr u32 WINDOW_FG = 15, WINDOW_BG = 9;

// What the test extension sees and does for one command word.
struct Seen {
    std::string word;
    i16 command, token_count;
    i16 crtc;
    i32 view_y;
    u32 surface_offset;
    u8 pci_bus;
    i16 history_count;
    std::string newest_history;
    DBW_EXT_ARGS args;
    std::vector<u8> screen;  // the whole frame buffer while the command ran
};
std::vector<Seen> seen;
// Run for every word the extension is given (may be empty).
std::function<void(DBW_EXT_ARGS*)> act;

void test_extension(DBW_EXT_ARGS* a) {
    Seen s{a->tokens->text[0], *a->command, a->token_count, dbw_state.crtc, dbw_state.view_y,
           QRL_cfgptr->surface_offset, dbw_state.pci_bus, dbw_module.history_count,
           dbw_module.history_count > 0 ? dbw_module.history[dbw_module.history_count - 1] : "", *a, {}};
    seen.push_back(s);
    if (act) act(a);
}

// Open file descriptors of the process.
int open_files() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d) != nullptr) ++n;
        closedir(d);
    }
    return n;
}

class Dbw : public DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        char tmpl[] = "/tmp/dbw_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        ASSERT_NE(getcwd(old_dir_, sizeof old_dir_), nullptr);
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        seen.clear();
        act = nullptr;
    }
    void TearDown() override {
        seen.clear();
        act = nullptr;
        if (chdir(old_dir_) == 0) {
            std::error_code ec;
            std::filesystem::remove_all(dir_, ec);
        }
        DisplayTest::TearDown();
    }
    // A machine with a mode of the given size, its frame buffer a pattern.
    void start(const std::string& machine = "", i16 xres = 640, i16 yres = 480, i16 depth = 8) {
        open(machine);
        mode(xres, yres, depth);
        const u32 bytes = static_cast<u32>(qrl_cfg.pitch) * static_cast<u32>(yres) * static_cast<u32>(depth) / 8;
        for (u32 i = 0; i < bytes; ++i) vram()[i] = static_cast<u8>(i * 7 + i / 640);
        frame_bytes_ = bytes;
    }
    std::vector<u8> frame() { return std::vector<u8>(vram(), vram() + frame_bytes_); }
    // A script file; "quit" after the lines ends the call there.
    std::string script(const std::string& lines, const std::string& name = "t.scr") {
        const std::string text = lines + "quit\n";
        std::FILE* f = std::fopen(name.c_str(), "wb");
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
        return name;
    }
    std::string file(const std::string& name) {
        std::string text;
        if (std::FILE* f = std::fopen(name.c_str(), "rb")) {
            char buf[256];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
            std::fclose(f);
        }
        return text;
    }
    // Records what the extension sees; on `snap` it keeps the frame buffer.
    void watch() {
        dbw_set_extension(test_extension);
        act = [this](DBW_EXT_ARGS*) {
            if (seen.back().word == "snap") seen.back().screen = frame();
        };
    }
    const Seen* find(const std::string& word) const {
        for (const Seen& s : seen)
            if (s.word == word) return &s;
        return nullptr;
    }

    // The pixels a text would have at a text row of the 640 x 480 window,
    // drawn now over the restored picture.
    static constexpr i32 TEXT_X = 152 + 8, TEXT_Y = 176 + 8, GLYPH_W = 8, GLYPH_H = 14;
    std::vector<u8> cells(const std::vector<u8>& screen, int row, int first, int count) {
        std::vector<u8> out;
        for (int y = TEXT_Y + row * GLYPH_H; y < TEXT_Y + (row + 1) * GLYPH_H; ++y)
            for (int x = TEXT_X + first * GLYPH_W; x < TEXT_X + (first + count) * GLYPH_W; ++x)
                out.push_back(screen[static_cast<size_t>(y) * 640 + static_cast<size_t>(x)]);
        return out;
    }
    std::vector<u8> drawn(const std::string& text, int row, int first = 0) {
        QRL_draw_text(TEXT_X + first * GLYPH_W, TEXT_Y + row * GLYPH_H, WINDOW_FG, WINDOW_BG, 0, text.c_str(), font_8x14(),
                      &qrl_cfg);
        return cells(frame(), row, first, static_cast<int>(text.size()));
    }
    // The text shown at a row of a kept screen, starting at a column.
    bool shows(const std::vector<u8>& screen, int row, const std::string& text, int first = 0) {
        return cells(screen, row, first, static_cast<int>(text.size())) == drawn(text, row, first);
    }

  private:
    std::string dir_;
    char old_dir_[4096] = {};
    u32 frame_bytes_ = 0;
};

TEST_F(Dbw, DisabledEntriesReturnAtOnce) {
    start("keys = x ENTER ESC\n");
    watch();
    dbw_disable(1);
    const std::vector<u8> before = frame();
    dbw_main(WINDOW_FG, WINDOW_BG, &qrl_cfg, nullptr);
    dbw_enter(WINDOW_FG, WINDOW_BG, &qrl_cfg, nullptr);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(frame(), before);
    EXPECT_EQ(dbw_version(), 0x104);
}

// Command words in any letter case select their row and never reach the
// extension; other words and `pcilist` do, with the token count of the line
// up to its "//" remark.
TEST_F(Dbw, CommandWordsMatchInAnyCaseAndOtherWordsGoToTheExtension) {
    for (const char* word : {"REGR32", "Regr32", "regr32"}) EXPECT_EQ(dbw_find_command(word), 7) << word;
    EXPECT_EQ(dbw_find_command("regr3"), -1);
    EXPECT_EQ(dbw_find_command("sir"), 96);
    EXPECT_STREQ(dbw_commands[97].name, nullptr);

    start();
    watch();
    dbw_main(WINDOW_FG, WINDOW_BG, &qrl_cfg, script("REGR32 0\nRegr32 0\nregr32 0\nxyz a // b c\npcilist\nsnap\n").c_str());
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].word, "xyz");
    EXPECT_EQ(seen[0].command, -1);
    EXPECT_EQ(seen[0].token_count, 2);
    EXPECT_EQ(seen[1].word, "pcilist");
    EXPECT_EQ(seen[1].command, 93);
    // The third line's result, two rows up after the scrolls of "xyz".
    EXPECT_TRUE(shows(seen[2].screen, 4, "MM Read [0000 @ 00000000] = "));
}

// A word that is no command: the message on the row below the line, and the
// next command line right below it.  `pcilist` without an extension prints
// nothing at all.
TEST_F(Dbw, UnknownWordPrintsTheMessageAndNoEmptyLine) {
    start();
    // An extension that claims nothing leaves the word unknown, as without
    // one, and lets the window be seen during the call.
    watch();
    dbw_main(WINDOW_FG, WINDOW_BG, &qrl_cfg, script("xyz\nsnap\n").c_str());
    ASSERT_EQ(seen.size(), 2u);
    const std::vector<u8>& screen = seen[1].screen;
    EXPECT_TRUE(shows(screen, 0, "QRL Welkan Graphic Debugger 1.4"));
    EXPECT_TRUE(shows(screen, 1, ">xyz"));
    EXPECT_TRUE(shows(screen, 2, "Unknown command. Use 'HELP'."));
    EXPECT_TRUE(shows(screen, 3, ">snap"));

    seen.clear();
    dbw_main(WINDOW_FG, WINDOW_BG, &qrl_cfg, script("pcilist\nsnap\n").c_str());
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(shows(seen[1].screen, 1, ">snap"));  // not even an empty line before the next
}

// The window's text output: a scroll once the output reaches the last row,
// a piece wider than the window over several rows and nothing outside it,
// the log getting every piece whole behind ';'.
TEST_F(Dbw, OutputScrollsAtTheLastRowAndWrapsWithinTheWindow) {
    start();
    const std::vector<u8> before = frame();
    const FONT_DESC* font = font_8x14();
    std::FILE* log = std::tmpfile();
    i16 line = 5;
    const std::string wide(57, 'w');
    const std::string piece = wide.substr(0, 40), rest = wide.substr(40);
    dbw_print_output(TEXT_X, TEXT_Y, &line, 1, 8, (wide + "\nab").c_str(), 152, 176, 336, 128, WINDOW_FG, WINDOW_BG, font,
                     &qrl_cfg, log);
    // Rows 6 and 7 took the wide piece; "ab" scrolled the area once, the
    // line after it once more.
    EXPECT_EQ(line, 7);
    const std::vector<u8> screen = frame();
    EXPECT_TRUE(shows(screen, 4, piece));
    EXPECT_TRUE(shows(screen, 5, rest));
    EXPECT_TRUE(shows(screen, 6, "ab"));
    for (size_t i = 0; i < before.size(); ++i) {
        const i32 x = static_cast<i32>(i % 640), y = static_cast<i32>(i / 640);
        const bool in_text_area = x >= TEXT_X && x < TEXT_X + 320 && y >= TEXT_Y && y < TEXT_Y + 112;
        if (!in_text_area) {
            ASSERT_EQ(screen[i], before[i]) << x << "," << y;
        }
    }
    std::rewind(log);
    char text[200] = {};
    std::fread(text, 1, sizeof text - 1, log);
    std::fclose(log);
    EXPECT_EQ(std::string(text), ";" + wide + "\n;ab\n");
}

// The end of a call puts back the picture, the surface start offset and the
// followed CRTC's offset register, whatever ran; the entry shows a surface
// start offset as the pan line, by the bytes of a line at the mode's depth.
TEST_F(Dbw, TheCallStartsAtThePanLineOfTheSurfaceOffsetAndPutsEverythingBack) {
    struct Case {
        i16 depth;
        u32 surface_offset;
        i32 pan_line;
    } cases[] = {{8, 640, 1}, {4, 640, 2}, {16, 0, 0}};
    for (const Case& k : cases) {
        start("", 640, 480, k.depth);
        qrl_cfg.surface_offset = k.surface_offset;
        set_reg(qrl_reg::CRTC_OFFSET, 0x1234);
        const std::vector<u8> before = frame();
        seen.clear();
        watch();
        act = [](DBW_EXT_ARGS*) { QRL_regw32(qrl_reg::CRTC_OFFSET, 0x8000); };
        dbw_main(WINDOW_FG, WINDOW_BG, &qrl_cfg, script("x\n").c_str());
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].crtc, 1) << "the default board follows CRTC1";
        EXPECT_EQ(seen[0].view_y, k.pan_line) << k.depth;
        EXPECT_EQ(seen[0].surface_offset, 0u);
        EXPECT_EQ(qrl_cfg.surface_offset, k.surface_offset);
        EXPECT_EQ(reg(qrl_reg::CRTC_OFFSET), 0x1234u);
        EXPECT_EQ(frame(), before) << k.depth;
        EXPECT_EQ(dbw_state.view_y, 0);
    }
}

// A second call starts afresh: history, PCI function and pan origin; the
// followed CRTC stays as selected.
TEST_F(Dbw, ASecondCallStartsWithEmptyHistoryAndPciFunctionZero) {
    start();
    DUALCRTC_BLOCK block{};
    ScopedOverride dual(qrl_cfg.dualcrtc, &block);
    dbw_select_crtc(2);
    watch();
    act = [](DBW_EXT_ARGS*) { dbw_state.pci_bus = 5; };
    dbw_main(WINDOW_FG, WINDOW_BG, &qrl_cfg, script("first\nsecond\n").c_str());
    dbw_state.view_y = 9;
    dbw_main(WINDOW_FG, WINDOW_BG, &qrl_cfg, script("third\n").c_str());
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].history_count, 2);
    EXPECT_EQ(seen[1].pci_bus, 5);
    EXPECT_EQ(seen[2].history_count, 1);
    EXPECT_EQ(seen[2].newest_history, "third");
    EXPECT_EQ(seen[2].pci_bus, 0);
    EXPECT_EQ(seen[2].view_y, 0);
    EXPECT_EQ(seen[2].crtc, 2);
}

// The font and the centred window follow the horizontal resolution.
TEST_F(Dbw, FontAndWindowByHorizontalResolution) {
    struct Case {
        i16 xres;
        const FONT_DESC* font;
    } cases[] = {{511, font_6x6()}, {512, font_8x14()}, {1280, font_8x14()}, {1281, font_12x20()}};
    for (const Case& k : cases) {
        start("", k.xres, 200);
        seen.clear();
        watch();
        dbw_main(WINDOW_FG, WINDOW_BG, &qrl_cfg, script("x\n").c_str());
        ASSERT_EQ(seen.size(), 1u);
        const DBW_EXT_ARGS& a = seen[0].args;
        EXPECT_EQ(a.font, k.font) << k.xres;
        EXPECT_EQ(a.window_width, 40 * k.font->width + 16) << k.xres;
        EXPECT_EQ(a.window_height, 8 * k.font->height + 16) << k.xres;
    }
    start();
    seen.clear();
    watch();
    dbw_main(WINDOW_FG, WINDOW_BG, &qrl_cfg, script("x\n").c_str());
    const DBW_EXT_ARGS& a = seen.at(0).args;
    EXPECT_EQ((std::vector<i16>{a.window_x, a.window_y, a.window_width, a.window_height, a.text_x, a.text_y}),
              (std::vector<i16>{152, 176, 336, 128, 160, 184}));
}

// The insert cursor is a filled character cell, the overwrite cursor the
// font's underscore.
TEST_F(Dbw, InsertCursorIsAFilledCell) {
    start();
    dbw_draw_cursor(TEXT_X, TEXT_Y, WINDOW_FG, WINDOW_BG, true, "_", font_8x14(), &qrl_cfg);
    EXPECT_EQ(cells(frame(), 0, 0, 1), std::vector<u8>(8 * 14, WINDOW_FG));
    dbw_draw_cursor(TEXT_X, TEXT_Y, WINDOW_FG, WINDOW_BG, false, "_", font_8x14(), &qrl_cfg);
    EXPECT_EQ(cells(frame(), 0, 0, 1), drawn("_", 0));
}

// --- the line editor -------------------------------------------------------

class DbwEditor : public Dbw {
  protected:
    // One line from the keys (or the script), in the 640 x 480 window.
    i16 read(char* line, std::FILE* script = nullptr, std::FILE* log = nullptr) {
        return dbw_read_line(TEXT_X, TEXT_Y, WINDOW_FG, WINDOW_BG, 38, line, ">", "_", "\xDB", " ", &count, font_8x14(), &qrl_cfg,
                             script, log);
    }
    i16 count = 0;
};

TEST_F(DbwEditor, HistoryKeepsTenLinesAndRecallsThem) {
    std::string keys;
    for (char c = 'a'; c <= 'k'; ++c) keys += std::string(1, c) + " ENTER ";
    keys += "UP UP UP UP UP UP UP UP UP UP ENTER ";  // ten up: the oldest
    keys += "UP DOWN DOWN ENTER ";                   // down past the newest: empty
    keys += "LEFT x INS LEFT y INS HOME z END BACKSPACE ENTER";
    start("keys = " + keys + "\n");
    char line[80];
    for (char c = 'a'; c <= 'k'; ++c) {
        ASSERT_EQ(read(line), 28);
        EXPECT_EQ(std::string(line), std::string(1, c));
    }
    EXPECT_EQ(count, 10);
    EXPECT_STREQ(dbw_module.history[0], "b");  // "a" dropped
    EXPECT_STREQ(dbw_module.history[9], "k");
    EXPECT_EQ(read(line), 28);
    EXPECT_STREQ(line, "b");
    EXPECT_EQ(read(line), 28);
    EXPECT_STREQ(line, "");
    EXPECT_EQ(count, 10);
    // "x", "y" inserted before it, overwrite again: "z" over the "y", and
    // the "x" at the end removed.
    EXPECT_EQ(read(line), 28);
    EXPECT_STREQ(line, "z");
}

TEST_F(DbwEditor, LineLengthEscAndDelete) {
    std::string keys;
    for (int i = 0; i < 40; ++i) keys += "a ";
    keys += "ENTER a b c HOME DEL RIGHT DEL ENTER q r ESC ESC";
    start("keys = " + keys + "\n");
    char line[80];
    EXPECT_EQ(read(line), 28);
    EXPECT_EQ(std::string(line), std::string(38, 'a'));  // typing beyond 38 is refused
    EXPECT_EQ(read(line), 28);
    EXPECT_STREQ(line, "b");
    // ESC blanks a line and stays; a second ESC leaves.
    EXPECT_EQ(read(line), 1);
    EXPECT_STREQ(line, "");
    EXPECT_TRUE(shows(frame(), 0, "   ", 1));
}

// Script lines: a long one runs whole and enters the history cut to the
// editable length; one beyond 78 characters arrives in pieces; comments are
// copied to the log; a remark after "//" is cut off.
TEST_F(DbwEditor, ScriptLinesPiecesCommentsAndRemarks) {
    start();
    const std::string long_line(50, 'l'), hundred(100, 'h');
    std::FILE* s = std::fopen(script(long_line + "\n" + hundred + "\n; one\n// two\nxyz a // b\r\n").c_str(), "r");
    std::FILE* log = std::tmpfile();
    char line[80];
    EXPECT_EQ(read(line, s, log), 28);
    EXPECT_EQ(std::string(line), long_line);
    EXPECT_EQ(std::string(dbw_module.history[0]), long_line.substr(0, 38));
    EXPECT_EQ(read(line, s, log), 28);
    EXPECT_EQ(std::string(line), hundred.substr(0, 78));
    EXPECT_EQ(read(line, s, log), 28);
    EXPECT_EQ(std::string(line), hundred.substr(0, 22));
    EXPECT_EQ(read(line, s, log), -2);
    EXPECT_EQ(read(line, s, log), -2);
    EXPECT_EQ(read(line, s, log), 28);
    EXPECT_STREQ(line, "xyz a ");
    EXPECT_EQ(read(line, s, log), 28);
    EXPECT_STREQ(line, "quit");
    EXPECT_EQ(read(line, s, log), -1);
    std::fclose(s);
    std::rewind(log);
    char text[64] = {};
    std::fread(text, 1, sizeof text - 1, log);
    std::fclose(log);
    EXPECT_STREQ(text, "; one\n// two\n");
}

// ESC while a script runs ends that script; the keyboard takes over.
TEST_F(Dbw, EscEndsTheRunningScript) {
    start("keys = ESC y ENTER ESC\n");
    watch();
    dbw_main(WINDOW_FG, WINDOW_BG, &qrl_cfg, script("first\nsecond\n").c_str());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].word, "y");
}

// --- silent and monochrome modes ------------------------------------------

TEST_F(Dbw, SilentCallRunsOneCommandLineIntoDbwfile) {
    start();
    dbw_set_extension(nullptr);
    dbw_main(0, 0, &qrl_cfg, script("; remark\n\n   \nxyz\nabc\n").c_str());
    EXPECT_EQ(file("dbwfile"), "Unknown command. Use 'HELP'.\n");
    watch();
    dbw_run_script(&qrl_cfg, script("first\nsecond\n").c_str());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].word, "first");
    EXPECT_EQ(dbw_state.silent, 0);
}

// The monochrome display's text cells, row by row, blanks at the end cut.
std::vector<std::string> mono_rows(int count) {
    std::vector<std::string> rows;
    for (int r = 0; r < count; ++r) {
        std::string row;
        for (int c = 0; c < 80; ++c) {
            const char ch = static_cast<char>(plat_peek8(0xB0000 + static_cast<u32>(r * 160 + c * 2)));
            row += ch == 0 ? ' ' : ch;  // cells never written read as blanks
        }
        row.erase(row.find_last_not_of(' ') + 1);
        rows.push_back(row);
    }
    return rows;
}

TEST_F(Dbw, SilentCallWithoutAScriptSaysSoOnTheMonochromeDisplay) {
    start("mono = yes\n");
    dbw_main(0, 0, &qrl_cfg, nullptr);
    const std::vector<std::string> rows = mono_rows(25);
    EXPECT_NE(std::find(rows.begin(), rows.end(), "ERROR: No script file detected!"), rows.end());
}

TEST_F(Dbw, MonochromeCallDrawsNothingAndUsesTheMonochromeCursor) {
    start("mono = yes\nkeys = x y z ENTER INS INS ESC\n");
    machine().log_accesses = true;
    const std::vector<u8> before = frame();
    dbw_main(WINDOW_FG, WINDOW_BG, &qrl_cfg, nullptr);
    EXPECT_EQ(frame(), before);
    // Every command line starts after a newline.
    EXPECT_EQ(mono_rows(6), (std::vector<std::string>{"QRL Welkan Graphic Debugger 1.4", ">xyz",
                                                      "Unknown command. Use 'HELP'.", "", ">", "Exiting debugger..."}));
    std::vector<u32> cursor_starts;
    u32 index = 0;
    for (const sim::AccessRecord& a : machine().access_log) {
        if (a.kind != sim::AccessRecord::Port || !a.write) continue;
        if (a.addr == 0x3B4) index = a.value;
        if (a.addr == 0x3B5 && index == 10) cursor_starts.push_back(a.value);
    }
    ASSERT_GE(cursor_starts.size(), 2u);
    EXPECT_EQ((std::vector<u32>(cursor_starts.end() - 2, cursor_starts.end())), (std::vector<u32>{1, 13}));

    // Bit 31 in both colours keeps the debugger in the window.
    watch();
    dbw_enter(WINDOW_FG, WINDOW_BG, &qrl_cfg, script("snap\n").c_str());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(shows(seen[0].screen, 1, ">snap"));
}

// Without memory for the picture under the window the call draws nothing
// and closes the script it opened.
TEST_F(Dbw, NoMemoryForTheWindowEndsTheCallBeforeDrawing) {
    start("fault = no_dpmi_memory\n");
    watch();
    const std::vector<u8> before = frame();
    const std::string name = script("x\n");
    const int files = open_files();
    dbw_main(WINDOW_FG, WINDOW_BG, &qrl_cfg, name.c_str());
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(frame(), before);
    EXPECT_EQ(open_files(), files);
}

// --- the prompts and the processor clock ----------------------------------

// The dual-CRTC prompt's key 0 + 165 opens the debugger following CRTC2,
// with CRTC2 current, and hands CRTC1 back.
TEST_F(Dbw, Crtc2KeyOfThePromptOpensTheDebuggerOnCrtc2) {
    start("keys = 0x00 0xA5 x ENTER ESC 1\n");
    dbw_install();
    static i16 current = 1;
    current = 1;
    shell_prompt_services.select_crtc1 = []() -> i16 { return current = 1; };
    shell_prompt_services.select_crtc2 = []() -> i16 { return current = 2; };
    shell_prompt_services.current_crtc = []() -> i16 { return current; };
    watch();
    i16 current_at_entry = 0;
    act = [&](DBW_EXT_ARGS*) { current_at_entry = current; };
    DUALCRTC_BLOCK block{};
    ScopedOverride dual(qrl_cfg.dualcrtc, &block);
    SHELL_CL cl{};
    shell_set_defaults(&cl);
    cl.p = 1;
    QRL_CFG crtc2 = qrl_cfg;
    TEST_DISPLAY display{};
    display.kind = TEST_KIND_PAIRS;
    display.crtc1_outputs = 1;
    display.crtc2_outputs = 1;
    display.crtc2_cfg = &crtc2;
    MODE_RESULT result{};
    TEST t{};
    t.cfg = &qrl_cfg;
    t.font = font_8x14();
    t.description = "x";
    t.color15 = WINDOW_FG;
    t.color9 = WINDOW_BG;
    t.cl = &cl;
    t.var = &cl.var;
    t.result = &result;
    t.display = &display;
    EXPECT_EQ(shell_subtest_prompt(&t), 0);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].crtc, 2);
    EXPECT_EQ(current_at_entry, 2);
    EXPECT_EQ(dbw_state.crtc, 1);
}

TEST_F(Dbw, ProcessorClockOnTheVirtualClock) {
    start();
    EXPECT_EQ(measureCpuMhz(0), 1000.0);
    const u64 at = plat_rdtsc();
    EXPECT_EQ(measureCpuMhz(0), 1000.0);
    EXPECT_EQ(plat_rdtsc(), at) << "the stored value, no wait";
    ::testing::internal::CaptureStdout();
    printCpuMhz();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "1000 1000\n");
}

}  // namespace
