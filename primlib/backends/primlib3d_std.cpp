// The standard 3D back end: vertex formats from a vertex description word,
// the direct draws through SE_PORT_DATA0, the array draw, the fixed-format
// wrappers and draw_primitive's walks 1 and 2 with the programmable streams.
// Walks 0 and 3 are in vertex_emission.cpp.
#include "primlib/backends/primlib3d_std.h"

#include "primlib/backends/backend3d.h"
#include "primlib/backends/std_writes.h"
#include "primlib/primlib.h"
#include "qrl/debug.h"
#include "qrl/engine.h"
#include "qrl/fifo.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"

using namespace qrl_3d;
using namespace qrl_field;

namespace std3d {

[[noreturn]] void fail(const char* text, int line) { QRL_assert_failed(text, "plb3dstd", line); }

// Only the shadow changes here; the chip sees nothing until write() sends the register, so several
// inserts can share one write.
void insert(RegField field, u32 value) { insert(field.reg, field, value); }

// Takes the register apart from the field, because the TCL output formats reuse the field
// positions of SE_VTX_FMT_0 and SE_VTX_FMT_1 in their own registers.
void insert(u32 reg, RegField field, u32 value) {
    Reg3dShadow& s = reg3d_shadow(reg);
    reg_field_insert(&s.word, &s.changed, field.shift, field.width, value);
}

// Sends the whole shadow word, so bits set by earlier calls go out again with the new ones. One
// FIFO slot is waited for per register write.
void write(u32 reg) {
    FIFO_waitforfifo(1);
    QRL_regw32(reg, reg3d_shadow(reg).word);
}

// Unlike insert(), this drops whatever the shadow held before. The changed mask is cleared last,
// since the chip then holds the full value.
void write_whole(u32 reg, u32 value) {
    Reg3dShadow& s = reg3d_shadow(reg);
    s.word = value;
    write(reg);
    s.changed = 0;
}

// Composes in the shadow alone; the caller must still write SE_VF_CNTL. Bits not named here, such
// as the colour order and the index size in bit 11, keep their earlier values.
void compose_vf_cntl(const Primlib_3d& lib, u32 count, u32 walk, u32 type) {
    insert(SE_VF_CNTL_NUM_VERTS, count);
    insert(SE_VF_CNTL_PRIM_WALK, walk);
    insert(SE_VF_CNTL_PRIM_TYPE, type);
    // With the override set, bit 9 stays as it is in the shadow instead of being derived from the
    // VAP registers.
    if (lib.vfCntlBit9Override) return;
    const bool tcl = SE_VAP_CNTL_TCL_ENABLE.get(reg3d_shadow(SE_VAP_CNTL).word) != 0;
    const bool status_bit8 = SE_VAP_CNTL_STATUS_BIT_8.get(reg3d_shadow(SE_VAP_CNTL_STATUS).word) != 0;
    insert(SE_VF_CNTL_BIT_9, tcl && !status_bit8 ? 1 : 0);
}

bool colour_order() { return SE_VF_CNTL_COLOR_ORDER.get(reg3d_shadow(SE_VF_CNTL).word) != 0; }

}  // namespace std3d

using namespace std3d;

