// The overlay model's register programming, video buffers and deinterlace
// modes on a simulated board: the register writes with their widths and
// kept bits in the access log, the buffer addresses of hardware and software
// flipping, field pictures, and the deinterlace and flip-timing fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/overlay/ov0prog.h"
#include "display/overlay/videobuf.h"
#include "tests/display/overlay_access.h"
#include "tests/display/overlay_fixture.h"
#include "platform/sim/regmap.h"
#include "tests/qrl/display_fixture.h"

namespace {
using namespace overlay_test;
namespace reg = sim::mmio_reg;

// Checks the overlay model by running it against a simulated board and comparing register
// contents, access logs and report texts. A test fills the global model with fill_request, changes
// the fields it is about, and then calls configure(), which works out the image and writes the
// scaler registers. program_buffers() comes after that, because it works from the computed surface
// and windows, and flip() continues from the buffer state it leaves. Changes made before
// fill_request would be overwritten, since it sets the request records anew. Register bits, in
// contrast, survive from one configuration to the next, and some tests rely on that.
class OverlayRegisters : public DisplayTest {
  protected:
    void SetUp() override { open(); }
    // The register accesses of the call, in order.
    template <class F>
    std::vector<Access> accesses_of(F&& call) {
        // The qualified name is needed: inside the class, the plain name finds this one-argument
        // member and hides the namespace's function.
        return overlay_test::accesses_of(machine(), call);
    }
    // Gives the index of the first write to the offset, or the log's size when there is none. An
    // absent write thus ranks after every real access, so an expected earlier write that never
    // happened fails an EXPECT_LT.
    static size_t first_write_to(const std::vector<Access>& log, u32 offset) {
        for (size_t k = 0; k < log.size(); ++k)
            if (log[k].kind == 'W' && log[k].offset == offset) return k;
        return log.size();
    }
    OV0_REGISTERS& image() { return ovl_model.image; }
    void program_buffers() { ProgramVideoBuffers(&ovl_model.video_buffers, &ovl_model.image); }
    void flip() { FlipVideoBuffer(&ovl_model.video_buffers, &ovl_model.image); }
};

// The 640 x 480 picture of format 12 with the driver's defaults, shown
// unscaled (overlay_access.h).
TEST_F(OverlayRegisters, WritesTheScalerRegistersInOrderWithTheirWidths) {
    fill_request(12, 640, 480);
    // The stages run outside the logged call, so the log holds just the accesses of
    // ProgramOv0Registers.
    compute();
    const std::vector<Access> golden = unscaled_640x480_steps();
    const std::vector<Access> log = accesses_of([] { ProgramOv0Registers(&ovl_model.image); });
    // A fatal check, because the loop below indexes the log by the golden list's length.
    ASSERT_EQ(log.size(), golden.size());
    for (size_t k = 0; k < golden.size(); ++k) EXPECT_EQ(log[k], golden[k]) << "access " << k;
}

// The read-modify-write accesses keep what the image does not own.
TEST_F(OverlayRegisters, KeepsTheBitsTheImageDoesNotOwn) {
    // The registers are seeded with ones before the configuration, so any bit that reads 0
    // afterwards was cleared by the programming. The pattern 0xABCD in the high half would show a
    // write that spilled over into it.
    set_reg(reg::OV0_SCALE_CNTL, 0xABCDFFFF);
    set_reg(reg::OV0_AUTO_FLIP_CNTRL, 0xFFFFFFFF);
    set_reg(reg::OV0_TEST, 0xFFFFFFFF);
    set_reg(reg::OV0_TEMPORAL_DEINT_CNTL, 0xFFFFFFFF);
    set_reg(BUF(2), 0xFFFFFFFF);
    fill_request(12, 640, 480);
    configure();
    // Bits 0, 1, 4-7 kept (5 and 6 OR-ed), 2, 3 and 8-15 replaced, the high half untouched.
    EXPECT_EQ(reg(reg::OV0_SCALE_CNTL), 0xABCD0CF3u);
    // Bits 17 and 20-23 kept, 16, 18, 19 from the image; the other bytes untouched.
    EXPECT_EQ(reg(reg::OV0_AUTO_FLIP_CNTRL), 0xFFF3FFFFu);
    EXPECT_EQ(reg(reg::OV0_TEST), 0xFFFFFEFFu);
    // Bits 4-9 and 12-21 read 0 after the configuration; the remaining bits still read 1.
    EXPECT_EQ(reg(reg::OV0_TEMPORAL_DEINT_CNTL), 0xFFC00C0Fu);
    // configure() alone clears bit 0 of the buffer register, without any call of
    // program_buffers().
    EXPECT_EQ(reg(BUF(2)), 0xFFFFFFFEu);
}

TEST_F(OverlayRegisters, ScaleBit5StaysSetOnceAConfigurationSetIt) {
    fill_request(12, 640, 480);
    ovl_model.system.ScaleBit5 = 1;
    configure();
    // The new request puts ScaleBit5 back to 0, but the bit is OR-ed into what the register
    // already holds, so the second configuration cannot clear it.
    fill_request(12, 640, 480);
    configure();
    EXPECT_EQ(reg(reg::OV0_SCALE_CNTL) & 0x20, 0x20u);
}

TEST_F(OverlayRegisters, AStuckScaleBit5NeverReadsSet) {
    // Opens the board again with a fault whose mask 0x20 is bit 5, the one that ScaleBit5 sets.
    // The request is the same as in a working case, but the bit must read 0.
    open("fault = stuck_register board1 0x420 0x20\n");
    fill_request(12, 640, 480);
    ovl_model.system.ScaleBit5 = 1;
    configure();
    EXPECT_EQ(reg(reg::OV0_SCALE_CNTL) & 0x20, 0u);
}

TEST_F(OverlayRegisters, SoftwareFlippingShowsTheLastEntryThenTheOneBelow) {
    fill_request(12, 640, 480);
    configure();
    program_buffers();
    EXPECT_EQ(image().flip_buffer, 5u);
    EXPECT_EQ(image().flip_source, 2u);
    // The image holds buffer addresses in units of 16 bytes: the base 0x100000 becomes 0x10000,
    // while the register below reads back the byte address.
    EXPECT_EQ(image().buf_base[5], 0x10000u);
    for (int n = 0; n < 5; ++n) EXPECT_EQ(image().buf_base[n], 0u) << n;
    EXPECT_EQ(reg(reg::OV0_AUTO_FLIP_CNTRL) & 0xFFFF, 0x0275u);
    EXPECT_EQ(reg(BUF(5)), 0x100000u);

    flip();
    EXPECT_EQ(image().flip_buffer, 4u);
    EXPECT_EQ(image().flip_toggle, 0u);
    EXPECT_EQ(image().buf_base[4], 0x10000u);
    // Compared with 0x0275 before the flip, bit 0 falls as entry 5 becomes 4, and bit 6 falls as
    // well, with flip_toggle now 0.
    EXPECT_EQ(reg(reg::OV0_AUTO_FLIP_CNTRL) & 0xFFFF, 0x0234u);
}

// Clip left 10 and top 4: the fetch starts at pixel 8 of line 4.
TEST_F(OverlayRegisters, ASoftwareFlipAddressesTheVisiblePartOfTheSurface) {
    fill_request(12, 640, 480);
    ovl_model.clip_param.Left = 10;
    ovl_model.clip_param.Top = 4;
    // The zoom window is counted from the clip window's corner, so it shrinks by the clipped part:
    // 640 - 10 = 630 pixels and 480 - 4 = 476 lines.
    ovl_model.zoom_param.ZoomRight = 630;
    ovl_model.zoom_param.ZoomBottom = 476;
    configure();
    // Sets the top five bits after configure(), so that the check below shows program_buffers()
    // keeping them.
    set_reg(BUF(5), reg(BUF(5)) | 0xF8000000);
    program_buffers();
    EXPECT_EQ(ovl_model.clip_window.FetchStartY, 8);
    EXPECT_EQ(ovl_model.clip_window.FirstLineY, 4);
    // Four lines of 1280 bytes and 8 pixels of 2 bytes make 5120 + 16 = 5136, or 0x1410. Added to
    // the base this is 0x101410, and divided by 16 it is 0x10141.
    EXPECT_EQ(image().buf_base[5], 0x10141u);
    EXPECT_EQ(reg(BUF(5)), 0xF8101410u);
    EXPECT_EQ(reg(reg::OV0_VID_BUF_PITCH0_VALUE), 1280u);
}

TEST_F(OverlayRegisters, PlanarSurfacesFlipBetweenFewerEntries) {
    struct Row {
        u16 format;
        u16 flip_count;
        u32 flip_buffer;
    } rows[] = {{10, 2, 3}, {13, 3, 4}, {9, 2, 3}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "format " << r.format);
        fill_request(r.format, 704, 480);
        ovl_model.surface_desc.VideoImageType = 0;
        configure();
        program_buffers();
        EXPECT_EQ(ovl_flip_state.FlipCount, r.flip_count);
        EXPECT_EQ(image().flip_buffer, r.flip_buffer);
        const SURFACE& s = ovl_model.surface;
        const u32 last = r.flip_buffer;
        EXPECT_EQ(image().buf_base[last], s.BaseAddress / 16);
        EXPECT_EQ(image().buf_base[last + 1], s.UBaseAddress / 16);
        // Format 13 uses two entries a picture, so last + 2 would be 6, past the six entries.
        if (r.format != 13) {
            EXPECT_EQ(image().buf_base[last + 2], s.VBaseAddress / 16);
        }
    }
}

