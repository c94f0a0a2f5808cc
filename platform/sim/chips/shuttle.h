// The second-generation decoder's shuttle bus: the transfer engine that
// moves bytes between the DSP's memories and the chip's host FIFOs
// (shuttle.cpp).
#pragma once
#include <array>
#include <deque>
#include <vector>

#include "inc/qrl_types.h"

namespace sim {

// Writing TC_COMMAND starts a transfer of bits 20..7 + 1 bytes on the
// channel of bits 31..28, from TC_SOURCE to TC_DESTINATION; an address's
// bits 31..27 pick the space, bits 26..0 a word in it.  A command whose bits
// 27..0 are 0 resets its channel instead.  The channel shows busy in
// TC_STATUS bits 14..0 until the transfer is done: at once between memories
// or from a memory into FIFO C or E; from FIFO D once that many bytes have
// arrived there, when they move.  Bytes outside a memory, and transfers
// between spaces the model does not move (SPDIF, I2S, the demodulators,
// video in), are dropped and counted.
//
// A chained (bit 26) or FIFO-mode (bit 27) transfer runs as one of a pair:
// on an even channel it waits, busy, until its partner on the next channel
// is written; the pair then runs in order, the second once the first is
// done (a FIFO-mode pair moves its data through a memory: FIFO D into a
// memory, the memory on into FIFO C).  Such a transfer on an odd channel
// whose partner is not waiting runs alone.
//
// Fault: shuttle_stuck (a transfer never completes; only a channel reset
// clears it).
class ShuttleBus {
  public:
    enum Memory { P, A, B, MEMORY_COUNT };
    static constexpr u32 MEMORY_BYTES = 0x10000;
    static constexpr u32 CHANNELS = 16;
    // The host FIFOs, in the order of Decoder2::Fifo: A, B, C, D, E.
    using Fifos = std::array<std::deque<u8>, 5>;

    ShuttleBus(Fifos& fifos, bool stuck);
    void command(u32 source, u32 destination, u32 word);
    // Bytes came into FIFO D.
    void fifo_d_filled();
    // Busy channels 0..14, TC_STATUS's low bits.
    u32 busy() const;
    // A DSP block reset: no transfer waits.
    void reset();
    std::vector<u8>& memory(Memory m) { return memories_[m]; }
    u64 dropped() const { return dropped_; }

  private:
    struct Transfer {
        bool waiting = false;
        u32 source = 0, destination = 0, bytes = 0;
        bool paired = false;  // chained or FIFO mode
    };
    bool waits_for_partner(u32 channel) const;
    void run(u32 channel);
    bool read_source(const Transfer& t, std::vector<u8>& bytes);
    void write_destination(const Transfer& t, const std::vector<u8>& bytes);
    Fifos& fifos_;
    bool stuck_;
    std::array<std::vector<u8>, MEMORY_COUNT> memories_;
    std::array<Transfer, CHANNELS> channels_{};
    u64 dropped_ = 0;
};

}  // namespace sim