namespace {

using backend3d::COPY_INPUT_FORMAT;
constexpr u8 UNUSED_STREAM = 0xFF;
// Sizes of the tally tables in check_stream_use, and the limits that keep stream and array numbers
// inside them.
constexpr u32 ARRAYS = 12, STREAMS = 16;
constexpr u32 TRIANGLES_WITH_VALUES = 7;
// Fills the high half of the last dword when 16-bit indices are odd in number: a last index of 5
// goes out as 0xDEAD0005.
constexpr u32 UNUSED_HALF_WORD = 0xDEAD0000;

u32 bit(u32 w, u32 b) { return w >> b & 1; }

// A colour of a description word: its packed, float and alpha bits.
struct ColourBits {
    u32 packed, floats, alpha;
};
// Colour 0 has its packed, float and alpha flags at bits 4, 2 and 3; colour 1 has them three bits
// higher.
constexpr ColourBits COLOUR_BITS[2] = {{4, 2, 3}, {7, 5, 6}};
// Texture sets 0-5: the s,t bit and the third-coordinate bit.
constexpr u32 TEX_ST_BITS[6] = {8, 9, 10, 11, 24, 30}, TEX_R_BITS[6] = {12, 13, 14, 15, 29, 31};

// The colour fields of SE_VTX_FMT_0 and the texture-set fields of
// SE_VTX_FMT_1 (the TCL output formats share the layouts).
constexpr RegField COLOUR_FIELDS[8] = {SE_VTX_FMT_0_COLOR_0, SE_VTX_FMT_0_COLOR_1, SE_VTX_FMT_0_COLOR_2,
                                 SE_VTX_FMT_0_COLOR_3, SE_VTX_FMT_0_COLOR_4, SE_VTX_FMT_0_COLOR_5,
                                 SE_VTX_FMT_0_COLOR_6, SE_VTX_FMT_0_COLOR_7};
constexpr RegField TEXTURE_SETS[6] = {SE_VTX_FMT_1_TEX_0_COUNT, SE_VTX_FMT_1_TEX_1_COUNT, SE_VTX_FMT_1_TEX_2_COUNT,
                                      SE_VTX_FMT_1_TEX_3_COUNT, SE_VTX_FMT_1_TEX_4_COUNT, SE_VTX_FMT_1_TEX_5_COUNT};
// The colours past the two a description word sets.
constexpr u32 DESCRIBED_COLOURS = 2;

PrimLib3D_std* g_instance = nullptr;

}  // namespace

