// Tiled memory layout for the current mode and back: the memory
// controller's surfaces, the 2D engine's destination and source tiling, the
// CRTCs' tiled scan-out, the default tiling of a mode, and the save and
// restore of every register these change.  The Pardo and Kessik/Lum families
// describe surfaces on 32-byte granules with the pitch in 8-byte units and
// switch CRTC tiling in byte 1 of the offset control; the others use 2 KB
// granules, 16-byte pitch units and bit 15 of the offset control.
#include <initializer_list>

#include "display/dualcrtc_services.h"
#include "primlib/engine2d/engine2d.h"
#include "primlib/engine2d/field_check.h"
#include "qrl/debug.h"
#include "qrl/fifo.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"

namespace {
using namespace qrl_reg;
using qrl_2d::DEFAULT_PITCH_OFFSET;
using qrl_2d::DST_TILE;
using qrl_2d::SRC_TILE;

constexpr i32 SURFACES = 8;
constexpr u32 SURFACE_STRIDE = 0x10;
constexpr u32 TILE_MODE_SHIFT = 16;
constexpr u32 TILE_MODE_MASK = 7u << TILE_MODE_SHIFT;
constexpr u32 AP0_SWP_SHIFT = 20, AP1_SWP_SHIFT = 22, WRITE_FLAG_SHIFT = 24, READ_FLAG_SHIFT = 25;
constexpr u32 DST_TILING_MASK = 3, SRC_TILING_MASK = 1;
constexpr u32 PITCH_OFFSET_TILING_SHIFT = 30;
constexpr u32 SURFACE_TRANSLATION_OFF_SHIFT = 8;
constexpr u32 CRTC2_ON_BIT = 25;
// Tiled scan-out: bit 15 of the offset control on the other families; on
// Pardo and Kessik/Lum byte 1 of it starts at 2 and gets bit 7 set and bit 5
// cleared.
constexpr u32 TILED_SCAN_SHIFT = 15;
constexpr u8 TILED_BYTE1_START = 2;
constexpr u8 TILED_BYTE1_SET = 0x80;
constexpr u8 TILED_BYTE1_CLEAR = 0x20;

// What the two family groups differ in.
struct Family {
    u32 granule_mask;     // surface start and end granule
    u32 pitch_shift;      // pitch bytes to the info's pitch field
    u32 pitch_bits_mask;  // info bits that make "a pitch"
    u32 tile_code[4];     // tile mode 0 to 3 -> hardware code
    const char* start_check;
    const char* end_check;
};
constexpr Family PARDO_KESSIK{0x1F, 3, 0x1FFF, {1, 2, 3, 7},
                              "(start_offset & 0x0000001f) == 0x00000000",
                              "(end_offset & 0x0000001f) == 0x0000001f"};
// The pitch mask of the other families is 9 bits although their pitch field
// has 10: kept as the hardware's documents have it.
constexpr Family OTHERS{0x7FF, 4, 0x1FF, {1, 3, 4, 5},
                        "(start_offset & 0x000007ff) == 0x00000000",
                        "(end_offset & 0x000007ff) == 0x000007ff"};

bool pardo_or_kessik() { return QRL_cap(is_pardo) || QRL_cap(is_kessik_lum); }
const Family& family() { return pardo_or_kessik() ? PARDO_KESSIK : OTHERS; }

u32 lower_bound_reg(i32 n) { return SURFACE0_LOWER_BOUND + static_cast<u32>(n) * SURFACE_STRIDE; }
u32 upper_bound_reg(i32 n) { return SURFACE0_UPPER_BOUND + static_cast<u32>(n) * SURFACE_STRIDE; }
u32 info_reg(i32 n) { return SURFACE0_INFO + static_cast<u32>(n) * SURFACE_STRIDE; }

// The DP_CNTL shadow's destination tiling, sent to the engine at once so
// that DP_CNTL agrees with DST_TILE.
void flush_dst_tiling(u32 tiling) {
    QRL_set_dst_tiling(tiling);
    QRL_flush_control_shadow(0);
}

// Byte 1 of an offset control on the Pardo and Kessik/Lum families, read as
// the low byte of a 32-bit read at its address.
void change_offset_cntl_byte1(u32 byte1, u8 set, u8 clear) {
    QRL_regw8(byte1, static_cast<u8>((QRL_regr32(byte1) & 0xFF) | set));
    QRL_regw8(byte1, static_cast<u8>((QRL_regr32(byte1) & 0xFF) & ~clear));
}

void pardo_crtc_tiling(u32 on, bool crtc2) {
    QRL_regw8(CRTC_OFFSET_CNTL + 1, TILED_BYTE1_START);
    QRL_regw8(CRTC_TILE_X0_Y0, 0);
    if (crtc2) {
        FIFO_waitforfifo(1);
        QRL_regw8(CRTC2_OFFSET_CNTL + 1, TILED_BYTE1_START);
        QRL_regw8(CRTC2_TILE_X0_Y0, 0);
    }
    FIFO_waitforfifo(1);
    if (on != 1) return;
    change_offset_cntl_byte1(CRTC_OFFSET_CNTL + 1, TILED_BYTE1_SET, TILED_BYTE1_CLEAR);
    if (crtc2) {
        FIFO_waitforfifo(1);
        change_offset_cntl_byte1(CRTC2_OFFSET_CNTL + 1, TILED_BYTE1_SET, TILED_BYTE1_CLEAR);
    }
}

void set_offset_cntl_tiled(u32 reg, u32 on) {
    FIFO_waitforfifo(1);
    QRL_regw32(reg, (QRL_regr32(reg) & ~(1u << TILED_SCAN_SHIFT)) | on << TILED_SCAN_SHIFT);
}

// One register written from its place in a block, or read into it.
void transfer(i16 direction, u32 reg, u32* value) {
    if (direction == QRL_TILING_WRITE)
        QRL_regw32(reg, *value);
    else
        *value = QRL_regr32(reg);
}
struct Transfer {
    u32 reg;
    u32* value;
};
// A run of registers after reserving `entries` (none for 0).
void reserve_and_transfer(u32 entries, i16 direction, std::initializer_list<Transfer> run) {
    if (entries != 0) FIFO_waitforfifo(entries);
    for (const Transfer& t : run) transfer(direction, t.reg, t.value);
}

// The second display's surface, when both CRTCs scan and show different
// surfaces.
bool second_display_surface() {
    if (QRL_cfgptr->dualcrtc == nullptr) return false;
    if (!(QRL_regr32(CRTC_GEN_CNTL) >> CRTC2_ON_BIT & 1) || !(QRL_regr32(CRTC2_GEN_CNTL) >> CRTC2_ON_BIT & 1))
        return false;
    return dualcrtc_snapshot(1)->surface_offset != dualcrtc_snapshot(2)->surface_offset;
}

// A surface over `lines` lines of `pitch` pixels of the record from `start`.
void default_surface(i32 selector, const QRL_CFG* cfg, u32 start) {
    const u32 bytes = u32(QRL_pixels_to_bytes(cfg, static_cast<u16>(cfg->pitch))) * u32(u16(cfg->surface_height));
    set_surface_tiling(selector, 0, 0, 0, 0, 0, start, start + bytes - 1);
}
}  // namespace

