// What the two 3D back ends compute alike, whatever road their values take
// to the chip: the vertex formats of a description word, a walk-0 vertex
// as state indices and values, the index dwords of walk 1 and the
// programmable streams.  Each check names the back end's module.
#pragma once
#include <initializer_list>
#include <vector>

#include "inc/primlib_3d.h"
#include "qrl/debug.h"

namespace backend3d {

inline void expect(bool ok, const char* text, const char* module, int line = __builtin_LINE()) {
    if (!ok) QRL_assert_failed(text, module, line);
}

// Slot 0's fields into the SE_VTX_FMT_0, SE_VTX_FMT_1 and SE_VTE_CNTL
// shadows from description word d and VTE word v: the dwords per vertex.
// 5 to 7 blend weights fail "0".
u32 input_format_fields(u32 d, u32 v, const char* module);
// Slot 1's fields into the SE_TCL_OUTPUT_VTX_FMT_0 and _1 shadows.
void output_format_fields(u32 out_format);
constexpr u32 COPY_INPUT_FORMAT = 0x7FFFFFFF;

// The blend weights of a format word 0; 5 to 7 fail "0".
u32 blend_weights(u32 f0, const char* module);
// Word 0 with packed colours programmed as four floats (walk 0).
u32 walk0_word0(u32 f0);

// A walk-0 vertex: state indices and their values, in the order they are
// sent, each value marked where an attribute's run of registers begins.
struct StateList {
    static constexpr u32 MAX_ENTRIES = 128;
    u32 index[MAX_ENTRIES];
    u32 value[MAX_ENTRIES];
    bool starts[MAX_ENTRIES];
    u32 n = 0;
    // A value that begins a run, and one that continues it.
    void put(u32 i, u32 v) { add(i, v, true); }
    void join(u32 i, u32 v) { add(i, v, false); }
    void run(u32 first_index, const ZEL_Vertex& v, u32 first_word, u32 count);
    void add(u32 i, u32 v, bool start) {
        index[n] = i, value[n] = v, starts[n] = start;
        ++n;
    }
};
// The vertex in walk-0 order from the primitive's (unchanged) format words;
// the blend weights must have been checked.
void walk0_vertex(const ZEL_Vertex& v, u32 f0, u32 f1, bool colour_order, StateList& s);
// The vertex-state register of a state index.
constexpr u32 state_register(u32 index) { return 0x2300 + 4 * index; }

// Walk 1's index dwords as SE_VF_CNTL bit 11 of the shadow says: 32-bit
// indices one a dword, 16-bit ones two a dword (type 7 in groups of three
// with the per-triangle values), an odd last one with the filler.  A 16-bit
// index of 0x10000 or more fails "prim.indx_list[i] < 0x10000".
std::vector<u32> index_dwords(const ZEL_Primitive& prim, const char* module);
bool index_32();

// Each used stream of the table to its control register; falling AOS ids
// are warned of (the warning names the standard back end in both).
void program_streams(Primlib_3d& lib, const ZEL_Primitive& prim);
// Every array and every stream must be used; a stream counted more than
// once gets `warning`.
void check_stream_use(const ZEL_Primitive& prim, const char* module, const char* warning);

// The checks of slots 2 to 5 in their order (the object initialised, each
// vertex pointer, the line width when there is one), then slots 0 and 1.
void checked_formats(Primlib_3d& lib, const char* module, u32 format, u32 vte, u32 out_format,
                     std::initializer_list<const u32*> vertices, const float* width = nullptr);
// Walk 3's start: the format checks, one array of the dword count of
// formats 0 and 1, the other two formats and the VTE bits; `write` takes a
// register's shadow to the chip.
void explicit_formats(Primlib_3d& lib, const ZEL_Primitive& prim, const char* module, void (*write)(u32 reg));
// SE_VTE_CNTL bits 8-12 from the VTE byte, written.
void vte_bits(u8 vte, void (*write)(u32 reg));

// The fixed vertex descriptions of the fixed-format wrappers, and their VTE word.
constexpr u32 VERTEX_T1 = 0x1193, VERTEX_T2 = 0x3393, VERTEX_T3 = 0x7793, VERTEX_T4 = 0xFF93,
              VERTEX_T5 = 0x2100FF93, VERTEX_T6 = 0xE100FF93, VERTEX_F1 = 0x16F;
constexpr u32 WRAPPER_VTE = 3;
template <class T>
const u32* dwords(const T* v) {
    return reinterpret_cast<const u32*>(v);
}

}  // namespace backend3d

// The operations a back end overrides: the vertex formats, the drawing
// slots 2 to 35, draw_primitive and the two packet-only slots.
#define PLB3D_BACKEND_WRAPPER_DECLS(sfx, T)                                               \
    void draw_rect_##sfx(const T* pV0, const T* pV1, const T* pV2) override;           \
    void draw_triangle_##sfx(const T* pV0, const T* pV1, const T* pV2) override;       \
    void draw_line_##sfx(const T* pV0, const T* pV1, float width) override;            \
    void draw_point_##sfx(const T* pV0) override;
