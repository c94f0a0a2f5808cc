#include "qrl/openmode.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "inc/crtc_timing.h"
#include "platform/platform.h"
#include "qrl/cfg.h"
#include "qrl/clock.h"
#include "qrl/debug.h"
#include "qrl/pixel.h"
#include "qrl/regaccess.h"
#include "qrl/rom.h"

using namespace qrl_reg;

QRL_PALETTE_ENTRY qrl_saved_palette[QRL_PALETTE_ENTRIES];

namespace {
i16 diag_modeset = 0;
}  // namespace

void openmode_reset_state() {
    diag_modeset = 0;
    for (QRL_PALETTE_ENTRY& e : qrl_saved_palette) e = QRL_PALETTE_ENTRY{};
}

namespace {

constexpr CRTC_TIMING diag_row(u16 mode, u16 kind, u8 ht, u8 hd, u8 hs, u8 hw, u16 vt, u16 vd, u16 vs, u16 vw,
                               u16 clock) {
    return CRTC_TIMING{mode, 128, kind, ht, hd, hs, hw, vt, vd, vs, vw, clock, {}};
}

// Known timings of the diagnostic mode set.
constexpr CRTC_TIMING DIAG_TIMINGS[] = {
    diag_row(0xE1, 0, 111, 79, 85, 0x0B, 435, 399, 409, 0x82, 2740),
    diag_row(0xE2, 1, 54, 39, 42, 0x05, 435, 399, 408, 0x82, 1350),
    diag_row(0xE3, 1, 55, 39, 42, 0x06, 524, 479, 494, 0x82, 1420),
    diag_row(0xE4, 0, 83, 63, 66, 0x0A, 448, 383, 412, 0x82, 2116),
    diag_row(0xE5, 1, 95, 49, 73, 0x0A, 640, 599, 608, 0x83, 3700),
    diag_row(0x12, 0, 99, 79, 82, 0x8C, 524, 479, 490, 0x82, 2518),
    diag_row(0x6A, 0, 131, 99, 104, 0x10, 627, 599, 600, 0x04, 3991),
    diag_row(0x55, 0, 167, 127, 133, 0x08, 799, 767, 768, 0x04, 6500),
    diag_row(0x83, 0, 214, 159, 169, 0x0E, 1066, 1023, 1024, 0x05, 11000),
    diag_row(0x84, 0, 255, 199, 203, 0x94, 1269, 1199, 1209, 0x88, 15600),
};

// BIOS modes by resolution while a TV or flat-panel output is active.
struct TvMode {
    u16 xres, yres, mode, zero;
};
constexpr TvMode TV_MODES[] = {
    {320, 200, 0xE2, 0},   {320, 240, 0xE3, 0},   {400, 300, 0xE5, 0},   {512, 384, 0xE4, 0},
    {640, 400, 0xE1, 0},   {640, 480, 0x12, 0},   {800, 600, 0x6A, 0},   {1024, 768, 0x55, 0},
    {1152, 864, 0x82, 0},  {1280, 1024, 0x83, 0}, {1600, 1200, 0x84, 0}, {640, 350, 0xE6, 0},
    {720, 480, 0xE7, 0},   {720, 576, 0xE9, 0},   {848, 480, 0xE8, 0},   {1400, 1050, 0x85, 0},
    {1280, 960, 0x86, 0},  {1152, 768, 0x87, 0},  {1024, 480, 0x88, 0},  {1280, 600, 0x89, 0},
    {0, 0, 0, 0},
};

bool faster_openmode() { return std::getenv("FASTER_OPENMODE") != nullptr; }

// CRTC pixel-width code of a bpp and pixel format; 0 for an unsupported bpp.
u16 pixel_width_code(i16 bpp, i16 format) {
    switch (bpp) {
        case 4: return 1;
        case 8: return 2;
        case 15: return 3;
        case 16: return format == PIXFMT_88 ? 8 : format == PIXFMT_4444 ? 7 : 4;
        case 24: return 5;
        case 32: return 6;
        default: return 0;
    }
}

// Depth and pixel format recorded for a bpp and the format asked for.
void recorded_format(i16 bpp, i16 format, i16* depth, i16* recorded) {
    *depth = bpp == 15 ? 16 : bpp;
    switch (bpp) {
        case 15: *recorded = PIXFMT_555; break;
        case 16: *recorded = (format == PIXFMT_88 || format == PIXFMT_4444) ? format : PIXFMT_565; break;
        case 32: *recorded = (format == PIXFMT_10 || format == PIXFMT_11) ? format : PIXFMT_DEFAULT; break;
        default: *recorded = PIXFMT_DEFAULT; break;
    }
}

u32 line_bytes(i16 depth, i32 pitch) {
    if (pitch <= 0) return 0;
    return depth == 4 ? static_cast<u32>(pitch / 2) : static_cast<u32>(pitch) * static_cast<u32>(depth / 8);
}

bool dualcrtc_state2() { return QRL_cfgptr->dualcrtc && QRL_cfgptr->dualcrtc->target_crtc == 2; }

// A surface that the frame-buffer mapping does not hold is not set: the
// operator is told why, on screen and in the log.
void report_unmapped_surface(i16 xres, i16 yres, i16 bpp, u64 surface_end) {
    if (!qrl_hooks.log_print) return;
    char text[160];
    std::snprintf(text, sizeof text,
                  "Mode %dx%dx%d not set: its surface ends at %08llX, past the %08X bytes of the mapped frame "
                  "buffer.\n",
                  xres, yres, bpp, static_cast<unsigned long long>(surface_end),
                  static_cast<unsigned>(QRL_fb_mapped_bytes()));
    qrl_hooks.log_print(text);
}

// The palette and DAC width before the first mode set after a close; a
// palette saved and not yet given back is never saved over.
void save_palette_once(bool faster) {
    QRL_CFG* cfg = QRL_cfgptr;
    if (cfg->dac_saved != 0) return;
    if (!faster) QRL_save_palette(qrl_saved_palette);
    cfg->dac_saved = 1;
    cfg->saved_dac8 = QRL_get_dac8();
}
}  // namespace

