// The overlay model's fetcher and filter: the fetched lines and pixels, the
// blank lines, the pitches and chroma buffers, the accumulator phases, the
// coefficient choice and its table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "display/overlay/fetcher.h"
#include "display/overlay/filtcoef.h"
#include "display/overlay/filter.h"
#include "tests/display/overlay_fixture.h"
#include "tests/state_fixture.h"

namespace {
using namespace overlay_test;

// Each test sets the surface, clip window and zoom window in the shared ovl_model, then reads what
// CalcFetcher derives from them.
class OverlayFetch : public StateTest {
  protected:
    // Points the parameters at the model's own surface and windows again on each call, which
    // undoes any pointer a test has replaced. The returned reference is ovl_model.image itself, so
    // a test calls this once and reads the remaining fields from the model.
    const OV0_REGISTERS& fetch() {
        ovl_model.fetch_param = FETCH_PARAM{&ovl_model.surface, &ovl_model.clip_window, &ovl_model.zoom_window};
        CalcFetcher(&ovl_model.fetch_param, &ovl_model.image);
        return ovl_model.image;
    }
};

// Two blank lines give 1 and none gives 0 - 1, which wraps to 0xFFF in the 12-bit luma field and
// 0x7FF in the 11-bit chroma field. In format 10 four luma lines are two chroma lines, hence 3 and
// 1. Format 12 has no separate chroma lines, so its chroma field stays at 0x7FF even with blank
// lines.
TEST_F(OverlayFetch, BlankLinesAboveThePictureAreCountedMinusOne) {
    struct Row {
        u16 format;
        double zoom_top;
        u32 p1, p23;
    } rows[] = {
        {12, 0, 0xFFF, 0x7FF},  // no blank line
        {12, -2, 1, 0x7FF},
        {10, -4, 3, 1},
        {10, 0, 0xFFF, 0x7FF},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "format " << r.format << " zoom top " << r.zoom_top);
        create_surface(r.format, 64, 16);
        clip_to(0, 63, 0, 15);
        zoom_to(0, 64, r.zoom_top, 16);
        EXPECT_EQ(fetch().p1_blank_top, r.p1);
        EXPECT_EQ(ovl_model.image.p23_blank_top, r.p23);
    }
}

// Clip lines 1 to 4 of a 4:2:0 picture: chroma lines 0 to 2 hold them.
TEST_F(OverlayFetch, AZoomWindowBelowTheClipWindowFetchesTheClipWindowsLastLines) {
    create_surface(10, 64, 16);
    clip_to(0, 63, 1, 4);
    zoom_to(0, 64, 0, 6);
    EXPECT_EQ(fetch().p1_last_line, 3u);
    EXPECT_EQ(ovl_model.image.p23_last_line, 2u);
    zoom_to(0, 64, 0, 3);  // ends at line 3 of the frame
    EXPECT_EQ(fetch().p1_last_line, 2u);
    EXPECT_EQ(ovl_model.image.p23_last_line, 1u);
    create_surface(12, 64, 16);
    clip_to(0, 63, 1, 4);
    zoom_to(0, 64, 0, 6);
    EXPECT_EQ(fetch().p1_last_line, 3u);
    EXPECT_EQ(ovl_model.image.p23_last_line, 0u);  // no chroma lines of their own
}

// Positions count from a unit boundary at or left of the clip window, not from the picture's edge.
// Format 12 drops 16 pixels, so 21 to 718 becomes 5 to 702, with chroma at half of that. Format 6
// drops 4 pixels, and format 10 drops 32, which is 16 in its half-width chroma.
TEST_F(OverlayFetch, EachPlaneFetchesItsPartOfTheLine) {
    struct Row {
        u16 format;
        u16 left, right;
        u32 p1_left, p1_right, p23_left, p23_right;
    } rows[] = {
        {11, 0, 719, 0, 719, 0, 359},
        {12, 21, 718, 5, 702, 2, 351},
        {6, 6, 700, 2, 696, 2, 696},
        {3, 0, 719, 0, 719, 0, 0},
        {4, 0, 719, 0, 719, 0, 0},
        {10, 37, 100, 5, 68, 2, 34},
        {9, 0, 719, 0, 719, 0, 179},
        {13, 0, 719, 0, 719, 0, 359},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "format " << r.format);
        // 736 is a multiple of 32, as the planar formats 9 and 10 need; a width of 720 ends in the
        // pitch report.
        create_surface(r.format, 736, 16);
        clip_to(r.left, r.right, 0, 15);
        // The zoom window is only one pixel wide, yet the expected right edges follow the clip
        // window: the zoom width does not bound the horizontal fetch.
        zoom_to(0, 1, 0, 16);
        const OV0_REGISTERS& i = fetch();
        EXPECT_EQ(i.p1_left, r.p1_left);
        EXPECT_EQ(i.p1_right, r.p1_right);
        EXPECT_EQ(i.p2_left, r.p23_left);
        EXPECT_EQ(i.p2_right, r.p23_right);
        EXPECT_EQ(i.p3_left, r.p23_left);
        EXPECT_EQ(i.p3_right, r.p23_right);
    }
}

