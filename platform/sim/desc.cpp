/*
 * Turns the text of a machine description, lines of `key = value`, into a MachineDesc. Parsing
 * starts from the default machine and applies the lines in order, so a later line overrides an
 * earlier one and a board2 key must follow `boards = 2`. Helpers throw a Problem that holds only
 * text; the line loop adds the key, file name and line number and throws it on as a DescError.
 * Faults are collected on the way and checked against the boards after the last line, when board
 * count and memory sizes are final.
 */
#include "desc.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "zel_product.h"

namespace sim {

// A negative `board` matches a fault on any board. The first match in file order wins, and the
// pointer goes into `faults`, so it lasts only while that vector is unchanged.
const Fault* MachineDesc::fault(FaultKind k, int board) const {
    for (const Fault& f : faults)
        if (f.kind == k && (board < 0 || f.board == board)) return &f;
    return nullptr;
}

// Relies on a fresh MachineDesc already holding its first board; just the device id has to be
// filled in.
MachineDesc default_description() {
    MachineDesc d;
    d.boards[0].device = zel_product::DEFAULT_DEVICE;
    return d;
}

namespace {

// The internal exception: what is wrong, without where. It is thrown by value and must be caught
// inside parse_description, since callers outside expect a DescError.
struct Problem {
    std::string text;
};

constexpr u32 MEMORY_STEP = 4u << 20;
constexpr u32 MEMORY_MAX = 128u << 20;

// A NUL byte of the file would end the message where it is printed, so it
// is shown as the two characters "\0".
std::string shown(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\0')
            out += "\\0";
        else
            out += c;
    }
    return out;
}

DescError line_error(const std::string& name, int line, const std::string& problem) {
    return DescError(name + ", line " + std::to_string(line) + ": " + shown(problem));
}

// Drops any part below 1M, which loses nothing for board memory set by key, as that is a multiple
// of 4M.
std::string megabytes(u32 bytes) { return std::to_string(bytes >> 20) + "M"; }

// The casts to unsigned char matter: isspace is undefined for a negative char. A blank string
// gives an empty one.
std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Base 0 lets the prefix choose: "16" and "0x10" both give 16, and "010" gives 8. The whole string
// must be used up, so "12x" fails.
u64 number(const std::string& s, const char* what, u64 max) {
    if (s.empty()) throw Problem{std::string("missing ") + what};
    char* end = nullptr;
    // strtoull sets errno on overflow but never clears it, so an old error would otherwise reject
    // a good number.
    errno = 0;
    // strtoull accepts a minus sign and wraps the value around, which is why the check below looks
    // for '-' itself.
    unsigned long long v = std::strtoull(s.c_str(), &end, 0);
    if (errno || end != s.c_str() + s.size() || s[0] == '-' || v > max)  // a NUL byte ends no number
        throw Problem{std::string("bad ") + what + " '" + s + "'"};
    return v;
}

// "32M", "512K", "4096", "0x2000000"
u32 size_value(const std::string& s, const char* what) {
    if (s.empty()) throw Problem{std::string("missing ") + what};
    u64 mult = 1;
    std::string body = s;
    char last = static_cast<char>(std::toupper(static_cast<unsigned char>(s.back())));
    if (last == 'K' || last == 'M') {
        // K and M are not hex digits, so a suffix cannot be confused with the end of a hex number:
        // "0x10K" is 16 * 1024 = 16384.
        mult = last == 'K' ? 1024 : 1024 * 1024;
        body = s.substr(0, s.size() - 1);
    }
    const Problem bad{std::string("bad ") + what + " '" + s + "'"};
    u64 v = 0;
    try {
        // The number is at most 32 bits and the factor at most 2^20, so the product fits in 64
        // bits and the limit below sees the true value.
        v = number(body, what, 0xFFFFFFFFull) * mult;
    } catch (const Problem&) {
        throw bad;  // the value as written, suffix and all
    }
    // Zero is refused and the upper limit is 256M, so the cast to 32 bits loses nothing.
    if (v == 0 || v > 0x10000000ull) throw bad;
    return static_cast<u32>(v);
}

bool yes_no(const std::string& s) {
    std::string l = lower(s);
    if (l == "yes" || l == "on" || l == "1" || l == "true") return true;
    if (l == "no" || l == "off" || l == "0" || l == "false") return false;
    throw Problem{"expected yes or no, got '" + s + "'"};
}

// Two letters ("BA") or a number.
u16 device_id(const std::string& s) {
    // Letters are tried first and in either case, so "ba" and "BA" give the same id. A hex id made
    // of two letters therefore needs its 0x prefix.
    if (s.size() == 2 && std::isalpha(static_cast<unsigned char>(s[0])) &&
        std::isalpha(static_cast<unsigned char>(s[1])))
        return zel_product::id2(static_cast<char>(std::toupper(static_cast<unsigned char>(s[0]))),
                                static_cast<char>(std::toupper(static_cast<unsigned char>(s[1]))));
    return static_cast<u16>(number(s, "device id", 0xFFFF));
}

// Boards are numbered from 1 in the text and from 0 in the code.
int board_index(const std::string& s) {
    if (s == "board1") return 0;
    if (s == "board2") return 1;
    throw Problem{"expected board1 or board2, got '" + s + "'"};
}

std::vector<std::string> words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> w;
    std::string t;
    while (in >> t) w.push_back(t);
    return w;
}

