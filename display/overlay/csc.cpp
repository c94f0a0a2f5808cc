// The overlay's colour-space conversion: fixed transforms, conversion tables,
// picture controls, the four conversion cases and the register packing.
#include "display/overlay/csc.h"

#include <cmath>

#include "qrl/debug.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"

using namespace qrl_reg;

CscTables csc_tables = {};

namespace {

constexpr int SELECTIONS = 4;

// The range matrices (diagonal) and the standards' matrices from (G, B, R)
// to (Y, U, V).
constexpr double RANGE_1[3] = {876.0 / 1023, 896.0 / 1023, 896.0 / 1023};
constexpr double RANGE_2[3] = {217.0 / 292, 93.0 / 128, 93.0 / 128};
constexpr Mat3 BT601 = {{0.587, 0.114, 0.299},
                        {-0.3312641083521445, 0.5, -0.16873589164785552},
                        {-0.4186875891583452, -0.08131241084165478, 0.5}};
constexpr Mat3 BT709 = {{0.7152, 0.0722, 0.2126},
                        {-0.3854278939426601, 0.5, -0.11457210605733995},
                        {-0.4541529083058166, -0.04584709169418339, 0.5}};
// The (Y, U, V) offsets of the two ranges.
constexpr Vec3 IN_OFFSET_1 = {-64, -512, -512};
constexpr Vec3 OUT_OFFSET_1 = {64, 512, 512};
constexpr Vec3 IN_OFFSET_2 = {-279.93, -512, -512};
constexpr Vec3 OUT_OFFSET_2 = {279.93, 512, 512};

// What a selection combines: selections 0 and 1 the first range, 2 and 3
// the second; even selections BT.601, odd ones BT.709.
struct Selection {
    const double* range;
    const Mat3* standard;
    const double* in_offset;
    const double* out_offset;
};
constexpr Selection SELECTION[SELECTIONS] = {
    {RANGE_1, &BT601, IN_OFFSET_1, OUT_OFFSET_1},
    {RANGE_1, &BT709, IN_OFFSET_1, OUT_OFFSET_1},
    {RANGE_2, &BT601, IN_OFFSET_2, OUT_OFFSET_2},
    {RANGE_2, &BT709, IN_OFFSET_2, OUT_OFFSET_2},
};

const Selection& selection_of(int s) {
    QRL_assert(s >= 0 && s < SELECTIONS, "selection >= 0 && selection < 4", "csc", 1);
    return SELECTION[s];
}

void diagonal(const double d[3], Mat3 out) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) out[i][j] = i == j ? d[i] : 0.0;
}

// Register values of the fixed transforms, A to F.
constexpr u32 IDENTITY[6] = {0x00000000, 0x10000000, 0x10000000, 0x00000000, 0x00001000, 0x00000000};
constexpr u32 YUV_TO_RGB[6] = {0x12A20000, 0x198A190E, 0x12A2F9BC, 0xF2FE0442, 0x12A22046, 0x0000175F};

constexpr u32 OVERLAY_REGISTERS[6] = {OV0_LIN_TRANS_A, OV0_LIN_TRANS_B, OV0_LIN_TRANS_C,
                                      OV0_LIN_TRANS_D, OV0_LIN_TRANS_E, OV0_LIN_TRANS_F};
constexpr u32 DISPLAY_TRANSFORM_REGISTERS = 6;
constexpr u32 DISPLAY_FIRST[2] = {DISP_LIN_TRANS_GRPH_A, DISP_LIN_TRANS_VID_A};

// The register pair of each row: row 0 (green) C/D, row 1 (blue) E/F, row 2
// (red) A/B; the registers are written A to F, that is rows 2, 0, 1.
constexpr int ROW_OF_PAIR[3] = {2, 0, 1};

// Bit 28 of OV0_SCALE_CNTL, bit 4 of its fourth byte: the conversion
// bypassed.
constexpr u32 SCALE_CNTL_TOP = OV0_SCALE_CNTL + 3;
constexpr u8 NO_CONVERSION = 1u << (28 - 24);

void set_bypass(bool on) {
    const u8 b = QRL_regr8(SCALE_CNTL_TOP);
    QRL_regw8(SCALE_CNTL_TOP, on ? static_cast<u8>(b | NO_CONVERSION) : static_cast<u8>(b & ~NO_CONVERSION));
}

