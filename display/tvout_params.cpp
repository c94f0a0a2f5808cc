// The 48 TV-out parameter sets and their nine FIFO tables, made by one model.
//
// The timing of a set.  A mode is `width` x `lines`; the 320- and 400-wide
// modes are double-scanned, so the CRTC shows `shown` = 2 x lines lines
// (else lines).  The CRTC line is `line` pixels long and the frame `vtotal`
// lines:
//     NTSC: line = width x 5/4 + 3,    vtotal = max(525, shown x 5/4)
//     PAL:  line = width x 13/10 + 1,  vtotal = max(625, shown x 13/10)
// (fractions rounded to the nearest).  The CRTC counts the line in
// characters of 8 pixels: its total is line / 8 characters and HTOTAL_CNTL
// gives the rest, line mod 8; the encoder's horizontal total is line - 1.
// Group a's NTSC 720x576 and 1024x768 run the PAL timing on the CRTC side
// (CRTC and pixel-PLL values), as their PAL sets do.
//     horizontal sync: start at width + 24 (group b), width + 8 (group a),
//                      width (group a, double-scanned); 3 x width / 160
//                      characters wide, negative;
//     vertical sync:   start at shown + 32 (shown + 64 double-scanned);
//                      6 lines from 600 shown lines up, else 2; negative
//                      unless double-scanned.
// The pixel clock is line x vtotal x the field rate (60000/1001 Hz NTSC,
// 50 Hz PAL), twice that for group a (four times double-scanned), whose
// encoder samples the CRTC at a multiple of its clock.  The pixel PLL runs
// from a 27 MHz crystal: the first post divider of 3, 6, 2, 12, 1, 4, 8, 16
// that puts the VCO between 125 and 350 MHz, then the reference divider
// 1-127 and feedback divider 1-2047 nearest to the clock (the smaller
// reference divider on a tie).  Group b's PPLL_REF_DIV also carries, in bits
// 16-31, four times the reference divider of the NTSC set of its mode.
//
// The stated sets.  Six sets are known in full (a NTSC 320x200 and 640x480,
// a PAL 640x480, b NTSC 640x480 and 1024x768, b PAL 640x480); where their
// timing differs from the formulas, ANCHORS below gives theirs.
//
// The other fields.  Every set of a group holds the group's constant fields
// (CONSTANT_A / CONSTANT_B); each other field depends on the mode, the
// standard or the timing as fill_common, fill_external and fill_internal
// say, so that none of them is the same in every set of its group.
//
// The FIFO tables.  The encoder's FIFO memory holds its line microcode; we
// have no microcode, so the working entries of a table are a pseudo-random
// fill of its own (never 0, never 0FFFFFFFh).  Nine tables:
//   group a, by standard, 320x200-800x600 and 848x480/1024x768: 0 below
//     entry 200 (212 for the two wide modes), working entries up to 423,
//     0FFFFFFFh in the last 88 entries;
//   group b NTSC: a sparse table for 320x200, 320x240, 400x300, 512x384,
//     640x400, 640x480, 800x600 and 1024x768 (0 up to entry 400, then 16
//     working words every 8 entries down from 508 with the end words), and
//     tables working from entry 200 (640x350 and 720x576), 180 (720x480)
//     and 212 (848x480); the last three entries of each are the NTSC end
//     words;
//   group b PAL: one sparse table for all twelve modes, 17 words, ending
//     with the PAL end words.
#include "display/tvout_params.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace {

// ---------------------------------------------------------------------------
// Sets and modes.

struct Mode {
    u16 width, lines;
};
constexpr Mode MODES[TVOUT_MODE_COUNT] = {{320, 200}, {320, 240}, {400, 300}, {512, 384}, {640, 350},  {640, 400},
                                          {640, 480}, {720, 480}, {720, 576}, {800, 600}, {848, 480}, {1024, 768}};

constexpr std::array<TvoutParamSet, TVOUT_PARAM_SET_COUNT> make_sets() {
    std::array<TvoutParamSet, TVOUT_PARAM_SET_COUNT> sets{};
    int n = 0;
    for (TvoutStandard s : {TVOUT_NTSC, TVOUT_PAL})
        for (TvoutGroup g : {TVOUT_GROUP_A, TVOUT_GROUP_B})
            for (const Mode& m : MODES) sets[static_cast<size_t>(n++)] = {g, s, m.width, m.lines};
    return sets;
}

