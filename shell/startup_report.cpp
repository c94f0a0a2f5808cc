// The start-up failure report and the engine-status printout.
#include "shell/startup_report.h"

#include "qrl/cfg.h"
#include "shell/shell.h"

namespace {
// Reports why start-up failed and decodes two engine status words for the operator, on screen and
// in the log. shell_report_startup_failure chooses by the kind of failure: detection and aperture
// failures store an error code through shell_set_error_id and, with the debug flag set, add a dump
// of the library's configuration, while accelerator failures are only printed.
// shell_print_engine_status stands apart and works from its two arguments alone.
void dump_detection(SHELL_CL* cl) {
    const QRL_CFG& c = *QRL_cfgptr;
    FILE* log = cl->var.log;
    shell_log_printf(log, LOG_BOTH, "DEBUG: pcidevices    = %d\n", c.pcidevices);
    shell_log_printf(log, LOG_BOTH, "DEBUG: bn            = %02X\n", c.bn);
    shell_log_printf(log, LOG_BOTH, "DEBUG: dn            = %02X\n", c.dn);
    shell_log_printf(log, LOG_BOTH, "DEBUG: rom_seg       = %04X\n", c.rom_seg);
    shell_log_printf(log, LOG_BOTH, "DEBUG: io_base       = %04X\n", c.io_base);
    shell_log_printf(log, LOG_BOTH, "DEBUG: instance      = %d\n", c.instance);
    shell_log_printf(log, LOG_BOTH, "DEBUG: rom_instance  = %d\n", c.rom_instance);
    shell_log_printf(log, LOG_BOTH, "DEBUG: chip_type     = %04X\n", c.chip_type);
    shell_log_printf(log, LOG_BOTH, "DEBUG: chip_version  = %d\n", c.chip_version);
    shell_log_printf(log, LOG_BOTH, "DEBUG: chip_foundary = %d\n", c.chip_foundary);
    shell_log_printf(log, LOG_BOTH, "DEBUG: chip_minor    = %d\n", c.chip_minor);
    shell_log_printf(log, LOG_BOTH, "DEBUG: WinDetectFlag = %d\n\n", c.WinDetectFlag);
}

void dump_apertures(SHELL_CL* cl) {
    // The configuration is read through the library's global pointer, so that must be valid even
    // though start-up has failed.
    const QRL_CFG& c = *QRL_cfgptr;
    FILE* log = cl->var.log;
    shell_log_printf(log, LOG_BOTH, "DEBUG: mem_size        = %08X\n", c.mem_size);
    shell_log_printf(log, LOG_BOTH, "DEBUG: reg_0_base      = %08X\n", c.reg_0_base);
    shell_log_printf(log, LOG_BOTH, "DEBUG: reg_1_base      = %08X\n", c.reg_1_base);
    shell_log_printf(log, LOG_BOTH, "DEBUG: reg_aper_size   = %08X\n", c.reg_aper_size);
    shell_log_printf(log, LOG_BOTH, "DEBUG: mem_0_base      = %08X\n", c.mem_0_base);
    shell_log_printf(log, LOG_BOTH, "DEBUG: mem_1_base      = %08X\n", c.mem_1_base);
    shell_log_printf(log, LOG_BOTH, "DEBUG: mem_aper_size   = %08X\n", c.mem_aper_size);
    shell_log_printf(log, LOG_BOTH, "DEBUG: agp_aper_offset = %08X\n\n", c.agp_aper_offset);
}

struct ApertureReason {
    i16 code;
    const char* message;
    const char* id;
};
// Each aperture code is tied to its message and the three characters appended to the error ID.
// Code 4 with the prefix "0TB" gives "0TB0AA". A code without a row, such as 1, gets the general
// aperture line alone and stores no ID. Codes must stay unique, since the search does not stop at
// the first match and a second row would append a second ID.
constexpr ApertureReason APERTURE_REASONS[] = {
    {2, "No register aperture available.\n", "00Y"},
    {3, "No memory aperture available.\n", "00Z"},
    {4, "ROM Query failed.\n", "0AA"},
    {5, "Failed GUI register test.\n", "0AB"},
    {6, "DPMI register aperture mapping call failed.\n", "0AC"},
    {7, "DPMI memory aperture mapping call failed.\n", "0AD"},
    {8, "Memory size register set to 0.\n", "0AE"},
};
}  // namespace

