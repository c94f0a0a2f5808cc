// The TV encoders' FIFO host port (tv_fifo.h).
#include "platform/sim/chips/tv_fifo.h"

#include "platform/sim/adapter/regfile.h"
#include "platform/sim/regmap.h"

namespace sim {

void TvFifo::write_index(u32 off, int width, u32 v) {
    using namespace tv_fifo_bits;
    const u32 value = lane_put(index, off, width, v);
    // Done bits in the written value are dropped, so only the steps below can set them.
    index = value & ~(STORED | LOADED);
    if (stuck) return;
    u32& entry = entries[value & INDEX_MASK];
    if (value & STORE) {
        entry = write_data;
        index |= STORED;
    }
    // The store has already run, so an index with both bits set loads the word just stored.
    if (value & LOAD) {
        read_data = entry;
        index |= LOADED;
    }
}

}  // namespace sim
