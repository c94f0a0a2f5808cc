// The fixture DSP firmware and its file forms (dsp_firmware.h).
#include "platform/sim/chips/dsp_firmware.h"

#include <cstdio>

namespace sim {

namespace {
// Turns a firmware image, a list of segments, into bytes once, in values(); the binary form
// returns those bytes and the hex form prints them a word at a time, so both share one layout and
// one cut. Segment data is computed from segment number and offset, not stored. The instruction
// test programs are plain text built without an image.
constexpr u32 LOADER_BYTES = 256, CODE_BYTES = 4096, LAST_BYTES = 15136;
constexpr u32 CODE_DESTINATION = 0x1000, LAST_DESTINATION = 0x2000;

void put(std::vector<u8>& out, u32 v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<u8>(v >> (8 * i)));
}
u32 word_at(const std::vector<u8>& bytes, size_t at) {
    u32 v = 0;
    // Bytes past the end count as zero: an image cut to 18 bytes still gives a fifth hex line,
    // with two real bytes in its low half.
    for (int i = 0; i < 4; ++i) v |= u32(at + i < bytes.size() ? bytes[at + i] : 0) << (8 * i);
    return v;
}

// The values of the file in order: header, segment headers, then the data
// of each segment; cut where the image says.
std::vector<u8> values(const FirmwareImage& image) {
    std::vector<u8> out;
    put(out, image.device_id);
    put(out, image.vendor_id);
    put(out, image.revision_id);
    put(out, image.segment_count.value_or(static_cast<u32>(image.segments.size())));
    std::vector<std::vector<u8>> data;
    for (size_t s = 0; s < image.segments.size(); ++s) {
        const FirmwareSegment& g = image.segments[s];
        data.push_back(firmware_segment_data(static_cast<u32>(s + 1), g.bytes));
        put(out, g.bytes);
        put(out, g.destination);
        // The CRC covers the data with the loader signature already in it; an override changes
        // this field alone and leaves the data as it is.
        put(out, g.crc.value_or(crc32_ieee(data.back().data(), data.back().size())));
    }
    for (const std::vector<u8>& d : data) out.insert(out.end(), d.begin(), d.end());
    // This only shortens: a limit above the full size (19540 bytes for the fixture) pads nothing.
    if (image.file_bytes && *image.file_bytes < out.size()) out.resize(*image.file_bytes);
    return out;
}
}  // namespace

FirmwareImage fixture_firmware() {
    FirmwareImage f;
    f.segments = {{LOADER_BYTES, 0, {}}, {CODE_BYTES, CODE_DESTINATION, {}}, {LAST_BYTES, LAST_DESTINATION, {}}};
    return f;
}

std::vector<u8> firmware_segment_data(u32 segment, u32 bytes) {
    std::vector<u8> d(bytes);
    // Modulo 256, i * 7 repeats every 256 bytes; i >> 8 makes the pages differ, so segment 2 has
    // 0x6A at offset 0 and 0x6B at 256.
    for (u32 i = 0; i < bytes; ++i) d[i] = static_cast<u8>(segment * 0x35 + i * 7 + (i >> 8));
    if (segment == 1)
        for (u32 i = 0; i < 4 && i < bytes; ++i) d[i] = static_cast<u8>(DSP_LOADER_SIGNATURE >> (8 * i));
    return d;
}

std::vector<u8> firmware_binary(const FirmwareImage& image) { return values(image); }

std::string firmware_hex(const FirmwareImage& image) {
    const std::vector<u8> v = values(image);
    std::string out;
    char line[16];
    for (size_t at = 0; at < v.size(); at += 4) {
        std::snprintf(line, sizeof line, "%08X\n", word_at(v, at));
        out += line;
    }
    return out;
}

std::string dsp_instr_test_hex(u32 test, u32 words, bool signed_program) {
    std::string out;
    char line[16];
    for (u32 i = 0; i < words; ++i) {
        // Test 2 with three signed words gives 54534954, 00000002, 02022202.
        u32 w = 0x1000u * test + i * 0x01010101u;
        if (signed_program && i == 0) w = DSP_INSTR_TEST_SIGNATURE;
        if (signed_program && i == 1) w = test;
        std::snprintf(line, sizeof line, "%08X\n", w);
        out += line;
    }
    return out;
}

u32 crc32_ieee(const u8* bytes, size_t count) {
    // For no bytes the start value and the final inversion cancel, giving 0.
    u32 crc = 0xFFFFFFFF;
    for (size_t i = 0; i < count; ++i) {
        crc ^= bytes[i];
        for (int b = 0; b < 8; ++b) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
    }
    return ~crc;
}

}  // namespace sim
