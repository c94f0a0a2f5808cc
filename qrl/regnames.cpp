// The current register-name table, its lookups, the operator's register
// expressions and the register dump file.
#include "qrl/regnames.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "qrl/cfg.h"
#include "qrl/dbwparse.h"
#include "qrl/regaccess.h"

namespace {
// Holds one pointer to the register-name table in use, which the lookups by offset, the lookup by
// name, the parser and the dump walk until the row with a null name. Selection points it at a
// chip's table, so results depend on whether selection has run; before that the default table
// answers. The parser tries a name, then a number, and hands any operation after it to the
// expression evaluator. The dump takes its main rows from the current table, but picks the PLL and
// memory-controller tables by its own family test.
const REG_NAME* current = REGNAMES_DEFAULT;

constexpr size_t WORK_CHARS = 80;  // the operator's text fits in 79 characters

bool same_nocase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
    // The loop also stops when just one text ends, so this last comparison rejects a prefix: "AB"
    // against "ABC" compares the null with 'C'.
    return *a == *b;
}

const REG_NAME* find_by_offset(u16 offset, i16 io) {
    // The first matching row wins, so where two names share an offset the table order decides
    // which one is reported.
    for (const REG_NAME* r = current; r->name; ++r)
        if ((io ? r->io_offset : r->mm_offset) == offset) return r;
    return nullptr;
}

// The rightmost operator that is not the first character, or 0.
size_t operator_position(const char* text, size_t length) {
    size_t at = 0;
    // Index 0 is left out so that a leading sign stays part of the text, as in "-5". The length
    // must be at least 1, because length - 1 is unsigned and would wrap.
    for (size_t i = length - 1; i >= 1; --i)
        if (std::strchr("*+-/", text[i])) at = i;
    return at;
}
}  // namespace

void regnames_reset_state() { current = REGNAMES_DEFAULT; }

void QRL_select_regnames() {
    // Starting from the default gives a chip that matches no test below the default table, and
    // keeps an earlier selection from surviving.
    current = REGNAMES_DEFAULT;
    if (QRL_cap(is_pardo))
        current = REGNAMES_PARDO;
    else if (QRL_cap(is_kessik_lum))
        current = REGNAMES_KESSIK_LUM;
    else if (QRL_cap(is_hesper) || QRL_cap(is_ilmar))
        current = REGNAMES_HESPER_ILMAR;
}

const REG_NAME* QRL_current_regnames() { return current; }

int QRL_regname_rows(const REG_NAME* table) {
    int n = 0;
    while (table[n].name) ++n;
    return n;
}

const char* QRL_regname(u16 offset, i16 io) {
    const REG_NAME* r = find_by_offset(offset, io);
    return r ? r->name : nullptr;
}

int QRL_reg_flags(u16 mm_offset) { return QRL_reg_flags_ex(mm_offset, 0); }

int QRL_reg_flags_ex(u16 offset, i16 io) {
    const REG_NAME* r = find_by_offset(offset, io);
    // The flags are unsigned and REG_NORMAL is 0, so -1 cannot be mistaken for a row's flags.
    return r ? r->flags : -1;
}

long QRL_reg_offset(const char* name, i16 io) {
    for (const REG_NAME* r = current; r->name; ++r) {
        // The comparison is exact, unlike the parser's: a name in small letters does not match a
        // row in capitals.
        if (std::strcmp(r->name, name) != 0) continue;
        const u16 offset = io ? r->io_offset : r->mm_offset;
        // The first row with the name settles the answer, even when it has no offset on the asked
        // side.
        return offset == REG_NONE ? -1 : offset;
    }
    return -1;
}

int QRL_parse_register(u16* mm_offset, u16* io_offset, const char* text, const QRL_CFG*, i16* not_found,
                       i16 io) {
    const size_t length = text ? std::strlen(text) : 0;
    // A text that does not fit the work buffer whole is refused, never cut.
    if (length == 0 || length >= WORK_CHARS) return -1;
    char name[WORK_CHARS];
    // The parser works on a copy because it cuts the text at the operator; length + 1 brings the
    // terminating null along.
    std::memcpy(name, text, length + 1);
    const char* operand = nullptr;
    char op = 0;
    const size_t at = length > 1 ? operator_position(name, length) : 0;
    // An operator at the very end has no operand, so the text is left whole and must then resolve
    // as a name or a number.
    if (at != 0 && at != length - 1) {
        op = name[at];
        operand = name + at + 1;
        // The null replaces just the operator, so the name ends here while operand still points at
        // the intact rest of the same buffer.
        name[at] = '\0';
    }
    *not_found = 1;
    u32 value = 0;
    // Names are tried before numbers, so a text that is both a register name and a valid number
    // means the register.
    for (const REG_NAME* r = current; r->name; ++r) {
        if (!same_nocase(r->name, name)) continue;
        *mm_offset = r->mm_offset;
        *io_offset = r->io_offset;
        *not_found = 0;
        break;
    }
    // A plain number has no separate I/O side: both outputs receive its low 16 bits, and not_found
    // stays 1 to tell the caller that no row matched.
    if (*not_found) {
        i16 ok = 0;
        dbw_parse_number(name, &value, &ok);
        if (!ok) return -1;
        *mm_offset = *io_offset = static_cast<u16>(value);
    }
    if (op) {
        char expression[2 * WORK_CHARS];
        // The base is rewritten as hex digits from the side that io selects. With io 0, a
        // memory-mapped offset of 0x1D00 and the text "+4" give "1D00+4". The result then replaces
        // both offsets, so the row's own pair is lost.
        std::snprintf(expression, sizeof expression, "%X%c%s", io ? *io_offset : *mm_offset, op, operand);
        i16 ok = 0;
        dbw_eval(expression, &value, &ok);
        if (!ok) return -1;
        *mm_offset = *io_offset = static_cast<u16>(value);
    }
    return 0;
}

