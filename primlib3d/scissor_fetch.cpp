// The rasteriser's three scissor rectangles, its clip window and the aux
// scissor controls; the four sync-control bits; the setup engine's wide-line
// enable; and the vertex-fetch and vertex-state controls that the back ends'
// draw operations complete and send.  Three vertex-fetch bits only go into
// the shadow and reach the adapter with the register's next write.
#include "primlib/primlib.h"
#include "primlib3d/shadow_write.h"
#include "qrl/debug.h"
#include "qrl/regmap.h"

using namespace qrl_3d;
using qrl_2d::ISYNC_CNTL;
using qrl_2d::RE_AUX_SCISSOR_CNTL;

namespace {

constexpr u32 SCISSORS = 3, CLIP_WINDOW = 3, CORNER_LIMIT = 2048;
// A corner or a clip-window word: y in bits 26-16, x in bits 10-0.
constexpr u32 CORNER_X = 0, CORNER_Y = 16, CORNER_BITS = 11;
// RE_AUX_SCISSOR_CNTL: bit 20, and the scissors' two flags from bits 28 and 24.
constexpr u32 AUX_B20 = 20;
constexpr u32 AUX_FLAG_A = qrl_field::RE_AUX_SCISSOR_CNTL_SC0_FLAG_A.shift;
constexpr u32 AUX_FLAG_B = qrl_field::RE_AUX_SCISSOR_CNTL_SC0_FLAG_B.shift;
// SE_CNTL.
constexpr u32 WIDE_LINE = 20;
// SE_VF_CNTL.
constexpr u32 PRIM_TYPE = 0, WALK = 4, VF_B6 = 6, VF_B9 = 9, VF_B11 = 11, NUM_VERTS = 16;
// SE_VTX_STATE_CNTL.
constexpr u32 VTX_COLOURS = 8, VTX_COLOUR_FLAGS = 2, VTX_COLOUR_FLAG_0 = 16, VTX_STATE_B18 = 18;
constexpr u32 VERTEX_NUMBER_BITS = 24;

struct Corners {
    u32 top_left, bottom_right;
};
constexpr Corners SCISSOR[SCISSORS] = {{qrl_2d::RE_SCISSOR_TL_0, qrl_2d::RE_SCISSOR_BR_0},
                                       {qrl_2d::RE_SCISSOR_TL_1, qrl_2d::RE_SCISSOR_BR_1},
                                       {qrl_2d::RE_SCISSOR_TL_2, qrl_2d::RE_SCISSOR_BR_2}};

constexpr u32 corner(u32 x, u32 y) {
    constexpr u32 MASK = (1u << CORNER_BITS) - 1;
    return (y & MASK) << CORNER_Y | (x & MASK) << CORNER_X;
}

void set_corner_fields(u32 reg, u32 x, u32 y) {
    reg3d_set(reg, {{CORNER_Y, CORNER_BITS, y}, {CORNER_X, CORNER_BITS, x}});
}

}  // namespace

void Primlib_3d::set_isync_cntl_b0(bool on) { set_fields(ISYNC_CNTL, {{0, 1, on}}); }
void Primlib_3d::set_isync_cntl_b1(bool on) { set_fields(ISYNC_CNTL, {{1, 1, on}}); }
void Primlib_3d::set_isync_cntl_b2(bool on) { set_fields(ISYNC_CNTL, {{2, 1, on}}); }
void Primlib_3d::set_isync_cntl_b3(bool on) { set_fields(ISYNC_CNTL, {{3, 1, on}}); }

