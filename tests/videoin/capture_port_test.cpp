// The capture port's setters and getters on the simulated board's registers:
// windows written as the hardware wants them and read back as the register
// halves, the shared pitch, single-field read-modify-writes, the reset.
#include "videoin/capture_port.h"
#include "tests/qrl/qrl_fixture.h"
#include "qrl/regmap.h"

namespace {
using namespace qrl_reg;

class CapturePortTest : public QrlTest {
  protected:
    // A fatal failure here keeps the test body from running without an opened board.
    void SetUp() override { ASSERT_EQ(detect_and_open(), 1); }
};
}  // namespace

TEST_F(CapturePortTest, AWindowIsWrittenWithTwiceTheWidthAndReadBackAsTheRegisterHalves) {
    // The upper register halves hold the ends: 22 + 240 - 1 = 261 = 0x105 for the lines,
    // inclusive, and 2 * 720 = 1440 = 0x5A0 across.
    cap0_set_window(0, 22, 720, 240);
    EXPECT_EQ(reg(CAP0_V_WINDOW), 0x01050016u);
    EXPECT_EQ(reg(CAP0_H_WINDOW), 0x05A00000u);
    CapWindow w{};
    cap0_get_window(&w);
    EXPECT_EQ(w.first_pixel, 0);
    EXPECT_EQ(w.first_line, 22);
    // The getter does not halve the width again, so feeding its result back into the setter would
    // double it.
    EXPECT_EQ(w.h_end, 1440);
    EXPECT_EQ(w.v_end, 261);

    // The arguments are first line, first pixel, line count and pixel count. Both ends are
    // inclusive and the width is not doubled: 1 + 3 - 1 = 3 and 2 + 4 - 1 = 5.
    cap0_set_vbi_window(1, 2, 3, 4);
    EXPECT_EQ(reg(CAP0_VBI_H_WINDOW), 0x00050002u);
    EXPECT_EQ(reg(CAP0_VBI_V_WINDOW), 0x00030001u);
    cap0_get_vbi_window(&w);
    EXPECT_EQ(w.first_pixel, 2);
    EXPECT_EQ(w.first_line, 1);
    EXPECT_EQ(w.h_end, 3);
    EXPECT_EQ(w.v_end, 5);
}

TEST_F(CapturePortTest, ThePitchIsCutTo12BitsAndTheLastBufferSetDecidesIt) {
    // 5000 does not fit into 12 bits; 5000 - 4096 = 904 remains, without any error.
    cap0_set_buf0(0x1000, 5000);
    EXPECT_EQ(reg(CAP0_BUF_PITCH), 904u);
    cap0_set_buf0(0x1000, 2000);
    // One pitch register serves both buffers, so buffer 0 now reads back 1440 instead of its own
    // 2000, while the offsets stay separate.
    cap0_set_buf1(0x2000, 1440);
    CapBuffer b{};
    cap0_get_buf0(&b);
    EXPECT_EQ(b.offset, 0x1000u);
    EXPECT_EQ(b.pitch, 1440u);
    cap0_get_buf1(&b);
    EXPECT_EQ(b.offset, 0x2000u);
}

// Each setter changes its own bits only; a value is taken in place.
TEST_F(CapturePortTest, ConfigurationAndTriggerSettersChangeOnlyTheirBits) {
    // Starting from all ones shows that a field is cleared first, starting from zero that nothing
    // else gets set. For bits 20..19, 0xFFFFFFFF without 0x180000 is 0xFFE7FFFF, and ORing 0x80000
    // gives 0xFFEFFFFF. Setters neither shift nor mask the value, so callers must pass it already
    // in position.
    struct Case {
        const char* what;
        u32 reg;
        void (*set)(u32);
        u32 before, value, after;
    } cases[] = {
        {"bit 11 cleared", CAP0_CONFIG, cap0_set_cfg11, 0xFFFFFFFF, 0, 0xFFFFF7FF},
        {"bit 11 set", CAP0_CONFIG, cap0_set_cfg11, 0, 0x800, 0x800},
        {"bits 20..19", CAP0_CONFIG, cap0_set_cfg19_20, 0xFFFFFFFF, 0x80000, 0xFFEFFFFF},
        {"bits 22..21", CAP0_CONFIG, cap0_set_cfg21_22, 0xFFFFFFFF, 0, 0xFF9FFFFF},
        {"bits 24..23", CAP0_CONFIG, cap0_set_cfg23_24, 0, 0x800000, 0x800000},
        {"bit 26", CAP0_CONFIG, cap0_set_cfg26, 0, 0x4000000, 0x4000000},
        {"bit 27", CAP0_CONFIG, cap0_set_cfg27, 0xFFFFFFFF, 0, 0xF7FFFFFF},
        {"bit 29", CAP0_CONFIG, cap0_set_cfg29, 0xFFFFFFFF, 0, 0xDFFFFFFF},
        {"a value outside its field sets those bits too", CAP0_CONFIG, cap0_set_cfg26, 0, 0x4000001, 0x4000001},
        {"trigger keeps the enable bit", CAP0_TRIG_CNTL, cap0_trigger, 0x10, 1, 0x11},
        {"trigger off", CAP0_TRIG_CNTL, cap0_trigger, 0x13, 0, 0x12},
        {"VIDEOMUX_CNTL ORed", VIDEOMUX_CNTL, videomux_set_bits, 0x100, 0x3, 0x103},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        set_reg(c.reg, c.before);
        c.set(c.value);
        EXPECT_EQ(reg(c.reg), c.after);
    }
    set_reg(CAP0_TRIG_CNTL, 0x13);
    // The getter leaves out the enable bit 0x10 and returns only the low two bits of 0x13.
    EXPECT_EQ(cap0_get_trigger(), 3u);
    set_reg(CAP0_CONFIG, 0xFFFFFFFF);
    // The bit comes back in place, 0x800 and not 1, so callers should test for non-zero.
    EXPECT_EQ(cap0_get_cfg11(), 0x800u);
    EXPECT_EQ(cap0_get_cfg29(), 0x20000000u);
}