// How a mode's lines pick among the sets of its width.
enum class Lines { Any, Exact, Half };
struct Selection {
    u16 width;
    Lines rule;
    u16 lines;  // the set's own lines
};
constexpr Selection SELECTION[] = {
    {320, Lines::Half, 200}, {320, Lines::Half, 240},  {400, Lines::Any, 300},   {512, Lines::Any, 384},
    {640, Lines::Exact, 350}, {640, Lines::Exact, 400}, {640, Lines::Exact, 480}, {720, Lines::Exact, 480},
    {720, Lines::Exact, 576}, {800, Lines::Any, 600},   {848, Lines::Any, 480},   {1024, Lines::Any, 768},
};

bool double_scanned(const TvoutParamSet& s) { return s.width <= 400; }
bool wide(const TvoutParamSet& s) { return s.width >= 848; }
bool group_a(const TvoutParamSet& s) { return s.group == TVOUT_GROUP_A; }
bool pal(const TvoutParamSet& s) { return s.standard == TVOUT_PAL; }
u32 shown_lines(const TvoutParamSet& s) { return s.lines * (double_scanned(s) ? 2u : 1u); }

// ---------------------------------------------------------------------------
// Timing.

struct Standard {
    double field_rate;
    u32 frame_lines;
    u32 v_num, v_den;           // vtotal / shown lines
    u32 h_num, h_den, h_extra;  // line / width, plus pixels
    u32 ftotal;                 // the encoder's frame total
};
constexpr Standard STANDARDS[2] = {
    {60000.0 / 1001.0, 525, 5, 4, 5, 4, 3, 1},
    {50.0, 625, 13, 10, 13, 10, 1, 3},
};

// The stated sets' timing where the formulas give another (0: the formula's).
struct Anchor {
    TvoutParamSet set;
    u16 line, vtotal, hsync_start, hsync_chars, ref_div, fb_div;
};
constexpr Anchor ANCHORS[] = {
    {{TVOUT_GROUP_A, TVOUT_NTSC, 320, 200}, 407, 0, 0, 0, 0, 0},
    {{TVOUT_GROUP_A, TVOUT_PAL, 640, 480}, 797, 623, 0, 0, 0, 0},
    {{TVOUT_GROUP_B, TVOUT_PAL, 640, 480}, 0, 624, 0, 0, 98, 566},
    {{TVOUT_GROUP_B, TVOUT_NTSC, 1024, 768}, 1274, 959, 1040, 17, 0, 0},
};

constexpr double CRYSTAL_HZ = 27000000.0;
constexpr double VCO_MIN = 125000000.0, VCO_MAX = 350000000.0;
// Post dividers by code (bits 16-18 of the divider register), and the
// order the codes are tried in: 3, 6, 2, 12, 1, 4, 8, 16.
constexpr u32 POST_DIVIDER[8] = {1, 2, 4, 8, 3, 16, 6, 12};
constexpr u32 POST_CODE_ORDER[8] = {4, 6, 1, 7, 0, 2, 3, 5};
constexpr u32 REF_DIVIDER_MAX = 127, FB_DIVIDER_MAX = 2047;

struct Timing {
    u32 line, vtotal;
    u32 hsync_start, hsync_chars, vsync_start, vsync_lines;
    u32 ref_div, fb_div, post_code;
};

u32 rounded(u32 value, u32 num, u32 den) { return (value * num + den / 2) / den; }

const Anchor* anchor_of(const TvoutParamSet& s) {
    for (const Anchor& a : ANCHORS)
        if (a.set.group == s.group && a.set.standard == s.standard && a.set.width == s.width && a.set.lines == s.lines)
            return &a;
    return nullptr;
}

// The pixel-PLL dividers nearest to a clock.
void pll_dividers(double clock, Timing* t) {
    double vco = 0.0;
    t->post_code = POST_CODE_ORDER[0];
    for (u32 code : POST_CODE_ORDER) {
        vco = clock * POST_DIVIDER[code];
        t->post_code = code;
        if (vco >= VCO_MIN && vco <= VCO_MAX) break;
    }
    double best = -1.0;
    for (u32 r = 1; r <= REF_DIVIDER_MAX; ++r) {
        const long long f = std::llround(vco * r / CRYSTAL_HZ);
        if (f < 1 || f > FB_DIVIDER_MAX) continue;
        const double error = std::fabs(CRYSTAL_HZ * static_cast<double>(f) / r - vco);
        if (best < 0.0 || error < best) {
            best = error;
            t->ref_div = r;
            t->fb_div = static_cast<u32>(f);
        }
    }
}

