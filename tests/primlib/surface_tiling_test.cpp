// Surface tiling: a linear image rearranged into micro tiles (32 x 1 or
// 16 x 2 bytes) and macro tiles (256 x 8 bytes, the pairs of every odd
// tile row swapped), and depth images swizzled into the tiled depth layout
// and written to video memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/assertion_ending.h"
#include "platform/platform.h"
#include "primlib/primlib.h"
#include "qrl/cfg.h"
#include "qrl/debug.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"
#include "tests/primlib/packet_fixture.h"

namespace {

constexpr u8 RGB565 = 5, ARGB8888 = 8, RGB888 = 7;
constexpr u8 Z16 = 44, Z24 = 47;

class SurfaceTiling : public PacketTest {
  protected:
    void SetUp() override {
        ASSERT_EQ(detect_and_open(), QRL_OPEN_OK);
        QRL_regw32(qrl_reg::MC_AGP_LOCATION, 0xFFFF);  // no AGP range, as while AGP is off
        trace_on();
    }
    void TearDown() override {
        std::free(result_.data);
        PacketTest::TearDown();
    }
    // The tiled copy, kept for the test and released after it.
    const TiledData& tile(const void* source, u32 pitch, u32 width, u32 height, u8 format, bool macro, bool micro,
                          u8 mode) {
        std::free(result_.data);
        result_ = TiledData{};
        Primlib::tile_data(source, pitch, width, height, result_, format, macro, micro, mode);
        return result_;
    }
    TiledData result_{};
};

// Pixels of 32 bits holding their row in the high half and their column in the low.
std::vector<u32> image32(u32 width, u32 height) {
    std::vector<u32> v(static_cast<size_t>(width) * height);
    for (u32 y = 0; y < height; ++y)
        for (u32 x = 0; x < width; ++x) v[static_cast<size_t>(y) * width + x] = y << 16 | x;
    return v;
}
u32 pixel32(const u8* data, size_t byte) {
    u32 v;
    std::memcpy(&v, data + byte, 4);
    return v;
}

TEST_F(SurfaceTiling, WithoutTilingTheCopyIsUnchangedAndThePitchRounded) {
    const std::vector<u32> source = image32(60, 3);
    const TiledData& r = tile(source.data(), 60, 60, 3, ARGB8888, true, false, 0);  // too few rows for macro tiles
    EXPECT_EQ(std::memcmp(r.data, source.data(), source.size() * 4), 0);
    EXPECT_EQ(r.width, 60u);
    EXPECT_EQ(r.height, 3u);
    EXPECT_EQ(r.pitch, 64u);
    EXPECT_FALSE(r.macro_tiled);
}

// Mode 1: each 32-byte tile holds 8 pixels of a row and the 8 below them.
TEST_F(SurfaceTiling, MicroTilesOfTwoRowsHoldAPixelRowAndTheOneBelow) {
    std::vector<u16> source(64 * 10);
    for (u32 i = 0; i < source.size(); ++i) source[i] = static_cast<u16>(i);
    const TiledData& r = tile(source.data(), 64, 64, 10, RGB565, false, true, 1);
    EXPECT_EQ(r.height, 5u);
    EXPECT_EQ(r.width, 128u);
    EXPECT_EQ(r.pitch, 128u);
    const u16* out = reinterpret_cast<const u16*>(r.data);
    for (u32 ty = 0; ty < 5; ++ty)
        for (u32 tx = 0; tx < 8; ++tx)
            for (u32 i = 0; i < 16; ++i) {
                const u32 y = 2 * ty + i / 8, x = 8 * tx + i % 8;
                ASSERT_EQ(out[(ty * 8 + tx) * 16 + i], y * 64 + x) << "tile " << ty << "," << tx << " pixel " << i;
            }
}

TEST_F(SurfaceTiling, AnUnknownMicroModeTilesAsModeZero) {
    const std::vector<u32> source = image32(16, 4);
    const TiledData& zero = tile(source.data(), 16, 16, 4, ARGB8888, false, true, 0);
    const std::vector<u8> mode0(zero.data, zero.data + zero.pitch * 4 * zero.height);
    const TiledData& three = tile(source.data(), 16, 16, 4, ARGB8888, false, true, 3);
    EXPECT_EQ(std::vector<u8>(three.data, three.data + three.pitch * 4 * three.height), mode0);
}

// R = 512: two tiles across, whose places change on the second tile row;
// R = 768: three across, none change.
TEST_F(SurfaceTiling, MacroTilesSwapTheirPairsOnOddTileRows) {
    struct Case {
        u32 width;
        u32 tile_of_row8_start;  // the tile that holds the first 256 bytes of row 8
    } cases[] = {{128, 3}, {192, 3}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.width);
        const std::vector<u32> source = image32(k.width, 16);
        const TiledData& r = tile(source.data(), k.width, k.width, 16, ARGB8888, true, false, 0);
        EXPECT_TRUE(r.macro_tiled);
        EXPECT_EQ(r.height, 16u);
        EXPECT_EQ(r.width, k.width);
        EXPECT_EQ(r.pitch, k.width);
        EXPECT_EQ(pixel32(r.data, 0), 0u);
        EXPECT_EQ(pixel32(r.data, 2048 + 256), 1u << 16 | 64);  // tile 1, row 1: row 1 from pixel 64
        EXPECT_EQ(pixel32(r.data, k.tile_of_row8_start * 2048), 8u << 16);
        if (k.width == 128) {
            EXPECT_EQ(pixel32(r.data, 2 * 2048), 8u << 16 | 64);
        }
    }
}

