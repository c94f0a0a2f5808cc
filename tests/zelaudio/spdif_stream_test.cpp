// zelaudio's bit-banged bus to the SPDIF receiver board, the SPDIF run's
// direct path, and the streaming tests' bus-master chains, codec output and
// audio-port restore, on a simulated PC.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/sim/chips/audio_codec.h"
#include "platform/sim/chips/spdif_board.h"
#include "tests/zelaudio/zelaudio_fixture.h"
#include "videoin/decoder.h"
#include "videoin/shuttle.h"
#include "videoin/videoin.h"
#include "qrl/openmode.h"
#include "shell/fonts.h"
#include "shell/runner.h"
#include "inc/zel_product.h"
#include "zelaudio/codec.h"
#include "zelaudio/i2s_stream.h"
#include "zelaudio/register_tests.h"
#include "zelaudio/spdif.h"
#include "zelaudio/zelaudio.h"

namespace {

constexpr u32 SDA_ENABLE = 1u << 16, SCL_ENABLE = 1u << 17, SDA = 1u << 0, SCL = 1u << 1;

class SpdifStream : public ZelaudioTest {
  protected:
    void open(const std::string& machine = "", int row = 13) {
        open_decoder_in_mode234(machine);
        build_context("0QWxxx", "Play I swear from I2S                 ", row - 1);
        test_.font = font_8x14();
    }
    sim::SpdifBoardState& spdif() { return board().blocks().spdif_board; }
    sim::Decoder2& chip() { return static_cast<sim::Decoder2&>(*board().blocks().vip.devices[0]); }
    sim::AudioCodec& codec() {
        return static_cast<sim::AudioCodec&>(*board().blocks().i2c.devices.at(sim::AudioCodec::ADDRESS));
    }
    // The values GPIO_VGA_DDC was written with, and the reads before each.
    struct Write {
        u32 value;
        size_t reads_before;
    };
    std::vector<Write> writes() const {
        std::vector<Write> w;
        size_t reads = 0;
        for (const auto& a : const_cast<SpdifStream*>(this)->spdif().log) {
            if (!a.write) {
                ++reads;
                continue;
            }
            w.push_back({a.value, reads});
            reads = 0;
        }
        return w;
    }

};

// A write of 0xFF to the board: the start in its order, one line change
// per read-modify-write with two reads after it, the bit delays of 510
// reads, the address and data most significant bit first with the
// acknowledges read with the data line let go, and the stop.
TEST_F(SpdifStream, BitBangedWrite) {
    open();
    spdif().logging = true;
    ddc_i2c_write(SPDIF_BOARD_ADDRESS, 0xFF);
    const std::vector<Write> w = writes();
    ASSERT_GE(w.size(), 6u);
    const u32 start[] = {SDA_ENABLE, SDA_ENABLE | SCL_ENABLE, SDA_ENABLE | SCL_ENABLE | SDA,
                         SDA_ENABLE | SCL_ENABLE | SDA | SCL, SDA_ENABLE | SCL_ENABLE | SCL,
                         SDA_ENABLE | SCL_ENABLE};
    const size_t reads_before[] = {1, 3, 3, 513, 513, 513};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(w[i].value & (SDA_ENABLE | SCL_ENABLE | SDA | SCL), start[i]) << i;
        EXPECT_EQ(w[i].reads_before, reads_before[i]) << i;
    }
    // Each write sets one line (which may hold that level already).
    constexpr u32 OUTPUTS = SDA_ENABLE | SCL_ENABLE | SDA | SCL;
    for (size_t i = 1; i < w.size(); ++i)
        EXPECT_LE(__builtin_popcount((w[i].value ^ w[i - 1].value) & OUTPUTS), 1) << i;
    // The address bits as the data line shows them at each rising clock
    // after the start's.
    std::vector<int> bits;
    for (size_t i = 6; i < w.size(); ++i)
        if ((w[i].value & SCL) && !(w[i - 1].value & SCL) && (w[i].value & SDA_ENABLE))
            bits.push_back(w[i].value & SDA ? 1 : 0);
    ASSERT_GE(bits.size(), 8u);
    EXPECT_EQ(std::vector<int>(bits.begin(), bits.begin() + 8), (std::vector<int>{0, 1, 1, 1, 1, 1, 1, 0}));
    const std::vector<std::string> saw = spdif().slave->log;
    EXPECT_EQ(std::vector<std::string>(saw.end() - 3, saw.end()),
              (std::vector<std::string>{"addr 7E ack", "write FF ack", "stop"}));
}

// A read sends no acknowledge after its byte; the port reads its latch AND
// the inputs.
TEST_F(SpdifStream, BitBangedRead) {
    open();
    u8 v = 0;
    ddc_i2c_write(SPDIF_BOARD_ADDRESS, 0xF0);
    ddc_i2c_read(SPDIF_BOARD_ADDRESS, &v);
    EXPECT_EQ(v, 0x70);
    const std::vector<std::string> saw = spdif().slave->log;
    EXPECT_EQ(std::vector<std::string>(saw.end() - 3, saw.end()),
              (std::vector<std::string>{"addr 7F ack", "read 70", "stop"}));
}

