// Reference data files: the file name, the loader, the writers, the merge of
// a run's failed checksums and the runners' checksum-file hooks.
//
// The file is C declaration text.  A checksum block is a header line naming
// the test (and the output of a per-output array), "{", 46 data lines of 10
// values "0x%08lX" and "};"; a GUI-CRC block has 3 data lines of 8 values
// "0x%04X".  Every read is bounded by the line as read: a value counts only
// when its "0x" and digits lie inside the line.
#include "shell/rdf.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "shell/keywait.h"
#include "platform/platform.h"
#include "qrl/cfg.h"
#include "shell/runner.h"
#include "shell/strutil.h"

SHELL_RDF_SERVICES shell_rdf_services = {};

void rdf_reset_state() { shell_rdf_services = SHELL_RDF_SERVICES{}; }

namespace {

constexpr int RDF_LINE_CHARS = 255;           // longest line read at once
constexpr long RDF_READ_BUDGET = 16L << 20;   // no file keeps a reader going for ever
constexpr int PATH_CHARS = SHELL_PATH_CHARS + RDF_NAME_CHARS + 1;
constexpr int HEADER_CHARS = 320;

// Names of the 30 output arrays of a per-output test; index 0 is the plain
// array.
const char* const OUTPUT_NAMES[RDF_OUTPUTS] = {
    "",         "tv1a",      "tv1b",   "tv1c",        "tv1d",     "tmds1",       "lvds1",    "auxtmds1",
    "auxlvds1", "crt2",      "tv2a",   "tv2b",        "tv2c",     "tv2d",        "tmds2",    "lvds2",
    "auxtmds2", "auxlvds2",  "exttmds1", "auxexttmds1", "exttmds2", "auxexttmds2", "exttv1a", "exttv1b",
    "exttv1c",  "exttv1d",   "exttv2a", "exttv2b",     "exttv2c",  "exttv2d",
};

bool rdf_starts_with(const char* line, const char* head) { return std::strncmp(line, head, std::strlen(head)) == 0; }

bool has_dual_crtc_block() { return QRL_cfgptr->dualcrtc != nullptr; }

bool gui_crc_family() { return QRL_cap(is_hesper) || QRL_cap(is_ilmar); }

// <directory><name>: the directory (a host path) whole, the name as long
// as a name may be.
void build_path(char* out, const char* dir, const char* name) {
    std::snprintf(out, PATH_CHARS, "%s%.*s", dir, RDF_NAME_CHARS, name);
}

void rdf_path(SHELL_CL* c, const char* default_name, char* out) {
    char name[RDF_NAME_CHARS + 1];
    rdf_file_name(c, default_name, name);
    build_path(out, c->var.rdf_dir, name);
}

void checksum_header(char* out, const TEST_ENTRY& t, int output) {
    std::snprintf(out, HEADER_CHARS, "static QRL_UDWORD test_%s_%sref[TEST_NMODES * TEST_NBPP] =", t.name,
                  OUTPUT_NAMES[output]);
}

void gui_crc_header(char* out, const TEST_ENTRY& t) {
    std::snprintf(out, HEADER_CHARS, "static QRL_UWORD test_%s_gui_crc_ref[TEST_CRC_INDICES] =", t.name);
}

QRL_UWORD* gui_crc_of(TEST_ENTRY* tests, int index) { return tests[0].gui_crc ? tests[0].gui_crc[index] : nullptr; }

// One checksum block of the file: a test and one of its arrays.
struct Block {
    i16 test;
    int output;
    QRL_UDWORD* values;
};

// The blocks in file order: per test with reference data its plain array,
// or in the dual-CRTC form for a per-output test its non-null output arrays
// below `outputs`.
std::vector<Block> blocks_of(TEST_ENTRY* tests, QRL_UDWORD** refs, i16 count, bool dual, int outputs) {
    std::vector<Block> v;
    for (i16 i = 0; i < count; ++i) {
        if (refs[i] == nullptr) continue;
        if (dual && (tests[i].flags & TEST_FLAG_PER_OUTPUT)) {
            QRL_UDWORD** po = reinterpret_cast<QRL_UDWORD**>(refs[i]);
            for (int o = 0; o < outputs; ++o)
                if (po[o]) v.push_back({i, o, po[o]});
        } else {
            v.push_back({i, 0, refs[i]});
        }
    }
    return v;
}

// The layout of the data lines of a block.
struct Shape {
    int lines;      // data lines
    int per_line;   // values per line
    int stride;     // characters from one value to the next
    int digits;     // hexadecimal digits after "0x"
};
constexpr Shape CHECKSUMS{TEST_NMODES, TEST_NBPP, 12, 8};
constexpr Shape GUI_CRCS{3, 8, 8, 4};

// The file's lines, counted from 1.
class Lines {
  public:
    explicit Lines(FILE* f) : reader_(f, RDF_READ_BUDGET) {}
    bool next() {
        if (!reader_.next(buf_, sizeof buf_)) {
            buf_[0] = 0;
            len_ = 0;
            return false;
        }
        ++number_;
        len_ = static_cast<std::size_t>(reader_.length());
        return true;
    }
    // True when the file held more than the reader's budget: not all of it
    // was read.
    bool cut() const { return reader_.spent(); }
    // Copies the line as read, a NUL byte in it included.
    void copy_to(FILE* out) const { std::fwrite(buf_, 1, len_, out); }
    const char* text() const { return buf_; }
    std::size_t length() const { return len_; }
    int number() const { return number_; }

