// Vertex arrays: the field setters of the array registers, and the
// array-of-structures upload that turns a primitive's vertices into the data
// of its arrays (by their format words, or by the programmable streams),
// programs the array registers, dumps the data to "mem.stm" when TclDump is
// set, and copies it to card memory as one row.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>

#include "primlib/primlib.h"
#include "primlib3d/vertex_layout.h"
#include "inc/primlib_3d.h"
#include "primlib3d/shadow_write.h"
#include "qrl/debug.h"
#include "qrl/engine.h"
#include "qrl/regmap.h"
#include "shell/strutil.h"

using namespace qrl_field;

namespace {

constexpr u32 REGISTER_ARRAYS = 12;  // arrays with registers; later ones get data only
constexpr u32 NO_ARRAY_ADDRESS = 0xFFFFFFFF;
// Marker value written into the dwords a stream skips, so that the gaps have defined contents
// instead of leftover heap data.
constexpr u32 FILLER = 0xDEADBEEF;
constexpr u8 ARGB8888 = 8;

// The array registers of arrays 0-11: a count-and-stride register per pair.
constexpr u32 AOS_ATTR[REGISTER_ARRAYS / 2] = {qrl_3d::SE_VTX_AOS_ATTR01, qrl_3d::SE_VTX_AOS_ATTR23,
                                               qrl_3d::SE_VTX_AOS_ATTR45, qrl_3d::SE_VTX_AOS_ATTR67,
                                               qrl_3d::SE_VTX_AOS_ATTR89, qrl_3d::SE_VTX_AOS_ATTR1011};
constexpr u32 AOS_ADDR[REGISTER_ARRAYS] = {
    qrl_3d::SE_VTX_AOS_ADDR0, qrl_3d::SE_VTX_AOS_ADDR1, qrl_3d::SE_VTX_AOS_ADDR2,  qrl_3d::SE_VTX_AOS_ADDR3,
    qrl_3d::SE_VTX_AOS_ADDR4, qrl_3d::SE_VTX_AOS_ADDR5, qrl_3d::SE_VTX_AOS_ADDR6,  qrl_3d::SE_VTX_AOS_ADDR7,
    qrl_3d::SE_VTX_AOS_ADDR8, qrl_3d::SE_VTX_AOS_ADDR9, qrl_3d::SE_VTX_AOS_ADDR10, qrl_3d::SE_VTX_AOS_ADDR11};
// Count and stride of the even array of a pair, then of the odd one; every
// count-and-stride register has SE_VTX_AOS_ATTR01's layout, and every
// address register SE_VTX_AOS_ADDR0's.
struct ArrayFields {
    RegField count, stride;
};
// Indexed by array number mod 2, while the register itself comes from array number / 2: array 5 is
// the odd half of AOS_ATTR[2].
constexpr ArrayFields ARRAY_HALF[2] = {{SE_VTX_AOS_ATTR01_COUNT_0, SE_VTX_AOS_ATTR01_STRIDE_0},
                                       {SE_VTX_AOS_ATTR01_COUNT_1, SE_VTX_AOS_ATTR01_STRIDE_1}};

// The layout code reads a vertex by word index, not by member name, so the positions in vw must
// follow the structure. A member added or resized ahead of one of these five stops the build here
// instead of sending wrong words.
static_assert(offsetof(ZEL_Vertex, PVMS) == 4 * vw::PVMS && offsetof(ZEL_Vertex, color) == 4 * vw::COLOUR &&
              offsetof(ZEL_Vertex, tex) == 4 * vw::TEX && offsetof(ZEL_Vertex, x2) == 4 * vw::POS2 &&
              offsetof(ZEL_Vertex, nx2) == 4 * vw::NORMAL2);

[[noreturn]] void fail(const char* text, int line) { QRL_assert_failed(text, "plb3d", line); }

using Sink = VertexSink;

// One vertex of array `i` by its two format words.
void format_rule(const ZEL_Vertex& v, u32 i, u32 f0, u32 f1, bool colour_order, Sink& s) {
    // Only array 0 carries x and y; the other arrays hold just what their format words name.
    hardware_vertex_layout(v, i == 0, f0, f1, colour_order, s);
}

// Dwords an element of a stream's data type takes.
u32 stream_words(i8 type) {
    // The result is both the dwords copied per vertex and the step through the stream's data. An
    // unlisted type gives 0, so such a stream adds no data, though its filler dwords still follow.
    switch (type) {
        case 0:
        case 4:
        case 5:
        case 6:
        case 8:
        case 9: return 1;
        case 1:
        case 7: return 2;
        case 2: return 3;
        case 3: return 4;
        default: return 0;
    }
}

// Vertex j of array `i` from the streams that belong to it, each followed
// by its skip count of filler dwords.
void stream_rule(const ZEL_Primitive& prim, u32 i, u32 j, Sink& s) {
    // The index of the last stream, not a count: 0 still visits stream 0, and the mask limits the
    // walk to streams 0-15.
    const u32 last = prim.last_stream & 0xF;
    for (u32 l = 0; l <= last; ++l) {
        const ProgStreamCntl& e = prim.streams[l];
        // Streams of one array need not be adjacent; they are emitted in ascending stream number.
        if (e.aos_id != i) continue;
        const u32 n = stream_words(e.type);
        // Stream data is tightly packed, so with 3 dwords an element vertex 4 starts at dword 12.
        // In a counting pass the sink has no buffer, and the stream's data is not read at all.
        for (u32 k = 0; k < n; ++k) s.put(s.out ? e.data[n * j + k] : 0);
        for (u32 k = 0; k < (e.skip_dst & 0xF); ++k) s.put(FILLER);
    }
}

void vertex_of_array(const ZEL_Primitive& prim, u32 i, u32 j, bool colour_order, Sink& s) {
    // The format words are indexed only on the second path, which is why the upload limits the
    // array count just when psc is clear.
    if (prim.psc) stream_rule(prim, i, j, s);
    else format_rule(prim.vertices[j], i, prim.aos_fmt_0[i], prim.aos_fmt_1[i], colour_order, s);
}

// The dump of the uploads: decided at the first upload from TclDump.
enum class DumpSwitch { undecided, off, on };
struct AosDump {
    DumpSwitch state = DumpSwitch::undecided;
    FILE* file = nullptr;
};
AosDump g_dump;

constexpr const char* DUMP_FILE = "mem.stm";

// The off state is kept, so after a failed open or write later uploads don't try again until
// aos_dump_reset_state runs.
void stop_dump() {
    if (g_dump.file) std::fclose(g_dump.file);
    g_dump.file = nullptr;
    g_dump.state = DumpSwitch::off;
}

// One record: the base, the dword count and the dwords, one per line.
void dump(u32 base, const u32* data, u32 count) {
    // Only the presence of the variable counts, not its value. The answer is kept, so changing the
    // environment later has no effect before a reset.
    if (g_dump.state == DumpSwitch::undecided)
        g_dump.state = std::getenv("TclDump") != nullptr ? DumpSwitch::on : DumpSwitch::off;
    if (g_dump.state != DumpSwitch::on) return;
    // The file is opened with the first record and stays open, so later uploads append their
    // records to it.
    if (g_dump.file == nullptr) {
        g_dump.file = shell_open_file(DUMP_FILE, "w");
        if (g_dump.file == nullptr) {
            Primlib::print("Cannot not open file = '%s' for write\n", DUMP_FILE);
            stop_dump();
            return;
        }
    }
    bool ok = std::fprintf(g_dump.file, "abase\n%08x\ncount\n%08x\nddata\n", base, count) > 0;
    for (u32 k = 0; k < count && ok; ++k) ok = std::fprintf(g_dump.file, "%08x\n", data[k]) > 0;
    // Flushing after each record hands it to the system at once, and also brings out write errors
    // that buffering had hidden from fprintf.
    if (!ok || std::fflush(g_dump.file) != 0) {
        Primlib::print("Cannot not write file = '%s'\n", DUMP_FILE);
        stop_dump();
    }
}

}  // namespace

