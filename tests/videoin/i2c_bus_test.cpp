// The I2C engine and the GPIO I2C bus on the simulated board: the engine's
// pieces and control words, its failure flags and bounded wait, the board
// register access through the current routines, and the bit-banged bus as
// the transmitter on the GPIO lines sees it.
#include <string>
#include <vector>

#include "platform/sim/adapter/adapter.h"
#include "videoin/i2c_bus.h"
#include "tests/qrl/qrl_fixture.h"

namespace {
using namespace qrl_viph;

constexpr u8 BOARD_DEVICE = 0x8A;

// The values written to one register, in order.
std::vector<u32> writes_of(const sim::Machine& m, u32 reg) {
    std::vector<u32> w;
    for (const sim::AccessRecord& r : m.access_log)
        if (r.kind == sim::AccessRecord::Mmio && r.write && r.addr == reg) w.push_back(r.value);
    return w;
}
// The go writes of I2C_CNTL_0 with their control bits only.
std::vector<u32> go_controls(const sim::Machine& m) {
    std::vector<u32> go;
    for (u32 v : writes_of(m, I2C_CNTL_0))
        if (v & 0x1000) go.push_back(v & 0x1FC0);
    return go;
}
}  // namespace

class I2cBusTest : public QrlTest {
  protected:
    sim::Machine& open(const std::string& text = "") {
        EXPECT_EQ(detect_and_open(text), 1);
        sim::Machine& m = sim::current();
        m.log_accesses = true;
        return m;
    }
    sim::I2cState& bus() { return board().blocks().i2c; }
    sim::I2cRegisters& device(u8 address = BOARD_DEVICE) {
        return static_cast<sim::I2cRegisters&>(*bus().devices.at(address));
    }
    sim::I2cRegisters& gpio_device() { return static_cast<sim::I2cRegisters&>(bus().gpio_slave->device()); }
    std::vector<std::string>& slave_log() { return bus().gpio_slave->log; }
};

TEST_F(I2cBusTest, AWriteGoesInPiecesOf16WithTheGoFlagsKeptFromPieceToPiece) {
    struct Case {
        u16 flags;
        std::vector<u32> go;  // start 0x100, stop 0x200, go 0x1000
    } cases[] = {
        {I2C_START_STOP, {0x1100, 0x1300}},
        {I2C_START_ONLY, {0x1100, 0x1100}},
        {I2C_STOP_ONLY, {0x1000, 0x1200}},
        {7, {0x1000, 0x1000}},
    };
    std::vector<u8> bytes = {BOARD_DEVICE, 0x00};
    for (u8 i = 0; i < 18; ++i) bytes.push_back(static_cast<u8>(0x40 + i));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        sim::Machine& m = open("board1.i2c_device = 0x8A\n");
        i2c_engine_write(20, bytes.data(), c.flags);
        EXPECT_EQ(writes_of(m, I2C_CNTL_1), (std::vector<u32>{0x28030000 | 15 | 0x10, 0x28030000 | 3 | 0x10}));
        EXPECT_EQ(go_controls(m), c.go);
        EXPECT_EQ(writes_of(m, I2C_DATA).size(), 20u);
        // The first piece reaches the device: register pointer 0, then 14 bytes.
        EXPECT_EQ(device().reg(13), 0x4D);
        EXPECT_EQ(bus().log.size(), 2u);
        sim::shutdown();
    }

    // The prescale reaches the next write's first control word.
    sim::Machine& m = open("board1.i2c_device = 0x8A\n");
    i2c_set_prescale(0x20);
    i2c_engine_write(3, bytes.data(), I2C_START_STOP);
    EXPECT_EQ(writes_of(m, I2C_CNTL_0).front(), 0x00200027u);
    EXPECT_EQ(device().reg(0), 0x40);
}

