// The setup engine of the 3D engine: it assembles primitives from what the
// host or the command processor writes (both take the register path), inside
// the write that completes them, and records the last 256 it assembled in
// SetupEngineState; drawing them is the rasteriser's business.
//
// - SE_VF_CNTL opens a primitive of bits 16-31 vertices, type bits 0-3 and
//   walk bits 4-5, with the vertex formats SE_VTX_FMT_0/_1 as they stand;
//   a primitive of no vertices completes at once.  A write while a
//   primitive is incomplete discards that one (logged).
// - Walk 3: SE_PORT_DATA0 takes the vertices dword by dword in the hardware
//   layout, as many a vertex as the formats give (x, y, z, w, the blend
//   weights, PVMS, normal, point size, fog, two shininess values, colours
//   0-7, texture sets 0-7, second position, second normal).
// - Walks 1 and 2 fetch vertices from the arrays: SE_VTX_NUM_ARRAYS bits 0-3
//   arrays (registers for 12), array n's count and stride in dwords from
//   its SE_VTX_AOS_ATTR register, its byte address from SE_VTX_AOS_ADDRn;
//   vertex i of array n is count dwords from address + 4 x i x stride, and
//   the arrays' dwords in array order make the vertex.  Walk 2 fetches
//   vertices 0 to count - 1 at the SE_VF_CNTL write.  Walk 1 takes indices
//   from SE_PORT_IDX0, two 16-bit ones a dword, low half first, or one
//   32-bit index with SE_VF_CNTL bit 11; type 7 with 16-bit indices comes
//   in groups of three indices and one per-triangle value.  Once count
//   indices (and the value of each whole group) have come, the primitive
//   is complete and the rest of the dword is ignored.  Addresses go
//   through the engines' chip space (chip_space.h); a dword outside it
//   reads 0 and is logged.
// - Walk 0: the vertex-state bank (0x2300-0x249C, state index i at
//   0x2300 + 4 i) keeps each index's value.  A vertex is the (index, value)
//   pairs written since the previous one completed and the position
//   component that completes it (index 3, 102 or 97); its colour 0 is the
//   packed colour if one was written for it, else R, G, B and, when the
//   format codes colour 0 as 3, A from the bank.  SE_VTX_ST_END_OF_PKT
//   ends the primitive.  State writes with no walk-0 primitive open are
//   only stored.  With SE_VTX_STATE_CNTL bit 18 set, a write to
//   0x2300 + 4 k (k below 64) goes to the state index in entry k of
//   SE_VTX_STATE_IND_REG_0-15; an entry above 103 is logged and the value
//   dropped.
// - Data or index words with no primitive of their walk open are logged and
//   ignored.
// - Command-processor packets, which the engine takes from the processor's
//   opcode table whole: 0x2F writes its first dword to SE_VTX_NUM_ARRAYS
//   and the rest to consecutive registers from SE_VTX_AOS_ATTR01 on
//   (ATTR01, ADDR0, ADDR1, ATTR23, ...); 0x28, 0x2A and 0x29 carry one
//   ignored dword and the SE_VF_CNTL value, which is stored and opens the
//   primitive once, then nothing (0x28), index dwords as SE_PORT_IDX0 takes
//   them (0x2A) or vertex dwords as SE_PORT_DATA0 takes them (0x29).  A body
//   that ends before the primitive is complete completes it with the
//   vertices that are whole; dwords after the primitive completed are
//   ignored.  Both are logged.
// - Every completed primitive goes to the block that draws it
//   (SetupEngineState::draw), then into the record.
//
// Every rule reads its registers as stored, so a stuck_register fault on
// one of them acts on what is assembled; the block has no fault of its own.
#include "platform/sim/adapter/setup_engine.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/sim/adapter/adapter.h"
#include "platform/sim/adapter/chip_space.h"
#include "platform/sim/pc/machine.h"

