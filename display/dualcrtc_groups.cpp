// The routing routines of the three groups of two-CRTC chips: prepare blanks
// both CRTCs and switches on the outputs of a routing from the CRTC1 source
// selections; apply connects every output to the CRTC the routing names.
// A bit is set or cleared by a read-modify-write of the byte that holds it.
#include "display/dualcrtc.h"
#include "display/dualcrtc_services.h"
#include "qrl/palette.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"
#include "qrl/rom.h"

namespace {
using namespace qrl_reg;
using namespace qrl_field;

void set_bit(RegField f) { QRL_regw8(f.byte(), static_cast<u8>(QRL_regr8(f.byte()) | f.byte_mask())); }
void clear_bit(RegField f) { QRL_regw8(f.byte(), static_cast<u8>(QRL_regr8(f.byte()) & ~f.byte_mask())); }
// A field within one byte = v.
void field(RegField f, u8 v) { QRL_regw8(f.byte(), f.put_byte(QRL_regr8(f.byte()), v)); }
// A CRTC1 source selection kept in its place in the register's byte.
void selection(RegField f, u8 sel) {
    // Here sel is already at the field's own bit position, as select_byte in the services leaves
    // it, so it is masked but not shifted; field() takes an unshifted value instead. For a field
    // at bits 2-3, a selection of 2 would arrive as 0x08.
    QRL_regw8(f.byte(), static_cast<u8>((QRL_regr8(f.byte()) & ~f.byte_mask()) | (sel & f.byte_mask())));
}

// Gates the CRTC_MORE_CNTL write and the wait in the prepare routines of groups 1 and 2; group 3
// does neither.
bool bios_in_use() { return rom_control.stubs_active == 0; }
// In the loop-back variant, group 3 leaves the LVDS registers alone in both prepare and apply.
bool loopback() { return dualcrtc_variant == DUALCRTC_VARIANT_LOOPBACK; }

// Runs before stop_both in every prepare and apply, so both CRTCs are blanked before their enable
// bits drop.
void blank_both() { set_bit(CRTC_EXT_CNTL_DISPLAY_OFF); set_bit(CRTC2_GEN_CNTL_DISPLAY_OFF); }
void stop_both() { clear_bit(CRTC_GEN_CNTL_ENABLE); clear_bit(CRTC2_GEN_CNTL_ENABLE); }
// Enables the CRTC first and unblanks it second. Several outputs on one CRTC each call this; the
// repeats only set and clear bits that already have those values.
void crtc1_on() { set_bit(CRTC_GEN_CNTL_ENABLE); clear_bit(CRTC_EXT_CNTL_DISPLAY_OFF); }
void crtc2_on() { set_bit(CRTC2_GEN_CNTL_ENABLE); clear_bit(CRTC2_GEN_CNTL_DISPLAY_OFF); }
// For a CRT fed by CRTC2 in groups 1 and 3. CRTC1's blanking bit is cleared too, but its enable
// bit is not touched, so CRTC1 stays stopped unless another output starts it.
void crtc2_on_unblank1() {
    set_bit(CRTC2_GEN_CNTL_ENABLE);
    clear_bit(CRTC_EXT_CNTL_DISPLAY_OFF);
    clear_bit(CRTC2_GEN_CNTL_DISPLAY_OFF);
}
// Bit 1 ends up as the opposite of bits 0 and 2, both here and in fp_off. Each of the two sets its
// bits before clearing the others.
void fp_on() { set_bit(FP_GEN_CNTL_BIT_0); set_bit(FP_GEN_CNTL_BIT_2); clear_bit(FP_GEN_CNTL_BIT_1); }
void fp_off() { set_bit(FP_GEN_CNTL_BIT_1); clear_bit(FP_GEN_CNTL_BIT_0); clear_bit(FP_GEN_CNTL_BIT_2); }
void fp2_on() { set_bit(FP2_GEN_CNTL_BIT_2); clear_bit(FP2_GEN_CNTL_BIT_1); }
// Group 2 switches off with bit 1, the bit that fp2_on clears; groups 1 and 3 set bit 0 instead.
// Bit 2 is dropped for all of them.
void fp2_off(int group) {
    set_bit(group == 2 ? FP2_GEN_CNTL_BIT_1 : FP2_GEN_CNTL_BIT_0);
    clear_bit(FP2_GEN_CNTL_BIT_2);
}
void lvds_on() { set_bit(LVDS_GEN_CNTL_BIT_0); clear_bit(LVDS_GEN_CNTL_BIT_1); }
void lvds_off() { set_bit(LVDS_GEN_CNTL_BIT_1); clear_bit(LVDS_GEN_CNTL_BIT_0); }
// Clears bits 0-1 and sets bits 2, 6 and 24-26, keeping the rest: 0x00880203 becomes 0x07880244.
void tv_dac_off() { QRL_regw32(TV_DAC_CNTL, (QRL_regr32(TV_DAC_CNTL) & 0xFFFFFFFCu) | 0x07000044u); }
// The mask can only clear bits. It is all ones at load time, so until dualcrtc_set_tv_dac_mask
// supplies another one the register is written back unchanged, including any bits tv_dac_off has
// set.
void tv_dac_on() { QRL_regw32(TV_DAC_CNTL, QRL_regr32(TV_DAC_CNTL) & dualcrtc_tv_dac_mask); }
// Clears bits 2, 6, 8-9 and 16-26, among them all that tv_dac_off sets, then sets bits 0, 1, 9, 19
// and 23. A register holding 0x07000044 therefore becomes 0x00880203.
void tv_dac_second() { QRL_regw32(TV_DAC_CNTL, (QRL_regr32(TV_DAC_CNTL) & 0xF800FCBBu) | 0x00880203u); }
// Source 1 needs both a panel on CRTC1 and an expansion of 1 in at least one direction; anything
// else gives 0. Only the low four bits of an expansion word count, since bit 4 and the high half
// carry size limits: 0x11 still reads as 1.
void rgb_source1(const DUALCRTC_ROUTING& r) {
    const bool panel = r.lvds == 1 || r.tmds == 1 || r.ext_tmds == 1;
    const bool expanded = (r.lcd_expansion[0] & 0xF) == 1 || (r.lcd_expansion[1] & 0xF) == 1;
    field(TV_RGB_CNTL_RGB_SOURCE, panel && expanded ? 1 : 0);
}
void ext_tv_off() { clear_bit(DISP_TV_OUT_CNTL_EXT_TV_ON); clear_bit(DAC_CNTL_BIT_10); }
void ext_tv_on() { set_bit(DISP_TV_OUT_CNTL_EXT_TV_ON); set_bit(DAC_CNTL_BIT_10); set_bit(DISP_OUTPUT_CNTL_BIT_16); }
// Sets only the enable and mask bits; the matching VIPPAD1_A bit is written separately by the
// callers.
void pads1() { set_bit(VIPPAD1_EN_BIT_19); set_bit(VIPPAD1_MASK_BIT_19); }
void pads() { set_bit(VIPPAD_EN_BIT_0); set_bit(VIPPAD_MASK_BIT_0); }
// A PIXCLKS_CNTL clock bit (6 or 7) and VCLK_ECP_CNTL bit 6 off, the
// display debug bit set or cleared, then both clock registers as they were.
void clock_dance(RegField pixclks_bit, bool set_debug) {
    // Both registers are saved whole and written back whole, so the debug bit changes only while
    // the two clock bits are 0, and the clock bits then return to whatever they were. A change
    // made to either register in between would be lost. Callers pair bit 6 with setting the debug
    // bit for CRTC1, and bit 7 with clearing it for CRTC2.
    const u32 a = QRL_pllr32(qrl_pll::VCLK_ECP_CNTL), b = QRL_pllr32(qrl_pll::PIXCLKS_CNTL);
    QRL_pllw32(qrl_pll::VCLK_ECP_CNTL, VCLK_ECP_CNTL_BIT_6.put(a, 0));
    QRL_pllw32(qrl_pll::PIXCLKS_CNTL, pixclks_bit.put(b, 0));
    if (set_debug)
        set_bit(DISP_HW_DEBUG_BIT_5);
    else
        clear_bit(DISP_HW_DEBUG_BIT_5);
    QRL_pllw32(qrl_pll::VCLK_ECP_CNTL, a);
    QRL_pllw32(qrl_pll::PIXCLKS_CNTL, b);
}
// Group 1 passes 0 for a TV on CRTC1 through the second DAC and 0xA for one on CRTC2.
void pixclks_high(u32 nibble) {
    QRL_pllw32(qrl_pll::PIXCLKS_CNTL, PIXCLKS_CNTL_BITS_20_23.put(QRL_pllr32(qrl_pll::PIXCLKS_CNTL), nibble));
}
// Through the library's VIP access: the automatic accessors once the
// video-input code is installed.
void vip_encoder_clear_bit0() {
    constexpr RegField BIT_0 = qrl_field::CLKOUT_CNTL_BIT_0;
    qrl_vip_access.write32(qrl_vip_tv::CLKOUT_CNTL, BIT_0.put(qrl_vip_access.read32(qrl_vip_tv::CLKOUT_CNTL), 0));
}
bool enabled(RegField f) { return (QRL_regr8(f.byte()) & f.byte_mask()) != 0; }
// Waits on CRTC1 if it is enabled, otherwise on CRTC2, and returns at once when neither runs. It
// has to come before stop_both, which clears the enable bits tested here, or there would be no
// wait at all.
void crtc_wait() {
    if (enabled(CRTC_GEN_CNTL_ENABLE))
        QRL_wait_vblank(3);
    else if (enabled(CRTC2_GEN_CNTL_ENABLE))
        QRL_wait_vblank2(3);
}
// The second DAC's source selection = v.
void second_dac_source(u8 v) {
    // Unlike selection(), this shifts v into place and does not mask it, so v must fit the field
    // or it would disturb neighbouring bits.
    constexpr RegField SOURCE = DISP_OUTPUT_CNTL_SECOND_DAC_SOURCE;
    QRL_regw8(SOURCE.byte(), static_cast<u8>((QRL_regr8(SOURCE.byte()) & ~SOURCE.byte_mask()) | (v << SOURCE.shift)));
}

// Prepare and apply share the CRT, TMDS and external TMDS steps on CRTC1 of
// groups 1 and 3.
void crt_on1(const u8* sel) {
    crtc1_on();
    selection(DISP_OUTPUT_CNTL_CRT_SOURCE, sel[0]);
    set_bit(CRTC_EXT_CNTL_CRT_ON);
}
// The selection bytes are indexed in the order take_panel_selects fills them: 0 CRT, 1 TMDS, 2
// external TMDS, 3 LVDS.
void tmds_on1(const u8* sel) { crtc1_on(); selection(FP_GEN_CNTL_SOURCE, sel[1]); fp_on(); }
void exttmds_on1(const u8* sel) { crtc1_on(); selection(FP2_GEN_CNTL_SOURCE, sel[2]); fp2_on(); }
void lvds_on1_gen3(const u8* sel) {
    crtc1_on();
    field(LVDS_PLL_CNTL_SOURCE, 0);
    selection(LVDS_PLL_CNTL_SOURCE, sel[3]);
    lvds_on();
}
// Serves TV routings 1 and 2 in the apply routines of groups 2 and 3. The two second-DAC bits, in
// DAC_CNTL2 and CRTC2_GEN_CNTL, are cleared because routings 3 and 4 may have left them set. The
// RGB source is 2 for CRTC2, and 0 or 1 for CRTC1 depending on panel expansion.
void tv_on_gen2(const DUALCRTC_ROUTING& r, bool crtc1) {
    if (crtc1) crtc1_on(); else crtc2_on();
    clear_bit(DAC_CNTL2_TV_DAC_SECOND);
    if (crtc1) rgb_source1(r); else field(TV_RGB_CNTL_RGB_SOURCE, 2);
    set_bit(TV_MASTER_CNTL_TV_ON);
    clear_bit(CRTC2_GEN_CNTL_BIT_7);
    tv_dac_on();
}
void tv_off_gen23() { clear_bit(CRTC2_GEN_CNTL_BIT_7); clear_bit(TV_MASTER_CNTL_TV_ON); tv_dac_off(); }
// When the ROM table check gives 1 the pads are left exactly as they are, the A bit included.
void tv_pads1_unless_rom(bool set) {
    if (dualcrtc_rom_table_check() == 1) return;
    pads1();
    if (set) set_bit(VIPPAD1_A_BIT_19); else clear_bit(VIPPAD1_A_BIT_19);
}
}  // namespace

