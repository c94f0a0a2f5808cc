// The overlay driver on a detected simulated board: the request's defaults,
// a configuration's register accesses and returned surface, the buffers it
// derives, the second pass of the Pardo and Kessik families, the gamma
// curves in both forms, the colour keys, enable and disable.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "tests/assertion_ending.h"
#include "display/overlay.h"
#include "display/overlay/model.h"
#include "tests/display/overlay_access.h"
#include "tests/display/overlay_fixture.h"
#include "tests/qrl/qrl_fixture.h"

namespace {
using namespace overlay_test;
namespace reg = sim::mmio_reg;
namespace lib = qrl_reg;

constexpr u32 SCALE_CNTL_TOP = reg::OV0_SCALE_CNTL + 3;
constexpr u32 CRTC_ENABLE = 1u << 25;

// A board whose chip has a second CRTC: CRTC2 scans only there.
const char* const TWO_CRTCS = "board1.device = FA\n";

class OverlayDriver : public QrlTest {
  protected:
    void open_board(const std::string& text = "") { ASSERT_EQ(detect_and_open(text), QRL_OPEN_OK); }
    sim::Machine& machine() { return sim::current(); }

    // The accesses of the call; the status reads of a vertical-blank wait
    // become one entry {'V', frames, status register}.
    template <class F>
    std::vector<Access> accesses(F&& call) {
        std::vector<Access> out;
        for (const Access& a : accesses_of(machine(), call)) {
            const bool status = a.kind == 'R' && (a.offset == reg::CRTC_STATUS || a.offset == reg::CRTC2_STATUS);
            if (!status) {
                out.push_back(a);
                continue;
            }
            if (out.empty() || out.back().kind != 'V' || out.back().offset != a.offset) {
                out.push_back({'V', 0, a.offset, 1});  // value: the blank bit awaited next
            }
            Access& wait = out.back();
            if ((a.value & 1) != wait.value) continue;
            if (wait.value == 0) ++wait.width;
            wait.value ^= 1;
        }
        for (Access& a : out)
            if (a.kind == 'V') a.value = 0;
        return out;
    }

    // A request with the defaults for the whole image of the format and size
    // at the base, shown unscaled at the top left.
    static OVERLAY_REQUEST request(u16 format, u16 width, u16 height, u32 base = 0x100000, u8 type = 2) {
        OVERLAY_REQUEST r{};
        ovl_set_defaults(&r);
        r.Format = format;
        r.ImageWidth = width;
        r.ImageHeight = height;
        r.ClipRight = static_cast<u16>(width - 1);
        r.ClipBottom = static_cast<u16>(height - 1);
        r.ZoomRight = width;
        r.ZoomBottom = height;
        r.DstRight = static_cast<u16>(width - 1);
        r.DstBottom = static_cast<u16>(height - 1);
        r.BaseAddress = base;
        r.VideoImageType = type;
        return r;
    }