void openmode_set_diag_modeset(i16 flag) { diag_modeset = flag; }
i16 openmode_get_diag_modeset() { return diag_modeset; }

const CRTC_TIMING* openmode_diag_timing(i16 mode) {
    for (const CRTC_TIMING& t : DIAG_TIMINGS)
        if (t.bios_mode == static_cast<u16>(mode)) return &t;
    return nullptr;
}

i16 openmode_tv_mode(i16 xres, i16 yres) {
    for (int i = 0; i < 4096 && TV_MODES[i].xres; ++i)
        if (TV_MODES[i].xres == static_cast<u16>(xres) && TV_MODES[i].yres == static_cast<u16>(yres))
            return static_cast<i16>(TV_MODES[i].mode);
    return 0;
}

namespace {

// One call of QRL_openmode: the request as the caller gave it, and what the
// steps work out from it on the way.
struct OpenModeCall {
    i16 xres, yres, bpp, pixel_format, pitch;
    u32 surface_offset, flags;
    i16 mode;
    const CRTC_TIMING* timing;
    u32 pointer;
    i16 di_value;

    u16 code = 0;  // the CRTC's pixel-width code
    i16 depth = 0, format = 0, surface_height = 0;
    i16 real_pitch = 0, alignment = 0;
    i16 mode_used = 0;
    bool fmt_10_11 = false;
};

// The register and memory apertures are open; OPENMODE_OK or the reason.
i16 check_apertures(const QRL_CFG* cfg) {
    if (cfg->reg_mapping == 0 || cfg->reg_pointer == 0) return OPENMODE_NO_REG_APER;
    if (cfg->mem_mapping == 0 || (cfg->reg_aper_used == 0 && cfg->mem_aper_used == 0)) return OPENMODE_NO_MEM_APER;
    return OPENMODE_OK;
}

// Sizes that are positive, a surface that video memory can hold and a depth
// the CRTC knows; the depth and format to record follow from them.
bool check_arguments(OpenModeCall& m, const QRL_CFG* cfg) {
    if (m.xres <= 0 || m.yres <= 0 || m.pitch <= 0 || m.mode <= 0) return false;
    if (static_cast<u64>(m.xres) * static_cast<u64>(m.yres) * static_cast<u64>((m.bpp + 7) / 8) > cfg->mem_size)
        return false;
    m.code = pixel_width_code(m.bpp, m.pixel_format);
    if (m.code == 0) return false;
    recorded_format(m.bpp, m.pixel_format, &m.depth, &m.format);
    m.surface_height = (m.flags & OPENMODE_HEIGHT_32) ? static_cast<i16>((m.yres + 31) & ~31) : m.yres;
    return true;
}

// The surface as it will be laid out (the pitch after the pitch computation,
// from the surface offset) is drawn through the memory aperture: it may lie
// past video memory, in the AGP region the aperture reaches, but not past
// the mapping.
bool surface_fits_mapping(OpenModeCall& m) {
    QRL_calc_pitch_at_depth(m.pitch, m.depth, m.flags, m.depth, &m.real_pitch, &m.alignment);
    const u64 surface_end =
        static_cast<u64>(m.surface_offset) + static_cast<u64>(m.surface_height) * line_bytes(m.depth, m.real_pitch);
    if (surface_end <= QRL_fb_mapped_bytes()) return true;
    report_unmapped_surface(m.xres, m.yres, m.bpp, surface_end);
    return false;
}

// The diagnostic mode set: the caller's timing or a known one programs the
// pixel clock; a mode without one is set by the video BIOS.
bool set_diag_timing(OpenModeCall& m, const QRL_CFG* cfg) {
    if (!m.timing) {
        const CRTC_TIMING* row = openmode_diag_timing(m.mode);
        if (row) m.timing = row;
    }
    if (m.timing) {
        if (QRL_set_pixel_clock(m.timing, static_cast<i16>(m.code)) == QRL_TV_FAILED) return false;
        m.mode_used = OPENMODE_TIMING_MODE;
        return true;
    }
    return rom_services.set_mode(cfg->rom_instance, static_cast<u16>(m.di_value), static_cast<u16>(m.mode), m.code,
                                 nullptr, m.pointer) == 1;
}

// The video BIOS sets the mode; while a TV or flat-panel output is routed,
// the BIOS mode of the resolution replaces the caller's mode and timing.
bool set_bios_mode(OpenModeCall& m, const QRL_CFG* cfg) {
    if (qrl_hooks.tv_or_panel_routed && qrl_hooks.tv_or_panel_routed()) {
        const i16 tv_mode = openmode_tv_mode(m.xres, m.yres);
        if (tv_mode) {
            m.mode = tv_mode;
            m.timing = nullptr;
        }
    }
    if (rom_services.set_mode(cfg->rom_instance, static_cast<u16>(m.di_value), static_cast<u16>(m.mode), m.code,
                              m.timing, m.pointer) != 1)
        return false;
    m.mode_used = m.timing ? OPENMODE_TIMING_MODE : m.mode;
    return true;
}

bool set_timing(OpenModeCall& m, const QRL_CFG* cfg) {
    m.mode_used = m.mode;
    if (m.flags & OPENMODE_NO_TIMING) return true;
    return diag_modeset ? set_diag_timing(m, cfg) : set_bios_mode(m, cfg);
}

// The open mode's record; the 10- and 11-bit formats also set the CRTC's
// pixel format, and on Ostra the pitch in their units.
void record_mode(OpenModeCall& m, QRL_CFG* cfg) {
    cfg->mode_open = 1;
    cfg->clear_word = 0;
    cfg->mode_number = m.mode_used;
    cfg->xres = m.xres;
    cfg->yres = m.yres;
    cfg->surface_height = m.surface_height;
    cfg->depth = m.depth;
    cfg->pixel_format = m.format;
    m.fmt_10_11 = m.depth == 32 && (m.format == PIXFMT_10 || m.format == PIXFMT_11);
    if (m.fmt_10_11) {
        const u8 b = QRL_regr8(CRTC_GEN_CNTL + 1);
        QRL_regw8(CRTC_GEN_CNTL + 1, static_cast<u8>((b & 0xE0) | (m.format == PIXFMT_10 ? 0x09 : 0x19)));
        if (QRL_cap(is_ostra)) QRL_regw16(CRTC_PITCH, static_cast<u16>((QRL_regr16(CRTC_PITCH) & 0x3FF) << 2));
    }
    cfg->pitch = m.pitch;
    cfg->surface_offset = m.surface_offset;
    cfg->mode_flags = static_cast<i16>(m.flags & 0xFFFF);
}

// Planar modes read the DAC through its 6-bit path.
void set_planar_dac(const OpenModeCall& m) {
    if (m.depth != 4) return;
    const u32 value_scratch = 0;
    QRL_assert((value_scratch >> 0x01) == 0, "((value_scratch) >> (0x01)) == 0", "openmode", 508);
    QRL_regw32(DAC_CNTL, (QRL_regr32(DAC_CNTL) & ~(1u << 9)) | value_scratch << 9);
}

// The pitch the engine needs; when it differs from the caller's, the CRTC's
// pitch is set to it.
void adjust_pitch(OpenModeCall& m, QRL_CFG* cfg) {
    cfg->pitch_adjusted = 0;
    cfg->pitch_alignment = 0;
    QRL_calc_pitch(m.pitch, m.depth, m.flags, &m.real_pitch, &m.alignment);
    if (m.real_pitch == cfg->pitch) return;
    cfg->pitch = m.real_pitch;
    cfg->pitch_adjusted = 1;
    cfg->pitch_alignment = m.alignment;
    m.flags |= OPENMODE_SET_PITCH;
}

// What the CRTC displays, as the mode set left it.
void record_display_size(QRL_CFG* cfg) {
    cfg->disp_width = static_cast<i16>((QRL_regr32(CRTC_H_TOTAL_DISP) >> 16) * 8 + 8);
    cfg->disp_height = static_cast<i16>((QRL_regr32(CRTC_V_TOTAL_DISP) >> 16) + 1);
    cfg->double_scan = static_cast<i16>(QRL_regr32(CRTC_GEN_CNTL) & 1);
}

// Pitch and offset when asked for, and the VGA pages reset.
void set_pitch_offset_and_pages(const OpenModeCall& m, const QRL_CFG* cfg) {
    if (m.flags & OPENMODE_SET_PITCH) {
        u32 p = static_cast<u32>(static_cast<u16>(cfg->pitch)) / 8;
        if (QRL_cap(is_ostra) && m.fmt_10_11) p *= 4;
        QRL_regw32(CRTC_PITCH, p);
    }
    if (m.flags & OPENMODE_SET_OFFSET) QRL_regw32(CRTC_OFFSET, m.surface_offset);
    QRL_regw32(MEM_VGA_WP_SEL, 0x10000);
    QRL_regw32(MEM_VGA_RP_SEL, 0x10000);
}

void clear_visible(const OpenModeCall& m, bool faster) {
    if (!(m.flags & OPENMODE_NO_CLEAR) && !faster) QRL_fill_visible(0);
}

// Palette and DAC: the default palette for indexed modes, none for the 10-bit
// formats, a grey ramp when asked; the palette before the first is kept.
void set_palette(const OpenModeCall& m, bool faster) {
    if (m.flags & OPENMODE_KEEP_PALETTE) return;
    if (m.depth == 4 || m.depth == 8 || m.format == PIXFMT_88) {
        save_palette_once(faster);
        if (!(m.flags & OPENMODE_KEEP_DAC)) QRL_set_dac8((m.flags & OPENMODE_DAC6) ? 0 : 1);
        if (dualcrtc_state2())
            QRL_default_palette2();
        else
            QRL_default_palette();
    } else if (m.fmt_10_11) {
        // the 10-bit formats need no palette
    } else if (m.flags & OPENMODE_GREY_RAMP) {
        save_palette_once(faster);
        if (!(m.flags & OPENMODE_KEEP_DAC)) QRL_set_dac8(1);
        if (dualcrtc_state2())
            QRL_grey_palette2();
        else
            QRL_grey_palette();
    }
}

// Lines that fit in video memory from the surface offset.
void record_lines_in_memory(const OpenModeCall& m, QRL_CFG* cfg) {
    const u32 bpl = line_bytes(m.depth, cfg->pitch);
    cfg->max_lines = m.surface_offset < cfg->mem_size && bpl ? (cfg->mem_size - m.surface_offset) / bpl : 0;
    cfg->end_offset = QRL_pixel_address(0, static_cast<i32>(cfg->max_lines));
}

// The cursor colours of the first mode set, given back at the close.
void save_cursor_colors_once(QRL_CFG* cfg) {
    if (cfg->cursor_colors_saved != 0) return;
    cfg->cursor_colors_saved = 1;
    QRL_save_cursor_colors();
}

}  // namespace