// Reads the words from left to right, with `i` at the next unread one. Each kind takes its own
// arguments in a fixed order, the optional board word first, and whatever is left over is an
// error. Fields a, b, c and d mean something different for each kind.
Fault parse_fault(const std::string& value) {
    std::vector<std::string> w = words(value);
    if (w.empty()) throw Problem{"fault without a kind"};
    Fault f{};
    const std::string kind = w[0];
    size_t i = 1;
    // Takes the next word as a number and moves on. Optional arguments test `i` before the call,
    // because a missing word throws here.
    auto arg = [&](const char* what, u64 max) -> u32 {
        if (i >= w.size()) throw Problem{std::string("fault ") + kind + ": missing " + what};
        return static_cast<u32>(number(w[i++], what, max));
    };
    // The board word may be left out, and then `f.board` keeps its initial value. Any word
    // starting with "board" is taken as one, so "board3" is reported as a bad board rather than a
    // bad number.
    auto board = [&]() {
        if (i < w.size() && w[i].rfind("board", 0) == 0) f.board = board_index(w[i++]);
    };
    if (kind == "no_adapter") {
        f.kind = FaultKind::NoAdapter;
    } else if (kind == "bad_rom") {
        f.kind = FaultKind::BadRom;
        board();
    } else if (kind == "stuck_register") {
        f.kind = FaultKind::StuckRegister;
        board();
        f.a = arg("register offset", 0xFFFF);
        // Without a mask the fault covers all 32 bits: "stuck_register board2 0x50" gives a = 0x50
        // and b = 0xFFFFFFFF.
        f.b = i < w.size() ? arg("mask", 0xFFFFFFFF) : 0xFFFFFFFF;
    } else if (kind == "stuck_vram" || kind == "stuck_vga") {
        f.kind = kind == "stuck_vram" ? FaultKind::StuckVram : FaultKind::StuckVga;
        // The VGA range belongs to no board, so stuck_vga takes no board word.
        if (f.kind == FaultKind::StuckVram) board();
        f.a = arg(f.kind == FaultKind::StuckVram ? "offset" : "address", 0xFFFFFFFF);
        f.b = arg("length", 0xFFFFFFFF);
        f.c = arg("mask", 0xFFFFFFFF);
        f.d = arg("stuck value (0 or 1)", 1);
        if (f.b == 0) throw Problem{"fault " + kind + ": length 0"};
        // The sum is made in 64 bits, since 0xBFFFF + 0xFFFFFFFF would wrap to 0xBFFFE in 32 bits
        // and pass. The end is exclusive, so a range may finish exactly at 0xC0000.
        if (f.kind == FaultKind::StuckVga && (f.a < 0xA0000 || u64(f.a) + f.b > 0xC0000))
            throw Problem{"fault stuck_vga: range outside 0xA0000-0xBFFFF"};
    } else if (kind == "engine_busy") {
        f.kind = FaultKind::EngineBusy;
        board();
        f.a = i < w.size() ? arg("read count", 0xFFFFFFFF) : 0;
    } else if (kind == "dpmi_map_fail") {
        f.kind = FaultKind::DpmiMapFail;
        // Both ends are optional: no words cover the whole 32-bit range, and one word covers from
        // that address up.
        f.a = i < w.size() ? arg("first address", 0xFFFFFFFF) : 0;
        f.b = i < w.size() ? arg("last address", 0xFFFFFFFF) : 0xFFFFFFFF;
    } else if (kind == "no_dos_memory") {
        f.kind = FaultKind::NoDosMemory;
    } else if (kind == "pci_fail") {
        f.kind = FaultKind::PciFail;
        f.a = arg("bus", 255);
        // Device and function share one byte, the device in bits 3 to 7: device 2, function 3
        // gives 0x10 | 3 = 0x13.
        f.b = arg("device", 31) << 3;
        f.b |= arg("function", 7);
        // 0x100 lies above the highest register number that can be given, so it marks that no
        // register was named.
        f.c = i < w.size() ? arg("register", 255) : 0x100;
    } else {
        throw Problem{"unknown fault '" + kind + "'"};
    }
    // Catches extra words for every kind, including those that take no arguments.
    if (i != w.size()) throw Problem{"fault " + kind + ": unexpected '" + w[i] + "'"};
    return f;
}

