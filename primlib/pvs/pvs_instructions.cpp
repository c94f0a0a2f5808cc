// The vertex-shader assembler's instructions: the opcode table with its two
// name sets, the destination and source operands and the words they become,
// the rules an instruction obeys, its placing in the image and its loading,
// and the expansion of the matrix macros.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "primlib/pvs/pvs_internal.h"
#include "primlib/pvs/pvs_parser.h"

namespace {

// Turns the text of one instruction into four words, one for the destination and three for the
// sources, and puts them into the image and the 3D library. process_instruction drives the work:
// parse_instruction fills opcode_, dest_word_ and source_words_, check_rules may reject the line
// or change its opcode, and place writes the entry, expands macros and loads the result. The
// operand parsers report their own errors and return -1, so a caller only has to stop. A row's
// position in the opcode table is its code, and the names in the parser's copy depend on the
// chosen set.
constexpr PvsOpcode OPCODES[PVS_OPCODES] = {
    {"NO_PVSI", 0, 0, 0, 1}, {"NOP", 1, 0, 0, 1},  {"MOV", 2, 1, 1, 1},  {"ADD", 3, 1, 2, 1},   {"MAD", 4, 1, 3, 1},
    {"MUL", 5, 1, 2, 1},     {"RCP", 6, 1, 1, 1},  {"RSQ", 7, 1, 1, 1},  {"DP3", 8, 1, 2, 1},   {"DP4", 9, 1, 2, 1},
    {"MIN", 10, 1, 2, 1},    {"MAX", 11, 1, 2, 1}, {"SLT", 12, 1, 2, 1}, {"SGE", 13, 1, 2, 1},  {"EXPP", 14, 1, 1, 1},
    {"LOGP", 15, 1, 1, 1},   {"LIT", 16, 1, 1, 1}, {"DST", 17, 1, 2, 1}, {"FRC", 18, 1, 1, 1},  {"EXP", 19, 1, 1, 1},
    {"LOG", 20, 1, 1, 1},    {"MVR", 21, 1, 1, 1}, {"M44", 22, 1, 2, 4}, {"M43", 23, 1, 2, 3},  {"M34", 24, 1, 2, 4},
    {"M33", 25, 1, 2, 3},    {"M32", 26, 1, 2, 2}, {"MMAD", 27, 1, 3, 1}};

// Destination registers by code; codes 1 and 2 have no name.
struct DestRegister {
    const char* set1;
    const char* set2;
    int max_offset;  // -1: no offset
    // Set for the outputs that take a single component; parse_dest_operand cuts their write
    // enables to x.
    bool x_only;
};
// The index in this array is the code that goes into the destination word, so rows cannot be
// moved, and the two nameless ones keep A at 3.
constexpr DestRegister DESTS[] = {{"R", "R", 11, false},
                                  {nullptr, nullptr, -1, false},
                                  {nullptr, nullptr, -1, false},
                                  {"A", "A", 0, false},
                                  {"POSITION", "OPOS", -1, false},
                                  {"COLOR", "OD", 1, false},
                                  {"TEXTURE", "OT", 5, false},
                                  {"FOG", "OFOG", -1, true},
                                  {"PSIZE", "OPTS", -1, true}};
// Must stay equal to the index of the A row in DESTS, because check_rules compares it with the
// code in the destination word.
constexpr u32 DEST_A0 = 3;

// Source registers in the order they are matched.
struct SourceRegister {
    // One letter in each row, which parse_source_operand relies on when it skips the name with
    // substr(1).
    const char* name;
    u32 code;
    // Inclusive: R11 passes and R12 is reported.
    int max_offset;
};
constexpr SourceRegister SOURCES[] = {{"R", 0, 11}, {"V", 1, 15}, {"C", 2, 191}, {"A", 3, 0}};
constexpr u32 SRC_R = 0, SRC_V = 1, SRC_C = 2;

// Destination word fields.
constexpr u32 DEST_CODE_SHIFT = 8, DEST_OFFSET_SHIFT = 13, DEST_WE_SHIFT = 20;
// Bit 12, between the code and the offset, is left out, and so are the low 8 bits, where place
// puts the opcode.
constexpr u32 DEST_FIELDS = 0x00FFEF00;  // code, offset and write enables
// Source word fields.
constexpr u32 SRC_RELATIVE = 1u << 4;
// Eight bits, 5 to 12, which hold the highest constant, 191, and the up to 3 that a matrix macro
// adds to it.
constexpr u32 SRC_OFFSET_SHIFT = 5, SRC_OFFSET_MASK = 0xFFu << SRC_OFFSET_SHIFT;
// Four 3-bit selects start at bit 13, one negate bit for each component at bit 25 and the two-bit
// A0 component at bit 29. Bit 31 stays clear.
constexpr u32 SRC_SELECT_SHIFT = 13, SRC_NEGATE_SHIFT = 25, SRC_A0_SHIFT = 29;
constexpr u32 SRC_FIELDS = 0x7FFFFFFF;

// The position of a character here is its 3-bit select code: X is 0, W is 3, and the characters 0
// and 1 are 4 and 5.
constexpr char COMPONENTS[] = "XYZW01";

bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// The test is on presence: "C[5" has one kind of bracket without the other and mismatches, while
// "C5" and "C[5]" do not.
bool braces_mismatch(std::string_view op) {
    const bool open = op.find('[') != std::string_view::npos, close = op.find(']') != std::string_view::npos;
    return open != close;
}

// Lets R[3] and R3 go through the same offset reader, and takes the blanks out of operands.
std::string without(std::string_view s, std::string_view chars) {
    std::string out;
    for (char c : s)
        if (chars.find(c) == std::string_view::npos) out += c;
    return out;
}

std::string enabled_letters(u8 we) {
    std::string s;
    for (int i = 0; i < 4; ++i)
        if (we & (1 << i)) s += "xyzw"[i];
    return s;
}

u32 source_offset_of(u32 word) { return (word & SRC_OFFSET_MASK) >> SRC_OFFSET_SHIFT; }
// What names one constant: its offset, relative bit and A0 component.
u32 constant_identity(u32 word) { return word & (SRC_OFFSET_MASK | SRC_RELATIVE | (3u << SRC_A0_SHIFT)); }

}  // namespace

