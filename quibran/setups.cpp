// quibran's per-test set-ups: the runner calls each with phase 0 after the
// mode set and phase 1 before the mode is left.  Phase 0 puts the adapter
// into the state the test needs and saves what it changes; phase 1 puts it
// back.  Saved values live in this file until phase 1 of the same mode.
#include <cstdio>
#include <cstdlib>

#include "qrl/debug.h"
#include "primlib/engine2d/engine2d.h"
#include "shell/hooks.h"
#include "qrl/clock.h"
#include "qrl/engine.h"
#include "qrl/fifo.h"
#include "qrl/openapp.h"
#include "qrl/pixel.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"
#include "quibran/quibran.h"
#include "shell/runner.h"

namespace {
using namespace qrl_reg;

// The surface registers come in eight sets, each SURFACE_STRIDE bytes after the one before, so
// surface n is reached by adding n * 0x10 to the address of surface 0; the last set starts at
// 0x70.
constexpr u32 SURFACES = 8;
constexpr u32 SURFACE_STRIDE = 0x10;
constexpr u32 APERTURE0_SWAP = 3u << 20;
constexpr u32 APERTURE0_SWAP_SHIFT = 20;
constexpr u32 REFRESH_DISABLE = 1u << 8;
constexpr u32 REFRESH_RATE = 0xFF;
constexpr u32 BLUEFELL_MEMORY_TIMING = 0x85008501;
constexpr u32 MEM_32MB = 0x2000000;
constexpr u32 MEM_64MB = 0x4000000;

// The cast is unchecked: t->options must point to the program's own ProgramOptions record. The
// result is a reference, so what a set-up changes through it stays changed for later modes.
ProgramOptions& setup_options(TEST* t) { return *static_cast<ProgramOptions*>(t->options); }

// The three registers of the eight surfaces, saved and restored together.
struct Surfaces {
    u32 info[SURFACES], lower[SURFACES], upper[SURFACES];
    void save() {
        for (u32 n = 0; n < SURFACES; ++n) {
            info[n] = QRL_regr32(SURFACE0_INFO + n * SURFACE_STRIDE);
            lower[n] = QRL_regr32(SURFACE0_LOWER_BOUND + n * SURFACE_STRIDE);
            upper[n] = QRL_regr32(SURFACE0_UPPER_BOUND + n * SURFACE_STRIDE);
        }
    }
    void restore() const {
        for (u32 n = 0; n < SURFACES; ++n) {
            QRL_regw32(SURFACE0_INFO + n * SURFACE_STRIDE, info[n]);
            QRL_regw32(SURFACE0_LOWER_BOUND + n * SURFACE_STRIDE, lower[n]);
            QRL_regw32(SURFACE0_UPPER_BOUND + n * SURFACE_STRIDE, upper[n]);
        }
    }
};

// A register field written by read-modify-write, with the library's check
// that the value fits the field.
void write_field(u32 reg, u32 shift, u32 bits, u32 value, const char* check, int line) {
    u32 value_scratch = value;
    QRL_assert((value_scratch >> bits) == 0, check, "TINIT", line);
    const u32 mask = ((1u << bits) - 1) << shift;
    QRL_regw32(reg, (QRL_regr32(reg) & ~mask) | (value << shift));
}

// ---------------------------------------------------------------------------
// Memory tests (rows 0 and 1)
// ---------------------------------------------------------------------------
struct MemorySaved {
    u32 swap_field;
    u32 refresh_rate;
} memory_saved;

// The sized-test window ends at least 128 bytes before the end of memory.
void clamp_window(ProgramOptions& o, u32 mem_size) {
    const u32 usable = mem_size - 128;
    if (o.mem_offset > usable) o.mem_offset = usable;
    if (o.mem_test_size + o.mem_offset > usable) o.mem_test_size = usable - o.mem_offset;
}

void apply_swap(TEST* t, ProgramOptions& o) {
    if (!o.swap_given) return;
    // The field is two bits wide, so only 0 to 3 fit. quibran_exit does not return, so a bad value
    // never reaches the register.
    if (o.swap_value < 0 || o.swap_value > 3) {
        shell_log_printf(t->cl->var.log, LOG_BOTH, "\nImproper swap value specified!\n");
        quibran_exit(t->cl, 1);
    }
    if (t->cl->debug) std::printf("\nWriting Ap.0 Endian swap %d to SURFACE_CNTL register....\n", o.swap_value);
    const u32 cntl = QRL_regr32(SURFACE_CNTL);
    // The old field is kept shifted down to 0 to 3, and the restore shifts it up again. Swap value
    // 2, for example, is written as 0x200000.
    memory_saved.swap_field = (cntl & APERTURE0_SWAP) >> APERTURE0_SWAP_SHIFT;
    QRL_regw32(SURFACE_CNTL, (cntl & ~APERTURE0_SWAP) | static_cast<u32>(o.swap_value) << APERTURE0_SWAP_SHIFT);
}

void apply_refresh(TEST* t, ProgramOptions& o) {
    if (!o.refresh_given) return;
    if (o.refresh_value < 0 || o.refresh_value > 255) {
        shell_log_printf(t->cl->var.log, LOG_BOTH, "\nImproper refresh rate value specified!\n");
        // With the flag at 0, restore_swap_and_refresh leaves the refresh register alone; at this
        // point no rate has been saved for this mode.
        o.refresh_given = 0;
        quibran_exit(t->cl, 1);
    }
    if (t->cl->debug) std::printf("\nSetting refresh rate to 0x%x....\n", static_cast<unsigned>(o.refresh_value));
    // The rate must be read before the two writes below, since the second one replaces it.
    memory_saved.refresh_rate = QRL_regr32(MEM_REFRESH_CNTL) & REFRESH_RATE;
    // Bit 8 is cleared first and the rate in bits 0 to 7 is written second, each with its own read
    // of the register, so the other bits keep their values.
    write_field(MEM_REFRESH_CNTL, 8, 1, 0, "((value_scratch) >> (0x01)) == 0", 125);
    write_field(MEM_REFRESH_CNTL, 0, 8, static_cast<u32>(o.refresh_value), "((value_scratch) >> (0x08)) == 0", 126);
}

// Both registers are read again and only the saved field is put back, so changes made to their
// other bits during the test survive.
void restore_swap_and_refresh(const ProgramOptions& o) {
    if (o.swap_given)
        QRL_regw32(SURFACE_CNTL,
                   (QRL_regr32(SURFACE_CNTL) & ~APERTURE0_SWAP) | memory_saved.swap_field << APERTURE0_SWAP_SHIFT);
    if (o.refresh_given)
        QRL_regw32(MEM_REFRESH_CNTL, (QRL_regr32(MEM_REFRESH_CNTL) & ~REFRESH_RATE) | memory_saved.refresh_rate);
}

// The memory timing of the board that wants it, whatever its value.
void bluefell_memory_timing() {
    if (std::getenv("BLUEFELL_MODE") != nullptr) QRL_regw32(MEM_CNTL, BLUEFELL_MEMORY_TIMING);
}

// ---------------------------------------------------------------------------
// Byte-swap test (row 2)
// ---------------------------------------------------------------------------
struct SwapSaved {
    u32 agp_location, fb_location, aic_lo, aic_hi;
    Surfaces surfaces;
    u8 surface_cntl_1;
} swap_saved;

// Below 32 MB the frame buffer takes 0 to 32 MB of chip space, the AGP
// window 32 to 36 MB and the PCI GART window 36 to 40 MB; with more memory
// only the AGP start moves up.
void move_memory_map(const QRL_CFG* cfg) {
    if (cfg->mem_size < MEM_32MB) {
        // The low half of a location register is the first 64 KB block of the window and the high
        // half is the last one. 0x1FF0000 therefore covers 0 to 0x1FFFFFF, and 0x23F0200 below
        // covers 0x2000000 to 0x23FFFFF.
        QRL_regw32(MC_FB_LOCATION, 0x1FF0000);
        QRL_regw32(MC_AGP_LOCATION, 0x23F0200);
        QRL_regw32(AIC_LO_ADDR, 0x2400000);
        QRL_regw32(AIC_HI_ADDR, 0x2800000);
    } else {
        // Adding to the low half moves the start by 0xF0 blocks of 64 KB, which is 15 MB, and
        // leaves the end in the high half as it was.
        QRL_regw32(MC_AGP_LOCATION, swap_saved.agp_location + 0xF0);
    }
}

// ---------------------------------------------------------------------------
// 2D tests (rows 4, 5 and 6)
// ---------------------------------------------------------------------------
struct TwoDSaved {
    i16 surface_height;  // 0: no phase 0 since the last phase 1
    i16 line_bytes;
    bool tiling_saved;   // phase 0 of this mode saved the tiling state
    QRL_TILING_STATE tiling;
} two_d_saved;

void wait_idle() { FIFO_waitforidle(); }

// Turns a line length in bytes into pixels and writes it to the library's configuration, the
// test's configuration and the CRTC, which must agree. The CRTC counts in units of 8 pixels: 1408
// bytes at 32 bpp give a pitch of 352 and a register value of 44.
void set_pitch(QRL_CFG* cfg, i16 line_bytes) {
    const i16 pitch = static_cast<i16>(line_bytes * 8 / cfg->depth);
    QRL_cfgptr->pitch = pitch;
    cfg->pitch = pitch;
    QRL_regw32(CRTC_PITCH, static_cast<u32>(pitch / 8));
}

// The line length rounded up to the engine's pitch alignment (256 bytes
// for tiled surfaces, else 64); the screen is cleared when it moved.
void align_pitch(TEST* t) {
    QRL_CFG* cfg = t->cfg;
    const i16 align = t->cl->tile ? 256 : 64;
    // The old length is stored even when nothing needs to move, because phase 1 of the 2D set-up
    // compares the current length with it.
    two_d_saved.line_bytes = QRL_bytes_per_line(cfg->pitch);
    if (two_d_saved.line_bytes % align == 0) return;
    // A line of 1400 bytes becomes 1408 with the 64-byte alignment and 1536 with the 256-byte one.
    set_pitch(cfg, static_cast<i16>((two_d_saved.line_bytes + align - 1) / align * align));
    QRL_fill_visible(0);
}

// ---------------------------------------------------------------------------
// IDCT test (row 7)
// ---------------------------------------------------------------------------
u32 idct_saved_perf;

// ---------------------------------------------------------------------------
// Display tests (rows 18, 19 and 20)
// ---------------------------------------------------------------------------
struct DisplaySaved {
    TEST* test;
    u32 fb_location, agp_location;
    u32 ov0_scale, merge, output, dac, dac2;
    Surfaces surfaces;
    u8 surface_cntl_1, crtc_offset_cntl_1, crtc2_offset_cntl_1;
    u32 lin_trans[12];
} display_saved;

constexpr u32 DAC_BIT_14 = 1u << 14;
// Bit 6 of the register's second byte is the same bit as DAC_BIT_14, reached by a byte access.
constexpr u8 DAC_BYTE1_BIT_6 = 1u << 6;
constexpr u32 OV0_BIT_24 = 1u << 24;

// Looks at the test stored by phase 0 of the display set-up. Before any display test has run the
// pointer is null and only the first CRTC is handled, which lets clear_surfaces be called without
// a test.
bool second_crtc() { return display_saved.test != nullptr && display_saved.test->display->crtc2_cfg != nullptr; }

// The library's configuration and the test's hold the offset separately, so both are written.
void set_surface_offset(QRL_CFG* cfg, u32 offset) {
    QRL_cfgptr->surface_offset = offset;
    cfg->surface_offset = offset;
}

// Twelve consecutive 32-bit registers, starting at DISP_LIN_TRANS_GRPH_A.
void save_lin_trans() {
    for (u32 i = 0; i < 12; ++i) display_saved.lin_trans[i] = QRL_regr32(DISP_LIN_TRANS_GRPH_A + 4 * i);
}
void restore_lin_trans() {
    for (u32 i = 0; i < 12; ++i) QRL_regw32(DISP_LIN_TRANS_GRPH_A + 4 * i, display_saved.lin_trans[i]);
}

}  // namespace