// Sets one field of one board; `key` comes without its "board1." prefix. Limits that involve the
// fault list are left to check_fault_boards.
void set_board_key(BoardDesc& b, const std::string& key, const std::string& v) {
    if (key == "device") {
        b.device = device_id(v);
    } else if (key == "revision") {
        b.revision = static_cast<u8>(number(v, "revision", 0xFF));
    } else if (key == "config_rev") {
        b.config_rev = static_cast<u8>(number(v, "config_rev", 0xF));
    } else if (key == "memory") {
        // The adapter's memory comes in steps of 4M up to 128M.
        b.memory = size_value(v, "memory size");
        if (b.memory % MEMORY_STEP != 0 || b.memory > MEMORY_MAX)
            throw Problem{"memory size must be a multiple of 4M from 4M to 128M, got '" + v + "'"};
    } else if (key == "rom") {
        if (lower(v) == "none") {
            // The address stays as it was; only the flag says there is no ROM.
            b.rom = false;
        } else {
            b.rom = true;
            b.rom_addr = static_cast<u32>(number(v, "ROM address", 0xFF800));
            if (b.rom_addr < 0xC0000 || (b.rom_addr & 0x7FF))
                throw Problem{"ROM address must be a multiple of 0x800 in 0xC0000-0xFF7FF"};
        }
    } else if (key == "functions") {
        b.functions = static_cast<int>(number(v, "function count", 2));
        if (b.functions < 1) throw Problem{"function count must be 1 or 2"};
    } else if (key == "bus") {
        b.bus = static_cast<int>(number(v, "bus", 1));
    } else if (key == "reg_bar") {
        b.reg_bar = yes_no(v);
    } else if (key == "bus_master") {
        b.bus_master = yes_no(v);
    } else if (key == "vga") {
        b.vga = yes_no(v);
    } else if (key == "crystal") {
        b.crystal = static_cast<u16>(number(v, "crystal", 0xFFFF));
    } else {
        // parse_description compares this exact text to add the key's name, so both places and the
        // one in set_key must change together.
        throw Problem{"unknown key"};
    }
}

