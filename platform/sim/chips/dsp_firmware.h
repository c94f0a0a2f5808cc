// DSP firmware files of our own for the simulated decoder: the image of the
// fixture firmware "bk2_pmem.bin" (a loader first, then code segments) and
// variants of it for tests, written in the binary or the ".hex" form, and
// the CRC the loader checks segments with (dsp_firmware.cpp).
//
// The binary form: a 16-byte file header (device id, vendor id, revision
// id, segment count), 12 bytes per segment header (size in bytes, download
// destination, CRC), then each segment's bytes; every field a little-endian
// u32.  The ".hex" form: the same 32-bit values as "%08X" lines.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "inc/qrl_types.h"

namespace sim {

// The first word of the loader's segment: the DSP starts a program in its
// P memory only when it begins with a signature it knows.
constexpr u32 DSP_LOADER_SIGNATURE = 0x52444C5A;  // "ZLDR"

// The first word of a DSP instruction test's program, the test's number
// (from 1) in the second: the DSP runs it and reports its verdict in
// FB_SCRATCH0.
constexpr u32 DSP_INSTR_TEST_SIGNATURE = 0x54534954;  // "TIST"

// Our ids in the file header; the download shows them and checks nothing.
constexpr u32 FIRMWARE_DEVICE_ID = 0x00005A32;
constexpr u32 FIRMWARE_VENDOR_ID = 0x00005A4B;
constexpr u32 FIRMWARE_REVISION_ID = 0x00000001;

struct FirmwareSegment {
    u32 bytes;                  // its size; its data is a pattern of its own
    u32 destination;            // the code-transfer destination (a P word address)
    std::optional<u32> crc;  // the header's CRC; the data's CRC when empty
};

struct FirmwareImage {
    u32 device_id = FIRMWARE_DEVICE_ID, vendor_id = FIRMWARE_VENDOR_ID, revision_id = FIRMWARE_REVISION_ID;
    std::optional<u32> segment_count;      // the header's count; the list's size when empty
    std::optional<u32> file_bytes;         // cut the file after that many bytes (of the binary form)
    std::vector<FirmwareSegment> segments;  // the first is the loader
};

// The fixture: a 256-byte loader to 0, a 4096-byte segment and a last one
// of 15136 bytes.
FirmwareImage fixture_firmware();
// A segment's data: the loader signature first for segment 1, then a
// pattern of the segment number and the offset.
std::vector<u8> firmware_segment_data(u32 segment, u32 bytes);
std::vector<u8> firmware_binary(const FirmwareImage& image);
std::string firmware_hex(const FirmwareImage& image);

// A program file of the DSP instruction tests in the ".hex" form ("%08X"
// lines): `words` words, the signature and the test number first when
// `signed_program`, a pattern after them.
std::string dsp_instr_test_hex(u32 test, u32 words, bool signed_program = true);

// CRC-32 with the IEEE polynomial, reflected, as the loader computes it.
u32 crc32_ieee(const u8* bytes, size_t count);

}  // namespace sim
