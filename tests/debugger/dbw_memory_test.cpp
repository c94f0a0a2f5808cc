// The register debugger's memory, display and pointer commands: dumps with
// their remembered addresses and pages, fills and searches through the
// transfer buffer, copies, the offset conversions, window moves and pans
// that the end of the call undoes, and the two pointer modes.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "debugger/dbw.h"
#include "debugger/dbw_call.h"
#include "display/dualcrtc.h"
#include "display/hwcursor.h"
#include "platform/platform.h"
#include "platform/sim/adapter/memfaults.h"
#include "qrl/cfg.h"
#include "qrl/draw.h"
#include "qrl/monodisp.h"
#include "qrl/pixel.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"
#include "shell/fonts.h"
#include "tests/qrl/display_fixture.h"
#include "tests/scoped_override.h"

namespace {

constexpr u32 MEMORY_FG = 15, MEMORY_BG = 9;
constexpr u32 MEMORY = 32u << 20;            // the default board's video memory
constexpr u32 VIDEO_LIMIT = MEMORY - 0x80;   // video offsets stay below this
using qrl_reg::CRTC_OFFSET;

// What the test extension keeps of the call at a "snap" line.
struct Snap {
    i32 view_x, view_y;
    u32 surface_offset, crtc_offset;
    i16 window_x, window_y;
    std::vector<u8> screen;
};

class DbwMemory : public DisplayTest {
  protected:
    void SetUp() override {
        DisplayTest::SetUp();
        char tmpl[] = "/tmp/dbw_memory_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        ASSERT_NE(getcwd(old_dir_, sizeof old_dir_), nullptr);
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        snaps().clear();
    }
    void TearDown() override {
        snaps().clear();
        unsetenv("BLUEFELL_MODE");
        if (chdir(old_dir_) == 0) {
            std::error_code ec;
            std::filesystem::remove_all(dir_, ec);
        }
        DisplayTest::TearDown();
    }
    static std::vector<Snap>& snaps() {
        static std::vector<Snap> s;
        return s;
    }

    // A machine with a 640 x 480 x 8 mode (or the one given) whose first
    // megabytes hold a pattern, every line of video memory counted in maxy.
    void start(const std::string& machine = "", i16 xres = 640, i16 yres = 480, i16 depth = 8) {
        open(machine);
        mode(xres, yres, depth);
        qrl_cfg.max_lines = qrl_cfg.mem_size / static_cast<u32>(QRL_bytes_per_line(qrl_cfg.pitch));
        qrl_cfg.mem_aper_base = board().function(0).read32(0x10) & ~0xFu;
        for (u32 i = 0; i < PATTERN_BYTES; ++i) vram()[i] = static_cast<u8>(i * 7 + i / 640);
    }
    static constexpr u32 PATTERN_BYTES = 2u << 20;
    std::vector<u8> frame(u32 bytes = PATTERN_BYTES) { return std::vector<u8>(vram(), vram() + bytes); }

