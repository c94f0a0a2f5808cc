// The immediate-mode vertex layer: vertex formats and their sizes, the
// arrays a primitive's attributes go into, the vertex-area allocator, the
// software transform, and the draw by packets in the ring or an indirect
// buffer, or by register writes.
#include "quibran/tests3d/immediate.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "primlib/plb_3d.h"
#include "primlib/pm4/korva4lib.h"
#include "primlib/primlib.h"
#include "qrl/debug.h"
#include "qrl/fifo.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"
#include "quibran/tests3d/matrixlib.h"

using namespace qrl_3d;

namespace {

// Gathers vertices in host memory between imm_begin and imm_end and turns them into one draw. The
// settings and current attributes live in g; imm_begin reserves chip memory and sizes g_host,
// imm_vertex stores a position with the attributes of the moment, and imm_end uploads the data and
// sends the draw. Capacity, input format and interleaving must stay as they are while a primitive
// is open, because imm_begin lays out the host arrays by them and the later steps read them again.
// build_draw works out the words to send once, so the packet and register senders share them.
constexpr const char* FILE_NAME = "utils";
constexpr u8 ARGB8888 = 8;
constexpr u8 TEX_UNITS = 6;

// The draw control's fields.
constexpr RegField DC_TYPE{0, 0, 4}, DC_WALK{0, 4, 2}, DC_COLOR_ORDER{0, 6, 1}, DC_TCL{0, 9, 1},
    DC_COUNT{0, 16, 16};
// Dwords per vertex of an array, as the attribute word holds it.
constexpr RegField ARRAY_DWORDS{0, 0, 7};
// The texture-coordinate mode of unit u in RE_CNTL.
constexpr u32 TEX_COORD_MODE_SHIFT = 16;

// Packets that start the draw.
constexpr u8 OP_LOAD_ARRAYS = 0x2F, OP_DRAW_LIST = 0x28, OP_DRAW_DATA = 0x29, OP_DRAW_INDEXED = 0x2A;

// The packet library's calls for one packet buffer.
struct PacketBuffer {
    // Member pointers let emit_packets be written once for the ring and both indirect buffers.
    void (Korva4Lib::*open0)(bool, u16);
    void (Korva4Lib::*open3)(u8);
    void (Korva4Lib::*push)(u32);
    void (Korva4Lib::*close)(bool);
    bool trace;
};
constexpr PacketBuffer RING{&Korva4Lib::open_type0_packet, &Korva4Lib::open_type3_packet, &Korva4Lib::push,
                            &Korva4Lib::close_packet, false};
constexpr PacketBuffer IB{&Korva4Lib::open_ib_type0_packet, &Korva4Lib::open_ib_type3_packet, &Korva4Lib::push_ib,
                          &Korva4Lib::close_ib_packet, true};
constexpr PacketBuffer IB2{&Korva4Lib::open_ib2_type0_packet, &Korva4Lib::open_ib2_type3_packet,
                           &Korva4Lib::push_ib2, &Korva4Lib::close_ib2_packet, true};

ImmState g;
// Owns the memory g.host and g.array_host point into; resizing it leaves those pointers stale
// until imm_begin sets them again.
std::vector<u32> g_host;
std::vector<u32> g_indices;
// Dwords per vertex of each attribute that has an array, in array order
// (also with the interleaved flag, whose one array carries them all).
std::vector<u32> g_attribute_dwords;

// A value too wide for its field is reported but still returned unchanged, so the caller carries
// on with it.
u32 checked(RegField f, u32 v, int line) {
    if (!f.fits(v)) QRL_width_check_failed(f.width, FILE_NAME, line);
    return v;
}

// Sets the library up on first use, so a caller need not have chosen the packet path through
// imm_set_emit_path first.
Korva4Lib& packets() {
    Korva4Lib* k = Korva4Lib::instance();
    if (!k->is_initialized()) k->init(false);
    return *k;
}

// The width must stay below 32, as a shift by the full word size is undefined.
u32 bits(u32 word, u32 shift, u32 width) { return word >> shift & ((1u << width) - 1); }

// The input format's attributes.
struct Layout {
    bool z, w, normal;
    u32 blend_weights;
    u32 color[2];  // dwords of colours 0 and 1: 0, 1, 3 or 4
    u32 tex[TEX_UNITS];
};
// Indexed by a colour's two-bit format code: absent, four bytes packed in one dword, three floats,
// four floats.
constexpr u32 COLOR_DWORDS[4] = {0, 1, 3, 4};

Layout layout_of(const ImmFormatPair& f) {
    Layout l{};
    l.z = bits(f.fmt0, 0, 1) != 0;
    l.w = bits(f.fmt0, 1, 1) != 0;
    l.blend_weights = bits(f.fmt0, 2, 3);
    l.normal = bits(f.fmt0, 6, 1) != 0;
    for (u32 c = 0; c < 2; ++c) l.color[c] = COLOR_DWORDS[bits(f.fmt0, 11 + 2 * c, 2)];
    for (u32 u = 0; u < TEX_UNITS; ++u) l.tex[u] = bits(f.fmt1, 3 * u, 3);
    return l;
}

u32 tex_dwords(const Layout& l) {
    u32 n = 0;
    for (u32 t : l.tex) n += t;
    return n;
}

// The arrays of the attributes present: x, y, z, w, blend weights, normal,
// colour 0, colour 1, texture coordinates.
std::vector<u32> attribute_dwords(const Layout& l) {
    // x and y have no format bit and get an array each. The order must match vertex_words, since
    // imm_vertex cuts that word list up by these sizes. With z and a packed colour 0 the result is
    // 1, 1, 1, 1; the texture coordinates of the six units share one array.
    std::vector<u32> a{1, 1};
    for (u32 n : {l.z ? 1u : 0u, l.w ? 1u : 0u, l.blend_weights, l.normal ? 3u : 0u, l.color[0], l.color[1],
                  tex_dwords(l)})
        if (n != 0) a.push_back(n);
    return a;
}

// g.host must already point at the new buffer, because the array pointers are derived from it.
void set_up_arrays(u32 vertex_dwords) {
    g_attribute_dwords = attribute_dwords(layout_of(g.input));
    const u32 capacity = static_cast<u32>(std::max(g.vertex_capacity, 0));
    std::fill(std::begin(g.array_dwords), std::end(g.array_dwords), 0u);
    std::fill(std::begin(g.array_host), std::end(g.array_host), nullptr);
    if (g.interleaved) {
        g.num_arrays = 1;
        g.array_dwords[0] = vertex_dwords;
        g.array_host[0] = g.host;
        return;
    }
    g.num_arrays = static_cast<u32>(g_attribute_dwords.size());
    // Arrays lie one after another, each with room for the full capacity. With capacity 128 and
    // sizes 1, 1, 3 they start at dwords 0, 128 and 256.
    u32 offset = 0;
    for (u32 i = 0; i < g.num_arrays; ++i) {
        g.array_dwords[i] = g_attribute_dwords[i];
        g.array_host[i] = g.host + offset;
        offset += g.array_dwords[i] * capacity;
    }
}

u32 float_word(float v) { return std::bit_cast<u32>(v); }

// Truncates rather than rounds, so 0.5 gives 127. Values outside 0 to 1 wrap through the mask
// instead of clamping: 2.0 gives 510, which leaves 254.
u32 color_byte(float v) { return static_cast<u32>(static_cast<i32>(v * 255.0f)) & 0xFF; }

// A vertex's words in array order.
std::vector<u32> vertex_words(const float p[4]) {
    const Layout l = layout_of(g.input);
    std::vector<u32> w{float_word(p[0]), float_word(p[1])};
    if (l.z) w.push_back(float_word(p[2]));
    if (l.w) w.push_back(float_word(p[3]));
    // The format can ask for up to seven weights while the state holds four; the rest go out as
    // zero.
    for (u32 i = 0; i < l.blend_weights; ++i) w.push_back(float_word(i < 4 ? g.blend_weights[i] : 0.0f));
    if (l.normal)
        for (float n : g.normal) w.push_back(float_word(n));
    for (u32 c = 0; c < 2; ++c) {
        const float* rgba = g.color[c];
        // Red lands in the lowest byte: (1, 0.5, 0, 1) packs to 0xFF007FFF.
        if (l.color[c] == 1)
            w.push_back(color_byte(rgba[0]) | color_byte(rgba[1]) << 8 | color_byte(rgba[2]) << 16 |
                        color_byte(rgba[3]) << 24);
        else
            for (u32 i = 0; i < l.color[c]; ++i) w.push_back(float_word(rgba[i]));
    }
    for (u32 u = 0; u < TEX_UNITS; ++u)
        for (u32 i = 0; i < l.tex[u]; ++i) w.push_back(float_word(i < 4 ? g.tex[u][i] : 0.0f));
    return w;
}

// The draw's register writes.
void write(u32 reg, u32 value) { QRL_regw32(reg, value); }

// Swaps in a fresh state after freeing the storage, so no pointer in g outlives its buffer. No
// register is touched.
void reset() {
    g_host.clear();
    g_host.shrink_to_fit();
    g_indices.clear();
    g_indices.shrink_to_fit();
    g_attribute_dwords.clear();
    g = ImmState{};
}

// What the draw sends: the arrays' attribute words and addresses, and the
// index pairs.
struct Draw {
    u32 attr[(IMM_MAX_ARRAYS + 1) / 2] = {};
    u32 address[IMM_MAX_ARRAYS] = {};
    std::vector<u32> index_pairs;
    u32 data_dwords = 0;
};

Draw build_draw() {
    Draw d;
    const u32 capacity = static_cast<u32>(std::max(g.vertex_capacity, 0));
    u32 address = g.alloc_current;
    for (u32 i = 0; i < g.num_arrays; ++i) {
        const u32 n = checked(ARRAY_DWORDS, g.array_dwords[i], __LINE__);
        const u32 shift = i % 2 == 0 ? 0 : 16;
        // Two arrays share an attribute word, the even one in the low half, and the size goes into
        // both bytes of its half. Sizes 3 and 1 give 0x01010303.
        d.attr[i / 2] |= n << shift | n << (shift + 8);
        d.address[i] = address;
        // Steps by the full capacity in bytes, matching the host layout of set_up_arrays that
        // upload copies.
        address += n * capacity * 4;
    }
    // Two 16-bit indices go in a dword, the first in the low half, so an index must stay below
    // 65536. An odd count rounds up: three vertices make two pairs, the last reading entry 3,
    // which imm_set_indices provides by rounding its storage up to even.
    if (g.walk == IMM_WALK_INDEXED)
        for (i32 k = 0; k < (g.vertex_count + 1) / 2; ++k)
            d.index_pairs.push_back(g.indices[2 * k] | g.indices[2 * k + 1] << 16);
    d.data_dwords = static_cast<u32>(g.vertex_count) * imm_vertex_dwords();
    return d;
}

void emit_packets(const PacketBuffer& b, const Draw& d) {
    Korva4Lib& k = packets();
    const auto push = [&](u32 w) { (k.*b.push)(w); };
    (k.*b.open0)(false, static_cast<u16>(SE_VTX_FMT_0 / 4));
    push(g.input.fmt0);
    push(g.input.fmt1);
    (k.*b.close)(b.trace);
    // The data walk carries its vertices in the draw packet itself and needs no array addresses.
    if (g.walk == IMM_WALK_INDEXED || g.walk == IMM_WALK_LIST) {
        (k.*b.open3)(OP_LOAD_ARRAYS);
        push(g.num_arrays);
        // An attribute word precedes the addresses of the pair it describes. Three arrays go out
        // as word, address, address, word, address.
        for (u32 i = 0; i < g.num_arrays; ++i) {
            if (i % 2 == 0) push(d.attr[i / 2]);
            push(d.address[i]);
        }
        (k.*b.close)(b.trace);
    }
    if (g.walk == IMM_WALK_INDEXED) {
        (k.*b.open3)(OP_DRAW_INDEXED);
        push(0);
        push(g.draw_control);
        for (u32 pair : d.index_pairs) push(pair);
    } else if (g.walk == IMM_WALK_LIST) {
        (k.*b.open3)(OP_DRAW_LIST);
        push(0);
        push(g.draw_control);
    } else {
        (k.*b.open3)(OP_DRAW_DATA);
        push(0);
        push(g.draw_control);
        for (u32 i = 0; i < d.data_dwords; ++i) push(g.host[i]);
    }
    (k.*b.close)(b.trace);
}

void emit_registers(const Draw& d) {
    write(SE_VTX_FMT_0, g.input.fmt0);
    write(SE_VTX_FMT_1, g.input.fmt1);
    if (g.walk == IMM_WALK_INDEXED || g.walk == IMM_WALK_LIST) {
        write(SE_VTX_NUM_ARRAYS, g.num_arrays);
        // The registers follow the same order as the packet, attribute word then two addresses, so
        // one running offset serves both kinds.
        u32 reg = SE_VTX_AOS_ATTR01;
        for (u32 i = 0; i < g.num_arrays; ++i) {
            if (i % 2 == 0) {
                write(reg, d.attr[i / 2]);
                reg += 4;
            }
            write(reg, d.address[i]);
            reg += 4;
        }
    }
    if (g.walk == 0) return;
    // The control word goes first, then the indices or vertex data are fed through a single port
    // register by repeated writes.
    write(SE_VF_CNTL, g.draw_control);
    if (g.walk == IMM_WALK_INDEXED)
        for (u32 pair : d.index_pairs) write(SE_PORT_IDX0, pair);
    else if (g.walk == IMM_WALK_DATA)
        for (u32 i = 0; i < d.data_dwords; ++i) write(SE_PORT_DATA0, g.host[i]);
}

void upload() {
    const u32 capacity = static_cast<u32>(std::max(g.vertex_capacity, 0));
    // Interleaved vertices are contiguous, so the ones given suffice. Separate arrays are spread
    // over the whole capacity, and a shorter copy would cut off the later ones.
    const u32 dwords = g.interleaved ? imm_vertex_dwords() * static_cast<u32>(g.vertex_count)
                                     : imm_vertex_dwords() * capacity;
    if (dwords == 0) return;
    Primlib::write_block(g.alloc_current, dwords, 0u, 0u, dwords, 1, ARGB8888, g.host, dwords, 1);
}

}  // namespace