bool pm4_on(const TEST* t) { return t->cl->pm4 != 0 && t->cl->pm4_configured != 0; }

// ---------------------------------------------------------------------------

i16 setup_memory_tests(TEST* t, i16 phase) {
    ProgramOptions& o = setup_options(t);
    clamp_window(o, t->cfg->mem_size);
    if (phase == 0) {
        apply_swap(t, o);
        apply_refresh(t, o);
    } else {
        restore_swap_and_refresh(o);
    }
    // This register is not saved: with the environment variable set, phase 1 writes the same
    // timing again instead of an earlier one.
    bluefell_memory_timing();
    return 1;
}

i16 setup_byte_swap_test(TEST* t, i16 phase) {
    if (phase == 0) {
        // All four location registers are read before move_memory_map changes them; phase 1 has no
        // other source for the old map.
        swap_saved.agp_location = QRL_regr32(MC_AGP_LOCATION);
        swap_saved.fb_location = QRL_regr32(MC_FB_LOCATION);
        swap_saved.aic_lo = QRL_regr32(AIC_LO_ADDR);
        swap_saved.aic_hi = QRL_regr32(AIC_HI_ADDR);
        move_memory_map(QRL_get_cfgptr(0));
        QRL_delay_ms(100);
        // shell_test_begin fills these four, but the set-up does not use them afterwards.
        i16 saved_status = 0, error_flag = 0, status = 0, abort_request = 0;
        shell_test_begin(&saved_status, &error_flag, &status, &abort_request, t);
        // The surfaces are saved after shell_test_begin, so phase 1 brings back the state that
        // call left behind.
        swap_saved.surfaces.save();
        swap_saved.surface_cntl_1 = QRL_regr8(SURFACE_CNTL + 1);
        return 1;
    }
    swap_saved.surfaces.restore();
    // The control byte goes back after the surface bounds, so its old setting takes effect on
    // restored surfaces. Only bits 8 to 15 are written; the swap field in bits 20 and 21 is not
    // touched.
    QRL_regw8(SURFACE_CNTL + 1, swap_saved.surface_cntl_1);
    QRL_regw32(MC_FB_LOCATION, swap_saved.fb_location);
    QRL_regw32(MC_AGP_LOCATION, swap_saved.agp_location);
    QRL_regw32(AIC_LO_ADDR, swap_saved.aic_lo);
    QRL_regw32(AIC_HI_ADDR, swap_saved.aic_hi);
    QRL_delay_ms(100);
    return 1;
}