void aos_dump_reset_state() {
    // Closing comes first, as the assignment below overwrites the only pointer to the file. The
    // next upload then looks at TclDump again.
    if (g_dump.file) std::fclose(g_dump.file);
    g_dump = AosDump{};
}

// ---------------------------------------------------------------------------
// The array registers' field setters
// ---------------------------------------------------------------------------

void Primlib_3d::set_num_arrays(u8 num_arrays) {
    set_fields(qrl_3d::SE_VTX_NUM_ARRAYS, {{SE_VTX_NUM_ARRAYS_NUM_ARRAYS, num_arrays}}, Family3d::all,
               {{num_arrays < 32, "num_arrays < 32"}});
}

void Primlib_3d::set_num_arrays_b4(bool on) {
    set_fields(qrl_3d::SE_VTX_NUM_ARRAYS, {{SE_VTX_NUM_ARRAYS_BIT_4, on ? 1u : 0u}});
}

void Primlib_3d::set_num_arrays_b14(u8 value) {
    set_fields(qrl_3d::SE_VTX_NUM_ARRAYS, {{SE_VTX_NUM_ARRAYS_BITS_14_15, value}}, Family3d::all, {{value <= 2, "0"}});
}

void Primlib_3d::set_aos_attr(u8 attrib, u8 cnt, u8 stride) {
    check_initialized(__LINE__);
    // Tested before the table lookups below, because the conditions passed to set_fields are
    // evaluated only after attrib has already been used as an index.
    if (attrib >= 8) fail("attrib < 8", __LINE__);
    const ArrayFields& half = ARRAY_HALF[attrib % 2];
    set_fields(AOS_ATTR[attrib / 2], {{half.stride, stride}, {half.count, cnt}}, Family3d::all,
               {{cnt < 32, "cnt < 32"}, {stride < 32, "stride < 32"}});
}

