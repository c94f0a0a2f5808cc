// The debugger's help screen: each command's description in the order the
// screen lists them (a unit test holds them against the command table),
// the operational notes, and the screen's lines formed from them.
#include "debugger/dbw_help.h"

#include <cstdio>

#include "debugger/dbw_call.h"

// Forms the debugger's help screen as a list of text lines. The table is plain data closed by a
// null row; dbw_help_text walks it, has add_row turn each row into one or more lines, and puts a
// two-line heading before them and the notes after. Nothing here prints. The one piece of shared
// state is a flag in dbw_module that the last function sets; dbw_help_text does not look at it but
// takes the choice as its argument.
const DbwHelpRow dbw_help_rows[] = {
    {"ver", "debugger version"},
    {"cls", "clear window "},
    {"quit", "leave debugger"},
    {"help", "this screen"},
    {"mode", "current screen mode"},
    {"move", "move window"},
    {"mmr", "read  32 bit dword mm reg"},
    {"mmw", "write 32 bit dword mm reg"},
    {"rmw", "R-M-W 32 bit dword mm reg"},
    {"regr32", "read  32 bit byte  mm reg"},
    {"regr16", "read  16 bit byte  mm reg"},
    {"regr8", "read   8 bit byte  mm reg"},
    {"regw32", "write 32 bit byte  mm reg"},
    {"regw16", "write 16 bit byte  mm reg"},
    {"regw8", "write  8 bit byte  mm reg"},
    {"mmrd", "alias for REGR32"},
    {"mmrw", "alias for REGR16"},
    {"mmrb", "alias for REGR8"},
    {"mmwd", "alias for REGW32"},
    {"mmww", "alias for REGW16"},
    {"mmwb", "alias for REGW8"},
    {"rmw32", "R-M-W 32 bit byte  mm reg"},
    {"rmw16", "R-M-W 16 bit byte  mm reg"},
    {"rmw8", "R-M_W  8 bit byte  mm reg"},
    {"regbase", "register aperture base addr"},
    {"membase", "memory aperture base addr"},
    {"iobase", "I/O base address"},
    {"ior32", "read  32 bit byte  io reg"},
    {"ior16", "read  16 bit byte  io reg"},
    {"ior8", "read   8 bit byte  io reg"},
    {"iow32", "write 32 bit byte  io reg"},
    {"iow16", "write 16 bit byte  io reg"},
    {"iow8", "write  8 bit byte  io reg"},
    {"id", "alias for IOR32"},
    {"iw", "alias for IOR16"},
    {"i", "alias for IOR8"},
    {"od", "alias for IOW32"},
    {"ow", "alias for IOW16"},
    {"o", "alias for IOW8"},
    {"iormw32", "R-M-W 32 bit byte  io reg"},
    {"iormw16", "R-M-W 16 bit byte  io reg"},
    {"iormw8", "R-M_W  8 bit byte  io reg"},
    {"regnames", "list reg nmemonics"},
    {"xy2off", "convert (x,y) to offset"},
    {"off2xy", "convert offset to (x,y)"},
    {"dumpregs", "dump regs to file"},
    {"dv", "dump video memory"},
    {"dvl", "DV with a line read pitch"},
    {"fv", "fill video memory"},
    {"sv", "search video memory"},
    {"d", "dump physical memory"},
    {"f", "fill physical memory"},
    {"s", "search physical memory"},
    {"c", "copy physical memory"},
    {"cv", "copy video memory"},
    {"getoff", "use mouse to get offset\nlbutton = exit\nrbutton = scroll"},
    {"zoom", "18 x 18 pixel zoom window\nlbutton = exit\nrbutton = grid toggle"},
    {"zoomw", "ZOOM with white grid"},
    {"movembase", "change mem base offset"},
    {"movebase", "change CRTC base line"},
    {"movebasex", "change CRTC base x position"},
    {"getmbase", "get mem base offset"},
    {"getbase", "get CRTC base line"},
    {"getbasex", "get CRTC base x position"},
    {"getmaxy", "maximum y line"},
    {"script", "execute script file"},
    {"logon", "turn on file logging"},
    {"logoff", "turn off file logging"},
    {"waitidle", "wait for engine idle"},
    {"waitfifo", "wait for FIFO entries"},
    {"pcilist", "list PCI devices present\n# bus device description "},
    {"pciset", "set PCI bn & dn"},
    {"pcifind", "set PCI bn & dn by device"},
    {"pcird", "read  PCI dword"},
    {"pciwd", "write PCI dword"},
    {"pcirw", "read  PCI word"},
    {"pciww", "write PCI word"},
    {"pcirb", "read  PCI byte"},
    {"pciwb", "write PCI byte"},
    {"pcirmwd", "R-M-W PCI dword"},
    {"pcirmww", "R-M-W PCI word"},
    {"pcirmwb", "R-M-W PCI byte"},
    {"rdmtrr", "read  P6 MTRR"},
    {"wrmtrr", "write P6 MTRR"},
    {"rmwmtrr", "R-M-W P6 MTRR"},
    {"pause", "wait for a key input"},
    {"delay", "delay for n ticks"},
    {"sechoon", "script echo on"},
    {"sechooff", "script echo off"},
    {"escape", "exit testapp and go to\nmonochrome monitor"},
    {"shell", "spawn out a DOS shell to\nmonochrome monitor"},
    {"pllr", "read  32 bit dword pll reg"},
    {"pllw", "write 32 bit dword pll reg"},
    {"siconfig", "Configure SI TMDS TX I2C\nsetting"},
    {"siw", "Write SI TMDS TX register"},
    {"sir", "Read SI TMDS TX register"},
    {nullptr, nullptr},
};

