// The command processor.  It runs only once its micro-engine RAM holds
// its chip's code: all 256 entries written after CP_ME_RAM_ADDR := 0, each
// high word (CP_ME_RAM_DATAH) then low word (CP_ME_RAM_DATAL), equal to the
// chip family's table (zel_microcode.h).  Until then, or after a load of
// other words, it takes no work, logs and counts what it refused and shows
// a full queue, so a missing or wrong microcode load ends in the program's
// queue waits.
//
// Work reaches it three ways, by the queue mode in CP_CSQ_CNTL bits 31-28:
// words written to the primary queue aperture (0x1000/0x1004) in the
// programmed-I/O modes and to the indirect one (0x1300) in mode 15; ring
// words from the read pointer up to a newly written CP_RB_WPTR in the
// bus-master modes, fetched from chip space (chip_space.h: video memory, PCI
// memory behind the adapter's PCI GART, or AGP memory behind the bridge's
// GART); and
// indirect buffers at CP_IB_BASE of CP_IB_BUFSZ dwords, fetched when
// CP_IB_BUFSZ is written, except in mode 15 where the host replays them.
// The second indirect buffer (CP_IB2_BASE, CP_IB2_BUFSZ) is fetched the
// same way, also from inside an indirect buffer; in mode 15 its launch runs
// nothing and is logged.  Only the queue mode's low four bits count, so the
// vertex forms 19, 20 and 31 act as 3, 4 and 15.  Work the processor hands
// itself otherwise (a launch of the stream it is running or of one above
// it, a write of the read or write pointer, a queue-aperture word) starts
// nothing and is logged, so no packet can make it run for ever.
//
// Packets: type 0 writes count + 1 registers (consecutive, or one register
// again and again), type 1 two registers, type 2 is a filler, type 3 carries
// an opcode and count + 1 data words; an opcode the micro-engine does not
// know consumes its words and is logged.  Every register write takes the
// board's register write path.  After ring work the read pointer is in
// CP_RB_RPTR and, unless CP_RB_CNTL bit 27 says not to, also in memory at
// CP_RB_RPTR_ADDR bits 31-2.  Swaps: every ring word fetched is rearranged
// by CP_RB_CNTL bits 17-16, and the written-back read pointer by
// CP_RB_RPTR_ADDR bits 1-0 (0 as it is, 1 the bytes of each half swapped,
// 2 all four bytes reversed, 3 the halves swapped); the scratch registers
// enabled in SCRATCH_UMSK bits 7-0 are written back to SCRATCH_ADDR + 4 n
// whenever a packet writes them, swapped by SCRATCH_UMSK bits 17-16.  Every
// fetch and write-back goes through the chip-space translation.
//
// Faults: a frozen processor (cp_frozen) takes work in but never runs it;
// while it holds work it reads busy (CP_ME_CNTL bit 29, RBBM_STATUS bits 31
// and 16, read by the engine block) with a full queue, until a new queue
// mode clears it.  Without write-back (cp_no_writeback) the read pointer
// and the scratch registers never reach memory.
#include "platform/sim/adapter/cp.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>

#include "platform/sim/adapter/adapter.h"
#include "platform/sim/adapter/chip_space.h"
#include "platform/sim/pc/machine.h"
#include "platform/sim/adapter/regfile.h"
#include "inc/zel_microcode.h"
#include "inc/zel_product.h"

