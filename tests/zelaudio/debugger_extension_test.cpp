// zelaudio's debugger commands on a simulated board: bus mastering on every
// call, the syntax and range checks, the VIP port's set-up and register
// cycles, the I2C devices, the audio processor and codec, `fizz` with its
// window and the graphics console that draws into it.
#include <cstdio>
#include <cstring>
#include <vector>
#include <string>

#include "debugger/console.h"
#include "debugger/dbw.h"
#include "debugger/graphics_console.h"
#include "platform/platform.h"
#include "qrl/cfg.h"
#include "qrl/dbwsupport.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"
#include "shell/fonts.h"
#include "tests/videoin/board_i2c_fixture.h"
#include "videoin/decoder.h"
#include "zelaudio/debugger_extension.h"

namespace {
// Ends in a newline because start() appends further machine lines straight after it.
constexpr const char* DEVICES = "board1.i2c_board_devices = afc audio_processor board_device\n";

// A command line handed to the extension, and what it left.
struct Call {
    // args holds pointers to these members, so a Call must stay where it was built while the
    // command runs. command starts at -1, the value the unknown-word test expects to find
    // afterwards.
    DBW_TOKENS tokens{};
    i16 command = -1, print_result = 0, print_syntax = 0, blank_lines = 0, line = 3;
    char result[DBW_RESULT_SIZE] = {};
    DBW_EXT_ARGS args{};

    // Tokenises and runs the line at once, so building a Call is what executes the command. The
    // numbers describe a window at (100, 120) of 344 x 144 with its text starting 8 pixels inside,
    // at (108, 128), and 8 rows.
    explicit Call(const char* text, std::FILE* log = nullptr) {
        const i16 count = static_cast<i16>(dbw_tokenize(text, &tokens));
        args = DBW_EXT_ARGS{QRL_cfgptr, &command, count,    &print_result, &print_syntax, &blank_lines, result,
                            dbw_commands, &tokens, 108,      128,           &line,         8,             100,
                            120,          344,     144,      15,            9,             font_8x14(),   log,
                            nullptr};
        dbwExtCommand(&args);
    }
    // The placeholder keeps "no result was set" apart from a result that is an empty string, which
    // a successful vipregw32 gives. It returns a copy, so it can be called on a temporary Call.
    std::string text() const { return print_result == 1 ? result : "(no result)"; }
};

// Pads with spaces to the 39 characters of the command table's syntax strings: "Syntax: BTR
// <address>" has 21, so 18 spaces follow.
std::string syntax(const char* s) {
    std::string t = s;
    t.resize(39, ' ');
    return t;
}
}  // namespace

// Tests call start() first and hand command lines to Call. A test that needs a log opens log_
// itself and leaves closing it to TearDown.
class DebuggerExtensionTest : public BoardI2cTest {
  protected:
    void TearDown() override {
        if (log_ != nullptr) std::fclose(log_);
        BoardI2cTest::TearDown();
    }
    // The board with its devices and its decoder on VIP device 0, and a
    // 640 x 480 x 8 screen in the record.
    void start(const std::string& machine = "", bool with_decoder = true) {
        open(std::string(DEVICES) + machine);
        u16 chip = 0;
        if (with_decoder) {
            ASSERT_EQ(decoder_detect(&chip), 1);
        }
        screen(640, 480);
    }
    // Changes the configuration record only and programs no mode, so a test can call it again
    // after start() to pretend another screen size.
    void screen(i16 xres, i16 yres) {
        QRL_cfgptr->xres = xres;
        QRL_cfgptr->yres = yres;
        QRL_cfgptr->depth = 8;
        QRL_cfgptr->pitch = xres;
    }
    // Reads from the beginning up to end of file. Stopping at EOF matters: stdio then allows
    // writing to the same stream again without a seek, which the graphics console test does
    // between two calls.
    std::string log_text() {
        std::string t;
        std::rewind(log_);
        for (int c; (c = std::fgetc(log_)) != EOF;) t += static_cast<char>(c);
        return t;
    }
    std::FILE* log_ = nullptr;
};