// Phase 0 waits for the engine to go idle, adjusts height and pitch, and only then restarts the
// engine, through the command processor when pm4_on() says so and by a soft reset otherwise.
// Tiling is set up last. Phase 1 undoes height, pitch and tiling.
i16 setup_2d_tests(TEST* t, i16 phase) {
    QRL_CFG* cfg = t->cfg;
    SHELL_CL* c = t->cl;
    if (phase == 0) {
        wait_idle();
        two_d_saved.surface_height = QRL_cfgptr->surface_height;
        // Rounds the height up to a multiple of 16 lines: 600 becomes 608, while 768 stays as it
        // is.
        const i16 height = static_cast<i16>((cfg->yres + 15) & ~15);
        QRL_cfgptr->surface_height = height;
        cfg->surface_height = height;
        if (!c->fpalign) align_pitch(t);
        if (pm4_on(t))
            pm4_init(static_cast<u32>(t->var->pm4mode), FIFO_get_cfgptr(0)->main_memsize, c->pm4userptr ? 0 : 0x8000000);
        else
            engine_soft_reset();
        QRL_initengine();
        if (static_cast<ProgramOptions*>(t->options)->fsetcrtc) {
            wait_idle();
            QRL_force_crtc(cfg);
        }
        if (static_cast<ProgramOptions*>(t->options)->fsetpal) {
            wait_idle();
            QRL_force_palette(cfg);
        }
        wait_idle();
        if (c->tile && cfg->double_scan == 0) {
            QRL_save_tiling_state(&two_d_saved.tiling);
            two_d_saved.tiling_saved = true;
            QRL_deftile();
            wait_idle();
        }
        return 1;
    }
    wait_idle();
    // A height of 0 means that no phase 0 came before, so there would be nothing to restore. The
    // field is set back to 0 below to keep that meaning for the next mode.
    QRL_assert(two_d_saved.surface_height != 0, "tyres", "TINIT", 295);
    cfg->surface_height = two_d_saved.surface_height;
    QRL_cfgptr->surface_height = two_d_saved.surface_height;
    two_d_saved.surface_height = 0;
    // fpalign is tested first because with it align_pitch did not run, and line_bytes does not
    // belong to this mode.
    if (!c->fpalign && QRL_bytes_per_line(cfg->pitch) != two_d_saved.line_bytes) set_pitch(cfg, two_d_saved.line_bytes);
    // Only what phase 0 of this mode saved goes back: a double-scan mode is
    // not tiled and has nothing of its own to restore.
    if (c->tile && two_d_saved.tiling_saved) {
        two_d_saved.tiling_saved = false;
        QRL_restore_tiling_state(&two_d_saved.tiling);
        wait_idle();
    }
    return 1;
}