TEST_F(CapturePortTest, TheLowConfigurationBitsAreTheOrOfTheValuesAndReadBackInPlace) {
    // The low twelve bits start at zero, so 0x293 is exactly 0x10 | 0x80 | 1 | 2 | 0x200, and the
    // upper twenty must come through unchanged.
    set_reg(CAP0_CONFIG, 0xFFFFF000);
    cap0_set_cfg0_11(0x10, 0x80, 0, 1, 2, 0, 0x200, 0);
    EXPECT_EQ(reg(CAP0_CONFIG), 0xFFFFF293u);
    set_reg(CAP0_CONFIG, 0xFFFFFFFF);
    CapConfig c{};
    // A marker value: cap0_get_config does not fill this field, and the check below would notice
    // if it did.
    c.untouched = 0x1234;
    cap0_get_config(&c);
    EXPECT_EQ(c.bits_5_4, 0x30u);
    EXPECT_EQ(c.bits_8_7, 0x180u);
    EXPECT_EQ(c.bit_2, 0x4u);
    EXPECT_EQ(c.bit_0, 0x1u);
    EXPECT_EQ(c.bit_1, 0x2u);
    EXPECT_EQ(c.untouched, 0x1234u);
    EXPECT_EQ(c.bit_9, 0x200u);
    EXPECT_EQ(c.bit_10, 0x400u);
    EXPECT_EQ(c.bit_27, 0x8000000u);
    EXPECT_EQ(c.bit_28, 0x10000000u);
}

// A capture runs from the enable to the disable; the reset clears the port
// but leaves the capture clock.
TEST_F(CapturePortTest, EnableDisableAndResetTheirRegisters) {
    // The trigger bit is set beforehand to show that enabling and disabling touch only bit 0x10.
    set_reg(CAP0_TRIG_CNTL, 0x1);
    cap0_enable();
    EXPECT_EQ(reg(FCP_CNTL), 1u);
    EXPECT_EQ(reg(CAP0_TRIG_CNTL), 0x11u);
    cap0_disable();
    EXPECT_EQ(reg(FCP_CNTL), 4u);
    EXPECT_EQ(reg(CAP0_TRIG_CNTL), 0x1u);

    // Fills the registers with a non-zero pattern, so that the zeros found later come from the
    // reset. CAP0_V_WINDOW is not in the list because the reset gives it 0xFFFF0000 instead of 0.
    for (u32 r : {CAP0_CONFIG, CAP0_TRIG_CNTL, CAP0_BUF0_OFFSET, CAP0_BUF1_OFFSET, CAP0_BUF0_EVEN_OFFSET,
                  CAP0_BUF1_EVEN_OFFSET, CAP0_ONESHOT_BUF_OFFSET, CAP0_H_WINDOW})
        set_reg(r, 0x12345678);
    // Switched on before the reset, since the disable above left FCP_CNTL at 4; the value 1
    // afterwards shows that the reset does not touch the clock.
    cap0_clock_on();
    cap0_reset();
    EXPECT_EQ(reg(CAP0_V_WINDOW), 0xFFFF0000u);
    for (u32 r : {CAP0_CONFIG, CAP0_TRIG_CNTL, CAP0_BUF0_OFFSET, CAP0_BUF1_OFFSET, CAP0_BUF0_EVEN_OFFSET,
                  CAP0_BUF1_EVEN_OFFSET, CAP0_ONESHOT_BUF_OFFSET, CAP0_H_WINDOW})
        EXPECT_EQ(reg(r), 0u) << std::hex << r;
    EXPECT_EQ(reg(FCP_CNTL), 1u);

    // Four different values, so a setter or getter that used a neighbour's offset register would
    // be noticed.
    cap0_set_buf0_even(0x40);
    cap0_set_buf1_even(0x80);
    cap0_set_oneshot(0xC0);
    cap0_set_buf1_offset(0x100);
    EXPECT_EQ(cap0_get_buf0_even(), 0x40u);
    EXPECT_EQ(cap0_get_buf1_even(), 0x80u);
    EXPECT_EQ(cap0_get_oneshot(), 0xC0u);
    EXPECT_EQ(cap0_get_buf1_offset(), 0x100u);
}
