// The 3D engine's index/data memories: the host (or the command processor,
// whose packet writes take the same register path) sets an index register
// and then reads or writes runs through the data register; each access
// acts inside the access itself.
//
// - Transform-and-lighting vector memory, 448 octwords of four components:
//   SE_TCL_VECTOR_INDX_REG holds the octword in bits 0-9 and the stride in
//   bits 16-22, and a write of it starts at component x.  Each access of
//   SE_TCL_VECTOR_DATA_REG, write or read, takes the next component x, y,
//   z, w; after w the octword moves on by the stride (within bits 0-9), so
//   a read of the index register gives the position reached.  Only
//   octwords 0-107, 128-191, 256-363 and 384-447 answer: an access
//   elsewhere is logged and counted, reads 0 and writes nothing, and the
//   position still moves on.
// - Scalar memory, 258 dwords: SE_TCL_SCALAR_INDX_REG and
//   SE_TCL_SCALAR_DATA_REG alike, one dword an access; dwords 0-55, 128-131
//   and 256-257 answer.
// - Fog table, 256 bytes: PP_FOG_TABLE_INDEX bits 0-7, PP_FOG_TABLE_DATA
//   bits 0-7.  Stipple, 32 dwords: RE_STIPPLE_ADDR bits 0-4,
//   RE_STIPPLE_DATA.  Hierarchical Z, 32K dwords: RE_HIZ_DWORD writes at
//   RE_HIZ_WRINDEX bits 2-16 and reads at RE_HIZ_RDINDEX bits 2-16.  Z mask,
//   8192 dwords: RB3D_ZMASK_DWORD writes at RB3D_ZMASK_WRINDEX bits 4-16; a
//   read of it gives 0 and moves nothing (the mask has no read index here).
//   Each access moves its index on by one entry; an index that passes the
//   end of its field wraps to 0, and the next access through it is logged.
// - An index register holds only its fields; its other bits read 0.
//
// Fault: stuck_3d_memory forces the mask's bits of one entry in what the
// data register reads and in what memory3d_read() gives the 3D engine; the
// entry keeps what was written.
#include "platform/sim/adapter/memories3d.h"

#include <cstdio>

#include "platform/sim/adapter/adapter.h"
#include "platform/sim/pc/machine.h"
#include "platform/sim/regmap.h"