void Primlib_3d::set_aos_addr(u8 addr_select, u32 address) {
    check_initialized(__LINE__);
    if (addr_select >= 8) fail("addr_select < 8", __LINE__);
    set_fields(AOS_ADDR[addr_select], {{SE_VTX_AOS_ADDR0_ADDR, address}});
}

// ---------------------------------------------------------------------------
// The array-of-structures upload
// ---------------------------------------------------------------------------

void Primlib_3d::draw_aos_primitive(const ZEL_Primitive& prim) {
    check_initialized(__LINE__);
    if (prim.vtx_aos.base_addr == NO_ARRAY_ADDRESS) fail("prim.vtx_aos.base_addr != 0xffffffff", __LINE__);
    // Format words exist for arrays 0-11 only.
    if (!prim.psc && prim.num_arrays > REGISTER_ARRAYS) fail("prim.num_arrays <= 12", __LINE__);
    set_fields(qrl_3d::SE_VTX_NUM_ARRAYS, {{SE_VTX_NUM_ARRAYS_NUM_ARRAYS, prim.num_arrays}});

    const u32 verts = prim.se_vf_cntl.num_verts;
    // Taken from the register's shadow, so the colour order must be set before this call. It is
    // read once, and both passes below use the same value.
    const bool colour_order = SE_VF_CNTL_COLOR_ORDER.get(reg3d_shadow(qrl_3d::SE_VF_CNTL).word) != 0;
    // Each array's dwords per vertex, as vertex 0 gives them; the buffer
    // holds exactly what all arrays produce.
    u32 size[256] = {};
    u64 dwords = 0;
    // With no vertices there is no vertex 0 to measure, so every size stays 0.
    for (u32 i = 0; i < prim.num_arrays && verts > 0; ++i) {
        // A sink without a buffer only counts. Dwords per vertex depend on the format words or
        // stream settings, not on vertex contents, so vertex 0 stands for the rest.
        Sink count{nullptr};
        vertex_of_array(prim, i, 0, colour_order, count);
        size[i] = count.n;
        dwords += static_cast<u64>(count.n) * verts;
    }
    // At least one dword is requested, so a null pointer can only mean that the allocation failed.
    std::unique_ptr<u32[]> aos_buffer(new (std::nothrow) u32[dwords > 0 ? dwords : 1]);
    if (aos_buffer == nullptr) fail("aos_buffer != 0", __LINE__);

    u32 total = 0;
    for (u32 i = 0; i < prim.num_arrays; ++i) {
        // Arrays lie one after another. With 3 vertices and sizes of 4 and 2 dwords, array 0 fills
        // dwords 0-11 and array 1 starts at base + 48 bytes.
        const u32 address = prim.vtx_aos.base_addr + 4 * total;
        // One sink serves all vertices of the array; its running count places each vertex directly
        // behind the previous one.
        Sink s{aos_buffer.get() + total};
        for (u32 j = 0; j < verts; ++j) vertex_of_array(prim, i, j, colour_order, s);
        if (i < REGISTER_ARRAYS) {
            const bool odd = i % 2 != 0;
            const ArrayFields& half = ARRAY_HALF[i % 2];
            // Count and stride are equal because the elements have no gaps between them; filler
            // dwords are already part of the size.
            reg3d_insert(AOS_ATTR[i / 2], {{half.stride, size[i]}, {half.count, size[i]}});
            // Both halves are inserted before the shared register is written. With 3 arrays, the
            // first register goes out at i = 1 and the second at i = 2, where no odd partner
            // follows.
            if (odd || i + 1 == prim.num_arrays) reg3d_write(AOS_ATTR[i / 2]);
            Primlib::write_register(AOS_ADDR[i], address, false);
        }
        total += verts * size[i];
    }
    // The array registers have been programmed by now even when there is nothing to copy.
    if (total == 0) return;
    dump(prim.vtx_aos.base_addr, aos_buffer.get(), total);
    // The second argument is the next multiple of 32 strictly above total: 40 gives 64, and an
    // exact 64 gives 96.
    Primlib::write_block(prim.vtx_aos.base_addr, total - total % 32 + 32, 0u, 0u, total, 1, ARGB8888,
                         aos_buffer.get(), total, 1);
}

