// The first-generation decoder's driver (k1.h).  The chip has no firmware:
// its video path is brought up register by register.  The sequences do not
// look at the result of each access: a VIP time-out in the middle leaves the
// remaining writes to be tried and the module state updated.
#include "videoin/k1.h"

#include "videoin/k1_standards.h"
#include "platform/platform.h"
#include "qrl/clock.h"
#include "qrl/regmap.h"
#include "videoin/vip.h"
#include "inc/zel_product.h"

using namespace qrl_k1;

namespace {
using namespace qrl_field;

constexpr K1State LOAD_STATE = {1, 0, 2, 29, 2};
constexpr u32 ALL = 0xFFFFFFFF;
constexpr int INDIRECT_POLLS = 1000;
constexpr u32 INPUT_SETTLE_MS = 400;
constexpr u32 INPUT_CHANGE_PULSE = K1_REG_100_BIT_7.mask() | K1_REG_100_BIT_27.mask();
constexpr u8 LAST_COMPOSITE_INPUT = 4, LAST_SVIDEO_INPUT = 6;
constexpr u8 COMPOSITE_COMB = 0, SVIDEO_COMB = 5, STANDARD_2_COMB = 2;

// The colour system of each standard (register 0x102 bits 1..0); the
// standards with colour system 0 are the 525-line ones.
constexpr u8 COLOUR_SYSTEM[NUM_VID_STDS] = {0, 0, 0, 0, 1, 1, 1, 0, 2};

struct FieldWrite {
    u16 index;
    u32 owned;  // ALL: the whole register
    u32 value;
};
// A field's bits := v.
constexpr FieldWrite put(RegField f, u32 v) { return {static_cast<u16>(f.reg), f.mask(), f.place(v)}; }

// The start-up writes, in order.
constexpr FieldWrite START_WRITES[] = {
    {K1_REG_03F, K1_REG_03F_PLL_HOLD.mask() | K1_REG_03F_BIT_3.mask(), 0},
    put(K1_REG_034_PLL_RUN, 1),
    put(K1_REG_164_BITS_0_7, 0xCD),
    put(K1_REG_164_BITS_8_15, 0xC0),
    put(K1_REG_184_BIT_0, 1),
    put(K1_REG_010_PATH_RESET, 0),
    put(K1_REG_010_BIT_7, 0),
    {K1_REG_16E, ALL, 0},
    {K1_REG_100, ALL, 0x03253379},
    put(K1_REG_125_BITS_0_10, 0x05F),
    {K1_REG_145, ALL, 0x3B0},
    put(K1_COMB_0_BITS_0_7, 0x90),
    {K1_REG_151, ALL, 0x0008020B},
    {K1_REG_122, ALL, 0x73},
    {K1_REG_187, ALL, 0x00F002F4},
    {K1_REG_182, ALL, 0},
    put(K1_REG_150_BITS_0_10, 0x2AA),
    put(K1_REG_151_BITS_0_9, 0x206),
    put(K1_REG_152_BITS_0_8, 0x105),
};

// The line group's registers of a standard change.
constexpr u32 LINES_525 = 240, LINES_625 = 288;
constexpr u32 LINE_SETUP = 0x1080;  // register 0x16E while the group changes
constexpr u32 LINE_TIMING_525 = 0x9800, LINE_TIMING_625 = 0xB800;

void set_bit(RegField f) { k1_write_field(f, 1); }
void clear_bit(RegField f) { k1_write_field(f, 0); }

bool chip_answers() {
    for (u8 device = 0; device < 4; ++device) {
        u32 id = 0;
        if (vip_read(device, k1_vip_address(K1_VIP_ID), &id, 4) && id == zel_product::DECODER1_VIP_ID) return true;
    }
    return false;
}

void set_line_group(u8 standard) {
    const u8 colour = COLOUR_SYSTEM[standard];
    k1_write_field(K1_REG_102_COLOUR_SYSTEM, colour);
    if (colour == 0) {
        clear_bit(K1_REG_180_BIT_30);
        k1_write_field(K1_REG_187_ACTIVE_LINES, LINES_525);
        k1_write_reg(K1_REG_16E, LINE_SETUP);
        k1_write_reg(K1_REG_181, LINE_TIMING_525);
    } else {
        k1_write_field(K1_REG_187_ACTIVE_LINES, LINES_625);
        k1_write_reg(K1_REG_16E, LINE_SETUP);
        k1_write_reg(K1_REG_181, LINE_TIMING_625);
    }
    k1_write_reg(K1_REG_16E, 0);
}

// The video PLL is held while it is reprogrammed.
void reprogram_pll(u8 standard) {
    clear_bit(K1_REG_034_PLL_RUN);
    set_bit(K1_REG_03F_PLL_HOLD);
    k1_program_pll(standard);
    clear_bit(K1_REG_03F_PLL_HOLD);
    set_bit(K1_REG_034_PLL_RUN);
}

// The comb filter the current input wants under the standard.
void program_comb_for_input(u8 standard) {
    const u8 input = k1_state.input;
    if (input <= LAST_COMPOSITE_INPUT) k1_program_comb(standard == 2 ? STANDARD_2_COMB : COMPOSITE_COMB);
    else if (input <= LAST_SVIDEO_INPUT) k1_program_comb(SVIDEO_COMB);
}

// Waits for the indirect window's done bit; 1 with the acknowledgement
// written, 0 after the polls.
int acknowledge(RegField done) {
    for (int poll = 0; poll < INDIRECT_POLLS; ++poll) {
        u32 control = 0;
        k1_read_reg(K1_INDIRECT_CNTL, &control);
        if (done.get(control)) {
            k1_write_reg(K1_INDIRECT_CNTL, done.put(control, 0));
            return 1;
        }
    }
    return 0;
}

// Interrupt 10h with AX = A015h or A016h and CX.
REGS bios_call(u16 ax, u8 ch, u8 cl) {
    REGS r = {};
    r.w.ax = ax;
    r.h.ch = ch;
    r.h.cl = cl;
    int386(0x10, &r, &r);
    return r;
}
constexpr u16 OPTION_SERVICE = 0xA015, TV_STANDARD_SERVICE = 0xA016;
constexpr u8 OPTION_SET = 0x0B, OPTION_CLEAR = 0x09, OPTION_BIT = 0x02;
}  // namespace