namespace backend3d {

// Decodes the description word into the shadows and counts the dwords of a vertex on the way; the
// back ends send the registers. Example: 0x1193 has bits 0, 1, 4, 7, 8 and 12 set, so x and y give
// 2, w and z 2, two packed colours 2, s,t of set 0 another 2 and its third coordinate 1, in all 9
// dwords.
u32 input_format_fields(u32 d, u32 v, const char* module) {
    // x and y have no bit in the description word: they are in every vertex.
    u32 count = 2;
    insert(SE_VTX_FMT_0_POS_0_W, bit(d, 0));
    insert(SE_VTX_FMT_0_POS_0_Z, bit(d, 1));
    count += bit(d, 0) + bit(d, 1);
    for (u32 c = 0; c < 2; ++c) {
        const ColourBits& b = COLOUR_BITS[c];
        u32 field = 0;
        // Field values are 1 for packed, 2 for three floats and 3 for four, costing 1, 3 and 4
        // dwords. Packed wins when both bits are set, and the alpha bit counts only together with
        // the float bit.
        if (bit(d, b.packed)) field = 1, count += 1;
        else if (bit(d, b.floats)) field = bit(d, b.alpha) ? 3 : 2, count += bit(d, b.alpha) ? 4 : 3;
        insert(COLOUR_FIELDS[c], field);
    }
    // Cleared because an earlier format, for instance one from draw_primitive, may have left them
    // set, and the count would then not match the register.
    for (u32 c = DESCRIBED_COLOURS; c < 8; ++c) insert(COLOUR_FIELDS[c], 0);
    for (u32 t = 0; t < 6; ++t) {
        // Sets 2 or 0 outright, which also wipes the count of the previous format. This pass must
        // finish before the next one adds to the field.
        insert(TEXTURE_SETS[t], bit(d, TEX_ST_BITS[t]) ? 2 : 0);
        count += 2 * bit(d, TEX_ST_BITS[t]);
    }
    for (u32 t = 0; t < 6; ++t) {
        if (!bit(d, TEX_R_BITS[t])) continue;
        // Reads back the value just set and adds one: s,t with a third coordinate gives 3, a third
        // coordinate alone gives 1.
        insert(TEXTURE_SETS[t], TEXTURE_SETS[t].get(reg3d_shadow(SE_VTX_FMT_1).word) + 1);
        ++count;
    }
    // Normal, second position x/y, w and z, second normal.
    const struct {
        u32 from;
        RegField to;
        u32 dwords;
    } singles[] = {{16, SE_VTX_FMT_0_NORM_0, 3},
                   {17, SE_VTX_FMT_0_POS_1_XY, 2},
                   {18, SE_VTX_FMT_0_POS_1_W, 1},
                   {20, SE_VTX_FMT_0_NORM_1, 3},
                   {19, SE_VTX_FMT_0_POS_1_Z, 1}};
    // Each bit is inserted whether set or clear, so an attribute of the last format does not
    // linger; only set bits add their dwords.
    for (const auto& s : singles) {
        insert(s.to, bit(d, s.from));
        count += s.dwords * bit(d, s.from);
    }
    // Bits 21-23, one dword a weight. By the time the check runs, the fields above have already
    // been changed in the shadows.
    const u32 weights = d >> 21 & 7;
    expect(weights <= 4, "0", module);
    insert(SE_VTX_FMT_0_BLEND_WEIGHTS, weights);
    count += weights;
    // A description word has no bits for these, so they are turned off to keep the register in
    // step with the returned count.
    for (RegField f : {SE_VTX_FMT_0_PVMS, SE_VTX_FMT_0_PNT_SPRT_SZ, SE_VTX_FMT_0_DISC_FOG, SE_VTX_FMT_0_SHININESS_0,
                       SE_VTX_FMT_0_SHININESS_1})
        insert(f, 0);
    // Source bits of the VTE word are not in register order: bit 10 goes to bit 12 and bit 12 to
    // bit 11. The wrappers' word 3 sets bits 8 and 9 and clears the other three.
    const struct {
        u32 from;
        RegField to;
    } vte_bits[] = {{0, SE_VTE_CNTL_BIT_8},
                    {1, SE_VTE_CNTL_BIT_9},
                    {2, SE_VTE_CNTL_BIT_10},
                    {10, SE_VTE_CNTL_BIT_12},
                    {12, SE_VTE_CNTL_BIT_11}};
    for (const auto& b : vte_bits) insert(b.to, bit(v, b.from));
    return count;
}

// Fills the output format shadows either by copying the input format or from a description word of
// its own.
void output_format_fields(u32 o) {
    constexpr u32 OUT0 = SE_TCL_OUTPUT_VTX_FMT_0, OUT1 = SE_TCL_OUTPUT_VTX_FMT_1;
    // The copy reads the input format's shadows, so set_input_vertex_format must have run first. A
    // packed colour keeps its field value 1 here.
    if (o == COPY_INPUT_FORMAT) {
        const u32 f0 = reg3d_shadow(SE_VTX_FMT_0).word, f1 = reg3d_shadow(SE_VTX_FMT_1).word;
        for (RegField f : {SE_VTX_FMT_0_POS_0_Z, SE_VTX_FMT_0_POS_0_W}) insert(OUT0, f, f.get(f0));
        for (RegField f : COLOUR_FIELDS) insert(OUT0, f, f.get(f0));
        for (RegField f : TEXTURE_SETS) insert(OUT1, f, f.get(f1));
    } else {
        insert(OUT0, SE_VTX_FMT_0_POS_0_Z, bit(o, 1));
        insert(OUT0, SE_VTX_FMT_0_POS_0_W, bit(o, 0));
        for (u32 c = 0; c < 2; ++c) {
            const ColourBits& b = COLOUR_BITS[c];
            // A packed colour gets field value 3 in this branch, the same as floats with alpha;
            // floats without alpha get 2.
            const u32 field = bit(o, b.packed) ? 3 : bit(o, b.floats) ? 2 + bit(o, b.alpha) : 0;
            insert(OUT0, COLOUR_FIELDS[c], field);
        }
        for (u32 c = DESCRIBED_COLOURS; c < 8; ++c) insert(OUT0, COLOUR_FIELDS[c], 0);
        for (u32 t = 0; t < 6; ++t)
            insert(OUT1, TEXTURE_SETS[t], 2 * bit(o, TEX_ST_BITS[t]) + bit(o, TEX_R_BITS[t]));
    }
    // Applies to both branches: normals, weights, the second position and the other extras are not
    // carried to the output format, even when the input has them.
    for (RegField f : {SE_VTX_FMT_0_PVMS, SE_VTX_FMT_0_NORM_0, SE_VTX_FMT_0_PNT_SPRT_SZ, SE_VTX_FMT_0_DISC_FOG,
                       SE_VTX_FMT_0_SHININESS_0, SE_VTX_FMT_0_SHININESS_1, SE_VTX_FMT_0_BLEND_WEIGHTS,
                       SE_VTX_FMT_0_POS_1_XY, SE_VTX_FMT_0_POS_1_Z, SE_VTX_FMT_0_POS_1_W, SE_VTX_FMT_0_NORM_1})
        insert(OUT0, f, 0);
}

// 32-bit indices one a dword; 16-bit ones two a dword, low first, type 7 in
// groups of three with the next per-triangle value; an odd last one with
// the filler in the high half.
bool index_32() { return SE_VF_CNTL_BIT_11.get(reg3d_shadow(SE_VF_CNTL).word) != 0; }

// The index size comes from the SE_VF_CNTL shadow, not from the primitive. The index list must
// hold at least num_verts entries; a count of 0 gives an empty result.
std::vector<u32> index_dwords(const ZEL_Primitive& prim, const char* module) {
    const u32 n = prim.se_vf_cntl.num_verts;
    const u32* idx = prim.indx_list.data();
    std::vector<u32> out;
    if (index_32()) return std::vector<u32>(idx, idx + n);
    // Checked for the whole list before packing, since an index above 16 bits would be ORed into
    // its neighbour's half of the dword.
    for (u32 i = 0; i < n; ++i) expect(idx[i] < 0x10000, "prim.indx_list[i] < 0x10000", module);
    u32 i = 0;
    // Two dwords a triangle: indices 1, 2, 3 with value 9 become 0x00020001 and 0x00090003.
    // tri_values needs one entry for each full triangle.
    if (static_cast<u8>(prim.se_vf_cntl.prim_type) == TRIANGLES_WITH_VALUES)
        for (u32 e = 0; i + 3 <= n; i += 3, ++e) {
            out.push_back(idx[i] | idx[i + 1] << 16);
            out.push_back(idx[i + 2] | u32(prim.tri_values[e]) << 16);
        }
    // Takes the whole list for other types, and for type 7 the one or two indices left after the
    // last full triangle. Five indices give three dwords either way.
    for (; i + 2 <= n; i += 2) out.push_back(idx[i] | idx[i + 1] << 16);
    if (i < n) out.push_back(idx[i] | UNUSED_HALF_WORD);
    return out;
}

// Each used stream to its control register; the AOS ids should not fall.
void program_streams(Primlib_3d& lib, const ZEL_Primitive& prim) {
    u32 highest = 0;
    // last_stream is itself included, and the table size bounds the loop when it is too large.
    for (u32 j = 0; j <= prim.last_stream && j < STREAMS; ++j) {
        const ProgStreamCntl& e = prim.streams[j];
        if (static_cast<u8>(e.type) == UNUSED_STREAM) continue;
        // skip_dst packs two numbers, the skip in bits 0-3 and the destination vector in bits 4-8:
        // 0x123 means skip 3, vector 18.
        lib.set_prog_stream(j, static_cast<u8>(e.type), e.skip_dst & 0xF, e.skip_dst >> 4 & 0x1F, j == prim.last_stream,
                        e.flag0 != 0, e.flag1 != 0);
        // Only a warning, as the stream has been programmed already. Equal ids pass, and a falling
        // one leaves the maximum alone: ids 0, 2, 1, 2 warn once.
        if (e.aos_id < highest)
            Primlib::print("WARNING: Primlib3D_std::draw_indexed_primitive() AOS ID's for PSC are not ever-increasing\n");
        else
            highest = e.aos_id;
    }
}

// Every array and every stream must be used: an array's count is the number
// of used entries with its AOS id; a stream's the number of used entries
// that share its destination vector (0 when it is unused itself).
void check_stream_use(const ZEL_Primitive& prim, const char* module, const char* warning) {
    // Checks the table only and writes no register. Both tallies are filled first, then judged.
    u32 user_array_valid[ARRAYS] = {}, user_stream_valid[STREAMS] = {};
    const u32 last = prim.last_stream < STREAMS ? prim.last_stream : STREAMS - 1;
    auto used = [&](u32 j) { return static_cast<u8>(prim.streams[j].type) != UNUSED_STREAM; };
    auto destination = [&](u32 j) { return prim.streams[j].skip_dst >> 4 & 0x1F; };
    for (u32 j = 0; j <= last; ++j) {
        if (!used(j)) continue;
        // Ids of 12 and up have no tally and are passed over.
        if (prim.streams[j].aos_id < ARRAYS) ++user_array_valid[prim.streams[j].aos_id];
        // The inner loop also meets j itself, so a used stream counts at least 1. Streams 0 and 2
        // both bound for vector 5 count 2 each.
        for (u32 k = 0; k <= last; ++k)
            if (used(k) && destination(k) == destination(j)) ++user_stream_valid[j];
    }
    for (u32 i = 0; i < prim.num_arrays && i < ARRAYS; ++i) expect(user_array_valid[i] > 0, "user_array_valid[i] > 0", module);
    // Only an unused entry can still be at 0, so a gap anywhere up to the last stream fails here.
    for (u32 j = 0; j <= last; ++j) expect(user_stream_valid[j] > 0, "user_stream_valid[j] > 0", module);
    // Printed once per stream concerned, so two streams sharing a vector give the warning twice.
    for (u32 j = 0; j <= last; ++j)
        if (user_stream_valid[j] > 1)
            Primlib::print("%s", warning);
}

// All checks come before the first format call, so a failing argument is reported before any
// register has been touched.
void checked_formats(Primlib_3d& lib, const char* module, u32 format, u32 vte, u32 out_format,
                     std::initializer_list<const u32*> vertices, const float* width) {
    expect(lib.getInitialized(), "this->getInitialized()", module);
    static const char* const names[] = {"pV0", "pV1", "pV2"};
    u32 k = 0;
    for (const u32* v : vertices) expect(v != nullptr, names[k++], module);
    // The limit is 63.9375, the largest width whose sixteenfold still fits the 10-bit field of
    // SE_LINE_WIDTH. A NaN fails too, as both comparisons are false.
    if (width != nullptr)
        expect((*width > 0) && (*width <= ((float)0x3FF / 16.0)), "(width > 0) && (width <= ((float)0x3FF/16.0))",
               module);
    // Input before output, because COPY_INPUT_FORMAT reads what the first call leaves in the
    // shadows. Both are calls on the object, so each back end sends the formats in its own way.
    lib.set_input_vertex_format(format, vte);
    lib.set_output_vertex_format(format, out_format);
}

void explicit_formats(Primlib_3d& lib, const ZEL_Primitive& prim, const char* module, void (*write)(u32 reg)) {
    blend_weights(prim.vtx_fmt_0, module);
    // vtx_fmt_1 holds eight 3-bit component counts, set t at bits 3t to 3t+2; 5 to 7 fail before
    // anything is written.
    for (u32 t = 0; t < 8; ++t) {
        const u32 num_components = prim.vtx_fmt_1 >> (3 * t) & 7;
        expect(num_components < 5, "num_components < 5", module);
    }
    insert(SE_VTX_NUM_ARRAYS_NUM_ARRAYS, 1);
    write(SE_VTX_NUM_ARRAYS);
    // Each call returns the dwords its format word adds; the sum is the size of one vertex. Stride
    // and count are both set to it, as the vertices lie without gaps.
    const u32 dwords = lib.set_vertex_format(prim.vtx_fmt_0) + lib.set_vertex_format_1(prim.vtx_fmt_1);
    insert(SE_VTX_AOS_ATTR01_STRIDE_0, dwords);
    insert(SE_VTX_AOS_ATTR01_COUNT_0, dwords);
    write(SE_VTX_AOS_ATTR01);
    lib.set_output_vertex_format_0(prim.tcl_out_fmt_0);
    lib.set_output_vertex_format_1(prim.tcl_out_fmt_1);
    vte_bits(prim.vte, write);
}

void vte_bits(u8 vte, void (*write)(u32 reg)) {
    constexpr RegField VTE[5] = {SE_VTE_CNTL_BIT_8, SE_VTE_CNTL_BIT_9, SE_VTE_CNTL_BIT_10, SE_VTE_CNTL_BIT_11,
                                 SE_VTE_CNTL_BIT_12};
    // Here the bits map straight across, bit b to register bit 8 + b, unlike the scattered VTE
    // word of input_format_fields.
    for (u32 b = 0; b < 5; ++b) insert(VTE[b], bit(vte, b));
    write(SE_VTE_CNTL);
}

}  // namespace backend3d