// Follows the ROM image from the word at 0x48 to an info block, from its word at 0x38 to a table,
// and tests the low four bits of the table's byte 2. A byte of 0x16 gives 6 and returns 1; 0x17
// gives 7 and returns 0. Any failed read, a wrong signature or a zero table pointer also returns
// 0, so 0 does not prove that a table exists.
i16 dualcrtc_rom_table_check() {
    const u32 base = QRL_cfgptr->rom_seg;
    if (base >= 0x100000) return 0;
    u16 signature = 0, info = 0, table = 0;
    u8 revision = 0;
    if (!dualcrtc_rom_read(0, 2, &signature) || signature != 0xAA55) return 0;
    if (!dualcrtc_rom_read(0x48, 2, &info)) return 0;
    // The sum is formed in 32 bits and cannot wrap; dualcrtc_rom_read refuses an offset past the
    // size stated in the image's third byte.
    if (!dualcrtc_rom_read(info + 0x38u, 2, &table) || table == 0) return 0;
    if (!dualcrtc_rom_read(table + 2u, 1, &revision)) return 0;
    return (revision & 0x0F) < 7 ? 1 : 0;
}

namespace {
// Groups 1 and 3 before a mode set: the outputs taken off both CRTCs'
// selections, then the CRT, TMDS and external TMDS the routing asks for
// brought up on CRTC1 (the mode set moves them to CRTC2 later).
void prepare_crt_and_tmds_on1(const DUALCRTC_ROUTING& r, const u8* sel, int group) {
    field(DISP_OUTPUT_CNTL_CRT_SOURCE, 0);
    field(FP_GEN_CNTL_SOURCE, 0);
    field(FP2_GEN_CNTL_SOURCE, 0);
    set_bit(DISP_OUTPUT_CNTL_BIT_16);
    clear_bit(DISP_TV_OUT_CNTL_TV_CRTC2);
    // Any nonzero routing, 2 included, is brought up on CRTC1 at this stage.
    if (r.crt == 0) clear_bit(CRTC_EXT_CNTL_CRT_ON); else crt_on1(sel);
    if (r.tmds == 0) fp_off(); else tmds_on1(sel);
    if (r.ext_tmds == 0) fp2_off(group); else exttmds_on1(sel);
}
}  // namespace

