// The VIP host port.  A read cycle starts at the read of VIPH_REG_DATA that
// follows an address with the read bit, and its data is handed out by the
// next read once the hold bit (VIPH_TIMEOUT_STAT bit 24) is set; a write
// cycle starts at the write of the data.  Each cycle keeps the port busy for
// a few polls of VIPH_CONTROL; a cycle to an empty slot, or to a device that
// is described as timing out, sets the time-out bit.
//
// The bus master: writing VIPH_CHn_SBCNT runs channel n inside the write,
// from the descriptor table at DMA_VIPn_TABLE_ADDR in memory (physical
// addresses, which are linear ones on this PC).  A descriptor is four
// dwords: source, destination, command (byte count in bits 23-0, end of the
// chain in bit 31: 0xCC000000 for a single descriptor, 0x4C000000 inside a
// chain), 0; a chain runs on at the next 16 bytes.  VIPH_CHn_ADDR holds
// device << 6 | direction | port: direction 0x10 pushes the source bytes
// into the device's FIFO port, 0x30 pops the count from it into the
// destination.  The transfer is over when the write returns, so the
// channels' VIPH_CHn_ABCNT stay 0 and DMA_VIPH_STATUS shows every channel
// idle (0xF in its nibble).  Bytes outside DOS or extended memory, or for an
// empty slot, are dropped and counted.  Fault vip_channel_stuck: that
// channel shows nibble 0 and its busy bit (24 + n) for ever and runs
// nothing.
#include "platform/sim/adapter/vip.h"

#include <cstring>

#include "platform/sim/pc/machine.h"
#include "platform/sim/regmap.h"
#include "inc/zel_product.h"