u32 vertex_word(const ZEL_Vertex& v, u32 at) {
    u32 w;
    // Copies the bits unchanged, so float members reach the hardware as their raw pattern, without
    // conversion or an aliasing violation.
    std::memcpy(&w, reinterpret_cast<const u8*>(&v) + 4 * at, 4);
    return w;
}

void hardware_vertex_layout(const ZEL_Vertex& v, bool with_xy, u32 f0, u32 f1, bool colour_order, VertexSink& s) {
    const auto word = vertex_word;
    auto has = [f0](RegField f) { return f.get(f0) != 0; };
    if (with_xy) {
        s.put(word(v, vw::X));
        s.put(word(v, vw::Y));
    }
    if (has(SE_VTX_FMT_0_POS_0_Z)) s.put(word(v, vw::Z));
    if (has(SE_VTX_FMT_0_POS_0_W)) s.put(word(v, vw::W));
    const u32 weights = SE_VTX_FMT_0_BLEND_WEIGHTS.get(f0);
    // The vertex has room for four weights, words 4-7; a fifth would read PVMS at word 8.
    if (weights >= 1 && weights <= 4)
        for (u32 k = 0; k < weights; ++k) s.put(word(v, vw::BLEND + k));
    if (has(SE_VTX_FMT_0_PVMS)) s.put(word(v, vw::PVMS));
    if (has(SE_VTX_FMT_0_NORM_0))
        for (u32 k = 0; k < 3; ++k) s.put(word(v, vw::NORMAL + k));
    struct Single {
        RegField field;
        u32 at;
    };
    // The order of this table is the order in which the dwords are emitted.
    constexpr Single SINGLES[] = {{SE_VTX_FMT_0_PNT_SPRT_SZ, vw::POINT_SIZE},
                                  {SE_VTX_FMT_0_DISC_FOG, vw::FOG},
                                  {SE_VTX_FMT_0_SHININESS_0, vw::SHININESS_0},
                                  {SE_VTX_FMT_0_SHININESS_1, vw::SHININESS_1}};
    for (const Single& single : SINGLES)
        if (has(single.field)) s.put(word(v, single.at));
    for (u32 c = 0; c < std::size(F0_COLOURS); ++c) {
        const u32 code = F0_COLOURS[c].get(f0);
        // Each colour takes five words: the packed form, then four components. Colour 2 starts at
        // word 26, and colour 7 ends just before the texture sets at word 56.
        const u32 at = vw::COLOUR + vw::COLOUR_WORDS * c;
        if (code == 1) {
            const u32 p = word(v, at);
            // Bytes 1 and 3 stay in place: 0x11223344 becomes 0x11443322.
            s.put(colour_order ? (p & 0xFF00FF00) | (p & 0xFF) << 16 | (p >> 16 & 0xFF) : p);
        } else if (code >= 2) {
            const u32 first = colour_order ? 3 : 1;
            // Component words 1, 2, 3 go out as 3, 2, 1 under the colour order. The fourth, sent
            // for code 3 only, keeps its place at the end either way.
            for (u32 k = 0; k < 3; ++k) s.put(word(v, at + (colour_order ? first - k : first + k)));
            if (code == 3) s.put(word(v, at + 4));
        }
    }
    for (u32 t = 0; t < std::size(F1_COUNTS); ++t) {
        const u32 m = F1_COUNTS[t].get(f1);
        // Set t starts at word 56 + 4t, so a count of 3 for set 2 sends words 64-66.
        for (u32 k = 0; k < m; ++k) s.put(word(v, vw::TEX + vw::TEX_WORDS * t + k));
    }
    // One flag covers x and y of the second position, while z and w each have their own. This
    // block must stay behind the texture sets, as the hardware expects the dwords in this order.
    if (has(SE_VTX_FMT_0_POS_1_XY)) {
        s.put(word(v, vw::POS2));
        s.put(word(v, vw::POS2 + 1));
    }
    if (has(SE_VTX_FMT_0_POS_1_Z)) s.put(word(v, vw::POS2 + 2));
    if (has(SE_VTX_FMT_0_POS_1_W)) s.put(word(v, vw::POS2 + 3));
    if (has(SE_VTX_FMT_0_NORM_1))
        for (u32 k = 0; k < 3; ++k) s.put(word(v, vw::NORMAL2 + k));
}
