// Small engine services: the drawing engine's soft reset, bus mastering,
// the adapter's DMA channel status, the CPU cache write-back and a
// write-combining range over the frame buffer through the CPU's MTRRs.
#pragma once
#include "inc/qrl_types.h"

void engine_soft_reset();
void FIFO_noreset_on();
void FIFO_noreset_off();
void FIFO_norbreset_on();
void FIFO_norbreset_off();

// BUS_CNTL bit 6 set (disable) or cleared (enable); through the register
// routines with use_mmio 1, else through the I/O register window.
void QRL_bm_disable(i16 use_mmio);
void QRL_bm_enable(i16 use_mmio);

// DMA channels: 0-3 the VIP host channels, 4 GUI, 5 video.
i16 bm_dma_busy(i16 channel);
u32 bm_dma_count(i16 channel);
i16 bm_dma_wait_done(i16 channel, u32 tries);
i16 bm_dma_wait_count(i16 channel, u32 tries, i16 count);

// WBINVD twice.
void QRL_flush_cache();

// The write-combining pair, under the names the shell prints with `debug`.
struct MTRR_WC_STATE {
    char mtrr_cpu_vendor[13];
    u32 mtrr_index;  // base MSR of the pair in use, 0 = none
    u32 mtrr_base0, mtrr_base1, mtrr_mask0, mtrr_mask1;
    u32 mtrr_base0_saved, mtrr_base1_saved, mtrr_mask0_saved, mtrr_mask1_saved;
    u32 wc_base, wc_size;
};
extern MTRR_WC_STATE mtrr_wc;

// 1 when [base, base + size rounded down to a power of two) is now
// write-combining.
i16 mtrr_set_wc(u32 physical_base, u32 size);
void mtrr_restore();
void mtrr_enable();
void mtrr_disable();

void engine_reset_state();

// The integer part of log2(v): the times v can be halved while above 1;
// 0 for 0 and for 1.
u32 log2_floor(u32 v);

// One field of a register shadow: the low `width` bits of `value`, shifted
// left by `shift`, replace those bits of *shadow; *changed becomes 1.  Bits
// of the value above the width are dropped.  Returns `changed`.
i32* reg_field_insert(u32* shadow, i32* changed, u32 shift, u32 width, u32 value);
