// CPU writes into card memory without the drawing engine: solid fills,
// packed images, colour gradients and single-byte reads in the three memory
// spaces (video memory through the frame-buffer aperture, AGP memory through
// the AGP aperture, PCI system memory by its linear address), the card
// address classification of write_block, and the AGP block copies.
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "primlib/memory_spaces.h"
#include "primlib/primlib.h"
#include "qrl/agp.h"
#include "qrl/cfg.h"
#include "qrl/csregion.h"
#include "qrl/debug.h"
#include "qrl/dpmi.h"
#include "qrl/fifo.h"
#include "qrl/pixel.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"
#include "shell/shell.h"

namespace {

// Stores pixel rectangles with the CPU, row by row, at an offset inside a memory space. The signed
// overloads first fold negative coordinates into the base and then call the unsigned ones. A
// gradient is built in a packed buffer and goes to write_block, which picks the space from the
// address registers and passes on to fill_data; fill_solid stores its value itself through
// store_row. For video and AGP memory, fill_solid and fill_data check the block against the
// space's room before the first store. Apertures and sizes come from the shared configuration,
// AGP, ring and shell records, which must be filled in first.
constexpr u32 FB_OFFSET_MASK = 0x3FFFFFFF;
// Keeps 26 bits where the video memory mask keeps 30, so AGP offsets repeat every 64 MB: address
// 0x04000010 becomes 0x10 here but stays as it is in video memory.
constexpr u32 AGP_OFFSET_MASK = 0x3FFFFFF;
constexpr u8 WRITES_RGB888 = 7;

using namespace primlib_memory;

// The AGP memory that the shell allocated, as the aperture maps it; none
// while AGP is off.
u32 agp_bytes() { return agp_linear() != 0 && cl.var.agp_mem_allocated ? cl.var.agp_size : 0; }

// fill_solid's stores of one row of `count` pixels.
template <class T>
void store_row(u8 space, u32 offset, u32 count, T value) {
    // The offset must already be masked and range-checked, as fill_solid does for the whole block;
    // nothing is tested per row.
    if (space == MEMS_FB) {
        u8* p = plat_lin(QRL_cfgptr->fb_pointer + offset);
        for (u32 i = 0; i < count; ++i) std::memcpy(p + i * sizeof(T), &value, sizeof(T));
        return;
    }
    const u32 at = agp_linear() + offset;
    for (u32 i = 0; i < count; ++i) {
        const u32 a = at + i * static_cast<u32>(sizeof(T));
        // The store has the width of the pixel type, picked at compile time, so each pixel is one
        // access.
        if constexpr (sizeof(T) == 1) plat_mmio_write8(a, value);
        else if constexpr (sizeof(T) == 2) plat_mmio_write16(a, value);
        else plat_mmio_write32(a, value);
    }
}

// Bytes a source pixel takes in fill_data's image: 24-bit pixels carry 4.
u32 source_pixel_bytes(u32 bpp) {
    // Zero marks a size that fill_data cannot copy, and fill_data turns it into an assertion. A
    // new size in the format table needs a case here.
    switch (bpp) {
        case 8: return 1;
        case 16: return 2;
        case 24:
        case 32: return 4;
        case 64: return 8;
        case 128: return 16;
        default: return 0;
    }
}

// The gradient accumulators: each channel an 8.8 number, the byte in bits 8-15.
struct Argb {
    u32 a, r, g, b;
    // Unsigned wrap-around makes negative steps work: adding 0xFFFFFF00 takes 0x100 off, one step
    // of the channel's byte. Carries may set bits above 15, which pack masks away, so a channel
    // running past its range wraps instead of saturating.
    void add(const Argb& d) {
        a += d.a;
        r += d.r;
        g += d.g;
        b += d.b;
    }
};
// Splits an ARGB8888 colour with the fractions at zero: 0x80FF4020 gives a 0x8000, r 0xFF00, g
// 0x4000, b 0x2000.
Argb channels(u32 colour) {
    return {(colour >> 16) & 0xFF00, (colour >> 8) & 0xFF00, colour & 0xFF00, (colour << 8) & 0xFF00};
}

// The formats a gradient can be built in.
bool packs(u8 format) { return (format >= 1 && format <= 9) && format != 3 && format != 4; }

// Takes the top bits of each channel's byte and drops the fraction without rounding. For code 5, r
// 0xFF00, g 0x4000 and b 0x2000 give 0xF800 | 0x0200 | 0x0004 = 0xFA04. The set of cases must
// match packs().
u32 pack(u8 format, const Argb& c) {
    switch (format) {
        case 1:
        case 2: return ((c.r >> 8) & 0xE0) | ((c.g >> 11) & 0x1C) | ((c.b >> 14) & 0x03);
        case 5: return (c.r & 0xF800) | ((c.g >> 5) & 0x07E0) | ((c.b >> 11) & 0x1F);
        case 6: return (c.a & 0x8000) | ((c.r >> 1) & 0x7C00) | ((c.g >> 6) & 0x03E0) | ((c.b >> 11) & 0x1F);
        case 7: return ((c.r << 8) & 0xFF0000) | (c.g & 0xFF00) | ((c.b >> 8) & 0xFF);
        case 8: return ((c.a << 16) & 0xFF000000) | ((c.r << 8) & 0xFF0000) | (c.g & 0xFF00) | ((c.b >> 8) & 0xFF);
        case 9: return ((c.r << 16) & 0xFF000000) | ((c.g << 8) & 0xFF0000) | (c.b & 0xFF00) | ((c.a >> 8) & 0xFF);
        default: QRL_assert_failed("0", "primlib", __LINE__);
    }
}

// Bytes a gradient pixel takes in its buffer: 1, 2, or 4 for 24 and 32 bits.
u32 gradient_pixel_bytes(u8 format) {
    // An unknown code already fails in format_bpp. Both gradient entry points call this first, so
    // pack() does not meet a format it has no case for.
    const u32 bpp = Primlib::format_bpp(format);
    if (bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) QRL_assert_failed("0", "primlib", __LINE__);
    // The bit count alone is not enough: codes 3 and 4 have 8 and 16 bits but no packing.
    if (!packs(format)) QRL_assert_failed("0", "primlib", __LINE__);
    return bpp == 8 ? 1 : bpp == 16 ? 2 : 4;
}

// Rows of packed pixels from the start accumulators, the x increments added
// per pixel and the y increments per row.
void build_gradient(u8* out, u32 pixel, u8 format, u32 width, u32 height, Argb start, const Argb& dx,
                    const Argb& dy) {
    // The pixel at (col, row) has the value start + col * dx + row * dy. start is a copy, so
    // advancing it per row leaves the caller's accumulators alone.
    for (u32 row = 0; row < height; ++row, start.add(dy)) {
        // Each row begins again from its own start value, so the x steps of one row do not leak
        // into the next.
        Argb c = start;
        for (u32 col = 0; col < width; ++col, c.add(dx)) {
            const u32 v = pack(format, c);
            // Rows follow each other without padding, whatever the pitch of the final destination.
            u8* at = out + (static_cast<size_t>(row) * width + col) * pixel;
            if (pixel == 1) *at = static_cast<u8>(v);
            else if (pixel == 2) {
                const u16 w = static_cast<u16>(v);
                std::memcpy(at, &w, 2);
            } else std::memcpy(at, &v, 4);
        }
    }
}

// fill_solid stores 24-bit pixels as 32-bit words, so its row step and extent must count 4 bytes
// for them, where bits / 8 would give 3.
u32 solid_pixel_bytes(u8 format) { return format == WRITES_RGB888 ? 4 : Primlib::format_bpp(format) / 8; }

}  // namespace

