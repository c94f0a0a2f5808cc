// The packet 3D back end: the standard back end's values on the packet
// road.  Vertex formats as one two-register type-0 packet, the direct draws
// and walk 3 as type-3 packet 0x29 with the vertices, the array draw as
// 0x2A, walk 0's attributes as type-0 packets (one per run of state
// registers, or the packed state-index list and one value stream a vertex),
// walk 1's indices as one type-0 packet to the index port.  Every other
// register goes through Primlib::write_register.  Walks 1 and 2 divide the
// programmable-stream work the other way round from the standard back end:
// walk 2 programs the streams, walk 1 checks them.
#include "primlib/backends/primlib3d_pm4.h"

#include <vector>

#include "primlib/backends/backend3d.h"
#include "primlib/backends/std_writes.h"
#include "primlib/plb_gui.h"
#include "primlib/pm4/korva4lib.h"
#include "primlib/primlib.h"
#include "primlib3d/vertex_layout.h"
#include "qrl/debug.h"
#include "qrl/regmap.h"

using namespace qrl_3d;
using backend3d::COPY_INPUT_FORMAT;
using std3d::insert;

namespace {

constexpr const char* MODULE = "plb3dpm4";

[[noreturn]] void fail(const char* text, int line = __builtin_LINE()) { QRL_assert_failed(text, MODULE, line); }
void expect(bool ok, const char* text, int line = __builtin_LINE()) {
    if (!ok) fail(text, line);
}

// The register's shadow through the register-write path.
void write(u32 reg) { Primlib::write_register(reg, reg3d_shadow(reg).word, false); }

// Draw packets, and the state-index bank's packing.
constexpr u8 DRAW_VERTICES_INLINE = 0x29, DRAW_VERTICES_ARRAY = 0x2A;
constexpr u8 OPCODE_37 = 0x37, OPCODE_32 = 0x32;
constexpr u32 MAX_STATE_ENTRIES = 64;
constexpr u32 POSITION_STREAM = SE_VTX_ST_POS_0_X_4;

// A type-0 packet of the dwords from the register on (one_register: all to it).
void type0(Korva4Lib& k, u32 reg, const u32* body, u32 n, bool one_register = false) {
    k.open_type0_packet(one_register, static_cast<u16>(reg >> 2));
    for (u32 i = 0; i < n; ++i) k.push(body[i]);
    k.close_packet(false);
}

// A type-3 draw packet: a dword the engine ignores, SE_VF_CNTL, then the body.
void draw_packet(Korva4Lib& k, u8 opcode, u32 vf_cntl, const std::vector<u32>& body) {
    k.open_type3_packet(opcode);
    k.push(0);
    k.push(vf_cntl);
    for (u32 d : body) k.push(d);
    k.close_packet(false);
}

PrimLib3D_pm4* g_instance = nullptr;

}  // namespace

PrimLib3D_pm4::PrimLib3D_pm4() {
    openGLStaticData.num_verts = 0;
    openGLStaticData.walk = 3;
    openGLStaticData.prim_type = 0;
    openGLStaticData.flag = 0;
    openGLStaticData.begun = false;
    initialized = false;
    theKorva4Lib = Korva4Lib::instance();
    expect(theKorva4Lib != nullptr, "theKorva4Lib");
    if (!theKorva4Lib->is_initialized()) theKorva4Lib->init(false);
}

PrimLib3D_pm4* PrimLib3D_pm4::instance() {
    if (g_instance == nullptr) g_instance = new PrimLib3D_pm4();
    return g_instance;
}

void primlib3d_pm4_reset_state() {
    delete g_instance;
    g_instance = nullptr;
}

// ---------------------------------------------------------------------------
// Vertex formats
// ---------------------------------------------------------------------------

u32 PrimLib3D_pm4::set_input_vertex_format(u32 d, u32 v) {
    expect(this->getInitialized(), "this->getInitialized()");
    const u32 count = backend3d::input_format_fields(d, v, MODULE);
    const u32 formats[] = {reg3d_shadow(SE_VTX_FMT_0).word, reg3d_shadow(SE_VTX_FMT_1).word};
    type0(*theKorva4Lib, SE_VTX_FMT_0, formats, 2);
    write(SE_VTE_CNTL);
    vertex_dwords_ = count;
    return count;
}