void set_key(MachineDesc& d, const std::string& key, const std::string& v) {
    if (key.rfind("board1.", 0) == 0 || key.rfind("board2.", 0) == 0) {
        // The digit is at position 5 of "board1." and the board's own key starts after its 7
        // characters.
        size_t n = key[5] == '1' ? 0 : 1;
        if (d.boards.size() <= n) throw Problem{"board2 needs boards = 2"};
        set_board_key(d.boards[n], key.substr(7), v);
    } else if (key == "boards") {
        size_t n = static_cast<size_t>(number(v, "board count", 2));
        // Boards already there keep what earlier lines set, and a smaller count drops the ones at
        // the end. New boards start with BoardDesc's defaults and get their device id below.
        d.boards.resize(n, BoardDesc{});
        for (BoardDesc& b : d.boards)
            if (b.device == 0) b.device = zel_product::DEFAULT_DEVICE;
        // a second board's ROM does not sit where the first one's does
        if (n == 2 && d.boards[1].rom_addr == d.boards[0].rom_addr) d.boards[1].rom_addr = 0xC8000;
    } else if (key == "clock") {
        std::string l = lower(v);
        if (l == "real")
            d.clock = ClockMode::Real;
        else if (l == "virtual")
            d.clock = ClockMode::Virtual;
        else
            throw Problem{"clock must be real or virtual"};
    } else if (key == "start_time") {
        unsigned h = 0, m = 0, s = 0;
        char extra = 0;
        // The trailing %c matches only if something follows the seconds, which makes the count 4
        // instead of 3 and rejects "12:30:15x".
        if (std::sscanf(v.c_str(), "%u:%u:%u%c", &h, &m, &s, &extra) != 3 || h > 23 || m > 59 || s > 59)
            throw Problem{"start_time must be HH:MM:SS"};
        // Seconds since midnight: 12:30:15 gives 43200 + 1800 + 15 = 45015.
        d.start_seconds = h * 3600 + m * 60 + s;
    } else if (key == "keys") {
        // The result is thrown away; the call is here so that a bad key is reported with its line.
        // The text itself is what is kept.
        parse_key_script(v);  // validate now
        d.keys = v;
    } else if (key == "xms") {
        d.xms = yes_no(v);
    } else if (key == "mono") {
        d.mono = yes_no(v);
    } else if (key == "windows") {
        d.windows = yes_no(v);
    } else if (key == "mouse") {
        d.mouse = yes_no(v);
    } else if (key == "agp_bridge") {
        d.agp_bridge = yes_no(v);
    } else if (key == "host") {
        if (lower(v) == "other") {
            d.host_vendor = 0;
            d.host_device = 0;
        } else {
            d.host_vendor = zel_product::VENDOR_ID;
            d.host_device = device_id(v);
        }
    } else if (key == "host_revision") {
        d.host_revision = static_cast<u8>(number(v, "host revision", 0xFF));
    } else if (key == "fault") {
        // The fault's line number is not known here; parse_description fills it in right after
        // this call.
        d.faults.push_back(parse_fault(v));
    } else {
        throw Problem{"unknown key"};
    }
}

const std::map<std::string, int>& key_names() {
    // Built on the first call. Lookups are exact, so "Esc" is not a key. Values above 0xFF can be
    // had only through these names, as hex codes in a script stop at 0xFF.
    static const std::map<std::string, int> names = {
        {"ESC", 0x1B},        {"ENTER", 0x0D},      {"SPACE", 0x20},      {"TAB", 0x09},
        {"BACKSPACE", 0x08},  {"F1", 0x13B},        {"F2", 0x13C},        {"F3", 0x13D},
        {"F4", 0x13E},        {"F5", 0x13F},        {"F6", 0x140},        {"F7", 0x141},
        {"F8", 0x142},        {"F9", 0x143},        {"F10", 0x144},       {"HOME", 0x147},
        {"UP", 0x148},        {"PGUP", 0x149},      {"LEFT", 0x14B},      {"RIGHT", 0x14D},
        {"END", 0x14F},       {"DOWN", 0x150},      {"PGDN", 0x151},      {"INS", 0x152},
        {"DEL", 0x153},
    };
    return names;
}

