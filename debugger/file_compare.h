// The file compare of the decoder debugger: two dump files of hexadecimal
// data words, compared word by word.
#pragma once
#include "inc/qrl_types.h"

// Result codes besides 0 (equal) and a mismatch's byte offset with bit 31.
constexpr u32 COMPARE_NO_FIRST_FILE = 0x40;
constexpr u32 COMPARE_NO_SECOND_FILE = 0x50;
constexpr u32 COMPARE_FIRST_LONGER = 0x60;
constexpr u32 COMPARE_SECOND_LONGER = 0x80;
constexpr u32 COMPARE_MISMATCH = 0x80000000u;

// Compares the data words from byte offset `start` on, `length` bytes of
// them (0: to the end); prints what differs.
u32 compareHexFiles(const char* first, const char* second, u32 start, u32 length);
// Compares two whole files and prints the result.
u32 compareFilesCommand(const char* first, const char* second);