namespace pvs {

// Copies the whole table first, so that names changed or blanked by an earlier run with set 1 come
// back when set 2 is chosen.
void fill_opcodes(PvsOpcode (&table)[PVS_OPCODES], u8 set) {
    std::copy(std::begin(OPCODES), std::end(OPCODES), table);
    if (set != 1) return;
    // Set 1 names the exponent and logarithm rows 14 and 15, and codes 19
    // and 20 cannot be written.
    table[14].name = "EXP";
    table[15].name = "LOG";
    table[19].name = "";
    table[20].name = "";
}

}  // namespace pvs

// The pointer goes into the parser's own table, so the name it shows follows the set last filled
// in. A code past the table gives null.
const PvsOpcode* PvsParser::opcode_row(u8 code) const { return code < PVS_OPCODES ? &opcodes_[code] : nullptr; }

// Returns the opcode only when all its operands were read, and PVS_OP_NONE otherwise. opcode_ is
// set as soon as the name is known, so that after a bad operand process_instruction can still tell
// how many addresses the instruction would have taken.
u8 PvsParser::parse_instruction(std::string_view text) {
    size_t pos = 0;
    const std::string_view name = pvs::next_token(text, pos, pvs::TOKEN_DELIMITERS);
    opcode_ = PVS_OP_NONE;
    if (name.empty()) return PVS_OP_NONE;
    u8 code = PVS_OP_NONE;
    // Starts at 1 so that the NO_PVSI row cannot be written as an instruction, and passes over the
    // rows whose names set 1 has blanked.
    for (u8 c = 1; c < PVS_OPCODES && code == PVS_OP_NONE; ++c)
        if (*opcodes_[c].name != '\0' && name == opcodes_[c].name) code = c;
    if (code == PVS_OP_NONE) {
        report(PVS_ERROR, name, " ' %s ' : unrecognized PVS Opcode");
        return PVS_OP_NONE;
    }
    opcode_ = code;
    const PvsOpcode& row = opcodes_[code];
    const int count = row.dests + row.sources;
    for (std::string& op : instruction_operands_) op.clear();
    for (int i = 0; i < count; ++i) {
        // Commas alone separate operands, so blanks stay in the token and are stripped below.
        // Since next_token skips leading delimiters, two commas in a row count as one.
        const std::string_view op = pvs::next_token(text, pos, ",");
        if (op.empty()) {
            report(PVS_ERROR, text, " ' %s ' : missing or non-comma-separated operand(s)");
            return PVS_OP_NONE;
        }
        instruction_operands_[i] = without(op, " \t");
    }
    // What follows the last operand is only warned about. For NOP, which takes no operands, that
    // is all the text after the name.
    if (const std::string extra = without(text.substr(std::min(pos, text.size())), " \t"); !extra.empty())
        report(PVS_WARNING, extra, "extra token '%s' ignored");

    dest_word_ = 0;
    if (row.dests > 0 && parse_dest_operand(instruction_operands_[0]) < 0) return PVS_OP_NONE;
    // The source parser ORs its fields into these words, so they must start at zero. Slots the
    // opcode does not use stay zero until place fills them.
    source_words_[0] = source_words_[1] = source_words_[2] = 0;
    for (int i = 0; i < row.sources; ++i)
        if (parse_source_operand(instruction_operands_[row.dests + i], i) < 0) return PVS_OP_NONE;
    return code;
}

