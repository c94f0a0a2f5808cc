// The BMP image loader: the decoding of each depth and of RLE8, hostile
// files kept inside the loader's buffers, the upload with the cut to
// 32-byte rows, the format conversions and the pitch, the trace lines, and
// the errors that end the program.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tests/assertion_ending.h"
#include "primlib/bmp.h"
#include "tests/primlib/packet_fixture.h"

namespace {

using Pixels = std::vector<u32>;
using Bytes = std::vector<u8>;

// Environment variable naming the directory the loader puts before the file name. While it is
// unset the name is used as given.
constexpr const char* DATA_DIRECTORY = "BRIX5_DATA_FILES";

// A bitmap file: the 14-byte file header, the information header (40 bytes
// unless said otherwise), the palette, then the pixel data as given.
struct Bmp {
    // The cases below fill these members by position, so their order is part of every table in
    // this file.
    u32 width = 0, height = 0;
    u16 bits = 8;
    u32 compression = 0, colors = 0, header_size = 40;
    u16 planes = 1;
    std::string type = "BM";
    Pixels palette;
    Bytes data;

    // Writes each number low byte first, whatever the host's byte order. The sizes add up to 54
    // bytes before the palette: 14 for the file header and 40 for the information header.
    std::string bytes() const {
        std::string s = type;
        const auto put32 = [&s](u32 v) {
            for (int i = 0; i < 4; ++i) s += static_cast<char>(v >> (8 * i));
        };
        const auto put16 = [&s](u16 v) {
            s += static_cast<char>(v);
            s += static_cast<char>(v >> 8);
        };
        put32(0);  // file size
        put32(0);  // reserved
        // The offset of the pixel data counts the palette entries really given, not colors, so a
        // case can announce 6 colours and supply 2. A changed header_size alters only its own
        // field; the header written stays 40 bytes long.
        put32(static_cast<u32>(54 + 4 * palette.size()));
        put32(header_size);
        put32(width);
        put32(height);
        put16(planes);
        put16(bits);
        put32(compression);
        // Five words close the header, and only the fourth, the number of colours used, varies. A
        // 0 there stands for the full palette of the depth, such as 16 entries at 4 bits.
        for (int i = 0; i < 5; ++i) put32(i == 3 ? colors : 0);
        // Low byte first, an entry 0x00RRGGBB lands in the file as blue, green, red, 0.
        for (u32 entry : palette) put32(entry);
        s.append(data.begin(), data.end());
        return s;
    }
};

// A palette whose entry i is 0x00i0i0i0 + i, so that every index tells.
Pixels indexed_palette(u32 n) {
    Pixels p;
    // Entry 0 is 0x000001 and entry 2 is 0x202021. Since entry 0 is not 0, a pixel drawn with
    // index 0 can be told from one that was never drawn.
    for (u32 i = 0; i < n; ++i) p.push_back(i * 0x101010 + 0x000001);
    return p;
}

// Writes bitmap files into the current directory, loads them, and looks at the result as decoded
// pixels, as bytes of video memory or as trace text.
class BmpLoader : public PacketTest {
  protected:
    // The data directory is cleared so that a value from the caller's environment cannot send the
    // loader away from the files written here.
    void SetUp() override {
        ASSERT_EQ(detect_and_open(), QRL_OPEN_OK);
        trace_on();
        ::unsetenv(DATA_DIRECTORY);
    }
    // One test sets the variable, and the environment belongs to the whole process, so it is
    // cleared again for whatever runs next.
    void TearDown() override {
        ::unsetenv(DATA_DIRECTORY);
        PacketTest::TearDown();
    }
    static void write(const char* name, const std::string& bytes) {
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // loader finds a complete file. Binary mode keeps a data byte 0x0A from being translated.
        std::ofstream(name, std::ios::binary) << bytes;
    }
    // Takes the loader's overload without an upload, which returns the pixels as 0x00RRGGBB words.
    // No width is cut here, so the pitch must equal the width.
    static Pixels decoded(const Bmp& bmp) {
        write("x.bmp", bmp.bytes());
        BMP_IMAGE image = loadBMP(false, "x.bmp");
        EXPECT_EQ(image.width, bmp.width);
        EXPECT_EQ(image.height, bmp.height);
        EXPECT_EQ(image.pitch, bmp.width);
        return image.pixels;
    }
    // A 32-bit word of video memory.
    static u32 vram32(u32 offset) { return plat_peek32(QRL_cfgptr->fb_pointer + offset); }
    // The upload's target address for an offset, counted from QRL_fb_rgn_start(); vram32 reads the
    // same offset back through fb_pointer.
    static u32 card(u32 offset) { return QRL_fb_rgn_start() + offset; }
    // Taken before a call and passed to find() as the start, so that a line traced earlier cannot
    // satisfy the check.
    size_t trace_size() const { return trace().size(); }
};

// File data runs from the bottom row up, the expected pixels from the top row down. With 9 pixels
// at 1 bit, a row needs 2 bytes and is padded to 4: 00 80 is the bottom row, whose ninth pixel
// alone is white.
TEST_F(BmpLoader, EachDepthDecodesTopRowFirst) {
    const u32 W = 0x00FFFFFF;
    const Pixels p = indexed_palette(16);
    // In the RLE8 data a pair is a count and an index; after a count of 0 comes a code: 0 ends the
    // line, 1 ends the picture, 2 is a delta, and 3 or more is an absolute run padded to an even
    // length. In the second RLE8 case, a padding byte left unskipped would pair with the next 1 as
    // an end of picture, and index 4 would never be drawn.
    struct Case {
        const char* name;
        Bmp bmp;
        // Pixels that a delta jumps over are expected as plain 0, not as palette entry 0, which is
        // 0x000001.
        Pixels pixels;  // top row first
    } cases[] = {
        {"1 bit, bit 7 first", {3, 1, 1, 0, 0, 40, 1, "BM", {0, W}, {0xA0, 0, 0, 0}}, {W, 0, W}},
        {"1 bit, rows padded to 4 bytes", {9, 2, 1, 0, 0, 40, 1, "BM", {0, W}, {0x00, 0x80, 0, 0, 0xFF, 0x00, 0, 0}},
         {W, W, W, W, W, W, W, W, 0, 0, 0, 0, 0, 0, 0, 0, 0, W}},
        {"4 bits, high nibble first", {3, 1, 4, 0, 0, 40, 1, "BM", p, {0x12, 0x3F, 0, 0}}, {p[1], p[2], p[3]}},
        {"4 bits, a short palette", {3, 1, 4, 0, 4, 40, 1, "BM", {p[0], p[1], p[2], p[3]}, {0x32, 0x10, 0, 0}},
         {p[3], p[2], p[1]}},
        {"8 bits, bottom row first", {2, 2, 8, 0, 4, 40, 1, "BM", {p[0], p[1], p[2], p[3]}, {1, 2, 0, 0, 3, 0, 0, 0}},
         {p[3], p[0], p[1], p[2]}},
        {"24 bits, a 3-pixel row and its 3 padding bytes",
         {3, 2, 24, 0, 0, 40, 1, "BM", {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 0xEE, 0xEE, 0xEE,  //
                                            0x40, 0x80, 0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xEE, 0xEE, 0xEE}},
         {0xFF8040, 0, W, 0x030201, 0x060504, 0x090807}},
        {"RLE8: a run, an end of line, an absolute run of 3 with its padding",
         {3, 2, 8, 1, 6, 40, 1, "BM", indexed_palette(6), {3, 5, 0, 0, 0, 3, 1, 2, 3, 0, 0, 1}},
         {p[1], p[2], p[3], p[5], p[5], p[5]}},
        {"RLE8: the padding byte of an absolute run of 3 is skipped",
         {4, 1, 8, 1, 6, 40, 1, "BM", indexed_palette(6), {0, 3, 1, 2, 3, 0, 1, 4, 0, 1}}, {p[1], p[2], p[3], p[4]}},
        {"RLE8: an absolute run of 4 without padding",
         {4, 1, 8, 1, 6, 40, 1, "BM", indexed_palette(6), {0, 4, 1, 2, 3, 4, 0, 1}}, {p[1], p[2], p[3], p[4]}},
        {"RLE8: a delta moves right and up", {3, 2, 8, 1, 6, 40, 1, "BM", indexed_palette(6), {0, 2, 1, 1, 1, 4, 0, 1}},
         {0, p[4], 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decoded(c.bmp), c.pixels);
    }
}

// Everything that a file could make land outside the image or the palette
// is dropped or reads 0; the rest of a short file's image stays 0.
TEST_F(BmpLoader, HostileFilesStayInsideTheBuffers) {
    const Pixels p = indexed_palette(6);
    // Clipped runs must still consume their input. The absolute run of 5 in a 2-pixel row draws
    // indices 1 and 2, then has to pass 3, 4, 5 and the padding byte to reach the end code. The
    // run of 255 draws 3 pixels and leaves the next row to the end-of-line code.
    struct Case {
        const char* name;
        Bmp bmp;
        // An uncompressed row counts only if all its pixel bytes are there. With 2 of 4 bytes the
        // whole row stays 0, and 5 of 6 bytes at 24 bits lose even the complete first pixel, but a
        // row lacking just its padding is decoded.
        Pixels pixels;
    } cases[] = {
        {"an index past a 2-entry palette", {4, 1, 8, 0, 2, 40, 1, "BM", {p[0], p[1]}, {1, 2, 255, 0}},
         {p[1], 0, 0, p[0]}},
        {"an RLE8 run past the row end does not wrap",
         {3, 2, 8, 1, 6, 40, 1, "BM", p, {255, 1, 0, 0, 1, 2, 0, 1}}, {p[2], 0, 0, p[1], p[1], p[1]}},
        {"an RLE8 absolute run past the row end", {2, 1, 8, 1, 6, 40, 1, "BM", p, {0, 5, 1, 2, 3, 4, 5, 0, 0, 1}},
         {p[1], p[2]}},
        {"RLE8 deltas past the image", {2, 2, 8, 1, 6, 40, 1, "BM", p, {0, 2, 255, 255, 9, 3, 0, 1}}, {0, 0, 0, 0}},
        {"RLE8 lines past the last row", {1, 1, 8, 1, 6, 40, 1, "BM", p, {0, 0, 0, 0, 9, 3, 0, 1}}, {0}},
        {"RLE8 ends with the file", {3, 1, 8, 1, 6, 40, 1, "BM", p, {2, 4, 0}}, {p[4], p[4], 0}},
        {"an RLE8 run without its value", {3, 1, 8, 1, 6, 40, 1, "BM", p, {2}}, {0, 0, 0}},
        {"a truncated 8-bit file", {4, 2, 8, 0, 6, 40, 1, "BM", p, {1, 2, 3, 4, 5, 5}}, {0, 0, 0, 0, p[1], p[2], p[3], p[4]}},
        {"the last row without its padding", {3, 1, 8, 0, 6, 40, 1, "BM", p, {1, 2, 3}}, {p[1], p[2], p[3]}},
        {"a truncated 24-bit row", {2, 1, 24, 0, 0, 40, 1, "BM", {}, {1, 2, 3, 4, 5}}, {0, 0}},
        {"a truncated palette", {1, 1, 8, 0, 6, 40, 1, "BM", {p[0], p[1]}, {}}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decoded(c.bmp), c.pixels);
    }
}

TEST_F(BmpLoader, TheUploadCutsRowsTo32BytesAndKeepsThePitch) {
    // A width of 100 is a multiple of 4, so the rows need no padding and the data is exactly 200
    // bytes.
    Bmp bmp{100, 2, 8, 0, 2, 40, 1, "BM", {0x111111, 0x222222}, Bytes(200, 1)};
    for (u32 x = 0; x < 100; ++x) bmp.data[x] = 0;  // bottom row: entry 0
    write("x.bmp", bmp.bytes());
    // Both pixel sizes cut 100 to 96: 400 bytes go down to 384, which is 96 pixels of 4 bytes, and
    // 100 bytes go down to 96. The pitch counts pixels, not bytes.
    struct Case {
        u8 format;
        bool use_pitch;
        u32 pitch;
        u32 width, row_bytes;  // the width after the cut, bytes a pixel
    } cases[] = {{8, false, 0, 96, 4}, {8, true, 128, 96, 4}, {2, false, 0, 96, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.format) + (c.use_pitch ? " with pitch" : ""));
        // The fill value appears in none of the expected pixels, so a byte that still reads 0xAB
        // was not written.
        std::memset(plat_lin(QRL_cfgptr->fb_pointer), 0xAB, 0x1000);
        const size_t before = trace_size();
        const BMP_UPLOAD r = loadBMP(false, "x.bmp", card(0), c.format, c.use_pitch, c.pitch);
        const u32 pitch = c.use_pitch ? c.pitch : c.width;
        EXPECT_EQ(r.width, c.width);
        EXPECT_EQ(r.height, 2u);
        EXPECT_EQ(r.pitch, pitch);
        EXPECT_NE(trace().find("WARNING: loadBMP - Image width was not on a 32-Byte Boundary.\n"
                               "Truncating width from 100 to 96 pixels.\n",
                               before),
                  std::string::npos);
        // Format 2 packs 3 bits of red, 3 of green and 2 of blue: 0x222222 gives 001 001 00, or
        // 0x24, and 0x111111 gives 0.
        const u32 bpp = c.row_bytes;
        const u8* fb = plat_lin(QRL_cfgptr->fb_pointer);
        // The top row (entry 1) from 0, the bottom row (entry 0) a pitch later,
        // nothing past the cut width.
        EXPECT_EQ(fb[0], c.format == 2 ? 0x24 : 0x22);
        EXPECT_EQ(fb[(c.width - 1) * bpp], fb[0]);
        // Without a pitch the rows lie end to end, so this byte already begins the bottom row.
        // With a pitch of 128 it falls in the gap and keeps the fill.
        EXPECT_EQ(fb[c.width * bpp], pitch == c.width ? (c.format == 2 ? 0x00 : 0x11) : 0xAB);
        EXPECT_EQ(fb[pitch * bpp], c.format == 2 ? 0x00 : 0x11);
        EXPECT_EQ(fb[(pitch + c.width) * bpp], 0xAB);
    }
}

// The unequal channels 0xFF, 0x80 and 0x40 expose a swapped order. Format 5 turns them into 31, 32
// and 8 in 5, 6 and 5 bits, which is 0xFC08; format 6 has 5 bits each, 31, 16 and 8, which is
// 0x7E08. Format 3 yields a brightness, 16 for black and 235 for white.
TEST_F(BmpLoader, EachFormatConvertsRedGreenAndBlue) {
    struct Case {
        u8 format;
        u32 pixel;
        u32 value;
    } cases[] = {
        {2, 0x00FF8040, 0xF1},       {3, 0x00FFFFFF, 235},        {3, 0x00000000, 16},
        {4, 0x00FF8040, 0x0F84},     {5, 0x00FF8040, 0xFC08},     {6, 0x00FF8040, 0x7E08},
        {8, 0x00FF8040, 0x00FF8040}, {9, 0x00FF8040, 0x00FF8040},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        // 32 pixels make a full 32 bytes even at one byte a pixel, so no format meets the cut or
        // the minimum width.
        Bmp bmp{32, 1, 8, 0, 1, 40, 1, "BM", {c.pixel}, Bytes(32, 0)};
        write("x.bmp", bmp.bytes());
        const u32 bytes = Primlib::format_bpp(c.format) / 8;
        loadBMP(false, "x.bmp", card(0), c.format, false, 0);
        // Limits the word read to one pixel. Four bytes are a case apart because shifting a 32-bit
        // 1 by 32 is undefined.
        const u32 mask = bytes == 4 ? 0xFFFFFFFF : (1u << (8 * bytes)) - 1;
        EXPECT_EQ(vram32(0) & mask, c.value);
        EXPECT_EQ(vram32(31 * bytes) & mask, c.value);
    }
}

TEST_F(BmpLoader, ThePathAndTheHeaderAreTraced) {
    Bmp bmp{3, 1, 1, 0, 0, 40, 1, "BM", {0, 1}, {0, 0, 0, 0}};
    write("x.bmp", bmp.bytes());
    loadBMP(true, "x.bmp");
    const std::string t = trace();
    EXPECT_NE(t.find("loadBMP: filePathName<x.bmp>\n"), std::string::npos) << t;
    EXPECT_NE(t.find("\nHeader Data for BitMap: \n\n             typeID: BM\n           fileSize: 0"), std::string::npos)
        << t;
    EXPECT_NE(t.find("\n              width: 3\n             height: 1\n             planes: 1\n     bits_per_pixel: 1"),
              std::string::npos);
    EXPECT_NE(t.find("\n          data_pntr: 0\n"), std::string::npos);

    // Through the data-file directory; a file that does not open ends the
    // program with status 255.
    ::setenv(DATA_DIRECTORY, std::filesystem::current_path().c_str(), 1);
    // The directory is now the current one, so the same file is found by its full path.
    EXPECT_EQ(loadBMP(false, "x.bmp").width, 3u);
    ::setenv(DATA_DIRECTORY, "/d", 1);
    // EXPECT_EXIT runs the call in a child process. The path looked for next was therefore traced
    // by that child, before the failed open ended it.
    EXPECT_EXIT(loadBMP(false, "x.bmp"), testing::ExitedWithCode(255), "");
    EXPECT_NE(trace().find("loadBMP: filePathName</d/x.bmp>\n"), std::string::npos);
}

TEST_F(BmpLoader, AFileOutsideWhatTheLoaderTakesEndsTheProgram) {
    // 100000 x 100000 is 10,000,000,000, which does not fit in 32 bits, hence the 64-bit product
    // in the asserted text. The table keeps a pointer into this string, so it must outlive the
    // loop.
    const std::string huge = "(u64)headerBMP.width * headerBMP.height <= 0x4000000";
    struct Case {
        const char* name;
        Bmp bmp;
        // The asserted expression as the message spells it. Several cases end at a bare 0, where
        // the traced line is what tells one reason from another.
        const char* check;
        const char* traced;  // null: nothing before the assertion
    } cases[] = {
        {"no BM", {32, 1, 8, 0, 1, 40, 1, "MB", {0}, Bytes(32)}, "headerBMP.typeID[0] == 'B' && headerBMP.typeID[1] == 'M'",
         nullptr},
        {"two planes", {32, 1, 8, 0, 1, 40, 2, "BM", {0}, Bytes(32)}, "headerBMP.planes == 1", nullptr},
        {"an information header of 108 bytes", {32, 1, 8, 0, 1, 108, 1, "BM", {0}, Bytes(32)},
         "headerBMP.headerSize == 40", nullptr},
        {"no rows", {32, 0, 8, 0, 1, 40, 1, "BM", {0}, {}}, "headerBMP.width > 0 && headerBMP.height > 0", nullptr},
        {"100000 x 100000 pixels", {100000, 100000, 8, 0, 1, 40, 1, "BM", {0}, Bytes(32)}, huge.c_str(), nullptr},
        {"a palette of 100000 colours", {32, 1, 8, 0, 100000, 40, 1, "BM", {0}, Bytes(32)},
         "headerBMP.colors <= (1u << headerBMP.bits_per_pixel)", nullptr},
        {"16 bits", {32, 1, 16, 0, 0, 40, 1, "BM", {}, Bytes(64)}, "0", "\nERROR - loadBMP(): Non-Handled BMP format\n"},
        {"32 bits", {32, 1, 32, 3, 0, 40, 1, "BM", {1, 2, 3}, Bytes(128)}, "0",
         "\nERROR - loadBMP(): Non-Handled BMP format\n"},
        {"RLE4", {32, 1, 4, 2, 0, 40, 1, "BM", Pixels(16), Bytes(16)}, "0",
         "\nERROR - loadBMP(): 4-Bit RLE compression not yet implemented\n"},
        {"4 bits, compression 3", {32, 1, 4, 3, 0, 40, 1, "BM", Pixels(16), Bytes(16)}, "0",
         "\nERROR - loadBMP(): Unknown 4-Bit compression format\n"},
        {"8 bits, compression 2", {32, 1, 8, 2, 1, 40, 1, "BM", {0}, Bytes(32)}, "0",
         "\nERROR - loadBMP(): Unrecognized 8-Bit compression format\n"},
        {"2 bits", {32, 1, 2, 0, 0, 40, 1, "BM", {}, Bytes(8)}, "0", nullptr},
        {"a row under 32 bytes", {7, 1, 8, 0, 1, 40, 1, "BM", {0}, Bytes(8)}, "0",
         "ERROR: loadBMP - Image width is less than 32-Bytes.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restarted before the trace size is taken, so that the offset fits the trace this case
        // will search.
        RESTART_FIXTURE();
        write("x.bmp", c.bmp.bytes());
        const size_t before = trace_size();
        // Uses the uploading overload because the minimum row belongs to the upload: 7 pixels at 4
        // bytes are 28 bytes, though a 3-pixel image decodes without complaint. The expressions
        // contain brackets and stars, so the text goes through literal().
        EXPECT_ASSERTION(loadBMP(false, "x.bmp", card(0), 8, false, 0),
                    literal(std::string("Assertion failed: ") + c.check + ", file primlib"));
        if (c.traced) {
            EXPECT_NE(trace().find(c.traced, before), std::string::npos) << trace().substr(before);
        }
    }

    // A file shorter than the header.
    write("x.bmp", Bmp{32, 1, 8, 0, 1, 40, 1, "BM", {}, {}}.bytes().substr(0, 30));
    // The 30 bytes left still hold a valid type, size, planes and depth, so it is the count of
    // header bytes that ends the load.
    EXPECT_ASSERTION(loadBMP(false, "x.bmp"), "Assertion failed: headerBytes == 54, file primlib");
    // A format of 24 bits a pixel is refused before the file is looked for.
    EXPECT_ASSERTION(loadBMP(false, "missing.bmp", card(0), 7, false, 0),
                literal("Assertion failed: Bpp==1 || Bpp==2 || Bpp==4, file primlib"));
}

}  // namespace
