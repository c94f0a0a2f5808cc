// The board's output modes: what goes over I2C for each board type,
// sub-type and mode, through recording routines, and through the adapter's
// I2C engine to the simulated bus, also when the switch does not answer.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/sim/adapter/adapter.h"
#include "primlib/engine2d/engine2d.h"
#include "tests/qrl/qrl_fixture.h"
#include "videoin/i2c_bus.h"

namespace {

constexpr u8 BOARD_DEVICE = 0x88;
constexpr u8 SWITCH = 0x40;

// The I2C calls as "w 88 01 78" (bytes written, address first) and "r 41 1"
// (address, count).
std::vector<std::string>& calls() {
    static std::vector<std::string> c;
    return c;
}
u8& switch_byte() {
    static u8 b = 0;
    return b;
}
bool& switch_answers() {
    static bool a = true;
    return a;
}
std::string hex(u8 v) {
    char t[4];
    std::snprintf(t, sizeof t, "%02X", v);
    return t;
}
void record_write(i16 count, const u8* bytes, u16) {
    std::string s = "w";
    for (i16 i = 0; i < count; ++i) s += " " + hex(bytes[i]);
    calls().push_back(s);
}
// The switch answers with its byte, or not at all: no acknowledge, and the
// bus reads all ones.
void record_read(u8 device, i16 count, u8* buffer, u16) {
    calls().push_back("r " + hex(device) + " " + std::to_string(count));
    if (!switch_answers()) board_mm_context.i2c_no_ack = 1;
    for (i16 i = 0; i < count; ++i) buffer[i] = switch_answers() ? switch_byte() : 0xFF;
}

class BoardOutput : public QrlTest {
  protected:
    void SetUp() override {
        ASSERT_EQ(detect_and_open(), 1);
        calls().clear();
        switch_answers() = true;
    }
    void board(u8 type, u8 sub_type) {
        board_mm_context.board_type = type;
        board_mm_context.board_sub_type = sub_type;
        board_mm_context.board_i2c_address = BOARD_DEVICE;
        board_mm_context.switch_address = SWITCH;
        i2c_routines = {record_write, record_read};
    }
};

TEST_F(BoardOutput, EachBoardAndModeWritesItsDevices) {
    const std::string reg1_78 = "w 88 01 78", reg1_38 = "w 88 01 38", reg11_20 = "w 88 0B 20",
                      reg11_60 = "w 88 0B 60", switch_read = "r 41 1";
    struct Case {
        const char* name;
        u8 type, sub_type;
        i16 mode;
        std::vector<std::string> calls;
        u8 switch_in = 0xE5;  // the byte the switch reads
    } cases[] = {
        {"type 3 sub-type 3 mode 1", 3, 3, 1, {reg1_78, reg11_20, "w 90 44 00 00"}},
        {"type 3 sub-type 3 mode 2", 3, 3, 2, {reg1_38, reg11_20, "w 90 00 00 00"}},
        {"type 3 sub-type 3 mode 3", 3, 3, 3, {reg1_78, reg11_20, "w 90 55 00 00"}},
        {"type 3 sub-type 3 mode 4", 3, 3, 4, {reg1_78, reg11_60, "w 90 60 70 00"}},
        {"type 4 mode 1", 4, 0, 1, {"w 88 01 58", reg11_20}},
        {"type 4 mode 3", 4, 0, 3, {reg1_78, reg11_60}},
        {"type 4 mode 4", 4, 0, 4, {reg11_60, "w 90 60 70 00"}},
        {"type 3 sub-type 0 mode 1 clears bit 6", 3, 0, 1, {reg1_78, reg11_20, switch_read, "w 40 A5"}},
        {"type 3 sub-type 0 mode 3 sets bit 6", 3, 0, 3, {reg1_78, reg11_20, switch_read, "w 40 E5"}, 0xA5},
        {"type 3 sub-type 1 mode 3 sets bit 4", 3, 1, 3, {reg1_78, reg11_20, switch_read, "w 40 F5"}},
        {"type 3 sub-type 2 mode 1 clears bit 4", 3, 2, 1, {reg1_78, reg11_20, switch_read, "w 40 E5"}, 0xF5},
        {"type 3 sub-type 5 mode 1 keeps the byte", 3, 5, 1, {reg1_78, reg11_20, switch_read, "w 40 E5"}},
        {"type 3 sub-type 1 mode 2", 3, 1, 2, {reg1_38, reg11_20}},
        {"type 3 sub-type 1 mode 4", 3, 1, 4, {reg11_60, "w 90 60 70 00"}},
        {"other type mode 1", 0, 3, 1, {}},
        {"other type mode 2", 0, 3, 2, {reg1_38, reg11_20}},
        {"other type mode 3", 7, 0, 3, {}},
        {"other type mode 4", 7, 0, 4, {reg11_60, "w 90 60 70 00"}},
        {"mode 5", 3, 3, 5, {}},
        {"mode 0", 4, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board(c.type, c.sub_type);
        switch_byte() = c.switch_in;
        calls().clear();
        board_set_output_mode(c.mode);
        EXPECT_EQ(calls(), c.calls);
    }
}

// A switch that does not acknowledge reads as all ones; the call goes on and
// returns.
TEST_F(BoardOutput, ASwitchWithoutAcknowledgeDoesNotStopTheCall) {
    board(3, 0);
    switch_answers() = false;
    board_set_output_mode(1);
    EXPECT_EQ(calls(), (std::vector<std::string>{"w 88 01 78", "w 88 0B 20", "r 41 1", "w 40 BF"}));
}

// The same through the adapter's I2C engine: the board device's registers
// take the values, the switch's byte comes back with its bit; a missing
// switch costs no more than the engine's bounded waits.
TEST_F(BoardOutput, TheEngineCarriesTheWritesToTheBus) {
    for (bool with_switch : {true, false}) {
        SCOPED_TRACE(with_switch ? "switch present" : "no switch");
        std::string machine = "board1.i2c_device = 0x88\nboard1.i2c_device = 0x90\n";
        if (with_switch) machine += "board1.i2c_device = 0x40\n";
        ASSERT_EQ(detect_and_open(machine), 1);
        sim::I2cState& bus = QrlTest::board().blocks().i2c;
        if (with_switch) static_cast<sim::I2cRegisters&>(*bus.devices.at(SWITCH)).set_reg(0, 0x21);
        board_mm_context.board_type = 3;
        board_mm_context.board_sub_type = 1;
        board_mm_context.board_i2c_address = BOARD_DEVICE;
        board_mm_context.switch_address = SWITCH;
        const u64 start = sim::current().clock().now_ns();
        board_set_output_mode(3);
        EXPECT_LT(sim::current().clock().now_ns() - start, 200'000'000u);
        auto& device = static_cast<sim::I2cRegisters&>(*bus.devices.at(BOARD_DEVICE));
        EXPECT_EQ(device.reg(1), 0x78);
        EXPECT_EQ(device.reg(11), 0x20);
        ASSERT_EQ(bus.log.size(), 4u);
        EXPECT_EQ(bus.log[2].address, SWITCH);
        EXPECT_TRUE(bus.log[2].read);
        EXPECT_EQ(bus.log[2].acked, with_switch);
        EXPECT_EQ(bus.log[3].address, SWITCH);
        EXPECT_EQ(bus.log[3].acked, with_switch);
        if (with_switch) {
            EXPECT_EQ(bus.log[3].bytes, (std::vector<u8>{0x31}));
        }
    }
}

}  // namespace
