// The IDCT and motion-compensation test's transforms, packers and the
// software model of the pictures the engine should write.
#pragma once
#include <cstddef>

#include "inc/qrl_types.h"

void idct_build_basis();
void fdct_8x8(const i16 in[64], i16 out[64]);
void idct_8x8(const i16 in[64], i16 out[64]);
// Packs a block's coefficients as run/level groups: straight into the
// IDCT registers at reg_base (a linear address), or appended to a packet
// buffer at *count.
void idct_pack_direct(const i16 block[64], int scan, u32 reg_base);
void idct_pack_packets(const i16 block[64], int scan, u32* buffer, u32* count);
void mc_predict_8x8(const u8* src, int src_stride, u8* dst, int dst_stride, int halfpel);
void mc_mean_64(const u8* a, const u8* b, u8* out);
void mc_add_residual_64(const u8* prediction, const i16* residual, u8* out);
// The six residual blocks of the test, before the transform.
void idct_residual_blocks(i16 blocks[6][64]);

// Where the test takes its packet buffer from (tests make it fail).
extern void* (*idct_packet_alloc)(std::size_t bytes);
void quibran_idct_reset_state();
