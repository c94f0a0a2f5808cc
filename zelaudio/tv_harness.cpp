// The TV picture harness of the audio-path tests.
#include "zelaudio/tv_harness.h"

#include <cmath>

#include "debugger/dbw.h"
#include "display/hwcursor.h"
#include "display/overlay.h"
#include "videoin/board_devices.h"
#include "videoin/capture_port.h"
#include "videoin/decoder.h"
#include "videoin/i2c_bus.h"
#include "videoin/k1.h"
#include "videoin/k1_standards.h"
#include "videoin/tuner.h"
#include "videoin/video_standard.h"
#include "videoin/vip.h"
#include "platform/platform.h"
#include "qrl/cfg.h"
#include "qrl/draw.h"
#include "qrl/pixel.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"
#include "shell/runner.h"
#include "inc/zel_product.h"
#include "zelaudio/zelaudio.h"

namespace {
// Shows live video on the screen: a tuner or line input feeds the decoder, the capture port stores
// its picture in frame-buffer memory, and the overlay scales that memory over the display.
// tv_test_setup picks class, band and channel from the board's tuner type, tunes, then starts
// overlay and capture on one common offset. tv_picture_loop changes the picture key by key. The
// set-up, the loop and the channel steps share tv_test_state, and a class must be set there before
// a step can tune, because get_range refuses class 0.
constexpr TvTestState LOAD_STATE = {0, 0, 0, 0, 2};

// tv_picture_loop saves these on entry and writes them back on ESC, so a change made while it runs
// does not outlast it.
constexpr u32 SCALER_REGS[] = {decoder_register_offset("H_SCALER_CONTROL"),
                               decoder_register_offset("V_SCALER_CONTROL"),
                               decoder_register_offset("SCALER_OUT_WINDOW")};

constexpr u16 TV_STANDARD_QUERY = 0xA014;
constexpr u16 TV_STANDARD_PAL = 2;
constexpr u8 BAND_NONE = 2;
constexpr u8 NO_TUNER = 0;
constexpr u8 PAL_CAPTURE_TUNER = 16;
constexpr u8 GENERIC_TUNER = 14;  // what types 19 to 23 tune as
constexpr u8 MSP_AUDIO_CHIP = 8;
constexpr u8 CLASS_NTSC = 17, CLASS_NTSC_JAPAN = 18, CLASS_PAL = 33, CLASS_PAL_PLAN = 36, CLASS_SECAM = 49;
constexpr u16 CHANNEL_PLANS = 5, PLAN_SKIPPED_IN_36 = 4;
constexpr int K1_INPUT_START = 2;
constexpr u32 K1_INIT_A_VALUE = 0x82, K1_INIT_B_VALUE = 0x10;

// First-generation decoder bring-up registers, by index.
constexpr u16 K1_INIT_A = 0x122, K1_INIT_B = 0x124;

// The overlay: format 12 with its colour space, gamma 0, key control
// (0, 0, 2).
constexpr u16 OVERLAY_FORMAT = 12;
constexpr u8 OVERLAY_COLOR_SPACE = 1;

// The capture port's configuration bits that the capture turns on last:
// bits 0, 4 and 7.
constexpr u32 CFG_ENABLE = qrl_field::CAP0_CONFIG_BIT_0.mask() | qrl_field::CAP0_CONFIG_BITS_4_5.place(1) |
                           qrl_field::CAP0_CONFIG_BITS_7_8.place(1);

// The picture loop's keys and pause.
constexpr i32 KEY_ESC = 27, KEY_TAB = 9;
// The interval starts at 100 ms and moves in steps of 10 between 0 and 500.
constexpr u32 PAUSE_START_MS = 100, PAUSE_STEP_MS = 10, PAUSE_MAX_MS = 500;
constexpr u32 DEBUGGER_COLOR_FLAG = 0x80000000u;

// 'S' with tuner type 14: first-generation standard and its registers by
// index 0x186, 0x187, 0x180, 0x181, 0x182, and the class.
struct K1StandardRow {
    u8 standard;
    u32 r186, r187, r180, r181, r182;
    u8 tuner_class;
};
// next_standard advances its index before using it, so the first 'S' takes row 1 (class 33) and
// row 0 (class 36) comes on the fifth press. Rows of one standard share their register values and
// differ only in the class, which selects the channel table. The index runs to CHANNEL_PLANS - 1,
// so the table needs that many rows.
constexpr K1StandardRow GENERIC_STANDARDS[] = {
    {6, 0x2C009A, 0xF002D0, 0x12549, 0xB6B6, 0x29052, 36}, {6, 0x2C009A, 0xF002D0, 0x12549, 0xB6B6, 0x29052, 33},
    {8, 0x2C0095, 0xF002D0, 0x14BBB, 0xB6B6, 0x29052, 49}, {8, 0x2C0095, 0xF002D0, 0x14BBB, 0xB6B6, 0x29052, 51},
    {8, 0x2C0095, 0xF002D0, 0x14BBB, 0xB6B6, 0x29052, 52},
};
// Same order as the values array in next_standard; the two are walked with one index.
constexpr u16 K1_STD_REGS[] = {0x186, 0x187, 0x180, 0x181, 0x182};

// The video inputs of 'V': decoder input and board audio input.
struct InputRow {
    u8 decoder, audio;
};
// 'V' steps before it selects: from input 0 the first press gives row 1, and from input 1, the
// start without a tuner, it gives row 2.
constexpr InputRow INPUTS[] = {{0, 1}, {2, 2}, {6, 3}};

// The class, band, channel and height of the set-up by tuner type; -1
// leaves the field as it was.
struct TunerSetup {
    u32 types;
    int tuner_class, band, channel;
    u8 becomes;  // 0: the type stays
};
// The type sets do not overlap, so the order of the rows does not matter. Only the band can be
// left alone; class and channel are written for each match.
constexpr TunerSetup SETUPS[] = {
    {tuner_type_set({1, 15}), CLASS_NTSC, 1, 6, 0},
    {tuner_type_set({2}), CLASS_NTSC_JAPAN, -1, 6, 0},
    {tuner_type_set({3, 5, 9, 11, 13, 14}), CLASS_PAL, -1, 32, 0},
    {tuner_type_set({4, 10}), CLASS_PAL_PLAN, -1, 32, 0},
    {tuner_type_set({6, 8, 12, 18}), CLASS_NTSC, -1, 6, 0},
    {tuner_type_set({7}), CLASS_SECAM, -1, 31, 0},
    {tuner_type_set({16}), CLASS_PAL, 1, 58, 0},
    {tuner_type_set({19}), CLASS_PAL, -1, 32, GENERIC_TUNER},
    {tuner_type_set({20}), CLASS_PAL_PLAN, -1, 32, GENERIC_TUNER},
    {tuner_type_set({21}), CLASS_SECAM, -1, 32, GENERIC_TUNER},
    {tuner_type_set({22}), 51, -1, 32, GENERIC_TUNER},
    {tuner_type_set({23}), 52, -1, 32, GENERIC_TUNER},
};
// Tuner types that the board table's re-read must not overwrite.
constexpr u32 KEPT_TYPES = tuner_type_set({6, 19, 20, 21, 22, 23});
// The types for which decoder_check_init programs a video standard itself.
constexpr u32 STANDARD_SETUP_TYPES = tuner_type_set({NO_TUNER, 6});

// The test's options must point to a ZelaudioOptions record; the cast does not check it.
const ZelaudioOptions& tv_options_of(const TEST* t) { return *static_cast<const ZelaudioOptions*>(t->options); }

// Tunes the current channel, again while the tuner does not acknowledge and
// retries remain; the I2C error byte.
int tune(const TEST* t) {
    TvTestState& s = tv_test_state;
    const auto tune_once = [&s] {
        tuner_set_channel(static_cast<u8>(s.tuner_class), static_cast<u8>(s.band), static_cast<u8>(s.channel));
    };
    tune_once();
    // The first attempt is not counted as a retry: cmdretry 3 allows four tunings, and 0 or less
    // just the one.
    for (int retries = tv_options_of(t).cmdretry; board_mm_context.i2c_no_ack != 0 && retries > 0; --retries) tune_once();
    return board_mm_context.i2c_no_ack;
}

// The current class and band's range into tv_channel_range; false without
// a class or a channel table.
bool get_range() {
    const TvTestState& s = tv_test_state;
    // Returns before the look-up, so tv_channel_range keeps what an earlier call left there.
    if (s.tuner_class == 0) return false;  // no class
    return tuner_channel_range(static_cast<u8>(s.tuner_class), static_cast<u8>(s.band), tv_channel_range) == 0;
}

void retune(const TEST* t) {
    // Without a range nothing is sent to the tuner. The channel number is kept as it is when
    // class, band or plan changes, not moved into the new range.
    if (get_range()) tune(t);
}

int step_channel(TEST* t, bool up) {
    if (!get_range()) return 1;
    TvTestState& s = tv_test_state;
    // Wraps at both ends. With a range of 2 to 13, up from 13 gives 2 and down from 2 gives 13.
    // The comparisons are >= and <=, so a channel left above the range by a class change goes to
    // the first one on the way up, and one below it to the last on the way down.
    const u8 first = tv_channel_range[0], last = tv_channel_range[1];
    if (up)
        s.channel = s.channel >= last ? first : static_cast<u16>(s.channel + 1);
    else
        s.channel = s.channel <= first ? last : static_cast<u16>(s.channel - 1);
    return tune(t);
}

bool second_generation(const TEST* t) { return zelaudio_second_generation(&tv_options_of(t)); }

void setup_by_tuner_type(u16* lines) {
    TvTestState& s = tv_test_state;
    // A copy, because a matching row may replace the board's type while the table is searched.
    const u8 type = board_mm_context.tuner_type;
    *lines = type == PAL_CAPTURE_TUNER ? TV_CAPTURE_LINES_PAL : TV_CAPTURE_LINES;
    if (type == NO_TUNER) {
        // Without a tuner the class comes from the video BIOS. A failed query returns 0, which is
        // not PAL, so it ends as NTSC. Band and channel stay untouched.
        s.tuner_class = query_tv_standard() == TV_STANDARD_PAL ? CLASS_PAL : CLASS_NTSC;
        s.input = 1;
        return;
    }
    for (const TunerSetup& row : SETUPS) {
        if (!tuner_type_in(row.types, type)) continue;
        s.tuner_class = static_cast<u16>(row.tuner_class);
        if (row.band >= 0) s.band = static_cast<u16>(row.band);
        s.channel = static_cast<u16>(row.channel);
        // Types 19 to 23 become 14 here, which later makes 'S' use the GENERIC_STANDARDS rows.
        if (row.becomes != 0) board_mm_context.tuner_type = row.becomes;
        return;
    }
    // Class 0 makes get_range fail, so neither the set-up nor the keys tune until a class is set.
    s.tuner_class = 0;  // 17 and above 23
}

// The capture buffers' offset: behind the visible screen, rounded to 1 KB.
u32 capture_offset(const QRL_CFG* cfg) {
    // The address of the first line below the surface. Adding 0.6 before truncating rounds up from
    // a remainder of 0.4 KB: 1000.5 KB becomes 1001 KB, 1000.25 KB becomes 1000 KB.
    const u32 behind = QRL_pixel_address(0, cfg->surface_height);
    return static_cast<u32>(std::trunc(behind / 1024.0 + 0.6)) * 1024;
}

void setup_overlay(const QRL_CFG* cfg, u16 lines, u32 offset) {
    OVERLAY_REQUEST r{};
    // The defaults go in first so that the fields set below override them.
    ovl_set_defaults(&r);
    r.Format = OVERLAY_FORMAT;
    r.ImageWidth = TV_CAPTURE_WIDTH;
    r.ImageHeight = lines;
    r.ClipLeft = 0;
    // Clip and destination edges are inclusive, hence the -1, while the zoom edges are the full
    // extents: a width of 720 clips at 0 to 719 but zooms from 0.0 to 720.0.
    r.ClipRight = TV_CAPTURE_WIDTH - 1;
    r.ClipTop = 0;
    r.ClipBottom = static_cast<u16>(lines - 1);
    r.ZoomLeft = 0.0;
    r.ZoomRight = TV_CAPTURE_WIDTH;
    r.ZoomTop = 0.0;
    r.ZoomBottom = lines;
    r.DstLeft = 0;
    r.DstRight = static_cast<u16>(cfg->xres - 1);
    r.DstTop = 0;
    r.DstBottom = static_cast<u16>(cfg->yres - 1);
    // The same offset that setup_capture adds to the overlay's base register, so the overlay
    // starts at the first captured buffer.
    r.BaseAddress = offset;
    ovl_configure(&r);
    ovl_set_gamma(0);
    ovl_set_color_space(OVERLAY_COLOR_SPACE, OVERLAY_FORMAT);
    ovl_set_graphics_key(0, 0, 0, 0, 0, 0, 0, 0);
    ovl_set_key_control(0, 0, 2);
    // Enabled last, when geometry, colour space and key are in place.
    ovl_enable();
}

void setup_capture(u16 lines, u32 offset) {
    using namespace qrl_reg;
    cap0_reset();
    cap0_set_cfg29(0);
    cap0_set_cfg11(0);
    cap0_set_cfg0_11(0, 0, 0, 1, 2, 0, 0, 0);
    cap0_set_cfg23_24(qrl_field::CAP0_CONFIG_BITS_23_24.place(1));
    cap0_set_cfg19_20(0);
    cap0_set_cfg21_22(0);
    cap0_set_cfg26(qrl_field::CAP0_CONFIG_BIT_26.mask());
    cap0_clock_on();
    // Read, then written back with the capture bits added, so the register's other bits survive.
    QRL_regw32(VID_BUFFER_CONTROL, QRL_regr32(VID_BUFFER_CONTROL) | VID_BUFFER_CAPTURE_BITS);
    cap0_set_window(0, TV_CAPTURE_FIRST_LINE, TV_CAPTURE_WIDTH, lines);
    // Taken relative to the overlay's base register, which must therefore hold the frame buffer's
    // location before this runs; prepare_run writes it when it switches the frame buffer.
    const u32 base = QRL_regr32(OV0_BASE_ADDR) + offset;
    // Two bytes a pixel, matching the pitch of 1440. For 240 lines this is 345600 bytes. The
    // buffers lie in the order buffer 0, buffer 0 even, buffer 1, buffer 1 even, at 0, 345600,
    // 691200 and 1036800 from the base, 1382400 bytes in total; 288 lines need 1658880.
    const u32 buffer = u32(TV_CAPTURE_WIDTH) * lines * 2;
    cap0_set_buf0(base, TV_CAPTURE_PITCH);
    cap0_set_buf1(base + 2 * buffer, TV_CAPTURE_PITCH);
    cap0_set_buf0_even(base + buffer);
    cap0_set_buf1_even(base + 3 * buffer);
    cap0_enable();
    // Added to the value read back so that the fields configured above are kept; setting these
    // bits earlier would turn them on before the window and buffers are known.
    QRL_regw32(CAP0_CONFIG, QRL_regr32(CAP0_CONFIG) | CFG_ENABLE);
}

// 'S' by the board's tuner type.
void next_standard(TEST* t, u16* index) {
    TvTestState& s = tv_test_state;
    *index = static_cast<u16>((*index + 1) % CHANNEL_PLANS);
    // Only types 14 and 6 change the standard. For other types the index still advances and the
    // current channel is tuned again.
    const u8 type = board_mm_context.tuner_type;
    if (type == GENERIC_TUNER) {
        const K1StandardRow& row = GENERIC_STANDARDS[*index];
        k1_set_standard(row.standard);
        const u32 values[] = {row.r186, row.r187, row.r180, row.r181, row.r182};
        for (size_t i = 0; i < std::size(K1_STD_REGS); ++i) k1_write_reg(K1_STD_REGS[i], values[i]);
        s.tuner_class = row.tuner_class;
    } else if (type == 6) {
        const bool msp = board_mm_context.audio_chip_type == MSP_AUDIO_CHIP;
        // With this audio chip, the second standard is taken only when the high byte read is one
        // of three values; otherwise the index falls back to 0 and the first standard is set
        // again.
        if (*index == 1 && msp) {
            u16 v = 0;
            msp_read_reg(MSP_DSP_READ, 0, 0x1F, &v);
            const u8 high = static_cast<u8>(v >> 8);
            if (high != 0x19 && high != 0x2D && high != 0x28) *index = 0;
        }
        // Type 6 has two standards, so its index alternates between 0 and 1 although the shared
        // step counts to 4.
        if (*index == 2) *index = 0;
        if (*index == 0) {
            k1_set_standard(0);
            msp_init();
            s.tuner_class = CLASS_NTSC;
        } else {
            k1_set_standard(1);
            if (msp) {
                msp_write_control(0, 0x80, 0);
                msp_write_control(0, 0, 0);
                msp_write_reg(0x10, 0, 0x30, 0x40, 3);
                msp_write_reg(0x10, 0, 0x20, 0, 0x30);
                msp_write_reg(0x12, 0, 0x0E, 0x48, 2);
                msp_write_reg(0x12, 0, 0x08, 3, 0x20);
                msp_write_reg(0x12, 0, 0x00, 0x6D, 0);
            }
            s.tuner_class = CLASS_NTSC_JAPAN;
        }
    }
    // Comes after the class is set, since the channel range and the tuning both depend on it.
    retune(t);
}

void next_band(TEST* t) {
    TvTestState& s = tv_test_state;
    // Cycles 0, 1, 2 and back to 0; without a tuner the result is overwritten with BAND_NONE and
    // nothing is tuned.
    s.band = static_cast<u16>((s.band + 1) % 3);
    if (board_mm_context.tuner_type != NO_TUNER)
        retune(t);
    else
        s.band = BAND_NONE;
}

void next_input() {
    TvTestState& s = tv_test_state;
    // Decoder and audio inputs are switched from one row so that the sound belongs to the picture.
    s.input = static_cast<u16>((s.input + 1) % std::size(INPUTS));
    k1_select_input(INPUTS[s.input].decoder);
    audio_select_input(INPUTS[s.input].audio);
}

void next_plan(TEST* t) {
    TvTestState& s = tv_test_state;
    ++s.channel_plan;
    // The skip comes before the modulo: in class 36, plan 3 goes to 4, then 5, and wraps to 0.
    // Done the other way round, 5 would remain as a plan.
    if (s.channel_plan == PLAN_SKIPPED_IN_36 && s.tuner_class == CLASS_PAL_PLAN) ++s.channel_plan;
    s.channel_plan %= CHANNEL_PLANS;
    board_mm_context.channel_plan_index = static_cast<u8>(s.channel_plan);
    retune(t);
}

// Waits the interval over and over until a key other than '!' and '@'
// comes (and takes it); those two change the interval.
void pause(u32* interval) {
    // The interval belongs to the caller, so a change lasts for later pauses of the same picture
    // loop. The key that ends the pause is consumed without being acted on: ESC here resumes the
    // loop and does not leave it.
    for (;;) {
        while (!plat_kbhit()) delay_ms(*interval);
        const i32 key = read_key_code();
        if (key == '!')
            *interval = *interval >= PAUSE_STEP_MS ? *interval - PAUSE_STEP_MS : 0;
        else if (key == '@')
            *interval = std::min(*interval + PAUSE_STEP_MS, PAUSE_MAX_MS);
        else
            return;
    }
}

void enter_debugger(TEST* t) {
    // Set only while the debugger runs; it must be cleared again afterwards.
    decoder_device.graphics_console = 1;
    dbw_main(QRL_get_color(15) | DEBUGGER_COLOR_FLAG, QRL_get_color(9) | DEBUGGER_COLOR_FLAG, t->cfg, nullptr);
    decoder_device.graphics_console = 0;
}
}  // namespace