void write_registers(const u32 (&registers)[6], const u32 (&values)[6]) {
    for (int k = 0; k < 6; ++k) QRL_regw32(registers[k], values[k]);
}

constexpr u32 field(i32 value, u32 mask, int shift) { return (static_cast<u32>(value) & mask) << shift; }

// The overlay's packing: c0 in bits 17-31 and c1 in bits 1-15 of the first
// register of a pair, c2 in bits 17-31 and the offset in bits 0-12 of the
// second.
void pack_overlay(const Fixed34 f, u32 (&values)[6]) {
    for (int p = 0; p < 3; ++p) {
        const i32* r = f[ROW_OF_PAIR[p]];
        values[2 * p] = field(r[0], 0x7FFF, 17) | field(r[1], 0x7FFF, 1);
        values[2 * p + 1] = field(r[2], 0x7FFF, 17) | field(r[3], 0x1FFF, 0);
    }
}

// The display's packing: c0 in bits 3-15 and c2 in bits 19-31 of the first
// register of a pair, c1 in bits 19-31 and the offset in bits 0-12 of the
// second; a diagonal coefficient keeps 13 bits, the others 12.
void pack_display(const Fixed34 f, u32 (&values)[6]) {
    for (int p = 0; p < 3; ++p) {
        const int row = ROW_OF_PAIR[p];
        const i32* r = f[row];
        auto mask = [row](int column) { return row == column ? 0x1FFFu : 0xFFFu; };
        values[2 * p] = field(r[0], mask(0), 3) | field(r[2], mask(2), 19);
        values[2 * p + 1] = field(r[1], mask(1), 19) | field(r[3], 0x1FFF, 0);
    }
}

// Bit 8 of either merge control, bit 0 of its second byte.
bool output_merged() { return (QRL_regr8(DISP_MERGE_CNTL + 1) & 1) || (QRL_regr8(DISP2_MERGE_CNTL + 1) & 1); }

// A merged output adds 512 to each component: each row's offset takes
// 512 x the row's coefficient sum off again.
void merge_correction(Mat34 t) {
    for (int i = 0; i < 3; ++i) t[i][3] -= 512.0 * (t[i][0] + t[i][1] + t[i][2]);
}

}  // namespace

void ovl_set_color_space(u8 mode, u32 format) {
    switch (mode) {
        case 0: set_bypass(true); break;
        case 1:
            set_bypass(false);
            if (format == 3 || format == 4 || format == 6)
                write_registers(OVERLAY_REGISTERS, IDENTITY);
            else if (format >= 9 && format <= 13)
                write_registers(OVERLAY_REGISTERS, YUV_TO_RGB);
            break;
        case 2:
            csc_init_tables();
            set_bypass(false);
            break;
        default: break;
    }
}

void ovl_csc_program(int conversion, int selection, CSC_CONTROLS* controls) {
    Mat34 t;
    csc_build(conversion, selection, controls, t);
    Fixed34 f;
    mat34_to_fixed(t, f);
    u32 values[6];
    pack_overlay(f, values);
    write_registers(OVERLAY_REGISTERS, values);
}

void ovl_csc_compute(int target, int conversion, int selection, CSC_CONTROLS* controls) {
    Mat34 t;
    csc_build(conversion, selection, controls, t);
    if (output_merged()) merge_correction(t);
    Fixed34 f;
    mat34_to_fixed_a(t, f);
    if (target != 0 && target != 1) return;
    u32 values[6];
    pack_display(f, values);
    for (u32 k = 0; k < DISPLAY_TRANSFORM_REGISTERS; ++k) QRL_regw32(DISPLAY_FIRST[target] + 4 * k, values[k]);
}

// A singular product leaves its inverse as it was.
void csc_init_tables() {
    for (int s = 0; s < SELECTIONS; ++s) {
        Mat3 range;
        diagonal(SELECTION[s].range, range);
        mat3_mul(range, *SELECTION[s].standard, csc_tables.T[s]);
        mat3_invert(csc_tables.T[s], csc_tables.Ti[s]);
    }
}

void csc_hue_matrix(double hue, Mat3 out) {
    const double theta = hue * 3.141592654 / 180;
    const double c = std::cos(theta), s = std::sin(theta);
    // Both mixing terms are +sin: not a rotation.
    const Mat3 h = {{1, 0, 0}, {0, c, s}, {0, s, c}};
    mat3_copy(h, out);
}

