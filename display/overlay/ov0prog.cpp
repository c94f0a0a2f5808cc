// Writing the overlay model's register image: each access is one row of a
// table, run in order.
#include "display/overlay/ov0prog.h"

#include <cstddef>

#include "qrl/regaccess.h"
#include "qrl/regmap.h"

using namespace qrl_reg;
using namespace qrl_field;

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

// Both overlay windows take OV0's layout.
u32 dst_start(const OV0_REGISTERS& i) { return OV0_Y_X_START_Y.place(i.dst_top) | OV0_Y_X_START_X.place(i.dst_left); }
u32 dst_end(const OV0_REGISTERS& i) { return OV0_Y_X_END_Y.place(i.dst_bottom) | OV0_Y_X_END_X.place(i.dst_right); }

// The five coefficient sets take the first one's layout.
template <int K>
u32 coef_set(const OV0_REGISTERS& i) {
    return OV0_FOUR_TAP_COEF_0_TAP_0.place(i.coef[K][0]) | OV0_FOUR_TAP_COEF_0_TAP_1.place(i.coef[K][1]) |
           OV0_FOUR_TAP_COEF_0_TAP_2.place(i.coef[K][2]) | OV0_FOUR_TAP_COEF_0_TAP_3.place(i.coef[K][3]);
}

// The six video buffers take the first one's layout.
template <int N>
u32 chroma_bit(const OV0_REGISTERS& i) {
    return OV0_VID_BUF0_BASE_ADRS_CHROMA.place(i.buf_chroma[N]);
}

template <int N>
u32 buffer_base(const OV0_REGISTERS& i) { return i.buf_base[N] * 16; }  // fetch units to bytes

constexpr u32 buffer(int n) { return OV0_VID_BUF0_BASE_ADRS + 4 * static_cast<u32>(n); }

// The bits of OV0_SCALE_CNTL's low half that the model leaves: 0, 1 and 4
// to 7.  Bits 5 and 6 are OR-ed into them, so a 0 leaves a 1 standing (it
// keeps the gamma selection that two chip families hold in bits 5 to 7).
constexpr u32 SCALE_KEEP = OV0_SCALE_CNTL_BITS_0_1.mask() | OV0_SCALE_CNTL_BIT_4.mask() | OV0_SCALE_CNTL_BIT_5.mask() |
                           OV0_SCALE_CNTL_BIT_6.mask() | OV0_SCALE_CNTL_BIT_7.mask();
constexpr u32 FLIP_FIELD_KEEP = OV0_AUTO_FLIP_CNTRL_BIT_17.mask() | OV0_AUTO_FLIP_CNTRL_BITS_20_23.mask();
constexpr u32 TEST_KEEP = OV0_TEST_BITS_9_15.mask();
constexpr u32 TEMPORAL_KEEP = OV0_TEMPORAL_DEINT_CNTL_BIT_0.mask() | OV0_TEMPORAL_DEINT_CNTL_BITS_1_2.mask() |
                              OV0_TEMPORAL_DEINT_CNTL_BITS_10_11.mask() | OV0_TEMPORAL_DEINT_CNTL_BITS_22_31.mask();
constexpr u32 FLIP_CONTROL_KEEP = OV0_AUTO_FLIP_CNTRL_BIT_7.mask() | OV0_AUTO_FLIP_CNTRL_BITS_10_15.mask();
constexpr u32 BUFFER_KEEP = OV0_VID_BUF0_BASE_ADRS_CHROMA.mask() | OV0_VID_BUF0_BASE_ADRS_BITS_1_3.mask() |
                            OV0_VID_BUF0_BASE_ADRS_BITS_27_31.mask();
constexpr u32 CHROMA_KEEP = ~OV0_VID_BUF0_BASE_ADRS_CHROMA.mask();
constexpr bool PLAIN = false, READ_FIRST = true;

