// The combiner presets and the colour matrices: a preset is nothing but
// calls of the object's own operations, in order, so an object that
// overrides them sees every call; the matrices hold 4.12 fixed point.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/primlib3d/setter_fixture.h"
#include "qrl/regmap.h"

namespace {
using namespace qrl_3d;

// Notes every operation a preset calls, with its arguments, and does
// nothing else.  The presets themselves are the library's.
class PresetRecorder : public Primlib_3d {
  public:
    // One line a call: the name, then the arguments in order, separated by spaces. Comparing the
    // whole list checks the order and the absence of extra calls as well as the values.
    std::vector<std::string> calls;

    void set_blend_c1_b0(u32 u, i8 v) override { note("c1_b0", {u, v}); }
    void set_blend_c1_b26(u32 u, i8 a, i8 b, i8 c) override { note("c1_b26", {u, a, b, c}); }
    // The blend expression becomes part of the name, ahead of the numbers: "color T0+T1 8 1 1" is
    // unit 8, range 1, scale 1.
    void set_blend_unit_color(u32 u, const char* e, u8 range, u8 scale) override {
        note(std::string("color ") + e, {u, range, scale});
    }
    void set_blend_unit_alpha(u32 u, const char* e, u8 range, u8 scale) override {
        note(std::string("alpha ") + e, {u, range, scale});
    }
    void set_blend_c1_select(u32 u, i8 v) override { note("c1_select", {u, v}); }
    void set_blend_c1_rotate(u32 u, i8 v) override { note("c1_rotate", {u, v}); }
    void set_blend_c1_b20(u32 u, u8 v) override { note("c1_b20", {u, v}); }
    void set_blend_a1_select(u32 u, i8 v) override { note("a1_select", {u, v}); }
    void set_blend_a1_b0(u32 u, i8 v) override { note("a1_b0", {u, v}); }
    void set_blend_a1_b4(u32 u, i8 v) override { note("a1_b4", {u, v}); }
    void set_texture_enable(u32 t, bool on) override { note("texture_enable", {t, on}); }
    void set_txformat_x_coordinate(u32 t, bool on, u32 c) override { note("coord_route", {t, on, c}); }
    void set_pp_cntl_b19(bool on) override { note("pp_cntl_b19", {on}); }
    void set_texture_stroute(u32 t, i8 v) override { note("txformat_stroute", {t, v}); }
    void set_pp_cntl_x_texture_flag(u32 t, bool on) override { note("pp_cntl_x_texture", {t, on}); }
    void set_txmulti_stroute(u32 t, i8 v) override { note("txmulti_stroute", {t, v}); }
    void set_txmulti_ctl_b24(u32 t, u8 v) override { note("txmulti_b24", {t, v}); }
    void set_txmulti_ctl_b0(u32 t, bool on) override { note("txmulti_b0", {t, on}); }
    void set_txformat_b27(u32 t, bool on) override { note("txformat_b27", {t, on}); }
    void set_pp_cntl_x_b6(u32 v) override { note("pp_cntl_x_b6", {v}); }
    // The three part presets note themselves and go on to the library's.
    void preset_t0_plus_t1(bool mode, u32 b, u32 c) override {
        // Noted before the library's version runs, so the part's own line heads the calls it
        // makes. The qualified call is needed: an unqualified one would come back to this override
        // without end.
        note("ADDRESS", {mode, b, c});
        Primlib_3d::preset_t0_plus_t1(mode, b, c);
    }
    void preset_tfa_t1_tf1a(bool mode, u32 b, u32 c, u32 d) override {
        note("LUMI", {mode, b, c, d});
        Primlib_3d::preset_tfa_t1_tf1a(mode, b, c, d);
    }
    void preset_t0_times_t1(bool mode, u32 b, u32 c, u32 d) override {
        note("ROUTE", {mode, b, c, d});
        Primlib_3d::preset_t0_times_t1(mode, b, c, d);
    }

