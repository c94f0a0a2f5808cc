// The IDCT and motion-compensation unit's state (idct_mc.cpp).
#pragma once
#include <string>
#include <vector>

#include "platform/sim/adapter/block.h"

namespace sim {

struct IdctMcState {
    // The six residual blocks of the macroblock being built (four
    // luminance, two chrominance) and the slot the next finished block
    // takes; an operation marks them used, so the next block starts a new
    // set at slot 0.
    i16 residual[6][64] = {};
    int next_slot = 0;
    bool set_used = false;
    // The block being unpacked: its coefficients, the scan position, and
    // the group whose levels are still arriving.
    i16 coeffs[64] = {};
    int position = 0;
    u32 runs = 0, first_pair = 0;
    bool have_runs = false, have_first = false;
    // What it did.
    u64 blocks = 0, operations = 0, pixels_written = 0, dropped_accesses = 0;
    u64 highest_write = 0;  // the highest video-memory offset written
    std::vector<std::string> log;
    // Faults: one output byte off by one (the top-left byte of one
    // macroblock in one destination area, 1 upper / 2 lower), and half-pel
    // averages that add their rounding twice.
    bool off_by_one = false;
    u32 off_by_one_area = 0, off_by_one_macroblock = 0;
    bool halfpel_rounding = false;
};

// Takes the command processor's IDCT packets (cp.h).
void install_idct_mc_registers(const BlockContext& block, IdctMcState& state);

// The unit's inverse transform of one 8 x 8 block of coefficients in row
// order, rounded half away from zero.
void idct_mc_inverse(const i16 in[64], i16 out[64]);
// Puts one run/level group into a block in zig-zag order from the scan
// position; returns the next position, 64 once the block is full.
int idct_mc_unpack_group(i16 block[64], u32 runs, u32 first_pair, u32 second_pair, int position);

}  // namespace sim