    // Both CRTCs scanning or both off.
    void crtcs(bool on) {
        set_reg(reg::CRTC_GEN_CNTL, on ? CRTC_ENABLE : 0);
        set_reg(reg::CRTC2_GEN_CNTL, on ? CRTC_ENABLE : 0);
    }
};

// ---------------------------------------------------------------------------
// Defaults
// ---------------------------------------------------------------------------

TEST_F(OverlayDriver, DefaultsFillTheDriverFieldsAndLeaveTheCallersOnes) {
    open_board();
    set_reg(reg::MC_FB_LOCATION, 0x1234ABCD);
    set_reg(reg::OV0_AUTO_FLIP_CNTRL, 0xFFFFFFFF);
    OVERLAY_REQUEST r;
    std::memset(&r, 0xA5, sizeof r);
    const OVERLAY_REQUEST before = r;
    const std::vector<Access> log = accesses([&] { ovl_set_defaults(&r); });

    // Fields 1 to 22 and RepeatCount as the caller had them.
    EXPECT_EQ(std::memcmp(&r, &before, offsetof(OVERLAY_REQUEST, Reserved16)), 0);
    EXPECT_EQ(+r.RepeatCount, +before.RepeatCount);
    EXPECT_EQ(+r.Reserved16, 16);
    EXPECT_EQ(+r.DisallowFourTap, 0);
    EXPECT_EQ(+r.AllowPreDecimation, 1);
    EXPECT_EQ(r.HorzMode | r.VertMode | r.HorzYFilterOff | r.HorzUVFilterOff | r.VertYFilterOff | r.VertUVFilterOff, 0);
    EXPECT_EQ(r.ScaleBit5 | r.ScaleBit6 | r.CrtcSelect | r.HwAutoFlip | r.Reserved0 | r.DeintPreset, 0u);
    EXPECT_EQ(+r.VideoImageType, 2);
    EXPECT_EQ(+r.FlipBit5, 1);
    EXPECT_EQ(+r.DeintPattern, 0xAAAu);
    EXPECT_EQ(+r.DeintLength, 4);
    EXPECT_EQ(+r.FieldSelect, 0);
    EXPECT_EQ(+r.FieldPolarity, 1);
    EXPECT_EQ(+r.TimingEnable, 0);
    EXPECT_EQ(+r.AdaptiveA, 16);
    EXPECT_EQ(+r.AdaptiveB, 1);
    EXPECT_EQ(+r.AdaptiveC, 48);
    EXPECT_EQ(r.TimingMode | r.ScaleBit15 | r.TemporalBits8_9 | r.TemporalBits12_13 | r.TemporalBit14, 0);
    EXPECT_EQ(r.DtoAccum | r.TemporalBits16_20, 0u);
    for (double period : {r.SourcePeriod, r.DisplayPeriod}) {
        const u64 bits = std::bit_cast<u64>(period);
        EXPECT_EQ(bits >> 32, 0x3F911111u);
        EXPECT_EQ(bits & 0xFFFFFFFF, 0x11111112u);
    }

    // The frame buffer's start in the card's space, and bit 6 cleared by a
    // write of the low byte.
    EXPECT_EQ(reg(reg::OV0_BASE_ADDR), 0xABCD0000u);
    EXPECT_EQ(reg(reg::OV0_AUTO_FLIP_CNTRL), 0xFFFFFFBFu);
    EXPECT_NE(std::find(log.begin(), log.end(), Access{'W', 8, reg::OV0_AUTO_FLIP_CNTRL, 0xBF}), log.end());
}

// The interlace of the CRTC that bit 15 of OV0_SCALE_CNTL names (bit 14, the
// CRTC select, is not the one read), and the overlay clock divider.
TEST_F(OverlayDriver, DefaultsReadTheInterlaceAndTheClockDivider) {
    struct Case {
        const char* name;
        u32 scale_cntl, crtc1, crtc2, vclk;
        u16 vert, horz;
    } cases[] = {
        {"first CRTC interlaced", 0, 2, 0, 0, 1, 0},
        {"second CRTC interlaced, not read", 0, 0, 2, 0, 0, 0},
        {"bit 14 reads the first CRTC still", 1u << 14, 2, 0, 0, 1, 0},
        {"bit 15 reads the second CRTC", 1u << 15, 0, 2, 0, 1, 0},
        {"bit 15, first CRTC interlaced", 1u << 15, 2, 0, 0, 0, 0},
        {"clock divided by 2", 0, 0, 0, 0x100, 0, 1},
        {"bits 8-9 only", 0, 0, 0, 0xFFFFFEFF, 0, 2},
    };
    open_board();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_reg(reg::OV0_SCALE_CNTL, c.scale_cntl);
        set_reg(reg::CRTC_GEN_CNTL, c.crtc1);
        set_reg(reg::CRTC2_GEN_CNTL, c.crtc2);
        QRL_pllw32(qrl_pll::VCLK_ECP_CNTL, c.vclk);
        OVERLAY_REQUEST r{};
        ovl_set_defaults(&r);
        EXPECT_EQ(+r.VertOutputDouble, c.vert);
        EXPECT_EQ(+r.HorzOutputDouble, c.horz);
    }
}