K1State k1_state = LOAD_STATE;

int k1_read_reg(u16 index, u32* value) { return vip_read(k1_state.device, k1_vip_address(index), value, 4); }
int k1_read_reg16(u16 index, u32* value) { return vip_read(k1_state.device, k1_vip_address(index), value, 2); }
int k1_read_reg8(u16 index, u32* value) { return vip_read(k1_state.device, k1_vip_address(index), value, 1); }
int k1_write_reg(u16 index, u32 value) { return vip_write(k1_state.device, k1_vip_address(index), value, 4); }
int k1_write_reg16(u16 index, u32 value) {
    return vip_write(k1_state.device, k1_vip_address(index), value & 0xFFFF, 2);
}
int k1_write_reg8(u16 index, u32 value) {
    return vip_write(k1_state.device, k1_vip_address(index), value & 0xFF, 1);
}

void k1_write_field(u16 index, u32 owned, u32 value) {
    if (owned == ALL) {
        k1_write_reg(index, value);
        return;
    }
    u32 v = 0;
    k1_read_reg(index, &v);
    k1_write_reg(index, (v & ~owned) | value);
}

void k1_write_field(RegField f, u32 value) { k1_write_field(static_cast<u16>(f.reg), f.mask(), f.place(value)); }

int k1_write_indirect(u16 address, u32 value) {
    const u32 at = K1_INDIRECT_CNTL_ADDRESS.place(address);
    k1_write_reg(K1_INDIRECT_WRITE_DATA, K1_INDIRECT_WRITE_DATA_VALUE.place(value));
    k1_write_reg(K1_INDIRECT_CNTL, at);
    k1_write_reg16(K1_INDIRECT_CNTL, at | K1_INDIRECT_CNTL_WRITE_REQUEST.mask());
    return acknowledge(K1_INDIRECT_CNTL_WRITE_DONE);
}

