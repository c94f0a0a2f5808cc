// The 2D engine's control shadow, its field setters and flush, the direct
// colour and scissor writers, and the engine set-up for the current mode.
#include <cstring>
#include <initializer_list>

#include "primlib/engine2d/engine2d.h"
#include "qrl/debug.h"
#include "qrl/fifo.h"
#include "qrl/palette.h"
#include "qrl/pixel.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"
#include "display/dualcrtc.h"

namespace {
using namespace qrl_2d;
using namespace qrl_field;

// Holds the state that the field setters change. None of it reaches the card until
// QRL_flush_control_shadow writes it out.
QRL_CNTL_SHADOW shadow;
constexpr i16 PIXFMT_1555_FORMAT = 1555;

// Either capability is enough. The flush then leaves out RE_AUX_SCISSOR_CNTL and
// QRL_set_aux_scissor writes no rectangle, so both must keep asking this one function.
bool no_aux_scissors() {
    const QRL_CFG* c = QRL_cfgptr;
    return c->caps[is_pardo] != 0 || c->caps[is_kessik_lum] != 0;
}

// One index serves both arrays, so the register list and the shadow entries have to stay in the
// same order.
void write(size_t e) { QRL_regw32(ENGINE2D_CONTROL.registers[e], shadow.e[e].value); }

// Only depth 16 looks at the pixel format: 1555 gives 3, anything else 4. Depths without a case,
// 24 among them, give 0.
u32 dst_datatype(const QRL_CFG* c) {
    switch (c->depth) {
        case 8: return 2;
        case 16: return c->pixel_format == PIXFMT_1555_FORMAT ? 3 : 4;
        case 32: return 6;
        default: return 0;
    }
}

// The master control keeps the source datatype in two fields: bits 0-1 in
// the low one, bit 2 in the high one.
void gmc_src_type(u32 t) {
    // Type 6 splits into 2 in the low field and 1 in the high one. Mirrors neither check nor mark,
    // so the caller has to do both.
    shadow.mirror<DP_GUI_MASTER_CNTL_SRC_DATATYPE_LOW>(t & 3).mirror<DP_GUI_MASTER_CNTL_SRC_DATATYPE_HIGH>(t >> 2);
}
}  // namespace