TEST_F(SurfaceTiling, MacroTilingNeedsAWholeTileAcrossAndDown) {
    const std::vector<u32> narrow = image32(32, 16);  // R = 128
    EXPECT_FALSE(tile(narrow.data(), 32, 32, 16, ARGB8888, true, false, 0).macro_tiled);
    EXPECT_EQ(std::memcmp(result_.data, narrow.data(), narrow.size() * 4), 0);
    const std::vector<u32> short_rows = image32(128, 7);
    EXPECT_FALSE(tile(short_rows.data(), 128, 128, 7, ARGB8888, true, false, 0).macro_tiled);
    EXPECT_EQ(result_.height, 7u);
}

// A 3-byte pixel that straddles two micro tiles puts each byte in its own
// tile, within the buffer.
TEST_F(SurfaceTiling, ThreeBytePixelsAreTiledByteByByte) {
    std::vector<u8> source(240 * 2);
    for (u32 i = 0; i < source.size(); ++i) source[i] = static_cast<u8>(i * 7 + 1);
    const TiledData& r = tile(source.data(), 80, 80, 2, RGB888, false, true, 1);
    EXPECT_EQ(r.pitch, 160u);
    EXPECT_EQ(r.data[15], source[15]);   // pixel 5's first byte: tile 0
    EXPECT_EQ(r.data[32], source[16]);   // its second: tile 1
    EXPECT_EQ(r.data[16], source[240]);  // tile 0's second row: row 1
}

TEST_F(SurfaceTiling, UnsupportedShapesEndTheRun) {
    const std::vector<u32> source = image32(65, 2);
    struct Case {
        const char* name;
        u32 pitch, width;
        bool micro;
        u8 mode;
        const char* trace_line;  // null: none
        const char* assertion;
    } cases[] = {
        {"micro-optimised tiles", 64, 64, true, 2, "ERROR: Primlib::tile_data() - H/W Does not support MICRO_OPTIMIZED",
         "0"},
        {"16 bytes a row", 4, 4, true, 0, "ERROR: Primlib::tile_data() - pitch=4 - must be on a 32 byte boundary.\n",
         "0"},
        {"wider than the pitch", 64, 65, false, 0, nullptr, "width <= pitch"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        RESTART_FIXTURE();
        const size_t traced = trace().size();
        TiledData r{};
        EXPECT_ASSERTION(Primlib::tile_data(source.data(), k.pitch, k.width, 2, r, ARGB8888, false, k.micro, k.mode),
                         literal(std::string("Assertion failed: ") + k.assertion + ", file primlib"));
        // The trace's last line follows when the program ends.
        EXPECT_EQ(trace().substr(traced), std::string(k.trace_line ? k.trace_line : ""));
    }
}

// ---------------------------------------------------------------------------
// Depth swizzling
// ---------------------------------------------------------------------------

constexpr u32 DEPTH_AT = 0x100000;  // in video memory

// An 8 x 1 image lands in the first tile of a 32 x 16 (16-bit) or 16 x 16
// (32-bit) surface; every other element keeps the fill.
TEST_F(SurfaceTiling, ADepthImageIsSwizzledIntoItsPaddedTile) {
    struct Case {
        u8 format;
        u32 bytes, padded_width;
        std::vector<u32> places;  // of x = 0 to 7
    } cases[] = {
        {Z16, 2, 32, {0, 1, 4, 5, 16, 17, 20, 21}},
        {Z24, 4, 16, {0, 1, 4, 5, 64, 65, 68, 69}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(static_cast<int>(k.format));
        std::vector<u8> source(8 * k.bytes);
        for (u32 x = 0; x < 8; ++x) source[x * k.bytes] = static_cast<u8>(0x40 + x);
        Primlib::write_swizzled_depth(source.data(), 8, 8, k.format, QRL_fb_rgn_start() + DEPTH_AT);
        const u8* vram = plat_lin(QRL_cfgptr->fb_pointer + DEPTH_AT);
        std::vector<u8> expected(k.padded_width * 16 * k.bytes, 0xCD);
        for (u32 x = 0; x < 8; ++x) std::memcpy(&expected[k.places[x] * k.bytes], &source[x * k.bytes], k.bytes);
        EXPECT_EQ(std::vector<u8>(vram, vram + expected.size()), expected);
    }
}

TEST_F(SurfaceTiling, ADepthImagePastItsPaddingOrOfAnUnknownFormatIsAnAssertion) {
    std::vector<u16> source(8 * 9, 0x1234);
    EXPECT_ASSERTION(Primlib::write_swizzled_depth(source.data(), 8, 8, 49, QRL_fb_rgn_start() + DEPTH_AT),
                     literal("Assertion failed: 0, file primlib"));
    // Rows from 8 on would land past the 32 x 16 buffer.
    std::memset(plat_lin(QRL_cfgptr->fb_pointer + DEPTH_AT), 0, 32 * 16 * 2);
    EXPECT_ASSERTION(Primlib::write_swizzled_depth(source.data(), 8 * 9, 8, Z16, QRL_fb_rgn_start() + DEPTH_AT),
                     "Assertion failed: h / E < W \\* H");
    const u8* p = plat_lin(QRL_cfgptr->fb_pointer + DEPTH_AT);
    EXPECT_TRUE(std::all_of(p, p + 32 * 16 * 2, [](u8 b) { return b == 0; })) << "written before the assertion";
}

}  // namespace
