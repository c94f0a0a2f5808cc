// The BMP image loader: Windows bitmaps from the data-file directory, 1-,
// 4-, 8- and 24-bit and 8-bit run-length compressed, decoded to one 32-bit
// word per pixel (0x00RRGGBB, top row first) and either uploaded into card
// memory in a surface format or handed to the caller.
#pragma once
#include <cstdio>
#include <vector>

#include "inc/qrl_types.h"

// The file header and the 40-byte information header of the last file
// loaded, in file order, and the two pointers the loader clears.
struct BMP_HEADER {
    char typeID[3];
    u32 fileSize;
    u32 reserved;
    u32 dataOffset;
    u32 headerSize;
    u32 width;
    u32 height;
    u16 planes;
    u16 bits_per_pixel;
    u32 compression;  // 0 none, 1 RLE8, 2 RLE4, 3 bit fields
    u32 dataSize;
    u32 hRes;
    u32 vRes;
    u32 colors;  // palette entries used, 0 for all
    u32 importantClr;
    u32* pallet_pntr;
    u32* data_pntr;
};
extern BMP_HEADER headerBMP;

// What an upload wrote: the width after the cut to 32-byte rows, the
// height, and the destination pitch in pixels.
struct BMP_UPLOAD {
    u32 width;
    u32 height;
    u32 pitch;
};

// A decoded image: width x height words 0x00RRGGBB, top row first; the
// pitch equals the width.
struct BMP_IMAGE {
    std::vector<u32> pixels;
    u32 width;
    u32 height;
    u32 pitch;
};

// Loads the file, converts it to the surface format and writes it with
// write_block at the card address, at the given pitch when use_pitch is
// set, else at its width.  Every error ends the program: an unopenable file
// with exit status 255, anything else through the library assertion.
BMP_UPLOAD loadBMP(bool print_header, const char* name, u32 address, u8 format, bool use_pitch, u32 pitch);
// Loads and decodes only.
BMP_IMAGE loadBMP(bool print_header, const char* name);

// The fields of headerBMP to the trace.
void print_bmp_header();
// The steps of a load.
// The number of header bytes read: 54 unless the file is shorter.
size_t read_bmp_header(FILE* f);
u32 bmp_palette_size();
void decode_bmp(FILE* f, u32* pixels);

// headerBMP cleared, as at load time.
void bmp_reset_state();
