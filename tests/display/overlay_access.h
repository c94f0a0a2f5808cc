// The overlay's register accesses as a test reads them from the simulated
// board's access log, and the scaler writes of one picture checked by hand
// against the register layout.
#pragma once
#include <ostream>
#include <vector>

#include "platform/sim/pc/machine.h"
#include "platform/sim/regmap.h"
#include "inc/qrl_types.h"

namespace overlay_test {

struct Access {
    char kind;  // 'R' or 'W'
    int width;
    u32 offset;
    u32 value;
    bool operator==(const Access&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Access& a) {
    return os << a.kind << a.width << " 0x" << std::hex << a.offset << " = 0x" << a.value << std::dec;
}

// The register accesses of the call, in order.
template <class F>
std::vector<Access> accesses_of(sim::Machine& m, F&& call) {
    m.access_log.clear();
    m.log_accesses = true;
    call();
    m.log_accesses = false;
    std::vector<Access> out;
    for (const sim::AccessRecord& a : m.access_log)
        if (a.kind == sim::AccessRecord::Mmio)
            out.push_back({a.write ? 'W' : 'R', a.width * 8, a.addr % 0x10000, a.value});  // bytes to bits
    return out;
}

inline int writes_to(const std::vector<Access>& log, u32 offset) {
    int n = 0;
    for (const Access& a : log) n += a.kind == 'W' && a.offset == offset;
    return n;
}

constexpr u32 COEF(int k) { return sim::mmio_reg::OV0_FOUR_TAP_COEF_0 + 4 * static_cast<u32>(k); }
constexpr u32 BUF(int n) { return sim::mmio_reg::OV0_VID_BUF0_BASE_ADRS + 4 * static_cast<u32>(n); }

// The scaler's 38 steps for the 640 x 480 picture of format 12 with the
// driver's defaults, shown unscaled, on registers that hold 0.  Checked by
// hand against the register layout: destination 639 by 479, plane 2/3
// pixels 0 to 319, 479 fetched lines, no blank line, increments 1.0 and
// 0.5, accumulator starts 3 and 2 (phase 24), vertical start 3 + 1/64
// lines, the coefficient row of factor 1.0, pitch 1280, auto-flip bit 16
// from the field polarity, pattern 0x2AA of length 4.
inline std::vector<Access> unscaled_640x480_steps() {
    namespace reg = sim::mmio_reg;
    return {
        {'W', 32, reg::OV0_Y_X_START, 0},
        {'W', 32, reg::OV0_Y_X_END, 0x01DF027F},
        {'W', 32, reg::OV1_Y_X_START, 0},
        {'W', 32, reg::OV1_Y_X_END, 0x01DF027F},
        {'W', 32, reg::OV0_P1_X_START_END, 0x0000027F},
        {'W', 32, reg::OV0_P2_X_START_END, 0x0000013F},
        {'W', 32, reg::OV0_P3_X_START_END, 0x0000013F},
        {'W', 32, reg::OV0_P1_BLANK_LINES_AT_TOP, 0x01DF0FFF},
        {'W', 32, reg::OV0_P23_BLANK_LINES_AT_TOP, 0x000007FF},
        {'R', 16, reg::OV0_SCALE_CNTL, 0},
        {'W', 16, reg::OV0_SCALE_CNTL, 0x0C00},
        {'W', 32, reg::OV0_H_INC, 0x08001000},
        {'W', 32, reg::OV0_STEP_BY, 0},
        {'W', 32, reg::OV0_P1_H_ACCUM_INIT, 0x30000000},
        {'W', 32, reg::OV0_P23_H_ACCUM_INIT, 0x200C0000},
        {'W', 32, reg::OV0_V_INC, 0x00100000},
        {'W', 32, reg::OV0_P1_V_ACCUM_INIT, 0x00300002},
        {'W', 32, reg::OV0_P23_V_ACCUM_INIT, 0x00000001},
        {'W', 8, reg::OV0_FILTER_CNTL, 0},
        {'W', 32, COEF(0), 0x00002000},
        {'W', 32, COEF(1), 0x00051D0E},
        {'W', 32, COEF(2), 0x0F091B0D},
        {'W', 32, COEF(3), 0x0E0E180C},
        {'W', 32, COEF(4), 0x0D13130D},
        {'R', 8, BUF(0), 0}, {'W', 8, BUF(0), 0},
        {'R', 8, BUF(1), 0}, {'W', 8, BUF(1), 0},
        {'R', 8, BUF(2), 0}, {'W', 8, BUF(2), 0},
        {'R', 8, BUF(3), 0}, {'W', 8, BUF(3), 0},
        {'R', 8, BUF(4), 0}, {'W', 8, BUF(4), 0},
        {'R', 8, BUF(5), 0}, {'W', 8, BUF(5), 0},
        {'W', 32, reg::OV0_VID_BUF_PITCH0_VALUE, 1280},
        {'W', 32, reg::OV0_VID_BUF_PITCH1_VALUE, 0},
        {'R', 8, reg::OV0_AUTO_FLIP_CNTRL + 2, 0},
        {'W', 8, reg::OV0_AUTO_FLIP_CNTRL + 2, 0x01},
        {'W', 32, reg::OV0_DEINTERLACE_PATTERN, 0x400002AA},
        {'R', 8, reg::OV0_TEST + 1, 0},
        {'W', 8, reg::OV0_TEST + 1, 0},
        {'W', 8, reg::OV0_ADAPTIVE_DEINT_OFFSET, 0},
        {'R', 32, reg::OV0_TEMPORAL_DEINT_CNTL, 0},
        {'W', 32, reg::OV0_TEMPORAL_DEINT_CNTL, 0x00000008},
        {'W', 32, reg::OV0_DTO_ACCUM_1, 0},
        {'W', 32, reg::OV0_DTO_INC, 0},
    };
}

}  // namespace overlay_test