Timing timing_of(const TvoutParamSet& s) {
    // Group a's NTSC 720x576 and 1024x768 drive the CRTC as their PAL sets do.
    const bool pal_timing =
        pal(s) || (group_a(s) && ((s.width == 720 && s.lines == 576) || (s.width == 1024 && s.lines == 768)));
    const Standard& st = STANDARDS[pal_timing ? 1 : 0];
    const bool ds = double_scanned(s);
    const u32 shown = shown_lines(s);
    Timing t{};
    t.line = rounded(s.width, st.h_num, st.h_den) + st.h_extra;
    t.vtotal = std::max(st.frame_lines, rounded(shown, st.v_num, st.v_den));
    t.hsync_start = s.width + (group_a(s) ? (ds ? 0 : 8) : 24);
    t.hsync_chars = rounded(s.width, 3, 160);
    t.vsync_start = shown + (ds ? 64 : 32);
    t.vsync_lines = shown >= 600 ? 6 : 2;
    const Anchor* a = anchor_of(s);
    if (a && a->line) t.line = a->line;
    if (a && a->vtotal) t.vtotal = a->vtotal;
    if (a && a->hsync_start) t.hsync_start = a->hsync_start;
    if (a && a->hsync_chars) t.hsync_chars = a->hsync_chars;
    const double clock = t.line * t.vtotal * st.field_rate * (group_a(s) ? (ds ? 4 : 2) : 1);
    pll_dividers(clock, &t);
    if (a && a->ref_div) t.ref_div = a->ref_div, t.fb_div = a->fb_div;
    return t;
}

// ---------------------------------------------------------------------------
// The encoders' values by standard.  Group a holds most of them constant (the
// NTSC column in both standards); group b takes its standard's column.

struct EncoderValues {
    u32 pll_cntl_a, pll_cntl_b;
    u32 modulator_cntl1, modulator_cntl2, dac_cntl, clock_sel_cntl, frame_lock_cntl;
    u32 gain_limit, linear_gain, y_fall, upsamp_and_gain;
    u32 mv_mode, mv_stripe, mv_level, mv_level2, vbi_dto, vbi_level;
    u32 pll_fine, pll_cntl1;
};
constexpr EncoderValues ENCODER[2] = {
    {0x0500AF16, 0x0500AF16, 0x0C5A0B46, 0x0000010E, 0x07080002, 0x33, 0x0F, 0x017F05FF, 0x01000100, 0x80030400,
     5, 0x1C, 0x3FF, 0x3F7F382D, 0xB7CF, 0x155C1802, 0x010F593F, 0x15000000, 0xACACAC7E},
    {0x0301D34F, 0x03209C71, 0x0D6C0B9A, 0x00000114, 0x07080102, 0x3B, 0x1F, 0x016F05EF, 0x00F000F0, 0x80030380,
     4, 0x18, 0x3F7, 0x3F7F3A2D, 0xB7DF, 0x14F41802, 0x010F593A, 0x14000000, 0xACACAC74},
};
const EncoderValues& ntsc_values() { return ENCODER[TVOUT_NTSC]; }

// The external encoder's up-sampling filter: five phases of three taps, in
// 1/512, each phase summing to 512.
constexpr u32 UPSAMPLING[15] = {0x100, 0x100, 0x000, 0x0CD, 0x100, 0x033, 0x09A, 0x100,
                                0x066, 0x066, 0x100, 0x09A, 0x033, 0x100, 0x0CD};

// ---------------------------------------------------------------------------
// FIFO tables.