// Each setter sets its fields with the width check and marks its register;
// the mirrors in the other register follow without either.
void QRL_set_gmc_controls(const GMC_CONTROLS* c) {
    shadow.set<DP_GUI_MASTER_CNTL_CONTROL_0>(u32(c->b0))
        .set<DP_GUI_MASTER_CNTL_CONTROL_1>(u32(c->b1))
        .set<DP_GUI_MASTER_CNTL_CONTROL_2>(u32(c->b2))
        .set<DP_GUI_MASTER_CNTL_CONTROL_3>(u32(c->b3))
        .set<DP_GUI_MASTER_CNTL_CONTROL_28>(u32(c->b28))
        .set<DP_GUI_MASTER_CNTL_CONTROL_30>(u32(c->b30));
}
void QRL_set_gmc_brush_type(u32 t) { shadow.set<DP_GUI_MASTER_CNTL_BRUSH_TYPE>(t).mirror<DP_DATATYPE_BRUSH_TYPE>(t); }
void QRL_set_gmc_dst_datatype(u32 t) {
    shadow.set<DP_GUI_MASTER_CNTL_DST_DATATYPE>(t).mirror<DP_DATATYPE_DST_DATATYPE>(t);
}
void QRL_set_gmc_src_datatype(u32 t) {
    // The check has to see the whole value before it is split. The mark below is made by hand
    // because the master control is reached here only through mirrors.
    gmc_src_type(QRL_CNTL_SHADOW::check<DP_DATATYPE_SRC_DATATYPE>(t));
    shadow.mirror<DP_DATATYPE_SRC_DATATYPE>(t).mark<DP_GUI_MASTER_CNTL>();
}
void QRL_set_gmc_bit14(u32 v) { shadow.set<DP_GUI_MASTER_CNTL_HOST_BIT_ORDER>(v).mirror<DP_DATATYPE_HOST_BIT_ORDER>(v); }
void QRL_set_gmc_rop3(u32 r) { shadow.set<DP_GUI_MASTER_CNTL_ROP3>(r).mirror<DP_MIX_ROP3>(r); }
void QRL_set_gmc_src_source(u32 s) { shadow.set<DP_GUI_MASTER_CNTL_SRC_SOURCE>(s).mirror<DP_MIX_SRC_SOURCE>(s); }
// The record holds, for scissors 0, 1 and 2 in turn, the flag of bit 28 + n
// and the flag of bit 24 + n.
void QRL_set_aux_scissor_cntl(const AUX_SCISSOR_FLAGS* f) {
    shadow.set<RE_AUX_SCISSOR_CNTL_SC0_FLAG_A>(u32(f->f[0]))
        .set<RE_AUX_SCISSOR_CNTL_SC0_FLAG_B>(u32(f->f[1]))
        .set<RE_AUX_SCISSOR_CNTL_SC1_FLAG_A>(u32(f->f[2]))
        .set<RE_AUX_SCISSOR_CNTL_SC1_FLAG_B>(u32(f->f[3]))
        .set<RE_AUX_SCISSOR_CNTL_SC2_FLAG_A>(u32(f->f[4]))
        .set<RE_AUX_SCISSOR_CNTL_SC2_FLAG_B>(u32(f->f[5]));
}
void QRL_set_dp_cntl(const DP_CNTL_FIELDS* f) {
    // DP_CNTL alone is marked. The alias takes the same directions unmarked, so this call does not
    // cause a second write of them.
    shadow.set<DP_CNTL_XDIR>(u32(f->xdir)).set<DP_CNTL_YDIR>(u32(f->ydir)).set<DP_CNTL_DST_TILE>(u32(f->dst_tile));
    shadow.mirror<DP_CNTL_XDIR_YDIR_YMAJOR_XDIR>(u32(f->xdir)).mirror<DP_CNTL_XDIR_YDIR_YMAJOR_YDIR>(u32(f->ydir));
}
// The destination tiling alone, for the tiling modules.
void QRL_set_dst_tiling(u32 tiling) { shadow.set<DP_CNTL_DST_TILE>(tiling); }
// The reverse of QRL_set_dp_cntl: the alias is marked and DP_CNTL follows silently. A dirty flush
// then sends the directions through the alias, while a mode 1 flush, which skips the alias, still
// carries them in DP_CNTL.
void QRL_set_directions(u32 x, u32 y) {
    shadow.set<DP_CNTL_XDIR_YDIR_YMAJOR_XDIR>(x).set<DP_CNTL_XDIR_YDIR_YMAJOR_YDIR>(y);
    shadow.mirror<DP_CNTL_XDIR>(x).mirror<DP_CNTL_YDIR>(y);
}
// Changes the same two fields as QRL_set_gmc_dst_datatype but marks DP_DATATYPE instead of the
// master control. The choice of setter decides which register the next dirty flush sends.
void QRL_set_dst_datatype(u32 t) { shadow.set<DP_DATATYPE_DST_DATATYPE>(t).mirror<DP_GUI_MASTER_CNTL_DST_DATATYPE>(t); }
void QRL_set_brush_type(u32 t) { shadow.set<DP_DATATYPE_BRUSH_TYPE>(t).mirror<DP_GUI_MASTER_CNTL_BRUSH_TYPE>(t); }
void QRL_set_src_datatype(u32 t) {
    shadow.set<DP_DATATYPE_SRC_DATATYPE>(t);
    gmc_src_type(t);
}
void QRL_set_datatype_bit30(u32 v) {
    shadow.set<DP_DATATYPE_HOST_BIT_ORDER>(v).mirror<DP_GUI_MASTER_CNTL_HOST_BIT_ORDER>(v);
}
void QRL_set_src_source(u32 s) { shadow.set<DP_MIX_SRC_SOURCE>(s).mirror<DP_GUI_MASTER_CNTL_SRC_SOURCE>(s); }
void QRL_set_rop3(u32 r) { shadow.set<DP_MIX_ROP3>(r).mirror<DP_GUI_MASTER_CNTL_ROP3>(r); }
void QRL_set_clr_cmp_cntl(const CLR_CMP_FIELDS* f) {
    shadow.set<CLR_CMP_CNTL_SRC_SEL>(u32(f->src_sel))
        .set<CLR_CMP_CNTL_FN_SRC>(u32(f->fn_src))
        .set<CLR_CMP_CNTL_FN_DST>(u32(f->fn_dst));
}