const ImmState& imm_state() { return g; }

void imm_set_transform_mode(u8 mode) {
    g.transform_mode = mode;
    set_unused_flag(0);
    set_tcl_enable(mode == IMM_XFORM_TCL ? 1 : 0);
}
u8 imm_get_transform_mode() { return g.transform_mode; }

void imm_set_vertex_format(const ImmFormatPair* pair) { g.input = *pair; }
// Hands out the live state, so a change through the pointer takes effect without a call to the
// setter.
ImmFormatPair* imm_get_vertex_format() { return &g.input; }

void imm_set_output_format(const ImmFormatPair* pair) {
    g.output = *pair;
    // The packet form uses the ring even when an indirect buffer is selected for draws.
    if (g.emit_path == IMM_EMIT_PACKETS) {
        Korva4Lib& k = packets();
        k.open_type0_packet(false, static_cast<u16>(SE_TCL_OUTPUT_VTX_FMT_0 / 4));
        k.push(g.output.fmt0);
        k.push(g.output.fmt1);
        k.close_packet(false);
    } else {
        write(SE_TCL_OUTPUT_VTX_FMT_0, g.output.fmt0);
        write(SE_TCL_OUTPUT_VTX_FMT_1, g.output.fmt1);
    }
}
ImmFormatPair* imm_get_output_format() { return &g.output; }

