// zellb's decoder access on the simulated board: the probe over VIP and the
// four I2C address pairs, the I2C register transfers and their control
// words, the FIFO transfers and the injection from a file over either bus.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/sim/adapter/adapter.h"
#include "videoin/decoder.h"
#include "zellb/decoder_bus.h"
#include "platform/sim/chips/i2c_decoder.h"
#include "tests/qrl/qrl_fixture.h"
#include "inc/zel_product.h"

namespace {
using namespace qrl_viph;

// Runs zellb's probe, register, FIFO and injection calls against a simulated machine whose
// configuration text decides where the decoder sits. The results are judged from the far side: the
// chip's registers and FIFOs, the I2C transaction log, the VIP transfers and the logged register
// writes. The probe records the bus it found in decoder_device and the later calls go by that
// record, so a test opens a machine, probes, and only then transfers. Tests that loop over cases
// shut the machine down after each one.
std::vector<u32> writes_of(const sim::Machine& m, u32 reg) {
    std::vector<u32> w;
    for (const sim::AccessRecord& r : m.access_log)
        if (r.kind == sim::AccessRecord::Mmio && r.write && r.addr == reg) w.push_back(r.value);
    return w;
}

// The 8-bit address of each write transaction (0xF0 for a 10-bit
// address): the probe's register reads.
std::vector<std::string> register_reads(const sim::I2cState& bus) {
    std::vector<std::string> reads;
    for (const sim::I2cTransaction& t : bus.log) {
        if (t.read) continue;
        char text[4];
        std::snprintf(text, sizeof text, "%02X", t.address);
        reads.push_back(text);
    }
    return reads;
}
}  // namespace

class DecoderBusTest : public QrlTest {
  protected:
    // Logging is switched on after detection, so that a test looks at its own accesses. The check
    // is an EXPECT because an ASSERT can only be used in a function returning void.
    sim::Machine& open(const std::string& text) {
        EXPECT_EQ(detect_and_open(text), 1);
        sim::Machine& m = sim::current();
        m.log_accesses = true;
        return m;
    }
    sim::I2cState& bus() { return board().blocks().i2c; }
    // Usable only when the configuration puts a decoder on I2C, since the pointer is followed
    // unchecked.
    sim::Decoder2& i2c_chip() { return bus().decoder->chip(); }
    // The name depends on the process alone: parallel test processes stay apart, while a second
    // call in the same test replaces the first file's text. The temporary stream closes at the end
    // of its statement, so the text is on disk before the path is returned.
    std::string file(const std::string& text) {
        const std::string name = ::testing::TempDir() + "zellb_inject_" + std::to_string(::getpid()) + ".txt";
        std::ofstream(name) << text;
        files_.push_back(name);
        return name;
    }
    void TearDown() override {
        for (const std::string& f : files_) std::remove(f.c_str());
        QrlTest::TearDown();
    }
    std::vector<std::string> files_;
};

// The probe tries VIP devices 0-3, then each address pair (7-bit, then
// 10-bit); on I2C only the second-generation id counts.
TEST_F(DecoderBusTest, TheProbeFindsTheDecoderOnVipOrOnTheIthI2cRead) {
    struct Case {
        const char* name;
        std::string machine;
        i16 found;
        u8 vip_device, ten_bit;
        u16 address;
        std::vector<std::string> reads;  // 8-bit address of each register read
    } cases[] = {
        {"second generation on VIP", "", 1, 0, 0, 0, {}},
        {"first generation on VIP", "board1.vip0 = decoder1\n", 1, 0, 0, 0, {}},
        {"7-bit 0x21", "board1.vip0 = none\nboard1.i2c_decoder = 0x21\n", 1, 0xFF, 0, 0x21, {"40", "F0", "42"}},
        {"10-bit 0x8A", "board1.vip0 = none\nboard1.i2c_decoder = 0x8A\n", 1, 0xFF, 1, 0x8A,
         {"40", "F0", "42", "F0", "88", "F0", "8A", "F0"}},
        {"VIP time-out", "fault = vip_timeout 0\n", 0, 0xFF, 0xFF, 0xFFFF,
         {"40", "F0", "42", "F0", "88", "F0", "8A", "F0"}},
    };
    // The list of reads ends at the address that answers. A 7-bit address appears shifted left by
    // one, so 0x21 shows as 42 and is reached third, after 0x20 and its 10-bit partner. The 10-bit
    // 0x8A is the last of the eight, and a failed probe goes through the same eight.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.machine);
        // Cleared so that an address left by the case before cannot pass as this probe's result; a
        // failed probe must itself write 0xFF and 0xFFFF.
        decoder_device.i2c_10bit = 0;
        decoder_device.i2c_address = 0;
        EXPECT_EQ(init_and_probe_decoder(), c.found);
        EXPECT_EQ(decoder_device.vip_device, c.vip_device);
        if (c.vip_device == 0xFF) {
            EXPECT_EQ(decoder_device.i2c_10bit, c.ten_bit);
            EXPECT_EQ(decoder_device.i2c_address, c.address);
        }
        // Empty for the VIP cases: once a VIP device answers, the I2C bus is not touched.
        EXPECT_EQ(register_reads(bus()), c.reads);
        sim::shutdown();
    }
}