int k1_read_indirect(u16 address, u32* value) {
    const u32 at = K1_INDIRECT_CNTL_ADDRESS.place(address);
    k1_write_reg(K1_INDIRECT_CNTL, at);
    k1_write_reg(K1_INDIRECT_CNTL, at | K1_INDIRECT_CNTL_READ_REQUEST.mask());
    if (!acknowledge(K1_INDIRECT_CNTL_READ_DONE)) return 0;
    k1_read_reg(K1_INDIRECT_READ_DATA, value);
    return 1;
}

void k1_set_device(u8 device) { k1_state.device = device; }

// The device found is not kept: every access goes to the module's device,
// which the caller sets from the VIP device search beforehand.
int k1_start() {
    VipConfig port = {3, 15, 0, 0, 0, 0};
    vip_init(&port);
    if (!chip_answers()) return 0;
    u32 revision = 0;
    k1_read_reg(K1_REVISION, &revision);
    k1_state.revision = static_cast<u8>(revision);
    k1_program_pll(k1_state.standard);
    for (const FieldWrite& w : START_WRITES) k1_write_field(w.index, w.owned, w.value);
    k1_set_standard(k1_state.standard);
    k1_select_input(k1_state.input);
    return 1;
}

void k1_stop() {
    set_bit(K1_REG_010_PATH_RESET);
    set_bit(K1_REG_03F_PLL_HOLD);
    k1_write_reg(K1_REG_184, 0);
}

void k1_set_standard(u8 standard) {
    if (standard >= NUM_VID_STDS) return;
    set_bit(K1_REG_010_PATH_RESET);
    set_line_group(standard);
    reprogram_pll(standard);
    k1_program_standard(standard);
    k1_state.standard = standard;
    clear_bit(K1_REG_010_PATH_RESET);
    program_comb_for_input(standard);
    k1_select_input(k1_state.input);
}

u8 k1_get_standard() { return k1_state.standard; }

// Bits 27 and 7 are pulsed around the change of input.
void k1_select_input(u8 input) {
    u32 v = 0;
    k1_read_reg(K1_REG_100, &v);
    k1_write_reg(K1_REG_100, v | INPUT_CHANGE_PULSE);
    k1_write_reg(K1_REG_100, (v & ~K1_REG_100_INPUT.mask()) | input);
    k1_read_reg(K1_REG_100, &v);
    QRL_delay_ms(INPUT_SETTLE_MS);
    k1_write_reg(K1_REG_100, v & ~INPUT_CHANGE_PULSE);
    if (input <= LAST_COMPOSITE_INPUT) {
        clear_bit(K1_REG_102_SVIDEO);
        k1_program_comb(COMPOSITE_COMB);
    } else if (input <= LAST_SVIDEO_INPUT) {
        set_bit(K1_REG_102_SVIDEO);
        k1_program_comb(SVIDEO_COMB);
    }
    k1_state.input = input;
}

void k1_set_xtal27() {
    k1_state.crystal = 27;
    k1_program_pll(k1_state.standard);
}

void k1_set_xtal29() {
    k1_state.crystal = 29;
    k1_program_pll(k1_state.standard);
}

int vbios_a015_set() { return bios_call(OPTION_SERVICE, 1, OPTION_SET).h.ah == 0 ? 1 : 0; }
int vbios_a015_clear() { return bios_call(OPTION_SERVICE, 1, OPTION_CLEAR).h.ah == 0 ? 1 : 0; }

int vbios_a015_query() {
    const REGS r = bios_call(OPTION_SERVICE, 0, 0);
    return r.h.ah == 0 && (r.h.cl & OPTION_BIT) ? 1 : 0;
}

// The video BIOS numbers the standards from 1.
void vbios_set_tv_standard(u8 standard) { bios_call(TV_STANDARD_SERVICE, 1, static_cast<u8>(standard + 1)); }
u8 vbios_get_tv_standard() { return static_cast<u8>(bios_call(TV_STANDARD_SERVICE, 0, 0).h.cl - 1); }

void k1_reset_state() { k1_state = LOAD_STATE; }
