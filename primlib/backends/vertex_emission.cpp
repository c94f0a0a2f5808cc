// The standard 3D back end's vertex emission for walks 0 and 3: each
// attribute of each vertex to its vertex-state register (by its own
// address, or through the state-index list and a value stream), or whole
// vertices in the hardware layout through SE_PORT_DATA0.
#include <vector>

#include "primlib/backends/backend3d.h"
#include "primlib/backends/primlib3d_std.h"
#include "primlib/backends/std_writes.h"
#include "primlib/plb_gui.h"
#include "primlib3d/vertex_layout.h"
#include "qrl/regmap.h"

using namespace qrl_3d;
using namespace std3d;
using backend3d::StateList;
using backend3d::state_register;
using backend3d::walk0_vertex;
using backend3d::walk0_word0;

namespace {

// State indices of the vertex-state bank (register SE_VTX_ST_POS_0_X_4 + 4 x index).
namespace st {
// Indices count 32-bit registers, so the groups abut: eight colours of four words fill 8 to 39,
// and six texture sets of four fill 40 to 63, right up to PNT_SPRT_SZ at 64.
constexpr u32 POS_0_X_4 = 0, NORM_0_X = 4, PVMS = 7, CLR_0_R = 8, TEX_0_S = 40, PNT_SPRT_SZ = 64, DISC_FOG = 65,
              SHININESS_0 = 66, BLND_WT_0 = 68, POS_1_X = 72, POS_1_Z = 74, POS_1_W = 75, NORM_1_X = 76,
              CLR_0_PKD = 88, POS_0_X_2 = 96, POS_0_X_3 = 100;
}  // namespace st

constexpr u32 COLOURS = 8, EMIT_COLOUR_SHIFT = 11, PACKED = 1, FOUR_FLOATS = 3;
constexpr u32 WALK0_TEXTURE_SETS = 6, MAX_COORDINATES = 4, MAX_BLEND_WEIGHTS = 4;
constexpr u32 MAX_ENTRIES = StateList::MAX_ENTRIES;

u32 emit_bit(u32 w, u32 b) { return w >> b & 1; }
// Two bits per colour from bit 11, so colour 7 sits in bits 25 and 26. Code 0 emits nothing, 1 one
// packed word, 2 three floats, 3 four floats.
u32 colour_code(u32 f0, u32 c) { return f0 >> (EMIT_COLOUR_SHIFT + 2 * c) & 3; }
u32 blend_weights(u32 f0) { return backend3d::blend_weights(f0, "plb3dstd"); }

}  // namespace

