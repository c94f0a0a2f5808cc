// The 2D engine library: the control shadow with its field setters and
// flush, the engine set-up, the drawing primitives, the screen checksum,
// the tiling of surfaces, engine and CRTCs, and the board's output modes.
#pragma once
#include "qrl/cfg.h"
#include "qrl/regshadow.h"
#include "inc/qrl_types.h"

struct TEST;

// Control shadow: the registers it holds, in entry order.
inline constexpr ShadowLayout<9> ENGINE2D_CONTROL = {
    {qrl_2d::DP_GUI_MASTER_CNTL, qrl_2d::RE_AUX_SCISSOR_CNTL, qrl_2d::DP_CNTL, qrl_2d::DP_CNTL_XDIR_YDIR_YMAJOR,
     qrl_2d::DP_DATATYPE, qrl_2d::DP_MIX, qrl_2d::CLR_CMP_CNTL, qrl_2d::DP_DST_ENDIAN, qrl_2d::DP_SRC_ENDIAN},
    "setcntl"};
using QRL_CNTL_ENTRY = ShadowEntry;
using QRL_CNTL_SHADOW = RegisterShadow<ENGINE2D_CONTROL>;
struct GMC_CONTROLS { i32 b0, b1, b2, b3, b28, b30; };
struct AUX_SCISSOR_FLAGS { i32 f[6]; };
struct DP_CNTL_FIELDS { i32 xdir, ydir, dst_tile; };
struct CLR_CMP_FIELDS { i32 src_sel, fn_src, fn_dst; };

void QRL_set_gmc_controls(const GMC_CONTROLS* c);
void QRL_set_gmc_brush_type(u32 type);
void QRL_set_gmc_dst_datatype(u32 type);
void QRL_set_gmc_src_datatype(u32 type);
void QRL_set_gmc_bit14(u32 value);
void QRL_set_gmc_rop3(u32 rop);
void QRL_set_gmc_src_source(u32 select);
void QRL_set_aux_scissor_cntl(const AUX_SCISSOR_FLAGS* f);
void QRL_set_dp_cntl(const DP_CNTL_FIELDS* f);
void QRL_set_dst_tiling(u32 tiling);  // DP_CNTL bits 3-4, marked dirty, not flushed
void QRL_set_directions(u32 x, u32 y);
void QRL_set_dst_datatype(u32 type);
void QRL_set_brush_type(u32 type);
void QRL_set_src_datatype(u32 type);
void QRL_set_datatype_bit30(u32 value);
void QRL_set_src_source(u32 select);
void QRL_set_rop3(u32 rop);
void QRL_set_clr_cmp_cntl(const CLR_CMP_FIELDS* f);

void QRL_init_control_shadow();
void QRL_flush_control_shadow(u16 mode);
u32 QRL_get_shadow_register(u16 offset);
void QRL_set_shadow_register(u16 offset, u32 value);
void QRL_save_control_shadow(QRL_CNTL_SHADOW* buffer);
void QRL_restore_control_shadow(const QRL_CNTL_SHADOW* buffer);
// The shadow as at load time (all zero).
void engine2d_reset_state();

void QRL_set_clr_cmp_src(u32 v);
void QRL_set_clr_cmp_dst(u32 v);
void QRL_set_clr_cmp_mask(u32 v);
void QRL_set_brush_color(u32 v);
void QRL_set_brush_bkgd_color(u32 v);
void QRL_set_src_fg_color(u32 v);
void QRL_set_src_bg_color(u32 v);
void QRL_set_write_mask(u32 v);

void QRL_set_scissor(u16 x, u16 y, u16 width, u16 height);
void QRL_set_src_scissor(u16 x, u16 y);
void QRL_set_default_scissor(u16 width, u16 height);
void QRL_set_default_scissor2(u16 width, u16 height);
void QRL_set_aux_scissor(u16 x, u16 y, u16 width, u16 height, u16 n);
void QRL_set_aux_scissor0(u16 x, u16 y, u16 width, u16 height);
void QRL_set_aux_scissor1(u16 x, u16 y, u16 width, u16 height);
void QRL_set_aux_scissor2(u16 x, u16 y, u16 width, u16 height);

// 1 when the second CRTC is on: the configuration has the dual-CRTC block
// and CRTC2_GEN_CNTL bit 25 is set.
bool engine2d_crtc2_on();

void QRL_initengine();
void QRL_force_crtc(const QRL_CFG* mode);
void QRL_force_palette(const QRL_CFG* mode);

// Drawing.
void QRL_drawrect(u16 x, u16 y, u16 width, u16 height);
void QRL_fill_rect(u16 x, u16 y, u16 width, u16 height, u32 colour);
void QRL_drawblit(u16 sx, u16 sy, u16 dx, u16 dy, u16 width, u16 height);
void QRL_screen_blit(i16 dx, i16 dy, i16 sx, i16 sy, u16 width, u16 height);
void QRL_set_line_start(i32 x, i32 y);
void QRL_set_line_end(i32 x, i32 y);
void QRL_draw_line(i32 x0, i32 y0, i32 x1, i32 y1, u32 count);
void QRL_draw_circle(i32 cx, i32 cy, u16 r, u32 count, u16 step);
i32 QRL_draw_line_sw(i32 x0, i32 y0, i32 x1, i32 y1, u32 colour, const QRL_CFG* cfg);
u16 QRL_expand_mono(const u32* src, u16 count, u32 packing, u32 bitorder, const QRL_CFG* cfg, u32 fg, u32 bg,
                    void* dst);
