// zelaudio's debugger commands.  Every call enables the graphics chip's bus
// mastering first, whatever the word; a word of the table is then checked
// (token count, digit class of its arguments), parsed with the runtime
// library's conversions and carried out, its result text left for the
// debugger to print.
#include "zelaudio/debugger_extension.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "debugger/decoder_debugger.h"
#include "debugger/graphics_console.h"
#include "qrl/cfg.h"
#include "qrl/dbwparse.h"
#include "qrl/dbwsupport.h"
#include "qrl/draw.h"
#include "qrl/pixel.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"
#include "shell/strutil.h"
#include "videoin/board_devices.h"
#include "videoin/i2c_bus.h"
#include "zelaudio/codec.h"

// The row number ties this table to RULES, which has the same order, and to the handlers that
// subtract a fixed row: vipdevbus counts from 10, vipregr from 14 and vipregw from 17. Moving or
// inserting a row means changing all of these together.
const DBW_COMMAND dbwExtCommands[] = {
    {"btr", "Syntax: BTR <address>                  "},  // 0
    {"btw", "Syntax: BTW <address> <data>           "},  // 1
    {"i2cr", "Syntax: I2CR <A> <N>                   "},  // 2
    {"i2cw", "Syntax: I2CW <A> <D0> <D1> ... <Dn>    "},  // 3
    {"mspr", "Syntax: MSPR <Badr> <Wsubadr>          "},  // 4
    {"mspw", "Syntax: MSPW <Badr> <Wsubadr> <Wdata>  "},  // 5
    {"initvip", "Syntax: INITVIP                        "},  // 6
    {"abortvip", "Syntax: ABORTVIP                       "},  // 7
    {"vipclkdiv", "Syntax: VIPCLKDIV <n>                  "},  // 8
    {"vipmaxwait", "Syntax: VIPMAXWAIT <n>                 "},  // 9
    {"vipdev0bus", "Syntax: VIPDEV0BUS <n>                 "},  // 10
    {"vipdev1bus", "Syntax: VIPDEV1BUS <n>                 "},  // 11
    {"vipdev2bus", "Syntax: VIPDEV2BUS <n>                 "},  // 12
    {"vipdev3bus", "Syntax: VIPDEV3BUS <n>                 "},  // 13
    {"vipregr8", "Syntax: VIPREGR8 <dev#> <addr>         "},  // 14
    {"vipregr16", "Syntax: VIPREGR16 <dev#> <addr>        "},  // 15
    {"vipregr32", "Syntax: VIPREGR32 <dev#> <addr>        "},  // 16
    {"vipregw8", "Syntax: VIPREGW8 <dev#> <addr> <data>  "},  // 17
    {"vipregw16", "Syntax: VIPREGW16 <dev#> <addr> <data> "},  // 18
    {"vipregw32", "Syntax: VIPREGW32 <dev#> <addr> <data> "},  // 19
    {"i2cps", "Syntax: I2CPS <prescale>               "},  // 20
    {"i2ctl", "Syntax: I2CTL <timelimit>              "},  // 21
    {"cr", "Syntax: CR <address>                   "},  // 22
    {"cw", "Syntax: CW <address> <data>            "},  // 23
    {"fizz", "Enter Fizz (Kinetra 200) debugger"},  // 24
    {nullptr, nullptr},
};
static_assert(sizeof dbwExtCommands / sizeof dbwExtCommands[0] == DBW_EXT_COMMAND_COUNT + 1);

// Shared by the VIP commands and kept between them. vipclkdiv, vipmaxwait and vipdevbus each
// change one field and then start the port with the other fields as they stand, which are zeros
// until a command sets them.
VipConfig dbgVipConfig = {};