void PrimLib3D_pm4::set_output_vertex_format(u32, u32 o) {
    backend3d::output_format_fields(o);
    const u32 formats[] = {reg3d_shadow(SE_TCL_OUTPUT_VTX_FMT_0).word, reg3d_shadow(SE_TCL_OUTPUT_VTX_FMT_1).word};
    type0(*theKorva4Lib, SE_TCL_OUTPUT_VTX_FMT_0, formats, 2);
}

// ---------------------------------------------------------------------------
// Direct draws
// ---------------------------------------------------------------------------

void PrimLib3D_pm4::draw_explicit(u32 type, const u32* const* vertices, u32 count) {
    insert(qrl_field::SE_VTX_NUM_ARRAYS_NUM_ARRAYS, 1);
    write(SE_VTX_NUM_ARRAYS);
    std3d::compose_vf_cntl(*this, count, 3, type);
    std::vector<u32> body;
    for (u32 i = 0; i < count; ++i) body.insert(body.end(), vertices[i], vertices[i] + vertex_dwords_);
    draw_packet(*theKorva4Lib, DRAW_VERTICES_INLINE, reg3d_shadow(SE_VF_CNTL).word, body);
}

void PrimLib3D_pm4::draw_three(u32 type, u32 format, u32 vte, const u32* pV0, const u32* pV1, const u32* pV2,
                               u32 out_format) {
    backend3d::checked_formats(*this, MODULE, format, vte, out_format, {pV0, pV1, pV2});
    const u32* v[] = {pV0, pV1, pV2};
    draw_explicit(type, v, 3);
}

void PrimLib3D_pm4::draw_rect(u32 format, u32 vte, const u32* pV0, const u32* pV1, const u32* pV2, u32 out_format) {
    draw_three(8, format, vte, pV0, pV1, pV2, out_format);
}

void PrimLib3D_pm4::draw_triangle(u32 format, u32 vte, const u32* pV0, const u32* pV1, const u32* pV2,
                                  u32 out_format) {
    draw_three(4, format, vte, pV0, pV1, pV2, out_format);
}

// Only the width's bits 0-9 change: the register's other bits are re-sent.
void PrimLib3D_pm4::draw_line(u32 format, u32 vte, const u32* pV0, const u32* pV1, float width, u32 out_format) {
    backend3d::checked_formats(*this, MODULE, format, vte, out_format, {pV0, pV1}, &width);
    insert(qrl_field::SE_LINE_WIDTH_BITS_0_9, static_cast<u32>(width * 16));
    write(SE_LINE_WIDTH);
    const u32* v[] = {pV0, pV1};
    draw_explicit(2, v, 2);
}

void PrimLib3D_pm4::draw_point(u32 format, u32 vte, const u32* pV0, u32 out_format) {
    backend3d::checked_formats(*this, MODULE, format, vte, out_format, {pV0});
    const u32* v[] = {pV0};
    draw_explicit(1, v, 1);
}

// SE_VTX_AOS_ADDR0 takes the address in its bits 2-31; the packet carries
// the address as given.
void PrimLib3D_pm4::draw_vertices(u32 format, u32 vte, SeVfCntl vf_cntl, u32 address, u32 out_format) {
    expect(this->getInitialized(), "this->getInitialized()");
    set_input_vertex_format(format, vte);
    set_output_vertex_format(format, out_format);
    insert(qrl_field::SE_VTX_NUM_ARRAYS_NUM_ARRAYS, 1);
    write(SE_VTX_NUM_ARRAYS);
    insert(qrl_field::SE_VTX_AOS_ADDR0_ADDR, address);
    write(SE_VTX_AOS_ADDR0);
    insert(qrl_field::SE_VTX_AOS_ATTR01_STRIDE_0, vertex_dwords_);
    insert(qrl_field::SE_VTX_AOS_ATTR01_COUNT_0, vertex_dwords_);
    write(SE_VTX_AOS_ATTR01);
    std3d::compose_vf_cntl(*this, vf_cntl.num_verts, static_cast<u8>(vf_cntl.walk), static_cast<u8>(vf_cntl.prim_type));
    Korva4Lib& k = *theKorva4Lib;
    k.open_type3_packet(DRAW_VERTICES_ARRAY);
    k.push(address);
    k.push(vf_cntl.num_verts);
    k.push(reg3d_shadow(SE_VF_CNTL).word);
    k.close_packet(false);
}

PLB3D_BACKEND_WRAPPERS(PrimLib3D_pm4)