// Defaults for the current mode: every entry dirty but the direction alias.
void QRL_init_control_shadow() {
    const u32 dt = dst_datatype(QRL_cfgptr);
    shadow = {};
    // The datatype goes into this word and into DP_DATATYPE below, so that the two copies of the
    // field start out equal.
    shadow.at<DP_GUI_MASTER_CNTL>().value = DP_GUI_MASTER_CNTL_DST_DATATYPE.put(0x52F030DFu, dt);
    shadow.at<DP_CNTL>().value = 0x00000003;
    shadow.at<DP_CNTL_XDIR_YDIR_YMAJOR>().value = 0x80008000u;
    shadow.at<DP_DATATYPE>().value = DP_DATATYPE_DST_DATATYPE.put(0x00030D00u, dt);
    shadow.at<DP_MIX>().value = 0x00F00200u;
    for (ShadowEntry& x : shadow.e) x.dirty = 1;
    shadow.at<DP_CNTL_XDIR_YDIR_YMAJOR>().dirty = 0;
}

// Mode 1 sends the whole state (never the direction alias); any other mode
// sends the dirty entries after reserving one FIFO entry per dirty flag.
void QRL_flush_control_shadow(u16 mode) {
    constexpr size_t AUX = QRL_CNTL_SHADOW::entry<RE_AUX_SCISSOR_CNTL>;
    constexpr size_t XDIR = QRL_CNTL_SHADOW::entry<DP_CNTL_XDIR_YDIR_YMAJOR>;
    if (mode == 1) {
        // The reservation is a fixed number, unlike the counted one further down, and has to cover
        // every write the loop can make.
        FIFO_waitforfifo(8);
        for (size_t e = 0; e < QRL_CNTL_SHADOW::SIZE; ++e)
            if (e != XDIR && (e != AUX || !no_aux_scissors())) write(e);
        // The alias flag is cleared too although the alias was not sent; its directions went out
        // with DP_CNTL.
        for (ShadowEntry& x : shadow.e) x.dirty = 0;
        return;
    }
    // Counted before the loop clears the flags. A dirty auxiliary scissor entry is counted even
    // where its write is skipped, so the reservation can exceed the writes but not fall short of
    // them.
    FIFO_waitforfifo(shadow.dirty_count());
    for (size_t e = 0; e < QRL_CNTL_SHADOW::SIZE; ++e) {
        if (shadow.e[e].dirty != 1) continue;
        // Cleared before the capability test, or an entry that is not written on this chip would
        // stay dirty and be counted again at every flush.
        shadow.e[e].dirty = 0;
        if (e != AUX || !no_aux_scissors()) write(e);
    }
}

// The endian registers are not read back through the shadow.
u32 QRL_get_shadow_register(u16 offset) {
    const size_t e = QRL_CNTL_SHADOW::find(offset);
    // Depends on the entry order: readable entries must come before DP_DST_ENDIAN, and any index
    // from there on reads as 0.
    return e < QRL_CNTL_SHADOW::entry<DP_DST_ENDIAN> ? shadow.e[e].value : 0;
}

