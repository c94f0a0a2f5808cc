// The transform-and-lighting setters: each puts its field where the engine
// reads it and writes only the register that holds it, earlier fields
// going along; the setters with rules of their own (texture-coordinate
// input addresses, the whole-register copies, the blend-control modes, the
// vector-102 components); the higher-order-surface controls, which do
// nothing on the Hesper and Ilmar families; out-of-range values stop the
// program before anything is written.
#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "platform/sim/adapter/adapter.h"
#include "tests/primlib3d/setter_fixture.h"
#include "qrl/regmap.h"

namespace {
using namespace qrl_3d;

// Leaves plb without its initialised flag. Tests that expect writes set it themselves, and the
// test that every setter needs the flag relies on finding it unset.
class TclState : public Setter3dTest {};

u32 float_bits(float f) { return std::bit_cast<u32>(f); }

// Every setter of one field, from program-start shadows.
TEST_F(TclState, EachSetterWritesItsFieldIntoItsRegister) {
    // Lights share a register in pairs, the odd one in the upper half: light 5 is in
    // PER_LIGHT_CNTL_2 from bit 16, and flag 3 of light 7 is bit 16 + 3 = 19 of PER_LIGHT_CNTL_3.
    // The sources in LM1 are four bits wide with the back face 16 bits above the front, so
    // specular back starts at 12 + 16 = 28. Interpolation orders also have four-bit slots, eight
    // to a register: vector 15 is slot 7 of the second one, bit 28.
    constexpr u32 COMP = SE_TCL_OUTPUT_VTX_COMP_SEL, UCP = SE_TCL_UCP_VTX_BLEND_CNTL, LM0 = SE_TCL_LIGHT_MODEL_CNTL_0,
                  LM1 = SE_TCL_LIGHT_MODEL_CNTL_1;
    // Each row gives a name, a call, the one register it may write and the whole word expected
    // there. Rows do not build on each other: the b8 row expects bit 8 alone although the row
    // before it set bit 0. Some rows hold special cases. Id 5 of matrix select3 passes into byte 1
    // of the next register, 0x1A is cut to the four bits 0xA of its texture slot, and face 2 of
    // the two-sided setter changes no field but still writes the register.
    expect_one_write_each({
        {"output comp b0", [](Primlib_3d& p) { p.set_tcl_output_comp_b0(true); }, COMP, 1u << 0},
        {"output comp b8", [](Primlib_3d& p) { p.set_tcl_output_comp_b8(true); }, COMP, 1u << 8},
        {"output comp b31", [](Primlib_3d& p) { p.set_tcl_output_comp_b31(true); }, COMP, 1u << 31},
        {"output comp b9", [](Primlib_3d& p) { p.set_tcl_output_comp_b9(true); }, COMP, 1u << 9},
        {"output comp b24", [](Primlib_3d& p) { p.set_tcl_output_comp_b24(true); }, COMP, 1u << 24},
        {"output comp b25", [](Primlib_3d& p) { p.set_tcl_output_comp_b25(true); }, COMP, 1u << 25},
        {"matrix select0 byte 0", [](Primlib_3d& p) { p.set_tcl_matrix_select0(0, 0x21); }, SE_TCL_MATRIX_SEL_0, 0x21},
        {"matrix select1 byte 3", [](Primlib_3d& p) { p.set_tcl_matrix_select1(3, 7); }, SE_TCL_MATRIX_SEL_1, 7u << 24},
        {"matrix select2 byte 1", [](Primlib_3d& p) { p.set_tcl_matrix_select2(1, 5); }, SE_TCL_MATRIX_SEL_2, 5u << 8},
        {"matrix select3 byte 3", [](Primlib_3d& p) { p.set_tcl_matrix_select3(3, 4); }, SE_TCL_MATRIX_SEL_3, 4u << 24},
        {"matrix select3 id 5", [](Primlib_3d& p) { p.set_tcl_matrix_select3(5, 9); }, SE_TCL_MATRIX_SEL_4, 9u << 8},
        {"ucp b0", [](Primlib_3d& p) { p.set_tcl_ucp_blend_b0(true); }, UCP, 1u << 0},
        {"ucp b1", [](Primlib_3d& p) { p.set_tcl_ucp_blend_b1(true); }, UCP, 1u << 1},
        {"clip plane 5", [](Primlib_3d& p) { p.set_tcl_user_clip_plane_enable(5, true); }, UCP, 1u << 7},
        {"ucp b11", [](Primlib_3d& p) { p.set_tcl_ucp_blend_b11(true); }, UCP, 1u << 11},
        {"blend op count", [](Primlib_3d& p) { p.set_tcl_blend_op_count(4); }, UCP, 4u << 12},
        {"ucp b15", [](Primlib_3d& p) { p.set_tcl_ucp_blend_b15(true); }, UCP, 1u << 15},
        {"ucp b16", [](Primlib_3d& p) { p.set_tcl_ucp_blend_b16(true); }, UCP, 1u << 16},
        {"ucp b17", [](Primlib_3d& p) { p.set_tcl_ucp_blend_b17(true); }, UCP, 1u << 17},
        {"ucp b18 id 3", [](Primlib_3d& p) { p.set_tcl_ucp_blend_b18(3, true); }, UCP, 1u << 21},
        {"ucp b22", [](Primlib_3d& p) { p.set_tcl_ucp_blend_b22(true); }, UCP, 1u << 22},
        {"ucp b23", [](Primlib_3d& p) { p.set_tcl_ucp_blend_b23(true); }, UCP, 1u << 23},
        {"ucp b24", [](Primlib_3d& p) { p.set_tcl_ucp_blend_b24(true); }, UCP, 1u << 24},
        {"ucp b25", [](Primlib_3d& p) { p.set_tcl_ucp_blend_b25(true); }, UCP, 1u << 25},
        {"cull method", [](Primlib_3d& p) { p.set_tcl_cull_method(2); }, UCP, 2u << 26},
        {"ucp b28", [](Primlib_3d& p) { p.set_tcl_ucp_blend_b28(true); }, UCP, 1u << 28},
        {"ucp b29", [](Primlib_3d& p) { p.set_tcl_ucp_blend_b29(true); }, UCP, 1u << 29},
        {"ucp b30", [](Primlib_3d& p) { p.set_tcl_ucp_blend_b30(true); }, UCP, 1u << 30},
        {"blend mode 0", [](Primlib_3d& p) { p.set_tcl_blend_mode0(); }, UCP, 0},
        {"tex proc b0-5", [](Primlib_3d& p) { p.set_tcl_tex_proc_0a(5, true); }, SE_TCL_TEX_PROC_CNTL_0, 1u << 5},
        {"tex proc b8-13", [](Primlib_3d& p) { p.set_tcl_tex_proc_0b(2, true); }, SE_TCL_TEX_PROC_CNTL_0, 1u << 10},
        {"tex proc b16", [](Primlib_3d& p) { p.set_tcl_tex_proc_0_b16(true); }, SE_TCL_TEX_PROC_CNTL_0, 1u << 16},
        {"tex proc cntl1", [](Primlib_3d& p) { p.set_tcl_tex_proc_1(5, 0x1A); }, SE_TCL_TEX_PROC_CNTL_1, 0xAu << 20},
        {"tex proc cntl2", [](Primlib_3d& p) { p.set_tcl_tex_proc_2(1, 0xC); }, SE_TCL_TEX_PROC_CNTL_2, 0xCu << 4},
        {"processing source", [](Primlib_3d& p) { p.set_tcl_tex_proc_3(4, 7); }, SE_TCL_TEX_PROC_CNTL_3, 7u << 16},
        {"lighting", [](Primlib_3d& p) { p.set_tcl_lighting_enable(true); }, LM0, 1u << 0},
        {"light model b1", [](Primlib_3d& p) { p.set_tcl_light_model_b1(true); }, LM0, 1u << 1},
        {"light model b2", [](Primlib_3d& p) { p.set_tcl_light_model_b2(true); }, LM0, 1u << 2},
        {"light model b3", [](Primlib_3d& p) { p.set_tcl_light_model_b3(true); }, LM0, 1u << 3},
        {"light model b4", [](Primlib_3d& p) { p.set_tcl_light_model_b4(true); }, LM0, 1u << 4},
        {"light model b5", [](Primlib_3d& p) { p.set_tcl_light_model_b5(true); }, LM0, 1u << 5},
        {"light model b6", [](Primlib_3d& p) { p.set_tcl_light_model_b6(true); }, LM0, 1u << 6},
        {"light model b7", [](Primlib_3d& p) { p.set_tcl_light_model_b7(true); }, LM0, 1u << 7},
        {"light model b8", [](Primlib_3d& p) { p.set_tcl_light_model_b8(true); }, LM0, 1u << 8},
        {"light model b9", [](Primlib_3d& p) { p.set_tcl_light_model_b9(true); }, LM0, 1u << 9},
        {"light model b10", [](Primlib_3d& p) { p.set_tcl_light_model_b10(true); }, LM0, 1u << 10},
        {"two-sided face 0", [](Primlib_3d& p) { p.set_tcl_light_model_b11(3, 0); }, LM0, 3u << 11},
        {"two-sided face 1", [](Primlib_3d& p) { p.set_tcl_light_model_b11(2, 1); }, LM0, 2u << 13},
        {"two-sided face 2 changes nothing", [](Primlib_3d& p) { p.set_tcl_light_model_b11(3, 2); }, LM0, 0},
        {"light model b15", [](Primlib_3d& p) { p.set_tcl_light_model_b15(true); }, LM0, 1u << 15},
        {"light model b16", [](Primlib_3d& p) { p.set_tcl_light_model_b16(true); }, LM0, 1u << 16},
        {"emissive front 15", [](Primlib_3d& p) { p.set_tcl_emissive_source(15, false); }, LM1, 15u << 0},
        {"ambient back", [](Primlib_3d& p) { p.set_tcl_ambient_source(9, true); }, LM1, 9u << 20},
        {"diffuse front", [](Primlib_3d& p) { p.set_tcl_diffuse_source(1, false); }, LM1, 1u << 8},
        {"specular back", [](Primlib_3d& p) { p.set_tcl_specular_source(2, true); }, LM1, 2u << 28},
        {"light 5 enable", [](Primlib_3d& p) { p.set_tcl_light_enable(5, true); }, SE_TCL_PER_LIGHT_CNTL_2, 1u << 16},
        {"light 0 flag 1", [](Primlib_3d& p) { p.set_tcl_light_flag1(0, true); }, SE_TCL_PER_LIGHT_CNTL_0, 1u << 1},
        {"light 3 flag 2", [](Primlib_3d& p) { p.set_tcl_light_flag2(3, true); }, SE_TCL_PER_LIGHT_CNTL_1, 1u << 18},
        {"light 7 flag 3", [](Primlib_3d& p) { p.set_tcl_light_flag3(7, true); }, SE_TCL_PER_LIGHT_CNTL_3, 1u << 19},
        {"light 6 flag 4", [](Primlib_3d& p) { p.set_tcl_light_flag4(6, true); }, SE_TCL_PER_LIGHT_CNTL_3, 1u << 4},
        {"light 1 flag 5", [](Primlib_3d& p) { p.set_tcl_light_flag5(1, true); }, SE_TCL_PER_LIGHT_CNTL_0, 1u << 21},
        {"light 4 flag 6", [](Primlib_3d& p) { p.set_tcl_light_flag6(4, true); }, SE_TCL_PER_LIGHT_CNTL_2, 1u << 6},
        {"light 2 flag 7", [](Primlib_3d& p) { p.set_tcl_light_flag7(2, true); }, SE_TCL_PER_LIGHT_CNTL_1, 1u << 7},
        {"hos cntl1 bytes", [](Primlib_3d& p) { p.set_hos_cntl_1_low(0x12, 0x34); }, SE_HOS_CNTL_1, 0x3412},
        {"hos level 16", [](Primlib_3d& p) { p.set_hos_level_16(11); }, SE_HOS_CNTL_1, 11u << 16},
        {"hos level 20", [](Primlib_3d& p) { p.set_hos_level_20(7); }, SE_HOS_CNTL_1, 7u << 20},
        {"hos interp vector 2", [](Primlib_3d& p) { p.set_hos_interp_order(2, 5); }, SE_HOS_VEC_INTERP_0, 5u << 8},
        {"hos interp vector 15", [](Primlib_3d& p) { p.set_hos_interp_order(15, 7); }, SE_HOS_VEC_INTERP_1, 7u << 28},
    });
}

// Earlier fields of the register go along with each write.
TEST_F(TclState, ASetterSendsTheFieldsSetBefore) {
    plb.setInitialized();
    EXPECT_EQ(writes_of([](Primlib_3d& p) {
                  // The first two calls share a register, so the second write must carry bit 0
                  // along with its own bit 8.
                  p.set_tcl_output_comp_b0(true);
                  p.set_tcl_output_comp_b8(true);
                  p.set_tcl_light_enable(5, true);
                  // Lights 4 and 5 share PER_LIGHT_CNTL_2. Light 4 has the lower half, so its flag
                  // is bit 1 and the enable bit 16 of light 5 goes along.
                  p.set_tcl_light_flag1(4, true);
                  // Clearing takes out only its own bit: 0x101 becomes 0x100. The light writes in
                  // between have not touched this register's shadow.
                  p.set_tcl_output_comp_b0(false);
              }),
              (std::vector<Write>{{SE_TCL_OUTPUT_VTX_COMP_SEL, 0x001},
                                  {SE_TCL_OUTPUT_VTX_COMP_SEL, 0x101},
                                  {SE_TCL_PER_LIGHT_CNTL_2, 1u << 16},
                                  {SE_TCL_PER_LIGHT_CNTL_2, 1u << 16 | 1u << 1},
                                  {SE_TCL_OUTPUT_VTX_COMP_SEL, 0x100}}));
}

// Bit 3 of sel: the set takes input vector sel & 7 directly; without it,
// vector (sel & 7) + 6.  The address register first, the component
// selection last.
TEST_F(TclState, TextureInputAddressesWriteTheAddressByteThenTheDirectBit) {
    plb.setInitialized();
    // Four different bytes, so the expected words show that only the byte of set 2 changes.
    reg3d_shadow(SE_TCL_INPUT_VTX_VECTOR_ADDR_2).word = 0x11223344;
    EXPECT_EQ(writes_of([](Primlib_3d& p) {
                  // 10 is 8 | 2: direct, input vector 2. Byte 2 of the address word becomes 0x02
                  // and bit 16 + 2 = 18 of the component selection is set.
                  p.set_tcl_input_vector_select(2, 10);
                  // Without bit 3 the vector is 2 + 6 = 8, so the byte becomes 0x08 and bit 18 is
                  // cleared again.
                  p.set_tcl_input_vector_select(2, 2);
                  // Set 5 has its address in byte 1 of the next register, hence 5u << 8, and its
                  // direct bit is 16 + 5 = 21.
                  p.set_tcl_input_vector_select(5, 13);
                  // Set 7 passes without the check that sel & 7 equals the id. It has no address
                  // write, and the component selection goes out unchanged with bit 21 from the
                  // call before.
                  p.set_tcl_input_vector_select(7, 3);
              }),
              (std::vector<Write>{{SE_TCL_INPUT_VTX_VECTOR_ADDR_2, 0x11023344},
                                  {SE_TCL_OUTPUT_VTX_COMP_SEL, 1u << 18},
                                  {SE_TCL_INPUT_VTX_VECTOR_ADDR_2, 0x11083344},
                                  {SE_TCL_OUTPUT_VTX_COMP_SEL, 0},
                                  {SE_TCL_INPUT_VTX_VECTOR_ADDR_3, 5u << 8},
                                  {SE_TCL_OUTPUT_VTX_COMP_SEL, 1u << 21},
                                  {SE_TCL_OUTPUT_VTX_COMP_SEL, 1u << 21}}));
}

// The whole-register setters copy their word field by field: a value out of
// a field's range fails, or leaves the field as it was.
TEST_F(TclState, WholeRegisterCopiesKeepOrRefuseFieldsOutOfRange) {
    plb.setInitialized();
    // Gives the fields at bits 2 and 29 known values, 5 and 1, so the next copy can show which
    // fields it leaves alone.
    reg3d_shadow(SE_HOS_CNTL_0).word = 0x5u << 2 | 1u << 29;
    EXPECT_EQ(writes_of([](Primlib_3d& p) {
                  // The count field at bits 12 to 14 holds 4, the largest count allowed, and all
                  // other bits are ones; the word must arrive complete, as 0xFFFFCFFF.
                  p.set_tcl_ucp_blend_b0_b1(0xFFFF8FFF | 4u << 12);
                  // The 9 at bit 2 and the 7 at bit 29 are out of range and are dropped without an
                  // assertion, so the old 5 and 1 stay. The 4 at bit 24 and the 1 at bit 27 are
                  // accepted; one more in either field stops the program, as the out-of-range test
                  // shows.
                  p.set_hos_control(0x9u << 2 | 0xFu << 6 | 3u << 22 | 4u << 24 | 1u << 27 | 7u << 29);
                  // Here 3 and 5 are in range and replace the kept values. Fields that are 0 in
                  // the word are copied too, which clears those at bits 6, 22, 24 and 27 from the
                  // call before.
                  p.set_hos_control(0x3u << 2 | 5u << 29 | 3);
              }),
              (std::vector<Write>{{SE_TCL_UCP_VTX_BLEND_CNTL, 0xFFFFCFFF},
                                  {SE_HOS_CNTL_0, 0x5u << 2 | 0xFu << 6 | 3u << 22 | 4u << 24 | 1u << 27 | 1u << 29},
                                  {SE_HOS_CNTL_0, 3u | 0x3u << 2 | 5u << 29}}));
}

// The fourth bit of a vector's slot stays; sets 6 and 7 of texture
// processing have no field and rewrite their register as it is.
TEST_F(TclState, FieldsThatLeaveNeighboursAndSetsWithoutAField) {
    plb.setInitialized();
    // All ones, so each bit the setter clears can be seen.
    reg3d_shadow(SE_HOS_VEC_INTERP_1).word = 0xFFFFFFFF;
    reg3d_shadow(SE_TCL_TEX_PROC_CNTL_0).word = 0x12345;
    reg3d_shadow(SE_TCL_TEX_PROC_CNTL_3).word = 0x87654321;
    EXPECT_EQ(writes_of([](Primlib_3d& p) {
                  // Vector 9 is slot 1 of the second register, bits 4 to 7. Order 0 clears the
                  // lower three of them and leaves bit 7, which turns the last byte from 0xFF into
                  // 0x8F.
                  p.set_hos_interp_order(9, 0);
                  // Set 6 passes the cs < 8 assertion, so the call does not stop; it sends the
                  // shadow's word back unchanged.
                  p.set_tcl_tex_proc_0a(6, true);
                  p.set_tcl_tex_proc_3(7, 0);
              }),
              (std::vector<Write>{{SE_HOS_VEC_INTERP_1, 0xFFFFFF8F},
                                  {SE_TCL_TEX_PROC_CNTL_0, 0x12345},
                                  {SE_TCL_TEX_PROC_CNTL_3, 0x87654321}}));
}

TEST_F(TclState, OutOfRangeArgumentsStopTheProgramBeforeAnyWrite) {
    // The flag has to be set, or each call would stop at the initialised assertion and never reach
    // its range check.
    plb.setInitialized();
    // The two input-vector rows break one half of the condition each: 11 & 7 is 3 and not the id
    // 2, while 26 & 7 is 2 but 26 is not below 16. The text "0" is an assertion that always fails,
    // reached from a branch for values with no meaning. The accepted sources are not one range: 10
    // and 14 stop the program although the single-field test passes 15. Where both arguments are
    // bad, as in tex_proc_3(8, 9), the set number is reported first.
    expect_assertions({
        {"(sel < 16) && ((sel & 7) == id)", [](Primlib_3d& p) { p.set_tcl_input_vector_select(2, 11); }},
        {"(sel < 16) && ((sel & 7) == id)", [](Primlib_3d& p) { p.set_tcl_input_vector_select(2, 26); }},
        {"0", [](Primlib_3d& p) { p.set_tcl_input_vector_select(8, 0); }},
        {"light_id < 8", [](Primlib_3d& p) { p.set_tcl_light_enable(8, true); }},
        {"light_id < 8", [](Primlib_3d& p) { p.set_tcl_light_flag7(255, true); }},
        {"id < 4", [](Primlib_3d& p) { p.set_tcl_matrix_select2(4, 0); }},
        {"id < 6", [](Primlib_3d& p) { p.set_tcl_matrix_select3(6, 9); }},
        {"cull_method < 3", [](Primlib_3d& p) { p.set_tcl_cull_method(3); }},
        {"blend_op_cnt < 5", [](Primlib_3d& p) { p.set_tcl_blend_op_count(5); }},
        {"id < 4", [](Primlib_3d& p) { p.set_tcl_ucp_blend_b18(4, true); }},
        {"0", [](Primlib_3d& p) { p.set_tcl_user_clip_plane_enable(6, true); }},
        {"0", [](Primlib_3d& p) { p.set_tcl_ucp_blend_b0_b1(5u << 12); }},
        {"0", [](Primlib_3d& p) { p.set_hos_control(5u << 24); }},
        {"0", [](Primlib_3d& p) { p.set_hos_control(2u << 27); }},
        {"level < 12", [](Primlib_3d& p) { p.set_hos_level_16(12); }},
        {"level < 12", [](Primlib_3d& p) { p.set_hos_level_20(12); }},
        {"vector_id < 16 && interp_order < 8", [](Primlib_3d& p) { p.set_hos_interp_order(16, 0); }},
        {"vector_id < 16 && interp_order < 8", [](Primlib_3d& p) { p.set_hos_interp_order(0, 8); }},
        {"cs < 8", [](Primlib_3d& p) { p.set_tcl_tex_proc_0b(8, true); }},
        {"cs < 8", [](Primlib_3d& p) { p.set_tcl_tex_proc_2(8, 0); }},
        {"cs < 8", [](Primlib_3d& p) { p.set_tcl_tex_proc_3(8, 9); }},
        {"processing_source < 8", [](Primlib_3d& p) { p.set_tcl_tex_proc_3(0, 8); }},
        {"0", [](Primlib_3d& p) { p.set_tcl_light_model_b11(4, 0); }},
        {"0", [](Primlib_3d& p) { p.set_tcl_emissive_source(10, false); }},
        {"0", [](Primlib_3d& p) { p.set_tcl_specular_source(14, true); }},
        {"0", [](Primlib_3d& p) { p.set_tcl_blend_mode1(2, 0, 1.0f); }},
        {"0", [](Primlib_3d& p) { p.set_tcl_blend_mode3(0, 2, 1.0f, 1.0f); }},
        {"0", [](Primlib_3d& p) { p.set_tcl_blend_mode2(2, 1.0f); }},
        {"0", [](Primlib_3d& p) { p.set_tcl_material_shininess(1.0f, 2); }},
    });
}

TEST_F(TclState, EverySetterNeedsAnInitialisedObject) {
    // The blend mode row passes 9 for both selectors, which would fail a range check as well.
    // Expecting the initialised text shows that the flag is checked first.
    expect_assertions({
        {"this->getInitialized()", [](Primlib_3d& p) { p.set_tcl_output_comp_b0(true); }},
        {"this->getInitialized()", [](Primlib_3d& p) { p.set_tcl_input_vector_select(0, 0); }},
        {"this->getInitialized()", [](Primlib_3d& p) { p.set_tcl_light_model_b11(0, 0); }},
        {"this->getInitialized()", [](Primlib_3d& p) { p.set_hos_control(0); }},
        {"this->getInitialized()", [](Primlib_3d& p) { p.set_tcl_vector_431(1.0f); }},
        {"this->getInitialized()", [](Primlib_3d& p) { p.set_tcl_blend_mode3(9, 9, 0, 0); }},
        {"this->getInitialized()", [](Primlib_3d& p) { p.set_tcl_light_scalar40(0, 0); }},
    });
}

// ---------------------------------------------------------------------------
// The setters that write the TCL memories, seen through the memory-access
// operations they call
// ---------------------------------------------------------------------------

// A library whose TCL memory access notes each call.
class MemoryCalls : public Lib3d {
  public:
    // One line per call, in call order. The overrides do not call the base class, so nothing
    // reaches the board's memory, no index range is checked and the kept vector copies are not
    // updated. Register writes made by the setters themselves still go out as usual.
    std::vector<std::string> calls;
    void set_tcl_vector_index(u32 octword_offset, u32 stride) override {
        // Offset and stride in one text, so octword 93 with stride 1 reads "vector index 93/1".
        calls.push_back("vector index " + std::to_string(octword_offset) + "/" + std::to_string(stride));
    }
    void write_tcl_vector(u32 x, u32 y, u32 z, u32 w) override { calls.push_back(vector(x, y, z, w)); }
    // Notes the same text as the four-word form, so the expectations do not depend on which of the
    // two a setter uses.
    void write_tcl_vector_ptr(const u32* v) override { calls.push_back(vector(v[0], v[1], v[2], v[3])); }
    void set_tcl_scalar_index(u32 dword_offset, u32 stride) override {
        calls.push_back("scalar index " + std::to_string(dword_offset) + "/" + std::to_string(stride));
    }
    // std::to_string prints six decimals, which is why 1.5 is expected as "scalar 1.500000".
    void write_tcl_scalar(float value) override { calls.push_back("scalar " + std::to_string(value)); }