    std::string script(const std::string& lines, const std::string& name = "t.scr") {
        write(name, lines + "quit\n");
        return name;
    }
    void write(const std::string& name, const std::string& text) { std::ofstream(name, std::ios::binary) << text; }
    std::string file(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // One command line in a silent call: what it appended to "dbwfile".
    // Reading a script line drops one waiting key (ESC would end the
    // script), so the key scripts start with a key for it.
    std::string silent(const std::string& line) {
        std::remove("dbwfile");
        dbw_main(0, 0, &qrl_cfg, script(line + "\n").c_str());
        return file("dbwfile");
    }
    // A call in the window; every "snap" line keeps the call's state.
    void window(const std::string& lines) {
        dbw_set_extension([](DBW_EXT_ARGS* a) {
            if (std::strcmp(a->tokens->text[0], "snap") != 0) return;
            DbwMemory* t = current_;
            snaps().push_back({dbw_state.view_x, dbw_state.view_y, QRL_cfgptr->surface_offset,
                               t->reg(CRTC_OFFSET), a->window_x, a->window_y, t->frame()});
        });
        current_ = this;
        dbw_main(MEMORY_FG, MEMORY_BG, &qrl_cfg, script(lines).c_str());
        dbw_set_extension(nullptr);
    }
    // The monochrome display's rows, blanks at the end cut.
    static std::vector<std::string> mono_rows(int count = 25) {
        std::vector<std::string> rows;
        for (int r = 0; r < count; ++r) {
            std::string row;
            for (int c = 0; c < 80; ++c) {
                const char ch = static_cast<char>(plat_peek8(0xB0000 + static_cast<u32>(r * 160 + c * 2)));
                row += ch == 0 ? ' ' : ch;
            }
            row.erase(row.find_last_not_of(' ') + 1);
            rows.push_back(row);
        }
        return rows;
    }
    static bool has_row(const std::vector<std::string>& rows, const std::string& row) {
        for (const std::string& r : rows)
            if (r == row) return true;
        return false;
    }
    int mmio_reads(u32 off) {
        int n = 0;
        for (const sim::AccessRecord& a : machine().access_log)
            if (a.kind == sim::AccessRecord::Mmio && !a.write && (a.addr % 0x10000 & ~3u) == off) ++n;
        return n;
    }

  private:
    static inline DbwMemory* current_ = nullptr;
    std::string dir_;
    char old_dir_[4096] = {};
};

// One command carried out on a call set up as the window's call on the
// 640 x 480 screen, its output logged to a temporary file.
class Call {
  public:
    Call() {
        c_.cfg = &qrl_cfg;
        c_.font = font_8x14();
        c_.foreground = MEMORY_FG;
        c_.background = MEMORY_BG;
        c_.window_x = 152;
        c_.window_y = 176;
        c_.window_width = 336;
        c_.window_height = 128;
        c_.text_x = 160;
        c_.text_y = 184;
        c_.log = std::tmpfile();
    }
    ~Call() { std::fclose(c_.log); }
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    DbwCall& run(const std::string& line) {
        std::strcpy(c_.text, line.c_str());
        c_.token_count = static_cast<i16>(dbw_tokenize(c_.text, &dbw_module.tokens));
        c_.print_result = c_.print_syntax = c_.blank_lines = 0;
        c_.result[0] = 0;
        c_.command = dbw_find_command(dbw_module.tokens.text[0]);
        const DbwHandler handler = dbw_command_handler(c_.command);
        EXPECT_NE(handler, nullptr) << line;
        if (handler != nullptr) handler(c_);
        return c_;
    }
    // What the command wrote to the log since the last look, line by line.
    std::vector<std::string> logged() {
        std::vector<std::string> lines;
        std::fflush(c_.log);
        std::rewind(c_.log);
        char text[256];
        long n = 0;
        while (std::fgets(text, sizeof text, c_.log) != nullptr) {
            if (n++ < seen_) continue;
            std::string s(text);
            if (!s.empty() && s.back() == '\n') s.pop_back();
            lines.push_back(s);
        }
        seen_ = n;
        std::fseek(c_.log, 0, SEEK_END);
        return lines;
    }
    // "syntax", the result text, or "" for a command that asked for one
    // empty line and nothing else.
    std::string outcome() const {
        if (c_.print_syntax) return "syntax";
        if (c_.print_result) return c_.result;
        return c_.blank_lines == 1 ? "" : "?";
    }

