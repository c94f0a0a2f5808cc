// The vertex-input setters of the transform-and-lighting engine: per-vertex
// matrix bytes, input vector addresses, point sprites, point size and line
// width in sixteenths, the fixed TCL vectors and the state flush.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/primlib3d/setter_fixture.h"
#include "qrl/regmap.h"

namespace {
using namespace qrl_3d;

// Feeds the setters fixed arguments and compares the register words they produce, in order, with
// words worked out by hand. Simple setters go through one table in which each case expects a
// single write. Those that merge into existing bits, write twice or write nothing have tests of
// their own that seed the shadow first. Failing arguments are tried on an initialised object, then
// the state check on one that is not.
class VertexInput : public Setter3dTest {};

TEST_F(VertexInput, EachSetterWritesItsFieldIntoItsRegister) {
    constexpr u32 SPRITE = SE_TCL_POINT_SPRITE_CNTL;
    // Sizes are multiplied by 16, cut and placed in the upper half: 2.5 gives 40, and 1.99 gives
    // 31.84, stored as 31. These two setters have no range check on the values here, so only 16
    // bits survive: -1.0 becomes -16, or 0xFFF0, and 4097.0 becomes 65552, of which 16 is left. In
    // the sprite control the mode takes the lowest bits, the flags bits 3, 4, 5, 16 and 17, and
    // the number between them starts at bit 6.
    expect_one_write_each({
        {"matrix byte 0", [](Primlib_3d& p) { p.set_per_vtx_mtx_0(0x81); }, SE_TCL_PER_VTX_MTX_CNTL, 0x81},
        {"matrix byte 1", [](Primlib_3d& p) { p.set_per_vtx_mtx_1(0x82); }, SE_TCL_PER_VTX_MTX_CNTL, 0x82u << 8},
        {"matrix byte 2", [](Primlib_3d& p) { p.set_per_vtx_mtx_2(0x83); }, SE_TCL_PER_VTX_MTX_CNTL, 0x83u << 16},
        {"addr0 byte 0", [](Primlib_3d& p) { p.set_input_vector_addr_0_0(15); }, SE_TCL_INPUT_VTX_VECTOR_ADDR_0, 15},
        {"addr1 byte 0", [](Primlib_3d& p) { p.set_input_vector_addr_1_0(1); }, SE_TCL_INPUT_VTX_VECTOR_ADDR_1, 1},
        {"addr1 byte 1", [](Primlib_3d& p) { p.set_input_vector_addr_1_8(2); }, SE_TCL_INPUT_VTX_VECTOR_ADDR_1, 2u << 8},
        {"addr2 byte 0", [](Primlib_3d& p) { p.set_input_vector_addr_2_0(3); }, SE_TCL_INPUT_VTX_VECTOR_ADDR_2, 3},
        {"addr2 byte 1", [](Primlib_3d& p) { p.set_input_vector_addr_2_8(4); }, SE_TCL_INPUT_VTX_VECTOR_ADDR_2, 4u << 8},
        {"addr2 byte 2", [](Primlib_3d& p) { p.set_input_vector_addr_2_16(5); }, SE_TCL_INPUT_VTX_VECTOR_ADDR_2,
         5u << 16},
        {"addr2 byte 3", [](Primlib_3d& p) { p.set_input_vector_addr_2_24(6); }, SE_TCL_INPUT_VTX_VECTOR_ADDR_2,
         6u << 24},
        {"addr3 byte 0", [](Primlib_3d& p) { p.set_input_vector_addr_3_0(7); }, SE_TCL_INPUT_VTX_VECTOR_ADDR_3, 7},
        {"addr3 byte 1", [](Primlib_3d& p) { p.set_input_vector_addr_3_8(8); }, SE_TCL_INPUT_VTX_VECTOR_ADDR_3, 8u << 8},
        {"sprite cntl", [](Primlib_3d& p) { p.set_point_sprite_mode(4, true, false, true, 3, false, true); }, SPRITE,
         4u | 1u << 3 | 1u << 5 | 3u << 6 | 1u << 17},
        {"sprite cntl f", [](Primlib_3d& p) { p.set_point_sprite_mode(0, false, true, false, 0, true, false); }, SPRITE,
         1u << 4 | 1u << 16},
        {"sprite texture 5", [](Primlib_3d& p) { p.set_point_sprite_flags(5, 1); }, SPRITE, 1u << 13},
        {"sprite b17", [](Primlib_3d& p) { p.set_point_sprite_b17(true); }, SPRITE, 1u << 17},
        {"point size upper", [](Primlib_3d& p) { p.set_point_size_max(2.5f); }, RE_POINTSIZE, 40u << 16},
        {"point size upper, negative", [](Primlib_3d& p) { p.set_point_size_max(-1.0f); }, RE_POINTSIZE, 0xFFF0u << 16},
        {"line width upper", [](Primlib_3d& p) { p.set_line_width(1.99f); }, SE_LINE_WIDTH, 31u << 16},
        {"line width beyond 16 bits", [](Primlib_3d& p) { p.set_line_width(4097.0f); }, SE_LINE_WIDTH, 16u << 16},
        {"state flush", [](Primlib_3d& p) { p.flush_tcl_state(0xDEADBEEF); }, SE_TCL_STATE_FLUSH_REG, 0xDEADBEEF},
    });
}

// Sixteenths of the size, cut towards zero, then the enable bit of the
// sprite control; 2047.9 as a float is the largest size.
TEST_F(VertexInput, PointSizeWritesTheSizeThenTheEnable) {
    struct Case {
        float size;
        u32 sixteenths;
    };
    // 2047.9 * 16 is 32766.4 and 0.99 * 16 is 15.84; both lose their fraction rather than round.
    // Size 0 is accepted.
    for (const Case& c : {Case{2047.9f, 32766}, Case{1.5f, 24}, Case{0.0f, 0}, Case{0.99f, 15}}) {
        SCOPED_TRACE(c.size);
        // The sprite control is expected to hold bit 16 alone in every round, so the state is
        // reset before the object is marked and the shadow seeded.
        primlib3d_reset_state();
        plb.setInitialized();
        // The upper half belongs to the value set_point_size_max writes, and 0xABCD there has to
        // come through unchanged.
        reg3d_shadow(RE_POINTSIZE).word = 0xABCD0000;
        EXPECT_EQ(writes_of([&](Primlib_3d& p) { p.set_point_size(true, c.size); }),
                  (std::vector<Write>{{RE_POINTSIZE, 0xABCD0000 | c.sixteenths}, {SE_TCL_POINT_SPRITE_CNTL, 1u << 16}}));
    }
}

// The stream-enable bit waits in the shadow; sprite textures 6 and 7 have
// no bit and rewrite the register as it is.
TEST_F(VertexInput, SettersThatChangeNothingTheyWrite) {
    plb.setInitialized();
    // Any bit the two texture calls touched would show as a difference from this seed. They pass 1
    // and 0 to show that the flag makes no difference either.
    reg3d_shadow(SE_TCL_POINT_SPRITE_CNTL).word = 0x12345;
    EXPECT_EQ(writes_of([](Primlib_3d& p) {
                  p.set_prog_stream_enable(true);
                  p.set_point_sprite_flags(6, 1);
                  p.set_point_sprite_flags(7, 0);
              }),
              (std::vector<Write>{{SE_TCL_POINT_SPRITE_CNTL, 0x12345}, {SE_TCL_POINT_SPRITE_CNTL, 0x12345}}));
    // Bit 10 is the only trace of the enable call, which adds no entry to the writes above.
    EXPECT_EQ(reg3d_shadow(SE_VF_CNTL).word, 1u << 10);
}

// Streams 2n and 2n + 1 share register n, the odd one in the high half.
TEST_F(VertexInput, StreamControlTakesItsHalfOfItsRegister) {
    plb.setInitialized();
    // This is stream 4's half of register 2, which setting stream 5 must preserve.
    reg3d_shadow(SE_PROG_STREAM_CNTL_0 + 4 * 2).word = 0xBEEF;
    EXPECT_EQ(writes_of([](Primlib_3d& p) {
                  // The fields add up as 3 | 2 << 4 | 7 << 8 | 1 << 13 | 1 << 15 = 0xA723, shifted
                  // into the upper half above 0xBEEF.
                  p.set_prog_stream(5, 3, 2, 7, 1, 0, 1);
                  p.set_prog_stream(15, 9, 15, 31, 0, 1, 0);
              }),
              (std::vector<Write>{{SE_PROG_STREAM_CNTL_0 + 4 * 2, 0xA723BEEF},
                                  {SE_PROG_STREAM_CNTL_0 + 4 * 7, (9u | 15u << 4 | 31u << 8 | 1u << 14) << 16}}));
}

TEST_F(VertexInput, OutOfRangeArgumentsStopTheProgramBeforeAnyWrite) {
    plb.setInitialized();
    // The refused values lie just past accepted ones: address 15, sprite mode 4 and number 3 pass
    // in the table above. The size is compared as a float before scaling, so -0.01 is refused
    // although it would be cut to 0 sixteenths, and 2048.0 is refused although 2047.9 passes.
    expect_assertions({
        {"address < 16", [](Primlib_3d& p) { p.set_input_vector_addr_0_0(16); }},
        {"address < 16", [](Primlib_3d& p) { p.set_input_vector_addr_3_8(0xFF); }},
        {"0", [](Primlib_3d& p) { p.set_point_sprite_mode(5, false, false, false, 0, false, false); }},
        {"0", [](Primlib_3d& p) { p.set_point_sprite_mode(0, false, false, false, 4, false, false); }},
        {"0", [](Primlib_3d& p) { p.set_point_sprite_flags(8, 1); }},
        {"0", [](Primlib_3d& p) { p.set_point_sprite_flags(0, 2); }},
        {"size >= minval && maxval >= size", [](Primlib_3d& p) { p.set_point_size(true, 2048.0f); }},
        {"size >= minval && maxval >= size", [](Primlib_3d& p) { p.set_point_size(true, -0.01f); }},
        {"skip_dwords < 16", [](Primlib_3d& p) { p.set_prog_stream(0, 0, 16, 0, 0, 0, 0); }},
    });
    // The arguments below are in range where a setter checks them, which leaves the cleared flag
    // as the reason to stop.
    plb.initialized = false;
    expect_assertions({
        {"this->getInitialized()", [](Primlib_3d& p) { p.flush_tcl_state(0); }},
        {"this->getInitialized()", [](Primlib_3d& p) { p.set_point_sprite_flags(0, 0); }},
        {"this->getInitialized()", [](Primlib_3d& p) { p.set_tcl_vector_461(0, 0); }},
    });
}

}  // namespace
