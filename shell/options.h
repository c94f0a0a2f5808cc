// The shell's options: the one fixed chain of compares every option entry of
// the argument list passes.  The echo of the settings taken is in
// settings_echo.h.
#pragma once
#include "inc/qrl_types.h"
#include "shell/shell.h"

// What the parser hands the option chain for one parse.
struct SHELL_PARSE_CTX {
    i16 flags;                 // the parser's flags
    i16 echo_level;            // LOG_BOTH, or LOG_FILE with PARSE_ECHO_LOG
    TEST_ENTRY* tests;
    i16 test_count;
    const char* const* help;   // the program's help table
    const char* program;
    const char* version;
    const char* log_name;
    u16 text_mode;             // the saved text mode (help paging)
    SHELL_OPTION_FN option_fn;  // the program's option callback, or null
    i16 token_count;           // entries of the argument list
    i16 diagmodeset;           // `diagmodeset` was given (silences the TV warning)
};

// Results of the chain for one entry.
enum SHELL_CHAIN_RESULT {
    CHAIN_UNMATCHED = 0,  // nothing took the entry: the parser reports 00S
    CHAIN_MATCHED = 1,
    CHAIN_ERROR = 2,      // an option error was reported (shell closed)
    CHAIN_HELP = 3,       // the help pages were shown
};

// Forgets the values of earlier mode and CRTC picks (a new run).
void shell_options_reset();

// Runs the option entry shell_arg_list[index] through the chain.
SHELL_CHAIN_RESULT shell_option_chain(SHELL_CL* c, SHELL_PARSE_CTX* ctx, i16 index);

// The last option entry of the argument list that begins with the name
// (after its '-' or '/', without regard to case), as it was given; null
// when there is none.
const char* shell_option_entry(const char* name);

// Window code of an `agpsize` value in MB (4 ... 256), -1 for any other.
i16 shell_agp_window_code(i32 megabytes);
// Bytes of an AGP aperture-size code; 0x400000 for an unknown code.
u32 shell_agp_aperture_bytes(i16 code);

// The picks of the options mode, crtc, pmode, smode, pcrtc and scrtc.
enum SHELL_PICK_KIND { PICK_MODE, PICK_CRTC, PICK_PMODE, PICK_SMODE, PICK_PCRTC, PICK_SCRTC };
// Services of later parts that options call.  Each is skipped while it is
// null; the part that provides the service installs it.
//   mode_pick: marks the mode-table rows that match and returns 1 when any
//     did; installed by the mode table (null: no mode table, nothing matches);
//   agp_chipset_row: the known-chipset table of the AGP detection for the
//     `fhb` listing, fills the row's name and chipset index and returns 1,
//     0 past the end (null: an empty table).
struct SHELL_OPTION_HOOKS {
    i16 (*mode_pick)(SHELL_PICK_KIND kind, i16 xres, i16 yres, i16 bpp, i16 variant, i16 refresh);
    i16 (*agp_chipset_row)(int row, const char** name, i16* pmcode);
    void (*logtrace_enable)(i16 flag);              // register trace on
    void (*fifo_noreset_on)();
    void (*fifo_norbreset_on)();
    void (*fifo_set_timeout_ticks)(u32 ticks);
    void (*fifo_set_pm4_timeout_ticks)(u32 ticks);
    void (*nd4g_enable)(i16 flag);
    void (*nd4g_set_top)(u32 bytes);
    void (*tvout_set_ppll_gain)(u32 value);
    void (*tvout_set_output_mask)(u32 mask);
    void (*pm4_use_alt_microcode)();                // `newpm4mc`
    i16 (*xms_present)();                           // null: ask the XMS driver (int 2Fh)
};
extern SHELL_OPTION_HOOKS shell_option_hooks;

// The picks and the hooks back to their load-time values.
void options_reset_state();