// Pitches are in units of 16 bytes. Format 10 at 704 gives 704 / 16 = 44 and half of it, 22, for
// chroma; 720 gives 45, which has no whole half, hence the report. Format 12 at 100 takes 200
// bytes, rounded up to 13 units, and 26 when every second line is skipped.
TEST_F(OverlayFetch, PitchesAndChromaBuffersByFormat) {
    struct Row {
        u16 format, width;
        u8 type;
        u32 pitch0, pitch1;
        u32 chroma;
        const char* report;
    } rows[] = {
        {10, 720, 0, 0, 0, 0, "fetcher 164: SurfacePitch (in Bytes) must be a multiple of 2*surface->BytesPerMinFetch"},
        {10, 704, 0, 44, 22, 1, ""},
        {10, 736, 0, 46, 23, 1, ""},
        {9, 720, 0, 0, 0, 0, "fetcher 164: SurfacePitch (in Bytes) must be a multiple of 2*surface->BytesPerMinFetch"},
        {13, 100, 0, 8, 8, 1, ""},
        {12, 100, 0, 13, 0, 0, ""},
        {6, 10, 0, 3, 0, 0, ""},
        {12, 100, 3, 26, 0, 0, ""},  // one field: every second line
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "format " << r.format << " width " << r.width << " type " << int{r.type});
        create_surface(r.format, r.width, 16, 0, r.type);
        ovl_model.clip_window = CLIP_WINDOW{};
        ovl_model.zoom_window = ZOOM_WINDOW{};
        EXPECT_EQ(report_of([&] { fetch(); }), r.report);
        // A row that ends in a report has no registers to compare.
        if (*r.report) continue;
        const OV0_REGISTERS& i = ovl_model.image;
        EXPECT_EQ(i.pitch0, r.pitch0);
        EXPECT_EQ(i.pitch1, r.pitch1);
        // In a three-plane surface buffers 0 and 3 hold luma and the other four hold U and V.
        // Format 13 is expected to set the same flags.
        const u32 chroma[6] = {0, r.chroma, r.chroma, 0, r.chroma, r.chroma};
        for (int n = 0; n < 6; ++n) EXPECT_EQ(i.buf_chroma[n], chroma[n]) << "buffer " << n;
    }
    // CalcFetcher is called directly here because fetch() would point the parameters back at the
    // model's surface, whose format is known.
    SURFACE unknown = ovl_model.surface;
    unknown.Format = 5;
    ovl_model.fetch_param.Surface = &unknown;
    EXPECT_EQ(report_of([] { CalcFetcher(&ovl_model.fetch_param, &ovl_model.image); }),
              "fetcher 169: Image format not supported by hardware");
}

class OverlayFilter : public StateTest {};

// The rows without an offset add up as half the increment, the whole part of taps / 2, one half
// and 1/64. An increment of 0.5 with 4 taps gives 0.25 + 2 + 0.5 + 0.015625 = 2.765625. The third
// row, with unit 4 and half 1, comes out 1.5 higher than the first.
TEST_F(OverlayFilter, ThePhaseOfAnAccumulatorStart) {
    struct Row {
        double start;
        i16 first;
        double inc;
        u16 unit, half, taps;
        i32 value;
        double fraction;
    } rows[] = {
        {0.0, 0, 1.0, 2, 0, 4, 3, 0.015625},
        {0.0, 0, 0.5, 2, 0, 4, 2, 0.765625},
        {5.0, 5, 1.0, 4, 1, 4, 4, 0.515625},
        {-3.0, -3, 1.0, 1, 0, 2, 2, 0.015625},
        {0.0, 0, 1.0, 1, 0, 3, 2, 0.015625},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "start " << r.start << " first " << r.first << " inc " << r.inc);
        const FilterPhase p = CalcFilterPhase(r.start, r.first, r.inc, r.unit, r.half, r.taps);
        EXPECT_EQ(p.start, r.value);
        EXPECT_EQ(p.fraction, r.fraction);
    }
}

