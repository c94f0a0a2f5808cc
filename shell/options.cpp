// The option chain and the settings echo.
#include "options.h"

#include <cstdio>
#include <cstring>

#include "help.h"
#include "parser.h"
#include "platform.h"
#include "qrl/cfg.h"
#include "qrl/clock.h"
#include "qrl/openmode.h"
#include "qrl/rom.h"
#include "select.h"
#include "strutil.h"

i16 (*shell_mode_pick_fn)(SHELL_PICK_KIND, i16, i16, i16, i16, i16) = nullptr;
i16 (*shell_agp_chipset_row_fn)(int, const char**, i16*) = nullptr;
SHELL_OPTION_HOOKS shell_option_hooks = {};

namespace {

constexpr i32 REPEAT_FOREVER = 0x3FFFFFFF;

// Compare kinds of the chain: E exact, P n a prefix of n characters, both
// without regard to case.
bool E(const char* opt, const char* name) { return str_compare_nocase(opt, name) == 0; }
bool P(const char* opt, const char* name, int n) { return str_compare_nocase_n(opt, name, n) == 0; }
// P n with at least one character behind the compared ones.
bool PN(const char* opt, const char* name, int n) { return P(opt, name, n) && opt[n] != 0; }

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
        if (P(s, f.text, static_cast<int>(std::strlen(f.text)))) {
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
    if (shell_mode_pick_fn == nullptr) return 0;
    return shell_mode_pick_fn(kind, static_cast<i16>(p.xres), static_cast<i16>(p.yres), static_cast<i16>(p.bpp),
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

i16 xms_driver_present() {
    if (shell_option_hooks.xms_present) return shell_option_hooks.xms_present();
    REGS r = {};
    r.w.ax = 0x4300;
    int386(0x2F, &r, &r);
    return r.h.al == 0x80 ? 1 : 0;
}

}  // namespace

void shell_options_reset() { pick_values = PickValues{}; }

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
    char* const token = shell_arg_list[index];
    const char* const o = token + 1;  // the name, after the '-' or '/'
    SHELL_VAR& v = c->var;
    const SHELL_OPTION_HOOKS& hk = shell_option_hooks;
    bool m = false;  // the matched flag

    if (E(o, "h") || E(o, "help") || E(o, "?")) {
        shell_print_help(ctx->help, ctx->program, ctx->log_name, ctx->text_mode);
        return CHAIN_HELP;
    }
    if (E(o, "ar0")) { v.reg_aperture = 1; m = true; }
    if (E(o, "ar1")) { v.reg_aperture = 2; m = true; }
    if (E(o, "am0")) { v.mem_aperture = 1; m = true; }
    if (E(o, "am1")) { v.mem_aperture = 2; m = true; }
    if (P(o, "fw", 2)) {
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
        m = true;
    }
    if (P(o, "agp", 3) && !P(o, "agpmax", 6)) c->agp_option_seen = 1;  // does not take the entry
    if (E(o, "agp")) { c->agp = 1; m = true; }
    {
        static const char* const rates[] = {"agp1x", "agp2x", "agp4x", "agp8x"};
        for (const char* r : rates) {
            if (P(o, r, 5)) {
                c->agp = 1;
                v.agp_rate = static_cast<u8>(r[3] - '0');
                if (o[5] == '!') c->agp_rate_force = 1;
                m = true;
            }
        }
    }
    if (P(o, "agpmax", 6)) {
        // Only with a rate: "agpmax" without one would lower every rate to 0.
        if (u8 rate = rate_at(o + 6)) {
            c->agpmax = 1;
            v.agp_max_rate = rate;
            m = true;
        }
    }
    {
        static const char* const rates[] = {"tagp1x", "tagp2x", "tagp4x", "tagp8x"};
        for (const char* r : rates) {
            if (P(o, r, 6)) {
                v.agp_target_rate = static_cast<u8>(r[4] - '0');
                if (o[6] == '!') c->tagp_rate_force = 1;
                m = true;
            }
        }
    }
    if (P(o, "agpsize", 7)) {
        c->agp = 1;
        c->agpsize = 1;
        i32 mb = 0;
        read_dec(o + 7, &mb);
        const i16 code = shell_agp_window_code(mb);
        if (code < 0) {
            c->agpsize = 0;
            shell_parse_fail(c, "00D", "Error: Requested AGP window size (%d) is not valid.\n", static_cast<int>(mb));
            return CHAIN_ERROR;
        }
        v.agp_window_code = code;
        m = true;
    }
    if (P(o, "agprq", 5)) {
        c->agp = 1;
        c->agprq = 1;
        hex_into(o + 5, &v.agp_rq);
        m = true;
    }
    if (E(o, "agpmin")) { c->agp = 1; c->agpmin = 1; m = true; }
    if (E(o, "agpdisable")) { c->skipagpdisable = 0; m = true; }
    if (E(o, "allow_pm4infbrealloc")) { c->allow_pm4infbrealloc = 1; m = true; }
    if (E(o, "skipagpdisable")) { c->skipagpdisable = 1; m = true; }
    if (E(o, "bmchkskip")) { c->bmchkskip = 1; m = true; }
    if (P(o, "crtc", 4)) {
        if (pick_option(c, PICK_CRTC, o + 4) == CHAIN_ERROR) return CHAIN_ERROR;
        m = true;
    }
    if (PN(o, "agpmic:", 7)) {
        c->agp_mic_set = 1;
        c->agp_mic_auto = 0;
        dec_into(o + 7, &c->agp_mic);
        m = true;
    }
    if (E(o, "defaultagpmic")) { c->agp_mic_set = 0; c->agp_mic_auto = 0; m = true; }
    if (E(o, "chkemm")) { c->chkemm = 1; m = true; }
    if (E(o, "debug")) { c->debug = 1; m = true; }
    if (E(o, "e")) { c->e = 1; m = true; }
    if (E(o, "eofe")) { c->eofe = 1; m = true; }
    if (P(o, "fbndn", 5)) {
        const char* rest = o + 5;
        if (*rest == 0) {
            shell_parse_fail(c, "00G", "Error: Force BN & DN are missing.\n");
            return CHAIN_ERROR;
        }
        const char* comma = std::strchr(rest, ',');
        if (comma == nullptr) {
            shell_parse_fail(c, "00F", "Error: Force DN is missing.\n");
            return CHAIN_ERROR;
        }
        hex_into(rest, &v.forced_bus);
        hex_into(comma + 1, &v.forced_dev);
        c->fbndn = 1;
        m = true;
    }
    if (P(o, "fhb", 3)) {
        const char* rest = o + 3;
        if (*rest == 0) {
            // The known chipsets, then the error they belong to.
            const char* name = nullptr;
            i16 pmcode = 0;
            for (int row = 0; shell_agp_chipset_row_fn && shell_agp_chipset_row_fn(row, &name, &pmcode); ++row)
                shell_log_printf(v.log, LOG_BOTH, "Chipset: %-20s, pmcode = %d.\n", name ? name : "", pmcode);
            shell_parse_fail(c, "00H", "Error: FHB flag has no options.\n");
            return CHAIN_ERROR;
        }
        unsigned int bus = 0, dev = 0;
        int chipset = 0;
        const int n = std::sscanf(rest, "%x,%x,%d", &bus, &dev, &chipset);
        if (n >= 1) v.hb_bus = static_cast<u8>(bus);
        if (n >= 2) v.hb_dev = static_cast<u8>(dev);
        if (n >= 3) v.hb_chipset = static_cast<i16>(chipset);
        c->fhb = 1;
        m = true;
    }
    if (E(o, "chkauxfiles")) { c->chkauxfiles = 1; m = true; }
    if (E(o, "fclks")) { c->fclks = 1; m = true; }
    if (P(o, "fid", 3)) { c->fid = 1; hex_into(o + 3, &v.forced_chip_id); m = true; }
    if (P(o, "fiobase", 7)) { c->fiobase = 1; hex_into(o + 7, &v.forced_iobase); m = true; }
    if (P(o, "fmembase", 8)) { c->fmembase = 1; hex_into(o + 8, &v.forced_mem_base); m = true; }
    if (P(o, "fregbase", 8)) { c->fregbase = 1; hex_into(o + 8, &v.forced_reg_base); m = true; }
    if (E(o, "fregtest")) { c->fregtest = 1; m = true; }
    if (P(o, "fromseg", 7)) { c->fromseg = 1; hex_into(o + 7, &v.forced_rom_seg); m = true; }
    if (P(o, "frominst", 8)) { c->frominst = 1; hex_into(o + 8, &v.rom_instance); m = true; }
    if (P(o, "fmemsize", 8)) { c->fmemsize = 1; hex_into(o + 8, &v.forced_mem_size); m = true; }
    if (P(o, "fregapsize", 10)) { c->fregapsize = 1; hex_into(o + 10, &v.forced_reg_ap_size); m = true; }
    if (P(o, "fmemapsize", 10)) { c->fmemapsize = 1; hex_into(o + 10, &v.forced_mem_ap_size); m = true; }
    if (P(o, "fagpapoff", 9)) { c->fagpapoff = 1; hex_into(o + 9, &v.forced_agp_ap_off); m = true; }
    if (P(o, "fpalign", 7)) { c->fpalign = 1; dec_into(o + 7, &v.pitch_align); m = true; }
    if (E(o, "fullreport")) { c->fullreport = 1; m = true; }
    if (E(o, "gencmp")) { c->gencmp = 1; m = true; }
    if (P(o, "genref", 6)) {
        c->genref = 1;
        c->genref_mode = 0;
        const char mark = o[6];
        if (mark == '*') c->genref_mode = 1;
        else if (mark == '#') c->genref_mode = 2;
        if (mark == 0 || mark == '*' || mark == '#') m = true;
        else c->genref = 0;  // left unmatched
    }
    if (E(o, "genchksum")) { c->genchksum = 1; m = true; }
    if (E(o, "genguicrc")) { c->genguicrc = 1; m = true; }
    if (E(o, "crfenable")) { c->crfenable = 1; m = true; }
    if (P(o, "idf", 3)) {
        c->idf = 1;
        if (o[3] == '!' && o[4] == 0) c->idf_skip = 1;
        m = true;
    }
    if (E(o, "ikos")) { QRL_cfgptr->ikos = 1; m = true; }
    // The digit after the 'i' keeps out what `idf` and `ikos` took.
    if ((o[0] == 'i' || o[0] == 'I') && is_digit(o[1])) {
        i32 n = 0;
        read_dec(o + 1, &n);
        v.instance = static_cast<i16>(n & 0xFF);
        m = true;
    }
    if (P(o, "loadfbmem", 9)) { c->loadfbmem = 1; hex_into(o + 9, &c->loadfbmem_value); m = true; }
    // The logging options were applied by the logging pass; here they only count.
    if (E(o, "log")) m = true;
    if (E(o, "logappend")) m = true;
    if (P(o, "logtitle:", 9)) m = true;
    if (E(o, "logtrace")) {
        if (hk.logtrace_enable) hk.logtrace_enable(1);
        m = true;
    }
    if (P(o, "tsttitle:", 9)) m = true;
    if (E(o, "logext")) m = true;
    if (PN(o, "logpath", 7)) m = true;
    if (PN(o, "lp", 2)) m = true;
    if (E(o, "nomfagp")) { c->mf_agp_align = 0; m = true; }
    if (E(o, "ml")) { c->ml = 1; m = true; }
    if (P(o, "mode", 4)) {
        if (pick_option(c, PICK_MODE, o + 4) == CHAIN_ERROR) return CHAIN_ERROR;
        m = true;
    }
    if (E(o, "newpm4mc")) {
        if (hk.pm4_use_alt_microcode) hk.pm4_use_alt_microcode();
        m = true;
    }
    if (E(o, "nl")) { c->nl = 1; m = true; }
    if (E(o, "noautordf")) { c->noautordf = 1; m = true; }
    if (E(o, "noauxfile")) { c->aux_files = 0; m = true; }
    if (E(o, "noinstmodes")) { c->noinstmodes = 1; m = true; }
    if (E(o, "nomono")) { c->nomono = 1; m = true; }
    if (E(o, "noclosemode")) { c->noclosemode = 1; m = true; }
    if (E(o, "nodbi")) { c->noagpdbi = 1; c->nopcidbi = 1; m = true; }
    if (E(o, "noagpdbi")) { c->noagpdbi = 1; m = true; }
    if (E(o, "nopcidbi")) { c->nopcidbi = 1; m = true; }
    if (E(o, "nomserr")) { c->nomserr = 1; m = true; }
    if (E(o, "nopickchk")) { c->nopickchk = 1; m = true; }
    if (E(o, "nordfload")) { c->nordfload = 1; m = true; }
    if (E(o, "noreset")) {
        c->noreset = 1;
        if (hk.fifo_noreset_on) hk.fifo_noreset_on();
        m = true;
    }
    if (E(o, "norbreset")) {
        c->norbreset = 1;
        if (hk.fifo_norbreset_on) hk.fifo_norbreset_on();
        m = true;
    }
    if (P(o, "ppllgain:", 9)) {
        u32 gain = 0;  // a value that does not read passes 0
        read_hex(o + 9, &gain);
        if (hk.tvout_set_ppll_gain) hk.tvout_set_ppll_gain(gain);
        m = true;
    }
    if (P(o, "xtal", 4)) {
        double xtal;
        if (std::sscanf(o + 4, "%lf", &xtal) == 1) QRL_set_xtal(xtal);
        m = true;
    }
    if (E(o, "diagmodeset")) {
        openmode_set_diag_modeset(1);
        ctx->diagmodeset = 1;
        m = true;
    }
    if (E(o, "norom")) { c->norom = 1; m = true; }
    if (E(o, "nowindetect")) {
        c->nowindetect = 1;
        QRL_windetect_off();
        m = true;
    }
    if (E(o, "nw")) m = true;
    if (E(o, "p")) { c->p = 1; m = true; }
    if (E(o, "pcdr")) m = true;
    if (E(o, "pm4")) { c->pm4 = 1; m = true; }
    if (P(o, "pm4memsize", 10)) {
        c->pm4 = 1;
        c->pm4memsize_given = 1;
        v.pm4memsize = 0;  // cleared first, so that a value that does not read fails the check
        read_hex(o + 10, &v.pm4memsize);
        if (!power_of_two_in_range(v.pm4memsize)) {
            c->pm4 = 0;
            c->pm4memsize_given = 0;
            shell_parse_fail(c, "00K", "Error: Value %08Xh is out of range (128K to 32M, power of 2).\n",
                             v.pm4memsize);
            return CHAIN_ERROR;
        }
        m = true;
    }
    if (P(o, "pm4mode", 7)) {
        static const i32 modes[] = {1, 2, 3, 4, 15, 17, 18, 19, 20, 31};
        c->pm4 = 1;
        c->pm4mode_given = 1;
        i32 n = 0;
        read_dec(o + 7, &n);
        if (n < 1 || n > 10) {
            c->pm4 = 0;
            c->pm4mode_given = 0;
            shell_parse_fail(c, "00L", "Error: PM4 mode is invalid.\n");
            return CHAIN_ERROR;
        }
        v.pm4mode = modes[n - 1];
        m = true;
    }
    if (E(o, "pm4userptr")) { c->pm4 = 1; c->pm4userptr = 1; m = true; }
    if (E(o, "pm4onpci")) {
        if (c->pm4infb) {
            c->pm4 = 0;
            c->pm4mode_given = 0;
            shell_parse_fail(c, "00M", "Error: Cannot specify pm4onpci with pm4infb enabled.\n");
            return CHAIN_ERROR;
        }
        c->pm4 = 1;
        c->pm4onpci = 1;
        m = true;
    }
    if (E(o, "pm4infb")) {
        if (c->pm4onpci) {
            shell_parse_fail(c, "00M", "Error: Cannot specify pm4infb with pm4onpci enabled.\n");
            return CHAIN_ERROR;
        }
        c->pm4 = 1;
        c->pm4infb = 1;
        m = true;
    }
    if (E(o, "ps")) m = true;
    if (E(o, "q")) { c->q = 1; m = true; }
    if (P(o, "r", 1) && (o[1] == 0 || is_digit(o[1]))) {
        repeat_value(o + 1, &v.suite_repeat);
        c->r_given = 1;
        m = true;
    }
    if (P(o, "rs", 2) && (o[2] == 0 || is_digit(o[2]))) {
        repeat_value(o + 2, &v.subtest_repeat);
        c->rs_given = 1;
        m = true;
    }
    if (PN(o, "rdfname", 7)) {
        // At most 12 characters: the name and its terminator fit the field
        // with room to spare.
        std::snprintf(v.rdf_name, 13, "%s", o + 7);
        c->rdfname = 1;
        m = true;
    }
    if (P(o, "roomtemp", 8)) { c->roomtemp = 1; m = true; }
    if (E(o, "bproms")) { c->bproms = 1; m = true; }
    if (E(o, "s")) { c->s = 1; m = true; }
    if (E(o, "skipnd4g")) {
        c->nd4g_use = 0;
        if (hk.nd4g_enable) hk.nd4g_enable(0);
        m = true;
    }
    if (PN(o, "fnd4gsize", 9)) {
        i32 n;
        if (read_dec(o + 9, &n)) {
            if (hk.nd4g_set_top) hk.nd4g_set_top(static_cast<u32>(n));
            shell_log_printf(v.log, LOG_BOTH, "Forcing ND4G size to %d\n", static_cast<int>(n));
        }
        m = true;
    }
    if (E(o, "t")) { c->timeout_terminate = 1; m = true; }
    if (PN(o, "timeout:", 8)) {
        c->timeout_terminate = 1;
        i32 n;
        if (read_dec(o + 8, &n)) {
            if (hk.fifo_set_timeout_ticks) hk.fifo_set_timeout_ticks(static_cast<u32>(n));
            if (hk.fifo_set_pm4_timeout_ticks) hk.fifo_set_pm4_timeout_ticks(static_cast<u32>(n));
        }
        m = true;
    }
    if (E(o, "gentvregs")) { QRL_cfgptr->gentvregs = 1; m = true; }
    if (E(o, "pal")) { QRL_cfgptr->tv_standard = 2; m = true; }
    if (E(o, "ntsc")) { QRL_cfgptr->tv_standard = 1; m = true; }
    if (E(o, "tdbw")) { c->tdbw = 1; c->timeout_terminate = 1; m = true; }
    if (E(o, "tile")) { c->tile = 1; m = true; }
    if (P(o, "multipixthres", 13)) {
        dec_into(o + 13, &v.multipix_thres);
        c->multipixthres = 1;
        c->visualerr = 1;
        m = true;
    }
    bool thresdelta = false;
    if (P(o, "thresdelta", 10)) {
        u32 d;
        if (read_hex(o + 10, &d)) v.thres_delta = d & 0xFF;
        c->thresdelta = 1;
        m = thresdelta = true;
    }
    if (!thresdelta && P(o, "thres", 5)) {
        dec_into(o + 5, &v.pix_thres);
        c->thres_given = 1;
        c->visualerr = 1;
        m = true;
    }
    if (P(o, "vbpixthres", 10)) {
        dec_into(o + 10, &v.vbpix_thres);
        c->vbpixthres = 1;
        c->visualerr = 1;
        m = true;
    }
    if (P(o, "compdelta", 9)) {
        u32 d;
        if (read_hex(o + 9, &d)) v.comp_delta = d & 0xFF;
        c->compdelta = 1;
        m = true;
    }
    if (P(o, "chksummask", 10)) {
        u32 d;
        if (read_hex(o + 10, &d)) v.chksum_mask = d & 0xFF;
        c->chksummask = 1;
        m = true;
    }
    if (E(o, "track")) { c->track = 1; m = true; }
    if (P(o, "track:", 6)) {
        c->track = 1;
        c->track_named = 1;
        std::snprintf(v.track_name, sizeof v.track_name, "%s", o + 6);
        shell_log_printf(v.log, LOG_SCREEN, "trackfile: %s\n", v.track_name);
        if (FILE* f = shell_open_file(v.track_name, "a")) {
            std::fprintf(f, "Running %s\n", ctx->program ? ctx->program : "");
            std::fclose(f);
        }
        m = true;
    }
    if (P(o, "dumpext:", 8)) {
        std::snprintf(v.dump_ext, sizeof v.dump_ext, "%s", o + 8);
        c->dumpext = 1;
        m = true;
    }
    if (P(o, "fpcaddr", 7)) { hex_into(o + 7, &c->post_port); m = true; }
    if (P(o, "hangid:", 7)) {
        shell_read_hangid_file(c, o + 7);
        m = true;
    } else if (P(o, "hangid", 6)) {
        shell_read_hangid_file(c, SHELL_HANGID_FILE);
        m = true;
    }
    if (P(o, "updaterdf", 9)) {
        if (c->no_reference_data == 0) {
            c->updaterdf = 1;
            if (o[9] == '!') c->updaterdf_confirm = 1;
        }
        m = true;
    }
    if (P(o, "vtxbufsize", 10)) {
        v.vtxbuf_size = 0;
        read_hex(o + 10, &v.vtxbuf_size);
        if (!power_of_two_in_range(v.vtxbuf_size)) {
            shell_parse_fail(c, "00N", "Error: Value %08Xh is out of range (128K to 32M, power of 2).\n",
                             v.vtxbuf_size);
            return CHAIN_ERROR;
        }
        c->vtxbufsize_given = 1;
        m = true;
    }
    if (P(o, "vtxbufloc", 9)) {
        i32 loc = 0;
        read_dec(o + 9, &loc);
        if (loc < 1 || loc > 3) {
            shell_parse_fail(c, "00P", "Error: Vertex buffer location is invalid.\n");
            return CHAIN_ERROR;
        }
        v.vtxbuf_loc = static_cast<u32>(loc);
        c->vtxbufloc_given = 1;
        m = true;
    }
    if (P(o, "pipeconf=", 9)) {
        static const struct {
            const char* name;
            u32 conf, cls;
        } configs[] = {{"Marlo", 0, 1},  {"TeslinA", 1, 1}, {"TeslinB", 2, 1},
                       {"Quesh", 3, 2},  {"PardoA", 4, 2},  {"PardoB", 5, 2}};
        bool found = false;
        for (const auto& pc : configs) {
            if (E(o + 9, pc.name)) {
                v.pipe_conf = pc.conf;
                v.pipe_class = pc.cls;
                c->pipeconf_given = c->pipeclass_given = 1;
                found = true;
                break;
            }
        }
        if (found) m = true;
        else shell_log_printf(v.log, LOG_BOTH, "Invalid pipe config: %s\n", o + 9);
    }
    if (P(o, "ovlmarker:", 10)) {
        c->ovlmarker = 1;
        hex_into(o + 10, &v.ovl_marker_color);
        m = true;
    }
    if (E(o, "ovlmarker")) { c->ovlmarker = 1; m = true; }
    if (E(o, "visualerr")) { c->visualerr = 1; m = true; }
    if (E(o, "wc")) { c->wc = 1; m = true; }

    // The program's own options.
    if (!m && ctx->option_fn) {
        i16 handled = 0;
        ctx->option_fn(c, index, ctx->token_count, &handled);
        m = handled != 0;
    }

    if (P(o, "pcrtc", 5)) {
        if (pick_option(c, PICK_PCRTC, o + 5) == CHAIN_ERROR) return CHAIN_ERROR;
        m = true;
    }
    if (P(o, "scrtc", 5)) {
        if (pick_option(c, PICK_SCRTC, o + 5) == CHAIN_ERROR) return CHAIN_ERROR;
        m = true;
    }
    if (P(o, "pmode", 5)) {
        if (pick_option(c, PICK_PMODE, o + 5) == CHAIN_ERROR) return CHAIN_ERROR;
        m = true;
    }
    if (P(o, "smode", 5)) {
        if (pick_option(c, PICK_SMODE, o + 5) == CHAIN_ERROR) return CHAIN_ERROR;
        m = true;
    }
    {
        // Routing outputs: 0 CRT, 1 TV, 2 TMDS, 3 LVDS, 4 external TMDS, 5 external TV.
        static const struct {
            const char* name;
            int output;
            i16 value;
        } routes[] = {
            {"CRTOFF", 0, 0},     {"CRT1", 0, 1},       {"CRT2", 0, 2},       {"TVOFF", 1, 0},
            {"TV1", 1, 1},        {"TV2", 1, 2},        {"TV1CRT2", 1, 3},    {"TV2CRT2", 1, 4},
            {"EXTTVOFF", 5, 0},   {"EXTTV1", 5, 1},     {"EXTTV2", 5, 2},     {"TMDSOFF", 2, 0},
            {"TMDS1", 2, 1},      {"TMDS2", 2, 2},      {"EXTTMDSOFF", 4, 0}, {"EXTTMDS1", 4, 1},
            {"EXTTMDS2", 4, 2},   {"LVDSOFF", 3, 0},    {"LVDS1", 3, 1},      {"LVDS2", 3, 2},
        };
        for (const auto& r : routes) {
            if (E(o, r.name)) {
                c->routing_given[r.output] = 1;
                v.routing[r.output] = r.value;
                m = true;
            }
        }
    }
    if (E(o, "LCDEXPANDED") && !c->LCDNONEXPANDED) { c->LCDEXPANDED = 1; v.routing[6] = 1; m = true; }
    if (E(o, "LCDNONEXPANDED") && !c->LCDEXPANDED) { c->LCDNONEXPANDED = 1; v.routing[6] = 0; m = true; }
    if (E(o, "USECRTC1ONLY") && !c->USECRTC2ONLY) { c->USECRTC1ONLY = 1; m = true; }
    if (E(o, "USECRTC2ONLY") && !c->USECRTC1ONLY) { c->USECRTC2ONLY = 1; m = true; }
    if (P(o, "fcrtcoffset", 11)) { c->fcrtcoffset = 1; hex_into(o + 11, &c->crtc1_offset); m = true; }
    if (P(o, "fcrtc2offset", 12)) { c->fcrtc2offset = 1; hex_into(o + 12, &c->crtc2_offset); m = true; }
    if (P(o, "ffboffset", 9)) { c->ffboffset = 1; hex_into(o + 9, &c->fb_offset); m = true; }
    if (E(o, "ftvon")) {
        if (hk.tvout_set_output_mask) hk.tvout_set_output_mask(0xF8FFFFFF);
        m = true;
    }
    if (E(o, "useagpasfb")) { c->useagpasfb = 1; m = true; }

    return m ? CHAIN_MATCHED : CHAIN_UNMATCHED;
}

void shell_echo_settings_first(SHELL_CL* c, const SHELL_PARSE_CTX* ctx) {
    SHELL_VAR& v = c->var;
    const i16 lv = ctx->echo_level;
    FILE* log = v.log;
    auto say = [&](const char* text) { shell_log_printf(log, lv, "%s", text); };

    say(c->nd4g_use == 0 || !xms_driver_present() ? "Skipping ND4G ...\n" : "Using ND4G ...\n");
    if (c->fbndn) {
        QRL_set_forced_bndn(v.forced_bus, v.forced_dev);
        QRL_force_bndn_on();
        shell_log_printf(log, lv, "Using forced BN=%02Xh, DN=%02Xh for detection ...\n", v.forced_bus,
                         v.forced_dev);
    }
    if (c->fid) {
        QRL_set_forced_chipid(v.forced_chip_id);
        QRL_force_chipid_on();
        shell_log_printf(log, lv, "Using forced chip ID %08Xh for detection ...\n", v.forced_chip_id);
    }
    if (c->fiobase) {
        QRL_set_forced_iobase(v.forced_iobase);
        QRL_force_iobase_on();
        shell_log_printf(log, lv, "Using forced I/O base address %04Xh for detection ...\n", v.forced_iobase);
    }
    if (c->fmembase) {
        QRL_set_forced_membase(v.forced_mem_base);
        QRL_force_membase_on();
        shell_log_printf(log, lv, "Using forced memory base %08Xh for detection ...\n", v.forced_mem_base);
    }
    if (c->fregbase) {
        QRL_set_forced_regbase(v.forced_reg_base);
        QRL_force_regbase_on();
        shell_log_printf(log, lv, "Using forced register base %08Xh for detection ...\n", v.forced_reg_base);
    }
    if (c->fregtest) {
        QRL_force_regtest_skip_on();
        say("Using forced register test skipping for detection ...\n");
    }
    if (c->fromseg) {
        QRL_set_forced_romseg(v.forced_rom_seg);
        QRL_force_romseg_on();
        shell_log_printf(log, lv, "Using forced ROM segment %08Xh for detection ...\n", v.forced_rom_seg);
    }
    if (c->frominst) {
        QRL_set_forced_rominst(v.rom_instance);
        QRL_force_rominst_on();
        shell_log_printf(log, lv, "Using forced ROM instance a0h + %02Xh for detection ...\n",
                         static_cast<unsigned>(static_cast<u16>(v.rom_instance)));
    }
    if (c->fmemsize) {
        QRL_set_forced_memsize(v.forced_mem_size);
        QRL_force_memsize_on();
        shell_log_printf(log, lv, "Using forced memory size %08Xh for detection ...\n", v.forced_mem_size);
    }
    if (c->fregapsize) {
        QRL_set_forced_regapsize(v.forced_reg_ap_size);
        QRL_force_regapsize_on();
        shell_log_printf(log, lv, "Using forced register aperture size %08Xh for detection ...\n",
                         v.forced_reg_ap_size);
    }
    if (c->fmemapsize) {
        QRL_set_forced_memapsize(v.forced_mem_ap_size);
        QRL_force_memapsize_on();
        shell_log_printf(log, lv, "Using forced memory aperture size %08Xh for detection ...\n",
                         v.forced_mem_ap_size);
    }
    if (c->fagpapoff) {
        QRL_set_forced_agpapoff(v.forced_agp_ap_off);
        QRL_force_agpapoff_on();
        shell_log_printf(log, lv, "Using forced AGP aperture offset %08Xh for detection ...\n",
                         v.forced_agp_ap_off);
    }
    if (c->fpalign) {
        QRL_set_forced_pitch_align(v.pitch_align);
        QRL_force_pitch_align_on();
        shell_log_printf(log, lv, "Using forced pitch alignment %d for mode setting ...\n", v.pitch_align);
    }
    if (c->agp) {
        say("AGP support enabled ...\n");
        if (c->agp_rate_force) say("AGP rate force flag enabled ...\n");
        if (v.agp_target_rate != 0 && v.agp_rate != 0) {
            say("AGP target rate support enabled ...\n");
            if (c->tagp_rate_force) say("AGP target rate force flag enabled ...\n");
        }
        if (v.agp_target_rate == 0 || v.agp_rate == 0) {
            v.agp_target_rate = 0;
            c->tagp_rate_force = 0;
        }
        QRL_set_agp_flag();
        if (c->agpmin) say("AGP minimum setting enabled ...\n");
    }
    if (c->fw) {
        say("FastWrite support enabled ...\n");
        if (c->fw_force) say("Force FastWrite option enabled ...\n");
    }
    if (c->agprq) shell_log_printf(log, lv, "AGP RQ is set to %02Xh ...\n", static_cast<unsigned>(v.agp_rq & 0xFF));
    if (v.reg_aperture == 1) say("Using register 0 aperture ...\n");
    if (v.reg_aperture == 2) say("Using register 1 aperture ...\n");
    if (v.mem_aperture == 1) say("Using memory 0 aperture ...\n");
    if (v.mem_aperture == 2) say("Using memory 1 aperture ...\n");
    if (c->bmchkskip) say("BM support check is being bypassed ...\n");
    if (c->debug) say("Debug flag enabled ...\n");
    if (c->eofe) say("Exit on first error flag enabled ...\n");
    if (c->e) c->expanded_status = 1;
    if (c->timeout_terminate) say("Timeout terminate enabled ...\n");
    if (c->noautordf) say("Auto RDF name association is disabled ...\n");
    if (c->idf) say(c->idf_skip ? "ID file option enabled (skip tests) ...\n" : "ID file option enabled (run tests) ...\n");
    if (c->noclosemode) say("Keeping mode open after end of test ...\n");
    if (c->noagpdbi) say("Disable AGP DBI ...\n");
    if (c->nopcidbi) say("Disable PCI DBI ...\n");
    if (c->noinstmodes) say("Installed modes are disabled ...\n");
    if (c->nomono) say("Monochrome dbw is disabled ...\n");
    if (c->aux_files == 0) say("Auxilliary files usage disabled.\n");
    if (c->nomserr) say("Disable treating mode set error as error ...\n");
    if (c->nopickchk) say("Disable pickmode/pickcrtc checking ...\n");
    if (c->nordfload) say("Reference data file (RDF) loading disabled ...\n");
    if (c->noreset) say("No reset flag enabled ...\n");
    if (c->norbreset) say("No RB reset flag enabled ...\n");
    if (c->norom) {
        say("No ROM flag enabled ...\n");
        QRL_set_norom(1);
    } else {
        QRL_set_norom(0);
    }
    if (c->nw) say("No wait on error enabled (not effected by '-s') ...\n");
    if (c->nowindetect) say("Windows DOS box mode detection disabled ...\n");
}

void shell_echo_settings_rest(SHELL_CL* c, const SHELL_PARSE_CTX* ctx) {
    SHELL_VAR& v = c->var;
    const i16 lv = ctx->echo_level;
    FILE* log = v.log;
    if (c->rdfname) shell_log_printf(log, lv, "Default RDF name changed to '%s' ...\n", v.rdf_name);
    if (c->bproms) {
        shell_log_printf(log, lv, "Bpro mode set flag enabled ...\n");
        QRL_set_bpro_modeset(1);
    }
    if (c->rs_given) shell_log_printf(log, lv, "Sub-test repeat value set to %ld ...\n", static_cast<long>(v.subtest_repeat));
    if (c->r_given) shell_log_printf(log, lv, "Test suite repeat value set to %ld ...\n", static_cast<long>(v.suite_repeat));
    if (c->tile) shell_log_printf(log, lv, "Memory tile flag enabled ...\n");
    if (c->thres_given)
        shell_log_printf(log, lv, "Pixel threshold rejection enabled (%ld pixels) ...\n", static_cast<long>(v.pix_thres));
    if (c->vbpixthres)
        shell_log_printf(log, lv, "Very Bad pixel threshold rejection enabled (%ld pixels) ...\n",
                         static_cast<long>(v.vbpix_thres));
    if (c->multipixthres)
        shell_log_printf(log, lv, "Multiple Bad pixel threshold rejection enabled (%ld pixels) ...\n",
                         static_cast<long>(v.multipix_thres));
    if (c->updaterdf) shell_log_printf(log, lv, "Update reference data file (RDF) enabled ...\n");
}