  private:
    // Hex words rather than floats, so a wrong sign on a zero shows: -0.0f would read 80000000.
    // The text is 42 characters long and fits the buffer.
    static std::string vector(u32 x, u32 y, u32 z, u32 w) {
        char text[64];
        std::snprintf(text, sizeof text, "vector %08X %08X %08X %08X", x, y, z, w);
        return text;
    }
};

// The calls go to mem and not to the inherited plb, so the initialised flag has to be set on mem.
class TclMemorySetters : public TclState {
  protected:
    void SetUp() override {
        TclState::SetUp();
        mem.setInitialized();
    }
    MemoryCalls mem;
};

TEST_F(TclMemorySetters, ScalarsGoToTheirAddressesWithStrideOne) {
    // The number in the name is the base: 40 + 15 = 55. Two lines below, base 8 with 47 reaches
    // the same dword, so these setters can address each other's entries.
    mem.set_tcl_light_scalar40(15, 1.5f);
    mem.set_tcl_light_scalar48(3, 2.0f);
    mem.set_tcl_light_scalar8(47, 0.5f);
    // Four fixed addresses, 128 to 131, one setter each; the integer arguments arrive as floats.
    mem.set_tcl_scalar_128(1);
    mem.set_tcl_scalar_129(2);
    mem.set_tcl_scalar_130(3);
    mem.set_tcl_scalar_131(4);
    // The face is added to 256, so face 1 goes to dword 257 and face 0 to 256. Calling them in
    // reverse shows that each one sets its own index.
    mem.set_tcl_material_shininess(20.0f, 1);
    mem.set_tcl_material_shininess(10.0f, 0);
    EXPECT_EQ(mem.calls,
              (std::vector<std::string>{"scalar index 55/1", "scalar 1.500000", "scalar index 51/1", "scalar 2.000000",
                                        "scalar index 55/1", "scalar 0.500000", "scalar index 128/1", "scalar 1.000000",
                                        "scalar index 129/1", "scalar 2.000000", "scalar index 130/1", "scalar 3.000000",
                                        "scalar index 131/1", "scalar 4.000000", "scalar index 257/1",
                                        "scalar 20.000000", "scalar index 256/1", "scalar 10.000000"}));
}

// Bits 8-9 the mode, bit 10 the select, then vector 93 with x negated:
// third for select 0, first for select 1; y second.
TEST_F(TclMemorySetters, BlendControlModesWriteTheRegisterThenVector93) {
    // The memory calls are overridden and only noted, so the recorded writes hold nothing but the
    // blend-control register.
    record();
    // Mode 3 with the select bit gives 3 | 4 = 7 at bit 8. The select is 1, so 2.0 goes negated
    // into the first component as C0000000, and 0.5 follows in the second as 3F000000.
    mem.set_tcl_blend_mode3(1, 0, 2.0f, 0.5f);
    // Select 0 clears bit 10 and leaves 1u << 8. The parameter now goes into the third component,
    // negated to BF800000, and the first is 0.
    mem.set_tcl_blend_mode1(0, 1, 1.0f);
    // Negation applies to negative values too: -4.0 arrives as +4.0, 40800000.
    mem.set_tcl_blend_mode2(1, -4.0f);
    // Mode 0 clears bits 8 and 9 but keeps the select bit of the call before, hence 4u << 8. It
    // writes no vector, so four modes make only three pairs of memory calls.
    mem.set_tcl_blend_mode0();
    EXPECT_EQ(writes(), (std::vector<Write>{{SE_TCL_UCP_VTX_BLEND_CNTL, 7u << 8},
                                            {SE_TCL_UCP_VTX_BLEND_CNTL, 1u << 8},
                                            {SE_TCL_UCP_VTX_BLEND_CNTL, 6u << 8},
                                            {SE_TCL_UCP_VTX_BLEND_CNTL, 4u << 8}}));
    EXPECT_EQ(mem.calls, (std::vector<std::string>{"vector index 93/1", "vector C0000000 3F000000 00000000 00000000",
                                                   "vector index 93/1", "vector 00000000 00000000 BF800000 00000000",
                                                   "vector index 93/1", "vector 40800000 00000000 00000000 00000000"}));
}

// The components change the kept vector 102 one at a time; vector 103 has
// w = 0.  On the Hesper family none of them does anything.
TEST_F(TclMemorySetters, Vector102ComponentsRewriteTheKeptVector) {
    // Small raw words that no float argument below produces, so a component that was kept is easy
    // to tell from one that was sent.
    mem.tclVector102[0] = 1;
    mem.tclVector102[1] = 2;
    mem.tclVector102[2] = 3;
    mem.tclVector102[3] = 4;
    // Changes component 2: 9.0 is 41100000, and the other three words come from the kept vector.
    mem.set_tcl_vector_431(9.0f);
    // Changes component 0. The 41100000 of the call before is sent again, which it can only be if
    // that setter stored it in the kept vector.
    mem.set_tcl_vector_429(1.0f);
    mem.set_tcl_vector_433(1.0f, 2.0f, -2.0f);
    EXPECT_EQ(mem.calls, (std::vector<std::string>{"vector index 102/1", "vector 00000001 00000002 41100000 00000004",
                                                   "vector index 102/1", "vector 3F800000 00000002 41100000 00000004",
                                                   "vector index 103/1", "vector 3F800000 40000000 C0000000 00000000"}));
    // The noting write leaves the copy alone, so the new value was put there by the component
    // setter itself and not by the write.
    EXPECT_EQ(mem.tclVector102[2], float_bits(9.0f));
}

// Vectors 104 and 189 take four values; 188 and 190 fill with zeros.
TEST_F(TclMemorySetters, FixedVectorsTakeTheirOctwords) {
    mem.set_tcl_vector_458(1, 2, 3, 4);
    mem.set_tcl_vector_459(1, 2, 3);
    // The values go out with the sign they were given, -1 as BF800000, unlike the blend
    // parameters, which are negated.
    mem.set_tcl_vector_460(-1, -2, -3, -4);
    mem.set_tcl_vector_461(1, 2);
    EXPECT_EQ(mem.calls, (std::vector<std::string>{"vector index 104/1", "vector 3F800000 40000000 40400000 40800000",
                                                   "vector index 188/1", "vector 3F800000 40000000 40400000 00000000",
                                                   "vector index 189/1", "vector BF800000 C0000000 C0400000 C0800000",
                                                   "vector index 190/1", "vector 3F800000 40000000 00000000 00000000"}));
}

// ---------------------------------------------------------------------------
// The same setters on the board's TCL memories
// ---------------------------------------------------------------------------

class TclMemoriesOnBoard : public TclState {
  protected:
    void SetUp() override {
        TclState::SetUp();
        plb.setInitialized();
    }
    // Fetched at each call, since a test may open another board halfway through.
    const sim::Memories3dState& memories() const { return sim::current().boards()[0]->blocks().memories3d; }
    std::vector<u32> octword(u32 o) const {
        std::vector<u32> v;
        // Four dwords to an octword: component 0 of octword 93 is entry 372. The read goes to the
        // memory itself and leaves the chip's index where it is.
        for (u32 c = 0; c < 4; ++c) v.push_back(sim::memory3d_read(memories(), sim::Memory3d::Vector, 4 * o + c));
        return v;
    }
    // The scalar entries that are not 0.
    std::vector<std::pair<u32, u32>> scalars() const {
        // Pairs of address and word in rising address order. A write that lands at a wrong address
        // adds a pair and fails the comparison, but a 0.0 written anywhere cannot be seen here.
        std::vector<std::pair<u32, u32>> s;
        const std::vector<u32>& all = memories().of(sim::Memory3d::Scalar);
        for (u32 i = 0; i < all.size(); ++i)
            if (all[i] != 0) s.push_back({i, all[i]});
        return s;
    }
};

TEST_F(TclMemoriesOnBoard, ScalarsLandAtTheirAddresses) {
    plb.set_tcl_light_scalar40(15, 1.5f);
    plb.set_tcl_material_shininess(20.0f, 1);
    // Exactly two entries may differ from 0: 40 + 15 = 55 and 256 + 1 = 257.
    EXPECT_EQ(scalars(), (std::vector<std::pair<u32, u32>>{{55, float_bits(1.5f)}, {257, float_bits(20.0f)}}));
    // 48 + 8 = 56 is the first dword past the block. The text expected is the one
    // set_tcl_scalar_index reports, so the limit on the light number comes from the address and
    // not from a check on the number itself.
    EXPECT_PLB3D_ASSERTION(plb.set_tcl_light_scalar48(8, 1.0f),
                           "dword_offset <= 55 || (dword_offset >= 128 && dword_offset <= 131) || "
                           "(dword_offset >= 256 && dword_offset <= 257)");
}

TEST_F(TclMemoriesOnBoard, BlendModeParametersLandInVector93) {
    // The same arguments as the first call of the noted test, so the words there can be compared
    // with what arrives in the memory here.
    plb.set_tcl_blend_mode3(1, 0, 2.0f, 0.5f);
    EXPECT_EQ(octword(93), (std::vector<u32>{0xC0000000, 0x3F000000, 0, 0}));
    EXPECT_EQ(reg3d_shadow(SE_TCL_UCP_VTX_BLEND_CNTL).word, 7u << 8);
}

TEST_F(TclMemoriesOnBoard, AStuckBitOfVector93ShowsInItsReadBack) {
    // Entry 372 is 93 * 4 + 0, the first component. Bit 0 held at 1 turns C0000000 into C0000001,
    // and the other three words read back as written.
    open("fault = stuck_3d_memory vector 372 0x1 1\n");
    plb.setInitialized();
    plb.set_tcl_blend_mode3(1, 0, 2.0f, 0.5f);
    // Writing the vector moved the chip on to octword 94, so the index has to go back before the
    // read.
    plb.set_tcl_vector_index(93, 1);
    u32 x = 0, y = 0, z = 0, w = 0;
    plb.read_tcl_vector(&x, &y, &z, &w);
    EXPECT_EQ((std::vector<u32>{x, y, z, w}), (std::vector<u32>{0xC0000001, 0x3F000000, 0, 0}));
}

// The kept vector 102 follows write_tcl_vector; a component setter sends it
// back with the one component changed, except on the Hesper family.
TEST_F(TclMemoriesOnBoard, AVector102ComponentKeepsTheOtherThree) {
    // The empty text opens the machine without a changed device; the other one gives the Hesper
    // family.
    for (const char* machine : {"", "board1.device = HA\n"}) {
        SCOPED_TRACE(machine);
        open(machine);
        // A new library for each machine, so the kept vector cannot carry over from the round
        // before.
        Lib3d lib;
        lib.setInitialized();
        lib.set_tcl_vector_index(102, 1);
        // The library's own write fills both the chip's octword and the kept copy, and the
        // component setter needs that copy for the words it does not change.
        lib.write_tcl_vector(1, 2, 3, 4);
        lib.set_tcl_vector_431(9.0f);
        // Any non-empty machine text counts as Hesper here, so another entry in the loop would
        // need its own condition.
        const bool hesper = *machine != 0;
        // Elsewhere the third word becomes 9.0 with 1, 2 and 4 kept; on Hesper the 3 written
        // before is still there.
        EXPECT_EQ(octword(102), (std::vector<u32>{1, 2, hesper ? 3 : float_bits(9.0f), 4}));
    }
}

// The higher-order-surface controls on the Hesper and Ilmar families: no
// write, no assertion, not even the initialised one.
TEST_F(TclState, HigherOrderSurfaceControlsDoNothingOnHesperAndIlmar) {
    for (const char* machine : {"board1.device = HA\n", "board1.device = IA\n"}) {
        SCOPED_TRACE(machine);
        open(machine);
        // Never initialised, so a setter that got as far as its initialised assertion would stop
        // the program instead of returning.
        MemoryCalls uninitialised;
        record();
        // 12 here and 200 and 99 below are beyond the limits that stop the program on other
        // families, so the family test has to come before the range checks as well.
        uninitialised.set_hos_level_16(12);
        uninitialised.set_hos_level_20(200);
        uninitialised.set_hos_control(0xFFFFFFFF);
        uninitialised.set_hos_cntl_1_low(1, 2);
        uninitialised.set_hos_interp_order(99, 99);
        // Two of the vector setters follow the same rule, although they would write a memory and
        // not a control register.
        uninitialised.set_tcl_vector_430(9.0f);
        uninitialised.set_tcl_vector_433(1, 2, 3);
        EXPECT_TRUE(writes().empty());
        // Needed besides the check on register writes: the overridden memory calls write no
        // register, so a vector setter that did act would show only in this list.
        EXPECT_TRUE(uninitialised.calls.empty());
    }
}

}  // namespace