TvTestState tv_test_state = LOAD_STATE;
u8 tv_channel_range[2];
u8 tv_saved_tuner_type;

u16 query_tv_standard() {
    REGS r = {};
    r.w.ax = TV_STANDARD_QUERY;
    r.h.ch = 0;
    int386(0x10, &r, &r);
    // AH other than 0 means that the service failed. One register record serves as input and
    // output, so AX no longer holds the query after the call.
    return r.h.ah == 0 ? r.h.bh : 0;
}

int decoder_check_init(TEST* t) {
    u16 chip = 0;
    if (!decoder_detect(&chip)) return 0;
    // For tuner types other than 0 and 6 the start programs no standard, in either generation.
    const bool standard_setup = tuner_type_in(STANDARD_SETUP_TYPES, board_mm_context.tuner_type);
    if (second_generation(t)) {
        if (standard_setup) {
            if (query_tv_standard() == TV_STANDARD_PAL)
                decoder_setup_pal();
            else
                decoder_setup_ntsc();
        }
        decoder_reset_block(1);
        return 1;
    }
    // The device must be set first, as the k1 calls after it work on that device.
    k1_set_device(vip_find_device());
    k1_start();
    k1_set_xtal27();
    k1_select_input(K1_INPUT_START);
    k1_write_reg(K1_INIT_A, K1_INIT_A_VALUE);
    k1_write_reg(K1_INIT_B, K1_INIT_B_VALUE);
    k1_program_comb(0);
    if (standard_setup) k1_program_standard(0);
    return 1;
}

