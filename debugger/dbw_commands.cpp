// The debugger's 97 commands: the command words with their syntax lines, in
// the order that gives each its command number, and the handlers of the
// commands built so far.  A command without a handler says that it is not
// available in this version instead of doing nothing.
#include <array>
#include <string_view>

#include "debugger/dbw_call.h"
#include "debugger/dbw_commands_memory.h"
#include "debugger/dbw_commands_misc.h"
#include "debugger/dbw_commands_regs.h"
#include "qrl/dbwsupport.h"
#include "shell/strutil.h"

// Turns a command word typed or read from a script into a command number and that number into the
// function that does the work. The row position is the number, and the same number indexes the
// syntax lines here and the handler array built below. During compilation, handlers() looks up
// each word of BUILT in the table and stores its function in the matching slot. At run time
// carry_out in dbw.cpp calls dbw_find_command on the first token, then dbw_command_handler on the
// result, and end_of_command prints the row's syntax line when a handler asked for it. Nothing
// here changes after compilation; a handler's working state lives in the DbwCall it receives.
constexpr DBW_COMMAND dbw_commands[] = {
    {"ver", ""},  // 0
    {"cls", ""},  // 1
    {"quit", ""},  // 2
    {"help", "Syntax: HELP <command>"},  // 3
    {"math", "Syntax: MATH <expression>"},  // 4
    {"mode", ""},  // 5
    {"move", "Syntax: MOVE <location>\n<location>=l,r,t,b,tl,tr,bl,br,c"},  // 6
    {"regr32", "Syntax: REGR32 <byte mm reg>"},  // 7
    {"regr16", "Syntax: REGR16 <byte mm reg>"},  // 8
    {"regr8", "Syntax: REGR8 <byte mm reg>"},  // 9
    {"regw32", "Syntax: REGW32 <byte mm reg> <data>"},  // 10
    {"regw16", "Syntax: REGW16 <byte mm reg> <data>"},  // 11
    {"regw8", "Syntax: REGW8 <byte mm reg> <data>"},  // 12
    {"mmrd", "Syntax: MMRD <byte mm reg>"},  // 13
    {"mmrw", "Syntax: MMRW <byte mm reg>"},  // 14
    {"mmrb", "Syntax: MMRB <byte mm reg>"},  // 15
    {"mmwd", "Syntax: MMWD <byte mm reg> <data>"},  // 16
    {"mmww", "Syntax: MMWW <byte mm reg> <data>"},  // 17
    {"mmwb", "Syntax: MMWB <byte mm reg> <data>"},  // 18
    {"ior32", "Syntax: IOR32 <byte io reg>"},  // 19
    {"ior16", "Syntax: IOR16 <byte io reg>"},  // 20
    {"ior8", "Syntax: IOR8 <byte io reg>"},  // 21
    {"iow32", "Syntax: IOW32 <byte io reg>"},  // 22
    {"iow16", "Syntax: IOW16 <byte io reg>"},  // 23
    {"iow8", "Syntax: IOW8 <byte io reg>"},  // 24
    {"id", "Syntax: ID <byte io reg>"},  // 25
    {"iw", "Syntax: IW <byte io reg>"},  // 26
    {"i", "Syntax: I <byte io reg>"},  // 27
    {"od", "Syntax: OD <byte io reg>"},  // 28
    {"ow", "Syntax: OW <byte io reg>"},  // 29
    {"o", "Syntax: O <byte io reg>"},  // 30
    {"regnames", "Syntax: REGNAMES <regname>"},  // 31
    {"xy2off", "Syntax: XY2OFF <x> <y>"},  // 32
    {"dumpregs", "Syntax: DUMPREGS <filename>"},  // 33
    {"dv", "Syntax: DV <offset>"},  // 34
    {"fv", "Syntax: FV <offset> <grp len> <bytes..>"},  // 35
    {"sv", "Syntax: SV <offset> <length> <bytes..>"},  // 36
    {"getoff", ""},  // 37
    {"mmr", "Syntax: MMR <dword mm reg>"},  // 38
    {"mmw", "Syntax: MMW <dword mm reg> <data>"},  // 39
    {"iobase", ""},  // 40
    {"regbase", ""},  // 41
    {"membase", ""},  // 42
    {"d", "Syntax: D <address>"},  // 43
    {"f", "Syntax: F <address> <grp len> <bytes..>"},  // 44
    {"s", "Syntax: S <address> <length> <bytes..>"},  // 45
    {"off2xy", "Syntax: OFF2XY <offset>"},  // 46
    {"zoom", ""},  // 47
    {"zoomw", ""},  // 48
    {"dvl", "Syntax: DVL <offset>"},  // 49
    {"movembase", "Syntax: MOVEMBASE <offset % 8>"},  // 50
    {"movebase", "Syntax: MOVEBASE <line>"},  // 51
    {"movebasex", "Syntax: MOVEBASEX <x position % 8>"},  // 52
    {"getmbase", ""},  // 53
    {"getbase", ""},  // 54
    {"getbasex", ""},  // 55
    {"getmaxy", ""},  // 56
    {"rmw32", "Syntax: RMW32 <byte mm reg>\n              &<andmask>\n              |<ormask> or #<ormask>"},  // 57
    {"rmw16", "Syntax: RMW16 <byte mm reg>\n              &<andmask>\n              |<ormask> or #<ormask>"},  // 58
    {"rmw8", "Syntax: RMW8 <byte mm reg>\n             &<andmask>\n             |<ormask> or #<ormask>"},  // 59
    {"rmw", "Syntax: RMW <dword mm reg>\n            &<andmask>\n            |<ormask> or #<ormask>"},  // 60
    {"iormw32", "Syntax: IORMW32 <byte io reg>\n                &<andmask>\n                |<ormask> or #<ormask>"},  // 61
    {"iormw16", "Syntax: IORMW16 <byte io reg>\n                &<andmask>\n                |<ormask> or #<ormask>"},  // 62
    {"iormw8", "Syntax: IORMW8 <byte io reg>\n               &<andmask>\n               |<ormask> or #<ormask>"},  // 63
    {"script", "Syntax: SCRIPT <filename>"},  // 64
    {"logon", "Syntax: LOGON <filename>"},  // 65
    {"logoff", ""},  // 66
    {"c", "Syntax: C <srcaddr> <dstaddr> <nbytes>"},  // 67
    {"cv", "Syntax: CV <srcoff> <dstoff> <nbytes>"},  // 68
    {"waitidle", ""},  // 69
    {"waitfifo", "Syntax: WAITFIFO <entries>\n<entries>=1 to 40 (64 decimal)"},  // 70
    {"pciset", "Syntax: PCISET <bn> <dn>"},  // 71
    {"pcifind", "Syntax: PCIFIND <vendor> <device> <num>"},  // 72
    {"pcird", "Syntax: PCIRD <index>"},  // 73
    {"pciwd", "Syntax: PCIWD <index> <dword value>"},  // 74
    {"pcirw", "Syntax: PCIRW <index>"},  // 75
    {"pciww", "Syntax: PCIWW <index> <word value>"},  // 76
    {"pcirb", "Syntax: PCIRB <index>"},  // 77
    {"pciwb", "Syntax: PCIWB <index> <byte value>"},  // 78
    {"pcirmwd", "Syntax: PCIRMWD <index>\n                &<andmask>\n                |<ormask> or #<ormask>"},  // 79
    {"pcirmww", "Syntax: PCIRMWW <index>\n                &<andmask>\n                |<ormask> or #<ormask>"},  // 80
    {"pcirmwb", "Syntax: PCIRMWB <index>\n                &<andmask>\n                |<ormask> or #<ormask>"},  // 81
    {"rdmtrr", "Syntax: RDMTRR <index>"},  // 82
    {"wrmtrr", "Syntax: WDMTRR <index> <qword value>"},  // 83
    {"rmwmtrr", "Syntax: RMWMTRR <index>\n                &<qword andmask>\n                |<qword ormask> or #<qword ormask>"},  // 84
    {"pause", ""},  // 85
    {"delay", "Syntax: DELAY <ticks>\n        1 tick = 55msec"},  // 86
    {"sechoon", ""},  // 87
    {"sechooff", ""},  // 88
    {"escape", ""},  // 89
    {"shell", ""},  // 90
    {"pllr", "Syntax: PLLR <clk index reg>"},  // 91
    {"pllw", "Syntax: PLLW <clk index reg> <data>"},  // 92
    {"pcilist", ""},  // 93
    {"siconfig", "Syntax: SI CONFIG en_reg a_reg y_reg \n                  scl_en scl_a scl_y \n                  sda_en sda_a sda_y \n"},  // 94
    {"siw", "Syntax: SIW <Slave Address> <Address>\n            <Data Byte>\n"},  // 95
    {"sir", "Syntax: SIR <Slave Address> <Address>\n"},  // 96
    {nullptr, nullptr},
};
// The extra one is the closing null row. A row added or dropped without changing DBW_COMMAND_COUNT
// stops the build here, before the loops and arrays sized by that constant can disagree with the
// table. The lookups below stop at the count, so they never compare a word with the null name.
static_assert(std::size(dbw_commands) == DBW_COMMAND_COUNT + 1);

