// The library services the register debugger builds its commands on:
// copies to and from physical memory, the mouse and the hardware cursor it
// steers, the PCI configuration and model-specific register commands, and
// the 64-bit number reader.
#pragma once
#include "inc/qrl_types.h"

struct QRL_CFG;

// The debugger's command line after tokenizing: up to 12 tokens, each with
// its text, value and valid flag.
constexpr int DBW_MAX_TOKENS = 12;
struct DBW_TOKENS {
    char text[DBW_MAX_TOKENS][80];
    u32 value[DBW_MAX_TOKENS];
    i16 valid[DBW_MAX_TOKENS];
};
// Splits the line at blanks (a token in double quotes keeps its blanks) and
// evaluates each token; the token count (0-12).
int dbw_tokenize(const char* line, DBW_TOKENS* tokens);

// Copies bytes / 4 dwords, then the 0-3 bytes left.
void QRL_mem_copy(const void* source, void* destination, u32 bytes);
// 0 done, 1 when the physical range cannot be reached in full.
int QRL_phys_read(void* destination, u32 physical, u32 bytes);
int QRL_phys_write(const void* source, u32 physical, u32 bytes);
int QRL_phys_copy(u32 physical_source, u32 physical_destination, u32 bytes);

// The mouse driver (int 33h).
int mouse_reset();
void mouse_set_range(i16 width, i16 height);
void mouse_get_state(u16* buttons, i16* x, i16* y);
void mouse_track_cursor(u16* buttons, i16* x, i16* y);
void mouse_set_position(i16 x, i16 y);
void mouse_center(const i16 size[2]);
// One key applied to the cursor position (arrows, Home, End, PgUp, PgDn, C,
// F1 colours, F2 shape, ESC sets *done).
void mouse_move_cursor(int use_mouse, u16* ascii, u16* scan, i16* x, i16* y, i16* done, i16 cursor_width,
                       i16 cursor_height, const QRL_CFG* cfg);
// The current cursor colour pair (0-13) and shape (0-2).
int mouse_color_index();
int mouse_shape_index();

// The numbers of the PCI and MTRR commands in the debugger's command table
// (the table checks that they agree with its rows).
namespace dbw_number {
enum PciCommand : i16 {
    PCISET = 71, PCIFIND, PCIRD, PCIWD, PCIRW, PCIWW, PCIRB, PCIWB, PCIRMWD, PCIRMWW, PCIRMWB,
};
enum MtrrCommand : i16 { RDMTRR = 82, WRMTRR, RMWMTRR };
}  // namespace dbw_number

// Command handlers: the command's index, blank lines, print-result flag,
// result text, print-syntax flag, token count and tokens.
void dbw_pci_command(i16 command, i16* blank_lines, i16* print_result, char* result, i16* print_syntax,
                     i16 token_count, const DBW_TOKENS* tokens);
void dbw_mtrr_command(i16 command, i16* blank_lines, i16* print_result, char* result, i16* print_syntax,
                      i16 token_count, const DBW_TOKENS* tokens);
// A 64-bit hexadecimal number of 1 to 16 characters: the last eight are the
// low dword.  1 when it was read.
int parse_hex64(const char* text, u32* high, u32* low);

// Colour pair and shape 0, as at load time.
void dbwsupport_reset_state();