struct FifoShape {
    u32 seed;
    u32 first;        // first working entry of a dense table
    u32 sparse;       // non-zero words of a sparse table (0: dense)
    bool tail;        // 0FFFFFFFh in the last 88 entries (group a)
    const u32* end;   // the three end words, or null
};
constexpr u32 TAIL_WORD = 0x0FFFFFFF;
constexpr u32 TAIL_FROM = TVO_FIFO_SIZE - 88;
constexpr u32 SPARSE_STEP = 8;
constexpr u32 NTSC_END[3] = {0x0A9ACA36, 0x0098CA24, 0x0001C03F};
constexpr u32 PAL_END[3] = {0x0A9DCA95, 0x009F0A31, 0x0001C058};
constexpr u32 END_FROM = TVO_FIFO_SIZE - 3;

enum FifoTableIndex {
    FIFO_A_NTSC, FIFO_A_NTSC_WIDE, FIFO_A_PAL, FIFO_A_PAL_WIDE,
    FIFO_B_NTSC, FIFO_B_NTSC_350_576, FIFO_B_NTSC_720X480, FIFO_B_NTSC_848X480, FIFO_B_PAL,
    FIFO_TABLE_COUNT
};
constexpr FifoShape FIFO_SHAPES[FIFO_TABLE_COUNT] = {
    {1, 200, 0, true, nullptr},  {2, 212, 0, true, nullptr},  {3, 200, 0, true, nullptr},
    {4, 212, 0, true, nullptr},  {5, 0, 16, false, NTSC_END}, {6, 200, 0, false, NTSC_END},
    {7, 180, 0, false, NTSC_END}, {8, 212, 0, false, NTSC_END}, {9, 0, 17, false, PAL_END},
};

// A working word: never 0, never the tail word.
constexpr u32 working_word(u32 seed, u32 i) {
    u32 x = (i + 1) * 0x9E3779B1u ^ seed * 0x85EBCA77u;
    x ^= x >> 15;
    x *= 0x2C1B3C6Du;
    x ^= x >> 12;
    return 1 + x % (TAIL_WORD - 1);
}

using FifoTable = std::array<u32, TVO_FIFO_SIZE>;
constexpr FifoTable make_fifo(const FifoShape& f) {
    FifoTable t{};
    const u32 work_end = f.tail ? TAIL_FROM : f.end ? END_FROM : TVO_FIFO_SIZE;
    if (f.sparse) {
        for (u32 k = 0; k + 3 < f.sparse; ++k) {
            const u32 i = END_FROM - 1 - SPARSE_STEP * k;
            t[i] = working_word(f.seed, i);
        }
    } else {
        for (u32 i = f.first; i < work_end; ++i) t[i] = working_word(f.seed, i);
    }
    if (f.tail)
        for (u32 i = TAIL_FROM; i < TVO_FIFO_SIZE; ++i) t[i] = TAIL_WORD;
    if (f.end)
        for (u32 k = 0; k < 3; ++k) t[END_FROM + k] = f.end[k];
    return t;
}
constexpr std::array<FifoTable, FIFO_TABLE_COUNT> make_fifos() {
    std::array<FifoTable, FIFO_TABLE_COUNT> all{};
    for (int i = 0; i < FIFO_TABLE_COUNT; ++i) all[static_cast<size_t>(i)] = make_fifo(FIFO_SHAPES[i]);
    return all;
}
constexpr std::array<FifoTable, FIFO_TABLE_COUNT> FIFO_TABLES = make_fifos();

const FifoTable& fifo_of(const TvoutParamSet& s) {
    int table = 0;
    if (group_a(s)) {
        table = (pal(s) ? FIFO_A_PAL : FIFO_A_NTSC) + (wide(s) ? 1 : 0);
    } else if (pal(s)) {
        table = FIFO_B_PAL;
    } else if ((s.width == 640 && s.lines == 350) || (s.width == 720 && s.lines == 576)) {
        table = FIFO_B_NTSC_350_576;
    } else if (s.width == 720 && s.lines == 480) {
        table = FIFO_B_NTSC_720X480;
    } else if (s.width == 848) {
        table = FIFO_B_NTSC_848X480;
    } else {
        table = FIFO_B_NTSC;
    }
    return FIFO_TABLES[static_cast<size_t>(table)];
}

// ---------------------------------------------------------------------------
// The fields.