TEST_F(OverlayRegisters, TheHardwareAutoFlipTakesTheRequestsBuffers) {
    fill_request(12, 640, 480);
    ovl_model.system.HwAutoFlip = 1;
    for (int n = 0; n < 6; ++n) ovl_model.video_buffers.BufferAddress[n] = 0x100000 + 0x10000 * static_cast<u32>(n);
    configure();
    // All ones in advance show which bits the address replaces: bits 4-26 change, while 0-3 and
    // 27-31 stay set, hence the 0xF800000F below.
    for (int n = 0; n < 6; ++n) set_reg(BUF(n), 0xFFFFFFFF);
    program_buffers();
    EXPECT_EQ(image().flip_source, 0u);
    for (int n = 0; n < 6; ++n) {
        EXPECT_EQ(image().buf_base[n], 0x10000u + 0x1000 * static_cast<u32>(n)) << n;
        EXPECT_EQ(reg(BUF(n)), 0xF800000Fu | (0x100000u + 0x10000 * static_cast<u32>(n))) << n;
    }
    EXPECT_EQ(report_of([this] { flip(); }), "videobuf 33: Couldn't do software flip with hardware autoflip on.");
}

// The field lines change with every flip: the source lines and the vertical
// phase (a quarter line lower for the even field) are worked out again and
// the scaler registers written before the buffers.
TEST_F(OverlayRegisters, AFlipOfAFieldPictureRewritesTheScalerRegisters) {
    fill_request(10, 704, 480);
    ovl_model.surface_desc.VideoImageType = 0;
    configure();
    program_buffers();
    // A frame's clip window, shown as its even field.
    ovl_model.surface.VideoImageType = 3;
    // The computed records are changed directly, not the request, because flip() does not run the
    // surface and window stages again. The bottom edge 100.0 makes 99 the last source line.
    ovl_model.zoom_window.TopY = 1.0;
    ovl_model.zoom_window.BottomY = 100.0;
    const std::vector<Access> log = accesses_of([this] { flip(); });
    EXPECT_EQ(image().p1_last_line, 99u);
    // 4.265625 lines times 32 is 136.5, of which the whole part is kept.
    EXPECT_EQ(image().p1_v_accum, 136u);  // (1.25 + 1/64 + 3) lines in 1/32
    EXPECT_EQ(overlay_test::writes_to(log, reg::OV0_P1_V_ACCUM_INIT), 1);
    EXPECT_LT(first_write_to(log, reg::OV0_DTO_INC), first_write_to(log, reg::OV0_AUTO_FLIP_CNTRL));
    EXPECT_EQ(reg(reg::OV0_P1_V_ACCUM_INIT) >> 15, 136u);

    // A frame flips its buffers only.
    ovl_model.surface.VideoImageType = 0;
    const std::vector<Access> frame = accesses_of([this] { flip(); });
    EXPECT_EQ(overlay_test::writes_to(frame, reg::OV0_P1_V_ACCUM_INIT), 0);
    EXPECT_EQ(overlay_test::writes_to(frame, reg::OV0_AUTO_FLIP_CNTRL), 1);
}