void tv_test_setup(TEST* t, QRL_CFG* cfg) {
    // Taken before the board table is read again, which may replace the type. Type 19, for
    // example, is put back after the read and then turned into 14 by the set-up, while
    // tv_saved_tuner_type still holds 19.
    const u8 kept = board_mm_context.tuner_type;
    board_read_mm_table();
    if (tuner_type_in(KEPT_TYPES, kept)) board_mm_context.tuner_type = kept;
    tv_saved_tuner_type = kept;
    u16 lines = TV_CAPTURE_LINES;
    setup_by_tuner_type(&lines);
    // The result of the tuning is not used here: without an acknowledgement the picture is still
    // set up.
    if (board_mm_context.tuner_type != NO_TUNER && get_range()) tune(t);
    k1_set_device(vip_find_device());
    // Of the classes the set-up can choose, this is the one that needs standard 1; tuner type 2
    // leads to it.
    if (tv_test_state.tuner_class == CLASS_NTSC_JAPAN) k1_set_standard(1);
    const u32 offset = capture_offset(cfg);
    setup_overlay(cfg, lines, offset);
    setup_capture(lines, offset);
    fb_fill_rect(0, 0, cfg->xres, cfg->yres, 0, cfg);
}

int tuner_channel_up(TEST* t) { return step_channel(t, true); }
int tuner_channel_down(TEST* t) { return step_channel(t, false); }

