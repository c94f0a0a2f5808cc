/*
 * Works out the adapter's clocks from its PLL registers, programs the pixel PLL and CRTC timing of
 * a mode, and supplies line pitch, refresh rate and delays. The clock readers build on each other:
 * the crystal gives the engine and memory VCOs, and the crystal or a fraction of the engine VCO
 * feeds the pixel PLLs. The forced crystal is the one value kept between calls; the rest is read
 * afresh from registers and ROM. QRL_set_pixel_clock offers a mode to the TV-out hook first, and
 * runs QRL_ppll_search and the CRTC writes when the hook is absent or declines.
 */
#include "qrl/clock.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "inc/crtc_timing.h"
#include "platform/platform.h"
#include "qrl/cfg.h"
#include "qrl/pcilib.h"
#include "qrl/regaccess.h"


namespace {
double forced_xtal = 0.0;
}  // namespace

void clock_reset_state() { forced_xtal = 0.0; }

namespace {

// Post dividers of the pixel PLLs by code (bits 16-18 of the divider
// registers); the search tries them in this order too.
constexpr int POST_DIV[8] = {1, 2, 4, 8, 3, 16, 6, 12};
constexpr double VCO_MIN = 125000000.0;
constexpr double VCO_MAX = 350000000.0;
constexpr double FIXED_CLOCK = 33333333.3333;

// Input clock of a pixel PLL, chosen by bits 16-17 of its reference divider register.
double spll_fraction(u32 source) {
    switch (source & 3) {
        case 0: return QRL_xtal_freq();
        case 1: return QRL_spll_vco() * 0.5;
        case 2: return QRL_spll_vco() * 0.25;
        default: return 0.0;  // no defined source
    }
}

// VCO = input / reference divider * feedback divider. With a 27 MHz input, r = 27 and a feedback
// of 202 this gives 202 MHz; post divider code 3 (divide by 8) then makes a 25.25 MHz pixel clock.
// An unset reference divider gives 0 instead of a division by zero.
double pll_vco(u32 ref_div_reg, u32 fb_div_value) {
    u32 ref = QRL_pllr32(ref_div_reg);
    u32 r = ref & 0x3FF;
    if (r == 0) return 0.0;
    return spll_fraction(ref >> 16) / r * (fb_div_value & 0x7FF);
}

// Bits 8-9 of CLOCK_CNTL_INDEX, read here as the low bits of its second byte, pick one of four
// consecutive divider registers. The readers and the search share this choice, so the search
// rewrites the set that is selected.
u32 active_ppll_div() { return qrl_pll::PPLL_DIV_0 + (QRL_regr8(qrl_reg::CLOCK_CNTL_INDEX + 1) & 3); }

// Codes 1 to 4 divide the VCO by 1, 2, 4 and 8. The VCO comes as a function so that its registers
// are read just for the codes that use it.
double engine_clock(u32 code, double vco_fn()) {
    switch (code & 7) {
        case 0: return FIXED_CLOCK;
        case 1: return vco_fn();
        case 2: return vco_fn() * 0.5;
        case 3: return vco_fn() * 0.25;
        case 4: return vco_fn() * 0.125;
        default: return 0.0;  // no defined clock
    }
}

void log_line(const char* text) {
    if (qrl_hooks.log_print) qrl_hooks.log_print(text);
}
}  // namespace

int QRL_is_agp_card() {
    u32 rom = QRL_cfgptr->rom_seg;
    if (rom == 0) return 0;
    // rom_seg holds a linear address here, and the word at 0x48 is the header's offset from it.
    // The header supplies the bus and device numbers for the PCI reads.
    u32 header = rom + plat_peek16(rom + 0x48);
    u8 bus = plat_peek8(header + 0x17);
    u8 devfn = plat_peek8(header + 0x16);
    u16 status = 0, capptr = 0, cap = 0;
    pci_read_word(bus, devfn, qrl_pcicfg::STATUS, &status);
    pci_read_word(bus, devfn, qrl_pcicfg::CAPABILITIES, &capptr);
    pci_read_word(bus, devfn, qrl_pcicfg::AGP_CAPABILITY, &cap);
    // Status bit 4 says that a capability list exists, and capability ID 2 is AGP. The list must
    // start at the AGP entry; later entries are not followed.
    return (status & 0x10) && (capptr & 0xFF) == qrl_pcicfg::AGP_CAPABILITY && (cap & 0xFF) == 2;
}