bool engine2d_crtc2_on() {
    return QRL_cfgptr->dualcrtc != nullptr && (QRL_regr32(CRTC2_GEN_CNTL) >> CRTC2_ON_BIT & 1);
}

u16 QRL_pixels_to_bytes(const QRL_CFG* cfg, u16 pixels) {
    if (cfg->depth == 4) return static_cast<u16>(pixels / 2);
    return static_cast<u16>(pixels * static_cast<u16>(cfg->depth / 8));
}

// --- Save and restore ------------------------------------------------------

void save_restore_surface_tiling(i32 selector, i16 direction, QRL_SURFACES_BLOCK* block) {
    QRL_assert(selector > -2 && selector < SURFACES, "(selector > -2) && (selector < 8)", "surftile", __LINE__);
    const bool write = direction == QRL_TILING_WRITE;
    const i32 first = selector < 0 ? 0 : selector, last = selector < 0 ? SURFACES - 1 : selector;
    // SURFACE_CNTL goes out before the surfaces and is read after them.
    if (write) reserve_and_transfer(1, direction, {{SURFACE_CNTL, &block->surface_cntl}});
    for (i32 n = first; n <= last; ++n) {
        QRL_SURFACE_TILING& s = block->surface[n];
        reserve_and_transfer(write ? 3 : 0, direction,
                             {{lower_bound_reg(n), &s.lower_bound}, {upper_bound_reg(n), &s.upper_bound},
                              {info_reg(n), &s.info}});
    }
    if (!write) transfer(direction, SURFACE_CNTL, &block->surface_cntl);
}

