// zelaudio's audio paths on a simulated PC: the codec's register access and
// register sets on the I2C bus, the decoder's audio set-up and reset pulse,
// the TV set-up's capture and overlay registers, the picture loop's keys,
// the channel steps with their retries, the analysis windows' copy and
// what every path test puts back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "zelaudio/zelaudio.h"
#include "platform/sim/chips/audio_codec.h"
#include "platform/sim/chips/board_i2c.h"
#include "tests/zelaudio/zelaudio_fixture.h"
#include "videoin/board_devices.h"
#include "videoin/decoder.h"
#include "videoin/i2c_bus.h"
#include "videoin/k1.h"
#include "videoin/videoin.h"
#include "qrl/openmode.h"
#include "qrl/regmap.h"
#include "shell/runner.h"
#include "inc/zel_product.h"
#include "zelaudio/audio_path.h"
#include "zelaudio/capture_windows.h"
#include "zelaudio/codec.h"
#include "zelaudio/tv_harness.h"

namespace {
using zel_product::DECODER1_CHIP_ID;
using zel_product::DECODER2_CHIP_ID;

constexpr const char* TUNER_BOARD = "board1.i2c_board_devices = tuner\nboard1.tuner = ";

class AudioPath : public ZelaudioTest {
  protected:
    // Boots the machine, finds the decoder and builds the context of test
    // `row` (1-based) in mode 234.
    void open(const std::string& machine = "", int row = 5) {
        open_decoder_in_mode234(machine);
        build_context("0QW005", "UDA1380 VIP->I2S->Vout->Vin->I2S->VIP ", row - 1);
        i2c_log().clear();
    }
    std::vector<sim::I2cTransaction>& i2c_log() { return board().blocks().i2c.log; }
    // The write transactions to a device, each as its bytes.
    std::vector<std::vector<u8>> writes_to(u8 address) {
        std::vector<std::vector<u8>> w;
        for (const sim::I2cTransaction& t : i2c_log())
            if (t.address == address && !t.read) w.push_back(t.bytes);
        return w;
    }
    sim::AudioCodec& codec() {
        return static_cast<sim::AudioCodec&>(*board().blocks().i2c.devices.at(sim::AudioCodec::ADDRESS));
    }
    sim::TunerModule& tuner() {
        return static_cast<sim::TunerModule&>(*board().blocks().i2c.devices.at(TUNER_MODULE_ADDRESS));
    }
    sim::Decoder2& chip() { return static_cast<sim::Decoder2&>(*board().blocks().vip.devices[0]); }
    size_t tunings() const { return tuner_writes_; }

