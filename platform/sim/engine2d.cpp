// The 2D engine: it draws into video memory inside the register write that
// starts an operation, so it is idle again by the time the program reads
// RBBM_STATUS (bit 31 clear) or polls the destination-cache flush.  Every
// write reaches it through the register file, whether the host or the
// command processor made it.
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
// - Bounded: a pixel lands in video memory, or, when its address lies in the
//   AGP region of MC_AGP_LOCATION, at AGP_BASE + its offset in the region,
//   through the AGP bridge's aperture and GART into system memory; any
//   other pixel is dropped and counted.
//
// Faults: rop_wrong (that ROP3 code gives the inverted result), blit_no_direction
// (blits walk left to right, top to bottom, whatever the directions say),
// engine_stuck_bit (bits of every dword the engine writes are forced).
#include <cstring>
#include <memory>

#include "adapter.h"
#include "agp_bridge.h"
#include "board_blocks.h"
#include "machine.h"

namespace sim {

namespace {
using namespace engine2d_reg;

constexpr u32 SOURCE_MEMORY = 2;
constexpr u32 SOURCE_HOST = 4;
constexpr u32 HOST_MONO_OPAQUE = 0;
constexpr u32 HOST_MONO_TRANSPARENT = 1;
constexpr u32 HOST_COLOUR = 3;
constexpr u32 COORD_MASK = 0x3FFF;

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

class Engine {
  public:
    Engine(Machine& m, Adapter& board, RegisterFile& regs, TwoDEngineState& s)
        : m_(m), board_(board), regs_(regs), s_(s) {}

    u32 reg(u32 off) const { return regs_.peek(off); }
    u32 bytes_per_pixel() const {
        switch (reg(DP_DATATYPE) & 0xF) {
            case 2: return 1;
            case 3:
            case 4: return 2;
            case 6: return 4;
            default: return 1;
        }
    }
    u32 pixel_mask() const { return bytes_per_pixel() == 4 ? 0xFFFFFFFFu : (1u << (8 * bytes_per_pixel())) - 1; }

    // The memory a pixel's address reaches, or null.
    u8* memory(u64 a) const {
        const u32 n = bytes_per_pixel();
        if (a + n <= board_.vram_size()) return board_.vram() + a;
        const u32 loc = reg(mmio_reg::MC_AGP_LOCATION);
        const u64 start = u64(loc & 0xFFFF) << 16, end = u64(loc & 0xFFFF0000u) | 0xFFFF;
        AgpAperture* aperture = m_.agp_aperture();
        if (aperture == nullptr || a < start || a + n - 1 > end) return nullptr;
        const u64 bus = u64(reg(AGP_BASE)) + (a - start);
        if (bus < aperture->base()) return nullptr;
        const std::optional<u32> ram = aperture->translate(static_cast<u32>(bus - aperture->base()));
        return ram ? m_.lin_base() + *ram : nullptr;
    }
    u8* pixel_at(u32 offset, u32 pitch, i32 x, i32 y) const {
        if (x < 0 || y < 0) return nullptr;
        return memory(u64(offset) + u64(y) * pitch + u64(x) * bytes_per_pixel());
    }
    u32 load(const u8* at) const {
        u32 v = 0;
        std::memcpy(&v, at, bytes_per_pixel());
        return v;
    }
    u32 read_src(i32 x, i32 y) const {
        const u8* at = pixel_at(reg(SRC_OFFSET), reg(SRC_PITCH), x, y);
        return at != nullptr ? load(at) : 0;
    }

    bool inside_scissors(i32 x, i32 y) const {
        const u32 tl = reg(SC_TOP_LEFT), br = reg(SC_BOTTOM_RIGHT), def = reg(DEFAULT_SC_BOTTOM_RIGHT);
        return x >= i32(tl & 0xFFFF) && y >= i32(tl >> 16) && x < i32(br & 0xFFFF) && y < i32(br >> 16) &&
               x <= i32(def & 0xFFFF) && y <= i32(def >> 16);
    }