// ---------------------------------------------------------------------------
// Configuration
// ---------------------------------------------------------------------------

// Checked by hand against the steps of a configuration: the reset bit
// released in the fourth byte of OV0_SCALE_CNTL, the flat panel's stretch
// control read for the first CRTC, the scaler's 38 steps, the overlay on,
// three frames of each running CRTC, temporal bit 3, the soft-flip bit 6
// cleared, then the auto-flip control showing buffer 5 (flip_odd, flip_bit5,
// the field toggle and software flipping: 0x275) and the six buffer bases,
// the surface in buffer 5.
TEST_F(OverlayDriver, ConfigureRunsItsStepsInOrder) {
    open_board(TWO_CRTCS);
    crtcs(true);
    const OVERLAY_REQUEST r = request(12, 640, 480);
    std::vector<Access> golden = {
        {'R', 8, SCALE_CNTL_TOP, 0},
        {'W', 8, SCALE_CNTL_TOP, 0},
        {'R', 8, lib::FP_VERT_STRETCH + 3, 0},
    };
    for (const Access& a : unscaled_640x480_steps()) golden.push_back(a);
    const std::vector<Access> tail = {
        {'R', 8, SCALE_CNTL_TOP, 0},
        {'W', 8, SCALE_CNTL_TOP, 0x40},
        {'R', 32, reg::CRTC_GEN_CNTL, CRTC_ENABLE},
        {'V', 3, reg::CRTC_STATUS, 0},
        {'R', 32, reg::CRTC2_GEN_CNTL, CRTC_ENABLE},
        {'V', 3, reg::CRTC2_STATUS, 0},
        {'R', 8, reg::OV0_TEMPORAL_DEINT_CNTL, 0x08},
        {'W', 8, reg::OV0_TEMPORAL_DEINT_CNTL, 0x08},
        {'R', 32, reg::OV0_AUTO_FLIP_CNTRL, 0x00010000},
        {'W', 32, reg::OV0_AUTO_FLIP_CNTRL, 0x00010000},
        {'R', 16, reg::OV0_AUTO_FLIP_CNTRL, 0},
        {'W', 16, reg::OV0_AUTO_FLIP_CNTRL, 0x0275},
        {'R', 32, BUF(0), 0}, {'W', 32, BUF(0), 0},
        {'R', 32, BUF(1), 0}, {'W', 32, BUF(1), 0},
        {'R', 32, BUF(2), 0}, {'W', 32, BUF(2), 0},
        {'R', 32, BUF(3), 0}, {'W', 32, BUF(3), 0},
        {'R', 32, BUF(4), 0}, {'W', 32, BUF(4), 0},
        {'R', 32, BUF(5), 0}, {'W', 32, BUF(5), 0x100000},
    };
    for (const Access& a : tail) golden.push_back(a);

    OvlBufferDesc desc{};
    const std::vector<Access> log = accesses([&] { desc = ovl_configure(&r); });
    ASSERT_EQ(log.size(), golden.size());
    for (size_t k = 0; k < golden.size(); ++k) EXPECT_EQ(log[k], golden[k]) << "access " << k;
    EXPECT_EQ(reg(reg::OV0_SCALE_CNTL) >> 30, 1u) << "on and out of reset";

    // The surface: pitch 1280, 480 lines, one plane of 614400 bytes.
    const OvlBufferDesc expected = {0x100000, 1280, 480, 0, 0, 0, 0, 614400};
    EXPECT_EQ(std::memcmp(&desc, &expected, sizeof desc), 0);
}

TEST_F(OverlayDriver, AConfigurationWaitsForNoFrameOfACrtcThatIsOff) {
    open_board();
    crtcs(false);
    const OVERLAY_REQUEST r = request(12, 640, 480);
    const std::vector<Access> log = accesses([&] { ovl_configure(&r); });
    for (const Access& a : log) EXPECT_NE(a.kind, 'V') << a;
}

