// The 2D engine: it draws into video memory inside the register write that
// starts an operation, so it is idle again by the time the program reads
// RBBM_STATUS (bit 31 clear) or polls the destination-cache flush.  Every
// write reaches it through the register file, whether the host or the
// command processor made it.  The registers an operation reads are decoded
// once, at the write that starts it, never per pixel; a fill or copy whose
// pixels are one value or the source alone moves its rows at once.
//
// What it draws:
// - Fills and blits at a DST_HEIGHT_WIDTH write, at the destination last
//   written (DST_Y_X, y in the high half, or DST_X_Y, x in the high half)
//   and, for a screen source (DP_MIX bits 8-10 = 2), at SRC_Y_X.  Addresses
//   are DST_OFFSET/SRC_OFFSET + y * DST_PITCH/SRC_PITCH + x * bytes per
//   pixel, the pixel size taken from the destination datatype of DP_DATATYPE
//   bits 0-3 (2: 8 bpp, 3 and 4: 16, 6: 32, anything else one byte, as the
//   engine addresses 24-bit modes in bytes).
// - Directions: DP_CNTL bits 0 (left to right) and 1 (top to bottom) and
//   DP_CNTL_XDIR_YDIR_YMAJOR bits 31 and 15 are two views of the same
//   controls; whichever was written last decides.  With a direction cleared
//   the coordinates name the right (bottom) edge and the engine walks
//   towards the left (top), so an overlapping blit reads every source pixel
//   before it is overwritten.
// - Every pixel is ROP3 (DP_MIX bits 16-23, all 256 codes) of the brush,
//   the source and the destination, bit by bit with index P<<2 | S<<1 | D.
//   The brush is the solid colour DP_BRUSH_FRGD_CLR for every brush type;
//   the 8 x 8 brushes (types 6 and 7, BRUSH_DATA0) are not built and draw
//   solid as well, and line patterns are not built either.
// - Host data: a DST_HEIGHT_WIDTH write with source select 4 opens a
//   host-data blit; each HOST_DATA0 dword fills the next pixels left to
//   right, top to bottom, and HOST_DATA_LAST fills its pixels and closes
//   it.  The source type (DP_DATATYPE bits 16-18) is 0 monochrome with
//   background (DP_SRC_FRGD_CLR / DP_SRC_BKGD_CLR), 1 monochrome with the
//   background pixels left alone, 3 colour pixels packed at the destination
//   depth, the first in the low bits.  Monochrome bits are taken byte by
//   byte from the dword's low byte up, each byte from bit 7 down, or from
//   bit 0 up when DP_DATATYPE bit 30 is set.
// - Lines: a DST_LINE_END write draws from the line start (DST_LINE_START,
//   or the end of the previous line) to the end point with the brush
//   colour, all pixels but the end point itself, so that a polyline draws
//   every vertex once; the end becomes the next start.
// - Pixels outside the scissors (SC_TOP_LEFT inclusive, SC_BOTTOM_RIGHT
//   exclusive, DEFAULT_SC_BOTTOM_RIGHT inclusive) are not drawn; DP_WRITE_MSK
//   keeps the destination's bits where it is 0; colour compare skips a pixel
//   when the function of CLR_CMP_CNTL bits 8-10 (destination against
//   CLR_CMP_CLR_DST) or bits 0-2 (source against CLR_CMP_CLR_SRC), under
//   CLR_CMP_MSK, says so: 0 draw always, 1 never, 4 draw when different,
//   5 draw when equal.
// - Bounded: a pixel's address goes through the engines' chip space
//   (chip_space.h): video memory, or AGP or PCI GART memory; a pixel that
//   lands nowhere is dropped and counted.
//
// Faults: rop_wrong (that ROP3 code gives the inverted result), blit_no_direction
// (blits walk left to right, top to bottom, whatever the directions say),
// engine_stuck_bit (bits of every dword the engine writes are forced).
#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/sim/adapter/adapter.h"
#include "platform/sim/adapter/chip_space.h"
#include "platform/sim/pc/machine.h"
#include "platform/sim/adapter/twod_engine.h"