PrimLib3D_std::PrimLib3D_std() {
    openGLStaticData.num_verts = 0;
    openGLStaticData.walk = 3;
    openGLStaticData.prim_type = 0;
    openGLStaticData.flag = 0;
    openGLStaticData.begun = false;
    // The drawing calls fail their first check until this is set.
    initialized = false;
}

PrimLib3D_std* PrimLib3D_std::instance() {
    if (g_instance == nullptr) g_instance = new PrimLib3D_std();
    return g_instance;
}

void primlib3d_std_reset_state() {
    // Assigns over the object instead of deleting it, so pointers already handed out by instance()
    // stay valid.
    if (g_instance != nullptr) *g_instance = PrimLib3D_std();
}

// ---------------------------------------------------------------------------
// Vertex formats
// ---------------------------------------------------------------------------

u32 PrimLib3D_std::set_input_vertex_format(u32 d, u32 v) {
    expect(this->getInitialized(), "this->getInitialized()");
    const u32 count = backend3d::input_format_fields(d, v, "plb3dstd");
    write(SE_VTX_FMT_0);
    write(SE_VTX_FMT_1);
    write(SE_VTE_CNTL);
    // Kept for draw_explicit and draw_vertices, which take the size of a vertex from here.
    vertex_dwords_ = count;
    return count;
}

