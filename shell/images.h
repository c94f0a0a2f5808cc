// Screen images of visual sub-tests: their file names, the saved image
// (`genref`), the pixel-by-pixel compare with the stored reference under a
// per-channel tolerance, its marks on the screen, its text file (`gencmp`)
// and its verdict against the pixel thresholds (`thres`, `vbpixthres`,
// `multipixthres`).
#pragma once
#include "inc/qrl_types.h"

struct TEST;

// Room for an image file name ("R005026.3"; any 16-bit slot, map and test
// number fit) with its terminating zero.
constexpr int SHELL_IMAGE_NAME_CHARS = 24;

// Bytes of an image file's header, before the stored lines.
constexpr u32 SHELL_IMAGE_HEADER_BYTES = 32;

// The name of an image file of the test's mode: kind letter ('R' reference,
// 'F' failed sub-test, 'C' compare text), slot, screen map, '.', then the
// test number or the `dumpext` extension.  `name` holds
// SHELL_IMAGE_NAME_CHARS characters.
void shell_image_file_name(TEST* test, char* name, char kind);

// Writes the displayed lines into the 'R' file ('F' with `genref#`) in the
// program directory; 0 when the file cannot be created or written.
i16 shell_save_screen_image(TEST* test);

// Compares the screen with the 'R' reference image, marks bad lines and
// columns on the screen, writes the 'C' file with `gencmp` and, with
// `thres`, keeps the counts and judges the sub-test.
void shell_dump_screen_compare(TEST* test);

// 1 when every colour channel (expanded to 8 bits) differs by at most the
// tolerance and the alpha bit or byte is equal; depth 15 is 16 bpp 555.
i16 shell_pixel_within_tolerance(u32 reference, u32 screen, i16 depth, u32 tolerance);

// Puts the image services into the sub-test prompt's slots; part of
// shell_install.
void shell_install_images();