i16 setup_idct_test(TEST* t, i16 phase) {
    if (phase == 1) {
        QRL_regw32(RE_PERF_CNTL, idct_saved_perf);
        return 1;
    }
    // Read before shell_test_begin, so phase 1 returns the value from before the test started.
    idct_saved_perf = QRL_regr32(RE_PERF_CNTL);
    i16 saved_status = 0, error_flag = 0, status = 0, abort_request = 0;
    shell_test_begin(&saved_status, &error_flag, &status, &abort_request, t);
    // The IDCT test sends its work as packets whenever the command
    // processor was configured, so it restarts it here.
    if (pm4_on(t))
        pm4_init(static_cast<u32>(t->var->pm4mode), FIFO_get_cfgptr(0)->main_memsize, 0x8000000);
    return 1;
}

// Translation is switched off only after the eight surfaces are zeroed. The second byte of each
// CRTC offset control register is also zeroed, which ends a tiled display set by
// tile_display_surface.
void clear_surfaces() {
    for (u32 n = 0; n < SURFACES; ++n) {
        QRL_regw32(SURFACE0_INFO + n * SURFACE_STRIDE, 0);
        QRL_regw32(SURFACE0_LOWER_BOUND + n * SURFACE_STRIDE, 0);
        QRL_regw32(SURFACE0_UPPER_BOUND + n * SURFACE_STRIDE, 0);
    }
    QRL_regw8(SURFACE_CNTL + 1, 1);  // surface translation off
    QRL_regw8(CRTC_OFFSET_CNTL + 1, 0);
    if (second_crtc()) QRL_regw8(CRTC2_OFFSET_CNTL + 1, 0);
}

