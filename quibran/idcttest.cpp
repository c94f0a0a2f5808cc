// The IDCT and motion-compensation test: two small reference pictures,
// six residual blocks sent as run/level coded DCT coefficients, sixteen
// macroblocks reconstructed twice by the engine with different
// motion-compensation commands (by register writes, or as type-3 packets
// with the command processor on), and an exact compare with a software
// model of the prediction.
#include "quibran/idct.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "shell/errors.h"
#include "shell/hooks.h"
#include "platform/platform.h"
#include "shell/prompt.h"
#include "qrl/cfg.h"
#include "qrl/fifo.h"
#include "qrl/pm4.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"
#include "quibran/quibran.h"
#include "quibran/tests3d/utils.h"
#include "shell/runner.h"

using namespace qrl_idct;

// Each repetition paints the pictures, transforms the residual, submits the work, waits for idle
// and compares the frame buffer with a model built from the same pictures. Both submission paths
// draw on pack for the run/level groups and on op_for for the commands of macroblock i, so they
// differ in transport and order, not in content. The transforms share a cosine table built on
// first use. The packet buffer taken through this pointer is given back with std::free, so a
// replacement must return memory that std::free accepts, or null.
void* (*idct_packet_alloc)(std::size_t bytes) = std::malloc;

namespace {

double basis[8][8];
bool basis_built = false;

// Entry n is the block index, 8 * row + column, of the nth coefficient pack visits. A row must
// hold each index from 0 to 63 once, or a coefficient would be lost or sent twice. The test itself
// sends with row 0.
constexpr u8 SCANS[2][64] = {
    {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
     41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
     30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63},
    {0,  8,  16, 24, 1,  9,  2,  10, 17, 25, 32, 40, 48, 56, 57, 49, 41, 33, 26, 18, 3,  11,
     4,  12, 19, 27, 34, 42, 50, 58, 35, 43, 51, 59, 20, 28, 5,  13, 6,  14, 21, 29, 36, 44,
     52, 60, 37, 45, 53, 61, 22, 30, 7,  15, 23, 31, 38, 46, 54, 62, 39, 47, 55, 63}};

// Large enough for full blocks: 16 groups of 4 dwords and an end word make 65 dwords a block, 390
// for six. With commands a packet is 407 or 419 dwords, so 16 of both kinds and the 2-dword
// closing packet take 13218 dwords, or 52872 bytes. More operations or macroblocks need this
// checked again, as the appending code has no bound.
constexpr u32 PACKET_BYTES = 65536;
// The two top bits mark a type-3 packet. The count field in bits 16 to 29 is zero here, and
// append_packet ORs the real count in.
constexpr u32 PACKET_HEADER = 0xC0003100;
constexpr u32 FINAL_CONTROL = 0x40;
// A picture is 17 wide and high because the half-sample filter reads one column and one row beyond
// the 16 it predicts. The 256 columns hold 16 macroblocks side by side, and the output rows start
// below the pictures, so the references survive for the model.
constexpr i32 PIC = 17, AREA_ROWS = 144, AREA_COLUMNS = 256, PIC2_X = 32, UPPER_ROW = 32, LOWER_ROW = 64;
// The 24 rows are 16 rows for blocks 0 to 3 and 8 rows for blocks 4 and 5.
constexpr int MB = 16, MB_ROWS = 24;

// Ties move away from zero on both sides: 2.5 gives 3, and -2.5 gives -trunc(3.0) = -3.
i16 round_half_away(double y) {
    return static_cast<i16>(y >= 0 ? std::trunc(y + 0.5) : -std::trunc(0.5 - y));
}

// One coefficient group being filled.
struct Group {
    u32 runs = 0xFFFFFFFF;
    i16 level[4] = {};
    int used = 0;
    // The cast to u16 stops sign extension: a second level of -2 must enter as 0xFFFE, or its
    // upper ones would overwrite the first level's half.
    u32 first_pair() const { return u32(u16(level[0])) << 16 | u16(level[1]); }
    u32 second_pair() const { return u32(u16(level[2])) << 16 | u16(level[3]); }
};

// Walks the scan and hands every full (or padded last) group to emit.
template <class Emit>
void pack(const i16 block[64], int scan, Emit emit) {
    const u8* order = SCANS[scan != 0 ? 1 : 0];
    Group g;
    u32 run = 0;
    for (int pos = 0; pos < 64; ++pos) {
        const i16 v = block[order[pos]];
        if (v == 0) {
            ++run;
            continue;
        }
        // The first run goes into the top byte and the fourth into the lowest: shifts 24, 16, 8,
        // 0. A run is at most 63, so it fits its byte.
        const int shift = 24 - 8 * g.used;
        g.runs = (g.runs & ~(0xFFu << shift)) | run << shift;
        g.level[g.used++] = v;
        run = 0;
        if (g.used == 4) {
            emit(g);
            g = Group{};
        }
    }
    // True for a block of zeros and for one whose last group was full and already emitted, so no
    // group of padding alone is sent.
    if (g.used == 0) return;
    const i16 last = g.level[g.used - 1];
    // Unused places get run 63 and a copy of the last level. Scan values 5, 0, 0, -3 followed by
    // zeros give runs 0x00023F3F and levels 5, -3, -3, -3.
    for (; g.used < 4; ++g.used) {
        const int shift = 24 - 8 * g.used;
        g.runs = (g.runs & ~(0xFFu << shift)) | 63u << shift;
        g.level[g.used] = last;
    }
    emit(g);
}

// The mode's macroblock operations of both reconstructions.
struct Op {
    u32 src2, src1, dst, start;
};
// Base register values for a group of operations; op_for ORs in the bits that depend on the
// macroblock, so those bits must stay clear here.
constexpr u32 OPS_A[3][4] = {{0, 0x30000000, 0x20, 0xCA000000},
                             {0, 0x30000000, 0x30, 0x2A000000},
                             {0x100010, 0x30100010, 0x80030, 0x2A000000}};
constexpr u32 OPS_B[6][4] = {{0, 0x30000000, 0x40, 0xAA000000},        {0x100000, 0x30100000, 0x48, 0xAA000000},
                             {0, 0x30000000, 0x50, 0x0A000000},        {0x80000, 0x30080000, 0x54, 0x0A000000},
                             {0x100010, 0x30100010, 0x80050, 0x0A000000}, {0x180010, 0x30180010, 0x80054, 0x0A000000}};
Op op_for(const u32 row[4], u32 i) {
    // r picks the half-sample step of the first picture and q that of the second, as in model.
    // Their bit 0 (horizontal) stays in bit 0 and their bit 1 (vertical) moves to bit 16; i << 20
    // is 16 * i in the upper half, the macroblock's column. For i = 6, q = 1 and r = 2, so x = 1,
    // y = 0x10000 and m = 0x600000.
    const u32 q = i / 4, r = i % 4;
    const u32 x = (q & 2) << 15 | (q & 1), y = (r & 2) << 15 | (r & 1), m = i << 20;
    return {row[0] | x, row[1] | y, row[2] | m, row[3]};
}

bool debug(const TEST* t) { return t->cl->debug != 0; }

void paint(const TEST* t) {
    u8* fb = plat_lin_as<u8>(t->cfg->fb_pointer);
    const i32 pitch = t->cfg->pitch;
    // Cleared row by row, since the pitch may be wider than the area. This also removes the
    // results of the repetition before, which could otherwise pass the compare.
    for (i32 y = 0; y < AREA_ROWS; ++y) std::memset(fb + y * pitch, 0, AREA_COLUMNS);
    for (i32 y = 0; y < PIC; ++y)
        for (i32 x = 0; x < PIC; ++x) {
            // Neither ramp wraps: the largest values, at x = y = 16, are 96 here and 224 in the
            // second picture.
            fb[y * pitch + x] = static_cast<u8>(2 * x + 4 * y);
            fb[y * pitch + PIC2_X + x] = static_cast<u8>(4 * x + 2 * y + 128);
        }
}

void write_direct(const i16 blocks[6][64], const u32 (*ops)[4], int nops, u32 i, u32 reg_base) {
    // By registers the residual goes in ahead of the operations; in a packet the operations come
    // first.
    for (int b = 0; b < 6; ++b) idct_pack_direct(blocks[b], 0, reg_base);
    for (int k = 0; k < nops; ++k) {
        const Op op = op_for(ops[k], i);
        QRL_regw32(SE_MC_SRC2_CNTL, op.src2);
        QRL_regw32(SE_MC_SRC1_CNTL, op.src1);
        QRL_regw32(SE_MC_DST_CNTL, op.dst);
        QRL_regw32(SE_MC_CNTL_START, op.start);
    }
}

void append_packet(u32* buf, u32* n, const i16 blocks[6][64], const u32 (*ops)[4], int nops, u32 i, u32 code) {
    const u32 head = *n;
    // The header's place is kept because the length is known only after the blocks are packed.
    buf[(*n)++] = PACKET_HEADER;
    buf[(*n)++] = 0;
    // Code 2 introduces one operation and code 5 a pair, so with code 5 the number of operations
    // must be even.
    const int per_code = code == 2 ? 1 : 2;
    for (int k = 0; k < nops; ++k) {
        if (k % per_code == 0) buf[(*n)++] = code;
        const Op op = op_for(ops[k], i);
        for (u32 v : {op.src2, op.src1, op.dst, op.start}) buf[(*n)++] = v;
    }
    for (int b = 0; b < 6; ++b) idct_pack_packets(blocks[b], 0, buf, n);
    // The count is the dwords after the header less one: a full 407-dword packet carries 405.
    buf[head] |= ((*n - head - 2) & 0x3FFF) << 16;
}

// The software model of macroblock i: both predictions, the prediction
// array, the residual and the expected bytes.
struct Model {
    u8 p1[MB * MB], p2[MB * MB], prediction[MB * MB_ROWS], expected[MB * MB_ROWS];
    i16 residual[MB * MB_ROWS];
};

void model(const u8* fb, i32 pitch, const i16 blocks[6][64], u32 i, Model* m) {
    // Lays the blocks out two across and three down in a 16-wide array. Entry 10 of block 3 lands
    // in row 9, column 10, at index 9 * 16 + 10 = 154.
    for (int b = 0; b < 6; ++b)
        for (int n = 0; n < 64; ++n) m->residual[(b / 2 * 8 + n / 8) * MB + b % 2 * 8 + n % 8] = blocks[b][n];
    for (int quarter = 0; quarter < 4; ++quarter) {
        const int qx = quarter % 2 * 8, qy = quarter / 2 * 8;
        mc_predict_8x8(fb + qy * pitch + qx, pitch, m->p1 + qy * MB + qx, MB, static_cast<int>(i & 3));
        mc_predict_8x8(fb + qy * pitch + PIC2_X + qx, pitch, m->p2 + qy * MB + qx, MB, static_cast<int>(i >> 2 & 3));
    }
    // The arrays are contiguous, so 64 bytes are four full rows of 16, not an 8x8 block; four
    // calls cover the 256 bytes.
    for (int k = 0; k < 4; ++k) mc_mean_64(m->p1 + 64 * k, m->p2 + 64 * k, m->prediction + 64 * k);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Blocks 4 and 5 have no prediction of their own: they reuse the one computed for
            // block 0 and block 3.
            m->prediction[(16 + y) * MB + x] = m->prediction[y * MB + x];
            m->prediction[(16 + y) * MB + 8 + x] = m->prediction[(8 + y) * MB + 8 + x];
        }
    for (int k = 0; k < 6; ++k) mc_add_residual_64(m->prediction + 64 * k, m->residual + 64 * k, m->expected + 64 * k);
}

