// The data files that the tests read: the path in the data-file directory,
// and the reader of the image dumps ("._r" files) that puts a dump's bytes
// back into a buffer.
#include "primlib/data_files.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/platform.h"
#include "primlib/primlib.h"
#include "shell/strutil.h"

namespace {
constexpr const char* DATA_DIRECTORY = "BRIX5_DATA_FILES";
// A dump's lines are read in pieces of at most 9999 characters.
constexpr int LINE_BUFFER = 10000;
// An unopenable file to read ends the program as the C library's exit(-1).
constexpr int EXIT_UNREADABLE = -1;
// What a reader takes from a file besides the data: the header, blank
// padding and comment lines.  A device that never ends (/dev/zero) stops
// there, and so does a file whose data is padded without end.
constexpr long HEADER_BUDGET = 1L << 20;
constexpr long BYTES_PER_DATA_BYTE = 16;

DumpFileHeader g_header;

// The header keywords, tried in this order: "ENDIAN" before "END".
enum class Keyword { begin, width, height, pitch, bps, pixeltype, endian, end, none };
struct KeywordRow {
    const char* text;
    Keyword keyword;
};
constexpr KeywordRow KEYWORDS[] = {
    {"BEGIN", Keyword::begin}, {"WIDTH", Keyword::width},         {"HEIGHT", Keyword::height},
    {"PITCH", Keyword::pitch}, {"BPS", Keyword::bps},             {"PIXELTYPE", Keyword::pixeltype},
    {"ENDIAN", Keyword::endian}, {"END", Keyword::end},
};

// One line as the reader sees it: cut at its first control character, its
// lower-case letters turned into capitals.
void clean_line(char* line) {
    for (char* p = line; *p != 0; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7F) {
            *p = 0;
            return;
        }
        if (c >= 'a' && c <= 'z') *p = static_cast<char>(c - 'a' + 'A');
    }
}

// The keyword the line holds anywhere, the first of the list; its place.
Keyword keyword_of(const char* line, const char** at) {
    for (const KeywordRow& k : KEYWORDS)
        if (const char* p = std::strstr(line, k.text)) {
            *at = p + std::strlen(k.text);
            return k.keyword;
        }
    return Keyword::none;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// A hexadecimal number at p: false when no digit is there.  A value past
// 32 bits reads as 0xFFFFFFFF.
bool read_hex(const char* p, u32* value) {
    if (hex_digit(*p) < 0) return false;
    u64 v = 0;
    for (; hex_digit(*p) >= 0; ++p) v = std::min<u64>(v * 16 + static_cast<u64>(hex_digit(*p)), 0xFFFFFFFFu + 1ull);
    *value = v > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(v);
    return true;
}

const char* skip_blanks(const char* p) {
    while (*p == ' ') ++p;
    return p;
}

// The value of a numeric keyword: the first token after the keyword's word.
void take_number(const char* after_keyword, u32* field) {
    const char* p = after_keyword;
    while (*p != 0 && *p != ' ') ++p;
    u32 v = 0;
    if (read_hex(skip_blanks(p), &v)) *field = v;
}

void take_header_line(Keyword k, const char* after) {
    switch (k) {
        case Keyword::width: take_number(after, &g_header.width); break;
        case Keyword::height: take_number(after, &g_header.height); break;
        case Keyword::pitch: take_number(after, &g_header.pitch); break;
        case Keyword::bps: take_number(after, &g_header.bits_per_pixel); break;
        case Keyword::pixeltype: {
            const char* name = skip_blanks(after);
            if (*name != 0) g_header.pixel_type = format_of_dump_name(name);
            break;
        }
        default: break;  // BEGIN and ENDIAN change nothing
    }
}

enum class Header { none, rejected, accepted };

// The header from the first line on, into g_header.
Header read_header(LineReader& in, char* line) {
    g_header = DumpFileHeader{};
    if (!in.next(line, LINE_BUFFER)) return Header::none;
    clean_line(line);
    if (line[0] != '#') return Header::accepted;  // no header: no data either
    if (std::strstr(line, "BEGIN") == nullptr) return Header::rejected;
    while (in.next(line, LINE_BUFFER)) {
        clean_line(line);
        if (line[0] != '#') continue;
        const char* after = nullptr;
        const Keyword k = keyword_of(line, &after);
        if (k == Keyword::end) break;
        take_header_line(k, after);
    }
    return Header::accepted;
}

// The data lines: two-digit hexadecimal bytes separated by blanks, at most
// width bytes a line, until size bytes are stored.
void read_data(LineReader& in, char* line, u8* buffer) {
    u32 stored = 0;
    while (stored < g_header.size && in.next(line, LINE_BUFFER)) {
        clean_line(line);
        const char* end = line + std::strlen(line);
        u32 in_line = 0;
        for (const char* p = line; p < end && in_line < g_header.width && stored < g_header.size;) {
            p = skip_blanks(p);
            u32 v = 0;
            if (read_hex(p, &v)) {
                buffer[stored++] = static_cast<u8>(v);
                ++in_line;
            }
            p = end - p > 2 ? p + 2 : end;
        }
    }
}

}  // namespace

// A separator is added even when the directory already ends in one.
std::string data_file_path(const char* name) {
    const char* directory = std::getenv(DATA_DIRECTORY);
    return directory != nullptr ? std::string(directory) + "/" + name : std::string(name);
}

bool appendPath(std::string& destination, const char* name) {
    destination = data_file_path(name);
    Primlib::print("appendPath: destPath[%s]\n", destination.c_str());
    return std::getenv(DATA_DIRECTORY) != nullptr;
}

bool ReadDumpFile(const char* name, u8* buffer, u32 capacity) {
    std::string path;
    if (const char* directory = std::getenv(DATA_DIRECTORY)) {
        path = std::string(directory) + "/";
        Primlib::print("ReadDumpFile: filePathName<%s>\n", path.c_str());
    }
    path += name;
    FILE* f = shell_open_file(path.c_str(), "r");
    if (f == nullptr) plat_exit(EXIT_UNREADABLE);
    const long budget = HEADER_BUDGET + static_cast<long>(BYTES_PER_DATA_BYTE) * static_cast<long>(capacity);
    LineReader in(f, budget);
    std::string line(LINE_BUFFER, '\0');
    const Header header = read_header(in, line.data());
    const u64 size = static_cast<u64>(g_header.width) * g_header.height;
    if (header != Header::accepted || size > capacity) {
        std::fclose(f);
        return false;
    }
    g_header.size = static_cast<u32>(size);
    std::memset(buffer, 0, g_header.size);
    read_data(in, line.data(), buffer);
    std::fclose(f);
    return true;
}

const DumpFileHeader& dump_file_header() { return g_header; }

void data_files_reset_state() { g_header = DumpFileHeader{}; }
