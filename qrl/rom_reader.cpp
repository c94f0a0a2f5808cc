// The bounded reader over the video ROM image.
#include "qrl/rom_reader.h"

#include "platform/platform.h"

namespace {
// Reads bytes, words and table pointers from the ROM range and returns an empty optional when a
// read would leave it; the pointer functions build on rom_word, which builds on rom_byte.
constexpr u32 ROM_IMAGE_FIRST = 0xC0000;
constexpr u32 ROM_IMAGE_END = 0x100000;
constexpr u32 INFO_TABLE_WORD = 0x48;
}  // namespace

std::optional<u8> rom_byte(u32 linear) {
    if (linear < ROM_IMAGE_FIRST || linear >= ROM_IMAGE_END) return std::nullopt;
    return plat_peek8(linear);
}

std::optional<u16> rom_word(u32 linear) {
    const std::optional<u8> lo = rom_byte(linear);
    const std::optional<u8> hi = linear < ROM_IMAGE_END ? rom_byte(linear + 1) : std::nullopt;
    if (!lo || !hi) return std::nullopt;
    // The low byte comes first: 0x34, 0x12 gives 0x1234.
    return static_cast<u16>(*hi << 8 | *lo);
}

std::optional<u32> rom_pointer(u32 rom, u32 at) {
    if (rom >= ROM_IMAGE_END) return std::nullopt;
    const std::optional<u16> offset = rom_word(rom + at);
    if (!offset) return std::nullopt;
    // The sum is not range-checked here; a later read through rom_byte does that.
    return rom + *offset;
}

std::optional<u32> rom_info_table(u32 rom) { return rom_pointer(rom, INFO_TABLE_WORD); }

std::optional<u32> rom_info_entry(u32 rom, u32 at) {
    const std::optional<u32> info = rom_info_table(rom);
    if (!info) return std::nullopt;
    const std::optional<u16> offset = rom_word(*info + at);
    if (!offset) return std::nullopt;
    // A zero offset yields a present 0, distinct from a failed read. Other offsets count from rom,
    // not from the table.
    return *offset == 0 ? 0 : rom + *offset;
}
