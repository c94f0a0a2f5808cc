// The vertex-shader assembler's driver: one source file assembled from start
// to end, with its log, its listing and its ".pvi" and ".pvc" files, and the
// output base that the 3D library derives from a source path.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <string>

#include "primlib/primlib.h"
#include "primlib/pvs/pvs_internal.h"
#include "primlib/pvs/pvs_parser.h"
#include "shell/strutil.h"

namespace {

// The parser's line buffer holds 255 characters and its terminator; a longer
// line is read as several pieces.
constexpr int LINE_BUFFER = 256;
// No source (an endless device, a runaway file) keeps the run reading for ever.
constexpr long SOURCE_READ_BUDGET = 16L << 20;

bool given(const char* path) { return path != nullptr && path[0] != 0; }

// The files of one run.  Whatever is still open when the run ends early is
// closed here, each once.
struct RunFiles {
    FILE* source = nullptr;
    FILE* log = nullptr;  // null while the log is standard output
    FILE* listing = nullptr;
    FILE* pvi = nullptr;
    FILE* pvc = nullptr;
    std::string pvi_path, pvc_path;

    RunFiles() = default;
    RunFiles(const RunFiles&) = delete;
    RunFiles& operator=(const RunFiles&) = delete;
    ~RunFiles() {
        for (FILE** f : {&source, &log, &listing, &pvi, &pvc}) close(*f);
    }
    // True when everything written to the file reached it.
    static bool close(FILE*& f) {
        if (f == nullptr) return true;
        const bool written = std::ferror(f) == 0;
        const bool closed = std::fclose(f) == 0;
        f = nullptr;
        return written && closed;
    }
};

// Opens one file of the run; a file that does not open ends the run.
bool open_file(FILE*& f, const char* path, const char* mode) {
    f = shell_open_file(path, mode);
    if (f == nullptr) Primlib::print("Cannot not open file = %s\n", path);
    return f != nullptr;
}

bool open_files(RunFiles& files, const char* source, const char* log, const char* listing, const char* output_base) {
    if (!open_file(files.source, given(source) ? source : "", "r")) return false;
    if (given(log)) {
        if (!open_file(files.log, log, "w")) return false;
        std::fprintf(files.log, "pvsc log file for file = %s\n", source);
    }
    if (given(listing) && !open_file(files.listing, listing, "w")) return false;
    if (given(output_base)) {
        files.pvi_path = std::string(output_base) + ".pvi";
        files.pvc_path = std::string(output_base) + ".pvc";
        if (!open_file(files.pvi, files.pvi_path.c_str(), "w")) return false;
        if (!open_file(files.pvc, files.pvc_path.c_str(), "w")) return false;
        std::fputs("v.s.1.0\n", files.pvi);
        std::fputs("**constants\n", files.pvc);
    }
    return true;
}

// A file whose writes did not all reach it counts as one more error.
int closed_or_error(FILE*& f, const char* path) {
    if (RunFiles::close(f)) return 0;
    Primlib::print("Cannot write file = %s\n", path);
    return 1;
}

// Addresses from..to of the image's range fields, as far as they lie in
// 0..limit-1; none when to is below from.
struct AddressRange {
    i64 from, to;
};
AddressRange within(i64 from, i64 to, i64 limit) { return {std::max<i64>(from, 0), std::min<i64>(to, limit - 1)}; }

// The listing's rows of one instruction: its opcode and destination fields,
// then every source word, the unused copies included.
void list_instruction(FILE* f, const u32* e, int address, const std::string& text) {
    const auto bit = [](u32 w, int n) { return static_cast<int>((w >> n) & 1); };
    const u32 d = e[0];
    std::fprintf(f, "prog_vert_shader %1d %3d", 0, address);
    std::fprintf(f, "  %2d   %2d  %2d  %1d %1d %1d %1d", static_cast<int>(d & 0xFF), static_cast<int>((d >> 8) & 0xF),
                 static_cast<int>((d >> 13) & 0x7F), bit(d, 20), bit(d, 21), bit(d, 22), bit(d, 23));
    for (int i = 1; i <= 3; ++i) {
        const u32 s = e[i];
        const auto select = [s](int c) { return static_cast<int>((s >> (13 + 3 * c)) & 7); };
        std::fprintf(f, "     %1d  %3d   %1d   %1d %1d %1d %1d %1d  %1d %1d %1d %1d", static_cast<int>(s & 0xF),
                     static_cast<int>((s >> 5) & 0xFF), bit(s, 4), static_cast<int>((s >> 29) & 3), select(0),
                     select(1), select(2), select(3), bit(s, 25), bit(s, 26), bit(s, 27), bit(s, 28));
    }
    std::fprintf(f, "  %s\n", text.c_str());
}

// A constant is listed only when none of its components is zero (either sign).
bool all_components_set(const u32* c) {
    for (int i = 0; i < 4; ++i)
        if ((c[i] & 0x7FFFFFFF) == 0) return false;
    return true;
}

void list_constants(FILE* f, const PvsImage& image) {
    if (image.first_constant == PVS_NOT_SET) return;
    std::fputs("\n\n", f);
    std::fputs("adrs      x            y          z            w\n", f);
    std::fputs("----  ----------  ----------  ----------  ----------\n", f);
    const AddressRange r = within(image.first_constant, image.last_constant, PVS_CONSTANTS);
    for (i64 a = r.from; a <= r.to; ++a) {
        const u32* c = image.constants[a];
        if (!all_components_set(c)) continue;
        std::fprintf(f, "0x%02x  0x%08x  0x%08x  0x%08x  0x%08x   |  %d  %10f  %10f  %10f  %10f\n",
                     static_cast<unsigned>(a), c[0], c[1], c[2], c[3], static_cast<int>(a),
                     static_cast<double>(std::bit_cast<float>(c[0])), static_cast<double>(std::bit_cast<float>(c[1])),
                     static_cast<double>(std::bit_cast<float>(c[2])), static_cast<double>(std::bit_cast<float>(c[3])));
    }
}

}  // namespace