void QRL_set_shadow_register(u16 offset, u32 v) {
    auto changes = [v](ShadowEntry& x) { return x.value != v; };
    switch (offset) {
        case DP_GUI_MASTER_CNTL:
            // The whole word is stored first because the setters below cover only some of its
            // fields. They repeat those fields into DP_DATATYPE and DP_MIX and mark both, so this
            // case leaves three registers dirty, even when v equals the old value.
            shadow.at<DP_GUI_MASTER_CNTL>().value = v;
            shadow.mark<DP_GUI_MASTER_CNTL>();
            QRL_set_brush_type(DP_GUI_MASTER_CNTL_BRUSH_TYPE.get(v));
            QRL_set_dst_datatype(DP_GUI_MASTER_CNTL_DST_DATATYPE.get(v));
            // Joins the split field again: high 1 and low 2 give 1 << 2 | 2 = 6.
            QRL_set_src_datatype(DP_GUI_MASTER_CNTL_SRC_DATATYPE_HIGH.get(v) << 2 |
                                 DP_GUI_MASTER_CNTL_SRC_DATATYPE_LOW.get(v));
            QRL_set_datatype_bit30(DP_GUI_MASTER_CNTL_HOST_BIT_ORDER.get(v));
            QRL_set_rop3(DP_GUI_MASTER_CNTL_ROP3.get(v));
            QRL_set_src_source(DP_GUI_MASTER_CNTL_SRC_SOURCE.get(v));
            return;
        case DP_CNTL:
        case CLR_CMP_CNTL:
        case RE_AUX_SCISSOR_CNTL: {
            ShadowEntry& x = shadow.e[QRL_CNTL_SHADOW::find(offset)];
            // These registers are stored whole, and an unchanged value does not cause a write at
            // the next dirty flush.
            if (changes(x)) x.value = v, x.dirty = 1;
            return;
        }
        case DP_DATATYPE:
            if (!changes(shadow.at<DP_DATATYPE>())) return;
            shadow.mark<DP_DATATYPE>();
            // Only these four fields are taken from v; the entry's other bits keep their values.
            // The setters also carry the fields into the master control without marking it.
            QRL_set_dst_datatype(DP_DATATYPE_DST_DATATYPE.get(v));
            QRL_set_brush_type(DP_DATATYPE_BRUSH_TYPE.get(v));
            QRL_set_src_datatype(DP_DATATYPE_SRC_DATATYPE.get(v));
            QRL_set_datatype_bit30(DP_DATATYPE_HOST_BIT_ORDER.get(v));
            return;
        case DP_MIX:
            if (!changes(shadow.at<DP_MIX>())) return;
            shadow.mark<DP_MIX>();
            QRL_set_src_source(DP_MIX_SRC_SOURCE.get(v));
            QRL_set_rop3(DP_MIX_ROP3.get(v));
            return;
        default: return;
    }
}

// The copy includes the dirty flags, so a restore brings back pending writes as well. Neither call
// touches the card: if other values were flushed in between, a mode 1 flush is needed to send the
// restored state whatever its flags say.
void QRL_save_control_shadow(QRL_CNTL_SHADOW* b) { *b = shadow; }
void QRL_restore_control_shadow(const QRL_CNTL_SHADOW* b) { shadow = *b; }
void engine2d_reset_state() { shadow = {}; }

namespace {
// Goes past the shadow: the value is written at once, and neither a flush nor a shadow restore
// repeats it.
void direct(u32 reg, u32 v) {
    FIFO_waitforfifo(1);
    QRL_regw32(reg, v);
}
// At depth 24 horizontal positions count bytes, three to a pixel, so x = 100 becomes 300.
u32 x_units(u32 x) { return QRL_cfgptr->depth == 24 ? x * 3 : x; }
// Accepts 0 to 16383, which at depth 24 limits x to pixel 5461. A larger value would spill into
// the other half of the packed register word. The caller passes its own line so that the assertion
// reports the place of the call.
u32 coord(u32 v, int line) {
    const u32 value_scratch = v;
    QRL_assert((value_scratch >> 0x0E) == 0, "((value_scratch) >> (0x0E)) == 0", "setregs", line);
    return v;
}
}  // namespace

void QRL_set_clr_cmp_src(u32 v) { direct(CLR_CMP_CLR_SRC, v); }
void QRL_set_clr_cmp_dst(u32 v) { direct(CLR_CMP_CLR_DST, v); }
void QRL_set_clr_cmp_mask(u32 v) { direct(CLR_CMP_MSK, v); }
void QRL_set_brush_color(u32 v) { direct(DP_BRUSH_FRGD_CLR, v); }
void QRL_set_brush_bkgd_color(u32 v) { direct(DP_BRUSH_BKGD_CLR, v); }
void QRL_set_src_fg_color(u32 v) { direct(DP_SRC_FRGD_CLR, v); }
void QRL_set_src_bg_color(u32 v) { direct(DP_SRC_BKGD_CLR, v); }
void QRL_set_write_mask(u32 v) { direct(DP_WRITE_MSK, v); }

