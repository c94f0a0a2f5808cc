// The external TV encoder on the VIP bus.  It answers the maker's vendor id
// at register 0 (so the VIP device search finds it) and keeps every other
// register as written, per byte lane; what the registers do to a picture is
// not modelled.  Its FIFO memory sits behind the host port at 180h (read
// data), 184h (write data) and 188h (index) and acts inside the index write
// (tv_fifo.h).  Fault tv_fifo_stuck with `vip`: the FIFO's done bits never
// set.
#include "platform/sim/regmap.h"
#include "platform/sim/adapter/vip.h"
#include "inc/zel_product.h"

namespace sim {

namespace {
using namespace tv_encoder_reg;
}  // namespace

TvEncoder::TvEncoder(bool fifo_stuck) { fifo_.stuck = fifo_stuck; }

u32 TvEncoder::read(u32 off, int width) {
    const u32 dword = off & ~3u;
    switch (dword) {
        case VENDOR_ID: return lane_get(zel_product::VENDOR_ID, off, width);
        case HOST_READ_DATA: return lane_get(fifo_.read_data, off, width);
        case HOST_WRITE_DATA: return lane_get(fifo_.write_data, off, width);
        case HOST_RD_WT_CNTL: return lane_get(fifo_.index, off, width);
        default: return lane_get(peek(dword), off, width);
    }
}

void TvEncoder::write(u32 off, int width, u32 v) {
    const u32 dword = off & ~3u;
    switch (dword) {
        case VENDOR_ID:
        case HOST_READ_DATA: return;  // read-only
        case HOST_WRITE_DATA: fifo_.write_data = lane_put(fifo_.write_data, off, width, v); return;
        case HOST_RD_WT_CNTL: fifo_.write_index(off, width, v); return;
        default: regs_[dword] = lane_put(peek(dword), off, width, v);
    }
}

u32 TvEncoder::peek(u32 off) const {
    const auto it = regs_.find(off & ~3u);
    return it == regs_.end() ? 0 : it->second;
}

}  // namespace sim