i16 QRL_openmode(i16 xres, i16 yres, i16 bpp, i16 pixel_format, i16 pitch, u32 surface_offset, u32 flags,
                 i16 mode, const CRTC_TIMING* timing, u32 pointer, i16 di_value) {
    if (flags & OPENMODE_CLOSE) return QRL_closemode_worker(mode);
    QRL_CFG* cfg = QRL_cfgptr;
    OpenModeCall m{xres, yres, bpp, pixel_format, pitch, surface_offset & ~7u, flags, mode, timing, pointer, di_value};

    // Nothing is written before the apertures, the arguments and the surface pass.
    const i16 apertures = check_apertures(cfg);
    if (apertures != OPENMODE_OK) return apertures;
    if (!check_arguments(m, cfg) || !surface_fits_mapping(m)) return OPENMODE_FAILED;
    if (!set_timing(m, cfg)) return OPENMODE_FAILED;

    record_mode(m, cfg);
    set_planar_dac(m);
    adjust_pitch(m, cfg);
    record_display_size(cfg);
    set_pitch_offset_and_pages(m, cfg);
    const bool faster = faster_openmode();
    clear_visible(m, faster);
    set_palette(m, faster);
    record_lines_in_memory(m, cfg);
    save_cursor_colors_once(cfg);
    return OPENMODE_OK;
}