TEST_F(DecoderBusTest, AFirstGenerationIdOnI2cIsRefused) {
    open("board1.vip0 = none\nboard1.i2c_device = 0x40\n");
    // The device's pointer is 0 after the register bytes; the id follows.
    auto& regs = static_cast<sim::I2cRegisters&>(*bus().devices.at(0x40));
    // Byte i of the id goes to register 1 + i, least significant first, the order in which a
    // register read assembles its value.
    for (int i = 0; i < 4; ++i) regs.set_reg(static_cast<u8>(1 + i), static_cast<u8>(zel_product::DECODER1_VIP_ID >> (8 * i)));
    EXPECT_EQ(probe_decoder(), 0);
    EXPECT_EQ(decoder_device.i2c_address, 0xFFFF);
}

// The two transactions of a register read, their control words and the
// value from four bytes, least significant first; the address count sits at
// bit 4 on one chip and bit 8 on every other.
TEST_F(DecoderBusTest, I2cRegisterReadAndWriteTakeTheirControlWords) {
    struct Case {
        const char* machine;
        // The number of address bytes, already shifted to the chip's field. 0x42 is a 10-bit
        // address here and takes two bytes, hence 2 << 8.
        u32 count_field;
    } cases[] = {
        {"board1.vip0 = none\nboard1.i2c_decoder = 0x21\n", 1u << 8},
        {"board1.device = AA\nboard1.vip0 = none\nboard1.i2c_decoder = 0x21\n", 1u << 4},
        {"board1.vip0 = none\nboard1.i2c_decoder = 0x42\n", 2u << 8},
    };
    // The second case names the chip as text in its configuration. This stops the build if the
    // constant moves to another id, when that case would no longer test the low field.
    static_assert(zel_product::I2C_COUNT_LOW_CHIP == zel_product::id2('A', 'A'));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        sim::Machine& m = open(c.machine);
        ASSERT_EQ(probe_decoder(), 1);
        i2c_chip().poke(0x100, 0x11223344);
        // Drops the probe's own traffic, so the control words below belong to one register read.
        m.access_log.clear();
        EXPECT_EQ(i2c_decoder_read(0x100), 0x11223344u);
        EXPECT_EQ(writes_of(m, I2C_CNTL_0), (std::vector<u32>{0x14140027, 0x14141327, 0x14140027, 0x14141727}));
        // The address count is in both transactions' words. They differ in the low digit: 2 where
        // the register is named, 4 where its four bytes are fetched.
        EXPECT_EQ(writes_of(m, I2C_CNTL_1), (std::vector<u32>{0, 0x28030002 | c.count_field, 0x28030004 | c.count_field}));
        i2c_decoder_write(0x104, 0xCAFEF00D);
        // The chip is looked at directly first, so that a write and a read wrong in the same way
        // cannot agree with each other.
        EXPECT_EQ(i2c_chip().peek(0x104), 0xCAFEF00Du);
        EXPECT_EQ(i2c_decoder_read(0x104), 0xCAFEF00Du);
        sim::shutdown();
    }
}