namespace {
constexpr u32 EXTENSION_BUS_MASTER_DISABLE = 1u << 6;  // BUS_CNTL
constexpr int I2C_BUFFER = 16;
constexpr const char* NO_ACK = "No Ack Error!";
constexpr const char* VIP_FAILED = "timeout/no ack error!";

// The fizz window and the colours of the debugger's convention.
constexpr i16 FIZZ_WIDTH = 640, FIZZ_HEIGHT = 240, FIZZ_MARGIN = 8, FIZZ_ROWS = 16;
constexpr u32 FIZZ_PANEL = 0x80000001u;
constexpr u32 DBW_PANEL = 0x800000FFu;
constexpr u32 DBW_TITLE = 0x80FFFFFFu;
constexpr const char* DBW_TITLE_TEXT = "QRL Brix6 Graphic Debugger 1.3";

// The command being carried out.
struct Ext {
    DBW_EXT_ARGS& a;
    int row;
    const char* token(int i) const { return a.tokens->text[i]; }
    void result(const char* format, ...) const __attribute__((format(printf, 2, 3)));
    void syntax_error() const { result("%s", dbwExtCommands[row].syntax); }
};

// Text that does not fit DBW_RESULT_SIZE is cut. The print flag is set even for an empty text,
// which replaces the previous result.
void Ext::result(const char* format, ...) const {
    va_list args;
    va_start(args, format);
    std::vsnprintf(a.result, DBW_RESULT_SIZE, format, args);
    va_end(args);
    *a.print_result = 1;
}

// The runtime library's conversions: hexadecimal of a field width, and an
// integer in C's conventions (0x hexadecimal, a leading 0 octal).
// A text that does not read as a number gives 0.
u8 hex8(const char* text) {
    // The width limits the digits taken: 1FF is read as 1F, and the rest of the text is ignored.
    unsigned v = 0;
    return std::sscanf(text, "%2x", &v) == 1 ? static_cast<u8>(v) : 0;
}
u16 hex16(const char* text) {
    unsigned v = 0;
    return std::sscanf(text, "%4x", &v) == 1 ? static_cast<u16>(v) : 0;
}
u32 hex32(const char* text) {
    unsigned v = 0;
    return std::sscanf(text, "%8x", &v) == 1 ? v : 0;
}
// Base 0 makes 010 read as 8. The callers' arguments have passed isDecString, so a sign or 0x does
// not get here.
long integer(const char* text) { return std::strtol(text, nullptr, 0); }

// -- I2C devices, the audio processor, the engine, the codec ---------------------------

void btr(const Ext& e) {
    const u8 reg = hex8(e.token(1));
    u8 value = 0;
    i2c_reg_read(reg, &value);
    e.result("BTR %02X %02X", reg, value);
}

void btw(const Ext& e) {
    const u8 reg = hex8(e.token(1)), data = hex8(e.token(2));
    i2c_reg_write(reg, data);
    e.result("BTW %02X %02X", reg, data);
}

void i2cr(const Ext& e) {
    const u8 device = hex8(e.token(1)), count = hex8(e.token(2));
    // Keeps the count within the 16-byte buffer before it is used as the transfer length. The
    // count is typed in hexadecimal, so 10 is the largest accepted.
    if (count == 0 || count > I2C_BUFFER) return e.syntax_error();
    u8 bytes[I2C_BUFFER] = {};
    // Cleared first so that the test after the transfer tells of this transfer and not of an
    // earlier one.
    board_mm_context.i2c_no_ack = 0;
    i2c_read_wait(device, count, bytes, 0);
    if (board_mm_context.i2c_no_ack) return e.result("%s", NO_ACK);
    char text[DBW_RESULT_SIZE];
    int n = std::snprintf(text, sizeof text, "I2CR %02X: ", device);
    // n is where the next byte's three characters go. Sixteen bytes add 48 to the nine of the
    // head, 57 characters before the terminator.
    for (int i = 0; i < count; ++i) n += std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "%02X ", bytes[i]);
    e.result("%s", text);
}

void i2cw(const Ext& e) {
    u8 bytes[I2C_BUFFER] = {};
    // The command word is not counted, and the device address is the first byte sent. i2cw 30 02
    // 25 DF gives a count of 4 and the same bytes as uda1380_write_reg with 0x02 and 0x25DF.
    const int count = e.a.token_count - 1;
    for (int i = 0; i < count; ++i) bytes[i] = hex8(e.token(i + 1));
    board_mm_context.i2c_no_ack = 0;
    i2c_write_wait(static_cast<i16>(count), bytes, 0);
    e.result("%s", board_mm_context.i2c_no_ack ? NO_ACK : "I2CW OK!");
}

void mspr(const Ext& e) {
    const u8 sub = hex8(e.token(1));
    const u16 reg = hex16(e.token(2));
    u16 value = 0;
    board_mm_context.i2c_no_ack = 0;
    // The 16-bit register number is handed over as high byte, then low byte: 1234 becomes 12 and
    // 34.
    msp_read_reg(sub, static_cast<u8>(reg >> 8), static_cast<u8>(reg), &value);
    if (board_mm_context.i2c_no_ack) return e.result("%s", NO_ACK);
    e.result("MSPR %02X %04X %04X", sub, reg, value);
}