TEST_F(OverlayRegisters, AFlipNeedsTheFilterRecordLinkedToTheSameRecords) {
    fill_request(12, 640, 480);
    configure();
    program_buffers();
    // Just the zoom link is diverted, and only after configure(), so the stages themselves still
    // ran with matching links and the report comes from the flip.
    const ZOOM_WINDOW other{};
    ovl_model.filter_param.ZoomWindow = &other;
    EXPECT_EQ(report_of([this] { flip(); }), "videobuf 133: Pointers in filterParam are not updated");
}

TEST_F(OverlayRegisters, SettingTheFlagSetsFlipBit5) {
    // The record starts zeroed, so the 1 can come only from the call.
    VIDEO_BUFFERS v{};
    VideoBufSetFlag(&v);
    EXPECT_EQ(v.FlipBit5, 1);
}

TEST_F(OverlayRegisters, DeinterlacePatternsAndAdaptiveParameters) {
    struct Row {
        u8 preset;
        u32 pattern;
    } rows[] = {{0, 0x400002AA}, {1, 0x1000000E}, {2, 0x00000002}, {3, 0x10000001}, {4, 0}, {5, 0x40000011},
                {6, 0x400002AA}};
    for (const Row& r : rows) {
        fill_request(12, 640, 480);
        ovl_model.filter_mode.DeintPreset = r.preset;
        configure();
        EXPECT_EQ(reg(reg::OV0_DEINTERLACE_PATTERN), r.pattern) << "preset " << int{r.preset};
    }
    // The presets leave the adaptive parameters at their defaults, which give a zero offset and a
    // clear bit 8 in OV0_TEST.
    EXPECT_EQ(reg(reg::OV0_ADAPTIVE_DEINT_OFFSET) & 0xFF, 0u);
    EXPECT_EQ(reg(reg::OV0_TEST) & 0x100, 0u);
    fill_request(12, 640, 480);
    ovl_model.filter_mode.AdaptiveA = 13;
    ovl_model.filter_mode.AdaptiveC = 6;
    configure();
    // The upper digit is AdaptiveC, 6. The lower digit is 5, the low three bits of 13 (binary
    // 1101).
    EXPECT_EQ(reg(reg::OV0_ADAPTIVE_DEINT_OFFSET) & 0xFF, 0x65u);
    EXPECT_EQ(reg(reg::OV0_TEST) & 0x100, 0x100u);
}

