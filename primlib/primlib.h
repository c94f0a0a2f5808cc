// The primitive library's core: the trace routine, the single register-write
// path of the 3D library (direct, or a one-register packet of the packet
// library), the library-type byte that chooses between them, and the
// surface format codes with their conversions.
#pragma once
#include "inc/qrl_types.h"

// What Primlib::tile_data returns.
struct TiledData {
    u8* data;          // the rearranged bytes, 0xCD where no pixel lands
    u32 width;         // pixels per row as the adapter reads the data
    u32 height;        // rows
    u32 pitch;         // pixels, to program
    bool macro_tiled;  // the macro-tile step was applied
};

class Primlib {
  public:
    // Formats into at most 999 characters and writes the text, as data, to
    // the register-access trace; nothing while tracing is off.
    static void print(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // Type 1 or force: one-entry FIFO wait and a direct write, never routed
    // into the ring.  Otherwise a one-register packet of the packet library.
    static void write_register(u32 offset, u32 value, bool force = false);
    // The format code for a display depth: 8 -> 2, 15/16 -> 6 (555) or 5,
    // 24 -> 7, 32 -> 8; any other depth is an assertion.
    static u8 surface_format(u32 bits_per_pixel, u32 pixel_format);
    // Bits per pixel of a format code; an unknown code is an assertion.
    static u32 format_bpp(u32 code);

    // Surface tiling (surface_tiling.cpp).  The micro-tile modes: 0 tiles of
    // 32 bytes x 1 row, 1 of 16 bytes x 2 rows; 2 is not supported by the
    // hardware (an assertion); any other counts as 0.
    static constexpr u8 MICRO_OPTIMIZED = 2;
    // A tiled copy of a packed image of height rows of width pixels, with
    // the width, rows and pitch (in pixels) the adapter is to read it with;
    // data is a new buffer the caller releases with free().
    static void tile_data(const void* source, u32 pitch, u32 width, u32 height, TiledData& result, u8 format,
                          bool macro_tile, bool micro_tile, u8 micro_mode);
    // `count` packed depth values of a width-wide image, swizzled into the
    // tiled depth layout (padded to whole tiles) and written at the card
    // address with write_block.
    static void write_swizzled_depth(const void* source, u32 count, u32 width, u8 format, u32 address);

    // Image dumps (image_dump.cpp): while the environment has dump_image,
    // each call writes the rectangle of the memory space into the next
    // "._r" file of the running test; otherwise nothing.
    static void dump_image(u8 space, u32 base, u32 pitch, u32 x, u32 y, u32 width, u32 height, u8 format);
    static void dump_image_fb(u32 base, u32 pitch, u32 x, u32 y, u32 width, u32 height, u8 format);
    static void dump_image_fb(u32 base, u32 pitch, i32 x, i32 y, u32 width, u32 height, u8 format);

    // CPU writes into card memory (memory_writes.cpp).  A rectangle is a
    // base address, a pitch in pixels, x, y, width and height in pixels and
    // a format code; its first byte is base + (pitch * y + x) * bytes per
    // pixel.  A block that would pass the end of video memory, of the AGP
    // memory or of the PCI ring block fails "block fits its memory space"
    // before anything is written.
    // Every pixel of the rectangle set to the value (24-bit format 7 as 4 bytes).
    static void fill_solid(u8 space, u32 base, u32 pitch, u32 x, u32 y, u32 width, u32 height, u8 format,
                           u32 value);
    static void fill_solid_fb(u32 base, u32 pitch, u32 x, u32 y, u32 width, u32 height, u8 format, u32 value);
    // A packed image, row after row, into the rectangle; length and flag unused.
    static void fill_data(u8 space, u32 base, u32 pitch, u32 x, u32 y, u32 width, u32 height, u8 format,
                          const void* data, u32 length, u8 flag);
    // fill_data in the space that the card address lies in: the AGP range,
    // the PCI ring block or else the frame buffer.
    static void write_block(u32 address, u32 pitch, u32 x, u32 y, u32 width, u32 height, u8 format,
                            const void* data, u32 length, u8 flag);
    static u8 read_byte(u8 space, u32 address);
    static u8 read_byte_fb(u32 address);
    // A gradient from the start colour (A R G B) with signed 8.8 increments
    // per pixel (x) and per row (y), written with write_block.
    static void fill_gradient(u32 address, u32 pitch, u32 x, u32 y, u32 width, u32 height, u8 format, u32 start,
                              i32 x_alpha, i32 x_red, i32 x_green, i32 x_blue, i32 y_alpha, i32 y_red,
                              i32 y_green, i32 y_blue);
    // A gradient from the top-left colour towards the top-right one across
    // and the bottom-left one down, into the buffer of the format's size
    // (8, 16, or 24 and 32 bits); the other two are not touched.
    static void gradient_to_buffer(u8* buffer8, u16* buffer16, u32* buffer32, u32 width, u32 height, u8 format,
                                   u32 top_left, u32 top_right, u32 bottom_left);
    // The same with signed x and y: a negative one moves the base instead.
    static void fill_solid_fb(u32 base, u32 pitch, i32 x, i32 y, u32 width, u32 height, u8 format, u32 value);
    static void write_block(u32 address, u32 pitch, i32 x, i32 y, u32 width, u32 height, u8 format,
                            const void* data, u32 length, u8 flag);
    static void fill_gradient(u32 address, u32 pitch, i32 x, i32 y, u32 width, u32 height, u8 format, u32 start,
                              i32 x_alpha, i32 x_red, i32 x_green, i32 x_blue, i32 y_alpha, i32 y_red,
                              i32 y_green, i32 y_blue);
};

// The memory spaces of the CPU writes: video memory, AGP memory, and PCI
// system memory by its CPU linear address.
constexpr u8 MEMS_FB = 0, MEMS_AGP = 1, MEMS_PCI = 2;

// Copies count bytes into (out of) AGP memory at the offset, dwords then the
// remaining bytes: 1 done, 0 for a count of 0.  A null source or no AGP
// memory is "AGP_writeblock:  Error NULL pointer. " on the console and 0.
int AGP_writeblock(const void* source, u32 offset, u32 count);
int AGP_readblock(void* destination, u32 offset, u32 count);
// Withdrawn: each traces that it is no longer supported and fails an assertion.
void set_AGP_space();
void set_FB_space();

// The code the format tables answer for a format they do not know.
constexpr u8 FORMAT_UNKNOWN = 61;
// The name under which dump files spell a format code; null when it has none.
const char* format_dump_name(u32 code);
// The code of a dump-file name, FORMAT_UNKNOWN for a name not in the table.
u8 format_of_dump_name(const char* name);

// The library type: 0 none selected, 1 standard (direct writes), 2 packets.
constexpr u8 PRIMLIB_3D_NONE = 0, PRIMLIB_3D_STD = 1, PRIMLIB_3D_PM4 = 2;
u8 primlib_3d_type();
// Sets the library type; the 3D library selection (select_primlib_3d) calls it.
void primlib_set_3d_type(u8 type);
// Sets the library type for a test that makes its own object current.
void primlib_test_set_3d_type(u8 type);

// The library-type byte at 0.
void primlib_type_reset_state();
// Dumping as the environment says and the dump counter at 0.
void image_dump_reset_state();
// Every process-wide object of the library: the type byte, the packet
// library, the command-processor shadows and the 2D engine's shadow.
void primlib_reset_state();