// -- group 1 -----------------------------------------------------------------------
void dualcrtc_prepare_gen1(const DUALCRTC_ROUTING& r) {
    // dualcrtc_openmode runs prepare before it refills these bytes, so they still hold the
    // selections taken at the previous request, or zeros if there was none.
    const u8* sel = dualcrtc_panel_selects;
    clear_bit(DAC_CNTL2_BIT_5);
    blank_both();
    // The wait sits between blanking and stopping, while a CRTC may still be running.
    if (bios_in_use()) {
        QRL_regw32(CRTC_MORE_CNTL, 0);
        crtc_wait();
    }
    stop_both();
    prepare_crt_and_tmds_on1(r, sel, 1);
    // Switches on the TV routing last read from or given to the video BIOS, not on r.tv. During a
    // mode request that is still the previous routing, because route_crtc runs later.
    // dualcrtc_close calls prepare on both sides of its BIOS write, so the second pass can see the
    // restored routing.
    switch (dualcrtc_last_tv) {
        case 0: ext_tv_off(); break;
        case 1: case 2:
            // FP2_GEN_CNTL is written whole, replacing what fp2_on or fp2_off stored a moment
            // earlier; the TV step must therefore follow the external TMDS step.
            crtc1_on(); ext_tv_on(); clear_bit(DISP_TV_OUT_CNTL_TV_CRTC2); QRL_regw32(FP2_GEN_CNTL, 0);
            break;
        case 3: case 4:
            QRL_regw32(FP2_GEN_CNTL, 0x0A000008u); clear_bit(DAC_CNTL_BIT_10); pixclks_high(0); crtc1_on();
            vip_encoder_clear_bit0();
            break;
        default: break;
    }
}