TEST_F(OverlayRegisters, FlipTimingByMode) {
    struct Row {
        const char* name;
        u8 mode;
        u8 hardware_flip;
        u32 scale_bit13, temporal_bit15, temporal_bit3, temporal_bit7;
    } rows[] = {
        {"computed rate, software flips", 1, 0, 1, 0, 0, 1},
        {"fixed mode, software flips", 2, 0, 1, 1, 0, 1},
        {"fixed mode, hardware auto-flip", 2, 1, 1, 1, 1, 0},
        {"another mode", 3, 0, 0, 0, 1, 0},
    };
    // Bit 12 follows TimingEnable and is set in every row. Bit 13 is set for modes 1 and 2,
    // temporal bit 15 for mode 2 only, and temporal bits 3 and 7 are opposites in each row.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        fill_request(12, 640, 480);
        ovl_model.filter_mode.TimingEnable = 1;
        ovl_model.filter_mode.TimingMode = r.mode;
        ovl_model.system.HwAutoFlip = r.hardware_flip;
        configure();
        const u32 scale = reg(reg::OV0_SCALE_CNTL), temporal = reg(reg::OV0_TEMPORAL_DEINT_CNTL);
        EXPECT_EQ(scale >> 12 & 1, 1u);
        EXPECT_EQ(scale >> 13 & 1, r.scale_bit13);
        EXPECT_EQ(temporal >> 15 & 1, r.temporal_bit15);
        EXPECT_EQ(temporal >> 3 & 1, r.temporal_bit3);
        EXPECT_EQ(temporal >> 7 & 1, r.temporal_bit7);
    }
}