// ---------------------------------------------------------------------------
// The memory spaces
// ---------------------------------------------------------------------------

namespace primlib_memory {

u32 agp_linear() { return agp_get_infoptr(0)->aperture_linear; }

// The sum is formed in 64 bits so that a large offset cannot wrap past the test. With pitch 100,
// width 10, height 3 and 2-byte pixels the extent is (200 + 10) * 2 = 420: in a room of 1000,
// offset 580 fits and 581 fails. An empty rectangle passes at any offset.
void check_fits(u64 offset, const Rect& r, u64 room) {
    const u64 extent = r.extent();
    if (extent != 0 && offset + extent > room) QRL_assert_failed("block fits its memory space", "primlib", __LINE__);
}

// Every space other than MEMS_FB is answered as AGP, here and in offset_in, so PCI blocks must not
// be sent through either. While AGP is off the room is 0 and any non-empty block fails.
u64 room_of(u8 space) { return space == MEMS_FB ? QRL_cfgptr->mem_size : agp_bytes(); }
u32 offset_in(u8 space, u32 address) {
    return space == MEMS_FB ? address & FB_OFFSET_MASK : address & AGP_OFFSET_MASK;
}

// The unsigned product wraps, so the addition moves the base back: base 0x1000 with x = -3 and
// 2-byte pixels becomes 0xFFA. Width and height stay as they are; the rectangle is shifted, not
// clipped. The pixel size must be the one the called method uses for its own row step.
void fold_negative(u32* base, i32* x, i32* y, u32 pitch, u32 pixel) {
    if (*x < 0) {
        *base += static_cast<u32>(*x) * pixel;
        *x = 0;
    }
    if (*y < 0) {
        *base += static_cast<u32>(*y) * pitch * pixel;
        *y = 0;
    }
}

}  // namespace primlib_memory