namespace {
// The TMDS and external-TMDS outputs of groups 1 and 3: off, on CRTC1 by
// the selection bytes, or on CRTC2.
void route_flat_panels(const DUALCRTC_ROUTING& r, const u8* sel, int group) {
    // A source of 1 selects CRTC2, and the source is chosen before the output is switched on. A
    // routing value outside 0-2 leaves that output's registers untouched.
    switch (r.tmds) {
        case 0: fp_off(); break;
        case 1: tmds_on1(sel); break;
        case 2: crtc2_on(); field(FP_GEN_CNTL_SOURCE, 1); fp_on(); break;
        default: break;
    }
    switch (r.ext_tmds) {
        case 0: fp2_off(group); break;
        case 1: exttmds_on1(sel); break;
        case 2: crtc2_on(); field(FP2_GEN_CNTL_SOURCE, 1); fp2_on(); break;
        default: break;
    }
}
}  // namespace

void dualcrtc_apply_gen1(const DUALCRTC_ROUTING& r) {
    // By now set_crtc1 has refreshed these bytes from the CRTC1 mode set, or left them all zero
    // when CRTC1 has no output.
    const u8* sel = dualcrtc_panel_selects;
    // Both CRTCs start out dark and stopped, and each output then starts the CRTC it names. With
    // crt = 1 and everything else 0, only CRTC1 comes back and CRTC2 stays blanked and stopped.
    blank_both();
    stop_both();
    switch (r.crt) {
        case 0: clear_bit(CRTC_EXT_CNTL_CRT_ON); break;
        case 1: crt_on1(sel); break;
        case 2: crtc2_on_unblank1(); field(DISP_OUTPUT_CNTL_CRT_SOURCE, 1); set_bit(CRTC_EXT_CNTL_CRT_ON); break;
        default: break;
    }
    // Must precede the TV switch, whose cases 1 to 4 overwrite the whole of FP2_GEN_CNTL.
    route_flat_panels(r, sel, 1);
    switch (r.tv) {
        case 0: ext_tv_off(); break;
        case 1: crtc1_on(); ext_tv_on(); clear_bit(DISP_TV_OUT_CNTL_TV_CRTC2); QRL_regw32(FP2_GEN_CNTL, 0); break;
        case 2: crtc2_on(); ext_tv_on(); set_bit(DISP_TV_OUT_CNTL_TV_CRTC2); QRL_regw32(FP2_GEN_CNTL, 0); break;
        case 3:
            QRL_regw32(FP2_GEN_CNTL, 0x0A000008u); clear_bit(DAC_CNTL_BIT_10); pixclks_high(0); crtc1_on();
            vip_encoder_clear_bit0();
            break;
        case 4:
            // Differs from the CRTC1 value in case 3 by bit 10 alone.
            QRL_regw32(FP2_GEN_CNTL, 0x0A000408u); clear_bit(DAC_CNTL_BIT_10); pixclks_high(0xA); crtc2_on();
            vip_encoder_clear_bit0();
            break;
        default: break;
    }
}