// Builds dest_word_ from the name, the offset and the write enables. For R3.XY the code is 0, the
// offset gives 3 << 13 = 0x6000 and the enables give 3 << 20 = 0x300000, so the word is 0x306000.
// The operand must be in upper case and free of blanks.
int PvsParser::parse_dest_operand(const std::string& op) {
    u32 code = std::size(DESTS);
    std::string_view name;
    for (u32 c = 0; c < std::size(DESTS) && code == std::size(DESTS); ++c) {
        const char* n = opcode_set_ == 1 ? DESTS[c].set1 : DESTS[c].set2;
        if (n != nullptr && starts_with(op, n)) {
            code = c;
            name = n;
        }
    }
    if (braces_mismatch(op)) {
        report(PVS_ERROR, op, "token ' %s ' : non-matching braces");
        return -1;
    }
    if (code == std::size(DESTS)) {
        report(PVS_ERROR, op, "token ' %s ': Valid Destination register type NOT found");
        return -1;
    }
    const DestRegister& reg = DESTS[code];
    if (flags_ & PVS_TRACE_DEST) log("\n       dest op   <" + std::string(name) + ">");
    dest_word_ = code << DEST_CODE_SHIFT;
    std::string rest = op.substr(name.size());
    // For a register without an offset, all that follows the name is the mask, so the digit in
    // OPOS1 fails as a write enable.
    if (reg.max_offset >= 0) {
        rest = without(rest, "[]");
        const size_t dot = std::min(rest.find('.'), rest.size());
        // A label is accepted here as well as digits. parse_offset has already reported a missing
        // number or an unknown name, hence the quiet return below.
        const i32 offset = parse_offset(std::string_view(rest).substr(0, dot), op, true);
        if (offset < 0) return -1;
        if (offset > reg.max_offset) {
            report(PVS_ERROR, op, "token ' %s ': destination offset out of range ");
            return -1;
        }
        dest_word_ |= static_cast<u32>(offset) << DEST_OFFSET_SHIFT;
        if (flags_ & PVS_TRACE_DEST) log_number("  <offset=%ld>", offset);
        rest = rest.substr(dot);
    }
    // A view into rest, so rest must not change from here on.
    std::string_view mask = rest;
    if (!mask.empty() && mask[0] == '.') {
        if (mask.size() == 1) {
            report(PVS_ERROR, op, " %s : write enable's expected after '.'");
            return -1;
        }
        mask.remove_prefix(1);
    }
    const int named = parse_write_enables(mask, op);
    if (named < 0) return -1;
    // A bare OFOG enables all four components and is cut to x without a warning. OFOG.XY keeps x
    // and warns, while OFOG.Y is an error.
    if (reg.x_only) {
        const bool x = write_enables_ & 1;
        if (named == 1 && !x) {
            report(PVS_ERROR, op, " ' %s ': non-valid dest write enable");
            return -1;
        }
        if (named >= 2 && x) report(PVS_WARNING, op, " ' %s ': extra dest write enable's ignored");
        write_enables_ &= 1;
    }
    dest_word_ |= static_cast<u32>(write_enables_) << DEST_WE_SHIFT;
    if (flags_ & PVS_TRACE_DEST) log("  <we's=" + enabled_letters(write_enables_) + ">");
    return 0;
}

