// The video capture port 0 (capture_port.h).  The port keeps its registers;
// nothing here holds state or checks a value, only the pitch is cut to its
// 12 bits.  Each getter reads its register once for every field it returns.
#include "videoin/capture_port.h"

#include <initializer_list>

#include "qrl/regaccess.h"
#include "qrl/regmap.h"

using namespace qrl_reg;
using namespace qrl_field;

namespace {
// Each value replaces the whole of FCP_CNTL, so the last write, on or off, decides every bit of
// it.
constexpr u32 CLOCK_ON = 1, CLOCK_OFF = 4;  // FCP_CNTL
// The register's masked bits := value, the other bits kept.
void set_bits(u32 reg, u32 mask, u32 value) { QRL_regw32(reg, (QRL_regr32(reg) & ~mask) | value); }
// A result of get_field can be passed back here unchanged, since both leave the field where it
// sits in the register.
void set_field(const RegField& f, u32 value) { set_bits(f.reg, f.mask(), value); }
u32 get_field(const RegField& f) { return QRL_regr32(f.reg) & f.mask(); }
u16 field_value(const RegField& f) { return static_cast<u16>(f.get(QRL_regr32(f.reg))); }

// The pitch write replaces the whole register: a pitch of 0x1234 is stored as 0x234.
void set_buffer(u32 offset_reg, u32 offset, u32 pitch) {
    QRL_regw32(offset_reg, offset);
    QRL_regw32(CAP0_BUF_PITCH, pitch & CAP0_BUF_PITCH_PITCH.mask());
}
// After buffer 0 is set with pitch 0x100 and buffer 1 with 0x200, both report 0x200.
void get_buffer(u32 offset_reg, CapBuffer* buffer) {
    buffer->offset = QRL_regr32(offset_reg);
    buffer->pitch = get_field(CAP0_BUF_PITCH_PITCH);
}
}  // namespace

// The window shut (its last line -1), the configuration cleared after bit
// 29, the trigger and every buffer offset 0; the capture clock is left.
void cap0_reset() {
    cap0_set_window(0, 0, 0, 0);
    // Bit 29 is set on top of the old configuration and the write of 0 drops it again with the
    // rest; in the other order it would stay set.
    cap0_set_cfg29(CAP0_CONFIG_BIT_29.mask());
    QRL_regw32(CAP0_CONFIG, 0);
    QRL_regw32(CAP0_TRIG_CNTL, 0);
    // CAP0_BUF_PITCH is not in this list, so the last pitch survives a reset.
    for (u32 reg : {CAP0_BUF0_OFFSET, CAP0_BUF1_OFFSET, CAP0_BUF0_EVEN_OFFSET, CAP0_BUF1_EVEN_OFFSET,
                    CAP0_BUF0_OFFSET, CAP0_ONESHOT_BUF_OFFSET})
        QRL_regw32(reg, 0);
}

void videomux_set_bits(u32 bits) { QRL_regw32(VIDEOMUX_CNTL, QRL_regr32(VIDEOMUX_CNTL) | bits); }
void cap0_clock_on() { QRL_regw32(FCP_CNTL, CLOCK_ON); }

// The clock comes on before the enable bit is set. Only that bit of CAP0_TRIG_CNTL changes, so a
// trigger value already written stays.
void cap0_enable() {
    QRL_regw32(FCP_CNTL, CLOCK_ON);
    set_field(CAP0_TRIG_CNTL_ENABLE, CAP0_TRIG_CNTL_ENABLE.mask());
}

// Windows, buffers and configuration are left alone, so cap0_enable can go on with the same
// set-up.
void cap0_disable() {
    QRL_regw32(FCP_CNTL, CLOCK_OFF);
    set_field(CAP0_TRIG_CNTL_ENABLE, 0);
}

void cap0_set_window(u16 x, u16 y, u16 width, u16 height) {
    QRL_regw32(CAP0_V_WINDOW, (u32{y} + height - 1) << 16 | y);
    QRL_regw32(CAP0_H_WINDOW, u32{width} << 17 | x);
}

// The ends come back as stored, so the setter's arguments must be worked out: width is h_end / 2,
// height is v_end - first_line + 1.
void cap0_get_window(CapWindow* window) {
    window->first_pixel = field_value(CAP0_H_WINDOW_START);
    window->first_line = field_value(CAP0_V_WINDOW_START);
    window->h_end = field_value(CAP0_H_WINDOW_END);
    window->v_end = field_value(CAP0_V_WINDOW_END);
}

// b and d make the horizontal register, d being a count: b 10 and d 12 give the range 10 to 21. a
// and c go into the vertical register as start and end, unchanged.
void cap0_set_vbi_window(u16 a, u16 b, u16 c, u16 d) {
    QRL_regw32(CAP0_VBI_H_WINDOW, (u32{b} + d - 1) << 16 | b);
    QRL_regw32(CAP0_VBI_V_WINDOW, u32{c} << 16 | a);
}