#define PLB3D_BACKEND_OVERRIDES                                                                                   \
    u32 set_input_vertex_format(u32 format, u32 vte) override;                                                  \
    void set_output_vertex_format(u32 format, u32 out_format) override;                                         \
    void draw_rect(u32 format, u32 vte, const u32* pV0, const u32* pV1, const u32* pV2, u32 out_format) override; \
    void draw_triangle(u32 format, u32 vte, const u32* pV0, const u32* pV1, const u32* pV2, u32 out_format)     \
        override;                                                                                               \
    void draw_line(u32 format, u32 vte, const u32* pV0, const u32* pV1, float width, u32 out_format) override;  \
    void draw_point(u32 format, u32 vte, const u32* pV0, u32 out_format) override;                              \
    void draw_vertices(u32 format, u32 vte, SeVfCntl vf_cntl, u32 address, u32 out_format) override;            \
    PLB3D_BACKEND_WRAPPER_DECLS(t1, VertexT1)                                                                   \
    PLB3D_BACKEND_WRAPPER_DECLS(t2, VertexT2)                                                                   \
    PLB3D_BACKEND_WRAPPER_DECLS(t3, VertexT3)                                                                   \
    PLB3D_BACKEND_WRAPPER_DECLS(t4, VertexT4)                                                                   \
    PLB3D_BACKEND_WRAPPER_DECLS(t5, VertexT5)                                                                   \
    PLB3D_BACKEND_WRAPPER_DECLS(t6, VertexT6)                                                                   \
    PLB3D_BACKEND_WRAPPER_DECLS(f1, VertexF1)                                                                   \
    void draw_vertices_t1(SeVfCntl vf_cntl, u32 address) override;                                              \
    void draw_primitive(const ZEL_Primitive& prim) override;                                                    \
    void send_packet_opcode37(u32 dword0, u32 dword1, u32 dword2) override;                                     \
    void send_packet_opcode32(u32 dword0, u32 dword1, u32 dword2) override;

// The fixed-format wrappers of a back end: each checks the object with the
// back end's own expect(ok, text), then draws with its group's description,
// VTE word 3 and the input format as output format.
#define PLB3D_BACKEND_WRAPPER_GROUP(Class, sfx, T, description)                                               \
    void Class::draw_rect_##sfx(const T* pV0, const T* pV1, const T* pV2) {                                    \
        expect(this->getInitialized(), "this->getInitialized()");                                              \
        draw_rect(description, backend3d::WRAPPER_VTE, backend3d::dwords(pV0), backend3d::dwords(pV1),         \
                  backend3d::dwords(pV2), backend3d::COPY_INPUT_FORMAT);                                       \
    }                                                                                                          \
    void Class::draw_triangle_##sfx(const T* pV0, const T* pV1, const T* pV2) {                                \
        expect(this->getInitialized(), "this->getInitialized()");                                              \
        draw_triangle(description, backend3d::WRAPPER_VTE, backend3d::dwords(pV0), backend3d::dwords(pV1),     \
                      backend3d::dwords(pV2), backend3d::COPY_INPUT_FORMAT);                                   \
    }                                                                                                          \
    void Class::draw_line_##sfx(const T* pV0, const T* pV1, float width) {                                     \
        expect(this->getInitialized(), "this->getInitialized()");                                              \
        draw_line(description, backend3d::WRAPPER_VTE, backend3d::dwords(pV0), backend3d::dwords(pV1), width,  \
                  backend3d::COPY_INPUT_FORMAT);                                                               \
    }                                                                                                          \
    void Class::draw_point_##sfx(const T* pV0) {                                                               \
        expect(this->getInitialized(), "this->getInitialized()");                                              \
        draw_point(description, backend3d::WRAPPER_VTE, backend3d::dwords(pV0), backend3d::COPY_INPUT_FORMAT); \
    }
#define PLB3D_BACKEND_WRAPPERS(Class)                                                                       \
    PLB3D_BACKEND_WRAPPER_GROUP(Class, t1, VertexT1, backend3d::VERTEX_T1)                                   \
    PLB3D_BACKEND_WRAPPER_GROUP(Class, t2, VertexT2, backend3d::VERTEX_T2)                                   \
    PLB3D_BACKEND_WRAPPER_GROUP(Class, t3, VertexT3, backend3d::VERTEX_T3)                                   \
    PLB3D_BACKEND_WRAPPER_GROUP(Class, t4, VertexT4, backend3d::VERTEX_T4)                                   \
    PLB3D_BACKEND_WRAPPER_GROUP(Class, t5, VertexT5, backend3d::VERTEX_T5)                                   \
    PLB3D_BACKEND_WRAPPER_GROUP(Class, t6, VertexT6, backend3d::VERTEX_T6)                                   \
    PLB3D_BACKEND_WRAPPER_GROUP(Class, f1, VertexF1, backend3d::VERTEX_F1)                                   \
    void Class::draw_vertices_t1(SeVfCntl vf_cntl, u32 address) {                                              \
        expect(this->getInitialized(), "this->getInitialized()");                                              \
        draw_vertices(backend3d::VERTEX_T1, backend3d::WRAPPER_VTE, vf_cntl, address,                          \
                      backend3d::COPY_INPUT_FORMAT);                                                           \
    }
