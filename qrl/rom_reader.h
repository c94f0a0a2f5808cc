// The bounded reader over the video ROM image.  Tables follow offsets that
// the ROM itself stores; whatever they lead to outside 0xC0000-0xFFFFF
// reads as no data, never as other memory.
#pragma once
#include <optional>

#include "inc/qrl_types.h"

std::optional<u8> rom_byte(u32 linear);
std::optional<u16> rom_word(u32 linear);
// rom + the word at rom + at, when that word can be read.
std::optional<u32> rom_pointer(u32 rom, u32 at);
// The information table: rom + the word at rom + 0x48.
std::optional<u32> rom_info_table(u32 rom);
// A table named by the information table's word at info + at: nullopt when
// the word cannot be read, 0 when the word is 0 (no table), else its address.
std::optional<u32> rom_info_entry(u32 rom, u32 at);