std::string pvs_output_base(const char* source) {
    const std::string path = source ? source : "";
    const size_t name = path.find_last_of("/\\");
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (name != std::string::npos && dot < name)) return path;
    return path.substr(0, dot);
}

void PvsParser::read_source(FILE* source, const char* path) {
    LineReader lines(source, SOURCE_READ_BUDGET);
    char piece[LINE_BUFFER];
    while (lines.next(piece, sizeof piece)) take_line(piece);
    if (lines.spent()) report(PVS_ERROR, path, " %s : source longer than 16 MB, the rest is not read");
}

void PvsParser::write_listing(FILE* f, const char* path) const {
    const PvsImage& image = image_;
    const i64 first = static_cast<i32>(image.first_instruction), last = static_cast<i32>(image.last_instruction);
    std::fprintf(f, "rem  file: %s\n", path);
    std::fputs("rem pvs_counts wait initial_instr_count xform_valid_instr_count last_instr_count\n", f);
    std::fprintf(f, "pvs_counts %3d %3d %3d %3d\n", 0, static_cast<i32>(image.first_instruction),
                 static_cast<i32>(image.xform_valid_instruction), static_cast<i32>(image.last_instruction));
    std::fputs("rem              w   a       destination()              src1( )                        src2()                         src3()\n", f);
    std::fputs("rem              t   d   0 (reg  off   we's ) (reg  off add add swizzle    mod  ) (reg  off add add swizzle  mod    ) (reg  off add add swizzle  mod    )\n", f);
    std::fputs("rem              s   d   p (type set x y z w) (type set  md sel x y z w  x y z w) (type set  md sel x y z w  x y z w) (type set  md sel x y z w  x y z w)\n", f);
    std::fputs("rem              - ---  --  ---- --- - - - -   ---- ---  -- --- - - - -  - - - -   ---- ---  -- --- - - - -  - - - -   ---- ---  -- --- - - - -  - - - -\n", f);
    const AddressRange r = within(first, last, PVS_INSTRUCTIONS);
    for (i64 a = r.from; a <= r.to; ++a)
        list_instruction(f, image.instructions[a], static_cast<int>(a), format_instruction(image, static_cast<int>(a)));
    list_constants(f, image);
}

// Opens the run's files, reads every line of the source, then writes the
// summaries, the listing and the output files' notice.  The result is the
// number of errors (a file that did not take its writes counts as one), or
// 1 when a file does not open.
i32 PvsParser::assemble_file(const char* source, const char* log, const char* listing, u8 flags, const char* version,
                             const char* output_base) {
    RunFiles files;
    if (!open_files(files, source, log, listing, output_base)) return 1;
    set_log(files.log ? files.log : stdout);
    set_pvi(files.pvi);
    start_run(flags, version ? version : "");

    read_source(files.source, source);

    int failed_writes = 0;
    if (files.log) {
        std::fprintf(files.log, "\n\n%s  : %d lines parsed: %d error(s), %d warning(s)\n", source, line_number_,
                     errors_, warnings_);
        failed_writes += closed_or_error(files.log, log);
        set_log(stdout);
    }
    Primlib::print("\n\n%s  : %d lines parsed, %d error(s): %d warning(s)\n\n", source, line_number_, errors_,
                   warnings_);
    if (files.listing) {
        write_listing(files.listing, listing);
        if (closed_or_error(files.listing, listing) == 0)
            Primlib::print("pvs instruction addresses %d to %d output to file=%s\n\n",
                           static_cast<i32>(image_.first_instruction), static_cast<i32>(image_.last_instruction),
                           listing);
        else
            ++failed_writes;
    }
    if (given(log) && errors_ + warnings_ > 0) Primlib::print("errors and warnings printed to file = pvsc.log\n\n");
    if (files.pvi) {
        set_pvi(nullptr);
        const int pvi_failed = closed_or_error(files.pvi, files.pvi_path.c_str());
        const int pvc_failed = closed_or_error(files.pvc, files.pvc_path.c_str());
        if (pvi_failed + pvc_failed == 0)
            Primlib::print("Output files %s & %s generated\n\n", files.pvi_path.c_str(), files.pvc_path.c_str());
        failed_writes += pvi_failed + pvc_failed;
    }
    RunFiles::close(files.source);
    return errors_ + failed_writes;
}