// With the hardware auto-flip the base registers show the buffers: the ones
// the request leaves 0 derived from the surface, the others as given.
// Three-plane surfaces hold two frames, format 13 three, the others six.
TEST_F(OverlayDriver, ConfigureDerivesTheBuffersTheRequestLeavesZero) {
    struct Case {
        const char* name;
        u16 format;
        u32 given2;  // buffer 2 as the request gives it
        u32 buffers[6];
        OvlBufferDesc desc;
    } cases[] = {
        // B = 0x100000, S = 614400 = 0x96000.
        {"packed",
         12,
         0,
         {0x100000, 0x196000, 0x22C000, 0x2C2000, 0x358000, 0x3EE000},
         {0x100000, 1280, 480, 0, 0, 0, 0, 614400}},
        {"packed, buffer 2 given",
         12,
         0x800000,
         {0x100000, 0x196000, 0x800000, 0x2C2000, 0x358000, 0x3EE000},
         {0x100000, 1280, 480, 0, 0, 0, 0, 614400}},
        // 320 x 240: Y 76800 bytes, U and V 80 x 60 each; S = 86400 = 0x15180.
        {"three planes",
         9,
         0,
         {0x100000, 0x112C00, 0x113EC0, 0x115180, 0x127D80, 0x129040},
         {0x100000, 320, 240, 0x112C00, 0x113EC0, 80, 60, 86400}},
        // Y 76800 bytes, the chroma pairs 320 x 120; S = 115200 = 0x1C200.
        {"two planes",
         13,
         0,
         {0x100000, 0x112C00, 0x11C200, 0x12EE00, 0x138400, 0x14B000},
         {0x100000, 320, 240, 0x112C00, 0x112C00, 320, 120, 115200}},
    };
    open_board();
    crtcs(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool planar = c.format != 12;
        OVERLAY_REQUEST r = planar ? request(c.format, 320, 240, 0x100000, 0) : request(c.format, 640, 480);
        r.HwAutoFlip = 1;
        r.BufferAddress[2] = c.given2;
        const OvlBufferDesc desc = ovl_configure(&r);
        EXPECT_EQ(std::memcmp(&desc, &c.desc, sizeof desc), 0)
            << desc.BaseAddress << " " << desc.SurfacePitch << " " << desc.SurfaceLines << " " << desc.UBaseAddress
            << " " << desc.VBaseAddress << " " << desc.UVPitch << " " << desc.UVLines << " " << desc.SurfaceSize;
        for (int n = 0; n < 6; ++n) EXPECT_EQ(reg(BUF(n)) & ~0xFu, c.buffers[n]) << "buffer " << n;
    }
}

TEST_F(OverlayDriver, AnUnalignedBaseEndsInTheSurfaceReport) {
    open_board();
    ScratchDir dir;
    const char* message = "The surface base address must be alligned to a 16 byte boundary";
    ovl_log_on();
    const OVERLAY_REQUEST r = request(12, 640, 480, 8);
    EXPECT_EQ(report_of([&] { ovl_configure(&r); }), std::string("surface 115: ") + message);
    EXPECT_EQ(read_file("ovlhwlib.log"), report_text("surface", 115, message));
}

