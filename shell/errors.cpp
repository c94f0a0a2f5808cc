/*
 * Turns a test's failure into the flags, status and text lines of its MODE_RESULT, and keeps a
 * heap array of error details for tests that report several errors. shell_report_test_error picks
 * the single-display or the dual-CRTC writer from the adapter and the test's runner kind; the
 * dual-CRTC one also appends a block to the ".aux" stream. The disperr_ functions are a separate
 * path sharing one buffer, its capacity and a current index. disperr_alloc_buffer has to run
 * before disperr_report_error or disperr_get_entry, which both assert that the buffer exists.
 */
#include "shell/errors.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "display/dualcrtc_services.h"
#include "qrl/cfg.h"
#include "qrl/debug.h"
#include "shell/runner.h"
#include "shell/modes.h"

namespace {
constexpr u16 FLAG_DUAL_REPORT = 0x200;

void write_error_line(MODE_RESULT* r, const char* errid) {
    std::snprintf(r->error_line, sizeof r->error_line, "    Error ID %s", errid ? errid : "");
}

// Both forms begin with four spaces, which the ".aux" writer skips with detail_line + 4. A message
// replaces the checksums and is cut to 95 characters.
void write_detail_line(MODE_RESULT* r, u32 expected, u32 read, const char* message) {
    if (message)
        std::snprintf(r->detail_line, sizeof r->detail_line, "    %.95s", message);
    else
        std::snprintf(r->detail_line, sizeof r->detail_line, "    Expected checksum [%08lXh], Read [%08lXh]",
                      static_cast<unsigned long>(expected), static_cast<unsigned long>(read));
}

// The mode text of a ".aux" block: "  CRTC1: %d x %d - %d bpp (%d Hz)" and
// its pixel-format forms.
void aux_mode_line(FILE* f, const char* crtc, const QRL_CFG* cfg, int refresh) {
    // Depth 16 with pixel format 555 is printed as 15 bpp; otherwise the depth is printed as it
    // stands.
    const int bpp = cfg->pixel_format == 555 && cfg->depth == 16 ? 15 : cfg->depth;
    std::fprintf(f, "  %s %d x %d - %d%s bpp (%d Hz)\n", crtc, cfg->xres, cfg->yres, bpp,
                 modelist_format_suffix(cfg->pixel_format), refresh);
}

// Each output has a two-bit field in the routing word. For example 0x211 prints CRT:CRTC1, TV:OFF,
// TMDS:CRTC1 and the LCD default mode, with the other outputs OFF.
void aux_routing_line(FILE* f, u32 w) {
    static const char* const dest[4] = {"OFF", "CRTC1", "CRTC2", "DEFAULT CRTC"};
    std::fprintf(f, "  CRT:%s", dest[w & 3]);
    // Bits 2-3 and 10-11 are tested together, because TV and TVCRT2 share one place in the line.
    switch (w & 0xC0C) {
        case 0x000: std::fputs(" , TV:OFF", f); break;
        case 0x004: std::fputs(" , TV:CRTC1", f); break;
        case 0x008: std::fputs(" , TV:CRTC2", f); break;
        case 0x00C: std::fputs(" , TV:DEFAULT CRTC", f); break;
        case 0x400: std::fputs(" , TVCRT2:CRTC1", f); break;
        case 0x800: std::fputs(" , TVCRT2:CRTC2", f); break;
        default: break;
    }
    std::fprintf(f, " , EXTTV err :%s", dest[(w >> 18) & 3]);
    std::fprintf(f, " , TMDS:%s", dest[(w >> 4) & 3]);
    std::fprintf(f, " , EXTTMDS:%s", dest[(w >> 16) & 3]);
    std::fprintf(f, " , LVDS:%s", dest[(w >> 6) & 3]);
    switch ((w >> 8) & 3) {
        case 0: std::fputs(" (LCD EXPANDED MODE)\n", f); break;
        case 1: std::fputs(" (LCD NON-EXPANDED MODE)\n", f); break;
        case 2: std::fputs(" (LCD DEFAULT MODE)\n", f); break;
        default: break;
    }
}

// The error buffer.
MODE_RESULT* error_report_buffer = nullptr;
i32 max_entries = 0;
// Index of the next report. It also counts reports beyond the capacity, so it can exceed
// max_entries.
i32 current_entry = 0;
// Holds one index, so saves do not nest: a second save overwrites the first.
i32 saved_entry = 0;
}  // namespace

// The buffer goes back to the heap; the entries count from 0 again.
void errors_reset_state() {
    disperr_free_buffer();
    error_report_buffer = nullptr;
    // saved_entry has to be cleared here, since disperr_free_buffer leaves it alone.
    max_entries = current_entry = saved_entry = 0;
}

namespace {

void disperr_assert(bool ok, const char* expression, int line) {
    if (!ok) QRL_assert_failed(expression, "disperr", line);
}
}  // namespace

void shell_report_test_error(i16* error_flag, i16* status, i16 saved_status, TEST* test, u32 expected, u32 read,
                             const char* message) {
    if (!dualcrtc_present()) {
        shell_set_test_error(error_flag, status, saved_status, test, expected, read, message);
        return;
    }
    // A test without a display record counts as kind 0 and gets the single-display report.
    u16 kind = test->display ? test->display->kind : 0;
    if (kind == 0 || kind == TEST_KIND_ROUTED)
        shell_set_test_error(error_flag, status, saved_status, test, expected, read, message);
    else if (kind == TEST_KIND_PAIRS)
        shell_set_test_error_dualcrtc(error_flag, status, saved_status, test, expected, read, message);
}

