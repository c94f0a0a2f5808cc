// Physically contiguous buffer memory: 1 MB granules of the extended memory
// above the extender's 64 MB (ND4G), with DPMI memory blocks as the
// fall-back; the XMS and expanded-memory checks; linear to physical.
#pragma once
#include "inc/qrl_types.h"

constexpr u32 ND4G_DPMI_HANDLE = 4096;  // DPMI handles are 4096 + slot

i16 nd4g_alloc(u32 bytes, u32* address, u32* handle);
i16 nd4g_free(u32 handle);
void nd4g_enable(i16 flag);
void nd4g_set_top(u32 bytes);
i16 nd4g_alloc_dpmi(u32 bytes, u32* linear, u32* handle);

i16 xms_present();
u32 xms_largest_free();  // KB
i16 emm_present();
u32 linear_to_physical(u32 linear);  // 0 when a page table cannot be mapped

void nd4g_reset_state();