// The direct path: the port on, the two shuttle transfers, and the data
// that reaches the SPDIF output shows at the board.
TEST_F(SpdifStream, DirectRun) {
    open();
    std::ofstream(SPDIF_DATA_FILE) << "00008001\n00007fff\n";
    EXPECT_EQ(spdif_test_run(), SPDIF_PASSED);
    EXPECT_EQ(chip().peek(0x80C), 0x90041u);
    EXPECT_EQ(chip().peek(0x300), SB_MEMORY_A);
    EXPECT_EQ(chip().peek(0x304), SB_SPDIF_OUT);
    EXPECT_EQ(chip().peek(0x308), sb_make_command(SB_FIFO_MODE, 7, 512, SB_MEMORY_A, SB_SPDIF_OUT));
    EXPECT_TRUE(chip().spdif_signal());
    EXPECT_TRUE(chip().fifo(sim::Decoder2::FIFO_A).empty());
}

// Test 13 sends chains of eight 4096-byte descriptors to port 5, makes the
// first generation's pulse writes on this second-generation board, and puts
// the seven audio-port registers back.
TEST_F(SpdifStream, SwearStreamsAndRestoresThePorts) {
    open("keys = 1\n");
    std::ofstream("iswear.pcm", std::ios::binary) << std::string(0x9000, '\x11');
    const u32 kept[] = {0x80001, 0x12, 0x34, 0x100009, 0x8, 0x56, 0x78};
    for (int i = 0; i < AUDIO_PORT_COUNT; ++i) chip().poke(audio_port_registers[i], kept[i]);
    board().blocks().vip.transfers.clear();
    EXPECT_EQ(test_vip_i2s_uda1380_iswear(&test_), MR_PASSED);
    for (int i = 0; i < AUDIO_PORT_COUNT; ++i) EXPECT_EQ(chip().peek(audio_port_registers[i]), kept[i]) << i;
    const auto& t = board().blocks().vip.transfers;
    ASSERT_EQ(t.size(), 8u);  // the key ends it after the first sending
    for (const auto& d : t) {
        EXPECT_EQ(d.count, 0x1000u);
        EXPECT_EQ(d.port, 5u);
        EXPECT_EQ(d.direction, 0x10u);
    }
    EXPECT_EQ(chip().peek(0xFC), 0xACACAC70u);
}

// Test 12's tone reaches the codec as 5000 x sin at 300 and 3000 Hz,
// whatever the options say.
TEST_F(SpdifStream, MusicToneReachesTheCodec) {
    open("keys = x\n", 12);
    options_.amp = 100;
    options_.lfreq = 1000;
    EXPECT_EQ(test_vip_i2s_uda1380(&test_), MR_PASSED);
    for (size_t i = 0; i < sim::AudioCodec::LOOP_DELAY; ++i) codec().record();
    for (int n = 0; n < 8; ++n) {
        const u32 w = codec().record();
        const auto expect = [n](double hz) {
            const double v = std::trunc(5000.0 * std::sin(2.0 * M_PI * hz * n / 32000.0));
            return static_cast<i16>(static_cast<int>(v) * 3 / 4);
        };
        EXPECT_EQ(static_cast<i16>(w & 0xFFFF), expect(300.0)) << n;
        EXPECT_EQ(static_cast<i16>(w >> 16), expect(3000.0)) << n;
    }
}

// Test 6 puts every codec register back as it found it, also the one with
// a stuck bit, which fails the run.
TEST_F(SpdifStream, CodecPatternsPutTheRegistersBack) {
    for (const char* fault : {"", "fault = codec_stuck board1 0x10 1 1\n"}) {
        open(std::string("board1.dsp_firmware = running\n") + fault, 6);
        for (const CodecRwReg& row : codec_rw_regs) uda1380_write_reg(row.reg, static_cast<u16>(0x0102 + row.reg));
        u16 before[CODEC_RW_REG_COUNT];
        for (int i = 0; i < CODEC_RW_REG_COUNT; ++i) before[i] = codec().reg(codec_rw_regs[i].reg);
        const i16 status = test_uda1380_registers_rw(&test_);
        EXPECT_EQ(status, *fault ? MR_FAILURE : MR_PASSED) << fault;
        EXPECT_EQ(shell_->failure, *fault ? 1 : 0) << fault;
        for (int i = 0; i < CODEC_RW_REG_COUNT; ++i) EXPECT_EQ(codec().reg(codec_rw_regs[i].reg), before[i]) << i;
        shell_ = std::make_unique<SHELL_CL>();
    }
}

}  // namespace