double QRL_bus_clock() { return QRL_is_agp_card() ? 66666666.6666 : 33333333.3333; }

void QRL_set_xtal(double frequency) { forced_xtal = frequency; }

double QRL_xtal_freq() {
    if (forced_xtal != 0.0) return forced_xtal;
    // The low half of this scratch register is the ROM's real-mode segment, so 0xC000 becomes
    // linear address 0xC0000.
    u32 seg = QRL_regr32(qrl_reg::BIOS_1_SCRATCH) & 0xFFFF;
    u32 rom = seg * 16;
    u32 value = 0;
    if (plat_peek16(rom) == 0xAA55) {
        u32 header = rom + plat_peek16(rom + 0x48);
        u32 pll_block = rom + plat_peek16(header + 0x30);
        value = plat_peek16(pll_block + 0x0E);
    }
    if (value == 0) {
        // No ROM, or no crystal in it: never divide by a zero crystal.
        char text[120];
        std::snprintf(text, sizeof text,
                      "No crystal frequency in the video ROM at segment %04X; using %.3f MHz.\n",
                      static_cast<unsigned>(seg), QRL_DEFAULT_XTAL / 1000000.0);
        log_line(text);
        return QRL_DEFAULT_XTAL;
    }
    // The ROM counts in 10 kHz units: 2700 is 27.00 MHz. Three rounded values are replaced by the
    // exact crystal they stand for. Comparing doubles for equality works because 2863 / 100.0
    // rounds to the same double as the literal 28.63.
    double mhz = value / 100.0;
    if (mhz == 29.0)
        mhz = 29.49892817;
    else if (mhz == 28.63)
        mhz = 28.63636;
    else if (mhz == 14.32)
        mhz = 14.31818;
    return mhz * 1000000.0;
}

double QRL_ppll_vco() { return pll_vco(qrl_pll::PPLL_REF_DIV, QRL_pllr32(active_ppll_div())); }

double QRL_ppll_clock() {
    u32 div = QRL_pllr32(active_ppll_div());
    return QRL_ppll_vco() / POST_DIV[(div >> 16) & 7];
}

double QRL_p2pll_vco() { return pll_vco(qrl_pll::P2PLL_REF_DIV, QRL_pllr32(qrl_pll::P2PLL_DIV_0)); }

double QRL_p2pll_clock() {
    u32 div = QRL_pllr32(qrl_pll::P2PLL_DIV_0);
    return QRL_p2pll_vco() / POST_DIV[(div >> 16) & 7];
}

// The engine and memory PLLs share the reference divider in bits 0-7; the engine feedback divider
// is in bits 16-23, the memory one in bits 8-15. Both count double: 27 MHz / 12 * 74 * 2 = 333
// MHz.
double QRL_spll_vco() {
    u32 v = QRL_pllr32(qrl_pll::M_SPLL_REF_FB_DIV);
    u32 m = v & 0xFF;
    if (m == 0) return 0.0;
    return QRL_xtal_freq() / m * ((v >> 16) & 0xFF) * 2;
}

double QRL_mpll_vco() {
    u32 v = QRL_pllr32(qrl_pll::M_SPLL_REF_FB_DIV);
    u32 m = v & 0xFF;
    if (m == 0) return 0.0;
    return QRL_xtal_freq() / m * ((v >> 8) & 0xFF) * 2;
}

double QRL_sclk() { return engine_clock(QRL_pllr32(qrl_pll::SCLK_CNTL), QRL_spll_vco); }

double QRL_mclk() { return engine_clock(QRL_pllr32(qrl_pll::MCLK_CNTL), QRL_mpll_vco); }

