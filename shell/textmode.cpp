// The text-mode query, set, save and restore.
#include "shell/textmode.h"

#include "platform/platform.h"
#include "qrl/cfg.h"

namespace {
constexpr u8 ROWS_43 = 42;  // BIOS rows byte (rows - 1) in 43-line mode
constexpr u8 ROWS_50 = 49;

void video_bios(u16 ax, u16 bx) {
    REGS r{};
    r.w.ax = ax;
    r.w.bx = bx;
    int386(0x10, &r, &r);
}

}  // namespace

u16 shell_get_text_mode() {
    if (QRL_cfgptr->norom) return 0;

    REGS r{};
    int386(0x11, &r, &r);
    if ((r.w.ax & 0x30) == 0x30) return 7;  // monochrome initial video mode

    r = REGS{};
    r.h.ah = 0x0F;
    int386(0x10, &r, &r);
    u8 rows = plat_peek8(BDA_ROWS);
    u8 lines = rows == ROWS_43 ? ROWS_43 : rows == ROWS_50 ? ROWS_50 : 0;
    return static_cast<u16>(lines << 8 | r.h.al);
}

void shell_set_text_mode(u16 mode) {
    if (QRL_cfgptr->norom) {
        video_bios(0x0002, 0);
        return;
    }
    video_bios(static_cast<u16>(mode & 0xFF), 0);  // AH=00h: set mode
    // The font follows the saved mode, so the high byte of `mode` has no effect here. It is loaded
    // after the mode set, because setting a mode brings back the default font and row count.
    u16 saved = static_cast<u16>(QRL_cfgptr->saved_text_mode);
    if ((saved & 0xFF) == 7) return;
    if ((saved >> 8) == ROWS_43) {
        video_bios(0x1112, 0);  // ROM 8x8 font
        video_bios(0x1102, 0);
    } else if ((saved >> 8) == ROWS_50) {
        video_bios(0x1112, 0);
        video_bios(0x1103, 0);
    }
}

void shell_save_text_mode() { QRL_cfgptr->saved_text_mode = static_cast<i16>(shell_get_text_mode()); }

void shell_restore_text_mode() { shell_set_text_mode(static_cast<u16>(QRL_cfgptr->saved_text_mode)); }
