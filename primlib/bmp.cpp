// The BMP image loader: the header and palette of a Windows bitmap, the
// decoding of its 1-, 4-, 8- and 24-bit and RLE8 pixel data into words
// 0x00RRGGBB, and the upload into card memory in a surface format.  The file
// is outside input: every read is checked, a short file ends the decoding
// with the rest of the image 0, and no pixel lands outside the image.
#include "primlib/bmp.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "primlib/data_files.h"
#include "primlib/primlib.h"
#include "qrl/debug.h"
#include "shell/strutil.h"

BMP_HEADER headerBMP{};

void bmp_reset_state() { headerBMP = BMP_HEADER{}; }

namespace {

constexpr size_t HEADER_BYTES = 54;
constexpr u32 MAX_PALETTE = 256;
constexpr u32 ROW_BYTES_MULTIPLE = 32;

[[noreturn]] void fail(const char* check, int line) { QRL_assert_failed(check, "primlib", line); }
// The check's text is the expression as written.
#define BMP_CHECK(expression)                          \
    do {                                               \
        if (!(expression)) fail(#expression, __LINE__); \
    } while (0)

u32 le32(const u8* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24; }
u16 le16(const u8* p) { return static_cast<u16>(p[0] | p[1] << 8); }

// The palette of the file being decoded; an index beyond it reads 0.
struct Palette {
    u32 entries[MAX_PALETTE] = {};
    u32 count = 0;
    u32 operator[](u32 index) const { return index < count ? entries[index] : 0; }
};

// Reads the palette's entries; false when the file ends inside it.
bool read_palette(FILE* f, u32 count, Palette& palette) {
    u8 raw[MAX_PALETTE * 4];
    const u32 kept = count < MAX_PALETTE ? count : MAX_PALETTE;
    if (std::fread(raw, 4, kept, f) != kept) return false;
    for (u32 i = 0; i < kept; ++i) palette.entries[i] = le32(raw + 4 * i);
    palette.count = kept;
    // Bit-field masks (16 and 32 bits) are read past but never used.
    for (u32 i = kept; i < count; ++i)
        if (std::fread(raw, 4, 1, f) != 1) return false;
    return true;
}

// The pixels of one image row from index 0 on; the stores of the decoders.
struct Image {
    u32* pixels;
    u32 width, height;
    // File rows run bottom to top.
    u32* row(u64 file_row) const { return pixels + (height - 1 - file_row) * static_cast<u64>(width); }
};

// Decodes the uncompressed forms one file row at a time.  A row whose pixel
// bytes are not all in the file is not stored and ends the decoding.
template <typename Decode>
void decode_rows(FILE* f, const Image& image, u32 bits_per_pixel, Decode decode) {
    const u64 pixel_bytes = (static_cast<u64>(image.width) * bits_per_pixel + 7) / 8;
    const u64 stride = (pixel_bytes + 3) / 4 * 4;
    std::vector<u8> row(stride);
    for (u64 n = 0; n < image.height; ++n) {
        const size_t got = std::fread(row.data(), 1, stride, f);
        if (got < pixel_bytes) return;
        decode(row.data(), image.row(n));
        if (got < stride) return;
    }
}

void decode_rle8(FILE* f, const Image& image, const Palette& palette) {
    u64 column = 0, file_row = 0;
    const auto store = [&](u32 index) {
        if (column < image.width && file_row < image.height) image.row(file_row)[column] = palette[index];
        ++column;
    };
    for (;;) {
        const int count = std::fgetc(f);
        if (count == EOF) return;
        if (count != 0) {
            const int value = std::fgetc(f);
            if (value == EOF) return;
            for (int i = 0; i < count; ++i) store(static_cast<u32>(value));
            continue;
        }
        const int escape = std::fgetc(f);
        if (escape == EOF || escape == 1) return;
        if (escape == 0) {
            ++file_row;
            column = 0;
        } else if (escape == 2) {
            const int dx = std::fgetc(f), dy = dx == EOF ? EOF : std::fgetc(f);
            if (dy == EOF) return;
            column += static_cast<u64>(dx);
            file_row += static_cast<u64>(dy);
        } else {
            for (int i = 0; i < escape; ++i) {
                const int index = std::fgetc(f);
                if (index == EOF) return;
                store(static_cast<u32>(index));
            }
            // Absolute runs keep to 16-bit boundaries.
            if ((escape & 1) != 0 && std::fgetc(f) == EOF) return;
        }
    }
}

[[noreturn]] void unsupported(const char* message, int line) {
    Primlib::print("%s", message);
    fail("0", line);
}

// The header's own limits, checked before anything is allocated: the whole
// 54 bytes, the 40-byte information header, at most 64 M pixels (256 MB of
// intermediate words), and a palette no larger than the depth allows.
void check_header(size_t headerBytes) {
    BMP_CHECK(headerBytes == 54);
    BMP_CHECK(headerBMP.headerSize == 40);
    BMP_CHECK(headerBMP.width > 0 && headerBMP.height > 0);
    BMP_CHECK((u64)headerBMP.width * headerBMP.height <= 0x4000000);
    if (headerBMP.bits_per_pixel == 4 || headerBMP.bits_per_pixel == 8)
        BMP_CHECK(headerBMP.colors <= (1u << headerBMP.bits_per_pixel));
}

// The data file opened for binary reading; one that does not open ends the
// program with exit status 255 once the trace and the log are flushed.
FILE* open_bmp(const char* name) {
    std::string path;
    appendPath(path, name);
    Primlib::print("loadBMP: filePathName<%s>\n", path.c_str());
    headerBMP.typeID[0] = headerBMP.typeID[1] = headerBMP.typeID[2] = 0;
    headerBMP.pallet_pntr = nullptr;
    headerBMP.data_pntr = nullptr;
    FILE* f = shell_open_file(path.c_str(), "rb");
    if (f == nullptr) plat_exit(255);
    return f;
}

// Opens, reads and checks the header, and decodes the whole image.  The
// file is closed also when a check ends the program.
BMP_IMAGE load(bool print_header, const char* name) {
    const std::unique_ptr<FILE, int (*)(FILE*)> file(open_bmp(name), std::fclose);
    FILE* f = file.get();
    const size_t header_bytes = read_bmp_header(f);
    if (print_header) print_bmp_header();
    BMP_CHECK(headerBMP.typeID[0] == 'B' && headerBMP.typeID[1] == 'M');
    BMP_CHECK(headerBMP.planes == 1);
    check_header(header_bytes);
    BMP_IMAGE image{std::vector<u32>(static_cast<size_t>(headerBMP.width) * headerBMP.height), headerBMP.width,
                    headerBMP.height, headerBMP.width};
    decode_bmp(f, image.pixels.data());
    return image;
}

// The largest width whose row bytes are a whole number of 32-byte units;
// the rows are packed together again at that width.
void cut_to_32_byte_rows(BMP_IMAGE& image, u32 bytes_per_pixel) {
    const u64 row_bytes = static_cast<u64>(image.width) * bytes_per_pixel;
    if (row_bytes < ROW_BYTES_MULTIPLE) {
        Primlib::print("ERROR: loadBMP - Image width is less than 32-Bytes.\n");
        fail("0", __LINE__);
    }
    if (row_bytes % ROW_BYTES_MULTIPLE == 0) return;
    const u32 width = static_cast<u32>(row_bytes / ROW_BYTES_MULTIPLE * ROW_BYTES_MULTIPLE / bytes_per_pixel);
    Primlib::print("WARNING: loadBMP - Image width was not on a 32-Byte Boundary.\n");
    Primlib::print("Truncating width from %d to %d pixels.\n", static_cast<int>(image.width), static_cast<int>(width));
    for (u64 y = 0; y < image.height; ++y)
        std::memmove(image.pixels.data() + y * width, image.pixels.data() + y * image.width, width * sizeof(u32));
    image.pixels.resize(static_cast<size_t>(width) * image.height);
    image.width = image.pitch = width;
}

u32 convert(u32 pixel, u8 format) {
    const u32 r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    switch (format) {
        case 2: return ((r >> 5) << 5) + ((g >> 5) << 2) + (b >> 6);
        case 3: return static_cast<u32>(0.26 * r + 0.5 * g + 0.1 * b + 16.0);
        case 4: return ((r >> 4) << 8) + ((g >> 4) << 4) + (b >> 4);
        case 5: return ((r >> 3) << 11) + ((g >> 2) << 5) + (b >> 3);
        case 6: return ((r >> 3) << 10) + ((g >> 3) << 5) + (b >> 3);
        case 8:
        case 9: return pixel;
        default: fail("0", __LINE__);
    }
}

// The image in the surface format, little-endian, bytes_per_pixel a pixel.
std::vector<u8> converted(const BMP_IMAGE& image, u8 format, u32 bytes_per_pixel) {
    std::vector<u8> out(image.pixels.size() * bytes_per_pixel);
    for (size_t i = 0; i < image.pixels.size(); ++i) {
        const u32 v = convert(image.pixels[i], format);
        for (u32 k = 0; k < bytes_per_pixel; ++k) out[i * bytes_per_pixel + k] = static_cast<u8>(v >> (8 * k));
    }
    return out;
}

}  // namespace

size_t read_bmp_header(FILE* f) {
    u8 raw[HEADER_BYTES] = {};
    const size_t got = std::fread(raw, 1, sizeof raw, f);
    BMP_HEADER& h = headerBMP;
    h.typeID[0] = static_cast<char>(raw[0]);
    h.typeID[1] = static_cast<char>(raw[1]);
    h.typeID[2] = 0;
    h.fileSize = le32(raw + 2);
    h.reserved = le32(raw + 6);
    h.dataOffset = le32(raw + 10);
    h.headerSize = le32(raw + 14);
    h.width = le32(raw + 18);
    h.height = le32(raw + 22);
    h.planes = le16(raw + 26);
    h.bits_per_pixel = le16(raw + 28);
    h.compression = le32(raw + 30);
    h.dataSize = le32(raw + 34);
    h.hRes = le32(raw + 38);
    h.vRes = le32(raw + 42);
    h.colors = le32(raw + 46);
    h.importantClr = le32(raw + 50);
    return got;
}

u32 bmp_palette_size() {
    const BMP_HEADER& h = headerBMP;
    switch (h.bits_per_pixel) {
        case 1: return 2;
        case 4: return h.colors != 0 ? h.colors : 16;
        case 8: return h.colors != 0 ? h.colors : 256;
        case 16:
        case 32: return h.compression == 3 ? 3 : 0;
        case 24: return 0;
        default: fail("0", __LINE__);
    }
}

void decode_bmp(FILE* f, u32* pixels) {
    const BMP_HEADER& h = headerBMP;
    Palette palette;
    const bool palette_read = read_palette(f, bmp_palette_size(), palette);
    const Image image{pixels, h.width, h.height};
    const auto rows = [&](u32 bits, auto decode) {
        if (palette_read) decode_rows(f, image, bits, decode);
    };
    switch (h.bits_per_pixel) {
        case 1:
            return rows(1, [&](const u8* in, u32* out) {
                for (u32 x = 0; x < image.width; ++x) out[x] = palette[(in[x / 8] >> (7 - x % 8)) & 1];
            });
        case 4:
            if (h.compression == 2) unsupported("\nERROR - loadBMP(): 4-Bit RLE compression not yet implemented\n", __LINE__);
            if (h.compression != 0) unsupported("\nERROR - loadBMP(): Unknown 4-Bit compression format\n", __LINE__);
            return rows(4, [&](const u8* in, u32* out) {
                for (u32 x = 0; x < image.width; ++x) out[x] = palette[(in[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xF];
            });
        case 8:
            if (h.compression == 1) {
                if (palette_read) decode_rle8(f, image, palette);
                return;
            }
            if (h.compression != 0)
                unsupported("\nERROR - loadBMP(): Unrecognized 8-Bit compression format\n", __LINE__);
            return rows(8, [&](const u8* in, u32* out) {
                for (u32 x = 0; x < image.width; ++x) out[x] = palette[in[x]];
            });
        case 24:
            return rows(24, [&](const u8* in, u32* out) {
                for (u32 x = 0; x < image.width; ++x) out[x] = in[3 * x] | in[3 * x + 1] << 8 | in[3 * x + 2] << 16;
            });
        case 16:
        case 32:
            unsupported("\nERROR - loadBMP(): Non-Handled BMP format\n", __LINE__);
        default:
            unsupported("\nERROR - loadBMP(): Unrecognized BMP format\n", __LINE__);
    }
}

void print_bmp_header() {
    const BMP_HEADER& h = headerBMP;
    Primlib::print("\nHeader Data for BitMap: \n"
                   "\n             typeID: %s"
                   "\n           fileSize: %u"
                   "\n           reserved: %u"
                   "\n         dataOffset: %u"
                   "\n         headerSize: %u"
                   "\n              width: %u"
                   "\n             height: %u"
                   "\n             planes: %u"
                   "\n     bits_per_pixel: %u"
                   "\n        compression: %u"
                   "\n           dataSize: %u"
                   "\n               hRes: %u"
                   "\n               vRes: %u"
                   "\n             colors: %u"
                   "\n       importantClr: %u"
                   "\n        pallet_pntr: %ju"
                   "\n          data_pntr: %ju\n",
                   h.typeID, h.fileSize, h.reserved, h.dataOffset, h.headerSize, h.width, h.height, h.planes,
                   h.bits_per_pixel, h.compression, h.dataSize, h.hRes, h.vRes, h.colors, h.importantClr,
                   static_cast<uintmax_t>(reinterpret_cast<uintptr_t>(h.pallet_pntr)),
                   static_cast<uintmax_t>(reinterpret_cast<uintptr_t>(h.data_pntr)));
}

BMP_IMAGE loadBMP(bool print_header, const char* name) { return load(print_header, name); }

BMP_UPLOAD loadBMP(bool print_header, const char* name, u32 address, u8 format, bool use_pitch, u32 pitch) {
    const u32 Bpp = Primlib::format_bpp(format) / 8;
    BMP_CHECK(Bpp==1 || Bpp==2 || Bpp==4);
    BMP_IMAGE image = load(print_header, name);
    cut_to_32_byte_rows(image, Bpp);
    const u32 destination_pitch = use_pitch ? pitch : image.width;
    const std::vector<u8> data = converted(image, format, Bpp);
    Primlib::write_block(address, destination_pitch, 0u, 0u, image.width, image.height, format, data.data(),
                         static_cast<u32>(data.size()), 0);
    return {image.width, image.height, destination_pitch};
}
