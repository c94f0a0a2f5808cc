// The command processor of a board: it executes, in the thread and inside
// the access that hands it work, the words pushed through the queue
// apertures, the ring words up to a new write pointer and the indirect
// buffers it is told to fetch.  Its register writes take the board's own
// register write path, so they reach every engine a host write reaches.
#pragma once
#include <array>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/sim/adapter/block.h"

namespace sim {

// The type-3 opcodes: those the micro-engine knows, each consumed without
// effect unless a block has taken it with its handler, which gets every
// packet of it whole; an opcode the micro-engine does not know consumes its
// words and is logged.  A block takes an opcode at install
// (BlockContext::on_packet); taking one the micro-engine does not know, or
// one another block has, is refused with OpcodeConflict.
struct OpcodeConflict : std::logic_error {
    using std::logic_error::logic_error;
};
class OpcodeTable {
  public:
    struct Row {
        const char* name = nullptr;  // the block that carries it out, "micro-engine", or null: unknown
        PacketHandler handler;
    };
    OpcodeTable();
    void take(const char* block, u32 opcode, PacketHandler handler);
    const Row& row(u32 opcode) const { return rows_[opcode & 0xFF]; }

  private:
    std::array<Row, 256> rows_;
};

// One packet stream being decoded: what the current header still expects.
struct PacketStream {
    u32 left = 0;        // data words still to come for the current packet
    u32 type = 0;
    u32 reg = 0;         // next register a type-0 packet writes
    bool one_reg = false;
    u32 reg2 = 0;        // a type-1 packet's second register
    u32 opcode = 0;      // a type-3 packet's opcode
    std::vector<u32> data;  // the words so far of a packet a block takes
};

struct CpState {
    static constexpr u32 ME_ENTRIES = 256;
    u32 me_ram_addr = 0;
    u32 me_entries_loaded = 0;  // entries written since CP_ME_RAM_ADDR was set to 0
    // The micro-engine RAM as loaded, low word first per entry.
    u32 me_ram[2 * ME_ENTRIES] = {};
    // The last complete load was this chip's code: the processor runs.
    bool microcode_loaded = false;
    u32 rptr = 0;               // dwords
    bool frozen = false;        // cp_frozen fault
    bool no_writeback = false;  // cp_no_writeback fault
    bool stalled = false;       // work refused or held: the queue shows no free entry
    PacketStream primary, indirect;
    // A frozen processor with work queued: busy until a new queue mode.
    bool holds_work() const { return frozen && stalled; }
    // What it did, for tests and the log of unknown packets.
    u64 packets = 0;
    u64 register_writes = 0;
    u64 indirect_buffers = 0;
    std::vector<std::string> log;
    // What the run should hear of at its end: work refused for want of
    // the chip's code, packets of an unknown opcode, ring and indirect
    // words that lay outside chip memory.
    u64 refused = 0, unknown_opcodes = 0, words_outside = 0;
    OpcodeTable opcodes;
};

void install_cp_registers(const BlockContext& block, CpState& state);

}  // namespace sim