namespace sim {

namespace {
using namespace mmio_reg;

constexpr u32 QUEUE_FREE_PIO = 255, QUEUE_FREE_SHARED = 127;
constexpr u32 SCRATCH_COUNT = 8;
// The type-3 opcodes the micro-engine knows.
constexpr u8 MICRO_ENGINE_OPCODES[] = {0x10, 0x91, 0x93, 0x92, 0x94, 0x95, 0x98, 0x19, 0x1D, 0x1E, 0x9A, 0x9B, 0x9C,
                                       0x23, 0x24, 0x25, 0x26, 0x2C, 0x30, 0x31, 0x28, 0x29, 0x2A, 0x2F, 0x32};
constexpr const char* MICRO_ENGINE = "micro-engine";

// The queue modes by their four bits.
enum QueueMode : u32 { OFF = 0, PPIO_IDIS = 1, PBM_IDIS = 2, PPIO_IBM = 3, PBM_IBM = 4, PPIO_IPIO = 15 };

// The micro-engine code each chip runs: table D on the Pardo and
// Kessik/Lum families and on a chip of no family, C or its alternative on
// the Ostra, Hesper and Ilmar families, B on the Fen group, A on the rest.
template <size_t N>
bool one_of(const u16 (&ids)[N], u16 id) {
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}
std::vector<const zel_microcode::Table*> chip_tables(u16 id) {
    namespace zp = zel_product;
    namespace mc = zel_microcode;
    if (one_of(zp::PARDO, id) || one_of(zp::KL_S1, id) || one_of(zp::KL_S2, id)) return {&mc::D};
    if (one_of(zp::OSTRA, id) || one_of(zp::HESPER_S1, id) || one_of(zp::HESPER_S2, id) ||
        one_of(zp::ILMAR_S1, id) || one_of(zp::ILMAR_S2, id))
        return {&mc::C, &mc::ALT};
    if (id == zp::FEN1 || id == zp::FEN2) return {&mc::B};
    const u16 default_ids[] = {zp::IGP1_X, zp::IGP1_Y, zp::IGP2_X, zp::IGP2_Y};
    if (one_of(zp::FAM_A, id) || one_of(zp::FAM_B, id) || one_of(zp::FAM_C, id) || one_of(zp::IGP3_A, id) ||
        one_of(zp::IGP3_B, id) || one_of(default_ids, id))
        return {&mc::A};
    return {&mc::D};
}

// A word rearranged by the swap mode in the low two bits of `mode`.
u32 swapped(u32 v, u32 mode) {
    switch (mode & 3) {
        case 1: return ((v & 0x00FF00FFu) << 8) | ((v >> 8) & 0x00FF00FFu);
        case 2: return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24);
        case 3: return (v << 16) | (v >> 16);
        default: return v;
    }
}

// What the processor is running: the launches each level may make.
enum class Level { idle, primary, ib, ib2 };

// One indirect stream: where its base is and what it is called in the log.
struct IndirectPath {
    u32 base_reg;
    Level level;
    const char* name;
};
constexpr IndirectPath IB{CP_IB_BASE, Level::ib, "an indirect buffer"};
constexpr IndirectPath IB2{CP_IB2_BASE, Level::ib2, "indirect buffer 2"};
// CP_IB_BUFSZ and CP_IB2_BUFSZ hold the size in bits 22-0.
constexpr u32 IB_SIZE_MASK = 0x7FFFFF;
// CP_RB_CNTL bits 5-0; a ring of more than 2^31 dwords has no meaning.
constexpr u32 RB_SIZE_MASK = 0x3F, RB_SIZE_LOG2_MAX = 30;

// Sets the level for the work in its scope.
class LevelScope {
  public:
    LevelScope(Level& level, Level now) : level_(level), saved_(level) { level_ = now; }
    ~LevelScope() { level_ = saved_; }
    LevelScope(const LevelScope&) = delete;
    LevelScope& operator=(const LevelScope&) = delete;

  private:
    Level& level_;
    Level saved_;
};

class CommandProcessor {
  public:
    CommandProcessor(Machine& m, Adapter& board, RegisterFile& regs, CpState& s)
        : m_(m), board_(board), regs_(regs), s_(s) {}

    u32 mode() const { return regs_.peek(CP_CSQ_CNTL) >> CSQ_MODE_SHIFT; }
    bool primary_pio() const { return mode() == PPIO_IDIS || mode() == PPIO_IBM || mode() == PPIO_IPIO; }
    bool primary_bm() const { return mode() == PBM_IDIS || mode() == PBM_IBM; }

