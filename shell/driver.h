// The test driver: the main loop of every test program on the shell.  It
// prepares the machine for the run (write combining, Fast Write, the AGP
// window, the pass status files), repeats the suite, runs the selected tests
// in command-line order (or every test, or the tests picked in the menu) and
// undoes its preparations.  shell_run_test is the per-test dispatcher.
#pragma once
#include <cstdio>

#include "inc/qrl_types.h"
#include "shell/modes.h"
#include "shell/program_start.h"
#include "shell/shell.h"

struct FONT_DESC;

// The keys field of a kind-0x200 test: CRTC1 keys, CRTC2 keys (each ending
// with -1) and one routing word per pair; bits 12-15 of a routing word
// collect the pair's result.
struct MODE_PAIRS {
    i32* crtc1_keys;
    i32* crtc2_keys;
    i32* routing;
};

// The keys field of a kind-0x100 test: the key list (ending with -1) and one
// routing word per key.
struct ROUTED_KEYS {
    i32* keys;
    i32* routing;
};

// The program's run over the mode table with the 8x14 font: the selection
// the parser found on the command line (`run`), or else the menu.  Returns the
// run-stopped flag of `cl`, or 1 when Fast Write was asked for and cannot be
// enabled (no test runs then).
i16 shell_run_tests(SHELL_CL* cl, const ProgramStart& p, const ProgramRun& run);

i16 shell_run_test(SHELL_CL* cl, TEST_ENTRY* tests, MODE_ENTRY* modes, const FONT_DESC* font, i16 index,
                   i16 count, QRL_UDWORD** refs, const char* chk_name, SHELL_FILTER_FN filter);

// Start marker of one test: POST-card code from the hang-ID table and the
// hang marker "<error ID>H" in the production status file.
void shell_mark_test_start(const char* error_id, SHELL_CL* cl);

// Clock registers around one test (`fclks`), on Hesper and Ilmar chips.
void shell_save_pll_state();
void shell_restore_pll_state();

// Video BIOS mode number of a TV-out resolution; 0 for a resolution that has
// none.
i16 shell_bios_mode_number(i16 xres, i16 yres);

// The runners shell_run_test hands a test to, by runner kind.  Installed by
// the runners' module; a runner that is not installed leaves the test
// not executed and the run goes on (result 1).
struct SHELL_RUNNERS {
    SHELL_DISPATCH_FN single;    // adapters without the dual-CRTC block
    SHELL_DISPATCH_FN mode_list; // kind 0
    SHELL_DISPATCH_FN routed;    // kind 0x100
    SHELL_DISPATCH_FN dualcrtc;  // kind 0x200
};
extern SHELL_RUNNERS shell_runners;

// The MTRR state the driver prints with `debug` after making the frame
// buffer write-combining.
struct SHELL_MTRR_STATE {
    const char* cpu_vendor;
    u32 index;
    u32 base0, base1, mask0, mask1;
    u32 base0_saved, base1_saved, mask0_saved, mask1_saved;
    u32 wc_base, wc_size;
};

// Services of other parts of the system that the driver calls.  Each is
// installed by its module; null means the service is not there:
//   wc_set/wc_restore/wc_state: write combining (mtrr_set_wc, mtrr_restore);
//   bridge_reports_fw/force_bridge_fw/set_fw: Fast Write on the bridge and the
//     adapter (without set_fw Fast Write cannot be enabled);
//   menu: the interactive test menu (without it the menu path runs nothing);
//   wait_key_1: the operator's '1' key (without it shell_wait_key_1);
//   merge_aux/merge_out: the pass status file merges.
struct SHELL_DRIVER_SERVICES {
    i16 (*wc_set)(u32 physical_base, u32 size);
    void (*wc_restore)();
    void (*wc_state)(SHELL_MTRR_STATE* state);
    i16 (*bridge_reports_fw)();
    void (*force_bridge_fw)(i16 flag);
    i16 (*set_fw)(i16 flag);
    i16 (*menu)(u16 text_mode, i16 page, i16* page_out, i16 count, const char* title, const char* version,
                TEST_ENTRY* tests);
    void (*wait_key_1)(i16 flag);
    void (*merge_aux)(SHELL_CL* cl, TEST_ENTRY* tests, i16 count);
    void (*merge_out)(SHELL_CL* cl, TEST_ENTRY* tests, i16 count);
};
extern SHELL_DRIVER_SERVICES shell_driver_services;

// The registers saved around the run and one test, the services and the
// runner table back to their load-time values.
void driver_reset_state();
