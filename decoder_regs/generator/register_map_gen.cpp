// register_map_gen: turns the decoder chip's register map (register_map.txt)
// into its C++ form, register_map_rows.h (one description per register and
// its fields, as constexpr rows) and register_map_classes.h (one class per
// register with a member per field, and the database's register members).
//
//   register_map_gen MAP OUTPUT_DIR
//
// It refuses a map that is not well formed or whose register and field counts,
// per block and in all, are not the chip's.  The build does not run it: its
// output is committed, and a test checks that it reproduces that output.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Field {
    std::string name;
    unsigned msb, lsb;
};

struct Register {
    unsigned row;
    std::string name, block;
    unsigned offset;
    std::vector<Field> fields;
};

struct BlockCount {
    const char* block;
    unsigned registers, fields;
};

// The chip's blocks with their registers and fields.
constexpr BlockCount CHIP_BLOCKS[] = {
    {"VIPI2C", 187, 753}, {"FIFOPORT_INTF", 2, 18}, {"VIPBK1_INTERFACE", 1, 14},
    {"VIPBK1", 12, 69},   {"PCICFG", 28, 71},       {"HOSTDEC", 21, 84},
};
constexpr unsigned CHIP_REGISTERS = 251;
constexpr unsigned CHIP_FIELDS = 1009;
constexpr unsigned MAX_FIELDS = 64;  // a register's field list
constexpr unsigned MAX_OFFSET = 0xFFFF;
constexpr size_t MAX_NAME = 127;  // the classes keep names in 128 characters

struct MapError {
    std::string text;
};

std::string trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, sep)) parts.push_back(trim(part));
    if (!s.empty() && s.back() == sep) parts.push_back("");
    return parts;
}

