// The second-generation path: the decoder's input chosen and its lock
// awaited, the capture engine set up behind the displayed frame, the
// bar-edge search by transitions along a captured line, the level
// comparison with its report drawn in the 8 x 8 font, and the test body,
// which puts the TV output and decoder registers it changes back.
//
// Video memory is addressed here by its physical addresses (the aperture
// base, the capture offsets); each goes through the snapshot's aperture
// mapping before it is read or written.
#include <cstdio>
#include <cstring>

#include "decoder_regs/register_database.h"
#include "display/overlay.h"
#include "platform/platform.h"
#include "qrl/clock.h"
#include "qrl/draw.h"
#include "qrl/pixel.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"
#include "shell/hooks.h"
#include "shell/prompt.h"
#include "shell/errors.h"
#include "shell/runner.h"
#include "videoin/capture_port.h"
#include "videoin/decoder.h"
#include "videoin/video_standard.h"
#include "zellb/decoder_bus.h"
#include "zellb/lb_text.h"
#include "zellb/loopback.h"
#include "zellb/zellb.h"

using namespace qrl_reg;

namespace {
// One captured field is 240 lines of 720 pixels at 2 bytes each, 345600 bytes; setup_k2_capture
// places its buffers in multiples of this.
constexpr u32 K2_FIELD_BYTES = 720 * 240 * 2;
constexpr u32 K2_CAPTURE_PITCH = 1440;
constexpr u16 FIRST_LINE_K2 = 11;
// The second-generation decoder's capture format in CAP0_CONFIG bits 11..0,
// and the whole register as the capture starts.
constexpr u32 CONFIG_K2_FORMAT = qrl_field::CAP0_CONFIG_BIT_0.mask() | qrl_field::CAP0_CONFIG_BIT_1.mask();
constexpr u32 CONFIG_K2 = CONFIG_K2_FORMAT | qrl_field::CAP0_CONFIG_BITS_4_5.place(1) |
                          qrl_field::CAP0_CONFIG_BITS_7_8.place(1) | qrl_field::CAP0_CONFIG_BITS_23_24.place(1) |
                          qrl_field::CAP0_CONFIG_BIT_26.mask();
constexpr u32 CAPTURE_ON = qrl_field::CAP0_TRIG_CNTL_ENABLE.mask();
// 0x5A0 is 1440, the same byte pitch as K2_CAPTURE_PITCH. The engine writes lines at this pitch
// and the measurement steps by the other constant, so the two have to change together.
constexpr u32 PITCH_K2 = 0x5A0;
// The TV output's modulator set-up for the loopback: bits 31..28 := 4.
constexpr u32 MODULATOR_K2 = 4;
constexpr int LOCK_READS = 50;
constexpr u32 SETTLE_MS = 500, CAPTURE_SETTLE_MS = 200, TRIGGER_MS = 200, START_MS = 3;
constexpr u32 EDGE_WAIT_MS = 800, COMPARE_WAIT_MS = 1000;
constexpr int SAMPLES_PER_LINE = 25;
constexpr u32 K2_MIN_SAMPLES = 5;
constexpr u32 LUMA_MARK = 0x22, HUE_MARK = 0x66;
// Two thresholds give hysteresis: a difference has to pass 20 to open a transition and fall below
// 10 to close it, so noise between the two neither starts nor ends one.
constexpr int TRANSITION_START = 20, TRANSITION_END = 10;
constexpr u32 WHITE16 = 0xFFFF, FAIL_COLOUR = 0xFF, PASS_BACKGROUND = 2;
// The no-signal banner is centred on an 800-pixel line.
constexpr i32 BANNER_PITCH = 800, BANNER_Y = 264;
constexpr int BANNER_FORMAT = 5;
constexpr const char* NO_SIGNAL = ">>> NO INPUT SIGNAL DETECTED <<<";

// The decoder's input fields, named once in the register database.
const RegisterField& y_input_sel() { return RegisterDatabase.ADC_CNTL0.Y_INPUT_SEL; }
const RegisterField& c_input_sel() { return RegisterDatabase.ADC_CNTL0.C_INPUT_SEL; }
const RegisterField& yc_mode() { return RegisterDatabase.STANDARD_SELECT.YC_MODE; }

// Read-modify-write over the decoder bus. The field's mask is unshifted, so both the mask and the
// value are moved up by lsb, and value bits wider than the field are dropped instead of spilling
// into its neighbours.
void set_decoder_field(u32 reg, const RegisterField& f, u32 value) {
    u32 v = 0;
    decoder_bus_read(static_cast<u16>(reg), &v);
    v = (v & ~(f.mask() << f.lsb)) | ((value & f.mask()) << f.lsb);
    decoder_bus_write(static_cast<u16>(reg), v);
}

// The linear address of a physical address in the snapshot's memory
// aperture.
u32 aperture_address(const QRL_CFG* cfg, u32 physical) { return cfg->mem_mapping + (physical - cfg->mem_aper_base); }

// The frame buffer the report is drawn into: the aperture's base.
u32 report_base(const QRL_CFG* cfg) { return aperture_address(cfg, cfg->mem_aper_base); }

// Two neighbouring pixels share four bytes, and the byte at offset 1 is not read. The address has
// to be the start of such a group, an even pixel of the line, or luma and chroma bytes would be
// taken for each other.
YCbCr k2_sample(u32 pair_at) { return {plat_peek8(pair_at + 3), plat_peek8(pair_at), plat_peek8(pair_at + 2)}; }

// The captured field the measurement reads: buffer 0's.
u32 captured_field(const QRL_CFG* cfg) { return aperture_address(cfg, QRL_regr32(CAP0_BUF0_OFFSET)); }

// The buffer holds a single field of 240 lines, so the line parameters are halved before they
// index it; an odd value loses its half, 101 giving 50.
i32 first_line() { return loopback_params.k2_first_line / 2; }
i32 line_count() { return loopback_params.k2_line_count / 2; }

void report(const QRL_CFG* cfg, const char* text, i32 x, i32 y, u32 fg = WHITE16, u32 bg = 0) {
    lb_draw_text(report_base(cfg), cfg->depth, text, x, y, cfg->xres, lb_font_8x8(), fg, bg);
}

// The larger value is the minuend, so the result is the absolute distance and fits in a u8 without
// wrapping.
u8 difference(u8 a, u8 b) { return static_cast<u8>(a > b ? a - b : b - a); }
}  // namespace