TEST_F(I2cBusTest, AReadRunsWholeTransactionsOf16BytesFromOneDevice) {
    sim::Machine& m = open("board1.i2c_device = 0x8A\n");
    for (int r = 0; r < 64; ++r) device().set_reg(static_cast<u8>(r), static_cast<u8>(0xA0 + r));
    u8 buffer[40] = {};
    i2c_engine_read(BOARD_DEVICE | 1, 40, buffer, I2C_START_STOP);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(buffer[i], 0xA0 + i) << i;
    ASSERT_EQ(bus().log.size(), 3u);
    const size_t sizes[] = {16, 16, 8};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(bus().log[i].read);
        EXPECT_EQ(bus().log[i].address, BOARD_DEVICE);
        EXPECT_EQ(bus().log[i].addressed, i == 0) << "later pieces read on from the device";
        EXPECT_EQ(bus().log[i].bytes.size(), sizes[i]);
    }
    // Every piece: the fixed prescale first, then the configured one.
    EXPECT_EQ(writes_of(m, I2C_CNTL_0),
              (std::vector<u32>{0x27, 0x14141740, 0x14141740, 0x14141740, 0x14141740, 0x14141740, 0x14141740}));
    EXPECT_EQ(writes_of(m, I2C_DATA), (std::vector<u32>{BOARD_DEVICE | 1}));

    m.access_log.clear();
    i2c_engine_read(BOARD_DEVICE | 1, 3, buffer, I2C_START_STOP);
    EXPECT_EQ(writes_of(m, I2C_CNTL_1), (std::vector<u32>{0x28030013}));
}

// Both places of the address byte count select the same device.
TEST_F(I2cBusTest, TheAddressCountInBits5To4OrBits10To8ReachesTheSameDevice) {
    for (u32 count_field : {0x10u, 0x100u}) {
        SCOPED_TRACE(count_field);
        open("board1.i2c_device = 0x8A\n");
        QRL_regw32(I2C_CNTL_1, 0x28030000 | count_field | 1);
        QRL_regw8(I2C_DATA, BOARD_DEVICE);
        QRL_regw8(I2C_DATA, 0x05);
        QRL_regw32(I2C_CNTL_0, 0x1300);
        ASSERT_EQ(bus().log.size(), 1u);
        EXPECT_TRUE(bus().log[0].addressed);
        EXPECT_TRUE(bus().log[0].acked);
        EXPECT_EQ(bus().log[0].address, BOARD_DEVICE);
        EXPECT_EQ(bus().log[0].bytes, (std::vector<u8>{0x05}));
        sim::shutdown();
    }
}

