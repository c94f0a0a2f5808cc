// The overlay model's scaler-system stage.  Checks of the module "ov0systm":
//   68, 75, 82 a planar line wider than the fetch allows (Y, U, V plane)
//   107 luma and chroma pairs wider than the fetch allows
//   117 a packed line wider than the fetch allows     125 format outside the table
//   259, 260 an increment past its field               264, 266 a line limit not 1 to 4
// and ours, each tested before the division it guards:
//   401 a zoom window without height     402 a destination without height
//   403 a zoom window without width      404 a destination without width
//   405 a panel stretch of 0
#include "display/overlay/ov0systm.h"

#include <cmath>

#include "display/overlay/arith.h"
#include "display/overlay/calch.h"
#include "display/overlay/report.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"

using namespace qrl_reg;

namespace {

constexpr const char* MODULE = "ov0systm";
constexpr u32 H_INC_LIMIT = 0x4000;  // the increment fields hold 14 bits

// The fourth byte of FP_VERT_STRETCH: bit 25 stretches vertically, bit 27
// takes the ratio from the panel height.
constexpr u8 STRETCH_ON = 1u << (25 - 24);
constexpr u8 STRETCH_BY_HEIGHT = 1u << (27 - 24);

double display_ratio = 1.0;

// Bits 12-23 of FP_VERT_STRETCH: the panel's height in lines, minus 1.
u32 panel_lines_minus_1() {
    const u32 low = QRL_regr16(FP_VERT_STRETCH);
    const u32 third = QRL_regr8(FP_VERT_STRETCH + 2);
    return (low >> 12 | third << 4) & 0xFFF;
}

// The flat panel's vertical stretch, by the control byte.  A stretch of 0
// would be a division by zero; it is reported instead.
double panel_ratio(u8 control) {
    if (!(control & STRETCH_ON)) return 1.0;
    if (control & STRETCH_BY_HEIGHT) {
        const u32 displayed_lines_minus_1 = QRL_regr16(CRTC_V_TOTAL_DISP + 2);
        return static_cast<double>(panel_lines_minus_1() + 1) / (displayed_lines_minus_1 + 1);
    }
    const u32 stretch = QRL_regr16(FP_VERT_STRETCH) & 0xFFFu;
    if (stretch == 0) ovl_report(MODULE, 405, "The panel's vertical stretch ratio is 0.");
    return 4096.0 / stretch;
}

u32 ceil_half(u32 n) { return (n + 1) / 2; }

}  // namespace

void Ov0SystemDefaults(OV0_SYSTEM* system) {
    system->VertOutputDouble = 0;
    system->HorzOutputDouble = 0;
    system->DisallowFourTap = 0;
    system->AllowPreDecimation = 1;
    system->P1_MAX_LN_IN_PER_LN_OUT = 2;
    system->P23_MAX_LN_IN_PER_LN_OUT = 1;
    system->HwAutoFlip = 0;
}

// The stretch's control byte is read first, whatever the case.
void CalcDisplayRatio(u16 display_case) {
    const u8 control = QRL_regr8(FP_VERT_STRETCH + 3);
    if (display_case == 0)
        display_ratio = panel_ratio(control);
    else if (display_case == 1)
        display_ratio = 1.0;
}

double ApplyDisplayRatio(double value) { return value * display_ratio; }

double CalcVScale(double top, double bottom, u16 dst_top, u16 dst_bottom, u16 log_v_decimation, u16 line_divisor,
                  u32* v_inc) {
    if (!(bottom - top > 0)) ovl_report(MODULE, 401, "The zoom window's bottom must lie below its top.");
    const i32 dst_lines = i32{dst_bottom} - dst_top + 1;
    if (dst_lines <= 0) ovl_report(MODULE, 402, "The destination's bottom must not lie above its top.");
    const double source = (bottom - top) / std::ldexp(1.0, log_v_decimation);
    const double output = static_cast<double>(dst_lines) / line_divisor;
    const double ratio = ApplyDisplayRatio(output / source);
    if (v_inc != nullptr) *v_inc = static_cast<u32>(ovl_round(4096.0 / ratio));
    return ratio;
}

double CalcHScale(double left, double right, u16 dst_left, u16 dst_right, u16 pixel_divisor) {
    if (!(right - left > 0)) ovl_report(MODULE, 403, "The zoom window's right edge must lie right of its left edge.");
    const i32 dst_pixels = i32{dst_right} - dst_left + 1;
    if (dst_pixels <= 0) ovl_report(MODULE, 404, "The destination's right edge must not lie left of its left edge.");
    return std::ceil(static_cast<double>(dst_pixels) / pixel_divisor) / (right - left);
}

