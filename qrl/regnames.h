// The adapter's register names per chip family: the current table and its
// lookups by offset and name, the operator's register expressions, and the
// register dump file.
#pragma once
#include "inc/qrl_types.h"

struct FONT_DESC;
struct QRL_CFG;

// One named register.  The tables end with a row whose name is null.
struct REG_NAME {
    const char* name;  // in capitals
    u16 mm_offset;     // in the register aperture; 0xFFFF = none
    u16 io_offset;     // in the I/O window; 0xFFFF = none
    u16 flags;         // REG_NORMAL, REG_WRITE_ONLY or REG_READ_ONLY
};
constexpr u16 REG_NONE = 0xFFFF;
constexpr u16 REG_NORMAL = 0;
constexpr u16 REG_WRITE_ONLY = 1;
constexpr u16 REG_READ_ONLY = 2;

// The register-name tables, one per chip family.
extern const REG_NAME REGNAMES_DEFAULT[];
extern const REG_NAME REGNAMES_HESPER_ILMAR[];
extern const REG_NAME REGNAMES_PARDO[];
extern const REG_NAME REGNAMES_KESSIK_LUM[];

// The PLL and memory-controller indirect registers: the memory-mapped field
// holds the index, the I/O field is 0xFFFF.
enum RegFamily { FAMILY_DEFAULT, FAMILY_PARDO, FAMILY_HESPER, FAMILY_ILMAR, FAMILY_KESSIK_LUM, FAMILY_COUNT };
extern const REG_NAME* const PLL_NAMES[FAMILY_COUNT];
extern const REG_NAME* const MC_NAMES[FAMILY_COUNT];

// The table of the detected chip (called by detection).
void QRL_select_regnames();
const REG_NAME* QRL_current_regnames();
// Number of data rows of a table.
int QRL_regname_rows(const REG_NAME* table);

// The name of the first row with that memory-mapped (io 0) or I/O offset.
const char* QRL_regname(u16 offset, i16 io);
// Flags by memory-mapped offset, -1 when no row has it.
int QRL_reg_flags(u16 mm_offset);
int QRL_reg_flags_ex(u16 offset, i16 io);
// The offset on the asked side of the row with exactly that name, -1 when
// none (or the row has no offset on that side).
long QRL_reg_offset(const char* name, i16 io);
// An operator's register text: a name (any case), a number, or either one
// followed by + - * / and an operand.  0 on success, -1 otherwise.
int QRL_parse_register(u16* mm_offset, u16* io_offset, const char* text, const QRL_CFG* ignored,
                       i16* not_found, i16 io);
// Every named register with its value, then the PLL and memory-controller
// registers, into a text file.  1 when the file could be created and
// written; a name that is not a regular file (a FIFO, a device) is not.
int QRL_dump_registers(const char* file_name, const QRL_CFG* cfg, i32 x, i32 y, u32 foreground,
                       u32 background, int transparent, const FONT_DESC* font);

// The default table again, as at load time.
void regnames_reset_state();
