// The rasteriser and setup-engine setters: each puts its fields where the
// adapter reads them and writes its register once; the stipple, the line
// pattern and the jitter table in their order; the hierarchical Z only on
// chips of neither the Hesper nor the Ilmar family; out-of-range values stop
// the program before anything is written.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/primlib3d/setter_fixture.h"
#include "qrl/regmap.h"

namespace {
using namespace qrl_3d;

// Adds nothing to Setter3dTest; the class exists so that these tests form a suite of their own
// while using its plb, writes_of() and the two table checks.
class Raster3d : public Setter3dTest {};

// Each row starts from reset shadows with the library marked initialised, so the expected word is
// the setter's own field and nothing else. Stipple offset (31, 17) gives 17 << 8 | 31 = 0x111F.
// The rows marked "cut" pass a value wider than its field: 6 in pair 5 keeps its low two bits, 2,
// and lands at bit 16 + 2 * 5 = 26.
TEST_F(Raster3d, EachSetterWritesItsFieldsIntoItsRegister) {
    expect_one_write_each({
        {"stipple offset", [](Primlib_3d& p) { p.set_stipple_offset(31, 17); }, RE_MISC, 0x111F},
        {"line state cut", [](Primlib_3d& p) { p.set_line_state(0x1F, 0x1AB); }, RE_LINE_STATE, 0xAB0F},
        {"re_cntl b3", [](Primlib_3d& p) { p.set_re_cntl_b3(true); }, RE_CNTL, 1u << 3},
        {"re_cntl b4", [](Primlib_3d& p) { p.set_re_cntl_b4(true); }, RE_CNTL, 1u << 4},
        {"re_cntl b5", [](Primlib_3d& p) { p.set_re_cntl_b5(true); }, RE_CNTL, 1u << 5},
        {"texture flag 0", [](Primlib_3d& p) { p.set_re_cntl_texture_flag(0, true); }, RE_CNTL, 1u << 8},
        {"texture flag 4", [](Primlib_3d& p) { p.set_re_cntl_texture_flag(4, true); }, RE_CNTL, 1u << 12},
        {"pair 0", [](Primlib_3d& p) { p.set_re_cntl_pair(0, 3); }, RE_CNTL, 3u << 16},
        {"pair 5 cut", [](Primlib_3d& p) { p.set_re_cntl_pair(5, 6); }, RE_CNTL, 2u << 26},
        {"b16", [](Primlib_3d& p) { p.set_re_cntl_b16(1); }, RE_CNTL, 1u << 16},
        {"b18", [](Primlib_3d& p) { p.set_re_cntl_b18(2); }, RE_CNTL, 2u << 18},
        {"b20", [](Primlib_3d& p) { p.set_re_cntl_b20(3); }, RE_CNTL, 3u << 20},
        {"b22", [](Primlib_3d& p) { p.set_re_cntl_b22(1); }, RE_CNTL, 1u << 22},
        {"b24", [](Primlib_3d& p) { p.set_re_cntl_b24(2); }, RE_CNTL, 2u << 24},
        {"b26 cut", [](Primlib_3d& p) { p.set_re_cntl_b26(7); }, RE_CNTL, 3u << 26},
        {"front face dir", [](Primlib_3d& p) { p.set_front_face_dir(true); }, SE_CNTL, 1},
        {"pixel centre", [](Primlib_3d& p) { p.set_vertex_pixel_center(1); }, SE_CNTL, 1u << 27},
        {"round mode", [](Primlib_3d& p) { p.set_round_mode(3); }, SE_CNTL, 3u << 28},
        {"round mode by low byte", [](Primlib_3d& p) { p.set_round_mode(0x102); }, SE_CNTL, 2u << 28},
        {"b30 cut", [](Primlib_3d& p) { p.set_se_cntl_b30(0xFF); }, SE_CNTL, 3u << 30},
        {"back face", [](Primlib_3d& p) { p.set_back_face_mode(3); }, SE_CNTL, 3u << 1},
        {"front face", [](Primlib_3d& p) { p.set_front_face_mode(2); }, SE_CNTL, 2u << 3},
        {"flat shade vertex", [](Primlib_3d& p) { p.set_flat_shade_vertex(3); }, SE_CNTL, 3u << 6},
        {"diffuse", [](Primlib_3d& p) { p.set_diffuse_shade(2); }, SE_CNTL, 2u << 8},
        {"alpha", [](Primlib_3d& p) { p.set_alpha_shade(1); }, SE_CNTL, 1u << 10},
        {"specular", [](Primlib_3d& p) { p.set_specular_shade(2); }, SE_CNTL, 2u << 12},
        {"fog shade", [](Primlib_3d& p) { p.set_fog_shade(1); }, SE_CNTL, 1u << 14},
        {"se_cntl b24", [](Primlib_3d& p) { p.set_se_cntl_b24(2); }, SE_CNTL, 2u << 24},
        {"viewport xy", [](Primlib_3d& p) { p.set_viewport_xy_enable(true); }, SE_VTE_CNTL, 0xF},
        {"viewport x", [](Primlib_3d& p) { p.set_viewport_x_enable(true); }, SE_VTE_CNTL, 0x3},
        {"viewport y", [](Primlib_3d& p) { p.set_viewport_y_enable(true); }, SE_VTE_CNTL, 0xC},
        {"viewport z", [](Primlib_3d& p) { p.set_viewport_z_enable(true); }, SE_VTE_CNTL, 0x30},
        {"fog colour cut", [](Primlib_3d& p) { p.set_fog_color(0xFF123456); }, PP_FOG_COLOR, 0x123456},
        {"fog colour rgb", [](Primlib_3d& p) { p.set_fog_color_rgb(0x12, 0x34, 0x56); }, PP_FOG_COLOR, 0x123456},
        {"fog enable", [](Primlib_3d& p) { p.set_fog_enable(true); }, PP_CNTL, 1u << 22},
        {"specular enable", [](Primlib_3d& p) { p.set_specular_enable(true); }, PP_CNTL, 1u << 21},
    });
}

// A setter re-sends the register's other fields as the shadow holds them:
// the fog colour keeps bits 31-24, a mode field only its own two bits.
TEST_F(Raster3d, SettersKeepTheRegistersOtherBits) {
    // The setters below assert getInitialized(), so the flag has to be set before the first call.
    // The shadows are then seeded directly, ahead of record(), and the list holds just what the
    // three setters send.
    plb.setInitialized();
    reg3d_shadow(PP_FOG_COLOR).word = 0xAB000000;
    // All ones shows that a mode field is cleared before the new value goes in; with a plain OR,
    // set_diffuse_shade(1) would leave the word unchanged.
    reg3d_shadow(SE_CNTL).word = 0xFFFFFFFF;
    reg3d_shadow(SE_VTE_CNTL).word = 0x3F;
    record();
    plb.set_fog_color_rgb(0x12, 0x34, 0x56);
    plb.set_diffuse_shade(1);
    plb.set_viewport_y_enable(false);
    // Mode 1 turns bits 9-8 from 11 into 01, which takes bit 9 out of 0xFFFFFFFF and gives
    // 0xFFFFFDFF. Switching y off removes 0xC from 0x3F and leaves 0x33, the x and z bits.
    EXPECT_EQ(writes(), (std::vector<Write>{{PP_FOG_COLOR, 0xAB123456}, {SE_CNTL, 0xFFFFFDFF}, {SE_VTE_CNTL, 0x33}}));
}

// The colour goes through the object's table, so a variant's own fog colour
// takes it.
TEST_F(Raster3d, FogColourRgbCallsTheObjectsFogColour) {
    // The override stores the colour and writes no register. An empty write list therefore proves
    // that set_fog_color_rgb() packs the three bytes and leaves the register write to the virtual
    // call.
    struct Variant : Lib3d {
        u32 got = 0;
        void set_fog_color(u32 colour) override { got = colour; }
    } variant;
    // The variant is a separate object from plb, and set_fog_color_rgb() asserts getInitialized()
    // on the object it is called on.
    variant.setInitialized();
    record();
    variant.set_fog_color_rgb(0x12, 0x34, 0x56);
    EXPECT_EQ(variant.got, 0x123456u);
    EXPECT_TRUE(writes().empty());
}

TEST_F(Raster3d, StipplePatternWritesAddressEnableControlThenEveryWordInOrder) {
    plb.setInitialized();
    // A count of 0 sends no data words, so the null pattern is accepted. The start address keeps
    // five bits, 0x25 becoming 0x05, and the second argument goes to bit 16 of RE_MISC.
    EXPECT_EQ(writes_of([&](Primlib_3d&) { plb.set_stipple_pattern(nullptr, true, 0x25, 0); }),
              (std::vector<Write>{{RE_STIPPLE_ADDR, 0x05}, {RE_MISC, 1u << 16}, {RE_CNTL, 1}}));

    u32 pattern[32];
    // Every word differs from the others, so a swapped, repeated or dropped one shows up in the
    // comparison.
    for (u32 i = 0; i < 32; ++i) pattern[i] = 0x01010101u * i;
    // RE_MISC still holds bit 16 in its shadow from the call above, so the 0 here shows that false
    // clears it. RE_CNTL bit 0 is set in both calls, whatever the second argument is.
    std::vector<Write> expected = {{RE_STIPPLE_ADDR, 3}, {RE_MISC, 0}, {RE_CNTL, 1}};
    // All the words go to the same register one after another, so their order in the write list is
    // the order of the pattern.
    for (u32 w : pattern) expected.push_back({RE_STIPPLE_DATA, w});
    EXPECT_EQ(writes_of([&](Primlib_3d&) { plb.set_stipple_pattern(pattern, false, 3, 32); }), expected);
}

// Switched off, the pattern register is left alone and only RE_CNTL bit 2
// is cleared; the flagged form always sets that bit and clears nothing.
TEST_F(Raster3d, LinePatternAndItsEnable) {
    plb.setInitialized();
    // Both shadows start as all ones, so a bit that a call clears stands out as a zero in the
    // words below.
    reg3d_shadow(RE_CNTL).word = 0xFFFFFFFF;
    reg3d_shadow(RE_LINE_PATTERN).word = 0xFFFFFFFF;
    record();
    plb.set_line_pattern(false, 0x1234, 5, 6);
    EXPECT_EQ(writes(), (std::vector<Write>{{RE_CNTL, 0xFFFFFFFB}}));

    record();
    plb.set_line_pattern(true, 0xF0F0, 0x12, 0x1F);
    // 0x1F is cut to four bits and fills bits 27-24, 0x12 goes to bits 23-16 and the pattern to
    // bits 15-0. Bit 29 comes out clear, while bits 31-30 keep the ones of the shadow. RE_CNTL
    // regains the bit 2 that the call before had cleared.
    EXPECT_EQ(writes(), (std::vector<Write>{{RE_LINE_PATTERN, 0xDF12F0F0}, {RE_CNTL, 0xFFFFFFFF}}));

    // Drops the all-ones shadows, so the words expected from the flagged form contain its own
    // fields alone.
    primlib3d_reset_state();
    record();
    plb.set_line_pattern_flags(0xBEEF, 0x34, 0x9, 2, 0);
    plb.set_line_pattern_flags(0x0001, 0x01, 0x1, 0, 7);
    // The last two arguments count as flags: 2 sets bit 28 and 7 sets bit 29, as single bits. The
    // second call also clears the bit 28 of the first. RE_CNTL goes out before the pattern here,
    // the reverse of set_line_pattern().
    EXPECT_EQ(writes(),
              (std::vector<Write>{
                  {RE_CNTL, 0x4}, {RE_LINE_PATTERN, 0x1934BEEF}, {RE_CNTL, 0x4}, {RE_LINE_PATTERN, 0x21010001}}));
}

// Column 0 of each row in bits 15-0 of the first register, column 1 in its
// bits 31-16, columns 2 and 3 likewise in the second; no initialised check.
TEST_F(Raster3d, JitterTablePacksColumnsRowByRow) {
    u32 table[16];
    // Each entry holds its own index, so a nibble of the result names the entry it came from.
    // Column 0 is entries 0, 4, 8 and 12, which read 0xC840 with row 0 lowest.
    for (u32 i = 0; i < 16; ++i) table[i] = i;
    // Guards the test's premise: were the library already initialised, the calls below could not
    // show that the setter works without it.
    ASSERT_FALSE(plb.getInitialized());
    EXPECT_EQ(writes_of([&](Primlib_3d&) { plb.set_jitter_table(table); }),
              (std::vector<Write>{{RE_JITTER_TABLE0, 0xD951C840}, {RE_JITTER_TABLE1, 0xFB73EA62}}));
    for (u32& v : table) v += 0x10;  // cut to four bits
    EXPECT_EQ(writes_of([&](Primlib_3d&) { plb.set_jitter_table(table); }),
              (std::vector<Write>{{RE_JITTER_TABLE0, 0xD951C840}, {RE_JITTER_TABLE1, 0xFB73EA62}}));
}

// Hierarchical Z exists on chips of neither family; there it needs no
// initialised library.
TEST_F(Raster3d, HierarchicalZOnlyOnChipsOfNeitherFamily) {
    struct Case {
        const char* machine;
        bool written;
    } cases[] = {{"board1.device = BA\n", true}, {"board1.device = HA\n", false}, {"board1.device = IA\n", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        open(c.machine);
        ASSERT_FALSE(plb.getInitialized());
        // The four calls run as one sequence on each chip. Where the registers are absent the
        // setters return without a write and without an assertion, so the same lambda serves both
        // outcomes.
        const std::vector<Write> w = writes_of([&](Primlib_3d&) {
            plb.set_hiz_offset(0x1234);
            plb.set_hiz_read_index(0x7);
            plb.set_hiz_write_index(0x7FFFF);
            plb.write_hiz_dword(0xCAFEF00D);
        });
        // The offset 0x1234 goes out as 0x1230. The indices lose bits 1-0, so 7 becomes 4, and the
        // write index also loses its bits above 16: 0x7FFFF becomes 0x1FFFC.
        const std::vector<Write> all = {
            {RE_HIZOFFSET, 0x1230}, {RE_HIZ_RDINDEX, 0x4}, {RE_HIZ_WRINDEX, 0x1FFFC}, {RE_HIZ_DWORD, 0xCAFEF00D}};
        EXPECT_EQ(w, c.written ? all : std::vector<Write>{});
    }
}

TEST_F(Raster3d, OutOfRangeValuesAreAssertionsBeforeAnyWrite) {
    // Each row begins on a restarted fixture, so a row that is after a range check behind the
    // initialised check must call setInitialized() first, and the first three rows leave it out on
    // purpose. The limit is not always the field width: the shade setters refuse 3 although it
    // fits in two bits, while set_flat_shade_vertex() takes 3 and refuses 4.
    expect_assertions({
        {"this->getInitialized()", [](Primlib_3d& p) { p.set_stipple_pattern(nullptr, 1, 0, 0); }},
        {"this->getInitialized()", [](Primlib_3d& p) { p.set_round_mode(0); }},
        {"this->getInitialized()", [](Primlib_3d& p) { p.set_fog_color_rgb(1, 2, 3); }},
        {"xoffset < 32", [](Primlib_3d& p) { p.set_stipple_offset(32, 0); }},
        {"yoffset < 32", [](Primlib_3d& p) { p.set_stipple_offset(0, 32); }},
        {"texture <5", [](Primlib_3d& p) { p.setInitialized(), p.set_re_cntl_texture_flag(5, true); }},
        {"0", [](Primlib_3d& p) { p.setInitialized(), p.set_re_cntl_pair(6, 0); }},
        {"0", [](Primlib_3d& p) { p.setInitialized(), p.set_vertex_pixel_center(2); }},
        {"0", [](Primlib_3d& p) { p.setInitialized(), p.set_round_mode(4); }},
        {"0", [](Primlib_3d& p) { p.setInitialized(), p.set_back_face_mode(0x104); }},
        {"0", [](Primlib_3d& p) { p.setInitialized(), p.set_front_face_mode(4); }},
        {"vtx<4", [](Primlib_3d& p) { p.setInitialized(), p.set_flat_shade_vertex(4); }},
        {"0", [](Primlib_3d& p) { p.setInitialized(), p.set_diffuse_shade(3); }},
        {"0", [](Primlib_3d& p) { p.setInitialized(), p.set_alpha_shade(3); }},
        {"0", [](Primlib_3d& p) { p.setInitialized(), p.set_specular_shade(3); }},
        {"0", [](Primlib_3d& p) { p.setInitialized(), p.set_fog_shade(3); }},
        {"0", [](Primlib_3d& p) { p.setInitialized(), p.set_se_cntl_b24(3); }},
    });
}

}  // namespace