void mspw(const Ext& e) {
    const u8 sub = hex8(e.token(1));
    const u16 reg = hex16(e.token(2)), data = hex16(e.token(3));
    board_mm_context.i2c_no_ack = 0;
    msp_write_reg(sub, static_cast<u8>(reg >> 8), static_cast<u8>(reg), static_cast<u8>(data >> 8),
                  static_cast<u8>(data));
    if (board_mm_context.i2c_no_ack) return e.result("%s", NO_ACK);
    e.result("MSPW %02X %04X %04X", sub, reg, data);
}

void i2cps(const Ext& e) {
    const u32 v = hex32(e.token(1));
    i2c_set_prescale(v);
    e.result("I2CPS %08lX", static_cast<unsigned long>(v));
}

void i2ctl(const Ext& e) {
    const u32 v = hex32(e.token(1));
    i2c_set_time_limit(v);
    e.result("I2CTL %08lX", static_cast<unsigned long>(v));
}

void cr(const Ext& e) {
    const u8 reg = hex8(e.token(1));
    u16 value = 0;
    uda1380_read_reg(reg, &value);
    e.result("CR %02X %04X", reg, value);
}

void cw(const Ext& e) {
    const u8 reg = hex8(e.token(1));
    const u16 data = hex16(e.token(2));
    uda1380_write_reg(reg, data);
    e.result("CW %02X %04X", reg, data);
}

// -- the VIP host port ---------------------------------------------------------------

void reinit_vip(const Ext& e) {
    // Hands over the whole configuration after a change to part of it. The empty result then
    // replaces the text of an earlier command.
    vip_init(&dbgVipConfig);
    e.result("%s", "");
}

void initvip(const Ext& e) {
    // Overwrites the whole configuration, so the divisor, wait and bus widths set by earlier
    // commands are lost.
    dbgVipConfig = {2, 15, 0, 0, 0, 0};
    reinit_vip(e);
}

void abortvip(const Ext& e) {
    vip_abort();
    e.result("%s", "");
}

void vipclkdiv(const Ext& e) {
    const long n = integer(e.token(1));
    if (n < 1 || n > 256) return e.result("clock divisor out of range!");
    // The field holds the divisor less one: 1 to 256 is stored as 0 to 255.
    dbgVipConfig.clkdiv = static_cast<u32>(n - 1);
    reinit_vip(e);
}

void vipmaxwait(const Ext& e) {
    const long n = integer(e.token(1));
    if (n < 0 || n > 15) return e.result("maximum wait out of range!");
    dbgVipConfig.maxwait = static_cast<u32>(n);
    reinit_vip(e);
}

// vipdev0bus .. vipdev3bus: the device by the row.
void vipdevbus(const Ext& e) {
    const long n = integer(e.token(1));
    if (n != 2 && n != 4) return e.result("invalid bus width (2 or 4 bit only)!");
    // The row picks the field: vipdev2bus is row 12, so index 2, and a width of 4 is stored there
    // as 1, a width of 2 as 0.
    u32* const codes[] = {&dbgVipConfig.dev0bus, &dbgVipConfig.dev1bus, &dbgVipConfig.dev2bus, &dbgVipConfig.dev3bus};
    *codes[e.row - 10] = n == 4 ? 1 : 0;
    reinit_vip(e);
}

// The device and address of a VIP register command; false when one is out
// of range (the message is the result).
bool vip_target(const Ext& e, u8* device, u16* address) {
    // Both values are checked in full width before they are narrowed; cutting them first would
    // turn device 256 and address 10000 into 0.
    const long dev = integer(e.token(1));
    const u32 addr = hex32(e.token(2));
    if (dev < 0 || dev > 3) return e.result("device number out of range!"), false;
    if (addr > 0xFFF) return e.result("register address out of range!"), false;
    *device = static_cast<u8>(dev);
    *address = static_cast<u16>(addr);
    return true;
}

// The width in bits by the row: 8, 16, 32.
u8 vip_width(int first_row, int row) { return static_cast<u8>(8 << (row - first_row)); }

