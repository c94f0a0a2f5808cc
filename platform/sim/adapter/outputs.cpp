// The display outputs and their signatures.
//
// Rules of the block:
// - A CRTC scans while its display requests are on (GEN_CNTL bit 26 clear);
//   CRTC2 besides only on a board whose chip has a second CRTC and while
//   CRTC2_GEN_CNTL bit 25 is set.  While it scans, bit 0 of its status
//   register (CRTC_STATUS, CRTC2_STATUS) shows vertical blank, the last
//   twentieth of each 60 Hz frame; otherwise it reads 0.  The rising edge
//   of the bit ends a frame.  A `crtc_frozen` CRTC never scans.
// - An output latches a signature at a frame end of the CRTC driving it
//   when it was armed for that whole frame, i.e. armed before the frame's
//   start; otherwise its signature registers keep their value.  In an
//   interlaced mode (GEN_CNTL bit 1) frames alternate between field 0 and
//   field 1 (the frame ending at an odd edge count is field 1), and a DAC
//   latches only at the end of the field it was armed for.
// - The DACs: DAC_CNTL (first) and DAC_CNTL2 (second) bit 19 arms, bit 20
//   picks the second field.  The 30-bit signature goes to SIG1 bits 0-9
//   and 16-25 and SIG2 bits 0-9, the 6 bits of its bits 26-31 to SIG2 bits
//   16-21.  TMDS_CNTL bit 30 enables TMDS_CRC (30 bits).  LVDS_PLL_CNTL bit
//   20 (the LVDS) or FP2_GEN_CNTL bit 23 (the second flat panel) enables
//   LVDS_DVO_CRC (31 bits); a write to it is kept until the next latch.
// - The driving CRTC: the first DAC CRTC2 when DISP_OUTPUT_CNTL bits 0-1 =
//   1 (chip groups 1 and 3) or DAC_CNTL2 bit 0 is set (group 2); the second
//   DAC CRTC2 when DISP_OUTPUT_CNTL bits 2-3 = 1 (group 3), else while
//   CRTC2's display requests are on (frozen or not); the digital outputs
//   by their CRTC bits, FP_GEN_CNTL, LVDS_GEN_CNTL bit 23 / LVDS_PLL_CNTL
//   bits 18-19, FP2_GEN_CNTL; else CRTC1.
// - The state is looked at lazily: on every access to a status, control or
//   signature register the frame ends passed since are latched, with the
//   picture as it is at that access.
#include "platform/sim/adapter/outputs.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <memory>

#include "platform/sim/adapter/adapter.h"
#include "platform/sim/pc/machine.h"
#include "platform/sim/pc/monitor.h"
#include "platform/sim/regmap.h"
#include "inc/zel_product.h"