void QRL_set_scissor(u16 x, u16 y, u16 width, u16 height) {
    // The right and bottom edges are start plus size, with no 1 taken off: x = 10 and width = 100
    // give 10 and 110. The sum is made in 32 bits so that it cannot wrap before the range check.
    const u32 l = x_units(x), r = x_units(u32(x) + width);
    const u32 top = coord(y, __LINE__), left = coord(l, __LINE__);
    const u32 bottom = coord(u32(y) + height, __LINE__), right = coord(r, __LINE__);
    FIFO_waitforfifo(2);
    QRL_regw32(SC_TOP_LEFT, top << 16 | left);
    QRL_regw32(SC_BOTTOM_RIGHT, bottom << 16 | right);
}
void QRL_set_src_scissor(u16 x, u16 y) {
    const u32 yy = coord(y, __LINE__), xx = coord(x_units(x), __LINE__);
    direct(SRC_SC_BOTTOM_RIGHT, yy << 16 | xx);
}
void QRL_set_default_scissor(u16 width, u16 height) {
    // Here the edges are the last position inside: 1024 x 768 gives 1023 and 767, or 3071 across
    // at depth 24. A size of 0 wraps to 0xFFFFFFFF and fails the assertion.
    const u32 h = coord(u32(height) - 1, __LINE__), w = coord(x_units(width) - 1, __LINE__);
    direct(DEFAULT_SC_BOTTOM_RIGHT, h << 16 | w);
}
// No default scissor of the second CRTC is programmed: the width and height
// are worked out and a FIFO entry reserved, as the engine set-up expects.
void QRL_set_default_scissor2(u16, u16) { FIFO_waitforfifo(1); }

void QRL_set_aux_scissor(u16 x, u16 y, u16 width, u16 height, u16 n) {
    // n indexes the two register tables below, which have three entries each.
    QRL_assert(n <= 2, "(sc_num == 0) || (sc_num == 1) || (sc_num == 2)", "setregs", __LINE__);
    const bool b24 = QRL_cfgptr->depth == 24;
    const u16 left = static_cast<u16>(b24 ? 3 * x : x);
    // Inclusive edge: x = 10 and width = 100 give 109, or 30 + 300 - 1 = 329 at depth 24.
    const u16 right = static_cast<u16>(b24 ? 3 * x + 3 * width - 1 : x + width - 1);
    const u16 top = y, bottom = static_cast<u16>(y + height - 1);
    // The limit is 2047 here, tighter than the 16383 of the other scissors. It is tested before
    // the capability check, so a bad rectangle is caught on chips without these scissors too.
    for (u16 v : {right, bottom, left, top}) {
        const u32 value_scratch = v;
        QRL_assert((value_scratch >> 0x0B) == 0, "((value_scratch) >> (0x0B)) == 0", "setregs", __LINE__);
    }
    if (no_aux_scissors()) return;
    static constexpr u32 BR[3] = {RE_SCISSOR_BR_0, RE_SCISSOR_BR_1, RE_SCISSOR_BR_2};
    static constexpr u32 TL[3] = {RE_SCISSOR_TL_0, RE_SCISSOR_TL_1, RE_SCISSOR_TL_2};
    FIFO_waitforfifo(2);
    QRL_regw32(BR[n], u32(bottom) << 16 | right);
    QRL_regw32(TL[n], u32(top) << 16 | left);
}
void QRL_set_aux_scissor0(u16 x, u16 y, u16 w, u16 h) { QRL_set_aux_scissor(x, y, w, h, 0); }
void QRL_set_aux_scissor1(u16 x, u16 y, u16 w, u16 h) { QRL_set_aux_scissor(x, y, w, h, 1); }
void QRL_set_aux_scissor2(u16 x, u16 y, u16 w, u16 h) { QRL_set_aux_scissor(x, y, w, h, 2); }