TEST_F(I2cBusTest, FailuresReachTheContextFlagsAndTheWaitEndsWithinItsBound) {
    struct Case {
        const char* what;
        const char* machine;
        u32 time_limit;  // 0: the default
        u8 no_ack, halted;
        u8 byte;
    } cases[] = {
        {"answers", "board1.i2c_device = 0x8A\n", 0, 0, 0, 0x00},
        {"never acknowledges", "board1.i2c_device = 0x8A\nfault = i2c_no_ack 0x8A\n", 0, 1, 0, 0xFF},
        {"not there", "", 0, 1, 0, 0xFF},
        {"past the time limit", "board1.i2c_device = 0x8A\n", 2, 0, 1, 0x00},
        {"go bit stuck", "board1.i2c_device = 0x8A\nfault = i2c_stuck\n", 0, 0, 1, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::Machine& m = open(c.machine);
        if (c.time_limit != 0) i2c_set_time_limit(c.time_limit);
        u8 buffer[3] = {0x11, 0x11, 0x11};
        const u64 start = m.clock().now_ns();
        i2c_engine_read(BOARD_DEVICE | 1, 3, buffer, I2C_START_STOP);
        EXPECT_LT(m.clock().now_ns() - start, 40'000'000u) << "settle, the default limit and the margin";
        EXPECT_EQ(board_mm_context.i2c_no_ack, c.no_ack);
        EXPECT_EQ(board_mm_context.i2c_halted, c.halted);
        EXPECT_EQ(buffer[0], c.byte);
        sim::shutdown();
        reset_state();
    }
}

TEST_F(I2cBusTest, BoardRegistersGoThroughTheEngineAndAfterTheSwitchOverTheGpioLines) {
    open("board1.i2c_device = 0x8A\nboard1.gpio_i2c_device = 0x8A\n");
    board_mm_context.board_i2c_address = BOARD_DEVICE;
    device().set_reg(0x12, 0x5A);
    gpio_device().set_reg(0x12, 0x66);
    u8 v = 0;
    i2c_reg_read(0x12, &v);
    EXPECT_EQ(v, 0x5A);
    ASSERT_EQ(bus().log.size(), 2u);
    EXPECT_FALSE(bus().log[0].read);
    EXPECT_EQ(bus().log[0].bytes, (std::vector<u8>{0x12}));
    EXPECT_TRUE(bus().log[0].start && bus().log[0].stop);
    EXPECT_TRUE(bus().log[1].read);
    EXPECT_EQ(bus().log[1].bytes.size(), 1u);
    i2c_reg_write(0x13, 0x77);
    EXPECT_EQ(device().reg(0x13), 0x77);
    EXPECT_TRUE(slave_log().empty());

    i2c_use_gpio();
    gpio_i2c_default_config();
    gpio_i2c_idle();
    i2c_reg_read(0x12, &v);
    EXPECT_EQ(v, 0x66);
    // The first start drives SDA low before it raises it (its output bit is
    // still 0 after the idle): the transmitter sees a start and a stop first.
    EXPECT_EQ(slave_log(), (std::vector<std::string>{"start", "stop", "start", "addr 8A ack", "write 12 ack", "stop",
                                                     "start", "addr 8B ack", "read 66", "stop"}));
    EXPECT_EQ(bus().log.size(), 3u) << "the engine saw nothing more";
}

TEST_F(I2cBusTest, AGpioReadAcknowledgesEveryByteButTheLast) {
    open("board1.gpio_i2c_device = 0x70\n");
    gpio_i2c_default_config();
    gpio_i2c_idle();
    for (u8 r = 0; r < 3; ++r) gpio_device().set_reg(r, static_cast<u8>(0x11 * (r + 1)));
    const u8 pointer[] = {0x70, 0x00};
    gpio_i2c_write(2, pointer, I2C_START_STOP);
    slave_log().clear();
    u8 buffer[3] = {};
    gpio_i2c_read(0x70, 3, buffer, I2C_START_STOP);
    EXPECT_EQ(buffer[0], 0x11);
    EXPECT_EQ(buffer[1], 0x22);
    EXPECT_EQ(buffer[2], 0x33);
    EXPECT_EQ(slave_log(), (std::vector<std::string>{"start", "addr 71 ack", "read 11", "master ack", "read 22",
                                                     "master ack", "read 33", "stop"}));
}

TEST_F(I2cBusTest, ARegisterOfTheGpioTransmitterRoundTrips) {
    for (u8 reg : {0x20, 0x21}) {  // the repeated start after a 0 and after a 1
        SCOPED_TRACE(reg);
        open("board1.gpio_i2c_device = 0x70\n");
        gpio_i2c_default_config();
        gpio_i2c_idle();
        gpio_i2c_write_reg(0x70, reg, 0x5A);
        EXPECT_EQ(gpio_device().reg(reg), 0x5A);
        EXPECT_EQ(gpio_i2c_read_reg(0x70, reg), 0x5A);
        EXPECT_EQ(slave_log().back(), "stop");
        EXPECT_EQ(slave_log()[slave_log().size() - 2], "master nack") << "one clock with SDA released";
        sim::shutdown();
    }
}

// Each bit of a GPIO read samples SDA twice, five readings a sample; the
// majority of a sample counts and the second sample wins.  The outputs are
// put in another register, so that every reading of the lines is a sample
// and the lines stay released.
TEST_F(I2cBusTest, SdaIsTheMajorityOfFiveReadingsAndTheSecondSampleWins) {
    struct Case {
        const char* what;
        std::vector<bool> first, second;
        u8 bit;
    } cases[] = {
        {"1 0 1 0 1", {1, 0, 1, 0, 1}, {1, 0, 1, 0, 1}, 1},
        {"1 1 0 0 0", {1, 1, 0, 0, 0}, {1, 1, 0, 0, 0}, 0},
        {"a first sample of 0, then 1", {0, 0, 0, 0, 0}, {1, 1, 1, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open("");
        const i16 outputs = static_cast<i16>(qrl_reg::BIOS_0_SCRATCH), lines = static_cast<i16>(GPIO_DVI_DDC);
        gpio_i2c_config(outputs, outputs, lines, 17, 1, 9, 16, 0, 8);
        std::deque<bool>& script = bus().sda_script;
        script.assign(10, false);  // the address's acknowledge
        script.insert(script.end(), c.first.begin(), c.first.end());
        script.insert(script.end(), c.second.begin(), c.second.end());
        u8 v = 0;
        gpio_i2c_read(0x70, 1, &v, I2C_START_STOP);
        EXPECT_EQ(v, c.bit ? 0xFF : 0x7F) << "bit 7 scripted, the released line gives 1 after it";
        sim::shutdown();
    }
}

TEST_F(I2cBusTest, TheMicrosecondWaitLetsThatMuchTimePass) {
    sim::Machine& m = open();
    for (u32 us : {0u, 1u, 70000u}) {
        const u64 start = m.clock().now_ns();
        int15_wait_us(us);
        const u64 passed = m.clock().now_ns() - start;
        EXPECT_GE(passed, u64(us) * 1000);
        EXPECT_LT(passed, u64(us) * 1000 + 50000) << us;
    }
}
