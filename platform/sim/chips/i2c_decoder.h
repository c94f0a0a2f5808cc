// The second-generation decoder on the I2C engine's bus (key `i2c_decoder`):
// the same chip as on the VIP bus (decoder2.h), reached through I2C
// transactions instead of VIP cycles (i2c_decoder.cpp).
#pragma once
#include <memory>

#include "platform/sim/chips/decoder2.h"
#include "platform/sim/adapter/i2c.h"

namespace sim {

// A write transaction after the address: either a register address, high
// nibble then low byte, and the value bytes to store there, least
// significant first (a dword at a time, the rest byte by byte at the next
// start); or a FIFO sub-address (0x10 | FIFO number: 0x14 FIFO A, 0x17
// FIFO D) and the bytes to push into that FIFO.  A read gives the register's
// bytes least significant first from the register last written, or the
// FIFO's bytes after a sub-address.
//
// A 7-bit address a is the 8-bit write address a << 1.  A 10-bit address
// is reached at 8-bit address 0xF0 | ((a >> 7) & 6), and its low byte is
// the first byte written: the chip acknowledges only its own, and while it
// is not addressed a read gives 0xFF.
class I2cDecoder : public I2cDevice {
  public:
    I2cDecoder(u16 address, bool ten_bit, std::unique_ptr<Decoder2> chip);
    void start(bool read) override;
    bool write(u8 v) override;
    u8 read() override;
    Decoder2& chip() { return *chip_; }
    // The 8-bit address the engine reaches the chip at.
    u8 bus_address() const;

  private:
    void flush();
    u16 address_;
    bool ten_bit_;
    std::unique_ptr<Decoder2> chip_;
    bool selected_ = false;
    int at_ = 0;         // bytes written in this transaction after the address
    int sub_ = -1;       // FIFO port after a sub-address, else -1
    u32 reg_ = 0;        // the register pointer
    u8 pending_[4] = {};
    int pending_count_ = 0;
    u32 latch_ = 0;      // the register value being read
    int read_at_ = 4;    // bytes of latch_ already read
};

// The 7-bit and 10-bit addresses a decoder may take (the probe's pairs).
bool i2c_decoder_address(u16 address, bool* ten_bit);
// The 8-bit write address of a decoder at that address.
u8 i2c_decoder_bus_address(u16 address, bool ten_bit);

}  // namespace sim