// Each of X, Y, Z, W named once; an empty mask enables all four and names none.
int PvsParser::parse_write_enables(std::string_view mask, const std::string& op) {
    // Starting from zero lets the loop find a repeated letter by its bit. The order is free: XY
    // and YX both give 3.
    write_enables_ = mask.empty() ? 0xF : 0;
    int named = 0;
    for (char c : mask) {
        const size_t i = std::string_view("XYZW").find(c);
        if (i == std::string_view::npos || (write_enables_ & (1 << i))) {
            report(PVS_ERROR, op, "token ' %s ': extra/non-valid write enable(s) ");
            return -1;
        }
        write_enables_ |= static_cast<u8>(1 << i);
        ++named;
    }
    return named;
}

// Fills one source word in steps: signs, register, offset, swizzle. For C[A0.Y+5] the register
// gives 2, the relative bit 0x10, the offset 5 << 5 = 0xA0, the Y of A0 1 << 29 and the default
// swizzle 0xD10000, together 0x20D100B2.
int PvsParser::parse_source_operand(const std::string& op, int index) {
    u32& word = source_words_[index];
    if (braces_mismatch(op)) {
        report(PVS_ERROR, op, "token ' %s ' : non-matching braces");
        return -1;
    }
    // Counts leading signs only, so the '+' inside C[A0.X+5] is not taken for a modifier.
    const size_t mods = std::min(op.find_first_not_of("+-"), op.size());
    if (mods != 0 && mods != 1 && mods != 4) {
        report(PVS_ERROR, op, "token ' %s ' : Must have either 0, 1, or 4 source modifiers (-/+)");
        return -1;
    }
    // One sign covers all four components, while four signs go to x, y, z and w in turn. With
    // -+-+R1 bits 0 and 2 are set, so negate is 5.
    u32 negate = 0;
    if (mods == 1 && op[0] == '-') negate = 0xF;
    if (mods == 4)
        for (int i = 0; i < 4; ++i)
            if (op[i] == '-') negate |= 1u << i;
    word |= negate << SRC_NEGATE_SHIFT;
    if (flags_ & PVS_TRACE_SOURCES) {
        std::string signs = "++++";
        for (int i = 0; i < 4; ++i)
            if (negate & (1u << i)) signs[i] = '-';
        log_number("\n       src op #%ld <", index);
        log(signs + ">");
    }

    const std::string_view body = std::string_view(op).substr(mods);
    const SourceRegister* reg = nullptr;
    for (const SourceRegister& r : SOURCES)
        if (reg == nullptr && starts_with(body, r.name)) reg = &r;
    if (reg == nullptr) {
        report(PVS_ERROR, op, "token ' %s ': valid source register (R,C,V) type NOT found");
        return -1;
    }
    if (flags_ & PVS_TRACE_SOURCES) log("  <" + std::string(reg->name) + ">");
    // A matches the table but is refused as a direct source; it can only serve as the address part
    // of a constant's index.
    if (reg->code > SRC_C) {
        report(PVS_ERROR, op, " %s : syntax error in source operand");
        return -1;
    }
    word |= reg->code;
    const std::string_view rest = body.substr(1);
    std::string swizzle;
    int offset = 0;
    if (reg->code == SRC_C) {
        // The closing bracket is looked for first because an index such as [A0.X+5] has a dot of
        // its own. Only without brackets does the first dot start the swizzle.
        const size_t close = rest.find(']');
        const size_t end = close != std::string_view::npos ? close + 1 : std::min(rest.find('.'), rest.size());
        offset = parse_constant_index(op, rest.substr(0, end), word);
        swizzle = rest.substr(end);
    } else {
        const std::string plain = without(rest, "[]");
        const size_t dot = std::min(plain.find('.'), plain.size());
        offset = parse_offset(std::string_view(plain).substr(0, dot), op, true);
        swizzle = plain.substr(dot);
    }
    // Whichever reader ran has already reported the error.
    if (offset < 0) return -1;
    if (offset > reg->max_offset) {
        report(PVS_ERROR, op, "token ' %s ': source offset out of range");
        return -1;
    }
    word |= static_cast<u32>(offset) << SRC_OFFSET_SHIFT;
    if (flags_ & PVS_TRACE_SOURCES) log_number("  <offset=%ld>", offset);
    return parse_swizzle(op, swizzle, word);
}

