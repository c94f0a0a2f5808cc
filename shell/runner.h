// The mode-list runners and the test context every test sees.
//
// A runner takes one row of the program's test table and walks its mode
// keys: per mode it sets the mode, builds the TEST context, calls the set-up
// with phase 0, the test and the set-up with phase 1, and records the mode's
// status in the test's MODE_RESULT for the slot.  After the list it writes the
// track line, the generated checksums, the updated reference arrays and the
// IDFILE.LOG line.
#pragma once
#include "inc/qrl_types.h"
#include "shell/driver.h"
#include "shell/shell.h"

struct QRL_CFG;
struct FONT_DESC;
struct MODE_ENTRY;
struct DUALCRTC_ROUTING;

// Display sub-record of the test context.  The mode-list runners fill the
// counts, kind, per-output flag, key list, CRTC2 configuration, refresh,
// per-output arrays and routing; the dual-CRTC fields stay empty here.
struct TEST_DISPLAY {
    i16 crtc1_outputs;        // outputs routed to CRTC1
    i16 crtc2_outputs;        // outputs routed to CRTC2
    u16 kind;                 // test flags & 0x300
    u16 per_output;           // test flags & 0x400
    void* keys;               // the key list (or the MODE_PAIRS record)
    i16 crtc2_mode_index;
    i32 crtc2_key;
    i32 crtc2_slot;
    i16 crtc2_slot16;
    u32 crtc2_screen_bytes;
    u32 crtc2_free_bytes;
    u32 crtc2_buffer_bytes;
    const FONT_DESC* crtc2_font;
    MODE_RESULT* crtc2_result;
    QRL_CFG* crtc2_cfg;       // snapshot taken with CRTC2 current
    i16 mode_refresh;
    QRL_UDWORD* outputs[22];  // per-output reference arrays (flag 0x400), else null
    DUALCRTC_ROUTING* routing;
    i16 pair;
    i16* crtc2_saved_status;  // optional CRTC2 variables of a dual-aware test
    i16* crtc2_error_flag;
    i16* crtc2_status;
    u32 crtc2_expected;
    u32 crtc2_read;
    const char* crtc2_message;
    FILE* aux;
};

// The test context the runner builds for one mode.
struct TEST {
    MODE_RESULT* result;      // result record of the mode's slot
    QRL_CFG* cfg;             // configuration snapshot after the mode set
    const FONT_DESC* font;
    void* workbuf;            // the shell's 32768-byte work area
    const char* description;
    const char* errid;
    QRL_UDWORD* checksums;    // the test's reference array (indexed by slot) or null
    QRL_UWORD* gui_crc;       // the test's GUI-CRC reference array or null
    i16 subtest_state;
    i16 began;                // 1 once the begin hook ran
    i16 mode_refresh;
    i16 index;                // 0-based test index
    i16 slot;
    i16 screen_map;
    u32 color15;
    u32 color9;
    i16 image_height;
    SHELL_CL* cl;
    SHELL_VAR* var;
    void* options;            // the program's option record
    TEST_DISPLAY* display;
};

constexpr int SHELL_WORKBUF_BYTES = 32768;

// Result of the runners.
constexpr i16 RUN_GO_ON = 1;
constexpr i16 RUN_STOP = 7;

// The mode-list runner of adapters with the dual-CRTC display block (kind 0).
i16 shell_run_mode_list_test(SHELL_CL* c, TEST_ENTRY* tests, MODE_ENTRY* modes, const FONT_DESC* font,
                             i16 index, i16 count, QRL_UDWORD** refs, const char* chk_file,
                             SHELL_FILTER_FN filter);
// The routed mode-list runner (kind 0x100): the mode-list runner with the
// keys of the test's ROUTED_KEYS record, each mode set on the routing of its
// routing word.
i16 shell_run_routed_mode_list_test(SHELL_CL* c, TEST_ENTRY* tests, MODE_ENTRY* modes, const FONT_DESC* font,
                                    i16 index, i16 count, QRL_UDWORD** refs, const char* chk_file,
                                    SHELL_FILTER_FN filter);
// The mode-pair runner (kind 0x200): one mode on each CRTC at a time, over
// the pairs of the test's MODE_PAIRS record up to the first -1 in either
// list; each pair's outcome is ORed into its routing word's result nibble.
i16 shell_run_dualcrtc_test(SHELL_CL* c, TEST_ENTRY* tests, MODE_ENTRY* modes, const FONT_DESC* font, i16 index,
                            i16 count, QRL_UDWORD** refs, const char* chk_file, SHELL_FILTER_FN filter);
// Stores the current output checksums of one pair into test `index`'s
// per-output reference arrays: CRTC1 outputs at slot1, CRTC2 outputs at slot2.
void shell_store_run_checksums(SHELL_CL* c, QRL_UDWORD** refs, i16 index, i16 slot1, i16 slot2);

// The routing a mode is set with, over the routing read from the video BIOS
// in `r`: `USECRTC2ONLY` moves every output on to CRTC2, a routed test's
// routing word (null for kind 0) sets its fields, the routing options of the
// command line override, the one-CRTC options turn the other CRTC's outputs
// off, and test flag 0x800 lifts the panel-size limit.
void shell_route_outputs(const SHELL_CL* c, u16 test_flags, const i32* word, DUALCRTC_ROUTING* r);

// The single-output runner of adapters without the block (every kind).
i16 shell_run_mode_list_test_single(SHELL_CL* c, TEST_ENTRY* tests, MODE_ENTRY* modes,
                                    const FONT_DESC* font, i16 index, i16 count, QRL_UDWORD** refs,
                                    const char* chk_file, SHELL_FILTER_FN filter);

// Puts the runners into the driver's runner table (shell_runners); part of
// shell_install.
// The test entry's set-up in phase 0 or 1, if it has one.  While it runs
// the mode's status is 8 (engine time-out), as between the test's hooks: a
// wait that times out in a set-up reports the mode as timed out.
void shell_run_setup(TEST_SETUP_FN setup, TEST* test, i16 phase);

void shell_install_runners();

// Services that the runners call:
//   rdf_write_test/rdf_write_gui_crc: the checksum-file writes of the
//     reference-data code (null: nothing is written);
//   detect_mono: monochrome display detection, 1 when present (null: none).
struct SHELL_RUNNER_SERVICES {
    void (*rdf_write_test)(SHELL_CL* c, const char* chk_file, TEST_ENTRY* tests, i16 index, QRL_UDWORD* run_array);
    void (*rdf_write_gui_crc)(SHELL_CL* c, const char* chk_file, TEST_ENTRY* tests, i16 index,
                              const u16* run_gui_crc);
    i16 (*detect_mono)();
};
extern SHELL_RUNNER_SERVICES shell_runner_services;

// The runners' saved snapshots, picks and work area and the services back
// to their load-time values.
void runner_reset_state();
