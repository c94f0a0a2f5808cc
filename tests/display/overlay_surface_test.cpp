// The overlay model's surfaces: the plane layout of every format and its
// checks, the byte address of a pixel, the hardware limit and the
// description's defaults, the copy into the frame buffer, the assertion
// report with its exit code and the trace log.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/assertion_ending.h"
#include "display/dualcrtc.h"
#include "display/overlay/surface.h"
#include "tests/display/overlay_fixture.h"
#include "tests/qrl/display_fixture.h"
#include "tests/qrl/qrl_fixture.h"

namespace {
using namespace overlay_test;

// Covers the surface description, layout, addressing and trace log without a board. The layout
// tests build a surface through the shared helpers and compare every derived number, since the
// clip, zoom and scaler stages all work from them.
class OverlaySurface : public StateTest {};

// Pitches round up to the fetch unit of 16 bytes: 101 RGB pixels of 2 bytes are 202, so 208.
// Format 13 rounds to 32, which makes 100 into 128. Each plane follows the one before it. Format 9
// has U at 112 * 50 = 5600, V at 5600 + 32 * 13 = 6016, and ends at 6432.
TEST_F(OverlaySurface, LaysOutThePlanesOfEachFormat) {
    struct Row {
        const char* name;
        u16 format, width, height;
        u32 base;
        // The plane addresses include the base, but the size doesn't: moving the 720 x 480 frame
        // to 0x100000 shifts u and v and leaves 522240 unchanged.
        u32 pitch, lines, uv_pitch, uv_lines, u, v, size;
    } rows[] = {
        {"packed 4:2:2", 12, 640, 480, 0x100000, 1280, 480, 0, 0, 0, 0, 614400},
        {"RGB pitch rounded to the fetch unit", 3, 101, 10, 0x40, 208, 10, 0, 0, 0, 0, 2080},
        {"luma and chroma pairs: pitch to 32", 13, 100, 51, 0, 128, 51, 128, 26, 6528, 6528, 9856},
        {"chroma 1/4: chroma pitch 25 to 32, lines ceil(H/4)", 9, 100, 50, 0, 112, 50, 32, 13, 5600, 6016, 6432},
        {"chroma 1/2, the whole 720 x 480 frame", 10, 720, 480, 0, 720, 480, 368, 240, 345600, 433920, 522240},
        {"chroma 1/2 above a base", 10, 720, 480, 0x100000, 720, 480, 368, 240, 0x100000 + 345600,
         0x100000 + 433920, 522240},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const SURFACE& s = create_surface(r.format, r.width, r.height, r.base);
        EXPECT_EQ(s.BaseAddress, r.base);
        EXPECT_EQ(s.SurfacePitch, r.pitch);
        EXPECT_EQ(s.SurfaceLines, r.lines);
        EXPECT_EQ(s.UVPitch, r.uv_pitch);
        EXPECT_EQ(s.UVLines, r.uv_lines);
        EXPECT_EQ(s.UBaseAddress, r.u);
        EXPECT_EQ(s.VBaseAddress, r.v);
        EXPECT_EQ(s.SurfaceSize, r.size);
    }
}

TEST_F(OverlaySurface, CopiesTheDescriptionAndMarksFieldPictures) {
    for (u8 type = 0; type <= 6; ++type) {
        const SURFACE& s = create_surface(10, 64, 32, 0, type);
        // Types 3 and 4 are the single-field pictures, whose lines are every second line of the
        // frame, hence a vertical factor of 2 to the power 1. Every other type tried has 0.
        EXPECT_EQ(s.LOG_V_DECIMATION_FACT, (type == 3 || type == 4) ? 1 : 0) << int{type};
        EXPECT_EQ(s.VideoImageType, type);
        EXPECT_EQ(s.BytesPerPixel, 1);
        EXPECT_EQ(s.UVBytesPerSample, 1);
        EXPECT_EQ(s.HorzUVSubSample, 2);
        EXPECT_EQ(s.VertUVSubSample, 2);
    }
}

// The base must be a multiple of the fetch unit, so 0x20 is refused with a unit of 64 even though
// it is a multiple of 16. A unit of 0 gets the same report. Formats with chroma planes also need a
// unit at least as large as their vertical subsampling: format 9 is refused at 2 and passes at 4,
// and format 13 is refused at 1 and passes at 2.
TEST_F(OverlaySurface, RefusesWhatItCannotLayOut) {
    struct Row {
        u16 format;
        u32 base;
        u16 fetch;
        u16 tiled;
        const char* report;
    } rows[] = {
        {5, 0, 16, 0, "surface 295: Unsupported surface format."},
        {7, 0, 16, 0, "surface 295: Unsupported surface format."},
        {12, 8, 16, 0, "surface 115: The surface base address must be alligned to a 16 byte boundary"},
        {12, 0x20, 64, 0, "surface 115: The surface base address must be alligned to a 16 byte boundary"},
        {12, 0, 0, 0, "surface 115: The surface base address must be alligned to a 16 byte boundary"},
        {10, 0, 4096,  0,
         "surface 174: Error: The create surface routine needs to be fixed in modes 9 and 10 because it doesn't "
         "support a 4K base offset yet."},
        {10, 0, 1, 0, "surface 188: this code does not support cases where surface->VertUVSubSample>bytesPerMinFetch"},
        {9, 0, 2, 0, "surface 188: this code does not support cases where surface->VertUVSubSample>bytesPerMinFetch"},
        {13, 0, 1, 0, "surface 271: this code does not support cases where surface->VertUVSubSample>bytesPerMinFetch"},
        {9, 0, 16, 1, "surface 192: This Branch is currently not implemented."},
        {13, 0, 2, 0, ""},
        {9, 0, 4, 0, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "format " << r.format << " base " << r.base << " fetch " << r.fetch);
        // Every row starts from a valid description of 64 x 16 and replaces the base, fetch unit
        // and tiling, so the report comes from those values or from the format.
        SURFACE_DESC d = description(r.format, 64, 16);
        d.BaseAddress = r.base;
        d.BytesPerMinFetch = r.fetch;
        d.Tiled = r.tiled;
        SURFACE s{};
        EXPECT_EQ(report_of([&] { CreateSurface(&d, &s); }), r.report);
    }
}

// Nothing calls for tiles; the layout rounds to the tile, as documented.
TEST_F(OverlaySurface, RoundsATiledSurfaceToItsTiles) {
    // A line of 100 pixels has 200 bytes, which takes three tiles of 80 and gives a pitch of 240.
    // The 50 lines take seven tiles of 8, so 56.
    SURFACE_DESC d = description(12, 100, 50);
    d.Tiled = 1;
    d.TileWidthLog2 = 0x106;  // low byte 6: 64 + 16 bytes
    d.TileHeightLog2 = 3;
    SURFACE s{};
    CreateSurface(&d, &s);
    EXPECT_EQ(s.TileWidthInBytes, 80);
    EXPECT_EQ(s.TileHeight, 8);
    EXPECT_EQ(s.SurfacePitch, 240u);
    EXPECT_EQ(s.SurfaceLines, 56u);
}

TEST_F(OverlaySurface, AllocatesRecordsForCallersThatPassNone) {
    SURFACE_DESC d = description(12, 16, 2);
    // With a null destination the function allocates the record and the caller owns it. Each kind
    // has its own release function, and all three accept null.
    SURFACE* s = CreateSurface(&d, nullptr);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->SurfaceSize, 64u);
    CLIP_PARAM p{s, 0, 15, 0, 1};
    CLIP_WINDOW* c = CalcClipWindow(&p, nullptr);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Right, 15);
    ZOOM_PARAM zp{s, c, 0, 16, 0, 2};
    ZOOM_WINDOW* z = CalcZoomWindow(&zp, nullptr);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->RightY, 16.0);
    FreeZoomWindow(z);
    FreeClipWindow(c);
    FreeSurface(s);
    FreeZoomWindow(nullptr);
    FreeClipWindow(nullptr);
    FreeSurface(nullptr);
}