// ---------------------------------------------------------------------------
// Fills and copies
// ---------------------------------------------------------------------------

void Primlib::fill_solid(u8 space, u32 base, u32 pitch, u32 x, u32 y, u32 width, u32 height, u8 format,
                         u32 value) {
    // PCI memory is refused too, because store_row knows just the other two spaces.
    if (space != MEMS_FB && space != MEMS_AGP) {
        print("fill_solid error\n");
        QRL_assert_failed("0", "primlib", __LINE__);
    }
    const u32 bpp = format_bpp(format);
    const Rect r{base, pitch, x, y, width, height, solid_pixel_bytes(format)};
    // The coordinates are added before masking, so a full card address may be given as the base.
    const u32 first = offset_in(space, r.first());
    check_fits(first, r, room_of(space));
    for (u32 row = 0; row < height; ++row) {
        // The pitch counts pixels, not bytes; row_step turns it into bytes.
        const u32 at = first + row * r.row_step();
        switch (bpp) {
            case 8: store_row<u8>(space, at, width, static_cast<u8>(value)); break;
            // The value is already in the pixel format, and narrower pixels keep its low bits:
            // 0x1234F800 stores 0xF800.
            case 16: store_row<u16>(space, at, width, static_cast<u16>(value)); break;
            case 24:
            case 32: store_row<u32>(space, at, width, value); break;
            default: break;  // 64- and 128-bit pixels are not stored
        }
    }
}

void Primlib::fill_solid_fb(u32 base, u32 pitch, u32 x, u32 y, u32 width, u32 height, u8 format, u32 value) {
    fill_solid(MEMS_FB, base, pitch, x, y, width, height, format, value);
}

void Primlib::fill_data(u8 space, u32 base, u32 pitch, u32 x, u32 y, u32 width, u32 height, u8 format,
                        const void* data, u32, u8) {
    // The copy loop treats whatever is neither video nor AGP memory as PCI, so higher codes have
    // to stop here.
    if (space > MEMS_PCI) QRL_assert_failed("0", "primlib", __LINE__);
    const u32 bpp = format_bpp(format);
    const u32 source_pixel = source_pixel_bytes(bpp);
    if (source_pixel == 0) {
        print("fill_data error\n");
        QRL_assert_failed("0", "primlib", __LINE__);
    }
    const Rect r{base, pitch, x, y, width, height, bpp / 8};
    // A PCI address is a complete linear address and masking would cut it. Its bounds are the
    // caller's duty; write_block checks them against the ring block.
    const u32 first = space == MEMS_PCI ? r.first() : offset_in(space, r.first());
    if (space != MEMS_PCI) check_fits(first, r, room_of(space));
    const u8* source = static_cast<const u8*>(data);
    // The source is packed at width pixels per row while the destination moves by the pitch. The
    // length and flag arguments are not used, so data must hold width * height source pixels.
    for (u32 row = 0; row < height; ++row, source += width * source_pixel) {
        const u32 at = first + row * r.row_step();
        if (space == MEMS_FB) QRL_cpu_to_fb(source, at, r.row_bytes());
        else if (space == MEMS_AGP) AGP_writeblock(source, at, r.row_bytes());
        else std::memcpy(plat_lin(at), source, r.row_bytes());
    }
}