// Fields from ppll_cntl to lvds_pll_cntl, which both groups write.
void fill_common(const TvoutParamSet& s, const Timing& t, CRTC_PARAMETERS* p) {
    const bool ds = double_scanned(s);
    const u32 shown = shown_lines(s);
    p->ppll_cntl = ds ? 0xA400 : 0xBC00;
    p->ppll_ref_div = t.ref_div;
    if (!group_a(s)) p->ppll_ref_div |= 4 * timing_of({TVOUT_GROUP_B, TVOUT_NTSC, s.width, s.lines}).ref_div << 16;
    p->ppll_div = t.post_code << 16 | t.fb_div;
    p->vclk_cntl = group_a(s) ? (wide(s) ? 0x03 : 0x02) : (ds ? 0x03 : 0xC3);
    p->htotal_cntl = 0x10000000 | t.line % 8;
    p->crtc_h_total_disp = (s.width / 8u - 1) << 16 | (t.line / 8 - 1);
    p->crtc_h_sync_strt_wid = (0x80 | t.hsync_chars) << 16 | t.hsync_start;
    p->crtc_v_total_disp = (shown - 1) << 16 | (t.vtotal - 1);
    p->crtc_v_sync_strt_wid = ((ds ? 0 : 0x80) | t.vsync_lines) << 16 | t.vsync_start;
    p->crtc_gen_cntl = 0x03000500 | (ds ? 1 : 0);
    p->crtc_ext_cntl = group_a(s) ? 0x8000 | (wide(s) ? 0 : 1) : (ds ? 1 : 0);
    p->crtc_more_cntl = 0;
    // Where the second CRTC's surface began when the set was captured:
    // behind a 16-bpp surface of the mode.
    p->crtc_offset = s.width * s.lines * 2u;
    p->crtc_offset_cntl = wide(s) ? 0x8000 : 0;
    p->crtc_pitch = s.width / 8u;
    // The flat-panel timing repeats the CRTC's.
    p->fp_h_sync_strt_wid = p->crtc_h_sync_strt_wid;
    p->fp_v_sync_strt_wid = p->crtc_v_sync_strt_wid;
    p->fp_horz_vert_active = 0;
    p->fp_crtc_h_total_disp = p->crtc_h_total_disp;
    p->fp_crtc_v_total_disp = p->crtc_v_total_disp;
    p->grph_buffer_cntl = wide(s) ? 0x20204C4C : 0x20007C7C;
    // Group b frames a mode smaller than 640 x 480 with a black border.
    const u32 border_h = group_a(s) || s.width >= 640 ? 0 : (640 - s.width) / 16;
    const u32 border_v = group_a(s) || shown >= 480 ? 0 : (480 - shown) / 2;
    p->ovr_clr = border_h || border_v ? 0x00101010 : 0;
    p->ovr_wid_left_right = border_h << 16 | border_h;
    p->ovr_wid_top_bottom = border_v << 16 | border_v;
    p->fp_gen_cntl = 0;
    p->tmds_cntl = p->tmds_sync_char_seta = p->tmds_sync_char_setb = 0;
    p->tmds_transmitter_cntl = p->tmds_pll_cntl = 0;
    p->lvds_gen_cntl = p->lvds_pll_cntl = 0;
}

// The encoder timing both encoders share.
struct EncoderTiming {
    u32 rgb_cntl, htotal, hdisp, hstart, vtotal, vdisp, ftotal, hrestart, vrestart;
    u32 vscaler_cntl1, timing_cntl, y_rise, y_saw_tooth;
};
EncoderTiming encoder_timing(const TvoutParamSet& s, const Timing& t) {
    const u32 hstart = (t.line - s.width) / 2;
    return {
        0x200u | (double_scanned(s) ? 1u : 0u),
        t.line - 1,
        s.width - 1u,
        hstart,
        t.vtotal - 1,
        shown_lines(s) - 1,
        STANDARDS[s.standard].ftotal,
        t.line - t.hsync_start,
        t.vtotal - t.vsync_start,
        t.vtotal * 0x1000 / STANDARDS[s.standard].frame_lines,
        (t.hsync_chars * 8) << 12 | (t.hsync_start - s.width),
        0x80000000 | (hstart + 8),
        t.line * 256 / s.width,
    };
}