// ---------------------------------------------------------------------------
i16 wait_decoder_lock() {
    // Both status bits have to be set in the same read. The reads follow each other without a
    // delay, so the time to lock comes from the SETTLE_MS wait in the callers. Returns 1 on lock
    // and 0 after 50 reads without it.
    const RegisterField& locked = RegisterDatabase.HS_PULSE_WIDTH.HS_GENLOCKED;
    const RegisterField& in_window = RegisterDatabase.HS_PULSE_WIDTH.HS_SYNC_IN_WIN;
    for (int i = 0; i < LOCK_READS; ++i) {
        // Cleared on each pass so that a read which leaves it untouched counts as no lock, not as
        // the previous value.
        u32 v = 0;
        decoder_bus_read(static_cast<u16>(RegisterDatabase.HS_PULSE_WIDTH.offset), &v);
        if ((v >> locked.lsb & locked.mask()) != 0 && (v >> in_window.lsb & in_window.mask()) != 0) return 1;
    }
    return 0;
}

// Resets the engine, then builds its configuration field by field before the clock is turned on.
// setup_k2_capture later overwrites CAP0_CONFIG as a whole with CONFIG_K2, so a format change has
// to be made there too.
void setup_capture_engine() {
    cap0_reset();
    cap0_set_cfg29(0);
    QRL_regw32(CAP0_CONFIG, QRL_regr32(CAP0_CONFIG) & ~CAP0_CONFIG_BITS_8_15);
    QRL_regw32(CAP0_CONFIG, (QRL_regr32(CAP0_CONFIG) & ~CAP0_CONFIG_LOW) | CONFIG_K2_FORMAT);
    cap0_set_cfg23_24(qrl_field::CAP0_CONFIG_BITS_23_24.place(1));
    cap0_set_cfg19_20(0);
    cap0_set_cfg21_22(0);
    cap0_set_cfg26(qrl_field::CAP0_CONFIG_BIT_26.mask());
    cap0_clock_on();
    QRL_regw32(VID_BUFFER_CONTROL, QRL_regr32(VID_BUFFER_CONTROL) | VID_BUFFER_CAPTURE_BITS);
}