namespace backend3d {

// The field is three bits wide and could hold up to 7, so a count above 4 fails the assertion.
u32 blend_weights(u32 f0, const char* module) {
    const u32 n = f0 >> 2 & 7;
    expect(n <= MAX_BLEND_WEIGHTS, "0", module);
    return n;
}

// The last argument of add is true for the first word only: a normal goes out as index 4 true,
// then 5 and 6 false. A count of 0 adds nothing, which the texture and blend-weight calls rely on.
void StateList::run(u32 first_index, const ZEL_Vertex& v, u32 first_word, u32 count) {
    for (u32 k = 0; k < count; ++k) add(first_index + k, vertex_word(v, first_word + k), k == 0);
}

// The walk-0 order: normal, PVMS, colours, texture sets 0-5, point size,
// fog, shininess 0 and 1, blend weights, second position x/y, z, w,
// second normal, and last the position that completes the vertex.
void walk0_vertex(const ZEL_Vertex& v, u32 f0, u32 f1, bool colour_order, StateList& s) {
    if (emit_bit(f0, 6)) s.run(st::NORM_0_X, v, vw::NORMAL, 3);
    if (emit_bit(f0, 5)) s.run(st::PVMS, v, vw::PVMS, 1);
    for (u32 c = 0; c < COLOURS; ++c) {
        const u32 code = colour_code(f0, c), at = vw::COLOUR + vw::COLOUR_WORDS * c;
        if (code == PACKED) s.put(st::CLR_0_PKD + c, vertex_word(v, at));
        if (code < 2) continue;
        // The state indices always ascend; colour_order only reverses which vertex words feed
        // them, so index CLR_0_R takes word at + 3 instead of at + 1. The fourth component stays
        // at word at + 4 either way.
        for (u32 k = 0; k < 3; ++k)
            s.add(st::CLR_0_R + 4 * c + k, vertex_word(v, at + (colour_order ? 3 - k : 1 + k)), k == 0);
        if (code == FOUR_FLOATS) s.join(st::CLR_0_R + 4 * c + 3, vertex_word(v, at + 4));
    }
    for (u32 t = 0; t < WALK0_TEXTURE_SETS; ++t) {
        // Three bits per set give its coordinate count: f1 = 0x0A sends two for set 0 (indices 40
        // and 41) and one for set 1 (index 44). Counts 5 to 7 send nothing.
        const u32 k = f1 >> (3 * t) & 7;
        if (k <= MAX_COORDINATES) s.run(st::TEX_0_S + 4 * t, v, vw::TEX + vw::TEX_WORDS * t, k);
    }
    const u32 singles[][2] = {{7, st::PNT_SPRT_SZ}, {8, st::DISC_FOG}, {9, st::SHININESS_0}, {10, st::SHININESS_0 + 1}};
    const u32 words[] = {vw::POINT_SIZE, vw::FOG, vw::SHININESS_0, vw::SHININESS_1};
    for (u32 k = 0; k < 4; ++k)
        if (emit_bit(f0, singles[k][0])) s.put(singles[k][1], vertex_word(v, words[k]));
    // The count is not limited here, so callers run blend_weights first; a count of 7 would reach
    // index 74, inside the second position's registers.
    s.run(st::BLND_WT_0, v, vw::BLEND, f0 >> 2 & 7);
    if (emit_bit(f0, 28)) s.run(st::POS_1_X, v, vw::POS2, 2);
    if (emit_bit(f0, 29)) s.put(st::POS_1_Z, vertex_word(v, vw::POS2 + 2));
    if (emit_bit(f0, 30)) s.put(st::POS_1_W, vertex_word(v, vw::POS2 + 3));
    if (emit_bit(f0, 31)) s.run(st::NORM_1_X, v, vw::NORMAL2, 3);
    // Bit 1 adds W and bit 0 adds Z. With W but no Z, index 2 is skipped and W still goes to index
    // 3.
    if (emit_bit(f0, 1)) {
        s.run(st::POS_0_X_4, v, vw::X, 2);
        if (emit_bit(f0, 0)) s.join(st::POS_0_X_4 + 2, vertex_word(v, vw::Z));
        s.put(st::POS_0_X_4 + 3, vertex_word(v, vw::W));
    } else if (emit_bit(f0, 0)) {
        s.run(st::POS_0_X_3, v, vw::X, 3);
    } else {
        s.run(st::POS_0_X_2, v, vw::X, 2);
    }
}

// A packed colour is declared to the format register as four floats: code 1 for colour 0, 0x800,
// becomes 0x1800. Only the register gets this word; walk0_vertex needs the unmodified one to
// recognise packed colours.
u32 walk0_word0(u32 f0) {
    for (u32 c = 0; c < COLOURS; ++c)
        if (colour_code(f0, c) == PACKED) f0 |= FOUR_FLOATS << (EMIT_COLOUR_SHIFT + 2 * c);
    return f0;
}

}  // namespace backend3d

void PrimLib3D_std::draw_immediate_primitive(const ZEL_Primitive& prim) {
    if (prim.state_index) emit_state_index_list(prim);
    else emit_state_registers(prim);
}

void PrimLib3D_std::walk0_formats(const ZEL_Primitive& prim) {
    set_vertex_format(walk0_word0(prim.vtx_fmt_0));
    set_vertex_format_1(prim.vtx_fmt_1);
    set_output_vertex_format_0(prim.tcl_out_fmt_0);
    set_output_vertex_format_1(prim.tcl_out_fmt_1);
}