namespace {
struct DumpFamily {
    const char* title;
    RegFamily family;
};

// Chooses the title and the index into PLL_NAMES and MC_NAMES together. The first capability that
// matches wins, and a chip that matches none gets the last title with the default family.
DumpFamily dump_family() {
    if (QRL_cap(is_pardo)) return {"QRL Graphic Debugger Pardo Registers Dump", FAMILY_PARDO};
    if (QRL_cap(is_hesper_s1) || QRL_cap(is_hesper_s2))
        return {"QRL Graphic Debugger Hesper Registers Dump", FAMILY_HESPER};
    if (QRL_cap(is_ilmar_s1) || QRL_cap(is_ilmar_s2)) return {"QRL Graphic Debugger Ilmar Registers Dump", FAMILY_ILMAR};
    if (QRL_cap(is_kessik_lum)) return {"QRL Graphic Debugger Kessik/Lum Registers Dump", FAMILY_KESSIK_LUM};
    if (QRL_cap(is_ostra)) return {"QRL Graphic Debugger Ostra Registers Dump", FAMILY_DEFAULT};
    return {"QRL Graphic Debugger Welkan Registers Dump", FAMILY_DEFAULT};
}

// The engine's vertex and scalar ports and the three registers before them
// are never read by a dump.
bool skipped_in_dump(u16 offset) {
    constexpr u16 SKIPPED[] = {0xDF0, 0xDF4, 0xDF8, 0x2200, 0x2204, 0x2208, 0x220C};
    for (u16 s : SKIPPED)
        if (s == offset) return true;
    return false;
}
// The dump never reads this register: it is listed as write-only.
constexpr u16 DUMP_UNREADABLE = 0x1D74;

// Shows the register being read at a fixed screen position and blanks it afterwards, so a shorter
// name does not leave the tail of a longer one behind.
struct Progress {
    const QRL_CFG* cfg;
    i32 x, y;
    u32 foreground, background;
    int transparent;
    const FONT_DESC* font;
    void show(const char* name) const { dbw_print(x, y, foreground, background, transparent, name, font, cfg); }
    void clear() const {
        dbw_print(x, y, foreground, background, transparent, "                                        ", font, cfg);
    }
};

// The format must take a name, an unsigned long and the index, in that order. For these tables
// mm_offset is the index passed to the read function, not an aperture offset.
void dump_indirect(std::FILE* f, const REG_NAME* table, const char* format, u32 (*read)(u32),
                   const Progress& progress) {
    for (const REG_NAME* r = table; r->name; ++r) {
        progress.show(r->name);
        std::fprintf(f, format, r->name, static_cast<unsigned long>(read(r->mm_offset)), r->mm_offset);
        progress.clear();
    }
}
}  // namespace

int QRL_dump_registers(const char* file_name, const QRL_CFG* cfg, i32 x, i32 y, u32 foreground, u32 background,
                       int transparent, const FONT_DESC* font) {
    std::FILE* f = plat_open_regular_file(file_name, "w+");
    if (f == nullptr) return 0;
    const DumpFamily family = dump_family();
    std::fprintf(f, "%s\n", family.title);
    std::fprintf(f, "------------------------------------------\n");
    const Progress progress{cfg, x, y, foreground, background, transparent, font};
    for (const REG_NAME* r = current; r->name; ++r) {
        if (skipped_in_dump(r->mm_offset)) continue;
        // The name goes on screen before the register is read, so a read that hangs leaves its
        // register's name visible.
        progress.show(r->name);
        // This test comes first so that a write-only register is listed without being read. Of the
        // others, a row with an I/O offset is read through the I/O window, and the aperture serves
        // just the rows without one.
        if (r->flags == REG_WRITE_ONLY || r->mm_offset == DUMP_UNREADABLE)
            std::fprintf(f, "%-32s: WRITE ONLY\n", r->name);
        else if (r->io_offset == REG_NONE)
            std::fprintf(f, "%-32s: %08lX [MM Read]\n", r->name, static_cast<unsigned long>(QRL_regr32(r->mm_offset)));
        else
            std::fprintf(f, "%-32s: %08lX [IO Read]\n", r->name, static_cast<unsigned long>(QRL_ior32(r->io_offset)));
        progress.clear();
    }
    dump_indirect(f, PLL_NAMES[family.family], "%-32s: %08lX [CLK IND = %02X]\n", QRL_pllr32, progress);
    dump_indirect(f, MC_NAMES[family.family], "%-32s: %08lX [MC IND = %02X]\n", QRL_mcr32, progress);
    // A file that fails a write or its close is one that could not be made.
    const bool written = std::ferror(f) == 0;
    // The error flag is taken before the close because the stream is gone afterwards. fclose
    // stands first in the condition so that the file is closed even when a write has failed.
    return std::fclose(f) == 0 && written ? 1 : 0;
}