// The horizontal end lands in v_end and the vertical end in h_end. After the setter above,
// first_pixel is b, v_end is b + d - 1, first_line is a and h_end is c.
void cap0_get_vbi_window(CapWindow* window) {
    window->first_pixel = field_value(CAP0_VBI_H_WINDOW_START);
    window->v_end = field_value(CAP0_VBI_H_WINDOW_END);
    window->first_line = field_value(CAP0_VBI_V_WINDOW_START);
    window->h_end = field_value(CAP0_VBI_V_WINDOW_END);
}

// Bits 11..0 are replaced as a group, so a bit absent from the arguments is cleared. Bits 3, 6 and
// 11 survive only if passed in other, which also undoes an earlier cap0_set_cfg11.
void cap0_set_cfg0_11(u32 bits_5_4, u32 bits_8_7, u32 bit_2, u32 bit_0, u32 bit_1, u32 other, u32 bit_9,
                      u32 bit_10) {
    set_bits(CAP0_CONFIG, CAP0_CONFIG_LOW, bits_5_4 | bits_8_7 | bit_2 | bit_0 | bit_1 | other | bit_9 | bit_10);
}

void cap0_get_config(CapConfig* config) {
    config->bits_5_4 = get_field(CAP0_CONFIG_BITS_4_5);
    config->bits_8_7 = get_field(CAP0_CONFIG_BITS_7_8);
    config->bit_2 = get_field(CAP0_CONFIG_BIT_2);
    config->bit_0 = get_field(CAP0_CONFIG_BIT_0);
    config->bit_1 = get_field(CAP0_CONFIG_BIT_1);
    config->bit_9 = get_field(CAP0_CONFIG_BIT_9);
    config->bit_10 = get_field(CAP0_CONFIG_BIT_10);
    config->bit_27 = get_field(CAP0_CONFIG_BIT_27);
    config->bit_28 = get_field(CAP0_CONFIG_BIT_28);
}

void cap0_set_cfg11(u32 value) { set_field(CAP0_CONFIG_BIT_11, value); }
u32 cap0_get_cfg11() { return get_field(CAP0_CONFIG_BIT_11); }
void cap0_set_cfg19_20(u32 value) { set_field(CAP0_CONFIG_BITS_19_20, value); }
void cap0_set_cfg21_22(u32 value) { set_field(CAP0_CONFIG_BITS_21_22, value); }
void cap0_set_cfg23_24(u32 value) { set_field(CAP0_CONFIG_BITS_23_24, value); }
void cap0_set_cfg26(u32 value) { set_field(CAP0_CONFIG_BIT_26, value); }
void cap0_set_cfg27(u32 value) { set_field(CAP0_CONFIG_BIT_27, value); }
void cap0_set_cfg29(u32 value) { set_field(CAP0_CONFIG_BIT_29, value); }
u32 cap0_get_cfg29() { return get_field(CAP0_CONFIG_BIT_29); }

void cap0_trigger(u32 value) { set_field(CAP0_TRIG_CNTL_TRIGGER, value); }
// Bit 1 is returned along with the trigger field, so a result other than 0 does not prove that the
// trigger field is set.
u32 cap0_get_trigger() { return QRL_regr32(CAP0_TRIG_CNTL) & (CAP0_TRIG_CNTL_TRIGGER.mask() | CAP0_TRIG_CNTL_BIT_1.mask()); }

void cap0_set_buf0(u32 offset, u32 pitch) { set_buffer(CAP0_BUF0_OFFSET, offset, pitch); }
void cap0_set_buf1(u32 offset, u32 pitch) { set_buffer(CAP0_BUF1_OFFSET, offset, pitch); }
void cap0_get_buf0(CapBuffer* buffer) { get_buffer(CAP0_BUF0_OFFSET, buffer); }
void cap0_get_buf1(CapBuffer* buffer) { get_buffer(CAP0_BUF1_OFFSET, buffer); }
// Moves the buffer without touching the pitch that both buffers share.
void cap0_set_buf0_offset(u32 offset) { QRL_regw32(CAP0_BUF0_OFFSET, offset); }
void cap0_set_buf1_offset(u32 offset) { QRL_regw32(CAP0_BUF1_OFFSET, offset); }
u32 cap0_get_buf0_offset() { return QRL_regr32(CAP0_BUF0_OFFSET); }
u32 cap0_get_buf1_offset() { return QRL_regr32(CAP0_BUF1_OFFSET); }
void cap0_set_buf0_even(u32 offset) { QRL_regw32(CAP0_BUF0_EVEN_OFFSET, offset); }
void cap0_set_buf1_even(u32 offset) { QRL_regw32(CAP0_BUF1_EVEN_OFFSET, offset); }
u32 cap0_get_buf0_even() { return QRL_regr32(CAP0_BUF0_EVEN_OFFSET); }
u32 cap0_get_buf1_even() { return QRL_regr32(CAP0_BUF1_EVEN_OFFSET); }
void cap0_set_oneshot(u32 offset) { QRL_regw32(CAP0_ONESHOT_BUF_OFFSET, offset); }
u32 cap0_get_oneshot() { return QRL_regr32(CAP0_ONESHOT_BUF_OFFSET); }
