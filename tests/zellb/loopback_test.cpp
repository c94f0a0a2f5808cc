// The first-generation path's pieces: the bar-edge search on a captured
// line and the decoder programming per TV standard.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "shell/runner.h"
#include "tests/videoin/k1_fixture.h"
#include "videoin/k1.h"
#include "zellb/loopback.h"
#include "zellb/zellb.h"

namespace {

// A captured line of the first-generation layout (Y0, Cb, Y1, Cr): the
// bars in columns 40 to 679, black around them; `hue_shifted` leaves every
// coloured bar with a hue that no rule takes.
std::vector<u8> bar_line(bool with_bars, bool hue_shifted = false) {
    const u8 bars[BAR_COUNT][3] = {{235, 128, 128}, {161, 44, 142}, {131, 156, 44}, {112, 72, 58},
                                   {84, 184, 198},  {65, 100, 212}, {35, 212, 114}, {16, 128, 128}};
    std::vector<u8> line;
    for (int c = 0; c < 720; c += 2) {
        const int bar = (c - 40) / 80;
        u8 y = 16, cb = 128, cr = 128;
        if (with_bars && c >= 40 && c < 680) {
            y = bars[bar][0], cb = bars[bar][1], cr = bars[bar][2];
            if (hue_shifted && bar > 0 && bar < 7) cb = 128, cr = 128, y = 200;  // grey: no hue
        }
        line.insert(line.end(), {y, cb, y, cr});
    }
    return line;
}

class LoopbackEdges : public SimTest {
  protected:
    int scan(const std::vector<u8>& line, i32 edges[EDGE_COUNT]) {
        const u32 at = plat_transfer_buffer();
        std::memcpy(plat_lin(at), line.data(), line.size());
        return scan_bar_edges(at, 720, edges);
    }
};

TEST_F(LoopbackEdges, BarsAndTheEndEdge) {
    boot();
    i32 edges[EDGE_COUNT] = {};
    EXPECT_EQ(scan(bar_line(true), edges), 9);
    EXPECT_EQ((std::vector<i32>(edges, edges + EDGE_COUNT)),
              (std::vector<i32>{40, 120, 200, 280, 360, 440, 520, 600, 672, 0}));
}

TEST_F(LoopbackEdges, NoBarLeavesTheTableEmpty) {
    boot();
    i32 edges[EDGE_COUNT] = {};
    EXPECT_EQ(scan(bar_line(false), edges), 0);
    EXPECT_EQ((std::vector<i32>(edges, edges + EDGE_COUNT)), std::vector<i32>(EDGE_COUNT, 0));
    // Only white: the end edge lies before it, so no bar has a sample.
    EXPECT_EQ(scan(bar_line(true, true), edges), 2);
    EXPECT_EQ(edges[0], 40);
    EXPECT_EQ(edges[1], -8);
}

TEST_F(LoopbackEdges, OddMarginIsRoundedDown) {
    boot();
    loopback_params.edge_margin = 7;
    i32 edges[EDGE_COUNT] = {};
    scan(bar_line(true), edges);
    EXPECT_EQ(loopback_params.edge_margin, 6);
    EXPECT_EQ(edges[8], 674);  // 80 - 6 + 600
}

class LoopbackStandards : public K1Test {
  protected:
    void SetUp() override {
        K1Test::SetUp();
        t_.options = &o_;
        o_.tv_standard = ZELLB_STANDARD_FROM_BIOS;
    }
    ZellbOptions o_{};
    TEST t_{};
};

TEST_F(LoopbackStandards, RegisterWritesPerStandard) {
    struct Case {
        u8 standard;
        u8 k1_standard;  // the decoder's standard afterwards
        std::vector<std::pair<u32, u32>> last_writes;
        bool capture_size_set;
    };
    const Case cases[] = {
        {0, 0, {{0x180, 0x00010000}, {0x170, 0x0363006B}, {0x186, 0x0023006B}, {0x187, 0x00F002F4}}, true},
        {1, 6,
         {{0x186, 0x002C009A}, {0x187, 0x00F002D0}, {0x180, 0x00012549}, {0x181, 0x0000B6B6}, {0x182, 0x00029052}},
         true},
        {2, 0, {{0x180, 0x00010000}, {0x170, 0x0439009A}, {0x186, 0x002C00F0}, {0x187, 0x01200400}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.standard));
        open();
        k1_set_device(1);
        loopback_params.capture_width = loopback_params.capture_height = 1;
        sim::current().access_log.clear();
        program_k1_standard(c.standard);
        for (const auto& [index, value] : c.last_writes) {
            const std::vector<u32> w = writes_to(index);
            ASSERT_FALSE(w.empty()) << std::hex << index;
            EXPECT_EQ(w.back(), value) << std::hex << index;
            EXPECT_EQ(chip().regs[index], value) << std::hex << index;
        }
        EXPECT_EQ(k1_get_standard(), c.k1_standard);
        EXPECT_EQ(loopback_params.capture_width, c.capture_size_set ? 720 : 1);
        EXPECT_EQ(loopback_params.capture_height, c.capture_size_set ? 240 : 1);
        sim::shutdown();
        reset_state();
    }
}

TEST_F(LoopbackStandards, OptionBeforeTheVideoBios) {
    open(std::string(ON_DEVICE_1) + "board1.bios_tv_standard = 3\n");
    EXPECT_EQ(loopback_tv_standard(&t_), 2);
    o_.tv_standard = 1;
    EXPECT_EQ(loopback_tv_standard(&t_), 1);
    o_.tv_standard = 0;
    EXPECT_EQ(loopback_tv_standard(&t_), 0);
}

}  // namespace
