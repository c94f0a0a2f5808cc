// The debugger's register and bus commands: memory-mapped registers by byte
// offset or dword index, I/O registers on absolute ports or in the I/O
// window, their read-modify-write forms, PLL registers, register names and
// the dump file, the aperture bases, the SI TMDS transmitter on the GPIO
// I2C bus, and the engine waits.
#include "debugger/dbw_commands_regs.h"

#include <string>
#include <vector>

#include "debugger/dbw_commands_misc.h"
#include "platform/platform.h"
#include "qrl/cfg.h"
#include "qrl/dbwparse.h"
#include "qrl/draw.h"
#include "qrl/fifo.h"
#include "qrl/regaccess.h"
#include "qrl/regnames.h"
#include "shell/strutil.h"
#include "videoin/i2c_bus.h"

namespace {
using ulong = unsigned long;

// Indexed by a table entry's flags, 0 to 2; regname_line prints no kind for a larger value.
constexpr const char* ACCESS_KINDS[] = {"RW", "W", "R"};  // by the register-name flags
constexpr u32 FIFO_ENTRIES_MAX = 0x40;

// Token 0 is the command itself and the arguments start at 1. token_count includes the command, so
// a command with one argument checks for 2.
const DBW_TOKENS& regs_tokens() { return dbw_module.tokens; }
bool valid(int token) { return regs_tokens().valid[token] != 0; }
u32 value(int token) { return regs_tokens().value[token]; }
void regs_syntax(DbwCall& c) { c.print_syntax = 1; }
void not_supported(DbwCall& c) { dbw_result(c, "%s", DBW_NOT_SUPPORTED); }

// A register argument on one side: its offset there (REG_NONE when it has
// none) and whether it was given as a number.  An argument that does not
// parse asks for the syntax line.
struct RegArg {
    u16 offset = REG_NONE;
    bool numeric = false;
};
// The parser fills both offsets from one text and `io` picks the one kept. On false the syntax
// line has already been asked for, so a caller just returns.
bool register_argument(DbwCall& c, int token, bool io, RegArg& r) {
    u16 mm = REG_NONE, io_offset = REG_NONE;
    i16 not_found = 0;
    if (QRL_parse_register(&mm, &io_offset, regs_tokens().text[token], c.cfg, &not_found, io ? 1 : 0) != 0) {
        regs_syntax(c);
        return false;
    }
    r.offset = io ? io_offset : mm;
    r.numeric = not_found != 0;
    return true;
}

// One access width: its memory-mapped and I/O-window accessors, the port
// instructions, the digits it prints and its value mask.
struct Width {
    // The io_ pair takes an offset inside the I/O window, the port_ pair an absolute port; io_read
    // and io_write choose between them. Values travel as u32 at all widths, so one set of commands
    // serves all three.
    u32 (*mm_read)(u32 offset);
    void (*mm_write)(u32 offset, u32 value);
    u32 (*io_read)(u32 offset);
    void (*io_write)(u32 offset, u32 value);
    u32 (*port_read)(u16 port);
    void (*port_write)(u16 port, u32 value);
    // Goes to the `%0*lX` format as the field width, so a byte of 5 prints as 05 and a dword as
    // 00000005.
    int digits;
    u32 mask;
};
constexpr Width W32 = {
    [](u32 o) { return QRL_regr32(o); },   [](u32 o, u32 v) { QRL_regw32(o, v); },
    [](u32 o) { return QRL_ior32(o); },    [](u32 o, u32 v) { QRL_iow32(o, v); },
    [](u16 p) { return plat_inpd(p); },    [](u16 p, u32 v) { plat_outpd(p, v); },
    8,                                     0xFFFFFFFFu,
};
// The narrow accessors widen what they read and cut what they write, which gives them the same
// signatures as the 32-bit ones.
constexpr Width W16 = {
    [](u32 o) -> u32 { return QRL_regr16(o); }, [](u32 o, u32 v) { QRL_regw16(o, static_cast<u16>(v)); },
    [](u32 o) -> u32 { return QRL_ior16(o); },  [](u32 o, u32 v) { QRL_iow16(o, static_cast<u16>(v)); },
    [](u16 p) -> u32 { return plat_inpw(p); },  [](u16 p, u32 v) { plat_outpw(p, static_cast<u16>(v)); },
    4,                                          0xFFFFu,
};
constexpr Width W8 = {
    [](u32 o) -> u32 { return QRL_regr8(o); }, [](u32 o, u32 v) { QRL_regw8(o, static_cast<u8>(v)); },
    [](u32 o) -> u32 { return QRL_ior8(o); },  [](u32 o, u32 v) { QRL_iow8(o, static_cast<u8>(v)); },
    [](u16 p) -> u32 { return plat_inp(p); },  [](u16 p, u32 v) { plat_outp(p, static_cast<u8>(v)); },
    2,                                         0xFFu,
};

// A memory-mapped register: its byte offset, and the first field printed
// (the offset, or the dword index for the dword commands, whose numeric
// argument is an index).  False when the command ends here.
struct MmTarget {
    u32 offset = 0;
    u32 field = 0;
};
// Index 0x10 becomes offset 0x40 with field 0x10; a name whose offset is 0x40 also gets field 0x10
// in the dword form and field 0x40 in the byte form.
bool mm_target(DbwCall& c, bool dword_index, MmTarget& t) {
    RegArg r;
    if (!register_argument(c, 1, false, r)) return false;
    // A numeric index is scaled before the REG_NONE test, so in the dword form only a name can end
    // as not supported. The widening comes before the multiplication: index 0xFFFF gives 0x3FFFC
    // instead of wrapping at 16 bits.
    if (dword_index && r.numeric) {
        t.offset = static_cast<u32>(r.offset) * 4;
    } else if (r.offset == REG_NONE) {
        not_supported(c);
        return false;
    } else {
        t.offset = r.offset;
    }
    t.field = dword_index ? t.offset / 4 : t.offset;
    return true;
}

// The address after the @ is always the aperture base plus the byte offset, even when the first
// field is a dword index.
void mm_result(DbwCall& c, const char* kind, const MmTarget& t, const Width& w, u32 v) {
    dbw_result(c, "MM %s [%04X @ %08lX] = %0*lX", kind, t.field, static_cast<ulong>(c.cfg->reg_aper_base + t.offset),
               w.digits, static_cast<ulong>(v & w.mask));
}

void mm_read(DbwCall& c, const Width& w, bool dword_index) {
    if (c.token_count != 2) return regs_syntax(c);
    MmTarget t;
    if (!mm_target(c, dword_index, t)) return;
    mm_result(c, "Read", t, w, w.mm_read(t.offset));
}

void mm_write(DbwCall& c, const Width& w, bool dword_index) {
    // The data token is checked before the register is looked up, so a malformed line ends without
    // any register access.
    if (c.token_count != 3 || !valid(2)) return regs_syntax(c);
    MmTarget t;
    if (!mm_target(c, dword_index, t)) return;
    // Data wider than the register loses its upper bits: 0x12345678 in the byte form writes and
    // reports 78. The report repeats the data sent; the register is not read back.
    const u32 data = value(2) & w.mask;
    w.mm_write(t.offset, data);
    mm_result(c, "Write", t, w, data);
}

// The masks of a read-modify-write line (0 to 2 after the register); false
// asks for the syntax line.
bool masks(const DbwCall& c, u32& and_mask, u32& or_mask) {
    // The count includes the command and the register, so 2 to 4 tokens mean 0 to 2 masks. Both
    // mask texts are passed on in every case; the count tells the parser how many were given.
    if (c.token_count < 2 || c.token_count > 4) return false;
    return dbw_parse_masks(static_cast<u16>(c.token_count - 2), regs_tokens().text[2], regs_tokens().text[3], &and_mask,
                           &or_mask) == 1;
}

void mm_rmw(DbwCall& c, const Width& w, bool dword_index) {
    // These starting masks change nothing, since (v & 0xFFFFFFFF) | 0 is v.
    u32 and_mask = 0xFFFFFFFFu, or_mask = 0;
    if (!masks(c, and_mask, or_mask)) return regs_syntax(c);
    MmTarget t;
    if (!mm_target(c, dword_index, t)) return;
    // The AND comes first, so a bit cleared by the AND mask and set in the OR mask ends up set. A
    // byte of A5 with AND F0 and OR 03 becomes A0, then A3. The register is read once and written
    // once, even when the value stays the same.
    const u32 updated = ((w.mm_read(t.offset) & and_mask) | or_mask) & w.mask;
    w.mm_write(t.offset, updated);
    mm_result(c, "Write", t, w, updated);
}

// An I/O register: a number is an absolute port; a name is an offset in the
// I/O window, printed as the I/O base plus the offset.
struct IoTarget {
    // Decides which accessors io_read and io_write use. For a name the access goes by `offset`,
    // and `port` serves only the printed line.
    bool absolute = false;
    u16 offset = 0;
    u16 port = 0;
};
bool io_target(DbwCall& c, IoTarget& t) {
    RegArg r;
    if (!register_argument(c, 1, true, r)) return false;
    // A number returns before the REG_NONE test, so the full 16-bit range is accepted as a port
    // and `offset` stays 0.
    if (r.numeric) {
        t.absolute = true;
        t.port = r.offset;
        return true;
    }
    if (r.offset == REG_NONE) {
        not_supported(c);
        return false;
    }
    t.offset = r.offset;
    // The sum is kept to 16 bits, the size of a port number: base 0xD000 and offset 0x58 print as
    // D058.
    t.port = static_cast<u16>(c.cfg->io_base + r.offset);
    return true;
}
// A read-modify-write passes the same target here and to io_write, so both halves reach the same
// register by the same route.
u32 io_read(const IoTarget& t, const Width& w) { return t.absolute ? w.port_read(t.port) : w.io_read(t.offset); }
void io_write(const IoTarget& t, const Width& w, u32 v) {
    if (t.absolute)
        w.port_write(t.port, v);
    else
        w.io_write(t.offset, v);
}
void io_result(DbwCall& c, const char* kind, const IoTarget& t, const Width& w, u32 v) {
    dbw_result(c, "IO %s [%04X] = %0*lX", kind, t.port, w.digits, static_cast<ulong>(v & w.mask));
}

void io_read_command(DbwCall& c, const Width& w) {
    if (c.token_count != 2) return regs_syntax(c);
    IoTarget t;
    if (!io_target(c, t)) return;
    io_result(c, "Read", t, w, io_read(t, w));
}

void io_write_command(DbwCall& c, const Width& w) {
    if (c.token_count != 3 || !valid(2)) return regs_syntax(c);
    IoTarget t;
    if (!io_target(c, t)) return;
    const u32 data = value(2) & w.mask;
    io_write(t, w, data);
    io_result(c, "Write", t, w, data);
}

void io_rmw(DbwCall& c, const Width& w) {
    u32 and_mask = 0xFFFFFFFFu, or_mask = 0;
    if (!masks(c, and_mask, or_mask)) return regs_syntax(c);
    IoTarget t;
    if (!io_target(c, t)) return;
    // Same order as in mm_rmw: AND, then OR, then the cut to the register's width.
    const u32 updated = ((io_read(t, w) & and_mask) | or_mask) & w.mask;
    io_write(t, w, updated);
    io_result(c, "Write", t, w, updated);
}

// The PLL register a memory-mapped argument names: the low byte of its
// offset.  False when the command ends here.
bool pll_target(DbwCall& c, u16& offset) {
    RegArg r;
    if (!register_argument(c, 1, false, r)) return false;
    if (r.offset == REG_NONE) {
        not_supported(c);
        return false;
    }
    // The offset is handed back whole. The commands cut it to the low byte for the access but
    // print it in full, so 0x0102 accesses index 02 and shows 0102.
    offset = r.offset;
    return true;
}

std::string regname_line(const REG_NAME& r) {
    char line[DBW_RESULT_SIZE];
    const char* kind = r.flags < std::size(ACCESS_KINDS) ? ACCESS_KINDS[r.flags] : "";
    // Fixed column widths keep the listing aligned, even when the kind is one letter or empty. A
    // line too long for the buffer is cut.
    std::snprintf(line, sizeof line, "%-28s %-2s %04X", r.name, kind, r.mm_offset);
    return line;
}

// The GPIO I2C bus's values as the transmitter commands take them.
u8 low_byte(int token) { return static_cast<u8>(value(token) & 0xFF); }
// Both ends of the range are included.
bool all_valid(int first, int last) {
    for (int i = first; i <= last; ++i)
        if (!valid(i)) return false;
    return true;
}
}  // namespace

