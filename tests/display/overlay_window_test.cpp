// The overlay model's clip window, zoom window and their checks.
#include <gtest/gtest.h>

#include <string>

#include "display/overlay/clipwind.h"
#include "display/overlay/zoomwind.h"
#include "tests/display/overlay_fixture.h"
#include "tests/state_fixture.h"

namespace {
using namespace overlay_test;

// Follows one picture through two steps: the clip window picks pixels of the surface and finds
// where fetching starts, and the zoom window is then placed relative to that clip window. Clip
// edges are whole, inclusive pixels. Zoom edges are fractions and exclude their right and bottom
// ends.
class OverlayWindow : public StateTest {};

// The whole 720 x 480 image of format 10 shown as it is.
TEST_F(OverlayWindow, TheWholeImageIsOneClipAndZoomWindow) {
    create_surface(10, 720, 480);
    const CLIP_WINDOW& c = clip_to(0, 719, 0, 479);
    EXPECT_EQ(c.Left, 0);
    EXPECT_EQ(c.Right, 719);
    EXPECT_EQ(c.LeftUV, 0);
    EXPECT_EQ(c.RightUV, 359);
    EXPECT_EQ(c.topYLine, 0);
    EXPECT_EQ(c.bottomYLine, 479);
    EXPECT_EQ(c.topUVLine, 0);
    EXPECT_EQ(c.bottomUVLine, 239);
    EXPECT_EQ(c.FetchStartY + c.FetchStartUV + c.FirstLineY + c.FirstLineUV, 0);

    const ZOOM_WINDOW& z = zoom_to(0, 720, 0, 480);
    EXPECT_EQ(z.LeftY, 0.0);
    EXPECT_EQ(z.RightY, 720.0);
    EXPECT_EQ(z.TopY, 0.0);
    EXPECT_EQ(z.BottomY, 480.0);
    EXPECT_EQ(z.LeftUV, 0.0);
    EXPECT_EQ(z.RightUV, 360.0);
    EXPECT_EQ(z.TopUV, 0.0);
    EXPECT_EQ(z.BottomUV, 240.0);
    EXPECT_EQ(z.BlankTopY, 0);
    EXPECT_EQ(z.BlankBottomY, 0);
    EXPECT_EQ(z.BlankTopUV, 0);
    EXPECT_EQ(z.BlankBottomUV, 0);
}

// Clip left 37: plane 1 is fetched from its 16-byte unit at pixel 32, the
// chroma plane from sample 16 (18 rounded down to its unit).
TEST_F(OverlayWindow, TheFetchStartsAtTheFetchUnitThatHoldsTheLeftEdge) {
    create_surface(10, 720, 480);
    const CLIP_WINDOW& c = clip_to(37, 100, 6, 9);
    EXPECT_EQ(c.FetchStartY, 32);
    EXPECT_EQ(c.Left, 5);
    EXPECT_EQ(c.Right, 68);
    EXPECT_EQ(c.FetchStartUV, 16);
    EXPECT_EQ(c.LeftUV, 2);
    EXPECT_EQ(c.RightUV, 34);
    EXPECT_EQ(c.FirstLineY, 6);
    EXPECT_EQ(c.FirstLineUV, 3);
    EXPECT_EQ(c.topYLine, 0);
    EXPECT_EQ(c.bottomYLine, 3);
    // The odd first pixel sits half-way into its chroma sample.
    const ZOOM_WINDOW& z = zoom_to(1, 63, 0, 4);
    EXPECT_EQ(z.LeftY, 6.0);
    EXPECT_EQ(z.LeftUV, 3.0);
    // Zoom edge 63 is 31.5 chroma samples. The clip's left edge adds 2 and the odd first pixel
    // another 0.5, which makes 34.0. The left edge goes the same way: 0.5 + 2 + 0.5 = 3.0.
    EXPECT_EQ(z.RightUV, 34.0);

    create_surface(11, 720, 480);
    const CLIP_WINDOW& packed = clip_to(3, 4, 0, 0);
    EXPECT_EQ(packed.FetchStartY, 0);  // the pair start, byte 4, lies in the first unit
    EXPECT_EQ(packed.FetchStartUV, 0);
    EXPECT_EQ(packed.Left, 3);

    create_surface(12, 720, 480);
    const CLIP_WINDOW& far = clip_to(21, 22, 0, 0);
    // The start is counted in pixels, not bytes. Pixel 21 belongs to the pair at pixel 20, which
    // is byte 40. That lies in the unit at byte 32, which is pixel 16, so Left is 21 - 16 = 5.
    EXPECT_EQ(far.FetchStartY, 16);
    EXPECT_EQ(far.Left, 5);
}

// Even fields keep to even lines and odd fields to odd lines.
TEST_F(OverlayWindow, AFieldTakesItsOwnLines) {
    struct Row {
        u8 type;
        u16 format;
        u16 top, bottom;
        int first, last;  // -1: a report
        const char* report;
    } rows[] = {
        {3, 12, 1, 10, 0, 10, ""},
        {4, 12, 1, 10, 1, 9, ""},
        {0, 12, 1, 10, 1, 10, ""},
        {7, 12, 1, 10, 1, 10, ""},  // a type past the table is a frame here
        {3, 10, 1, 10, -1, -1,
         "clipwind 233: SrcHeight must be set so that there is an integer number of subsampled pixels"},
        {4, 10, 1, 10, -1, -1,
         "clipwind 233: SrcHeight must be set so that there is an integer number of subsampled pixels"},
        {4, 12, 0, 0, -1, -1, "clipwind 150: The top of the clip window is greater than its bottom."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "type " << int{r.type} << " format " << r.format);
        create_surface(r.format, 64, 32, 0, r.type);
        CLIP_WINDOW c{};
        const std::string report = report_of([&] { c = clip_to(0, 63, r.top, r.bottom); });
        EXPECT_EQ(report, r.report);
        // A report leaves c as it was initialized, so there are no lines to compare. The sums
        // below turn the relative edges back into lines of the image.
        if (r.first < 0) continue;
        EXPECT_EQ(c.FirstLineY + c.topYLine, r.first);
        EXPECT_EQ(c.FirstLineY + c.bottomYLine, r.last);
    }
}

TEST_F(OverlayWindow, RefusesAClipWindowOutsideTheImageOrTheSubsampling) {
    struct Row {
        const char* name;
        u16 format;
        u16 left, right, top, bottom;
        const char* report;
    } rows[] = {
        {"right edge past the image", 12, 0, 64, 0, 31, "clipwind 187: (param->Right) should be less than ImageWidth"},
        {"left right of right", 12, 10, 9, 0, 31, "clipwind 198: Left must be less than Right is out of legal range."},
        {"odd width of 4:2:0", 10, 37, 61, 0, 31,
         "clipwind 204: SrcWidth must be set so that there is an integer number of subsampled pixels"},
        {"odd width of 4:2:2", 11, 3, 5, 0, 31,
         "clipwind 204: SrcWidth must be set so that there is an integer number of subsampled pixels"},
        {"odd width of RGB", 3, 3, 5, 0, 31, ""},
        {"bottom past the image, before the line checks", 12, 0, 63, 0, 32,
         "clipwind 216: (param->Bottom) should be less than ImageHeight"},
        {"odd height of 4:2:0", 10, 0, 63, 0, 30,
         "clipwind 233: SrcHeight must be set so that there is an integer number of subsampled pixels"},
        {"odd height of 1/4 chroma", 9, 0, 63, 0, 30,
         "clipwind 233: SrcHeight must be set so that there is an integer number of subsampled pixels"},
        {"whole 1/4 chroma", 9, 0, 63, 0, 31, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        create_surface(r.format, 64, 32);
        EXPECT_EQ(report_of([&] { clip_to(r.left, r.right, r.top, r.bottom); }), r.report);
    }
}

// A surface the model cannot have made: only a clip with a left edge asks
// for the format.
TEST_F(OverlayWindow, AnUnknownFormatIsReportedOnlyWhenTheFetchMustAlign) {
    // Filled in by hand, because CreateSurface refuses format 5. With left 0 the fetch starts at
    // the beginning of the line and the format isn't needed. With left 8 it has to be aligned, and
    // the unknown format is reported.
    SURFACE s{};
    s.Format = 5;
    s.ImageWidth = 64;
    s.ImageHeight = 8;
    s.BytesPerPixel = 2;
    s.BytesPerMinFetch = 16;
    s.HorzUVSubSample = s.VertUVSubSample = 1;
    CLIP_WINDOW c{};
    CLIP_PARAM whole{&s, 0, 63, 0, 7};
    EXPECT_EQ(report_of([&] { CalcClipWindow(&whole, &c); }), "");
    CLIP_PARAM inside{&s, 8, 63, 0, 7};
    EXPECT_EQ(report_of([&] { CalcClipWindow(&inside, &c); }), "clipwind 56: Image format not supported by hardware");
}

// Lines of the zoom window above and below the clip window are shown blank;
// a field keeps the counts even.
TEST_F(OverlayWindow, ZoomLinesOutsideTheClipWindowAreBlank) {
    struct Row {
        u16 format;
        u8 type;
        i16 top_y, bottom_y, top_uv, bottom_uv;
    } rows[] = {
        {12, 0, 3, 3, 0, 0},
        {12, 3, 4, 4, 0, 0},
        {12, 4, 4, 4, 0, 0},
        {10, 0, 3, 3, 2, 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "format " << r.format << " type " << int{r.type});
        create_surface(r.format, 64, 32, 0, r.type);
        const CLIP_WINDOW& c = clip_to(0, 63, 0, 31);
        // Taken from the finished clip window instead of assuming 32, because a field picture
        // moves the edges to its own lines.
        const double height = c.bottomYLine - c.topYLine + 1;
        const ZOOM_WINDOW& z = zoom_to(0, 64, -3, height + 2.5);
        EXPECT_EQ(z.BlankTopY, r.top_y);
        EXPECT_EQ(z.BlankBottomY, r.bottom_y);
        EXPECT_EQ(z.BlankTopUV, r.top_uv);
        EXPECT_EQ(z.BlankBottomUV, r.bottom_uv);
        EXPECT_EQ(z.TopY, c.topYLine - 3.0);
    }
}

TEST_F(OverlayWindow, TheZoomWindowStaysWithinTheClipWindowSideways) {
    create_surface(12, 64, 32);
    clip_to(10, 49, 0, 31);  // 40 pixels wide
    EXPECT_EQ(report_of([] { zoom_to(0, 40, 0, 32); }), "");
    EXPECT_EQ(report_of([] { zoom_to(0, 41, 0, 32); }),
              "zoomwind 55: Cannot zoom outside of the clip window's right border.");
    // There is no tolerance at the left border: even a billionth of a pixel outside is refused.
    // Upwards and downwards the window may leave the clip window, as the call below with -1 and 33
    // does.
    EXPECT_EQ(report_of([] { zoom_to(-1e-9, 40, 0, 32); }),
              "zoomwind 45: Cannot zoom outside of the clip window's left border.");
    // Packed and RGB surfaces have no chroma lines.
    const ZOOM_WINDOW& z = zoom_to(2, 40, -1, 33);
    // Two pixels into the window are one chroma sample, and the clip's left edge of 10 adds 5. The
    // vertical chroma values stay 0 although the window starts a line above the clip window. For
    // RGB, the horizontal one is 0 as well.
    EXPECT_EQ(z.LeftUV, 2 / 2.0 + 5 + 0.0);
    EXPECT_EQ(z.TopUV, 0.0);
    EXPECT_EQ(z.BlankTopUV, 0);
    create_surface(6, 64, 32);
    clip_to(10, 49, 0, 31);
    EXPECT_EQ(zoom_to(2, 40, 0, 32).LeftUV, 0.0);
}

}  // namespace