TEST_F(DecoderBusTest, WithoutADecoderTheRegisterPathOnlyComplains) {
    open("board1.vip0 = none\n");
    EXPECT_EQ(probe_decoder(), 0);
    // A pattern no read would return by chance: a refused read has to leave the caller's variable
    // as it was.
    u32 v = 0x5A5A5A5A;
    ::testing::internal::CaptureStdout();
    decoder_bus_read(0, &v);
    decoder_bus_write(0, 1);
    inject_fifo_file("none.txt", 4, 7, 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(v, 0x5A5A5A5Au);
    EXPECT_NE(out.find("Can't read the register\nCan't write the register\n"), std::string::npos) << out;
    EXPECT_NE(out.find("ERROR: No VIP or I2C device present!\n"), std::string::npos) << out;
}

TEST_F(DecoderBusTest, I2cFifoTransfersTakeFifoAOrDAndAtMost15Bytes) {
    open("board1.vip0 = none\nboard1.i2c_decoder = 0x20\n");
    ASSERT_EQ(probe_decoder(), 1);
    const u8 bytes[16] = {1, 2, 3};
    const size_t before = bus().log.size();
    ::testing::internal::CaptureStdout();
    i2c_fifo_write(5, bytes, 3);
    i2c_fifo_write(7, bytes, 16);
    // Wrong in both size and FIFO: the size is reported first and the FIFO check still runs, so
    // three calls print four lines.
    i2c_fifo_write(5, bytes, 16);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out,
              "Error.  Only FIFO_A or FIFO_D is support in I2C mode\n"
              "Error.  The fifo size is greater than the maximum size\n"
              "Error.  The fifo size is greater than the maximum size\n"
              "Error.  Only FIFO_A or FIFO_D is support in I2C mode\n");
    // A refused transfer must not start a transaction, not even one with the address alone.
    EXPECT_EQ(bus().log.size(), before);
    i2c_fifo_write(4, bytes, 3);
    EXPECT_EQ(i2c_chip().fifo(sim::Decoder2::FIFO_A), (std::deque<u8>{1, 2, 3}));
}

