// The IDCT and motion-compensation unit.  It decodes run/level coded
// blocks into residuals and builds macroblocks from two reference pictures
// in video memory, inside the register write (or the command-processor
// packet) that starts an operation, so it is idle by the time the program
// polls RBBM_STATUS.
//
// Coefficients, direct path: IDCT_RUNS takes a group's runs dword (byte 3
// the run before the first coefficient, down to byte 0 before the fourth),
// then IDCT_LEVELS the first-and-second levels (first in bits 31-16), then
// IDCT_LEVELS the third-and-fourth; IDCT_RUNS := 0xFFFFFFFF ends the block.
// Runs walk the zig-zag scan; a run that carries the position to 64 or
// beyond ends the group there (padding).  A finished block is transformed
// (floating-point inverse DCT, rounded half away from zero) into the next
// of six residual slots: luminance 0-3, chrominance 4 and 5.  The first
// block after an operation starts a new set at slot 0.  IDCT_CONTROL bit 8
// resets the unit; its other bits are kept and do nothing.
//
// Operations: a SE_MC_CNTL_START write runs one with SE_MC_SRC1_CNTL,
// SE_MC_SRC2_CNTL and SE_MC_DST_CNTL as they stand.
// - SE_MC_SRCn_CNTL: bits 15-0 the source x, bits 27-16 the source y, both
//   in half pixels, inside reference picture n; picture 1 starts at byte
//   PP_SRC_OFFSET_0, picture 2 at PP_SRC_OFFSET_1.  Bits 31-28 are ignored.
// - SE_MC_DST_CNTL: bits 27-20 the macroblock (destination column 16 x mb),
//   bits 6-5 the destination area (its first row is 32 x area), bit 4 the
//   chrominance band (rows 16-23 of the macroblock), bit 19 the right half
//   of the band (columns 8-15), bits 3-0 the first row inside the band or
//   the luminance rows.  A macroblock is 16 columns by 24 rows: rows 0-15
//   luminance blocks 0 | 1 over 2 | 3, rows 16-23 chrominance blocks 4 | 5.
// - SE_MC_CNTL_START: bit 31 a 16-column region (else 8), bits 30-29 its
//   height (0: 4 rows, 1: 8, 2 and 3: 16), bit 27 the mean of both
//   pictures (else picture 1 alone), bit 25 adds the residual; the other
//   bits are ignored.  A start word of 0 starts nothing, so that a program
//   that zeroes the engine's registers draws nothing (quibran's IDCT test
//   never starts with 0).
// Pixel (u, v) of the region is predicted at source half-pel position
// (x + 2u, y + 2v) of each picture: a whole position is the pixel itself,
// a horizontal half (a + b + 1) >> 1, a vertical half (a + c + 1) >> 1,
// both (a + b + c + d + 3) >> 2; the mean is (p1 + p2 + 1) >> 1; the
// residual of the same place in the macroblock is added and the sum
// clamped to 0-255.  Rows are the colour buffer's pitch in pixels, one byte
// each (RB3D_COLORPITCH bits 12-3 x 8, which the render back end owns and
// offers), apart in the pictures and the destination; the destination
// starts at the buffer's offset (RB3D_COLOROFFSET bits 31-4).
// Every read or write outside video memory is dropped and counted (a read
// gives 0).
//
// Packets (type 3, opcode 0x31, which the unit takes in the command
// processor's table): a control
// word (bit 8 resets the unit, as IDCT_CONTROL), then codes: 2 and four
// values (SE_MC_SRC2_CNTL, SE_MC_SRC1_CNTL, SE_MC_DST_CNTL,
// SE_MC_CNTL_START) for one operation; 5 and eight values for two; 1 and a
// group: runs, third-and-fourth levels, first-and-second levels; 0 ends a
// block.  A packet's blocks are decoded before its operations run, so a
// packet carries one macroblock whatever the order of its codes.
//
// Faults: idct_off_by_one (the top-left byte of one macroblock in one area
// comes out one higher), idct_halfpel_rounding (half-pel averages add their
// rounding constant twice).
#include "platform/sim/adapter/idct_mc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/sim/adapter/adapter.h"
#include "platform/sim/pc/machine.h"
#include "platform/sim/adapter/render_backend.h"