void dump(FILE* log, const u8* bytes, int rows) {
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < MB; ++x) shell_log_printf(log, LOG_FILE, "%02x ", bytes[y * MB + x]);
        shell_log_printf(log, LOG_FILE, "\n");
    }
    shell_log_printf(log, LOG_FILE, "\n");
}

}  // namespace

void quibran_idct_reset_state() { idct_packet_alloc = std::malloc; }

void idct_build_basis() {
    // The scale makes the basis orthonormal, so the same table serves both directions. A flat
    // block of 8 transforms to a first coefficient of 64 * 8 * 0.125 = 64 and zeros elsewhere.
    for (int x = 0; x < 8; ++x)
        for (int u = 0; u < 8; ++u)
            basis[x][u] = 0.5 * (u == 0 ? 1 / std::sqrt(2.0) : 1.0) * std::cos((2 * x + 1) * u * M_PI / 16);
    basis_built = true;
}

void fdct_8x8(const i16 in[64], i16 out[64]) {
    if (!basis_built) idct_build_basis();
    // Results are collected here before out is written, so in and out may be the same array, as
    // test_BIDCT passes them.
    double r[64];
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 8; ++j) {
            double sum = 0;
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) sum += basis[y][i] * in[8 * y + x] * basis[x][j];
            r[8 * i + j] = sum;
        }
    for (int n = 0; n < 64; ++n) out[n] = round_half_away(r[n]);
}

