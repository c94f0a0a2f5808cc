// The overlay model's hardware limit, image description and created surface:
// the per-format plane layout in frame-buffer memory, the byte address of a
// pixel in a plane, and the copy of a prepared image into the frame buffer.
#pragma once
#include "inc/qrl_types.h"

struct HW_LIMITS {
    u16 MaxOctwordsPerLine;  // the most 16-byte units the overlay fetches for one line
};

// The image description the driver fills before CreateSurface.
struct SURFACE_DESC {
    u16 Format;            // surface format code (display/overlay/formats.h)
    u16 ImageWidth;        // pixels
    u16 ImageHeight;       // lines
    u32 BaseAddress;       // frame-buffer offset of plane 1's first byte
    u16 Tiled;             // nonzero: tiled; every caller describes linear surfaces
    u16 TileWidthLog2;     // low byte used
    u16 TileHeightLog2;
    u16 BytesPerMinFetch;  // the fetch unit: alignment of the base, the pitches and the plane addresses
    u8 VideoImageType;     // kind of picture, 0 to 6
    u16 AutoFlipBit3;      // bit 3 of OV0_AUTO_FLIP_CNTRL
};

// The created surface.  The eight words BaseAddress to SurfaceSize are what
// the driver hands back to its caller, in this order.
struct SURFACE {
    u16 Format;
    u8 VideoImageType;
    u16 ImageWidth, ImageHeight;
    u16 Tiled;
    u16 TileWidthInBytes;        // tiled surfaces only
    u16 TileHeight;              // tiled surfaces only
    u16 BytesPerMinFetch;
    u16 LOG_V_DECIMATION_FACT;   // 1 for one field of an interleaved frame (types 3 and 4): every second line
    u16 AutoFlipBit3;
    u16 BytesPerPixel;           // plane 1
    u16 UVBytesPerSample;
    u16 HorzUVSubSample;
    u16 VertUVSubSample;
    u32 BaseAddress;             // plane 1
    u32 SurfacePitch;            // plane 1, bytes
    u32 SurfaceLines;            // plane 1
    u32 UBaseAddress;            // plane 2; 0 for one-plane formats
    u32 VBaseAddress;            // plane 3; plane 2 again for format 13; 0 for one-plane formats
    u32 UVPitch;                 // planes 2 and 3, bytes; 0 for one-plane formats
    u32 UVLines;                 // planes 2 and 3; 0 for one-plane formats
    u32 SurfaceSize;             // bytes from BaseAddress to the end of the last plane: one frame
};

// 96 octwords a line on the Hesper and Ilmar families, else 120; the loopback
// program's routing variant tests only the Hesper family.
void InitHwLimits(HW_LIMITS* limits);
// Base 0, fetch unit 16, picture type 0, auto-flip bit 3 0 and a linear
// surface; the format and the image size stay as the caller has them.
void SurfaceDefaults(SURFACE_DESC* desc);
// Lays out the surface of the description in the surface given, or in one it
// allocates when given none (FreeSurface gives that back).
SURFACE* CreateSurface(const SURFACE_DESC* desc, SURFACE* surface);
void FreeSurface(SURFACE* surface);
// Offset from BaseAddress of byte x of line y of plane 1, 2 or 3, with x a
// byte position and y a line of plane 1 (the chroma planes divide both by
// their subsampling).
u32 SurfaceByteAddress(const SURFACE* surface, u16 plane, u32 x, u32 y);
// Copies total bytes to the frame-buffer offset in pieces of piece_size
// bytes; the last piece stops at the total.
void CopyToFrameBuffer(const void* source, u32 offset, u32 total, u32 piece_size);
