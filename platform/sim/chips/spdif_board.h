// The SPDIF receiver board on the GPIO lines of the VGA DDC pins
// (GPIO_VGA_DDC, spdif_board.cpp).
#pragma once
#include <memory>
#include <vector>

#include "platform/sim/adapter/block.h"
#include "platform/sim/adapter/i2c.h"
#include "inc/qrl_types.h"

namespace sim {

class Decoder2;

// The board's port at 0x7E (reads at 0x7F): an 8-bit quasi-bidirectional
// port.  A write sets its output latch; a read gives the pins, which read as
// the latch AND the outside inputs.  Inputs 6..0 are high; input 7 is high
// while the decoder's SPDIF output carries a signal (Decoder2::spdif_signal).
class SpdifPort : public I2cDevice {
  public:
    static constexpr u8 ADDRESS = 0x7E;
    SpdifPort(const Decoder2* decoder, bool no_signal) : decoder_(decoder), no_signal_(no_signal) {}
    void start(bool) override {}
    bool write(u8 v) override {
        latch_ = v;
        return true;
    }
    u8 read() override;
    u8 latch() const { return latch_; }

  private:
    const Decoder2* decoder_;
    bool no_signal_;
    u8 latch_ = 0xFF;
};

struct SpdifBoardState {
    // The board's bus; null without the board (fault no_spdif_receiver), when
    // nothing answers and the lines float high.
    std::unique_ptr<GpioI2cSlave> slave;
    bool scl = true, sda = true;
    // With `logging` set (by a test), every access to GPIO_VGA_DDC: a write
    // with its value, a read with what it gave.
    struct Access {
        bool write;
        u32 value;
    };
    bool logging = false;
    std::vector<Access> log;
};

void install_spdif_board(const BlockContext& block, SpdifBoardState& state);

}  // namespace sim