// -- group 2 -----------------------------------------------------------------------
void dualcrtc_prepare_gen2(const DUALCRTC_ROUTING& r) {
    clear_bit(DAC_CNTL2_BIT_5);
    blank_both();
    if (bios_in_use()) {
        // Only bits 4-5 are cleared here, where group 1 zeroes the whole register.
        field(CRTC_MORE_CNTL_BITS_4_5, 0);
        crtc_wait();
    }
    stop_both();
    // This group picks the CRTC with one bit per output, clear for CRTC1 and set for CRTC2, so it
    // needs no saved selection bytes.
    clear_bit(DAC_CNTL2_CRT_CRTC2);
    clear_bit(FP_GEN_CNTL_CRTC2);
    clear_bit(FP2_GEN_CNTL_CRTC2);
    clear_bit(LVDS_GEN_CNTL_CRTC2);
    if (r.crt == 0) clear_bit(CRTC_EXT_CNTL_CRT_ON);
    else { crtc1_on(); clear_bit(DAC_CNTL2_CRT_CRTC2); set_bit(CRTC_EXT_CNTL_CRT_ON); }
    if (r.tmds == 0) fp_off();
    else { crtc1_on(); clear_bit(FP_GEN_CNTL_CRTC2); fp_on(); }
    if (r.ext_tmds == 0) fp2_off(2);
    else { crtc1_on(); clear_bit(FP2_GEN_CNTL_CRTC2); fp2_on(); }
    if (r.lvds == 0) lvds_off();
    else { crtc1_on(); clear_bit(LVDS_GEN_CNTL_CRTC2); lvds_on(); }
    clear_bit(DAC_CNTL2_TV_DAC_SECOND);
    // Unlike groups 1 and 3, this tests the routing passed in, not the one last exchanged with the
    // BIOS. Routings 2 and 4 are set up on CRTC1 for now, and apply moves them to CRTC2.
    switch (r.tv) {
        case 0: clear_bit(TV_MASTER_CNTL_TV_ON); tv_dac_off(); clear_bit(CRTC2_GEN_CNTL_BIT_7); break;
        case 1: case 2:
            clear_bit(DAC_CNTL2_TV_DAC_SECOND); crtc1_on(); rgb_source1(r); set_bit(TV_MASTER_CNTL_TV_ON); tv_dac_on();
            clear_bit(CRTC2_GEN_CNTL_BIT_7); tv_pads1_unless_rom(false);
            break;
        case 3: case 4:
            set_bit(DAC_CNTL2_TV_DAC_SECOND); crtc1_on(); clear_bit(TV_MASTER_CNTL_TV_ON);
            set_bit(CRTC2_GEN_CNTL_BIT_7);
            tv_dac_second(); clock_dance(PIXCLKS_CNTL_BIT_6, true); pads1(); set_bit(VIPPAD1_A_BIT_19);
            break;
        default: break;
    }
}

