// The compare of the logging options' rows.
#include "shell/logging_options.h"

#include <cstring>

#include "shell/strutil.h"

// Finds the table row that an option text stands for; rows are tried in table order and the first
// match is returned.
SHELL_OPTION_SET shell_option_set{};

const LoggingOptionRow* shell_logging_option(const char* o, bool value_name_any_case, const char** value) {
    for (const LoggingOptionRow& row : LOGGING_OPTION_ROWS) {
        if (row.newer && shell_option_set.older) continue;
        if (!row.takes_value) {
            if (str_compare_nocase(o, row.name) == 0) return &row;
            continue;
        }
        const size_t n = std::strlen(row.name);
        const bool begins = value_name_any_case ? str_compare_nocase_n(o, row.name, static_cast<int>(n)) == 0
                                                : std::strncmp(o, row.name, n) == 0;
        // A value must follow the name: "lpout.txt" gives "out.txt", while "lp" alone matches no
        // row.
        if (begins && o[n] != 0) {
            if (value != nullptr) *value = o + n;
            return &row;
        }
    }
    return nullptr;
}