    // Whether work may run now; refused work is logged once per refusal.
    bool may_run(const char* what) {
        if (s_.frozen) {
            s_.stalled = true;
            return false;
        }
        if (s_.microcode_loaded) return true;
        s_.stalled = true;
        ++s_.refused;
        s_.log.push_back(std::string("refused ") + what + ": micro-engine RAM not loaded with this chip's code");
        return false;
    }

    void me_ram_addr(u32 v) {
        s_.me_ram_addr = v;
        if (v == 0) s_.me_entries_loaded = 0;
    }
    // An entry is complete with its low word; the last one ends a load,
    // which runs only when it is this chip's code.
    void me_ram_low(u32 low) {
        const u32 entry = s_.me_ram_addr % CpState::ME_ENTRIES;
        s_.me_ram[2 * entry] = low;
        s_.me_ram[2 * entry + 1] = regs_.peek(CP_ME_RAM_DATAH);
        ++s_.me_ram_addr;
        if (++s_.me_entries_loaded != CpState::ME_ENTRIES) return;
        s_.microcode_loaded = chips_code();
        if (!s_.microcode_loaded) s_.log.push_back("micro-engine code loaded is not this chip's");
    }

    // True, and logged, when the processor itself wrote a register that
    // hands it work.
    bool own_write(const char* what) {
        if (level_ == Level::idle) return false;
        s_.log.push_back(std::string("the processor's own write of ") + what + " starts nothing");
        return true;
    }

    void pushed(PacketStream& stream, u32 word) {
        if (own_write("a queue aperture") || !may_run("a queue word")) return;
        LevelScope scope(level_, Level::primary);
        feed(stream, word);
    }

    void read_pointer(u32 rptr) {
        if (!own_write("CP_RB_RPTR")) s_.rptr = rptr;
    }

    // Ring words from the read pointer up to the write pointer.
    void run_ring(u32 wptr) {
        if (!primary_bm() || own_write("CP_RB_WPTR") || !may_run("ring words")) return;
        LevelScope scope(level_, Level::primary);
        const u32 ring_dwords = 2u << std::min(regs_.peek(CP_RB_CNTL) & RB_SIZE_MASK, RB_SIZE_LOG2_MAX);
        const u32 base = regs_.peek(CP_RB_BASE);
        const ChipSpace space(m_, board_, regs_);
        wptr &= ring_dwords - 1;
        while (s_.rptr != wptr) {
            u32 word = 0;
            if (!fetch(space, base + 4 * s_.rptr, &word)) {
                ++s_.words_outside;
                s_.log.push_back("ring word outside chip memory");
                break;
            }
            s_.rptr = (s_.rptr + 1) & (ring_dwords - 1);
            feed(s_.primary, swapped(word, regs_.peek(CP_RB_CNTL) >> RB_SWAP_SHIFT));
        }
        regs_.poke(CP_RB_RPTR, s_.rptr);
        write_back_rptr();
    }

    // An indirect buffer fetched by bus mastering: from the ring or the
    // queue, and the second one also from inside the first.
    void run_indirect(const IndirectPath& path, u32 dwords) {
        if (mode() == OFF) return;
        if (mode() == PPIO_IPIO) {
            if (path.level == Level::ib2) s_.log.push_back("indirect buffer 2 launched in queue mode 15: not run");
            return;
        }
        if ((level_ == Level::ib2 || (level_ == Level::ib && path.level == Level::ib)) && own_write(path.name)) return;
        if (!may_run(path.name)) return;
        ++s_.indirect_buffers;
        LevelScope scope(level_, path.level);
        const u32 base = regs_.peek(path.base_reg);
        const ChipSpace space(m_, board_, regs_);
        PacketStream stream;
        for (u32 i = 0; i < (dwords & IB_SIZE_MASK); ++i) {
            u32 word = 0;
            if (!fetch(space, base + 4 * i, &word)) {
                ++s_.words_outside;
                s_.log.push_back("indirect buffer word outside chip memory");
                return;
            }
            feed(stream, word);
        }
    }