// Neither checks anything, not even that the object is initialised.
void PrimLib3D_pm4::send_packet_opcode37(u32 dword0, u32 dword1, u32 dword2) {
    const u32 body[] = {dword0, dword1, dword2};
    theKorva4Lib->open_type3_packet(OPCODE_37);
    for (u32 d : body) theKorva4Lib->push(d);
    theKorva4Lib->close_packet(false);
}

void PrimLib3D_pm4::send_packet_opcode32(u32 dword0, u32 dword1, u32 dword2) {
    const u32 body[] = {dword0, dword1, dword2};
    theKorva4Lib->open_type3_packet(OPCODE_32);
    for (u32 d : body) theKorva4Lib->push(d);
    theKorva4Lib->close_packet(false);
}

// ---------------------------------------------------------------------------
// draw_primitive
// ---------------------------------------------------------------------------

void PrimLib3D_pm4::draw_primitive(const ZEL_Primitive& prim) {
    expect(this->getInitialized(), "this->getInitialized()");
    switch (prim.se_vf_cntl.walk) {
        case 0:
            if (prim.state_index) emit_state_index_list(prim);
            else emit_state_registers(prim);
            break;
        case 1: draw_indexed_primitive(prim); break;
        case 2: draw_vertex_list_primitive(prim); break;
        case 3: draw_explicit_primitive(prim); break;
        default: fail("0");
    }
}

// Every walk: the initialised check, then an empty command FIFO.
void PrimLib3D_pm4::walk_start(const ZEL_Primitive&) {
    expect(this->getInitialized(), "this->getInitialized()");
    wait_cmdfifo_idle();
}

void PrimLib3D_pm4::primitive_formats(const ZEL_Primitive& prim) {
    set_vertex_format(prim.vtx_fmt_0);
    set_vertex_format_1(prim.vtx_fmt_1);
    set_output_vertex_format_0(prim.tcl_out_fmt_0);
    set_output_vertex_format_1(prim.tcl_out_fmt_1);
}

void PrimLib3D_pm4::vte_bits(u8 vte) { backend3d::vte_bits(vte, write); }

// Count, walk, type and bit 9; bit 10 from the PSC flag only in walks 1 and 2.
void PrimLib3D_pm4::compose_vf_cntl(const ZEL_Primitive& prim, bool with_streams) {
    std3d::compose_vf_cntl(*this, prim.se_vf_cntl.num_verts, static_cast<u8>(prim.se_vf_cntl.walk),
                           static_cast<u8>(prim.se_vf_cntl.prim_type));
    if (with_streams) insert(qrl_field::SE_VF_CNTL_PROG_STREAM_ENABLE, prim.psc != 0 ? 1 : 0);
}

// Walk 1: the streams are checked here (programmed by walk 2); the indices
// go as one packet to the index port.
void PrimLib3D_pm4::draw_indexed_primitive(const ZEL_Primitive& prim) {
    walk_start(prim);
    draw_aos_primitive(prim);
    if (prim.psc) {
        set_prog_stream_enable(true);
        backend3d::check_stream_use(prim, MODULE,
                                    "WARNING: PrimLib3D_pm4::draw_indexed_primitive() Multiple datas assigned to "
                                    "programmable stream vector\n");
    } else {
        primitive_formats(prim);
        vte_bits(prim.vte);
    }
    compose_vf_cntl(prim, true);
    write(SE_VF_CNTL);
    if (prim.se_vf_cntl.num_verts == 0) return;
    if (backend3d::index_32())
        for (u32 i = 0; i < prim.se_vf_cntl.num_verts; ++i)
            expect((prim.indx_list[i] & 0xff000000) == 0, "(prim.indx_list[i] & 0xff000000) == 0");
    const std::vector<u32> indices = backend3d::index_dwords(prim, MODULE);
    type0(*theKorva4Lib, SE_PORT_IDX0, indices.data(), static_cast<u32>(indices.size()), true);
}

// Walk 2: the streams are programmed here, with the standard back end's
// warning text; the formats are always programmed.
void PrimLib3D_pm4::draw_vertex_list_primitive(const ZEL_Primitive& prim) {
    walk_start(prim);
    draw_aos_primitive(prim);
    if (prim.psc) {
        set_prog_stream_enable(true);
        backend3d::program_streams(*this, prim);
    }
    primitive_formats(prim);
    vte_bits(prim.vte);
    compose_vf_cntl(prim, true);
    write(SE_VF_CNTL);
}