// A constant's index: an offset (number or label) and an optional A0 with
// its component, in either order around one '+'.  The offset, or -1.
int PvsParser::parse_constant_index(const std::string& op, std::string_view index, u32& word) {
    const std::string text = without(index, "[]");
    const size_t plus = text.find('+');
    const std::string first = text.substr(0, plus);
    const std::string second = plus == std::string::npos ? "" : text.substr(plus + 1);
    // Both halves are tried quietly, since one of them may well be the address part. C[5+A0.X] and
    // C[A0.X+5] both end with offset 5 and address A0.X, and C[5] has an empty address.
    const i32 a = parse_offset(first, op, false), b = parse_offset(second, op, false);
    i32 offset = 0;
    std::string address;
    if (a >= 0) {
        offset = a;
        address = second;
    } else if (b >= 0) {
        offset = b;
        address = first;
    } else if (!first.empty() && second.empty()) {
        // A lone index that is neither a number nor a known label is taken as the address part
        // with offset 0. An unknown name such as FOO is then reported as bad address syntax,
        // because it does not begin with A.
        address = first;
    } else {
        report(PVS_ERROR, op, "token ' %s ': non-numeric offset");
        return -1;
    }
    if (address.empty()) return offset;
    if (address[0] != 'A') {
        report(PVS_ERROR, op, " %s : illegal Address offset syntax");
        return -1;
    }
    const size_t dot = address.find('.');
    u32 component = 0;
    if (dot != std::string::npos) {
        // Exactly one letter may follow the dot. Without a dot the component stays 0, so A0 means
        // A0.X.
        const size_t c = address.size() == dot + 2 ? std::string_view("XYZW").find(address[dot + 1]) : std::string::npos;
        if (c == std::string::npos) {
            report(PVS_ERROR, op, " %s : illegal Address offset swizzle");
            return -1;
        }
        component = static_cast<u32>(c);
    }
    // Reads what stands between the A and the dot. Only 0 gets through the two tests below.
    const i32 number = parse_offset(std::string_view(address).substr(1, dot == std::string::npos ? dot : dot - 1), op, false);
    if (number < 0) {
        report(PVS_ERROR, op, " %s : illegal Address offset");
        return -1;
    }
    if (number > 0) {
        report(PVS_ERROR, op, " %s : Address Offset register # out of range");
        return -1;
    }
    word |= SRC_RELATIVE | component << SRC_A0_SHIFT;
    if (flags_ & PVS_TRACE_SOURCES) {
        log_number("  <A%ld", number);
        log(std::string(".") + "XYZW"[component] + ">");
    }
    return offset;
}

// Writes four selects of 3 bits each from bit 13 up. No dot means XYZW, which gives 0, 1 << 16, 2
// << 19 and 3 << 22, or 0xD10000. A single letter is repeated, so .W stands for WWWW.
int PvsParser::parse_swizzle(const std::string& op, std::string_view part, u32& word) {
    std::string letters = "XYZW";
    if (const size_t dot = part.find('.'); dot != std::string_view::npos) {
        const std::string_view s = part.substr(dot + 1);
        if (s.size() != 1 && s.size() != 4) {
            report(PVS_ERROR, op, "token ' %s ' : 0,1,or 4 swizzle operators may be specified");
            return -1;
        }
        letters = s.size() == 1 ? std::string(4, s[0]) : std::string(s);
    }
    bool ok = true;
    for (int i = 0; i < 4; ++i) {
        const char* at = std::strchr(COMPONENTS, letters[i]);
        // strchr also finds the terminating zero, so a zero character has to be ruled out
        // separately. The loop goes on after a bad letter, so that each one is reported.
        if (letters[i] == '\0' || at == nullptr) {
            report(PVS_ERROR, op, "token ' %s ': illegal swizzle character(s) ");
            ok = false;
            continue;
        }
        word |= static_cast<u32>(at - COMPONENTS) << (SRC_SELECT_SHIFT + 3 * i);
    }
    if (!ok) return -1;
    if (flags_ & PVS_TRACE_SOURCES) log("  <swizzle=" + pvs::lower(letters) + ">");
    return 0;
}

