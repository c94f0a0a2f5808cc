// The help pages: the shell's table of common options, the dual-CRTC
// tables, the program's own table and the selection notes, paged by screen
// height.
#pragma once
#include "inc/qrl_types.h"

// Marker texts of a help table (they are not printed themselves).
constexpr const char* HELP_INSERT_PROGNAME = "INSERT_PROGNAME";
constexpr const char* HELP_INSERT_LOGNAME = "INSERT_LOGNAME";
constexpr const char* HELP_INSERT_IDFNAME = "INSERT_IDFNAME";
// First entries of a program's table that choose the pages.
constexpr const char* HELP_IGNORE_SHELLHELP = "IGNORE_SHELLHELP";
constexpr const char* HELP_DUALCRTC_STANDARD = "DUALCRTC_STANDARD";
constexpr const char* HELP_DUALCRTC_COMMON = "DUALCRTC_COMMON";
constexpr const char* HELP_DUALCRTC_INDEPENDENT = "DUALCRTC_INDEPENDENT";
constexpr const char* HELP_NO_DUALCRTC_HELP = "NO_DUALCRTC_HELP";

// The shell's tables, each ending with an empty text.
extern const char* const shell_help_table[];        // 167 texts
extern const char* const shell_help_dualcrtc_1[];   // 25 texts
extern const char* const shell_help_dualcrtc_2[];   // 33 texts
extern const char* const shell_help_selection[];    // 9 texts

// Prints the pages chosen by the program table's first entry (the table may
// be null: no program table).  The page height is the line state of the
// saved text mode word, at least 25; "Press any key to continue ..." ends
// each page and waits for a key.
void shell_print_help(const char* const* table, const char* program, const char* log_name, u16 text_mode);

// Services that the help pages call:
//   wait_key: the key wait between pages, installed by the prompts (null:
//     the keyboard is read).
struct SHELL_HELP_SERVICES {
    int (*wait_key)();
};
extern SHELL_HELP_SERVICES shell_help_services;
void help_reset_state();  // empty slots, as at load time
