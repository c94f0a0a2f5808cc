// The option chain: a table of rows tried in order on every option entry;
// several rows may take the same entry, and the program's own callback has
// its place among them.  The settings echo is in settings_echo.cpp.
#include "shell/options.h"

#include <cstdio>
#include <cstring>

#include "shell/help.h"
#include "shell/parser.h"
#include "platform/platform.h"
#include "qrl/cfg.h"
#include "qrl/clock.h"
#include "qrl/openmode.h"
#include "qrl/rom.h"
#include "shell/rdf.h"
#include "shell/select.h"
#include "shell/logging_options.h"
#include "shell/strutil.h"

SHELL_OPTION_HOOKS shell_option_hooks = {};

namespace {

constexpr i32 REPEAT_FOREVER = 0x3FFFFFFF;

// The compares of the chain, both without regard to case: the whole name,
// or a name that begins the option.
bool same_name(const char* opt, const char* name) { return str_compare_nocase(opt, name) == 0; }
bool starts_with(const char* opt, const char* name) {
    return str_compare_nocase_n(opt, name, static_cast<int>(std::strlen(name))) == 0;
}

// Value reads: a value that does not read leaves the field unchanged.
bool read_hex(const char* s, u32* out) {
    unsigned int v;
    if (std::sscanf(s, "%x", &v) != 1) return false;
    *out = v;
    return true;
}
bool read_dec(const char* s, i32* out) {
    int v;
    if (std::sscanf(s, "%d", &v) != 1) return false;
    *out = v;
    return true;
}
template <class T>
void hex_into(const char* s, T* field) {
    u32 v;
    if (read_hex(s, &v)) *field = static_cast<T>(v);
}
template <class T>
void dec_into(const char* s, T* field) {
    i32 v;
    if (read_dec(s, &v)) *field = static_cast<T>(v);
}

bool is_digit(char ch) { return ch >= '0' && ch <= '9'; }

int hex_digit(char ch) {
    if (is_digit(ch)) return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

// A value written whole: every character a digit of the base, at least one,
// no sign, and a value of 32 bits at most.  A hexadecimal value may begin
// with "0x".  What reads only in part ("ZZ", "10Q", "-1") is no value.
bool read_whole(const char* s, u32 base, u32* out) {
    if (base == 16 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s += 2;
    if (*s == 0) return false;
    u64 v = 0;
    for (; *s; ++s) {
        const int d = base == 16 ? hex_digit(*s) : is_digit(*s) ? *s - '0' : -1;
        if (d < 0) return false;
        v = v * base + static_cast<u32>(d);
        if (v > 0xFFFFFFFFu) return false;
    }
    *out = static_cast<u32>(v);
    return true;
}

// "1x", "2x", "4x" or "8x" at s: the rate, else 0.
u8 rate_at(const char* s) {
    if ((s[0] == '1' || s[0] == '2' || s[0] == '4' || s[0] == '8') && (s[1] == 'x' || s[1] == 'X'))
        return static_cast<u8>(s[0] - '0');
    return 0;
}

bool power_of_two_in_range(u32 v) { return v >= 0x20000 && v <= 0x2000000 && (v & (v - 1)) == 0; }

// Values of the mode and CRTC picks; missing parts keep those of an earlier pick.
struct PickValues {
    i32 xres = 0, yres = 0, bpp = 0, variant = 0, refresh = 0;
};
PickValues pick_values;

void parse_pick(const char* s, bool with_refresh) {
    PickValues& p = pick_values;
    if (!read_dec(s, &p.xres)) return;
    s = std::strchr(s, ',');
    if (s == nullptr || !read_dec(++s, &p.yres)) return;
    s = std::strchr(s, ',');
    if (s == nullptr) return;
    ++s;
    static const struct {
        const char* text;
        i32 bpp, variant;
    } formats[] = {{"16a", 16, 4444}, {"16ci", 16, 88}, {"32argb", 32, 10}, {"32abgr", 32, 11}};
    bool named = false;
    for (const auto& f : formats) {
        if (starts_with(s, f.text)) {
            p.bpp = f.bpp;
            p.variant = f.variant;
            named = true;
            break;
        }
    }
    if (!named) {
        if (!read_dec(s, &p.bpp)) return;
        p.variant = 0;
    }
    if (!with_refresh) return;
    s = std::strchr(s, ',');
    if (s != nullptr) read_dec(s + 1, &p.refresh);
}

i16 pick(SHELL_PICK_KIND kind) {
    const PickValues& p = pick_values;
    if (shell_option_hooks.mode_pick == nullptr) return 0;
    return shell_option_hooks.mode_pick(kind, static_cast<i16>(p.xres), static_cast<i16>(p.yres), static_cast<i16>(p.bpp),
                              static_cast<i16>(p.variant), static_cast<i16>(p.refresh));
}

// The pick options; CHAIN_ERROR when no row matched.
SHELL_CHAIN_RESULT pick_option(SHELL_CL* c, SHELL_PICK_KIND kind, const char* rest) {
    if (*rest == 0) return CHAIN_MATCHED;  // nothing after the name: taken, does nothing
    const bool timing = kind == PICK_CRTC || kind == PICK_PCRTC || kind == PICK_SCRTC;
    parse_pick(rest, timing);
    const PickValues& p = pick_values;
    if (pick(kind)) {
        switch (kind) {
            case PICK_MODE: c->mode_pick = 1; break;
            case PICK_CRTC: c->crtc_pick = 1; break;
            case PICK_PMODE: c->mode_pick = 1; c->pmode = 1; break;
            case PICK_SMODE: c->mode_pick = 1; c->smode = 1; break;
            case PICK_PCRTC: c->crtc_pick = 1; c->pcrtc = 1; break;
            case PICK_SCRTC: c->crtc_pick = 1; c->scrtc = 1; break;
        }
        return CHAIN_MATCHED;
    }
    FILE* log = c->var.log;
    switch (kind) {
        case PICK_MODE:
            shell_log_printf(log, LOG_BOTH, "Pick mode = %4d x %4d - %2d (depth = %d) bpp ...\n", p.xres, p.yres,
                             p.bpp, p.variant);
            shell_parse_fail(c, "00J", "Error: Pick mode is not recognized.\n");
            break;
        case PICK_CRTC:
            shell_log_printf(log, LOG_BOTH, "Pick crtc = %4d x %4d - %2d (depth = %d) bpp @ %3d Hz ...\n", p.xres,
                             p.yres, p.bpp, p.variant, p.refresh);
            shell_parse_fail(c, "00E", "Error: Pick crtc is not recognized.\n");
            break;
        case PICK_PMODE:
        case PICK_SMODE: {
            const int n = kind == PICK_PMODE ? 1 : 2;
            shell_log_printf(log, LOG_BOTH, "Pick CRTC%d mode = %4d x %4d - %2d (depth = %d) bpp ...\n", n, p.xres,
                             p.yres, p.bpp, p.variant);
            shell_parse_fail(c, "00R", "Error: Pick CRTC%d mode is not recognized.\n", n);
            break;
        }
        case PICK_PCRTC:
        case PICK_SCRTC: {
            const int n = kind == PICK_PCRTC ? 1 : 2;
            shell_log_printf(log, LOG_BOTH, "Pick CRTC%d crtc = %4d x %4d - %2d (depth = %d) bpp @ %3d Hz ...\n", n,
                             p.xres, p.yres, p.bpp, p.variant, p.refresh);
            shell_parse_fail(c, "00Q", "Error: Pick CRTC%d crtc is not recognized.\n", n);
            break;
        }
    }
    return CHAIN_ERROR;
}

// `r` and `rs`: nothing repeats for ever, a number at least once.
void repeat_value(const char* rest, i32* field) {
    if (*rest == 0) {
        *field = REPEAT_FOREVER;
        return;
    }
    i32 v = *field;
    if (read_dec(rest, &v)) *field = v < 1 ? 1 : v;
}

// ---------------------------------------------------------------------------
// The chain: one row per compare, walked in order for every option entry.
// ---------------------------------------------------------------------------

// The entry passing the chain, as the rows see it.
struct Entry {
    SHELL_CL* c;
    SHELL_VAR& v;
    SHELL_PARSE_CTX* ctx;
    i16 index;         // in shell_arg_list
    const char* o;     // the name, after the '-' or '/'
    const char* rest;  // what follows the name of the row being tried
    bool matched;      // a row took the entry
};

// What a row makes of an entry it compared equal with.
enum RowResult {
    ROW_PASSES,  // leaves it as it was (the rows behind still decide)
    ROW_TAKES,   // takes it; the rows behind are still tried
    ROW_FAILS,   // reported an option error: the chain ends
    ROW_HELP,    // showed the help pages: the chain ends
};
using RowHandler = RowResult (*)(Entry& e);

// How a row compares, always without regard to case: the whole name, the
// row's name as the start of it (with at least one character behind for
// PREFIX_NOT_EMPTY), any row of the logging options' table (LOGGING_OPTION),
// or no name at all for the program's callback, which is tried only while no
// row has taken the entry.
enum class Compare : u8 { EXACT, PREFIX, PREFIX_NOT_EMPTY, LOGGING_OPTION, UNMATCHED };

// A flag of the record and the value a row gives it.
struct FlagValue {
    i16 SHELL_CL::*flag = nullptr;
    i16 value = 0;
};
constexpr FlagValue on(i16 SHELL_CL::*flag) { return {flag, 1}; }
constexpr FlagValue off(i16 SHELL_CL::*flag) { return {flag, 0}; }

// One row: its compare and name, the flags it sets and what it does beyond
// them.  The flags are set first; a row without a handler takes the entry.
// A row whose handler can pass or fail sets no flags of its own.
struct OptionRow {
    Compare compare;
    const char* name;
    FlagValue sets[2] = {};
    RowHandler handler = nullptr;

    constexpr OptionRow(Compare k, const char* n) : compare(k), name(n) {}
    constexpr OptionRow(Compare k, const char* n, RowHandler h) : compare(k), name(n), handler(h) {}
    constexpr OptionRow(Compare k, const char* n, FlagValue a, RowHandler h = nullptr)
        : compare(k), name(n), sets{a, {}}, handler(h) {}
    constexpr OptionRow(Compare k, const char* n, FlagValue a, FlagValue b, RowHandler h = nullptr)
        : compare(k), name(n), sets{a, b}, handler(h) {}
};

// Fields of the record and of its value block, reached alike.
template <class T>
T& field(SHELL_CL* c, T SHELL_CL::*f) {
    return c->*f;
}
template <class T>
T& field(SHELL_CL* c, T SHELL_VAR::*f) {
    return c->var.*f;
}

// The value behind the name, hexadecimal or decimal, into a field.
template <auto FIELD>
RowResult hex_value(Entry& e) {
    hex_into(e.rest, &field(e.c, FIELD));
    return ROW_TAKES;
}
template <auto FIELD>
RowResult dec_value(Entry& e) {
    dec_into(e.rest, &field(e.c, FIELD));
    return ROW_TAKES;
}
// The low byte of a hexadecimal value.
template <auto FIELD>
RowResult low_byte_value(Entry& e) {
    u32 d;
    if (read_hex(e.rest, &d)) field(e.c, FIELD) = d & 0xFF;
    return ROW_TAKES;
}
// A fixed value into a field that is not a flag of the record.
template <auto FIELD, auto VALUE>
RowResult set(Entry& e) {
    field(e.c, FIELD) = VALUE;
    return ROW_TAKES;
}
// A fixed value into the library's configuration record.
template <auto FIELD, auto VALUE>
RowResult config(Entry&) {
    QRL_cfgptr->*FIELD = VALUE;
    return ROW_TAKES;
}

RowResult help_pages(Entry& e) {
    const SHELL_PARSE_CTX* ctx = e.ctx;
    shell_print_help(ctx->help, ctx->program, ctx->log_name, ctx->text_mode);
    return ROW_HELP;
}

// `fw`: a rate right behind it counts only while no rate was chosen before;
// the force mark follows the rate, or the name when no rate was taken.
RowResult fast_write(Entry& e) {
    SHELL_CL* c = e.c;
    SHELL_VAR& v = e.v;
    const char* o = e.o;
    c->fw = 1;
    c->agp = 1;
    const char* mark = o + 2;
    if (v.agp_rate == 0) {
        if (u8 rate = rate_at(o + 2)) {
            v.agp_rate = rate;
            mark = o + 4;
        }
    }
    if (*mark == '!') c->fw_force = 1;
    return ROW_TAKES;
}

// Any option beginning "agp" but `agpmax` is noted; it does not take the entry.
RowResult note_agp_option(Entry& e) {
    if (!starts_with(e.o, "agpmax")) e.c->agp_option_seen = 1;
    return ROW_PASSES;
}

template <u8 RATE>
RowResult agp_rate(Entry& e) {
    e.c->agp = 1;
    e.v.agp_rate = RATE;
    if (*e.rest == '!') e.c->agp_rate_force = 1;
    return ROW_TAKES;
}

RowResult agp_max_rate(Entry& e) {
    // Only with a rate: "agpmax" without one would lower every rate to 0.
    if (u8 rate = rate_at(e.rest)) {
        e.c->agpmax = 1;
        e.v.agp_max_rate = rate;
        return ROW_TAKES;
    }
    return ROW_PASSES;
}

template <u8 RATE>
RowResult target_rate(Entry& e) {
    e.v.agp_target_rate = RATE;
    if (*e.rest == '!') e.c->tagp_rate_force = 1;
    return ROW_TAKES;
}

RowResult agp_window_size(Entry& e) {
    SHELL_CL* c = e.c;
    c->agp = 1;
    c->agpsize = 1;
    i32 mb = 0;
    read_dec(e.rest, &mb);
    const i16 code = shell_agp_window_code(mb);
    if (code < 0) {
        c->agpsize = 0;
        shell_parse_fail(c, "00D", "Error: Requested AGP window size (%d) is not valid.\n", static_cast<int>(mb));
        return ROW_FAILS;
    }
    e.v.agp_window_code = code;
    return ROW_TAKES;
}

template <SHELL_PICK_KIND KIND>
RowResult pick_row(Entry& e) {
    return pick_option(e.c, KIND, e.rest) == CHAIN_ERROR ? ROW_FAILS : ROW_TAKES;
}

RowResult forced_bus_device(Entry& e) {
    SHELL_CL* c = e.c;
    SHELL_VAR& v = e.v;
    const char* rest = e.rest;
    if (*rest == 0) {
        shell_parse_fail(c, "00G", "Error: Force BN & DN are missing.\n");
        return ROW_FAILS;
    }
    const char* comma = std::strchr(rest, ',');
    if (comma == nullptr) {
        shell_parse_fail(c, "00F", "Error: Force DN is missing.\n");
        return ROW_FAILS;
    }
    hex_into(rest, &v.forced_bus);
    hex_into(comma + 1, &v.forced_dev);
    c->fbndn = 1;
    return ROW_TAKES;
}

RowResult forced_host_bridge(Entry& e) {
    SHELL_CL* c = e.c;
    SHELL_VAR& v = e.v;
    const char* rest = e.rest;
    if (*rest == 0) {
        // The known chipsets, then the error they belong to.
        const char* name = nullptr;
        i16 pmcode = 0;
        for (int row = 0; shell_option_hooks.agp_chipset_row && shell_option_hooks.agp_chipset_row(row, &name, &pmcode); ++row)
            shell_log_printf(v.log, LOG_BOTH, "Chipset: %-20s, pmcode = %d.\n", name ? name : "", pmcode);
        shell_parse_fail(c, "00H", "Error: FHB flag has no options.\n");
        return ROW_FAILS;
    }
    unsigned int bus = 0, dev = 0;
    int chipset = 0;
    const int n = std::sscanf(rest, "%x,%x,%d", &bus, &dev, &chipset);
    if (n >= 1) v.hb_bus = static_cast<u8>(bus);
    if (n >= 2) v.hb_dev = static_cast<u8>(dev);
    if (n >= 3) v.hb_chipset = static_cast<i16>(chipset);
    c->fhb = 1;
    return ROW_TAKES;
}

// `genref` with nothing, '*' or '#' behind; any other character leaves the
// entry unmatched with the flag cleared.
RowResult reference_generation(Entry& e) {
    SHELL_CL* c = e.c;
    c->genref = 1;
    c->genref_mode = 0;
    const char mark = *e.rest;
    if (mark == '*') c->genref_mode = 1;
    else if (mark == '#') c->genref_mode = 2;
    if (mark == 0 || mark == '*' || mark == '#') return ROW_TAKES;
    c->genref = 0;
    return ROW_PASSES;
}

// `idf!`: every test is skipped.
RowResult id_file_skip(Entry& e) {
    if (e.rest[0] == '!' && e.rest[1] == 0) e.c->idf_skip = 1;
    return ROW_TAKES;
}

// The letter i and a digit: the digit keeps out what `idf` and `ikos` took.
RowResult card_instance(Entry& e) {
    if (!is_digit(*e.rest)) return ROW_PASSES;
    i32 n = 0;
    read_dec(e.rest, &n);
    e.v.instance = static_cast<i16>(n & 0xFF);
    return ROW_TAKES;
}

RowResult register_trace(Entry&) {
    if (shell_option_hooks.logtrace_enable) shell_option_hooks.logtrace_enable(1);
    return ROW_TAKES;
}

RowResult alt_pm4_microcode(Entry&) {
    if (shell_option_hooks.pm4_use_alt_microcode) shell_option_hooks.pm4_use_alt_microcode();
    return ROW_TAKES;
}

RowResult fifo_noreset(Entry&) {
    if (shell_option_hooks.fifo_noreset_on) shell_option_hooks.fifo_noreset_on();
    return ROW_TAKES;
}

RowResult fifo_norbreset(Entry&) {
    if (shell_option_hooks.fifo_norbreset_on) shell_option_hooks.fifo_norbreset_on();
    return ROW_TAKES;
}

RowResult ppll_gain(Entry& e) {
    u32 gain = 0;  // a value that does not read passes 0
    read_hex(e.rest, &gain);
    if (shell_option_hooks.tvout_set_ppll_gain) shell_option_hooks.tvout_set_ppll_gain(gain);
    return ROW_TAKES;
}

RowResult crystal(Entry& e) {
    double xtal;
    if (std::sscanf(e.rest, "%lf", &xtal) == 1) QRL_set_xtal(xtal);
    return ROW_TAKES;
}

RowResult diag_modeset(Entry& e) {
    openmode_set_diag_modeset(1);
    e.ctx->diagmodeset = 1;
    return ROW_TAKES;
}

RowResult windows_detection_off(Entry&) {
    QRL_windetect_off();
    return ROW_TAKES;
}

RowResult pm4_ring_size(Entry& e) {
    SHELL_CL* c = e.c;
    SHELL_VAR& v = e.v;
    c->pm4 = 1;
    c->pm4memsize_given = 1;
    v.pm4memsize = 0;  // cleared first, so that a value that does not read fails the check
    read_hex(e.rest, &v.pm4memsize);
    if (!power_of_two_in_range(v.pm4memsize)) {
        c->pm4 = 0;
        c->pm4memsize_given = 0;
        shell_parse_fail(c, "00K", "Error: Value %08Xh is out of range (128K to 32M, power of 2).\n", v.pm4memsize);
        return ROW_FAILS;
    }
    return ROW_TAKES;
}

RowResult pm4_mode(Entry& e) {
    static const i32 modes[] = {1, 2, 3, 4, 15, 17, 18, 19, 20, 31};
    SHELL_CL* c = e.c;
    c->pm4 = 1;
    c->pm4mode_given = 1;
    i32 n = 0;
    read_dec(e.rest, &n);
    if (n < 1 || n > 10) {
        c->pm4 = 0;
        c->pm4mode_given = 0;
        shell_parse_fail(c, "00L", "Error: PM4 mode is invalid.\n");
        return ROW_FAILS;
    }
    e.v.pm4mode = modes[n - 1];
    return ROW_TAKES;
}

RowResult pm4_on_pci(Entry& e) {
    SHELL_CL* c = e.c;
    if (c->pm4infb) {
        c->pm4 = 0;
        c->pm4mode_given = 0;
        shell_parse_fail(c, "00M", "Error: Cannot specify pm4onpci with pm4infb enabled.\n");
        return ROW_FAILS;
    }
    c->pm4 = 1;
    c->pm4onpci = 1;
    return ROW_TAKES;
}

RowResult pm4_in_fb(Entry& e) {
    SHELL_CL* c = e.c;
    if (c->pm4onpci) {
        shell_parse_fail(c, "00M", "Error: Cannot specify pm4infb with pm4onpci enabled.\n");
        return ROW_FAILS;
    }
    c->pm4 = 1;
    c->pm4infb = 1;
    return ROW_TAKES;
}

// `r` and `rs` act only with nothing or a digit behind, so that `rs`,
// `rdfname` and `roomtemp` pass through `r`.
RowResult suite_repeat(Entry& e) {
    if (*e.rest != 0 && !is_digit(*e.rest)) return ROW_PASSES;
    repeat_value(e.rest, &e.v.suite_repeat);
    e.c->r_given = 1;
    return ROW_TAKES;
}

RowResult subtest_repeat(Entry& e) {
    if (*e.rest != 0 && !is_digit(*e.rest)) return ROW_PASSES;
    repeat_value(e.rest, &e.v.subtest_repeat);
    e.c->rs_given = 1;
    return ROW_TAKES;
}

RowResult rdf_name(Entry& e) {
    // A name in the program's directory: one with a directory part of its
    // own is no `rdfname` (the entry stays an invalid option).
    if (std::strpbrk(e.rest, "\\/:") != nullptr) return ROW_PASSES;
    // At most 13 characters, as long a file name as the loader takes: a
    // longer one would name another file once cut.
    if (std::strlen(e.rest) > RDF_NAME_CHARS) return ROW_PASSES;
    std::snprintf(e.v.rdf_name, RDF_NAME_CHARS + 1, "%s", e.rest);
    e.c->rdfname = 1;
    return ROW_TAKES;
}

// The forced memory size, a hexadecimal value written whole.  Whether its
// chip-space regions fit beside each other is known only once the adapter is
// detected: the start-up refuses the option then (program_start.cpp).
RowResult forced_memory_size(Entry& e) {
    if (!read_whole(e.rest, 16, &e.v.forced_mem_size)) return ROW_PASSES;
    e.c->fmemsize = 1;
    return ROW_TAKES;
}

RowResult nd4g_off(Entry&) {
    if (shell_option_hooks.nd4g_enable) shell_option_hooks.nd4g_enable(0);
    return ROW_TAKES;
}

RowResult nd4g_size(Entry& e) {
    i32 n;
    if (read_dec(e.rest, &n)) {
        if (shell_option_hooks.nd4g_set_top) shell_option_hooks.nd4g_set_top(static_cast<u32>(n));
        shell_log_printf(e.v.log, LOG_BOTH, "Forcing ND4G size to %d\n", static_cast<int>(n));
    }
    return ROW_TAKES;
}

// The engine waits' time-out in timer ticks: 1 to 65535, as the library
// keeps them in 16 bits; any other value is no `timeout:`.
constexpr u32 TIMEOUT_TICKS_MAX = 0xFFFF;
RowResult timeout_ticks(Entry& e) {
    const SHELL_OPTION_HOOKS& hk = shell_option_hooks;
    u32 n = 0;
    if (!read_whole(e.rest, 10, &n) || n < 1 || n > TIMEOUT_TICKS_MAX) return ROW_PASSES;
    e.c->timeout_terminate = 1;
    if (hk.fifo_set_timeout_ticks) hk.fifo_set_timeout_ticks(n);
    if (hk.fifo_set_pm4_timeout_ticks) hk.fifo_set_pm4_timeout_ticks(n);
    return ROW_TAKES;
}

// `thres`; a token that `thresdelta` took is not tried here.
RowResult pixel_threshold(Entry& e) {
    if (starts_with(e.o, "thresdelta")) return ROW_PASSES;
    dec_into(e.rest, &e.v.pix_thres);
    e.c->thres_given = 1;
    e.c->visualerr = 1;
    return ROW_TAKES;
}

// `track:` names the track file and notes the program's start in it.
RowResult track_file(Entry& e) {
    SHELL_CL* c = e.c;
    SHELL_VAR& v = e.v;
    const SHELL_PARSE_CTX* ctx = e.ctx;
    const char* o = e.o;
    c->track = 1;
    c->track_named = 1;
    std::snprintf(v.track_name, sizeof v.track_name, "%s", o + 6);
    shell_log_printf(v.log, LOG_SCREEN, "trackfile: %s\n", v.track_name);
    if (FILE* f = shell_open_file(v.track_name, "a")) {
        std::fprintf(f, "Running %s\n", ctx->program ? ctx->program : "");
        std::fclose(f);
    }
    return ROW_TAKES;
}

RowResult dump_extension(Entry& e) {
    std::snprintf(e.v.dump_ext, sizeof e.v.dump_ext, "%s", e.rest);
    return ROW_TAKES;
}

// `hangid:` reads the hang-ID file it names, `hangid` the default one.
RowResult hangid_file(Entry& e) {
    SHELL_CL* c = e.c;
    const char* o = e.o;
    if (starts_with(o, "hangid:")) {
        shell_read_hangid_file(c, o + 7);
    } else {
        shell_read_hangid_file(c, SHELL_HANGID_FILE);
    }
    return ROW_TAKES;
}

// Without reference data there is nothing to update: taken, nothing set.
RowResult update_rdf(Entry& e) {
    SHELL_CL* c = e.c;
    if (c->no_reference_data == 0) {
        c->updaterdf = 1;
        if (*e.rest == '!') c->updaterdf_confirm = 1;
    }
    return ROW_TAKES;
}

RowResult vertex_buffer_size(Entry& e) {
    SHELL_CL* c = e.c;
    SHELL_VAR& v = e.v;
    v.vtxbuf_size = 0;
    read_hex(e.rest, &v.vtxbuf_size);
    if (!power_of_two_in_range(v.vtxbuf_size)) {
        shell_parse_fail(c, "00N", "Error: Value %08Xh is out of range (128K to 32M, power of 2).\n", v.vtxbuf_size);
        return ROW_FAILS;
    }
    c->vtxbufsize_given = 1;
    return ROW_TAKES;
}

RowResult vertex_buffer_location(Entry& e) {
    i32 loc = 0;
    read_dec(e.rest, &loc);
    if (loc < 1 || loc > 3) {
        shell_parse_fail(e.c, "00P", "Error: Vertex buffer location is invalid.\n");
        return ROW_FAILS;
    }
    e.v.vtxbuf_loc = static_cast<u32>(loc);
    e.c->vtxbufloc_given = 1;
    return ROW_TAKES;
}

// A name not in the list is reported and leaves the entry unmatched.
RowResult pipe_config(Entry& e) {
    static const struct {
        const char* name;
        u32 conf, cls;
    } configs[] = {{"Marlo", 0, 1}, {"TeslinA", 1, 1}, {"TeslinB", 2, 1},
                   {"Quesh", 3, 2}, {"PardoA", 4, 2},  {"PardoB", 5, 2}};
    for (const auto& pc : configs) {
        if (same_name(e.rest, pc.name)) {
            e.v.pipe_conf = pc.conf;
            e.v.pipe_class = pc.cls;
            e.c->pipeconf_given = e.c->pipeclass_given = 1;
            return ROW_TAKES;
        }
    }
    shell_log_printf(e.v.log, LOG_BOTH, "Invalid pipe config: %s\n", e.rest);
    return ROW_PASSES;
}

// The program's own options.
RowResult program_option(Entry& e) {
    if (!e.ctx->option_fn) return ROW_PASSES;
    i16 handled = 0;
    e.ctx->option_fn(e.c, e.index, e.ctx->token_count, &handled);
    return handled != 0 ? ROW_TAKES : ROW_PASSES;
}

// Routing outputs, in the order of the routing values.
enum RoutingOutput { CRT, TV, TMDS, LVDS, EXT_TMDS, EXT_TV, LCD_EXPANSION };

template <RoutingOutput OUTPUT, i16 VALUE>
RowResult route(Entry& e) {
    e.c->routing_given[OUTPUT] = 1;
    e.v.routing[OUTPUT] = VALUE;
    return ROW_TAKES;
}

// Of a pair that exclude each other, the second one given is not taken.
template <i16 SHELL_CL::*FLAG, i16 SHELL_CL::*OTHER>
RowResult one_of_pair(Entry& e) {
    if (e.c->*OTHER) return ROW_PASSES;
    e.c->*FLAG = 1;
    return ROW_TAKES;
}

template <i16 SHELL_CL::*FLAG, i16 SHELL_CL::*OTHER, i16 EXPANSION>
RowResult lcd_expansion(Entry& e) {
    if (one_of_pair<FLAG, OTHER>(e) == ROW_PASSES) return ROW_PASSES;
    e.v.routing[LCD_EXPANSION] = EXPANSION;
    return ROW_TAKES;
}

RowResult tv_on(Entry&) {
    if (shell_option_hooks.tvout_set_output_mask) shell_option_hooks.tvout_set_output_mask(0xF8FFFFFF);
    return ROW_TAKES;
}

using enum Compare;
using CL = SHELL_CL;
using VAR = SHELL_VAR;

// The chain in the order every entry passes it.  The logging options (`log`,
// `logappend`, the titles, `logext`, `pcdr` and the rows of the logging
// options' table) were applied by the logging pass; here they only count.
constexpr OptionRow OPTION_CHAIN[] = {
    {EXACT, "h", help_pages},
    {EXACT, "help", help_pages},
    {EXACT, "?", help_pages},
    {EXACT, "ar0", set<&VAR::reg_aperture, 1>},
    {EXACT, "ar1", set<&VAR::reg_aperture, 2>},
    {EXACT, "am0", set<&VAR::mem_aperture, 1>},
    {EXACT, "am1", set<&VAR::mem_aperture, 2>},
    {PREFIX, "fw", fast_write},
    {PREFIX, "agp", note_agp_option},
    {EXACT, "agp", on(&CL::agp)},
    {PREFIX, "agp1x", agp_rate<1>},
    {PREFIX, "agp2x", agp_rate<2>},
    {PREFIX, "agp4x", agp_rate<4>},
    {PREFIX, "agp8x", agp_rate<8>},
    {PREFIX, "agpmax", agp_max_rate},
    {PREFIX, "tagp1x", target_rate<1>},
    {PREFIX, "tagp2x", target_rate<2>},
    {PREFIX, "tagp4x", target_rate<4>},
    {PREFIX, "tagp8x", target_rate<8>},
    {PREFIX, "agpsize", agp_window_size},
    {PREFIX, "agprq", on(&CL::agp), on(&CL::agprq), hex_value<&VAR::agp_rq>},
    {EXACT, "agpmin", on(&CL::agp), on(&CL::agpmin)},
    {EXACT, "agpdisable", off(&CL::skipagpdisable)},
    {EXACT, "allow_pm4infbrealloc", on(&CL::allow_pm4infbrealloc)},
    {EXACT, "skipagpdisable", on(&CL::skipagpdisable)},
    {EXACT, "bmchkskip", on(&CL::bmchkskip)},
    {PREFIX, "crtc", pick_row<PICK_CRTC>},
    {PREFIX_NOT_EMPTY, "agpmic:", on(&CL::agp_mic_set), off(&CL::agp_mic_auto), dec_value<&CL::agp_mic>},
    {EXACT, "defaultagpmic", off(&CL::agp_mic_set), off(&CL::agp_mic_auto)},
    {EXACT, "chkemm", on(&CL::chkemm)},
    {EXACT, "debug", on(&CL::debug)},
    {EXACT, "e", on(&CL::e)},
    {EXACT, "eofe", on(&CL::eofe)},
    {PREFIX, "fbndn", forced_bus_device},
    {PREFIX, "fhb", forced_host_bridge},
    {EXACT, "chkauxfiles", on(&CL::chkauxfiles)},
    {EXACT, "fclks", on(&CL::fclks)},
    {PREFIX, "fid", on(&CL::fid), hex_value<&VAR::forced_chip_id>},
    {PREFIX, "fiobase", on(&CL::fiobase), hex_value<&VAR::forced_iobase>},
    {PREFIX, "fmembase", on(&CL::fmembase), hex_value<&VAR::forced_mem_base>},
    {PREFIX, "fregbase", on(&CL::fregbase), hex_value<&VAR::forced_reg_base>},
    {EXACT, "fregtest", on(&CL::fregtest)},
    {PREFIX, "fromseg", on(&CL::fromseg), hex_value<&VAR::forced_rom_seg>},
    {PREFIX, "frominst", on(&CL::frominst), hex_value<&VAR::rom_instance>},
    {PREFIX, "fmemsize", forced_memory_size},
    {PREFIX, "fregapsize", on(&CL::fregapsize), hex_value<&VAR::forced_reg_ap_size>},
    {PREFIX, "fmemapsize", on(&CL::fmemapsize), hex_value<&VAR::forced_mem_ap_size>},
    {PREFIX, "fagpapoff", on(&CL::fagpapoff), hex_value<&VAR::forced_agp_ap_off>},
    {PREFIX, "fpalign", on(&CL::fpalign), dec_value<&VAR::pitch_align>},
    {EXACT, "fullreport", on(&CL::fullreport)},
    {EXACT, "gencmp", on(&CL::gencmp)},
    {PREFIX, "genref", reference_generation},
    {EXACT, "genchksum", on(&CL::genchksum)},
    {EXACT, "genguicrc", on(&CL::genguicrc)},
    {EXACT, "crfenable", on(&CL::crfenable)},
    {PREFIX, "idf", on(&CL::idf), id_file_skip},
    {EXACT, "ikos", config<&QRL_CFG::ikos, 1>},
    {PREFIX, "i", card_instance},
    {PREFIX, "loadfbmem", on(&CL::loadfbmem), hex_value<&CL::loadfbmem_value>},
    {EXACT, "log"},
    {EXACT, "logappend"},
    {PREFIX, "logtitle:"},
    {EXACT, "logtrace", register_trace},
    {PREFIX, "tsttitle:"},
    {EXACT, "logext"},
    {LOGGING_OPTION, nullptr},
    {EXACT, "nomfagp", off(&CL::mf_agp_align)},
    {EXACT, "ml", set<&CL::ml, 1>},
    {PREFIX, "mode", pick_row<PICK_MODE>},
    {EXACT, "newpm4mc", alt_pm4_microcode},
    {EXACT, "nl", on(&CL::nl)},
    {EXACT, "noautordf", on(&CL::noautordf)},
    {EXACT, "noauxfile", off(&CL::aux_files)},
    {EXACT, "noinstmodes", on(&CL::noinstmodes)},
    {EXACT, "nomono", on(&CL::nomono)},
    {EXACT, "noclosemode", on(&CL::noclosemode)},
    {EXACT, "nodbi", on(&CL::noagpdbi), on(&CL::nopcidbi)},
    {EXACT, "noagpdbi", on(&CL::noagpdbi)},
    {EXACT, "nopcidbi", on(&CL::nopcidbi)},
    {EXACT, "nomserr", on(&CL::nomserr)},
    {EXACT, "nopickchk", on(&CL::nopickchk)},
    {EXACT, "nordfload", on(&CL::nordfload)},
    {EXACT, "noreset", on(&CL::noreset), fifo_noreset},
    {EXACT, "norbreset", on(&CL::norbreset), fifo_norbreset},
    {PREFIX, "ppllgain:", ppll_gain},
    {PREFIX, "xtal", crystal},
    {EXACT, "diagmodeset", diag_modeset},
    {EXACT, "norom", on(&CL::norom)},
    {EXACT, "nowindetect", on(&CL::nowindetect), windows_detection_off},
    {EXACT, "p", on(&CL::p)},
    {EXACT, "pcdr"},
    {EXACT, "pm4", on(&CL::pm4)},
    {PREFIX, "pm4memsize", pm4_ring_size},
    {PREFIX, "pm4mode", pm4_mode},
    {EXACT, "pm4userptr", on(&CL::pm4), on(&CL::pm4userptr)},
    {EXACT, "pm4onpci", pm4_on_pci},
    {EXACT, "pm4infb", pm4_in_fb},
    {EXACT, "q", on(&CL::q)},
    {PREFIX, "r", suite_repeat},
    {PREFIX, "rs", subtest_repeat},
    {PREFIX_NOT_EMPTY, "rdfname", rdf_name},
    {PREFIX, "roomtemp", on(&CL::roomtemp)},
    {EXACT, "bproms", on(&CL::bproms)},
    {EXACT, "s", on(&CL::s)},
    {EXACT, "skipnd4g", off(&CL::nd4g_use), nd4g_off},
    {PREFIX_NOT_EMPTY, "fnd4gsize", nd4g_size},
    {EXACT, "t", on(&CL::timeout_terminate)},
    {PREFIX_NOT_EMPTY, "timeout:", timeout_ticks},
    {EXACT, "gentvregs", config<&QRL_CFG::gentvregs, 1>},
    {EXACT, "pal", config<&QRL_CFG::tv_standard, 2>},
    {EXACT, "ntsc", config<&QRL_CFG::tv_standard, 1>},
    {EXACT, "tdbw", on(&CL::tdbw), on(&CL::timeout_terminate)},
    {EXACT, "tile", on(&CL::tile)},
    {PREFIX, "multipixthres", on(&CL::multipixthres), on(&CL::visualerr), dec_value<&VAR::multipix_thres>},
    {PREFIX, "thresdelta", on(&CL::thresdelta), low_byte_value<&VAR::thres_delta>},
    {PREFIX, "thres", pixel_threshold},
    {PREFIX, "vbpixthres", on(&CL::vbpixthres), on(&CL::visualerr), dec_value<&VAR::vbpix_thres>},
    {PREFIX, "compdelta", on(&CL::compdelta), low_byte_value<&VAR::comp_delta>},
    {PREFIX, "chksummask", on(&CL::chksummask), low_byte_value<&VAR::chksum_mask>},
    {EXACT, "track", on(&CL::track)},
    {PREFIX, "track:", track_file},
    {PREFIX, "dumpext:", on(&CL::dumpext), dump_extension},
    {PREFIX, "fpcaddr", hex_value<&CL::post_port>},
    {PREFIX, "hangid", hangid_file},
    {PREFIX, "updaterdf", update_rdf},
    {PREFIX, "vtxbufsize", vertex_buffer_size},
    {PREFIX, "vtxbufloc", vertex_buffer_location},
    {PREFIX, "pipeconf=", pipe_config},
    {PREFIX, "ovlmarker:", on(&CL::ovlmarker), hex_value<&VAR::ovl_marker_color>},
    {EXACT, "ovlmarker", on(&CL::ovlmarker)},
    {EXACT, "visualerr", on(&CL::visualerr)},
    {EXACT, "wc", on(&CL::wc)},
    {UNMATCHED, nullptr, program_option},
    {PREFIX, "pcrtc", pick_row<PICK_PCRTC>},
    {PREFIX, "scrtc", pick_row<PICK_SCRTC>},
    {PREFIX, "pmode", pick_row<PICK_PMODE>},
    {PREFIX, "smode", pick_row<PICK_SMODE>},
    {EXACT, "CRTOFF", route<CRT, 0>},
    {EXACT, "CRT1", route<CRT, 1>},
    {EXACT, "CRT2", route<CRT, 2>},
    {EXACT, "TVOFF", route<TV, 0>},
    {EXACT, "TV1", route<TV, 1>},
    {EXACT, "TV2", route<TV, 2>},
    {EXACT, "TV1CRT2", route<TV, 3>},
    {EXACT, "TV2CRT2", route<TV, 4>},
    {EXACT, "EXTTVOFF", route<EXT_TV, 0>},
    {EXACT, "EXTTV1", route<EXT_TV, 1>},
    {EXACT, "EXTTV2", route<EXT_TV, 2>},
    {EXACT, "TMDSOFF", route<TMDS, 0>},
    {EXACT, "TMDS1", route<TMDS, 1>},
    {EXACT, "TMDS2", route<TMDS, 2>},
    {EXACT, "EXTTMDSOFF", route<EXT_TMDS, 0>},
    {EXACT, "EXTTMDS1", route<EXT_TMDS, 1>},
    {EXACT, "EXTTMDS2", route<EXT_TMDS, 2>},
    {EXACT, "LVDSOFF", route<LVDS, 0>},
    {EXACT, "LVDS1", route<LVDS, 1>},
    {EXACT, "LVDS2", route<LVDS, 2>},
    {EXACT, "LCDEXPANDED", lcd_expansion<&CL::LCDEXPANDED, &CL::LCDNONEXPANDED, 1>},
    {EXACT, "LCDNONEXPANDED", lcd_expansion<&CL::LCDNONEXPANDED, &CL::LCDEXPANDED, 0>},
    {EXACT, "USECRTC1ONLY", one_of_pair<&CL::USECRTC1ONLY, &CL::USECRTC2ONLY>},
    {EXACT, "USECRTC2ONLY", one_of_pair<&CL::USECRTC2ONLY, &CL::USECRTC1ONLY>},
    {PREFIX, "fcrtcoffset", on(&CL::fcrtcoffset), hex_value<&CL::crtc1_offset>},
    {PREFIX, "fcrtc2offset", on(&CL::fcrtc2offset), hex_value<&CL::crtc2_offset>},
    {PREFIX, "ffboffset", on(&CL::ffboffset), hex_value<&CL::fb_offset>},
    {EXACT, "ftvon", tv_on},
    {EXACT, "useagpasfb", on(&CL::useagpasfb)},
};

// The rows the older parser does not have.
constexpr const char* NEWER_ROWS[] = {"allow_pm4infbrealloc", "loadfbmem", "ppllgain:"};
bool older_parser_lacks(const OptionRow& row) {
    if (!shell_option_set.older || row.name == nullptr) return false;
    for (const char* name : NEWER_ROWS)
        if (std::strcmp(row.name, name) == 0) return true;
    return false;
}

bool row_compares_equal(const OptionRow& row, const Entry& e) {
    if (older_parser_lacks(row)) return false;
    switch (row.compare) {
        case EXACT: return same_name(e.o, row.name);
        case PREFIX: return starts_with(e.o, row.name);
        case PREFIX_NOT_EMPTY: return starts_with(e.o, row.name) && e.o[std::strlen(row.name)] != 0;
        case LOGGING_OPTION: return shell_logging_option(e.o, true, nullptr) != nullptr;
        case UNMATCHED: return !e.matched;
    }
    return false;
}

RowResult run_row(const OptionRow& row, Entry& e) {
    e.rest = row.name ? e.o + std::strlen(row.name) : e.o;
    for (const FlagValue& s : row.sets)
        if (s.flag) e.c->*s.flag = s.value;
    return row.handler ? row.handler(e) : ROW_TAKES;
}

}  // namespace

void shell_options_reset() { pick_values = PickValues{}; }

void options_reset_state() {
    shell_options_reset();
    shell_option_set = SHELL_OPTION_SET{};
    shell_option_hooks = SHELL_OPTION_HOOKS{};
}

const char* shell_option_entry(const char* name) {
    const char* found = nullptr;
    for (i16 i = 0; i < shell_arg_count; ++i) {
        const char* a = shell_arg_list[i];
        if (a != nullptr && (a[0] == '-' || a[0] == '/') && starts_with(a + 1, name)) found = a;
    }
    return found;
}

i16 shell_agp_window_code(i32 megabytes) {
    switch (megabytes) {
        case 4: return 0x3F;
        case 8: return 0x3E;
        case 16: return 0x3C;
        case 32: return 0x38;
        case 64: return 0x30;
        case 128: return 0x20;
        case 256: return 0x00;
        default: return -1;
    }
}

u32 shell_agp_aperture_bytes(i16 code) {
    switch (code) {
        case 63: return 0x400000;
        case 62: return 0x800000;
        case 60: return 0x1000000;
        case 56: return 0x2000000;
        case 48: return 0x4000000;
        case 32: return 0x8000000;
        case 0: return 0x10000000;
        case 256: return 0x20000000;
        case 768: return 0x40000000;
        case 1792: return 0x80000000;
        default: return 0x400000;
    }
}

SHELL_CHAIN_RESULT shell_option_chain(SHELL_CL* c, SHELL_PARSE_CTX* ctx, i16 index) {
    const char* const o = shell_arg_list[index] + 1;  // the name, after the '-' or '/'
    Entry e{c, c->var, ctx, index, o, o, false};
    for (const OptionRow& row : OPTION_CHAIN) {
        if (!row_compares_equal(row, e)) continue;
        switch (run_row(row, e)) {
            case ROW_PASSES: break;
            case ROW_TAKES: e.matched = true; break;
            case ROW_FAILS: return CHAIN_ERROR;
            case ROW_HELP: return CHAIN_HELP;
        }
    }
    return e.matched ? CHAIN_MATCHED : CHAIN_UNMATCHED;
}