TEST_F(DecoderBusTest, InjectionOverI2cSendsTwelveBytesAWriteAndAFinalEmptyOne) {
    open("board1.vip0 = none\nboard1.i2c_decoder = 0x44\n");
    ASSERT_EQ(probe_decoder(), 1);
    const std::string path = file("03020100 07060504 0B0A0908\n0F0E0D0C 13121110 17161514\n");
    const size_t before = bus().log.size();
    ::testing::internal::CaptureStdout();
    inject_fifo_file(path.c_str(), 24, 7, 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Inject: 24 (0x18) bytes of File " + path + ", to FIFO# 7\nInjecting over I2C in progress...\n Done!\n");
    std::vector<size_t> sizes;
    for (size_t i = before; i < bus().log.size(); ++i) sizes.push_back(bus().log[i].bytes.size());
    // 24 bytes at 12 a write make two transactions of 1 + 12 bytes; the last carries only the
    // sub-address.
    EXPECT_EQ(sizes, (std::vector<size_t>{13, 13, 1}));  // the sub-address and the data
    std::deque<u8> want;
    // Each word of the file goes out least significant byte first, so 03020100 arrives as 0, 1, 2,
    // 3.
    for (u8 i = 0; i < 24; ++i) want.push_back(i);
    EXPECT_EQ(i2c_chip().fifo(sim::Decoder2::FIFO_D), want);
}

TEST_F(DecoderBusTest, InjectionErrorsEndItAfterTheirMessage) {
    struct Case {
        const char* name;
        std::string machine;
        u16 fifo;
        std::string text;  // the file; empty: no file
        // An @ stands for the file's path, which is known only when the case runs. In the messages
        // about bytes read, the B after the number is the unit: 0x8B is 8 bytes, the two words of
        // "1 2".
        std::string message;
    } cases[] = {
        {"FIFO B over I2C", "board1.vip0 = none\nboard1.i2c_decoder = 0x20\nkeys = x\n", 5, "0",
         "ERROR: Cannot inject in FIFO# 0x5 (For I2C A=4 and D=7 available only)\n"},
        {"FIFO C", "", 6, "0", "ERROR: Cannot inject in FIFO# 0x6 (A=4, B=5 and D=7 available only)\n"},
        {"bad token over I2C", "board1.vip0 = none\nboard1.i2c_decoder = 0x20\nkeys = x\n", 7, "1 zz",
         "***ERROR: After 0x4 bytes in file \"@\". Press any key...\n Done!\n"},
        {"no file over I2C", "board1.vip0 = none\nboard1.i2c_decoder = 0x20\n", 7, "",
         "Cannot open @\nInjecting over I2C in progress...\n Done!\n"},
        {"end of file over VIP", "", 7, "1 2", "Allocated 0x10 B buffer\n***ERROR: Unexpected end of file - after 0x8B read\n"},
        {"bad token over VIP", "", 7, "1 zz", "Allocated 0x10 B buffer\n***ERROR: Failed to read input file (0x4B)\n"},
        // The bus master has no descriptor block to work from: the VIP
        // injection stops; I2C needs none.
        {"no DOS memory over VIP", "fault = no_dos_memory\n", 7, "1 2 3 4",
         "***ERROR: Failed to allocate 0x2000 B buffer (not enough memory!)\n"},
        {"no DOS memory over I2C", "fault = no_dos_memory\nboard1.vip0 = none\nboard1.i2c_decoder = 0x20\n", 7,
         "1 2 3 4", "Injecting over I2C in progress...\n Done!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.machine);
        // The probe has to succeed in every case, so that the message comes from the injection and
        // not from a missing decoder.
        ASSERT_EQ(init_and_probe_decoder(), 1);
        const std::string path = c.text.empty() ? ::testing::TempDir() + "zellb_missing" : file(c.text);
        std::string message = c.message;
        if (const size_t at = message.find('@'); at != std::string::npos) message.replace(at, 1, path);
        ::testing::internal::CaptureStdout();
        // Asks for 16 bytes, that is four words; a file with fewer words runs out before the
        // transfer.
        inject_fifo_file(path.c_str(), 16, c.fifo, 0);
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find(message), std::string::npos) << out;
        // No case may get as far as the VIP transfer; those over VIP stop while the buffer is
        // being set up or filled.
        EXPECT_EQ(out.find("Injecting over VIP"), std::string::npos) << out;
        sim::shutdown();
    }
}

TEST_F(DecoderBusTest, InjectionOverVipGoesInPiecesOf3072Bytes) {
    sim::Machine& m = open("");
    ASSERT_EQ(probe_decoder(), 1);
    std::string words;
    // 1750 words of four bytes are the 7000 bytes asked for. Only the lengths of the pieces are
    // checked, 3072 + 3072 + 856, so the words' values do not matter.
    for (int i = 0; i < 1750; ++i) words += std::to_string(i) + "\n";
    const std::string path = file(words);
    ::testing::internal::CaptureStdout();
    inject_fifo_file(path.c_str(), 7000, 7, 0);
    (void)::testing::internal::GetCapturedStdout();
    std::vector<u32> counts;
    for (const auto& t : board().blocks().vip.transfers) counts.push_back(t.count);
    EXPECT_EQ(counts, (std::vector<u32>{3072, 3072, 856}));
    (void)m;
}

TEST_F(DecoderBusTest, TheVipConnectorByteOfTheRomTable) {
    for (const auto& [machine, want] : {std::pair<std::string, i16>{"", 1}, {"board1.vip_connector = no\n", 2}}) {
        open(machine);
        // Both answers are nonzero, 1 for present and 2 for absent, so the result cannot be used
        // as a truth value.
        EXPECT_EQ(vip_connector_present(), want) << machine;
        sim::shutdown();
    }
}

// An I2C engine whose go bit never clears ends the FIFO transfer's wait.
TEST_F(DecoderBusTest, AStuckI2cEngineDoesNotHangAFifoTransfer) {
    open("board1.vip0 = none\nboard1.i2c_decoder = 0x20\nfault = i2c_stuck\n");
    // Filled in by hand, because a probe over I2C would need the stuck engine to answer.
    decoder_device.vip_device = 0xFF;
    decoder_device.i2c_10bit = 0;
    decoder_device.i2c_address = 0x20;
    const u8 bytes[4] = {1, 2, 3, 4};
    i2c_fifo_write(7, bytes, 4);
    u8 back[4] = {};
    i2c_fifo_read(7, back, 4);
    // That both calls return at all is the main point; beyond that, nothing may have reached the
    // bus or the FIFO.
    EXPECT_TRUE(bus().log.empty());
    EXPECT_TRUE(i2c_chip().fifo(sim::Decoder2::FIFO_D).empty());
}
