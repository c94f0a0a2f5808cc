// The steps that the mode-list runners share with the mode-pair runner: the
// sizes of a mode, the routing counts, the filter call, the test context,
// the end-of-key check and what is written after the list.  Only the
// runners include this.
#pragma once
#include "display/dualcrtc_services.h"
#include "qrl/cfg.h"
#include "shell/driver.h"
#include "shell/modes.h"
#include "shell/runner.h"

namespace runner_steps {

// Configuration snapshots: A with CRTC1 current (the test's `cfg`), B with
// CRTC2 current; and the work area every test is handed.
extern QRL_CFG snapshot_a, snapshot_b;
extern u8 work_area[SHELL_WORKBUF_BYTES];

bool is_failure(i16 status);

// The sizes of a mode that the filter is told: the frame (the pitch times
// the height raised to a multiple of 32 lines times the bytes per pixel, 15
// bpp counted as 16), a buffer of two bytes per pixel over the same lines,
// and the memory left after the frame (0 when it does not fit).
struct ModeSizes {
    u32 frame;
    u32 buffer;
    u32 left;
};
ModeSizes mode_sizes(const SHELL_CL* c, const MODE_ENTRY& row, u32 mem_size);

// Outputs per CRTC of a routing: CRT, LVDS, TMDS and external TMDS at 1
// and 2, TV at 1 or 3 and at 2 or 4.
void count_outputs(const DUALCRTC_ROUTING& r, TEST_DISPLAY* d);
// The per-output arrays in the order of the reference data file:
// "", tv1a..tv1d, tmds1, lvds1, auxtmds1, auxlvds1, crt2, tv2a..tv2d, tmds2,
// lvds2, auxtmds2, auxlvds2, exttmds1, auxexttmds1, exttmds2, auxexttmds2.
enum : int {
    PO_CRT1 = 0, PO_TV1 = 1, PO_TMDS1 = 5, PO_LVDS1 = 6, PO_AUXTMDS1 = 7, PO_AUXLVDS1 = 8, PO_CRT2 = 9, PO_TV2 = 10,
    PO_TMDS2 = 14, PO_LVDS2 = 15, PO_AUXTMDS2 = 16, PO_AUXLVDS2 = 17, PO_EXTTMDS1 = 18, PO_AUXEXTTMDS1 = 19,
    PO_EXTTMDS2 = 20, PO_AUXEXTTMDS2 = 21,
};

// One CRTC's half of a mode request from a mode-table row.
void fill_half(DUALCRTC_MODE* h, const MODE_ENTRY& row, u32 flags);
QRL_UWORD* gui_crc_array(const TEST_ENTRY* tests, i16 index);
// The mode close after a test that set a mode.
void close_mode(SHELL_CL* c);

// What the program's filter is called with besides the mode.
struct FilterCall {
    SHELL_FILTER_FN filter;
    SHELL_CL* c;
    TEST_ENTRY* tests;
    MODE_ENTRY* modes;
    i16 index;
    i32* keys;
};
i16 filtered_skip(const FilterCall& f, i32 key, i32 row, i16 slot, const ModeSizes& sizes, i16 skip,
                  bool* tile_filter);
u32 mode_set_flags(const SHELL_CL* c, const TEST_ENTRY& t, u32 path_flags, bool tile_filter);
TEST test_context(SHELL_CL* c, TEST_ENTRY* tests, i16 index, QRL_UDWORD* ref_entry, const MODE_ENTRY& m, i16 slot,
                  MODE_RESULT* result, const FONT_DESC* font, TEST_DISPLAY* display);
// The run result after a key or pair: ESC or a failure under `eofe` stops.
i16 check_stop(const SHELL_CL* c, i16 run);
void write_after_list(SHELL_CL* c, TEST_ENTRY* tests, i16 index, QRL_UDWORD** refs, const char* chk_file,
                      u16 start_tick, bool update, bool per_output);
void clear_every_run_array(SHELL_CHECKSUMS& k);

}  // namespace runner_steps

// The mode-pair runner's picked-mode lists as at load time.
void pairs_runner_reset_state();