namespace sim {

namespace {
using namespace idct_mc_reg;

constexpr u8 ZIGZAG[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                           12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                           35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                           58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

i16 round_half_away(double y) {
    return static_cast<i16>(y >= 0 ? std::trunc(y + 0.5) : -std::trunc(0.5 - y));
}

struct Operation {
    u32 src2, src1, dst, start;
};

class Unit {
  public:
    Unit(Adapter& board, RegisterFile& regs, IdctMcState& s) : board_(board), regs_(regs), s_(s) {}

    void reset() {
        for (auto& block : s_.residual)
            for (i16& v : block) v = 0;
        s_.next_slot = 0;
        s_.set_used = false;
        start_block();
    }

    void runs(u32 v) {
        if (v == IDCT_BLOCK_END) {
            end_block();
            return;
        }
        s_.runs = v;
        s_.have_runs = true;
        s_.have_first = false;
    }
    void levels(u32 v) {
        if (!s_.have_runs) {
            s_.log.push_back("levels without runs dropped");
            return;
        }
        if (!s_.have_first) {
            s_.first_pair = v;
            s_.have_first = true;
            return;
        }
        group(s_.runs, s_.first_pair, v);
    }
    void group(u32 runs, u32 first_pair, u32 second_pair) {
        if (s_.position < 64) s_.position = idct_mc_unpack_group(s_.coeffs, runs, first_pair, second_pair, s_.position);
        s_.have_runs = s_.have_first = false;
    }
    void end_block() {
        if (s_.set_used) {
            s_.next_slot = 0;
            s_.set_used = false;
        }
        idct_mc_inverse(s_.coeffs, s_.residual[s_.next_slot]);
        s_.next_slot = (s_.next_slot + 1) % 6;
        ++s_.blocks;
        start_block();
    }

    void operate(const Operation& op) {
        if (op.start == 0) return;
        ++s_.operations;
        s_.set_used = true;
        const ColourBuffer buffer = colour_buffer(regs_);
        const u32 pitch = buffer.pitch;
        const u32 mb = op.dst >> 20 & 0xFF, area = op.dst >> 5 & 3;
        const u32 band = (op.dst >> 4 & 1) * 16, right = (op.dst >> 19 & 1) * 8;
        const u32 first_row = band + (op.dst & 0xF);
        const u32 width = (op.start >> 31) != 0 ? 16 : 8;
        const u32 height = 4u << std::min<u32>(op.start >> 29 & 3, 2);
        const bool mean = (op.start >> 27 & 1) != 0, add = (op.start >> 25 & 1) != 0;
        const u64 dest = u64(buffer.offset) + u64(32 * area) * pitch + 16 * mb;
        // The registers are read once per operation, not per pixel.
        const u32 src1_offset = regs_.peek(PP_SRC_OFFSET_0), src2_offset = regs_.peek(PP_SRC_OFFSET_1);
        for (u32 v = 0; v < height; ++v)
            for (u32 u = 0; u < width; ++u) {
                int value = predict(src1_offset, op.src1, u, v, pitch);
                if (mean) value = (value + predict(src2_offset, op.src2, u, v, pitch) + 1) >> 1;
                const u32 row = first_row + v, column = right + u;
                if (add && row < 24 && column < 16)
                    value += s_.residual[(row / 8) * 2 + column / 8][(row % 8) * 8 + column % 8];
                value = value < 0 ? 0 : value > 255 ? 255 : value;
                if (s_.off_by_one && area == s_.off_by_one_area && mb == s_.off_by_one_macroblock && row == 0 &&
                    column == 0)
                    value = (value + 1) & 0xFF;
                put(dest + u64(row) * pitch + column, static_cast<u8>(value));
            }
    }

    // One type-3 packet of IDCT_OPCODE: the words after the header.
    void packet(const std::vector<u32>& w) {
        if (w.empty()) return;
        if ((w[0] & IDCT_RESET) != 0) reset();
        std::vector<Operation> ops;
        size_t i = 1;
        auto need = [&](size_t n) {
            if (i + n <= w.size()) return true;
            s_.log.push_back("IDCT packet ends inside a code");
            return false;
        };
        while (i < w.size()) {
            const u32 code = w[i++];
            if (code == 2 || code == 5) {
                const size_t n = code == 2 ? 1 : 2;
                if (!need(4 * n)) break;
                for (size_t k = 0; k < n; ++k, i += 4) ops.push_back({w[i], w[i + 1], w[i + 2], w[i + 3]});
            } else if (code == 1) {
                if (!need(3)) break;
                group(w[i], w[i + 2], w[i + 1]);
                i += 3;
            } else if (code == 0) {
                end_block();
            } else {
                char line[64];
                std::snprintf(line, sizeof line, "IDCT packet code %08X unknown, rest dropped", static_cast<unsigned>(code));
                s_.log.push_back(line);
                break;
            }
        }
        for (const Operation& op : ops) operate(op);
    }

  private:
    void start_block() {
        for (i16& c : s_.coeffs) c = 0;
        s_.position = 0;
        s_.have_runs = s_.have_first = false;
    }

    int pixel(u64 address) {
        if (address >= board_.vram_size()) {
            ++s_.dropped_accesses;
            return 0;
        }
        return board_.vram()[address];
    }
    void put(u64 address, u8 value) {
        if (address >= board_.vram_size()) {
            ++s_.dropped_accesses;
            return;
        }
        board_.vram()[address] = value;
        ++s_.pixels_written;
        s_.highest_write = std::max(s_.highest_write, address);
    }
    int predict(u32 base, u32 src, u32 u, u32 v, u32 pitch) {
        const u32 hx = (src & 0xFFFF) + 2 * u, hy = (src >> 16 & 0xFFF) + 2 * v;
        const u64 at = u64(base) + u64(hy >> 1) * pitch + (hx >> 1);
        const int twice = s_.halfpel_rounding ? 2 : 1;
        const int a = pixel(at);
        if ((hx & 1) == 0 && (hy & 1) == 0) return a;
        if ((hy & 1) == 0) return (a + pixel(at + 1) + twice) >> 1;
        if ((hx & 1) == 0) return (a + pixel(at + pitch) + twice) >> 1;
        return (a + pixel(at + 1) + pixel(at + pitch) + pixel(at + pitch + 1) + 3 * twice) >> 2;
    }

    Adapter& board_;
    RegisterFile& regs_;
    IdctMcState& s_;
};
}  // namespace

int idct_mc_unpack_group(i16 block[64], u32 runs, u32 first_pair, u32 second_pair, int position) {
    const i16 levels[4] = {static_cast<i16>(first_pair >> 16), static_cast<i16>(first_pair & 0xFFFF),
                           static_cast<i16>(second_pair >> 16), static_cast<i16>(second_pair & 0xFFFF)};
    for (int k = 0; k < 4; ++k) {
        position += static_cast<int>(runs >> (24 - 8 * k) & 0xFF) + (k == 0 ? 0 : 1);
        if (position >= 64) return 64;
        block[ZIGZAG[position]] = levels[k];
    }
    return position + 1 >= 64 ? 64 : position + 1;
}

void idct_mc_inverse(const i16 in[64], i16 out[64]) {
    static double t[8][8];
    static bool built = false;
    if (!built) {
        for (int x = 0; x < 8; ++x)
            for (int u = 0; u < 8; ++u)
                t[x][u] = 0.5 * (u == 0 ? 1 / std::sqrt(2.0) : 1.0) * std::cos((2 * x + 1) * u * M_PI / 16);
        built = true;
    }
    double r[64];
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y) {
            double sum = 0;
            for (int u = 0; u < 8; ++u)
                for (int v = 0; v < 8; ++v) sum += t[x][u] * t[y][v] * in[8 * u + v];
            r[8 * x + y] = sum;
        }
    for (int n = 0; n < 64; ++n) out[n] = round_half_away(r[n]);
}

void install_idct_mc_registers(const BlockContext& block, IdctMcState& state) {
    const int b = block.index();
    if (const IdctOffByOne* f = block.desc().fault<IdctOffByOne>(b)) {
        state.off_by_one = true;
        state.off_by_one_area = f->reconstruction;
        state.off_by_one_macroblock = f->macroblock;
    }
    state.halfpel_rounding = block.desc().fault<IdctHalfpelRounding>(b) != nullptr;
    auto unit = std::make_shared<Unit>(block.board, block.regs, state);
    RegisterFile* r = &block.regs;

    block.on_store(IDCT_RUNS, [unit](u32 runs) { unit->runs(runs); });
    block.on_store(IDCT_LEVELS, [unit](u32 levels) { unit->levels(levels); });
    block.on_store(IDCT_CONTROL, [unit](u32 control) {
        if ((control & IDCT_RESET) != 0) unit->reset();
    });
    block.on_store(SE_MC_CNTL_START, [unit, r](u32 start) {
        unit->operate({r->peek(SE_MC_SRC2_CNTL), r->peek(SE_MC_SRC1_CNTL), r->peek(SE_MC_DST_CNTL), start});
    });
    block.on_packet(IDCT_OPCODE, [unit](const std::vector<u32>& words) { unit->packet(words); });
}

}  // namespace sim
