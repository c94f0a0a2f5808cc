// Surface tiling: a linear image rearranged into the micro-tiled and
// macro-tiled layouts in which the adapter reads textures, and a linear
// depth image swizzled into the tiled depth layout and written to the card.
// Both work on bytes in CPU memory; the caller programs the tiling bits and
// pitches.  Bytes are placed one by one, each by its own byte offset, so a
// pixel that straddles a tile (3-byte pixels) never reaches past its buffer.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "primlib/primlib.h"
#include "qrl/debug.h"

namespace {

constexpr u8 UNFILLED = 0xCD;
constexpr u32 MICRO_TILE_BYTES = 32;
constexpr u32 MACRO_TILE_ROW_BYTES = 256, MACRO_TILE_ROWS = 8;
constexpr u32 MACRO_TILE_BYTES = MACRO_TILE_ROW_BYTES * MACRO_TILE_ROWS;

u32 round_up(u32 v, u32 unit) { return (v + unit - 1) / unit * unit; }
u32 ceil_div(u32 v, u32 d) { return (v + d - 1) / d; }

u8* new_buffer(size_t bytes) {
    u8* p = static_cast<u8*>(std::malloc(bytes ? bytes : 1));
    if (p == nullptr) QRL_assert_failed("buffer", "primlib", __LINE__);
    std::memset(p, UNFILLED, bytes);
    return p;
}

// The micro-tile shape of a mode: bytes across and rows.
struct MicroTile {
    u32 width_bytes, rows;
};
MicroTile micro_tile_of(u8 mode) {
    if (mode == 1) return {16, 2};
    if (mode == Primlib::MICRO_OPTIMIZED) {
        Primlib::print("ERROR: Primlib::tile_data() - H/W Does not support MICRO_OPTIMIZED");
        QRL_assert_failed("0", "primlib", __LINE__);
    }
    return {MICRO_TILE_BYTES, 1};
}

// Rows of `row_bytes` bytes into micro tiles, `row_step` bytes a tile row.
u8* micro_step(const u8* source, u32 row_bytes, u32 rows, MicroTile tile, u32 row_step, u32 tile_rows) {
    u8* out = new_buffer(static_cast<size_t>(row_step) * tile_rows);
    for (u32 y = 0; y < rows; ++y)
        for (u32 x = 0; x < row_bytes; ++x) {
            const u32 tx = x / tile.width_bytes, ix = x % tile.width_bytes;
            const u32 ty = y / tile.rows, iy = y % tile.rows;
            const size_t at = (static_cast<size_t>(ty) * (row_step / MICRO_TILE_BYTES) + tx) * MICRO_TILE_BYTES +
                              iy * tile.width_bytes + ix;
            out[at] = source[static_cast<size_t>(y) * row_bytes + x];
        }
    return out;
}

// Rows of `row_bytes` bytes into macro tiles of 256 bytes x 8 rows, `across`
// tiles a tile row; with an even count across, the two tiles of each pair
// change places on every odd tile row.
u8* macro_step(const u8* source, u32 row_bytes, u32 rows, u32 across, u32 down) {
    u8* out = new_buffer(static_cast<size_t>(across) * down * MACRO_TILE_BYTES);
    for (u32 y = 0; y < rows; ++y)
        for (u32 x = 0; x < row_bytes; ++x) {
            const u32 tile_row = y / MACRO_TILE_ROWS;
            u32 t = tile_row * across + x / MACRO_TILE_ROW_BYTES;
            if (across % 2 == 0) t = (t & ~1u) | ((t ^ tile_row) & 1u);
            const size_t at = static_cast<size_t>(t) * MACRO_TILE_BYTES + (y % MACRO_TILE_ROWS) * MACRO_TILE_ROW_BYTES +
                              x % MACRO_TILE_ROW_BYTES;
            out[at] = source[static_cast<size_t>(y) * row_bytes + x];
        }
    return out;
}

// The element size of a depth format: 2 or 4 bytes.
u32 depth_element_bytes(u8 format) {
    switch (format) {
        case 44:
        case 52: return 2;
        case 47:
        case 48:
        case 50:
        case 51:
        case 53:
        case 54: return 4;
        default: QRL_assert_failed("0", "primlib", __LINE__);
    }
}

u32 bit(u32 v, u32 n) { return (v >> n) & 1u; }

// The byte address of element (x, y) in the tiled depth layout of a
// surface W elements wide: a tile covers 2048 bytes.
u32 swizzled_address(u32 x, u32 y, u32 w, u32 e) {
    const u32 across = MACRO_TILE_BYTES / 16 / e;  // elements a tile row: 64 or 32
    const u32 t = (w * (y / 16)) / across + x / across;
    u32 h = 0;
    if (e == 2) {
        h = bit(x, 0) << 1 | bit(y, 0) << 2 | bit(x, 1) << 3 | bit(y, 1) << 4 | bit(x, 2) << 5 | bit(x, 4) << 6 |
            bit(x, 5) << 7 | bit(x, 3) << 8;
    } else {
        h = bit(x, 0) << 2 | bit(y, 0) << 3 | bit(x, 1) << 4 | bit(y, 1) << 5 | bit(x, 3) << 6 | bit(x, 4) << 7 |
            bit(x, 2) << 8;
    }
    h |= ((y >> 2) & 3u) << 9;
    const u32 pair_swap = (w & across) == 0 ? bit(y, 4) : 0;  // bit 6 of W at E = 2, bit 5 at E = 4
    h |= (bit(t, 0) ^ pair_swap) << 11;
    h |= ((t >> 1) & 0x3FFFu) << 12;
    return h;
}

}  // namespace