// The address of the line after the surface, brought to a multiple of 1024. Adding 0.6 before
// truncation rounds up from a remainder of 410 and down below it: 960000 / 1024 is 937.5, which
// becomes 938 and gives 960512.
u32 k2_capture_base() {
    const u32 p = QRL_pixel_address(0, QRL_cfgptr->surface_height);
    return static_cast<u32>(static_cast<double>(p) / 1024 + 0.6) * 1024;
}

void setup_k2_capture(TEST* t, const QRL_CFG*) {
    setup_capture_engine();
    const u32 k = k2_capture_base();
    cap0_set_window(0, FIRST_LINE_K2, 720, 240);
    // The four fields lie in slots 4 to 7 after k, each buffer's even field right after its first
    // one: buffer 0 at 4 and 5, buffer 1 at 6 and 7. Video memory is therefore used up to 8 *
    // 345600 = 2764800 bytes past k. Adding OV0_BASE_ADDR makes these physical addresses, which
    // captured_field later maps back into the aperture.
    cap0_set_buf0(QRL_regr32(OV0_BASE_ADDR) + k + 4 * K2_FIELD_BYTES, K2_CAPTURE_PITCH);
    cap0_set_buf1(QRL_regr32(OV0_BASE_ADDR) + k + 6 * K2_FIELD_BYTES, K2_CAPTURE_PITCH);
    cap0_set_buf0_even(QRL_regr32(OV0_BASE_ADDR) + k + 5 * K2_FIELD_BYTES);
    cap0_set_buf1_even(QRL_regr32(OV0_BASE_ADDR) + k + 7 * K2_FIELD_BYTES);
    QRL_regw32(CAP0_CONFIG, CONFIG_K2);
    QRL_regw32(CAP0_TRIG_CNTL, CAPTURE_ON);
    delay_ms(START_MS);
    QRL_regw32(CAP0_BUF_PITCH, PITCH_K2);
    overlay_request(t, OVERLAY_FORMAT_K2, loopback_params.capture_width, loopback_params.capture_height, k);
    // The trigger is left off here; run_k2_loopback turns it on again for the field that is
    // compared.
    QRL_regw32(CAP0_TRIG_CNTL, 0);
    if (static_cast<ZellbOptions*>(t->options)->overlay != 1) return;
    // With the overlay option set, the overlay's base registers from buffer 0 to buffer 5 all get
    // capture buffer 0, so whichever one is shown, the picture is the field that is measured and
    // marked.
    const u32 buffer0 = QRL_regr32(CAP0_BUF0_OFFSET);
    for (u32 reg = OV0_VID_BUF0_BASE_ADRS; reg <= OV0_VID_BUF5_BASE_ADRS; reg += 4) QRL_regw32(reg, buffer0);
}

