// The overlay model's filter stage.  Checks of the module "filter":
//   132 a planar format with a field-based picture type (1, 2) or one past 6
//   139 a packed format with a frame-based picture type
//   146, 182 format outside the table
#include "display/overlay/filter.h"

#include <cmath>

#include "display/overlay/arith.h"
#include "display/overlay/filtcoef.h"
#include "display/overlay/formats.h"
#include "display/overlay/report.h"

namespace {

constexpr const char* MODULE = "filter";
constexpr double FIXED_ONE = 4096.0;  // 1.0 in the 4.12 increments
constexpr double PHASES = 32.0;       // the phase fields count 1/32
constexpr u16 FOUR_TAPS = 4, TWO_TAPS = 2;

// The line offset of the picture's lines within the frame: a quarter line
// down for an even field, up for an odd one.
double field_offset(const SURFACE* s) {
    const u8 type = s->VideoImageType;
    if (ovl_is_packed(s->Format)) {
        if (type != 1 && type != 2) ovl_report(MODULE, 139, "VideoImageType must be field-based in a planar format");
        return 0;
    }
    if (!ovl_is_planar(s->Format)) ovl_report(MODULE, 146, "Image format not supported by hardware");
    switch (type) {
        case 0:
        case 5:
        case 6: return 0;
        case 3: return 0.25;
        case 4: return -0.25;
        default: ovl_report(MODULE, 132, "VideoImageType must be frame-based in a planar format");
    }
}

// A plane that steps horizontally is filtered vertically with two taps.
u16 vertical_taps(u16 step_code) { return step_code == 0 ? FOUR_TAPS : TWO_TAPS; }

// The first fetched line: the zoom window's top when it lies above the clip
// window (blank lines), else the clip window's top line.
i16 first_line(double zoom_top, u16 clip_top) {
    return zoom_top < 0 ? static_cast<i16>(ovl_trunc(std::floor(zoom_top))) : static_cast<i16>(clip_top);
}

u32 accumulator(const FilterPhase& p) { return static_cast<u32>(ovl_trunc((p.start + p.fraction) * PHASES)); }

void horizontal_accumulators(const FILTER_PARAM* p, OV0_REGISTERS* image) {
    const CLIP_WINDOW* c = p->ClipWindow;
    const ZOOM_WINDOW* z = p->ZoomWindow;
    const OV0_SYSTEM_RESULT* r = p->SystemResult;
    const FilterPhase y =
        CalcFilterPhase(z->LeftY, static_cast<i16>(c->Left), r->P1_H_INC / FIXED_ONE, r->P1HUnit, p->HorzMode, FOUR_TAPS);
    image->p1_h_start = static_cast<u32>(y.start);
    image->p1_h_phase = static_cast<u32>(ovl_trunc(y.fraction * PHASES));
    const FilterPhase uv = CalcFilterPhase(z->LeftUV, static_cast<i16>(c->LeftUV), r->P23_H_INC / FIXED_ONE,
                                           r->P23HUnit, p->HorzMode, FOUR_TAPS);
    image->p23_h_start = static_cast<u32>(uv.start);
    image->p23_h_phase = static_cast<u32>(ovl_trunc(uv.fraction * PHASES));
}

}  // namespace

void FilterParamDefaults(FILTER_PARAM* p) {
    p->HorzMode = 0;
    p->VertMode = 0;
    p->HorzYFilterOff = 0;
    p->HorzUVFilterOff = 0;
    p->VertYFilterOff = 0;
    p->VertUVFilterOff = 0;
    p->HorzRatioPercent = 100;
    p->VertRatioPercent = 100;
}

FilterPhase CalcFilterPhase(double start, i16 first, double increment, u16 unit, u16 half, u16 taps) {
    const i32 base = first / unit * unit;
    double pos = half ? start + increment / 2 : start + increment / 2 - 0.5;
    pos += 1.0 / 64;
    const double whole = std::floor(pos);
    const i64 p = ovl_trunc(whole);
    const i64 lead = taps % 2 == 0 ? p - (taps / 2 - 1) : p - taps / 2;
    return FilterPhase{static_cast<i32>(lead - base + taps), pos - whole};
}

void CalcFilter(const FILTER_PARAM* p, OV0_REGISTERS* image) {
    const SURFACE* s = p->Surface;
    const CLIP_WINDOW* c = p->ClipWindow;
    const ZOOM_WINDOW* z = p->ZoomWindow;
    const OV0_SYSTEM_RESULT* r = p->SystemResult;
    const double d = field_offset(s);
    const FilterPhase y = CalcFilterPhase(z->TopY + d, first_line(z->TopY, c->topYLine), r->FilterVInc / FIXED_ONE, 1,
                                          p->VertMode, vertical_taps(r->P1StepCode));
    image->p1_v_accum = accumulator(y);
    const FilterPhase uv =
        CalcFilterPhase(z->TopUV + d, first_line(z->TopUV, c->topUVLine),
                        r->FilterVInc / s->VertUVSubSample / FIXED_ONE, 1, p->VertMode, vertical_taps(r->P23StepCode));
    if (ovl_is_planar(s->Format))
        image->p23_v_accum = accumulator(uv);
    else if (ovl_is_packed(s->Format))
        image->p23_v_accum = 0;
    else
        ovl_report(MODULE, 182, "Image format not supported by hardware");
}

void SetupFilter(const FILTER_PARAM* p, OV0_REGISTERS* image) {
    image->horz_mode = p->HorzMode;
    image->vert_mode = p->VertMode;
    horizontal_accumulators(p, image);
    CalcFilter(p, image);
    // A mode switch leaves both stages of its direction unfiltered.
    const u16 hy = p->HorzMode ? 1 : p->HorzYFilterOff;
    const u16 huv = p->HorzMode ? 1 : p->HorzUVFilterOff;
    const u16 vy = p->VertMode ? 1 : p->VertYFilterOff;
    const u16 vuv = p->VertMode ? 1 : p->VertUVFilterOff;
    const OV0_SYSTEM_RESULT* r = p->SystemResult;
    FilterCoef(p->Surface->Format, r->P1_H_INC, r->P23_H_INC, r->V_INC, r->P1StepCode, r->P23StepCode, hy, huv, vy,
               vuv, p->HorzRatioPercent, p->VertRatioPercent, image);
}

// Only 0 to 7 are meant; a larger bit number is held at 31.
i32 SignExtend(u32 value, u16 sign_bit) {
    const u32 n = sign_bit < 31 ? sign_bit : 31;
    const i64 span = i64{1} << (n + 1);
    const i64 bits = value & (span - 1);
    return static_cast<i32>((bits & (span >> 1)) != 0 ? bits - span : bits);
}
