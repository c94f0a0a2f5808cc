// zellb's option record: its defaults, the option callback and the help
// table.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "shell/parser.h"
#include "shell/strutil.h"
#include "inc/zel_product.h"
#include "zellb/zellb.h"

namespace {
// The cast is unchecked, so the context must carry a ZellbOptions; PROGRAM in zellb_main.cpp meets
// this by registering &state.options.
ZellbOptions& options_of(SHELL_CL* c) { return *static_cast<ZellbOptions*>(get_program_options(c)); }

// Compares only as many characters as name has, ignoring case, so whatever follows the word is
// accepted: "OverlayX" matches "overlay". Callers that take a value read it from just past the
// word.
bool has_prefix(const char* text, const char* name) {
    return str_compare_nocase_n(text, name, static_cast<int>(std::strlen(name))) == 0;
}

constexpr u32 CLOCK_27 = 27000000;
constexpr u32 CLOCK_29 = 29000000;
constexpr u32 CAPTURE_MEMORY_BYTES = 0x2000000;
// Leaves room for the terminator in scan_hex_half's 80-byte buffer. take_bndn checks the whole
// text against it, so neither half can exceed it.
constexpr size_t BNDN_TEXT_MAX = 79;

// A whole hexadecimal number of at most four digits' worth, as "%hX" reads.
bool scan_hex_half(const char* text, size_t length, u8* out) {
    if (length == 0) return false;
    // Checking every character first rejects what sscanf would let through: leading blanks, a
    // sign, a "0x" prefix or trailing text. The cast is needed because isxdigit is undefined for
    // negative char values.
    for (size_t i = 0; i < length; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    unsigned short v = 0;
    // The zero fill terminates the copied digits, since the first half is followed in the option
    // text by a comma and not by a terminator. The caller must keep length at or below
    // BNDN_TEXT_MAX.
    char half[BNDN_TEXT_MAX + 1] = {};
    std::memcpy(half, text, length);
    // The value is read as an unsigned short but only its low byte is stored, so "1A2" gives 0xA2.
    if (std::sscanf(half, "%hX", &v) != 1) return false;
    *out = static_cast<u8>(v);
    return true;
}

// -orvbndn<bn>,<dn>: a missing text or comma is reported; a text too long,
// or a half that is empty or not hexadecimal, leaves the option unhandled
// as well.
bool take_bndn(ZellbOptions& o, const char* value) {
    if (*value == '\0') {
        shell_log_printf(cl.var.log, LOG_BOTH, "Error: Force ORV BN & DN are missing.\n");
        return false;
    }
    // Splits at the first comma. A second one would land in the DN half and fail its digit check.
    const char* comma = std::strchr(value, ',');
    if (comma == nullptr) {
        shell_log_printf(cl.var.log, LOG_BOTH, "Error: Force ORV DN is missing.\n");
        return false;
    }
    // Must come before the halves are scanned, because scan_hex_half copies without a bound of its
    // own.
    if (std::strlen(value) > BNDN_TEXT_MAX) return false;
    // Both halves go to locals first, so a bad DN leaves the record as it was, including a pair
    // accepted earlier. For "1f,3" the record ends with bn 31, dn 3 and bndn_forced 1.
    u8 bn = 0, dn = 0;
    if (!scan_hex_half(value, static_cast<size_t>(comma - value), &bn) ||
        !scan_hex_half(comma + 1, std::strlen(comma + 1), &dn))
        return false;
    o.bn = bn;
    o.dn = dn;
    o.bndn_forced = 1;
    return true;
}

// The first group: the first word that matches wins, the longer first.
bool first_group(ZellbOptions& o, const char* a) {
    // Tested before "overlay", which is a prefix of it and would otherwise claim the option. The
    // comma expression stores the flag and then yields true as the return value.
    if (has_prefix(a, "overlayerror")) return o.overlayerror = 1, true;
    if (has_prefix(a, "overlay")) return o.overlay = 1, true;
    if (has_prefix(a, "forcepal")) return o.tv_standard = 1, true;
    if (has_prefix(a, "forcentsc")) return o.tv_standard = 0, true;
    return false;
}
}  // namespace

void zellb_option_defaults(SHELL_CL* c) {
    ZellbOptions& o = options_of(c);
    // Clears every flag and the forced BN and DN, so only the fields with a non-zero default need
    // setting below.
    o = ZellbOptions{};
    // Being neither 0 nor 1, this value makes choose_tv_standard keep the video BIOS's answer.
    o.tv_standard = ZELLB_STANDARD_FROM_BIOS;
    o.capture_device = zel_product::CAPTURE_BOARD_DEVICE;
    o.reference_clock = CLOCK_27;
    o.capture_memsize = CAPTURE_MEMORY_BYTES;
}

void zellb_parse_option_text(SHELL_CL* c, const char* option, i16* handled) {
    *handled = 0;
    // Text without a leading '-' or '/', the empty string included, returns with handled still 0
    // and the record untouched.
    if (option == nullptr || (option[0] != '-' && option[0] != '/')) return;
    ZellbOptions& o = options_of(c);
    const char* a = option + 1;
    bool taken = first_group(o, a);
    // The second group: each word on its own.
    if (has_prefix(a, "orvbndn")) taken = take_bndn(o, a + 7);
    if (has_prefix(a, "orvid")) {
        unsigned v = 0;
        // The value starts after the five letters of "orvid" and is read as hexadecimal, then cut
        // to 16 bits. If no number can be read, the previous device id stays, yet the option still
        // counts as handled.
        if (std::sscanf(a + 5, "%x", &v) == 1) o.capture_device = static_cast<u16>(v);
        taken = true;
    }
    // Although 27 MHz is the default, the word is stored explicitly so that it can undo an earlier
    // orvfreq29; the last one given wins.
    if (has_prefix(a, "orvfreq27")) o.reference_clock = CLOCK_27, taken = true;
    if (has_prefix(a, "orvfreq29")) o.reference_clock = CLOCK_29, taken = true;
    *handled = taken ? 1 : 0;
}

void zellb_parse_option(SHELL_CL* c, i16 index, i16 count, i16* handled) {
    (void)count;
    *handled = 0;
    // The index must lie within both the number of arguments present and the capacity of
    // shell_arg_list; outside either, the option is reported as not handled.
    if (index < 0 || index >= shell_arg_count || index >= SHELL_ARG_ENTRIES) return;
    zellb_parse_option_text(c, shell_arg_list[index], handled);
}

// The extern declaration in zellb.h gives this const array external linkage, which PROGRAM needs
// to refer to it. The frequency marked as default here has to agree with zellb_option_defaults.
const char* const zellb_help[] = {
    "IGNORE_SHELLHELP",
    "Syntax:",
    "{- | /}<options> <test selections>",
    "<options>:",
    "  -h              help (this screen)",
    "  -agp            enable AGP support (max rate)",
    "  -agp1x<!>       select AGP 1X rate (! = force)",
    "  -agp2x<!>       select AGP 2X rate (! = force)",
    "  -agp4x<!>       select AGP 4X rate (! = force)",
    "  -agpmin         forces AGP size to minimum regardless of actual size",
    "  -e              expand test result status for tests",
    "  -eofe           exit on first error",
    "INSERT_LOGNAME",
    "  -log            generate log file",
    "  -logext         same as -log plus extended info from test modules",
    "  -logpath<name>  specify path and name of log file",
    "  -mode<xres,yres,bpp>",
    "                  pick specific mode to use for testing",
    "  -nl             display test name list",
    "  -nw             no waiting on exit if an error is detected",
    "  -p              pause to see GUI screens",
    "  -pm4mode9       enable PM4 mode support",
    "  -ps             test status reporting (failures only)",
    "  -r<#>           test suite repeat value (no # means forever)",
    "  -rs<#>          sub-test repeat value (no # means forever)",
    "  -s              stop on GUI screen when an error occurs",
    "  -t              terminate if FIFO timeout occurs",
    "  -@<filename>    command line extender (one option per line)",
    " ",
    "  -orvbndn<bn,dn> BN and DN value of the ORV PCI card",
    "  -orvid<value>   chip ID value of the ORV PCI card",
    "  -orvfreq27      27 MHz reference clock of the ORV PCI card (default)",
    "  -orvfreq29      29 MHz reference clock of the ORV PCI card",
    "<test selection>:",
    "   no choice      Display menu",
    "   selections     See menu for test selections",
    "Notes:",
    "- test selections also accept names (see 'nl' option)",
    "- tests can be excluded by placing '^' in front of the test selection",
    "  number or name",
    "- names and exclusions are available only from the command line",
    "- agp flags assume master and target setup unless tagp flags are given",
    "",
};
