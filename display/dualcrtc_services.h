// The dual-CRTC display services: open and close of the block, the mode
// request of both CRTCs with the routing of the outputs, the configuration
// snapshots of both CRTCs, the routing getters and setters and the video
// BIOS's routing and panel services.  Operations return 1 on success and 0
// when the configuration record has no dual-CRTC block.
#pragma once
#include "inc/qrl_types.h"

struct CRTC_TIMING;
struct QRL_CFG;

// Display routing: each output 0 off, 1 CRTC1, 2 CRTC2 (TV also 3 and 4:
// through the second DAC on CRTC1 and CRTC2), then the two LCD expansion
// words (bit 4 lifts the panel-size limit of its dimension; a word above
// 0xFFFF gives the limit in its high 16 bits).
struct DUALCRTC_ROUTING {
    i16 crt;
    i16 tv;
    i16 ext_tv;
    i16 tmds;
    i16 ext_tmds;
    i16 lvds;
    u32 lcd_expansion[2];  // width, height
};

// One CRTC's half of a mode request.
struct DUALCRTC_MODE {
    i16 xres, yres;
    i16 bpp;
    i16 variant;          // pixel-format variant
    i16 virtual_width;
    i16 unused1;
    u32 offset;           // display offset in video memory
    u32 flags;            // mode-set flags; bit 0 is set by the mode set itself
    i16 bios_mode;
    i16 unused2;
    CRTC_TIMING* timing;
    i16 arg1;             // the last two arguments of the mode set (0xFFFF, 0)
    i16 arg2;
};

struct DUALCRTC_MODESET {
    DUALCRTC_MODE crtc1;
    DUALCRTC_MODE crtc2;
    DUALCRTC_ROUTING routing;
};

// Results of dualcrtc_openmode besides the mode set's own.
constexpr i16 DUALCRTC_NO_BLOCK = 0;
constexpr i16 DUALCRTC_NOT_OPEN = 8;
constexpr i16 DUALCRTC_CONFLICT = 9;
constexpr i16 DUALCRTC_TOO_BIG_BOTH = 11;
constexpr i16 DUALCRTC_TV_TOO_WIDE = 12;
constexpr i16 DUALCRTC_PANEL_TOO_BIG = 13;

// 1 when the current configuration record has the dual-CRTC display block.
i16 dualcrtc_present();
i16 dualcrtc_open();
i16 dualcrtc_close();
i16 dualcrtc_openmode(DUALCRTC_MODESET* request);
i16 dualcrtc_select_crtc1();
i16 dualcrtc_select_crtc2();
i16 dualcrtc_current_crtc();
// The configuration snapshot of CRTC 1 or 2 (any other number: CRTC 2) as
// the last mode request left it, read-only.
const QRL_CFG* dualcrtc_snapshot(i16 crtc);
i16 dualcrtc_set_overlay_crtc(i16 crtc);
void dualcrtc_read_routing(DUALCRTC_ROUTING* routing);
void dualcrtc_write_routing(DUALCRTC_ROUTING* routing);

// Getters and setters of the current routing (after a mode request).  A
// setter whose new routing is refused puts the old one back and sets it once
// more; it returns the result of the first request.
i16 dualcrtc_get_routing(DUALCRTC_ROUTING* routing);
i16 dualcrtc_set_routing(const DUALCRTC_ROUTING* routing);
i16 dualcrtc_set_crt(i16 v);
i16 dualcrtc_set_tv(i16 v);
i16 dualcrtc_set_exttv(i16 v);
i16 dualcrtc_set_tmds(i16 v);
i16 dualcrtc_set_exttmds(i16 v);
i16 dualcrtc_set_lvds(i16 v);
i16 dualcrtc_set_lcd_expansion(i16 h, i16 v);

// The video BIOS's routing: read into out (the default CRT on CRTC1 without
// the service), and write for one CRTC (nothing without the service).
void dualcrtc_bios_read(DUALCRTC_ROUTING* out);
void dualcrtc_bios_write(const DUALCRTC_ROUTING& r, i16 crtc);
// Largest panel size: type 2 LVDS (the BIOS's panel table), 1 TMDS (the
// scratch-byte panel code).  1 when it gave both limits; 0 leaves them alone
// (no routing service, a refused call or a table outside low memory).
i16 dualcrtc_panel_limits(u16* width, u16* height, i16 type);

// The routing of the request being set (read by the TV pixel-clock code).
extern DUALCRTC_ROUTING dualcrtc_pending_routing;
// The TV DAC mask: all ones, or F8FFFFFFh after -ftvon.
extern u32 dualcrtc_tv_dac_mask;
void dualcrtc_set_tv_dac_mask(u32 mask);

// Runs the chip group's prepare routine that dualcrtc_open installed (the
// TV-out programming runs it after loading the encoder).
void dualcrtc_run_prepare(const DUALCRTC_ROUTING& r);

// The chip-group routines: prepare before the mode sets, apply after.
void dualcrtc_prepare_gen1(const DUALCRTC_ROUTING& r);
void dualcrtc_prepare_gen2(const DUALCRTC_ROUTING& r);
void dualcrtc_prepare_gen3(const DUALCRTC_ROUTING& r);
void dualcrtc_apply_gen1(const DUALCRTC_ROUTING& r);
void dualcrtc_apply_gen2(const DUALCRTC_ROUTING& r);
void dualcrtc_apply_gen3(const DUALCRTC_ROUTING& r);
// 1 when the video ROM carries a display table of revision below 7.
i16 dualcrtc_rom_table_check();

// State the chip-group routines read: the CRTC1 source selections taken at
// the last CRTC1 mode set, and the TV fields last given to or read from the
// video BIOS.
extern u8 dualcrtc_panel_selects[4];
extern i16 dualcrtc_last_tv, dualcrtc_last_exttv;

// Bounds-checked reads of real-mode memory (below 1 MB) and of the video
// ROM image; false when any byte lies outside.
bool dualcrtc_low_read(u32 linear, u32 bytes, void* out);
bool dualcrtc_rom_read(u32 rom_offset, u32 bytes, void* out);

// The routing module closed, CRTC1 current and no snapshot, as at load time.
void dualcrtc_services_reset_state();