void PrimLib3D_std::emit_state_registers(const ZEL_Primitive& prim) {
    expect(this->getInitialized(), "this->getInitialized()");
    // Both walk-0 paths set this bit themselves, 0 here and 1 for the index list, so neither
    // inherits the other's mode.
    insert(qrl_field::SE_VTX_STATE_CNTL_BIT_18, 0);
    write(SE_VTX_STATE_CNTL);
    walk0_formats(prim);
    vte_bits(prim.vte);
    primitive_vf_cntl(prim);
    write(SE_VF_CNTL);
    if (prim.se_vf_cntl.prim_type == 0) return;
    const bool order = colour_order();
    for (u32 i = 0; i < prim.se_vf_cntl.num_verts; ++i) {
        StateList s;
        // Called for its range check alone; the count is read again inside walk0_vertex.
        blend_weights(prim.vtx_fmt_0);
        walk0_vertex(prim.vertices[i], prim.vtx_fmt_0, prim.vtx_fmt_1, order, s);
        for (u32 k = 0; k < s.n; ++k) write_whole(state_register(s.index[k]), s.value[k]);
    }
    write_whole(SE_VTX_ST_END_OF_PKT, 0);
}

// The index list once, from the first vertex (all vertices share the
// formats), then each vertex's values as one stream.
void PrimLib3D_std::emit_state_index_list(const ZEL_Primitive& prim) {
    expect(this->getInitialized(), "this->getInitialized()");
    wait_cmdfifo_idle();
    insert(qrl_field::SE_VTX_STATE_CNTL_BIT_18, 1);
    write(SE_VTX_STATE_CNTL);
    walk0_formats(prim);
    vte_bits(prim.vte);
    const bool order = colour_order();
    // This changes only the shadow. The write waits until the first vertex has supplied the index
    // list and the stream-enable bit is in.
    compose_vf_cntl(*this, prim.se_vf_cntl.num_verts, 0, static_cast<u8>(prim.se_vf_cntl.prim_type));
    for (u32 i = 0; i < prim.se_vf_cntl.num_verts; ++i) {
        StateList s;
        blend_weights(prim.vtx_fmt_0);
        walk0_vertex(prim.vertices[i], prim.vtx_fmt_0, prim.vtx_fmt_1, order, s);
        if (i == 0) {
            set_vertex_state_indices(0, s.n, s.index);
            // Reduced to 0 or 1 because insert cuts a value to the field's width, which could lose
            // a larger non-zero psc.
            insert(qrl_field::SE_VF_CNTL_PROG_STREAM_ENABLE, prim.psc != 0 ? 1 : 0);
            write(SE_VF_CNTL);
            if (prim.se_vf_cntl.prim_type == 0) return;
        }
        // The values must match the index list in number and order. They do because the entries
        // walk0_vertex adds depend on the two format words, not on the vertex's contents.
        write_vertex_state(0, s.n, s.value);
    }
    write_whole(SE_VTX_ST_END_OF_PKT, 0);
}

void PrimLib3D_std::draw_explicit_primitive(const ZEL_Primitive& prim) {
    expect(this->getInitialized(), "this->getInitialized()");
    backend3d::explicit_formats(*this, prim, "plb3dstd", write);
    primitive_vf_cntl(prim);
    write(SE_VF_CNTL);
    const bool order = colour_order();
    for (u32 i = 0; i < prim.se_vf_cntl.num_verts; ++i) {
        u32 out[MAX_ENTRIES];
        VertexSink s{out};
        hardware_vertex_layout(prim.vertices[i], true, prim.vtx_fmt_0, prim.vtx_fmt_1, order, s);
        // Every word goes to the same port register, so the layout's order alone tells the words
        // apart. The vertices get no closing SE_VTX_ST_END_OF_PKT here, unlike in walk 0.
        for (u32 k = 0; k < s.n; ++k) write_whole(SE_PORT_DATA0, out[k]);
    }
}