// Tries every post divider that puts the VCO in range with every allowed reference divider,
// rounding the feedback divider both up and down. An exact hit ends the search; otherwise the
// nearest clock above and the nearest below are compared.
double QRL_ppll_search(double target) {
    struct Candidate {
        double freq = 0.0;
        u32 r = 0, f = 0;
        int code = 0;
    };
    const double x = QRL_xtal_freq();
    // Keeps the PLL's reference frequency between 400 kHz and 2 MHz: a 27 MHz crystal allows r
    // from 14 to 67. With the VCO below 350 MHz the feedback divider then stays at 875 or less and
    // fits its 11-bit field.
    const u32 rmin = static_cast<u32>(std::ceil(x / 2000000.0));
    const u32 rmax = static_cast<u32>(std::floor(x / 400000.0));
    // Distances are truncated to whole Hz as 32-bit integers.
    auto dist = [](double d) { return std::abs(static_cast<i64>(static_cast<i32>(d))); };
    Candidate above, below, pick;
    bool exact = false;
    for (int code = 0; code < 8 && !exact; ++code) {
        // The search order of the post dividers: 1, 2, 4, 8, 3, 16, 6, 12.
        const int p = POST_DIV[code];
        const double v = target * p;
        // Both limits are exclusive. A 25.18 MHz target passes with post dividers 8, 6 and 12
        // (201.44, 151.08 and 302.16 MHz).
        if (!(v > VCO_MIN && v < VCO_MAX)) continue;
        for (u32 r = rmax; r >= rmin && r > 0 && !exact; --r) {
            const double ref = x / r;
            const u32 fu = static_cast<u32>(std::ceil(v / ref));
            const u32 fd = static_cast<u32>(std::floor(v / ref));
            const double cu = x / r * fu / p;
            const double cd = x / r * fd / p;
            if (cu == target) {
                pick = {cu, r, fu, code};
                exact = true;
            } else if (cd == target) {
                pick = {cd, r, fd, code};
                exact = true;
            } else {
                // An empty candidate has frequency 0, so its distance is the target itself and any
                // nearer clock replaces it. The strict comparison keeps the earlier find on a tie,
                // which favours the larger r.
                if (cu > target && dist(cu - target) < dist(above.freq - target)) above = {cu, r, fu, code};
                if (cd < target && dist(target - cd) < dist(target - below.freq)) below = {cd, r, fd, code};
            }
        }
    }
    if (!exact) {
        if (above.r == 0 && below.r == 0) return 0.0;  // no post divider fits: nothing written
        // The clock above wins a tie.
        pick = dist(above.freq - target) <= dist(target - below.freq) ? above : below;
        // r = 0 marks a side that found nothing; it must not reach the registers or the division
        // below.
        if (pick.r == 0) pick = above.r ? above : below;
    }
    const u32 div_reg = active_ppll_div();
    // The mask clears the feedback divider (bits 0-10), bit 15 and the post divider code (bits
    // 16-18). With ikos set the code stays 0, which is divide by 1.
    u32 div = (QRL_pllr32(div_reg) & 0xFFF87800u) | pick.f;
    if (!QRL_cfgptr->ikos) div |= static_cast<u32>(pick.code) << 16;
    QRL_pllw32(div_reg, div);
    QRL_pllw32(qrl_pll::PPLL_REF_DIV, (QRL_pllr32(qrl_pll::PPLL_REF_DIV) & 0xFFFF0000u) | pick.r | 0x8000);
    QRL_pllw32(qrl_pll::PPLL_CNTL, QRL_pllr32(qrl_pll::PPLL_CNTL) & ~3u);
    QRL_pllw32(qrl_pll::VCLK_ECP_CNTL, QRL_pllr32(qrl_pll::VCLK_ECP_CNTL) | 3u);
    return x / pick.r * pick.f / POST_DIV[pick.code];
}