namespace sim {

namespace {
using namespace mmio_reg;
using namespace display_timing;

constexpr u32 CRTC_INTERLACE = 1u << 1;

constexpr std::array<u32, 256> crc_table() {
    std::array<u32, 256> t{};
    for (u32 i = 0; i < 256; ++i) {
        u32 c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}
constexpr std::array<u32, 256> CRC_TABLE = crc_table();

u32 crc_word(u32 crc, u32 w) {
    const u8 b[4] = {u8(w), u8(w >> 8), u8(w >> 16), u8(w >> 24)};
    return crc32_bytes(crc, b, 4);
}

// The chip group of the two-CRTC chips: 3 Pardo and Kessik/Lum, 2 Hesper
// and Ilmar, 1 the other two-CRTC chips; 0 a chip with one CRTC.
template <size_t N>
bool one_of(const u16 (&ids)[N], u16 id) {
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}
int chip_group(u16 id) {
    namespace zp = zel_product;
    if (one_of(zp::PARDO, id) || one_of(zp::KL_S1, id) || one_of(zp::KL_S2, id)) return 3;
    if (one_of(zp::HESPER_S1, id) || one_of(zp::HESPER_S2, id) || one_of(zp::ILMAR_S1, id) ||
        one_of(zp::ILMAR_S2, id))
        return 2;
    if (id == zp::FEN1 || id == zp::FEN2 || one_of(zp::OSTRA, id) || one_of(zp::IGP3_B, id)) return 1;
    return 0;
}
bool kessik_lum(u16 id) { return one_of(zel_product::KL_S1, id) || one_of(zel_product::KL_S2, id); }

struct Outputs {
    Machine& m;
    Adapter& b;
    RegisterFile& r;
    OutputsState& s;
    int group;
    bool frozen[2];
    const DisplaySignature* forced[OUTPUT_COUNT];

    // Display requests on; a frozen CRTC stays on, and drives its outputs,
    // but never scans.
    // CRTC2 besides only on a chip with a second CRTC and while it is
    // enabled.
    bool on(int crtc) {
        if (crtc == 1) return !(r.peek(CRTC_GEN_CNTL) & CRTC_DISP_OFF);
        const u32 g = r.peek(CRTC2_GEN_CNTL);
        return group != 0 && (g & CRTC_EN) && !(g & CRTC_DISP_OFF);
    }
    bool scans(int crtc) { return !frozen[crtc - 1] && on(crtc); }
    static u64 edges_at(u64 ns) { return (ns + FRAME_NS - VBLANK_FROM_NS) / FRAME_NS; }
    u32 status(int crtc) {
        if (!scans(crtc)) return 0;
        return m.clock().now_ns() % FRAME_NS >= VBLANK_FROM_NS ? 1u : 0u;
    }
    // The CRTC from a digital output's CRTC bits.
    int digital_crtc(u32 type) {
        if (group == 2) {
            const u32 bit = type == 1 ? r.peek(FP_GEN_CNTL) >> 13 : type == 4 ? r.peek(FP2_GEN_CNTL) >> 13
                                                                               : r.peek(LVDS_GEN_CNTL) >> 23;
            return bit & 1 ? 2 : 1;
        }
        u32 source = 0;
        if (type == 1) source = r.peek(FP_GEN_CNTL) >> 10 & 3;
        if (type == 4) source = r.peek(FP2_GEN_CNTL) >> 10 & 3;
        if (type == 2 && kessik_lum(b.desc().device)) source = r.peek(LVDS_PLL_CNTL) >> 18 & 3;
        if (source == 1) return 2;
        return source == 3 && (r.peek(DISP_OUTPUT_CNTL) >> 12 & 3) == 1 ? 2 : 1;
    }
    bool fp2_signs() { return (r.peek(FP2_GEN_CNTL) >> 23 & 1) != 0; }
    int driving(u32 o) {
        const u32 disp = r.peek(DISP_OUTPUT_CNTL);
        switch (o) {
            case OUT_DAC1:
                if ((group == 1 || group == 3) && (disp & 3) == 1) return 2;
                return group == 2 && (r.peek(DAC_CNTL2) & 1) ? 2 : 1;
            case OUT_DAC2:
                if (group == 3 && (disp >> 2 & 3) == 1) return 2;
                return on(2) ? 2 : 1;
            case OUT_TMDS: return digital_crtc(1);
            default: return digital_crtc(fp2_signs() ? 4 : 2);
        }
    }
    bool armed_now(u32 o, u32* field) {
        *field = 0;
        switch (o) {
            case OUT_DAC1:
            case OUT_DAC2: {
                const u32 c = r.peek(o == OUT_DAC1 ? DAC_CNTL : DAC_CNTL2);
                *field = c >> 20 & 1;
                return (c >> 19 & 1) != 0;
            }
            case OUT_TMDS: return (r.peek(TMDS_CNTL) >> 30 & 1) != 0;
            default: return (r.peek(LVDS_PLL_CNTL) >> 20 & 1) || fp2_signs();
        }
    }
    void latch(u32 o, int crtc, u32 field) {
        u32 h = 0;
        u32 sig1 = 0, sig2 = 0;
        if (forced[o] != nullptr) {
            sig1 = forced[o]->sig1;
            sig2 = forced[o]->sig2;
        } else {
            if (m.memory_faults()) m.apply_memory_faults();
            const u32 identity = o == OUT_LVDS && fp2_signs() ? OUTPUT_COUNT : o;
            h = output_signature(b, crtc, identity, field);
            sig1 = (h & 0x3FF) | (h >> 10 & 0x3FF) << 16;
            sig2 = (h >> 20 & 0x3FF) | (h >> 26 & 0x3F) << 16;
        }
        switch (o) {
            case OUT_DAC1: r.poke(DAC_CRC_SIG1, sig1), r.poke(DAC_CRC_SIG2, sig2); break;
            case OUT_DAC2: r.poke(DAC_CRC2_SIG1, sig1), r.poke(DAC_CRC2_SIG2, sig2); break;
            case OUT_TMDS: r.poke(TMDS_CRC, forced[o] ? sig1 : h & 0x3FFFFFFF); break;
            default: r.poke(LVDS_DVO_CRC, forced[o] ? sig1 : h & 0x7FFFFFFF); break;
        }
        ++s.out[o].latches;
    }
    // Latches what the frame ends since the last look have brought.
    void update() {
        const u64 now = edges_at(m.clock().now_ns());
        bool scanning[2];
        for (int c = 1; c <= 2; ++c) {
            scanning[c - 1] = scans(c);
            if (scanning[c - 1]) s.frames[c - 1] += now - std::min(now, s.seen_edge[c - 1]);
            s.seen_edge[c - 1] = now;
        }
        for (u32 o = 0; o < OUTPUT_COUNT; ++o) {
            OutputSignature& out = s.out[o];
            const int crtc = driving(o);
            const u64 from = std::max(out.seen_edge, out.armed_edge + 1);
            out.seen_edge = now;
            if (!out.armed) continue;
            if (!scanning[crtc - 1]) {  // no frame passes: the arming waits for one
                out.armed_edge = now;
                continue;
            }
            const bool interlaced = (r.peek(crtc == 2 ? CRTC2_GEN_CNTL : CRTC_GEN_CNTL) & CRTC_INTERLACE) != 0;
            const bool dac = o == OUT_DAC1 || o == OUT_DAC2;
            for (u64 k = now; k > from; --k) {  // the latest frame end that counts
                const u32 field = static_cast<u32>(k & 1);
                if (interlaced && dac && field != out.field) continue;
                latch(o, crtc, interlaced ? field : 0);
                break;
            }
        }
    }
    // A control register was written: the arming as it is now.
    void rearm() {
        const u64 now = edges_at(m.clock().now_ns());
        for (u32 o = 0; o < OUTPUT_COUNT; ++o) {
            OutputSignature& out = s.out[o];
            u32 field = 0;
            const bool armed = armed_now(o, &field);
            if (armed && (!out.armed || field != out.field)) out.armed_edge = now;
            out.armed = armed;
            out.field = field;
        }
    }
};
}  // namespace

u32 crc32_bytes(u32 crc, const u8* p, size_t n) {
    for (size_t i = 0; i < n; ++i) crc = CRC_TABLE[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

u32 output_signature(Adapter& b, int crtc, u32 output, u32 field) {
    CrtcScan scan{};
    if (!crtc_scan(b, crtc, &scan)) return 0;
    const u32 offset_cntl = b.regs().peek(crtc == 2 ? CRTC2_OFFSET_CNTL : CRTC_OFFSET_CNTL);
    const bool interlaced = (scan.gen_cntl & CRTC_INTERLACE) != 0;
    u32 crc = 0xFFFFFFFF;
    for (u32 w : {SIGNATURE_VERSION, output, field, scan.code, scan.start, scan.line_bytes, scan.width, scan.height,
                  offset_cntl})
        crc = crc_word(crc, w);
    if ((output == OUT_DAC1 || output == OUT_DAC2) && scan.bits <= 8)
        for (u32 i = 0; i < 256; ++i) crc = crc_word(crc, scan.palette[i]);
    const u64 visible = u64(scan.width) * scan.bits / 8;
    const u8* vram = b.vram();
    const u64 size = b.vram_size();
    for (u32 y = interlaced ? field : 0; y < scan.height; y += interlaced ? 2 : 1) {
        const u64 line = u64(scan.start) + u64(y) * scan.line_bytes;
        const u64 inside = line >= size ? 0 : std::min(visible, size - line);
        crc = crc32_bytes(crc, vram + line, inside);
        for (u64 i = inside; i < visible; ++i) crc = crc32_bytes(crc, reinterpret_cast<const u8*>("\0"), 1);
    }
    return ~crc;
}

void install_output_registers(const BlockContext& block, OutputsState& state) {
    auto o = std::make_shared<Outputs>(Outputs{block.machine, block.board, block.regs, state,
                                               chip_group(block.board.desc().device), {false, false}, {}});
    for (const CrtcFrozen* f : block.desc().faults_of<CrtcFrozen>(block.index())) o->frozen[f->crtc - 1] = true;
    for (const DisplaySignature* f : block.desc().faults_of<DisplaySignature>(block.index()))
        o->forced[f->output] = f;
    auto look = [o] { o->update(); };
    block.on_read(CRTC_STATUS, [o, look](u32) {
        look();
        return o->status(1);
    });
    block.on_write(CRTC_STATUS, [](u32, int, u32) {});
    block.on_read(CRTC2_STATUS, [o, look](u32) {
        look();
        return o->status(2);
    });
    block.on_write(CRTC2_STATUS, [](u32, int, u32) {});
    RegisterFile* r = &block.regs;
    for (u32 reg : {DAC_CRC_SIG1, DAC_CRC_SIG2, DAC_CRC2_SIG1, DAC_CRC2_SIG2, TMDS_CRC}) {
        block.on_read(reg, [look, r, reg](u32) {
            look();
            return r->peek(reg);
        });
        block.on_write(reg, [](u32, int, u32) {});
    }
    block.on_read(LVDS_DVO_CRC, [look, r](u32) {
        look();
        return r->peek(LVDS_DVO_CRC);
    });
    for (u32 reg : {DAC_CNTL, DAC_CNTL2, TMDS_CNTL, LVDS_PLL_CNTL, FP2_GEN_CNTL, CRTC_GEN_CNTL, CRTC2_GEN_CNTL,
                    DISP_OUTPUT_CNTL, FP_GEN_CNTL, LVDS_GEN_CNTL})
        block.on_store(reg, [o, look](u32) {
            look();
            o->rearm();
        });
}

}  // namespace sim
