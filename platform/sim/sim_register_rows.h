// The simulated PC's register rows as data (sim_register_rows.inc): what
// the register file holds each block to, the power-on values, and the check
// that keeps the rows sound.
#pragma once
#include <span>
#include <string>
#include <vector>

#include "inc/qrl_types.h"

namespace sim {

// The register spaces of the rows.
enum class RegSpace { Board, Pll, Decoder1, TvEncoder, Decoder2 };

struct RegRow {
    RegSpace space;
    const char* name;
    u32 offset, count, stride;  // count registers, stride bytes apart
    const char* block;
    u32 reset;
};

struct FieldRow {
    const char* reg;
    const char* name;
    u32 shift, width;
};

std::span<const RegRow> register_rows();
std::span<const FieldRow> field_rows();

// The row holding `offset` (a dword's, or a PLL index) of `space`, or null;
// `*index` the register's place in a SIM_REGS row.
const RegRow* register_row(RegSpace space, u32 offset, u32* index = nullptr);

// What is wrong with a set of rows, one line each: two names at one offset
// of a space, a field outside its register's 32 bits or under no register,
// a name with two rows (a register declared by two blocks).
std::vector<std::string> register_row_problems(std::span<const RegRow> regs, std::span<const FieldRow> fields);

}  // namespace sim
