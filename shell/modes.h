// The shell's mode table, the video BIOS's installed-mode list and the mode
// list printouts (ml, nl, picks).
#pragma once
#include "inc/qrl_types.h"
#include "inc/crtc_timing.h"
#include "shell/shell.h"

struct SHELL_CL;
struct QRL_CFG;
struct TEST_ENTRY;
struct DUALCRTC_ROUTING;

constexpr int MODE_TABLE_ROWS = 1470;  // rows before the end row (key -1)
constexpr i32 MODE_KEY_END = -1;
constexpr i16 MODE_BIOS_TIMING = 129;  // BIOS mode number of every specific-refresh row

// One row of the mode table.  Everything but the last three fields (and the
// refresh of BIOS rows) is static.
struct MODE_ENTRY {
    i32 key;              // mode key; -1 ends the table
    i16 xres, yres;       // resolution in pixels
    i16 bpp;              // 4 (planar), 8, 15, 16, 24 or 32
    i16 variant;          // 0, 4444 (a), 88 (ci), 10 (aRGB) or 11 (aBGR)
    i16 refresh;          // Hz; for BIOS rows filled in at start-up
    i16 bios_mode;        // BIOS mode number; 129 for specific-refresh rows
    CRTC_TIMING* timing;  // null for BIOS rows
    i16 available;        // 1 when usable on this adapter (start-up)
    i16 pick_mode;        // picked with the shell option mode
    i16 pick_crtc;        // picked with the shell option crtc
};

// One mode and colour depth reported by the video BIOS.
#pragma pack(push, 1)
struct INSTALLED_MODE {
    u16 xres, yres;       // first two words of the description
    u16 bpp;              // 4, 8, 15, 16, 24 or 32
    u16 pixel_format;     // 555 at 15 bpp, 565 at 16 bpp, else 0
    u16 bios_mode;        // BIOS mode number
    u8 description[32];   // as the mode-information service returned it
};
#pragma pack(pop)
static_assert(sizeof(INSTALLED_MODE) * 6 == 252, "six depth records take 252 bytes");

// The mode table: MODE_TABLE_ROWS rows and the end row (static data, ready
// before main runs).
extern MODE_ENTRY (&mode_table)[MODE_TABLE_ROWS + 1];

// Gives the command-line parser the mode table for the mode and CRTC picks
// (shell_option_hooks.mode_pick); part of shell_install.
void shell_install_mode_table();
// The mode table's rows and timings as built at load time (the picks mark
// rows).
void modes_table_reset_state();

// Installed-mode list (one DPMI block; the handle is kept here).
INSTALLED_MODE* shell_get_installed_modes(i16* count);
// The programs' start-up step: unless `noinstmodes`, the installed-mode list
// into `var`; false (after its error line) when it cannot be had or is empty.
bool shell_take_installed_modes(SHELL_CL* c);
INSTALLED_MODE* shell_build_installed_mode_list(i16* count);
void shell_free_installed_mode_list(INSTALLED_MODE* list);
// The installed-mode count of the list built last (0 when none).
extern i16 shell_installed_mode_count;

// The display routing the query reads and writes on adapters with the
// dual-CRTC block (dualcrtc_read_routing / dualcrtc_write_routing); installed
// by the program once the display-output code is there.  While either is
// null the routing is taken as the BIOS default, CRT on CRTC1.
struct SHELL_MODE_ROUTING {
    void (*read)(DUALCRTC_ROUTING* routing);
    void (*write)(DUALCRTC_ROUTING* routing);
};
extern SHELL_MODE_ROUTING shell_mode_routing;

// No installed-mode list and no routing services, as at load time.
void modes_reset_state();

// Keys and rows.
i32 modelist_find_key(i32 key);           // index of the first row with key, else 0
u32 modelist_key_slot(i32 key);           // key % 1000
u32 modelist_key_refresh(i32 key);        // key / 1000
i32 modelist_find_picked(const MODE_ENTRY* table, i32 index);
// The text after the depth of a mode's pixel format: "a" (4444), "ci" (88),
// "aRGB" (10), "aBGR" (11), else "".
const char* modelist_format_suffix(i16 variant);

// Start-up marking and printouts.
i16 modelist_check_picks(SHELL_CL* cl, MODE_ENTRY* table, const QRL_CFG* cfg);
void modelist_print_picks(SHELL_CL* cl, const MODE_ENTRY* table);
void modelist_print(SHELL_CL* cl, const MODE_ENTRY* table, const QRL_CFG* cfg);
void shell_print_test_list(SHELL_CL* cl, const TEST_ENTRY* tests, i16 count);