    // One pixel of the destination from brush p and source s.
    void plot(i32 x, i32 y, u32 s) {
        if (!inside_scissors(x, y)) return;
        const u64 address = u64(reg(DST_OFFSET)) + u64(y) * reg(DST_PITCH) + u64(x) * bytes_per_pixel();
        u8* at = memory(address);
        if (at == nullptr) {
            ++s_.clipped_writes;
            return;
        }
        const u32 d = load(at);
        const u32 cmp = reg(CLR_CMP_CNTL), msk = reg(CLR_CMP_MSK);
        if (compare_skips(cmp >> 8 & 7, d, reg(CLR_CMP_CLR_DST), msk) ||
            compare_skips(cmp & 7, s, reg(CLR_CMP_CLR_SRC), msk))
            return;
        const u32 rop = reg(DP_MIX) >> 16 & 0xFF;
        u32 r = rop3(rop, reg(DP_BRUSH_FRGD_CLR), s, d);
        if (s_.rop_fault && rop == s_.rop_fault_code) r = ~r;
        const u32 wm = reg(DP_WRITE_MSK);
        const u32 out = ((d & ~wm) | (r & wm)) & pixel_mask();
        std::memcpy(at, &out, bytes_per_pixel());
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

    void fill_or_blit(u32 size) {
        const i32 w = static_cast<i32>(size & COORD_MASK), h = static_cast<i32>(size >> 16 & COORD_MASK);
        const u32 dst = reg(DST_Y_X), src = reg(SRC_Y_X);
        const i32 dx = static_cast<i32>(dst & 0xFFFF), dy = static_cast<i32>(dst >> 16);
        const i32 sx = static_cast<i32>(src & 0xFFFF), sy = static_cast<i32>(src >> 16);
        const u32 select = reg(DP_MIX) >> 8 & 7;
        if (select == SOURCE_HOST) {
            s_.host_open = true;
            s_.host_x = dx, s_.host_y = dy, s_.host_w = w, s_.host_h = h;
            s_.host_next = 0;
            return;
        }
        // The rectangle's first column and row and the steps between them.
        const i32 xstep = s_.left_to_right ? 1 : -1, ystep = s_.top_to_bottom ? 1 : -1;
        i32 x0 = 0, y0 = 0, xs = xstep, ys = ystep;
        if (s_.no_direction) {
            // Placed as the directions say, walked in address order.
            x0 = s_.left_to_right ? 0 : -(w - 1);
            y0 = s_.top_to_bottom ? 0 : -(h - 1);
            xs = ys = 1;
        }
        const u32 solid = reg(DP_SRC_FRGD_CLR);
        for (i32 j = 0; j < h; ++j) {
            const i32 oy = y0 + j * ys;
            for (i32 i = 0; i < w; ++i) {
                const i32 ox = x0 + i * xs;
                const u32 s = select == SOURCE_MEMORY ? read_src(sx + ox, sy + oy) : solid;
                plot(dx + ox, dy + oy, s);
            }
        }
    }

    void host_pixel(u32 s, bool draw) {
        if (s_.host_w <= 0 || s_.host_next >= u32(s_.host_w) * u32(s_.host_h)) return;
        const i32 x = s_.host_x + static_cast<i32>(s_.host_next % u32(s_.host_w));
        const i32 y = s_.host_y + static_cast<i32>(s_.host_next / u32(s_.host_w));
        ++s_.host_next;
        if (draw) plot(x, y, s);
    }

    void host_data(u32 v) {
        if (!s_.host_open) return;
        const u32 datatype = reg(DP_DATATYPE);
        const u32 type = datatype >> 16 & 7;
        if (type == HOST_COLOUR) {
            const u32 bpp = bytes_per_pixel();
            for (u32 k = 0; k < 4 / bpp; ++k) host_pixel(bpp == 4 ? v : v >> (8 * bpp * k) & pixel_mask(), true);
            return;
        }
        const bool lsb_first = datatype >> 30 & 1;
        const u32 fg = reg(DP_SRC_FRGD_CLR), bg = reg(DP_SRC_BKGD_CLR);
        for (u32 bit = 0; bit < 32; ++bit) {
            const u32 byte = bit / 8, in_byte = bit % 8;
            const bool set = v >> (8 * byte + (lsb_first ? in_byte : 7 - in_byte)) & 1;
            host_pixel(set ? fg : bg, set || type == HOST_MONO_OPAQUE);
        }
    }

    // Bresenham from the line start to (x1, y1), the end point left out.
    void line_to(i32 x1, i32 y1) {
        i32 x = s_.line_x, y = s_.line_y;
        const i32 dx = x1 > x ? x1 - x : x - x1, dy = y1 > y ? y1 - y : y - y1;
        const i32 sx = x1 > x ? 1 : -1, sy = y1 > y ? 1 : -1;
        i32 err = dx - dy;
        while (x != x1 || y != y1) {
            plot(x, y, reg(DP_SRC_FRGD_CLR));
            const i32 e2 = 2 * err;
            if (e2 > -dy) err -= dy, x += sx;
            if (e2 < dx) err += dx, y += sy;
        }
        s_.line_x = x1, s_.line_y = y1;
    }

  private:
    Machine& m_;
    Adapter& board_;
    RegisterFile& regs_;
    TwoDEngineState& s_;
};

}  // namespace

void install_engine2d_registers(Machine& m, Adapter& board, RegisterFile& regs, TwoDEngineState& state) {
    const int b = board.index();
    if (const RopWrong* f = m.desc().fault<RopWrong>(b)) state.rop_fault = true, state.rop_fault_code = f->rop;
    state.no_direction = m.desc().fault<BlitNoDirection>(b) != nullptr;
    if (const EngineStuckBit* f = m.desc().fault<EngineStuckBit>(b))
        state.stuck_mask = f->mask, state.stuck_value = f->value;
    auto engine = std::make_shared<Engine>(m, board, regs, state);
    TwoDEngineState* s = &state;
    RegisterFile* r = &regs;

    // The master control carries the datatype, ROP and source fields of
    // DP_DATATYPE and DP_MIX as well; a write sets them there too.
    regs.on_write(DP_GUI_MASTER_CNTL, [r](u32 off, int width, u32 v) {
        r->store(off, width, v);
        const u32 g = r->peek(DP_GUI_MASTER_CNTL);
        const u32 src_type = (g >> 12 & 3) | (g >> 27 & 1) << 2;
        u32 dt = r->peek(DP_DATATYPE) & ~(0xFu | 0xFu << 8 | 7u << 16 | 1u << 30);
        dt |= (g >> 8 & 0xF) | (g >> 4 & 0xF) << 8 | src_type << 16 | (g >> 14 & 1) << 30;
        r->poke(DP_DATATYPE, dt);
        u32 mix = r->peek(DP_MIX) & ~(7u << 8 | 0xFFu << 16);
        mix |= (g >> 24 & 7) << 8 | (g >> 16 & 0xFF) << 16;
        r->poke(DP_MIX, mix);
    });
    // Two views of the directions: the last one written decides.
    regs.on_write(DP_CNTL, [r, s](u32 off, int width, u32 v) {
        r->store(off, width, v);
        const u32 c = r->peek(DP_CNTL);
        s->left_to_right = c & 1, s->top_to_bottom = c >> 1 & 1;
    });
    regs.on_write(DP_CNTL_XDIR_YDIR_YMAJOR, [r, s](u32 off, int width, u32 v) {
        r->store(off, width, v);
        const u32 c = r->peek(DP_CNTL_XDIR_YDIR_YMAJOR);
        s->left_to_right = c >> 31 & 1, s->top_to_bottom = c >> 15 & 1;
    });
    // The destination in either order; DST_Y_X reads back the y-high form.
    regs.on_write(DST_Y_X, [r, s](u32 off, int width, u32 v) {
        r->store(off, width, v);
        s->x_y_form = false;
    });
    regs.on_write(DST_X_Y, [r, s](u32 off, int width, u32 v) {
        r->store(off, width, v);
        const u32 xy = r->peek(DST_X_Y);
        r->poke(DST_Y_X, xy << 16 | xy >> 16);
        s->x_y_form = true;
    });
    regs.on_write(DST_HEIGHT_WIDTH, [r, engine](u32 off, int width, u32 v) {
        r->store(off, width, v);
        engine->fill_or_blit(r->peek(DST_HEIGHT_WIDTH));
    });
    regs.on_write(HOST_DATA0, [engine](u32, int, u32 v) { engine->host_data(v); });
    regs.on_write(HOST_DATA_LAST, [engine, s](u32, int, u32 v) {
        engine->host_data(v);
        s->host_open = false;
    });
    regs.on_write(DST_LINE_START, [r, s](u32 off, int width, u32 v) {
        r->store(off, width, v);
        const u32 p = r->peek(DST_LINE_START);
        s->line_x = static_cast<i32>(p & COORD_MASK), s->line_y = static_cast<i32>(p >> 16 & COORD_MASK);
    });
    regs.on_write(DST_LINE_END, [r, engine](u32 off, int width, u32 v) {
        r->store(off, width, v);
        const u32 p = r->peek(DST_LINE_END);
        engine->line_to(static_cast<i32>(p & COORD_MASK), static_cast<i32>(p >> 16 & COORD_MASK));
    });
}

}  // namespace sim