// The coefficient rows of a choice: set 0 and set 4 of OV0_FOUR_TAP_COEF_0
// and _4 in their register form, and the filter-off bits.
struct Choice {
    const char* name;
    u16 format;
    u32 h1, h23, v;
    u16 c1, c23, hy, huv, vy, vuv, ph, pv;
    u32 coef0, coef4, off;
};

// Tap 0 goes into the lowest byte. A negative outer tap appears as four bits, so the taps -3, 19,
// 19, -3 read 0x0D13130D.
u32 coef_register(const OV0_REGISTERS& i, int k) {
    return i.coef[k][0] | i.coef[k][1] << 8 | i.coef[k][2] << 16 | i.coef[k][3] << 24;
}
// Bits 0 and 1 are the horizontal stages, bits 2 and 3 the vertical ones; a set bit means
// unfiltered.
u32 off_bits(const OV0_REGISTERS& i) {
    return i.filter_off[0] | i.filter_off[1] << 1 | i.filter_off[2] << 2 | i.filter_off[3] << 3;
}

// A ratio of 4096 is 1.0. The rows named fit 100 / reduction - 25: unscaled 100 - 25 = 75, halved
// 50 - 25 = 25, and 1.5 gives 66 - 25 = 41. Rows 0 and 25 of the table are equal, so these
// register values cannot tell one from the other.
TEST_F(OverlayFilter, TheCoefficientsFollowTheStrongestReduction) {
    const Choice rows[] = {
        {"unscaled 4:2:0: row 75", 10, 4096, 2048, 4096, 0, 0, 0, 0, 0, 0, 100, 100, 0x00002000, 0x0D13130D, 0x0},
        {"halved horizontally: row 25", 10, 8192, 4096, 4096, 1, 1, 0, 0, 0, 0, 100, 100, 0x00091007, 0x030D0D03, 0xE},
        {"every stage off", 10, 4096, 2048, 4096, 0, 0, 1, 1, 1, 1, 100, 100, 0, 0, 0xF},
        {"unscaled counted at 50 per cent", 10, 4096, 2048, 4096, 0, 0, 0, 0, 0, 0, 50, 100, 0x00091007, 0x030D0D03,
         0xE},
        {"vertical reduction of 1.5: row 41", 12, 4096, 2048, 6144, 0, 0, 0, 0, 0, 0, 100, 100, 0x0F081207,
         0x00101000, 0x3},
        // An average of 65536 wrapped to 0 in 16 bits; it is the strongest
        // reduction, row 0.
        {"average past 16 bits", 12, 65536, 0, 0, 0, 0, 0, 1, 1, 1, 100, 100, 0x00091007, 0x030D0D03, 0xE},
        // No reduction anywhere: factor 1.0.
        {"all ratios 0", 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 100, 100, 0x00002000, 0x0D13130D, 0x0},
    };
    for (const Choice& r : rows) {
        SCOPED_TRACE(r.name);
        OV0_REGISTERS i{};
        FilterCoef(r.format, r.h1, r.h23, r.v, r.c1, r.c23, r.hy, r.huv, r.vy, r.vuv, r.ph, r.pv, &i);
        EXPECT_EQ(coef_register(i, 0), r.coef0);
        EXPECT_EQ(coef_register(i, 4), r.coef4);
        EXPECT_EQ(off_bits(i), r.off);
    }
}

