// The loopback paths' pieces: the bar-edge searches on a captured line, the
// decoder programming per TV standard, the reports where they stand in the
// frame buffer, the second-generation body's no-signal banner and the
// registers it puts back, and the decoder's lock agreeing with its DSP.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "decoder_regs/register_database.h"
#include "platform/platform.h"
#include "platform/sim/chips/decoder2.h"
#include "qrl/draw.h"
#include "qrl/openmode.h"
#include "qrl/palette.h"
#include "qrl/pixel.h"
#include "qrl/regmap.h"
#include "shell/fonts.h"
#include "shell/runner.h"
#include "tests/qrl/qrl_fixture.h"
#include "tests/videoin/k1_fixture.h"
#include "videoin/decoder.h"
#include "videoin/dsp_host.h"
#include "videoin/video_standard.h"
#include "videoin/videoin.h"
#include "videoin/k1.h"
#include "zellb/decoder_bus.h"
#include "zellb/lb_text.h"
#include "zellb/loopback.h"
#include "zellb/zellb.h"

namespace {

// A captured line of the first-generation layout (Y0, Cb, Y1, Cr), or of
// the second (Cb, Y0, Cr, Y1): the bars in columns 40 to 679, black around
// them; `hue_shifted` leaves every coloured bar with a hue that no rule
// takes.
std::vector<u8> bar_line(bool with_bars, bool hue_shifted = false, bool second = false) {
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
        if (second)
            line.insert(line.end(), {cb, y, cr, y});
        else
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

// The second generation keeps where each settled transition ends; a line
// with more than ten keeps the first ten.
TEST_F(LoopbackEdges, SecondGenerationTransitions) {
    boot();
    const u32 at = plat_transfer_buffer();
    // Two lines: the columns of an 800-pixel mode run into the next one,
    // whose white bar starts a ninth transition.
    const std::vector<u8> line = bar_line(true, false, true);
    std::memcpy(plat_lin(at), line.data(), line.size());
    std::memcpy(plat_lin(at + static_cast<u32>(line.size())), line.data(), line.size());
    i32 edges[EDGE_COUNT] = {};
    EXPECT_EQ(scan_transitions_k2(at, 800, edges), 9);
    EXPECT_EQ((std::vector<i32>(edges, edges + EDGE_COUNT)),
              (std::vector<i32>{44, 124, 204, 284, 364, 444, 524, 604, 764, 0}));
    // An edge found further right in an earlier line stays.
    edges[0] = 100;
    scan_transitions_k2(at, 800, edges);
    EXPECT_EQ(edges[0], 100);

    // Stripes of 40 pixels: 17 transitions, ten kept.
    std::vector<u8> stripes;
    for (int c = 0; c < 720; c += 2) {
        const u8 y = (c / 40) % 2 ? 200 : 16;
        stripes.insert(stripes.end(), {128, y, 128, y});
    }
    std::memcpy(plat_lin(at), stripes.data(), stripes.size());
    i32 many[EDGE_COUNT + 2] = {};
    EXPECT_EQ(scan_transitions_k2(at, 720, many), EDGE_COUNT);
    EXPECT_EQ(many[EDGE_COUNT - 1], 404);
    EXPECT_EQ(many[EDGE_COUNT], 0);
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
    open(std::string(ON_DEVICE_1).append("board1.bios_tv_standard = 3\n"));
    EXPECT_EQ(loopback_tv_standard(&t_), 2);
    o_.tv_standard = 1;
    EXPECT_EQ(loopback_tv_standard(&t_), 1);
    o_.tv_standard = 0;
    EXPECT_EQ(loopback_tv_standard(&t_), 0);
}

// The TV output as the second-generation test leaves it: modulator output
// mode 4 in bits 31-28, TV_RGB_CNTL bit 1 clear.
constexpr u32 TV_OUT_LOOPBACK = 0x40000000;

// A machine with the adapter in the 24-bit mode of key 64 (800 x 600) and
// the context of one zellb test.
class LoopbackRun : public QrlTest {
  protected:
    // The TV output registers, and the decoder's DSP with NTSC selected:
    // what the second-generation loop needs before the decoder locks and
    // captures.
    void set_up_k2_loop(u32 modulator = TV_OUT_LOOPBACK, u32 tv_rgb = 0, bool standard = true) {
        set_reg(qrl_reg::TV_MODULATOR_CNTL1, modulator);
        set_reg(qrl_reg::TV_RGB_CNTL, tv_rgb);
        if (!standard) return;
        testing::internal::CaptureStdout();
        EXPECT_EQ(decoder_setup_ntsc(), 0u);
        testing::internal::GetCapturedStdout();
    }
    void open(const std::string& machine, int row) {
        ASSERT_EQ(detect_and_open("clock = virtual\n" + machine), 1);
        videoin_install();
        zellb_route_decoder_access();
        shell_->var.subtest_repeat = 1;
        shell_->program_options = &options_;
        zellb_option_defaults(shell_.get());
        ASSERT_EQ(QRL_openmode(800, 600, 24, 0, 800, 0, 0, 0x6A, nullptr, 0xFFFFFFFFu, 0), 1);
        snapshot_ = *QRL_get_cfgptr(0);
        test_.result = &result_;
        test_.cfg = &snapshot_;
        test_.font = font_8x14();
        test_.errid = zellb_tests[row - 1].error_id;
        test_.description = zellb_tests[row - 1].description;
        test_.index = static_cast<i16>(row - 1);
        test_.cl = shell_.get();
        test_.var = &shell_->var;
        test_.options = &options_;
    }
    // True when the text stands at (x, y) of the adapter's frame buffer in
    // the font, each glyph pixel the foreground or the background bytes.
    // From glyph row `first_row` on.
    bool text_at(u32 base, int bytes, i32 pitch, const char* text, i32 x, i32 y, const u8* glyphs,
                 const u16* offsets, int height, const std::vector<u8>& fg, const std::vector<u8>& bg,
                 int first_row = 0) {
        for (int i = 0; text[i] != 0; ++i)
            for (int row = first_row; row < height; ++row)
                for (int bit = 0; bit < 8; ++bit) {
                    const u8 line = glyphs[offsets[static_cast<u8>(text[i])] + row];
                    const std::vector<u8>& want = (line >> (7 - bit)) & 1 ? fg : bg;
                    const u32 at = base + static_cast<u32>(((y + row) * pitch + x + 8 * i + bit) * bytes);
                    if (std::memcmp(plat_lin(at), want.data(), want.size()) != 0) return false;
                }
        return true;
    }
    // In the second-generation report's font, 3-byte pixels, colour bytes
    // high first.
    bool lb_text_at(const char* text, i32 x, i32 y, u32 fg, u32 bg, i32 pitch = 800) {
        const LbFont& f = lb_font_8x8();
        u16 offsets[256];
        for (int c = 0; c < 256; ++c) offsets[c] = static_cast<u16>(f.offsets[c]);
        const auto bytes = [](u32 c) { return std::vector<u8>{u8(c >> 16), u8(c >> 8), u8(c)}; };
        return text_at(snapshot_.fb_pointer, 3, pitch, text, x, y, f.glyphs, offsets, 8, bytes(fg), bytes(bg));
    }
    std::unique_ptr<SHELL_CL> shell_ = std::make_unique<SHELL_CL>();
    ZellbOptions options_{};
    MODE_RESULT result_{};
    QRL_CFG snapshot_{};
    TEST test_{};
};

// The first-generation report's headings at x 300 and the white bar's first
// lines at x 10.  The lines drawn above a text in the 8 x 14 font cover its
// top two rows (the expected hue at y 48 those of "Actual levels").
TEST_F(LoopbackRun, TheFirstGenerationReportStandsAtItsPlaces) {
    open("board1.vip1 = decoder1\nboard1.tv_cables = onboard\n", 4);
    start_k1_decoder();
    prepare_k1_capture(&test_, 0, LOOPBACK_COMPOSITE_K1);
    ASSERT_EQ(measure_loopback_k1(&test_), LOOPBACK_PASS);
    const FONT_DESC* f = font_8x14();
    const u32 white = QRL_get_color(15), black = QRL_get_color(0);
    const std::vector<u8> fg{u8(white), u8(white >> 8), u8(white >> 16)}, bg{u8(black), u8(black >> 8), u8(black >> 16)};
    for (auto [text, y] : {std::pair{"Target levels [Input 0] [Comb 0]", 6}, {"Actual levels", 60}, {"Pixel failures", 116},
                           {"L: 100.0 ", 20}, {"L%: 100.00 ", 172}})
        EXPECT_TRUE(text_at(snapshot_.fb_pointer, 3, 800, text, std::string(text).rfind("L", 0) == 0 ? 10 : 300, y,
                            f->bitmap, f->offsets, f->height, fg, bg, 2))
            << text;
}

constexpr const char* DECODER2_FIRMWARE = "board1.vip0 = decoder2\nboard1.dsp_firmware = running\n";

// Without a signal the banner stands centred on an 800-pixel line at y 264;
// the TV output and decoder registers the test changes are put back.
TEST_F(LoopbackRun, WithoutASignalTheBannerIsDrawnAndTheRegistersGoBack) {
    open(std::string(DECODER2_FIRMWARE).append("board1.tv_cables = decoder2\nfault = tv_no_signal\n"), 6);
    ASSERT_EQ(init_and_probe_decoder(), 1);
    using namespace qrl_reg;
    const u32 tv[] = {TV_LINEAR_GAIN_SETTINGS, TV_MODULATOR_CNTL1, TV_RGB_CNTL};
    for (u32 r : tv) set_reg(r, 0x12345677 + r);
    sim::Decoder2& chip = static_cast<sim::Decoder2&>(*board().blocks().vip.devices[0]);
    const u32 adc = chip.peek(RegisterDatabase.ADC_CNTL0.offset);
    const u32 standard = chip.peek(RegisterDatabase.STANDARD_SELECT.offset);
    testing::internal::CaptureStdout();
    k2_test_setup(&test_, 0);
    const i16 status = loopback_test_k2(&test_, LOOPBACK_COMPOSITE_K2);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, MR_FAILURE);
    EXPECT_TRUE(lb_text_at(">>> NO INPUT SIGNAL DETECTED <<<", 272, 264, 0xFFFF, 0));
    for (u32 r : tv) EXPECT_EQ(reg(r), 0x12345677 + r) << std::hex << r;
    EXPECT_EQ(chip.peek(RegisterDatabase.ADC_CNTL0.offset), adc);
    EXPECT_EQ(chip.peek(RegisterDatabase.STANDARD_SELECT.offset), standard);
}

// A hue error of 12 degrees fails the six coloured bars, white and black
// pass.
TEST_F(LoopbackRun, TheSecondGenerationVerdictStandsUnderEachBar) {
    open(std::string(DECODER2_FIRMWARE).append("board1.tv_cables = decoder2\nfault = tv_hue 12\n"), 6);
    ASSERT_EQ(init_and_probe_decoder(), 1);
    k2_test_setup(&test_, 0);
    set_up_k2_loop();
    testing::internal::CaptureStdout();
    const i16 result = run_k2_loopback(&test_, LOOPBACK_COMPOSITE_K2);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, LOOPBACK_PIXEL_FAILURES);
    for (int i = 0; i < BAR_COUNT; ++i) {
        const bool coloured = i > 0 && i < 7;
        EXPECT_TRUE(lb_text_at(coloured ? "FAIL" : "PASS", 100 * i + 25, 200, coloured ? 0xFF : 0xFFFF,
                               coloured ? 0 : 2))
            << i;
    }
    EXPECT_TRUE(lb_text_at("Input Select: Composite", 280, 1, 0xFFFF, 0));
}

