// The 3D engine's drawing side.  The setup engine hands it every primitive
// it completes, inside the write or packet that completes it, so the engine
// is idle again by the time the program polls.  It draws each one with one
// flat colour into the colour buffer; it has no depth, stencil, blending or
// texturing, and its colour carries a fold of everything those would read,
// so that a picture still changes when any of it does.
//
// Where it draws: the colour buffer of the render back end (RB3D_COLOROFFSET
// bits 31-4, a chip address that must lie in video memory, else the
// primitive is logged and not drawn; pitch RB3D_COLORPITCH bits 12-3 x 8
// pixels).  Pixel size by the colour code of RB3D_CNTL bits 13-10: 7, 8, 9
// one byte; 3, 4, 11, 12, 15 two; 6, 14 four; any other code draws nothing
// (logged).  A pixel is the low bytes of the primitive's colour.
//
// Positions: x = x * SE_VPORT_XSCALE when SE_VTE_CNTL bit 0 is set,
// + SE_VPORT_XOFFSET when bit 1 is; y likewise with bits 2 and 3,
// SE_VPORT_YSCALE and SE_VPORT_YOFFSET.  The arithmetic is done in double,
// where the float product is exact, so no pixel depends on whether the
// compiler fuses it.  Then each is snapped to the nearest 1/16 pixel, halves
// up, as an integer (NaN 0, clamped to +-2^20 sixteenths); everything after
// is integer.  Walks 1-3 take x and y from the vertex's first two dwords,
// walk 0 from the bank as the vertex completed.
//
// What it draws, by SE_VF_CNTL's type: 1 points, 2 lines (vertex pairs),
// 3 line strips (a line between each vertex and the next), 4 triangles,
// 5 fans (vertex 0 with each next pair), 6 strips (each three consecutive
// vertices), 8 rectangles (the box of each three vertices); an incomplete
// last group is left out.  Every other type draws its vertices as points.
// Fill rule: a pixel is drawn when its centre (x + 0.5, y + 0.5) is inside;
// a centre exactly on an edge belongs to the triangle when the edge is a
// left edge or a horizontal top edge (top-left rule), so triangles that
// share an edge draw each pixel once.  A rectangle covers the centres from
// its left and top edges (inclusive) to its right and bottom edges
// (exclusive).  A point is the one pixel whose square holds it.  A line is
// the quadrilateral of SE_LINE_WIDTH bits 0-9 sixteenths across it,
// vertically for a line more wide than tall and horizontally otherwise,
// filled as two triangles; width 0 draws nothing.
//
// Colour: colour 0 of the piece's last vertex (flat shading): a packed
// colour as given; float colours clamped to [0, 1] (NaN 0), times 255,
// truncated, red in the low byte, alpha 255 without an alpha; white
// (0xFFFFFFFF) for a format without colour 0.  The colour drawn is that
// XOR F, the primitive's fold.
//
// Clipping: a pixel is drawn only inside the window from RE_TOP_LEFT to
// RE_WIDTH_HEIGHT (x in bits 0-10, y in bits 16-26, both corners
// inclusive), inside scissor n (RE_SCISSOR_TL_n to RE_SCISSOR_BR_n, same
// layout, both inclusive) while RE_AUX_SCISSOR_CNTL bit 28 + n is set, at
// x and y of 0 or more, and inside video memory: a pixel beyond its end is
// dropped and counted.
//
// The fold F: a 32-bit FNV-1a over dwords, each as four bytes low first:
// (a) the previous primitive's F (0 at power-on and after every write of
// RB3D_COLOROFFSET); (b) the primitive's vertex dwords in arrival order
// (walk 0: each vertex's (state index, value) pairs); (c) offset and value
// of every covered register (Engine::covered below) in offset order; (d)
// the memories, each while enabled: a tag (1 fog table, 2 stipple, 3 Z
// mask, 4 vector, 5 scalar) and (entry, value) of every entry that is not
// 0; then each enabled texture's base level, its rows' bytes.  (c) and
// (d)'s memories are kept and built again only after a write to what they
// cover or to a memory's data register (by the host or by a packet: both
// take the register path); texture bytes lie in video memory, which the
// program writes without the engine seeing it, and are read at every
// primitive.
//
// The memories are those of memories3d.cpp, read through memory3d_read()
// (stuck entries as the engine is given them): the fog table while PP_CNTL
// bit 22 is set, the stipple while RE_MISC bit 16 is, the Z mask while
// RB3D_ZSTENCILCNTL bit 28 or 31 is, and the TCL unit's vector and scalar
// memories while SE_VAP_CNTL bit 0 is.  Hierarchical Z is not folded.
//
// Fault: engine3d_stuck_bit forces bits of every dword the engine writes.
#include "platform/sim/adapter/engine3d.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/sim/adapter/adapter.h"
#include "platform/sim/adapter/chip_space.h"
#include "platform/sim/pc/machine.h"
#include "platform/sim/adapter/render_backend.h"

