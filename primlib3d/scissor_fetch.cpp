// The rasteriser's three scissor rectangles, its clip window and the aux
// scissor controls; the four sync-control bits; the setup engine's wide-line
// enable; and the vertex-fetch and vertex-state controls that the back ends'
// draw operations complete and send.  Three vertex-fetch bits only go into
// the shadow and reach the adapter with the register's next write.
#include <iterator>

#include "primlib/primlib.h"
#include "primlib3d/shadow_write.h"
#include "qrl/debug.h"
#include "qrl/regmap.h"

using namespace qrl_3d;
using namespace qrl_field;
using qrl_2d::ISYNC_CNTL;
using qrl_2d::RE_AUX_SCISSOR_CNTL;

namespace {

constexpr u32 SCISSORS = 3, CLIP_WINDOW = 3, CORNER_LIMIT = 2048;
// RE_AUX_SCISSOR_CNTL: the two flags of each scissor.
constexpr RegField AUX_FLAG_A[SCISSORS] = {RE_AUX_SCISSOR_CNTL_SC0_FLAG_A, RE_AUX_SCISSOR_CNTL_SC1_FLAG_A,
                                           RE_AUX_SCISSOR_CNTL_SC2_FLAG_A};
constexpr RegField AUX_FLAG_B[SCISSORS] = {RE_AUX_SCISSOR_CNTL_SC0_FLAG_B, RE_AUX_SCISSOR_CNTL_SC1_FLAG_B,
                                           RE_AUX_SCISSOR_CNTL_SC2_FLAG_B};
// SE_VTX_STATE_CNTL: a mode a colour 0-7, a flag for colours 0 and 1.
constexpr RegField VTX_COLOUR_MODE[] = {SE_VTX_STATE_CNTL_COLOR_0_MODE, SE_VTX_STATE_CNTL_COLOR_1_MODE,
                                        SE_VTX_STATE_CNTL_COLOR_2_MODE, SE_VTX_STATE_CNTL_COLOR_3_MODE,
                                        SE_VTX_STATE_CNTL_COLOR_4_MODE, SE_VTX_STATE_CNTL_COLOR_5_MODE,
                                        SE_VTX_STATE_CNTL_COLOR_6_MODE, SE_VTX_STATE_CNTL_COLOR_7_MODE};
constexpr RegField VTX_COLOUR_FLAG[] = {SE_VTX_STATE_CNTL_COLOR_0_FLAG, SE_VTX_STATE_CNTL_COLOR_1_FLAG};

// A scissor's corner registers, written straight from the arguments; all
// six have RE_SCISSOR_TL_0's layout.
struct Corners {
    u32 top_left, bottom_right;
};
constexpr Corners SCISSOR[SCISSORS] = {{qrl_2d::RE_SCISSOR_TL_0, qrl_2d::RE_SCISSOR_BR_0},
                                       {qrl_2d::RE_SCISSOR_TL_1, qrl_2d::RE_SCISSOR_BR_1},
                                       {qrl_2d::RE_SCISSOR_TL_2, qrl_2d::RE_SCISSOR_BR_2}};

constexpr u32 corner(u32 x, u32 y) { return RE_SCISSOR_TL_0_Y.put(RE_SCISSOR_TL_0_X.put(0, x), y); }

// A clip-window register (RE_TOP_LEFT, RE_WIDTH_HEIGHT) and its x and y.
struct ClipCorner {
    u32 reg;
    RegField x, y;
};
constexpr ClipCorner TOP_LEFT{RE_TOP_LEFT, RE_TOP_LEFT_X, RE_TOP_LEFT_Y};
constexpr ClipCorner WIDTH_HEIGHT{RE_WIDTH_HEIGHT, RE_WIDTH_HEIGHT_WIDTH, RE_WIDTH_HEIGHT_HEIGHT};

void set_corner_fields(const ClipCorner& c, u32 x, u32 y) { reg3d_set(c.reg, {{c.y, y}, {c.x, x}}); }

}  // namespace

void Primlib_3d::set_isync_cntl_b0(bool on) { set_fields(ISYNC_CNTL, {{ISYNC_CNTL_BIT_0, on}}); }
void Primlib_3d::set_isync_cntl_b1(bool on) { set_fields(ISYNC_CNTL, {{ISYNC_CNTL_BIT_1, on}}); }
void Primlib_3d::set_isync_cntl_b2(bool on) { set_fields(ISYNC_CNTL, {{ISYNC_CNTL_BIT_2, on}}); }
void Primlib_3d::set_isync_cntl_b3(bool on) { set_fields(ISYNC_CNTL, {{ISYNC_CNTL_BIT_3, on}}); }