void imm_set_emit_path(u8 path) {
    g.emit_path = path;
    if (path == IMM_EMIT_PACKETS) packets();
}
u8 imm_get_emit_path() { return g.emit_path; }

void imm_set_packet_buffer(u8 which) { g.packet_buffer = FIFO_cfgptr->indirect_memsize != 0 ? which : 0; }
u8 imm_get_packet_buffer() { return g.packet_buffer; }

void imm_set_vertex_capacity(i32 n) { g.vertex_capacity = n; }
i32 imm_get_vertex_capacity() { return g.vertex_capacity; }
void imm_set_interleaved(bool on) { g.interleaved = on; }

void imm_blend_weights(float w0, float w1, float w2, float w3) {
    g.blend_weights[0] = w0;
    g.blend_weights[1] = w1;
    g.blend_weights[2] = w2;
    g.blend_weights[3] = w3;
}

void imm_normal(float x, float y, float z) {
    g.normal[0] = x;
    g.normal[1] = y;
    g.normal[2] = z;
}

void imm_color(u8 which, float r, float g_, float b, float a) {
    float* c = g.color[which == 0 ? 0 : 1];
    c[0] = r;
    c[1] = g_;
    c[2] = b;
    c[3] = a;
}

// A unit past the six the format can describe has nowhere to go.
void imm_tex_coord(u8 unit, float s, float t, float r, float q) {
    if (unit >= TEX_UNITS) return;
    float* c = g.tex[unit];
    // The order matters when the format sends fewer than four coordinates, as vertex_words takes
    // them from the front: with three, mode 0 sends s, t, q and mode 1 sends s, t, r.
    switch (g.tex_mode[unit]) {
    case 0:
        c[0] = s, c[1] = t, c[2] = q, c[3] = r;
        break;
    case 1:
        c[0] = s, c[1] = t, c[2] = r, c[3] = q;
        break;
    default:
        c[0] = s, c[1] = r, c[2] = 0, c[3] = 0;
        break;
    }
}

