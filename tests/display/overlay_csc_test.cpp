// The overlay's colour-space conversion on a simulated board: the three
// modes with their fixed transforms, the register formats, the picture
// controls, the matrix inverse, the conversion tables, and the built
// transforms packed into the overlay's and the display's registers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/assertion_ending.h"
#include "display/overlay/csc.h"
#include "display/overlay/cscmath.h"
#include "platform/sim/regmap.h"
#include "tests/qrl/display_fixture.h"
#include "qrl/regmap.h"

namespace {
namespace reg = sim::mmio_reg;
namespace lib = qrl_reg;

constexpr u32 LIN_TRANS[6] = {lib::OV0_LIN_TRANS_A, lib::OV0_LIN_TRANS_B, lib::OV0_LIN_TRANS_C,
                              lib::OV0_LIN_TRANS_D, lib::OV0_LIN_TRANS_E, lib::OV0_LIN_TRANS_F};
constexpr u32 UNTOUCHED = 0xDEADBEEF;
constexpr CSC_CONTROLS NEUTRAL = {1, 1, 1, 0, 0};

class OverlayCsc : public DisplayTest {
  protected:
    void SetUp() override { open(); }
    std::vector<u32> registers(u32 first) {
        std::vector<u32> out;
        for (u32 k = 0; k < 6; ++k) out.push_back(reg(first + 4 * k));
        return out;
    }
    std::vector<u32> overlay_transform() {
        std::vector<u32> out;
        for (u32 r : LIN_TRANS) out.push_back(reg(r));
        return out;
    }
};

// Bit 28 of OV0_SCALE_CNTL bypasses the conversion; mode 1 loads the
// identity for RGB and the YUV-to-RGB transform for YUV formats.
TEST_F(OverlayCsc, TheModesSwitchTheConversionAndLoadTheFixedTransforms) {
    const std::vector<u32> yuv = {0x12A20000, 0x198A190E, 0x12A2F9BC, 0xF2FE0442, 0x12A22046, 0x0000175F};
    const std::vector<u32> identity = {0x00000000, 0x10000000, 0x10000000, 0x00000000, 0x00001000, 0x00000000};
    const std::vector<u32> untouched(6, UNTOUCHED);
    struct Case {
        const char* name;
        u8 mode;
        u32 format;
        u32 scale_before, scale_after;
        std::vector<u32> transform;
    } cases[] = {
        {"YUV 12", 1, 12, 0xFFFFFFFF, 0xEFFFFFFF, yuv},
        {"YUV 9", 1, 9, 0xFFFFFFFF, 0xEFFFFFFF, yuv},
        {"RGB 3", 1, 3, 0xFFFFFFFF, 0xEFFFFFFF, identity},
        {"RGB 6", 1, 6, 0xFFFFFFFF, 0xEFFFFFFF, identity},
        {"format 5", 1, 5, 0xFFFFFFFF, 0xEFFFFFFF, untouched},
        {"format 14", 1, 14, 0xFFFFFFFF, 0xEFFFFFFF, untouched},
        {"bypass", 0, 12, 0, 0x10000000, untouched},
        {"tables", 2, 12, 0xFFFFFFFF, 0xEFFFFFFF, untouched},
        {"mode 3", 3, 12, 0x5A5A5A5A, 0x5A5A5A5A, untouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_reg(reg::OV0_SCALE_CNTL, c.scale_before);
        for (u32 r : LIN_TRANS) set_reg(r, UNTOUCHED);
        machine().access_log.clear();
        machine().log_accesses = true;
        ovl_set_color_space(c.mode, c.format);
        machine().log_accesses = false;
        EXPECT_EQ(reg(reg::OV0_SCALE_CNTL), c.scale_after);
        EXPECT_EQ(overlay_transform(), c.transform);
        for (const sim::AccessRecord& a : machine().access_log) {
            if (a.addr % 0x10000 / 4 == reg::OV0_SCALE_CNTL / 4) {
                EXPECT_EQ(a.addr % 0x10000, reg::OV0_SCALE_CNTL + 3) << "the fourth byte only";
                EXPECT_EQ(a.width, 1);
            }
        }
    }
}

// Mode 2 fills the tables: each forward transform is the range times the
// standard, and each inverse undoes it.
TEST_F(OverlayCsc, ModeTwoFillsTheConversionTables) {
    EXPECT_EQ(csc_tables.T[0][0][0], 0.0);
    ovl_set_color_space(2, 0);
    EXPECT_DOUBLE_EQ(csc_tables.T[0][0][0], 876.0 / 1023 * 0.587);
    EXPECT_DOUBLE_EQ(csc_tables.T[3][2][1], 93.0 / 128 * -0.04584709169418339);
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(testing::Message() << "selection " << s);
        Mat3 product;
        mat3_mul(csc_tables.Ti[s], csc_tables.T[s], product);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) EXPECT_NEAR(product[i][j], i == j ? 1.0 : 0.0, 1e-12);
    }
}