namespace {
// Copied to the screen as they stand, one entry per line, without passing through add_row. The
// first entry is blanks only and sets the notes apart from the last command row.
constexpr const char* NOTES[] = {
    "        ",
    "Operational notes:",
    "-----------------",
    "Data is assumed hexidecimal and is",
    "range limited.",
    "Numbers with 't' postfix are treated",
    "as decimal.",
    "<reg> inputs are byte offsets except",
    "where specified.",
    "<reg>+0,1,2, or 3 is valid.",
    "<reg>_0 or _1 to specify block.",
    "Vid mem range limit: 0-16Meg.",
    "ESC clears line or exits.",
    "UP/DOWN arrow keys are used for",
    "history recall.",
};
// The width is tied to the head format in add_row: 10 columns of name plus the two characters of
// "- " make 12. Change one and the other must follow, or continuation lines no longer stand under
// the description.
constexpr const char* CONTINUATION = "            ";  // 12 blanks: under the description

// Changes only a to z, whatever the locale, so digits pass through: "regr32" becomes "REGR32". It
// works on a copy, which leaves the table's lower-case names intact for the comparison in
// dbw_help_text.
std::string upper(const char* word) {
    std::string s(word);
    for (char& ch : s)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    return s;
}

// A row's lines: the name in 10 columns, "- " and the description's first
// line, then its continuation lines (or all on one line when joined).
void add_row(std::vector<std::string>& lines, const DbwHelpRow& row, bool joined) {
    // Room for a name of up to 13 characters, "- " and the terminator. A name over 10 characters
    // already pushes its description out of line with the continuation lines, and one over 13
    // loses part of the "- " because snprintf cuts it.
    char head[16];
    std::snprintf(head, sizeof head, "%-10s- ", upper(row.name).c_str());
    std::string line = head;
    // For "getoff" this yields three lines: "GETOFF    - use mouse to get offset", then "lbutton =
    // exit" and "rbutton = scroll", each after 12 blanks.
    for (const char* p = row.description; *p; ++p) {
        if (*p != '\n') {
            line += *p;
        } else if (joined) {
            // A blank takes the place of the break so that the words on either side stay apart:
            // "... TX I2C" and "setting" become "... TX I2C setting".
            line += ' ';
        } else {
            lines.push_back(line);
            line = CONTINUATION;
        }
    }
    // The last piece has no '\n' after it, so it is added here. An empty description therefore
    // still gives one line holding the name.
    lines.push_back(line);
}
}  // namespace

std::vector<std::string> dbw_help_text(bool one_line_siconfig) {
    std::vector<std::string> lines = {"Commands:", "--------"};
    // The loop stops at the null name, so the closing row must stay last. Joining applies to the
    // siconfig row alone; "getoff" and the other multi-line rows keep their breaks. Building a
    // std::string compares the characters, not the pointers.
    for (const DbwHelpRow* row = dbw_help_rows; row->name != nullptr; ++row)
        add_row(lines, *row, one_line_siconfig && std::string(row->name) == "siconfig");
    for (const char* note : NOTES) lines.emplace_back(note);
    return lines;
}

// Only records the choice; no lines are formed here, and a second call changes nothing.
void dbw_use_one_line_siconfig_help() { dbw_module.one_line_siconfig_help = true; }