// The first parameter is unused: for a copy, the input format is read from the shadows.
void PrimLib3D_std::set_output_vertex_format(u32, u32 o) {
    backend3d::output_format_fields(o);
    write(SE_TCL_OUTPUT_VTX_FMT_0);
    write(SE_TCL_OUTPUT_VTX_FMT_1);
}

// ---------------------------------------------------------------------------
// Direct draws
// ---------------------------------------------------------------------------

struct PrimLib3D_std::Draw {
    u32 vertices, type;
};

// Expects the formats to be set already. Each pointer must reach vertex_dwords_ readable dwords.
void PrimLib3D_std::draw_explicit(const Draw& d, const u32* const* vertices) {
    insert(SE_VTX_NUM_ARRAYS_NUM_ARRAYS, 1);
    write(SE_VTX_NUM_ARRAYS);
    compose_vf_cntl(*this, d.vertices, 3, d.type);
    // Goes out before the vertex data, which the chip takes according to this count, walk and
    // type.
    write(SE_VF_CNTL);
    for (u32 i = 0; i < d.vertices; ++i)
        for (u32 k = 0; k < vertex_dwords_; ++k) write_whole(SE_PORT_DATA0, vertices[i][k]);
}

// Rectangle (type 8) and triangle (type 4): three vertices.
void PrimLib3D_std::draw_three(u32 type, u32 format, u32 vte, const u32* pV0, const u32* pV1, const u32* pV2,
                               u32 out_format) {
    backend3d::checked_formats(*this, "plb3dstd", format, vte, out_format, {pV0, pV1, pV2});
    const u32* v[] = {pV0, pV1, pV2};
    draw_explicit({3, type}, v);
}