// Rounding half away from zero, the range's top limited to just below it,
// and the two's complement field of each format.
TEST_F(OverlayCsc, FixedPointFormatsRoundLimitAndEncode) {
    struct Case {
        int format;
        double value, quantised;
        i32 field;
    } cases[] = {
        {0, 8.0, 7.9999, 0x3FFF},        {0, -8.0, -8.0, 0x4000},       {0, -9.0, -8.0, 0x4000},
        {0, -0.5, -0.5, 0x7C00},         {0, 1.0 / 4096, 1.0 / 2048, 1}, {0, -1.0 / 4096, -1.0 / 2048, 0x7FFF},
        {1, 0.5, 0.5, 0x001},            {1, -889.0, -889.0, 0x190E},   {1, 0.25, 0.5, 0x001},
        {2, 1.0, 1.0, 0x0800},           {2, -2.0, -2.0, 0x1000},       {3, 0.999, 0.9990234375, 0x7FE},
        {3, -1.0, -1.0, 0x800},          {4, 1023.75, 1023.9999, 0x7FF}, {4, -512.0, -512.0, 0xC00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << c.format << " value " << c.value);
        double x = c.value;
        fixed_quantize(c.format, &x);
        EXPECT_EQ(x, c.quantised);
        EXPECT_EQ(double_to_fixed(c.format, x), c.field);
    }
}

// Every value a format holds comes back from its field unchanged.
TEST_F(OverlayCsc, AFieldGivesItsValueBack) {
    const int integer_bits[CSC_FORMATS] = {3, 11, 1, 0, 10}, fraction_bits[CSC_FORMATS] = {11, 1, 11, 11, 1};
    for (int f = 0; f < CSC_FORMATS; ++f) {
        SCOPED_TRACE(testing::Message() << "format " << f);
        const double step = std::ldexp(1.0, -fraction_bits[f]), limit = std::ldexp(1.0, integer_bits[f]);
        for (double x = -limit; x < limit; x += limit / 64 + step) {
            double q = x;
            fixed_quantize(f, &q);
            EXPECT_EQ(fixed_to_double(f, double_to_fixed(f, q)), q) << x;
        }
    }
}

TEST_F(OverlayCsc, ControlsAreLimitedAndWrittenBack) {
    CSC_CONTROLS k = {2.0, 0.1, 1.5, -400, 5};
    Mat3 c;
    Vec3 o;
    csc_clamp_controls(&k, c, o);
    EXPECT_EQ(k.contrast, 1.75);
    EXPECT_EQ(k.saturation_u, 0.25);
    EXPECT_EQ(k.saturation_v, 1.5);
    EXPECT_EQ(k.hue, -360);
    EXPECT_EQ(k.brightness, 1);
    EXPECT_EQ(o[0], 2048.0);
    // C = contrast x saturation x hue; the hue of -360 degrees mixes nothing.
    EXPECT_EQ(c[0][0], 1.75);
    EXPECT_NEAR(c[1][1], 0.25, 1e-9);
    EXPECT_NEAR(c[1][2], 0.0, 1e-9);
    EXPECT_NEAR(c[2][2], 1.5, 1e-9);
}