// The engine's offsets, pitches, tiling, scissors, controls and colours for
// the current mode.
void QRL_initengine() {
    const QRL_CFG* c = QRL_cfgptr;
    const u32 pitch_bytes = u32(c->pitch) * u32(c->depth / 8);
    const u32 offset = c->surface_offset;
    // Covers the seven writes down to SRC_TILE; the calls after that reserve their own entries.
    FIFO_waitforfifo(7);
    QRL_regw32(DST_OFFSET, offset);
    QRL_regw32(SRC_OFFSET, offset);
    u32 value_scratch = offset >> 10;
    QRL_assert((value_scratch >> 0x16) == 0, "((value_scratch) >> (0x16)) == 0", "initeng", __LINE__);
    value_scratch = pitch_bytes >> 6;
    QRL_assert((value_scratch >> 0x08) == 0, "((value_scratch) >> (0x08)) == 0", "initeng", __LINE__);
    // Packs the pitch in 64-byte units above the offset in 1024-byte units. A pitch of 4096 bytes
    // and an offset of 0x100000 give 64 << 22 | 0x400 = 0x10000400. The assertions above keep the
    // pitch to 8 bits and the offset to 22; offset bits below 1024 are dropped.
    QRL_regw32(DEFAULT_PITCH_OFFSET, (pitch_bytes >> 6) << 22 | offset >> 10);
    QRL_regw32(DST_PITCH, pitch_bytes);
    QRL_regw32(SRC_PITCH, pitch_bytes);
    // Read back first so that only the low tiling bits are cleared, two here and one for the
    // source, and the rest is kept.
    QRL_regw32(DST_TILE, QRL_regr32(DST_TILE) & ~3u);
    QRL_regw32(SRC_TILE, QRL_regr32(SRC_TILE) & ~1u);
    QRL_set_scissor(0, 0, static_cast<u16>(c->xres), static_cast<u16>(c->yres));
    QRL_set_src_scissor(static_cast<u16>(c->xres), static_cast<u16>(c->yres));
    QRL_set_default_scissor(static_cast<u16>(c->xres), static_cast<u16>(c->yres));
    QRL_init_control_shadow();
    // Mode 1 sends the defaults regardless of the flags and leaves the shadow with nothing
    // pending.
    QRL_flush_control_shadow(1);
    QRL_set_clr_cmp_src(0);
    QRL_set_clr_cmp_dst(0);
    QRL_set_clr_cmp_mask(0xFFFFFFFF);
    QRL_set_brush_color(0xFFFFFFFF);
    QRL_set_brush_bkgd_color(0);
    QRL_set_src_fg_color(0xFFFFFFFF);
    QRL_set_src_bg_color(0);
    QRL_set_write_mask(0xFFFFFFFF);
    FIFO_waitforfifo(4);
    QRL_regw32(DST_Y_X, 0);
    QRL_regw32(SRC_Y_X, 0);
    QRL_regw32(BRUSH_Y_X, 0);
    QRL_regw32(DST_HEIGHT, 1);
    if (engine2d_crtc2_on()) {
        FIFO_waitforfifo(1);
        QRL_set_default_scissor2(static_cast<u16>(c->xres), static_cast<u16>(c->yres));
    }
}

void QRL_force_crtc(const QRL_CFG* m) {
    using namespace qrl_reg;
    // A depth without a case keeps this value, the same code as depth 24.
    u32 code = 5;
    switch (m->depth) {
        case 4: code = 1; break;
        case 8: code = 2; break;
        case 15: code = 3; break;
        case 16: code = 4; break;
        case 24: code = 5; break;
        case 32: code = 6; break;
        default: break;
    }
    // Horizontal totals count groups of 8 pixels. For 640 x 480, chars is 80: sync starts at 768,
    // the total word is 79 << 16 | 112, and the vertical one is 479 << 16 | 512.
    const u32 chars = u32(m->xres) >> 3, yres = u32(m->yres);
    QRL_regw32(CRTC_GEN_CNTL, 0x03000000u | code << 8);
    QRL_regw32(CRTC_H_SYNC_STRT_WID, (chars * 8 + 128) | 0x10000);
    QRL_regw32(CRTC_H_TOTAL_DISP, (chars - 1) << 16 | (chars + 32));
    QRL_regw32(CRTC_V_SYNC_STRT_WID, (yres + 16) | 0x10000);
    QRL_regw32(CRTC_V_TOTAL_DISP, (yres - 1) << 16 | (yres + 32));
    QRL_regw32(CRTC_PITCH, u32(m->pitch) / 8);
}

void QRL_force_palette(const QRL_CFG* m) {
    using namespace qrl_reg;
    if (m->depth == 4 || m->depth == 8) {
        QRL_default_palette();
        return;
    }
    QRL_regw32(DAC_CNTL, 0xFF000100u);
    // The index is set once, before the loop, and the 256 data writes rely on it advancing by
    // itself. Entry i gets i in all three colour bytes, so entry 0x80 holds 0x808080.
    QRL_regw32(PALETTE_INDEX, 0);
    for (u32 i = 0; i < 256; ++i) QRL_regw32(PALETTE_DATA, i << 16 | i << 8 | i);
}