void vipregr(const Ext& e) {
    u8 device = 0;
    u16 address = 0;
    if (!vip_target(e, &device, &address)) return;
    // Row 14 gives 8, row 15 gives 16 and row 16 gives 32; vip_read is then asked for 1, 2 or 4
    // bytes.
    const u8 bits = vip_width(14, e.row);
    u32 value = 0;
    if (!vip_read(device, address, &value, static_cast<u8>(bits / 8))) return e.result("%s", VIP_FAILED);
    // The value's bytes as characters, lowest first, up to the first zero.
    char chars[5] = {};
    // For the value 41424344 the characters are D, C, B, A, and the result reads 41424344 => DCBA.
    // A zero byte ends the characters early.
    for (int i = 0; i < 4; ++i) chars[i] = static_cast<char>(value >> (8 * i));
    const int digits = bits / 4;
    char text[DBW_RESULT_SIZE];
    std::snprintf(text, sizeof text, "%0*x => %s", digits, value, chars);
    // Two hexadecimal digits per byte read, four characters for the arrow with its spaces and at
    // most four value characters make up this limit.
    text[digits + 8] = 0;  // 10, 12 or 16 characters
    e.result("%s", text);
}

void vipregw(const Ext& e) {
    u8 device = 0;
    u16 address = 0;
    if (!vip_target(e, &device, &address)) return;
    const u8 bits = vip_width(17, e.row);
    // The data keeps its 32 bits here; the byte count tells vip_write the width. Success leaves an
    // empty result.
    if (!vip_write(device, address, hex32(e.token(3)), static_cast<u8>(bits / 8))) return e.result("%s", VIP_FAILED);
    e.result("%s", "");
}

// -- fizz --------------------------------------------------------------------------------

// The window fields of the record, kept over the decoder debugger's run.
struct Window {
    // The initialisers in of and in fizz fill these by position, so a new order here must be made
    // there too.
    i16 text_x, text_y, rows, x, y, width, height;
    static Window of(const DBW_EXT_ARGS& a) {
        return {a.text_x, a.text_y, a.rows, a.window_x, a.window_y, a.window_width, a.window_height};
    }
    void put_into(DBW_EXT_ARGS& a) const {
        a.text_x = text_x;
        a.text_y = text_y;
        a.rows = rows;
        a.window_x = x;
        a.window_y = y;
        a.window_width = width;
        a.window_height = height;
    }
};

// The graphics console writes into this call's window, and into nothing
// once the call is over (also when the program ends inside it).
struct ConsoleWindow {
    explicit ConsoleWindow(DBW_EXT_ARGS* a) { dbgConsoleArgs = a; }
    ~ConsoleWindow() { dbgConsoleArgs = nullptr; }
    ConsoleWindow(const ConsoleWindow&) = delete;
    ConsoleWindow& operator=(const ConsoleWindow&) = delete;
};

// Borrows the debugger's record: saves its window fields, points them at a centred window, runs
// the decoder debugger there, then restores the fields and draws the debugger's own panel and
// title again.
void fizz(const Ext& e) {
    DBW_EXT_ARGS& a = e.a;
    const i16 xres = a.cfg->xres, yres = a.cfg->yres;
    // A smaller screen would put the window at negative coordinates.
    if (xres < FIZZ_WIDTH || yres < FIZZ_HEIGHT) return e.result("Screen too small for the Fizz window (640 x 240).");
    const Window saved = Window::of(a);
    // On a 1024 x 768 screen this gives 192 and 264, with the text starting at 200 and 272.
    const i16 x = static_cast<i16>((xres - FIZZ_WIDTH) / 2), y = static_cast<i16>((yres - FIZZ_HEIGHT) / 2);
    Window{static_cast<i16>(x + FIZZ_MARGIN), static_cast<i16>(y + FIZZ_MARGIN), FIZZ_ROWS, x, y, FIZZ_WIDTH,
           FIZZ_HEIGHT}
        .put_into(a);
    {
        // Its scope ends before the window is erased, so the console is detached by the time the
        // record is put back.
        ConsoleWindow window(&a);
        fb_draw_panel(x, y, FIZZ_WIDTH, FIZZ_HEIGHT, FIZZ_PANEL, a.cfg);
        decoderDebugger();
    }
    fb_fill_rect(x, y, FIZZ_WIDTH, FIZZ_HEIGHT, QRL_get_color(0), a.cfg);
    // Must come before the panel is drawn, which takes its position and size from the restored
    // fields.
    saved.put_into(a);
    *a.line = 1;
    fb_draw_panel(a.window_x, a.window_y, a.window_width, a.window_height, DBW_PANEL, a.cfg);
    dbw_print(a.text_x, a.text_y, DBW_TITLE, DBW_PANEL, 0, DBW_TITLE_TEXT, a.font, a.cfg);
}