QrlTvClock QRL_set_pixel_clock(const CRTC_TIMING* timing, i16 pixel_width) {
    using namespace qrl_reg;
    if (qrl_hooks.tvout_pixel_clock) {
        const QrlTvClock tv = qrl_hooks.tvout_pixel_clock(timing, pixel_width);
        // Both a programmed and a failed TV mode end here, before any CRTC or PLL write.
        if (tv != QRL_TV_NOT_TV_MODE) return tv;
    }
    // The row as this routine reads its 30 bytes.
    const u8* row = reinterpret_cast<const u8*>(timing);
    const u8 flag = row[2];
    const u8 control = row[4];
    const u8 h_ext = row[17];  // high bits of the horizontal values
    const u32 v_total = static_cast<u32>(row[10] | row[11] << 8);
    const u32 v_disp = static_cast<u32>(row[12] | row[13] << 8);
    const u32 v_sync = static_cast<u32>(row[14] | row[15] << 8);
    const u32 v_width = row[16];
    const u32 clock = static_cast<u32>(row[18] | row[19] << 8);
    const u32 ov_left = row[20], ov_right = row[21], ov_top = row[22], ov_bottom = row[23];
    const u32 ov_ext = row[27];

    // The row's clock is in 10 kHz units: 2518 means 25.18 MHz.
    QRL_ppll_search(clock * 10000.0);

    const u32 t = row[6] | (h_ext & 0xFu) << 8;
    u32 d = row[7] | ((h_ext >> 4) & 3u) << 8;
    if (d > t) d |= 0x100;
    const u32 s = row[8] | ((h_ext >> 6) & 3u) << 8;
    // Sync start correction in pixels, indexed by pixel-width code; a code outside 1-8 gets 0 and
    // never indexes the table. The sync start itself is in characters, hence the shift by 3 below.
    static constexpr u32 SYNC_OFFSET[9] = {0, 0x12, 0x11, 9, 9, 5, 5, 9, 9};
    const u32 a = pixel_width >= 1 && pixel_width <= 8 ? SYNC_OFFSET[pixel_width] : 0;

    QRL_regw32(CRTC_H_TOTAL_DISP, d << 16 | t);
    QRL_regw32(CRTC_H_SYNC_STRT_WID, static_cast<u32>(row[9]) << 16 | ((s << 3) + a));
    QRL_regw32(CRTC_V_TOTAL_DISP, v_disp << 16 | v_total);
    QRL_regw32(CRTC_V_SYNC_STRT_WID, v_width << 16 | v_sync);
    // Clears bits 0-10 and 24-25 before the row's control byte, the pixel-width code (from bit 8)
    // and bit 25 go in. Bit 24 follows bit 7 of the row's flag byte.
    u32 gen = (QRL_regr32(CRTC_GEN_CNTL) & 0xFCFFF800u) | control |
              static_cast<u32>(static_cast<u16>(pixel_width)) << 8 | 0x2000000u;
    if (flag & 0x80) gen |= 0x1000000u;
    gen &= ~(1u << 26);
    QRL_regw32(CRTC_GEN_CNTL, gen);
    QRL_regw32(CRTC_EXT_CNTL, QRL_regr32(CRTC_EXT_CNTL) | 0x8000u);
    QRL_regw32(CRTC_PITCH, d + 1);
    QRL_regw32(GRPH_BUFFER_CNTL, QRL_cap(is_pardo) ? 0x20204C4Cu : 0x20007C7Cu);
    QRL_regw32(OVR_WID_LEFT_RIGHT, ov_right << 16 | ov_left);
    QRL_regw32(OVR_WID_TOP_BOTTOM, (ov_bottom | (ov_ext >> 4) << 8) << 16 | (ov_top | (ov_ext & 0xF) << 8));
    QRL_regw32(OVR_CLR, static_cast<u32>(row[24]) | static_cast<u32>(row[25]) << 8 | static_cast<u32>(row[26]) << 16);
    // Byte access to the top byte leaves the lower 24 bits unwritten: bit 0 here is register bit
    // 24, and bit 1 in the two stretch registers is bit 25.
    QRL_regw8(FP_GEN_CNTL + 3, static_cast<u8>(QRL_regr8(FP_GEN_CNTL + 3) & ~1u));
    QRL_regw8(FP_HORZ_STRETCH + 3, static_cast<u8>(QRL_regr8(FP_HORZ_STRETCH + 3) & ~2u));
    QRL_regw8(FP_VERT_STRETCH + 3, static_cast<u8>(QRL_regr8(FP_VERT_STRETCH + 3) & ~2u));
    return QRL_TV_NOT_TV_MODE;
}

void QRL_calc_pitch(i16 xres, i16 bpp, u32 flags, i16* pitch, i16* alignment) {
    QRL_calc_pitch_at_depth(xres, bpp, flags, QRL_cfgptr->depth, pitch, alignment);
}