namespace sim {

namespace {
using namespace vip_reg;
// VIPH_CONTROL reads that show busy after each cycle.
constexpr u32 CYCLE_BUSY_POLLS = 2;
constexpr u32 CHANNEL_IDLE = 0xF;    // a channel's status nibble when it is ready
constexpr u32 CHANNEL_BUSY = 1u << 24;  // + n: channel n runs
constexpr u32 DESCRIPTOR_BYTES = 16;
// A chain without an end is cut after this many descriptors.
constexpr u32 MAX_CHAIN = 4096;

// Host memory the bus master reaches at a physical address: DOS memory below
// the VGA windows and extended memory; null elsewhere.
u8* bus_memory(Machine& m, u32 phys, u32 count) {
    const u64 end = u64(phys) + count;
    const bool low = end <= memory_map::VGA_WINDOWS;
    const bool extended = phys >= memory_map::RAM_BASE && end <= memory_map::RAM_TOP;
    return low || extended ? m.lin_base() + phys : nullptr;
}

// One descriptor of channel ch: its bytes between memory and the device.
void run_descriptor(Machine& m, VipState& s, u32 ch, u32 channel_addr, const u32 (&d)[4]) {
    const u32 device = (channel_addr >> 6) & 3, direction = channel_addr & CH_DIRECTION_MASK,
              port = channel_addr & 0xF, count = d[2] & DESC_COUNT_MASK;
    VipDevice* dev = s.devices[device].get();
    s.transfers.push_back({ch, device, direction, port, count});
    if (direction == CH_TO_DEVICE) {
        u8* from = bus_memory(m, d[0], count);
        if (from == nullptr || dev == nullptr) return void(s.dropped_bytes += count);
        dev->fifo_push(port, from, count);
    } else if (direction == CH_FROM_DEVICE) {
        u8* to = bus_memory(m, d[1], count);
        if (to == nullptr || dev == nullptr) return void(s.dropped_bytes += count);
        dev->fifo_pop(port, to, count);
    }
}

}  // namespace

// The DSP of the board's second-generation decoders, as described.
DspSettings decoder_dsp_settings(const Machine& m, int board) {
    const BoardDesc& d = m.desc().boards[static_cast<size_t>(board)];
    DspSettings s;
    s.running = d.dsp_firmware;
    s.tv_signal = d.tv_signal;
    s.audio_signals = d.audio_signals;
    s.never_answers = m.desc().fault<DspNoAnswer>(board) != nullptr;
    for (const DspAnswer* f : m.desc().faults_of<DspAnswer>(board)) s.answers[static_cast<u8>(f->id)] = f->status;
    for (const DspCrcFail* f : m.desc().faults_of<DspCrcFail>(board)) s.crc_failures += f->count;
    s.loader_dead = m.desc().fault<DspLoaderDead>(board) != nullptr;
    for (const DspInstrFail* f : m.desc().faults_of<DspInstrFail>(board)) s.failing_instr_tests.insert(f->test);
    return s;
}

namespace {

// The decoder faults the description gives the board.
Decoder2Faults decoder2_faults(const MachineDesc& desc, int board) {
    Decoder2Faults f;
    for (const DecoderRegValue* v : desc.faults_of<DecoderRegValue>(board)) f.power_on[v->offset] = v->value;
    for (const DecoderRegUnstable* u : desc.faults_of<DecoderRegUnstable>(board)) f.unstable.insert(u->offset);
    f.spdif_underflow = desc.fault<SpdifUnderflow>(board) != nullptr;
    return f;
}

void run_channel(Machine& m, RegisterFile& regs, VipState& s, u32 ch) {
    const u32 channel_addr = regs.peek(VIPH_CH0_ADDR + VIPH_CH_STRIDE * ch);
    u32 at = regs.peek(DMA_VIP0_TABLE_ADDR + DMA_VIP_TABLE_STRIDE * ch);
    for (u32 n = 0; n < MAX_CHAIN; ++n, at += DESCRIPTOR_BYTES) {
        const u8* table = bus_memory(m, at, DESCRIPTOR_BYTES);
        if (table == nullptr) return;
        u32 d[4];
        std::memcpy(d, table, sizeof d);
        run_descriptor(m, s, ch, channel_addr, d);
        if (d[2] & DESC_END) return;
    }
}

}  // namespace

void install_vip_registers(const BlockContext& block, VipState& state) {
    VipState* s = &state;
    Machine& m = block.machine;
    RegisterFile& regs = block.regs;
    const int board = block.index();
    const BoardDesc& d = block.desc().boards[static_cast<size_t>(board)];
    bool fifo_stuck = false;
    for (const TvFifoStuck* f : block.desc().faults_of<TvFifoStuck>(board)) fifo_stuck |= f->encoder == TvEncoderSide::Vip;
    const bool decoder1_no_ack = block.desc().fault<Decoder1NoAck>(board) != nullptr;
    for (int i = 0; i < 4; ++i) {
        if (d.vip[i] == VipSlot::Decoder2) {
            auto chip = std::make_unique<Decoder2>(d.decoder_revision, &m.clock(), decoder_dsp_settings(m, board),
                                                   block.desc().fault<ShuttleStuck>(board) != nullptr);
            chip->set_faults(decoder2_faults(block.desc(), board));
            s->devices[i] = std::move(chip);
        }
        if (d.vip[i] == VipSlot::Decoder1) s->devices[i] = std::make_unique<Decoder1>(decoder1_no_ack);
        if (d.vip[i] == VipSlot::TvEncoder) s->devices[i] = std::make_unique<TvEncoder>(fifo_stuck);
    }
    s->stuck_busy = block.desc().fault<VipBusy>(board) != nullptr;
    for (const VipTimeout* t : block.desc().faults_of<VipTimeout>(board)) s->timeout[t->device & 3] = true;

    // One device cycle: the device in the addressed slot, or a time-out.
    auto device = [s]() -> VipDevice* {
        const u32 dev = (s->addr >> 14) & 3;
        ++s->cycles;
        s->busy_polls = CYCLE_BUSY_POLLS;
        VipDevice* v = s->timeout[dev] ? nullptr : s->devices[dev].get();
        if (v == nullptr) s->timed_out = true;
        return v;
    };

    block.on_write(VIPH_REG_ADDR, [s](u32, int, u32 v) { s->addr = v; });
    block.on_read(VIPH_REG_ADDR, [s](u32) { return s->addr; });
    // A read with the hold bit clear starts a read cycle and hands back the
    // previous data; with the hold bit set it hands out the cycle's data.
    // The device reads the whole dword, so every width sees its low lanes.
    block.on_read(VIPH_REG_DATA, [s, &regs, device](u32) -> u32 {
        const bool hold = regs.peek(VIPH_TIMEOUT_STAT) & STAT_HOLD;
        if (!hold && (s->addr & ADDR_READ)) {
            const u32 before = s->latch;
            VipDevice* v = device();
            s->latch = v ? v->read(s->addr & 0xFFF, 4) : 0;
            return before;
        }
        return s->latch;
    });
    block.on_write(VIPH_REG_DATA, [s, device](u32, int width, u32 v) {
        if (s->addr & ADDR_READ) return;
        if (VipDevice* dev = device()) dev->write(s->addr & 0xFFF, width, v);
    });
    // Bit 13: a cycle in progress.
    block.on_read(VIPH_CONTROL, [s, &regs](u32) {
        bool busy = s->stuck_busy;
        if (s->busy_polls > 0) {
            --s->busy_polls;
            busy = true;
        }
        return (regs.peek(VIPH_CONTROL) & ~CONTROL_BUSY) | (busy ? CONTROL_BUSY : 0);
    });
    block.on_read(VIPH_TIMEOUT_STAT,
                 [s, &regs](u32) { return (regs.peek(VIPH_TIMEOUT_STAT) & ~STAT_TIMEOUT) | (s->timed_out ? STAT_TIMEOUT : 0); });
    // The time-out bit is written 1 to clear; the other bits are stored.
    block.on_write(VIPH_TIMEOUT_STAT, [s, &regs](u32 off, int width, u32 v) {
        const u32 word = lane_put(0, off, width, v);
        const u32 mask = lane_put(0, off, width, 0xFFFFFFFF);
        if (word & mask & STAT_TIMEOUT) s->timed_out = false;
        regs.store(off, width, v);
    });
    // A transfer is over when its start returns: nothing left to move on
    // any channel.
    for (u32 ch = 0; ch < 4; ++ch) block.read_only(VIPH_CH0_ABCNT + 4 * ch, 0);

    // The bus master: a channel's byte count starts it.
    for (const VipChannelStuck* f : block.desc().faults_of<VipChannelStuck>(board)) s->channel_stuck[f->channel & 3] = true;
    Machine* mp = &m;
    for (u32 ch = 0; ch < 4; ++ch)
        block.on_store(VIPH_CH0_SBCNT + VIPH_CH_STRIDE * ch, [mp, s, &regs, ch](u32) {
            if (!s->channel_stuck[ch]) run_channel(*mp, regs, *s, ch);
        });
    // A ready channel shows 0xF in its nibble; a stuck one 0 and its busy bit.
    block.on_read(mmio_reg::DMA_VIPH_STATUS, [s](u32) {
        u32 v = 0;
        for (u32 ch = 0; ch < 4; ++ch) v |= s->channel_stuck[ch] ? CHANNEL_BUSY << ch : CHANNEL_IDLE << (4 * ch);
        return v;
    });
}

}  // namespace sim