// ---------------------------------------------------------------------------
int scan_transitions_k2(u32 line_at, i32 xres, i32 edges[EDGE_COUNT]) {
    // Compares each pixel pair with the one 8 pixels to its right. A transition opens when one
    // component differs by more than 20 and closes when all three differ by less than 10. For a
    // sharp change at pixel 90 it opens at c = 82 and closes at c = 90, storing 94, a little
    // inside the new bar. One still open at the end of the line is not counted.
    int n = 0;
    bool in_transition = false;
    for (i32 c = 0; c < xres; c += 2) {
        const YCbCr a = k2_sample(line_at + 2 * static_cast<u32>(c));
        const YCbCr b = k2_sample(line_at + 2 * static_cast<u32>(c + 8));
        const u8 dy = difference(a.Y, b.Y), dcb = difference(a.Cb, b.Cb), dcr = difference(a.Cr, b.Cr);
        if (!in_transition) {
            in_transition = dy > TRANSITION_START || dcb > TRANSITION_START || dcr > TRANSITION_START;
        } else if (dy < TRANSITION_END && dcb < TRANSITION_END && dcr < TRANSITION_END) {
            in_transition = false;
            if (n < EDGE_COUNT) {  // transitions after the tenth are ignored
                // Keeps the rightmost position over the scanned lines, so the caller must start
                // the array at 0. The stored value is already c + 4, so after 94 a line closing at
                // 92 or 94 changes nothing, while 96 moves the edge to 100.
                if (edges[n] < c) edges[n] = c + 4;
                ++n;
            }
        }
    }
    return n;
}

// Runs the transition scan over the measured lines of buffer 0, all into the same array, so the
// edges end up as the rightmost found. An edge that no line shows keeps the caller's 0.
void find_bar_edges_k2(TEST* t, i32, i32 edges[EDGE_COUNT]) {
    QRL_delay_ms(EDGE_WAIT_MS);
    const u32 field = captured_field(t->cfg);
    for (i32 line = first_line(); line < first_line() + line_count(); ++line)
        scan_transitions_k2(field + K2_CAPTURE_PITCH * static_cast<u32>(line), t->cfg->xres, edges);
}