// One constant and one input vector per instruction, and A0 written only
// by a move.  A MAD that needs a second constant or input vector only at
// its third source, or reads three different temporaries, becomes the
// macro MAD.  False when the instruction is rejected.
bool PvsParser::check_rules(u8& code) {
    const PvsOpcode& row = opcodes_[code];
    int first_c = -1, first_v = -1;
    const char* broken = nullptr;
    for (int i = 0; i < row.sources && broken == nullptr; ++i) {
        const u32 w = source_words_[i];
        const u32 reg = w & 0xF;
        if (reg == SRC_C) {
            if (first_c < 0) first_c = i;
            // The comparison leaves out swizzle and signs, so C5.X and -C5.Y are one constant,
            // while C5 and C[A0.X+5] are two.
            if (constant_identity(w) != constant_identity(source_words_[first_c]))
                broken = " %s : Only one unique Source Constant Mem Address Allowed per instr";
        } else if (reg == SRC_V) {
            if (first_v < 0) first_v = i;
            if (source_offset_of(w) != source_offset_of(source_words_[first_v]))
                broken = " %s : Only one unique Vector Input Register Allowed";
        }
        // MAD R0,C1,R1,C2 conflicts only at its third source and goes on as MMAD. MAD R0,C1,C2,R1
        // conflicts at the second, where the loop stops and the line is rejected. The new code
        // reaches place through the reference parameter.
        if (broken != nullptr && i == 2 && code == PVS_OP_MAD) {
            broken = nullptr;
            code = PVS_OP_MMAD;
        }
    }
    if (broken != nullptr) {
        report(PVS_ERROR, line_copy_, broken);
        return false;
    }
    if (code == PVS_OP_MAD) {
        const u32 o0 = source_offset_of(source_words_[0]), o1 = source_offset_of(source_words_[1]),
                  o2 = source_offset_of(source_words_[2]);
        // All three offsets must differ: sources R1,R2,R3 turn the instruction into MMAD, while
        // R1,R2,R2 leave it a MAD.
        const bool all_r = std::all_of(source_words_, source_words_ + 3, [](u32 w) { return (w & 0xF) == SRC_R; });
        if (all_r && o0 != o1 && o1 != o2 && o0 != o2) code = PVS_OP_MMAD;
    }
    // opcode_ still holds the opcode as written, so an MMAD in the source text is not logged as a
    // conversion.
    if (code == PVS_OP_MMAD && opcode_ == PVS_OP_MAD && (flags_ & PVS_ECHO_DIRECTIVES))
        log("\n       MAD instruction converted to MMAD (macro MAD)...   ");
    if (((dest_word_ >> DEST_CODE_SHIFT) & 0xF) == DEST_A0 && code != PVS_OP_MOV && code != PVS_OP_MVR) {
        report(PVS_ERROR, line_copy_, " %s :A0 can only be written with MOV instruction");
        return false;
    }
    return true;
}

// An instruction line's text, placed at an address: parsed, checked,
// written, listed, expanded and loaded.  In LMSF mode the next free
// address moves on past whatever the instruction took.
void PvsParser::process_instruction(PvsImage& image, std::string_view text, i64 address) {
    u8 code = parse_instruction(text);
    if (code == PVS_OP_NONE) {
        // A line that fails in parsing still takes up addresses: 4 for an M44 with a bad operand,
        // 1 for an unknown opcode. The instructions after it keep their places.
        if (lmsf_) instruction_address_ += opcode_ == PVS_OP_NONE ? 1 : opcodes_[opcode_].instructions;
        return;
    }
    if (!check_rules(code)) return;
    place(image, code, address);
}

