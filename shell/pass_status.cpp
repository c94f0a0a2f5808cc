// The pass status files: their names, the group layout of ".out" and ".ret",
// and the two merges at the end of the run.
#include "shell/pass_status.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "shell/driver.h"

namespace {

// No file, however a crashed run left it, keeps a merge reading for ever.
constexpr long READ_BUDGET = 16L << 20;
// The columns a group's values start at, and the width of one value.
constexpr int VALUE_COLUMN = 10;
constexpr int VALUE_WIDTH = 3;
constexpr int VALUES_PER_LINE = 20;

bool starts_with(const char* line, const char* prefix) {
    return std::strncmp(line, prefix, std::strlen(prefix)) == 0;
}

// The next line into buf; the part of a line that does not fit is read and
// passed over, so the following call starts at the next line.
bool read_line(LineReader& reader, char* buf, int size) {
    if (!reader.next(buf, size)) return false;
    char surplus[256];
    while (!reader.line_ended() && reader.next(surplus, sizeof surplus)) {
    }
    return true;
}

// The length of a file, or -1 when it does not open.
long file_length(const char* base, const char* ext) {
    FILE* f = shell_open_pass_file(base, ext, "rb");
    if (f == nullptr) return -1;
    long length = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) length = std::ftell(f);
    std::fclose(f);
    return length;
}

// The source file of a merge, open for reading; null when it does not open,
// and null after deleting it when it is empty.
FILE* open_merge_source(const char* base, const char* ext) {
    const long length = file_length(base, ext);
    FILE* f = shell_open_pass_file(base, ext, "r");
    if (f == nullptr) return nullptr;
    if (length == 0) {
        std::fclose(f);
        shell_remove_pass_file(base, ext);
        return nullptr;
    }
    return f;
}

// A merged file written whole; else the run fails and the file is gone,
// so that the summary does not read half of it.
void close_merged(SHELL_CL* cl, FILE* f, const char* ext) {
    const bool error = std::ferror(f) != 0;
    if (std::fclose(f) == 0 && !error) return;
    shell_remove_pass_file(cl->var.chk_base, ext);
    shell_output_failed(cl, (std::string(cl->var.chk_base) + "." + ext).c_str());
}

void close_and_remove(FILE* f, const char* base, const char* ext) {
    std::fclose(f);
    shell_remove_pass_file(base, ext);
}

// The mode pairs of a dual-CRTC test; null for a test of another kind.
const MODE_PAIRS* pairs_of(const TEST_ENTRY& test) {
    if ((test.flags & TEST_KIND_MASK) != TEST_KIND_PAIRS || test.keys == nullptr) return nullptr;
    const auto* pairs = reinterpret_cast<const MODE_PAIRS*>(test.keys);
    return pairs->crtc1_keys != nullptr ? pairs : nullptr;
}

// The pairs of a test's CRTC1 key list.
int pair_count(const MODE_PAIRS* pairs) {
    int n = 0;
    while (pairs->crtc1_keys[n] != MODE_KEY_END) ++n;
    return n;
}

int hex_digit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

// The value at `column` of a group line: the hexadecimal digits of its two
// characters, after a leading blank; -1 when there is none.
int value_at(const char* line, size_t column) {
    int v = -1;
    for (size_t k = 0; k < 2; ++k) {
        const int d = hex_digit(line[column + k]);
        if (d >= 0)
            v = (v < 0 ? 0 : v * 16) + d;
        else if (v >= 0 || line[column + k] != ' ')
            break;
    }
    return v;
}

// An error block of ".aux": its header's test and pair, and the header
// with the block's "s1::" and "s2::" lines.
struct AuxBlock {
    int test;
    int pair;
    std::string text;
};

// The blocks of ".aux" in file order.  Lines that begin with two blanks
// (error ID, routing and mode lines) and other lines are passed over; a
// header whose numbers do not read starts no block.
std::vector<AuxBlock> read_aux_blocks(FILE* aux) {
    std::vector<AuxBlock> blocks;
    LineReader reader(aux, READ_BUDGET);
    char line[512];
    bool in_block = false;
    while (read_line(reader, line, sizeof line)) {
        if (starts_with(line, "  ")) continue;
        std::string text = line;
        if (text.empty() || text.back() != '\n') text += '\n';
        if (starts_with(line, "****")) {
            int test = -1, pair = -1;
            in_block = std::sscanf(line, "****Test %9i - Modelist %9i", &test, &pair) == 2;
            if (in_block) blocks.push_back({test, pair, std::move(text)});
        } else if (in_block && (starts_with(line, "s1::") || starts_with(line, "s2::"))) {
            blocks.back().text += text;
        }
    }
    return blocks;
}

}  // namespace

bool shell_pass_file_name(char* name, size_t size, const char* base, const char* ext) {
    const int n = std::snprintf(name, size, "%s.%s", base, ext);
    return n >= 0 && static_cast<size_t>(n) < size;
}

FILE* shell_open_pass_file(const char* base, const char* ext, const char* mode) {
    char name[sizeof(SHELL_VAR::chk_base) + 8];
    if (!shell_pass_file_name(name, sizeof name, base, ext)) return nullptr;
    return shell_open_file(name, mode);
}