void idct_8x8(const i16 in[64], i16 out[64]) {
    if (!basis_built) idct_build_basis();
    double r[64];
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y) {
            double sum = 0;
            for (int u = 0; u < 8; ++u)
                for (int v = 0; v < 8; ++v) sum += basis[x][u] * basis[y][v] * in[8 * u + v];
            r[8 * x + y] = sum;
        }
    for (int n = 0; n < 64; ++n) out[n] = round_half_away(r[n]);
}

void idct_pack_direct(const i16 block[64], int scan, u32 reg_base) {
    pack(block, scan, [reg_base](const Group& g) {
        plat_mmio_write32(reg_base + IDCT_RUNS, g.runs);
        plat_mmio_write32(reg_base + IDCT_LEVELS, g.first_pair());
        plat_mmio_write32(reg_base + IDCT_LEVELS, g.second_pair());
    });
    // Written after the last group, and also for a block of zeros, which sends nothing else.
    plat_mmio_write32(reg_base + IDCT_RUNS, 0xFFFFFFFF);
}

void idct_pack_packets(const i16 block[64], int scan, u32* buffer, u32* count) {
    pack(block, scan, [buffer, count](const Group& g) {
        // A 1 announces a group and the 0 after the loop ends the block. The level pairs go in the
        // opposite order to the register path.
        buffer[(*count)++] = 1;
        buffer[(*count)++] = g.runs;
        buffer[(*count)++] = g.second_pair();
        buffer[(*count)++] = g.first_pair();
    });
    buffer[(*count)++] = 0;
}