i16 QRL_closemode() { return QRL_openmode(0, 0, 0, 0, 0, 0, OPENMODE_CLOSE, 0, nullptr, 0xFFFFFFFFu, 0); }

i16 QRL_closemode_worker(i16 keep) {
    QRL_CFG* cfg = QRL_cfgptr;
    if (cfg->dac_saved == 1) {
        QRL_set_dac8(cfg->saved_dac8);
        if (!keep && !faster_openmode()) QRL_load_palette(qrl_saved_palette);
        cfg->dac_saved = 0;
    }
    if (cfg->mode_open == 1) {
        if (cfg->cursor_colors_saved == 1) QRL_restore_cursor_colors();
        cfg->mode_open = 0;
    }
    if (!keep) QRL_restore_text_mode();
    cfg->xres = cfg->yres = cfg->depth = cfg->pixel_format = cfg->pitch = 0;
    cfg->mode_number = cfg->mode_flags = 0;
    cfg->disp_width = cfg->disp_height = 0;
    cfg->max_lines = cfg->end_offset = 0;
    cfg->double_scan = cfg->pitch_adjusted = cfg->pitch_alignment = 0;
    cfg->surface_height = 0;
    return 1;
}

void QRL_restore_text_mode() {
    REGS r{};
    if (QRL_cfgptr->saved_text_mode == 7) {
        r.w.ax = 0x0003;
        int386(0x10, &r, &r);
    }
    if (qrl_hooks.restore_text_mode) {
        qrl_hooks.restore_text_mode();
        return;
    }
    r = REGS{};
    r.h.al = static_cast<u8>(QRL_cfgptr->saved_text_mode ? QRL_cfgptr->saved_text_mode : 3);
    int386(0x10, &r, &r);
}