void imm_tex_coord_mode(u8 unit, u8 mode) {
    if (unit >= TEX_UNITS) return;
    const RegField field{RE_CNTL, static_cast<u8>(TEX_COORD_MODE_SHIFT + 2 * unit), 2};
    // The stored mode affects later imm_tex_coord calls; coordinates already stored are not
    // reordered.
    g.tex_mode[unit] = static_cast<u8>(checked(field, mode, __LINE__));
    // Read, change and write back, so the other units' modes survive. Unit 3 uses bits 22 and 23.
    QRL_regw32(RE_CNTL, field.put(QRL_regr32(RE_CNTL), mode));
}

u32 imm_vertex_dwords() {
    const u32 f0 = g.input.fmt0, f1 = g.input.fmt1;
    // The leading 2 is x and y. With z, a normal and a packed colour 0, fmt0 is 0x841 and gives 2
    // + 1 + 3 + 1 = 7; two coordinates for unit 0 make it 9.
    u32 n = 2 + bits(f0, 0, 1) + bits(f0, 1, 1) + bits(f0, 2, 3) + bits(f0, 5, 1) + 3 * bits(f0, 6, 1);
    for (u32 b = 7; b <= 10; ++b) n += bits(f0, b, 1);
    for (u32 c = 0; c < 8; ++c) n += COLOR_DWORDS[bits(f0, 11 + 2 * c, 2)];
    n += 2 * bits(f0, 28, 1) + bits(f0, 29, 1) + bits(f0, 30, 1) + 3 * bits(f0, 31, 1);
    for (u32 u = 0; u < TEX_UNITS; ++u) n += bits(f1, 3 * u, 3);
    return n;
}

