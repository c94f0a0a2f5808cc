// The horizontal-increment stage and its table.  Checks of the module
// "calch":
//   219 format outside the table       230 a group of the table of the wrong length
//   285, 288 no row of the group qualifies: 288 when only the ratio is below
//   the last row's least ratio, 285 when anything else fails there
#include "display/overlay/calch.h"

#include <cmath>

#include "display/overlay/arith.h"
#include "display/overlay/report.h"

// The rows in the order they are tried, each group followed by its end row;
// the rest of the 13 rows are 0 as well.
const CalcHRow CALCH_TABLE[CALCH_GROUPS][CALCH_ROWS] = {
    // Formats 3 and 4.
    {{8, 0, 0, 0, 0, 1, 1, 1, 1},
     {4, 0, 0, 0, 0, 1, 1, 2, 2},
     {2, 0, 0, 0, 0, 1, 1, 3, 3},
     {1, 0, 0, 0, 0, 1, 1, 4, 4},
     {0.5, 0, 0, 0, 0, 1, 1, 5, 5}},
    // Format 6.
    {{8, 8, 8, 0, 0, 0, 1, 0, 0},
     {4, 4, 4, 0, 0, 1, 1, 1, 1},
     {2, 2, 2, 0, 0, 1, 1, 2, 2},
     {2, 1, 1, 0, 0, 1, 1, 2, 3},
     {1, 1, 1, 0, 0, 1, 1, 3, 3},
     {1, 0.5, 0.5, 0, 0, 1, 1, 3, 4},
     {0.5, 0.5, 0.5, 0, 0, 1, 1, 4, 4},
     {0.5, 0.25, 0.25, 0, 0, 1, 1, 5, 5}},
    // Format 9.
    {{8, 2, 2, 0, 0, 0, 0, 0, 0},
     {4, 2, 2, 1, 0, 0, 0, 1, 0},
     {8, 1, 1, 0, 0, 0, 1, 0, 1},
     {4, 1, 1, 0, 0, 1, 1, 1, 1},
     {4, 0.5, 0.5, 0, 0, 1, 1, 1, 2},
     {2, 0.5, 0.5, 0, 0, 1, 1, 2, 2},
     {2, 0.25, 0.25, 0, 0, 1, 1, 2, 3},
     {1, 0.25, 0.25, 0, 0, 1, 1, 3, 3},
     {1, 0.125, 0.125, 0, 0, 1, 1, 3, 4},
     {0.5, 0.125, 0.125, 0, 0, 1, 1, 4, 4},
     {0.5, 0.0625, 0.0625, 0, 0, 1, 1, 4, 5},
     {0.25, 0.0625, 0.0625, 0, 0, 1, 1, 5, 5}},
    // Format 10.
    {{8, 4, 4, 0, 0, 0, 0, 0, 0},
     {4, 4, 4, 1, 0, 0, 0, 1, 0},
     {8, 2, 2, 0, 0, 0, 1, 0, 1},
     {4, 2, 2, 0, 0, 1, 1, 1, 1},
     {4, 1, 1, 0, 0, 1, 1, 1, 2},
     {2, 1, 1, 0, 0, 1, 1, 2, 2},
     {2, 0.5, 0.5, 0, 0, 1, 1, 2, 3},
     {1, 0.5, 0.5, 0, 0, 1, 1, 3, 3},
     {1, 0.25, 0.25, 0, 0, 1, 1, 3, 4},
     {0.5, 0.25, 0.25, 0, 0, 1, 1, 4, 4},
     {0.5, 0.125, 0.125, 0, 0, 1, 1, 4, 5},
     {0.25, 0.125, 0.125, 0, 0, 1, 1, 5, 5}},
    // Formats 11 and 12.
    {{8, 4, 4, 0, 0, 0, 0, 0, 0},
     {8, 2, 2, 0, 0, 0, 1, 0, 1},
     {4, 2, 2, 0, 0, 1, 1, 1, 1},
     {4, 1, 1, 0, 0, 1, 1, 1, 2},
     {2, 1, 1, 0, 0, 1, 1, 2, 2},
     {2, 0.5, 0.5, 0, 0, 1, 1, 2, 3},
     {1, 0.5, 0.5, 0, 0, 1, 1, 3, 3},
     {0.5, 0.25, 0.25, 0, 0, 1, 1, 4, 4}},
    // Format 13.
    {{8, 4, 4, 0, 0, 0, 0, 0, 0},
     {4, 4, 4, 1, 0, 0, 0, 1, 0},
     {8, 2, 2, 0, 0, 0, 1, 0, 1},
     {4, 2, 2, 0, 0, 1, 1, 1, 1},
     {4, 1, 1, 0, 0, 1, 1, 1, 2},
     {2, 1, 1, 0, 0, 1, 1, 2, 2},
     {2, 0.5, 0.5, 0, 0, 1, 1, 2, 3},
     {1, 0.5, 0.5, 0, 0, 1, 1, 3, 3},
     {0.5, 0.25, 0.25, 0, 0, 1, 1, 4, 4},
     {0.5, 0.125, 0.125, 0, 0, 1, 1, 4, 5},
     {0.25, 0.125, 0.125, 0, 0, 1, 1, 5, 5}},
};