// The Pardo and Kessik families take the scaler registers twice with
// software flipping: the second pass sets bits 0 and 3 of the temporal
// control and flips to the next lower buffer, while the first pass's surface
// is returned.  With the hardware auto-flip, and on other families, once.
TEST_F(OverlayDriver, PardoAndKessikProgramTheScalerAgainWhenSoftwareFlips) {
    struct Case {
        const char* device;
        u8 hw_auto_flip;
        int passes;
        u32 shown;  // the buffer the auto-flip control shows
    } cases[] = {
        {"PA", 0, 2, 4}, {"KA", 0, 2, 4}, {"PA", 1, 1, 0}, {"BA", 0, 1, 5}, {"HA", 0, 1, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.device << " auto-flip " << int{c.hw_auto_flip});
        open_board(std::string("board1.device = ") + c.device + "\n");
        crtcs(false);
        OVERLAY_REQUEST r = request(12, 640, 480);
        r.HwAutoFlip = c.hw_auto_flip;
        OvlBufferDesc desc{};
        const std::vector<Access> log = accesses([&] { desc = ovl_configure(&r); });
        EXPECT_EQ(writes_to(log, reg::OV0_H_INC), c.passes);
        EXPECT_EQ(writes_to(log, reg::OV0_DTO_INC), c.passes);
        EXPECT_EQ(reg(reg::OV0_TEMPORAL_DEINT_CNTL) & 0x9, c.passes == 2 ? 0x9u : 0x8u);
        EXPECT_EQ(reg(reg::OV0_AUTO_FLIP_CNTRL) & 7, c.shown);
        EXPECT_EQ(desc.BaseAddress, 0x100000u);
        EXPECT_EQ(desc.SurfaceSize, 614400u);
        if (c.passes == 2) {
            EXPECT_EQ(reg(BUF(4)), 0x100000u);
            EXPECT_EQ(reg(SCALE_CNTL_TOP - 3) >> 30, 1u) << "still on";
        }
    }
}

// The second pass takes the windows, base and deinterlace fields of its own
// request and keeps the format and scaler fields of the configuration.
TEST_F(OverlayDriver, ReconfigureTakesTheWindowsAndKeepsTheImage) {
    open_board();
    crtcs(false);
    const OVERLAY_REQUEST first = request(12, 640, 480);
    ovl_configure(&first);
    OVERLAY_REQUEST second = request(4, 320, 240, 0x200000);
    second.DstRight = 319;
    second.DstBottom = 239;
    second.ClipRight = 319;
    second.ClipBottom = 239;
    second.ZoomRight = 320;
    second.ZoomBottom = 240;
    second.DeintPreset = 5;
    const OvlBufferDesc desc = ovl_reconfigure(&second);
    EXPECT_EQ(desc.BaseAddress, 0x200000u);
    EXPECT_EQ(desc.SurfacePitch, 1280u) << "format and width of the configuration";
    EXPECT_EQ(reg(reg::OV0_Y_X_END), 0x00EF013Fu);
    EXPECT_EQ(reg(reg::OV0_DEINTERLACE_PATTERN), 0x40000011u);
    EXPECT_EQ(reg(reg::OV0_SCALE_CNTL) >> 8 & 0xF, 12u);
    EXPECT_EQ(reg(reg::OV0_AUTO_FLIP_CNTRL) & 7, 4u);
    EXPECT_EQ(reg(BUF(4)), 0x200000u);
}

// ---------------------------------------------------------------------------
// Gamma
// ---------------------------------------------------------------------------

constexpr u32 GAMMA_REGISTERS[18] = {
    lib::OV0_GAMMA_0_F,     lib::OV0_GAMMA_10_1F,   lib::OV0_GAMMA_20_3F,   lib::OV0_GAMMA_40_7F,
    lib::OV0_GAMMA_80_BF,   lib::OV0_GAMMA_C0_FF,   lib::OV0_GAMMA_100_13F, lib::OV0_GAMMA_140_17F,
    lib::OV0_GAMMA_180_1BF, lib::OV0_GAMMA_1C0_1FF, lib::OV0_GAMMA_200_23F, lib::OV0_GAMMA_240_27F,
    lib::OV0_GAMMA_280_2BF, lib::OV0_GAMMA_2C0_2FF, lib::OV0_GAMMA_300_33F, lib::OV0_GAMMA_340_37F,
    lib::OV0_GAMMA_380_3BF, lib::OV0_GAMMA_3C0_3FF};

