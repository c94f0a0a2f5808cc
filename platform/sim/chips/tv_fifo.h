// The host port of a TV encoder's FIFO memory, the same on the external
// encoder (VIP registers 180h-188h) and on the chip's own (TV_HOST_*): 512
// entries behind an index register, a write data register and a read data
// register.  Everything happens inside the write of the index: with the
// store bit (14) the write data register goes into the indexed entry and bit
// 15 sets; with the load bit (12) the entry goes into the read data register
// and bit 13 sets; an index written without either clears both done bits.
// Fault tv_fifo_stuck: the port takes the index but stores, loads and
// finishes nothing, so the done bits never set.
#pragma once
#include <array>

#include "inc/qrl_types.h"

namespace sim {

struct TvFifo {
    static constexpr u32 ENTRIES = 512;
    std::array<u32, ENTRIES> entries{};
    u32 index = 0;       // the index register as it reads back
    u32 write_data = 0;  // the write data register
    u32 read_data = 0;   // the read data register
    bool stuck = false;  // fault tv_fifo_stuck

    // A write of `width` bytes at byte `off` of the index register.
    void write_index(u32 off, int width, u32 v);
};

}  // namespace sim
