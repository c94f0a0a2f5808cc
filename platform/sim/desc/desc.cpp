#include "platform/sim/desc/desc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

#include "platform/sim/desc/desc_rows.h"
#include "platform/sim/pc/layout.h"
#include "platform/sim/pc/pci.h"
#include "inc/zel_product.h"

namespace sim {

MachineDesc default_description() {
    MachineDesc d;
    d.boards[0].device = zel_product::DEFAULT_DEVICE;
    return d;
}

namespace {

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

std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

const DescProblem UNKNOWN_KEY{"unknown key"};

Fault parse_fault(const std::string& value) {
    FaultWords w(value);
    if (w.empty()) throw DescProblem{"fault without a kind"};
    for (const FaultRow& row : fault_rows()) {
        if (w.kind() != row.name) continue;
        Fault f{NoAdapter{}};
        f.row = &row;
        if (row.board == BoardArg::Optional) f.board = w.board();
        f.args = row.parse(w);
        w.finish();
        return f;
    }
    throw DescProblem{"unknown fault '" + w.kind() + "'"};
}

void set_board_key(BoardDesc& b, const std::string& key, const std::string& v) {
    for (const BoardKeyRow& row : board_key_rows())
        if (key == row.name) return row.set(b, v);
    throw UNKNOWN_KEY;
}

void set_key(MachineDesc& d, const std::string& key, const std::string& v) {
    // "board1." up to the last board's number: a key of that board.
    if (key.rfind("board", 0) == 0 && key.size() > 7 && key[5] >= '1' &&
        static_cast<size_t>(key[5] - '1') < MAX_BOARDS && key[6] == '.') {
        const size_t n = static_cast<size_t>(key[5] - '1');
        if (d.boards.size() <= n) throw DescProblem{key.substr(0, 6) + " needs boards = " + std::to_string(n + 1)};
        return set_board_key(d.boards[n], key.substr(7), v);
    }
    if (key == "fault") return d.faults.push_back(parse_fault(v));
    for (const KeyRow& row : machine_key_rows())
        if (key == row.name) return row.set(d, v);
    throw UNKNOWN_KEY;
}

const std::map<std::string, int>& key_names() {
    static const std::map<std::string, int> names = {
        {"ESC", 0x1B},        {"ENTER", 0x0D},      {"SPACE", 0x20},      {"TAB", 0x09},
        {"BACKSPACE", 0x08},  {"F1", 0x13B},        {"F2", 0x13C},        {"F3", 0x13D},
        {"F4", 0x13E},        {"F5", 0x13F},        {"F6", 0x140},        {"F7", 0x141},
        {"F8", 0x142},        {"F9", 0x143},        {"F10", 0x144},       {"HOME", 0x147},
        {"UP", 0x148},        {"PGUP", 0x149},      {"LEFT", 0x14B},      {"RIGHT", 0x14D},
        {"END", 0x14F},       {"DOWN", 0x150},      {"PGDN", 0x151},      {"INS", 0x152},
        {"DEL", 0x153},       {"WAIT", KEY_SCRIPT_WAIT},
    };
    return names;
}

// Faults are checked against the boards once the whole description is read:
// the board count and a board's memory may come after the fault line.
void check_fault_boards(const MachineDesc& d, const std::string& name) {
    for (const Fault& f : d.faults) {
        if (f.board >= static_cast<int>(d.boards.size()))
            throw line_error(name, f.line, "fault names a board that is not there");
        if (f.row == nullptr || f.row->check_in == nullptr) continue;
        if (std::string problem = f.row->check_in(d, f); !problem.empty()) throw line_error(name, f.line, problem);
    }
}

std::string pci_place_text(u8 bus, u8 devfn) {
    return std::to_string(bus) + ":" + std::to_string(devfn >> 3) + "." + std::to_string(devfn & 7);
}

// A further function may not take the place of one the machine builds (the
// boards keep their functions for the whole run) nor of an earlier line's:
// checked once the whole description is read, as a board's bus may come
// after the line.
void check_pci_devices(const MachineDesc& d, const std::string& name) {
    std::vector<PciOccupant> taken = builtin_pci_functions(d);
    for (const PciDeviceDesc& p : d.pci_devices) {
        const u8 devfn = static_cast<u8>(p.device << 3 | p.function);
        for (const PciOccupant& o : taken)
            if (o.bus == p.bus && o.devfn == devfn)
                throw line_error(name, p.line, "pci_device: " + pci_place_text(p.bus, devfn) + " is taken by " + o.what);
        taken.push_back({p.bus, devfn, "the pci_device of line " + std::to_string(p.line)});
    }
}

}  // namespace

namespace {
// A bad key is echoed in the error as far as an operator reads it: a token
// of a megabyte would bury the message.
constexpr size_t KEY_ECHO_CHARS = 80;
std::string echoed_key(const std::string& w) {
    return w.size() <= KEY_ECHO_CHARS ? w : w.substr(0, KEY_ECHO_CHARS) + "...";
}
}  // namespace

std::vector<int> parse_key_script(const std::string& text) {
    std::vector<int> keys;
    for (const std::string& w : words(text)) {
        if (w.size() == 1) {
            keys.push_back(static_cast<u8>(w[0]));
            continue;
        }
        auto it = key_names().find(w);
        if (it != key_names().end()) {
            keys.push_back(it->second);
            continue;
        }
        if (w.size() > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X')) {
            char* end = nullptr;
            unsigned long v = std::strtoul(w.c_str(), &end, 16);
            if (!*end && v <= 0xFF) {
                keys.push_back(static_cast<int>(v));
                continue;
            }
        }
        throw DescError("bad key '" + echoed_key(w) + "' in key script");
    }
    return keys;
}

MachineDesc parse_description(const std::string& text, const std::string& name) {
    MachineDesc d = default_description();
    std::istringstream in(text);
    std::string raw;
    int line = 0;
    while (std::getline(in, raw)) {
        ++line;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        size_t hash = raw.find('#');
        std::string s = trim(hash == std::string::npos ? raw : raw.substr(0, hash));
        if (s.empty()) continue;
        size_t eq = s.find('=');
        try {
            if (eq == std::string::npos) throw DescProblem{"expected 'key = value'"};
            std::string key = trim(s.substr(0, eq));
            std::string value = trim(s.substr(eq + 1));
            if (key.empty()) throw DescProblem{"missing key"};
            try {
                set_key(d, key, value);
            } catch (const DescProblem& p) {
                throw DescProblem{p.text == UNKNOWN_KEY.text ? "unknown key '" + key + "'" : key + ": " + p.text};
            } catch (const DescError& e) {
                throw DescProblem{key + ": " + e.what()};
            }
            if (key == "fault") d.faults.back().line = line;
            d.key_lines[key] = line;
            if (key == "pci_device") d.pci_devices.back().line = line;
        } catch (const DescProblem& p) {
            throw line_error(name, line, p.text);
        }
    }
    check_fault_boards(d, name);
    if (const RangeOverlap o = first_overlap(d); !o.problem.empty()) throw line_error(name, o.line, o.problem);
    check_pci_devices(d, name);
    return d;
}

MachineDesc load_description(const std::string& path) {
    // Opened without waiting: a FIFO with no writer would block the open for
    // ever.  Only a regular file or a character device (/dev/null) is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw DescError(path + ", cannot read the file: " + std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || S_ISCHR(st.st_mode))) {
        ::close(fd);
        throw DescError(path + ", cannot read the file: " +
                        (S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file"));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // A description is a few hundred lines: reading stops one byte past the
    // bound, so an endless device (/dev/zero) is an error, not a hang.
    std::string text;
    char buf[4096];
    int error = 0;
    while (text.size() <= MAX_DESCRIPTION_BYTES) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    if (error != 0) throw DescError(path + ", cannot read the file: " + std::strerror(error));
    if (text.size() > MAX_DESCRIPTION_BYTES) {
        const auto lines = std::count(text.begin(), text.begin() + MAX_DESCRIPTION_BYTES, '\n');
        throw line_error(path, static_cast<int>(lines) + 1,
                         "the description is longer than " + std::to_string(MAX_DESCRIPTION_BYTES) + " bytes");
    }
    return parse_description(text, path);
}

}  // namespace sim