// Types 0-2 are the scissor rectangles, whose corners keep no shadow and go
// with RE_CNTL and the aux scissor control re-sent as they stand; type 3 is
// the clip window.
void Primlib_3d::set_scissor(u32 type, u32 x1, u32 y1, u32 x2, u32 y2) {
    check_initialized(__LINE__);
    plb3d_expect(type <= CLIP_WINDOW, "0");
    if (type == CLIP_WINDOW) {
        set_corner_fields(TOP_LEFT, x1, y1);
        set_corner_fields(WIDTH_HEIGHT, x2, y2);
        return;
    }
    Primlib::write_register(SCISSOR[type].top_left, corner(x1, y1), false);
    Primlib::write_register(SCISSOR[type].bottom_right, corner(x2, y2), false);
    reg3d_write(RE_CNTL);
    reg3d_write(RE_AUX_SCISSOR_CNTL);
}

void Primlib_3d::set_re_cntl_b1(bool on) { reg3d_set(RE_CNTL, {{RE_CNTL_BIT_1, on}}); }

void Primlib_3d::set_top_left(u16 top, u16 left) {
    plb3d_expect(top < CORNER_LIMIT, "top < 2048");
    plb3d_expect(left < CORNER_LIMIT, "left < 2048");
    set_corner_fields(TOP_LEFT, left, top);
}

void Primlib_3d::set_aux_scissor(u8 scissorNum, bool a, bool b) {
    plb3d_expect(scissorNum < SCISSORS, "scissorNum < 3");
    reg3d_set(RE_AUX_SCISSOR_CNTL, {{AUX_FLAG_A[scissorNum], a}, {AUX_FLAG_B[scissorNum], b}});
}

// Only the Hesper and Ilmar families have the bit, and it is only ever set.
void Primlib_3d::set_aux_scissor_b20(bool on) {
    if (on_hesper_ilmar() && on) reg3d_set(RE_AUX_SCISSOR_CNTL, {{RE_AUX_SCISSOR_CNTL_BIT_20, 1}});
}

void Primlib_3d::set_wide_line_enable(bool on) { set_fields(SE_CNTL, {{SE_CNTL_WIDE_LINE_ENABLE, on}}); }

void Primlib_3d::set_vf_cntl(u8 type, u8 walk, u32 num_verts, u8 flag) {
    set_fields(SE_VF_CNTL, {{SE_VF_CNTL_PRIM_TYPE, type},
                            {SE_VF_CNTL_PRIM_WALK, walk},
                            {SE_VF_CNTL_NUM_VERTS, num_verts},
                            {SE_VF_CNTL_COLOR_ORDER, flag != 0}});
}
void Primlib_3d::set_vf_cntl_b6(u8 flag) { set_fields_shadow_only(SE_VF_CNTL, {{SE_VF_CNTL_COLOR_ORDER, flag != 0}}); }
void Primlib_3d::set_vf_cntl_b11(u8 flag) { set_fields_shadow_only(SE_VF_CNTL, {{SE_VF_CNTL_BIT_11, flag != 0}}); }
// From here on the draw operations send bit 9 as the shadow holds it.
void Primlib_3d::set_vf_cntl_b9(bool on) {
    set_fields_shadow_only(SE_VF_CNTL, {{SE_VF_CNTL_BIT_9, on}});
    vfCntlBit9Override = true;
}

void Primlib_3d::set_min_vertex_index(u32 index) { set_fields(SE_VF_MIN_VTX_INDX, {{SE_VF_MIN_VTX_INDX_INDEX, index}}); }
void Primlib_3d::set_max_vertex_index(u32 index) { set_fields(SE_VF_MAX_VTX_INDX, {{SE_VF_MAX_VTX_INDX_INDEX, index}}); }

void Primlib_3d::set_vtx_state_cntl_b18(bool on) { set_fields(SE_VTX_STATE_CNTL, {{SE_VTX_STATE_CNTL_BIT_18, on}}); }
void Primlib_3d::set_vtx_color_flag(u8 color_num, bool on) {
    set_fields(SE_VTX_STATE_CNTL, {{field_at(VTX_COLOUR_FLAG, color_num), on}}, Family3d::all,
               {{color_num < std::size(VTX_COLOUR_FLAG), "color_num < 2"}});
}
void Primlib_3d::set_vtx_color_mode(u8 color_num, u8 mode) {
    set_fields(SE_VTX_STATE_CNTL, {{field_at(VTX_COLOUR_MODE, color_num), mode}}, Family3d::all,
               {{color_num < std::size(VTX_COLOUR_MODE), "color_num < 8"}});
}