void QRL_save_restore_gui_tiling(i16 direction, QRL_GUI_TILING_BLOCK* block) {
    const bool write = direction == QRL_TILING_WRITE;
    reserve_and_transfer(write ? 3 : 0, direction,
                         {{DST_TILE, &block->dst_tile}, {SRC_TILE, &block->src_tile},
                          {DEFAULT_PITCH_OFFSET, &block->default_pitch_offset}});
    if (write) flush_dst_tiling(engine2d_field(block->dst_tile & DST_TILING_MASK, 2, "guitile", __LINE__));
}

void QRL_save_restore_crtc_pitch(i16 direction, QRL_CRTC_PITCH_BLOCK* block) {
    const bool write = direction == QRL_TILING_WRITE;
    reserve_and_transfer(write ? 2 : 0, direction,
                         {{CRTC_OFFSET_CNTL, &block->crtc_offset_cntl}, {CRTC_PITCH, &block->crtc_pitch}});
    if (engine2d_crtc2_on())
        reserve_and_transfer(write ? 2 : 0, direction,
                             {{CRTC2_OFFSET_CNTL, &block->crtc2_offset_cntl}, {CRTC2_PITCH, &block->crtc2_pitch}});
}

void QRL_save_tiling_state(QRL_TILING_STATE* state) {
    save_restore_surface_tiling(-1, QRL_TILING_READ, &state->surfaces);
    QRL_save_restore_gui_tiling(QRL_TILING_READ, &state->gui);
    QRL_save_restore_crtc_pitch(QRL_TILING_READ, &state->crtc);
}

void QRL_restore_tiling_state(QRL_TILING_STATE* state) {
    save_restore_surface_tiling(-1, QRL_TILING_WRITE, &state->surfaces);
    QRL_save_restore_gui_tiling(QRL_TILING_WRITE, &state->gui);
    QRL_save_restore_crtc_pitch(QRL_TILING_WRITE, &state->crtc);
}

// --- Surfaces --------------------------------------------------------------

void set_surface_tiling(i32 selector, u32 tile_mode, u32 ap0_swp, u32 ap1_swp, u32 write_flag, u32 read_flag,
                        u32 start_offset, u32 end_offset) {
    QRL_assert(selector >= 0 && selector < SURFACES, "(selector >= 0 && selector < 8)", "surftile", __LINE__);
    QRL_assert((write_flag >> 1) == 0 && (read_flag >> 1) == 0,
               "((write_flag >> 1) == 0) && ((read_flag >> 1) == 0)", "surftile", __LINE__);
    QRL_assert(ap0_swp < 3 && ap1_swp < 3, "(ap0_swp < 3) && (ap1_swp < 3)", "surftile", __LINE__);
    const u32 pitch_bytes = QRL_pixels_to_bytes(QRL_cfgptr, static_cast<u16>(QRL_cfgptr->pitch));
    u32 info = engine2d_field(pitch_bytes >> family().pitch_shift, 10, "surftile", __LINE__);
    info |= engine2d_field(tile_mode, 3, "surftile", __LINE__) << TILE_MODE_SHIFT;
    info |= engine2d_field(ap0_swp, 2, "surftile", __LINE__) << AP0_SWP_SHIFT;
    info |= engine2d_field(ap1_swp, 2, "surftile", __LINE__) << AP1_SWP_SHIFT;
    info |= engine2d_field(write_flag, 1, "surftile", __LINE__) << WRITE_FLAG_SHIFT;
    info |= engine2d_field(read_flag, 1, "surftile", __LINE__) << READ_FLAG_SHIFT;
    set_surface_region(selector, info, start_offset, end_offset);
}

