// The display registers of a board: the PLL registers behind the index/data
// pair, both palettes, and the vertical-blank status of both CRTCs.
#include "platform/sim/adapter/crtc.h"

#include <string_view>

#include "platform/sim/pc/machine.h"
#include "platform/sim/sim_register_rows.h"

namespace sim {

namespace {
using namespace mmio_reg;

// 8-bit component to the palette's 10-bit form, and back.
u32 to10(u32 c) { return (c & 0xFF) << 2 | (c & 0xFF) >> 6; }
u32 to8(u32 c) { return (c >> 2) & 0xFF; }

// PLL registers: plain storage behind the index/data pair.  Bit 7 of the
// index byte enables writes; bits 8-9 of CLOCK_CNTL_INDEX (the pixel-PLL
// divider select) are plain storage.  The index has seven bits, so no two
// indices share a register.
void install_pll_registers(const BlockContext& block, DisplayState* s) {
    RegisterFile& regs = block.regs;
    using namespace pll_reg;
    // The PLL registers whose rows this block owns, at their power-on
    // values (the pixel PLLs at 27 MHz / 12 x 112 / 4).
    for (const RegRow& row : register_rows())
        if (row.space == RegSpace::Pll && std::string_view(row.block) == block.name)
            for (u32 i = 0; i < row.count; ++i) {
                s->pll_present[row.offset + i] = true;
                s->pll[row.offset + i] = row.reset;
            }
    auto index = [&regs] { return regs.peek(CLOCK_CNTL_INDEX) & (INDEX_COUNT - 1); };
    block.on_read(CLOCK_CNTL_DATA, [s, index](u32) -> u32 {
        const u32 i = index();
        if (s->pll_present[i]) return s->pll[i];
        s->pll_strays.push_back({static_cast<u8>(i), false, 0});
        return 0;
    });
    block.on_write(CLOCK_CNTL_DATA, [&regs, s, index](u32 off, int width, u32 v) {
        if (!(regs.peek(CLOCK_CNTL_INDEX) & WRITE_ENABLE)) return;
        const u32 i = index();
        if (s->pll_present[i])
            s->pll[i] = lane_put(s->pll[i], off, width, v);
        else
            s->pll_strays.push_back({static_cast<u8>(i), true, lane_put(0, off, width, v)});
    });
}

// Palette: write index in byte 0 of PALETTE_INDEX, read index in byte 2;
// each data access moves its index on by one.  DAC_CNTL2 chooses the
// CRTC2 palette.
void install_palette_registers(const BlockContext& block, DisplayState* s) {
    RegisterFile& regs = block.regs;
    block.on_read(PALETTE_INDEX, [s](u32) { return static_cast<u32>(s->read_index) << 16 | s->write_index; });
    block.on_write(PALETTE_INDEX, [s](u32 off, int width, u32 v) {
        u32 cur = static_cast<u32>(s->read_index) << 16 | s->write_index;
        u32 nv = lane_put(cur, off, width, v);
        for (u32 lane = off & 3; lane < (off & 3) + static_cast<u32>(width) && lane < 4; ++lane) {
            if (lane == 0) s->write_index = static_cast<u8>(nv);
            if (lane == 2) s->read_index = static_cast<u8>(nv >> 16);
        }
    });
    auto sel = [&regs]() { return (regs.peek(DAC_CNTL2) & DAC2_PALETTE_ACC) ? 1 : 0; };
    block.on_write(PALETTE_30_DATA, [s, sel](u32 off, int width, u32 v) {
        u32& e = s->palette[sel()][s->write_index];
        e = lane_put(e, off, width, v) & 0x3FFFFFFFu;
        ++s->write_index;
    });
    block.on_read(PALETTE_30_DATA, [s, sel](u32) { return s->palette[sel()][s->read_index++]; });
    // The 8-8-8 form of the same palette.
    block.on_write(PALETTE_DATA, [s, sel](u32 off, int width, u32 v) {
        u32& e = s->palette[sel()][s->write_index];
        u32 old = to8(e >> 20) << 16 | to8(e >> 10) << 8 | to8(e);
        u32 nv = lane_put(old, off, width, v);
        e = to10(nv >> 16) << 20 | to10(nv >> 8) << 10 | to10(nv);
        ++s->write_index;
    });
    block.on_read(PALETTE_DATA, [s, sel](u32) {
        u32 e = s->palette[sel()][s->read_index++];
        return to8(e >> 20) << 16 | to8(e >> 10) << 8 | to8(e);
    });
}

}  // namespace

// The CRTC timing, offset, pitch, DAC, cursor-colour and base registers
// keep what is written (plain storage).  A CRTC whose timing is written
// shows its mode in place of the VGA's text.
void install_display_registers(const BlockContext& block, DisplayState& state) {
    install_pll_registers(block, &state);
    install_palette_registers(block, &state);
    for (u32 timing : {CRTC_H_TOTAL_DISP, CRTC_V_TOTAL_DISP, CRTC2_H_TOTAL_DISP, CRTC2_V_TOTAL_DISP})
        block.on_store(timing, [s = &state](u32) { s->vga_text = false; });
}

}  // namespace sim
