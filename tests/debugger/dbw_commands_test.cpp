// The debugger's register, bus and housekeeping commands on a detected
// adapter: their results, syntax lines and refusals, the paged help and
// register-name listings, nested scripts and the log, script echo, the
// waits, and the command interpreter started only at the operator's word.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "debugger/dbw.h"
#include "debugger/dbw_call.h"
#include "debugger/dbw_commands_misc.h"
#include "debugger/dbw_help.h"
#include "platform/platform.h"
#include "platform/sim/adapter/i2c.h"
#include "qrl/draw.h"
#include "qrl/pcilib.h"
#include "qrl/pixel.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"
#include "qrl/regnames.h"
#include "shell/fonts.h"
#include "shell/shell.h"
#include "tests/qrl/qrl_fixture.h"

namespace {
constexpr u32 FG = 15, BG = 9;
constexpr u32 SCRATCH = qrl_reg::BIOS_0_SCRATCH;  // at the same offset on both sides

std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The frame buffer while a word the debugger hands on ("snap") runs.
std::vector<u8> snapped;
void snap_extension(DBW_EXT_ARGS* a) {
    if (std::string(a->tokens->text[0]) != "snap") return;
    const u8* fb = static_cast<const u8*>(plat_lin(QRL_cfgptr->fb_pointer));
    snapped.assign(fb, fb + 640 * 480);
}

class DbwCommands : public QrlTest {
  protected:
    void SetUp() override {
        QrlTest::SetUp();
        dir_ = std::filesystem::temp_directory_path() / ("dbw_commands_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        old_dir_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        for (const char* name : {"SHELL", DBW_SCRIPT_SHELL})
            if (const char* v = std::getenv(name)) saved_env_.emplace_back(name, v);
        snapped.clear();
    }
    void TearDown() override {
        ::unsetenv("SHELL");
        ::unsetenv(DBW_SCRIPT_SHELL);
        for (const auto& [name, v] : saved_env_) ::setenv(name.c_str(), v.c_str(), 1);
        std::filesystem::current_path(old_dir_);
        std::filesystem::remove_all(dir_);
        QrlTest::TearDown();
    }
    // A detected, opened adapter in 640 x 480 x 8.
    void open(const std::string& machine = "") {
        ASSERT_EQ(detect_and_open(machine), 1);
        qrl_cfg.xres = 640;
        qrl_cfg.yres = 480;
        qrl_cfg.depth = 8;
        qrl_cfg.pitch = 640;
        qrl_cfg.surface_height = 480;
    }
    void write(const std::string& name, const std::string& text) { std::ofstream(name, std::ios::binary) << text; }
    std::string read(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // One command line in a silent call: what it appended to "dbwfile".
    std::string silent(const std::string& line) {
        std::filesystem::remove("dbwfile");
        write("line.scr", line + "\n");
        dbw_run_script(&qrl_cfg, "line.scr");
        return read("dbwfile");
    }
    // Script lines in the window, then "quit".
    void window(const std::string& lines) {
        write("win.scr", lines + "quit\n");
        dbw_set_extension(snap_extension);
        dbw_main(FG, BG, &qrl_cfg, "win.scr");
    }
    // Whether a text stands at a text row of the 640 x 480 window on the
    // snapped screen.
    bool shows(int row, const std::string& text) {
        constexpr i32 X = 152 + 8, Y = 176 + 8, W = 8, H = 14;
        if (snapped.empty()) return false;
        const std::vector<u8> seen = snapped;
        u8* fb = static_cast<u8*>(plat_lin(qrl_cfg.fb_pointer));
        QRL_draw_text(X, Y + row * H, FG, BG, 0, text.c_str(), font_8x14(), &qrl_cfg);
        bool same = true;
        for (i32 y = Y + row * H; y < Y + (row + 1) * H; ++y)
            for (i32 x = X; x < X + static_cast<i32>(text.size()) * W; ++x)
                same = same && fb[y * 640 + x] == seen[static_cast<size_t>(y * 640 + x)];
        return same;
    }
    u32 aperture() const { return qrl_cfg.reg_aper_base; }
    static std::string hex8(u32 v) {
        char s[16];
        std::snprintf(s, sizeof s, "%08X", v);
        return s;
    }
    static std::string hex4(u32 v) {
        char s[16];
        std::snprintf(s, sizeof s, "%04X", v & 0xFFFF);
        return s;
    }

  private:
    std::filesystem::path dir_, old_dir_;
    std::vector<std::pair<std::string, std::string>> saved_env_;
};

// --- the help screen and the command table ---------------------------------

// The help screen lists every command of the table but `math` exactly once,
// and nothing else; the notes follow.
TEST(DbwHelp, TheHelpScreenAndTheCommandTableListOneSet) {
    std::vector<int> listed(DBW_COMMAND_COUNT, 0);
    for (const DbwHelpRow* row = dbw_help_rows; row->name != nullptr; ++row) {
        const i16 n = dbw_find_command(row->name);
        ASSERT_GE(n, 0) << row->name << " is on the help screen but not in the table";
        EXPECT_STREQ(dbw_commands[n].name, row->name) << "the help screen names commands as the table does";
        ++listed[n];
    }
    for (int n = 0; n < DBW_COMMAND_COUNT; ++n)
        EXPECT_EQ(listed[n], std::string(dbw_commands[n].name) == "math" ? 0 : 1) << dbw_commands[n].name;

    const std::vector<std::string> text = dbw_help_text(false);
    ASSERT_EQ(text.size(), 121u);
    EXPECT_EQ(text[0], "Commands:");
    EXPECT_EQ(text[2], "VER       - debugger version");
    EXPECT_EQ(text[3], "CLS       - clear window ");
    EXPECT_EQ(text[57], "GETOFF    - use mouse to get offset");
    EXPECT_EQ(text[58], "            lbutton = exit");
    EXPECT_EQ(text[105], "SIR       - Read SI TMDS TX register");
    EXPECT_EQ(text[106], "        ");
    EXPECT_EQ(text[120], "history recall.");

    // The loopback program's screen keeps SICONFIG on one line.
    const std::vector<std::string> short_text = dbw_help_text(true);
    ASSERT_EQ(short_text.size(), 120u);
    EXPECT_EQ(short_text[102], "SICONFIG  - Configure SI TMDS TX I2C setting");
    EXPECT_EQ(short_text[103], "SIW       - Write SI TMDS TX register");
    EXPECT_EQ(text[102], "SICONFIG  - Configure SI TMDS TX I2C");
    EXPECT_EQ(text[103], "            setting");
}

// --- results, syntax lines and refusals -----------------------------------

// Each line is one silent call; its output is what "dbwfile" received.
TEST_F(DbwCommands, ResultsAndSyntaxLines) {
    open();
    const std::string scratch = hex8(aperture() + SCRATCH);
    const std::string io = hex4(qrl_cfg.io_base + SCRATCH);
    set_reg(SCRATCH, 0x89ABCDEF);
    struct Case {
        std::string line, out;
    } cases[] = {
        {"math 10+20t", "24 (36 decimal)\n"},
        {"math", "Syntax: MATH <expression>\n"},
        {"ver", "QRL Welkan Graphic Debugger 1.4\nPCI library version 1.2\nQRL library version 1.3\n"},
        {"help ver", ""},
        {"help REGW8", "Syntax: REGW8 <byte mm reg> <data>\n"},
        {"help foo", "Command not recognized.\n"},
        {"regr32 bios_0_scratch", "MM Read [0010 @ " + scratch + "] = 89ABCDEF\n"},
        {"mmrw 10", "MM Read [0010 @ " + scratch + "] = CDEF\n"},
        {"regr8 bios_0_scratch+1", "MM Read [0011 @ " + hex8(aperture() + SCRATCH + 1) + "] = CD\n"},
        {"regr32 GENENB", "Operation not supported.\n"},
        {"regr32 nosuch", "Syntax: REGR32 <byte mm reg>\n"},
        {"regr32 10 11", "Syntax: REGR32 <byte mm reg>\n"},
        {"regw32 10 zz", "Syntax: REGW32 <byte mm reg> <data>\n"},
        {"mmr 4", "MM Read [0004 @ " + scratch + "] = 89ABCDEF\n"},
        {"mmr BIOS_0_SCRATCH", "MM Read [0004 @ " + scratch + "] = 89ABCDEF\n"},
        {"ior16 bios_0_scratch", "IO Read [" + io + "] = CDEF\n"},
        {"iow32 mem_cntl 0", "Operation not supported.\n"},
        {"rmw32 10 &0 &1", "Syntax: RMW32 <byte mm reg>\n              &<andmask>\n              |<ormask> or #<ormask>\n"},
        {"rmw8", "Syntax: RMW8 <byte mm reg>\n             &<andmask>\n             |<ormask> or #<ormask>\n"},
        {"waitfifo 0", "Syntax: WAITFIFO <entries>\n<entries>=1 to 40 (64 decimal)\n"},
        {"waitfifo 41", "Syntax: WAITFIFO <entries>\n<entries>=1 to 40 (64 decimal)\n"},
        {"waitfifo 40", ""},
        {"waitidle", ""},
        {"regnames bus_cntl", "BUS_CNTL                     RW 0030\n"},
        {"regnames genenb", "GENENB                       R  FFFF\n"},
        {"regnames nosuch", "Register not recognized.\n"},
        {"iobase", hex4(qrl_cfg.io_base) + "\n"},
        {"regbase", hex8(aperture()) + "\n"},
        {"membase", hex8(qrl_cfg.mem_aper_base) + "\n"},
        {"logoff", "File logging already off.\n"},
        {"script nosuch", "Can't open file.\n"},
        {"shell", "Operation not supported.\n"},
        {"pciset", "Current: BN = 00, DN = 00\n"},
        {"pcifind 5A45 9999 0", "Device not found.\n"},
        {"wrmtrr 200 12345678901234567", "Syntax: WDMTRR <index> <qword value>\n"},
        {"siconfig 64 64 64 11 1 9 10 0", "Syntax: SI CONFIG en_reg a_reg y_reg \n                  scl_en scl_a scl_y \n"
                                          "                  sda_en sda_a sda_y \n\n"},
        {"delay", "Syntax: DELAY <ticks>\n        1 tick = 55msec\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(silent(c.line), c.out) << c.line;
}

// Writes reach the register at their width; a read-modify-write with the
// register alone writes the value back, and masks in either order agree.
TEST_F(DbwCommands, WritesAndReadModifyWrites) {
    open();
    const std::string at = "[0010 @ " + hex8(aperture() + SCRATCH) + "]";
    set_reg(SCRATCH, 0xFFFFFFFF);
    EXPECT_EQ(silent("regw16 bios_0_scratch 12345"), "MM Write " + at + " = 2345\n");
    EXPECT_EQ(reg(SCRATCH), 0xFFFF2345u);
    EXPECT_EQ(silent("mmw 4 11223344"), "MM Write [0004 @ " + hex8(aperture() + SCRATCH) + "] = 11223344\n");
    EXPECT_EQ(reg(SCRATCH), 0x11223344u);

    sim::current().log_accesses = true;
    EXPECT_EQ(silent("rmw32 10"), "MM Write " + at + " = 11223344\n");
    bool wrote_back = false;
    for (const sim::AccessRecord& a : sim::current().access_log)
        wrote_back = wrote_back || (a.kind == sim::AccessRecord::Mmio && a.write && (a.addr & 0xFFFF) == SCRATCH &&
                                    a.value == 0x11223344u);
    EXPECT_TRUE(wrote_back);
    for (const char* line : {"rmw32 10 &FFFF00FF |AA00", "rmw32 10 #AA00 &FFFF00FF"}) {
        set_reg(SCRATCH, 0x11223344);
        EXPECT_EQ(silent(line), "MM Write " + at + " = 1122AA44\n") << line;
        EXPECT_EQ(reg(SCRATCH), 0x1122AA44u) << line;
    }
    set_reg(SCRATCH, 0x11223344);
    EXPECT_EQ(silent("rmw16 10 &0"), "MM Write " + at + " = 0000\n");
    EXPECT_EQ(reg(SCRATCH), 0x11220000u);
}

// A number is an absolute port, a name an offset in the I/O window whose
// printed port is the I/O base plus the offset.
TEST_F(DbwCommands, IoCommandsReachAbsolutePortsByNumberAndTheWindowByName) {
    open();
    sim::current().log_accesses = true;
    EXPECT_EQ(silent("ior32 3C3"), "IO Read [03C3] = FFFFFFFF\n");  // nothing answers there
    bool absolute = false;
    for (const sim::AccessRecord& a : sim::current().access_log)
        absolute = absolute || (a.kind == sim::AccessRecord::Port && !a.write && a.addr == 0x3C3);
    EXPECT_TRUE(absolute);

    set_reg(SCRATCH, 0);
    EXPECT_EQ(silent("o bios_0_scratch+1 1A5"), "IO Write [" + hex4(qrl_cfg.io_base + SCRATCH + 1) + "] = A5\n");
    EXPECT_EQ(silent("iormw8 bios_0_scratch+3 |80"), "IO Write [" + hex4(qrl_cfg.io_base + SCRATCH + 3) + "] = 80\n");
    EXPECT_EQ(reg(SCRATCH), 0x8000A500u);
    EXPECT_EQ(silent("id bios_0_scratch"), "IO Read [" + hex4(qrl_cfg.io_base + SCRATCH) + "] = 8000A500\n");
}
// --- buses and waits on described machines --------------------------------

TEST_F(DbwCommands, PciAndMtrrCommandsGoThroughTheCommandCycle) {
    open();
    u32 host_ids = 0;
    ASSERT_EQ(pci_read_dword(0, 0, 0, &host_ids), 0);
    ASSERT_NE(host_ids, 0xFFFFFFFFu);
    EXPECT_EQ(silent("pcird 0"), "PCI read [bn=00,dn=00]: " + hex8(host_ids) + "\n");
    const std::string mtrr = silent("rdmtrr 200");
    EXPECT_EQ(mtrr.rfind("MTRR read [00000200]: ", 0), 0u) << mtrr;
    EXPECT_EQ(mtrr.size(), std::string("MTRR read [00000200]: ").size() + 17);

    open("pci_bios = no\n");
    EXPECT_EQ(silent("pcird 0"), "No PCI BIOS support.\n");
}

// A hung engine ends the waits in "FIFO timeout"; the FIFO wait gives up
// after 90 tick changes, about 5 s of virtual time.
TEST_F(DbwCommands, EngineWaitsReportTheirTimeOut) {
    open("fault = engine_busy\n");
    EXPECT_EQ(silent("waitidle"), "FIFO timeout\n");
    open("fault = fifo_full\n");
    const u32 before = plat_ticks();
    EXPECT_EQ(silent("waitfifo 10"), "FIFO timeout\n");
    const u32 ticks = plat_ticks() - before;
    EXPECT_GE(ticks, 90u);
    EXPECT_LE(ticks, 92u);
}

// `delay` waits for tick changes; FFFF is -1 as a signed count and returns
// at once.
TEST_F(DbwCommands, DelayCountsTicksAsASigned16BitNumber) {
    open();
    for (const auto& [line, ticks] : {std::pair<const char*, u32>{"delay 5", 5}, {"delay FFFF", 0}, {"delay 10000", 0}}) {
        const u32 before = plat_ticks();
        EXPECT_EQ(silent(line), "") << line;
        EXPECT_EQ(plat_ticks() - before, ticks) << line;
    }
}

// The transmitter on the GPIO lines: configuration, a write that lands in
// its register and a read that names the register first.
TEST_F(DbwCommands, TheSiTransmitterIsReachedOverTheConfiguredGpioBus) {
    open("board1.gpio_i2c_device = 0x70\n");
    EXPECT_EQ(silent("siconfig 64 64 64 11 1 9 10 0 8"), "SI CONFIG : 64 64 64 11 1 9 10 0 8\n");
    EXPECT_EQ(silent("siw 70 8 35"), "SI TMDS Reg Write [08 @ 70] with 35\n");
    auto& device = static_cast<sim::I2cRegisters&>(board().blocks().i2c.gpio_slave->device());
    EXPECT_EQ(device.reg(8), 0x35);
    device.set_reg(9, 0xC4);
    EXPECT_EQ(silent("sir 70 9"), "SI TMDS Reg Read [09 @ 70] = C4\n");
    EXPECT_EQ(silent("sir 70"), "Syntax: SIR <Slave Address> <Address>\n\n");
}

TEST_F(DbwCommands, PllRegistersByIndex) {
    open();
    QRL_pllw32(0x0A, 0x00123456);
    EXPECT_EQ(silent("pllr 0A"), "PLL Read [CLKIND 000A] = " + hex8(QRL_pllr32(0x0A)) + "\n");
    EXPECT_EQ(silent("pllw 0A 00654321"), "PLL Write [CLKIND 000A] = 00654321\n");
    EXPECT_EQ(QRL_pllr32(0x0A), 0x00654321u);
}

TEST_F(DbwCommands, ModeNamesFifteenBitsFor555) {
    open();
    qrl_cfg.depth = 16;
    qrl_cfg.pixel_format = PIXFMT_555;
    EXPECT_EQ(silent("mode"), "640 x 480 - 15 bpp (pitch = 640)\n");
    qrl_cfg.pixel_format = 565;
    EXPECT_EQ(silent("mode"), "640 x 480 - 16 bpp (pitch = 640)\n");
}

// --- scripts, the log and script echo --------------------------------------

// The log holds the lines as typed and the results behind ';', between its
// start and end lines; the refusals leave it as it is.
TEST_F(DbwCommands, TheLogHoldsTheLinesAndTheirResults) {
    open();
    std::filesystem::create_directory("dir");
    window("logon t.log\nmath 10+20t\nlogon other.log\nlogon dir\nlogoff\n");
    EXPECT_EQ(read("t.log"),
              "; --- START LOG ---\nlogon t.log\nmath 10+20t\n;24 (36 decimal)\nlogon other.log\n"
              ";Log file running.\nlogon dir\n;Log file running.\nlogoff\n; --- END LOG ---\n");
    EXPECT_FALSE(std::filesystem::exists("other.log"));
    window("logon dir\nlogon t2.log\nlogoff\n");
    EXPECT_EQ(read("t2.log"), "; --- START LOG ---\nlogon t2.log\nlogoff\n; --- END LOG ---\n");
    EXPECT_EQ(silent("logon dir"), "Can't create file.\n");
}

// Scripts nest up to nine above the first; the tenth is refused and the
// script that asked goes on.  A script that does not open leaves the level.
TEST_F(DbwCommands, ScriptsNestNineDeepAboveTheFirst) {
    open();
    for (int i = 1; i <= 9; ++i) write("s" + std::to_string(i) + ".scr", "script s" + std::to_string(i + 1) + ".scr\n" +
                                                                       "math " + std::to_string(i) + "\n");
    write("s10.scr", "math 99\n");
    window("logon n.log\nscript nosuch\nmath A\nscript s1.scr\nmath B\nlogoff\n");
    const std::vector<std::string> log = split(read("n.log"));
    const std::vector<std::string> expected = {
        "; --- START LOG ---", "logon n.log", "script nosuch", ";Can't open file.", "math A", ";A (10 decimal)",
        "script s1.scr", "script s2.scr", "script s3.scr", "script s4.scr", "script s5.scr", "script s6.scr",
        "script s7.scr", "script s8.scr", "script s9.scr", "script s10.scr", ";Maximum script nesting reached.",
        "math 9", ";9 (9 decimal)", "math 8", ";8 (8 decimal)", "math 7", ";7 (7 decimal)", "math 6",
        ";6 (6 decimal)", "math 5", ";5 (5 decimal)", "math 4", ";4 (4 decimal)", "math 3", ";3 (3 decimal)",
        "math 2", ";2 (2 decimal)", "math 1", ";1 (1 decimal)", "math B", ";B (11 decimal)", "logoff",
        "; --- END LOG ---"};
    EXPECT_EQ(log, expected);
}

// With echo off a script's lines and results are neither drawn nor
// scrolled, but logged; echo on again, the next line shows where the output
// stood.
TEST_F(DbwCommands, EchoOffHidesAScriptsLinesButTheLogKeepsThem) {
    open();
    window("logon e.log\nsechooff\nmath 1+1\nsechoon\nsnap\nlogoff\n");
    EXPECT_EQ(split(read("e.log")), (std::vector<std::string>{"; --- START LOG ---", "logon e.log", "sechooff",
                                                              "math 1+1", ";2 (2 decimal)", "sechoon", "snap",
                                                              ";Unknown command. Use 'HELP'.", "logoff",
                                                              "; --- END LOG ---"}));
    // Banner, the logon line, sechooff and its empty line: "snap" follows
    // on row 3.
    EXPECT_TRUE(shows(2, ">sechooff"));
    EXPECT_TRUE(shows(3, ">snap"));
}

// `cls` sets the output line to 0: the next command line is on the first
// text row.
TEST_F(DbwCommands, ClsPutsTheNextCommandLineOnTheFirstRow) {
    open();
    window("math 1\nmath 2\ncls\nsnap\n");
    EXPECT_TRUE(shows(0, ">snap"));
    EXPECT_FALSE(shows(1, ">math 1"));
}

// --- listings, pauses --------------------------------------------------------

// The help listing: pages of the window's eight rows with ".." and a key
// after every sixth line; ESC skips the rest.  The log gets the lines but
// never the "..".
TEST_F(DbwCommands, HelpPagesItsListingAndEscSkipsTheRest) {
    open("keys = WAIT 1 WAIT ESC\n");
    window("logon h.log\nhelp\nlogoff\n");
    const std::vector<std::string> text = dbw_help_text(false);
    std::vector<std::string> expected = {"; --- START LOG ---", "logon h.log", "help"};
    for (size_t i = 0; i <= 12; ++i) expected.push_back(";" + text[i]);
    expected.insert(expected.end(), {"logoff", "; --- END LOG ---"});
    EXPECT_EQ(split(read("h.log")), expected);
    EXPECT_TRUE(sim::current().keyboard().exhausted());

    // Every page is waited for: 121 lines make 20 waits.
    std::string keys = "keys =";
    for (int i = 0; i < 20; ++i) keys += " WAIT x";
    open(keys + "\n");
    window("logon h2.log\nhelp\nlogoff\n");
    EXPECT_EQ(split(read("h2.log")).size(), 121u + 5);
    EXPECT_TRUE(sim::current().keyboard().exhausted());
}

// Silent without the monochrome display, the listings go whole to
// "dbwfile" without waits.
TEST_F(DbwCommands, SilentListingsGoToDbwfileWithoutWaits) {
    open();
    const std::vector<std::string> help = dbw_help_text(false);
    EXPECT_EQ(split(silent("help")), help);
    const std::vector<std::string> names = split(silent("regnames"));
    EXPECT_EQ(names.size(), static_cast<size_t>(QRL_regname_rows(QRL_current_regnames())));
    EXPECT_NE(std::find(names.begin(), names.end(), "BUS_CNTL                     RW 0030"), names.end());
}

// The padding appends newlines to "dbwfile"; a count below 1 adds none.
TEST_F(DbwCommands, DbwfilePaddingAppendsOnlyAPositiveCount) {
    write("dbwfile", "x\n");
    for (int count : {-3, 0, 2}) dbw_pad_dbwfile(count);
    EXPECT_EQ(read("dbwfile"), "x\n\n\n");
}

TEST_F(DbwCommands, PauseWaitsForAKey) {
    open("keys = WAIT x\n");
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(silent("pause"), "");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Waiting for key input...");
    EXPECT_TRUE(sim::current().keyboard().exhausted());

    open("keys = WAIT x\n");
    window("pause\nsnap\n");
    EXPECT_TRUE(shows(2, "Waiting for key input ..."));
    EXPECT_TRUE(shows(3, ">snap"));
    EXPECT_TRUE(sim::current().keyboard().exhausted());
}

// --- leaving the debugger ---------------------------------------------------

// `escape` ends the program at once: exit code 0, or 1 after a failure.
TEST_F(DbwCommands, EscapeEndsTheProgramWithItsFailure) {
    open();
    write("esc.scr", "escape\nmath 1\n");
    EXPECT_EXIT(dbw_run_script(&qrl_cfg, "esc.scr"), ::testing::ExitedWithCode(0), "");
    cl.failure = 1;
    EXPECT_EXIT(dbw_run_script(&qrl_cfg, "esc.scr"), ::testing::ExitedWithCode(1), "");
}

// The command interpreter runs only for a line the operator typed, or a
// script line the operator allowed with DBW_SCRIPT_SHELL=1; it gets no
// arguments and no time limit.
TEST_F(DbwCommands, TheCommandInterpreterStartsOnlyAtTheOperatorsWord) {
    open("child_time_limit = 1\nkeys = s h e l l ENTER ESC\n");
    const std::string standin = (std::filesystem::current_path() / "standin").string();
    write("standin", "#!/bin/sh\necho \"args $#\" >> started\nsleep 2\necho ended >> started\n");
    ::chmod("standin", 0755);
    ::setenv("SHELL", standin.c_str(), 1);
    dbw_set_extension(nullptr);
    dbw_main(FG, BG, &qrl_cfg, nullptr);
    EXPECT_EQ(read("started"), "args 0\nended\n") << "started once, ran to its end past the 1-second limit";

    std::filesystem::remove("started");
    window("logon s.log\nshell\nlogoff\n");
    EXPECT_FALSE(std::filesystem::exists("started"));
    EXPECT_EQ(split(read("s.log"))[3], ";Operation not supported.");

    ::setenv(DBW_SCRIPT_SHELL, "1", 1);
    window("shell\n");
    EXPECT_EQ(read("started"), "args 0\nended\n");

}
}  // namespace