// Types 0-2 are the scissor rectangles, whose corners keep no shadow and go
// with RE_CNTL and the aux scissor control re-sent as they stand; type 3 is
// the clip window.
void Primlib_3d::set_scissor(u32 type, u32 x1, u32 y1, u32 x2, u32 y2) {
    check_initialized(__LINE__);
    plb3d_expect(type <= CLIP_WINDOW, "0");
    if (type == CLIP_WINDOW) {
        set_corner_fields(RE_TOP_LEFT, x1, y1);
        set_corner_fields(RE_WIDTH_HEIGHT, x2, y2);
        return;
    }
    Primlib::write_register(SCISSOR[type].top_left, corner(x1, y1), false);
    Primlib::write_register(SCISSOR[type].bottom_right, corner(x2, y2), false);
    reg3d_write(RE_CNTL);
    reg3d_write(RE_AUX_SCISSOR_CNTL);
}

void Primlib_3d::set_re_cntl_b1(bool on) { reg3d_set(RE_CNTL, {{1, 1, on}}); }

void Primlib_3d::set_top_left(u16 top, u16 left) {
    plb3d_expect(top < CORNER_LIMIT, "top < 2048");
    plb3d_expect(left < CORNER_LIMIT, "left < 2048");
    set_corner_fields(RE_TOP_LEFT, left, top);
}

void Primlib_3d::set_aux_scissor(u8 scissorNum, bool a, bool b) {
    plb3d_expect(scissorNum < SCISSORS, "scissorNum < 3");
    reg3d_set(RE_AUX_SCISSOR_CNTL, {{AUX_FLAG_A + scissorNum, 1, a}, {AUX_FLAG_B + scissorNum, 1, b}});
}

// Only the Hesper and Ilmar families have the bit, and it is only ever set.
void Primlib_3d::set_aux_scissor_b20(bool on) {
    if (on_hesper_ilmar() && on) reg3d_set(RE_AUX_SCISSOR_CNTL, {{AUX_B20, 1, 1}});
}

void Primlib_3d::set_wide_line_enable(bool on) { set_fields(SE_CNTL, {{WIDE_LINE, 1, on}}); }

void Primlib_3d::set_vf_cntl(u8 type, u8 walk, u32 num_verts, u8 flag) {
    set_fields(SE_VF_CNTL, {{PRIM_TYPE, 4, type}, {WALK, 2, walk}, {NUM_VERTS, 16, num_verts}, {VF_B6, 1, flag != 0}});
}
void Primlib_3d::set_vf_cntl_b6(u8 flag) { set_fields_shadow_only(SE_VF_CNTL, {{VF_B6, 1, flag != 0}}); }
void Primlib_3d::set_vf_cntl_b11(u8 flag) { set_fields_shadow_only(SE_VF_CNTL, {{VF_B11, 1, flag != 0}}); }
// From here on the draw operations send bit 9 as the shadow holds it.
void Primlib_3d::set_vf_cntl_b9(bool on) {
    set_fields_shadow_only(SE_VF_CNTL, {{VF_B9, 1, on}});
    vfCntlBit9Override = true;
}

void Primlib_3d::set_min_vertex_index(u32 index) { set_fields(SE_VF_MIN_VTX_INDX, {{0, VERTEX_NUMBER_BITS, index}}); }
void Primlib_3d::set_max_vertex_index(u32 index) { set_fields(SE_VF_MAX_VTX_INDX, {{0, VERTEX_NUMBER_BITS, index}}); }

void Primlib_3d::set_vtx_state_cntl_b18(bool on) { set_fields(SE_VTX_STATE_CNTL, {{VTX_STATE_B18, 1, on}}); }
void Primlib_3d::set_vtx_color_flag(u8 color_num, bool on) {
    set_fields(SE_VTX_STATE_CNTL, {{VTX_COLOUR_FLAG_0 + color_num, 1, on}}, Family3d::all,
               {{color_num < VTX_COLOUR_FLAGS, "color_num < 2"}});
}
void Primlib_3d::set_vtx_color_mode(u8 color_num, u8 mode) {
    set_fields(SE_VTX_STATE_CNTL, {{2u * color_num, 2, mode}}, Family3d::all,
               {{color_num < VTX_COLOURS, "color_num < 8"}});
}
