// The 3D register-state library: the records of a draw call and the class
// Primlib_3d, which sets the 3D engine's registers field by field from one
// program-lifetime shadow and writes whole registers through
// Primlib::write_register.
#pragma once
#include <cstdarg>
#include <initializer_list>
#include <vector>

#include "inc/qrl_types.h"
#include "qrl/regmap.h"

struct ZEL_Color {
    u32 packed = 0;
    float c[4] = {0, 0, 0, 0};
};
static_assert(sizeof(ZEL_Color) == 5 * 4);

struct ZEL_Vertex {
    float x = 0, y = 0, z = 0, w = 1.0f;
    float blend_weight[4] = {0, 0, 0, 0};
    u32 PVMS = 0;
    float nx = 0, ny = 0, nz = 0;
    float point_size = 0;
    float fog = 0;
    float shininess0 = 0, shininess1 = 0;
    ZEL_Color color[8];
    float tex[8][4] = {};
    float x2 = 0, y2 = 0, z2 = 0, w2 = 1.0f;
    float nx2 = 0, ny2 = 0, nz2 = 0;
};
static_assert(sizeof(ZEL_Vertex) == 95 * 4);

#pragma pack(push, 1)
struct ProgStreamCntl {
    i8 type = static_cast<i8>(0xFF);  // data type 0-9, 0xFF (-1) unused
    u32 skip_dst = 0;                  // bits 0-3 skip dwords, 4-8 destination vector
    u8 flag0 = 0, flag1 = 0;           // signed and normalized values
    u32* data = nullptr;               // the primitive's own array for the stream
    u8 aos_id = 0;
};
#pragma pack(pop)

// The vertex count, walk and primitive type of a draw call.
struct SeVfCntl {
    u16 num_verts = 0;
    i8 walk = 3;
    i8 prim_type = 0;
};

// One draw call.  It owns its vertices, its index list, the flag words of
// its triangles and the data of its sixteen streams, so it moves but never
// copies (a copy would share what one of the two then gives back).
struct ZEL_Primitive {
    static constexpr u32 STREAMS = 16;
    // Room every stream gets a vertex, whatever its data type.
    static constexpr u32 STREAM_DWORDS = 4;

    // num_verts vertices; walk 1 also gets num_verts indices and, for
    // primitive type 7, a flag word per triangle.  Another walk above 3
    // ends the program.
    ZEL_Primitive(u16 num_verts, u8 prim_walk, u8 prim_type);
    ZEL_Primitive(const ZEL_Primitive&) = delete;
    ZEL_Primitive& operator=(const ZEL_Primitive&) = delete;
    ZEL_Primitive(ZEL_Primitive&&) = default;
    ZEL_Primitive& operator=(ZEL_Primitive&&) = default;
    ~ZEL_Primitive() = default;

    std::vector<ZEL_Vertex> vertices;
    std::vector<u32> indx_list;
    std::vector<u16> tri_values;
    SeVfCntl se_vf_cntl;
    u8 num_arrays = 0;
    struct {
        u32 base_addr = 0xFFFFFFFF;
    } vtx_aos;
    u32 aos_fmt_0[12] = {};
    u32 aos_fmt_1[12] = {};
    u32 vtx_fmt_0 = 0, vtx_fmt_1 = 0, tcl_out_fmt_0 = 0, tcl_out_fmt_1 = 0;
    u8 vte = 0;
    ProgStreamCntl streams[STREAMS];
    u32 last_stream = 0;
    u8 psc = 0;
    u8 state_index = 0;

  private:
    // What streams[s].data points into; a move takes the buffers along.
    std::vector<u32> stream_data_[STREAMS];
};

