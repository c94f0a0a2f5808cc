// How the standard 3D back end reaches the chip: each register written from
// its shadow straight to the chip after one free command-FIFO entry.
#pragma once
#include "inc/primlib_3d.h"
#include "qrl/regmap.h"

namespace std3d {

// The module's assertion.
[[noreturn]] void fail(const char* text, int line = __builtin_LINE());
inline void expect(bool ok, const char* text, int line = __builtin_LINE()) {
    if (!ok) fail(text, line);
}

// A named field into its register's shadow (marked changed); the value is
// cut to the field's width.
void insert(RegField field, u32 value);
// The same for a register that shares the field's layout (the TCL output
// formats take the input formats' fields).
void insert(u32 reg, RegField field, u32 value);
// The register's shadow to the chip after one free FIFO entry.
void write(u32 reg);
// A whole value: into the shadow, to the chip, the shadow's changed flag cleared.
void write_whole(u32 reg, u32 value);

// The shadow's SE_VF_CNTL with count, walk and type, and bit 9 decided as
// every drawer decides it: kept while the base's override flag is set,
// otherwise set when transform and lighting is on and the status's bit 8
// is clear.
void compose_vf_cntl(const Primlib_3d& lib, u32 count, u32 walk, u32 type);
// SE_VF_CNTL bit 6: colour components third, second, first.
bool colour_order();

}  // namespace std3d