void set_surface_region(i32 selector, u32 info, u32 start_offset, u32 end_offset) {
    QRL_assert(selector > -1 && selector < SURFACES, "(selector > -1) && (selector < 8)", "surftile", __LINE__);
    const Family& f = family();
    QRL_assert((start_offset & f.granule_mask) == 0, f.start_check, "surftile", __LINE__);
    QRL_assert((end_offset & f.granule_mask) == f.granule_mask, f.end_check, "surftile", __LINE__);
    const u32 code = f.tile_code[info >> TILE_MODE_SHIFT & 3];
    info = (info & ~TILE_MODE_MASK) | code << TILE_MODE_SHIFT;
    // A surface without a pitch is not tiled.
    if ((info & f.pitch_bits_mask) == 0) info &= ~TILE_MODE_MASK;
    FIFO_waitforfifo(3);
    QRL_regw32(info_reg(selector), info);
    QRL_regw32(lower_bound_reg(selector), start_offset);
    QRL_regw32(upper_bound_reg(selector), end_offset);
}

// --- 2D engine and CRTCs ---------------------------------------------------

void QRL_set_gui_tiling(u32 dst, u32 src) {
    engine2d_field(dst, 2, "guitile", __LINE__);
    engine2d_field(src, 1, "guitile", __LINE__);
    FIFO_waitforfifo(3);
    QRL_regw32(DST_TILE, (QRL_regr32(DST_TILE) & ~DST_TILING_MASK) | dst);
    QRL_regw32(SRC_TILE, (QRL_regr32(SRC_TILE) & ~SRC_TILING_MASK) | src);
    QRL_regw32(DEFAULT_PITCH_OFFSET,
               (QRL_regr32(DEFAULT_PITCH_OFFSET) & ~(3u << PITCH_OFFSET_TILING_SHIFT)) | dst << PITCH_OFFSET_TILING_SHIFT);
    // The second CRTC's engine state takes an entry although nothing of it
    // is written.
    if (engine2d_crtc2_on()) FIFO_waitforfifo(1);
    flush_dst_tiling(dst);
}

void QRL_set_crtc_tiling(u32 on) {
    const bool crtc2 = engine2d_crtc2_on();
    if (pardo_or_kessik()) {
        pardo_crtc_tiling(on, crtc2);
        return;
    }
    engine2d_field(on, 1, "crtctile", __LINE__);
    set_offset_cntl_tiled(CRTC_OFFSET_CNTL, on);
    if (crtc2) set_offset_cntl_tiled(CRTC2_OFFSET_CNTL, on);
}

void QRL_deftile() {
    const QRL_CFG* cfg = QRL_cfgptr;
    QRL_set_crtc_tiling(1);
    QRL_set_gui_tiling(1, 1);
    default_surface(0, cfg, cfg->surface_offset);
    if (second_display_surface()) {
        const QRL_CFG* second = dualcrtc_snapshot(2);
        default_surface(4, second, second->surface_offset);
    }
    // Surface translation on.
    QRL_regw32(SURFACE_CNTL, (QRL_regr32(SURFACE_CNTL) & ~(1u << SURFACE_TRANSLATION_OFF_SHIFT)) |
                                 engine2d_field(0, 1, "deftile", __LINE__) << SURFACE_TRANSLATION_OFF_SHIFT);
}
