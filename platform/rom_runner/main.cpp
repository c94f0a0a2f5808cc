// BIPOST.EXE, the ROM runner of the simulated PC: runs a video ROM's
// initialisation from a copy of the ROM in DOS memory, for one adapter.
//
//   BIPOST.EXE <bus> <device/function> <segment>     (hexadecimal)
//
// The copy lies at segment:0000 and its 64 KB must lie in conventional
// memory; it must start with 0xAA55 and carry the maker's signature in its
// first 1024 bytes.  The initialisation is a far call to segment:0003 with AH
// = bus and AL = device/function, made on the simulated PC of the program
// that started us (through the channel it gave us).  Exit code 0 when the
// ROM ran; otherwise a message on stderr and:
constexpr int EXIT_USAGE = 2;    // not three hexadecimal numbers in range
constexpr int EXIT_NO_PC = 3;    // no simulated PC to run on
constexpr int EXIT_NO_ROM = 4;   // no ROM of the maker at the segment
constexpr int EXIT_ROM_FAILED = 5;  // the ROM's initialisation did not run

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/plat_channel.h"
#include "inc/zel_product.h"

namespace {
constexpr u32 SEGMENT_BYTES = 0x10000;
constexpr u32 CONVENTIONAL_TOP = 0xA0000;
constexpr u16 ROM_MARK = 0xAA55;
constexpr u16 INIT_ENTRY = 0x0003;
constexpr size_t SIGNATURE_WINDOW = 1024;
constexpr size_t SIGNATURE_LENGTH = sizeof zel_product::ROM_SIGNATURE - 1;

// A hexadecimal argument up to `max`; false when it is not one.
bool hex_argument(const char* text, u32 max, u32* value) {
    if (*text == 0 || std::strlen(text) > 8) return false;
    u32 v = 0;
    for (const char* p = text; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (!std::isxdigit(c)) return false;
        v = v << 4 | static_cast<u32>(std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10);
    }
    if (v > max) return false;
    *value = v;
    return true;
}

int usage(const char* why, const char* text) {
    std::fprintf(stderr, "BIPOST: %s '%s'\n", why, text);
    std::fprintf(stderr, "usage: BIPOST.EXE <bus> <device/function> <segment> (hexadecimal)\n");
    return EXIT_USAGE;
}

bool maker_rom(const std::vector<u8>& rom) {
    if ((rom[0] | rom[1] << 8) != ROM_MARK) return false;
    for (size_t p = 0; p + SIGNATURE_LENGTH <= SIGNATURE_WINDOW; ++p)
        if (std::memcmp(&rom[p], zel_product::ROM_SIGNATURE, SIGNATURE_LENGTH) == 0) return true;
    return false;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: BIPOST.EXE <bus> <device/function> <segment> (hexadecimal)\n");
        return EXIT_USAGE;
    }
    u32 bus = 0, devfn = 0, segment = 0;
    if (!hex_argument(argv[1], 0xFF, &bus)) return usage("bad bus number", argv[1]);
    if (!hex_argument(argv[2], 0xFF, &devfn)) return usage("bad device/function number", argv[2]);
    if (!hex_argument(argv[3], (CONVENTIONAL_TOP - SEGMENT_BYTES) >> 4, &segment))
        return usage("bad segment (its 64 KB must lie in conventional memory)", argv[3]);

    std::vector<u8> rom(SEGMENT_BYTES);
    if (!plat_channel_open() || !plat_channel_read(segment << 4, rom.data(), SEGMENT_BYTES)) {
        std::fprintf(stderr, "BIPOST: no simulated PC to run on\n");
        return EXIT_NO_PC;
    }
    if (!maker_rom(rom)) {
        std::fprintf(stderr, "BIPOST: no video ROM of ZEL at segment %04X\n", segment);
        return EXIT_NO_ROM;
    }
    RMREGS rm{};
    rm.eax = bus << 8 | devfn;
    rm.cs = static_cast<u16>(segment);
    rm.ip = INIT_ENTRY;
    if (!plat_channel_call_real_mode(&rm)) {
        std::fprintf(stderr, "BIPOST: the ROM's initialisation failed for BN=%02X, DN=%02X\n", bus, devfn);
        return EXIT_ROM_FAILED;
    }
    return 0;
}
