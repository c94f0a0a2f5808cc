// The first-generation decoder (decoder1.h).
#include "platform/sim/chips/decoder1.h"

#include "platform/sim/adapter/regfile.h"
#include "platform/sim/regmap.h"
#include "inc/zel_product.h"

namespace sim {

namespace {
using namespace decoder1_reg;
// Offsets wrap every 4 KiB, so 0x818 and 0x1818 both give index 518 and no offset can reach past
// the 1024 registers.
u32 index_of(u32 off) { return (off % 0x1000) / 4; }
constexpr u32 I2S_TRANSMIT = 0x818, I2S_RECEIVE = 0x81C, I2S_ENABLE = 0x40;
}  // namespace

Decoder1::Decoder1(bool no_ack) : no_ack_(no_ack) {
    regs[index_of(VIP_ID)] = zel_product::DECODER1_VIP_ID;
    regs[index_of(REVISION)] = POWER_ON_REVISION;
}

u32 Decoder1::read(u32 off, int width) { return lane_get(regs[index_of(off)], off, width); }

void Decoder1::write(u32 off, int width, u32 v) {
    // The mask drops the byte lane, so a one-byte write at 0x819 is handled as register 0x818.
    switch (off & 0xFFC) {
        case VIP_ID:
        case REVISION: return;  // read-only
        case INDIRECT_CNTL: write_control(off, width, v); return;
        default: regs[index_of(off)] = lane_put(regs[index_of(off)], off, width, v);
    }
}

void Decoder1::write_control(u32 off, int width, u32 v) {
    using namespace tv_fifo_bits;
    u32& control = regs[index_of(INDIRECT_CNTL)];
    const u32 before = control;
    control = lane_put(control, off, width, v);
    // Only bits going from 0 to 1 count: with the store bit already set, changing 0x4005 to 0x4006
    // moves nothing until a write clears that bit.
    const u32 rising = control & ~before;
    if (no_ack_) return;
    // The index comes from the merged value, so a write to the request bit's byte alone still uses
    // the low index bits written earlier.
    u32& entry = indirect[control & INDEX_MASK];
    if (rising & STORE) {
        entry = regs[index_of(INDIRECT_WRITE_DATA)] & INDIRECT_VALUE_MASK;
        control |= STORED;
    }
    // When both requests rise in one write, the load returns the value just stored.
    if (rising & LOAD) {
        regs[index_of(INDIRECT_READ_DATA)] = entry;
        control |= LOADED;
    }
}

void Decoder1::fifo_push(u32 port, const u8* bytes, u32 count) {
    // Bytes for other ports, or pushed while transmit is disabled, are dropped, not queued.
    if (port == 5 && (regs[index_of(I2S_TRANSMIT)] & I2S_ENABLE)) i2s_.play(bytes, count, true);
}

void Decoder1::fifo_pop(u32 port, u8* bytes, u32 count) {
    using S = AudioI2sPort::Source;
    const bool recording = port == 6 && (regs[index_of(I2S_RECEIVE)] & I2S_ENABLE);
    const S source = regs[index_of(I2S_TRANSMIT)] & I2S_ENABLE ? S::Played : S::Silence;
    if (!recording) return VipDevice::fifo_pop(port, bytes, count);
    i2s_.record(source, bytes, count, true);
}

}  // namespace sim