// Walk 0's common start: the state-control bit of the form, the formats with
// packed colours as four floats, the VTE bits and SE_VF_CNTL composed.
void PrimLib3D_pm4::walk0_start(const ZEL_Primitive& prim, bool index_form) {
    walk_start(prim);
    insert(qrl_field::SE_VTX_STATE_CNTL_BIT_18, index_form ? 1 : 0);
    write(SE_VTX_STATE_CNTL);
    set_vertex_format(backend3d::walk0_word0(prim.vtx_fmt_0));
    set_vertex_format_1(prim.vtx_fmt_1);
    set_output_vertex_format_0(prim.tcl_out_fmt_0);
    set_output_vertex_format_1(prim.tcl_out_fmt_1);
    vte_bits(prim.vte);
    compose_vf_cntl(prim, false);
}

// One type-0 packet per run of an attribute's state registers.
void PrimLib3D_pm4::emit_state_registers(const ZEL_Primitive& prim) {
    walk0_start(prim, false);
    write(SE_VF_CNTL);
    if (prim.se_vf_cntl.prim_type == 0) return;
    const bool order = std3d::colour_order();
    for (u32 i = 0; i < prim.se_vf_cntl.num_verts; ++i) {
        backend3d::StateList s;
        backend3d::blend_weights(prim.vtx_fmt_0, MODULE);
        backend3d::walk0_vertex(prim.vertices[i], prim.vtx_fmt_0, prim.vtx_fmt_1, order, s);
        for (u32 k = 0, end; k < s.n; k = end) {
            for (end = k + 1; end < s.n && !s.starts[end]; ++end) {
            }
            type0(*theKorva4Lib, backend3d::state_register(s.index[k]), s.value + k, end - k);
        }
    }
    Primlib::write_register(SE_VTX_ST_END_OF_PKT, 0, false);
}

// The state indices packed four a dword into the index registers once, from
// the first vertex; then each vertex's values as one stream from the bank's
// first register.  More values than the 16 index registers hold would run
// into the registers after them: that fails the check.
void PrimLib3D_pm4::emit_state_index_list(const ZEL_Primitive& prim) {
    walk0_start(prim, true);
    const bool order = std3d::colour_order();
    for (u32 i = 0; i < prim.se_vf_cntl.num_verts; ++i) {
        backend3d::StateList s;
        backend3d::blend_weights(prim.vtx_fmt_0, MODULE);
        backend3d::walk0_vertex(prim.vertices[i], prim.vtx_fmt_0, prim.vtx_fmt_1, order, s);
        if (i == 0) {
            const u32 offset = 0, num_indices = s.n;
            expect((offset + num_indices) <= MAX_STATE_ENTRIES, "(offset + num_indices) <= 64");
            std::vector<u32> packed((num_indices + 3) / 4, 0);
            for (u32 k = 0; k < num_indices; ++k) packed[k / 4] |= (s.index[k] & 0xFF) << (8 * (k % 4));
            type0(*theKorva4Lib, SE_VTX_STATE_IND_REG_0, packed.data(), static_cast<u32>(packed.size()));
            write(SE_VF_CNTL);
            if (prim.se_vf_cntl.prim_type == 0) return;
        }
        type0(*theKorva4Lib, POSITION_STREAM, s.value, s.n);
    }
    Primlib::write_register(SE_VTX_ST_END_OF_PKT, 0, false);
}

// Walk 3: the array registers and formats, then the vertices in the hardware
// layout in one draw packet; SE_VF_CNTL travels in the packet only.
void PrimLib3D_pm4::draw_explicit_primitive(const ZEL_Primitive& prim) {
    walk_start(prim);
    backend3d::explicit_formats(*this, prim, MODULE, write);
    compose_vf_cntl(prim, false);
    const bool order = std3d::colour_order();
    std::vector<u32> body;
    for (u32 i = 0; i < prim.se_vf_cntl.num_verts; ++i) {
        u32 out[backend3d::StateList::MAX_ENTRIES];
        VertexSink s{out};
        hardware_vertex_layout(prim.vertices[i], true, prim.vtx_fmt_0, prim.vtx_fmt_1, order, s);
        body.insert(body.end(), out, out + s.n);
    }
    draw_packet(*theKorva4Lib, DRAW_VERTICES_INLINE, reg3d_shadow(SE_VF_CNTL).word, body);
}