// The fixed vertex records of the fixed-format drawing operations.
struct VertexT1 {
    float x, y, z, w;
    u32 color0, color1;
    float s, t, r;
    VertexT1(float x_, float y_, float z_, float w_, u32 c0, u32 c1, float s_, float t_, float r_)
        : x(x_), y(y_), z(z_), w(w_), color0(c0), color1(c1), s(s_), t(t_), r(r_) {}
    void set(float x_, float y_, float z_, float w_, u32 c0, u32 c1, float s_, float t_, float r_) {
        *this = VertexT1(x_, y_, z_, w_, c0, c1, s_, t_, r_);
    }
};
struct TexCoord3 {
    float s, t, r;
};
// VertexT1 followed by N - 1 more texture coordinates.
template <int N>
struct VertexTn : VertexT1 {
    TexCoord3 more[N - 1];
    VertexTn(float x_, float y_, float z_, float w_, u32 c0, u32 c1, float s_, float t_, float r_,
             const TexCoord3 (&rest)[N - 1])
        : VertexT1(x_, y_, z_, w_, c0, c1, s_, t_, r_) {
        for (int i = 0; i < N - 1; ++i) more[i] = rest[i];
    }
};
using VertexT2 = VertexTn<2>;
using VertexT3 = VertexTn<3>;
using VertexT4 = VertexTn<4>;
using VertexT5 = VertexTn<5>;
using VertexT6 = VertexTn<6>;
static_assert(sizeof(VertexT1) == 9 * 4 && sizeof(VertexT2) == 12 * 4 && sizeof(VertexT3) == 15 * 4 &&
              sizeof(VertexT4) == 18 * 4 && sizeof(VertexT5) == 21 * 4 && sizeof(VertexT6) == 24 * 4);

// Colours are taken as red, green, blue, alpha and kept as blue, green, red, alpha.
struct VertexF1 {
    float x, y, z, w;
    float c0[4];
    float c1[4];
    float s, t;
    VertexF1(float x_, float y_, float z_, float w_, float r0, float g0, float b0, float a0, float r1, float g1,
             float b1, float a1, float s_, float t_)
        : x(x_), y(y_), z(z_), w(w_), c0{b0, g0, r0, a0}, c1{b1, g1, r1, a1}, s(s_), t(t_) {}
};
static_assert(sizeof(VertexF1) == 14 * 4);

// The module's integer helpers.
bool is_pow2(u32 n);
u32 log2_ceil(u32 n);
u32 log2_floor(u32 n);

// The register shadow: one word and one changed flag per register, indexed
// by register offset / 4, shared by every object for the whole program.
struct Reg3dShadow {
    u32 word;
    i32 changed;
};
constexpr u32 REG3D_SHADOW_SIZE = 0x4000 / 4;
Reg3dShadow& reg3d_shadow(u32 offset);
// The shadow word of no register that set_shadow_only_a keeps.
Reg3dShadow& reg3d_aux_shadow();
void primlib3d_reset_state();
// The vertex-array dump: undecided, with "mem.stm" closed.
void aos_dump_reset_state();

// Where a setter acts, by chip family (either of the Hesper and Ilmar flags).
enum class Family3d { all, not_on_hesper_ilmar, only_on_hesper_ilmar };
bool on_hesper_ilmar();

// A field and the value a setter puts into it, cut to the field's width.
// The field is one of the register rows (qrl_field::RE_CNTL_STIPPLE_ON); a
// run of registers of one layout has its fields named on its first
// register, and a setter puts them into the register of its unit.
struct Field3d {
    RegField field;
    u32 value;
};
struct Check3d {
    bool ok;
    const char* text;
};

constexpr int PRIMLIB3D_SLOTS = 527;
extern const char* const primlib3d_slot_names[PRIMLIB3D_SLOTS];