void dualcrtc_apply_gen2(const DUALCRTC_ROUTING& r) {
    blank_both();
    stop_both();
    switch (r.crt) {
        case 0: clear_bit(CRTC_EXT_CNTL_CRT_ON); break;
        case 1:
            crtc1_on(); clear_bit(DAC_CNTL2_CRT_CRTC2); set_bit(CRTC_EXT_CNTL_CRT_ON);
            // The source is reset to 0 only when the CRT is the sole output counted on CRTC1. A TV
            // routing of 3 does not count: crt = 1 with tv = 3 still writes 0, while crt = 1 with
            // lvds = 1 keeps the current source.
            if (r.tv != 1 && r.ext_tv != 1 && r.lvds != 1 && r.tmds != 1 && r.ext_tmds != 1)
                field(DISP_OUTPUT_CNTL_CRT_SOURCE, 0);
            break;
        case 2: crtc2_on(); set_bit(DAC_CNTL2_CRT_CRTC2); set_bit(CRTC_EXT_CNTL_CRT_ON); break;
        default: break;
    }
    switch (r.tmds) {
        case 0: fp_off(); break;
        case 1: crtc1_on(); clear_bit(FP_GEN_CNTL_CRTC2); fp_on(); break;
        case 2: crtc2_on(); set_bit(FP_GEN_CNTL_CRTC2); fp_on(); break;
        default: break;
    }
    switch (r.ext_tmds) {
        case 0: fp2_off(2); break;
        case 1: crtc1_on(); clear_bit(FP2_GEN_CNTL_CRTC2); fp2_on(); break;
        case 2: crtc2_on(); set_bit(FP2_GEN_CNTL_CRTC2); fp2_on(); break;
        default: break;
    }
    switch (r.lvds) {
        case 0: lvds_off(); break;
        case 1: crtc1_on(); clear_bit(LVDS_GEN_CNTL_CRTC2); lvds_on(); break;
        case 2: crtc2_on(); set_bit(LVDS_GEN_CNTL_CRTC2); lvds_on(); break;
        default: break;
    }
    switch (r.tv) {
        case 0: tv_off_gen23(); break;
        case 1: case 2: tv_on_gen2(r, r.tv == 1); tv_pads1_unless_rom(false); break;
        case 3:
            set_bit(DAC_CNTL2_TV_DAC_SECOND); crtc1_on(); set_bit(CRTC2_GEN_CNTL_BIT_7);
            clear_bit(TV_MASTER_CNTL_TV_ON);
            tv_dac_second(); clock_dance(PIXCLKS_CNTL_BIT_6, true); tv_pads1_unless_rom(true);
            break;
        case 4:
            // Mirrors case 3 for CRTC2: clock bit 7 takes the place of bit 6, and the debug bit is
            // cleared instead of set.
            set_bit(DAC_CNTL2_TV_DAC_SECOND); crtc2_on(); set_bit(CRTC2_GEN_CNTL_BIT_7);
            clear_bit(TV_MASTER_CNTL_TV_ON);
            tv_dac_second(); clock_dance(PIXCLKS_CNTL_BIT_7, false); pads1(); set_bit(VIPPAD1_A_BIT_19);
            break;
        default: break;
    }
}