// -- the table's checks ---------------------------------------------------------------------

// The token count (the word counts; `at_least` for i2cw) and the digit
// class of the arguments: 'h' hexadecimal, 'd' decimal, '-' not checked.
struct Rule {
    i16 tokens;
    bool at_least;
    const char* classes;
    void (*run)(const Ext& e);
};
// Indexed by command number, so entry i must belong to row i of dbwExtCommands.
constexpr Rule RULES[DBW_EXT_COMMAND_COUNT] = {
    {2, false, "h", btr},         {3, false, "hh", btw},        {3, false, "hh", i2cr},
    {3, true, "hh", i2cw},        {3, false, "h-", mspr},       {4, false, "hhh", mspw},
    {1, false, "", initvip},      {1, false, "", abortvip},     {2, false, "d", vipclkdiv},
    {2, false, "d", vipmaxwait},  {2, false, "d", vipdevbus},   {2, false, "d", vipdevbus},
    {2, false, "d", vipdevbus},   {2, false, "d", vipdevbus},   {3, false, "dh", vipregr},
    {3, false, "dh", vipregr},    {3, false, "dh", vipregr},    {4, false, "dhh", vipregw},
    {4, false, "dhh", vipregw},   {4, false, "dhh", vipregw},   {2, false, "h", i2cps},
    {2, false, "h", i2ctl},       {2, false, "h", cr},          {3, false, "hh", cw},
    {-1, false, "", fizz},
};

bool arguments_fit(const Rule& rule, const DBW_EXT_ARGS& a) {
    if (rule.tokens >= 0) {
        if (rule.at_least ? a.token_count < rule.tokens : a.token_count != rule.tokens) return false;
    }
    // Stops at the shorter of the class string and the arguments. For i2cw the first two arguments
    // are checked; later ones go to hex8 as typed.
    for (int i = 0; rule.classes[i] != 0 && i + 1 < a.token_count; ++i) {
        const char* t = a.tokens->text[i + 1];
        if (rule.classes[i] == 'h' && !isHexString(t)) return false;
        if (rule.classes[i] == 'd' && !isDecString(t)) return false;
    }
    return true;
}

void enable_bus_mastering() {
    // Only bit 6 is cleared; the rest of the register is written back as read.
    QRL_regw32(qrl_reg::BUS_CNTL, QRL_regr32(qrl_reg::BUS_CNTL) & ~EXTENSION_BUS_MASTER_DISABLE);
}
}  // namespace

int isHexString(const char* text) {
    // 0x10 fails here because of the x, so the commands take plain digits.
    for (; *text; ++text)
        if (!std::isxdigit(static_cast<unsigned char>(*text))) return 0;
    return 1;
}

int isDecString(const char* text) {
    for (; *text; ++text)
        if (!std::isdigit(static_cast<unsigned char>(*text))) return 0;
    return 1;
}

// Looks up the word, checks its arguments and runs its handler. A word outside the table returns
// without a result, while arguments that do not fit give the row's syntax line.
void dbwExtCommand(DBW_EXT_ARGS* args) {
    enable_bus_mastering();
    // Searches only while no number is set, and stops at the first match because the assignment
    // ends the condition.
    for (int i = 0; *args->command == -1 && dbwExtCommands[i].name != nullptr; ++i)
        if (str_compare_nocase(args->tokens->text[0], dbwExtCommands[i].name) == 0) *args->command = static_cast<i16>(i);
    const int row = *args->command;
    // Covers a word that was not found, still -1, and keeps row inside both tables.
    if (row < 0 || row >= DBW_EXT_COMMAND_COUNT) return;
    // The debugger's own pcilist arrives with its own number.
    if (str_compare_nocase(args->tokens->text[0], dbwExtCommands[row].name) != 0) return;
    const Ext e{*args, row};
    if (!arguments_fit(RULES[row], *args)) return e.syntax_error();
    RULES[row].run(e);
}

void debugger_extension_reset_state() { dbgVipConfig = {}; }
