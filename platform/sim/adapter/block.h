// What every block of a board's register file installs with.  A block is a
// file with an install function that Adapter::build_registers() calls with
// a BlockContext and, when it keeps one, its own state: a plain struct that
// tests can read, kept with the others in the board's BlockStates
// (board_blocks.h).  Its header declares the two together, with what it
// offers other blocks.
#pragma once
#include <functional>
#include <vector>

#include "inc/qrl_types.h"
#include "platform/sim/adapter/regfile.h"

namespace sim {

class Adapter;
class Machine;
struct MachineDesc;

// A whole type-3 packet for the command processor's table: the words after
// the header.
using PacketHandler = std::function<void(const std::vector<u32>& words)>;

// A block's hand on its board while it installs.  Every declaration it
// makes carries the block's name, so a register or an opcode has one owner
// (regfile.h, cp.h).  The hooks it declares keep the machine, the board and
// the register file, never the context itself.
struct BlockContext {
    Machine& machine;
    Adapter& board;
    RegisterFile& regs;
    const char* name;

    const MachineDesc& desc() const;
    int index() const;  // the board's

    void on_read(u32 reg, RegisterFile::ReadFn fn) const { regs.on_read(name, reg, std::move(fn)); }
    void on_write(u32 reg, RegisterFile::WriteFn fn) const { regs.on_write(name, reg, std::move(fn)); }
    void on_store(u32 reg, RegisterFile::StoredFn fn) const { regs.on_store(name, reg, std::move(fn)); }
    void read_only(u32 reg, u32 value) const { regs.read_only(name, reg, value); }
    void claim(u32 reg) const { regs.claim(name, reg); }
    // The command processor hands every type-3 packet of `opcode` to the
    // handler once its last word has come.
    void on_packet(u32 opcode, PacketHandler handler) const;
};

}  // namespace sim