namespace sim {

namespace {
using namespace engine2d_reg;

constexpr u32 SOURCE_MEMORY = 2;
constexpr u32 SOURCE_HOST = 4;
constexpr u32 HOST_MONO_OPAQUE = 0;
constexpr u32 HOST_MONO_TRANSPARENT = 1;
constexpr u32 HOST_COLOUR = 3;

u32 rop3(u32 rop, u32 p, u32 s, u32 d) {
    u32 r = 0;
    for (u32 k = 0; k < 8; ++k)
        if (rop >> k & 1) r |= (k & 4 ? p : ~p) & (k & 2 ? s : ~s) & (k & 1 ? d : ~d);
    return r;
}

bool compare_skips(u32 fn, u32 value, u32 reference, u32 mask) {
    const bool equal = (value & mask) == (reference & mask);
    switch (fn) {
        case 1: return true;
        case 4: return equal;
        case 5: return !equal;
        default: return false;
    }
}

// The register state an operation reads, decoded once at the write that
// starts it (DST_HEIGHT_WIDTH, HOST_DATA0 / HOST_DATA_LAST, DST_LINE_END):
// no register is read per pixel.
struct Operation {
    ChipSpace chip;  // where addresses land
    u32 bpp = 1, pixel_mask = 0xFF;
    u32 dst_offset = 0, dst_pitch = 0, src_offset = 0, src_pitch = 0;
    // The scissors as one box: left and top inclusive, right and bottom
    // exclusive.
    i32 left = 0, top = 0, right = 0, bottom = 0;
    // Colour compare: the functions of CLR_CMP_CNTL and their operands.
    u32 dst_compare = 0, src_compare = 0;
    u32 compare_dst = 0, compare_src = 0, compare_mask = 0;
    u32 rop = 0, brush = 0, write_mask = 0;
    u32 select = 0, datatype = 0, src_frgd = 0, src_bkgd = 0;
};

// A colour-compare function that can skip a pixel.
bool compare_can_skip(u32 fn) { return fn == 1 || fn == 4 || fn == 5; }

class Engine {
  public:
    Engine(Machine& m, Adapter& board, RegisterFile& regs, TwoDEngineState& s)
        : m_(m), board_(board), regs_(regs), s_(s) {}

    Operation decode() const {
        Operation op{ChipSpace(m_, board_, regs_)};
        switch (DST_DATATYPE.get(reg(DP_DATATYPE))) {
            case 3:
            case 4: op.bpp = 2; break;
            case 6: op.bpp = 4; break;
            default: op.bpp = 1; break;  // 8 bpp, and 24-bit modes addressed in bytes
        }
        op.pixel_mask = op.bpp == 4 ? 0xFFFFFFFFu : (1u << (8 * op.bpp)) - 1;
        op.dst_offset = reg(DST_OFFSET), op.dst_pitch = reg(DST_PITCH);
        op.src_offset = reg(SRC_OFFSET), op.src_pitch = reg(SRC_PITCH);
        const u32 tl = reg(SC_TOP_LEFT), br = reg(SC_BOTTOM_RIGHT), def = reg(DEFAULT_SC_BOTTOM_RIGHT);
        op.left = i32(LOW_HALF.get(tl)), op.top = i32(HIGH_HALF.get(tl));
        op.right = std::min(i32(LOW_HALF.get(br)), i32(LOW_HALF.get(def)) + 1);
        op.bottom = std::min(i32(HIGH_HALF.get(br)), i32(HIGH_HALF.get(def)) + 1);
        const u32 cmp = reg(CLR_CMP_CNTL);
        op.dst_compare = CMP_DST_FUNCTION.get(cmp), op.src_compare = CMP_SRC_FUNCTION.get(cmp);
        op.compare_dst = reg(CLR_CMP_CLR_DST), op.compare_src = reg(CLR_CMP_CLR_SRC);
        op.compare_mask = reg(CLR_CMP_MSK);
        const u32 mix = reg(DP_MIX);
        op.rop = ROP3.get(mix), op.select = SRC_SELECT.get(mix);
        op.brush = reg(DP_BRUSH_FRGD_CLR), op.write_mask = reg(DP_WRITE_MSK);
        op.datatype = reg(DP_DATATYPE);
        op.src_frgd = reg(DP_SRC_FRGD_CLR), op.src_bkgd = reg(DP_SRC_BKGD_CLR);
        return op;
    }

