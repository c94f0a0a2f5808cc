// The VIP host port of a board, its bus master, and the devices in its four
// slots: the second-generation decoder (decoder2.h), the first-generation
// decoder (decoder1.h) and the TV encoder.
#pragma once
#include <array>
#include <map>
#include <memory>
#include <vector>

#include "platform/sim/adapter/block.h"
#include "platform/sim/chips/decoder1.h"
#include "platform/sim/chips/decoder2.h"
#include "platform/sim/desc/desc.h"
#include "platform/sim/chips/tv_fifo.h"
#include "platform/sim/adapter/vip_device.h"

namespace sim {

class Machine;

// The external TV encoder (tv_encoder.cpp): the maker's vendor id at
// register 0, its FIFO's host port at 180h-188h, every other register keeps
// what is written (per byte lane).
class TvEncoder : public VipDevice {
  public:
    explicit TvEncoder(bool fifo_stuck);
    u32 read(u32 off, int width) override;
    void write(u32 off, int width, u32 v) override;
    u32 peek(u32 off) const;  // a dword as last written, for tests
    const TvFifo& fifo() const { return fifo_; }

  private:
    std::map<u32, u32> regs_;
    TvFifo fifo_;
};

struct VipState {
    std::array<std::unique_ptr<VipDevice>, 4> devices;
    u32 addr = 0;        // VIPH_REG_ADDR
    u32 latch = 0;       // data of the last read cycle
    u32 busy_polls = 0;  // VIPH_CONTROL reads that still show busy
    bool timed_out = false;
    bool stuck_busy = false;        // fault vip_busy
    std::array<bool, 4> timeout{};  // fault vip_timeout, per device
    u32 cycles = 0;                 // device cycles run, for tests

    // The bus master: every descriptor it ran, in order, and the bytes it
    // could not move because a descriptor or its data lay outside memory or
    // its slot was empty.
    struct Transfer {
        u32 channel, device, direction, port, count;
    };
    std::vector<Transfer> transfers;
    u64 dropped_bytes = 0;
    std::array<bool, 4> channel_stuck{};  // fault vip_channel_stuck, per channel
};

// The DSP of the board's second-generation decoders, as the description
// sets it up.
DspSettings decoder_dsp_settings(const Machine& m, int board);

void install_vip_registers(const BlockContext& block, VipState& state);

}  // namespace sim
