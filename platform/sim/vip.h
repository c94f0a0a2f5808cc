// The VIP host port of a board and the devices in its four slots: the
// second-generation decoder with its register file and block resets, and the
// first-generation decoder, which so far only answers its VIP id.
#pragma once
#include <array>
#include <map>
#include <memory>
#include <vector>

#include "desc.h"
#include "regfile.h"
#include "tv_fifo.h"

namespace sim {

class Machine;

// A device on the VIP bus: a 4096-byte little-endian register space.
struct VipDevice {
    virtual ~VipDevice() = default;
    virtual u32 read(u32 off, int width) = 0;
    virtual void write(u32 off, int width, u32 v) = 0;
};

// The second-generation decoder.  MASTER_CNTL bits 4-6 hold the DSP
// interface, video decoder and audio blocks in reset: setting one restores
// that block's registers to their power-on values, and writes to them are
// lost while it stays set.
class Decoder2 : public VipDevice {
  public:
    explicit Decoder2(u16 revision);
    u32 read(u32 off, int width) override;
    void write(u32 off, int width, u32 v) override;
    u32 peek(u32 off) const;  // a dword, for tests
    // Sets a dword as the chip itself would (a status bit raised by the
    // hardware), past the block resets; for tests.
    void poke(u32 off, u32 v);
    // The power-on value of every register (0 where none is listed).
    static const std::vector<std::pair<u32, u32>>& power_on_values();

  private:
    bool held(u32 dword_off) const;
    void restore(u32 reset_bit);
    std::vector<u8> power_on_;
    std::vector<u8> regs_;
};

// The first-generation decoder: its VIP id at register 0, 0 elsewhere.
struct Decoder1 : VipDevice {
    u32 read(u32 off, int width) override;
    void write(u32, int, u32) override {}
};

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
};

void install_vip_registers(Machine& m, int board, RegisterFile& regs, VipState& state);

}  // namespace sim