namespace sim {

namespace {
using namespace memories3d_reg;

template <class... Args>
std::string memory_line(const char* format, Args... args) {
    char text[160];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// A range of valid addresses, first to last.
struct Range {
    u32 first, last;
};
constexpr Range VECTOR_VALID[] = {{0, 107}, {128, 191}, {256, 363}, {384, 447}};
constexpr Range SCALAR_VALID[] = {{0, 55}, {128, 131}, {256, 257}};
template <size_t N>
bool inside(const Range (&ranges)[N], u32 a) {
    for (const Range& r : ranges)
        if (a >= r.first && a <= r.last) return true;
    return false;
}

std::vector<u32>& entries(Memories3dState& s, Memory3d m) { return s.entries[static_cast<int>(m)]; }

class Memories {
  public:
    Memories(RegisterFile& regs, Memories3dState& s) : regs_(regs), s_(s) {}

    // An index register keeps only its fields.
    void index_write(u32 reg, u32 fields_mask, u32 off, int width, u32 v) {
        regs_.store(reg, 4, lane_put(regs_.peek(reg), off, width, v) & fields_mask);
    }

    // The vector memory's data register, write or read.
    u32 vector_access(bool write, u32 off, int width, u32 v) {
        const u32 index = regs_.peek(SE_TCL_VECTOR_INDX_REG);
        const u32 octword = TCL_OFFSET.get(index);
        const u32 entry = octword * Memories3dState::COMPONENTS + s_.vector_component;
        u32 result = 0;
        if (tcl_vector_valid(octword))
            result = access(Memory3d::Vector, entry, write, off, width, v);
        else
            outside("SE_TCL_VECTOR_DATA_REG", write, "octword", octword);
        if (++s_.vector_component == Memories3dState::COMPONENTS) {
            s_.vector_component = 0;
            regs_.store(SE_TCL_VECTOR_INDX_REG, 4, TCL_OFFSET.put(index, octword + TCL_STRIDE.get(index)));
        }
        return result;
    }

    u32 scalar_access(bool write, u32 off, int width, u32 v) {
        const u32 index = regs_.peek(SE_TCL_SCALAR_INDX_REG);
        const u32 dword = TCL_OFFSET.get(index);
        u32 result = 0;
        if (tcl_scalar_valid(dword))
            result = access(Memory3d::Scalar, dword, write, off, width, v);
        else
            outside("SE_TCL_SCALAR_DATA_REG", write, "dword", dword);
        regs_.store(SE_TCL_SCALAR_INDX_REG, 4, TCL_OFFSET.put(index, dword + TCL_STRIDE.get(index)));
        return result;
    }

    // A pair that moves its index on by one entry an access.
    struct Stepping {
        const char* data_name;
        u32 data_reg;
        Memory3d memory;
        u32 index_reg;
        Field index;
        bool Memories3dState::*wrapped;
    };
    u32 step_access(const Stepping& p, bool write, u32 off, int width, u32 v) {
        const u32 index = regs_.peek(p.index_reg);
        const u32 entry = p.index.get(index);
        if (s_.*p.wrapped) {
            s_.log.push_back(memory_line("%s %s at entry %u: its index wrapped past the end", p.data_name,
                                  write ? "write" : "read", unsigned(entry)));
            s_.*p.wrapped = false;
        }
        const u32 result = access(p.memory, entry, write, off, width, v);
        if (entry == p.index.ones()) s_.*p.wrapped = true;
        regs_.store(p.index_reg, 4, p.index.put(index, entry + 1));
        return result;
    }

  private:
    // One entry written (the accessed lanes) or read.
    u32 access(Memory3d m, u32 entry, bool write, u32 off, int width, u32 v) {
        std::vector<u32>& e = entries(s_, m);
        if (entry >= e.size()) return 0;
        if (!write) return memory3d_read(s_, m, entry);
        e[entry] = lane_put(e[entry], off, width, v);
        if (m == Memory3d::Fog) e[entry] = FOG_ENTRY.get(e[entry]);
        return 0;
    }

    void outside(const char* data_name, bool write, const char* unit, u32 at) {
        ++s_.dropped;
        s_.log.push_back(memory_line("%s %s at %s %u: outside the memory, %s", data_name, write ? "write" : "read", unit,
                              unsigned(at), write ? "dropped" : "read as 0"));
    }

    RegisterFile& regs_;
    Memories3dState& s_;
};

}  // namespace

bool tcl_vector_valid(u32 octword) { return inside(VECTOR_VALID, octword); }
bool tcl_scalar_valid(u32 dword) { return inside(SCALAR_VALID, dword); }

u32 memory3d_read(const Memories3dState& state, Memory3d memory, u32 entry) {
    const std::vector<u32>& e = state.of(memory);
    if (entry >= e.size()) return 0;
    u32 v = e[entry];
    for (const Stuck3dMemory& f : state.stuck)
        if (f.memory == memory && f.entry == entry) v = f.value ? v | f.mask : v & ~f.mask;
    return v;
}

void install_memories3d_registers(const BlockContext& block, Memories3dState& state) {
    for (const Stuck3dMemory* f : block.desc().faults_of<Stuck3dMemory>(block.index())) state.stuck.push_back(*f);
    auto m = std::make_shared<Memories>(block.regs, state);
    Memories3dState* s = &state;

    // The index registers: a write keeps their fields and starts the run
    // afresh; a read gives the position as stored.
    struct Index {
        u32 reg, fields;
        void (*start)(Memories3dState& s);
    };
    const Index indexes[] = {
        {SE_TCL_VECTOR_INDX_REG, TCL_OFFSET.mask() | TCL_STRIDE.mask(), [](Memories3dState& s) { s.vector_component = 0; }},
        {SE_TCL_SCALAR_INDX_REG, TCL_OFFSET.mask() | TCL_STRIDE.mask(), [](Memories3dState&) {}},
        {PP_FOG_TABLE_INDEX, FOG_INDEX.mask(), [](Memories3dState& s) { s.fog_wrapped = false; }},
        {RE_STIPPLE_ADDR, STIPPLE_INDEX.mask(), [](Memories3dState& s) { s.stipple_wrapped = false; }},
        {RE_HIZ_WRINDEX, HIZ_INDEX.mask(), [](Memories3dState& s) { s.hiz_write_wrapped = false; }},
        {RE_HIZ_RDINDEX, HIZ_INDEX.mask(), [](Memories3dState& s) { s.hiz_read_wrapped = false; }},
        {RB3D_ZMASK_WRINDEX, ZMASK_INDEX.mask(), [](Memories3dState& s) { s.zmask_wrapped = false; }},
    };
    for (const Index& i : indexes)
        block.on_write(i.reg, [m, s, i](u32 off, int width, u32 v) {
            m->index_write(i.reg, i.fields, off, width, v);
            i.start(*s);
        });

    // The transform-and-lighting data registers.
    block.on_write(SE_TCL_VECTOR_DATA_REG, [m](u32 off, int width, u32 v) { m->vector_access(true, off, width, v); });
    block.on_read(SE_TCL_VECTOR_DATA_REG, [m](u32) { return m->vector_access(false, 0, 4, 0); });
    block.on_write(SE_TCL_SCALAR_DATA_REG, [m](u32 off, int width, u32 v) { m->scalar_access(true, off, width, v); });
    block.on_read(SE_TCL_SCALAR_DATA_REG, [m](u32) { return m->scalar_access(false, 0, 4, 0); });

    // The stepping pairs; hierarchical Z reads and writes at indexes of their own.
    using P = Memories::Stepping;
    const P fog{"PP_FOG_TABLE_DATA", PP_FOG_TABLE_DATA, Memory3d::Fog, PP_FOG_TABLE_INDEX, FOG_INDEX, &Memories3dState::fog_wrapped};
    const P stipple{"RE_STIPPLE_DATA", RE_STIPPLE_DATA, Memory3d::Stipple, RE_STIPPLE_ADDR, STIPPLE_INDEX,
                    &Memories3dState::stipple_wrapped};
    const P hiz_write{"RE_HIZ_DWORD", RE_HIZ_DWORD, Memory3d::Hiz, RE_HIZ_WRINDEX, HIZ_INDEX, &Memories3dState::hiz_write_wrapped};
    const P hiz_read{"RE_HIZ_DWORD", RE_HIZ_DWORD, Memory3d::Hiz, RE_HIZ_RDINDEX, HIZ_INDEX, &Memories3dState::hiz_read_wrapped};
    const P zmask{"RB3D_ZMASK_DWORD", RB3D_ZMASK_DWORD, Memory3d::Zmask, RB3D_ZMASK_WRINDEX, ZMASK_INDEX, &Memories3dState::zmask_wrapped};
    for (const P& p : {fog, stipple}) {
        block.on_write(p.data_reg, [m, p](u32 off, int width, u32 v) { m->step_access(p, true, off, width, v); });
        block.on_read(p.data_reg, [m, p](u32) { return m->step_access(p, false, 0, 4, 0); });
    }
    block.on_write(RE_HIZ_DWORD, [m, hiz_write](u32 off, int width, u32 v) { m->step_access(hiz_write, true, off, width, v); });
    block.on_read(RE_HIZ_DWORD, [m, hiz_read](u32) { return m->step_access(hiz_read, false, 0, 4, 0); });
    block.on_write(RB3D_ZMASK_DWORD, [m, zmask](u32 off, int width, u32 v) { m->step_access(zmask, true, off, width, v); });
    block.on_read(RB3D_ZMASK_DWORD, [](u32) { return 0u; });
}

}  // namespace sim