namespace {
// The samples of one field against the expected levels; saturation is not
// judged.  A failing pair is marked (0x66 hue, else 0x22 luma), a passing
// one cleared.
void compare_field_k2(u32 field_at, const BarLevel expected[BAR_COUNT], const i32 edges[EDGE_COUNT],
                      BarCount bars[BAR_COUNT]) {
    std::memset(bars, 0, sizeof(BarCount) * BAR_COUNT);
    const i32 margin = loopback_params.edge_margin;
    for (i32 line = first_line(); line < first_line() + line_count(); ++line) {
        const u32 line_at = field_at + K2_CAPTURE_PITCH * static_cast<u32>(line);
        for (int i = 0; i < BAR_COUNT; ++i)
            for (i32 k = 0; k < SAMPLES_PER_LINE; ++k) {
                // Sampling starts edge_margin pixels past the bar's left edge and takes 25 pairs,
                // spanning 50 pixels. The margin has to be even to stay on the pair boundaries
                // k2_sample needs.
                const u32 at = line_at + 2 * static_cast<u32>(edges[i] + margin + 2 * k);
                BarLevel v{};
                ycbcr_to_lsh(k2_sample(at), &v);
                const u8 bits = tally_sample(bars[i], v, expected[i], LUMA_FAIL | HUE_FAIL);
                // The mark replaces the four captured bytes just judged, so a field can be
                // compared once per capture. When both hue and luma fail, the hue mark wins.
                plat_poke32(at, bits & HUE_FAIL ? HUE_MARK : bits & LUMA_FAIL ? LUMA_MARK : 0);
            }
    }
}

// The report of one bar; true when it failed.
bool report_bar(const QRL_CFG* cfg, int i, const BarLevel& expected, const BarCount& b) {
    const i32 xres = cfg->xres;
    report(cfg, "Target levels", xres / 2 - 100, 10);
    report(cfg, "Actual levels", xres / 2 - 70, 60);
    report(cfg, "Pixel failures", xres / 2 - 70, 110);
    const i32 x = (xres / BAR_COUNT) * i + 4;
    char text[64];
    // Both helpers format into the same text buffer, which works because each string is drawn
    // before the next one is formatted.
    const auto level = [&](i32 y, const char* format, double value) {
        std::snprintf(text, sizeof text, format, value);
        report(cfg, text, x, y);
    };
    const auto count = [&](i32 y, const char* format, u32 value) {
        std::snprintf(text, sizeof text, format, static_cast<int>(value));
        report(cfg, text, x, y);
    };
    level(20, "L: %4.1f ", expected.L);
    level(30, "S: %4.1f ", expected.S);
    level(40, "C: %4.1f ", expected.H);
    level(70, "L: %4.1f ", luma_mean(b));
    level(80, "S: %4.1f ", bar_mean(b.sum_s, b.count));
    level(90, "C: %4.1f ", bar_mean(b.sum_h, b.count));
    count(120, "L: %4d ", b.fail_l);
    // Saturation is left out of the failure mask in compare_field_k2, so its failure count is a
    // fixed 0 and its pass rate below follows from that.
    count(130, "S: %4d ", 0);
    count(140, "C: %4d ", b.fail_h);
    // The share of samples that passed: 20 failures in 500 samples give 96.00. A zero count yields
    // 100 to avoid dividing by it.
    const auto percent = [&](u32 failures) { return b.count == 0 ? 100.0 : 100.0 - 100.0 * failures / b.count; };
    level(160, "L%%: %3.2f ", percent(b.fail_l));
    level(170, "S%%: %3.2f ", percent(0));
    level(180, "C%%: %3.2f ", percent(b.fail_h));
    const bool failed = bar_fails(b.failing, b.count);
    const i32 verdict_x = (xres / BAR_COUNT) * i + 25;
    if (failed)
        report(cfg, "FAIL", verdict_x, 200, FAIL_COLOUR, 0);
    else
        report(cfg, "PASS", verdict_x, 200, WHITE16, PASS_BACKGROUND);
    std::snprintf(text, sizeof text, "%5d", static_cast<int>(b.failing));
    report(cfg, text, verdict_x, 210, WHITE16, PASS_BACKGROUND);
    return failed;
}
}  // namespace

i16 compare_bar_levels_k2(TEST* t, const BarLevel expected[BAR_COUNT], const i32 edges[EDGE_COUNT]) {
    // Measures the field in buffer 0 and draws one report column per bar. If a bar has fewer than
    // 5 counted samples, the comparison fails before anything is drawn.
    QRL_delay_ms(COMPARE_WAIT_MS);
    BarCount bars[BAR_COUNT];
    compare_field_k2(captured_field(t->cfg), expected, edges, bars);
    for (const BarCount& b : bars)
        if (b.count < K2_MIN_SAMPLES) return LOOPBACK_PIXEL_FAILURES;
    bool failed = false;
    // report_bar stands before the || so that it is called for each bar; the other way round, the
    // first failure would stop the remaining columns from being drawn.
    for (int i = 0; i < BAR_COUNT; ++i) failed = report_bar(t->cfg, i, expected[i], bars[i]) || failed;
    return failed ? LOOPBACK_PIXEL_FAILURES : LOOPBACK_PASS;
}

