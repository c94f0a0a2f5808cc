// zelaudio's option record: defaults, the option callback and the DSP clock
// table.
#include <cstdio>
#include <cstring>

#include "videoin/decoder.h"
#include "shell/parser.h"
#include "shell/strutil.h"
#include "zelaudio/zelaudio.h"

namespace {
// Turns command-line options into fields of the ZelaudioOptions record that the shell keeps for
// the program. zelaudio_option_defaults resets the record, so it has to run before the parsing,
// which changes only the fields an option names. The handled flag tells the caller whether an
// argument was taken. DSP clock requests go through a table built at compile time, with a computed
// setting for frequencies that have no row.
ZelaudioOptions& options_of(SHELL_CL* c) { return *static_cast<ZelaudioOptions*>(get_program_options(c)); }

// Compares only as many characters as name has, ignoring case, so trailing text is accepted:
// "squareX" matches "square".
bool has_prefix(const char* text, const char* name) {
    return str_compare_nocase_n(text, name, static_cast<int>(std::strlen(name))) == 0;
}

constexpr double DSPF_MIN = 200.0;
constexpr double DSPF_MAX = 350.0;
constexpr double REFERENCE_MHZ = 27.0;
constexpr u32 PLL_P = 1;
constexpr int DSPF_TEXT_MAX = 11;
constexpr size_t CAPFILE_MAX = 12;

// The fields do not overlap as long as m is below 2048 and n below 8192.
constexpr u32 pll_word(u32 m, u32 n, u32 p) { return (p << 24) | (n << 11) | m; }

constexpr u32 gcd(u32 a, u32 b) { return b == 0 ? a : gcd(b, a % b); }

// f/27 in lowest terms; M the smallest multiple of the denominator that is at
// least 28; N = f * M / 27.  350 MHz has a row of its own.
constexpr DspPllRow dspf_row(u32 mhz) {
    // 27 x 1737 / 134 is about 349.99, so this row is a near value; the general rule would give M
    // = 54, N = 700.
    if (mhz == 350) return {350, pll_word(134, 1737, PLL_P)};
    // For 200 MHz the gcd is 1, so den = 27, M = 54 and N = 400, packed as 0x010C8036. For 225 MHz
    // the gcd is 9, so den = 3, M = 30 and N = 250. M is a multiple of den, so the division for N
    // is exact.
    const u32 den = 27 / gcd(mhz, 27);
    u32 m = den;
    while (m < 28) m += den;
    return {mhz, pll_word(m, mhz * m / 27, PLL_P)};
}

constexpr auto build_table() {
    struct Table {
        DspPllRow rows[DSPF_PLL_ROWS + 1];
    } t{};
    for (u32 i = 0; i < DSPF_PLL_ROWS; ++i) t.rows[i] = dspf_row(200 + i);
    // The zero frequency ends the search in zelaudio_dsp_pll, which has no row count.
    t.rows[DSPF_PLL_ROWS] = {0, 0};
    return t;
}
constexpr auto kTable = build_table();

// -dspf<MHz>: false (untaken) when out of range.
bool take_dspf(ZelaudioOptions& o, const char* value) {
    char text[DSPF_TEXT_MAX + 1] = {};
    // At most 11 characters are copied into 12 zeroed bytes, so the text stays terminated.
    std::strncpy(text, value, DSPF_TEXT_MAX);
    double mhz = 0.0;
    // No number after -dspf still counts as taken and leaves dsp_pll as it was.
    if (std::sscanf(text, "%lf", &mhz) != 1) return true;
    // Written so that NaN, which no compare holds for, is out of range too.
    if (!(mhz >= DSPF_MIN && mhz <= DSPF_MAX)) {
        std::printf("Frequency is out of range\n");
        return false;
    }
    o.dsp_pll = zelaudio_dsp_pll(mhz);
    return true;
}

void scan_i16(const char* text, i32* field) {
    short v = 0;
    // Going through u16 makes the result 0 to 65535: "-1" is stored as 65535. Text without a
    // number leaves the field alone.
    if (std::sscanf(text, "%hd", &v) == 1) *field = static_cast<u16>(v);
}
}  // namespace

