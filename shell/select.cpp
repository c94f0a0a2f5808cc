// Test selections and the hang-ID file.
#include "shell/select.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shell/strutil.h"

HANG_ID shell_hang_ids[SHELL_HANG_IDS];

void select_reset_state() {
    for (HANG_ID& h : shell_hang_ids) h = HANG_ID{};
}

namespace {
// Lines of the hang-ID file are read up to this many characters.
constexpr int HANGID_LINE_CHARS = 159;
// A hang-ID file is read no further than a full table of the longest lines:
// a file with more bytes before the table is full (an endless device, binary
// data) is a bad file.
constexpr long HANGID_READ_BUDGET = long{SHELL_HANG_IDS} * (HANGID_LINE_CHARS + 1);

// A number of at most 9 digits (so it always fits), else -1.
long small_number(const char* text, size_t len) {
    if (len == 0 || len > 9) return -1;
    long v = 0;
    for (size_t i = 0; i < len; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        v = v * 10 + (text[i] - '0');
    }
    return v;
}
}  // namespace

i16 shell_is_number(const char* text) {
    if (text == nullptr || *text == 0) return 0;
    for (const char* p = text; *p; ++p)
        if (*p < '0' || *p > '9') return 0;
    return 1;
}

i16 shell_find_test_by_name(const char* text, const TEST_ENTRY* tests, i16 count) {
    if (tests == nullptr) return 0;
    for (i16 i = 0; i < count; ++i)
        if (tests[i].name && str_compare_nocase(text, tests[i].name) == 0) return static_cast<i16>(i + 1);
    return 0;
}

i16 shell_parse_test_range(const char* text, i16 count, i16* lower, i16* upper) {
    *lower = *upper = 0;
    const size_t len = std::strlen(text);
    if (len < 4) return 0;
    const char* to = std::strstr(text, "to");
    if (to == nullptr) to = std::strstr(text, "TO");
    if (to == nullptr) return 0;
    const size_t rest = len - static_cast<size_t>(to - text);  // from "to" to the end
    if (len <= rest || rest <= 2) return 0;

    // Either part is a number of at most 9 digits, or its word.
    const size_t lo_len = len - rest;
    long lo = small_number(text, lo_len);
    if (lo < 0 && lo_len == 5 && str_compare_nocase_n(text, "start", 5) == 0) lo = 1;
    long hi = small_number(to + 2, rest - 2);
    if (hi < 0 && str_compare_nocase(to + 2, "end") == 0) hi = count;
    if (lo > 0 && lo <= hi && hi <= count) {
        *lower = static_cast<i16>(lo);
        *upper = static_cast<i16>(hi);
        return 1;
    }
    return 0;
}

void shell_apply_exclusion(char* token, TEST_ENTRY* tests, i16 count) {
    const char* rest = token + 1;
    i16 lo = 0, hi = 0;
    if (shell_parse_test_range(rest, count, &lo, &hi)) {
        for (i16 t = lo; t <= hi; ++t) tests[t - 1].skip = 1;
        return;
    }
    const long n = small_number(rest, std::strlen(rest));
    if (n >= 1 && n <= count) {
        tests[n - 1].skip = 1;
        return;
    }
    if (i16 t = shell_find_test_by_name(rest, tests, count)) {
        tests[t - 1].skip = 1;
        return;
    }
    token[0] = ' ';  // the check below reports it
}

i16 shell_check_selections(char* const* list, i16 first, i16 entries, const TEST_ENTRY* tests,
                           i16 count, char* msg, int msg_size) {
    for (i16 i = first; i < entries; ++i) {
        const char* tok = list[i];
        if (tok[0] == '-' || tok[0] == '/' || tok[0] == '*' || tok[0] == '^') continue;
        i16 lo = 0, hi = 0;
        if (shell_parse_test_range(tok, count, &lo, &hi)) continue;
        if (shell_is_number(tok)) {
            const long n = small_number(tok, std::strlen(tok));
            if (n >= 1 && n <= count) continue;
            if (n >= 0) {
                std::snprintf(msg, static_cast<size_t>(msg_size), "Test selection %d is invalid.\n",
                              static_cast<int>(n));
                return 0;
            }
        } else if (shell_find_test_by_name(tok, tests, count)) {
            continue;
        }
        std::snprintf(msg, static_cast<size_t>(msg_size), "Test selection '%s' is invalid.\n", tok);
        return 0;
    }
    return 1;
}

void shell_read_hangid_file(SHELL_CL* c, const char* name) {
    FILE* f = shell_open_file(name, "r");
    if (f == nullptr) {
        shell_log_printf(c->var.log, LOG_BOTH, "Error: cannot access HangID File (%s)!\n", name);
        return;
    }
    c->hang_tracking = 1;
    c->hangid_count = 0;
    LineReader lines(f, HANGID_READ_BUDGET);
    char line[HANGID_LINE_CHARS + 1];
    while (c->hangid_count < SHELL_HANG_IDS && lines.next(line, sizeof line)) {
        // A line longer than the buffer: the rest of it is not a line of its own.
        if (!lines.line_ended()) {
            char rest[HANGID_LINE_CHARS + 1];
            while (lines.next(rest, sizeof rest) && !lines.line_ended()) {
            }
        }
        char lead;
        unsigned long code;
        char id[13];
        // The error ID is read one character past the table's field, so that
        // a longer ID is recognised and its line skipped.
        if (std::sscanf(line, "%c%lx %12s", &lead, &code, id) != 3) continue;
        if (std::strlen(id) > sizeof shell_hang_ids[0].error_id - 1) continue;
        HANG_ID& h = shell_hang_ids[c->hangid_count];
        h.post_code = static_cast<u32>(code);
        std::strcpy(h.error_id, id);
        ++c->hangid_count;
    }
    std::fclose(f);
    // Lines past a full table are not read; a file that ran past the budget
    // before the table was full is no hang-ID file.
    if (lines.spent()) {
        c->hang_tracking = 0;
        c->hangid_count = 0;
        shell_log_printf(c->var.log, LOG_BOTH, "Error: cannot access HangID File (%s)!\n", name);
    }
}

u8 shell_hangid_post_code(const SHELL_CL* c, const char* test_error_id) {
    if (test_error_id == nullptr || test_error_id[0] == 0) return 0xFF;
    for (i16 i = 0; i < c->hangid_count && i < SHELL_HANG_IDS; ++i) {
        const char* id = shell_hang_ids[i].error_id;
        if (id[0] != 0 && str_compare_nocase(id + 1, test_error_id + 1) == 0)
            return static_cast<u8>(shell_hang_ids[i].post_code & 0xFF);
    }
    return 0xFF;
}