// Hue 45 mixes U and V with +sin in both places, which makes the hue matrix
// singular: the transform is still built, and its inverse does not exist.
TEST_F(OverlayCsc, AHueOf45BuildsASingularMatrix) {
    CSC_CONTROLS k = NEUTRAL;
    k.hue = 45;
    Mat34 t;
    csc_build(2, 0, &k, t);
    const double h = std::sqrt(0.5);
    EXPECT_NEAR(t[1][1], h, 1e-9);
    EXPECT_NEAR(t[1][2], h, 1e-9);
    EXPECT_NEAR(t[2][1], h, 1e-9);
    const Mat3 singular = {{1, 0, 0}, {0, h, h}, {0, h, h}};
    Mat3 out;
    for (auto& row : out)
        for (double& v : row) v = 7;
    EXPECT_EQ(mat3_invert(singular, out), 0);
    for (const auto& row : out)
        for (double v : row) EXPECT_EQ(v, 7);
    const Mat3 m = {{2, 0, 0}, {0, 0, 4}, {0, 0.5, 0}};
    ASSERT_EQ(mat3_invert(m, out), 1);
    const Mat3 inverse = {{0.5, 0, 0}, {0, 0, 2}, {0, 0.25, 0}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_EQ(out[i][j], inverse[i][j]) << i << j;
}

// YUV to RGB for BT.601 in the first range with neutral controls, worked out
// apart from the code: the tables' inverse with the offset -64, -512, -512
// through it, rows red, green, blue in A/B, C/D, E/F.
TEST_F(OverlayCsc, ProgramWritesTheBuiltTransformToTheOverlay) {
    ovl_set_color_space(2, 0);
    CSC_CONTROLS k = NEUTRAL;
    ovl_csc_program(0, 0, &k);
    EXPECT_EQ(overlay_transform(),
              (std::vector<u32>{0x12B00000, 0x199C1903, 0x12B0F9B6, 0xF2F40440, 0x12B0205E, 0x00001753}));
}

// The display's packing of YUV to YUV with neutral controls (the identity):
// 1.0 on the diagonal; a merged output takes 512 off each row's offset.
TEST_F(OverlayCsc, ComputeWritesTheDisplayTransformOfItsTarget) {
    const std::vector<u32> identity = {0x40000000, 0, 0x00004000, 0, 0, 0x40000000};
    const std::vector<u32> merged = {0x40000000, 0xC00, 0x00004000, 0xC00, 0, 0x40000C00};
    const std::vector<u32> untouched(6, UNTOUCHED);
    struct Case {
        const char* name;
        int target;
        u32 merge, merge2;
        std::vector<u32> graphics, video;
    } cases[] = {
        {"graphics", 0, 0, 0, identity, untouched},
        {"video", 1, 0, 0, untouched, identity},
        {"graphics, first CRTC merged", 0, 0x100, 0, merged, untouched},
        {"video, second CRTC merged", 1, 0, 0x100, untouched, merged},
        {"merge bit 0 is not it", 0, 0x1, 0xFEFF, identity, untouched},
        {"no such target", 2, 0, 0, untouched, untouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (u32 k = 0; k < 12; ++k) set_reg(lib::DISP_LIN_TRANS_GRPH_A + 4 * k, UNTOUCHED);
        set_reg(lib::DISP_MERGE_CNTL, c.merge);
        set_reg(lib::DISP2_MERGE_CNTL, c.merge2);
        CSC_CONTROLS k = NEUTRAL;
        ovl_csc_compute(c.target, 2, 0, &k);
        EXPECT_EQ(registers(lib::DISP_LIN_TRANS_GRPH_A), c.graphics);
        EXPECT_EQ(registers(lib::DISP_LIN_TRANS_VID_A), c.video);
    }
}

TEST_F(OverlayCsc, PrintsShowTheTransformAndItsFields) {
    Mat34 t = {{1, 0, 0, -64}, {0, 0.5, 0, 0}, {0, 0, -1, 512}};
    testing::internal::CaptureStdout();
    mat34_print(t);
    Fixed34 f;
    mat34_to_fixed(t, f);
    mat34_print_fixed(f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              " 1.000000 0.000000 0.000000 -64.000000\n"
              " 0.000000 0.500000 0.000000 0.000000\n"
              " 0.000000 0.000000 -1.000000 512.000000\n"
              "\n"
              " 0800 0000 0000 1f80\n"
              " 0000 0400 0000 0000\n"
              " 0000 0000 7800 0400\n"
              "\n");
    Mat34 back;
    fixed_to_mat34(f, back);
    EXPECT_EQ(back[0][3], -64.0);
    EXPECT_EQ(back[2][2], -1.0);
}

// Only cases, selections and register formats 0 to 3 (formats to 4) exist.
TEST_F(OverlayCsc, AValueOutsideItsTableEndsInTheAssertion) {
    CSC_CONTROLS k = NEUTRAL;
    Mat34 t;
    EXPECT_ASSERTION(csc_build(4, 0, &k, t), "conversion >= 0 && conversion < 4");
    EXPECT_ASSERTION(csc_build(0, 4, &k, t), "selection >= 0 && selection < 4");
    double x = 0;
    EXPECT_ASSERTION(fixed_quantize(5, &x), "format >= 0 && format < CSC_FORMATS");
}

}  // namespace