const RegisterWrite SCALER_WRITES[] = {
    // The destination, for both windows.
    {OV0_Y_X_START, 0, 32, PLAIN, 0, dst_start},
    {OV0_Y_X_END, 0, 32, PLAIN, 0, dst_end},
    {OV1_Y_X_START, 0, 32, PLAIN, 0, dst_start},
    {OV1_Y_X_END, 0, 32, PLAIN, 0, dst_end},
    // The fetched pixels of each plane's line.
    {OV0_P1_X_START_END, 0, 32, PLAIN, 0,
     [](const OV0_REGISTERS& i) {
         return OV0_P1_X_START_END_START.place(i.p1_left) | OV0_P1_X_START_END_END.place(i.p1_right);
     }},
    {OV0_P2_X_START_END, 0, 32, PLAIN, 0,
     [](const OV0_REGISTERS& i) {
         return OV0_P2_X_START_END_START.place(i.p2_left) | OV0_P2_X_START_END_END.place(i.p2_right);
     }},
    {OV0_P3_X_START_END, 0, 32, PLAIN, 0,
     [](const OV0_REGISTERS& i) {
         return OV0_P3_X_START_END_START.place(i.p3_left) | OV0_P3_X_START_END_END.place(i.p3_right);
     }},
    // The last source line and the blank lines above the picture.
    {OV0_P1_BLANK_LINES_AT_TOP, 0, 32, PLAIN, 0,
     [](const OV0_REGISTERS& i) {
         return OV0_P1_BLANK_LINES_AT_TOP_LAST_LINE.place(i.p1_last_line) |
                OV0_P1_BLANK_LINES_AT_TOP_BLANK_TOP.place(i.p1_blank_top);
     }},
    {OV0_P23_BLANK_LINES_AT_TOP, 0, 32, PLAIN, 0,
     [](const OV0_REGISTERS& i) {
         return OV0_P23_BLANK_LINES_AT_TOP_LAST_LINE.place(i.p23_last_line) |
                OV0_P23_BLANK_LINES_AT_TOP_BLANK_TOP.place(i.p23_blank_top);
     }},
    // Filter modes, surface format, flip timing and the CRTC.
    {OV0_SCALE_CNTL, 0, 16, READ_FIRST, SCALE_KEEP,
     [](const OV0_REGISTERS& i) {
         return OV0_SCALE_CNTL_HORZ_MODE.place(i.horz_mode) | OV0_SCALE_CNTL_VERT_MODE.place(i.vert_mode) |
                OV0_SCALE_CNTL_BIT_5.place(i.scale_bit5) | OV0_SCALE_CNTL_BIT_6.place(i.scale_bit6) |
                OV0_SCALE_CNTL_SURFACE_FORMAT.place(i.surface_format) |
                OV0_SCALE_CNTL_TIMING_ENABLE.place(i.timing_enable) | OV0_SCALE_CNTL_BIT_13.place(i.scale_bit13) |
                OV0_SCALE_CNTL_CRTC2.place(i.crtc_select) | OV0_SCALE_CNTL_BIT_15.place(i.scale_bit15);
     }},
    // Horizontal increments, steps and accumulator starts.
    {OV0_H_INC, 0, 32, PLAIN, 0,
     [](const OV0_REGISTERS& i) { return OV0_H_INC_P23.place(i.p23_h_inc) | OV0_H_INC_P1.place(i.p1_h_inc); }},
    {OV0_STEP_BY, 0, 32, PLAIN, 0,
     [](const OV0_REGISTERS& i) {
         return OV0_STEP_BY_P1_STEP.place(i.p1_step) | OV0_STEP_BY_P1_PREDECIMATE.place(i.p1_predecimate) |
                OV0_STEP_BY_P23_STEP.place(i.p23_step) | OV0_STEP_BY_P23_PREDECIMATE.place(i.p23_predecimate);
     }},
    {OV0_P1_H_ACCUM_INIT, 0, 32, PLAIN, 0,
     [](const OV0_REGISTERS& i) {
         return OV0_P1_H_ACCUM_INIT_PHASE.place(i.p1_h_phase) | OV0_P1_H_ACCUM_INIT_START.place(i.p1_h_start);
     }},
    {OV0_P23_H_ACCUM_INIT, 0, 32, PLAIN, 0,
     [](const OV0_REGISTERS& i) {
         return OV0_P23_H_ACCUM_INIT_PHASE.place(i.p23_h_phase) | OV0_P23_H_ACCUM_INIT_START.place(i.p23_h_start);
     }},
    // Vertical increment, accumulator starts and line limits.
    {OV0_V_INC, 0, 32, PLAIN, 0, [](const OV0_REGISTERS& i) { return OV0_V_INC_INC.place(i.v_inc); }},
    {OV0_P1_V_ACCUM_INIT, 0, 32, PLAIN, 0,
     [](const OV0_REGISTERS& i) {
         return OV0_P1_V_ACCUM_INIT_ACCUM.place(i.p1_v_accum) | OV0_P1_V_ACCUM_INIT_MAX_LINES.place(i.p1_max_lines);
     }},
    {OV0_P23_V_ACCUM_INIT, 0, 32, PLAIN, 0,
     [](const OV0_REGISTERS& i) {
         return OV0_P23_V_ACCUM_INIT_ACCUM.place(i.p23_v_accum) | OV0_P23_V_ACCUM_INIT_MAX_LINES.place(i.p23_max_lines);
     }},
    // The unfiltered stages and the five coefficient sets.
    {OV0_FILTER_CNTL, 0, 8, PLAIN, 0,
     [](const OV0_REGISTERS& i) {
         return OV0_FILTER_CNTL_HORZ_P1_OFF.place(i.filter_off[0]) |
                OV0_FILTER_CNTL_HORZ_P23_OFF.place(i.filter_off[1]) |
                OV0_FILTER_CNTL_VERT_P1_OFF.place(i.filter_off[2]) |
                OV0_FILTER_CNTL_VERT_P23_OFF.place(i.filter_off[3]);
     }},
    {OV0_FOUR_TAP_COEF_0, 0, 32, PLAIN, 0, coef_set<0>},
    {OV0_FOUR_TAP_COEF_0 + 4, 0, 32, PLAIN, 0, coef_set<1>},
    {OV0_FOUR_TAP_COEF_0 + 8, 0, 32, PLAIN, 0, coef_set<2>},
    {OV0_FOUR_TAP_COEF_0 + 12, 0, 32, PLAIN, 0, coef_set<3>},
    {OV0_FOUR_TAP_COEF_0 + 16, 0, 32, PLAIN, 0, coef_set<4>},
    // Which video buffers hold chroma lines: bit 0 of each base.
    {buffer(0), 0, 8, READ_FIRST, CHROMA_KEEP, chroma_bit<0>},
    {buffer(1), 0, 8, READ_FIRST, CHROMA_KEEP, chroma_bit<1>},
    {buffer(2), 0, 8, READ_FIRST, CHROMA_KEEP, chroma_bit<2>},
    {buffer(3), 0, 8, READ_FIRST, CHROMA_KEEP, chroma_bit<3>},
    {buffer(4), 0, 8, READ_FIRST, CHROMA_KEEP, chroma_bit<4>},
    {buffer(5), 0, 8, READ_FIRST, CHROMA_KEEP, chroma_bit<5>},
    // Line pitches in bytes.
    {OV0_VID_BUF_PITCH0_VALUE, 0, 32, PLAIN, 0,
     [](const OV0_REGISTERS& i) { return OV0_VID_BUF_PITCH0_VALUE_PITCH.place(i.pitch0); }},
    {OV0_VID_BUF_PITCH1_VALUE, 0, 32, PLAIN, 0,
     [](const OV0_REGISTERS& i) { return OV0_VID_BUF_PITCH1_VALUE_PITCH.place(i.pitch1); }},
    // The field bits of the auto-flip control.
    {OV0_AUTO_FLIP_CNTRL, 2, 8, READ_FIRST, FLIP_FIELD_KEEP,
     [](const OV0_REGISTERS& i) {
         return OV0_AUTO_FLIP_CNTRL_BIT_16.place(i.flip_bit16) | OV0_AUTO_FLIP_CNTRL_BIT_18.place(i.flip_bit18) |
                OV0_AUTO_FLIP_CNTRL_BIT_19.place(i.flip_bit19);
     }},
    // Deinterlacing.
    {OV0_DEINTERLACE_PATTERN, 0, 32, PLAIN, 0,
     [](const OV0_REGISTERS& i) {
         return OV0_DEINTERLACE_PATTERN_PATTERN.place(i.deint_pattern) |
                OV0_DEINTERLACE_PATTERN_LENGTH.place(i.deint_length);
     }},
    {OV0_TEST, 1, 8, READ_FIRST, TEST_KEEP, [](const OV0_REGISTERS& i) { return OV0_TEST_BIT_8.place(i.adaptive_a); }},
    {OV0_ADAPTIVE_DEINT_OFFSET, 0, 8, PLAIN, 0,
     [](const OV0_REGISTERS& i) {
         return OV0_ADAPTIVE_DEINT_OFFSET_C.place(i.adaptive_c) | OV0_ADAPTIVE_DEINT_OFFSET_A.place(i.adaptive_a);
     }},
    {OV0_TEMPORAL_DEINT_CNTL, 0, 32, READ_FIRST, TEMPORAL_KEEP,
     [](const OV0_REGISTERS& i) {
         return OV0_TEMPORAL_DEINT_CNTL_BIT_3.place(i.temporal_bit3) |
                OV0_TEMPORAL_DEINT_CNTL_BITS_4_5.place(i.temporal_bits4_5) |
                OV0_TEMPORAL_DEINT_CNTL_BIT_6.place(i.temporal_bit6) |
                OV0_TEMPORAL_DEINT_CNTL_BIT_7.place(i.temporal_bit7) |
                OV0_TEMPORAL_DEINT_CNTL_BITS_8_9.place(i.temporal_bits8_9) |
                OV0_TEMPORAL_DEINT_CNTL_BITS_12_13.place(i.temporal_bits12_13) |
                OV0_TEMPORAL_DEINT_CNTL_BIT_14.place(i.temporal_bit14) |
                OV0_TEMPORAL_DEINT_CNTL_BIT_15.place(i.temporal_bit15) |
                OV0_TEMPORAL_DEINT_CNTL_BITS_16_20.place(i.temporal_bits16_20) |
                OV0_TEMPORAL_DEINT_CNTL_BIT_21.place(i.temporal_bit21);
     }},
    // Flip timing.
    {OV0_DTO_ACCUM_1, 0, 32, PLAIN, 0, [](const OV0_REGISTERS& i) { return OV0_DTO_ACCUM_1_ACCUM.place(i.dto_accum); }},
    {OV0_DTO_INC, 0, 32, PLAIN, 0,
     [](const OV0_REGISTERS& i) {
         return OV0_DTO_INC_INC_HIGH.place(i.dto_inc_high) | OV0_DTO_INC_INC.place(i.dto_inc);
     }},
};
static_assert(sizeof SCALER_WRITES / sizeof SCALER_WRITES[0] == 38, "the scaler registers take 38 accesses");

const RegisterWrite AUTO_FLIP_WRITES[] = {
    // The shown buffer and the flip switches.
    {OV0_AUTO_FLIP_CNTRL, 0, 16, READ_FIRST, FLIP_CONTROL_KEEP,
     [](const OV0_REGISTERS& i) {
         return OV0_AUTO_FLIP_CNTRL_BUFFER.place(i.flip_buffer) | OV0_AUTO_FLIP_CNTRL_BIT_3.place(i.flip_bit3) |
                OV0_AUTO_FLIP_CNTRL_ODD.place(i.flip_odd) | OV0_AUTO_FLIP_CNTRL_BIT_5.place(i.flip_bit5) |
                OV0_AUTO_FLIP_CNTRL_SOFT_FLIP.place(i.flip_toggle) | OV0_AUTO_FLIP_CNTRL_SOURCE.place(i.flip_source);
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