// Faults are checked against the boards once the whole description is read:
// the board count and a board's memory may come after the fault line.
void check_fault_boards(const MachineDesc& d, const std::string& name) {
    for (const Fault& f : d.faults) {
        // This test must come before the memory lookup below, which indexes `boards` with the same
        // number.
        if (f.board >= static_cast<int>(d.boards.size()))
            throw line_error(name, f.line, "fault names a board that is not there");
        const u32 memory = d.boards[static_cast<size_t>(f.board)].memory;
        // A range may end exactly at the end of memory: on a 32M board, offset 0x1FFFFFC with
        // length 4 reaches 0x2000000 and passes. The 64-bit sum keeps a large length from
        // wrapping.
        if (f.kind == FaultKind::StuckVram && u64(f.a) + f.b > memory)
            throw line_error(name, f.line,
                             "fault: fault stuck_vram: range outside the " + megabytes(memory) + " of board" +
                                 std::to_string(f.board + 1) + "'s memory");
    }
}

}  // namespace

// Gives one key code per word, trying a single character, then a name, then a hex byte. It throws
// DescError itself because it can be called without parse_description. An empty script gives no
// keys.
std::vector<int> parse_key_script(const std::string& text) {
    std::vector<int> keys;
    for (const std::string& w : words(text)) {
        // One character stands for itself, digits included: "1" is the key '1' (0x31), not code 1.
        if (w.size() == 1) {
            keys.push_back(static_cast<u8>(w[0]));
            continue;
        }
        auto it = key_names().find(w);
        if (it != key_names().end()) {
            keys.push_back(it->second);
            continue;
        }
        // Hex is the way to write keys the syntax swallows, such as 0x23 for '#', which starts a
        // comment in a description.
        if (w.size() > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X')) {
            char* end = nullptr;
            unsigned long v = std::strtoul(w.c_str(), &end, 16);
            if (!*end && v <= 0xFF) {
                keys.push_back(static_cast<int>(v));
                continue;
            }
        }
        throw DescError("bad key '" + w + "' in key script");
    }
    return keys;
}

MachineDesc parse_description(const std::string& text, const std::string& name) {
    MachineDesc d = default_description();
    std::istringstream in(text);
    std::string raw;
    int line = 0;
    while (std::getline(in, raw)) {
        // Blank and comment lines count too, so the numbers in messages match an editor's.
        ++line;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        // A '#' starts a comment anywhere in the line, even inside a value.
        size_t hash = raw.find('#');
        std::string s = trim(hash == std::string::npos ? raw : raw.substr(0, hash));
        if (s.empty()) continue;
        // Only the first '=' splits the line; later ones belong to the value.
        size_t eq = s.find('=');
        try {
            if (eq == std::string::npos) throw Problem{"expected 'key = value'"};
            std::string key = trim(s.substr(0, eq));
            std::string value = trim(s.substr(eq + 1));
            if (key.empty()) throw Problem{"missing key"};
            // The inner try names the key and the outer one adds file and line. A Problem thrown
            // from an inner handler skips its sibling handlers and lands in the outer catch.
            try {
                set_key(d, key, value);
            } catch (const Problem& p) {
                throw Problem{p.text == "unknown key" ? "unknown key '" + key + "'" : key + ": " + p.text};
            } catch (const DescError& e) {
                throw Problem{key + ": " + e.what()};
            }
            // set_key has just appended this fault, so it is the last one. The number is needed
            // later, when check_fault_boards reports a fault long after its line was read.
            if (key == "fault") d.faults.back().line = line;
        } catch (const Problem& p) {
            throw line_error(name, line, p.text);
        }
    }
    check_fault_boards(d, name);
    return d;
}

// Reads the whole file as bytes, then parses it with the path as the name in messages. Failing to
// open or to read also ends in a DescError, so callers have one type to catch.
MachineDesc load_description(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) throw DescError(path + ", cannot read the file: " + std::strerror(errno));
    std::string text;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
    // A directory opens but does not read.
    const int error = std::ferror(f) ? (errno != 0 ? errno : EIO) : 0;
    // The error was fetched above because ferror needs the open stream and fclose may change
    // errno.
    std::fclose(f);
    if (error != 0) throw DescError(path + ", cannot read the file: " + std::strerror(error));
    return parse_description(text, path);
}

}  // namespace sim
