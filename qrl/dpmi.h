// DPMI host services, DOS memory, processor-state readers.
#pragma once
#include "platform/platform.h"
#include "inc/qrl_types.h"

int QRL_dos_alloc(u16 paragraphs, u16* segment, u16* selector);
int QRL_dos_free(u16 selector);
int dpmi_alloc_block(u32 bytes, u32* linear, u32* handle);
int dpmi_free_block(u32 handle);
u32 dpmi_map_physical(u32 physical, u32 bytes);
int dpmi_unmap_physical(u32 linear);
int dpmi_simulate_int(u8 interrupt, RMREGS* record);
int dpmi_seg_to_sel(u16 segment, u16* mapped_selector);

// Model-specific registers: out[0] = EDX (high half), out[1] = EAX (low half).
void QRL_read_msr(u32 msr, u32 out[2]);
void QRL_write_msr(u32 msr, const u32 in[2]);
void QRL_wbinvd();
void QRL_flush_cache3();

// Processor state for the page-table walk.
void QRL_disable_interrupts();
u16 QRL_get_ds();
u32 QRL_selector_base(u16 selector);
u32 QRL_get_cr3();
u32 QRL_get_cr0();
