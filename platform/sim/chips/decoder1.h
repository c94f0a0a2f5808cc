// The first-generation decoder on the VIP bus: a register file of 1024
// dword registers (register index x 4 in its VIP space), its VIP id at
// register 0 and its revision at register 3, and an indirect window onto 512
// indirect registers of 28 bits.  Every other register keeps what is written
// (per byte lane); what the registers do to a picture is not modelled.
//
// The indirect window acts inside the write of its control register
// (INDIRECT_CNTL, bits as tv_fifo_bits): a write that takes the store bit
// (14) from 0 to 1 puts the low 28 bits of INDIRECT_WRITE_DATA into the
// indirect register the index (bits 8..0) names and sets bit 15; one that
// takes the load bit (12) from 0 to 1 puts that indirect register into
// INDIRECT_READ_DATA and sets bit 13.  Any other write is stored as written,
// so the acknowledgement (the value read back with the done bit cleared and
// the request bit still set) starts nothing.  Fault decoder1_no_ack: the
// window stores the control register but moves nothing and never sets a done
// bit.
//
// Its I2S port (audio_codec.h): with bit 6 of I2S_TRANSMIT (byte offset
// 0x818) set, what the bus master pushes into port 5 goes out to the board's
// codec; with bit 6 of I2S_RECEIVE (0x81C) set, popping port 6 records what
// comes back.  Its samples travel with their two bytes exchanged.
#pragma once
#include <array>

#include "platform/sim/chips/audio_codec.h"
#include "platform/sim/adapter/vip_device.h"

namespace sim {

class Decoder1 : public VipDevice {
  public:
    static constexpr u32 REGISTERS = 1024;
    static constexpr u32 INDIRECT_REGISTERS = 512;
    static constexpr u32 POWER_ON_REVISION = 0x0103;  // its low byte is the chip's revision

    explicit Decoder1(bool no_ack);
    u32 read(u32 off, int width) override;
    void write(u32 off, int width, u32 v) override;
    void fifo_push(u32 port, const u8* bytes, u32 count) override;
    void fifo_pop(u32 port, u8* bytes, u32 count) override;
    AudioI2sPort& i2s() { return i2s_; }

    // For tests: the registers by index, the indirect registers.
    std::array<u32, REGISTERS> regs{};
    std::array<u32, INDIRECT_REGISTERS> indirect{};

  private:
    void write_control(u32 off, int width, u32 v);
    bool no_ack_;
    AudioI2sPort i2s_;
};

}  // namespace sim