// The short form on the Hesper and Ilmar families: the selection in bits
// 5-7 of OV0_SCALE_CNTL and six registers, the last two with an 11-bit
// slope and a 9-bit offset; the long form elsewhere: eighteen registers,
// the last two with an 11-bit offset and a 9-bit slope, and OV0_SCALE_CNTL
// left alone.
TEST_F(OverlayDriver, GammaTakesTheShortFormOnHesperAndIlmarAndTheLongOneElsewhere) {
    struct Case {
        const char* device;
        i8 curve;
        size_t writes;
        u32 scale_cntl;  // from 0xFFFFFFFF
        u32 reg, value;
    } cases[] = {
        {"HA", 0, 7, 0xFFFFFF1F, lib::OV0_GAMMA_0_F, 0x01000000},
        {"IA", 0, 7, 0xFFFFFF1F, lib::OV0_GAMMA_0_F, 0x01000000},
        {"HA", 7, 7, 0xFFFFFFFF, lib::OV0_GAMMA_380_3BF, 0x006E0194},
        {"BA", 0, 18, 0xFFFFFFFF, lib::OV0_GAMMA_10_1F, 0x01000020},
        {"PA", 7, 18, 0xFFFFFFFF, lib::OV0_GAMMA_3C0_3FF, 0x00680797},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.device << " curve " << int{c.curve});
        open_board(std::string("board1.device = ") + c.device + "\n");
        set_reg(reg::OV0_SCALE_CNTL, 0xFFFFFFFF);
        const std::vector<Access> log = accesses([&] { ovl_set_gamma(c.curve); });
        std::vector<Access> writes;
        for (const Access& a : log)
            if (a.kind == 'W') writes.push_back(a);
        ASSERT_EQ(writes.size(), c.writes);
        const bool short_form = c.writes == 7;
        if (short_form) {
            EXPECT_EQ(writes[0], (Access{'W', 8, reg::OV0_SCALE_CNTL, c.scale_cntl & 0xFF}));
            EXPECT_EQ(writes[1].offset, lib::OV0_GAMMA_0_F);
        }
        for (size_t k = short_form ? 1 : 0; k < writes.size(); ++k) EXPECT_EQ(writes[k].width, 32) << writes[k];
        EXPECT_EQ(reg(reg::OV0_SCALE_CNTL), c.scale_cntl);
        EXPECT_EQ(reg(c.reg), c.value);
        EXPECT_EQ(writes_to(log, lib::OV0_GAMMA_80_BF), short_form ? 0 : 1);
    }
}

// Every curve of the long form read back from the registers runs from 0 to
// the full 11-bit output, never falls, and steps by less than one code
// where one segment meets the next.  A segment above 0x80 measures its
// offset from the start of its 128 codes.
TEST_F(OverlayDriver, EveryLongFormCurveIsContinuousAndRising) {
    constexpr u32 STARTS[19] = {0,     0x10,  0x20,  0x40,  0x80,  0xC0,  0x100, 0x140, 0x180, 0x1C0,
                                0x200, 0x240, 0x280, 0x2C0, 0x300, 0x340, 0x380, 0x3C0, 0x400};
    open_board();
    for (i8 curve = 0; curve < 8; ++curve) {
        SCOPED_TRACE(testing::Message() << "curve " << int{curve});
        ovl_set_gamma(curve);
        auto value = [&](int k, u32 x) {
            const u32 v = reg(GAMMA_REGISTERS[k]);
            const u32 from = STARTS[k] < 0x80 ? STARTS[k] : STARTS[k] & ~0x7Fu;
            return (v & 0xFFFF) + (x - from) * (v >> 16) / 128.0;
        };
        EXPECT_EQ(value(0, 0), 0.0);
        for (int k = 0; k < 18; ++k) {
            EXPECT_GE(reg(GAMMA_REGISTERS[k]) >> 16, 1u) << "segment " << k << " rises";
            if (k < 17) {
                EXPECT_LT(std::abs(value(k, STARTS[k + 1]) - value(k + 1, STARTS[k + 1])), 1.0) << k;
            }
        }
        EXPECT_NEAR(value(17, 0x400), 2047, 2);
    }
}