// Group a: the external encoder and the outputs around it.
void fill_external(const TvoutParamSet& s, const Timing& t, CRTC_PARAMETERS* p) {
    const EncoderTiming e = encoder_timing(s, t);
    const EncoderValues& own = ENCODER[s.standard];
    const EncoderValues& fixed = ntsc_values();
    std::memcpy(p->tv_fifo, fifo_of(s).data(), sizeof p->tv_fifo);
    p->disp_output_cntl = static_cast<u16>(pal(s) ? 0x0011 : 0x0001);
    p->disp_tv_out_cntl = 0;
    p->byte_clk_aux_cntl = 0;
    p->tv_master_cntl = 0x600;
    p->tv_rgb_cntl = e.rgb_cntl;
    p->tv_clkout_cntl = 0x29;
    p->tv_sync_cntl = 0x28;
    p->tv_htotal = e.htotal;
    p->tv_hdisp = e.hdisp;
    p->tv_hstart = e.hstart;
    p->tv_vtotal = e.vtotal;
    p->tv_vdisp = e.vdisp;
    p->tv_ftotal = e.ftotal;
    p->tv_frestart = 0;
    p->tv_hrestart = e.hrestart;
    p->tv_vrestart = e.vrestart;
    p->tv_vscaler_cntl1 = e.vscaler_cntl1;
    p->tv_vscaler_cntl2 = 0x10000000;
    p->tv_timing_cntl = e.timing_cntl;
    p->tv_gain_limit_settings = fixed.gain_limit;
    p->tv_linear_gain_settings = fixed.linear_gain;
    p->tv_y_fall_cntl = fixed.y_fall;
    p->tv_y_rise_cntl = e.y_rise;
    p->tv_y_saw_tooth_cntl = e.y_saw_tooth;
    p->tv_modulator_cntl1 = own.modulator_cntl1;
    p->tv_modulator_cntl2 = own.modulator_cntl2;
    p->tv_pre_dac_mux_cntl = 0x0F;
    p->tv_dac_cntl = own.dac_cntl;
    p->tv_uv_adr = 0xC8;
    p->tv_upsamp_and_gain_cntl = fixed.upsamp_and_gain;
    std::memcpy(&p->tv_upsamp_coeff0_0, UPSAMPLING, sizeof UPSAMPLING);
    p->tv_vsync_diff_cntl = p->tv_vsync_diff_limits = 0;
    p->tv_mv_mode_cntl = fixed.mv_mode;
    p->tv_mv_stripe_cntl = fixed.mv_stripe;
    p->tv_mv_level_cntl = fixed.mv_level;
    p->tv_mv_level_cntl2 = fixed.mv_level2;
    p->tv_vbi_cc_cntl = p->tv_vbi_eds_cntl = p->tv_vbi_20bit_cntl = 0;
    p->tv_vbi_dto_cntl = fixed.vbi_dto;
    p->tv_vbi_level_cntl = fixed.vbi_level;
    p->tv_clock_sel_cntl = own.clock_sel_cntl;
    p->tv_sync_size = t.line;
    p->tv_frame_lock_cntl = own.frame_lock_cntl;
    p->tv_sync_lock_cntl = 0x01000000;
    p->tv_tvo_sync_pat_accum = 0;
    p->tv_tvo_sync_threshold = t.vtotal;
    p->tv_tvo_sync_pat_expect = 1;
    p->tv_delay_one_map_a = p->tv_delay_one_map_b = p->tv_delay_zero_map_a = p->tv_delay_zero_map_b = 0;
    p->tv_tvo_data_delay_a = t.hsync_start - s.width;
    p->tv_tvo_data_delay_b = t.hsync_chars;
    p->tv_pll_fine_cntl = fixed.pll_fine;
    p->tv_pll_cntl = own.pll_cntl_a;
    p->tv_pll_cntl1 = fixed.pll_cntl1;
    p->tv_dto_increments = 0;
    p->tv_pll_cntl0 = 0x00ACAC18;
    // The encoder's copy of the CRTC's pixel-PLL dividers.
    p->crt_pll_fine_cntl = fixed.pll_fine;
    p->crt_pll_cntl = t.post_code << 24 | t.fb_div << 8 | t.ref_div;
    p->crt_dto_increments = 0;
    p->l54_pll_fine_cntl = fixed.pll_fine;
    p->l54_dto_increments = 0;
}

