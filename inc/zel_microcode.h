// Product data of this implementation: the micro-engine code of the maker's
// command processors, one table per chip family.  Table A is the default,
// B the Fen group's, C the Ostra, Hesper and Ilmar families' (the
// alternative table may stand in for it), D the Pardo and Kessik/Lum
// families'.  Each is 256 entries of two words, low word first; the last
// twenty entries of table A are zero.  The library loads them and the
// simulated PC's command processor runs only its chip's table; both read
// them here.
#pragma once
#include <array>

#include "inc/qrl_types.h"

namespace zel_microcode {

constexpr u32 ENTRIES = 256;
constexpr u32 WORDS = 2 * ENTRIES;
using Table = std::array<u32, WORDS>;

// A fixed word sequence from a seed, each high word within the
// micro-engine's 6-bit field, and the entries from `zero_from` on left zero.
constexpr Table make_table(u32 seed, u32 zero_from) {
    Table t{};
    u32 x = seed;
    for (u32 i = 0; i < zero_from; ++i) {
        x = x * 1664525u + 1013904223u;
        t[2 * i] = x;
        x = x * 1664525u + 1013904223u;
        t[2 * i + 1] = x >> 26;
    }
    return t;
}

inline constexpr Table A = make_table(0x1A2B3C4Du, 236);
inline constexpr Table B = make_table(0x0B0B0B0Bu, ENTRIES);
inline constexpr Table C = make_table(0x0C0FFEE0u, ENTRIES);
inline constexpr Table D = make_table(0x0D15EA5Eu, ENTRIES);
inline constexpr Table ALT = make_table(0x0A17C0DEu, ENTRIES);

}  // namespace zel_microcode