void tile_display_surface(QRL_CFG* cfg) {
    if (cfg->depth == 4 || cfg->depth == 24) return;
    // Rounds up to a 4 KB boundary, 0x1234 to 0x2000, and keeps only address bits 12 to 26.
    const u32 offset = (cfg->surface_offset + 0xFFF) & 0x7FFF000;
    set_surface_offset(cfg, offset);
    clear_surfaces();
    const u32 b = static_cast<u32>(cfg->depth / 8);
    // A macro tile is 256 bytes wide and 8 lines high, 2048 bytes in all. The width is counted in
    // tiles and a partial tile is rounded up: 800 pixels at 16 bpp are 6.25 tiles, so w is 7.
    const double units = static_cast<double>(cfg->xres) / static_cast<double>(256 / b);
    u32 w = static_cast<u32>(units);
    if (static_cast<double>(w) < units) ++w;
    // The surface pitch counts 16-byte units, 16 to a tile. For 1024x768 at 32 bpp, w is 16, p is
    // 256, size is 16 * 96 * 2048 = 3 MB, and the pitch below comes back as 1024 pixels.
    const u32 p = w * 16;
    const u32 size = w * static_cast<u32>(cfg->yres / 8) * 2048;
    QRL_regw32(SURFACE0_INFO, p | 0x10000);
    QRL_regw32(SURFACE0_LOWER_BOUND, offset);
    // The upper bound is the last byte inside the surface, hence the minus 1.
    QRL_regw32(SURFACE0_UPPER_BOUND, offset + size - 1);
    const i16 pitch = static_cast<i16>(p * 16 / b);
    QRL_cfgptr->pitch = pitch;
    cfg->pitch = pitch;
    // A 32-bpp PIXFMT_10 mode takes four times the usual value: 512 instead of 128 for a pitch of
    // 1024.
    const u32 crtc_pitch = cfg->depth == 32 && cfg->pixel_format == PIXFMT_10 ? (pitch / 8) * 4 : pitch / 8;
    auto program = [&](u32 offset_reg, u32 pitch_reg, u32 offset_cntl) {
        QRL_regw32(offset_reg, offset);
        QRL_regw32(pitch_reg, crtc_pitch);
        QRL_regw8(offset_cntl, 0);
        QRL_regw8(offset_cntl + 1, 0x80);  // tiled display
    };
    program(CRTC_OFFSET, CRTC_PITCH, CRTC_OFFSET_CNTL);
    // Translation stays off, as clear_surfaces left it, until the bounds and the first CRTC are
    // programmed.
    QRL_regw8(SURFACE_CNTL + 1, 0);  // surface translation on
    if (second_crtc()) program(CRTC2_OFFSET, CRTC2_PITCH, CRTC2_OFFSET_CNTL);
}