void QRL_calc_pitch_at_depth(i16 xres, i16 bpp, u32 flags, i16 record_depth, i16* pitch, i16* alignment) {
    *pitch = xres;
    *alignment = 0;
    // Bytes per line: 4 bpp packs two pixels in a byte, and other depths round up to whole bytes,
    // so 15 bpp takes 2.
    const u16 bytes = static_cast<u16>(bpp == 4 ? xres / 2 : xres * ((bpp + 7) / 8));
    u32 align;
    if (QRL_cfgptr->force_pitch_align) {
        if (QRL_cfgptr->forced_pitch_align <= 0) return;
        align = static_cast<u32>(QRL_cfgptr->forced_pitch_align);
    } else {
        if (flags & 0x1000) return;
        align = (flags & 0x80000000u) ? 256 : 16;
    }
    // The record's depth (the mode now set), not the bpp argument.
    if (record_depth == 24) align *= 3;
    *alignment = static_cast<i16>(align);
    if (bytes == 0) return;
    // Rounds the line up in bytes, then converts back to pixels. 1366 pixels at 16 bpp are 2732
    // bytes, aligned to 16 they are 2736, and the pitch is 1368. For depth 24 the alignment is
    // tripled to 48 so that it holds whole pixels: 850 pixels become 864.
    const u32 aligned = (bytes + align - 1) / align * align;
    *pitch = static_cast<i16>(static_cast<u32>(static_cast<u16>(xres)) * aligned / bytes);
}

u32 QRL_calc_refresh(u16 displayed_chars, u16 total_chars, u16 displayed_lines, u16 total_lines,
                     u32 pixel_clock) {
    u32 total = total_chars & 0xFF;
    // The character total arrives with 8 useful bits. For 1600x1200 a total of 270 is seen as 14,
    // less than the 200 displayed, so 256 is added back.
    if (displayed_lines > 1000 && (displayed_chars & 0xFF) > total) total += 256;
    const u32 frame = total * total_lines;
    if (frame == 0) return 0;
    // The clock is in 10 kHz units and a character is 8 pixels, hence 10000 / 8 = 1250. 16200 *
    // 1250 / (270 * 1250) = 60 Hz; fractions are dropped.
    return pixel_clock * 1250u / frame;
}

namespace {
// DOS time of day in ms, and the hundredths of that reading.
u32 dos_time_ms(u32* hundredths) {
    REGS r{};
    // DOS function 2Ch returns hours in CH, minutes in CL, seconds in DH and hundredths in DL.
    r.h.ah = 0x2C;
    int386(0x21, &r, &r);
    *hundredths = r.h.dl;
    return ((r.h.ch * 3600u + r.h.cl * 60u + r.h.dh) * 1000u) + r.h.dl * 10u;
}
}  // namespace

// Polls the DOS clock, which moves in steps of several hundredths, so the delay is only as fine as
// those steps.
void QRL_delay_ms(u32 milliseconds) {
    if (milliseconds == 0) return;
    u32 hund_prev = 0;
    const u32 start = dos_time_ms(&hund_prev);
    const u64 end = static_cast<u64>(start) + milliseconds;
    for (;;) {
        u32 hund = 0;
        u64 now = dos_time_ms(&hund);
        if (now < start) now += 86400000u;  // past midnight
        int step = static_cast<int>(hund) - static_cast<int>(hund_prev);
        // The hundredths wrap each second: from 98 to 3 is a step of 5.
        if (step < 0) step += 100;
        hund_prev = hund;
        // Stop when less than half of the last clock step remains.
        const u64 h = step >= 2 && step <= 10 ? 5u * static_cast<u32>(step) : 0u;
        // A step of 5 hundredths is 50 ms, so half is 25 ms. A 70 ms delay thus ends at the 50 ms
        // reading, not at 100 ms.
        if (now + h >= end) return;
    }
}

u16 QRL_pit_counter() {
    // Interrupts stay off from the latch command to the second read, so that no handler using the
    // timer can come between and mix up the byte order. Mode byte 0 latches channel 0, which is
    // then read low byte first.
    plat_cli();
    plat_outp(qrl_port::PIT_MODE, 0x00);
    const u8 lo = plat_inp(qrl_port::PIT_CHANNEL_0);
    const u8 hi = plat_inp(qrl_port::PIT_CHANNEL_0);
    plat_sti();
    return static_cast<u16>(hi << 8 | lo);
}
