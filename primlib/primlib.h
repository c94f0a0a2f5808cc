// The primitive library's core: the trace routine, the single register-write
// path of the 3D library (direct, or a one-register packet of the packet
// library), the library-type byte that chooses between them, and the
// surface format codes with their conversions.
#pragma once
#include "inc/qrl_types.h"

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
};

// The library type: 0 none selected, 1 standard (direct writes), 2 packets.
constexpr u8 PRIMLIB_3D_NONE = 0, PRIMLIB_3D_STD = 1, PRIMLIB_3D_PM4 = 2;
u8 primlib_3d_type();
// Sets the library type for the tests until the 3D library selection
// exists; no program calls it.
void primlib_test_set_3d_type(u8 type);

// The library-type byte at 0.
void primlib_type_reset_state();
// Every process-wide object of the library: the type byte, the packet
// library, the command-processor shadows and the 2D engine's shadow.
void primlib_reset_state();