  private:
    // The micro-engine RAM holds one of the tables this chip runs.
    bool chips_code() const {
        for (const zel_microcode::Table* t : chip_tables(board_.desc().device))
            if (std::equal(t->begin(), t->end(), s_.me_ram)) return true;
        return false;
    }

    // Where a chip-space address lands in host memory, or null.
    u8* chip(u32 address) { return ChipSpace(m_, board_, regs_).at(address, 4); }
    // A word of the work the processor fetches, through the map made when
    // that work started.
    static bool fetch(const ChipSpace& space, u32 address, u32* word) {
        const u8* p = space.at(address, 4);
        if (p == nullptr) return false;
        std::memcpy(word, p, 4);
        return true;
    }
    void store(u32 address, u32 word) {
        if (u8* p = chip(address)) std::memcpy(p, &word, 4);
    }

    void write_back_rptr() {
        if (s_.no_writeback || (regs_.peek(CP_RB_CNTL) & RB_NO_UPDATE) != 0) return;
        const u32 at = regs_.peek(CP_RB_RPTR_ADDR);
        store(at & ~RPTR_ADDR_SWAP, swapped(s_.rptr, at));
    }

    void write_register(u32 offset, u32 value) {
        ++s_.register_writes;
        regs_.write(offset, 4, value);
        if (offset >= SCRATCH_REG0 && offset < SCRATCH_REG0 + 4 * SCRATCH_COUNT) {
            const u32 n = (offset - SCRATCH_REG0) / 4;
            const u32 umsk = regs_.peek(SCRATCH_UMSK);
            if (!s_.no_writeback && (umsk >> n & 1) != 0)
                store((regs_.peek(SCRATCH_ADDR) & ~31u) + 4 * n, swapped(value, umsk >> SCRATCH_SWAP_SHIFT));
        }
    }

    void feed(PacketStream& p, u32 word) {
        if (p.left == 0) {
            header(p, word);
            return;
        }
        --p.left;
        switch (p.type) {
            case 0:
                write_register(p.reg, word);
                if (!p.one_reg) p.reg += 4;
                break;
            case 1:
                write_register(p.left == 1 ? p.reg : p.reg2, word);
                break;
            default:  // type-3 data: whole to the block that takes the opcode
                if (const OpcodeTable::Row& row = s_.opcodes.row(p.opcode); row.handler) {
                    p.data.push_back(word);
                    if (p.left == 0) row.handler(p.data);
                }
                break;
        }
    }

    void header(PacketStream& p, u32 word) {
        ++s_.packets;
        p.type = word >> 30;
        const u32 count = (word >> 16) & 0x3FFF;
        switch (p.type) {
            case 0:
                p.left = count + 1;
                p.reg = (word & 0x7FFF) * 4;
                p.one_reg = (word >> 15 & 1) != 0;
                break;
            case 1:
                p.left = 2;
                p.reg = (word & 0x7FF) * 4;
                p.reg2 = (word >> 11 & 0x7FF) * 4;
                break;
            case 2: p.left = 0; break;
            default:
                p.left = count + 1;
                p.opcode = (word >> 8) & 0xFF;
                p.data.clear();
                if (s_.opcodes.row(p.opcode).name == nullptr) {
                    ++s_.unknown_opcodes;
                    char line[80];
                    std::snprintf(line, sizeof line, "unknown type-3 opcode %02X, %u words skipped",
                                  static_cast<unsigned>(p.opcode), static_cast<unsigned>(p.left));
                    s_.log.push_back(line);
                }
                break;
        }
    }

    Machine& m_;
    Adapter& board_;
    RegisterFile& regs_;
    CpState& s_;
    Level level_ = Level::idle;
};

u32 queue_free(u32 mode) {
    if (mode == OFF) return 0;
    return mode == PPIO_IDIS || mode == PBM_IDIS ? QUEUE_FREE_PIO : QUEUE_FREE_SHARED;
}
}  // namespace