// The order of steps matters: the .pvi line is written while a macro is still one instruction,
// then come the expansion, the filling of unused slots and the load.
void PvsParser::place(PvsImage& image, u8 code, i64 address) {
    const int n = opcodes_[code].instructions;
    // The whole macro must fit: with addresses 0 to 127, an M44 may start at 124 but not at 125.
    // Testing the i64 before the cast keeps a huge number from wrapping into a valid index.
    if (address < 0 || address + n - 1 >= PVS_INSTRUCTIONS) {
        report(PVS_ERROR, line_copy_, " %s : instruction mem address out-of-range");
        if (lmsf_) instruction_address_ += n;
        return;
    }
    const int a = static_cast<int>(address);
    u32* entry = image.instructions[a];
    entry[0] = code | (dest_word_ & DEST_FIELDS);
    for (int i = 0; i < 3; ++i) entry[i + 1] = source_words_[i] & SRC_FIELDS;
    if (pvi_) write_pvi_instruction(image, a);
    if (macros_ && code >= PVS_OP_M44) expand_macro(image, a, n);
    // Source slots the opcode does not use repeat its last source.
    const int sources = opcodes_[code].sources;
    for (int i = 0; i < n; ++i) {
        u32* e = image.instructions[a + i];
        // Runs after the expansion because each matrix row has its own offset in the second
        // source, and the third slot must copy that one. Going upwards lets a single source fill
        // both slots: e[2] takes e[1], then e[3] takes e[2].
        for (int s = std::max(sources, 1); s < 3; ++s) e[s + 1] = e[s];
        pvs::load_instruction(static_cast<u32>(a + i), e);
    }
    if (lmsf_) instruction_address_ += n;
}

// Copies the macro to the addresses after it, then makes each row a dot product that writes one
// component and reads the next constant. M44 OPOS,V0,C4 becomes four DP4: x from C4, y from C5, z
// from C6 and w from C7. The caller must have checked that the rows fit. MMAD takes one entry and
// keeps its words.
void PvsParser::expand_macro(PvsImage& image, i64 address, int count) {
    const int a = static_cast<int>(address);
    for (int i = 1; i < count; ++i) std::copy_n(image.instructions[a], 4, image.instructions[a + i]);
    // Read before the loop, which overwrites the opcode of row 0 as well.
    const u8 code = image.instructions[a][0] & 0xFF;
    if (code >= PVS_OP_M44 && code <= PVS_OP_M32) {
        // M44 and M43 (code 23) multiply by four-component rows and need DP4; M34, M33 and M32 use
        // DP3.
        const u32 row_opcode = code == PVS_OP_M44 || code == 23 ? PVS_OP_DP4 : PVS_OP_DP3;
        for (int i = 0; i < count; ++i) {
            u32* e = image.instructions[a + i];
            // The write enables given in the source are dropped for a single bit that moves with
            // the row: x for row 0, y for row 1.
            e[0] = (e[0] & ~0xFFu & ~(0xFu << DEST_WE_SHIFT)) | row_opcode | 1u << (DEST_WE_SHIFT + i);
            const u32 offset = (source_offset_of(e[2]) + static_cast<u32>(i)) & 0xFF;
            e[2] = (e[2] & ~SRC_OFFSET_MASK) | offset << SRC_OFFSET_SHIFT;
        }
    }
    if (flags_ & PVS_ECHO_DIRECTIVES) {
        log("\n       Macro expanded to...   ");
        for (int i = 0; i < count; ++i) {
            log_number("\n         <adrs %ld> ", a + i);
            log(format_instruction(image, a + i));
        }
    }
    // Row 0 keeps the offset as written, so offset plus count is one past the last constant read.
    // This is only a warning, and the rows stay in the image.
    if (source_offset_of(image.instructions[a][2]) + static_cast<u32>(count) > PVS_CONSTANTS)
        report(PVS_WARNING, "", "Const adrs overflow during Macro expansion");
}