i16 setup_display_tests(TEST* t, i16 phase) {
    QRL_CFG* cfg = t->cfg;
    DisplaySaved& s = display_saved;
    const bool big = cfg->mem_size >= MEM_64MB;
    if (phase == 1) {
        s.surfaces.restore();
        QRL_regw8(SURFACE_CNTL + 1, s.surface_cntl_1);
        QRL_regw8(CRTC_OFFSET_CNTL + 1, s.crtc_offset_cntl_1);
        // second_crtc() still looks at the test stored by phase 0, so both phases must belong to
        // the same test.
        if (second_crtc()) QRL_regw8(CRTC2_OFFSET_CNTL + 1, s.crtc2_offset_cntl_1);
        QRL_regw32(DAC_CNTL, s.dac);
        QRL_regw32(DAC_CNTL2, s.dac2);
        QRL_regw32(DISP_MERGE_CNTL, s.merge);
        QRL_regw32(DISP_OUTPUT_CNTL, s.output);
        QRL_regw32(OV0_SCALE_CNTL, s.ov0_scale);
        if (big) {
            QRL_regw32(MC_FB_LOCATION, s.fb_location);
            QRL_regw32(MC_AGP_LOCATION, s.agp_location);
        }
        restore_lin_trans();
        return 1;
    }
    // Must come before the first second_crtc() call below, which would otherwise judge by the
    // previous test.
    s.test = t;
    if (big) {
        s.fb_location = QRL_regr32(MC_FB_LOCATION);
        s.agp_location = QRL_regr32(MC_AGP_LOCATION);
        if (t->cl->agp) {
            // Frame buffer at 0 to 32 MB and AGP window at 32 to 64 MB. Both registers are saved
            // even without AGP, because phase 1 writes them back for any mode with 64 MB or more.
            QRL_regw32(MC_FB_LOCATION, 0x1FF0000);
            QRL_regw32(MC_AGP_LOCATION, 0x3FF0200);
        }
    }
    s.ov0_scale = QRL_regr32(OV0_SCALE_CNTL);
    s.merge = QRL_regr32(DISP_MERGE_CNTL);
    s.output = QRL_regr32(DISP_OUTPUT_CNTL);
    s.dac = QRL_regr32(DAC_CNTL);
    QRL_regw32(DAC_CNTL, s.dac & ~DAC_BIT_14);
    s.dac2 = QRL_regr32(DAC_CNTL2);
    QRL_regw32(DAC_CNTL2, s.dac2 & ~DAC_BIT_14);
    // Surfaces and control bytes are saved before tile_display_surface or clear_surfaces
    // overwrites them.
    s.surfaces.save();
    s.surface_cntl_1 = QRL_regr8(SURFACE_CNTL + 1);
    s.crtc_offset_cntl_1 = QRL_regr8(CRTC_OFFSET_CNTL + 1);
    if (second_crtc()) s.crtc2_offset_cntl_1 = QRL_regr8(CRTC2_OFFSET_CNTL + 1);
    QRL_regw8(DAC_CNTL + 1, static_cast<u8>(QRL_regr8(DAC_CNTL + 1) & ~DAC_BYTE1_BIT_6));
    QRL_regw8(DAC_CNTL2 + 1, static_cast<u8>(QRL_regr8(DAC_CNTL2 + 1) & ~DAC_BYTE1_BIT_6));
    ProgramOptions& o = setup_options(t);
    if (o.display_offset != 0) {
        // Rounds up to a multiple of 8: an offset of 0x1001 becomes 0x1008.
        const u32 offset = (o.display_offset + 7) & ~7u;
        set_surface_offset(cfg, offset);
        QRL_regw32(CRTC_OFFSET, offset);
        if (second_crtc()) QRL_regw32(CRTC2_OFFSET, offset);
    }
    if (t->cl->tile) {
        tile_display_surface(cfg);
        // Keeps the offset actually in use, which tiling may have rounded up to 4 KB, so the
        // option record agrees with the screen and the next display test starts from it.
        o.display_offset = cfg->surface_offset;
    } else {
        clear_surfaces();
    }
    save_lin_trans();
    QRL_regw32(OV0_SCALE_CNTL, QRL_regr32(OV0_SCALE_CNTL) | OV0_BIT_24);
    return 1;
}

// Must not run between the two phases of a mode, since phase 1 would then write zeros to the
// registers as if they had been saved. Zero also stands for "nothing saved" in the 2D height and
// tiling flag, and for "no second CRTC" through the null test pointer.
void quibran_setups_reset_state() {
    memory_saved = {};
    swap_saved = {};
    two_d_saved = {};
    idct_saved_perf = 0;
    display_saved = {};
}