// Equal periods and one frame a flip: one step of 2^20, of which the
// register takes 13 bits.
TEST_F(OverlayRegisters, TheComputedFlipRateFollowsThePeriods) {
    fill_request(12, 640, 480);
    ovl_model.filter_mode.TimingEnable = 1;
    ovl_model.filter_mode.TimingMode = 1;
    configure();
    EXPECT_EQ(image().dto_inc, 1048576u);
    EXPECT_EQ(reg(reg::OV0_DTO_INC) & 0x1FFF, 0u);
    ovl_model.filter_mode.SourcePeriod = 3.0;
    ovl_model.filter_mode.DisplayPeriod = 1.0;
    // One repeat doubles the divisor: the period ratio 3 / 1 times 2 gives the 6 below.
    ovl_model.filter_mode.RepeatCount = 1;
    configure();
    EXPECT_EQ(image().dto_inc, 174763u);  // 2^20 / 6, rounded
    ovl_model.filter_mode.SourcePeriod = 0;
    // This case comes last because the report ends configure() partway.
    EXPECT_EQ(report_of([] { configure(); }), "videobuf 401: The source and display periods must be greater than 0.");
}

TEST_F(OverlayRegisters, FieldSelectionSetsTheAutoFlipFieldBits) {
    struct Row {
        u8 select;
        u32 bits;  // 18 and 19
    } rows[] = {{3, 0xC}, {4, 0xC}, {1, 0x4}, {2, 0x8}, {0, 0}, {9, 0}};
    for (const Row& r : rows) {
        fill_request(12, 640, 480);
        ovl_model.filter_mode.FieldSelect = r.select;
        configure();
        EXPECT_EQ(reg(reg::OV0_AUTO_FLIP_CNTRL) >> 16 & 0xC, r.bits) << "selection " << int{r.select};
    }
}

TEST_F(OverlayRegisters, TheFieldPolarityCountsForFieldBasedPicturesOnly) {
    struct Row {
        u16 format;
        u8 type;
        u16 polarity;
        u32 bit16;
    } rows[] = {{12, 2, 0, 0}, {12, 1, 1, 1}, {10, 0, 0, 1}};
    for (const Row& r : rows) {
        fill_request(r.format, 704, 480);
        ovl_model.surface_desc.VideoImageType = r.type;
        ovl_model.filter_mode.FieldPolarity = r.polarity;
        configure();
        EXPECT_EQ(reg(reg::OV0_AUTO_FLIP_CNTRL) >> 16 & 1, r.bit16) << "format " << r.format;
    }
}

}  // namespace
