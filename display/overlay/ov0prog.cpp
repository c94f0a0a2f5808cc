// Writing the overlay model's register image: each access is one row of a
// table, run in order.
#include "display/overlay/ov0prog.h"

#include <cstddef>

#include "qrl/regaccess.h"
#include "qrl/regmap.h"

using namespace qrl_reg;

namespace {

// One register access: the register, the byte lane and width of the
// access, whether it reads the register first and which of the register's
// bits it then keeps, and the value in the register's bit positions.
struct RegisterWrite {
    u32 reg;
    u8 lane;
    u8 width;
    bool read_first;
    u32 keep;
    u32 (*value)(const OV0_REGISTERS&);
};

// A field masked to its width and moved to its place.
constexpr u32 field(u32 value, u32 mask, int shift) { return (value & mask) << shift; }
constexpr u32 bit(u32 value, int shift) { return field(value, 1, shift); }

u32 read(u8 width, u32 at) {
    switch (width) {
        case 8: return QRL_regr8(at);
        case 16: return QRL_regr16(at);
        default: return QRL_regr32(at);
    }
}

void write(u8 width, u32 at, u32 value) {
    switch (width) {
        case 8: QRL_regw8(at, static_cast<u8>(value)); break;
        case 16: QRL_regw16(at, static_cast<u16>(value)); break;
        default: QRL_regw32(at, value); break;
    }
}

void run(const RegisterWrite& w, const OV0_REGISTERS& image) {
    const u32 at = w.reg + w.lane;
    const int shift = 8 * w.lane;
    u32 value = w.value(image) >> shift;
    if (w.read_first) value |= read(w.width, at) & (w.keep >> shift);
    write(w.width, at, value);
}

template <std::size_t N>
void run_all(const RegisterWrite (&writes)[N], const OV0_REGISTERS& image) {
    for (const RegisterWrite& w : writes) run(w, image);
}

u32 dst_start(const OV0_REGISTERS& i) { return field(i.dst_top, 0x1FFF, 16) | field(i.dst_left, 0x1FFF, 0); }
u32 dst_end(const OV0_REGISTERS& i) { return field(i.dst_bottom, 0x1FFF, 16) | field(i.dst_right, 0x1FFF, 0); }

template <int K>
u32 coef_set(const OV0_REGISTERS& i) {
    return field(i.coef[K][0], 0xF, 0) | field(i.coef[K][1], 0x7F, 8) | field(i.coef[K][2], 0x7F, 16) |
           field(i.coef[K][3], 0xF, 24);
}

template <int N>
u32 chroma_bit(const OV0_REGISTERS& i) { return bit(i.buf_chroma[N], 0); }

template <int N>
u32 buffer_base(const OV0_REGISTERS& i) { return i.buf_base[N] * 16; }  // fetch units to bytes

constexpr u32 buffer(int n) { return OV0_VID_BUF0_BASE_ADRS + 4 * static_cast<u32>(n); }

// Bits of OV0_SCALE_CNTL's low half that the model leaves: 0, 1 and 4 to 7.
// Bits 5 and 6 are OR-ed into them, so a 0 leaves a 1 standing (it keeps the
// gamma selection that two chip families hold in bits 5 to 7).
constexpr u32 SCALE_KEEP = 0x00F3;
constexpr u32 FLIP_FIELD_KEEP = 1u << 17 | 0xFu << 20;
constexpr u32 TEST_KEEP = 0xFE00;  // bits 9-15
constexpr u32 TEMPORAL_KEEP = 0x7 | 0x3u << 10 | 0x3FFu << 22;
constexpr u32 FLIP_CONTROL_KEEP = 1u << 7 | 0x3Fu << 10;
constexpr u32 BUFFER_KEEP = 0xF | 0x1Fu << 27;
constexpr bool PLAIN = false, READ_FIRST = true;

const RegisterWrite SCALER_WRITES[] = {
    // The destination, for both windows.
    {OV0_Y_X_START, 0, 32, PLAIN, 0, dst_start},
    {OV0_Y_X_END, 0, 32, PLAIN, 0, dst_end},
    {OV1_Y_X_START, 0, 32, PLAIN, 0, dst_start},
    {OV1_Y_X_END, 0, 32, PLAIN, 0, dst_end},
    // The fetched pixels of each plane's line.
    {OV0_P1_X_START_END, 0, 32, PLAIN, 0,
     [](const OV0_REGISTERS& i) { return field(i.p1_left, 0xF, 16) | field(i.p1_right, 0xFFF, 0); }},
    {OV0_P2_X_START_END, 0, 32, PLAIN, 0,
     [](const OV0_REGISTERS& i) { return field(i.p2_left, 0xF, 16) | field(i.p2_right, 0x7FF, 0); }},
    {OV0_P3_X_START_END, 0, 32, PLAIN, 0,
     [](const OV0_REGISTERS& i) { return field(i.p3_left, 0xF, 16) | field(i.p3_right, 0x7FF, 0); }},
    // The last source line and the blank lines above the picture.
    {OV0_P1_BLANK_LINES_AT_TOP, 0, 32, PLAIN, 0,
     [](const OV0_REGISTERS& i) { return field(i.p1_last_line, 0xFFF, 16) | field(i.p1_blank_top, 0xFFF, 0); }},
    {OV0_P23_BLANK_LINES_AT_TOP, 0, 32, PLAIN, 0,
     [](const OV0_REGISTERS& i) { return field(i.p23_last_line, 0x7FF, 16) | field(i.p23_blank_top, 0x7FF, 0); }},
    // Filter modes, surface format, flip timing and the CRTC.
    {OV0_SCALE_CNTL, 0, 16, READ_FIRST, SCALE_KEEP,
     [](const OV0_REGISTERS& i) {
         return bit(i.horz_mode, 2) | bit(i.vert_mode, 3) | bit(i.scale_bit5, 5) | bit(i.scale_bit6, 6) |
                field(i.surface_format, 0xF, 8) | bit(i.timing_enable, 12) | bit(i.scale_bit13, 13) |
                bit(i.crtc_select, 14) | bit(i.scale_bit15, 15);
     }},
    // Horizontal increments, steps and accumulator starts.
    {OV0_H_INC, 0, 32, PLAIN, 0,
     [](const OV0_REGISTERS& i) { return field(i.p23_h_inc, 0x3FFF, 16) | field(i.p1_h_inc, 0x3FFF, 0); }},
    {OV0_STEP_BY, 0, 32, PLAIN, 0,
     [](const OV0_REGISTERS& i) {
         return field(i.p1_step, 7, 0) | bit(i.p1_predecimate, 4) | field(i.p23_step, 7, 8) | bit(i.p23_predecimate, 12);
     }},
    {OV0_P1_H_ACCUM_INIT, 0, 32, PLAIN, 0,
     [](const OV0_REGISTERS& i) { return field(i.p1_h_phase, 0x1F, 15) | field(i.p1_h_start, 0xF, 28); }},
    {OV0_P23_H_ACCUM_INIT, 0, 32, PLAIN, 0,
     [](const OV0_REGISTERS& i) { return field(i.p23_h_phase, 0x1F, 15) | field(i.p23_h_start, 7, 28); }},
    // Vertical increment, accumulator starts and line limits.
    {OV0_V_INC, 0, 32, PLAIN, 0, [](const OV0_REGISTERS& i) { return field(i.v_inc, 0x3FFFF, 8); }},
    {OV0_P1_V_ACCUM_INIT, 0, 32, PLAIN, 0,
     [](const OV0_REGISTERS& i) { return field(i.p1_v_accum, 0x7FF, 15) | field(i.p1_max_lines, 3, 0); }},
    {OV0_P23_V_ACCUM_INIT, 0, 32, PLAIN, 0,
     [](const OV0_REGISTERS& i) { return field(i.p23_v_accum, 0x3FF, 15) | field(i.p23_max_lines, 3, 0); }},
    // The unfiltered stages and the five coefficient sets.
    {OV0_FILTER_CNTL, 0, 8, PLAIN, 0,
     [](const OV0_REGISTERS& i) {
         return bit(i.filter_off[0], 0) | bit(i.filter_off[1], 1) | bit(i.filter_off[2], 2) | bit(i.filter_off[3], 3);
     }},
    {OV0_FOUR_TAP_COEF_0, 0, 32, PLAIN, 0, coef_set<0>},
    {OV0_FOUR_TAP_COEF_0 + 4, 0, 32, PLAIN, 0, coef_set<1>},
    {OV0_FOUR_TAP_COEF_0 + 8, 0, 32, PLAIN, 0, coef_set<2>},
    {OV0_FOUR_TAP_COEF_0 + 12, 0, 32, PLAIN, 0, coef_set<3>},
    {OV0_FOUR_TAP_COEF_0 + 16, 0, 32, PLAIN, 0, coef_set<4>},
    // Which video buffers hold chroma lines: bit 0 of each base.
    {buffer(0), 0, 8, READ_FIRST, 0xFE, chroma_bit<0>},
    {buffer(1), 0, 8, READ_FIRST, 0xFE, chroma_bit<1>},
    {buffer(2), 0, 8, READ_FIRST, 0xFE, chroma_bit<2>},
    {buffer(3), 0, 8, READ_FIRST, 0xFE, chroma_bit<3>},
    {buffer(4), 0, 8, READ_FIRST, 0xFE, chroma_bit<4>},
    {buffer(5), 0, 8, READ_FIRST, 0xFE, chroma_bit<5>},
    // Line pitches in bytes.
    {OV0_VID_BUF_PITCH0_VALUE, 0, 32, PLAIN, 0, [](const OV0_REGISTERS& i) { return field(i.pitch0, 0xFFFF, 4); }},
    {OV0_VID_BUF_PITCH1_VALUE, 0, 32, PLAIN, 0, [](const OV0_REGISTERS& i) { return field(i.pitch1, 0xFFFF, 4); }},
    // The field bits of the auto-flip control.
    {OV0_AUTO_FLIP_CNTRL, 2, 8, READ_FIRST, FLIP_FIELD_KEEP,
     [](const OV0_REGISTERS& i) { return bit(i.flip_bit16, 16) | bit(i.flip_bit18, 18) | bit(i.flip_bit19, 19); }},
    // Deinterlacing.
    {OV0_DEINTERLACE_PATTERN, 0, 32, PLAIN, 0,
     [](const OV0_REGISTERS& i) { return field(i.deint_pattern, 0x3FF, 0) | field(i.deint_length, 7, 28); }},
    {OV0_TEST, 1, 8, READ_FIRST, TEST_KEEP, [](const OV0_REGISTERS& i) { return bit(i.adaptive_a, 8); }},
    {OV0_ADAPTIVE_DEINT_OFFSET, 0, 8, PLAIN, 0,
     [](const OV0_REGISTERS& i) { return field(i.adaptive_c, 7, 4) | field(i.adaptive_a, 7, 0); }},
    {OV0_TEMPORAL_DEINT_CNTL, 0, 32, READ_FIRST, TEMPORAL_KEEP,
     [](const OV0_REGISTERS& i) {
         return bit(i.temporal_bit3, 3) | field(i.temporal_bits4_5, 3, 4) | bit(i.temporal_bit6, 6) |
                bit(i.temporal_bit7, 7) | field(i.temporal_bits8_9, 3, 8) | field(i.temporal_bits12_13, 3, 12) |
                bit(i.temporal_bit14, 14) | bit(i.temporal_bit15, 15) | field(i.temporal_bits16_20, 0x1F, 16) |
                bit(i.temporal_bit21, 21);
     }},
    // Flip timing.
    {OV0_DTO_ACCUM_1, 0, 32, PLAIN, 0, [](const OV0_REGISTERS& i) { return field(i.dto_accum, 0xFFFFF, 0); }},
    {OV0_DTO_INC, 0, 32, PLAIN, 0,
     [](const OV0_REGISTERS& i) { return field(i.dto_inc_high, 0x1FFF, 16) | field(i.dto_inc, 0x1FFF, 0); }},
};
static_assert(sizeof SCALER_WRITES / sizeof SCALER_WRITES[0] == 38, "the scaler registers take 38 accesses");

const RegisterWrite AUTO_FLIP_WRITES[] = {
    // The shown buffer and the flip switches.
    {OV0_AUTO_FLIP_CNTRL, 0, 16, READ_FIRST, FLIP_CONTROL_KEEP,
     [](const OV0_REGISTERS& i) {
         return field(i.flip_buffer, 7, 0) | bit(i.flip_bit3, 3) | bit(i.flip_odd, 4) | bit(i.flip_bit5, 5) |
                bit(i.flip_toggle, 6) | field(i.flip_source, 3, 8);
     }},
    // The buffers' byte addresses, OR-ed in beside the bits the base
    // registers keep.
    {buffer(0), 0, 32, READ_FIRST, BUFFER_KEEP, buffer_base<0>},
    {buffer(1), 0, 32, READ_FIRST, BUFFER_KEEP, buffer_base<1>},
    {buffer(2), 0, 32, READ_FIRST, BUFFER_KEEP, buffer_base<2>},
    {buffer(3), 0, 32, READ_FIRST, BUFFER_KEEP, buffer_base<3>},
    {buffer(4), 0, 32, READ_FIRST, BUFFER_KEEP, buffer_base<4>},
    {buffer(5), 0, 32, READ_FIRST, BUFFER_KEEP, buffer_base<5>},
};

}  // namespace

void ProgramOv0Registers(const OV0_REGISTERS* image) { run_all(SCALER_WRITES, *image); }

void ProgramAutoFlip(const OV0_REGISTERS* image) { run_all(AUTO_FLIP_WRITES, *image); }
