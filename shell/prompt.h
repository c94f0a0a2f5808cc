// The prompt test functions call between sub-tests: a pause after every
// sub-test (`p`) or after a failed one (`s`), the operator's ESC with its
// abort question, the register debugger on TAB and the overlay marker on
// 'O'.  In status-report mode (`pcdr`) the lines go to the .pcd stream and
// the prompt reports an abort instead of waiting.
#pragma once
#include "inc/qrl_types.h"

struct TEST;
struct QRL_CFG;

// 1 when the operator aborts the test (or, with `pcdr`, when a pause or the
// abort question would have been shown), else 0.
i16 shell_subtest_prompt(TEST* test);
// The forms for one output and for the two CRTCs of a kind-0x200 test.
i16 shell_subtest_prompt_single(TEST* test);
i16 shell_subtest_prompt_dualcrtc(TEST* test);

// Services of other parts of the system that the prompt calls.  Each is
// installed by its module; null means the service is not there and its step
// does nothing:
//   image_file_name: the name of a screen-image file of the test's mode
//     ('R' reference, 'F', 'C'), without directory (null: no reference
//     image is looked for);
//   save_screen_image: `genref`'s save of the displayed image;
//   dump_screen_compare: the compare with the reference image (may set
//     `began` to 2 and the TEST's sub-test state);
//   overlay_marker_toggle/overlay_marker_off: the overlay marker;
//   debugger_main/debugger_enter/debugger_select_crtc: the register
//     debugger (dbw_main, dbw_enter, dbw_select_crtc);
//   select_crtc1/select_crtc2/current_crtc: the current CRTC of the
//     dual-CRTC block (without them the screen drawn on is the current one).
struct SHELL_PROMPT_SERVICES {
    void (*image_file_name)(TEST* test, char* name, char kind);
    i16 (*save_screen_image)(TEST* test);
    void (*dump_screen_compare)(TEST* test);
    void (*overlay_marker_toggle)(int key);
    void (*overlay_marker_off)();
    void (*debugger_main)(u32 color1, u32 color2, QRL_CFG* cfg, const char* script);
    void (*debugger_enter)(u32 color1, u32 color2, QRL_CFG* cfg, const char* script);
    void (*debugger_select_crtc)(i16 n);
    i16 (*select_crtc1)();
    i16 (*select_crtc2)();
    i16 (*current_crtc)();
};
extern SHELL_PROMPT_SERVICES shell_prompt_services;

// Empty slots, as at load time.
void prompt_reset_state();
