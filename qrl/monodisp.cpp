// The monochrome debug screen and the display handler.
#include "qrl/monodisp.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "qrl/cfg.h"
#include "qrl/debug.h"
#include "platform/platform.h"
#include "qrl/regmap.h"

// Runs a monochrome text screen beside the colour adapter by rewriting the BIOS data area, so that
// the BIOS video calls act on whichever adapter it describes. Detection through init comes first,
// because the other device methods assert it. Selecting the monochrome side saves the colour
// adapter's bytes and writes monochrome ones; selecting the colour side keeps the monochrome
// cursor and puts the saved bytes back. The disp_ functions share this one handler, and those that
// draw or read the cursor switch sides only for the length of the work.
DisplayHandler disp_handler;

namespace {
// The BIOS data-area bytes in save order: equipment, EGA/VGA control, VGA
// flags, rows - 1, columns, cursor column and row of page 0, cursor start
// and end line, video mode, low byte of the CRTC port.
constexpr u32 BIOS_BYTES[MONO_BIOS_BYTES] = {0x410, 0x487, 0x489, 0x484, 0x44A, 0x450,
                                             0x451, 0x461, 0x460, 0x449, 0x463};
// Indices into BIOS_BYTES and saved_, so the order must match that table.
enum { EQUIPMENT, VIDEO_CTL, VGA_FLAGS, ROWS, COLUMNS, CURSOR_X, CURSOR_Y, CURSOR_START, CURSOR_END, MODE, CRTC_PORT };

constexpr u32 MONO_TEXT = 0xB0000;  // the monochrome adapter's text memory
constexpr int MONO_CELLS = 80 * 25;
constexpr int PRINT_CHARS = 120;  // the formatted text, with its end

u8 bios_byte(int which) { return plat_peek8(BIOS_BYTES[which]); }
void set_bios_byte(int which, u8 v) { plat_poke8(BIOS_BYTES[which], v); }

// Runs work on the monochrome side whichever side is selected.
template <class Work>
void on_mono(Work work) {
    // The side is remembered before the switch because select changes current(). With the
    // monochrome side already selected, neither select runs, which matters because enable asserts
    // that the device is disabled.
    const bool was_vga = disp_handler.current() == DEV_VGA;
    if (was_vga) disp_handler.select(DEV_MONO);
    work();
    if (was_vga) disp_handler.select(DEV_VGA);
}
}  // namespace

void DisplayDevice::check_initialized(int line) {
    QRL_assert(mono_device_initialized_ == QRL_TRUE, "mono_device_initialized == TRUE", "dispdev", line);
}

void DisplayDevice::initialize(int flag) {
    if (flag == 0)
        mono_device_initialized_ = 0;
    else if (flag == 1)
        init();
    else
        QRL_assert_failed("0", "dispdev", 62);
}

void DisplayDevice::init() {
    // Set before detect, which asserts it through check_initialized.
    mono_device_initialized_ = 1;
    present_ = static_cast<u8>(detect());
    bios_area_ = BIOS_BYTES[EQUIPMENT];
    // Clearing bit 4 turns the equipment byte's video field from monochrome (0x30) into 80-column
    // colour (0x20).
    set_bios_byte(EQUIPMENT, static_cast<u8>(bios_byte(EQUIPMENT) & ~0x10));
    active_ = static_cast<u8>(active_device());
    mono_x_ = bios_byte(CURSOR_X);
    mono_y_ = bios_byte(CURSOR_Y);
    enabled_ = DEV_DISABLED;
    cursor(1);
    save_bios();
}

void DisplayDevice::save_bios() {
    check_initialized(113);
    for (int i = 0; i < MONO_BIOS_BYTES; ++i) saved_[i] = bios_byte(i);
}

void DisplayDevice::restore_bios() {
    check_initialized(139);
    for (int i = 0; i < MONO_BIOS_BYTES; ++i) set_bios_byte(i, saved_[i]);
    active_ = static_cast<u8>(active_device());
}