namespace {
// Gives a table word its number during compilation, so that the checks and BUILT can refer to
// commands by word. The comparison is exact, including letter case, unlike dbw_find_command:
// "regr32" gives 7, "REGR32" gives -1.
constexpr i16 number_of(std::string_view name) {
    for (int i = 0; i < DBW_COMMAND_COUNT; ++i)
        if (name == dbw_commands[i].name) return static_cast<i16>(i);
    // The caller has to deal with -1: handlers() tests for it before using the number as an index.
    return -1;
}
// The library's PCI and MTRR services know these commands by number.
static_assert(number_of("pciset") == dbw_number::PCISET && number_of("pcifind") == dbw_number::PCIFIND &&
              number_of("pcird") == dbw_number::PCIRD && number_of("pciwd") == dbw_number::PCIWD &&
              number_of("pcirw") == dbw_number::PCIRW && number_of("pciww") == dbw_number::PCIWW &&
              number_of("pcirb") == dbw_number::PCIRB && number_of("pciwb") == dbw_number::PCIWB &&
              number_of("pcirmwd") == dbw_number::PCIRMWD && number_of("pcirmww") == dbw_number::PCIRMWW &&
              number_of("pcirmwb") == dbw_number::PCIRMWB);
// These numbers come from row positions, so a row inserted or removed earlier in the table shifts
// them and fails the build. New commands therefore belong after the last one, before the null row.
// The row of pcilist must stay in place too: carry_out recognises it by its own constant 93, which
// is only checked there to be within the table.
static_assert(number_of("rdmtrr") == dbw_number::RDMTRR && number_of("wrmtrr") == dbw_number::WRMTRR &&
              number_of("rmwmtrr") == dbw_number::RMWMTRR);

// The PCI and MTRR commands of the library, given the call's command state.
void pci_command(DbwCall& c) {
    // One function serves all eleven PCI words; c.command tells the library which one was entered.
    // The flags and line count are passed by address because end_of_command reads them afterwards
    // to decide what to print. carry_out has cleared them and the result text and filled the
    // tokens before this call.
    dbw_pci_command(c.command, &c.blank_lines, &c.print_result, c.result, &c.print_syntax, c.token_count,
                    &dbw_module.tokens);
}
void mtrr_command(DbwCall& c) {
    // Same arrangement as pci_command, for the numbers 82 to 84.
    dbw_mtrr_command(c.command, &c.blank_lines, &c.print_result, c.result, &c.print_syntax, c.token_count,
                     &dbw_module.tokens);
}

// quit: the call ends after this command.
void quit(DbwCall& c) { c.quit = true; }

// The commands built, by command word.
struct Built {
    // Must be spelled exactly as in dbw_commands, in lower case; any other spelling stops the
    // build in handlers().
    const char* name;
    // Several words may share one function, as mmrd and regr32 do with dbw_regr32.
    DbwHandler handler;
};
// The order of the entries is free, since each is placed by its word. The only table word without
// an entry is pcilist: carry_out passes it to the program's extension handler and does not look up
// a function for it.
constexpr Built BUILT[] = {
    {"quit", quit},
    {"pciset", pci_command},  {"pcifind", pci_command}, {"pcird", pci_command},    {"pciwd", pci_command},
    {"pcirw", pci_command},   {"pciww", pci_command},   {"pcirb", pci_command},    {"pciwb", pci_command},
    {"pcirmwd", pci_command}, {"pcirmww", pci_command}, {"pcirmwb", pci_command},  {"rdmtrr", mtrr_command},
    {"wrmtrr", mtrr_command}, {"rmwmtrr", mtrr_command},
    // Registers, buses and housekeeping.
    {"ver", dbw_ver},           {"cls", dbw_cls},           {"help", dbw_help},         {"math", dbw_math},
    {"mode", dbw_mode},         {"regr32", dbw_regr32},     {"regr16", dbw_regr16},     {"regr8", dbw_regr8},
    {"regw32", dbw_regw32},     {"regw16", dbw_regw16},     {"regw8", dbw_regw8},       {"mmrd", dbw_regr32},
    {"mmrw", dbw_regr16},       {"mmrb", dbw_regr8},        {"mmwd", dbw_regw32},       {"mmww", dbw_regw16},
    {"mmwb", dbw_regw8},        {"ior32", dbw_ior32},       {"ior16", dbw_ior16},       {"ior8", dbw_ior8},
    {"iow32", dbw_iow32},       {"iow16", dbw_iow16},       {"iow8", dbw_iow8},         {"id", dbw_ior32},
    {"iw", dbw_ior16},          {"i", dbw_ior8},            {"od", dbw_iow32},          {"ow", dbw_iow16},
    {"o", dbw_iow8},            {"regnames", dbw_regnames}, {"dumpregs", dbw_dumpregs}, {"mmr", dbw_mmr},
    {"mmw", dbw_mmw},           {"iobase", dbw_iobase},     {"regbase", dbw_regbase},   {"membase", dbw_membase},
    {"rmw32", dbw_rmw32},       {"rmw16", dbw_rmw16},       {"rmw8", dbw_rmw8},         {"rmw", dbw_rmw},
    {"iormw32", dbw_iormw32},   {"iormw16", dbw_iormw16},   {"iormw8", dbw_iormw8},     {"script", dbw_script},
    {"logon", dbw_logon},       {"logoff", dbw_logoff},     {"waitidle", dbw_waitidle}, {"waitfifo", dbw_waitfifo},
    {"pause", dbw_pause},       {"delay", dbw_delay},       {"sechoon", dbw_sechoon},   {"sechooff", dbw_sechooff},
    {"escape", dbw_escape},     {"shell", dbw_shell},       {"pllr", dbw_pllr},         {"pllw", dbw_pllw},
    {"siconfig", dbw_siconfig}, {"siw", dbw_siw},           {"sir", dbw_sir},
    // Memory, display and pointer commands.
    {"d", dbw_dump_physical},        {"dv", dbw_dump_video},       {"dvl", dbw_dump_video_lines},
    {"f", dbw_fill_physical},        {"fv", dbw_fill_video},       {"s", dbw_search_physical},
    {"sv", dbw_search_video},        {"c", dbw_copy_physical},     {"cv", dbw_copy_video},
    {"xy2off", dbw_xy_to_offset},    {"off2xy", dbw_offset_to_xy}, {"move", dbw_move_window},
    {"movebase", dbw_pan_line},      {"movebasex", dbw_pan_x},     {"movembase", dbw_pan_surface},
    {"getmbase", dbw_get_surface},   {"getbase", dbw_get_line},    {"getbasex", dbw_get_x},
    {"getmaxy", dbw_get_maxy},       {"getoff", dbw_get_offset},   {"zoom", dbw_zoom},
    {"zoomw", dbw_zoom_white},
};

// Rearranges BUILT into an array indexed by command number. For example, "mmrd" is row 13 of the
// table, so dbw_regr32 goes into slot 13, while the entry for "regr32" puts the same function into
// slot 7.
constexpr std::array<DbwHandler, DBW_COMMAND_COUNT> handlers() {
    // The empty braces set every slot to null, which marks a command as not built and also lets
    // the loop notice a second entry for the same word.
    std::array<DbwHandler, DBW_COMMAND_COUNT> h{};
    for (const Built& b : BUILT) {
        const i16 n = number_of(b.name);
        // Reaching a throw while a constant is being computed is a compile error, so a misspelt or
        // repeated word never gets into a running program. The test for a negative number has to
        // come first, because h[n] would otherwise be read at index -1.
        if (n < 0 || h[n] != nullptr) throw "a built command that is not in the table, or twice";
        h[n] = b.handler;
    }
    return h;
}
// Being constexpr, this forces handlers() to run in the compiler. That makes its throw a build
// check, and the array is ready before any start-up code runs.
constexpr std::array<DbwHandler, DBW_COMMAND_COUNT> HANDLERS = handlers();

// ASCII letters compared without regard to case.
bool same_word(const char* a, const char* b) { return str_compare_nocase(a, b) == 0; }
}  // namespace

// Null has two meanings here: the number is outside the table, or the command has no function.
// carry_out answers a null with DBW_NOT_AVAILABLE, so a caller must test the pointer before
// calling it.
DbwHandler dbw_command_handler(i16 command) {
    // Covers the -1 of dbw_find_command as well, and must precede the cast below, which would turn
    // a negative number into a huge index.
    if (command < 0 || command >= DBW_COMMAND_COUNT) return nullptr;
    return HANDLERS[static_cast<size_t>(command)];
}

// Compares the whole word with each row in turn, so abbreviations are not accepted: "Regr32" gives
// 7, but "regr" gives -1. carry_out passes the first token, and only after checking that the line
// has one.
i16 dbw_find_command(const char* word) {
    for (i16 i = 0; i < DBW_COMMAND_COUNT; ++i)
        if (same_word(word, dbw_commands[i].name)) return i;
    // Not yet an error: carry_out first offers the word to the extension handler, which may set
    // another command number. The unknown-command message appears only if the number is still -1
    // after that.
    return -1;
}