    // Fills and blits at DST_HEIGHT_WIDTH.
    void fill_or_blit(u32 size) {
        const Operation op = decode();
        const i32 w = static_cast<i32>(COORD_X.get(size)), h = static_cast<i32>(COORD_Y.get(size));
        const u32 dst = reg(DST_Y_X), src = reg(SRC_Y_X);
        const i32 dx = static_cast<i32>(LOW_HALF.get(dst)), dy = static_cast<i32>(HIGH_HALF.get(dst));
        const i32 sx = static_cast<i32>(LOW_HALF.get(src)), sy = static_cast<i32>(HIGH_HALF.get(src));
        if (op.select == SOURCE_HOST) {
            s_.host_open = true;
            s_.host_x = dx, s_.host_y = dy, s_.host_w = w, s_.host_h = h;
            s_.host_next = 0;
            return;
        }
        if (w == 0 || h == 0) return;
        // The rectangle's first column and row and the steps between them.
        const i32 xstep = s_.left_to_right ? 1 : -1, ystep = s_.top_to_bottom ? 1 : -1;
        i32 x0 = 0, y0 = 0, xs = xstep, ys = ystep;
        if (s_.no_direction) {
            // Placed as the directions say, walked in address order.
            x0 = s_.left_to_right ? 0 : -(w - 1);
            y0 = s_.top_to_bottom ? 0 : -(h - 1);
            xs = ys = 1;
        }
        const Whole whole = whole_rows(op);
        const i32 first_x = std::min(x0, x0 + (w - 1) * xs), last_x = std::max(x0, x0 + (w - 1) * xs);
        for (i32 j = 0; j < h; ++j) {
            const i32 oy = y0 + j * ys;
            if (whole.kind != Whole::None && row_at_once(op, whole, dx + first_x, dx + last_x, dy + oy, sx - dx,
                                                         sy + oy, xs > 0))
                continue;
            for (i32 i = 0; i < w; ++i) {
                const i32 ox = x0 + i * xs;
                const u32 s = op.select == SOURCE_MEMORY ? read_src(op, sx + ox, sy + oy) : op.src_frgd;
                plot(op, dx + ox, dy + oy, s);
            }
        }
    }

    void host_data(u32 v) {
        if (!s_.host_open) return;
        const Operation op = decode();
        const u32 type = SRC_DATATYPE.get(op.datatype);
        if (type == HOST_COLOUR) {
            for (u32 k = 0; k < 4 / op.bpp; ++k)
                host_pixel(op, op.bpp == 4 ? v : v >> (8 * op.bpp * k) & op.pixel_mask, true);
            return;
        }
        const bool lsb_first = MONO_LSB_FIRST.get(op.datatype) != 0;
        for (u32 bit = 0; bit < 32; ++bit) {
            const u32 byte = bit / 8, in_byte = bit % 8;
            const bool set = v >> (8 * byte + (lsb_first ? in_byte : 7 - in_byte)) & 1;
            host_pixel(op, set ? op.src_frgd : op.src_bkgd, set || type == HOST_MONO_OPAQUE);
        }
    }

    // Bresenham from the line start to (x1, y1), the end point left out.
    void line_to(i32 x1, i32 y1) {
        const Operation op = decode();
        i32 x = s_.line_x, y = s_.line_y;
        const i32 dx = x1 > x ? x1 - x : x - x1, dy = y1 > y ? y1 - y : y - y1;
        const i32 sx = x1 > x ? 1 : -1, sy = y1 > y ? 1 : -1;
        i32 err = dx - dy;
        while (x != x1 || y != y1) {
            plot(op, x, y, op.src_frgd);
            const i32 e2 = 2 * err;
            if (e2 > -dy) err -= dy, x += sx;
            if (e2 < dx) err += dx, y += sy;
        }
        s_.line_x = x1, s_.line_y = y1;
    }

  private:
    u32 reg(u32 off) const { return regs_.peek(off); }

    // The memory a pixel's address reaches, or null.
    u8* memory(const Operation& op, u64 a) const { return op.chip.at(a, op.bpp); }
    u32 load(const Operation& op, const u8* at) const {
        u32 v = 0;
        std::memcpy(&v, at, op.bpp);
        return v;
    }
    u32 read_src(const Operation& op, i32 x, i32 y) const {
        if (x < 0 || y < 0) return 0;
        const u8* at = memory(op, u64(op.src_offset) + u64(y) * op.src_pitch + u64(x) * op.bpp);
        return at != nullptr ? load(op, at) : 0;
    }