int DisplayDevice::detect() {
    check_initialized(171);
    // Under a Windows DOS box the ports are left alone unless asked for.
    if (std::getenv("MONO_DETECT_MODE") == nullptr && QRL_cfgptr->WinDetectFlag) return 0;
    // The colour adapter must sit on the 0x3Dx ports.
    if ((plat_inp(qrl_port::MISC_OUTPUT_READ) & 1) == 0) return 0;
    // Presence is tested by writing 3 to a monochrome CRTC register and reading it back; with no
    // adapter on those ports the value is not held.
    plat_outp(qrl_port::MONO_CRTC_INDEX, qrl_mono_crtc::CURSOR_LOCATION_LOW);
    plat_outp(qrl_port::MONO_CRTC_DATA, 3);
    return plat_inp(qrl_port::MONO_CRTC_DATA) == 3 ? 1 : 0;
}

int DisplayDevice::active_device() {
    check_initialized(202);
    // 0xD4 is the low byte of the colour CRTC port 0x3D4; the monochrome one is 0x3B4. The high
    // byte is the same, so switching the low byte is enough.
    return bios_byte(CRTC_PORT) != 0xD4 ? 1 : 0;
}

void DisplayDevice::enable() {
    QRL_assert(enabled_ == DEV_DISABLED, "enabled == DEV_DISABLED", "dispdev", 227);
    check_initialized(228);
    if (!present_) return;
    // Saved afresh at each switch, so disable brings back the colour state of this moment, not
    // that of init.
    save_bios();
    set_bios_byte(EQUIPMENT, static_cast<u8>(bios_byte(EQUIPMENT) | 0x10));
    set_bios_byte(VIDEO_CTL, static_cast<u8>(bios_byte(VIDEO_CTL) | 0x08));
    set_bios_byte(VGA_FLAGS, static_cast<u8>((bios_byte(VGA_FLAGS) & 0x7F) | 0x10));
    set_bios_byte(COLUMNS, 80);
    // The BIOS holds the row count less one, so 24 means 25 rows.
    set_bios_byte(ROWS, 24);
    set_bios_byte(CURSOR_X, mono_x_);
    set_bios_byte(CURSOR_Y, mono_y_);
    set_bios_byte(CURSOR_START, 11);
    set_bios_byte(CURSOR_END, 12);
    set_bios_byte(MODE, 7);
    set_bios_byte(CRTC_PORT, 0xB4);
    enabled_ = DEV_ENABLED;
}

void DisplayDevice::disable() {
    QRL_assert(enabled_ == DEV_ENABLED, "enabled == DEV_ENABLED", "dispdev", 263);
    check_initialized(264);
    if (!present_) return;
    // Read before restore_bios overwrites them with the colour cursor; the next enable resumes
    // from here.
    mono_x_ = bios_byte(CURSOR_X);
    mono_y_ = bios_byte(CURSOR_Y);
    restore_bios();
    enabled_ = DEV_DISABLED;
}

u8 DisplayDevice::is_enabled() {
    check_initialized(291);
    return enabled_;
}

u8 DisplayDevice::present() {
    check_initialized(308);
    return present_;
}

void DisplayDevice::clear(u16 cell) {
    check_initialized(330);
    if (!present_ || enabled_ != DEV_ENABLED) return;
    // Each cell is a character byte and an attribute byte: cell 1999, the last, lies at 0xB0000 +
    // 3998 = 0xB0F9E.
    for (int i = 0; i < MONO_CELLS; ++i) plat_poke16(MONO_TEXT + 2 * static_cast<u32>(i), cell);
    gotoxy(0, 0);
}

void DisplayDevice::gotoxy(u8 x, u8 y) {
    check_initialized(361);
    if (!present_ || enabled_ != DEV_ENABLED) return;
    REGS r{};
    r.h.ah = 0x02;
    r.h.bh = 0;
    r.h.dh = y;
    r.h.dl = x;
    int386(0x10, &r, &r);
    mono_x_ = x;
    mono_y_ = y;
}

