// Register access paths: the memory-mapped routines and the current access
// table, the I/O register window and its MM_INDEX/MM_DATA pair, the PLL and
// memory-controller index/data pairs, the register-bit wait and the TV-out
// signature read.
#pragma once
#include "qrl/regmap.h"
#include "inc/qrl_types.h"


// The memory-mapped routines: assert a register pointer, then one access
// at reg_pointer + offset.
void mmreg_regw8(u32 offset, u8 value);
void mmreg_regw16(u32 offset, u16 value);
void mmreg_regw32(u32 offset, u32 value);
u8 mmreg_regr8(u32 offset);
u16 mmreg_regr16(u32 offset);
u32 mmreg_regr32(u32 offset);

// The six current access routines.  Only the command-processor routing
// changes a slot (regw32).
struct REG_ACCESS {
    void (*regw32)(u32 offset, u32 value);
    void (*regw16)(u32 offset, u16 value);
    void (*regw8)(u32 offset, u8 value);
    u32 (*regr32)(u32 offset);
    u16 (*regr16)(u32 offset);
    u8 (*regr8)(u32 offset);
};
extern REG_ACCESS reg_access;

inline void QRL_regw32(u32 offset, u32 value) { reg_access.regw32(offset, value); }
inline void QRL_regw16(u32 offset, u16 value) { reg_access.regw16(offset, value); }
inline void QRL_regw8(u32 offset, u8 value) { reg_access.regw8(offset, value); }
inline u32 QRL_regr32(u32 offset) { return reg_access.regr32(offset); }
inline u16 QRL_regr16(u32 offset) { return reg_access.regr16(offset); }
inline u8 QRL_regr8(u32 offset) { return reg_access.regr8(offset); }

// The I/O register window: one port access at io_base + offset.
void QRL_iow8(u32 offset, u8 value);
void QRL_iow16(u32 offset, u16 value);
void QRL_iow32(u32 offset, u32 value);
u8 QRL_ior8(u32 offset);
u16 QRL_ior16(u32 offset);
u32 QRL_ior32(u32 offset);

// Any register by its memory-mapped offset through MM_INDEX/MM_DATA of the
// I/O window.
void ioind_regw8(u32 offset, u8 value);
void ioind_regw16(u32 offset, u16 value);
void ioind_regw32(u32 offset, u32 value);
u8 ioind_regr8(u32 offset);
u16 ioind_regr16(u32 offset);
u32 ioind_regr32(u32 offset);

// PLL registers behind CLOCK_CNTL_INDEX/CLOCK_CNTL_DATA (index 0-0x7F).
void QRL_pllw8(u32 index, u32 lane, u8 value);
void QRL_pllw16(u32 index, u32 lane, u16 value);
void QRL_pllw32(u32 index, u32 value);
u8 QRL_pllr8(u32 index, u32 lane);
u16 QRL_pllr16(u32 index, u32 lane);
u32 QRL_pllr32(u32 index);

// Memory-controller registers behind MC_IND_INDEX/MC_IND_DATA (index 0-0xFF).
void QRL_mcw8(u32 index, u32 lane, u8 value);
void QRL_mcw16(u32 index, u32 lane, u16 value);
void QRL_mcw32(u32 index, u32 value);
u8 QRL_mcr8(u32 index, u32 lane);
u16 QRL_mcr16(u32 index, u32 lane);
u32 QRL_mcr32(u32 index);

// Sense access: the register-bit wait and the TV-out signature read, in a
// memory-mapped and a VIP version.
void wait_reg_bits(u32 reg, u32 mask, u32 value);
void wait_reg_bits_vip(u32 reg, u32 mask, u32 value);
u32 tv_signature(int field);
u32 tv_signature_vip(int field);

struct SENSE_ACCESS {
    void (*wait_reg_bits)(u32 reg, u32 mask, u32 value);
    u32 (*tv_signature)(int field);
};
extern SENSE_ACCESS sense_access;

inline void QRL_wait_reg_bits(u32 reg, u32 mask, u32 value) { sense_access.wait_reg_bits(reg, mask, value); }
inline u32 QRL_tv_signature(int field) { return sense_access.tv_signature(field); }

// Installs the memory-mapped sense routines on the chips that have them.
void QRL_select_sense_access();
// Up to four distinct signatures, sorted in descending order.
void QRL_read_tv_signatures(u8 ignored, int n, int tries, u32 values[4]);

// The VIP bus access the VIP sense routines use; the video-input code
// installs its own.  Without it VIP reads give 0 and writes do nothing.
struct VIP_ACCESS {
    u8 (*read8)(u32 reg);
    u32 (*read32)(u32 reg);
    void (*write8)(u32 reg, u8 value);
    void (*write32)(u32 reg, u32 value);
};
extern VIP_ACCESS qrl_vip_access;

// The memory-mapped register routines, the VIP no-ops and the VIP sense
// routines, as at load time.
void regaccess_reset_state();