u32 imm_alloc_vertex_buffer(u32 vertBufSizeBytes) {
    const FIFO_CFG& f = *FIFO_cfgptr;
    QRL_assert(f.vertex_memsize > vertBufSizeBytes, "FIFO_cfgptr->vertex_memsize > vertBufSizeBytes", FILE_NAME,
               __LINE__);
    const u32 start = f.pm4buf_gaddress + f.vertex_offset;
    if (g.alloc_current == IMM_UNSET || g.alloc_end == IMM_UNSET) {
        g.alloc_current = g.alloc_end = start;
    } else if (u64{g.alloc_end} + vertBufSizeBytes > u64{start} + f.vertex_memsize) {
        // Earlier draws may still be reading the area, so the engine must finish before their
        // vertices are overwritten.
        FIFO_waitforidle();
        g.alloc_current = start;
    } else {
        g.alloc_current = g.alloc_end;
    }
    g.alloc_end = g.alloc_current + vertBufSizeBytes;
    return g.alloc_current;
}

void imm_begin(u8 type, u8 walk) {
    QRL_assert(!g.betweenBeginEnd, "!betweenBeginEnd", FILE_NAME, __LINE__);
    const u32 vertex_dwords = imm_vertex_dwords();
    const u32 size = vertex_dwords * static_cast<u32>(std::max(g.vertex_capacity, 0));
    if (walk != IMM_WALK_DATA) imm_alloc_vertex_buffer(4 * size);
    // Zeroed, so places for vertices that are not given upload as zeros.
    g_host.assign(size, 0);
    g.host = g_host.data();
    set_up_arrays(vertex_dwords);
    g.walk = walk;
    // The vertex count is unknown here and is added in imm_end. Type 4, walk 2 and TCL on give
    // 0x264; three vertices later make it 0x00030264.
    g.draw_control = DC_TYPE.put(0, checked(DC_TYPE, type, __LINE__));
    g.draw_control = DC_WALK.put(g.draw_control, checked(DC_WALK, walk, __LINE__));
    g.draw_control = DC_COLOR_ORDER.put(g.draw_control, 1);
    g.draw_control = DC_TCL.put(g.draw_control, g.transform_mode == IMM_XFORM_TCL ? 1 : 0);
    g.vertex_count = 0;
    g.betweenBeginEnd = true;
}