    // One pixel of the destination from the brush and source s.
    void plot(const Operation& op, i32 x, i32 y, u32 s) {
        if (x < op.left || x >= op.right || y < op.top || y >= op.bottom) return;
        const u64 address = u64(op.dst_offset) + u64(y) * op.dst_pitch + u64(x) * op.bpp;
        u8* at = memory(op, address);
        if (at == nullptr) {
            ++s_.clipped_writes;
            return;
        }
        const u32 d = load(op, at);
        if (compare_skips(op.dst_compare, d, op.compare_dst, op.compare_mask) ||
            compare_skips(op.src_compare, s, op.compare_src, op.compare_mask))
            return;
        u32 r = rop3(op.rop, op.brush, s, d);
        if (s_.rop_fault && op.rop == s_.rop_fault_code) r = ~r;
        const u32 out = ((d & ~op.write_mask) | (r & op.write_mask)) & op.pixel_mask;
        std::memcpy(at, &out, op.bpp);
        if (s_.stuck_mask != 0) {
            // Memory blocks start dword aligned, so the dword is whole.
            u8* dword_at = at - (address & 3);
            u32 w = 0;
            std::memcpy(&w, dword_at, 4);
            w = (w & ~s_.stuck_mask) | (s_.stuck_value ? s_.stuck_mask : 0);
            std::memcpy(dword_at, &w, 4);
        }
        ++s_.pixels_written;
    }

    // A fill or blit whose every pixel is the source alone (a copy) or one
    // value (a fill): no colour compare can skip a pixel, the write mask
    // keeps no bit and no stuck bit is forced.  Its rows that lie inside
    // video memory are then moved or filled at once, with the same result
    // as pixel by pixel.
    struct Whole {
        enum Kind { None, Copy, Fill } kind = None;
        u32 value = 0;  // the pixel of a fill
    };
    Whole whole_rows(const Operation& op) const {
        Whole whole;
        if (compare_can_skip(op.dst_compare) || compare_can_skip(op.src_compare) ||
            (op.write_mask & op.pixel_mask) != op.pixel_mask || s_.stuck_mask != 0)
            return whole;
        const bool faulted = s_.rop_fault && op.rop == s_.rop_fault_code;
        const bool no_dst = ((op.rop ^ op.rop >> 1) & 0x55) == 0, no_src = ((op.rop ^ op.rop >> 2) & 0x33) == 0;
        if (no_dst && (no_src || op.select != SOURCE_MEMORY)) {
            whole.kind = Whole::Fill;
            const u32 r = rop3(op.rop, op.brush, op.src_frgd, 0);
            whole.value = (faulted ? ~r : r) & op.pixel_mask;
        } else if (op.rop == 0xCC && op.select == SOURCE_MEMORY && !faulted) {
            whole.kind = Whole::Copy;
        }
        return whole;
    }

    // Row y of pixels x_first..x_last at once; the source pixel of x is
    // (x + to_src_x, src_y).  False when the row must go pixel by pixel:
    // part of it lies outside video memory, or it copies onto its own
    // source against the walk, where pixel by pixel reads what it wrote.
    bool row_at_once(const Operation& op, const Whole& whole, i32 x_first, i32 x_last, i32 y, i32 to_src_x,
                     i32 src_y, bool ascending) {
        if (y < op.top || y >= op.bottom) return true;  // no pixel inside the scissors
        const i32 xa = std::max(x_first, op.left), xb = std::min(x_last + 1, op.right);
        if (xa >= xb) return true;
        const u64 n = u64(xb - xa) * op.bpp;
        const u64 d = u64(op.dst_offset) + u64(y) * op.dst_pitch + u64(xa) * op.bpp;
        u8* at = op.chip.video(d, n);
        if (at == nullptr) return false;
        if (whole.kind == Whole::Fill) {
            fill_pixels(at, u32(xb - xa), whole.value, op.bpp);
        } else {
            if (src_y < 0 || xa + to_src_x < 0) return false;
            const u64 s = u64(op.src_offset) + u64(src_y) * op.src_pitch + u64(xa + to_src_x) * op.bpp;
            const u8* from = op.chip.video(s, n);
            if (from == nullptr) return false;
            const bool apart = s + n <= d || d + n <= s;
            if (!apart && (ascending ? d > s : d < s)) return false;
            std::memmove(at, from, n);
        }
        s_.pixels_written += u64(xb - xa);
        return true;
    }

    static void fill_pixels(u8* at, u32 count, u32 value, u32 bpp) {
        switch (bpp) {
            case 4:
                for (u32 i = 0; i < count; ++i) std::memcpy(at + u64(i) * 4, &value, 4);
                break;
            case 2:
                for (u32 i = 0; i < count; ++i) std::memcpy(at + u64(i) * 2, &value, 2);
                break;
            default: std::memset(at, static_cast<int>(value & 0xFF), count); break;
        }
    }

