// The board's I2C buses: the I2C engine with the devices on its bus, and the
// two GPIO lines of the DVI DDC pins with a transmitter that answers them
// bit by bit (i2c.cpp).
#pragma once
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/sim/adapter/block.h"
#include "inc/qrl_types.h"

namespace sim {

// A device on an I2C bus, known by its 8-bit write address (its read address
// is one more).
struct I2cDevice {
    virtual ~I2cDevice() = default;
    // A start condition and the device's address: a read or a write follows.
    virtual void start(bool read) = 0;
    // A byte the master writes; true when the device acknowledges it.
    virtual bool write(u8 v) = 0;
    // The next byte the master reads.
    virtual u8 read() = 0;
};

// 256 byte registers: the first byte written after the address sets the
// register pointer, every further byte is written there and the pointer
// moves on; reads read from the pointer onwards.  The pointer stays across
// transactions, so a write of the pointer and a read make a register read.
class I2cRegisters : public I2cDevice {
  public:
    void start(bool read) override { pointer_next_ = !read; }
    bool write(u8 v) override;
    u8 read() override { return regs_[pointer_++]; }
    u8 reg(u8 r) const { return regs_[r]; }  // for tests
    void set_reg(u8 r, u8 v) { regs_[r] = v; }

  private:
    u8 regs_[256] = {};
    u8 pointer_ = 0;
    bool pointer_next_ = false;
};

// One transaction of the engine, as the bus saw it.
struct I2cTransaction {
    u8 address;        // 8-bit write address of the device reached
    bool read;         // a receive
    bool start, stop;  // the control word's start and stop bits
    bool addressed;    // address bytes went out (else it went on with the last device)
    std::vector<u8> bytes;  // data written or read
    bool acked;
    bool halted;       // cut at the time limit
};

// The transmitter on the GPIO lines: it follows SCL and SDA as an I2C slave
// does, takes bits at the rising edge of SCL, drives SDA (its acknowledge,
// the bits it sends) after the falling edge, and logs what it saw: "start",
// "stop", "addr 8A ack" (or nack), "write 05 ack", "read 11", "master ack",
// "master nack".
class GpioI2cSlave {
  public:
    GpioI2cSlave(u8 address, std::unique_ptr<I2cDevice> device);
    // The lines as the master leaves them (SCL, and whether it lets SDA go
    // high); the slave reacts to the edges.
    void lines(bool scl, bool master_sda);
    bool sda() const { return sda_; }  // the SDA line: low when either side pulls it
    I2cDevice& device() { return *device_; }
    std::vector<std::string> log;

  private:
    enum class Phase { Idle, Address, AddressAck, Receive, ReceiveAck, Transmit, MasterAck };
    void rising(bool sda);
    void falling();
    void load_next();
    u8 address_;
    std::unique_ptr<I2cDevice> device_;
    Phase phase_ = Phase::Idle;
    bool scl_ = true, sda_ = true;
    bool pull_ = false;
    bool reading_ = false;
    u8 shift_ = 0, out_ = 0;
    int bits_ = 0;
    bool master_acked_ = false;
};

struct I2cState {
    // The engine's bus.
    std::map<u8, std::unique_ptr<I2cDevice>> devices;
    std::set<u8> no_ack;  // fault i2c_no_ack
    bool stuck = false;   // fault i2c_stuck
    std::deque<u8> queue;     // bytes written to I2C_DATA for the next transaction
    std::deque<u8> received;  // bytes the last receive read
    int last_address = -1;    // the device last addressed
    u32 status = 0;           // I2C_CNTL_0 status bits
    u64 busy_until_ns = 0;
    std::vector<I2cTransaction> log;
    // The second-generation decoder on the bus (i2c_decoder.h), null when
    // none is; it is one of `devices`.
    class I2cDecoder* decoder = nullptr;
    // The GPIO lines; scripted readings of the SDA input bit come first.
    std::unique_ptr<GpioI2cSlave> gpio_slave;
    std::deque<bool> sda_script;
    bool scl = true, sda = true;
};

void install_i2c_registers(const BlockContext& block, I2cState& state);

}  // namespace sim