  private:
    DbwCall c_;
    long seen_ = 0;
};

std::string dump_line(u32 address, const u8* b) {
    char text[80];
    std::snprintf(text, sizeof text, "%08X: %02X %02X %02X %02X %02X %02X %02X %02X", address, b[0], b[1], b[2], b[3],
                  b[4], b[5], b[6], b[7]);
    return std::string(";") + text;
}

// --- dumps -----------------------------------------------------------------

// `dv` without an argument goes on where the last one of the call ended; a
// page of six lines waits for a key and ESC ends the dump; a dump stops at
// the limit, and the next one starts at 0 again.  ".." is never logged.
TEST_F(DbwMemory, VideoDumpPagesAndRemembersWhereItEnded) {
    start("keys = ESC ESC SPACE ESC\n");
    Call call;
    auto lines_from = [&](u32 address, int count, u32 step = 8) {
        std::vector<std::string> lines;
        for (int i = 0; i < count; ++i, address += step) lines.push_back(dump_line(address, vram() + address));
        return lines;
    };
    EXPECT_EQ(call.run("dv").blank_lines, 1);
    EXPECT_EQ(call.logged(), lines_from(0, 6));
    call.run("dv");
    EXPECT_EQ(call.logged(), lines_from(0x30, 6));
    // Seven lines reach the limit: a page, SPACE, one more line.
    call.run("dv 1FFFF40");
    EXPECT_EQ(call.logged(), lines_from(0x1FFFF40, 7));
    call.run("dv");
    EXPECT_EQ(call.logged(), lines_from(0, 6));

    // `dvl` steps by the line pitch; `d` reads physical memory.
    start("keys = ESC ESC\n");
    Call lines;
    lines.run("dvl 280");
    EXPECT_EQ(lines.logged(), lines_from(0x280, 6, 640));
    std::memcpy(plat_lin(0x200000), "\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    lines.run("d 200000");
    EXPECT_EQ(lines.logged().at(0), dump_line(0x200000, plat_lin(0x200000)));
}

TEST_F(DbwMemory, DumpArgumentsOutsideTheLimitsGiveTheSyntaxText) {
    start();
    Call call;
    for (const char* line : {"dv 1FFFF80", "dv FFFFFFFF", "dvl 1FFFF80", "dv 1 2", "dv xyz", "d FFFFFFFF", "d 1 2"})
        EXPECT_EQ(call.run(line).print_syntax, 1) << line;
    EXPECT_TRUE(call.logged().empty());
}

// A silent call writes a dump to "dbwfile" without pages or keys; on the
// monochrome display it shows the pages there and leaves empty lines in
// "dbwfile" after "please wait....".
TEST_F(DbwMemory, SilentDumpsGoToTheFileOrTheMonochromeDisplay) {
    start();  // no keys at all: a key wait would end the program
    const std::string text = silent("dv 1FFFF00");
    std::string want;
    for (u32 a = 0x1FFFF00; a + 8 < VIDEO_LIMIT; a += 8) want += dump_line(a, vram() + a).substr(1) + "\n";
    EXPECT_EQ(text, want);

    start("mono = yes\nkeys = k ESC\n");
    EXPECT_EQ(silent("dv 1FFFE00"), std::string(24, '\n'));
    const std::vector<std::string> rows = mono_rows();
    EXPECT_TRUE(has_row(rows, dump_line(0x1FFFEB8, vram() + 0x1FFFEB8).substr(1)));
    EXPECT_FALSE(has_row(rows, dump_line(0x1FFFEC0, vram() + 0x1FFFEC0).substr(1))) << "ESC ended the page";
    EXPECT_TRUE(has_row(rows, "..please wait....") || has_row(rows, "please wait...."));
}

// --- fills -----------------------------------------------------------------

TEST_F(DbwMemory, FillWritesThePatternGroupByGroup) {
    start();
    struct Case {
        const char* line;
        u32 at;
        std::string written;  // empty: nothing is written
        std::string outcome;
    } cases[] = {
        {"fv 100 3 \"AB\"", 0x100, "ABABAB", ""},
        {"fv 200 10 AA 55", 0x200, std::string(16 * 2, '\0'), ""},  // filled in below
        {"fv 300 0 AA", 0x300, "", ""},
        {"fv 300 2 AA 100", 0x300, "", "syntax"},
        {"fv 300 2 \"\"", 0x300, "", "syntax"},
        {"fv 300 2", 0x300, "", "syntax"},
        {"fv 1FFFF7E 1 1 2", 0x1FFFF7E, "", "syntax"},  // the last byte would reach the limit
        {"fv 1FFFF7D 1 1 2", 0x1FFFF7D, "\x01\x02", ""},
    };
    for (size_t i = 0; i < cases[1].written.size(); ++i) cases[1].written[i] = static_cast<char>(i % 2 ? 0x55 : 0xAA);
    Call call;
    auto around = [this](u32 at) { return std::vector<u8>(vram() + at - 0x40, vram() + at + 0x40); };
    for (const Case& k : cases) {
        std::vector<u8> want = around(k.at);
        call.run(k.line);
        EXPECT_EQ(call.outcome(), k.outcome) << k.line;
        std::memcpy(want.data() + 0x40, k.written.data(), k.written.size());
        EXPECT_EQ(around(k.at), want) << k.line;
    }
}

// More than the transfer buffer with a 3-byte pattern: blocks of 16383
// bytes and the rest, the pattern going on without a seam.
TEST_F(DbwMemory, LargeFillKeepsThePatternAcrossBlocks) {
    start();
    const std::vector<u8> before = frame();
    Call call;
    call.run("fv 1001 2000 1 2 3");  // 0x6000 bytes
    const std::vector<u8> after = frame();
    for (u32 i = 0; i < 0x6000; ++i) ASSERT_EQ(after[0x1001 + i], i % 3 + 1) << i;
    EXPECT_EQ(after[0x1000], before[0x1000]);
    EXPECT_EQ(after[0x7001], before[0x7001]);
}

// Physical fills: the range checks are made in 64 bits, the product of
// pattern length and group count too, so nothing past 4 GB gets through.
TEST_F(DbwMemory, PhysicalFillRangesAreCheckedWithoutWrapping) {
    start();
    Call call;
    for (const char* line : {"f FFFFFF00 100 1", "f FFFFFF00 FFFFFF00 1", "f 0 80000000 1 2", "f 0 FFFFFFFF 1"})
        EXPECT_EQ(call.run(line).print_syntax, 1) << line;
    call.run("f 200000 2 DE AD");
    EXPECT_EQ(call.outcome(), "");
    EXPECT_EQ(std::memcmp(plat_lin(0x200000), "\xDE\xAD\xDE\xAD", 4), 0);
}

// --- searches --------------------------------------------------------------

TEST_F(DbwMemory, SearchReportsTheFirstMatchAndMissesOverlappingOnes) {
    start();
    std::memcpy(vram() + 0x1000, "\x01\x01\x01\x02", 4);
    std::memcpy(vram() + 0x2345, "ZQ", 2);
    struct Case {
        const char* line;
        std::string outcome;
    } cases[] = {
        {"sv 1000 4 1 1 2", ""},         // the broken match's byte starts no new one
        {"sv 1000 4 1 2", "00001002"},
        {"sv 2000 1000 \"ZQ\"", "00002345"},
        {"sv 2000 345 \"ZQ\"", ""},      // ends before it
        {"sv 2000 0 1", ""},
        {"sv 1FFFF00 80 1", "syntax"},   // start + length at the limit
        {"sv 0 10 1FF", "syntax"},
    };
    Call call;
    for (const Case& k : cases) {
        call.run(k.line);
        EXPECT_EQ(call.outcome(), k.outcome) << k.line;
    }

    std::memcpy(plat_lin(0x300010), "\xC0\xFF\xEE", 3);
    call.run("s 300000 100 C0 FF EE");
    EXPECT_EQ(call.outcome(), "00300010");
    EXPECT_EQ(call.run("s FFFFFF00 100 1").print_syntax, 1);
}

// The last block of a search holds only the bytes left in the area: the
// dword right after the area is never read (a flaky dword counts its reads).
TEST_F(DbwMemory, SearchReadsNothingPastTheArea) {
    start("fault = flaky_vram board1 0x104100 0xFF 1 3\n");
    Call call;
    call.run("sv 100000 4100 F1 F2 F3");  // one whole block and a short one
    EXPECT_EQ(call.outcome(), "");
    EXPECT_EQ(machine().memory_fault_state()->stats().flaky_reads, 0u);
}

// --- copies ------------------------------------------------------------------

TEST_F(DbwMemory, CopiesReportFailedPhysicalCopies) {
    start();
    std::memset(plat_lin(0x100000), 0x5A, 16);
    Call call;
    EXPECT_EQ(call.run("c 0 100000 FFFFFFFF").result, std::string("Copy error."));
    EXPECT_EQ(*plat_lin(0x100000), 0x5A) << "nothing written";
    std::memcpy(plat_lin(0x200000), "copied", 6);
    call.run("c 200000 210000 6");
    EXPECT_EQ(call.outcome(), "");
    EXPECT_EQ(std::memcmp(plat_lin(0x210000), "copied", 6), 0);

    call.run("cv 10 20000 10");
    EXPECT_EQ(call.outcome(), "");
    EXPECT_EQ(std::memcmp(vram() + 0x20000, vram() + 0x10, 0x10), 0);
    EXPECT_EQ(call.run("cv 0 FFFFFFF0 10").result, std::string("Copy error.")) << "past 4 GB with the base";
    for (const char* line : {"c 1 2", "c 1 2 3 4", "cv x 2 3"}) EXPECT_EQ(call.run(line).print_syntax, 1) << line;
}

TEST_F(DbwMemory, VideoCopyFailsWhenTheApertureCannotBeMapped) {
    start();
    const u32 base = qrl_cfg.mem_aper_base;
    char fault[96];
    std::snprintf(fault, sizeof fault, "fault = dpmi_map_fail 0x%X 0x%X\n", base, base + MEMORY - 1);
    start(fault);
    Call call;
    EXPECT_EQ(call.run("cv 0 100 10").result, std::string("Copy error."));
}

// --- offsets and readings --------------------------------------------------

TEST_F(DbwMemory, OffsetConversionsAndReadings) {
    start();
    struct Case {
        const char* line;
        std::string outcome;
    } cases[] = {
        {"off2xy 280", "x         = 0000 (0)\ny         = 0001 (1)\nbytepitch = 0280 (640)"},
        {"off2xy 285", "x         = 0005 (5)\ny         = 0001 (1)\nbytepitch = 0280 (640)"},
        {"off2xy 800001", "syntax"},
        {"xy2off 10 1", "offset = 00000290"},
        {"xy2off 1000 1", "syntax"},
        {"xy2off 1 4000", "syntax"},
        {"xy2off 1", "syntax"},
        {"getmbase", "00000000 (byte offset)"},
        {"getbase", "0000 (0) lines"},
        {"getbasex", "0000 (0) pixels"},
        {"getmaxy", "maxy = CCCC (52428)\nmem  = 02000000"},
    };
    Call call;
    for (const Case& k : cases) {
        call.run(k.line);
        EXPECT_EQ(call.outcome(), k.outcome) << k.line;
    }

    // At 16 bits a line is twice the pitch; the surface start offset counts.
    mode(640, 480, 16, 565, 0, 0x100);
    EXPECT_EQ(call.run("off2xy 500").result, std::string("x         = 0000 (0)\ny         = 0001 (1)\nbytepitch = 0500 (1280)"));
    EXPECT_EQ(call.run("xy2off 10 1").result, std::string("offset = 00000620"));
}

TEST_F(DbwMemory, PanReadingsAreRefusedInSilentMode) {
    start();
    for (const char* line : {"getmbase", "getbase", "getbasex"})
        EXPECT_EQ(silent(line), "This command is not supported under the command prompt.\n") << line;
    EXPECT_EQ(silent("getmaxy"), "maxy = CCCC (52428)\nmem  = 02000000\n");
}

// --- window moves and pans -------------------------------------------------

// Moves and pans change the view while the call runs; its end puts back the
// picture, the surface start offset and the CRTC offset register.
TEST_F(DbwMemory, MovesAndPansAreUndoneAtTheEndOfTheCall) {
    start();
    set_reg(CRTC_OFFSET, 0x1234);
    const std::vector<u8> before = frame();
    window("snap\nmove tl\nsnap\nmovebase 10\nsnap\nmovebasex 13\nsnap\nmove BR\nmovembase 1005\nsnap\nmove c\nsnap\n");
    ASSERT_EQ(snaps().size(), 6u);
    const Snap& centre = snaps()[0];
    EXPECT_EQ(centre.window_x, 152);
    EXPECT_EQ(centre.window_y, 176);
    // At the top left the window shows what it showed in the centre.
    const Snap& top_left = snaps()[1];
    EXPECT_EQ(top_left.window_x, 0);
    EXPECT_EQ(top_left.window_y, 0);
    // Its margin and banner row are the ones it had there, and the picture
    // under the centre is back.
    for (int y = 0; y < 8 + 14; ++y)
        for (int x = 0; x < 336; ++x)
            ASSERT_EQ(top_left.screen[static_cast<size_t>(y * 640 + x)],
                      centre.screen[static_cast<size_t>((y + 176) * 640 + x + 152)])
                << x << "," << y;
    for (int y = 176; y < 304; ++y)
        for (int x = 336; x < 488; ++x)
            ASSERT_EQ(top_left.screen[static_cast<size_t>(y * 640 + x)], before[static_cast<size_t>(y * 640 + x)]);
    // movebase 10: the offset of (0, 0x10), the window at the same screen place.
    const Snap& line16 = snaps()[2];
    EXPECT_EQ(line16.view_y, 0x10);
    EXPECT_EQ(line16.crtc_offset, 0x10u * 640);
    EXPECT_EQ(line16.screen[0x10 * 640], top_left.screen[0]) << "the window moved with the view";
    // movebasex 13 pans to x 0x10.
    EXPECT_EQ(snaps()[3].view_x, 0x10);
    EXPECT_EQ(snaps()[3].crtc_offset, 0x10u * 640 + 0x10);
    // movembase takes the offset to a multiple of 8.
    const Snap& based = snaps()[4];
    EXPECT_EQ(based.surface_offset, 0x1000u);
    EXPECT_EQ(based.crtc_offset, (0x1000u + 0x10 * 640 + 0x10) & ~1u);
    EXPECT_EQ(based.window_x, 640 - 336);
    EXPECT_EQ(snaps()[5].window_x, 152);
    EXPECT_EQ(snaps()[5].window_y, 176);

    EXPECT_EQ(frame(), before);
    EXPECT_EQ(qrl_cfg.surface_offset, 0u);
    EXPECT_EQ(reg(CRTC_OFFSET), 0x1234u);
}

TEST_F(DbwMemory, PanArgumentsAndSilentPans) {
    start();
    Call call;
    const u32 maxy = qrl_cfg.max_lines;
    char line[40];
    std::snprintf(line, sizeof line, "movebase %X", maxy - 7);
    EXPECT_EQ(call.run(line).print_syntax, 1);
    // The whole screen stays in video memory: the last 480 lines are the
    // lowest place a pan reaches.
    std::snprintf(line, sizeof line, "movebase %X", maxy - 479);
    EXPECT_EQ(call.run(line).print_syntax, 1);
    std::snprintf(line, sizeof line, "movebase %X", maxy - 480);
    EXPECT_EQ(call.run(line).print_syntax, 0);
    EXPECT_EQ(dbw_state.view_y, static_cast<i32>(maxy - 480));
    for (const char* l : {"movebasex 279", "movebase", "movembase 2000000", "move", "move x", "move l r"})
        EXPECT_EQ(call.run(l).print_syntax, 1) << l;
    dbw_state.view_y = 0;

    // Silent: the pan, then a pause on the console.
    start("keys = k x\n");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(silent("movebase 10"), "");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Press any key to continue....");
    EXPECT_EQ(reg(CRTC_OFFSET), 0u) << "put back at the end of the call";
}

TEST_F(DbwMemory, MoveOnTheMonochromeDisplayIsRefused) {
    start("mono = yes\n");
    const std::vector<u8> before = frame();
    dbw_main(MEMORY_FG, MEMORY_BG, &qrl_cfg, script("move c\n").c_str());
    EXPECT_TRUE(has_row(mono_rows(), "Invalid command!"));
    EXPECT_EQ(frame(), before);
}

// --- the pointer -------------------------------------------------------------

// getoff reports the pixel under the pointer when the left button is
// pressed, or ESC; the first mouse state is read when the mouse is centred.
TEST_F(DbwMemory, GetoffReportsThePointedPixel) {
    const std::string want = "offset = 00007D64\nx      = 00000064 (100)\ny      = 00000032 (50)\n";
    start("mouse = yes\nmouse_states = 0,0,0 100,50,1\n");
    EXPECT_EQ(silent("getoff"), want);
    start("mouse = yes\nmouse_states = 0,0,0 100,50,0\nkeys = k ESC\n");
    EXPECT_EQ(silent("getoff"), want);
    // Without a mouse the keys move the pointer from the centre.
    start("keys = k RIGHT DOWN DOWN ESC\n");
    EXPECT_EQ(silent("getoff"), "offset = 00025E41\nx      = 00000141 (321)\ny      = 000000F2 (242)\n");
}

// R (or a right click) with the pointer at the bottom edge pans down by a
// screen, at most to maxy less the window's height.
TEST_F(DbwMemory, GetoffPansAtTheBottomEdge) {
    struct Case {
        u32 maxy;
        const char* machine;
        i32 y;
    } cases[] = {
        {52428, "mouse = yes\nmouse_states = 0,0,0 320,479,0\nkeys = k R ESC\n", 479 + 480},
        {600, "mouse = yes\nmouse_states = 0,0,0 320,479,2 320,479,0 320,479,1\n", 479 + 600 - 128},
    };
    for (const Case& k : cases) {
        start(k.machine);
        qrl_cfg.max_lines = k.maxy;
        char want[120];
        std::snprintf(want, sizeof want, "offset = %08X\nx      = 00000140 (320)\ny      = %08X (%d)\n",
                      static_cast<u32>(320 + k.y * 640), static_cast<u32>(k.y), k.y);
        EXPECT_EQ(silent("getoff"), want) << k.maxy;
    }
}

// The cursor image lives in the last lines of video memory while the
// pointer is shown; the memory there is put back (F2 draws a cross-hair
// there).
TEST_F(DbwMemory, GetoffDefinesTheCursorAndPutsItsMemoryBack) {
    start("keys = k ESC k F2 ESC\n");
    const u32 at = QRL_pixel_address(0, static_cast<i32>(qrl_cfg.max_lines) - 8);
    silent("getoff");
    EXPECT_EQ(hwcursor_state.offset, at & ~15u);
    EXPECT_EQ((std::vector<int>{hwcursor_state.width, hwcursor_state.height, hwcursor_state.hot_x, hwcursor_state.hot_y}),
              (std::vector<int>{16, 16, 8, 8}));
    EXPECT_EQ(hwcursor_state.color1, 0xFFFFFFu);
    EXPECT_EQ(hwcursor_state.enabled, 0);

    for (u32 i = 0; i < 1024; ++i) vram()[at + i] = static_cast<u8>(i * 13);
    const std::vector<u8> under(vram() + at, vram() + at + 1024);
    silent("getoff");
    EXPECT_EQ(std::vector<u8>(vram() + at, vram() + at + 1024), under);
}

// The zoom's picture, kept when the cursor is switched off (just before the
// zoom window is taken away).
std::vector<u8> zoom_picture;
void keep_zoom_picture();

class DbwZoom : public DbwMemory {
  protected:
    void SetUp() override {
        DbwMemory::SetUp();
        zoom_picture.clear();
    }
    // Cursor services that keep the screen when the cursor goes off.
    void watch_cursor() {
        static QRL_HWCURSOR cursor{};
        cursor = *qrl_hooks.cursors[0];
        cursor.disable = keep_zoom_picture;
        qrl_hooks.cursors[0] = &cursor;
        screen_ = this;
    }
    // The cell of source pixel (i, j) in the kept picture, and the pixel in
    // its grid line to the right.
    u8 cell(i32 zx, i32 zy, int i, int j) const { return zoom_picture[static_cast<size_t>((zy + 6 + 6 * j) * 640 + zx + 6 + 6 * i)]; }
    u8 grid(i32 zx, i32 zy, int i, int j) const {
        return zoom_picture[static_cast<size_t>((zy + 6 + 6 * j) * 640 + zx + 6 + 6 * i + 5)];
    }
    static inline DbwZoom* screen_ = nullptr;
    friend void keep_zoom_picture();
};
void keep_zoom_picture() { zoom_picture = DbwZoom::screen_->frame(); }

// Each pixel of the 18 x 18 area at the pointer is a cell at pitch 6 from
// the zoom window's corner + 6; black grid lines, white with zoomw, none
// after R; the top left pixel's value is shown.
TEST_F(DbwZoom, ZoomDrawsOneCellAPixel) {
    struct Case {
        const char* command;
        const char* keys;
        int grid;  // the grid lines: 0 black, 1 white, -1 none
    } cases[] = {{"zoom", "k ESC", 0}, {"zoomw", "k ESC", 1}, {"zoom", "k R ESC", -1}};
    for (const Case& k : cases) {
        start(std::string("mono = yes\nkeys = ") + k.keys + "\n");
        watch_cursor();
        const std::vector<u8> before = frame();
        dbw_main(MEMORY_FG, MEMORY_BG, &qrl_cfg, script(std::string(k.command) + "\n").c_str());
        ASSERT_FALSE(zoom_picture.empty()) << k.command;
        const i32 zx = 152 + 336 - 118, zy = 176;  // the debugger window's top right corner
        const u8 white = static_cast<u8>(QRL_get_color(15));
        EXPECT_EQ(zoom_picture[static_cast<size_t>(zy * 640 + zx)], white);
        EXPECT_EQ(zoom_picture[static_cast<size_t>((zy + 2) * 640 + zx + 2)], 0) << "the inner frame";
        for (int j = 0; j < 18; ++j)
            for (int i = 0; i < 18; ++i) {
                ASSERT_EQ(cell(zx, zy, i, j), before[static_cast<size_t>((240 + j) * 640 + 320 + i)]) << i << "," << j;
                if (k.grid >= 0) {
                    ASSERT_EQ(grid(zx, zy, i, j), k.grid ? white : 0) << k.command;
                }
            }
        if (k.grid < 0) {
            EXPECT_EQ(grid(zx, zy, 0, 0), cell(zx, zy, 0, 0)) << "no grid";
        }
        char pixel[40];
        std::snprintf(pixel, sizeof pixel, "pixel  = %08X", before[240 * 640 + 320]);
        EXPECT_TRUE(has_row(mono_rows(), pixel)) << k.command;
        EXPECT_TRUE(has_row(mono_rows(), "offset = 00025940"));
        EXPECT_EQ(frame(), before) << "the zoom window taken away";
    }
}

// At 320 x 200 the zoom window is 118 x 64 with 9 cells down, at the
// debugger window's top right corner.
TEST_F(DbwZoom, SmallScreensZoomNineCellsDown) {
    start("mono = yes\nkeys = k ESC\n", 320, 200);
    watch_cursor();
    const std::vector<u8> before = frame();
    dbw_main(MEMORY_FG, MEMORY_BG, &qrl_cfg, script("zoom\n").c_str());
    ASSERT_FALSE(zoom_picture.empty());
    auto at = [](i32 x, i32 y) { return zoom_picture[static_cast<size_t>(y * 320 + x)]; };
    const u8 white = static_cast<u8>(QRL_get_color(15));
    EXPECT_EQ(at(170, 68), white);
    EXPECT_EQ(at(170 + 117, 68 + 63), white);
    EXPECT_NE(at(170 + 118, 68 + 64), white);
    // The ninth row of cells, the frame below it.
    EXPECT_EQ(at(176, 68 + 6 + 6 * 8), before[static_cast<size_t>((100 + 8) * 320 + 160)]);
    EXPECT_EQ(at(176, 68 + 61), 0);
}

// The zoom waits for vertical blank on a scanning CRTC, unless BLUEFELL_MODE
// is set.
TEST_F(DbwZoom, BluefellModeMakesNoVerticalBlankWait) {
    for (const bool bluefell : {false, true}) {
        start("mono = yes\nkeys = k ESC\n");
        set_reg(qrl_reg::CRTC_GEN_CNTL, reg(qrl_reg::CRTC_GEN_CNTL) | 1u << 25);
        if (bluefell) setenv("BLUEFELL_MODE", "1", 1);
        machine().log_accesses = true;
        dbw_main(MEMORY_FG, MEMORY_BG, &qrl_cfg, script("zoom\n").c_str());
        EXPECT_EQ(mmio_reads(qrl_reg::CRTC_STATUS) > 0, !bluefell);
        if (bluefell) {
            EXPECT_EQ(mmio_reads(qrl_reg::CRTC_GEN_CNTL), 0);
        }
        unsetenv("BLUEFELL_MODE");
    }
}

}  // namespace