void csc_contrast_matrix(double contrast, Mat3 out) {
    const double d[3] = {contrast, 1, 1};
    diagonal(d, out);
}

void csc_saturation_matrix(double saturation_u, double saturation_v, Mat3 out) {
    const double d[3] = {1, saturation_u, saturation_v};
    diagonal(d, out);
}

void csc_brightness_offset(double brightness, Vec3 out) {
    out[0] = brightness * 2048.0;
    out[1] = out[2] = 0;
}

void csc_clamp_controls(CSC_CONTROLS* k, Mat3 c, Vec3 o) {
    auto limit = [](double& v, double low, double high) {
        if (v > high) v = high;
        if (v < low) v = low;
    };
    limit(k->hue, -360, 360);
    limit(k->contrast, 0.25, 1.75);
    limit(k->saturation_u, 0.25, 1.75);
    limit(k->saturation_v, 0.25, 1.75);
    limit(k->brightness, -1, 1);
    Mat3 contrast, saturation, hue;
    csc_contrast_matrix(k->contrast, contrast);
    csc_saturation_matrix(k->saturation_u, k->saturation_v, saturation);
    csc_hue_matrix(k->hue, hue);
    mat3_mul(contrast, saturation, c);
    mat3_mul(c, hue, c);
    csc_brightness_offset(k->brightness, o);
}

// YUV to RGB: M = Ti x C, offset M x (input offset + o).
void csc_case0(int s, CSC_CONTROLS* controls, Mat34 out) {
    const Selection& sel = selection_of(s);
    Mat3 c, m;
    Vec3 o, in, offset;
    csc_clamp_controls(controls, c, o);
    mat3_mul(csc_tables.Ti[s], c, m);
    vec3_add(sel.in_offset, o, in);
    mat3_mul_vec(m, in, offset);
    mat34_compose(m, offset, out);
}

// RGB to YUV: M = C x T, offset output offset + o.
void csc_case1(int s, CSC_CONTROLS* controls, Mat34 out) {
    const Selection& sel = selection_of(s);
    Mat3 c, m;
    Vec3 o, offset;
    csc_clamp_controls(controls, c, o);
    mat3_mul(c, csc_tables.T[s], m);
    vec3_add(sel.out_offset, o, offset);
    mat34_compose(m, offset, out);
}

// YUV to YUV: C with the offset C x o; the second range also rescales, from
// the first range's input offset to its own output offset.
void csc_case2(int s, CSC_CONTROLS* controls, Mat34 out) {
    selection_of(s);
    Mat3 c;
    Vec3 o, u;
    csc_clamp_controls(controls, c, o);
    mat3_mul_vec(c, o, u);
    if (s < 2) {
        mat34_compose(c, u, out);
        return;
    }
    Mat3 range, m;
    Vec3 shifted, offset;
    diagonal(RANGE_2, range);
    mat3_mul(range, c, m);
    vec3_add(u, IN_OFFSET_1, shifted);
    mat3_mul_vec(range, shifted, offset);
    vec3_add(offset, OUT_OFFSET_2, offset);
    mat34_compose(m, offset, out);
}

// RGB to RGB: P = Ti x C, M = P x T, offset P x o.
void csc_case3(int s, CSC_CONTROLS* controls, Mat34 out) {
    selection_of(s);
    Mat3 c, p, m;
    Vec3 o, offset;
    csc_clamp_controls(controls, c, o);
    mat3_mul(csc_tables.Ti[s], c, p);
    mat3_mul(p, csc_tables.T[s], m);
    mat3_mul_vec(p, o, offset);
    mat34_compose(m, offset, out);
}

void csc_build(int conversion, int selection, CSC_CONTROLS* controls, Mat34 out) {
    using Case = void (*)(int, CSC_CONTROLS*, Mat34);
    constexpr Case CASES[4] = {csc_case0, csc_case1, csc_case2, csc_case3};
    QRL_assert(conversion >= 0 && conversion < 4, "conversion >= 0 && conversion < 4", "csc", 2);
    CASES[conversion](selection, controls, out);
}

void csc_reset_state() { csc_tables = CscTables{}; }