// Group b: the chip's own encoder.
void fill_internal(const TvoutParamSet& s, const Timing& t, CRTC_PARAMETERS* p) {
    const EncoderTiming e = encoder_timing(s, t);
    const EncoderValues& own = ENCODER[s.standard];
    std::memcpy(p->chip_tv_fifo, fifo_of(s).data(), sizeof p->chip_tv_fifo);
    p->chip_tv_master_cntl = 0x80000600;
    p->chip_tv_rgb_cntl = e.rgb_cntl;
    p->chip_tv_sync_cntl = 0x28;
    p->chip_tv_htotal = e.htotal;
    p->chip_tv_hdisp = e.hdisp;
    p->chip_tv_hstart = e.hstart;
    p->chip_tv_vtotal = e.vtotal;
    p->chip_tv_vdisp = e.vdisp;
    p->chip_tv_ftotal = e.ftotal;
    p->chip_tv_frestart = e.ftotal;
    p->chip_tv_hrestart = e.hrestart;
    p->chip_tv_vrestart = e.vrestart;
    p->chip_tv_vscaler_cntl1 = e.vscaler_cntl1;
    p->chip_tv_vscaler_cntl2 = 0x10000000;
    p->chip_tv_timing_cntl = e.timing_cntl;
    p->chip_tv_gain_limit_settings = own.gain_limit;
    p->chip_tv_linear_gain_settings = own.linear_gain;
    p->chip_tv_y_fall_cntl = own.y_fall;
    p->chip_tv_y_rise_cntl = e.y_rise;
    p->chip_tv_y_saw_tooth_cntl = e.y_saw_tooth;
    p->chip_tv_modulator_cntl1 = own.modulator_cntl1;
    p->chip_tv_modulator_cntl2 = own.modulator_cntl2;
    p->chip_tv_pre_dac_mux_cntl = 0x0F;
    p->chip_tv_dac_cntl = own.dac_cntl;
    p->chip_tv_uv_adr = 0xC8;
    p->chip_tv_upsamp_and_gain_cntl = own.upsamp_and_gain;
    p->chip_tv_vsync_diff_cntl = p->chip_tv_vsync_diff_limits = 0;
    p->chip_tv_mv_mode_cntl = own.mv_mode;
    p->chip_tv_mv_stripe_cntl = own.mv_stripe;
    p->chip_tv_mv_level_cntl = own.mv_level;
    p->chip_tv_mv_level_cntl2 = own.mv_level2;
    p->chip_tv_vbi_cc_cntl = p->chip_tv_vbi_eds_cntl = p->chip_tv_vbi_20bit_cntl = 0;
    p->chip_tv_vbi_dto_cntl = own.vbi_dto;
    p->chip_tv_vbi_level_cntl = own.vbi_level;
    p->chip_tv_pll_fine_cntl = own.pll_fine;
    p->chip_tv_pll_cntl = own.pll_cntl_b;
    p->chip_tv_pll_cntl1 = own.pll_cntl1;
    p->chip_tv_dto_increments = 0;
}
}  // namespace

const std::array<TvoutParamSet, TVOUT_PARAM_SET_COUNT> TVOUT_PARAM_SETS = make_sets();

std::string tvout_param_set_name(const TvoutParamSet& set) {
    return std::string("tvout_params_") + (set.group == TVOUT_GROUP_A ? "a" : "b") +
           (set.standard == TVOUT_NTSC ? "_ntsc_" : "_pal_") + std::to_string(set.width) + "x" +
           std::to_string(set.lines);
}

void tvout_params_fill(const TvoutParamSet& set, CRTC_PARAMETERS* params) {
    const Timing t = timing_of(set);
    fill_common(set, t, params);
    if (group_a(set))
        fill_external(set, t, params);
    else
        fill_internal(set, t, params);
}

const TvoutParamSet* tvout_params_for_mode(TvoutGroup group, TvoutStandard standard, int width, int lines) {
    for (const Selection& sel : SELECTION) {
        if (sel.width != width) continue;
        const bool match = sel.rule == Lines::Any || (sel.rule == Lines::Exact && lines == sel.lines) ||
                           (sel.rule == Lines::Half && lines / 2 == sel.lines);
        if (!match) continue;
        for (const TvoutParamSet& s : TVOUT_PARAM_SETS)
            if (s.group == group && s.standard == standard && s.width == sel.width && s.lines == sel.lines) return &s;
    }
    return nullptr;
}