void tv_picture_loop(TEST* t) {
    u32 kept[std::size(SCALER_REGS)] = {};
    for (size_t i = 0; i < std::size(SCALER_REGS); ++i) decoder_read_reg(SCALER_REGS[i], &kept[i]);
    // Starts at 0 on each entry, whereas class, band, channel, input and plan carry over from the
    // last run of the loop in tv_test_state.
    u16 standard = 0;
    u32 interval = PAUSE_START_MS;
    for (;;) {
        // Waits for a key, so nothing happens between keys. Extended keys arrive as 256 or more
        // and cannot be mistaken for a letter.
        switch (read_key_code()) {
            case KEY_ESC:
                for (size_t i = 0; i < std::size(SCALER_REGS); ++i) decoder_write_reg(SCALER_REGS[i], kept[i]);
                ovl_disable();
                hwcursor_disable();
                hwcur2_disable();
                return;
            case KEY_TAB: enter_debugger(t); break;
            case 'Z':
            case 'z': next_band(t); break;
            case 'S':
            case 's': next_standard(t, &standard); break;
            case 'V':
            case 'v': next_input(); break;
            case 'U':
            case 'u': next_plan(t); break;
            case '+': step_channel(t, true); break;
            case '-': step_channel(t, false); break;
            case '~': pause(&interval); break;
            default: break;
        }
    }
}

void tv_harness_reset_state() {
    // Resets the variables only; the board's context and the hardware keep their settings.
    tv_test_state = LOAD_STATE;
    tv_channel_range[0] = tv_channel_range[1] = 0;
    tv_saved_tuner_type = 0;
}