  private:
    // Widening to long long lets u32, i8, u8 and bool go into one list without narrowing, and
    // prints the small types as numbers; a bool shows as 0 or 1.
    void note(const std::string& name, std::initializer_list<long long> args) {
        std::string line = name;
        for (long long a : args) line += " " + std::to_string(a);
        calls.push_back(line);
    }
};

using Lines = std::vector<std::string>;

// Routing switched on works on textures 0 and 1 as a pair, which is why several operations appear
// once for each.
const Lines ROUTE_SET = {"ROUTE 1 0 0 1",         "c1_b20 0 0",          "c1_select 0 1",
                         "a1_select 0 1",         "texture_enable 0 1",  "pp_cntl_b19 1",
                         "pp_cntl_x_texture 0 1", "pp_cntl_x_texture 1 1", "txmulti_stroute 0 0",
                         "txmulti_stroute 1 0",   "txmulti_b24 0 2",     "txmulti_b24 1 2",
                         "txmulti_b0 0 1",        "txformat_b27 1 1",    "pp_cntl_x_b6 1"};
// Switched off, the part does not touch texture 1, and it sets the route of texture 0 through
// txformat_stroute instead of txmulti_stroute.
const Lines ROUTE_CLEAR = {"ROUTE 0 0 0 1",      "c1_b20 0 0",    "c1_select 0 1",
                           "a1_select 0 1",      "texture_enable 0 1", "pp_cntl_b19 0",
                           "txformat_stroute 0 0"};
// Units 8 and 9 get the same five calls. They differ in c1_b0, which takes the unit's own number,
// in the last argument of c1_b26 (1 and 2) and in c1_b20 (2 and 5).
const Lines ADDRESS_SET = {"ADDRESS 1 8 9",
                           "c1_b0 8 8",
                           "c1_b26 8 0 0 1",
                           "color DOT2_ADD(T1,TF,T0) 8 1 1",
                           "c1_select 8 1",
                           "c1_b20 8 2",
                           "c1_b0 9 9",
                           "c1_b26 9 0 0 2",
                           "color DOT2_ADD(T1,TF,T0) 9 1 1",
                           "c1_select 9 1",
                           "c1_b20 9 5"};
// The clear form gives unit 8 a plain sum and does no more for unit 9 than c1_select 0.
const Lines ADDRESS_CLEAR = {"ADDRESS 0 8 9", "c1_b26 8 0 0 0", "color T0+T1 8 1 1", "c1_select 8 1",
                             "c1_b20 8 1",    "c1_select 9 0"};
const Lines LUMI_SET = {"LUMI 1 0 8 1",         "a1_b0 8 8",          "a1_b4 8 9",
                        "alpha TFa*T1+TF1a 8 1 1", "c1_select 8 1",   "c1_rotate 8 3",
                        "c1_b20 8 2",           "texture_enable 1 1", "coord_route 1 1 0",
                        "c1_b26 0 0 3 0",       "color T0*T1 0 1 1"};
// Only unit 0 is reset here; unit 8, which the set form also programs, is left as it is.
const Lines LUMI_CLEAR = {"LUMI 0 0 8 1", "c1_b26 0 0 0 0", "alpha T0 0 1 1"};

Lines joined(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

class Presets3d : public Setter3dTest {
  protected:
    PresetRecorder rec;
};

TEST_F(Presets3d, EachPresetCallsItsThreePartsInOrderThroughTheObject) {
    // Preset 3 adds a call after its parts. LUMI_SET has given unit 8 the c1_b20 value 2, and the
    // trailing "c1_b20 8 0" replaces it, so the order decides the final state.
    struct Case {
        u8 preset;
        Lines calls;
    } cases[] = {
        {0, joined({ROUTE_CLEAR, ADDRESS_CLEAR, LUMI_CLEAR})},
        {1, joined({ROUTE_SET, ADDRESS_CLEAR, LUMI_CLEAR})},
        {2, joined({ROUTE_SET, ADDRESS_SET, LUMI_CLEAR})},
        {3, joined({ROUTE_SET, ADDRESS_CLEAR, LUMI_SET, {"c1_b20 8 0"}})},
        {4, joined({ROUTE_SET, ADDRESS_SET, LUMI_SET})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.preset));
        rec.calls.clear();
        record();
        rec.preset_dot2_add(c.preset);
        EXPECT_EQ(rec.calls, c.calls);
        // The recorder's overrides do not write registers, so a write here would mean that a
        // preset went round the object's operations.
        EXPECT_TRUE(writes().empty());
    }
}

TEST_F(Presets3d, TheFacadeNamesReachTheCurrentObjectsPresets) {
    plb_3d_test_set_current(&rec);
    set_combiner_preset(3);
    // The reference list is what the facade's own preset 3 produced. Calling the parts by their
    // facade names with the same arguments must rebuild it line by line, which also checks that
    // arguments arrive in the same order.
    const Lines preset3 = rec.calls;
    rec.calls.clear();
    set_texture_route_preset(1, 0, 0, 1);
    set_address_blend_preset(0, 8, 9);
    set_lumi_blend_preset(1, 0, 8, 1);
    set_blend_c1_b20(8, 0);
    EXPECT_EQ(rec.calls, preset3);
}

TEST_F(Presets3d, AnUnknownPresetFailsBeforeAnyCall) {
    // Marked initialised first, so that the preset number is the only thing left to fail; 4 is the
    // highest preset in the table above.
    expect_assertions({{"0", [](Primlib_3d& p) { p.setInitialized(), p.preset_dot2_add(5); }}});
}

// Through the real setters: preset 3 leaves the texture-pair routing and
// blend unit 8's luminance set-up in the registers.
TEST_F(Presets3d, PresetThreeOnTheLibrarysOwnSettersWritesTheRoutingRegisters) {
    plb.setInitialized();
    // The fixture's plb overrides nothing, so here the preset's calls reach the registers and
    // their shadows.
    record();
    plb.preset_dot2_add(3);
    EXPECT_EQ(reg3d_shadow(PP_CNTL_X).word & 0xFFF, 0x043u);  // textures 0 and 1, then 1 at bit 6
    EXPECT_EQ(reg3d_shadow(PP_TXFORMAT_X_1).word >> 16 & 7, 2u);
    EXPECT_EQ(reg3d_shadow(RE_CNTL).word >> 16 & 3, 1u);
    EXPECT_FALSE(writes().empty());
}

// An entry is multiplied by 4096 and cut to an integer. 0.00049 * 4096 is about 2.007, which gives
// 2, and its negative gives -2 = 0xFFFE; rounding down would have given -3.
TEST_F(Presets3d, MatricesHoldSigned412FixedPointInTheirHalves) {
    plb.setInitialized();
    // The first argument of each pair goes into the low half: 1.0 is 0x1000 and -1.0 is 0xF000,
    // together 0xF0001000. 7.999756 is the top of the range, 0x7FFF.
    EXPECT_EQ(writes_of([](Primlib_3d& p) { p.set_rot_matrix(1.0f, -1.0f, 0.5f, 7.999756f); }),
              (std::vector<Write>{{PP_ROT_MATRIX0, 0xF0001000}, {PP_ROT_MATRIX1, 0x7FFF0800}}));
    // The scale is in the low half and the offset in the high half. -8.0 is the lowest value that
    // fits, 0x8000.
    EXPECT_EQ(writes_of([](Primlib_3d& p) { p.set_lumi_matrix(-8.0f, 0.0f); }),
              (std::vector<Write>{{PP_LUMI_MATRIX, 0x00008000}}));
    // Truncation towards zero on both sides.
    EXPECT_EQ(writes_of([](Primlib_3d& p) { p.set_lumi_matrix(0.00049f, -0.00049f); }),
              (std::vector<Write>{{PP_LUMI_MATRIX, 0xFFFE0002}}));
}

TEST_F(Presets3d, MatrixEntriesOutsideTheRangeAreAssertions) {
    // The first two rows leave the object uninitialised, so that check must come before the range
    // checks. The others put one entry out of range, and its name tells which argument it is: the
    // second is m10, the third m01. 7.9999 already fails, as 7.9999 * 4096 exceeds 32767, whereas
    // -8.0 is still accepted.
    expect_assertions({
        {"this->getInitialized()", [](Primlib_3d& p) { p.set_rot_matrix(0, 0, 0, 0); }},
        {"this->getInitialized()", [](Primlib_3d& p) { p.set_lumi_matrix(0, 0); }},
        {"m00 >= minval && m00 <= maxval", [](Primlib_3d& p) { p.setInitialized(), p.set_rot_matrix(8.0f, 0, 0, 0); }},
        {"m10 >= minval && m10 <= maxval",
         [](Primlib_3d& p) { p.setInitialized(), p.set_rot_matrix(0, -8.001f, 0, 0); }},
        {"m01 >= minval && m01 <= maxval", [](Primlib_3d& p) { p.setInitialized(), p.set_rot_matrix(0, 0, 9, 0); }},
        {"m11 >= minval && m11 <= maxval",
         [](Primlib_3d& p) { p.setInitialized(), p.set_rot_matrix(0, 0, 0, 7.9999f); }},
        {"scale >= minval && scale <= maxval", [](Primlib_3d& p) { p.setInitialized(), p.set_lumi_matrix(-9, 0); }},
        {"offset >= minval && offset <= maxval", [](Primlib_3d& p) { p.setInitialized(), p.set_lumi_matrix(0, 8); }},
    });
}

}  // namespace
