// The shuttle bus (shuttle.h).  Transfers run inside the TC_COMMAND write
// that starts them, or inside the FIFO D push that completes their bytes.
#include "platform/sim/chips/shuttle.h"

#include <algorithm>

namespace sim {

namespace {
// Carries out transfers synchronously, with no clock: command() records one in its channel and
// run() either completes it or returns with it still waiting, to be tried again when its partner
// is written or FIFO D fills. run() reads the whole source into a buffer before writing the
// destination. The waiting flags are the shared state that pairing, retries and the busy bits all
// go by.
constexpr u32 CHANNEL_SHIFT = 28;
constexpr u32 SIZE_SHIFT = 7, SIZE_MASK = 0x3FFF;
// The size field holds bytes - 1, so a one-byte transfer with every other low bit 0 is taken as a
// reset: 0x30000000 resets channel 3.
constexpr u32 RESET_MASK = 0x0FFFFFFF;  // a command with these bits 0 resets its channel
constexpr u32 CHAINED = 1u << 26, FIFO_MODE = 1u << 27;
constexpr u32 SPACE_MASK = 0xF8000000, WORD_MASK = 0x07FFFFFF;
constexpr size_t FIFO_C = 2, FIFO_D = 3, FIFO_E = 4;

// The address spaces the model moves.
enum class Space { P, A, B, FifoE, FifoC, FifoD, Other };
Space space(u32 address) {
    switch (address & SPACE_MASK) {
        case 0x00000000: return Space::P;
        case 0x10000000: return Space::A;
        case 0x18000000: return Space::B;
        case 0x20000000: return Space::FifoE;
        case 0x30000000: return Space::FifoC;
        case 0x90000000: return Space::FifoD;
        default: return Space::Other;
    }
}
bool memory_space(Space s) { return s == Space::P || s == Space::A || s == Space::B; }
u32 byte_offset(u32 address) { return (address & WORD_MASK) * 4; }
}  // namespace

ShuttleBus::ShuttleBus(Fifos& fifos, bool stuck) : fifos_(fifos), stuck_(stuck) {
    for (auto& m : memories_) m.assign(MEMORY_BYTES, 0);
}

void ShuttleBus::command(u32 source, u32 destination, u32 word) {
    const u32 channel = word >> CHANNEL_SHIFT;
    Transfer& t = channels_[channel];
    if ((word & RESET_MASK) == 0) {
        t = Transfer{};
        return;
    }
    // A new command replaces whatever its channel was still waiting for. Word 0x50007F80 is
    // channel 5 with size field 255, so 256 bytes.
    t = Transfer{true, source, destination, ((word >> SIZE_SHIFT) & SIZE_MASK) + 1, (word & (CHAINED | FIFO_MODE)) != 0};
    // The second of a pair starts the first, which then hands on to it.
    const bool second = t.paired && channel % 2 == 1 && channels_[channel - 1].waiting && channels_[channel - 1].paired;
    run(second ? channel - 1 : channel);
}

// The first of a pair waits for its partner to be written, the second for
// the first to be done.
bool ShuttleBus::waits_for_partner(u32 channel) const {
    const Transfer& t = channels_[channel];
    if (!t.paired) return false;
    if (channel % 2 == 1) return channels_[channel - 1].waiting && channels_[channel - 1].paired;
    return channel + 1 >= CHANNELS || !channels_[channel + 1].waiting || !channels_[channel + 1].paired;
}

void ShuttleBus::fifo_d_filled() {
    // Lower channels are tried first, so they take the bytes when several wait on FIFO D.
    for (u32 c = 0; c < CHANNELS; ++c)
        if (channels_[c].waiting && space(channels_[c].source) == Space::FifoD) run(c);
}

u32 ShuttleBus::busy() const {
    u32 bits = 0;
    for (u32 c = 0; c < CHANNELS; ++c)
        if (channels_[c].waiting) bits |= 1u << c;
    return bits & 0x7FFF;
}

// Only the channels are cleared; the memories, the FIFOs and the dropped count keep their
// contents.
void ShuttleBus::reset() { channels_.fill(Transfer{}); }

void ShuttleBus::run(u32 channel) {
    Transfer& t = channels_[channel];
    // Returning here leaves waiting set, so the channel goes on showing busy.
    if (stuck_ || waits_for_partner(channel)) return;
    const Space from = space(t.source);
    // A transfer takes its bytes all at once or not at all; read_source relies on this check when
    // it erases them from the FIFO.
    if (from == Space::FifoD && fifos_[FIFO_D].size() < t.bytes) return;
    std::vector<u8> bytes;
    if (read_source(t, bytes)) write_destination(t, bytes);
    // This must come before the partner runs: waits_for_partner holds an odd channel back while
    // the even one is still waiting. It also ends a transfer whose bytes were dropped.
    t.waiting = false;
    if (t.paired && channel % 2 == 0 && channels_[channel + 1].waiting) run(channel + 1);
}

bool ShuttleBus::read_source(const Transfer& t, std::vector<u8>& bytes) {
    const Space from = space(t.source), to = space(t.destination);
    // The destination is checked here too, before any byte leaves FIFO D, so write_destination
    // only meets a memory, FIFO C or FIFO E.
    const bool moved = (from == Space::FifoD && memory_space(to)) ||
                       (memory_space(from) && (memory_space(to) || to == Space::FifoC || to == Space::FifoE));
    if (!moved) {
        dropped_ += t.bytes;
        return false;
    }
    if (from == Space::FifoD) {
        std::deque<u8>& d = fifos_[FIFO_D];
        bytes.assign(d.begin(), d.begin() + t.bytes);
        d.erase(d.begin(), d.begin() + t.bytes);
        return true;
    }
    const std::vector<u8>& m = memories_[static_cast<size_t>(from)];
    bytes.assign(t.bytes, 0);
    for (u32 i = 0; i < t.bytes; ++i) {
        // A source past the end of the memory yields zeros and the length stays the same: 8 bytes
        // from P word 0x3FFF give the last 4 bytes, then 4 zeros, and count 4 dropped.
        const u64 at = u64(byte_offset(t.source)) + i;
        if (at < m.size())
            bytes[i] = m[at];
        else
            ++dropped_;
    }
    return true;
}

void ShuttleBus::write_destination(const Transfer& t, const std::vector<u8>& bytes) {
    const Space to = space(t.destination);
    if (to == Space::FifoC || to == Space::FifoE) {
        std::deque<u8>& q = fifos_[to == Space::FifoC ? FIFO_C : FIFO_E];
        q.insert(q.end(), bytes.begin(), bytes.end());
        return;
    }
    std::vector<u8>& m = memories_[static_cast<size_t>(to)];
    for (u32 i = 0; i < bytes.size(); ++i) {
        // Bytes past the end are counted and discarded, with no wrap to the start of the memory.
        const u64 at = u64(byte_offset(t.destination)) + i;
        if (at < m.size())
            m[at] = bytes[i];
        else
            ++dropped_;
    }
}

}  // namespace sim