namespace {

constexpr const char* MODULE = "calch";
constexpr double P1_INC_LIMIT = 0x3000;
constexpr double P23_INC_LIMIT = 0x2000;

// What the format takes of the table: its group, the chroma factor of the
// planes 2/3 increment, whether the input may be halved, and the index of
// the group's last row.
struct FormatGroup {
    int group;
    double chroma_factor;
    bool predecimation;
    int last_row;
};

FormatGroup group_of(u16 format) {
    switch (format) {
        case 3:
        case 4: return {0, 1, false, 4};
        case 6: return {1, 1, true, 7};
        case 9: return {2, 4, true, 11};
        case 10: return {3, 2, true, 11};
        case 11:
        case 12: return {4, 2, true, 7};
        case 13: return {5, 2, true, 10};
        default: ovl_report(MODULE, 219, "Mode not supported or under construction");
    }
}

int last_row_of(const CalcHRow* rows) {
    int n = 0;
    while (n < CALCH_ROWS && rows[n].P1Weight != 0.0) ++n;
    return n - 1;
}

double step_factor(i16 code) { return code != 0 ? std::ldexp(1.0, code - 1) : 1.0; }

// One row tried at the ratio: each of its four conditions, and the
// increments it would give (trunc(x + 0.5), kept as doubles until a row
// qualifies).
struct Trial {
    bool ratio, vert, uv, increments;
    double h1, h23;
    bool qualifies() const { return ratio && vert && uv && increments; }
};

Trial try_row(const CalcHRow& row, double r, int pd, double chroma_factor, i16 fv, i16 fuv) {
    Trial t{};
    const double decimation = std::ldexp(1.0, pd);
    const double least = (row.P1Weight + row.P2Weight + row.P3Weight) / decimation / 16;
    t.ratio = r >= least;
    t.vert = fv == row.FourTapVertOff || row.FourTapVertAny != 0;
    t.uv = fuv == row.FourTapUVVertOff || row.FourTapUVVertAny != 0;
    t.h1 = std::trunc(4096 / (decimation * r * step_factor(row.P1StepCode)) + 0.5);
    t.h23 = std::trunc(4096 / (decimation * r * chroma_factor * step_factor(row.P23StepCode)) + 0.5);
    t.increments = t.h1 <= P1_INC_LIMIT && t.h23 <= P23_INC_LIMIT;
    return t;
}

void trace_entry(u16 format, double r, i16 fv, i16 fuv) {
    OvlLog("\n***********************************************\n");
    OvlLog("*             OV0SCALE LIBRARY                *\n");
    OvlLog("*    Entering Calc_H_INC_STEP_BY() function   *\n");
    OvlLog("***********************************************\n");
    ovl_logf("fieldvalue_OV0_SURFACE_FORMAT input is %d\n", format);
    ovl_logf("H_scale_ratio input is %f\n", r);
    ovl_logf("DisallowFourTapVertFiltering is %d\n", fv);
    ovl_logf("DisallowFourTapUVVertFiltering input is %d\n", fuv);
    OvlLog("\n");
}

void trace_exit() {
    OvlLog("\n***********************************************\n");
    OvlLog("*   Leaving Calc_H_INC_STEP_BY() function     *\n");
    OvlLog("***********************************************\n\n");
}

}  // namespace

void Calc_H_INC_STEP_BY(u16 format, double r, i16 fv, i16 fuv, u16 allow, OV0_SYSTEM_RESULT* result) {
    trace_entry(format, r, fv, fuv);
    const FormatGroup g = group_of(format);
    const CalcHRow* rows = CALCH_TABLE[g.group];
    if (last_row_of(rows) != g.last_row) ovl_report(MODULE, 230, "The CalcH table size didn't check out OK");
    const int pd = g.predecimation && allow != 0 && r < 0.5 ? 1 : 0;
    result->P1PreDecimate = result->P23PreDecimate = static_cast<u16>(pd);

    int row = 0;
    Trial t = try_row(rows[row], r, pd, g.chroma_factor, fv, fuv);
    while (!t.qualifies() && row < g.last_row) t = try_row(rows[++row], r, pd, g.chroma_factor, fv, fuv);
    if (!t.qualifies()) {
        if (!t.ratio && t.vert && t.uv && t.increments)
            ovl_report(MODULE, 288,
                       "The horizontal down scale ratio is below the minimum allowed. Defaulting to the minimum.");
        ovl_report(MODULE, 285, "Didn't default to the minimum for the right reason");
    }
    const CalcHRow& q = rows[row];
    result->P1HUnit = q.P1StepCode != 0 ? 4 : 2;
    result->P1StepCode = static_cast<u16>(q.P1StepCode);
    result->P23StepCode = static_cast<u16>(q.P23StepCode);
    result->P1StepFactor = static_cast<u16>(step_factor(q.P1StepCode));
    result->P23StepFactor = static_cast<u16>(step_factor(q.P23StepCode));
    result->P1_H_INC = static_cast<u32>(t.h1);
    result->P23_H_INC = static_cast<u32>(t.h23);
    trace_exit();
}
