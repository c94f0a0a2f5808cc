// How the standard 3D back end reaches the chip: each register written from
// its shadow straight to the chip after one free command-FIFO entry.
#pragma once
#include "inc/primlib_3d.h"

namespace std3d {

// The module's assertion.
[[noreturn]] void fail(const char* text, int line = __builtin_LINE());
inline void expect(bool ok, const char* text, int line = __builtin_LINE()) {
    if (!ok) fail(text, line);
}

// A field into the register's shadow (marked changed).
void insert(u32 reg, u32 shift, u32 width, u32 value);
// The register's shadow to the chip after one free FIFO entry.
void write(u32 reg);
// A whole value: into the shadow, to the chip, the shadow's changed flag cleared.
void write_whole(u32 reg, u32 value);

// SE_VF_CNTL fields.
constexpr u32 VF_TYPE_SHIFT = 0, VF_TYPE_WIDTH = 4, VF_WALK_SHIFT = 4, VF_WALK_WIDTH = 2, VF_COLOUR_ORDER = 6,
              VF_BIT9 = 9, VF_STREAMS = 10, VF_INDEX_32 = 11, VF_COUNT_SHIFT = 16, VF_COUNT_WIDTH = 16;
// The shadow's SE_VF_CNTL with count, walk and type, and bit 9 decided as
// every drawer decides it: kept while the base's override flag is set,
// otherwise set when transform and lighting is on and the status's bit 8
// is clear.
void compose_vf_cntl(const Primlib_3d& lib, u32 count, u32 walk, u32 type);
// SE_VF_CNTL bit 6: colour components third, second, first.
bool colour_order();

}  // namespace std3d