void PrimLib3D_std::draw_rect(u32 format, u32 vte, const u32* pV0, const u32* pV1, const u32* pV2, u32 out_format) {
    draw_three(8, format, vte, pV0, pV1, pV2, out_format);
}

void PrimLib3D_std::draw_triangle(u32 format, u32 vte, const u32* pV0, const u32* pV1, const u32* pV2,
                                  u32 out_format) {
    draw_three(4, format, vte, pV0, pV1, pV2, out_format);
}

void PrimLib3D_std::draw_line(u32 format, u32 vte, const u32* pV0, const u32* pV1, float width, u32 out_format) {
    backend3d::checked_formats(*this, "plb3dstd", format, vte, out_format, {pV0, pV1}, &width);
    // The width in sixteenths, cut off, not rounded: 1.5 becomes 24. The register's bits above the
    // width are set to 0.
    write_whole(SE_LINE_WIDTH, static_cast<u32>(width * 16));
    const u32* v[] = {pV0, pV1};
    draw_explicit({2, 2}, v);
}

void PrimLib3D_std::draw_point(u32 format, u32 vte, const u32* pV0, u32 out_format) {
    backend3d::checked_formats(*this, "plb3dstd", format, vte, out_format, {pV0});
    const u32* v[] = {pV0};
    draw_explicit({1, 1}, v);
}