// Without an enabled monochrome screen x and y are left unwritten, so disp_wherex and disp_wherey
// start from 0.
void DisplayDevice::getxy(u16* x, u16* y) {
    check_initialized(389);
    if (!present_ || enabled_ != DEV_ENABLED) return;
    REGS r{};
    r.h.ah = 0x03;
    r.h.bh = 0;
    int386(0x10, &r, &r);
    *x = r.h.dl;
    *y = r.h.dh;
}

// Goes straight to the monochrome ports, so it needs no enable and init can call it while the
// device is disabled. Bit 5 of the cursor start register (0x20) hides the cursor.
void DisplayDevice::cursor(int on) {
    check_initialized(418);
    if (on != 0 && on != 1) QRL_assert_failed("0", "dispdev", 444);
    if (!present_) return;
    plat_outp(qrl_port::MONO_CRTC_INDEX, qrl_mono_crtc::CURSOR_START);
    plat_outp(qrl_port::MONO_CRTC_DATA, on ? 0x0D : 0x20);
}

// Calls must alternate sides: choosing the side already in use trips the assertion in enable or
// disable. Without an adapter nothing changes and current() stays DEV_VGA.
void DisplayHandler::select(int dev) {
    QRL_assert(dev == DEV_VGA || dev == DEV_MONO, "(dev == DEV_VGA) || (dev == DEV_MONO)", "disphand", 55);
    if (!present()) return;
    if (dev == DEV_MONO)
        enable();
    else
        disable();
    selected_ = static_cast<u8>(dev);
}

void disp_detect_mono() { disp_handler.init(); }
int disp_mono_present() { return disp_handler.present(); }
void disp_use_mono() { disp_handler.select(DEV_MONO); }
void disp_use_vga() { disp_handler.select(DEV_VGA); }
void disp_clear_mono() {
    // 0x0720 is a space (0x20) with the normal attribute 0x07.
    on_mono([] { disp_handler.clear(0x0720); });
}
void disp_cursor_on() { disp_handler.cursor(1); }
void disp_cursor_off() { disp_handler.cursor(0); }
void disp_gotoxy(u8 x, u8 y) {
    on_mono([x, y] { disp_handler.gotoxy(x, y); });
}
void disp_getxy(u16* x, u16* y) {
    QRL_assert(x != nullptr, "x != NULL", "disphand", 279);
    QRL_assert(y != nullptr, "y != NULL", "disphand", 280);
    on_mono([x, y] { disp_handler.getxy(x, y); });
}
int disp_wherex() {
    u16 x = 0, y = 0;
    disp_getxy(&x, &y);
    return x;
}
int disp_wherey() {
    u16 x = 0, y = 0;
    disp_getxy(&x, &y);
    return y;
}
void disp_exit(int code) {
    disp_handler.select(DEV_MONO);
    plat_exit(code);
}

int disp_printf(const char* format, ...) {
    if (!disp_handler.present()) return -1;
    char text[PRINT_CHARS];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);  // longer text is cut at 119 characters
    va_end(args);
    int printed = 0;
    // The console output goes to the screen the BIOS data area describes.
    on_mono([&text, &printed] {
        // Teletype output advances the cursor and scrolls, and acts on control characters: a line
        // feed moves down without returning to column 0. Control characters count too, so a
        // 200-character text prints and returns 119.
        for (const char* c = text; *c; ++c, ++printed) {
            REGS r{};
            r.h.ah = 0x0E;
            r.h.al = static_cast<u8>(*c);
            int386(0x10, &r, &r);
        }
    });
    std::fflush(stdout);
    return printed;
}

i16 disp_detect_mono_present() {
    disp_detect_mono();
    return static_cast<i16>(disp_mono_present());
}

// Resets only the object: the BIOS bytes are not written back, and the saved copy is dropped.
void monodisp_reset_state() { disp_handler.reset(); }