// -- group 3 -----------------------------------------------------------------------
void dualcrtc_prepare_gen3(const DUALCRTC_ROUTING& r) {
    const u8* sel = dualcrtc_panel_selects;
    clear_bit(DAC_CNTL2_BIT_5);
    blank_both();
    stop_both();
    prepare_crt_and_tmds_on1(r, sel, 3);
    // In the loop-back variant take_panel_selects does not read the LVDS selection either, so
    // sel[3] stays 0.
    if (!loopback()) {
        if (r.lvds == 0) lvds_off(); else lvds_on1_gen3(sel);
    }
    clear_bit(DAC_CNTL2_TV_DAC_SECOND);
    // As in group 1, this is the TV routing last exchanged with the BIOS; dualcrtc_last_exttv
    // below follows the same rule.
    switch (dualcrtc_last_tv) {
        case 0: clear_bit(TV_MASTER_CNTL_TV_ON); tv_dac_off(); clear_bit(CRTC2_GEN_CNTL_BIT_7); break;
        case 1: case 2:
            clear_bit(DAC_CNTL2_TV_DAC_SECOND); crtc1_on(); rgb_source1(r); set_bit(TV_MASTER_CNTL_TV_ON); tv_dac_on();
            clear_bit(CRTC2_GEN_CNTL_BIT_7); clear_bit(VIPPAD_A_BIT_0); pads();
            break;
        case 3: case 4:
            set_bit(DAC_CNTL2_TV_DAC_SECOND); crtc1_on(); clear_bit(TV_MASTER_CNTL_TV_ON);
            set_bit(CRTC2_GEN_CNTL_BIT_7);
            // CRTC2 is unblanked although the TV runs from CRTC1; its enable bit stays clear after
            // stop_both. The second DAC takes the CRT's saved CRTC1 selection.
            clear_bit(CRTC2_GEN_CNTL_DISPLAY_OFF); tv_dac_second(); second_dac_source(sel[0]); set_bit(VIPPAD_A_BIT_0);
            pads();
            break;
        default: break;
    }
    switch (dualcrtc_last_exttv) {
        case 0: ext_tv_off(); break;
        case 1: case 2: crtc1_on(); ext_tv_on(); clear_bit(DISP_TV_OUT_CNTL_TV_CRTC2); break;
        default: break;
    }
}

