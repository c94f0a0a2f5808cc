// The overlay model's filter coefficients and their choice.  Checks of the
// module "filtcoef":
//   216 a coefficient set that does not sum to 32   241 format outside the table
// and ours, tested before the division they guard:
//   401 HorzRatioPercent of 0     402 VertRatioPercent of 0
#include "display/overlay/filtcoef.h"

#include <cmath>

#include "display/overlay/arith.h"
#include "display/overlay/report.h"

namespace {

constexpr const char* MODULE = "filtcoef";

// The rows the table is built from.  Rows 0 to 25 are all the smoothing
// sets of row 25; rows 74 and 75 are the sharp sets of the unscaled picture.
struct Anchor {
    int row;
    i8 set[5][4];
};
constexpr Anchor ANCHORS[] = {
    {25, {{7, 16, 9, 0}, {7, 16, 9, 0}, {5, 15, 11, 1}, {4, 15, 12, 1}, {3, 13, 13, 3}}},
    {30, {{7, 18, 7, 0}, {6, 17, 9, 0}, {4, 17, 11, 0}, {3, 15, 13, 1}, {1, 15, 15, 1}}},
    {40, {{7, 18, 8, -1}, {6, 17, 10, -1}, {4, 17, 12, -1}, {2, 17, 13, 0}, {0, 16, 16, 0}}},
    {50, {{6, 22, 6, -2}, {4, 21, 9, -2}, {1, 21, 12, -2}, {0, 19, 15, -2}, {-1, 17, 17, -1}}},
    {60, {{4, 25, 4, -1}, {1, 25, 8, -2}, {0, 23, 11, -2}, {-2, 22, 15, -3}, {-3, 19, 19, -3}}},
    {70, {{1, 30, 1, 0}, {-1, 28, 5, 0}, {-3, 26, 10, -1}, {-3, 23, 14, -2}, {-3, 19, 19, -3}}},
    {74, {{0, 32, 0, 0}, {-2, 29, 5, 0}, {-3, 27, 9, -1}, {-4, 24, 14, -2}, {-3, 19, 19, -3}}},
    {75, {{0, 32, 0, 0}, {-2, 29, 5, 0}, {-3, 27, 9, -1}, {-4, 24, 14, -2}, {-3, 19, 19, -3}}},
};

// num / den rounded to the nearest, halves away from zero.
constexpr int div_round(int num, int den) { return num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den); }

// The rows between two anchors are ours: taps 0, 2 and 3 of each set are
// interpolated linearly between the anchors and rounded to the nearest, and
// tap 1, the centre tap, takes what brings the set to 32.  The sets thereby
// change gradually from row 25 to row 75, every set sums to 32, and taps 0
// and 3 stay within the range of the anchors (-4 to 7) and taps 1 and 2
// within 0 to 33; the anchor rows stay exact.
constexpr std::array<CoefRow, COEF_ROWS> build_table() {
    std::array<CoefRow, COEF_ROWS> table{};
    for (int i = 0; i < COEF_ROWS; ++i) {
        const Anchor* a = &ANCHORS[0];  // rows 0 to 24 take row 25
        const Anchor* b = &ANCHORS[0];
        for (const Anchor& x : ANCHORS) {
            if (x.row <= i) a = &x;
            if (x.row >= i) {
                b = &x;
                break;
            }
        }
        const int span = b->row - a->row;
        for (int k = 0; k < 5; ++k) {
            int sum = 0;
            for (int j : {0, 2, 3}) {
                const int tap = span == 0 ? a->set[k][j]
                                          : div_round(a->set[k][j] * (b->row - i) + b->set[k][j] * (i - a->row), span);
                table[i].set[k][j] = static_cast<i8>(tap);
                sum += tap;
            }
            table[i].set[k][1] = static_cast<i8>(32 - sum);
        }
    }
    return table;
}

constexpr bool taps_fit(const std::array<CoefRow, COEF_ROWS>& table) {
    for (const CoefRow& r : table)
        for (const auto& set : r.set) {
            if (set[0] + set[1] + set[2] + set[3] != 32) return false;
            if (set[0] < -8 || set[0] > 7 || set[3] < -8 || set[3] > 7) return false;
            if (set[1] < -64 || set[1] > 63 || set[2] < -64 || set[2] > 63) return false;
        }
    return true;
}

constexpr std::array<CoefRow, COEF_ROWS> TABLE = build_table();
static_assert(taps_fit(TABLE), "every set sums to 32 and its taps fit their fields");