// The rows of the operations are read through these: PLB3D_MAP(M, (t, n)...)
// gives M(t, n) for each pair, separated by commas.
#define PLB3D_CAT(a, b) PLB3D_CAT_(a, b)
#define PLB3D_CAT_(a, b) a##b
#define PLB3D_COUNT(...) PLB3D_COUNT_(__VA_ARGS__ __VA_OPT__(, ) 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0)
#define PLB3D_COUNT_(a1, a2, a3, a4, a5, a6, a7, a8, a9, a10, n, ...) n
#define PLB3D_MAP(M, ...) PLB3D_CAT(PLB3D_MAP_, PLB3D_COUNT(__VA_ARGS__))(M, __VA_ARGS__)
#define PLB3D_MAP_0(M, ...)
#define PLB3D_MAP_1(M, p) M p
#define PLB3D_MAP_2(M, p, ...) M p, PLB3D_MAP_1(M, __VA_ARGS__)
#define PLB3D_MAP_3(M, p, ...) M p, PLB3D_MAP_2(M, __VA_ARGS__)
#define PLB3D_MAP_4(M, p, ...) M p, PLB3D_MAP_3(M, __VA_ARGS__)
#define PLB3D_MAP_5(M, p, ...) M p, PLB3D_MAP_4(M, __VA_ARGS__)
#define PLB3D_MAP_6(M, p, ...) M p, PLB3D_MAP_5(M, __VA_ARGS__)
#define PLB3D_MAP_7(M, p, ...) M p, PLB3D_MAP_6(M, __VA_ARGS__)
#define PLB3D_MAP_8(M, p, ...) M p, PLB3D_MAP_7(M, __VA_ARGS__)
#define PLB3D_MAP_9(M, p, ...) M p, PLB3D_MAP_8(M, __VA_ARGS__)
#define PLB3D_MAP_10(M, p, ...) M p, PLB3D_MAP_9(M, __VA_ARGS__)
#define PLB3D_PARAM(type, name) type name
#define PLB3D_TYPE(type, name) type
#define PLB3D_NAME(type, name) name

class Primlib_3d {
  public:
    virtual ~Primlib_3d() = default;

    // The 527 operations in slot order; those of later parts of the library
    // join here in their places.
#define PLB3D_SLOT(slot, body, facade, result, name, ...) \
    virtual result name(PLB3D_MAP(PLB3D_PARAM, __VA_ARGS__));
#define PLB3D_SLOT_VA(slot, body, facade, result, name, ...) \
    virtual result name(PLB3D_MAP(PLB3D_PARAM, __VA_ARGS__), ...);
#include "inc/primlib_3d_slots.inc"

    // The facade's selection (plb_3d.cpp): the current library chosen
    // (the standard one when none is yet, or the packet one when asked) and
    // its defaults written.
    static void init();
    static void init(bool use_packets);

    u32 tclVector94[4] = {};
    u32 tclVector102[4] = {};
    struct {
        u16 num_verts = 0;
        u8 walk = 3;
        u8 prim_type = 0;
        u8 flag = 0;
        bool begun = false;
    } openGLStaticData;
    bool initialized = false;
    bool vfCntlBit9Override = false;

  protected:
    Primlib_3d() = default;

    // The setter pattern: the initialised check, the range checks in order,
    // the family switch, the fields into the register's shadow, the whole
    // word written.  Returns false when the family rule leaves it undone.
    bool set_fields(u32 reg, std::initializer_list<Field3d> fields, Family3d family = Family3d::all,
                    std::initializer_list<Check3d> checks = {}, int line = __builtin_LINE());
    // The same without the write: the value waits for the next write of the register.
    bool set_fields_shadow_only(u32 reg, std::initializer_list<Field3d> fields,
                                std::initializer_list<Check3d> checks = {}, int line = __builtin_LINE());
    // The setter pattern for a register that takes one value whole.
    void set_word(u32 reg, u32 value, std::initializer_list<Check3d> checks = {}, int line = __builtin_LINE());
    void check_initialized(int line);
    // The shared steps of the transform-and-lighting setters: a blend-control
    // mode with its parameters in vector 93; the texture-processing field of
    // set cs, from the fields of sets 0-5 of one register (sets 6 and 7
    // write the register unchanged); one component of the kept vector 102;
    // a fixed vector of the TCL vector memory.
    void set_blend_control_mode(u32 mode, u8 select, float x, float y, int line = __builtin_LINE());
    void set_tex_proc_field(const RegField* fields, u8 cs, u32 value, int line);
    void set_hos_vector102(u32 component, float value, int line);
    void write_fixed_tcl_vector(u32 octword, float x, float y, float z, float w, int line);
    // An operation whose body comes later: "<name>: not built".
    [[noreturn]] static void not_built(int slot, int line = __builtin_LINE());
};

// The library object the facade's calls go to, as the facade selected it
// (plb_3d.cpp); null until one is selected.  The defaults' blend unit 0
// is set on it.
Primlib_3d* plb_3d_current();
void plb_3d_set_current(Primlib_3d* lib);
// No library object selected, as at load time.
void plb_3d_current_reset_state();