// Only curves 0 to 7 exist: another number ends in the library's assertion
// before any register is touched.
TEST_F(OverlayDriver, ACurveOutsideZeroToSevenEndsInTheAssertion) {
    struct Case {
        const char* device;
        i8 curve;
    } cases[] = {{"BA", 8}, {"HA", 8}, {"BA", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.device << " curve " << int{c.curve});
        RESTART_FIXTURE();
        open_board(std::string("board1.device = ") + c.device + "\n");
        EXPECT_ASSERTION(ovl_set_gamma(c.curve),
                    "^Assertion failed: curve >= 0 && curve < 8, file ovlgamma, line 1\n$");
    }
    EXPECT_ASSERTION(ovl_set_gamma_short(8), "curve >= 0 && curve < 8, file ovlgamma, line 2");
}

// ---------------------------------------------------------------------------
// Keys, enable and disable
// ---------------------------------------------------------------------------

TEST_F(OverlayDriver, KeysPackTheirLowAndHighLimitsByComponent) {
    open_board();
    ovl_key_default();
    EXPECT_EQ(reg(reg::OV0_KEY_CNTL), 0x11u);
    ovl_set_key_control(1, 2, 3);
    EXPECT_EQ(reg(reg::OV0_KEY_CNTL), 0x132u) << "graphics | mix << 4 | video << 8";
    ovl_set_graphics_key(1, 2, 3, 4, 5, 6, 7, 8);
    EXPECT_EQ(reg(lib::OV0_GRPH_KEY_CLR_LOW), 0x07050301u);
    EXPECT_EQ(reg(lib::OV0_GRPH_KEY_CLR_HIGH), 0x08060402u);
    ovl_set_video_key(1, 2, 3, 4, 5, 6);
    EXPECT_EQ(reg(reg::OV0_VID_KEY_CLR_LOW), 0x00050301u);
    EXPECT_EQ(reg(reg::OV0_VID_KEY_CLR_HIGH), 0x00060402u);
}

TEST_F(OverlayDriver, EnableAndDisableWriteTheFourthByte) {
    open_board();
    crtcs(false);
    set_reg(reg::OV0_SCALE_CNTL, 0x80FFFFFF);
    EXPECT_EQ(accesses([] { ovl_enable(); }),
              (std::vector<Access>{{'R', 8, SCALE_CNTL_TOP, 0x80}, {'W', 8, SCALE_CNTL_TOP, 0x40}}));
    EXPECT_EQ(reg(reg::OV0_SCALE_CNTL), 0x40FFFFFFu);

    const std::vector<Access> off = accesses([] { ovl_disable(); });
    const std::vector<Access> golden = {
        {'W', 32, reg::OV0_Y_X_START, 0},
        {'W', 32, reg::OV0_Y_X_END, 0x00010001},
        {'W', 32, reg::OV1_Y_X_START, 0},
        {'W', 32, reg::OV1_Y_X_END, 0x00010001},
        {'R', 8, SCALE_CNTL_TOP, 0x40},
        {'W', 8, SCALE_CNTL_TOP, 0x80},
        {'R', 32, reg::CRTC_GEN_CNTL, 0},
        {'R', 32, reg::CRTC2_GEN_CNTL, 0},
    };
    EXPECT_EQ(off, golden);
}

// One frame of each running CRTC, the first CRTC first.
TEST_F(OverlayDriver, DisableWaitsOneFrameOfEachRunningCrtc) {
    struct Case {
        const char* name;
        u32 crtc1, crtc2;
        std::vector<Access> waits;
    } cases[] = {
        {"first", CRTC_ENABLE, 0, {{'V', 1, reg::CRTC_STATUS, 0}}},
        {"second", 0, CRTC_ENABLE, {{'V', 1, reg::CRTC2_STATUS, 0}}},
        {"both", CRTC_ENABLE, CRTC_ENABLE, {{'V', 1, reg::CRTC_STATUS, 0}, {'V', 1, reg::CRTC2_STATUS, 0}}},
    };
    open_board(TWO_CRTCS);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_reg(reg::CRTC_GEN_CNTL, c.crtc1);
        set_reg(reg::CRTC2_GEN_CNTL, c.crtc2);
        std::vector<Access> waits;
        for (const Access& a : accesses([] { ovl_disable(); }))
            if (a.kind == 'V') waits.push_back(a);
        EXPECT_EQ(waits, c.waits);
    }
}

}  // namespace
