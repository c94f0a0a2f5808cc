// The depth side of the render back end: the depth buffer (offset, pitch,
// format), the depth and stencil tests with the stencil reference, masks and
// operations, the Z cache and its flush, Z compression and decompression,
// the Z-pass counter and the depth XY offset.  The depth offset goes to the
// adapter straight from the caller and keeps no shadow.
#include "primlib/primlib.h"
#include "primlib3d/shadow_write.h"
#include "qrl/regmap.h"

using namespace qrl_3d;
using namespace qrl_field;
using namespace qrl_reg;

namespace {

// The surface formats of depth buffers and their codes in RB3D_ZSTENCILCNTL's
// depth format.
struct DepthFormat {
    u8 surface;
    u32 code;
};
constexpr u8 Z16 = 44, Z24 = 47, Z32 = 48, ZF24 = 50, ZF32 = 51, ZWF16 = 52, ZWF24 = 53, ZWF32 = 54;
constexpr DepthFormat DEPTH_FORMATS[] = {{Z16, 0},   {Z24, 2},    {Z32, 4},    {ZF24, 3},
                                         {ZF32, 5},  {ZWF16, 7},  {ZWF24, 9},  {ZWF32, 11}};

// Any other format, a colour format too, is the assertion "0".
u32 depth_format_code(u8 format, int line) {
    for (const DepthFormat& f : DEPTH_FORMATS)
        if (f.surface == format) return f.code;
    plb3d_expect(false, "0", line);
    return 0;
}

}  // namespace

void Primlib_3d::set_zstencil_b27(bool on) { set_fields(RB3D_ZSTENCILCNTL, {{RB3D_ZSTENCILCNTL_BIT_27, on}}); }

// The depth test and depth writes go on and off together; the Z write
// enable alone changes depth writes afterwards.
void Primlib_3d::set_z_enable(bool on) {
    set_fields(RB3D_CNTL, {{RB3D_CNTL_Z_ENABLE, on}});
    reg3d_set(RB3D_ZSTENCILCNTL, {{RB3D_ZSTENCILCNTL_Z_WRITE_ENABLE, on}});
}

void Primlib_3d::set_z_func(i8 func) {
    set_fields(RB3D_ZSTENCILCNTL, {{RB3D_ZSTENCILCNTL_DEPTH_FUNC, static_cast<u32>(func)}});
}

// The pitch lands in its field as it stands, rounded down to 32 bytes; the
// third argument is not used.  A format that is not a depth format fails
// after the offset and the pitch are written.
void Primlib_3d::set_depth_buffer(u32 offset, u32 pitch, u32, u8 format) {
    check_initialized(__LINE__);
    Primlib::write_register(RB3D_DEPTHOFFSET, offset, false);
    reg3d_set(RB3D_DEPTHPITCH, {{RB3D_DEPTHPITCH_PITCH, pitch >> 5}});
    reg3d_set(RB3D_ZSTENCILCNTL, {{RB3D_ZSTENCILCNTL_DEPTH_FORMAT, depth_format_code(format, __LINE__)}});
}

void Primlib_3d::set_stencil_enable(bool on) { set_fields(RB3D_CNTL, {{RB3D_CNTL_STENCIL_ENABLE, on}}); }

// The stencil operations in bits 12-14 (a), 20-22 (b), 24-26 (c) and 16-18 (d).
void Primlib_3d::set_stencil_ops(i8 a, i8 b, i8 c, i8 d) {
    set_fields(RB3D_ZSTENCILCNTL, {{RB3D_ZSTENCILCNTL_STENCIL_OP_A, static_cast<u32>(a)},
                                   {RB3D_ZSTENCILCNTL_STENCIL_OP_B, static_cast<u32>(b)},
                                   {RB3D_ZSTENCILCNTL_STENCIL_OP_C, static_cast<u32>(c)},
                                   {RB3D_ZSTENCILCNTL_STENCIL_OP_D, static_cast<u32>(d)}});
}