  private:
    LineReader reader_;
    char buf_[RDF_LINE_CHARS + 1] = "";
    std::size_t len_ = 0;
    int number_ = 0;
};

// Where the values of a data line start: past the leading blanks and
// control characters.
std::size_t first_value(const char* line, std::size_t len) {
    std::size_t p = 0;
    while (p < len && p < RDF_LINE_CHARS && static_cast<unsigned char>(line[p]) <= 32) ++p;
    return p;
}

enum class Value { OK, MISSING, INVALID };

// Value `column` of a data line.  A value that would run past the line's end
// is as missing as one without "0x".
Value read_value(const char* line, std::size_t len, const Shape& s, int column, u32* out) {
    const std::size_t at = first_value(line, len) + static_cast<std::size_t>(s.stride * column);
    if (at + 2 + static_cast<std::size_t>(s.digits) > len) return Value::MISSING;
    if (line[at] != '0' || line[at + 1] != 'x') return Value::MISSING;
    // Every digit hexadecimal: no sign, blank or other character among them.
    u32 v = 0;
    for (int k = 0; k < s.digits; ++k) {
        const char ch = line[at + 2 + static_cast<std::size_t>(k)];
        if (!std::isxdigit(static_cast<unsigned char>(ch))) return Value::INVALID;
        v = v << 4 | static_cast<u32>(std::isdigit(static_cast<unsigned char>(ch)) ? ch - '0' : (ch | 0x20) - 'a' + 10);
    }
    *out = v;
    return Value::OK;
}

// ---------------------------------------------------------------------------
// Loader
// ---------------------------------------------------------------------------

// What a block's errors are called and recorded as.
struct BlockErrors {
    const char* invalid;      // value not hexadecimal
    const char* missing;      // value without "0x"
    const char* value_code;   // both of them
    const char* brace_code;   // no '{' or no "};"
    const char* header_code;  // header not found
    int quiet_end_after;      // data lines after which a missing "0x" ends the block quietly
};
const BlockErrors CHECKSUM_ERRORS{"Error: Checksum %d is invalid on line %d.\n",
                                  "Error: Missing '0x' for checksum %d on line %d.\n", "0AF", "0AG", "0AH", 17};
const BlockErrors GUI_CRC_ERRORS{"Error: CRC %d is invalid on line %d.\n",
                                 "Error: Missing '0x' for crc %d on line %d.\n", "0AK", "0AL", "0AM", GUI_CRCS.lines + 1};

enum class Read { CONVERTED, SKIPPED, STOP };

struct Loader {
    SHELL_CL* c;
    bool quiet;
    Lines lines;
    bool failed = false;

    void error(const char* code, const char* fmt, ...) __attribute__((format(printf, 3, 4))) {
        failed = true;
        if (quiet) return;
        va_list ap;
        va_start(ap, fmt);
        shell_report_errorv(c, code, fmt, ap);
        va_end(ap);
    }

