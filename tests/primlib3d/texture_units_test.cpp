// The colour buffer and the six texture units: the colour buffer's offset,
// pitch and format with their warnings; a texture's format, size, pitch and
// mipmap levels as set_texture writes them, checked against the colour
// buffer; the per-unit fields in each unit's own registers; the border
// colours and factors, which need no initialised library.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/primlib3d/setter_fixture.h"
#include "qrl/regmap.h"

namespace {
using namespace qrl_3d;
using qrl_idct::RB3D_COLOROFFSET;
using qrl_idct::RB3D_COLORPITCH;

// Runs the colour buffer and texture setters and compares the register writes they make, in order,
// with words worked out by hand. The tests share the fixture's plb, its list of recorded writes
// and the register shadows, whose bits a setter can carry into its next write. Since set_texture
// looks up the current colour buffer, its tests call set_color_buffer first and then record(),
// which drops those preparatory writes from the list. Trace text and the source text of assertions
// are compared in the same way as writes.
constexpr u8 ARGB8888 = 8, Y8 = 13, YVYU422 = 15, VYUY422 = 16, RGB888 = 7;

// Turns tracing on for each test, so that warnings can be compared as text alongside the register
// writes.
class Texture3d : public Setter3dTest {
  protected:
    void SetUp() override {
        Plb3dTest::SetUp();
        trace_on();
    }
    // What one call traced.
    std::string traced_by(const std::function<void()>& call) {
        // Remembering the length first keeps the output of earlier calls out of the result. This
        // relies on the trace only growing during the call: substr throws if the start lies past
        // the end.
        const size_t at = trace().size();
        call();
        return trace().substr(at);
    }
};

// A texture of two powers of two is described by its log2 sizes in the
// format word: only the format and filter words are written.
TEST_F(Texture3d, ATextureOfTwoPowersOfTwoWritesFormatThenFilter) {
    // Without this, set_color_buffer and set_texture stop at their getInitialized() assertion
    // before writing anything.
    plb.setInitialized();
    struct Case {
        const char* name;
        u8 mipmap;
        // The level is a request, not the value written: 99 is cut to 8, the log2 of the larger
        // side 256, while 3 fits and passes unchanged. With mipmap 0 the request of 5 is ignored
        // and the field is 0.
        u32 maxmip_level, filter;
    } cases[] = {
        {"mipmaps to the highest level", 1, 99, 8u << 16},
        {"mipmaps to level 3", 1, 3, 3u << 16},
        {"no mipmaps", 0, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Write> w = writes_of([&](Primlib_3d&) {
            plb.set_color_buffer(0, 1024, ARGB8888);
            // Restarts the list after the colour buffer's three writes, so only those of
            // set_texture are compared. In the expected format word, 0x7846 is 7 << 12 for the
            // height, 8 << 8 for the width, 0x40 for alpha and code 6.
            record();
            plb.set_texture(0, ARGB8888, 256, 128, c.mipmap, c.maxmip_level, 0, 0);
        });
        // Code 6, alpha, log2 sizes 8 and 7, no explicit size.
        EXPECT_EQ(w, (std::vector<Write>{{PP_TXFORMAT_0, 0x00007846}, {PP_TXFILTER_0, c.filter}}));
    }
}

// Any other size, or a forced pitch, is described by the size and the pitch
// rounded up to 32 bytes less 32; the pitch goes without its shadow, and an
// unaligned pitch is traced with the value written.
TEST_F(Texture3d, AnyOtherTextureWritesSizeAndPitchFirst) {
    // The size word holds height - 1 above width - 1: 100 x 64 gives 63 << 16 | 99 = 0x003F0063.
    // The format word gains bit 0x80 for the explicit size, turning 0x46 into 0xC6, and carries
    // log2 sizes only with mipmaps: 7 and 6 make 0x67C6. The level limit there is 6, since 100 is
    // rounded down for it, not up.
    plb.setInitialized();
    struct Case {
        const char* name;
        u32 texture, width, height;
        u8 mipmap, force_pitch;
        // Counted in texels, with 0 meaning the width. At 4 bytes a texel, 100 gives 400 bytes,
        // rounded up to 416, less 32 = 384, and is traced because 400 is unaligned. A pitch of 128
        // gives 512 - 32 = 480 with no trace.
        u32 tex_pitch;
        std::vector<Write> writes;
        std::string traced;
    } cases[] = {
        {"100 x 64, the width's pitch",
         0,
         100,
         64,
         0,
         0,
         0,
         {{PP_TEX_SIZE_0, 0x003F0063}, {PP_TXPITCH_0, 384}, {PP_TXFORMAT_0, 0xC6}, {PP_TXFILTER_0, 0}},
         " *** tex_pitch = 384 ***\n"},
        {"100 x 64, a pitch of 128 texels",
         0,
         100,
         64,
         0,
         0,
         128,
         {{PP_TEX_SIZE_0, 0x003F0063}, {PP_TXPITCH_0, 480}, {PP_TXFORMAT_0, 0xC6}, {PP_TXFILTER_0, 0}},
         ""},
        {"100 x 64 with mipmaps: log2 sizes rounded up",
         4,
         100,
         64,
         1,
         0,
         0,
         {{PP_TEX_SIZE_4, 0x003F0063}, {PP_TXPITCH_4, 384}, {PP_TXFORMAT_4, 0x67C6}, {PP_TXFILTER_4, 6u << 16}},
         " *** tex_pitch = 384 ***\n"},
        {"256 x 128 with its pitch forced",
         5,
         256,
         128,
         0,
         1,
         0,
         {{PP_TEX_SIZE_5, 0x007F00FF}, {PP_TXPITCH_5, 992}, {PP_TXFORMAT_5, 0xC6}, {PP_TXFILTER_5, 0}},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the shadows left by the preceding case, the colour buffer's among them, which is
        // why the buffer is set again on the next line. The initialised flag survives the reset.
        primlib3d_reset_state();
        plb.set_color_buffer(0, 1024, ARGB8888);
        // Takes the unit's pitch register from the expected list, so each case must keep its pitch
        // write in second place.
        const u32 pitch_reg = c.writes[1].offset;
        // Marks the shadow with bits that no expected pitch contains. A setter that merged the
        // shadow would write them, and one that stored its value would erase them; the checks
        // below exclude both.
        reg3d_shadow(pitch_reg).word = 0xC0000000;
        record();
        EXPECT_EQ(traced_by([&] {
                      plb.set_texture(c.texture, ARGB8888, c.width, c.height, c.mipmap, 99, c.force_pitch, c.tex_pitch);
                  }),
                  c.traced);
        EXPECT_EQ(writes(), c.writes);
        EXPECT_EQ(reg3d_shadow(pitch_reg).word, 0xC0000000u);
    }
}

// RGB colour buffers keep a texture's YUV conversion; a YUV colour buffer
// takes only YUV textures, unconverted.
TEST_F(Texture3d, TheColourBufferDecidesTheYuvConversion) {
    plb.setInitialized();
    struct Case {
        u8 buffer, texture;
        // Bit 20 of the filter word turns the conversion on. Y8 gets it on an ARGB8888 buffer but
        // not on a YVYU422 one, and an ARGB8888 texture has nothing to convert.
        u32 filter;
    } cases[] = {{ARGB8888, Y8, 1u << 20}, {ARGB8888, ARGB8888, 0}, {YVYU422, VYUY422, 0}, {YVYU422, Y8, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.buffer) + " " + std::to_string(c.texture));
        const std::vector<Write> w = writes_of([&](Primlib_3d&) {
            plb.set_color_buffer(0, 1024, c.buffer);
            record();
            plb.set_texture(1, c.texture, 64, 64, 0, 0, 0, 0);
        });
        // A 64 x 64 texture takes the path with two writes, format then filter. The fatal check
        // protects the index w[1] below.
        ASSERT_EQ(w.size(), 2u);
        EXPECT_EQ(w[1], (Write{PP_TXFILTER_1, c.filter}));
    }
}

TEST_F(Texture3d, ColourBufferWarnsOfLostLowBitsAndWritesOffsetPitchFormat) {
    plb.setInitialized();
    std::vector<Write> w;
    // The first warning is about the offset, 0x100008, which is cut to 0x100000. The second is
    // about the pitch despite its wording: 1030 is not a multiple of 8 and is cut to 1024, or
    // 0x400. Both values are still written, so a warning does not stop the call.
    EXPECT_EQ(traced_by([&] { w = writes_of([&](Primlib_3d&) { plb.set_color_buffer(0x100008, 1030, ARGB8888); }); }),
              "\nWARNING: Destination is not on a 16-byte boundary. Lsbs will be truncated\n"
              "\nWARNING: Destination is not on an 8-byte boundary. Lsbs will be truncated\n");
    EXPECT_EQ(w, (std::vector<Write>{{RB3D_COLOROFFSET, 0x100000}, {RB3D_COLORPITCH, 0x400}, {RB3D_CNTL, 6u << 10}}));
    // The nearest aligned values above, 0x100010 and 1032, must pass without any warning.
    EXPECT_EQ(traced_by([&] { plb.set_color_buffer(0x100010, 1032, ARGB8888); }), "");

    // The colour format code of each surface format.
    const std::pair<u8, u32> codes[] = {{2, 7}, {3, 9},  {4, 15},  {5, 4},   {6, 3},
                                        {8, 6}, {13, 8}, {15, 12}, {16, 11}, {17, 14}};
    for (const auto& [surface, code] : codes) {
        SCOPED_TRACE(surface);
        // The format is the last of the three writes, so back() picks the RB3D_CNTL word, with the
        // code starting at bit 10.
        EXPECT_EQ(writes_of([&](Primlib_3d&) { plb.set_color_buffer(0, 0, surface); }).back(),
                  (Write{RB3D_CNTL, code << 10}));
    }
}

// The defaults write RB3D_CNTL without its shadow, so a texture finds no
// colour buffer until set_color_buffer has run.
TEST_F(Texture3d, ATextureBeforeAnyColourBufferIsAnAssertion) {
    // Also leaves the library initialised: the assertion reached is the "0" of the missing colour
    // buffer, not the getInitialized() check that comes before it.
    plb.init_3d_defaults();
    EXPECT_PLB3D_ASSERTION(plb.set_texture(0, ARGB8888, 64, 64, 0, 0, 0, 0), "0");
}

// Values too wide for a field are cut to it: 0xF becomes 7 << 16 in one setter and 7 << 1 = 0xE in
// another. The LOD bias is a signed 13-bit number in 1/256 steps from bit 19, truncated toward
// zero: -1.5 is -384, or 0x1E80, and 15.99 is 4093, or 0xFFD. Clamp modes 4 and 5 are stored as 6
// and 7, at bit 23 for the first argument and bit 27 for the second.
TEST_F(Texture3d, UnitSettersWriteTheirFieldsInTheirUnitsRegisters) {
    struct Case {
        const char* name;
        std::function<void(Primlib_3d&)> call;
        std::vector<Write> writes;
    } cases[] = {
        {"48 stroute -1", [](Primlib_3d& p) { p.set_texture_stroute(5, -1); }, {{PP_TXFORMAT_5, 7u << 24}}},
        {"75", [](Primlib_3d& p) { p.set_txfilter_b30(3, true); }, {{PP_TXFILTER_3, 1u << 30}}},
        {"76", [](Primlib_3d& p) { p.set_txformat_b27(1, true); }, {{PP_TXFORMAT_1, 1u << 27}}},
        {"77", [](Primlib_3d& p) { p.set_txmulti_ctl_b0(2, true); }, {{PP_TXMULTI_CTL_2, 1}}},
        {"78 cut", [](Primlib_3d& p) { p.set_txformat_x_bits16_18(3, 0xF); }, {{PP_TXFORMAT_X_3, 7u << 16}}},
        {"79", [](Primlib_3d& p) { p.set_txmulti_ctl_b0_dup(4, true); }, {{PP_TXMULTI_CTL_4, 1}}},
        {"80 cut", [](Primlib_3d& p) { p.set_txmulti_ctl_b1(5, 0xF); }, {{PP_TXMULTI_CTL_5, 0xE}}},
        {"81 stroute -1", [](Primlib_3d& p) { p.set_txmulti_stroute(0, -1); }, {{PP_TXMULTI_CTL_0, 0xF0}}},
        {"82", [](Primlib_3d& p) { p.set_txmulti_ctl_b24(1, 5); }, {{PP_TXMULTI_CTL_1, 5u << 24}}},
        {"97 -1.5", [](Primlib_3d& p) { p.set_texture_lod_bias(2, -1.5f); }, {{PP_TXFORMAT_X_2, 0x1E80u << 19}}},
        {"97 15.99", [](Primlib_3d& p) { p.set_texture_lod_bias(0, 15.99f); }, {{PP_TXFORMAT_X_0, 0xFFDu << 19}}},
        {"97 -16", [](Primlib_3d& p) { p.set_texture_lod_bias(0, -16.0f); }, {{PP_TXFORMAT_X_0, 0x1000u << 19}}},
        {"97 toward zero", [](Primlib_3d& p) { p.set_texture_lod_bias(0, -0.001f); }, {{PP_TXFORMAT_X_0, 0}}},
        {"98", [](Primlib_3d& p) { p.set_tex_size_b30(3, true); }, {{PP_TEX_SIZE_3, 1u << 30}}},
        {"99", [](Primlib_3d& p) { p.set_tex_size_b31(4, true); }, {{PP_TEX_SIZE_4, 1u << 31}}},
        {"100", [](Primlib_3d& p) { p.set_texture_filter(5, 2, 0x1F); }, {{PP_TXFILTER_5, 0x1F}}},
        {"101 modes 4 and 5", [](Primlib_3d& p) { p.set_texture_clamp(0, 4, 5); }, {{PP_TXFILTER_0, 0x3B000000}}},
        {"101 modes 2 and 3", [](Primlib_3d& p) { p.set_texture_clamp(1, 2, 3); }, {{PP_TXFILTER_1, 0x19000000}}},
        {"102",
         [](Primlib_3d& p) { p.set_texture_clamp_str(3, 1, 0, 5); },
         {{PP_TXFILTER_3, 1u << 23}, {PP_TXFORMAT_X_3, 7u << 9}}},
        {"104", [](Primlib_3d& p) { p.set_txformat_b5(3, true); }, {{PP_TXFORMAT_3, 0x20}}},
        {"107 unit 0", [](Primlib_3d& p) { p.set_texture_enable(0, true); }, {{PP_CNTL, 1u << 4}}},
        {"107 unit 5", [](Primlib_3d& p) { p.set_texture_enable(5, true); }, {{PP_CNTL, 1u << 9}}},
        {"108", [](Primlib_3d& p) { p.set_texture_offset(4, 0x12345); }, {{PP_TXOFFSET_4, 0x12340}}},
        {"109", [](Primlib_3d& p) { p.set_txpitch_b30(5, 3); }, {{PP_TXPITCH_5, 0xC0000000}}},
        {"111", [](Primlib_3d& p) { p.set_txfilter_b5(2, 4); }, {{PP_TXFILTER_2, 4u << 5}}},
        {"111 by low byte", [](Primlib_3d& p) { p.set_txfilter_b5(2, 0x103); }, {{PP_TXFILTER_2, 3u << 5}}},
    };
    plb.setInitialized();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each expected word assumes zero shadows. Without the reset, bits set by one case would
        // show up in a later one on the same register, such as the two enables that share PP_CNTL.
        primlib3d_reset_state();
        EXPECT_EQ(writes_of(c.call), c.writes);
    }
}

// The filter word keeps what the clamps and the filter code do not set.
TEST_F(Texture3d, UnitSettersKeepTheWordsOtherBits) {
    plb.setInitialized();
    // With all bits set beforehand, any bit a setter clears outside its own field shows up in the
    // result.
    reg3d_shadow(PP_TXFILTER_3).word = 0xFFFFFFFF;
    record();
    // Modes 0 and 1 clear bits 23 to 25 and leave 1 in bits 27 to 29, giving 0xCC7FFFFF; bit 26
    // between the two fields stays set.
    plb.set_texture_clamp(3, 0, 1);
    // Starts from the word the clamp call left in the shadow and replaces only the low five bits,
    // here with 4, so 0xFF at the bottom becomes 0xE4.
    plb.set_texture_filter(3, 0, 2);
    EXPECT_EQ(writes(), (std::vector<Write>{{PP_TXFILTER_3, 0xCC7FFFFF}, {PP_TXFILTER_3, 0xCC7FFFE4}}));
}

// Border colours and factors are whole values; these and the factor sign
// need no initialised library, and the sign exists only on the Hesper and
// Ilmar families.
TEST_F(Texture3d, BorderColoursAndFactorsWithoutInitialisation) {
    // Guards the premise of the test: if the fixture ever initialised the library, the calls below
    // would no longer prove that they work without it.
    ASSERT_FALSE(plb.getInitialized());
    // The second argument of set_texture_border_color goes to bit 31 of the filter word, which is
    // written before the colour itself. Factors run from 0 to 7, past the six texture units.
    EXPECT_EQ(writes_of([&](Primlib_3d&) {
                  plb.set_texture_border_color(3, 1, 0x11223344);
                  plb.set_texture_border_color(0, 0, 0x55);
                  plb.set_texture_factor(0, 0xA0);
                  plb.set_texture_factor(2, 0xA2);
                  plb.set_texture_factor(7, 0xA7);
              }),
              (std::vector<Write>{{PP_TXFILTER_3, 1u << 31},
                                  {PP_BORDER_COLOR_3, 0x11223344},
                                  {PP_TXFILTER_0, 0},
                                  {PP_BORDER_COLOR_0, 0x55},
                                  {PP_TFACTOR_0, 0xA0},
                                  {PP_TFACTOR_2, 0xA2},
                                  {PP_TFACTOR_7, 0xA7}}));
    // The factor was written as 0xA0, yet its shadow stays 0, so code reading the shadow does not
    // see the current factor.
    EXPECT_EQ(reg3d_shadow(PP_TFACTOR_0).word, 0u);

    struct Case {
        const char* machine;
        // An empty list means the call returns without writing and without an assertion on that
        // machine.
        std::vector<Write> writes;
    } cases[] = {{"board1.device = HA\n", {{PP_TFACTOR_SIGN, 0x5A}}},
                 {"board1.device = IA\n", {{PP_TFACTOR_SIGN, 0x5A}}},
                 {"board1.device = BA\n", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        open(c.machine);
        EXPECT_EQ(writes_of([&](Primlib_3d&) { plb.set_texture_factor_sign(0x5A); }), c.writes);
    }
}

TEST_F(Texture3d, OutOfRangeValuesAreAssertionsBeforeAnyWrite) {
    // Each string is the asserted expression as spelled in its setter, so "texture<6", "texture <
    // 6" and "texture <6" are different texts. The first three cases leave the library
    // uninitialised and show that this check precedes the range checks, even for unit 6. Limits
    // are tried just outside: a bias of 16.0 fails where 15.99 passes, and -16.01 fails where -16
    // passes. The unit and size checks of set_texture come before its colour buffer lookup, as
    // those cases set no buffer.
    expect_assertions({
        {"this->getInitialized()", [](Primlib_3d& p) { p.set_color_buffer(0, 0, ARGB8888); }},
        {"this->getInitialized()", [](Primlib_3d& p) { p.set_texture_stroute(6, 0); }},
        {"this->getInitialized()", [](Primlib_3d& p) { p.set_texture(0, ARGB8888, 64, 64, 0, 0, 0, 0); }},
        {"texture<6", [](Primlib_3d& p) { p.set_texture_border_color(6, 0, 0); }},
        {"0", [](Primlib_3d& p) { p.set_texture_border_color(0, 2, 0); }},
        {"texture<8", [](Primlib_3d& p) { p.set_texture_factor(8, 0); }},
        {"0", [](Primlib_3d& p) { p.setInitialized(), p.set_color_buffer(0, 0, RGB888); }},
        {"texture < 6", [](Primlib_3d& p) { p.setInitialized(), p.set_texture_stroute(6, 0); }},
        {"stroute < 6", [](Primlib_3d& p) { p.setInitialized(), p.set_texture_stroute(0, 6); }},
        {"stroute < 6", [](Primlib_3d& p) { p.setInitialized(), p.set_txmulti_stroute(0, 6); }},
        {"texture<6", [](Primlib_3d& p) { p.setInitialized(), p.set_txfilter_b30(6, true); }},
        {"texture < 6", [](Primlib_3d& p) { p.setInitialized(), p.set_txmulti_ctl_b24(6, 0); }},
        {"texture <6", [](Primlib_3d& p) { p.setInitialized(), p.set_texture_enable(6, true); }},
        {"0", [](Primlib_3d& p) { p.setInitialized(), p.set_txfilter_b5(0, 5); }},
        {"bias >= minval && bias <= maxval",
         [](Primlib_3d& p) { p.setInitialized(), p.set_texture_lod_bias(0, 16.0f); }},
        {"bias >= minval && bias <= maxval",
         [](Primlib_3d& p) { p.setInitialized(), p.set_texture_lod_bias(0, -16.01f); }},
        {"texture<6", [](Primlib_3d& p) { p.setInitialized(), p.set_texture(6, ARGB8888, 64, 64, 0, 0, 0, 0); }},
        {"width <= 2048", [](Primlib_3d& p) { p.setInitialized(), p.set_texture(0, ARGB8888, 2049, 64, 0, 0, 0, 0); }},
        {"height <= 2048", [](Primlib_3d& p) { p.setInitialized(), p.set_texture(0, ARGB8888, 64, 2049, 0, 0, 0, 0); }},
        {"0", [](Primlib_3d& p) { p.setInitialized(), p.set_texture(0, RGB888, 64, 64, 0, 0, 0, 0); }},
    });
    // After the colour buffer's three writes.
    EXPECT_PLB3D_ASSERTION(
        (plb.setInitialized(), plb.set_color_buffer(0, 0, YVYU422), plb.set_texture(0, ARGB8888, 64, 64, 0, 0, 0, 0)),
        "yuv", 3);
}

}  // namespace
