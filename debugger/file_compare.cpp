// The file compare: a line of a dump file that starts with a hexadecimal
// number is a data word, the n-th of them at byte offset 4 x n; lines
// without one (titles, empty lines) are skipped.  Lines are read whole,
// whatever their length.
#include "debugger/file_compare.h"

#include <cstdio>
#include <string>

#include "debugger/console.h"
#include "platform/platform.h"
#include "shell/strutil.h"

namespace {
class DumpReader {
  public:
    explicit DumpReader(const char* name) : f_(plat_open_regular_file(shell_host_read_path(name).c_str(), "r")) {}
    ~DumpReader() {
        if (f_ != nullptr) std::fclose(f_);
    }
    DumpReader(const DumpReader&) = delete;
    DumpReader& operator=(const DumpReader&) = delete;

    bool open() const { return f_ != nullptr; }
    u32 line() const { return line_; }

    // The next line; false at the end of the file.
    bool next_line(std::string& text) {
        text.clear();
        char piece[260];
        while (std::fgets(piece, sizeof piece, f_) != nullptr) {
            text += piece;
            if (!text.empty() && text.back() == '\n') break;
        }
        if (text.empty()) return false;
        ++line_;
        return true;
    }

    // The next data word; false when the file holds none more.
    bool next_word(u32& value) {
        std::string text;
        while (next_line(text)) {
            unsigned v = 0;
            if (std::sscanf(text.c_str(), "%x", &v) == 1) {
                value = v;
                return true;
            }
        }
        return false;
    }

  private:
    std::FILE* f_;
    u32 line_ = 0;
};
}  // namespace

u32 compareHexFiles(const char* first, const char* second, u32 start, u32 length) {
    DumpReader a(first);
    if (!a.open()) {
        dbgPrintf("***ERROR: Unable to open temporary file\n");
        return COMPARE_NO_FIRST_FILE;
    }
    DumpReader b(second);
    if (!b.open()) {
        dbgPrintf("***ERROR: Unable to open temporary file\n");
        return COMPARE_NO_SECOND_FILE;
    }
    u32 offset = 0;
    u32 mine = 0;
    while (a.next_word(mine)) {
        const bool in_range = offset >= start && (length == 0 || offset - start < length);
        if (in_range) {
            u32 theirs = 0;
            if (!b.next_word(theirs)) {
                dbgPrintf("***ERROR: Files differ in size: \"%s\" > \"%s\".\n", first, second);
                return COMPARE_FIRST_LONGER;
            }
            if (mine != theirs) {
                dbgPrintf("***ERROR: Data mismatch! At line 0x%08X: 0x%08X != 0x%08X\n", a.line(), mine, theirs);
                return offset | COMPARE_MISMATCH;
            }
        }
        offset += 4;
    }
    u32 more = 0;
    if (b.next_word(more)) {
        dbgPrintf("***ERROR: Files differ in size: \"%s\" < \"%s\".\n", first, second);
        return COMPARE_SECOND_LONGER;
    }
    return 0;
}

u32 compareFilesCommand(const char* first, const char* second) {
    dbgPrintf("Comparing files: \"%s\" : \"%s\"...\n", first, second);
    const u32 result = compareHexFiles(first, second, 0, 0);
    if (result == 0) dbgPrintf("IDENTICAL\n");
    return result;
}