void PrimLib3D_std::draw_vertices(u32 format, u32 vte, SeVfCntl vf_cntl, u32 address, u32 out_format) {
    expect(this->getInitialized(), "this->getInitialized()");
    set_input_vertex_format(format, vte);
    set_output_vertex_format(format, out_format);
    insert(SE_VTX_NUM_ARRAYS_NUM_ARRAYS, 1);
    write(SE_VTX_NUM_ARRAYS);
    write_whole(SE_VTX_AOS_ADDR0, address);
    // Stride and count are equal because the array holds nothing but whole vertices of this
    // format.
    insert(SE_VTX_AOS_ATTR01_STRIDE_0, vertex_dwords_);
    insert(SE_VTX_AOS_ATTR01_COUNT_0, vertex_dwords_);
    write(SE_VTX_AOS_ATTR01);
    compose_vf_cntl(*this, vf_cntl.num_verts, static_cast<u8>(vf_cntl.walk), static_cast<u8>(vf_cntl.prim_type));
    // Comes last, once formats, address and stride are on the chip.
    write(SE_VF_CNTL);
}

PLB3D_BACKEND_WRAPPERS(PrimLib3D_std)

// Only the packet back end sends these.
void PrimLib3D_std::send_packet_opcode37(u32, u32, u32) { QRL_assert_failed("0", "primLib3D_std", __LINE__); }
void PrimLib3D_std::send_packet_opcode32(u32, u32, u32) { QRL_assert_failed("0", "primLib3D_std", __LINE__); }

// ---------------------------------------------------------------------------
// draw_primitive
// ---------------------------------------------------------------------------

void PrimLib3D_std::draw_primitive(const ZEL_Primitive& prim) {
    expect(this->getInitialized(), "this->getInitialized()");
    switch (prim.se_vf_cntl.walk) {
        case 0: draw_immediate_primitive(prim); break;
        case 1: draw_indexed_primitive(prim); break;
        case 2: draw_vertex_list_primitive(prim); break;
        case 3: draw_explicit_primitive(prim); break;
        default: fail("0");
    }
}

void PrimLib3D_std::primitive_formats(const ZEL_Primitive& prim) {
    set_vertex_format(prim.vtx_fmt_0);
    set_vertex_format_1(prim.vtx_fmt_1);
    set_output_vertex_format_0(prim.tcl_out_fmt_0);
    set_output_vertex_format_1(prim.tcl_out_fmt_1);
}

void PrimLib3D_std::vte_bits(u8 vte) { backend3d::vte_bits(vte, write); }

// Sets or clears bit 10 to match the primitive, so the setting of an earlier draw does not carry
// over. The callers below ignore the result and write the shadow themselves.
u32 PrimLib3D_std::primitive_vf_cntl(const ZEL_Primitive& prim) {
    compose_vf_cntl(*this, prim.se_vf_cntl.num_verts, static_cast<u8>(prim.se_vf_cntl.walk),
                           static_cast<u8>(prim.se_vf_cntl.prim_type));
    insert(SE_VF_CNTL_PROG_STREAM_ENABLE, prim.psc != 0 ? 1 : 0);
    return reg3d_shadow(SE_VF_CNTL).word;
}

void PrimLib3D_std::draw_indexed_primitive(const ZEL_Primitive& prim) {
    expect(this->getInitialized(), "this->getInitialized()");
    draw_aos_primitive(prim);
    // Streams add to the formats in this walk; the formats and VTE bits are sent in either case.
    if (prim.psc) backend3d::program_streams(*this, prim);
    primitive_formats(prim);
    vte_bits(prim.vte);
    primitive_vf_cntl(prim);
    write(SE_VF_CNTL);
    // Must follow the SE_VF_CNTL write that announces the index count.
    send_indices(prim);
}

void PrimLib3D_std::send_indices(const ZEL_Primitive& prim) {
    // The list is built and checked in full before the first index is written, so a bad index
    // sends none.
    for (u32 d : backend3d::index_dwords(prim, "plb3dstd")) write_whole(SE_PORT_IDX0, d);
}

void PrimLib3D_std::draw_vertex_list_primitive(const ZEL_Primitive& prim) {
    expect(this->getInitialized(), "this->getInitialized()");
    draw_aos_primitive(prim);
    // With streams, this walk only checks the table; streams, formats and VTE bits stay as the
    // chip last got them, so they must have been set before.
    if (prim.psc) {
        backend3d::check_stream_use(prim, "plb3dstd",
                                    "WARNING: PrimLib3D_std::draw_vertex_list_primitive() Multiple datas assigned to "
                                    "programmable stream vector\n");
    } else {
        primitive_formats(prim);
        vte_bits(prim.vte);
    }
    primitive_vf_cntl(prim);
    // Nothing follows this write, as the vertices come from the arrays in order and need no
    // indices.
    write(SE_VF_CNTL);
}