TEST_F(OverlaySurface, AddressesABytePlaneByPlaneWithinTheSurface) {
    const SURFACE& s10 = create_surface(10, 720, 480);
    EXPECT_EQ(SurfaceByteAddress(&s10, 1, 3, 2), 2u * 720 + 3);
    EXPECT_EQ(SurfaceByteAddress(&s10, 2, 7, 5), 345600u + 2 * 368 + 3);
    EXPECT_EQ(SurfaceByteAddress(&s10, 3, 7, 5), 433920u + 2 * 368 + 3);

    const SURFACE& s = create_surface(12, 640, 480, 0x100000);
    // The last byte of the surface, 479 * 1280 + 1279, one below the size of 614400. The next
    // position equals the size and must already be reported. For a packed format the horizontal
    // position counts bytes, which is why it goes past the width of 640.
    EXPECT_EQ(SurfaceByteAddress(&s, 1, 1279, 479), 614399u);
    EXPECT_EQ(report_of([&] { SurfaceByteAddress(&s, 1, 1280, 479); }),
              "surface 353: The generated byte address is larger that the memory allocated for the image");
    // A line number this large overflows a 32-bit product: with the pitch of 1280 it wraps to
    // 4294966016. That is still beyond the surface, so it has to be reported too.
    EXPECT_EQ(report_of([&] { SurfaceByteAddress(&s, 1, 0, 0xFFFFFFFF); }),
              "surface 353: The generated byte address is larger that the memory allocated for the image");
    for (u16 plane : {0, 4})
        EXPECT_EQ(report_of([&] { SurfaceByteAddress(&s, plane, 0, 0); }),
                  "surface 345: Must specify a plane from 1 to 3");
}

