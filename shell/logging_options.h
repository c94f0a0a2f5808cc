// The logging options that act before the parse proper: `nw`, `ps` and the
// log path (`logpath`, `lp`).  The status file's pre-scan, the parser's
// logging pass and the option chain all read them from these rows: the
// pre-scan and the logging pass act on them, the chain only takes them.
#pragma once
#include "inc/qrl_types.h"

enum class LoggingOption : u8 {
    NO_WAIT,            // `nw`: no wait for a key after an error
    PRODUCTION_STATUS,  // `ps`: the production status file
    LOG_PATH,           // the log's path, which the status file is named after too
};

struct LoggingOptionRow {
    const char* name;
    LoggingOption option;
    // The name begins the option and a value of at least one character
    // follows it; otherwise the option is the name alone.
    bool takes_value;
    // Known only to the newer parser (shell_option_set.older leaves it out).
    bool newer = false;
};

inline constexpr LoggingOptionRow LOGGING_OPTION_ROWS[] = {
    {"nw", LoggingOption::NO_WAIT, false},
    {"ps", LoggingOption::PRODUCTION_STATUS, false},
    {"logpath", LoggingOption::LOG_PATH, true},
    {"lp", LoggingOption::LOG_PATH, true, true},
};

// Which parser a program has: the older one knows neither `lp` nor the
// options allow_pm4infbrealloc, loadfbmem and ppllgain:.  A program sets it
// before its first parse.
struct SHELL_OPTION_SET {
    bool older;
};
extern SHELL_OPTION_SET shell_option_set;

// The row that the option `o` (after its '-' or '/') is, null for none; for a
// row that takes a value, `*value` is what follows the name.  A name alone is
// compared without regard to case; the name before a value is compared as
// typed, or without regard to case when `value_name_any_case` (a response
// file's line, and the option chain).
const LoggingOptionRow* shell_logging_option(const char* o, bool value_name_any_case, const char** value);