bool is_identifier(const std::string& s) {
    if (s.empty() || s.size() > MAX_NAME || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_'))
        return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

// A decimal or 0x-prefixed hexadecimal number, all of the text.
bool parse_number(const std::string& s, int base, unsigned& out) {
    const std::string digits = base == 16 ? (s.rfind("0x", 0) == 0 ? s.substr(2) : "") : s;
    if (digits.empty() || digits.size() > 8) return false;
    for (char c : digits)
        if (!(base == 16 ? std::isxdigit(static_cast<unsigned char>(c)) : std::isdigit(static_cast<unsigned char>(c))))
            return false;
    out = static_cast<unsigned>(std::stoul(digits, nullptr, base));
    return true;
}

// NAME[n] or NAME[m:l].
Field parse_field(const std::string& text) {
    const size_t open = text.find('[');
    if (text.empty() || open == std::string::npos || text.back() != ']')
        throw MapError{"field \"" + text + "\" is not NAME[n] or NAME[m:l]"};
    Field f{text.substr(0, open), 0, 0};
    if (!is_identifier(f.name)) throw MapError{"field name \"" + f.name + "\" is not a name"};
    const std::string bits = text.substr(open + 1, text.size() - open - 2);
    const size_t colon = bits.find(':');
    const std::string high = bits.substr(0, colon);
    const std::string low = colon == std::string::npos ? high : bits.substr(colon + 1);
    if (!parse_number(high, 10, f.msb) || !parse_number(low, 10, f.lsb) || f.msb > 31 || f.lsb > f.msb)
        throw MapError{"field \"" + text + "\" has no bits m..l with 31 >= m >= l"};
    return f;
}

Register parse_line(const std::string& line, unsigned expected_row) {
    const std::vector<std::string> cols = split(line, '|');
    if (cols.size() != 5) throw MapError{"a register line is row | name | block | offset | fields"};
    Register r{};
    if (!parse_number(cols[0], 10, r.row) || r.row != expected_row)
        throw MapError{"row \"" + cols[0] + "\" where row " + std::to_string(expected_row) + " comes"};
    r.name = cols[1];
    r.block = cols[2];
    if (!is_identifier(r.name)) throw MapError{"register name \"" + r.name + "\" is not a name"};
    if (!is_identifier(r.block)) throw MapError{"block \"" + r.block + "\" is not a name"};
    if (!parse_number(cols[3], 16, r.offset) || r.offset > MAX_OFFSET)
        throw MapError{"offset \"" + cols[3] + "\" is not 0x0 .. 0xFFFF"};
    std::set<std::string> names;
    for (const std::string& text : split(cols[4], ',')) {
        const Field f = parse_field(text);
        if (!names.insert(f.name).second) throw MapError{"field " + f.name + " twice in " + r.name};
        r.fields.push_back(f);
    }
    if (r.fields.empty() || r.fields.size() > MAX_FIELDS) throw MapError{r.name + " needs 1 to 64 fields"};
    return r;
}

std::vector<Register> read_map(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw MapError{"cannot open " + path};
    std::vector<Register> regs;
    std::set<std::string> names;
    std::set<std::pair<std::string, unsigned>> places;
    std::string line;
    for (unsigned number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (trim(line).empty() || trim(line)[0] == '#') continue;
        try {
            Register r = parse_line(line, static_cast<unsigned>(regs.size()));
            if (!names.insert(r.name).second) throw MapError{"register " + r.name + " twice"};
            if (!places.insert({r.block, r.offset}).second)
                throw MapError{r.name + ": a second register of " + r.block + " at this offset"};
            regs.push_back(std::move(r));
        } catch (const MapError& e) {
            throw MapError{path + ":" + std::to_string(number) + ": " + e.text};
        }
    }
    if (in.bad()) throw MapError{"cannot read " + path};
    return regs;
}

// Every count that differs from the chip's, one line each.
std::string count_errors(const std::vector<Register>& regs) {
    std::map<std::string, std::pair<unsigned, unsigned>> seen;
    unsigned fields = 0;
    for (const Register& r : regs) {
        seen[r.block].first++;
        seen[r.block].second += static_cast<unsigned>(r.fields.size());
        fields += static_cast<unsigned>(r.fields.size());
    }
    std::ostringstream out;
    if (regs.size() != CHIP_REGISTERS || fields != CHIP_FIELDS)
        out << regs.size() << " registers and " << fields << " fields, the chip has " << CHIP_REGISTERS << " and "
            << CHIP_FIELDS << "\n";
    for (const BlockCount& b : CHIP_BLOCKS) {
        const auto [r, f] = seen[b.block];
        if (r != b.registers || f != b.fields)
            out << "block " << b.block << ": " << r << " registers and " << f << " fields, the chip has " << b.registers
                << " and " << b.fields << "\n";
        seen.erase(b.block);
    }
    for (const auto& [block, counts] : seen) out << "block " << block << " is not a block of the chip\n";
    return out.str();
}

std::string hex(unsigned v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", v);
    return text;
}

const char* const HEADER = "// Generated by register_map_gen from register_map.txt: do not edit.\n";

std::string rows_header(const std::vector<Register>& regs) {
    std::ostringstream out;
    out << HEADER
        << "// The decoder chip's register map as data: every register in construction\n"
           "// order with its name, block, byte offset and fields, and every field in\n"
           "// its register's declaration order with its bits.\n"
           "#pragma once\n"
           "#include \"decoder_regs/register_row.h\"\n\n"
        << "inline constexpr u32 DECODER_REGISTER_COUNT = " << regs.size() << ";\n"
        << "inline constexpr u32 DECODER_FIELD_COUNT = " << CHIP_FIELDS << ";\n\n"
        << "// name, block, byte offset, first field, field count; the comment is the row.\n"
           "inline constexpr DecoderRegisterRow DECODER_REGISTER_ROWS[DECODER_REGISTER_COUNT] = {\n";
    unsigned first = 0;
    for (const Register& r : regs) {
        out << "    {\"" << r.name << "\", \"" << r.block << "\", " << hex(r.offset) << ", " << first << ", "
            << r.fields.size() << "},  // " << r.row << "\n";
        first += static_cast<unsigned>(r.fields.size());
    }
    out << "};\n\n// name, msb, lsb\ninline constexpr DecoderFieldRow DECODER_FIELD_ROWS[DECODER_FIELD_COUNT] = {\n";
    for (const Register& r : regs) {
        out << "    // " << r.row << " " << r.name << "\n";
        for (const Field& f : r.fields) out << "    {\"" << f.name << "\", " << f.msb << ", " << f.lsb << "},\n";
    }
    out << "};\n";
    return out.str();
}

// Items joined by ", " on lines of at most 100 characters, each line opened
// by indent.
std::string wrapped(const std::vector<std::string>& items, const std::string& indent) {
    std::string out, line = indent;
    for (size_t i = 0; i < items.size(); ++i) {
        const std::string item = items[i] + (i + 1 < items.size() ? "," : "");
        if (line.size() > indent.size() && line.size() + 1 + item.size() > 100) {
            out += line + "\n";
            line = indent;
        }
        line += (line.size() > indent.size() ? " " : "") + item;
    }
    return out + line + "\n";
}

std::string classes_header(const std::vector<Register>& regs) {
    std::ostringstream out;
    out << HEADER
        << "// One class per register of the decoder chip, named after the register\n"
           "// with a leading c, with one field member per field in declaration order;\n"
           "// and DecoderRegisters, one object of each in row order: the register\n"
           "// members of the database.\n"
           "#pragma once\n"
           "#include \"decoder_regs/chip_register.h\"\n"
           "#include \"decoder_regs/register_map_rows.h\"\n";
    unsigned first = 0;
    for (const Register& r : regs) {
        const std::string cls = "c" + r.name;
        out << "\n// " << r.row << ": " << r.block << " " << hex(r.offset) << "\n"
            << "class " << cls << " final : public ChipRegister {\n  public:\n";
        std::vector<std::string> pointers;
        for (size_t i = 0; i < r.fields.size(); ++i) {
            out << "    RegisterField " << r.fields[i].name << "{DECODER_FIELD_ROWS[" << first + i << "]};\n";
            pointers.push_back("&" + r.fields[i].name);
        }
        out << "\n    constexpr " << cls << "() : ChipRegister(DECODER_REGISTER_ROWS[" << r.row << "]) {\n"
            << "        attach({\n"
            << wrapped(pointers, "            ") << "        });\n    }\n};\n";
        first += static_cast<unsigned>(r.fields.size());
    }
    out << "\n// Every register of the chip, in row order.\nstruct DecoderRegisters {\n";
    for (const Register& r : regs) out << "    c" << r.name << " " << r.name << ";\n";
    out << "\n    // The registers in row order.\n"
           "    constexpr void list_registers(ChipRegister* (&list)[DECODER_REGISTER_COUNT]) {\n";
    for (const Register& r : regs) out << "        list[" << r.row << "] = &" << r.name << ";\n";
    out << "    }\n};\n";
    return out.str();
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    if (!out) throw MapError{"cannot write " + path};
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: register_map_gen MAP OUTPUT_DIR\n";
        return 2;
    }
    try {
        const std::vector<Register> regs = read_map(argv[1]);
        const std::string wrong = count_errors(regs);
        if (!wrong.empty()) throw MapError{std::string(argv[1]) + ": counts differ from the chip's:\n" + wrong};
        const std::string dir = argv[2];
        write_file(dir + "/register_map_rows.h", rows_header(regs));
        write_file(dir + "/register_map_classes.h", classes_header(regs));
    } catch (const MapError& e) {
        std::cerr << "register_map_gen: " << e.text << (e.text.back() == '\n' ? "" : "\n");
        return 1;
    }
    return 0;
}