// Each call has a single bad argument, so each report can come from that argument alone.
TEST_F(OverlayFilter, ReportsARatioDivisorOf0AndAnUnknownFormat) {
    OV0_REGISTERS i{};
    EXPECT_EQ(report_of([&] { FilterCoef(10, 4096, 2048, 4096, 0, 0, 0, 0, 0, 0, 0, 100, &i); }),
              "filtcoef 401: HorzRatioPercent must not be 0.");
    EXPECT_EQ(report_of([&] { FilterCoef(10, 4096, 2048, 4096, 0, 0, 0, 0, 0, 0, 100, 0, &i); }),
              "filtcoef 402: VertRatioPercent must not be 0.");
    EXPECT_EQ(report_of([&] { FilterCoef(5, 4096, 2048, 4096, 0, 0, 0, 0, 0, 0, 100, 100, &i); }),
              "filtcoef 241: Image format not supported by hardware");
}

// The rows shown for the hardware are exact; the rows between are ours.
TEST_F(OverlayFilter, TheTableKeepsItsGivenRowsAndChangesGradually) {
    // Rows 0 and 25 hold the same coefficients.
    const CoefRow& r0 = FILTER_COEFFICIENTS[0];
    const CoefRow& r25 = FILTER_COEFFICIENTS[25];
    EXPECT_EQ(std::memcmp(&r0, &r25, sizeof r0), 0);
    // The four taps of each set add up to 32, which keeps the brightness of a flat area: 6 + 22 +
    // 6 - 2 = 32. A changed row must keep this sum. Set 4 is symmetric, for a position midway
    // between the two middle taps.
    const i8 r50[5][4] = {{6, 22, 6, -2}, {4, 21, 9, -2}, {1, 21, 12, -2}, {0, 19, 15, -2}, {-1, 17, 17, -1}};
    EXPECT_EQ(std::memcmp(FILTER_COEFFICIENTS[50].set, r50, sizeof r50), 0);
    const i8 r75[5][4] = {{0, 32, 0, 0}, {-2, 29, 5, 0}, {-3, 27, 9, -1}, {-4, 24, 14, -2}, {-3, 19, 19, -3}};
    EXPECT_EQ(std::memcmp(FILTER_COEFFICIENTS[75].set, r75, sizeof r75), 0);
    // Starts at 1 because each row is compared with the one before it. A small change of scale
    // then moves no tap by more than 2.
    for (int i = 1; i < COEF_ROWS; ++i)
        for (int k = 0; k < 5; ++k)
            for (int j = 0; j < 4; ++j)
                EXPECT_LE(std::abs(FILTER_COEFFICIENTS[i].set[k][j] - FILTER_COEFFICIENTS[i - 1].set[k][j]), 2)
                    << "row " << i << " set " << k << " tap " << j;
}

// The second argument is the index of the sign bit, not the width. Bits above it are dropped:
// 0x1FF with sign bit 7 is 0xFF, or -1.
TEST_F(OverlayFilter, SignExtendsTheLowBits) {
    EXPECT_EQ(SignExtend(0xE, 3), -2);
    EXPECT_EQ(SignExtend(0x7, 3), 7);
    EXPECT_EQ(SignExtend(0x1FF, 7), -1);
    EXPECT_EQ(SignExtend(0x80, 7), -128);
    EXPECT_EQ(SignExtend(1, 0), -1);
}

// The filter stage on the records of a configuration.
class OverlayFilterStage : public StateTest {
  protected:
    // A 64 x 16 picture shown unscaled, its scaler result as the scaler
    // system gives it for 1:1.
    void picture(u16 format, u8 type) {
        fill_request(format, 64, 16);
        // The type must be set before CreateSurface, which builds the surface from this
        // description.
        ovl_model.surface_desc.VideoImageType = type;
        CreateSurface(&ovl_model.surface_desc, &ovl_model.surface);
        CalcClipWindow(&ovl_model.clip_param, &ovl_model.clip_window);
        CalcZoomWindow(&ovl_model.zoom_param, &ovl_model.zoom_window);
        OV0_SYSTEM_RESULT& r = ovl_model.system_result;
        // Clears what an earlier call or the test itself left, so a test changes single results
        // only after picture(). 4096 is a step of one pixel or line, and 2048 the half step of
        // half-width chroma.
        r = OV0_SYSTEM_RESULT{};
        r.V_INC = r.FilterVInc = r.P1_H_INC = 4096;
        r.P23_H_INC = 2048;
        r.P1HUnit = r.P23HUnit = 2;
    }
};