TEST_F(DebuggerExtensionTest, EveryCallEnablesBusMasteringAndWordsMatchInAnyCase) {
    start();
    // Sets the bit beforehand, so finding it clear afterwards proves that the call cleared it,
    // even though the word matched no command.
    QRL_regw32(qrl_reg::BUS_CNTL, QRL_regr32(qrl_reg::BUS_CNTL) | 0x40);
    Call unknown("nosuch 1");
    EXPECT_EQ(unknown.command, -1);
    EXPECT_EQ(unknown.print_result, 0);
    EXPECT_EQ(QRL_regr32(qrl_reg::BUS_CNTL) & 0x40, 0u);

    Call lower("btr 17"), upper("BTR 17");
    EXPECT_EQ(upper.command, 0);
    EXPECT_EQ(upper.text(), lower.text());
    // Both results are already known to be equal; this pins their first seven characters to the
    // upper-case echo "BTR 17 ".
    EXPECT_EQ(upper.text(), "BTR 17 " + std::string(lower.result).substr(7));
}

// Covers missing, surplus, malformed and out-of-range arguments. The last two table rows are
// accepted lines that echo their value as eight hex digits.
TEST_F(DebuggerExtensionTest, SyntaxAndRangeChecks) {
    start();
    const struct {
        const char* line;
        std::string result;
    } cases[] = {
        {"btr", syntax("Syntax: BTR <address>")},
        {"btw 1 xy", syntax("Syntax: BTW <address> <data>")},
        {"i2cw 40", syntax("Syntax: I2CW <A> <D0> <D1> ... <Dn>")},
        {"i2cr 40 20", syntax("Syntax: I2CR <A> <N>")},
        {"i2cr 40 0", syntax("Syntax: I2CR <A> <N>")},
        {"vipregr16 1a 0", syntax("Syntax: VIPREGR16 <dev#> <addr>")},
        {"vipregw8 0 0", syntax("Syntax: VIPREGW8 <dev#> <addr> <data>")},
        {"initvip 1", syntax("Syntax: INITVIP")},
        {"vipclkdiv 0", "clock divisor out of range!"},
        {"vipclkdiv 257", "clock divisor out of range!"},
        {"vipmaxwait 16", "maximum wait out of range!"},
        {"vipdev2bus 3", "invalid bus width (2 or 4 bit only)!"},
        {"vipregr16 4 0", "device number out of range!"},
        {"vipregr16 1 1000", "register address out of range!"},
        {"vipregw32 0 1000 5", "register address out of range!"},
        {"i2cps 20", "I2CPS 00000020"},
        {"i2ctl 1234", "I2CTL 00001234"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Taken anew for each line, so a change is blamed on the command that made it.
        const VipConfig before = dbgVipConfig;
        Call call(c.line);
        EXPECT_EQ(call.text(), c.result);
        // A starts-with test: it selects the vip commands and passes over "initvip 1".
        if (std::string(c.line).rfind("vip", 0) == 0) {
            EXPECT_EQ(std::memcmp(&before, &dbgVipConfig, sizeof before), 0) << "a refused VIP command changes nothing";
        }
    }
    EXPECT_EQ(Call("vipregr16 1 fff").text(), "timeout/no ack error!") << "fff is in range; device 1 is absent";
    // Stops one short of the count, so the table's last entry is not checked.
    for (int i = 0; i + 1 < DBW_EXT_COMMAND_COUNT; ++i) {
        EXPECT_EQ(std::string(dbwExtCommands[i].syntax).size(), 39u) << dbwExtCommands[i].name;
    }
}

TEST_F(DebuggerExtensionTest, TheVipCommandsChangeOneFieldAndSetThePortUp) {
    start();
    // What vip_init makes of a record: the divider search starts from the
    // stored value.
    auto after_init = [](VipConfig c) {
        // c is a copy, so the stored dbgVipConfig is not altered by working out the expected
        // value.
        vip_init(&c);
        return c;
    };
    Call("initvip");
    Call("vipclkdiv 256");
    // The record holds the divisor minus one: 256 is stored as 255, the top of the accepted range
    // 1 to 256.
    EXPECT_EQ(dbgVipConfig.clkdiv, after_init({255, 15, 0, 0, 0, 0}).clkdiv);
    Call("vipclkdiv 010");  // octal: 8
    EXPECT_EQ(dbgVipConfig.clkdiv, after_init({7, 15, 0, 0, 0, 0}).clkdiv);
    Call("vipmaxwait 3");
    // A width of 4 bits is stored as 1. The maximum wait of 3 from the command before must survive
    // this one.
    Call("vipdev1bus 4");
    EXPECT_EQ(dbgVipConfig.maxwait, 3u);
    EXPECT_EQ(dbgVipConfig.dev1bus, 1u);
    // The port register must agree with the record: the maximum wait sits in bits 16 to 19, the
    // bus width of device 1 in bit 25.
    EXPECT_EQ(QRL_regr32(qrl_viph::VIPH_CONTROL) >> 16 & 0xF, 3u);
    EXPECT_EQ(QRL_regr32(qrl_viph::VIPH_CONTROL) >> 25 & 1, 1u);
    // Leaves divider, wait and bus width all away from their defaults, so the comparison of the
    // whole record shows that initvip resets every one.
    Call("vipclkdiv 5");
    Call("initvip");
    const VipConfig fresh = after_init({2, 15, 0, 0, 0, 0});
    EXPECT_EQ(std::memcmp(&dbgVipConfig, &fresh, sizeof fresh), 0);
}

TEST_F(DebuggerExtensionTest, VipRegistersShowTheirBytesAsCharacters) {
    start();
    // The lowest byte is shown first: 0x41, 0x42, 0x43 give "ABC", and the zero top byte adds no
    // character. The 16-bit read sees only 0x4241, hence "AB".
    decoder_write_reg(0x104, 0x00434241);
    EXPECT_EQ(Call("vipregr32 0 104").text(), "00434241 => ABC");
    EXPECT_EQ(Call("vipregr16 0 104").text(), "4241 => AB");
    EXPECT_EQ(Call("vipregw32 0 104 64636261").text(), "");
    u32 v = 0;
    // Reads back through the decoder's own accessor, so the write is checked independently of the
    // debugger's read command.
    decoder_read_reg(0x104, &v);
    EXPECT_EQ(v, 0x64636261u);
    sim::shutdown();

    // Skips decoder detection, since device 0 is set to time out here.
    start("fault = vip_timeout board1 0\n", false);
    EXPECT_EQ(Call("vipregr32 0 104").text(), "timeout/no ack error!");
    EXPECT_EQ(Call("vipregw8 0 104 1").text(), "timeout/no ack error!");
}

TEST_F(DebuggerExtensionTest, I2cTransfersTheAudioProcessorAndTheCodec) {
    start();
    EXPECT_EQ(Call("i2cw 40 01").text(), "I2CW OK!");
    EXPECT_EQ(writes(0x40), (I2cWrites{{0x40, 0x01}}));
    // The count is hexadecimal: 10 asks for 16 bytes. The reply is the 9-character prefix plus
    // three characters a byte, 57 in all, and the bytes arrive in a single bus transaction.
    const std::string read = Call("i2cr 40 10").text();
    EXPECT_EQ(read.rfind("I2CR 40: ", 0), 0u) << read;
    EXPECT_EQ(read.size(), 9u + 16 * 3) << read;
    EXPECT_EQ(bus().log.back().bytes.size(), 16u);

    Call("mspw 12 0012 3456");
    // The value written through 12 is read back through 13 at the same register, 0012.
    EXPECT_EQ(Call("mspr 13 0012").text(), "MSPR 13 0012 3456");
    EXPECT_EQ(Call("cw 10 1234").text(), "CW 10 1234");
    EXPECT_EQ(Call("cr 10").text(), "CR 10 1234");
    sim::shutdown();

    start("fault = i2c_no_ack board1 0x40\nfault = i2c_no_ack board1 0x80\n");
    EXPECT_EQ(Call("i2cw 40 01").text(), "No Ack Error!");
    EXPECT_EQ(Call("i2cr 40 1").text(), "No Ack Error!");
    EXPECT_EQ(Call("mspr 80 0012").text(), "No Ack Error!");
}

TEST_F(DebuggerExtensionTest, FizzRunsTheDecoderDebuggerInItsWindowAndPutsTheDebuggerBack) {
    start();
    dbg_graphics_console_install();
    decoder_device.graphics_console = 1;
    QRL_regw32(qrl_reg::CRTC_GEN_CNTL, QRL_regr32(qrl_reg::CRTC_GEN_CNTL) | 1u << 24);
    // In a graphics mode the console's lines come from the keyboard: the
    // lines come from a script.
    std::FILE* in = std::tmpfile();
    // The q ends the decoder debugger, which lets the Call constructor return.
    std::fputs("echo inside\nq\n", in);
    std::rewind(in);
    dbgCurrentStream = in;
    log_ = std::tmpfile();

    // Static so that the lambda can use it without a capture; only a captureless lambda converts
    // to a plain function pointer.
    static DBW_EXT_ARGS seen{};
    // Wraps the console's output to copy the window arguments while fizz has them set, because
    // they are gone once the command returns. The text still goes on to the real console.
    dbg_console_services.puts = [](const char* text) {
        if (dbgConsoleArgs != nullptr) seen = *dbgConsoleArgs;
        dbgConsolePuts(text);
    };
    Call fizz("fizz", log_);
    // Input goes back to the standard stream before the script is closed, so nothing reads from a
    // closed file.
    dbgCurrentStream = dbgStandardInput;
    std::fclose(in);
    EXPECT_EQ(fizz.command, 24);
    EXPECT_EQ(fizz.print_result, 0);
    // The window is centred on the 640 x 480 screen: (480 - 240) / 2 = 120. Sixteen rows of the
    // 14-pixel font take 224 pixels, leaving 8 above and below.
    EXPECT_EQ((std::vector<int>{seen.window_x, seen.window_y, seen.window_width, seen.window_height, seen.text_x,
                                seen.text_y, seen.rows}),
              (std::vector<int>{0, 120, 640, 240, 8, 128, 16}));
    const std::string log = log_text();
    EXPECT_NE(log.find(";Fizz Debugger 1.0 (for Tundel) - Enter h for help!\n"), std::string::npos) << log;
    EXPECT_NE(log.find(";echo inside\n"), std::string::npos) << log;
    EXPECT_EQ(dbgConsoleArgs, nullptr);
    // The caller's own window must be untouched by fizz; only its line counter has moved, from 3
    // to 1.
    EXPECT_EQ((std::vector<int>{fizz.args.window_x, fizz.args.window_y, fizz.args.text_x, fizz.args.rows, fizz.line}),
              (std::vector<int>{100, 120, 108, 8, 1}));
}

TEST_F(DebuggerExtensionTest, FizzRefusesAScreenSmallerThanItsWindow) {
    start();
    screen(320, 200);
    std::FILE* in = std::tmpfile();
    std::fputs("q\n", in);
    std::rewind(in);
    dbgStandardInput = dbgCurrentStream = in;
    const u32 corner = QRL_cfgptr->fb_pointer;
    // The first byte of the frame buffer serves as a sample: it must be the same after the
    // refusal.
    const u8 before = *static_cast<u8*>(plat_lin(corner));
    Call fizz("fizz");
    EXPECT_EQ(fizz.text(), "Screen too small for the Fizz window (640 x 240).");
    EXPECT_EQ(std::ftell(in), 0) << "the decoder debugger did not run";
    EXPECT_EQ(*static_cast<u8*>(plat_lin(corner)), before);
    std::fclose(in);
}

TEST_F(DebuggerExtensionTest, TheGraphicsConsoleDrawsInPiecesOnlyWithTheFlagAndAWindow) {
    start();
    log_ = std::tmpfile();
    const std::string message(200, 'm');
    i16 line = 1;
    // The same geometry as the fizz window. The command, result and token pointers are null, as
    // the console needs only the drawing fields and the log.
    DBW_EXT_ARGS window{QRL_cfgptr, nullptr, 0,   nullptr, nullptr, nullptr, nullptr, dbw_commands,
                        nullptr,    8,       128, &line,   16,      0,       120,     640,
                        240,        15,      9,   font_8x14(), log_,  nullptr};

    decoder_device.graphics_console = 1;
    dbgConsolePuts(message.c_str());  // no window: dropped, nothing dereferenced
    dbgConsoleArgs = &window;
    decoder_device.graphics_console = 0;
    dbgConsolePuts(message.c_str());
    EXPECT_EQ(log_text(), "");

    decoder_device.graphics_console = 1;
    dbgConsolePuts(message.c_str());
    // Text starts at x = 8, so 79 characters of 8 pixels reach the window's edge at 640. The 200
    // characters split into 79 + 79 + 42, each piece logged with its own semicolon.
    EXPECT_EQ(log_text(), ";" + std::string(79, 'm') + "\n;" + std::string(79, 'm') + "\n;" + std::string(42, 'm') + "\n");
    // The splitting must not write terminators into the caller's string.
    EXPECT_EQ(message, std::string(200, 'm'));
}
