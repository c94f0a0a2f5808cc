// The chip's own TV encoder.  Its frame counter TV_FCOUNT counts 60 Hz
// frames from 0 up to TV_FTOTAL (bits 3-0), then starts again; writes to it
// are ignored.  Its FIFO memory sits behind TV_HOST_READ_DATA,
// TV_HOST_WRITE_DATA and the index register TV_HOST_RD_WT_CNTL and acts
// inside the index write (tv_fifo.h).  Fault tv_fifo_stuck with `chip`: the
// FIFO's done bits never set.  The encoder's other registers are plain
// storage.
#include "platform/sim/adapter/tv_out.h"

#include "platform/sim/pc/machine.h"

namespace sim {

void install_tv_out_registers(const BlockContext& block, TvOutState& state) {
    using namespace mmio_reg;
    Machine* mp = &block.machine;
    RegisterFile* r = &block.regs;
    TvFifo* fifo = &state.fifo;
    for (const TvFifoStuck* f : block.desc().faults_of<TvFifoStuck>(block.index()))
        fifo->stuck |= f->encoder == TvEncoderSide::Chip;

    block.on_read(TV_FCOUNT, [mp, r](u32) {
        const u64 frames = mp->clock().now_ns() / display_timing::FRAME_NS;
        return static_cast<u32>(frames % ((r->peek(TV_FTOTAL) & 0xF) + 1));
    });
    block.on_write(TV_FCOUNT, [](u32, int, u32) {});

    // The FIFO's host port.
    block.on_read(TV_HOST_READ_DATA, [fifo](u32) { return fifo->read_data; });
    block.on_write(TV_HOST_READ_DATA, [](u32, int, u32) {});  // read-only
    block.on_store(TV_HOST_WRITE_DATA, [fifo](u32 dword) { fifo->write_data = dword; });
    block.on_read(TV_HOST_RD_WT_CNTL, [fifo](u32) { return fifo->index; });
    block.on_write(TV_HOST_RD_WT_CNTL, [fifo](u32 off, int width, u32 v) { fifo->write_index(off, width, v); });
}

}  // namespace sim