void Primlib_3d::set_stencil_mask(u8 mask) { set_fields(RB3D_STENCILREFMASK, {{RB3D_STENCILREFMASK_STENCIL_MASK, mask}}); }
void Primlib_3d::set_stencil_ref(u8 ref) { set_fields(RB3D_STENCILREFMASK, {{RB3D_STENCILREFMASK_STENCIL_REF, ref}}); }
void Primlib_3d::set_stencil_write_mask(u8 mask) {
    set_fields(RB3D_STENCILREFMASK, {{RB3D_STENCILREFMASK_STENCIL_WRITE_MASK, mask}});
}
void Primlib_3d::set_z_write_enable(bool on) {
    set_fields(RB3D_ZSTENCILCNTL, {{RB3D_ZSTENCILCNTL_Z_WRITE_ENABLE, on}});
}
void Primlib_3d::set_depthpitch_b18(i8 value) {
    set_fields(RB3D_DEPTHPITCH, {{RB3D_DEPTHPITCH_BITS_18_19, static_cast<u32>(value)}});
}

void Primlib_3d::set_zcache_flush(bool on) { set_fields(RB3D_ZCACHE_CTLSTAT, {{RB3D_ZCACHE_CTLSTAT_FLUSH, on}}); }
void Primlib_3d::set_z_compression_enable(bool on) {
    set_fields(RB3D_ZSTENCILCNTL, {{RB3D_ZSTENCILCNTL_Z_COMPRESSION_ENABLE, on}});
}
void Primlib_3d::set_zcache_mode_b24(bool on) { set_fields(RB3D_ZCACHE_MODE, {{RB3D_ZCACHE_MODE_BIT_24, on}}); }
void Primlib_3d::set_zcache_mode_b25(bool on) { set_fields(RB3D_ZCACHE_MODE, {{RB3D_ZCACHE_MODE_BIT_25, on}}); }
void Primlib_3d::set_zcache_mode_b27(bool on) { set_fields(RB3D_ZCACHE_MODE, {{RB3D_ZCACHE_MODE_BIT_27, on}}); }
void Primlib_3d::set_zcache_free(bool on) { set_fields(RB3D_ZCACHE_CTLSTAT, {{RB3D_ZCACHE_CTLSTAT_FREE, on}}); }
void Primlib_3d::set_zcache_ctlstat_b31(bool on) {
    set_fields(RB3D_ZCACHE_CTLSTAT, {{RB3D_ZCACHE_CTLSTAT_BIT_31, on}});
}
void Primlib_3d::set_force_z_dirty(bool on) { set_fields(RB3D_ZSTENCILCNTL, {{RB3D_ZSTENCILCNTL_FORCE_Z_DIRTY, on}}); }
void Primlib_3d::set_z_decompression_enable(bool on) {
    set_fields(RB3D_ZSTENCILCNTL, {{RB3D_ZSTENCILCNTL_Z_DECOMPRESSION_ENABLE, on}});
}

// The counter's address is dword aligned: its low two bits are dropped.
void Primlib_3d::set_zpass_addr(u32 address) { set_fields(RB3D_ZPASS_ADDR, {{RB3D_ZPASS_ADDR_ADDR, address >> 2}}); }
void Primlib_3d::set_zpass_data(u32 value) { set_word(RB3D_ZPASS_DATA, value); }

// x and y each cut to 12 bits.
void Primlib_3d::set_depth_xy_offset(bool on, u32 x, u32 y) {
    set_fields(RB3D_CNTL, {{RB3D_CNTL_DEPTH_XY_OFFSET_ENABLE, on}});
    reg3d_set(RB3D_DEPTHXY_OFFSET, {{RB3D_DEPTHXY_OFFSET_X, x}, {RB3D_DEPTHXY_OFFSET_Y, y}});
}