// The packed format 12 refuses type 0 and takes 1 and 2. The planar formats take 0, 5 and 6 in
// these rows, and format 10 refuses 1, 2 and 7.
TEST_F(OverlayFilterStage, ThePictureTypeMustSuitTheFormat) {
    struct Row {
        u16 format;
        u8 type;
        const char* report;
    } rows[] = {
        {12, 0, "filter 139: VideoImageType must be field-based in a planar format"},
        {12, 1, ""},
        {12, 2, ""},
        {10, 2, "filter 132: VideoImageType must be frame-based in a planar format"},
        {10, 1, "filter 132: VideoImageType must be frame-based in a planar format"},
        {10, 7, "filter 132: VideoImageType must be frame-based in a planar format"},
        {10, 0, ""},
        {13, 5, ""},
        {9, 6, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "format " << r.format << " type " << int{r.type});
        picture(r.format, r.type);
        EXPECT_EQ(report_of([] { SetupFilter(&ovl_model.filter_param, &ovl_model.image); }), r.report);
    }
    SURFACE unknown = ovl_model.surface;
    unknown.Format = 5;
    ovl_model.filter_param.Surface = &unknown;
    EXPECT_EQ(report_of([] { CalcFilter(&ovl_model.filter_param, &ovl_model.image); }),
              "filter 146: Image format not supported by hardware");
}

TEST_F(OverlayFilterStage, AccumulatorsStartAtTheFirstFetchedPixelAndLine) {
    picture(12, 2);
    SetupFilter(&ovl_model.filter_param, &ovl_model.image);
    // A reference to the model's image, so the checks further down see the result of each later
    // SetupFilter. Phases count in 1/32: luma starts at 3.015625, giving 3 and phase 0; chroma at
    // 2.765625, giving 2 and 0.765625 * 32 = 24.5, cut to 24. The vertical accumulator holds both
    // parts in one number, 3 * 32 = 96.
    const OV0_REGISTERS& i = ovl_model.image;
    EXPECT_EQ(i.p1_h_start, 3u);
    EXPECT_EQ(i.p1_h_phase, 0u);
    EXPECT_EQ(i.p23_h_start, 2u);
    EXPECT_EQ(i.p23_h_phase, 24u);
    EXPECT_EQ(i.p1_v_accum, 96u);
    EXPECT_EQ(i.p23_v_accum, 0u);  // no chroma lines of their own

    // An even field's lines sit a quarter line lower.
    picture(10, 0);
    // Half a line per step lowers the start to 2.765625, and 2.765625 * 32 is cut to 88.
    ovl_model.system_result.FilterVInc = 2048;
    SetupFilter(&ovl_model.filter_param, &ovl_model.image);
    EXPECT_EQ(i.p1_v_accum, 88u);
    // Changed in the surface itself, without building it again. The quarter line adds 32 / 4 = 8,
    // so 88 becomes 96.
    ovl_model.surface.VideoImageType = 3;
    SetupFilter(&ovl_model.filter_param, &ovl_model.image);
    EXPECT_EQ(i.p1_v_accum, 96u);
}

TEST_F(OverlayFilterStage, AModeSwitchLeavesItsDirectionUnfiltered) {
    picture(12, 2);
    ovl_model.filter_param.HorzMode = 1;
    // The luma switch stays 0, so the filter-off bits checked below come from the mode alone.
    ovl_model.filter_param.HorzYFilterOff = 0;
    SetupFilter(&ovl_model.filter_param, &ovl_model.image);
    EXPECT_EQ(off_bits(ovl_model.image), 0x3u);
    EXPECT_EQ(ovl_model.image.horz_mode, 1u);
    // Half a pixel on: the phase of the start moves by half the increment.
    EXPECT_EQ(ovl_model.image.p1_h_phase, 16u);
    // Back to 0 first, so that 0xC shows the vertical mode's effect alone.
    ovl_model.filter_param.HorzMode = 0;
    ovl_model.filter_param.VertMode = 1;
    SetupFilter(&ovl_model.filter_param, &ovl_model.image);
    EXPECT_EQ(off_bits(ovl_model.image), 0xCu);
    EXPECT_EQ(ovl_model.image.vert_mode, 1u);
}

}  // namespace