const DspPllRow* const dspf_pll_table = kTable.rows;

u32 zelaudio_dsp_pll(double mhz) {
    // Exact comparison, so only whole frequencies can hit a row; 250.5 falls through to the
    // calculation.
    for (const DspPllRow* r = dspf_pll_table; r->mhz != 0; ++r)
        if (static_cast<double>(r->mhz) == mhz) return r->pll;
    return decoder_calc_pll(REFERENCE_MHZ, static_cast<float>(mhz));
}

void zelaudio_option_defaults(SHELL_CL* c) {
    ZelaudioOptions& o = options_of(c);
    o = ZelaudioOptions{};
    o.file_format = 1;
    o.nodsphc = 0;
    o.swap = 1;
    o.square = 0;
    o.internal_generation = 1;
    o.needcapfile = 0;
    o.dsp_pll = 0;
    o.rfreq = 3000.0;
    o.lfreq = 300.0;
    o.samptr1 = 10664;
    o.samptr2 = 48000;
    std::snprintf(o.capfile, sizeof o.capfile, "%s", "capture.aud");
    o.amp = 10922;
    o.cmdretry = 32;
}

void zelaudio_parse_option_text(SHELL_CL* c, const char* option, i16* handled) {
    *handled = 0;
    if (option == nullptr || (option[0] != '-' && option[0] != '/')) return;
    ZelaudioOptions& o = options_of(c);
    const char* a = option + 1;
    auto take = [&](bool taken) { *handled = taken ? 1 : 0; };
    if (str_compare_nocase(a, "null") == 0) return take(true);
    if (has_prefix(a, "dspf")) return take(take_dspf(o, a + 4));
    if (has_prefix(a, "nodsphc")) { o.nodsphc = 1; return take(true); }
    if (has_prefix(a, "textfile")) { o.file_format = 0; return take(true); }
    if (has_prefix(a, "injectfile")) { o.internal_generation = 0; return take(true); }
    if (has_prefix(a, "square")) { o.square = 1; return take(true); }
    // A value that does not parse keeps the earlier frequency, yet the option is still reported as
    // taken.
    if (has_prefix(a, "rfreq=")) { std::sscanf(a + 6, "%lf", &o.rfreq); return take(true); }
    if (has_prefix(a, "lfreq=")) { std::sscanf(a + 6, "%lf", &o.lfreq); return take(true); }
    if (has_prefix(a, "amp=")) { std::sscanf(a + 4, "%d", &o.amp); return take(true); }
    if (has_prefix(a, "noswap")) { o.swap = 0; return take(true); }
    if (has_prefix(a, "samptr1=")) { scan_i16(a + 8, &o.samptr1); return take(true); }
    if (has_prefix(a, "samptr2=")) { scan_i16(a + 8, &o.samptr2); return take(true); }
    if (has_prefix(a, "needcapfile")) { o.needcapfile = 1; return take(true); }
    if (has_prefix(a, "capfile")) {
        const char* name = a + 7;
        if (*name == '\0') return take(false);
        // strncpy adds no terminator when the name has 12 or more characters, so the clearing
        // beforehand matters.
        std::memset(o.capfile, 0, sizeof o.capfile);
        std::strncpy(o.capfile, name, CAPFILE_MAX);
        return take(true);
    }
    if (has_prefix(a, "cmdretry")) {
        short v = 0;
        // Stored with its sign, unlike the samptr values.
        if (std::sscanf(a + 8, "%hd", &v) == 1) o.cmdretry = v;
        return take(true);
    }
}

void zelaudio_parse_option(SHELL_CL* c, i16 index, i16 count, i16* handled) {
    (void)count;
    *handled = 0;
    // Checked against both the argument count and the size of the list before indexing.
    if (index < 0 || index >= shell_arg_count || index >= SHELL_ARG_ENTRIES) return;
    zelaudio_parse_option_text(c, shell_arg_list[index], handled);
}