void Primlib::tile_data(const void* source, u32 pitch, u32 width, u32 height, TiledData& result, u8 format,
                        bool macro_tile, bool micro_tile, u8 micro_mode) {
    if (!(width <= pitch)) QRL_assert_failed("width <= pitch", "primlib", __LINE__);
    const u32 b = format_bpp(format) / 8;
    const u32 unit = (micro_tile ? 16 : 32) / b;
    const u32 rounded = round_up(pitch > width ? pitch : width, unit);
    result = TiledData{nullptr, width, height, rounded, false};
    MicroTile tile{MICRO_TILE_BYTES, 1};
    if (micro_tile) {
        tile = micro_tile_of(micro_mode);
        result.height = ceil_div(height, tile.rows);
        result.pitch = result.width = rounded * tile.rows;
    }
    const u32 row_step = result.pitch * b;
    if (row_step % MICRO_TILE_BYTES != 0) {
        print("ERROR: Primlib::tile_data() - pitch=%u - must be on a 32 byte boundary.\n", rounded);
        QRL_assert_failed("0", "primlib", __LINE__);
    }
    const u8* in = static_cast<const u8*>(source);
    if (micro_tile) {
        result.data = micro_step(in, width * b, height, tile, row_step, result.height);
    } else {
        result.data = new_buffer(static_cast<size_t>(width) * b * height);
        std::memcpy(result.data, in, static_cast<size_t>(width) * b * height);
    }
    if (!macro_tile || row_step < MACRO_TILE_ROW_BYTES || result.height < MACRO_TILE_ROWS) return;
    const u32 across = ceil_div(row_step, MACRO_TILE_ROW_BYTES), down = ceil_div(result.height, MACRO_TILE_ROWS);
    u8* macro = macro_step(result.data, result.width * b, result.height, across, down);
    std::free(result.data);
    result.data = macro;
    result.height = down * MACRO_TILE_ROWS;
    result.pitch = result.width = across * MACRO_TILE_ROW_BYTES / b;
    result.macro_tiled = true;
}

// An element whose place would lie past the padded surface (a tile holds 16
// rows, the padding allows for fewer when W is not a whole tile across) is
// an assertion before anything is written.
void Primlib::write_swizzled_depth(const void* source, u32 count, u32 width, u8 format, u32 address) {
    const u32 e = depth_element_bytes(format);
    if (width == 0) QRL_assert_failed("width", "primlib", __LINE__);
    const u32 height = count / width;
    const u32 w = round_up(width, 64 / e), h = round_up(height, 16);
    std::vector<u16> depth16(static_cast<size_t>(w) * h, 0xCDCD);
    std::vector<u32> depth32(static_cast<size_t>(w) * h, 0xCDCDCDCD);
    const u8* in = static_cast<const u8*>(source);
    for (u32 y = 0; y < height; ++y)
        for (u32 x = 0; x < width; ++x) {
            const u32 index = swizzled_address(x, y, w, e) / e;
            if (index >= static_cast<size_t>(w) * h) QRL_assert_failed("h / E < W * H", "primlib", __LINE__);
            const u8* element = in + (static_cast<size_t>(y) * width + x) * e;
            if (e == 2) std::memcpy(&depth16[index], element, 2);
            else std::memcpy(&depth32[index], element, 4);
        }
    const void* data = e == 2 ? static_cast<const void*>(depth16.data()) : static_cast<const void*>(depth32.data());
    write_block(address, w, 0u, 0u, w, h, format, data, w * h, 0);
}
