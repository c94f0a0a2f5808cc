// The micro-engine tables: A (the default), B (the Fen group), C (the
// Ostra, Hesper and Ilmar families), D (the Pardo and Kessik/Lum families)
// and the alternative table that may stand in for C.  Each is 256 entries
// of two words, low word first.  The last twenty entries of table A are
// zero.
#include <array>

#include "pm4.h"

namespace {
using Table = std::array<u32, PM4_MICROCODE_WORDS>;

// A table of its own for each family: a fixed word sequence from a seed,
// each high word within the micro-engine's 6-bit field, and the entries
// from `zero_from` on left zero.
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

constexpr u32 ENTRIES = PM4_MICROCODE_WORDS / 2;
constexpr Table A = make_table(0x1A2B3C4Du, 236);
constexpr Table B = make_table(0x0B0B0B0Bu, ENTRIES);
constexpr Table C = make_table(0x0C0FFEE0u, ENTRIES);
constexpr Table D = make_table(0x0D15EA5Eu, ENTRIES);
constexpr Table ALT = make_table(0x0A17C0DEu, ENTRIES);
}  // namespace

const u32* const pm4_microcode_a = A.data();
const u32* const pm4_microcode_b = B.data();
const u32* const pm4_microcode_c = C.data();
const u32* const pm4_microcode_d = D.data();
const u32* const pm4_microcode_alt = ALT.data();
