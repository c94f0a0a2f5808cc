// The overlay's gamma curves: eight curves of straight segments, one segment
// register per range of 10-bit input codes, loaded in the long form of most
// chips or the short form of the Hesper and Ilmar families.
#include "display/overlay.h"

#include "qrl/cfg.h"
#include "qrl/debug.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"

using namespace qrl_reg;
using namespace qrl_field;

namespace {

constexpr int CURVES = 8;
constexpr int SEGMENTS = 18;
constexpr int SHORT_SEGMENTS = 6;

// A gamma register: its offset bits (the low field) and slope bits (from
// bit 16), in place.
struct Segment {
    u32 reg;
    u32 offset_bits;
    u32 slope_bits;
};
constexpr Segment segment(RegField offset, RegField slope) { return {offset.reg, offset.mask(), slope.mask()}; }
constexpr Segment segment(RegField offset, RegField offset_high, RegField slope) {
    return {offset.reg, offset.mask() | offset_high.mask(), slope.mask()};
}
constexpr Segment short_segment(RegField offset, RegField slope, RegField slope_high) {
    return {offset.reg, offset.mask(), slope.mask() | slope_high.mask()};
}
#define GAMMA(r) OV0_GAMMA_##r##_OFFSET, OV0_GAMMA_##r##_SLOPE

// The long form's registers: the four short ranges below 0x80 take a 9- or
// 10-bit offset and an 11-bit slope, the fourteen ranges of 64 codes an
// 11-bit offset and a 9-bit slope.
constexpr Segment LONG_SEGMENTS[SEGMENTS] = {
    segment(GAMMA(0_F)),     segment(GAMMA(10_1F)),   segment(GAMMA(20_3F)),   segment(GAMMA(40_7F)),
    segment(GAMMA(80_BF)),   segment(GAMMA(C0_FF)),   segment(GAMMA(100_13F)), segment(GAMMA(140_17F)),
    segment(GAMMA(180_1BF)), segment(GAMMA(1C0_1FF)), segment(GAMMA(200_23F)), segment(GAMMA(240_27F)),
    segment(GAMMA(280_2BF)), segment(GAMMA(2C0_2FF)), segment(GAMMA(300_33F)), segment(GAMMA(340_37F)),
    segment(OV0_GAMMA_380_3BF_OFFSET, OV0_GAMMA_380_3BF_OFFSET_HIGH, OV0_GAMMA_380_3BF_SLOPE),
    segment(OV0_GAMMA_3C0_3FF_OFFSET, OV0_GAMMA_3C0_3FF_OFFSET_HIGH, OV0_GAMMA_3C0_3FF_SLOPE),
};

// The short form's registers: the four short ranges and the last two; the
// last two take an 11-bit slope and a 9-bit offset here.
constexpr Segment SHORT_FORM_SEGMENTS[SHORT_SEGMENTS] = {
    segment(GAMMA(0_F)),
    segment(GAMMA(10_1F)),
    segment(GAMMA(20_3F)),
    segment(GAMMA(40_7F)),
    short_segment(OV0_GAMMA_380_3BF_OFFSET, OV0_GAMMA_380_3BF_SLOPE, OV0_GAMMA_380_3BF_SLOPE_HIGH),
    short_segment(OV0_GAMMA_3C0_3FF_OFFSET, OV0_GAMMA_3C0_3FF_SLOPE, OV0_GAMMA_3C0_3FF_SLOPE_HIGH),
};
#undef GAMMA

// The long form: per curve 18 pairs (offset, slope), one per register above.
// Output codes are 11 bits; a slope counts output codes per 128 input codes
// (0x100: twice the input, the straight curve 0).  A segment below 0x80
// starts at its offset; a segment of the upper ranges measures its offset
// from the start of the 128 codes it lies in, so the two segments of each
// 128 codes have the same offset on a straight curve.
//
// Curve 0 and pairs 1-4 of curves 1 and 7 and pair 18 of curve 7 are the
// chip's own values.  The rest are fits of the curves the short form below
// describes:
//   - pairs 1-4 of curves 2 to 6 are the short form's pairs 1-4;
//   - pairs 17-18 of curves 1 to 6 and pair 17 of curve 7 are the short
//     form's pairs 5-6, their offsets given back the two high bits that the
//     short form's 9 bits leave out (those that end the curve nearest to the
//     full output 2047);
//   - pairs 5-16 (codes 0x80 to 0x37F) follow y = A x^g through the value
//     where pair 4 ends (at 0x80, rounded) and the offset of pair 17 (the
//     value at 0x380): g = ln(y(0x380) / y(0x80)) / ln 7, A = y(0x80) /
//     0x80^g.  Each segment is the chord between the rounded values y_k and
//     y_k+1 at its two ends, so its slope is 2 (y_k+1 - y_k) and the curve is
//     continuous: a segment's end is the next one's start.  Where the chip's
//     values meet the fitted ones the curve steps by less than one code.
// The fitted exponents are 1.18, 0.91, 0.83, 0.69, 0.59, 0.45 and 0.40 for
// curves 1 to 7.
constexpr u32 LONG_FORM[CURVES][2 * SEGMENTS] = {
    // curve 0
    {0x0, 0x100, 0x20, 0x100, 0x40, 0x100, 0x80, 0x100, 0x100, 0x100, 0x100, 0x100,
     0x200, 0x100, 0x200, 0x100, 0x300, 0x100, 0x300, 0x100, 0x400, 0x100, 0x400, 0x100,
     0x500, 0x100, 0x500, 0x100, 0x600, 0x100, 0x600, 0x100, 0x700, 0x100, 0x700, 0x100},
    // curve 1
    {0x0, 0x74, 0xF, 0xA0, 0x23, 0xAC, 0x4E, 0xC5, 0xB0, 0xDA, 0xAA, 0xE6,
     0x190, 0xF0, 0x18B, 0xFA, 0x285, 0x100, 0x281, 0x108, 0x389, 0x10C, 0x385, 0x114,
     0x499, 0x118, 0x497, 0x11C, 0x5B3, 0x122, 0x5B2, 0x124, 0x6D6, 0x129, 0x6D5, 0x12B},
    // curve 2
    {0x0, 0x180, 0x30, 0x13B, 0x57, 0x138, 0xA5, 0x11F, 0x134, 0x114, 0x138, 0x10C,
     0x244, 0x104, 0x245, 0x102, 0x347, 0xFC, 0x348, 0xFA, 0x442, 0xF6, 0x443, 0xF4,
     0x537, 0xF2, 0x538, 0xF0, 0x628, 0xF0, 0x62A, 0xEC, 0x716, 0xEA, 0x716, 0xE9},
    // curve 3
    {0x0, 0x21B, 0x43, 0x16D, 0x71, 0x16F, 0xCD, 0x13A, 0x16A, 0x124, 0x173, 0x112,
     0x285, 0x108, 0x28A, 0xFE, 0x388, 0xF8, 0x38B, 0xF2, 0x47D, 0xEE, 0x480, 0xE8,
     0x568, 0xE4, 0x569, 0xE2, 0x64B, 0xDE, 0x64C, 0xDC, 0x728, 0xD9, 0x72A, 0xD6},
    // curve 4
    {0x0, 0x404, 0x81, 0x1B9, 0xB8, 0x1EE, 0x133, 0x16A, 0x1E8, 0x13A, 0x1F7, 0x11C,
     0x313, 0x106, 0x31B, 0xF6, 0x411, 0xEA, 0x417, 0xDE, 0x4F5, 0xD8, 0x4FA, 0xCE,
     0x5C8, 0xCA, 0x5CB, 0xC4, 0x68F, 0xBE, 0x691, 0xBA, 0x74B, 0xB7, 0x74E, 0xB2},
    // curve 5
    {0x0, 0x658, 0xCB, 0x1B5, 0x102, 0x25F, 0x199, 0x181, 0x25A, 0x144, 0x26F, 0x11A,
     0x389, 0xFE, 0x393, 0xEA, 0x47D, 0xDA, 0x483, 0xCE, 0x551, 0xC4, 0x555, 0xBC,
     0x611, 0xB2, 0x613, 0xAE, 0x6C1, 0xA6, 0x6C3, 0xA2, 0x765, 0x9C, 0x767, 0x98},
    // curve 6
    {0x0, 0x7FF, 0x100, 0x625, 0x1C4, 0x1E4, 0x23D, 0x1BD, 0x31C, 0x142, 0x338, 0x10A,
     0x442, 0xEA, 0x44F, 0xD0, 0x51F, 0xBE, 0x526, 0xB0, 0x5D6, 0xA4, 0x5DA, 0x9C,
     0x676, 0x92, 0x679, 0x8C, 0x705, 0x84, 0x707, 0x80, 0x787, 0x79, 0x788, 0x76},
    // curve 7
    {0x0, 0x7FC, 0x100, 0x7FC, 0x1FF, 0x2B2, 0x2AB, 0x1AC, 0x381, 0x138, 0x39D, 0x100,
     0x49D, 0xDA, 0x4A9, 0xC2, 0x56B, 0xAE, 0x572, 0xA0, 0x612, 0x94, 0x616, 0x8C,
     0x6A2, 0x82, 0x6A5, 0x7C, 0x721, 0x76, 0x724, 0x70, 0x794, 0x6E, 0x797, 0x68},
};

// The short form: per curve 6 pairs (slope, offset).
constexpr u16 SHORT_FORM[CURVES][2 * SHORT_SEGMENTS] = {
    {0x100, 0x0, 0x100, 0x20, 0x100, 0x40, 0x100, 0x80, 0x100, 0x100, 0x100, 0x100},
    {0x75, 0x0, 0xA2, 0xF, 0xAC, 0x23, 0xC6, 0x4E, 0x129, 0xD6, 0x12B, 0xD5},
    {0x180, 0x0, 0x13B, 0x30, 0x138, 0x57, 0x11F, 0xA5, 0xEA, 0x116, 0xE9, 0x116},
    {0x21B, 0x0, 0x16D, 0x43, 0x16F, 0x71, 0x13A, 0xCD, 0xD9, 0x128, 0xD6, 0x12A},
    {0x404, 0x0, 0x1B9, 0x81, 0x1EE, 0xB8, 0x16A, 0x133, 0xB7, 0x14B, 0xB2, 0x14E},
    {0x658, 0x0, 0x1B5, 0xCB, 0x25F, 0x102, 0x181, 0x199, 0x9C, 0x165, 0x98, 0x167},
    {0x7FF, 0x0, 0x625, 0x100, 0x1E4, 0x1C4, 0x1BD, 0x23D, 0x79, 0x187, 0x76, 0x188},
    {0x7FF, 0x0, 0x7FF, 0x100, 0x2AD, 0x200, 0x1A2, 0x2AB, 0x6E, 0x194, 0x67, 0x197},
};

// The curve number is a signed byte of the caller's; only 0 to 7 exist.
void check_curve(i8 curve, int line) {
    QRL_assert(curve >= 0 && curve < CURVES, "curve >= 0 && curve < 8", "ovlgamma", line);
}

void write_segment(const Segment& s, u32 offset, u32 slope) {
    QRL_regw32(s.reg, ((slope << OV0_GAMMA_0_F_SLOPE.shift) & s.slope_bits) | (offset & s.offset_bits));
}

// Bits 5-7 of OV0_SCALE_CNTL: the gamma selection of the short form.
constexpr RegField GAMMA_SELECT_LOW = OV0_SCALE_CNTL_BIT_5;
constexpr u8 GAMMA_SELECT = OV0_SCALE_CNTL_BIT_5.byte_mask() | OV0_SCALE_CNTL_BIT_6.byte_mask() |
                            OV0_SCALE_CNTL_BIT_7.byte_mask();

}  // namespace

void ovl_set_gamma(i8 curve) {
    check_curve(curve, 1);
    if (QRL_cap(is_hesper) || QRL_cap(is_ilmar)) {
        ovl_set_gamma_short(curve);
        return;
    }
    const u32* pairs = LONG_FORM[curve];
    for (int k = 0; k < SEGMENTS; ++k) write_segment(LONG_SEGMENTS[k], pairs[2 * k], pairs[2 * k + 1]);
}

void ovl_set_gamma_short(i8 curve) {
    check_curve(curve, 2);
    const u8 low = QRL_regr8(OV0_SCALE_CNTL);
    QRL_regw8(OV0_SCALE_CNTL,
              static_cast<u8>((low & ~GAMMA_SELECT) | ((static_cast<u32>(curve) << GAMMA_SELECT_LOW.shift) & GAMMA_SELECT)));
    const u16* pairs = SHORT_FORM[curve];
    for (int k = 0; k < SHORT_SEGMENTS; ++k) write_segment(SHORT_FORM_SEGMENTS[k], pairs[2 * k + 1], pairs[2 * k]);
}