void mc_predict_8x8(const u8* src, int src_stride, u8* dst, int dst_stride, int halfpel) {
    u16 a[9][9];
    // Nine rows and columns are read whatever halfpel is, so the source must be readable that far
    // even for a plain copy.
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) a[y][x] = src[y * src_stride + x];
    int shift = 0;
    if (halfpel & 1) {
        // Row 8 is filtered too because the vertical step needs it. Working in place is possible
        // since a[y][x + 1] is still unfiltered when it is read.
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 8; ++x) a[y][x] = static_cast<u16>(a[y][x] + a[y][x + 1] + 1);
        shift = 1;
    }
    if (halfpel & 2) {
        // With both steps, samples 10, 11 over 12, 13 give 22 and 26, then 49, and 49 >> 2 = 12.
        // The largest sum is 1023, well within u16.
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) a[y][x] = static_cast<u16>(a[y][x] + a[y + 1][x] + 1);
        ++shift;
    }
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) dst[y * dst_stride + x] = static_cast<u8>(a[y][x] >> shift);
}

void mc_mean_64(const u8* a, const u8* b, u8* out) {
    // Halves round up: 10 and 11 give 11.
    for (int n = 0; n < 64; ++n) out[n] = static_cast<u8>((a[n] + b[n] + 1) >> 1);
}