// The last argument picks how a number is read: false as a byte offset, true as a dword index.
// Thus dbw_regr32 with 0x40 and dbw_mmr with 0x10 read the same register.
void dbw_regr32(DbwCall& c) { mm_read(c, W32, false); }
void dbw_regr16(DbwCall& c) { mm_read(c, W16, false); }
void dbw_regr8(DbwCall& c) { mm_read(c, W8, false); }
void dbw_regw32(DbwCall& c) { mm_write(c, W32, false); }
void dbw_regw16(DbwCall& c) { mm_write(c, W16, false); }
void dbw_regw8(DbwCall& c) { mm_write(c, W8, false); }
void dbw_mmr(DbwCall& c) { mm_read(c, W32, true); }
void dbw_mmw(DbwCall& c) { mm_write(c, W32, true); }
void dbw_rmw32(DbwCall& c) { mm_rmw(c, W32, false); }
void dbw_rmw16(DbwCall& c) { mm_rmw(c, W16, false); }
void dbw_rmw8(DbwCall& c) { mm_rmw(c, W8, false); }
// Unlike the three sized forms above, this one takes a dword index.
void dbw_rmw(DbwCall& c) { mm_rmw(c, W32, true); }

void dbw_ior32(DbwCall& c) { io_read_command(c, W32); }
void dbw_ior16(DbwCall& c) { io_read_command(c, W16); }
void dbw_ior8(DbwCall& c) { io_read_command(c, W8); }
void dbw_iow32(DbwCall& c) { io_write_command(c, W32); }
void dbw_iow16(DbwCall& c) { io_write_command(c, W16); }
void dbw_iow8(DbwCall& c) { io_write_command(c, W8); }
void dbw_iormw32(DbwCall& c) { io_rmw(c, W32); }
void dbw_iormw16(DbwCall& c) { io_rmw(c, W16); }
void dbw_iormw8(DbwCall& c) { io_rmw(c, W8); }

