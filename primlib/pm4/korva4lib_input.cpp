// Packet lists of the packet library: hexadecimal words from a text file in
// the data-file directory, or from an array, split into packets by their
// headers and sent into the ring with the ring builders.  Type-1 packets
// are not taken.
//
// A file's words are read as the C library's "%x" reads them: white space
// skipped, an optional "0x" or "0X" before the digits, either letter case,
// the low 32 bits kept.  A token that is not a hexadecimal number is traced
// with the file's path and ends the run; it is never read again.
#include <cctype>
#include <cstdio>
#include <string>

#include "primlib/data_files.h"
#include "primlib/pm4/korva4lib.h"
#include "primlib/pm4/pm4lib_support.h"
#include "primlib/primlib.h"
#include "shell/strutil.h"

using pm4lib::check;

namespace {
constexpr u32 TYPE_SHIFT = 30;
constexpr u32 TYPE0 = 0, TYPE1 = 1, TYPE2 = 2;
constexpr u32 COUNT_SHIFT = 16, COUNT_MASK = 0x3FFF;
constexpr u32 ONE_REGISTER = 1u << 15;
constexpr u32 REGISTER_INDEX_MASK = (1u << 15) - 1;
constexpr u32 OPCODE_SHIFT = 8, OPCODE_MASK = 0xFF;
// The trace cuts a line at 999 characters: long texts go in pieces.
constexpr size_t TRACE_PIECE = 900;

void print_long(const std::string& text) {
    for (size_t at = 0; at < text.size(); at += TRACE_PIECE)
        Primlib::print("%s", text.substr(at, TRACE_PIECE).c_str());
}

int hex_digit(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The words of an open packet file, one "%x" read at a time.
class WordFile {
  public:
    WordFile(FILE* f, const std::string& path) : f_(f), path_(path) {}
    ~WordFile() { std::fclose(f_); }
    WordFile(const WordFile&) = delete;
    WordFile& operator=(const WordFile&) = delete;

    // The next word; false at the end of the file.
    bool next(u32* word) {
        int c = std::getc(f_);
        while (c != EOF && std::isspace(c)) c = std::getc(f_);
        if (c == EOF) return false;
        if (c == '0') {
            const int x = std::getc(f_);
            if (x == 'x' || x == 'X') {
                const int first = std::getc(f_);
                if (hex_digit(first) >= 0) return digits(first, word);
                not_a_word(std::string("0") + static_cast<char>(x), first);
            }
            std::ungetc(x, f_);
        }
        if (hex_digit(c) < 0) not_a_word("", c);
        return digits(c, word);
    }

  private:
    bool digits(int c, u32* word) {
        u32 v = 0;
        for (; hex_digit(c) >= 0; c = std::getc(f_)) v = v << 4 | static_cast<u32>(hex_digit(c));
        std::ungetc(c, f_);
        *word = v;
        return true;
    }

    // The token, from what was read of it to the next white space, traced
    // with the path; the run ends here.
    [[noreturn]] void not_a_word(std::string token, int c) {
        for (; c != EOF && !std::isspace(c); c = std::getc(f_)) token += static_cast<char>(c);
        Primlib::print("Korva4Lib::input_file_packets: not a hexadecimal word <");
        print_long(token);
        Primlib::print("> in <");
        print_long(path_);
        Primlib::print(">\n");
        QRL_assert_failed("0", "pm4lib", __LINE__);
    }

    FILE* f_;
    const std::string& path_;
};

void say_header(u32 header, bool verbose) {
    if (!verbose) return;
    Primlib::print("\nInput word = %X \n", header);
    Primlib::print("Loading a packet of type %d from file.\n", static_cast<int>(header >> TYPE_SHIFT));
}

// Opens the ring packet a type-0 or type-3 header starts; its data words.
u32 open_packet(Korva4Lib& k, u32 header) {
    const u32 words = (header >> COUNT_SHIFT & COUNT_MASK) + 1;
    check(words + 1 < Korva4Lib::RB_BUF_SIZE, "(wordCnt+1) < RB_BUF_SIZE", __LINE__);
    if (header >> TYPE_SHIFT == TYPE0)
        k.open_type0_packet((header & ONE_REGISTER) != 0, static_cast<u16>(header & REGISTER_INDEX_MASK));
    else
        k.open_type3_packet(static_cast<u8>(header >> OPCODE_SHIFT & OPCODE_MASK));
    return words;
}
}  // namespace

void Korva4Lib::input_file_packets(const char* name, bool verbose) {
    const std::string path = data_file_path(name);
    Primlib::print("Korva4Lib::input_file_packets: filePathName<");
    print_long(path);
    Primlib::print(">\n");
    FILE* f = shell_open_file(path.c_str(), "r");
    check(f != nullptr, "inf", __LINE__);
    WordFile in(f, path);
    u32 header = 0;
    while (in.next(&header)) {
        say_header(header, verbose);
        const u32 type = header >> TYPE_SHIFT;
        check(type != TYPE1, "0", __LINE__);
        if (type == TYPE2) {
            send_type2_packet();
            continue;
        }
        const u32 words = open_packet(*this, header);
        for (u32 j = 0; j < words; ++j) {
            u32 word = 0;
            check(in.next(&word), "0", __LINE__);
            push(word);
        }
        close_packet(verbose);
    }
}

u32 Korva4Lib::input_packets(const u32* words, u32 length, bool verbose) {
    u32 i = 0;
    while (i < length) {
        const u32 header = words[i];
        say_header(header, verbose);
        const u32 type = header >> TYPE_SHIFT;
        check(type != TYPE1, "0", __LINE__);
        if (type == TYPE2) {
            send_type2_packet();
            i += 1;
            continue;
        }
        const u32 count = open_packet(*this, header);
        for (u32 j = 1; j <= count; ++j) {
            check(i + j < length, "(ind + i) < length", __LINE__);
            push(words[i + j]);
        }
        close_packet(verbose);
        i += count + 1;
    }
    return i;
}