void CheckOctwordWidths(const SURFACE* s, const CLIP_WINDOW* c, u16 max_octwords, i16* vert_flag, i16* uv_flag,
                        u16 scale_bit5) {
    const u32 a = s->BytesPerMinFetch, b = s->BytesPerPixel, u = s->UVBytesPerSample, m = max_octwords;
    // Fetch units that a line of each plane spans, and their halves rounded up.
    const u32 n_y = c->Right * b / a - c->Left * b / a + 1;
    const u32 n_uv = c->RightUV * u / a - c->LeftUV * u / a + 1;
    const u32 half_y = ceil_half(n_y), half_uv = ceil_half(n_uv);
    switch (s->Format) {
        case 3:
        case 4:
            *vert_flag = *uv_flag = 1;
            break;
        case 6:
        case 11:
        case 12:
            if (half_y > m && scale_bit5 == 0)
                ovl_report(MODULE, 117, "Image width spans more octwords than supported by hardware.");
            if (n_y > m) *vert_flag = *uv_flag = 1;
            break;
        case 9:
        case 10:
            if (2 * half_y - 2 >= m)
                ovl_report(MODULE, 68, "Image Y plane width spans more octwords than supported by hardware.");
            if (2 * n_y - 2 >= m) *vert_flag = 1;
            if (4 * half_uv - 3 >= m)
                ovl_report(MODULE, 75, "Image U plane width spans more octwords than supported by hardware.");
            if (4 * n_uv - 3 >= m) *uv_flag = 1;
            if (4 * half_uv - 1 >= m)
                ovl_report(MODULE, 82, "Image V plane width spans more octwords than supported by hardware.");
            if (4 * n_uv - 1 >= m) *uv_flag = 1;
            break;
        case 13:
            if (2 * n_y <= m) {
                *vert_flag = *uv_flag = 0;
            } else if (n_y + half_y <= m) {
                *vert_flag = 0;
                *uv_flag = 1;
            } else if (2 * half_y <= m) {
                *vert_flag = *uv_flag = 1;
            } else {
                ovl_report(MODULE, 107, "Image Y and UV plane widths span more octwords than supported by hardware.");
            }
            break;
        default:
            ovl_report(MODULE, 125, "Image format not supported by hardware");
    }
}

// Input lines per output line, ceil(1 / r), compared as doubles: a ratio
// near 0 needs no integer that large.
void CalcScaleInverses(const SURFACE* s, double r, u16 p1_max_lines, u16 p23_max_lines, i16* vert_flag,
                       i16* uv_flag) {
    const double lines1 = std::ceil(1.0 / r);
    const double lines23 = s->VertUVSubSample != 1 ? std::ceil(1.0 / (s->VertUVSubSample * r)) : 0.0;
    const bool over1 = lines1 > p1_max_lines;
    const bool over23 = lines23 > p23_max_lines;
    if (over1 || over23) *vert_flag = 1;
    if (over23) *uv_flag = 1;
}

OV0_SYSTEM_RESULT CalcOv0System(const OV0_SYSTEM* sys, OV0_REGISTERS* image) {
    const SURFACE* s = sys->Surface;
    const ZOOM_WINDOW* z = sys->ZoomWindow;
    const SCALE_RECT* d = sys->ScaleRect;
    OV0_SYSTEM_RESULT r{};
    image->crtc_select = sys->CrtcSelect;
    CalcDisplayRatio(sys->CrtcSelect);
    image->scale_bit5 = sys->ScaleBit5;
    image->scale_bit6 = sys->ScaleBit6;
    image->surface_format = s->Format;

    const u16 line_divisor = sys->VertOutputDouble ? 2 : 1;
    r.VScaleRatio = CalcVScale(z->TopY, z->BottomY, d->DstTop, d->DstBottom, s->LOG_V_DECIMATION_FACT, line_divisor,
                               &r.V_INC);
    image->v_inc = r.V_INC;
    r.FilterVInc = r.V_INC / line_divisor;
    const u16 pixel_divisor = sys->HorzOutputDouble ? 2 : 1;
    r.HScaleRatio = CalcHScale(z->LeftY, z->RightY, d->DstLeft, d->DstRight, pixel_divisor);

    r.DisallowFourTapVertFiltering = r.DisallowFourTapUVVertFiltering = 0;
    CheckOctwordWidths(s, sys->ClipWindow, sys->Limits->MaxOctwordsPerLine, &r.DisallowFourTapVertFiltering,
                       &r.DisallowFourTapUVVertFiltering, sys->ScaleBit5);
    CalcScaleInverses(s, r.VScaleRatio, sys->P1_MAX_LN_IN_PER_LN_OUT, sys->P23_MAX_LN_IN_PER_LN_OUT,
                      &r.DisallowFourTapVertFiltering, &r.DisallowFourTapUVVertFiltering);
    if (sys->DisallowFourTap) r.DisallowFourTapVertFiltering = r.DisallowFourTapUVVertFiltering = 1;

    Calc_H_INC_STEP_BY(s->Format, r.HScaleRatio, r.DisallowFourTapVertFiltering, r.DisallowFourTapUVVertFiltering,
                       sys->AllowPreDecimation, &r);
    r.P23HUnit = 2;
    image->p1_h_inc = r.P1_H_INC;
    image->p23_h_inc = r.P23_H_INC;
    image->p1_step = r.P1StepCode;
    image->p23_step = r.P23StepCode;
    image->p1_predecimate = r.P1PreDecimate;
    image->p23_predecimate = r.P23PreDecimate;
    if (image->p1_h_inc >= H_INC_LIMIT) ovl_report(MODULE, 259, "Calculated an illegal value for OV0_P1_H_INC");
    if (image->p23_h_inc >= H_INC_LIMIT) ovl_report(MODULE, 260, "Calculated an illegal value for OV0_P23_H_INC");

    // The field holds the limit modulo 4: 4 is written as 0.
    if (sys->P1_MAX_LN_IN_PER_LN_OUT < 1 || sys->P1_MAX_LN_IN_PER_LN_OUT > 4)
        ovl_report(MODULE, 264, "Invalid value for P1_MAX_LN_IN_PER_LN_OUT");
    image->p1_max_lines = sys->P1_MAX_LN_IN_PER_LN_OUT % 4;
    if (sys->P23_MAX_LN_IN_PER_LN_OUT < 1 || sys->P23_MAX_LN_IN_PER_LN_OUT > 4)
        ovl_report(MODULE, 266, "Invalid value for P23_MAX_LN_IN_PER_LN_OUT");
    image->p23_max_lines = sys->P23_MAX_LN_IN_PER_LN_OUT % 4;

    r.HwAutoFlip = sys->HwAutoFlip;
    return r;
}

void ov0systm_reset_state() { display_ratio = 1.0; }