u16 QRL_translate_bytes(const u8* src, u16 count, u8* dst);
u32 QRL_depth_color_mask(i16 depth, i16 pixel_format);

// Screen checksum.
struct CHKSUM_AREA {
    i16 pitch;
    i32 lines;
    const QRL_CFG* cfg;
};
u32 QRL_compute_checksum(const CHKSUM_AREA* area, i16 kind);
u32 QRL_checksum_sum(const CHKSUM_AREA* area);
u32 QRL_checksum_crc(const CHKSUM_AREA* area);
u32 QRL_checksum_sum2(const CHKSUM_AREA* area);
u32 QRL_checksum_crc2(const CHKSUM_AREA* area);
u32 QRL_expected_checksum(const TEST* test);
void QRL_verify_checksum(TEST* test, u16 code, i16* screen_error, i16* error, i16* abort, u32* current_repeat);
void QRL_verify_checksum2(TEST* test, u16 code, i16* screen_error, i16* error, i16* abort, u32* current_repeat);
// The checksum's dword loop over total dwords from p (exposed for the
// benchmark): kind bit 0 selects the CRC step.
u32 chksum_accumulate(const u32* p, u32 total, u32 per_line, u32 visible, u32 mask, bool crc);

// Display CRCs (displaycrc.cpp).  The DAC signatures: 30 bits, the 6-bit
// extra value (both fields' in an interlaced mode) through the pointer when
// it is not null.
u32 QRL_getcrc(u32* extra);
u32 QRL_getcrctv(u32* extra);
u32 QRL_getcrct2(u32* extra);
u32 QRL_getcrc2(u32* extra);
u32 QRL_getcrc2_dac2(u32* extra);
u32 QRL_getcrc_crtc1();
u32 QRL_getcrc_tv();
u32 QRL_getcrc_tv2();
u32 QRL_read_dac_crc();
// Flush, read a DAC signature, leave it in cl.var.checksums.main.
u32 QRL_store_display_crc();
u32 QRL_store_dac_crc();
u32 QRL_store_tv_crc();
u32 QRL_store_tv2_crc();
// The digital outputs: 1 TMDS, 2 and 3 LVDS, 4 the second flat panel.
u32 QRL_output_vsync_status(int type);
u32 QRL_output_crc(u16 n, int type);
u32 QRL_output_crc_dvo(u16 n, int type);
void QRL_capture_frame_crcs(u16 n, int type, u32* out);
void QRL_capture_frame_crcs_dvo(u16 n, int type, u32* out);

// Tiling.  The registers the tiling routines change, in the order they are
// saved: the eight surfaces and SURFACE_CNTL, the 2D engine's tiling, the
// CRTCs' offset controls and pitches.
struct QRL_SURFACE_TILING {
    u32 lower_bound, upper_bound, info;
};
struct QRL_SURFACES_BLOCK {
    QRL_SURFACE_TILING surface[8];
    u32 surface_cntl;
};
struct QRL_GUI_TILING_BLOCK {
    u32 dst_tile, src_tile, default_pitch_offset;
};
struct QRL_CRTC_PITCH_BLOCK {
    u32 crtc_offset_cntl, crtc_pitch, crtc2_offset_cntl, crtc2_pitch;
};
struct QRL_TILING_STATE {
    QRL_SURFACES_BLOCK surfaces;
    QRL_GUI_TILING_BLOCK gui;
    QRL_CRTC_PITCH_BLOCK crtc;
};
// Directions of the save-and-restore routines: write puts the block back,
// anything else reads the registers into it.
constexpr i16 QRL_TILING_WRITE = 1;
constexpr i16 QRL_TILING_READ = 0;

void QRL_save_tiling_state(QRL_TILING_STATE* state);
void QRL_restore_tiling_state(QRL_TILING_STATE* state);
// Selector -1: all eight surfaces, else the one surface 0 to 7; SURFACE_CNTL
// always (written first, read last).
void save_restore_surface_tiling(i32 selector, i16 direction, QRL_SURFACES_BLOCK* block);
// Writing also puts DST_TILE's tiling into the DP_CNTL shadow and flushes it.
void QRL_save_restore_gui_tiling(i16 direction, QRL_GUI_TILING_BLOCK* block);
// The CRTC2 pair only while the second CRTC is on.
void QRL_save_restore_crtc_pitch(i16 direction, QRL_CRTC_PITCH_BLOCK* block);
// A surface of the memory controller from start_offset to end_offset (on
// 32-byte granules on the Pardo and Kessik/Lum families, on 2 KB granules on
// the others) with the current mode's pitch and tile mode 0 to 3.
void set_surface_tiling(i32 selector, u32 tile_mode, u32 ap0_swp, u32 ap1_swp, u32 write_flag, u32 read_flag,
                        u32 start_offset, u32 end_offset);
void set_surface_region(i32 selector, u32 info, u32 start_offset, u32 end_offset);
// The 2D engine's destination (2 bits) and source (1 bit) tiling.
void QRL_set_gui_tiling(u32 dst, u32 src);
// Tiled scan-out of the CRTCs on (1) or off.
void QRL_set_crtc_tiling(u32 on);
// The default tiling of the current mode: tiled CRTCs and engine, and the
// displayed surface (with two CRTCs on different surfaces, both) as tiled
// surfaces.
void QRL_deftile();
// A line of pixels in bytes at the record's depth, in 16-bit arithmetic.
u16 QRL_pixels_to_bytes(const QRL_CFG* cfg, u16 pixels);

// The board's video-output devices over I2C for output mode 1 to 4 (any
// other mode does nothing), by the board multimedia type and sub-type.
void board_set_output_mode(i16 mode);
