// A 3D library object that writes down the vertex-shader loads the
// assembler makes through the facade, one line per call: the slot, the
// address, then the words in hexadecimal (a constant's floats as their bits).
#pragma once
#include <bit>
#include <cstdio>
#include <string>
#include <vector>

#include "inc/primlib_3d.h"

class PvsRecorder : public Primlib_3d {
  public:
    std::vector<std::string> calls;
    // Set by a load outside vertex-shader memory (128 instructions, 192 constants).
    bool out_of_range = false;

    void set_pvs_first_instruction(u16 inst) override { note(434, inst, {}, PVS_INSTRUCTION_LIMIT); }
    void set_pvs_xform_valid_instruction(u16 inst) override { note(435, inst, {}, PVS_INSTRUCTION_LIMIT); }
    void set_pvs_last_instruction(u16 inst) override { note(436, inst, {}, PVS_INSTRUCTION_LIMIT); }
    void set_pvs_constant(u32 vector_id, float x, float y, float z, float w) override {
        note(440, vector_id,
             {std::bit_cast<u32>(x), std::bit_cast<u32>(y), std::bit_cast<u32>(z), std::bit_cast<u32>(w)},
             PVS_CONSTANT_LIMIT);
    }
    void set_pvs_instruction(u32 inst_id, u32 word0, u32 word1, u32 word2, u32 word3) override {
        note(441, inst_id, {word0, word1, word2, word3}, PVS_INSTRUCTION_LIMIT);
    }

  private:
    static constexpr u32 PVS_INSTRUCTION_LIMIT = 128, PVS_CONSTANT_LIMIT = 192;

    void note(int slot, u32 address, std::vector<u32> words, u32 limit) {
        if (address >= limit) out_of_range = true;
        std::string line = std::to_string(slot) + " " + std::to_string(address);
        for (u32 w : words) {
            char hex[12];
            std::snprintf(hex, sizeof hex, " %08X", w);
            line += hex;
        }
        calls.push_back(line);
    }
};