void dbw_pllr(DbwCall& c) {
    if (c.token_count != 2) return regs_syntax(c);
    u16 offset = 0;
    if (!pll_target(c, offset)) return;
    dbw_result(c, "PLL Read [CLKIND %04X] = %08lX", offset, static_cast<ulong>(QRL_pllr32(offset & 0xFFu)));
}

void dbw_pllw(DbwCall& c) {
    if (c.token_count != 3 || !valid(2)) return regs_syntax(c);
    u16 offset = 0;
    if (!pll_target(c, offset)) return;
    // Only the index is masked; the data goes out with all 32 bits.
    QRL_pllw32(offset & 0xFFu, value(2));
    dbw_result(c, "PLL Write [CLKIND %04X] = %08lX", offset, static_cast<ulong>(value(2)));
}

// One argument looks up a single name. Any other count, including more than one argument, lists
// the whole table. The table ends at the entry with a null name.
void dbw_regnames(DbwCall& c) {
    const REG_NAME* table = QRL_current_regnames();
    if (c.token_count == 2) {
        // Letter case is ignored and the first matching entry is the one shown.
        for (const REG_NAME* r = table; r->name != nullptr; ++r)
            if (str_compare_nocase(r->name, regs_tokens().text[1]) == 0)
                return dbw_result(c, "%s", regname_line(*r).c_str());
        return dbw_result(c, "Register not recognized.");
    }
    std::vector<std::string> lines;
    for (const REG_NAME* r = table; r->name != nullptr; ++r) lines.push_back(regname_line(*r));
    dbw_page_listing(c, lines);
}

