// The overlay model's scaler system: the horizontal increments from the
// format's table, the line-width and lines-per-line limits on four-tap
// filtering, the flat panel's display ratio, the whole stage, and the
// reports of a zoom window or destination without extent.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "tests/assertion_ending.h"
#include "display/overlay/calch.h"
#include "display/overlay/formats.h"
#include "display/overlay/ov0systm.h"
#include "tests/display/overlay_fixture.h"
#include "tests/qrl/display_fixture.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"

namespace {
using namespace overlay_test;
using namespace qrl_reg;

// Checks the horizontal step-and-increment calculation and the two width and line checks that feed
// it, by direct calls on local records with no board opened. Refusals are read as text through
// report_of, which gives an empty string when nothing was reported. The later fixture runs the
// same calculations as one stage on an opened board, so a failure here narrows down a failure
// there.
class OverlayIncrement : public StateTest {};

// An increment is 4096 divided by the ratio, then by the chroma subsampling for planes 2 and 3, by
// the step factor, and by 2 when the input is halved first. Format 10 at 0.4 gives 10240 for plane
// 1. Halving makes that 5120, and chroma 10240 / 2 / 2 = 2560. Without halving, plane 1 keeps
// 10240 and chroma reaches the same 2560 through step factor 2.
TEST_F(OverlayIncrement, TheFirstRowTheHardwareCanFetchGivesTheIncrements) {
    struct Row {
        const char* name;
        u16 format;
        double ratio;
        i16 no_four_tap;
        // Permission to halve the input. It changes the chosen row only where halving helps: the
        // two rows at 0.4 differ in this value alone and end in different step codes.
        u16 allow;
        // Rounded to the nearest whole: RGB at 0.3 with factor 2 is 4096 / 0.3 / 2 = 6826.67,
        // expected as 6827, while 4096 / 0.75 = 5461.33 becomes 5461.
        u32 p1_inc, p23_inc;
        u16 p1_code, p23_code, p1_unit, predecimate;
    } rows[] = {
        {"4:2:0 at 0.5: row 3", 10, 0.5, 0, 1, 8192, 4096, 1, 1, 4, 0},
        {"4:2:0 at 0.4: halved input, row 2", 10, 0.4, 0, 1, 5120, 2560, 0, 1, 2, 1},
        {"4:2:0 at 0.4, no halving: row 4", 10, 0.4, 0, 0, 10240, 2560, 1, 2, 4, 0},
        {"4:2:0 1:1 without four taps: row 3", 10, 1.0, 1, 1, 4096, 2048, 1, 1, 4, 0},
        {"RGB at 0.3: row 1, never halved", 3, 0.3, 0, 1, 6827, 6827, 2, 2, 4, 0},
        {"4:2:2 1:1: row 0", 12, 1.0, 0, 1, 4096, 2048, 0, 0, 2, 0},
        {"1/4 chroma at 0.75: row 0", 9, 0.75, 0, 1, 5461, 1365, 0, 0, 2, 0},
        {"32-bit RGB enlarged: row 0", 6, 2.0, 0, 1, 2048, 2048, 0, 0, 2, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        OV0_SYSTEM_RESULT res{};
        // Both four-tap flags get the same value, so these rows don't show what happens when only
        // one of them is set.
        Calc_H_INC_STEP_BY(r.format, r.ratio, r.no_four_tap, r.no_four_tap, r.allow, &res);
        EXPECT_EQ(res.P1_H_INC, r.p1_inc);
        EXPECT_EQ(res.P23_H_INC, r.p23_inc);
        EXPECT_EQ(res.P1StepCode, r.p1_code);
        EXPECT_EQ(res.P23StepCode, r.p23_code);
        EXPECT_EQ(res.P1HUnit, r.p1_unit);
        // Codes 0 and 1 both mean a factor of 1, and from there each code doubles it, so code 2 is
        // a factor of 2. The zero case is split off because shifting by -1 is undefined. Codes 0
        // and 1 still differ in the unit: 2 for code 0 and 4 for code 1.
        EXPECT_EQ(res.P1StepFactor, r.p1_code ? 1 << (r.p1_code - 1) : 1);
        EXPECT_EQ(res.P23StepFactor, r.p23_code ? 1 << (r.p23_code - 1) : 1);
        EXPECT_EQ(res.P1PreDecimate, r.predecimate);
        EXPECT_EQ(res.P23PreDecimate, r.predecimate);
    }
}

// A ratio below the table's range has two different reports, depending on whether the increments
// would still fit. For format 10, 0.015 gives the plain minimum message and 0.005 the other.
// Format 3 already gets the second one at 0.02, so the border depends on the format.
TEST_F(OverlayIncrement, ReportsAFormatOrRatioTheTableCannotServe) {
    struct Row {
        u16 format;
        double ratio;
        const char* report;
    } rows[] = {
        {5, 1.0, "calch 219: Mode not supported or under construction"},
        // Below the last row's least ratio, whose increments would still fit.
        {10, 0.015, "calch 288: The horizontal down scale ratio is below the minimum allowed. Defaulting to the minimum."},
        // So far below that the increments no longer fit either.
        {10, 0.005, "calch 285: Didn't default to the minimum for the right reason"},
        {3, 0.02, "calch 285: Didn't default to the minimum for the right reason"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "format " << r.format << " ratio " << r.ratio);
        OV0_SYSTEM_RESULT res{};
        EXPECT_EQ(report_of([&] { Calc_H_INC_STEP_BY(r.format, r.ratio, 0, 0, 1, &res); }), r.report);
    }
}

// Every group of the table ends where its format expects.
TEST_F(OverlayIncrement, EveryFormatFindsItsGroupComplete) {
    // The ratio is 1.0 with four taps ruled out, so the search has to get past rows that need four
    // taps. A format added to OVL_FORMATS without a usable group in the increment table fails here
    // with its code printed.
    for (const OvlFormat& f : OVL_FORMATS) {
        OV0_SYSTEM_RESULT res{};
        EXPECT_EQ(report_of([&] { Calc_H_INC_STEP_BY(f.code, 1.0, 1, 1, 1, &res); }), "") << f.code;
    }
}

TEST_F(OverlayIncrement, TracesItsInputsWhenLoggingIsOn) {
    ScratchDir dir;
    OvlLogEnable();
    OV0_SYSTEM_RESULT res{};
    // The two four-tap flags differ on purpose: if they were swapped on the way to the log, the
    // expected text would no longer match. The halving permission is passed as 1 but has no line
    // in the trace.
    Calc_H_INC_STEP_BY(10, 0.5, 0, 1, 1, &res);
    EXPECT_EQ(read_file("ovlhwlib.log"),
              "\n***********************************************\n"
              "*             OV0SCALE LIBRARY                *\n"
              "*    Entering Calc_H_INC_STEP_BY() function   *\n"
              "***********************************************\n"
              "fieldvalue_OV0_SURFACE_FORMAT input is 10\n"
              "H_scale_ratio input is 0.500000\n"
              "DisallowFourTapVertFiltering is 0\n"
              "DisallowFourTapUVVertFiltering input is 1\n"
              "\n"
              "\n***********************************************\n"
              "*   Leaving Calc_H_INC_STEP_BY() function     *\n"
              "***********************************************\n\n");
}

// A surface of the format with the clip window spanning the fetch units
// given: n_y of plane 1 and n_uv of the chroma planes.
struct Spans {
    SURFACE surface{};
    CLIP_WINDOW clip{};
    // Turns a wanted number of 16-byte units into a right edge. The left edge stays 0, and the
    // right one is the pixel that starts the last unit. With one byte per pixel and n_y 49, Right
    // is 48 * 16 = 768, the first byte of the 49th unit. Both counts must be at least 1, because
    // the unsigned n - 1 would wrap at 0.
    Spans(u16 format, u32 n_y, u32 n_uv) {
        const OvlFormat* f = ovl_format(format);
        surface.Format = format;
        surface.BytesPerMinFetch = 16;
        // Format 5 has no entry in the format table, so the fallback of 2 keeps the division below
        // valid and lets CheckOctwordWidths be the one to refuse the format.
        surface.BytesPerPixel = f ? f->bytes_per_pixel : 2;
        // Formats without chroma planes of their own hold 0 here. They get 1, or the division for
        // RightUV would be by zero.
        surface.UVBytesPerSample = f && f->uv_bytes_per_sample ? f->uv_bytes_per_sample : 1;
        clip.Right = static_cast<u16>((n_y - 1) * 16 / surface.BytesPerPixel);
        clip.RightUV = static_cast<u16>((n_uv - 1) * 16 / surface.UVBytesPerSample);
    }
};

// Two borders are tried per layout: a lower one that only rules out four taps and a higher one
// that is reported. With a limit of 96, format 10 loses four taps on plane 1 at 49 units and is
// reported at 97. Its chroma loses them at 25 and is reported at 49. Format 6 changes at 97 and
// 193, and with bit 5 set 193 units pass without a report.
TEST_F(OverlayIncrement, ALineWiderThanTheFetchRulesOutFourTapsOrIsReported) {
    struct Row {
        // The limit is passed in rather than read from a device. At 98, the 49 chroma units of
        // format 9 get past the U plane's check and stop at the V plane's, which tells the two
        // checks apart.
        u16 format, octwords;
        u32 n_y, n_uv;
        u16 scale_bit5;
        i16 vert, uv;
        const char* report;
    } rows[] = {
        {13, 96, 40, 1, 0, 0, 0, ""},
        {13, 96, 60, 1, 0, 0, 1, ""},
        {13, 96, 65, 1, 0, 1, 1, ""},
        {13, 96, 96, 1, 0, 1, 1, ""},
        {13, 96, 97, 1, 0, 0, 0,
         "ov0systm 107: Image Y and UV plane widths span more octwords than supported by hardware."},
        {3, 96, 500, 1, 0, 1, 1, ""},
        {4, 96, 1, 1, 0, 1, 1, ""},
        {6, 96, 96, 1, 0, 0, 0, ""},
        {6, 96, 97, 1, 0, 1, 1, ""},
        {6, 96, 193, 1, 0, 0, 0, "ov0systm 117: Image width spans more octwords than supported by hardware."},
        {6, 96, 193, 1, 1, 1, 1, ""},
        {12, 120, 121, 1, 0, 1, 1, ""},
        {10, 96, 49, 1, 0, 1, 0, ""},
        {10, 96, 1, 25, 0, 0, 1, ""},
        {10, 96, 97, 1, 0, 0, 0, "ov0systm 68: Image Y plane width spans more octwords than supported by hardware."},
        {10, 96, 1, 49, 0, 0, 0, "ov0systm 75: Image U plane width spans more octwords than supported by hardware."},
        {9, 98, 1, 49, 0, 0, 0, "ov0systm 82: Image V plane width spans more octwords than supported by hardware."},
        {5, 96, 1, 1, 0, 0, 0, "ov0systm 125: Image format not supported by hardware"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "format " << r.format << " spans " << r.n_y << "/" << r.n_uv << " of "
                                        << r.octwords << " bit 5 " << r.scale_bit5);
        Spans s(r.format, r.n_y, r.n_uv);
        i16 vert = 0, uv = 0;
        EXPECT_EQ(report_of([&] { CheckOctwordWidths(&s.surface, &s.clip, r.octwords, &vert, &uv, r.scale_bit5); }),
                  r.report);
        // A reported row has no meaningful flags, and the zeros in its vert and uv columns are
        // only filler.
        if (*r.report) continue;
        EXPECT_EQ(vert, r.vert);
        EXPECT_EQ(uv, r.uv);
    }
}

// The lines needed per output line are 1 / ratio, and a part of a line counts as a whole one.
// Format 9 at 0.2 needs 5 lines of plane 1 against a limit of 2, and 5 / 4 = 1.25, so 2, chroma
// lines against a limit of 1. At 0.5 format 10 needs exactly 2 and 1, which shows that reaching a
// limit is still allowed.
TEST_F(OverlayIncrement, MoreInputLinesPerOutputLineThanTheLimitRuleOutFourTaps) {
    struct Row {
        u16 format;
        double ratio;
        i16 vert, uv;
    } rows[] = {
        {10, 0.4, 1, 1},  // 3 lines of plane 1 for 2, 2 chroma lines for 1
        {13, 0.4, 1, 1},
        {12, 0.4, 1, 0},  // no chroma lines of their own
        {10, 0.5, 0, 0},
        {9, 0.5, 0, 0},
        {9, 0.2, 1, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "format " << r.format << " ratio " << r.ratio);
        const SURFACE& s = create_surface(r.format, 64, 64);
        i16 vert = 0, uv = 0;
        // The limits 2 and 1 are the same values that Ov0SystemDefaults sets. Both flags start at
        // 0, so a 1 afterwards was put there by this call.
        CalcScaleInverses(&s, r.ratio, 2, 1, &vert, &uv);
        EXPECT_EQ(vert, r.vert);
        EXPECT_EQ(uv, r.uv);
    }
}

TEST_F(OverlayIncrement, DefaultsOfTheScalerSystem) {
    OV0_SYSTEM sys;
    // The pattern makes an unset field visible: a default of 0 can't pass by luck, and CrtcSelect
    // must still show 0xA5A5 at the end.
    std::memset(&sys, 0xA5, sizeof sys);
    Ov0SystemDefaults(&sys);
    EXPECT_EQ(sys.VertOutputDouble, 0);
    EXPECT_EQ(sys.HorzOutputDouble, 0);
    EXPECT_EQ(sys.DisallowFourTap, 0);
    EXPECT_EQ(sys.AllowPreDecimation, 1);
    EXPECT_EQ(sys.P1_MAX_LN_IN_PER_LN_OUT, 2);
    EXPECT_EQ(sys.P23_MAX_LN_IN_PER_LN_OUT, 1);
    EXPECT_EQ(sys.HwAutoFlip, 0);
    EXPECT_EQ(sys.CrtcSelect, 0xA5A5);  // the driver's to fill
}

// Runs the whole scaler stage on an opened board. A test builds the surface, clip window, zoom
// window and system in the shared model, changes what it needs, and then calls calc_system, which
// returns the results and fills the register image.
class OverlayScaler : public DisplayTest {
  protected:
    // Opens the board without faults. A test that needs one calls open again with its own
    // configuration.
    void SetUp() override { open(); }
    // The 720 x 480 picture of format 10 shown whole on a 720 x 480 destination.
    OV0_SYSTEM& one_to_one(u16 crtc_select = 1) {
        create_surface(10, 720, 480);
        // Clip edges are inclusive while zoom edges are exclusive, so 719 and 720 describe the
        // same right border. The order of the calls matters: a clip window is worked out from the
        // surface, and a zoom window from both.
        clip_to(0, 719, 0, 479);
        zoom_to(0, 720, 0, 480);
        // Returned by reference, so a test can change a setting between this call and calc_system.
        // A change made after calc_system would come too late for its results.
        return system_for(720, 480, crtc_select);
    }
    // The flat panel's vertical stretch and the displayed lines, as the
    // video BIOS leaves them.
    void panel(u32 stretch, u32 displayed_lines = 480) {
        QRL_regw32(FP_VERT_STRETCH, stretch);
        // The upper half holds the displayed lines less one, so 480 lines are stored as 479.
        QRL_regw32(CRTC_V_TOTAL_DISP, (displayed_lines - 1) << 16 | 524);
    }
};

// Bit 25 turns the stretch on. Bit 27 picks its source: the panel height, stored less one from bit
// 12 up, or the factor in the low bits, where 4096 means no stretch.
constexpr u32 STRETCH_ON = 1u << 25, BY_HEIGHT = 1u << 27;

// With four taps allowed, format 10 at 1:1 takes step code 0 and unit 2. The chroma increment is
// half of plane 1's because two pixels share one sample. The results are checked twice, in the
// returned record and in the register image, since a value can be right in one and be packed
// wrongly into the other.
TEST_F(OverlayScaler, AnUnscaledPictureTakesUnitIncrements) {
    one_to_one();
    const OV0_SYSTEM_RESULT& r = calc_system();
    EXPECT_EQ(r.VScaleRatio, 1.0);
    EXPECT_EQ(r.V_INC, 4096u);
    EXPECT_EQ(r.FilterVInc, 4096u);
    EXPECT_EQ(r.HScaleRatio, 1.0);
    EXPECT_EQ(r.P1_H_INC, 4096u);
    EXPECT_EQ(r.P23_H_INC, 2048u);
    EXPECT_EQ(r.P1HUnit, 2);
    EXPECT_EQ(r.P23HUnit, 2);
    EXPECT_EQ(r.DisallowFourTapVertFiltering, 0);
    EXPECT_EQ(r.DisallowFourTapUVVertFiltering, 0);
    const OV0_REGISTERS& i = ovl_model.image;
    EXPECT_EQ(i.crtc_select, 1u);
    EXPECT_EQ(i.surface_format, 10u);
    EXPECT_EQ(i.v_inc, 4096u);
    EXPECT_EQ(i.p1_h_inc, 4096u);
    EXPECT_EQ(i.p23_h_inc, 2048u);
    EXPECT_EQ(i.p1_step + i.p23_step + i.p1_predecimate + i.p23_predecimate, 0u);
    EXPECT_EQ(i.p1_max_lines, 2u);
    EXPECT_EQ(i.p23_max_lines, 1u);
}

// Doubling the output lines halves the vertical ratio to 0.5, so V_INC becomes 4096 / 0.5 = 8192.
// The filter's increment is half of that, 4096 again. The register image must receive the full
// V_INC and not the filter's value.
TEST_F(OverlayScaler, DoubledOutputLinesHalveTheFilterIncrement) {
    one_to_one().VertOutputDouble = 1;
    const OV0_SYSTEM_RESULT& r = calc_system();
    EXPECT_EQ(r.VScaleRatio, 0.5);
    EXPECT_EQ(r.V_INC, 8192u);
    EXPECT_EQ(r.FilterVInc, 4096u);
    EXPECT_EQ(ovl_model.image.v_inc, 8192u);
}

TEST_F(OverlayScaler, WithoutFourTapsTheIncrementsComeFromAStepRow) {
    // The system-wide switch has to arrive as both four-tap flags in the increment search. There
    // it picks the row with code 1 and unit 4 that the direct test finds for format 10 at 1:1.
    one_to_one().DisallowFourTap = 1;
    const OV0_SYSTEM_RESULT& r = calc_system();
    EXPECT_EQ(r.DisallowFourTapVertFiltering, 1);
    EXPECT_EQ(r.DisallowFourTapUVVertFiltering, 1);
    EXPECT_EQ(r.P1StepCode, 1);
    EXPECT_EQ(r.P23StepCode, 1);
    EXPECT_EQ(r.P1HUnit, 4);
    EXPECT_EQ(ovl_model.image.p1_step, 1u);
    EXPECT_EQ(ovl_model.image.p23_step, 1u);
}

// Plane 1 accepts 1 to 4 lines, and the field keeps the value modulo 4, so 4 is stored as 0. Since
// 0 itself is refused, a stored 0 can only mean 4.
TEST_F(OverlayScaler, TheLineLimitsAreWrittenModuloFour) {
    struct Row {
        u16 p1, p23;
        u32 p1_field;
        const char* report;
    } rows[] = {
        {4, 1, 0, ""},
        {1, 1, 1, ""},
        {5, 1, 0, "ov0systm 264: Invalid value for P1_MAX_LN_IN_PER_LN_OUT"},
        {0, 1, 0, "ov0systm 264: Invalid value for P1_MAX_LN_IN_PER_LN_OUT"},
        {2, 5, 0, "ov0systm 266: Invalid value for P23_MAX_LN_IN_PER_LN_OUT"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.p1 << " and " << r.p23 << " lines");
        // The configuration is rebuilt for each row and the limits are set afterwards, so one
        // row's refused value doesn't reach the next.
        OV0_SYSTEM& sys = one_to_one();
        sys.P1_MAX_LN_IN_PER_LN_OUT = r.p1;
        sys.P23_MAX_LN_IN_PER_LN_OUT = r.p23;
        EXPECT_EQ(report_of([] { calc_system(); }), r.report);
        if (!*r.report) {
            EXPECT_EQ(ovl_model.image.p1_max_lines, r.p1_field);
        }
    }
}

// Only display case 0 reads the panel registers. With the height as source the ratio is 768 / 480
// = 1.6. With the factor it is 4096 / 2048 = 2.0. Case 1 gives 1.0 whatever the registers hold.
TEST_F(OverlayScaler, AFlatPanelStretchesThePictureVertically) {
    struct Row {
        const char* name;
        u16 display_case;
        u32 stretch;
        double ratio;
    } rows[] = {
        {"no panel case", 1, STRETCH_ON | BY_HEIGHT | 767u << 12, 1.0},
        {"stretch off", 0, BY_HEIGHT | 767u << 12 | 2048, 1.0},
        {"panel height over displayed height", 0, STRETCH_ON | BY_HEIGHT | 767u << 12 | 2048, 768.0 / 480},
        {"stretch factor", 0, STRETCH_ON | 767u << 12 | 2048, 2.0},
        {"another case keeps the last ratio", 2, 0, 2.0},
    };
    // The order of the rows matters: the last one expects the 2.0 left behind by the row before
    // it, although its own stretch register is 0.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        panel(r.stretch);
        CalcDisplayRatio(r.display_case);
        EXPECT_EQ(ApplyDisplayRatio(1.0), r.ratio);
    }
}

// The ratio persists from one configuration to the next; a stretched panel
// shortens the increment.
TEST_F(OverlayScaler, TheDisplayRatioScalesTheVerticalIncrement) {
    // A factor of 2048 stretches the picture to twice its height, so the vertical increment drops
    // from 4096 to 4096 / 2 = 2048.
    panel(STRETCH_ON | 2048);
    one_to_one(0);
    EXPECT_EQ(calc_system().V_INC, 2048u);
    panel(0);
    // Selection 2 keeps the ratio of the configuration before it, so the increment stays 2048 even
    // though the stretch register is now 0. Selection 1 below brings the ratio back to 1.0.
    one_to_one(2);
    EXPECT_EQ(calc_system().V_INC, 2048u);
    EXPECT_EQ(ovl_model.image.crtc_select, 2u);
    one_to_one(1);
    EXPECT_EQ(calc_system().V_INC, 4096u);
    panel(STRETCH_ON | 2048);
    // Sets the ratio to 2.0 again first. Without this the check after the reset would pass on the
    // 1.0 that selection 1 left.
    CalcDisplayRatio(0);
    display_reset_state();  // as at program start
    EXPECT_EQ(ApplyDisplayRatio(1.0), 1.0);
}

TEST_F(OverlayScaler, AStuckStretchBitLeavesThePictureUnstretched) {
    // The mask 0x2000000 is bit 25, STRETCH_ON. The write below asks for a stretch of 768 / 480,
    // but the bit doesn't take, so the ratio has to come from what the register reads back and not
    // from what was written.
    open("fault = stuck_register board1 0x290 0x2000000\n");
    panel(STRETCH_ON | BY_HEIGHT | 767u << 12);
    CalcDisplayRatio(0);
    EXPECT_EQ(ApplyDisplayRatio(1.0), 1.0);
}

// Each extent is tested before it divides: a window or destination without
// extent, or a stretch of 0, is reported instead.
TEST_F(OverlayScaler, AZoomWindowOrDestinationWithoutExtentIsReported) {
    struct Row {
        const char* name;
        double left, right, top, bottom;
        // Destination edges are inclusive, unlike the zoom window's. Left 10 with right 9 is
        // therefore a width of 0, while 5 to 5 is one pixel and passes in the last row.
        u16 dst_left, dst_right, dst_top, dst_bottom;
        u32 stretch;
        const char* report;
    } rows[] = {
        {"zoom height 0", 0, 720, 5, 5, 0, 719, 0, 479, 0,
         "ov0systm 401: The zoom window's bottom must lie below its top."},
        {"zoom bottom above top", 0, 720, 9, 5, 0, 719, 0, 479, 0,
         "ov0systm 401: The zoom window's bottom must lie below its top."},
        {"destination height 0", 0, 720, 0, 480, 0, 719, 10, 9, 0,
         "ov0systm 402: The destination's bottom must not lie above its top."},
        {"zoom width 0", 7, 7, 0, 480, 0, 719, 0, 479, 0,
         "ov0systm 403: The zoom window's right edge must lie right of its left edge."},
        {"destination width 0", 0, 720, 0, 480, 10, 9, 0, 479, 0,
         "ov0systm 404: The destination's right edge must not lie left of its left edge."},
        {"stretch of 0", 0, 720, 0, 480, 0, 719, 0, 479, STRETCH_ON,
         "ov0systm 405: The panel's vertical stretch ratio is 0."},
        {"one pixel and one line", 0, 1, 0, 1, 5, 5, 7, 7, 0, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        panel(r.stretch);
        one_to_one(0);
        // The edges go straight into the model instead of through zoom_to, so the checks of the
        // scaler stage are reached and not those made while a zoom window is worked out.
        ovl_model.zoom_window.LeftY = r.left;
        ovl_model.zoom_window.RightY = r.right;
        ovl_model.zoom_window.TopY = r.top;
        ovl_model.zoom_window.BottomY = r.bottom;
        ovl_model.scale_rect = SCALE_RECT{r.dst_left, r.dst_right, r.dst_top, r.dst_bottom};
        EXPECT_EQ(report_of([] { calc_system(); }), r.report);
    }
}

TEST_F(OverlayScaler, AZoomWindowWithoutWidthIsTheScalerSystemsAssertion) {
    one_to_one();
    ovl_model.zoom_window.RightY = ovl_model.zoom_window.LeftY;
    // The same zero width as in the rows above, this time followed to the end of the program: the
    // report must finish as an assertion with this text and not just as a captured message.
    EXPECT_ASSERTION(calc_system(), "HOLMIR Assertion failed in ov0systm on line 403\n");
}

}  // namespace