TEST_F(OverlaySurface, DefaultsLeaveTheFormatAndSize) {
    SURFACE_DESC d;
    // The pattern shows which fields the defaults touch. Format, width and height must still hold
    // 0xA5A5, so a caller has to set them before creating a surface.
    std::memset(&d, 0xA5, sizeof d);
    SurfaceDefaults(&d);
    EXPECT_EQ(d.BaseAddress, 0u);
    EXPECT_EQ(d.BytesPerMinFetch, 16);
    EXPECT_EQ(d.VideoImageType, 0);
    EXPECT_EQ(d.AutoFlipBit3, 0);
    EXPECT_EQ(d.Tiled, 0);
    EXPECT_EQ(d.TileWidthLog2, 0);
    EXPECT_EQ(d.TileHeightLog2, 0);
    EXPECT_EQ(d.Format, 0xA5A5);
    EXPECT_EQ(d.ImageWidth, 0xA5A5);
    EXPECT_EQ(d.ImageHeight, 0xA5A5);
}

// The limit checked here is the one the width checks take, counted in units of 16 bytes: 96 units
// are 1536 bytes of a line and 120 are 1920.
class OverlayLimits : public QrlTest {};

// The limit depends on the device and on the dual-CRTC variant together. IA has 96 in the standard
// variant and 120 in the loopback one, while HA stays at 96 and BA at 120 in both.
TEST_F(OverlayLimits, NarrowOnTheHesperAndIlmarFamilies) {
    struct Row {
        const char* device;
        DualcrtcVariant variant;
        u16 octwords;
    } rows[] = {
        {"HA", DUALCRTC_VARIANT_STANDARD, 96},  {"IA", DUALCRTC_VARIANT_STANDARD, 96},
        {"BA", DUALCRTC_VARIANT_STANDARD, 120}, {"HA", DUALCRTC_VARIANT_LOOPBACK, 96},
        {"IA", DUALCRTC_VARIANT_LOOPBACK, 120}, {"BA", DUALCRTC_VARIANT_LOOPBACK, 120},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.device << " variant " << r.variant);
        ASSERT_EQ(detect_and_open(std::string("board1.device = ") + r.device + "\n"), QRL_OPEN_OK);
        ScopedOverride<DualcrtcVariant> variant(dualcrtc_variant, r.variant);
        HW_LIMITS limits{};
        InitHwLimits(&limits);
        EXPECT_EQ(limits.MaxOctwordsPerLine, r.octwords);
    }
}

// Logged first, then shown, and an assertion (exit code 3 in a program):
// the model's report never looks like a passed run.
TEST_F(OverlaySurface, AReportIsLoggedThenShownAndIsAnAssertion) {
    ScratchDir dir;
    const char* message = "The surface base address must be alligned to a 16 byte boundary";
    OvlLogEnable();
    // A base of 8 isn't a multiple of 16, which is the simplest way to provoke a report. The log
    // must then hold the full report text, not only the message.
    EXPECT_EQ(report_of([] { create_surface(12, 64, 4, 8); }), std::string("surface 115: ") + message);
    EXPECT_EQ(read_file("ovlhwlib.log"), report_text("surface", 115, message));
}