    static constexpr u8 TUNER_MODULE_ADDRESS = 0xC6;
    size_t tuner_writes_ = 0;
};

TEST_F(AudioPath, CodecRegisterAccess) {
    open();
    EXPECT_EQ(uda1380_write_reg(0x13, 0x4F0F), 1);
    u16 v = 0;
    EXPECT_EQ(uda1380_read_reg(0x13, &v), 1);
    EXPECT_EQ(v, 0x4F0F);
    EXPECT_EQ(codec().reg(0x13), 0x4F0F);
    ASSERT_EQ(i2c_log().size(), 3u);
    EXPECT_EQ(i2c_log()[0].bytes, (std::vector<u8>{0x13, 0x4F, 0x0F}));
    EXPECT_EQ(i2c_log()[1].bytes, (std::vector<u8>{0x13}));
    EXPECT_TRUE(i2c_log()[2].read);
    EXPECT_EQ(i2c_log()[2].bytes, (std::vector<u8>{0x4F, 0x0F}));
    for (const auto& t : i2c_log()) EXPECT_EQ(t.address, 0x30);

    // A register the codec does not have, and a silenced codec: not
    // acknowledged, and the flag does not stick to the next access.
    EXPECT_EQ(uda1380_write_reg(0x05, 1), 0);
    EXPECT_EQ(uda1380_write_reg(0x05 + 0x0F, 1), 1);
    open("fault = i2c_no_ack board1 0x30\n");
    EXPECT_EQ(uda1380_write_reg(0x02, 0x25DF), 0);
    EXPECT_EQ(uda1380_read_reg(0x02, &v), 0);
    EXPECT_EQ(codec().reg(0x02), 0);
}

TEST_F(AudioPath, CodecSetsInOrder) {
    using Set = std::vector<std::vector<u8>>;
    const Set mode1 = {{0x00, 0x0F, 0x02}, {0x02, 0x25, 0xDF}, {0x11, 0, 0}, {0x13, 0x00, 0x08},
                       {0x14, 0x10, 0x00}, {0x21, 0, 0}, {0x22, 0x00, 0x01}};
    Set mode1_first = mode1;
    mode1_first.push_back({0x21, 0x07, 0x07});
    const Set mode3 = {{0x00, 0x0F, 0x02}, {0x01, 0, 0}, {0x02, 0x25, 0xDF}, {0x11, 0, 0},
                       {0x13, 0, 0},       {0x14, 0x10, 0x00}, {0x21, 0, 0}, {0x22, 0x00, 0x01}};
    struct Case {
        const char* name;
        void (*write)();
        Set expected;
    } cases[] = {
        {"mode 0", [] { codec_setup_mode0(); }, {{0x02, 0x25, 0xDF}, {0x03, 0, 0}}},
        {"mode 1", [] { codec_setup_mode1(DECODER2_CHIP_ID); }, mode1},
        {"mode 1, first generation", [] { codec_setup_mode1(DECODER1_CHIP_ID); }, mode1_first},
        {"mode 2", [] { codec_setup_mode2(); }, {{0x00, 0x0F, 0x02}, {0x01, 0, 0}, {0x02, 0x25, 0xDF}, {0x13, 0x08, 0}}},
        {"mode 3", [] { codec_setup_mode3(DECODER2_CHIP_ID); }, mode3},
        {"modes 4 and 5", [] { codec_setup_loopback(); },
         {{0x00, 0x0F, 0x02}, {0x01, 0, 0}, {0x02, 0x25, 0xDF}, {0x11, 0, 0}, {0x13, 0, 0}, {0x21, 0, 0},
          {0x22, 0x00, 0x01}}},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        i2c_log().clear();
        c.write();
        EXPECT_EQ(writes_to(0x30), c.expected);
    }
    EXPECT_EQ(codec_setup_loopback(), 1);
    open("fault = i2c_no_ack board1 0x30\n");
    EXPECT_EQ(codec_setup_loopback(), 0);
}

TEST_F(AudioPath, CaptureWindowStaysInsideTheData) {
    std::vector<u8> data(LOOPBACK_BYTES);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<u8>(i / 4 + 1);
    struct Case {
        i32 point;
        u32 copied;  // bytes taken from the data
    } cases[] = {{0, 2048}, {10664, 2048}, {159488, 2048}, {159800, 800}, {160000, 0}, {65535, 2048}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        std::vector<u8> window(CAPTURE_WINDOW_BYTES, 0xEE);
        copy_capture_window(window.data(), data.data(), LOOPBACK_BYTES, c.point);
        for (u32 i = 0; i < CAPTURE_WINDOW_BYTES; ++i) {
            const u8 expected = i < c.copied ? data[4 * static_cast<size_t>(c.point) + i] : 0;
            ASSERT_EQ(window[i], expected) << i;
        }
    }
}

TEST_F(AudioPath, DecoderAudioSetupAndResetPulse) {
    open("board1.dsp_firmware = running\n");
    decoder_audio_setup(&test_);
    std::vector<u32> words;
    for (const auto& c : chip().dsp().commands) words.push_back(c.word);
    EXPECT_EQ(words, (std::vector<u32>{0x11B, 0x28, 0x10030328, 0x40218, 0x11A, 0x111}));

    chip().poke(0x34, 0x12345670);
    codec_gpio_pulse(DECODER2_CHIP_ID);
    EXPECT_EQ(chip().peek(0x30) & 0xFF, 0x08u);
    EXPECT_EQ(chip().peek(0x34), 0x12345670u);  // b | 0x08, then b

    // With nodsphc nothing goes to the DSP.
    chip().dsp().commands.clear();
    options_.nodsphc = 1;
    decoder_audio_setup(&test_);
    EXPECT_TRUE(chip().dsp().commands.empty());
}

TEST_F(AudioPath, TvSetupProgramsCaptureAndOverlay) {
    open();
    tv_test_setup(&test_, &snapshot_);
    using namespace qrl_reg;
    EXPECT_EQ(reg(CAP0_CONFIG), 0x04800093u);
    EXPECT_EQ(reg(CAP0_V_WINDOW), 0x01050016u);
    EXPECT_EQ(reg(CAP0_H_WINDOW), 0x05A00000u);
    EXPECT_EQ(reg(VID_BUFFER_CONTROL) & 0x10007u, 0x10007u);
    // 480 lines of 2160 bytes end at 1036800 = 1012.5 KB, which rounds up.
    const u32 base = reg(OV0_BASE_ADDR) + 1013 * 1024;
    EXPECT_EQ(reg(CAP0_BUF0_OFFSET), base);
    EXPECT_EQ(reg(CAP0_BUF0_EVEN_OFFSET), base + 345600);
    EXPECT_EQ(reg(CAP0_BUF1_OFFSET), base + 691200);
    EXPECT_EQ(reg(CAP0_BUF1_EVEN_OFFSET), base + 1036800);
    EXPECT_EQ(reg(CAP0_BUF_PITCH), 1440u);
    // No tuner: class 17 for NTSC, input 1, nothing tuned.
    EXPECT_EQ(tv_test_state.tuner_class, 17);
    EXPECT_EQ(tv_test_state.input, 1);
    EXPECT_TRUE(writes_to(TUNER_MODULE_ADDRESS).empty());
}

TEST_F(AudioPath, TvSetupByTunerType) {
    struct Case {
        int type;
        u16 tuner_class, band, channel;
        u32 v_window;
        u8 type_during;
    } cases[] = {
        {1, 17, 1, 6, 0x01050016, 1},
        {16, 33, 1, 58, 0x01350016, 16},  // 288 lines
        {21, 49, 0, 32, 0x01050016, 14},
        {7, 49, 0, 31, 0x01050016, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        open(TUNER_BOARD + std::to_string(c.type) + "\n");
        tv_harness_reset_state();
        tv_test_setup(&test_, &snapshot_);
        EXPECT_EQ(tv_test_state.tuner_class, c.tuner_class);
        EXPECT_EQ(tv_test_state.band, c.band);
        EXPECT_EQ(tv_test_state.channel, c.channel);
        EXPECT_EQ(reg(qrl_reg::CAP0_V_WINDOW), c.v_window);
        EXPECT_EQ(board_mm_context.tuner_type, c.type_during);
        EXPECT_FALSE(writes_to(TUNER_MODULE_ADDRESS).empty());
    }
}

// Each tuning of an unacknowledging tuner is tried 1 + cmdretry times; a
// step reports the I2C error byte.
TEST_F(AudioPath, ChannelStepsWrapAndRetry) {
    open(std::string(TUNER_BOARD) + "1\n");
    tv_test_setup(&test_, &snapshot_);
    const u8 first = tv_channel_range[0], last = tv_channel_range[1];
    ASSERT_LT(first, last);
    tv_test_state.channel = last;
    EXPECT_EQ(tuner_channel_up(&test_), 0);
    EXPECT_EQ(tv_test_state.channel, first);
    EXPECT_EQ(tuner_channel_down(&test_), 0);
    EXPECT_EQ(tv_test_state.channel, last);

    open(std::string(TUNER_BOARD) + "1\nfault = i2c_no_ack board1 0xC6\n");
    options_.cmdretry = 3;
    tv_test_setup(&test_, &snapshot_);
    EXPECT_EQ(board_mm_context.i2c_no_ack, 1);
    const size_t per_tuning = writes_to(TUNER_MODULE_ADDRESS).size();
    i2c_log().clear();
    options_.cmdretry = 5;
    EXPECT_EQ(tuner_channel_up(&test_), 1);
    EXPECT_EQ(writes_to(TUNER_MODULE_ADDRESS).size(), per_tuning / 4 * 6);

    // Without a channel table a step tunes nothing.
    tv_test_state.tuner_class = 0;
    i2c_log().clear();
    EXPECT_EQ(tuner_channel_up(&test_), 1);
    EXPECT_TRUE(i2c_log().empty());
}

TEST_F(AudioPath, PathTestPutsTheBoardBack) {
    open(std::string(TUNER_BOARD) + "21\nboard1.dsp_firmware = running\nkeys = ESC\n", 9);
    board_read_mm_table();  // as an earlier path test leaves it
    const u32 adc = chip().peek(decoder_register_offset("ADC_CNTL0"));
    EXPECT_EQ(uda1380_path_test(&test_, 0), MR_PASSED);
    EXPECT_EQ(board_mm_context.tuner_type, 21);
    EXPECT_EQ(chip().peek(decoder_register_offset("ADC_CNTL0")), adc);
    // The set-up tuned as type 14 (class 49, channel 32).
    EXPECT_EQ(tv_test_state.tuner_class, 49);
    EXPECT_EQ(tv_test_state.channel, 32);

    open("board1.vip0 = none\n", 9);
    options_.chip_id = DECODER2_CHIP_ID;
    EXPECT_EQ(uda1380_path_test(&test_, 4), MR_FAILURE);
    EXPECT_STREQ(result_.detail_line, "    No Kinetra or VIP Divice Jumper Missing");
}

TEST_F(AudioPath, Mode1StopsTheDecodersI2sOutputFirst) {
    open("board1.dsp_firmware = running\nkeys = ESC\n", 10);
    chip().poke(0x818, 0xC4100041);
    EXPECT_EQ(uda1380_path_test(&test_, 1), MR_PASSED);
    EXPECT_EQ(chip().peek(0x818), 0u);
    EXPECT_EQ(codec().reg(0x14), 0x1000);
}
}  // namespace

namespace {
// The picture loop with the keys given, after the TV set-up of the board.
class PictureLoop : public AudioPath {
  protected:
    void run_loop(const std::string& board, const std::string& keys) {
        open(board + "board1.dsp_firmware = running\nkeys = " + keys + " ESC\n", 9);
        tv_harness_reset_state();
        tv_test_setup(&test_, &snapshot_);
        i2c_log().clear();
        tv_picture_loop(&test_);
    }
    u32 scaler(u32 off) { return chip().peek(off); }
};

TEST_F(PictureLoop, ChannelKeysWrap) {
    struct Case {
        const char* key;
        bool start_last;  // start on the range's last channel, else its first
        bool end_first;
    } cases[] = {{"+", true, true}, {"-", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        open(std::string(TUNER_BOARD) + "1\nboard1.dsp_firmware = running\nkeys = " + c.key + " ESC\n", 9);
        tv_test_setup(&test_, &snapshot_);
        const u8 first = tv_channel_range[0], last = tv_channel_range[1];
        ASSERT_LT(first, last);
        tv_test_state.channel = c.start_last ? last : first;
        i2c_log().clear();
        tv_picture_loop(&test_);
        EXPECT_EQ(tv_test_state.channel, c.end_first ? first : last);
        EXPECT_FALSE(writes_to(TUNER_MODULE_ADDRESS).empty());
    }
}

TEST_F(PictureLoop, BandPlanStandardAndInputKeys) {
    // Without a tuner 'Z' leaves the band at 2 and tunes nothing.
    run_loop("", "Z Z");
    EXPECT_EQ(tv_test_state.band, 2);
    EXPECT_TRUE(writes_to(TUNER_MODULE_ADDRESS).empty());

    // Class 36 skips plan 4.
    run_loop(std::string(TUNER_BOARD) + "4\n", "U U U U");
    EXPECT_EQ(tv_test_state.channel_plan, 0);
    EXPECT_EQ(board_mm_context.channel_plan_index, 0);

    // 'V' steps the decoder and audio inputs from input 0.
    run_loop(std::string(TUNER_BOARD) + "1\n", "V");
    EXPECT_EQ(tv_test_state.input, 1);
    EXPECT_EQ(k1_state.input, 2);
    run_loop(std::string(TUNER_BOARD) + "1\n", "V V");
    EXPECT_EQ(k1_state.input, 6);
    run_loop(std::string(TUNER_BOARD) + "1\n", "V V V");
    EXPECT_EQ(tv_test_state.input, 0);
    EXPECT_EQ(k1_state.input, 0);
}

// 'S' with tuner type 14 writes the first-generation standard's registers
// (by index, so 0x186 is byte offset 0x618); ESC puts back the three scaler
// registers read at entry whatever the keys wrote.
TEST_F(PictureLoop, StandardKeyOfTheGenericTunerAndEscape) {
    struct Case {
        const char* keys;
        u32 r186, r182;
        u16 tuner_class;
    } cases[] = {
        {"S", 0x2C009A, 0x29052, 33},
        {"S S", 0x2C0095, 0x29052, 49},
        {"S S S S S", 0x2C009A, 0x29052, 36},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        open(std::string(TUNER_BOARD) + "14\nboard1.dsp_firmware = running\n", 9);
        const u32 h = scaler(0x600), v = scaler(0x604), out = scaler(0x61C);
        run_loop(std::string(TUNER_BOARD) + "14\n", c.keys);
        EXPECT_EQ(scaler(0x618), c.r186);
        EXPECT_EQ(scaler(0x608), c.r182);
        EXPECT_EQ(tv_test_state.tuner_class, c.tuner_class);
        EXPECT_EQ(scaler(0x600), h);
        EXPECT_EQ(scaler(0x604), v);
        EXPECT_EQ(scaler(0x61C), out);
    }
}

// '~' pauses until a key other than '!' and '@', which it takes; the
// interval stays within 0..500 ms.
TEST_F(PictureLoop, PauseTakesItsEndingKey) {
    run_loop(std::string(TUNER_BOARD) + "1\n", "~ ! ! ! ! ! ! ! ! ! ! ! ! @ +");
    EXPECT_EQ(tv_test_state.channel, 6);  // the '+' ended the pause and was not a channel step
}
}  // namespace