void mc_add_residual_64(const u8* prediction, const i16* residual, u8* out) {
    for (int n = 0; n < 64; ++n) {
        // The sum is formed as int and clamped: 250 + 20 stores 255 and 10 - 128 stores 0.
        const int v = prediction[n] + residual[n];
        out[n] = static_cast<u8>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
}

void idct_residual_blocks(i16 blocks[6][64]) {
    for (int n = 0; n < 64; ++n) {
        // The six ramps stay between -128 and 127, so the log dump's low byte holds the full
        // residual.
        blocks[0][n] = static_cast<i16>(n - 128);
        blocks[1][n] = static_cast<i16>(n - 64);
        blocks[2][n] = static_cast<i16>(n);
        blocks[3][n] = static_cast<i16>(n + 64);
        blocks[4][n] = static_cast<i16>(2 * n - 128);
        blocks[5][n] = static_cast<i16>(2 * n);
    }
}

i16 test_BIDCT(TEST* t) {
    SHELL_CL* c = t->cl;
    const bool packets = c->pm4 != 0 && c->pm4_configured != 0;
    i16 saved_status = 0, pass_status = 1, result = 1, abort_request = 0;
    shell_test_begin(&saved_status, &pass_status, &result, &abort_request, t);
    u32* buf = nullptr;
    if (packets) {
        buf = static_cast<u32*>(idct_packet_alloc(PACKET_BYTES));
        // The test has already begun, so a failed allocation is reported and closed with
        // shell_test_end like any other result.
        if (buf == nullptr) {
            shell_report_test_error(&pass_status, &result, saved_status, t, 0, 0,
                                    "Unable to allocate PM4 packet buffer");
            shell_test_end(saved_status, abort_request, &result, t);
            return result;
        }
    }
    const i32 pitch = t->cfg->pitch;
    u8* fb = plat_lin_as<u8>(t->cfg->fb_pointer);
    for (i32 rep = 0; rep < t->var->subtest_repeat; ++rep) {
        pass_status = 1;
        if (debug(t)) std::printf("drawing pattern ...\n");
        paint(t);
        i16 blocks[6][64];
        idct_residual_blocks(blocks);
        for (auto& b : blocks) fdct_8x8(b, b);
        if (debug(t)) std::printf("idct ...\n");

        setup_idct_3d_engine(static_cast<i16>(pitch));
        FIFO_waitforfifo(2);
        QRL_regw32(PP_SRC_OFFSET_0, 0);
        QRL_regw32(PP_SRC_OFFSET_1, PIC2_X);
        QRL_regw32(IDCT_CONTROL, 0);
        QRL_regw32(IDCT_CONTROL, 0x100);
        QRL_regw32(IDCT_CONTROL, 0);
        if (!packets) {
            for (u32 i = 0; i < 16; ++i) write_direct(blocks, OPS_A, 3, i, t->cfg->reg_pointer);
            for (u32 i = 0; i < 16; ++i) write_direct(blocks, OPS_B, 6, i, t->cfg->reg_pointer);
            QRL_regw32(IDCT_CONTROL, FINAL_CONTROL);
        } else {
            u32 n = 0;
            for (u32 i = 0; i < 16; ++i) append_packet(buf, &n, blocks, OPS_A, 3, i, 2);
            for (u32 i = 0; i < 16; ++i) append_packet(buf, &n, blocks, OPS_B, 6, i, 5);
            // The count stays zero because one dword follows the header. That dword carries the
            // control value the register path writes to IDCT_CONTROL.
            buf[n++] = PACKET_HEADER;
            buf[n++] = FINAL_CONTROL;
            for (u32 k = 0; k < n; ++k) pm4_write(buf[k]);
        }
        if (debug(t)) std::printf("Waiting for idle...\n");
        // The compare reads the frame buffer with the processor, so the engine must have finished
        // writing it.
        FIFO_waitforidle();
        QRL_regw32(IDCT_CONTROL, 0);
        if (debug(t)) std::printf("check results...\n");

        // The forward transform overwrote the blocks in place; the model needs the residual
        // itself, so it is built again.
        idct_residual_blocks(blocks);
        for (u32 i = 0; i < 16; ++i) {
            Model m;
            model(fb, pitch, blocks, i, &m);
            u8 got[MB * MB_ROWS];
            const char* which = nullptr;
            // Both reconstructions must give the same bytes, so one expected array serves the two
            // areas.
            for (i32 area : {UPPER_ROW, LOWER_ROW}) {
                for (int y = 0; y < MB_ROWS; ++y) std::memcpy(got + y * MB, fb + (area + y) * pitch + 16 * i, MB);
                if (std::memcmp(got, m.expected, sizeof got) != 0) {
                    which = area == UPPER_ROW ? "upper" : "lower";
                    break;
                }
            }
            if (which == nullptr) continue;
            char message[64];
            std::snprintf(message, sizeof message, "%s error : i[%u]\n", which, static_cast<unsigned>(i));
            shell_report_test_error(&pass_status, &result, saved_status, t, 0, 0, message);
            if (c->logext) {
                FILE* log = c->var.log;
                dump(log, m.p1, MB);
                dump(log, m.p2, MB);
                dump(log, m.prediction, MB_ROWS);
                u8 low[MB * MB_ROWS];
                for (int k = 0; k < MB * MB_ROWS; ++k) low[k] = static_cast<u8>(m.residual[k]);
                dump(log, low, MB_ROWS);
                dump(log, m.expected, MB_ROWS);
                dump(log, got, MB_ROWS);
            }
            // The first wrong macroblock ends the compare, so a repetition reports at most one
            // error.
            break;
        }
        t->var->subtest_current = rep;
        t->subtest_state = pass_status;
        abort_request = shell_subtest_prompt(t);
        if (abort_request == 1) break;
    }
    // buf is null on the register path, which std::free accepts.
    std::free(buf);
    shell_test_end(saved_status, abort_request, &result, t);
    return result;
}