// ---------------------------------------------------------------------------
namespace {
// The decoder's input registers, by their offsets in the register database.
const u32 INPUT_REG = RegisterDatabase.ADC_CNTL0.offset;
const u32 YC_REG = RegisterDatabase.STANDARD_SELECT.offset;

// The composite input; returns the lock.
i16 select_composite() {
    // The fields are written one at a time, and the settling wait comes after the last of them,
    // because wait_decoder_lock polls without pausing.
    set_decoder_field(INPUT_REG, y_input_sel(), 2);
    set_decoder_field(INPUT_REG, c_input_sel(), 3);
    set_decoder_field(YC_REG, yc_mode(), 0);
    delay_ms(SETTLE_MS);
    return wait_decoder_lock();
}

// The S-video (Y/C) input; returns the lock.
i16 select_svideo() {
    set_decoder_field(INPUT_REG, y_input_sel(), 4);
    set_decoder_field(INPUT_REG, c_input_sel(), 2);
    set_decoder_field(YC_REG, yc_mode(), 1);
    // C_INPUT_SEL is written twice: 2 before YC_MODE is switched to 1, and 1 after it, which is
    // the value that stays.
    set_decoder_field(INPUT_REG, c_input_sel(), 1);
    delay_ms(SETTLE_MS);
    return wait_decoder_lock();
}

void draw_bars_and_expected(TEST* t, BarLevel expected[BAR_COUNT]) {
    const QRL_CFG* cfg = t->cfg;
    // Clears 6 bytes per pixel whatever the depth, 2880000 bytes at 800 x 600. That runs past the
    // displayed frame and can reach the capture buffers, so it has to happen before
    // setup_k2_capture.
    const u32 bytes = 2u * static_cast<u32>(cfg->xres) * static_cast<u32>(cfg->yres) * 3;
    std::memset(plat_lin(report_base(cfg)), 0, bytes);
    draw_color_bars(t, 0, 0, cfg->xres, cfg->yres);
    YCbCr yuv[BAR_COUNT];
    expected_bar_levels(t, yuv, expected);
}
}  // namespace

// Draws the bars, picks an input that locks, finds the bar edges on one capture and compares the
// levels on a second. LOOPBACK_EITHER_K2 tries composite first and goes to S-video when that gives
// no lock.
i16 run_k2_loopback(TEST* t, u8 input) {
    i32 edges[EDGE_COUNT] = {};
    BarLevel expected[BAR_COUNT];
    draw_bars_and_expected(t, expected);
    i16 lock = 0;
    const char* label = "Input Select: Composite";
    if (input == LOOPBACK_COMPOSITE_K2 || input == LOOPBACK_EITHER_K2) lock = select_composite();
    if (input == LOOPBACK_SVIDEO_K2 || (input == LOOPBACK_EITHER_K2 && lock == 0)) {
        lock = select_svideo();
        label = "Input Select: YC";
    }
    if (lock == 0) {
        // The banner has 32 characters of 8 pixels, 256 in all, so x is (800 - 256) / 2 = 272.
        const i32 x = (BANNER_PITCH - 8 * static_cast<i32>(std::strlen(NO_SIGNAL))) / 2;
        lb_draw_text(report_base(t->cfg), BANNER_FORMAT, NO_SIGNAL, x, BANNER_Y, BANNER_PITCH, lb_font_8x8(), WHITE16,
                     0);
        shell_subtest_prompt(t);
        // No lock returns the same code as bad pixels, so loopback_test_k2 reports both in the
        // same way.
        return LOOPBACK_PIXEL_FAILURES;
    }
    setup_k2_capture(t, t->cfg);
    delay_ms(CAPTURE_SETTLE_MS);
    constexpr u32 ON_BITS = qrl_field::OV0_SCALE_CNTL_ON.mask() | qrl_field::OV0_SCALE_CNTL_RESET.mask();
    // Switches off the overlay that setup_k2_capture requested. loopback_test_k2 enables it again
    // at the end if the overlay option is 1.
    QRL_regw32(OV0_SCALE_CNTL, QRL_regr32(OV0_SCALE_CNTL) & ~ON_BITS);
    report(t->cfg, label, t->cfg->xres / 2 - 120, 1);
    find_bar_edges_k2(t, 720, edges);
    // Captures anew for 200 ms and stops before the comparison, which writes its marks into the
    // same buffer; a running capture would overwrite them and change the samples while they are
    // read.
    QRL_regw32(CAP0_TRIG_CNTL, CAPTURE_ON);
    QRL_delay_ms(TRIGGER_MS);
    QRL_regw32(CAP0_TRIG_CNTL, 0);
    const i16 result = compare_bar_levels_k2(t, expected, edges);
    shell_subtest_prompt(t);
    QRL_regw32(CAP0_TRIG_CNTL, 0);
    return result;
}