// One source says whether a signal arrives: the decoder's lock bits and its
// DSP's lock status agree; the decoder locks only while the TV output is as
// the loopback leaves it and its DSP has a video standard; the board's
// tv_signal forces both answers whatever the loop holds.
TEST_F(LoopbackRun, TheLockAndTheDspFollowTheLoop) {
    struct Case {
        const char* name;
        std::string machine;
        bool svideo;
        bool locked;
        u32 modulator = TV_OUT_LOOPBACK, tv_rgb = 0;
        bool standard = true;
    } cases[] = {
        {"composite cabled", "board1.tv_cables = decoder2\n", false, true},
        {"composite pulled", "board1.tv_cables = decoder2\nfault = tv_unplugged composite\n", false, false},
        {"S-video beside it", "board1.tv_cables = decoder2\nfault = tv_unplugged composite\n", true, true},
        {"no cable", "", false, false},
        {"forced on", "board1.tv_signal = yes\n", false, true},
        {"forced off", "board1.tv_cables = decoder2\nboard1.tv_signal = no\n", false, false},
        {"modulator in another mode", "board1.tv_cables = decoder2\n", false, false, 0x3FFFFFFF},
        {"modulator mode 4 among other bits", "board1.tv_cables = decoder2\n", true, true, 0x4ABCDEF1},
        {"TV_RGB_CNTL bit 1 set", "board1.tv_cables = decoder2\n", false, false, TV_OUT_LOOPBACK, 0x2},
        {"TV_RGB_CNTL's other bits", "board1.tv_cables = decoder2\n", false, true, TV_OUT_LOOPBACK, 0xFFFFFFFD},
        {"no video standard", "board1.tv_cables = decoder2\n", false, false, TV_OUT_LOOPBACK, 0, false},
        {"forced on, nothing set up", "board1.tv_signal = yes\n", false, true, 0, 0x2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(DECODER2_FIRMWARE + c.machine, 6);
        ASSERT_EQ(init_and_probe_decoder(), 1);
        set_up_k2_loop(c.modulator, c.tv_rgb, c.standard);
        // The input as the test selects it.
        decoder_bus_write(RegisterDatabase.ADC_CNTL0.offset, c.svideo ? 0x14 : 0x32);
        decoder_bus_write(RegisterDatabase.STANDARD_SELECT.offset, c.svideo ? 0x4 : 0);
        EXPECT_EQ(wait_decoder_lock(), c.locked ? 1 : 0);
        ASSERT_TRUE(static_cast<sim::Decoder2&>(*board().blocks().vip.devices[0]).dsp().running());
        u32 answer = 0;
        ASSERT_EQ(dsphc_send(0x4D, 0, &answer), 1);
        EXPECT_EQ(answer >> 8 != 0, c.locked) << std::hex << answer;
        sim::shutdown();
    }
}

// With the lock forced, the captured fields still carry the bars only while
// the TV output is as the loopback leaves it and the DSP has a standard;
// otherwise they are black and no bar is found.
TEST_F(LoopbackRun, TheDecoderPassesThePictureOnlyWhileItDecodes) {
    struct Case {
        const char* name;
        u32 modulator, tv_rgb;
        bool standard;
        i16 result;
    } cases[] = {
        {"set up", TV_OUT_LOOPBACK, 0, true, LOOPBACK_PASS},
        {"modulator in mode 0", 0, 0, true, LOOPBACK_PIXEL_FAILURES},
        {"TV_RGB_CNTL bit 1 set", TV_OUT_LOOPBACK, 0x2, true, LOOPBACK_PIXEL_FAILURES},
        {"no video standard", TV_OUT_LOOPBACK, 0, false, LOOPBACK_PIXEL_FAILURES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(std::string(DECODER2_FIRMWARE) + "board1.tv_cables = decoder2\nboard1.tv_signal = yes\n", 6);
        ASSERT_EQ(init_and_probe_decoder(), 1);
        k2_test_setup(&test_, 0);
        set_up_k2_loop(c.modulator, c.tv_rgb, c.standard);
        testing::internal::CaptureStdout();
        EXPECT_EQ(run_k2_loopback(&test_, LOOPBACK_COMPOSITE_K2), c.result);
        testing::internal::GetCapturedStdout();
        EXPECT_GT(board().blocks().tv_loop.fields, 0u) << "fields were captured";
        sim::shutdown();
    }
}

// The capture board's path: the board is programmed and captures, the
// adapter under test draws the bars and the report and is current again
// when the test returns; its own capture port is left alone.
TEST_F(LoopbackRun, TheCaptureBoardCapturesAndTheAdapterUnderTestReports) {
    open("boards = 2\nboard2.device = QE\nboard2.class = multimedia\nboard2.vip0 = decoder1\nboard2.rom = none\n"
         "board1.tv_cables = capture\n",
         2);
    ASSERT_EQ(orv_test_setup(&test_, 0), 1);
    testing::internal::CaptureStdout();
    const i16 status = loopback_test_orv(&test_, LOOPBACK_COMPOSITE_K1);
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(status, MR_PASSED) << printed;
    EXPECT_EQ(QRL_cfgptr, &qrl_cfg);
    EXPECT_EQ(reg(qrl_reg::CAP0_BUF0_OFFSET, 1), loopback_field_offset(&snapshot_));
    EXPECT_EQ(reg(qrl_reg::CAP0_BUF0_OFFSET, 0), 0u);
    EXPECT_GT(board(1).blocks().tv_loop.fields, 0u);
    const FONT_DESC* f = font_8x14();
    const u32 white = QRL_get_color(15);
    EXPECT_TRUE(text_at(snapshot_.fb_pointer, 3, 800, "Target levels [Input 2] [Comb 0]", 300, 6, f->bitmap,
                        f->offsets, f->height, {u8(white), u8(white >> 8), u8(white >> 16)}, {0, 0, 0}));
}

}  // namespace