void shell_report_startup_failure(SHELL_CL* cl, i16 kind, i16 code) {
    FILE* log = cl->var.log;
    switch (kind) {
        case STARTUP_DETECT:
            // Code -1 suppresses the message and the error ID, but the debug dump below still
            // follows.
            if (code != -1) {
                shell_log_printf(log, LOG_BOTH, "This program requires an ZEL Brix6 based video adapter.\n");
                shell_set_error_id(cl, "00X");
            }
            if (cl->debug) dump_detection(cl);
            break;
        case STARTUP_APERTURE:
            if (code != -1) shell_log_printf(log, LOG_BOTH, "Error initializing Brix6 aperture.\n");
            // No row has code -1, so that value prints no reason here either.
            for (const ApertureReason& r : APERTURE_REASONS)
                if (r.code == code) {
                    shell_log_printf(log, LOG_BOTH, "%s", r.message);
                    shell_set_error_id(cl, r.id);
                }
            if (cl->debug) dump_apertures(cl);
            break;
        case STARTUP_ACCELERATOR:
            // Here -1 ends the case with nothing printed, as this kind has no debug dump.
            if (code == -1) break;
            shell_log_printf(log, LOG_BOTH, "Error initializing Brix6 accelerator mode.\n");
            // Codes 2 and 3 carry the same texts as in the aperture table, but they are printed
            // directly and no error ID is stored.
            if (code == 2) shell_log_printf(log, LOG_BOTH, "No register aperture available.\n");
            if (code == 3) shell_log_printf(log, LOG_BOTH, "No memory aperture available.\n");
            break;
        default:
            break;
    }
}

// Only the low 12 bits of status1 are used; status2 supplies both the second FIFO count and the
// busy flags. For status2 = 80010040h the printout shows PM4_fifocnt 0040h, with PM4_busy and
// Gui_active at 1 and the other flags at 0.
void shell_print_engine_status(SHELL_CL* cl, u32 status1, u32 status2) {
    FILE* log = cl->var.log;
    // Shifts the wanted bit down to position 0 and masks it, so the result is 0 or 1, as an int to
    // match %d.
    auto bit = [status2](int n) { return static_cast<int>((status2 >> n) & 1); };
    shell_log_printf(log, LOG_BOTH, "   Gui_fifocnt     = %04Xh, PM4_fifocnt     = %04Xh\n", status1 & 0xFFF,
                     status2 & 0xFFF);
    shell_log_printf(log, LOG_BOTH, "   PM4_busy        = %d,     Micro_busy      = %d\n", bit(16), bit(17));
    shell_log_printf(log, LOG_BOTH, "   FPU_busy        = %d,     VC_busy         = %d\n", bit(18), bit(19));
    shell_log_printf(log, LOG_BOTH, "   IDCT_busy       = %d,     Eng_ev_busy     = %d\n", bit(20), bit(21));
    shell_log_printf(log, LOG_BOTH, "   Setup_busy      = %d,     Edgewalk_busy   = %d\n", bit(22), bit(23));
    // Addressing_busy has no bit of its own in the status word.
    shell_log_printf(log, LOG_BOTH, "   Addressing_busy = %d,     Eng_3D_busy     = %d\n", 0, bit(25));
    shell_log_printf(log, LOG_BOTH, "   Eng_2D_sm_busy  = %d,     Eng_2D_busy     = %d\n", bit(26), bit(27));
    shell_log_printf(log, LOG_BOTH, "   Gui_wb_busy     = %d,     Cache_busy      = %d\n", bit(28), bit(29));
    // Bits 24 and 30 are not printed, so the bit numbers passed above do not run on without gaps.
    // The doubled line end sets a blank line after the block.
    shell_log_printf(log, LOG_BOTH, "   Gui_active      = %d\n\n", bit(31));
}
