// Byte swapping in the memory aperture.
//
// SURFACE_CNTL bits 21-20 are aperture 0's swap field: 0 raw, 1 the two bytes
// of each 16-bit half exchanged, 2 all four bytes of the dword reversed, 3
// both at once, which exchanges the two 16-bit halves.  Bit 8 turns surface
// translation off.  While translation is on, a surface that is defined (its
// SURFACEn_INFO not 0) and whose bounds hold the address decides instead, with
// the same field in bits 21-20 of its INFO: inside a surface the surface wins,
// also when its own field is 0.  So SURFACE_CNTL := 0x100000 turns on the
// 16-bit swap of aperture 0 and surface translation with it; where no surface
// is defined, that is the 16-bit swap over all of the aperture.
//
// The program reaches video memory through plain pointers, so a swap cannot
// sit in the access path.  Instead the host memory holds what the processor
// sees: when a register write changes the swap of a range, the dwords of that
// range are converted once (the old swap undone, the new one applied).  Every
// swap is its own inverse, so reads and writes through the aperture behave as
// on the chip and a plain access costs nothing.  The chip's own readers (the
// CRTC) see the processor's view while a swap is on.  Tiling modes of the
// surfaces move no data: writes and reads take the same path.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/sim/adapter/byte_swap.h"

#include "platform/sim/adapter/adapter.h"

namespace sim {

namespace {
using namespace mmio_reg;

constexpr u32 SWAP_SHIFT = 20;
constexpr u32 SWAP_MASK = 3u << SWAP_SHIFT;
constexpr u32 TRANSLATION_OFF = 1u << 8;

u32 swap_dword(u32 d, u32 mode) {
    if (mode & 1) d = ((d >> 8) & 0x00FF00FFu) | ((d << 8) & 0xFF00FF00u);
    if (mode & 2) d = (d >> 24) | ((d >> 8) & 0xFF00u) | ((d << 8) & 0xFF0000u) | (d << 24);
    return d;
}

struct Settings {
    u32 cntl;
    u32 lower[SURFACE_COUNT], upper[SURFACE_COUNT], info[SURFACE_COUNT];
};

Settings settings_of(const RegisterFile& regs) {
    Settings s{};
    s.cntl = regs.peek(SURFACE_CNTL);
    for (u32 n = 0; n < SURFACE_COUNT; ++n) {
        s.lower[n] = regs.peek(SURFACE0_LOWER_BOUND + n * SURFACE_STRIDE);
        s.upper[n] = regs.peek(SURFACE0_UPPER_BOUND + n * SURFACE_STRIDE);
        s.info[n] = regs.peek(SURFACE0_INFO + n * SURFACE_STRIDE);
    }
    return s;
}

bool surface_defined(const Settings& s, u32 n) { return !(s.cntl & TRANSLATION_OFF) && s.info[n] != 0; }

// The swap mode of the dword at byte offset a.
u32 mode_at(const Settings& s, u32 a) {
    for (u32 n = 0; n < SURFACE_COUNT; ++n)
        if (surface_defined(s, n) && a >= s.lower[n] && a <= s.upper[n]) return (s.info[n] & SWAP_MASK) >> SWAP_SHIFT;
    return (s.cntl & SWAP_MASK) >> SWAP_SHIFT;
}

// Where the swap mode may change: the ends of the defined surfaces, in dwords.
void add_edges(const Settings& s, u32 limit, std::vector<u32>& edges) {
    for (u32 n = 0; n < SURFACE_COUNT; ++n) {
        if (!surface_defined(s, n)) continue;
        edges.push_back(std::min(s.lower[n] & ~3u, limit));
        edges.push_back(s.upper[n] >= limit ? limit : std::min((s.upper[n] + 1) & ~3u, limit));
    }
}

// Converts the host memory from the old settings' view to the new one's.
void convert(u8* memory, u32 limit, const Settings& before, const Settings& after, ByteSwapState& state) {
    std::vector<u32> edges{0, limit};
    add_edges(before, limit, edges);
    add_edges(after, limit, edges);
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    for (size_t i = 0; i + 1 < edges.size(); ++i) {
        const u32 from = edges[i], to = edges[i + 1];
        const u32 was = mode_at(before, from), now = mode_at(after, from);
        if (was == now) continue;
        for (u32 a = from; a < to; a += 4) {
            u32 d;
            std::memcpy(&d, memory + a, 4);
            d = swap_dword(swap_dword(d, was), now);
            std::memcpy(memory + a, &d, 4);
        }
        state.bytes_converted += to - from;
    }
}
}  // namespace

void install_byte_swap_registers(const BlockContext& block, ByteSwapState& state) {
    state.supported = block.desc().fault<NoByteSwap>(block.index()) == nullptr;
    Adapter& board = block.board;
    RegisterFile* r = &block.regs;
    ByteSwapState* st = &state;
    u8* memory = board.vram();
    const u32 limit = board.aperture_size();
    // A write that changes the swap of a range converts that range's memory.
    auto hook = [r, st, memory, limit](u32 off, int width, u32 v) {
        const Settings before = settings_of(*r);
        r->store(off, width, v);
        if (st->supported) convert(memory, limit, before, settings_of(*r), *st);
    };
    block.on_write(SURFACE_CNTL, hook);
    for (u32 n = 0; n < SURFACE_COUNT; ++n) {
        block.on_write(SURFACE0_LOWER_BOUND + n * SURFACE_STRIDE, hook);
        block.on_write(SURFACE0_UPPER_BOUND + n * SURFACE_STRIDE, hook);
        block.on_write(SURFACE0_INFO + n * SURFACE_STRIDE, hook);
    }
}

}  // namespace sim