OpcodeTable::OpcodeTable() {
    for (u8 opcode : MICRO_ENGINE_OPCODES) rows_[opcode].name = MICRO_ENGINE;
}

void OpcodeTable::take(const char* block, u32 opcode, PacketHandler handler) {
    Row& row = rows_[opcode & 0xFF];
    if (row.name == nullptr || row.handler) {
        char line[120];
        std::snprintf(line, sizeof line, "opcode %02X taken by %s: %s", static_cast<unsigned>(opcode & 0xFF), block,
                      row.name == nullptr ? "the micro-engine does not know it" : row.name);
        throw OpcodeConflict(line);
    }
    row = {block, std::move(handler)};
}

void install_cp_registers(const BlockContext& block, CpState& state) {
    state.frozen = block.desc().fault<CpFrozen>(block.index()) != nullptr;
    state.no_writeback = block.desc().fault<CpNoWriteback>(block.index()) != nullptr;
    RegisterFile& regs = block.regs;
    auto cp = std::make_shared<CommandProcessor>(block.machine, block.board, regs, state);
    CpState* s = &state;

    // The micro-engine RAM: an address, then high and low word per entry.
    block.on_store(CP_ME_RAM_ADDR, [cp](u32 addr) { cp->me_ram_addr(addr); });
    block.on_write(CP_ME_RAM_DATAL, [cp, &regs](u32 off, int w, u32 v) {
        regs.store(off, w, v);
        cp->me_ram_low(v);
    });

    // The queue apertures take one word each write.
    for (u32 aper = CP_CSQ_APER_PRIMARY; aper < CP_CSQ_APER_PRIMARY_END; aper += 4)
        block.on_write(aper, [cp, s](u32, int, u32 v) {
            if (cp->primary_pio()) cp->pushed(s->primary, v);
        });
    block.on_write(CP_CSQ_APER_INDIRECT, [cp, s](u32, int, u32 v) {
        if (cp->mode() == PPIO_IPIO) cp->pushed(s->indirect, v);
    });

    // The read pointer: the host sets it (pm4_stop clears it); the
    // processor moves it as it consumes the ring.
    block.on_store(CP_RB_RPTR, [cp](u32 rptr) { cp->read_pointer(rptr); });
    block.on_store(CP_RB_WPTR, [cp](u32 wptr) { cp->run_ring(wptr); });
    block.on_store(CP_IB_BUFSZ, [cp](u32 dwords) { cp->run_indirect(IB, dwords); });
    block.on_store(CP_IB2_BUFSZ, [cp](u32 dwords) { cp->run_indirect(IB2, dwords); });
    // A new queue mode starts with fresh packet streams and an empty queue.
    block.on_store(CP_CSQ_CNTL, [s](u32) {
        s->primary = s->indirect = PacketStream{};
        s->stalled = false;
    });

    // Bit 29 is the micro-engine's status, not storage: it reads busy only
    // while the processor holds work it does not run, whatever was written
    // there (the library's stop writes 0x40000000).  The processor runs its
    // work inside the access that hands it over, so it is otherwise idle.
    block.on_read(CP_ME_CNTL,
                  [s, &regs](u32) { return (regs.peek(CP_ME_CNTL) & ~ME_BUSY) | (s->holds_work() ? ME_BUSY : 0); });

    // The queue's free entries follow the mode: none while the processor is
    // off, the whole queue without an indirect path, half of it beside one;
    // a processor that refused or holds work shows none.
    block.on_read(CP_CSQ_CNTL, [s, &regs](u32) -> u32 {
        const u32 v = regs.peek(CP_CSQ_CNTL) & ~CSQ_FREE_MASK;
        return v | (s->stalled ? 0 : queue_free(v >> CSQ_MODE_SHIFT));
    });
}

}  // namespace sim