namespace sim {

namespace {
using namespace setup_engine_reg;

constexpr u32 WALK_STATE = 0, WALK_INDEXED = 1, WALK_LIST = 2, WALK_DATA = 3;
constexpr u32 TYPE_TRIANGLES_WITH_VALUES = 7;
constexpr u32 GROUP = 3;  // indices of a type-7 group before its value
constexpr u32 INDEX_FORM_ENTRIES = 64, INDEX_ENTRIES_A_REGISTER = 4;
constexpr u32 COLOURS = 8, TEXTURE_SETS = 8;
// State indices.
namespace st {
constexpr u32 POS_0_X_4 = 0, POS_0_X_2 = 96, POS_0_X_3 = 100;
constexpr u32 POS_0_W_4 = 3, CLR_0_R = 8, CLR_0_A = 11, CLR_0_PKD = 88, POS_0_Y_2 = 97, POS_0_Z_3 = 102,
              END_OF_PKT = 103;
}  // namespace st
constexpr u32 COLOUR_FOUR_FLOATS = 3;

template <class... Args>
std::string line(const char* format, Args... args) {
    char text[160];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

// The dwords before colour 0: position, blend weights, PVMS, normal, point
// size, fog and the two shininess values.
u32 dwords_before_colours(u32 f0) {
    const u32 weights = FMT_BLEND_WEIGHTS.get(f0);
    return 2 + FMT_Z.get(f0) + FMT_W.get(f0) + (weights <= 4 ? weights : 0) + FMT_PVMS.get(f0) +
           3 * FMT_NORMAL.get(f0) + FMT_POINT_SIZE.get(f0) + FMT_FOG.get(f0) + FMT_SHININESS_0.get(f0) +
           FMT_SHININESS_1.get(f0);
}

// Dwords of a walk-3 vertex under the two format words.
u32 vertex_dwords(u32 f0, u32 f1) {
    const u32 colour_dwords[4] = {0, 1, 3, 4};
    u32 n = dwords_before_colours(f0) + 2 * FMT_POS_1_XY.get(f0) + FMT_POS_1_Z.get(f0) + FMT_POS_1_W.get(f0) +
            3 * FMT_NORMAL_1.get(f0);
    for (u32 c = 0; c < COLOURS; ++c)
        n += colour_dwords[Field{FMT_COLOUR_0.shift + FMT_COLOUR_0.width * c, FMT_COLOUR_0.width}.get(f0)];
    for (u32 t = 0; t < TEXTURE_SETS; ++t) n += Field{FMT_TEX_0.shift + FMT_TEX_0.width * t, FMT_TEX_0.width}.get(f1);
    return n;
}

constexpr u32 aos_attr(u32 array) { return SE_VTX_AOS_ATTR01 + AOS_PAIR_STEP * (array / 2); }
constexpr u32 aos_addr(u32 array) { return SE_VTX_AOS_ADDR0 + AOS_PAIR_STEP * (array / 2) + 4 * (array % 2); }
constexpr u32 state_register(u32 index) { return SE_VTX_ST_POS_0_X_4 + 4 * index; }
static_assert(state_register(st::END_OF_PKT) == SE_VTX_ST_END_OF_PKT);

// One array as SE_VF_CNTL found it.
struct Array {
    u32 address, count, stride;
};

class Engine {
  public:
    Engine(Machine& m, Adapter& board, RegisterFile& regs, SetupEngineState& s)
        : m_(m), board_(board), regs_(regs), s_(s) {}

    void vf_cntl(u32 v) {
        if (s_.open)
            s_.log.push_back(line("SE_VF_CNTL %08X: incomplete primitive of type %u, walk %u discarded", unsigned(v),
                                  unsigned(s_.building.type), unsigned(s_.building.walk)));
        s_.open = false;
        s_.building = SetupPrimitive{};
        s_.building.type = VF_PRIM_TYPE.get(v), s_.building.walk = VF_WALK.get(v);
        s_.building.fmt_0 = regs_.peek(SE_VTX_FMT_0), s_.building.fmt_1 = regs_.peek(SE_VTX_FMT_1);
        s_.expected = VF_NUM_VERTS.get(v);
        if (s_.expected == 0) {
            finish();
            return;
        }
        s_.open = true;
        switch (s_.building.walk) {
            case WALK_STATE: s_.pending.clear(); break;
            case WALK_INDEXED:
                decode_arrays();
                s_.index_32 = VF_INDEX_32.get(v) != 0;
                s_.indices = s_.in_group = 0;
                break;
            case WALK_LIST:
                decode_arrays();
                for (u32 i = 0; i < s_.expected; ++i) fetch(i);
                finish();
                break;
            default:
                s_.vertex_dwords = vertex_dwords(s_.building.fmt_0, s_.building.fmt_1);
                s_.partial.clear();
                break;
        }
    }

    void data(u32 v) {
        if (!open_in(WALK_DATA, "SE_PORT_DATA0", v)) return;
        s_.partial.push_back(v);
        if (s_.partial.size() < s_.vertex_dwords) return;
        s_.building.vertices.push_back({s_.partial, {}, {}});
        s_.partial.clear();
        if (s_.building.vertices.size() == s_.expected) finish();
    }

    void index(u32 v) {
        if (!open_in(WALK_INDEXED, "SE_PORT_IDX0", v)) return;
        if (s_.index_32) {
            take_index(v);
            return;
        }
        take_index(v & 0xFFFF);
        if (s_.open) take_index(v >> 16);
    }

    // A write to the state bank at `offset`, after it is stored.
    void state(u32 offset, u32 v) {
        u32 index = (offset - SE_VTX_ST_POS_0_X_4) / 4;
        if (STATE_INDEX_FORM.get(regs_.peek(SE_VTX_STATE_CNTL)) != 0 && index < INDEX_FORM_ENTRIES) {
            const u32 entry = regs_.peek(SE_VTX_STATE_IND_REG_0 + 4 * (index / INDEX_ENTRIES_A_REGISTER));
            const u32 target =
                Field{8 * (index % INDEX_ENTRIES_A_REGISTER), STATE_INDEX_ENTRY.width}.get(entry);
            if (target >= SetupEngineState::STATE_INDICES) {
                s_.log.push_back(line("state-index entry %u names index %u, value %08X dropped", unsigned(index), unsigned(target),
                                      unsigned(v)));
                return;
            }
            index = target;
        }
        regs_.store(state_register(index), 4, v);
        s_.bank[index] = regs_.peek(state_register(index));
        if (!s_.open || s_.building.walk != WALK_STATE) return;
        if (index == st::END_OF_PKT) {
            finish();
            return;
        }
        s_.pending.push_back({index, s_.bank[index]});
        if (index == st::POS_0_W_4 || index == st::POS_0_Z_3 || index == st::POS_0_Y_2) state_vertex();
    }

    // A draw packet: one ignored dword, the SE_VF_CNTL value, then the
    // body, each dword to `take` while the primitive is open.
    void draw_packet(u32 opcode, const std::vector<u32>& w, void (Engine::*take)(u32)) {
        if (w.size() < 2) {
            s_.log.push_back(line("packet %02X of %u dwords carries no SE_VF_CNTL, ignored", unsigned(opcode),
                                  unsigned(w.size())));
            return;
        }
        regs_.store(SE_VF_CNTL, 4, w[1]);
        vf_cntl(regs_.peek(SE_VF_CNTL));
        size_t i = 2;
        for (; take != nullptr && i < w.size() && s_.open; ++i) (this->*take)(w[i]);
        if (i < w.size())
            s_.log.push_back(line("packet %02X: %u dwords after the primitive, ignored", unsigned(opcode),
                                  unsigned(w.size() - i)));
        if (!s_.open) return;
        s_.log.push_back(line("packet %02X ends before its primitive: %u of %u vertices drawn", unsigned(opcode),
                              unsigned(s_.building.vertices.size()), unsigned(s_.expected)));
        finish();
    }

    // Packet 0x2F: the array count, then the arrays' registers in order.
    void arrays_packet(const std::vector<u32>& w) {
        if (w.empty()) return;
        regs_.write(SE_VTX_NUM_ARRAYS, 4, w[0]);
        const size_t registers = (aos_addr(AOS_ARRAYS - 1) - SE_VTX_AOS_ATTR01) / 4 + 1;
        for (size_t k = 1; k < w.size() && k <= registers; ++k)
            regs_.write(SE_VTX_AOS_ATTR01 + 4 * u32(k - 1), 4, w[k]);
        if (w.size() - 1 > registers)
            s_.log.push_back(line("packet 2F: %u dwords past SE_VTX_AOS_ADDR11, ignored",
                                  unsigned(w.size() - 1 - registers)));
    }

  private:
    bool open_in(u32 walk, const char* port, u32 v) {
        if (s_.open && s_.building.walk == walk) return true;
        s_.log.push_back(line("%s %08X with no open primitive of its walk, ignored", port, unsigned(v)));
        return false;
    }

    void finish() {
        s_.open = false;
        if (s_.draw) s_.draw(s_.building);
        s_.primitives.push_back(std::move(s_.building));
        s_.building = SetupPrimitive{};
        if (s_.primitives.size() > SetupEngineState::KEPT) s_.primitives.pop_front();
        ++s_.assembled;
    }

    void decode_arrays() {
        chip_.emplace(m_, board_, regs_);
        arrays_.clear();
        const u32 n = NUM_ARRAYS.get(regs_.peek(SE_VTX_NUM_ARRAYS));
        for (u32 a = 0; a < n && a < AOS_ARRAYS; ++a) {
            u32 attr = regs_.peek(aos_attr(a));
            if (a % 2 != 0) attr = AOS_ODD.get(attr);
            arrays_.push_back({regs_.peek(aos_addr(a)), AOS_COUNT.get(attr), AOS_STRIDE.get(attr)});
        }
        if (n > AOS_ARRAYS) s_.log.push_back(line("%u arrays: only the first 12 have registers", unsigned(n)));
    }

    // Vertex i from every array.
    void fetch(u32 i) {
        SetupVertex v;
        for (size_t a = 0; a < arrays_.size(); ++a) {
            const Array& array = arrays_[a];
            const u64 first = u64(array.address) + 4 * u64(i) * array.stride;
            bool outside = false;
            for (u32 k = 0; k < array.count; ++k) {
                u32 word = 0;
                if (const u8* p = chip_->at(first + 4 * k, 4)) std::memcpy(&word, p, 4);
                else outside = true, ++s_.unmapped_reads;
                v.dwords.push_back(word);
            }
            if (outside)
                s_.log.push_back(line("vertex %u of array %u at %08X outside chip memory, read as 0", unsigned(i),
                                      unsigned(a), unsigned(first)));
        }
        s_.building.vertices.push_back(std::move(v));
    }

    void take_index(u32 v) {
        const bool with_values = !s_.index_32 && s_.building.type == TYPE_TRIANGLES_WITH_VALUES;
        if (with_values && s_.in_group == GROUP) {
            s_.building.triangle_values.push_back(v);
            s_.in_group = 0;
        } else {
            fetch(v);
            ++s_.indices;
            ++s_.in_group;
        }
        if (s_.indices == s_.expected && !(with_values && s_.in_group == GROUP)) finish();
    }

    void state_vertex() {
        SetupVertex v;
        v.states = std::move(s_.pending);
        s_.pending.clear();
        bool packed = false;
        for (const auto& [index, value] : v.states)
            if (index == st::CLR_0_PKD) v.colour0 = {value}, packed = true;
        if (!packed) {
            const bool alpha = FMT_COLOUR_0.get(s_.building.fmt_0) == COLOUR_FOUR_FLOATS;
            for (u32 k = st::CLR_0_R; k <= (alpha ? st::CLR_0_A : st::CLR_0_A - 1); ++k) v.colour0.push_back(s_.bank[k]);
        }
        // The position component that completed the vertex names its form.
        const u32 last = v.states.back().first;
        const u32 x_at = last == st::POS_0_W_4 ? st::POS_0_X_4 : last == st::POS_0_Y_2 ? st::POS_0_X_2 : st::POS_0_X_3;
        v.x = s_.bank[x_at], v.y = s_.bank[x_at + 1];
        s_.building.vertices.push_back(std::move(v));
    }

    Machine& m_;
    Adapter& board_;
    RegisterFile& regs_;
    SetupEngineState& s_;
    std::optional<ChipSpace> chip_;
    std::vector<Array> arrays_;
};

}  // namespace

u32 setup_colour0_dword(u32 fmt_0) { return dwords_before_colours(fmt_0); }

void install_setup_engine_registers(const BlockContext& block, SetupEngineState& state) {
    auto engine = std::make_shared<Engine>(block.machine, block.board, block.regs, state);
    // The registers its rules read, plain storage otherwise.
    for (u32 reg : {SE_VTX_FMT_0, SE_VTX_FMT_1, SE_VTX_NUM_ARRAYS, SE_VTX_STATE_CNTL}) block.claim(reg);
    for (u32 a = 0; a < AOS_ARRAYS; ++a) {
        if (a % 2 == 0) block.claim(aos_attr(a));
        block.claim(aos_addr(a));
    }
    for (u32 r = 0; r < INDEX_FORM_ENTRIES / INDEX_ENTRIES_A_REGISTER; ++r) block.claim(SE_VTX_STATE_IND_REG_0 + 4 * r);

    block.on_store(SE_VF_CNTL, [engine](u32 v) { engine->vf_cntl(v); });
    block.on_packet(ARRAYS_OPCODE, [engine](const std::vector<u32>& w) { engine->arrays_packet(w); });
    block.on_packet(LIST_OPCODE, [engine](const std::vector<u32>& w) { engine->draw_packet(LIST_OPCODE, w, nullptr); });
    block.on_packet(INDICES_OPCODE,
                    [engine](const std::vector<u32>& w) { engine->draw_packet(INDICES_OPCODE, w, &Engine::index); });
    block.on_packet(VERTICES_OPCODE,
                    [engine](const std::vector<u32>& w) { engine->draw_packet(VERTICES_OPCODE, w, &Engine::data); });
    block.on_store(SE_PORT_DATA0, [engine](u32 v) { engine->data(v); });
    block.on_store(SE_PORT_IDX0, [engine](u32 v) { engine->index(v); });
    // The bank: a write lands at the state index it names, which the
    // index form may take elsewhere.
    RegisterFile* r = &block.regs;
    for (u32 offset = SE_VTX_ST_POS_0_X_4; offset <= SE_VTX_ST_END_OF_PKT; offset += 4)
        block.on_write(offset, [engine, r](u32 off, int width, u32 v) {
            const u32 dword = off & ~3u;
            engine->state(dword, lane_put(r->peek(dword), off, width, v));
        });
}

}  // namespace sim