    // One block: its header searched from the current line on, then "{",
    // the data lines into store(slot, value) and "};".
    template <typename Store>
    Read block(const char* header, const Shape& s, const BlockErrors& e, Store store) {
        do {
            if (!lines.next()) {
                error(e.header_code, "Error: Couldn't find test header '%s' in file.\n", header);
                return Read::STOP;
            }
        } while (!rdf_starts_with(lines.text(), header));
        if (!lines.next() || lines.text()[0] != '{') {
            error(e.brace_code, "Error: Missing open brace on line %d.\n", lines.number());
            return Read::STOP;
        }
        bool closing_read = false;
        for (int k = 0; k < s.lines && !closing_read; ++k) {
            const bool got = lines.next();
            for (int j = 0; j < s.per_line; ++j) {
                u32 v = 0;
                const Value r = got ? read_value(lines.text(), lines.length(), s, j, &v) : Value::MISSING;
                if (r == Value::INVALID) {
                    error(e.value_code, e.invalid, j + 1, lines.number());
                    return Read::STOP;
                }
                if (r == Value::MISSING) {
                    if (k >= e.quiet_end_after) {
                        closing_read = true;  // this line closes the block
                        break;
                    }
                    error(e.value_code, e.missing, j + 1, lines.number());
                    return Read::SKIPPED;
                }
                store(k * s.per_line + j, v);
            }
        }
        if (!closing_read) (void)lines.next();
        if (!rdf_starts_with(lines.text(), "};")) {
            error(e.brace_code, "Error: Missing closing brace and semicolon on line %d.\n", lines.number());
            return Read::STOP;
        }
        return Read::CONVERTED;
    }
};

i16 load(SHELL_CL* c, TEST_ENTRY* tests, QRL_UDWORD** refs, i16 count, i16 quiet, const char* default_name,
         i16* nonnull, i16* opened, bool dual) {
    const i16 expected = dual ? rdf_count_arrays(tests, refs, count) : rdf_count_nonnull(refs, count);
    *nonnull = expected;
    if (expected == 0) return 1;
    char path[PATH_CHARS];
    rdf_path(c, default_name, path);
    if (!quiet) shell_log_printf(c->var.log, LOG_BOTH, "Loading Checksum and Gui CRC data from RDF file '%s' ...\n", path);
    FILE* f = shell_open_file(path, "r");
    if (f == nullptr) {
        // Without a file `updaterdf` creates one at the end of the run.
        if (!quiet && !c->updaterdf) {
            shell_log_printf(c->var.log, LOG_BOTH, "Error: Can't open RDF file '%s'.\n", path);
            shell_set_error_id(c, "0AP");
        }
        return 0;
    }
    *opened = 1;
    Loader l{c, quiet != 0, Lines(f)};

    i16 converted = 0;
    char header[HEADER_CHARS];
    for (const Block& b : blocks_of(tests, refs, count, dual, RDF_OUTPUTS)) {
        checksum_header(header, tests[b.test], b.output);
        const Read r = l.block(header, CHECKSUMS, CHECKSUM_ERRORS, [&](int slot, u32 v) { b.values[slot] = v; });
        if (r == Read::STOP) break;
        if (r == Read::CONVERTED) ++converted;
    }
    if (converted != expected)
        l.error("0AJ", "Error: Converted Checksum %d test arrays of %d (%d NULL entries).\n", converted, expected,
                count - expected);
    else if (!quiet)
        shell_log_printf(c->var.log, LOG_BOTH, "Checksum Data Done.\n");

    if (c->crfenable && tests[0].gui_crc) {
        i16 crc_converted = 0;
        for (i16 i = 0; i < count; ++i) {
            QRL_UWORD* gui = gui_crc_of(tests, i);
            if (gui == nullptr) continue;
            gui_crc_header(header, tests[i]);
            const Read r = l.block(header, GUI_CRCS, GUI_CRC_ERRORS,
                                   [&](int slot, u32 v) { gui[slot] = static_cast<QRL_UWORD>(v); });
            if (r == Read::STOP) break;
            if (r == Read::CONVERTED) ++crc_converted;
        }
        if (crc_converted != expected)
            l.error("0AN", "Error: Converted GUI CRC %d test arrays of %d (%d NULL entries).\n", crc_converted,
                    expected, count - expected);
        else if (!quiet)
            shell_log_printf(c->var.log, LOG_BOTH, "GUI CRC Data Done.\n");
    } else if (dual && !quiet) {
        shell_log_printf(c->var.log, LOG_BOTH,
                         c->crfenable ? "No GUI CRC Data loaded from RDF, testlist NULL.\n"
                                      : "No GUI CRC Data loaded from RDF.\n");
    }
    std::fclose(f);
    return l.failed ? 0 : 1;
}

// ---------------------------------------------------------------------------
// Writers
// ---------------------------------------------------------------------------

template <typename T>
void write_values(FILE* f, const T* values, const Shape& s, const char* format) {
    const int n = s.lines * s.per_line;
    for (int k = 0; k < n; ++k) {
        if (k % s.per_line == 0) std::fputs("\n    ", f);
        std::fprintf(f, format, static_cast<unsigned long>(values[k]));
        if (k != n - 1) std::fputs(", ", f);
    }
    std::fputs("\n};\n\n", f);
}

void write_checksum_block(FILE* f, const TEST_ENTRY& t, int output, const QRL_UDWORD* values) {
    char header[HEADER_CHARS];
    checksum_header(header, t, output);
    std::fprintf(f, "%s\n{", header);
    write_values(f, values, CHECKSUMS, "0x%08lX");
}

void write_gui_crc_block(FILE* f, const TEST_ENTRY& t, const QRL_UWORD* values) {
    char header[HEADER_CHARS];
    gui_crc_header(header, t);
    std::fprintf(f, "%s\n{", header);
    write_values(f, values, GUI_CRCS, "0x%04lX");
}

i16 write_test(QRL_UDWORD** refs, TEST_ENTRY* tests, i16 index, i16 count, FILE* f, bool dual) {
    if (index < 0 || index >= count || f == nullptr || refs[index] == nullptr) return 0;
    i16 written = 0;
    // Only this test's blocks: the table cut just after it.
    for (const Block& b : blocks_of(tests, refs, static_cast<i16>(index + 1), dual, RDF_WRITTEN_OUTPUTS)) {
        if (b.test != index) continue;
        write_checksum_block(f, tests[index], b.output, b.values);
        written = 1;
    }
    return written;
}

// The file is written under a temporary name beside it and renamed, so a
// run that dies while writing never leaves half a file under the real name.
i16 write_file(SHELL_CL* c, TEST_ENTRY* tests, QRL_UDWORD** refs, i16 count, const char* default_name,
               const char* program, bool dual) {
    char path[PATH_CHARS];
    rdf_path(c, default_name, path);
    char temp[PATH_CHARS + 1];
    std::snprintf(temp, sizeof temp, "%s", path);
    temp[std::strlen(temp) - 1] = '$';
    FILE* f = shell_open_file(temp, "w");
    if (f == nullptr) return 0;
    std::fprintf(f,
                 "/* --------------------------------------------------------------------------\n"
                 "  Generated RDF for program %s.EXE\n"
                 "-------------------------------------------------------------------------- */\n\n",
                 program);
    i16 written = 0;
    for (i16 i = 0; i < count; ++i)
        if (refs[i] && write_test(refs, tests, i, count, f, dual)) ++written;
    const i16 expected = rdf_count_nonnull(refs, count);
    bool gui_good = true;
    if (gui_crc_family() && tests[0].gui_crc) {
        i16 gui_written = 0;
        for (i16 i = 0; i < count; ++i)
            if (gui_crc_of(tests, i) && rdf_write_gui_crc(tests[0].gui_crc, tests, i, count, f)) ++gui_written;
        gui_good = gui_written == expected;
    }
    const bool io_error = std::ferror(f) != 0;
    if (std::fclose(f) != 0 || io_error) {
        (void)shell_remove_file(temp);
        return 0;
    }
    if (shell_rdf_services.before_replace) shell_rdf_services.before_replace(temp, path);
    if (std::rename(shell_host_path(temp).c_str(), shell_host_path(path).c_str()) != 0) {
        (void)shell_remove_file(temp);
        return 0;
    }
    return (written == expected && gui_good) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Merge
// ---------------------------------------------------------------------------

bool ends_in_crlf(const char* line, std::size_t len) { return len >= 2 && line[len - 2] == '\r' && line[len - 1] == '\n'; }

// The slot's mode ran and failed.
bool slot_failed(const MODE_RESULT& r, bool dual) {
    if (!dual) return r.flags == 1 && r.status == MR_FAILURE;
    return (r.flags & 0xF) == 1 && (r.status == MR_FAILURE || ((r.flags >> 8) & 0xF) == 2);
}

struct Merge {
    Lines& lines;
    FILE* out;
    // The line end of the lines written anew: the file's own, as its first
    // line has it, so that a CRLF file stays all CRLF.
    const char* eol = "\n";

    // The rest of a block after its header line: the "{" line, the data
    // lines with each value taken from the old line, or from `current` where
    // the old block is short or the value is missing, or replaced by
    // `current` where `replace` says so; then the closing line.  The old
    // block is read only up to its "};".
    template <typename T, typename Replace>
    void rewrite(const Shape& s, const T* current, const char* format, Replace replace) {
        lines.copy_to(out);
        if (!lines.next()) return;
        lines.copy_to(out);
        bool closed = false;
        std::string closing;
        const int n = s.lines * s.per_line;
        for (int k = 0; k < s.lines; ++k) {
            bool got = !closed && lines.next();
            if (got && rdf_starts_with(lines.text(), "};")) {
                closing.assign(lines.text(), lines.length());
                closed = true;
                got = false;
            }
            std::fputs("    ", out);
            for (int j = 0; j < s.per_line; ++j) {
                const int slot = k * s.per_line + j;
                u32 v = 0;
                if (!got || read_value(lines.text(), lines.length(), s, j, &v) != Value::OK) v = current[slot];
                if (replace(slot)) v = current[slot];
                std::fprintf(out, format, static_cast<unsigned long>(v));
                if (slot != n - 1) std::fputs(", ", out);
            }
            std::fputs(eol, out);
        }
        if (closed)
            std::fwrite(closing.data(), 1, closing.size(), out);
        else if (lines.next())
            lines.copy_to(out);
    }
};

// Copies the RDF into the generated file, rewriting the blocks of the tests
// that ran.  A "static" line that begins with the header of a checksum block
// not yet passed rewrites that block; one that begins with the GUI-CRC
// header of a test not yet passed rewrites that; any other line is copied.
void merge(Lines& lines, FILE* out, TEST_ENTRY* tests, QRL_UDWORD** refs, i16 count, bool dual) {
    const std::vector<Block> blocks = blocks_of(tests, refs, count, dual, RDF_OUTPUTS);
    std::size_t next_block = 0;
    i16 next_gui = 0;
    Merge m{lines, out};
    char header[HEADER_CHARS];
    while (lines.next()) {
        const char* line = lines.text();
        if (lines.number() == 1) m.eol = ends_in_crlf(line, lines.length()) ? "\r\n" : "\n";
        bool done = false;
        if (rdf_starts_with(line, "static")) {
            for (std::size_t j = next_block; j < blocks.size() && !done; ++j) {
                const Block& b = blocks[j];
                checksum_header(header, tests[b.test], b.output);
                if (!rdf_starts_with(line, header)) continue;
                next_block = j + 1;
                done = true;
                const MODE_RESULT* results = tests[b.test].results;
                if (rdf_count_run_modes(results) > 0)
                    m.rewrite(CHECKSUMS, b.values, "0x%08lX", [&](int slot) { return slot_failed(results[slot], dual); });
                else
                    lines.copy_to(out);
            }
            for (i16 i = next_gui; i < count && !done && tests[0].gui_crc; ++i) {
                const QRL_UWORD* gui = gui_crc_of(tests, i);
                if (refs[i] == nullptr || gui == nullptr) continue;
                gui_crc_header(header, tests[i]);
                if (!rdf_starts_with(line, header)) continue;
                next_gui = static_cast<i16>(i + 1);
                done = true;
                const MODE_RESULT* results = tests[i].results;
                const i16 first = rdf_first_run_mode(results);
                if (first != 0) {
                    const bool failed = results[first - 1].flags == 1 && results[first - 1].status == MR_FAILURE;
                    m.rewrite(GUI_CRCS, gui, "0x%04lX", [&](int) { return failed; });
                } else {
                    lines.copy_to(out);
                }
            }
        }
        if (!done) lines.copy_to(out);
    }
}

// True when the name is the open file itself (the same device and inode).
bool same_file(FILE* open, const char* name) {
    struct stat a {}, b {};
    if (::fstat(::fileno(open), &a) != 0 || ::stat(shell_host_path(name).c_str(), &b) != 0) return false;
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The generated file, made new beside the RDF.  A regular file of its name
// is one an earlier run left (after an 'n' answer or a failed rename) and is
// removed; anything else there is refused: a link would carry the output to
// its target and then be renamed over the RDF, and the file read itself
// (under another name, or a hard link to it) would be emptied.
FILE* create_generated(FILE* rdf, const char* gen_path) {
    if (same_file(rdf, gen_path)) return nullptr;
    struct stat st {};
    if (::lstat(shell_host_path(gen_path).c_str(), &st) == 0 &&
        (!S_ISREG(st.st_mode) || shell_remove_file(gen_path) != 0))
        return nullptr;
    return shell_open_file(gen_path, "wx");
}

// While the generated file is written, a run ended by a signal takes it
// along: no half-written file is left beside the RDF.
class RemovedOnSignal {
  public:
    explicit RemovedOnSignal(const char* name) { plat_remove_on_signal(shell_host_path(name).c_str()); }
    ~RemovedOnSignal() { plat_remove_on_signal(nullptr); }
    RemovedOnSignal(const RemovedOnSignal&) = delete;
    RemovedOnSignal& operator=(const RemovedOnSignal&) = delete;
};

enum class Generated { WRITTEN, NOT_CREATED, RDF_TOO_LONG };

// The generated file written from the RDF; one not written whole is removed.
Generated write_generated(FILE* in, const char* gen_path, TEST_ENTRY* tests, QRL_UDWORD** refs, i16 count,
                          bool dual) {
    FILE* out = create_generated(in, gen_path);
    if (out == nullptr) return Generated::NOT_CREATED;
    Lines lines(in);
    bool written = false;
    {
        RemovedOnSignal until_closed(gen_path);
        merge(lines, out, tests, refs, count, dual);
        written = std::ferror(out) == 0;
        written = std::fclose(out) == 0 && written;
    }
    // A file longer than the reader's budget was not read to its end: the
    // generated file would lose its tail.
    if (written && !lines.cut()) return Generated::WRITTEN;
    (void)shell_remove_file(gen_path);
    return lines.cut() ? Generated::RDF_TOO_LONG : Generated::NOT_CREATED;
}

int wait_key() { return shell_rdf_services.wait_key ? shell_rdf_services.wait_key() : shell_wait_key(); }

// The operator's answer to the replace question: 'y' without the '!' form.
int replace_answer(SHELL_CL* c, const char* path, const char* gen_path) {
    if (!c->updaterdf_confirm) return 'y';
    shell_log_printf(c->var.log, LOG_SCREEN, "Update RDF '%s' with '%s' ? (y/n) ", path, gen_path);
    std::fflush(stdout);
    int key = 0;
    do key = wait_key();
    while (key != 'y' && key != 'Y' && key != 'n' && key != 'N');
    shell_log_printf(c->var.log, LOG_SCREEN, "%c\n", key);
    return key;
}

i16 update(SHELL_CL* c, TEST_ENTRY* tests, QRL_UDWORD** refs, i16 count, i16 quiet, const char* program,
           const char* default_name, const char* generated_name, i16* opened, bool dual) {
    char path[PATH_CHARS];
    char gen_path[PATH_CHARS];
    rdf_path(c, default_name, path);
    build_path(gen_path, c->var.rdf_dir, generated_name);
    FILE* in = shell_open_file(path, "r");
    FILE* log = c->var.log;
    if (in == nullptr) {
        if (!quiet) shell_log_printf(log, LOG_BOTH, "Creating new RDF ('%s') ...\n", path);
        if (!write_file(c, tests, refs, count, default_name, program, dual)) {
            if (!quiet) shell_log_printf(log, LOG_BOTH, "Error: Couldn't properly create new RDF ('%s').\n", path);
            return 0;
        }
        if (!quiet) {
            if (dual) shell_log_printf(log, LOG_BOTH, "Done.\n");
            else shell_log_printf(log, LOG_BOTH, "new RDF ('%s'): Done.\n", path);
        }
        return 1;
    }
    *opened = 1;
    if (!quiet) shell_log_printf(log, LOG_BOTH, "Updating RDF in file '%s' ...\n", gen_path);
    const Generated generated = write_generated(in, gen_path, tests, refs, count, dual);
    std::fclose(in);
    if (generated == Generated::RDF_TOO_LONG) {
        shell_log_printf(log, LOG_BOTH, "Error: RDF '%s' is longer than %ld bytes: it was not updated.\n", path,
                         RDF_READ_BUDGET);
        return 0;
    }
    if (generated == Generated::NOT_CREATED) {
        shell_log_printf(log, LOG_BOTH, "Error: RDF update file '%s' couldn't be created.\n", gen_path);
        return 0;
    }
    if (!quiet) shell_log_printf(log, LOG_BOTH, "Update Data Done.\n");

    const int answer = replace_answer(c, path, gen_path);
    if (answer == 'n' || answer == 'N') return 1;
    // One rename replaces the file: there is never a moment without it.
    if (shell_rdf_services.before_replace) shell_rdf_services.before_replace(gen_path, path);
    if (std::rename(shell_host_path(gen_path).c_str(), shell_host_path(path).c_str()) != 0) {
        shell_log_printf(log, LOG_SCREEN, "Error: Unable to rename '%s' to '%s'.\n", gen_path, path);
        return 0;
    }
    if (!quiet) {
        shell_log_printf(log, LOG_SCREEN, "'%s' replaced by '%s'.\n", path, gen_path);
        shell_log_printf(log, LOG_SCREEN, "'%s' deleted.\n", gen_path);
        shell_log_printf(log, LOG_SCREEN, "OK.\n");
    }
    return 1;
}

// Appends a block to <program directory><chk_file>; an append that cannot
// be made whole fails the run.
template <typename Write>
void append_to_checksum_file(SHELL_CL* c, const char* chk_file, Write write) {
    char path[PATH_CHARS];
    build_path(path, c->var.program_dir, chk_file);
    FILE* f = shell_open_file(path, "a");
    bool ok = f != nullptr;
    if (ok) {
        write(f);
        ok = std::ferror(f) == 0;
        ok = std::fclose(f) == 0 && ok;
    }
    if (!ok) shell_output_failed(c, path);
}

}  // namespace

// ---------------------------------------------------------------------------
// The interface
// ---------------------------------------------------------------------------

void rdf_file_name(SHELL_CL* c, const char* default_name, char* out) {
    if (c->rdfname) {
        std::snprintf(out, RDF_NAME_CHARS + 1, "%.*s", RDF_NAME_CHARS, c->var.rdf_name);
        return;
    }
    std::snprintf(out, RDF_NAME_CHARS + 1, "%s", default_name);
    const std::size_t len = std::strlen(out);
    if (c->noautordf || len < 3) return;
    const char* ext = "RDF";
    if (QRL_cap(is_fen1) || QRL_cap(is_fen2)) ext = "FEN";
    else if (QRL_cap(is_hesper) || QRL_cap(is_ilmar)) ext = "DOV";
    std::memcpy(out + len - 3, ext, 3);
}

i16 rdf_load_single(SHELL_CL* c, TEST_ENTRY* tests, QRL_UDWORD** refs, i16 count, i16 quiet,
                    const char* default_name, i16* nonnull, i16* opened) {
    return load(c, tests, refs, count, quiet, default_name, nonnull, opened, false);
}
i16 rdf_load_dualcrtc(SHELL_CL* c, TEST_ENTRY* tests, QRL_UDWORD** refs, i16 count, i16 quiet,
                      const char* default_name, i16* nonnull, i16* opened) {
    return load(c, tests, refs, count, quiet, default_name, nonnull, opened, true);
}
i16 rdf_load(SHELL_CL* c, TEST_ENTRY* tests, QRL_UDWORD** refs, i16 count, i16 quiet, const char* default_name,
             i16* nonnull, i16* opened) {
    return has_dual_crtc_block() ? rdf_load_dualcrtc(c, tests, refs, count, quiet, default_name, nonnull, opened)
                                 : rdf_load_single(c, tests, refs, count, quiet, default_name, nonnull, opened);
}

i16 rdf_write_test_single(QRL_UDWORD** refs, TEST_ENTRY* tests, i16 index, i16 count, FILE* f) {
    return write_test(refs, tests, index, count, f, false);
}
i16 rdf_write_test_dualcrtc(QRL_UDWORD** refs, TEST_ENTRY* tests, i16 index, i16 count, FILE* f) {
    return write_test(refs, tests, index, count, f, true);
}
i16 rdf_write_test(QRL_UDWORD** refs, TEST_ENTRY* tests, i16 index, i16 count, FILE* f) {
    return has_dual_crtc_block() ? rdf_write_test_dualcrtc(refs, tests, index, count, f)
                                 : rdf_write_test_single(refs, tests, index, count, f);
}

i16 rdf_write_gui_crc_array(QRL_UWORD** gui, TEST_ENTRY* tests, i16 index, i16 count, FILE* f) {
    if (!gui_crc_family() || gui == nullptr || index < 0 || index >= count || f == nullptr || gui[index] == nullptr)
        return 0;
    write_gui_crc_block(f, tests[index], gui[index]);
    return 1;
}
i16 rdf_write_gui_crc(QRL_UWORD** gui, TEST_ENTRY* tests, i16 index, i16 count, FILE* f) {
    if (!gui_crc_family()) return 0;
    return rdf_write_gui_crc_array(gui, tests, index, count, f);
}

i16 rdf_write_file_single(SHELL_CL* c, TEST_ENTRY* tests, QRL_UDWORD** refs, i16 count,
                          const char* default_name, const char* program) {
    return write_file(c, tests, refs, count, default_name, program, false);
}
i16 rdf_write_file_dualcrtc(SHELL_CL* c, TEST_ENTRY* tests, QRL_UDWORD** refs, i16 count,
                            const char* default_name, const char* program) {
    return write_file(c, tests, refs, count, default_name, program, true);
}
i16 rdf_write_file(SHELL_CL* c, TEST_ENTRY* tests, QRL_UDWORD** refs, i16 count, const char* default_name,
                   const char* program) {
    return has_dual_crtc_block() ? rdf_write_file_dualcrtc(c, tests, refs, count, default_name, program)
                                 : rdf_write_file_single(c, tests, refs, count, default_name, program);
}

i16 rdf_update_single(SHELL_CL* c, TEST_ENTRY* tests, QRL_UDWORD** refs, i16 count, i16 quiet,
                      const char* program, const char* default_name, const char* generated_name, i16* opened) {
    return update(c, tests, refs, count, quiet, program, default_name, generated_name, opened, false);
}
i16 rdf_update_dualcrtc(SHELL_CL* c, TEST_ENTRY* tests, QRL_UDWORD** refs, i16 count, i16 quiet,
                        const char* program, const char* default_name, const char* generated_name, i16* opened) {
    return update(c, tests, refs, count, quiet, program, default_name, generated_name, opened, true);
}
i16 rdf_update(SHELL_CL* c, TEST_ENTRY* tests, QRL_UDWORD** refs, i16 count, i16 quiet, const char* program,
               const char* default_name, const char* generated_name, i16* opened) {
    return has_dual_crtc_block()
               ? rdf_update_dualcrtc(c, tests, refs, count, quiet, program, default_name, generated_name, opened)
               : rdf_update_single(c, tests, refs, count, quiet, program, default_name, generated_name, opened);
}

i16 rdf_count_nonnull(QRL_UDWORD** table, i16 count) {
    i16 n = 0;
    for (i16 i = 0; i < count; ++i)
        if (table[i]) ++n;
    return n;
}

i16 rdf_count_arrays(TEST_ENTRY* tests, QRL_UDWORD** refs, i16 count) {
    i16 n = 0;
    for (i16 i = 0; i < count; ++i) {
        if (refs[i] == nullptr) continue;
        if (!(tests[i].flags & TEST_FLAG_PER_OUTPUT)) {
            ++n;
            continue;
        }
        QRL_UDWORD** po = reinterpret_cast<QRL_UDWORD**>(refs[i]);
        for (int o = 0; o < RDF_OUTPUTS; ++o)
            if (po[o]) ++n;
    }
    return n;
}

i16 rdf_count_run_modes(const MODE_RESULT* results) {
    i16 n = 0;
    for (int s = 0; results && s < SHELL_NSLOTS; ++s)
        if ((results[s].flags & 0xF) == 1) ++n;
    return n;
}

i16 rdf_first_run_mode(const MODE_RESULT* results) {
    for (int s = 0; results && s < SHELL_NSLOTS; ++s)
        if ((results[s].flags & 0xF) == 1) return static_cast<i16>(s + 1);
    return 0;
}

void shell_rdf_write_test_fn(SHELL_CL* c, const char* chk_file, TEST_ENTRY* tests, i16 index,
                             QRL_UDWORD* run_array) {
    append_to_checksum_file(c, chk_file, [&](FILE* f) { write_checksum_block(f, tests[index], 0, run_array); });
}

void shell_rdf_write_gui_crc_fn(SHELL_CL* c, const char* chk_file, TEST_ENTRY* tests, i16 index,
                                const u16* run_gui_crc) {
    if (!gui_crc_family()) return;
    append_to_checksum_file(c, chk_file, [&](FILE* f) { write_gui_crc_block(f, tests[index], run_gui_crc); });
}

void shell_install_rdf() {
    shell_runner_services.rdf_write_test = shell_rdf_write_test_fn;
    shell_runner_services.rdf_write_gui_crc = shell_rdf_write_gui_crc_fn;
}