// The error flag is raised on every call. The status and text change just while the status is
// still 1 and the saved status is not MR_FAILURE; otherwise the text already in the result stays.
void shell_set_test_error(i16* error_flag, i16* status, i16 saved_status, TEST* test, u32 expected, u32 read,
                          const char* message) {
    *error_flag = 2;
    if (*status == 1 && saved_status != MR_FAILURE) {
        *status = MR_FAILURE;
        write_error_line(test->result, test->errid);
        write_detail_line(test->result, expected, read, message);
    }
}

void shell_set_test_error_dualcrtc(i16* error_flag, i16* status, i16, TEST* test, u32 expected, u32 read,
                                   const char* message) {
    TEST_DISPLAY* d = test->display;
    MODE_RESULT* r1 = test->result;
    MODE_RESULT* r2 = d->crtc2_result;
    // Both detail lines are emptied first, so a CRTC that drives no output shows no text from an
    // earlier report.
    r1->detail_line[0] = '\0';
    if (r2) r2->detail_line[0] = '\0';
    if (d->crtc1_outputs > 0) {
        r1->flags |= FLAG_DUAL_REPORT;
        *error_flag = 2;
        *status = MR_FAILURE;
        write_error_line(r1, test->errid);
        write_detail_line(r1, expected, read, message);
    }
    // The CRTC2 values and message come from the display record, so they must be filled in before
    // the report. Without its own flag or status pointer, CRTC2 reports through those of CRTC1.
    if (d->crtc2_outputs > 0 && r2) {
        r2->flags |= FLAG_DUAL_REPORT;
        *(d->crtc2_error_flag ? d->crtc2_error_flag : error_flag) = 2;
        *(d->crtc2_status ? d->crtc2_status : status) = MR_FAILURE;
        write_error_line(r2, test->errid);
        write_detail_line(r2, d->crtc2_expected, d->crtc2_read, d->crtc2_message);
    }
    if (!d->aux) return;
    FILE* f = d->aux;
    std::fprintf(f, "****Test %i - Modelist %i\n", test->index, d->pair);
    std::fprintf(f, "    Error ID %s\n", test->errid ? test->errid : "");
    u32 word = 0;
    auto* pairs = static_cast<MODE_PAIRS*>(d->keys);
    // Without a routing table or a valid pair number the word stays 0, and every output prints as
    // OFF.
    if (pairs && pairs->routing && d->pair >= 0) word = static_cast<u32>(pairs->routing[d->pair]);
    aux_routing_line(f, word);
    aux_mode_line(f, "CRTC1:", test->cfg, test->mode_refresh);
    if (d->crtc1_outputs > 0) std::fprintf(f, "s1::%s\n", r1->detail_line + 4);
    if (d->crtc2_cfg) aux_mode_line(f, "CRTC2:", d->crtc2_cfg, d->mode_refresh);
    if (d->crtc2_outputs > 0 && r2) std::fprintf(f, "s2::%s\n", r2->detail_line + 4);
    std::fputs("\n", f);
}

// ---------------------------------------------------------------------------
void disperr_alloc_buffer(i32 entries) {
    disperr_free_buffer();
    // A count of zero or less gives capacity 0, but one record is still allocated: malloc(0) may
    // return null, which would trip the assertion below.
    max_entries = entries > 0 ? entries : 0;
    current_entry = 0;
    error_report_buffer = static_cast<MODE_RESULT*>(std::malloc(sizeof(MODE_RESULT) * (max_entries ? max_entries : 1)));
    disperr_assert(error_report_buffer != nullptr, "error_report_buffer != NULL", __LINE__);
}

// Calling this again is harmless, as free accepts the null pointer left by the first call.
void disperr_free_buffer() {
    std::free(error_report_buffer);
    error_report_buffer = nullptr;
    max_entries = 0;
    current_entry = 0;
}

void disperr_set_current_entry(i32 entry) {
    disperr_assert(entry < max_entries, "entry < max_entries", __LINE__);
    current_entry = entry;
}

i32 disperr_get_current_entry() { return current_entry; }

// Indexing restarts at 0 until disperr_restore_current_entry puts the old index back.
void disperr_save_current_entry() {
    saved_entry = current_entry;
    current_entry = 0;
}

void disperr_restore_current_entry() { current_entry = saved_entry; }

// Returns a copy, so it outlives the buffer. With a capacity of 3, entries 0 to 2 are valid.
MODE_RESULT disperr_get_entry(i32 entry) {
    disperr_assert(error_report_buffer != nullptr, "error_report_buffer != NULL", __LINE__);
    disperr_assert(entry >= 0 && entry < max_entries, "entry < max_entries", __LINE__);
    return error_report_buffer[entry];
}

i32 disperr_get_max_entries() { return max_entries; }

void disperr_report_error(i16* error_flag, i16* status, TEST* test, u32 expected, u32 read, const char* message) {
    disperr_assert(error_report_buffer != nullptr, "error_report_buffer != NULL", __LINE__);
    *error_flag = MR_FAILURE_BUFFERED;
    *status = MR_FAILURE_BUFFERED;
    // The error ID is written for index 0 alone, so later reports keep the ID of the first.
    if (current_entry == 0) write_error_line(test->result, test->errid);
    // A report beyond the last entry is counted but stored nowhere.
    if (current_entry < max_entries) {
        MODE_RESULT* e = &error_report_buffer[current_entry];
        if (message)
            std::snprintf(e->detail_line, sizeof e->detail_line, " %.98s", message);
        else
            std::snprintf(e->detail_line, sizeof e->detail_line, " Expected checksum [%08lXh], Read [%08lXh]",
                          static_cast<unsigned long>(expected), static_cast<unsigned long>(read));
    }
    // Stops at the largest i32 to avoid signed overflow. With a capacity of 2, five reports from
    // index 0 leave the index at 5 and the first two stored.
    if (current_entry < 0x7FFFFFFF) ++current_entry;
}