// While logging is off, no file is created. The first logged text replaces a file left by an
// earlier run, and later ones append. Turning the log off and on again doesn't start a new file,
// so "three" follows "two 2".
TEST_F(OverlaySurface, TheTraceLogIsCreatedByTheFirstTextAndAppendedAfter) {
    ScratchDir dir;
    OvlLog("not logged\n");
    EXPECT_FALSE(std::filesystem::exists("ovlhwlib.log"));
    {
        std::ofstream("ovlhwlib.log") << "from an earlier run\n";
    }
    OvlLogEnable();
    OvlLog("one\n");
    EXPECT_EQ(read_file("ovlhwlib.log"), "one\n");
    ovl_logf("%s %d\n", "two", 2);
    OvlLogDisable();
    OvlLog("off\n");
    OvlLogEnable();
    OvlLog("three\n");
    EXPECT_EQ(read_file("ovlhwlib.log"), "one\ntwo 2\nthree\n");
}

TEST_F(OverlaySurface, AFileThatCannotBeOpenedIsPassedOverAndLaterTextsAppend) {
    ScratchDir dir;
    // A directory with the log's name makes opening the file fail. The failed first text still
    // counts as the creation, so once the name is free the next text appends after "kept" instead
    // of replacing it.
    std::filesystem::create_directory("ovlhwlib.log");
    OvlLogEnable();
    OvlLog("lost\n");
    std::filesystem::remove("ovlhwlib.log");
    {
        std::ofstream("ovlhwlib.log") << "kept\n";
    }
    OvlLog("appended\n");
    EXPECT_EQ(read_file("ovlhwlib.log"), "kept\nappended\n");
}

// A FIFO at the name is a file that does not open: no text waits for a
// reader, and one that holds it open gets none.
TEST_F(OverlaySurface, AFifoAtTheNameTakesNoTextAndNeverWaits) {
    ScratchDir dir;
    ASSERT_EQ(::mkfifo("ovlhwlib.log", 0600), 0);
    // The read end is opened without blocking, because a plain open would wait for a writer. With
    // a reader present a writer's open would succeed too, so only a refusal to write to a FIFO
    // keeps the texts out.
    const int reader = ::open("ovlhwlib.log", O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    OvlLogEnable();
    OvlLog("created\n");
    OvlLog("appended\n");
    char got[16];
    // Either result is right: 0 when no writer has the FIFO open, and -1 when one has it open but
    // has written nothing. A positive count would mean that a text got through.
    EXPECT_LE(::read(reader, got, sizeof got), 0);
    ::close(reader);
}

// Needs a board, because the copy goes into video memory. The tests look at the target bytes
// directly or read them back through the library.
class OverlayCopy : public DisplayTest {};

// Ten bytes in pieces of four go as 4, 4 and 2. The two 0xEE bytes behind the image and the 0x55
// fill behind the target show an overrun: a full last piece would put 0xEE at 0x100A.
TEST_F(OverlayCopy, CopiesInPiecesThatStopAtTheTotal) {
    open();
    const u8 image[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0xEE, 0xEE};
    std::memset(vram() + 0x1000, 0x55, 16);
    CopyToFrameBuffer(image, 0x1000, 10, 4);
    EXPECT_EQ(std::memcmp(vram() + 0x1000, image, 10), 0);
    EXPECT_EQ(vram()[0x100A], 0x55);  // the last piece is 2 bytes, not 4
    EXPECT_EQ(vram()[0x100B], 0x55);
}

TEST_F(OverlayCopy, AStuckVideoMemoryBitShowsInTheCopy) {
    open("fault = stuck_vram board1 0x1000 4 0x1 1\n");
    const u8 image[10] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
    CopyToFrameBuffer(image, 0x1000, 10, 4);
    u8 back[10];
    // The copy itself finishes without a report, so the damage shows only when the bytes are read
    // back: with bit 0 stuck at 1, the 2 in the image comes back as 3.
    QRL_fb_to_cpu(back, 0x1000, 10);
    EXPECT_NE(std::memcmp(back, image, 10), 0);
    EXPECT_EQ(back[0], 3);
}

TEST_F(OverlayCopy, APieceOfNoBytesEndsInTheLibraryAssertion) {
    open();
    const u8 image[4] = {};
    // With pieces of 0 bytes the copy would never get closer to its total, so the size has to be
    // refused before the loop starts.
    EXPECT_ASSERTION(CopyToFrameBuffer(image, 0x1000, 4, 0),
                "^Assertion failed: piece_size != 0, file surface, line 401\n$");
}

}  // namespace