void imm_vertex(float x, float y, float z, float w) {
    QRL_assert(g.betweenBeginEnd, "betweenBeginEnd", FILE_NAME, __LINE__);
    QRL_assert(g.vertex_count < g.vertex_capacity, "vertexCount < vertex_capacity", FILE_NAME, __LINE__);
    float p[4] = {x, y, z, w};
    if (g.transform_mode == IMM_XFORM_SOFTWARE) {
        float mvp[16];
        // Fetched for each vertex, so a matrix change inside an open primitive applies to the
        // vertices after it.
        get_mvp_matrix(mvp);
        mat_transform(mvp, p, p);
        // x, y and z are divided by the transformed w, while w itself is stored undivided. Without
        // w in the format no division takes place.
        if (layout_of(g.input).w)
            for (int i = 0; i < 3; ++i) p[i] /= p[3];
    }
    const std::vector<u32> words = vertex_words(p);
    const u32 count = static_cast<u32>(g.vertex_count);
    // The data walk streams whole vertices, so they are stored one after another even when
    // interleaving is off.
    if (g.interleaved || g.walk == IMM_WALK_DATA) {
        std::copy(words.begin(), words.end(), g.host + count * imm_vertex_dwords());
    } else {
        auto from = words.begin();
        for (u32 i = 0; i < g.num_arrays; ++i) {
            std::copy(from, from + g.array_dwords[i], g.array_host[i] + count * g.array_dwords[i]);
            from += g.array_dwords[i];
        }
    }
    ++g.vertex_count;
}

void imm_set_indices(const u32* list) {
    // The list must hold capacity entries, not just as many as there are vertices, because that
    // many are read.
    const u32 capacity = static_cast<u32>(std::max(g.vertex_capacity, 0));
    if (g.indices == nullptr) {
        g_indices.assign((capacity + 1) / 2 * 2, 0);
        g.indices = g_indices.data();
    }
    std::fill(g_indices.begin(), g_indices.end(), 0u);
    for (u32 i = 0; i < capacity; ++i) g.indices[i] = list != nullptr ? list[i] : i;
}

void imm_end() {
    QRL_assert(g.betweenBeginEnd, "betweenBeginEnd", FILE_NAME, __LINE__);
    // The upload comes before the draw that reads it; the host copy is kept until after
    // imm_emit_draw, since the data walk sends from it.
    if (g.walk != IMM_WALK_DATA) upload();
    g.draw_control = DC_COUNT.put(g.draw_control, checked(DC_COUNT, static_cast<u32>(g.vertex_count), __LINE__));
    if (g.walk == IMM_WALK_INDEXED && g.indices == nullptr) imm_set_indices(nullptr);
    imm_emit_draw();
    g_host.clear();
    g.host = nullptr;
    std::fill(std::begin(g.array_host), std::end(g.array_host), nullptr);
    g_indices.clear();
    g.indices = nullptr;
    g.draw_control = 0;
    g.vertex_count = 0;
    g.betweenBeginEnd = false;
}

void imm_emit_draw() {
    const Draw d = build_draw();
    // Loaded in every transform mode and before the draw is started, so the draw uses the stacks
    // as they stand now.
    load_tcl_matrices();
    if (g.emit_path != IMM_EMIT_PACKETS) {
        emit_registers(d);
        return;
    }
    const PacketBuffer& b = g.packet_buffer == IMM_BUFFER_IB ? IB : g.packet_buffer == IMM_BUFFER_IB2 ? IB2 : RING;
    emit_packets(b, d);
}

void immediate_reset_state() { reset(); }