namespace sim {

namespace {
using namespace engine3d_reg;
using namespace memories3d_reg;
using namespace render_backend_reg;
using namespace setup_engine_reg;

constexpr u32 FNV_OFFSET = 2166136261u, FNV_PRIME = 16777619u;
constexpr i64 SUB = 16, HALF = 8;             // sixteenths a pixel; a pixel's centre
constexpr i64 POSITION_LIMIT = i64(1) << 20;  // sixteenths
constexpr u32 WHITE = 0xFFFFFFFFu;
constexpr u32 TAG_FOG = 1, TAG_STIPPLE = 2, TAG_ZMASK = 3, TAG_VECTOR = 4, TAG_SCALAR = 5;
// The memories' data registers: a write of one changes what the fold takes.
constexpr u32 MEMORY_DATA[] = {SE_TCL_VECTOR_DATA_REG, SE_TCL_SCALAR_DATA_REG, PP_FOG_TABLE_DATA, RE_STIPPLE_DATA,
                               RB3D_ZMASK_DWORD};
enum Type : u32 { POINTS = 1, LINES = 2, LINE_STRIP = 3, TRIANGLES = 4, FAN = 5, STRIP = 6, RECTANGLES = 8 };

// Colour codes of RB3D_CNTL by bytes a pixel.
u32 pixel_bytes(u32 code) {
    switch (code) {
        case 7: case 8: case 9: return 1;
        case 3: case 4: case 11: case 12: case 15: return 2;
        case 6: case 14: return 4;
        default: return 0;
    }
}

// Bits a texel of each texture format code (PP_TXFORMAT_n bits 4-0), as the
// surface format it stands for; 0: not a code the pixel pipe knows.
constexpr u32 TEXEL_BITS[32] = {8,  16, 8,  16, 16, 16, 32, 32, 8,  32, 16, 16, 64, 0, 128, 128,
                                16, 32, 16, 16, 32, 32, 32, 32, 32, 32, 8,  16, 0,  0, 0,   0};

template <class... Args>
std::string line(const char* format, Args... args) {
    char text[160];
    std::snprintf(text, sizeof text, format, args...);
    return text;
}

u32 fnv(u32 h, u32 dword) {
    for (u32 k = 0; k < 4; ++k) h = (h ^ (dword >> (8 * k) & 0xFF)) * FNV_PRIME;
    return h;
}
u32 fnv_bytes(u32 h, const u8* p, u64 n) {
    for (u64 i = 0; i < n; ++i) h = (h ^ p[i]) * FNV_PRIME;
    return h;
}

float as_float(u32 bits) { return std::bit_cast<float>(bits); }

// A float colour component as a byte.
u32 component(u32 bits) {
    const float f = as_float(bits);
    if (!(f > 0.0f)) return 0;  // NaN too
    return f >= 1.0f ? 255u : static_cast<u32>(f * 255.0f);
}
u32 float_colour(const u32* c, size_t n) {
    const u32 alpha = n >= 4 ? component(c[3]) : 255u;
    return component(c[0]) | component(c[1]) << 8 | component(c[2]) << 16 | alpha << 24;
}

// A coordinate in sixteenths of a pixel.
i64 snap(double v) {
    if (std::isnan(v)) return 0;
    const double t = std::floor(v * SUB + 0.5);
    return static_cast<i64>(std::clamp(t, -double(POSITION_LIMIT), double(POSITION_LIMIT)));
}

i64 ceil_div(i64 a, i64 b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }
i64 floor_div(i64 a, i64 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

struct Point {
    i64 x, y;  // sixteenths
};

// What a primitive draws into, decoded once at its start.
struct Target {
    ChipSpace chip;
    u64 base = 0, pitch = 0;  // bytes
    u32 bytes = 0;            // a pixel
    i64 left = 0, top = 0, right = 0, bottom = 0;  // the clip box in pixels, right and bottom exclusive
};

// A covered register and what must be on for it to count: 0 always, 1 + n
// texture unit n, TCL_GATE the TCL unit.
struct Covered {
    u32 offset, gate;
};
constexpr u32 TCL_GATE = 7;

class Engine {
  public:
    Engine(Machine& m, Adapter& board, RegisterFile& regs, Engine3dState& s)
        : m_(m), board_(board), regs_(regs), s_(s), covered_bits_(regs.size() / 4, false) {
        list_covered();
    }

    // A write anywhere in the register file, after its behaviour ran: a
    // write of a memory's data register has changed the memory.
    void written(u32 dword) {
        if (dword == RB3D_COLOROFFSET) s_.fold = 0;
        if (dword / 4 < covered_bits_.size() && covered_bits_[dword / 4]) s_.cover_valid = false;
        if (std::find(std::begin(MEMORY_DATA), std::end(MEMORY_DATA), dword) != std::end(MEMORY_DATA))
            s_.cover_valid = false;
    }

    void draw(const SetupPrimitive& p) {
        ++s_.primitives;
        const u32 f = fold(p);
        s_.fold = f;
        std::optional<Target> t = target();
        if (!t) return;
        std::vector<Point> at;
        for (const SetupVertex& v : p.vertices) at.push_back(position(p, v));
        const size_t n = at.size();
        auto colour = [&](size_t last) { return s_.colour = colour0(p, p.vertices[last]) ^ f; };
        switch (p.type) {
            case LINES:
                for (size_t i = 0; i + 1 < n; i += 2) line_piece(*t, at[i], at[i + 1], colour(i + 1));
                break;
            case LINE_STRIP:
                for (size_t i = 0; i + 1 < n; ++i) line_piece(*t, at[i], at[i + 1], colour(i + 1));
                break;
            case TRIANGLES:
                for (size_t i = 0; i + 2 < n; i += 3) triangle(*t, at[i], at[i + 1], at[i + 2], colour(i + 2));
                break;
            case FAN:
                for (size_t i = 1; i + 1 < n; ++i) triangle(*t, at[0], at[i], at[i + 1], colour(i + 1));
                break;
            case STRIP:
                for (size_t i = 0; i + 2 < n; ++i) triangle(*t, at[i], at[i + 1], at[i + 2], colour(i + 2));
                break;
            case RECTANGLES:
                for (size_t i = 0; i + 2 < n; i += 3) rectangle(*t, at[i], at[i + 1], at[i + 2], colour(i + 2));
                break;
            default:  // points, and the types drawn as points
                for (size_t i = 0; i < n; ++i) point(*t, at[i], colour(i));
                break;
        }
    }

  private:
    // The covered registers in offset order, and their map for the watcher.
    void list_covered() {
        struct Range {
            u32 first, last;
        };
        const Range ranges[] = {{ISYNC_CNTL, ISYNC_CNTL}, {0x1840, 0x189C}, {0x19D4, 0x19E4}, {0x1C00, 0x1DFC},
                                {0x2080, 0x22FC},         {0x2600, 0x27FC}, {0x2C00, 0x2FFC}, {0x3200, 0x32FC}};
        std::vector<u32> left_out = {SE_VF_CNTL,         RB3D_DSTCACHE_CTLSTAT,  RB3D_ZCACHE_CTLSTAT,
                                     PP_FOG_TABLE_INDEX, PP_FOG_TABLE_DATA,      RE_STIPPLE_ADDR,
                                     RE_STIPPLE_DATA,    RB3D_ZMASK_WRINDEX,     RB3D_ZMASK_DWORD,
                                     RB3D_ZPASS_ADDR,    RB3D_ZPASS_DATA,        SE_TCL_VECTOR_INDX_REG,
                                     SE_TCL_VECTOR_DATA_REG, SE_TCL_SCALAR_INDX_REG, SE_TCL_SCALAR_DATA_REG,
                                     RE_HIZ_WRINDEX,     RE_HIZ_RDINDEX,         RE_HIZ_DWORD};
        for (u32 a = 0; a < AOS_ARRAYS; ++a) left_out.push_back(SE_VTX_AOS_ADDR0 + AOS_PAIR_STEP * (a / 2) + 4 * (a % 2));
        for (u32 r = 0; r < SE_VTX_STATE_IND_REGISTERS; ++r) left_out.push_back(SE_VTX_STATE_IND_REG_0 + 4 * r);
        for (u32 r = 0; r < PROG_STREAM_REGISTERS; ++r) left_out.push_back(SE_PROG_STREAM_CNTL_0 + 4 * r);
        for (const Range& range : ranges)
            for (u32 off = range.first; off <= range.last; off += 4) {
                if (std::find(left_out.begin(), left_out.end(), off) != left_out.end()) continue;
                covered_.push_back({off, gate(off)});
                covered_bits_[off / 4] = true;
            }
    }
    static u32 gate(u32 off) {
        for (u32 n = 0; n < std::size(TEXTURE_UNITS); ++n) {
            const TextureUnit& u = TEXTURE_UNITS[n];
            for (u32 r : {u.filter, u.format, u.offset, u.size, u.pitch, u.format_x, u.multi_ctl, u.border})
                if (r == off) return 1 + n;
        }
        return off >= TCL_FIRST && off <= TCL_LAST ? TCL_GATE : 0;
    }

    bool texture_on(u32 n) const { return (regs_.peek(PP_CNTL) >> (PP_TEX_ENABLE_0.shift + n) & 1) != 0; }

    void build_cover() {
        ++s_.covers;
        s_.cover.clear();
        const bool tcl = VAP_TCL_ENABLE.get(regs_.peek(SE_VAP_CNTL)) != 0;
        for (const Covered& c : covered_) {
            if (c.gate == TCL_GATE ? !tcl : c.gate != 0 && !texture_on(c.gate - 1)) continue;
            s_.cover.push_back(c.offset);
            s_.cover.push_back(regs_.peek(c.offset));
        }
        if (PP_FOG_ENABLE.get(regs_.peek(PP_CNTL)) != 0) memory(TAG_FOG, Memory3d::Fog);
        if (STIPPLE_ENABLE.get(regs_.peek(RE_MISC)) != 0) memory(TAG_STIPPLE, Memory3d::Stipple);
        if ((regs_.peek(RB3D_ZSTENCILCNTL) & ZMASK_IN_USE) != 0) memory(TAG_ZMASK, Memory3d::Zmask);
        if (tcl) tcl_memories();
        s_.cover_valid = true;
    }
    // A memory's tag and its entries that are not 0, as the engine reads them.
    void memory(u32 tag, Memory3d m) {
        const Memories3dState& memories = board_.blocks().memories3d;
        s_.cover.push_back(tag);
        const u32 n = MEMORY_3D_ENTRIES[static_cast<int>(m)];
        for (u32 i = 0; i < n; ++i)
            if (const u32 v = memory3d_read(memories, m, i); v != 0) s_.cover.push_back(i), s_.cover.push_back(v);
    }
    // The TCL unit's vector and scalar memories, while SE_VAP_CNTL bit 0 is set.
    void tcl_memories() {
        memory(TAG_VECTOR, Memory3d::Vector);
        memory(TAG_SCALAR, Memory3d::Scalar);
    }

    u32 fold(const SetupPrimitive& p) {
        u32 h = fnv(FNV_OFFSET, s_.fold);
        for (const SetupVertex& v : p.vertices) {
            for (const auto& [index, value] : v.states) h = fnv(fnv(h, index), value);
            for (u32 d : v.dwords) h = fnv(h, d);
        }
        if (!s_.cover_valid) build_cover();
        for (u32 d : s_.cover) h = fnv(h, d);
        return textures(h);
    }

    // Each enabled texture's base level, row by row; rows outside chip
    // space are left out.
    u32 textures(u32 h) {
        if ((regs_.peek(PP_CNTL) & (0x3Fu << PP_TEX_ENABLE_0.shift)) == 0) return h;
        const ChipSpace chip(m_, board_, regs_);
        for (u32 n = 0; n < std::size(TEXTURE_UNITS); ++n) {
            if (!texture_on(n)) continue;
            const TextureUnit& u = TEXTURE_UNITS[n];
            const u32 format = regs_.peek(u.format);
            const u32 texel = TEXEL_BITS[TX_FORMAT_CODE.get(format)] / 8;
            u64 width, height, pitch;
            if (TX_EXPLICIT_SIZE.get(format) != 0) {
                const u32 size = regs_.peek(u.size);
                width = TEX_WIDTH_MINUS_1.get(size) + 1, height = TEX_HEIGHT_MINUS_1.get(size) + 1;
                pitch = (u64(TX_PITCH.get(regs_.peek(u.pitch))) + 1) * 32;
            } else {
                width = u64(1) << TX_LOG2_WIDTH.get(format), height = u64(1) << TX_LOG2_HEIGHT.get(format);
                pitch = width * texel;
            }
            const u64 address = u64(TX_OFFSET.mask() & regs_.peek(u.offset));
            for (u64 row = 0; row < height && texel != 0; ++row)
                if (const u8* p = chip.video(address + row * pitch, width * texel)) h = fnv_bytes(h, p, width * texel);
        }
        return h;
    }

    std::optional<Target> target() {
        Target t{ChipSpace(m_, board_, regs_)};
        const ColourBuffer buffer = colour_buffer(regs_);
        const u32 code = COLOR_FORMAT.get(regs_.peek(RB3D_CNTL));
        t.bytes = pixel_bytes(code);
        if (t.bytes == 0) {
            s_.log.push_back(line("colour format %u draws nothing", unsigned(code)));
            return std::nullopt;
        }
        if (t.chip.video(buffer.offset, 1) == nullptr) {
            s_.log.push_back(line("colour buffer at %08X outside video memory, not drawn", unsigned(buffer.offset)));
            return std::nullopt;
        }
        t.base = buffer.offset, t.pitch = u64(buffer.pitch) * t.bytes;
        const u32 tl = regs_.peek(RE_TOP_LEFT), br = regs_.peek(RE_WIDTH_HEIGHT);
        t.left = CLIP_X.get(tl), t.top = CLIP_Y.get(tl);
        t.right = i64(CLIP_X.get(br)) + 1, t.bottom = i64(CLIP_Y.get(br)) + 1;
        const u32 aux = regs_.peek(RE_AUX_SCISSOR_CNTL);
        for (u32 n = 0; n < SCISSORS; ++n) {
            if ((aux >> (SCISSOR_ENABLE_0.shift + n) & 1) == 0) continue;
            const u32 a = regs_.peek(RE_SCISSOR_TL_0 + SCISSOR_STEP * n), b = regs_.peek(RE_SCISSOR_TL_0 + SCISSOR_STEP * n + 4);
            t.left = std::max<i64>(t.left, CLIP_X.get(a)), t.top = std::max<i64>(t.top, CLIP_Y.get(a));
            t.right = std::min<i64>(t.right, i64(CLIP_X.get(b)) + 1);
            t.bottom = std::min<i64>(t.bottom, i64(CLIP_Y.get(b)) + 1);
        }
        return t;
    }

    Point position(const SetupPrimitive& p, const SetupVertex& v) const {
        u32 xb = v.x, yb = v.y;
        if (p.walk != 0) {
            xb = v.dwords.size() > 0 ? v.dwords[0] : 0;
            yb = v.dwords.size() > 1 ? v.dwords[1] : 0;
        }
        const u32 vte = regs_.peek(SE_VTE_CNTL);
        double x = as_float(xb), y = as_float(yb);
        if (VTE_XSCALE.get(vte) != 0) x *= double(as_float(regs_.peek(SE_VPORT_XSCALE)));
        if (VTE_XOFFSET.get(vte) != 0) x += double(as_float(regs_.peek(SE_VPORT_XOFFSET)));
        if (VTE_YSCALE.get(vte) != 0) y *= double(as_float(regs_.peek(SE_VPORT_YSCALE)));
        if (VTE_YOFFSET.get(vte) != 0) y += double(as_float(regs_.peek(SE_VPORT_YOFFSET)));
        return {snap(x), snap(y)};
    }

    static u32 colour0(const SetupPrimitive& p, const SetupVertex& v) {
        if (p.walk == 0) {
            if (v.colour0.size() == 1) return v.colour0[0];
            return v.colour0.size() >= 3 ? float_colour(v.colour0.data(), v.colour0.size()) : WHITE;
        }
        const u32 code = FMT_COLOUR_0.get(p.fmt_0), at = setup_colour0_dword(p.fmt_0);
        const size_t n = code == 1 ? 1 : code == 2 ? 3 : code == 3 ? 4 : 0;
        if (n == 0) return WHITE;
        u32 c[4] = {};
        for (size_t k = 0; k < n; ++k) c[k] = at + k < v.dwords.size() ? v.dwords[at + k] : 0;
        return n == 1 ? c[0] : float_colour(c, n);
    }

    // Pixels x0 to x1 - 1 of row y, clipped.
    void span(const Target& t, i64 y, i64 x0, i64 x1, u32 colour) {
        if (y < t.top || y >= t.bottom || y < 0) return;
        x0 = std::max({x0, t.left, i64(0)}), x1 = std::min(x1, t.right);
        if (x0 >= x1) return;
        const u64 first = t.base + u64(y) * t.pitch + u64(x0) * t.bytes;
        const u64 bytes = u64(x1 - x0) * t.bytes;
        if (u8* p = t.chip.video(first, bytes)) {
            fill(p, u64(x1 - x0), colour, t.bytes);
            force_stuck(p, first, bytes);
            s_.pixels_written += u64(x1 - x0);
            return;
        }
        for (i64 x = x0; x < x1; ++x) {
            const u64 a = t.base + u64(y) * t.pitch + u64(x) * t.bytes;
            u8* p = t.chip.video(a, t.bytes);
            if (p == nullptr) {
                ++s_.clipped_writes;
                continue;
            }
            fill(p, 1, colour, t.bytes);
            force_stuck(p, a, t.bytes);
            ++s_.pixels_written;
        }
    }
    static void fill(u8* at, u64 count, u32 value, u32 bytes) {
        switch (bytes) {
            case 4:
                for (u64 i = 0; i < count; ++i) std::memcpy(at + 4 * i, &value, 4);
                break;
            case 2:
                for (u64 i = 0; i < count; ++i) std::memcpy(at + 2 * i, &value, 2);
                break;
            default: std::memset(at, static_cast<int>(value & 0xFF), count); break;
        }
    }
    // The dwords that hold [address, address + bytes), written at p, with
    // the stuck bits forced; video memory starts dword aligned.
    void force_stuck(u8* p, u64 address, u64 bytes) const {
        if (s_.stuck_mask == 0) return;
        u8* first = p - (address & 3);
        const u64 end = ((address & 3) + bytes + 3) / 4;
        for (u64 k = 0; k < end; ++k) {
            u32 w = 0;
            std::memcpy(&w, first + 4 * k, 4);
            w = (w & ~s_.stuck_mask) | (s_.stuck_value != 0 ? s_.stuck_mask : 0);
            std::memcpy(first + 4 * k, &w, 4);
        }
    }

    void point(const Target& t, Point a, u32 colour) {
        const i64 x = floor_div(a.x, SUB), y = floor_div(a.y, SUB);
        span(t, y, x, x + 1, colour);
    }

    void rectangle(const Target& t, Point a, Point b, Point c, u32 colour) {
        const i64 x0 = std::min({a.x, b.x, c.x}), x1 = std::max({a.x, b.x, c.x});
        const i64 y0 = std::min({a.y, b.y, c.y}), y1 = std::max({a.y, b.y, c.y});
        // Centres 16 p + 8 from the left or top edge up to, not on, the other.
        const i64 px0 = ceil_div(x0 - HALF, SUB), px1 = ceil_div(x1 - HALF, SUB);
        const i64 py0 = std::max(ceil_div(y0 - HALF, SUB), t.top), py1 = std::min(ceil_div(y1 - HALF, SUB), t.bottom);
        for (i64 y = py0; y < py1; ++y) span(t, y, px0, px1, colour);
    }

    void triangle(const Target& t, Point a, Point b, Point c, u32 colour) {
        i64 area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        if (area == 0) return;
        if (area < 0) std::swap(b, c);
        // Edge k from p[k] to p[k + 1]: inside where e > 0, or e == 0 on a
        // left or top edge.
        const Point p[3] = {a, b, c};
        i64 dx[3], dy[3], bias[3];
        for (int k = 0; k < 3; ++k) {
            const Point& from = p[k];
            const Point& to = p[(k + 1) % 3];
            dx[k] = to.x - from.x, dy[k] = to.y - from.y;
            const bool top_left = dy[k] < 0 || (dy[k] == 0 && dx[k] > 0);
            bias[k] = top_left ? 0 : -1;
        }
        const i64 x0 = std::max(floor_div(std::min({a.x, b.x, c.x}), SUB), std::max<i64>(t.left, 0));
        const i64 x1 = std::min(floor_div(std::max({a.x, b.x, c.x}), SUB) + 1, t.right);
        const i64 y0 = std::max(floor_div(std::min({a.y, b.y, c.y}), SUB), std::max<i64>(t.top, 0));
        const i64 y1 = std::min(floor_div(std::max({a.y, b.y, c.y}), SUB) + 1, t.bottom);
        for (i64 y = y0; y < y1; ++y) {
            const i64 cy = SUB * y + HALF;
            i64 first = -1, last = -1;
            for (i64 x = x0; x < x1; ++x) {
                const i64 cx = SUB * x + HALF;
                bool in = true;
                for (int k = 0; k < 3 && in; ++k)
                    in = dx[k] * (cy - p[k].y) - dy[k] * (cx - p[k].x) + bias[k] >= 0;
                if (!in) {
                    if (first >= 0) break;  // convex: the row's one run has ended
                    continue;
                }
                if (first < 0) first = x;
                last = x;
            }
            if (first >= 0) span(t, y, first, last + 1, colour);
        }
    }

    void line_piece(const Target& t, Point a, Point b, u32 colour) {
        const i64 width = LINE_WIDTH.get(regs_.peek(SE_LINE_WIDTH));
        if (width == 0) return;
        const i64 up = width / 2, down = width - up;
        const bool x_major = std::abs(b.x - a.x) >= std::abs(b.y - a.y);
        auto shifted = [&](Point q, i64 by) { return x_major ? Point{q.x, q.y + by} : Point{q.x + by, q.y}; };
        const Point q0 = shifted(a, -up), q1 = shifted(b, -up), q2 = shifted(b, down), q3 = shifted(a, down);
        triangle(t, q0, q1, q2, colour);
        triangle(t, q0, q2, q3, colour);
    }

    Machine& m_;
    Adapter& board_;
    RegisterFile& regs_;
    Engine3dState& s_;
    std::vector<Covered> covered_;
    std::vector<bool> covered_bits_;
};

}  // namespace

void install_engine3d_registers(const BlockContext& block, Engine3dState& state) {
    if (const Engine3dStuckBit* f = block.desc().fault<Engine3dStuckBit>(block.index()))
        state.stuck_mask = f->mask, state.stuck_value = f->value;
    auto engine = std::make_shared<Engine>(block.machine, block.board, block.regs, state);
    block.board.blocks().setup_engine.draw = [engine](const SetupPrimitive& p) { engine->draw(p); };
    // The fold's cover learns of every write to a register it covers,
    // whichever block owns it, without taking the register.
    // The memories (memories3d.cpp) own their registers; the watcher sees
    // their data writes too.
    block.regs.watch_writes([engine](u32 dword) { engine->written(dword); });
}

}  // namespace sim