namespace {
// The adapter's TV output and the decoder's input registers that the test
// changes, put back at its end.
struct SavedK2Registers {
    u32 linear_gain, modulator, tv_rgb, adc, standard;
    // Must run before tv_output_for_loopback and the input selection, as whole registers are kept
    // and written back by restore.
    void save() {
        linear_gain = QRL_regr32(TV_LINEAR_GAIN_SETTINGS);
        modulator = QRL_regr32(TV_MODULATOR_CNTL1);
        tv_rgb = QRL_regr32(TV_RGB_CNTL);
        decoder_bus_read(static_cast<u16>(INPUT_REG), &adc);
        decoder_bus_read(static_cast<u16>(YC_REG), &standard);
    }
    void restore() const {
        decoder_bus_write(static_cast<u16>(INPUT_REG), adc);
        decoder_bus_write(static_cast<u16>(YC_REG), standard);
        QRL_regw32(TV_LINEAR_GAIN_SETTINGS, linear_gain);
        QRL_regw32(TV_MODULATOR_CNTL1, modulator);
        QRL_regw32(TV_RGB_CNTL, tv_rgb);
    }
};

void tv_output_for_loopback() {
    // Replaces the top four bits and keeps the rest, so 0x12345678 would become 0x42345678.
    QRL_regw32(TV_MODULATOR_CNTL1, qrl_field::TV_MODULATOR_CNTL1_BITS_28_31.put(QRL_regr32(TV_MODULATOR_CNTL1), MODULATOR_K2));
    QRL_regw32(TV_RGB_CNTL, QRL_regr32(TV_RGB_CNTL) & ~qrl_field::TV_RGB_CNTL_BIT_1.mask());
    QRL_regw32(OV0_KEY_CNTL, 0);
}

// The decoder set up for the video BIOS's standard (the option is not
// asked).
void setup_decoder_standard() {
    // Code 0 selects NTSC; any other code is treated as PAL.
    if (query_tv_standard_code(1) == 0)
        decoder_setup_ntsc();
    else
        decoder_setup_pal();
}
}  // namespace

i16 loopback_test_k2(TEST* t, u8 input) {
    setup_decoder_standard();
    i16 saved_status = 0, error_flag = 0, status = 0, abort_request = 0;
    shell_test_begin(&saved_status, &error_flag, &status, &abort_request, t);
    SavedK2Registers saved{};
    // The decoder has already been set up for its standard at this point, so restore brings its
    // input registers back to that set-up and not to what they held before the test.
    saved.save();
    tv_output_for_loopback();
    fb_fill_rect(0, 0, t->cfg->xres, t->cfg->yres, 0, t->cfg);
    if (run_k2_loopback(t, input) == LOOPBACK_PIXEL_FAILURES)
        shell_report_test_error(&error_flag, &status, saved_status, t, 0, 0,
                                input == LOOPBACK_COMPOSITE_K2 ? "Fail : Composite video Loopback"
                                                               : "Fail : S-video Loopback");
    if (static_cast<ZellbOptions*>(t->options)->overlay == 1) {
        // Shows the captured field, with the marks the comparison left in it, until a key is
        // pressed.
        ovl_enable();
        plat_getch();
    }
    saved.restore();
    // The key control is not among the saved registers; it is set to 0 here as it was before the
    // run.
    QRL_regw32(OV0_KEY_CNTL, 0);
    hide_capture_overlay(t);
    ovl_disable();
    cap0_disable();
    shell_test_end(saved_status, abort_request, &status, t);
    return status;
}