// The AGP range of MC_AGP_LOCATION (both ends inclusive) at AGP_BASE in AGP
// memory; the PCI range from the PCI GART start over the ring block (its
// end exclusive); any other address in the frame buffer.
void Primlib::write_block(u32 address, u32 pitch, u32 x, u32 y, u32 width, u32 height, u8 format,
                          const void* data, u32 length, u8 flag) {
    const u32 agp = QRL_regr32(qrl_reg::MC_AGP_LOCATION);
    // The register holds the upper 16 bits of both ends, start in the low half: 0x27FF2000 means
    // 0x20000000 to 0x27FFFFFF.
    const u32 agp_start = (agp & 0xFFFF) << 16, agp_end = (agp & 0xFFFF0000) | 0xFFFF;
    const u32 agp_base = QRL_regr32(qrl_reg::AGP_BASE);
    const u32 fb_start = (QRL_regr32(qrl_reg::MC_FB_LOCATION) & 0xFFFF) << 16;
    const u32 pci_start = QRL_gart_rgn_start();
    const FIFO_CFG& ring = *FIFO_cfgptr;

    // The space is chosen by the address alone, before x and y are added, and AGP wins if ranges
    // overlap.
    if (address >= agp_start && address <= agp_end) {
        fill_data(MEMS_AGP, address - agp_start + agp_base, pitch, x, y, width, height, format, data, length, flag);
    } else if (pci_start != 0 && address >= pci_start && address - pci_start < ring.ring_bytes) {
        // The base is relative to the ring block, which lets first() be compared directly with the
        // ring's size.
        const Rect r{address - pci_start, pitch, x, y, width, height, format_bpp(format) / 8};
        check_fits(r.first(), r, ring.ring_bytes);
        fill_data(MEMS_PCI, ring.ring_address + (address - pci_start), pitch, x, y, width, height, format, data,
                  length, flag);
    } else {
        fill_data(MEMS_FB, address - fb_start, pitch, x, y, width, height, format, data, length, flag);
    }
}

u8 Primlib::read_byte(u8 space, u32 address) {
    switch (space) {
        case MEMS_FB: return *plat_lin(QRL_cfgptr->fb_pointer + (address & FB_OFFSET_MASK));
        case MEMS_AGP: {
            u8 b = 0;
            // One byte holds no whole dword, so this ends up as a single 8-bit read.
            AGP_readblock(&b, address & AGP_OFFSET_MASK, 1);
            return b;
        }
        case MEMS_PCI: print("fill_data MEMS_PCI - not supported\n"); return 0;
        default: print("fill_data error\n"); QRL_assert_failed("0", "primlib", __LINE__);
    }
}

u8 Primlib::read_byte_fb(u32 address) { return read_byte(MEMS_FB, address); }

// ---------------------------------------------------------------------------
// Gradients
// ---------------------------------------------------------------------------

void Primlib::fill_gradient(u32 address, u32 pitch, u32 x, u32 y, u32 width, u32 height, u8 format, u32 start,
                            i32 x_alpha, i32 x_red, i32 x_green, i32 x_blue, i32 y_alpha, i32 y_red, i32 y_green,
                            i32 y_blue) {
    // The increments are 8.8 numbers: x_red = 0x100 raises red by one per pixel, 0x80 by one every
    // second pixel, and negative values lower it.
    const u32 pixel = gradient_pixel_bytes(format);
    // With a smaller pitch, each row would overwrite part of the one before.
    if (pitch < width) QRL_assert_failed("pitch >= width", "primlib", __LINE__);
    std::vector<u8> buffer(static_cast<size_t>(width) * height * pixel);
    const Argb dx{static_cast<u32>(x_alpha), static_cast<u32>(x_red), static_cast<u32>(x_green),
                  static_cast<u32>(x_blue)};
    const Argb dy{static_cast<u32>(y_alpha), static_cast<u32>(y_red), static_cast<u32>(y_green),
                  static_cast<u32>(y_blue)};
    build_gradient(buffer.data(), pixel, format, width, height, channels(start), dx, dy);
    // The buffer's pixel size must equal source_pixel_bytes for the format, since fill_data steps
    // through the buffer by that amount.
    write_block(address, pitch, x, y, width, height, format, buffer.data(), width * height, 0);
}

// The increments are the signed channel differences over the width and the
// height; an empty rectangle stores nothing.
void Primlib::gradient_to_buffer(u8* buffer8, u16* buffer16, u32* buffer32, u32 width, u32 height, u8 format,
                                 u32 top_left, u32 top_right, u32 bottom_left) {
    const u32 pixel = gradient_pixel_bytes(format);
    // Must come before the steps are worked out, which divide by width and height. The format is
    // checked even for an empty rectangle.
    if (width == 0 || height == 0) return;
    const Argb tl = channels(top_left), tr = channels(top_right), bl = channels(bottom_left);
    auto step = [](u32 to, u32 from, u32 n) {
        // Channels are at most 0xFF00, so the signed casts are exact, and the division truncates
        // toward zero. Dividing by the full count leaves the last pixel one step short of the far
        // corner: 0 to 0xFF00 over 4 pixels steps by 0x3FC0 and gives bytes 0x00, 0x3F, 0x7F,
        // 0xBF.
        return static_cast<u32>((static_cast<i32>(to) - static_cast<i32>(from)) / static_cast<i32>(n));
    };
    const Argb dx{step(tr.a, tl.a, width), step(tr.r, tl.r, width), step(tr.g, tl.g, width), step(tr.b, tl.b, width)};
    const Argb dy{step(bl.a, tl.a, height), step(bl.r, tl.r, height), step(bl.g, tl.g, height),
                  step(bl.b, tl.b, height)};
    // Just the buffer matching the format's pixel size is used, and it must hold width * height
    // packed pixels.
    u8* out = pixel == 1 ? buffer8 : pixel == 2 ? reinterpret_cast<u8*>(buffer16) : reinterpret_cast<u8*>(buffer32);
    build_gradient(out, pixel, format, width, height, tl, dx, dy);
}

