// What the CPU writes and the image dumps share about the memory spaces: a
// rectangle of pixels, where a card offset lies within its space, how many
// bytes the space holds, and the check that a block stays inside it
// (memory_writes.cpp).
#pragma once
#include "inc/qrl_types.h"

namespace primlib_memory {

// A rectangle of pixels of `pixel` bytes each.
struct Rect {
    u32 base, pitch, x, y, width, height, pixel;
    u32 first() const { return base + (pitch * y + x) * pixel; }
    u32 row_step() const { return pitch * pixel; }
    u32 row_bytes() const { return width * pixel; }
    // From the first byte to one past the last; 0 when the rectangle is empty.
    u64 extent() const {
        if (width == 0 || height == 0) return 0;
        return (static_cast<u64>(pitch) * (height - 1) + width) * pixel;
    }
};

// The block from `offset` on stays within the `room` bytes of its space,
// else "block fits its memory space" fails.
void check_fits(u64 offset, const Rect& r, u64 room);
// The bytes of video memory, or of the AGP memory (0 while AGP is off).
u64 room_of(u8 space);
// A card address as an offset in video memory or AGP memory.
u32 offset_in(u8 space, u32 address);
// The AGP memory's linear address; 0 while there is none.
u32 agp_linear();
// A negative x or y of the signed overloads moves the base instead.
void fold_negative(u32* base, i32* x, i32* y, u32 pitch, u32 pixel);

}  // namespace primlib_memory
