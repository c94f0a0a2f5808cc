/*
 * Appends one line per call to the track file or the ID file, opening and closing the file each
 * time. For a timed line the caller reads the tick word before the test and passes it in; the end
 * tick is read when the line is written.
 */
#include "shell/idfile.h"

#include <cstdio>

#include "platform/platform.h"
#include "shell/strutil.h"

u16 shell_tick_word() { return plat_peek16(BDA_TICKS); }

// The 16-bit word wraps every 65536 ticks; the difference modulo 65536 is the
// time taken (a test shorter than an hour).
u16 shell_elapsed_ticks(u16 start, u16 end) { return static_cast<u16>(end - start); }

void shell_time_of_day(char out[9]) {
    REGS r{};
    // DOS function 2Ch returns hour, minute and second in CH, CL and DH. The % 100 keeps each to
    // two digits, so the text fits the 9 bytes.
    r.h.ah = 0x2C;
    int386(0x21, &r, &r);
    std::snprintf(out, 9, "%02u:%02u:%02u", unsigned(r.h.ch % 100), unsigned(r.h.cl % 100), unsigned(r.h.dh % 100));
}

void shell_write_track_line(SHELL_CL* c, const char* chk_file, const char* error_id, int test_number) {
    const char* name = c->track_named ? c->var.track_name : chk_file;
    if (!name || !*name) return;
    std::FILE* f = shell_open_file(name, "a");
    if (!f) return;
    char now[9];
    shell_time_of_day(now);
    std::fprintf(f, "%s: Test#%03d - %s\n", error_id ? error_id : "", test_number, now);
    std::fclose(f);
}

void shell_write_idfile_line(SHELL_CL* c, const char* error_id, const char* description, u16 start_tick) {
    char when[32] = "N/A";
    if (!c->idf_skip) {
        u16 end = shell_tick_word();
        // Start 65530 and end 176 give 182 ticks across the wrap, written as 10.00 seconds.
        std::snprintf(when, sizeof when, "%7.2f", shell_elapsed_ticks(start_tick, end) / SHELL_TICKS_PER_SECOND);
    }
    std::FILE* f = shell_open_file(SHELL_IDFILE, "a");
    if (!f) return;
    std::fprintf(f, "%s %-31s %s\n", error_id ? error_id : "", description ? description : "", when);
    std::fclose(f);
}