void dbw_dumpregs(DbwCall& c) {
    if (c.token_count != 2) return regs_syntax(c);
    // Each register's name shows on the first text row while it is read.
    if (QRL_dump_registers(regs_tokens().text[1], c.cfg, c.text_x + dbw_state.view_x, c.text_y + dbw_state.view_y,
                           c.foreground, c.background, 0, c.font) != 1)
        return dbw_result(c, "%s", DBW_CANT_OPEN);
    // On success there is no result text, only a blank line; the wait commands below end the same
    // way.
    c.blank_lines = 1;
}

void dbw_regbase(DbwCall& c) { dbw_result(c, "%08lX", static_cast<ulong>(c.cfg->reg_aper_base)); }
void dbw_membase(DbwCall& c) { dbw_result(c, "%08lX", static_cast<ulong>(c.cfg->mem_aper_base)); }
void dbw_iobase(DbwCall& c) { dbw_result(c, "%04X", c.cfg->io_base); }

void dbw_siconfig(DbwCall& c) {
    // The count check adds one for the command token, and value i comes from token i + 1 for the
    // same reason.
    constexpr int VALUES = 9;
    if (c.token_count != VALUES + 1 || !all_valid(1, VALUES)) return regs_syntax(c);
    i16 v[VALUES];
    for (int i = 0; i < VALUES; ++i) v[i] = static_cast<i16>(value(i + 1) & 0xFFFF);
    gpio_i2c_config(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
    // The casts back to u16 stop sign extension in the printout: 0xFFFF is held as -1 and would
    // otherwise print as FFFFFFFF.
    dbw_result(c, "SI CONFIG : %X %X %X %X %X %X %X %X %X", static_cast<u16>(v[0]), static_cast<u16>(v[1]),
               static_cast<u16>(v[2]), static_cast<u16>(v[3]), static_cast<u16>(v[4]), static_cast<u16>(v[5]),
               static_cast<u16>(v[6]), static_cast<u16>(v[7]), static_cast<u16>(v[8]));
}

void dbw_sir(DbwCall& c) {
    if (c.token_count != 3 || !all_valid(1, 2)) return regs_syntax(c);
    // The bus is put in its idle state before the transfer starts, here and in dbw_siw.
    gpio_i2c_idle();
    const u8 read = gpio_i2c_read_reg(low_byte(1), low_byte(2));
    // The first argument is printed after the @ and the second before it, the reverse of the order
    // in which they are typed and passed to the bus.
    dbw_result(c, "SI TMDS Reg Read [%02X @ %02X] = %02X", low_byte(2), low_byte(1), read);
}

void dbw_siw(DbwCall& c) {
    if (c.token_count != 4 || !all_valid(1, 3)) return regs_syntax(c);
    gpio_i2c_idle();
    // The result is composed before the transfer and repeats the arguments, so it does not show
    // whether the write took effect.
    dbw_result(c, "SI TMDS Reg Write [%02X @ %02X] with %02X", low_byte(2), low_byte(1), low_byte(3));
    gpio_i2c_write_reg(low_byte(1), low_byte(2), low_byte(3));
}

void dbw_waitidle(DbwCall& c) {
    if (QRL_wait_idle_ticks() == 1) return dbw_result(c, "FIFO timeout");
    c.blank_lines = 1;
}

void dbw_waitfifo(DbwCall& c) {
    // Validity is tested before the value is used. Counts from 1 to 0x40 (64) are accepted; 0 and
    // anything larger ask for the syntax line.
    if (c.token_count != 2 || !valid(1) || value(1) < 1 || value(1) > FIFO_ENTRIES_MAX) return regs_syntax(c);
    if (QRL_wait_fifo_entries(value(1)) == 1) return dbw_result(c, "FIFO timeout");
    c.blank_lines = 1;
}