// ---------------------------------------------------------------------------
// The signed overloads
// ---------------------------------------------------------------------------

void Primlib::fill_solid_fb(u32 base, u32 pitch, i32 x, i32 y, u32 width, u32 height, u8 format, u32 value) {
    fold_negative(&base, &x, &y, pitch, solid_pixel_bytes(format));
    // The casts to u32 select the unsigned overload; with signed arguments this method would call
    // itself.
    fill_solid_fb(base, pitch, static_cast<u32>(x), static_cast<u32>(y), width, height, format, value);
}

void Primlib::write_block(u32 address, u32 pitch, i32 x, i32 y, u32 width, u32 height, u8 format, const void* data,
                          u32 length, u8 flag) {
    // The moved address is what the unsigned overload classifies, so a negative x or y can change
    // which space is chosen.
    fold_negative(&address, &x, &y, pitch, format_bpp(format) / 8);
    write_block(address, pitch, static_cast<u32>(x), static_cast<u32>(y), width, height, format, data, length, flag);
}

void Primlib::fill_gradient(u32 address, u32 pitch, i32 x, i32 y, u32 width, u32 height, u8 format, u32 start,
                            i32 x_alpha, i32 x_red, i32 x_green, i32 x_blue, i32 y_alpha, i32 y_red, i32 y_green,
                            i32 y_blue) {
    fold_negative(&address, &x, &y, pitch, format_bpp(format) / 8);
    fill_gradient(address, pitch, static_cast<u32>(x), static_cast<u32>(y), width, height, format, start, x_alpha,
                  x_red, x_green, x_blue, y_alpha, y_red, y_green, y_blue);
}

// ---------------------------------------------------------------------------
// AGP memory
// ---------------------------------------------------------------------------

// The caches are written back so that the engine sees the data.
int AGP_writeblock(const void* source, u32 offset, u32 count) {
    // A result of 0 means nothing was written, which covers an empty request as well as the error
    // below.
    if (count == 0) return 0;
    if (source == nullptr || agp_linear() == 0) {
        std::printf("AGP_writeblock:  Error NULL pointer. \n");
        return 0;
    }
    const u32 to = agp_linear() + offset;
    const u8* from = static_cast<const u8*>(source);
    const u32 dwords = count / 4;
    // Whole dwords go first and the rest as bytes: a count of 7 makes one 32-bit store and three
    // 8-bit ones. The memcpy lets the source have any alignment.
    for (u32 i = 0; i < dwords; ++i) {
        u32 v;
        std::memcpy(&v, from + 4 * i, 4);
        plat_mmio_write32(to + 4 * i, v);
    }
    for (u32 i = 4 * dwords; i < count; ++i) plat_mmio_write8(to + i, from[i]);
    // Has to follow the last store. fill_data calls this function per row, so the write-back
    // happens once for every row.
    QRL_wbinvd();
    return 1;
}

int AGP_readblock(void* destination, u32 offset, u32 count) {
    if (count == 0) return 0;
    const u32 from = agp_linear() + offset;
    u8* to = static_cast<u8*>(destination);
    const u32 dwords = count / 4;
    // The same split as in AGP_writeblock, with the destination free to have any alignment.
    for (u32 i = 0; i < dwords; ++i) {
        const u32 v = plat_mmio_read32(from + 4 * i);
        std::memcpy(to + 4 * i, &v, 4);
    }
    for (u32 i = 4 * dwords; i < count; ++i) to[i] = plat_mmio_read8(from + i);
    return 1;
}

// Selects nothing: a call prints the message and fails the assertion. Each method takes its space
// as an argument or derives it from the address.
void set_AGP_space() {
    Primlib::print("\n\nERROR - set_AGP_space is no longer supported in PrimLib.....\n");
    QRL_assert_failed("0", "primlib", __LINE__);
}

void set_FB_space() {
    Primlib::print("\n\nERROR - set_FB_space is no longer supported in PrimLib.....\n");
    QRL_assert_failed("0", "primlib", __LINE__);
}