void dualcrtc_apply_gen3(const DUALCRTC_ROUTING& r) {
    const u8* sel = dualcrtc_panel_selects;
    blank_both();
    stop_both();
    switch (r.crt) {
        case 0: clear_bit(CRTC_EXT_CNTL_CRT_ON); break;
        case 1:
            crt_on1(sel);
            // Overrides the saved selection that crt_on1 has just written when no other counted
            // output shares CRTC1. The byte in sel[0] is unaffected, and TV routing 3 still uses
            // it below.
            if (r.tv != 1 && r.ext_tv != 1 && r.lvds != 1 && r.tmds != 1 && r.ext_tmds != 1)
                field(DISP_OUTPUT_CNTL_CRT_SOURCE, 0);
            break;
        case 2: crtc2_on_unblank1(); field(DISP_OUTPUT_CNTL_CRT_SOURCE, 1); set_bit(CRTC_EXT_CNTL_CRT_ON); break;
        default: break;
    }
    route_flat_panels(r, sel, 3);
    if (!loopback()) {
        switch (r.lvds) {
            case 0: lvds_off(); break;
            case 1: lvds_on1_gen3(sel); break;
            case 2: crtc2_on(); field(LVDS_PLL_CNTL_SOURCE, 1); lvds_on(); break;
            default: break;
        }
    }
    switch (r.tv) {
        case 0: tv_off_gen23(); break;
        case 1: case 2: tv_on_gen2(r, r.tv == 1); clear_bit(VIPPAD_A_BIT_0); pads(); break;
        case 3:
            // crtc1_on does not touch CRTC2's blanking bit, which blank_both has set, so it is
            // cleared explicitly here; in case 4 crtc2_on does that.
            set_bit(DAC_CNTL2_TV_DAC_SECOND); crtc1_on(); clear_bit(CRTC2_GEN_CNTL_DISPLAY_OFF);
            set_bit(CRTC2_GEN_CNTL_BIT_7);
            clear_bit(TV_MASTER_CNTL_TV_ON); tv_dac_second(); second_dac_source(sel[0]); set_bit(VIPPAD_A_BIT_0);
            pads();
            break;
        case 4:
            set_bit(DAC_CNTL2_TV_DAC_SECOND); crtc2_on(); set_bit(CRTC2_GEN_CNTL_BIT_7);
            clear_bit(TV_MASTER_CNTL_TV_ON);
            // The literal 1 stands for CRTC2. It cannot come from sel[0], since select_byte turns
            // a CRTC2 selection into 0.
            tv_dac_second(); second_dac_source(1); set_bit(VIPPAD_A_BIT_0); pads();
            break;
        default: break;
    }
    // Group 3 routes the external TV separately from r.tv and, unlike the TV cases of group 1,
    // leaves FP2_GEN_CNTL alone, so an external TMDS output set up above keeps its settings.
    switch (r.ext_tv) {
        case 0: ext_tv_off(); break;
        case 1: crtc1_on(); ext_tv_on(); clear_bit(DISP_TV_OUT_CNTL_TV_CRTC2); break;
        case 2: crtc2_on(); ext_tv_on(); set_bit(DISP_TV_OUT_CNTL_TV_CRTC2); break;
        default: break;
    }
}