void shell_remove_pass_file(const char* base, const char* ext) {
    char name[sizeof(SHELL_VAR::chk_base) + 8];
    if (shell_pass_file_name(name, sizeof name, base, ext)) shell_remove_file(name);
}

void shell_write_status_group(FILE* f, int test, const i16* codes, int n, const char* end) {
    std::fprintf(f, "Test %03i: ", test);
    for (int p = 0; p < n; ++p) {
        if (p > 0 && p % VALUES_PER_LINE == 0) std::fprintf(f, "\n%*s", VALUE_COLUMN, "");
        std::fprintf(f, "%02x ", static_cast<unsigned>(codes[p]) & 0xFFu);
    }
    std::fputs(end, f);
}

StatusGroupReader::StatusGroupReader(FILE* f) : reader_(f, READ_BUDGET) {}

bool StatusGroupReader::next_line() {
    have_line_ = read_line(reader_, line_, sizeof line_);
    return have_line_;
}

bool StatusGroupReader::peek(int* test) {
    for (;;) {
        if (!have_line_ && !next_line()) return false;
        if (starts_with(line_, "Test")) {
            // The number is written with "%03i": decimal, with leading zeros.
            if (std::sscanf(line_, "Test %3d", test) != 1 || *test < 0) *test = -1;
            return true;
        }
        have_line_ = false;  // a line outside any group
    }
}

int StatusGroupReader::take(i16* codes) {
    int test = 0;
    if (!peek(&test)) return 0;
    int n = 0;
    do {
        const size_t length = std::strlen(line_);
        const size_t values = length < VALUE_COLUMN ? 0 : (length - VALUE_COLUMN) / VALUE_WIDTH;
        for (size_t i = 0; i < values && n < PASS_STATUS_CODES; ++i, ++n) {
            const int v = value_at(line_, VALUE_COLUMN + VALUE_WIDTH * i);
            if (codes != nullptr && v >= 0) codes[n] = static_cast<i16>(v);
        }
        have_line_ = false;
    } while (next_line() && !starts_with(line_, "Test"));
    return n;
}

void shell_merge_status_codes(i16* new_codes, i16* merged) {
    static constexpr i16 PRIORITY[] = {2, 8, 3, 4, 9, 1, 7, 6, 0, 5};
    for (int i = 0; i < PASS_STATUS_CODES; ++i)
        for (i16 code : PRIORITY)
            if (new_codes[i] == code || merged[i] == code) {
                merged[i] = code;
                break;
            }
}

void shell_merge_aux_file(SHELL_CL* cl, TEST_ENTRY* tests, i16 count) {
    const char* base = cl->var.chk_base;
    FILE* aux = open_merge_source(base, "aux");
    if (aux == nullptr) return;
    FILE* tmp = shell_open_pass_file(base, "tmp", "w");
    if (tmp == nullptr) {
        close_and_remove(aux, base, "aux");
        return;
    }
    // Only the blocks of a pair in a dual-CRTC test's list are kept, sorted
    // by test and pair; the blocks of one pair stay in run order.
    std::vector<AuxBlock> blocks = read_aux_blocks(aux);
    std::erase_if(blocks, [&](const AuxBlock& b) {
        if (b.test < 0 || b.test >= count || b.pair < 0) return true;
        const MODE_PAIRS* pairs = pairs_of(tests[b.test]);
        return pairs == nullptr || b.pair >= pair_count(pairs);
    });
    std::stable_sort(blocks.begin(), blocks.end(), [](const AuxBlock& a, const AuxBlock& b) {
        return a.test != b.test ? a.test < b.test : a.pair < b.pair;
    });
    for (const AuxBlock& b : blocks) std::fputs(b.text.c_str(), tmp);
    close_merged(cl, tmp, "tmp");
    close_and_remove(aux, base, "aux");
}

void shell_merge_out_file(SHELL_CL* cl, TEST_ENTRY* tests, i16 count) {
    const char* base = cl->var.chk_base;
    FILE* out = open_merge_source(base, "out");
    if (out == nullptr) return;
    FILE* ret = shell_open_pass_file(base, "ret", "w");
    if (ret == nullptr) {
        close_and_remove(out, base, "out");
        return;
    }
    for (i16 i = 0; i < count; ++i) {
        const MODE_PAIRS* pairs = pairs_of(tests[i]);
        if (pairs == nullptr) continue;  // no groups of its own
        i16 merged[PASS_STATUS_CODES] = {};
        i16 group[PASS_STATUS_CODES] = {};
        bool any = false;
        std::rewind(out);
        StatusGroupReader reader(out);
        for (int test = 0; reader.peek(&test);) {
            if (test != i) {
                reader.take(nullptr);
                continue;
            }
            reader.take(group);
            shell_merge_status_codes(group, merged);
            any = true;
        }
        if (any) shell_write_status_group(ret, i, merged, std::min(pair_count(pairs), PASS_STATUS_CODES), "\n");
    }
    close_merged(cl, ret, "ret");
    close_and_remove(out, base, "out");
}

void shell_install_pass_status() {
    shell_driver_services.merge_aux = shell_merge_aux_file;
    shell_driver_services.merge_out = shell_merge_out_file;
}
