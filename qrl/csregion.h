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
// The location word QRL_set_fb_rgn and QRL_set_agp_rgn write for a region.
u32 QRL_rgn_location(u32 start, u32 size);
// QRL_chip_space_rgns_disjoint's answer for regions not placed yet: the
// frame buffer at its location word, the AGP and GART regions as their
// setters would place them.  Nothing is written.
int QRL_chip_space_layout_disjoint(u32 fb_location, u32 agp_start, u32 agp_size, u32 gart_start, u32 gart_size);
u32 QRL_fb_logical_base();
u32 QRL_graph_to_logical(u32 chip_address);
u32 QRL_logical_to_graph(u32 linear_address);
