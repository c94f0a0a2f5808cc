// Chip-space regions: frame buffer, AGP aperture and PCI GART area in the
// chip's own address space, and conversions to and from linear addresses.
#pragma once
#include "inc/qrl_types.h"

void QRL_set_fb_rgn(u32 start, u32 size);
void QRL_set_agp_rgn(u32 start, u32 size);
void QRL_set_gart_rgn(u32 start, u32 size);
u32 QRL_fb_rgn_start();
u32 QRL_fb_rgn_end();
u32 QRL_agp_rgn_start();
u32 QRL_agp_rgn_end();
u32 QRL_gart_rgn_start();
u32 QRL_gart_rgn_end();
int QRL_rgns_overlap(u32 a_start, u32 a_end, u32 b_start, u32 b_end);
int QRL_chip_space_rgns_disjoint();
u32 QRL_fb_logical_base();
u32 QRL_graph_to_logical(u32 chip_address);
u32 QRL_logical_to_graph(u32 linear_address);