    void host_pixel(const Operation& op, u32 s, bool draw) {
        if (s_.host_w <= 0 || s_.host_next >= u32(s_.host_w) * u32(s_.host_h)) return;
        const i32 x = s_.host_x + static_cast<i32>(s_.host_next % u32(s_.host_w));
        const i32 y = s_.host_y + static_cast<i32>(s_.host_next / u32(s_.host_w));
        ++s_.host_next;
        if (draw) plot(op, x, y, s);
    }

    Machine& m_;
    Adapter& board_;
    RegisterFile& regs_;
    TwoDEngineState& s_;
};

// A point as DST_LINE_START and DST_LINE_END hold it.
struct Point {
    i32 x, y;
};
Point point(u32 reg) { return {static_cast<i32>(COORD_X.get(reg)), static_cast<i32>(COORD_Y.get(reg))}; }

}  // namespace

void install_engine2d_registers(const BlockContext& block, TwoDEngineState& state) {
    const MachineDesc& d = block.desc();
    const int b = block.index();
    if (const RopWrong* f = d.fault<RopWrong>(b)) state.rop_fault = true, state.rop_fault_code = f->rop;
    state.no_direction = d.fault<BlitNoDirection>(b) != nullptr;
    if (const EngineStuckBit* f = d.fault<EngineStuckBit>(b)) state.stuck_mask = f->mask, state.stuck_value = f->value;
    auto engine = std::make_shared<Engine>(block.machine, block.board, block.regs, state);
    TwoDEngineState* s = &state;
    RegisterFile* r = &block.regs;

    // The master control carries the datatype, ROP and source fields of
    // DP_DATATYPE and DP_MIX as well; a write sets them there too.
    block.on_store(DP_GUI_MASTER_CNTL, [r](u32 g) {
        const u32 src_type = GMC_SRC_DATATYPE_LOW.get(g) | GMC_SRC_DATATYPE_HIGH.get(g) << GMC_SRC_DATATYPE_LOW.width;
        u32 dt = r->peek(DP_DATATYPE);
        dt = DST_DATATYPE.put(dt, GMC_DST_DATATYPE.get(g));
        dt = BRUSH_TYPE.put(dt, GMC_BRUSH_TYPE.get(g));
        dt = SRC_DATATYPE.put(dt, src_type);
        dt = MONO_LSB_FIRST.put(dt, GMC_MONO_LSB_FIRST.get(g));
        r->poke(DP_DATATYPE, dt);
        r->poke(DP_MIX, ROP3.put(SRC_SELECT.put(r->peek(DP_MIX), GMC_SRC_SELECT.get(g)), GMC_ROP3.get(g)));
    });
    // Two views of the directions: the last one written decides.
    block.on_store(DP_CNTL, [s](u32 c) {
        s->left_to_right = LEFT_TO_RIGHT.get(c) != 0, s->top_to_bottom = TOP_TO_BOTTOM.get(c) != 0;
    });
    block.on_store(DP_CNTL_XDIR_YDIR_YMAJOR, [s](u32 c) {
        s->left_to_right = XDIR.get(c) != 0, s->top_to_bottom = YDIR.get(c) != 0;
    });
    // The destination in either order; DST_Y_X reads back the y-high form.
    block.on_store(DST_Y_X, [s](u32) { s->x_y_form = false; });
    block.on_store(DST_X_Y, [r, s](u32 xy) {
        const u32 x = HIGH_HALF.get(xy), y = LOW_HALF.get(xy);
        r->poke(DST_Y_X, HIGH_HALF.put(LOW_HALF.put(0, x), y));
        s->x_y_form = true;
    });
    block.on_store(DST_HEIGHT_WIDTH, [engine](u32 size) { engine->fill_or_blit(size); });
    block.on_write(HOST_DATA0, [engine](u32, int, u32 v) { engine->host_data(v); });
    block.on_write(HOST_DATA_LAST, [engine, s](u32, int, u32 v) {
        engine->host_data(v);
        s->host_open = false;
    });
    block.on_store(DST_LINE_START, [s](u32 p) {
        s->line_x = point(p).x, s->line_y = point(p).y;
    });
    block.on_store(DST_LINE_END, [engine](u32 p) { engine->line_to(point(p).x, point(p).y); });
}

}  // namespace sim
