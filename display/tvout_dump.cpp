// The TV-out register file of -gentvregs.  The video BIOS names the TV
// standard (AX = A016h, CH = 0; CH returns it); the file is
// "<prefix><xres/10>X<yres/10>.C" (variant b: "...I.C") in the current
// directory, so that NTSC 640 x 480 gives N64X48.C, a DOS 8.3 name.  NTSC
// and PAL have the prefixes N and P; the other standards take their full
// name as prefix (PALM64X48.C), and a standard outside 1-8 is named UNKNOWN
// with the prefix U.
#include "display/tvout_dump.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "display/dualcrtc_services.h"
#include "platform/platform.h"
#include "qrl/cfg.h"

namespace {

struct Standard {
    const char* name;
    const char* prefix;
};
// By the BIOS's number, from 1.
constexpr Standard STANDARDS[] = {
    {"NTSC", "N"},   {"PAL", "P"},     {"PALM", "PALM"},   {"PAL60", "PAL60"},
    {"NTSCJ", "NTSCJ"}, {"SCART", "SCART"}, {"PALCN", "PALCN"}, {"PALN", "PALN"},
};
constexpr Standard UNKNOWN_STANDARD = {"UNKNOWN", "U"};

const Standard& standard_of(u8 number) {
    return number >= 1 && number <= std::size(STANDARDS) ? STANDARDS[number - 1] : UNKNOWN_STANDARD;
}

// The text that differs between the variants.
struct Variant {
    const char* table;         // the FIFO table's name
    const char* function;      // the function's name before the mode part
    const char* fifo_field;    // the record's FIFO field
    int body_width;            // the body's opening lines padded to this
    int name_width;            // the field names padded to this
    const char* short_end;     // the end of an 8- or 16-bit field's line
    const char* first_encoder_field, *last_field;
    const char* file_suffix;
};
constexpr Variant VARIANTS[] = {
    {"tvfifo", "set", "tv_fifo", 48, 24, " ;", "disp_output_cntl", "l54_dto_increments", ".C"},
    {"Bxtvfifo", "Bxset", "chip_tv_fifo", 50, 29, "; ", "chip_tv_master_cntl", "chip_tv_dto_increments", "I.C"},
};

// The last field of the CRTC side.
constexpr const char* CRTC_SIDE_LAST = "lvds_pll_cntl";

int field_index(const char* name) {
    for (int i = 0; i < TVOUT_FIELD_COUNT; ++i)
        if (std::strcmp(TVOUT_FIELDS[i].name, name) == 0) return i;
    return -1;
}

void append(std::string* out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void append(std::string* out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    char line[160];
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    *out += line;
}

void fifo_table(std::string* out, const Variant& v, const CRTC_PARAMETERS& p) {
    const TvoutField& f = TVOUT_FIELDS[field_index(v.fifo_field)];
    append(out, "static QRL_UDWORD %s[] =\n{\n", v.table);
    for (int i = 0; i < TVO_FIFO_SIZE; ++i) {
        u32 entry = 0;
        std::memcpy(&entry, reinterpret_cast<const u8*>(&p) + f.offset + 4 * i, sizeof entry);
        append(out, "0x%08x, ", entry);
        if (i % 8 == 7) *out += "\n";
    }
    *out += "};\n\n";
}

void body_opening(std::string* out, const Variant& v) {
    char copy[80];
    std::snprintf(copy, sizeof copy, "      params->%s[i] = %s[i];", v.fifo_field, v.table);
    for (const char* line : {"{", "   QRL_WORD i;", "", "   for(i = 0; i < TVO_FIFO_SIZE; i++)", "   {",
                             static_cast<const char*>(copy), "   }"})
        append(out, "%-*s\n", v.body_width, line);
    *out += "\n";
}

void field_line(std::string* out, const Variant& v, const CRTC_PARAMETERS& p, const TvoutField& f) {
    u32 value = 0;
    std::memcpy(&value, reinterpret_cast<const u8*>(&p) + f.offset, f.size);
    append(out, "   params->%-*s= ", v.name_width, f.name);
    if (f.size == 1)
        append(out, "0x%02x%s\n", value, v.short_end);
    else if (f.size == 2)
        append(out, "0x%04x%s\n", value, v.short_end);
    else
        append(out, "0x%08x;\n", value);
}

// The fields of the CRTC side, then those of the variant's encoder; the
// FIFO tables are copied by the loop.
void field_lines(std::string* out, const Variant& v, const CRTC_PARAMETERS& p) {
    const int common_last = field_index(CRTC_SIDE_LAST);
    const int first = field_index(v.first_encoder_field), last = field_index(v.last_field);
    for (int i = 0; i < TVOUT_FIELD_COUNT; ++i) {
        const TvoutField& f = TVOUT_FIELDS[i];
        if ((i > common_last && i < first) || i > last || f.size > 4) continue;
        field_line(out, v, p, f);
    }
}

// The TV standard the video BIOS reports; 0 when it refuses the call.
u8 bios_tv_standard() {
    REGS r{};
    r.w.ax = 0xA016;
    r.h.ch = 0;
    REGS out = r;
    int386(0x10, &r, &out);
    return out.h.ah == 0 ? out.h.ch : 0;
}

void write_file(TvoutDumpVariant variant, const CRTC_PARAMETERS& params, const DUALCRTC_MODESET& request) {
    const u8 standard = bios_tv_standard();
    const int xres = request.crtc2.xres, yres = request.crtc2.yres;
    const std::string name = tvout_dump_file_name(variant, standard, xres, yres);
    const std::string text = tvout_dump_text(variant, params, standard, xres, yres);
    std::FILE* f = plat_open_regular_file(name.c_str(), "w");
    bool ok = f != nullptr && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (f != nullptr && std::fclose(f) != 0) ok = false;
    if (ok || !qrl_hooks.log_print) return;
    const std::string line = "Warning: Can not write TV register file " + name + ".\n";
    qrl_hooks.log_print(line.c_str());
}
}  // namespace

std::string tvout_dump_file_name(TvoutDumpVariant variant, u8 standard, int xres, int yres) {
    char size[32];
    std::snprintf(size, sizeof size, "%iX%i", xres / 10, yres / 10);
    return std::string(standard_of(standard).prefix) + size + VARIANTS[variant].file_suffix;
}

std::string tvout_dump_text(TvoutDumpVariant variant, const CRTC_PARAMETERS& params, u8 standard, int xres,
                            int yres) {
    const Variant& v = VARIANTS[variant];
    std::string out = "#include <qrl.h>\n\n";
    fifo_table(&out, v, params);
    append(&out, "void %s%s%ix%iCRTCregs(CRTC_PARAMETERS *params)\n", v.function, standard_of(standard).name, xres,
           yres);
    body_opening(&out, v);
    field_lines(&out, v, params);
    out += "}\n\n";
    return out;
}

void tvout_dump_params(const CRTC_PARAMETERS* params, const DUALCRTC_MODESET* request) {
    if (!QRL_cap(is_ostra)) return tvout_dump_params_b(params, request);
    write_file(TVOUT_DUMP_A, *params, *request);
}

void tvout_dump_params_b(const CRTC_PARAMETERS* params, const DUALCRTC_MODESET* request) {
    write_file(TVOUT_DUMP_B, *params, *request);
}