constexpr u32 REDUCTION_LIMIT = 0x1100;  // a stage ratio above it reduces by more than 1.0625
constexpr int STAGES = 4;                // horizontal Y, horizontal UV, vertical Y, vertical UV

void trace_entry() {
    OvlLog("\n***********************************************\n");
    OvlLog("*             OV0SCALE LIBRARY                *\n");
    OvlLog("*         Entering FilterCoef() function      *\n");
    OvlLog("***********************************************\n\n");
}

void trace_exit() {
    OvlLog("\n***********************************************\n");
    OvlLog("*          Leaving FilterCoef() function      *\n");
    OvlLog("***********************************************\n\n");
}

// The table's check, at the rows that the scale factors 0.25, 0.26, ... up
// to 1.0 reach.
void check_table() {
    for (double factor = 0.25; factor <= 1.0; factor += 0.01) {
        const CoefRow& row = FILTER_COEFFICIENTS[static_cast<size_t>(ovl_trunc((factor - 0.25) * 100))];
        for (const auto& set : row.set)
            if (set[0] + set[1] + set[2] + set[3] != 32) ovl_report(MODULE, 216, "Coefficients don't sum to 32");
    }
}

// The vertical ratio of the chroma planes, by their vertical subsampling.
u32 chroma_vertical_ratio(u16 format, u32 ratio) {
    switch (format) {
        case 3:
        case 4:
        case 6:
        case 11:
        case 12: return ratio;
        case 9: return ratio / 4;
        case 10:
        case 13: return ratio / 2;
        default: ovl_report(MODULE, 241, "Image format not supported by hardware");
    }
}

// The row for the average ratio of the filtered stages.  The average is
// kept to 32 bits (16 bits wrapped it to 0); an average of 0 takes the
// factor 1.0.
int row_for(const bool active[STAGES], const u32 ratio[STAGES]) {
    u32 sum = 0, count = 0;
    for (int k = 0; k < STAGES; ++k)
        if (active[k]) {
            sum += ratio[k];
            ++count;
        }
    const u32 m = sum / count;
    double factor = m == 0 ? 1.0 : 4096.0 / m;
    if (factor < 0.25) factor = 0.25;
    if (factor > 1.0) factor = 1.0;
    return static_cast<int>(ovl_trunc((factor - 0.25) * 100));
}

}  // namespace

const std::array<CoefRow, COEF_ROWS> FILTER_COEFFICIENTS = TABLE;

void FilterCoef(u16 format, u32 h1, u32 h23, u32 v, u16 c1, u16 c23, u16 hy, u16 huv, u16 vy, u16 vuv, u16 ph,
                u16 pv, OV0_REGISTERS* image) {
    trace_entry();
    check_table();
    bool active[STAGES] = {hy == 0, huv == 0, vy == 0, vuv == 0};
    if (c1 != 0) active[2] = false;
    if (c23 != 0) active[3] = false;
    if (ph == 0) ovl_report(MODULE, 401, "HorzRatioPercent must not be 0.");
    if (pv == 0) ovl_report(MODULE, 402, "VertRatioPercent must not be 0.");
    const u32 vertical = v * 100 / pv;
    const u32 ratio[STAGES] = {h1 * 100 / ph, h23 * 100 / ph, vertical, chroma_vertical_ratio(format, vertical)};
    // When one stage reduces by more than 1.0625, only the stages that reduce
    // as much choose the coefficients.
    bool strong = false;
    for (u32 r : ratio) strong = strong || r > REDUCTION_LIMIT;
    if (strong)
        for (int k = 0; k < STAGES; ++k)
            if (ratio[k] <= REDUCTION_LIMIT) active[k] = false;
    const bool any = active[0] || active[1] || active[2] || active[3];
    const CoefRow* row = any ? &FILTER_COEFFICIENTS[static_cast<size_t>(row_for(active, ratio))] : nullptr;
    constexpr u32 TAP_MASK[4] = {0xF, 0x7F, 0x7F, 0xF};
    for (int k = 0; k < 5; ++k)
        for (int j = 0; j < 4; ++j)
            image->coef[k][j] = row ? static_cast<u32>(row->set[k][j]) & TAP_MASK[j] : 0;
    for (int k = 0; k < STAGES; ++k) image->filter_off[k] = active[k] ? 0 : 1;
    trace_exit();
}
