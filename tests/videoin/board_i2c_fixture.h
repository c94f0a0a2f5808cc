// A simulated board with its multimedia devices on the I2C engine's bus:
// the engine's writes as [address, data...], and the devices by address.
#pragma once
#include <string>
#include <vector>

#include "platform/sim/adapter/adapter.h"
#include "platform/sim/chips/board_i2c.h"
#include "videoin/i2c_bus.h"
#include "tests/qrl/qrl_fixture.h"

using I2cWrites = std::vector<std::vector<u8>>;

// Public: the checks of a table's rows reach them.
class BoardI2cTest : public QrlTest {
  public:
    // Opens the board; the board context holds the table's addresses.
    sim::Machine& open(const std::string& text = "") {
        EXPECT_EQ(detect_and_open(text), 1);
        board_mm_context.tuner_address = 0xC6;
        board_mm_context.board_i2c_address = 0x8A;
        board_mm_context.eeprom_address = 0xA8;
        board_mm_context.ext_video_chip_address = 0x76;
        return sim::current();
    }
    sim::I2cState& bus() { return board().blocks().i2c; }
    // The write transactions, of one device or of all.
    I2cWrites writes(int address = -1) {
        I2cWrites w;
        for (const sim::I2cTransaction& t : bus().log) {
            if (t.read || (address >= 0 && t.address != address)) continue;
            std::vector<u8> bytes = {t.address};
            bytes.insert(bytes.end(), t.bytes.begin(), t.bytes.end());
            w.push_back(bytes);
        }
        return w;
    }
    template <class Device>
    Device& device(u8 address) {
        return dynamic_cast<Device&>(*bus().devices.at(address));
    }
    sim::BoardRegisters& regs(u8 address) { return device<sim::BoardRegisters>(address); }
};
