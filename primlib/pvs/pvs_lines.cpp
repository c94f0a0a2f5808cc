// The vertex-shader assembler's source lines: the run start, the lexical
// steps of a line, the keyword directives with the constants and labels
// they define, offsets, and the reporting of errors and warnings.
#include <bit>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "primlib/pvs/pvs_internal.h"
#include "primlib/pvs/pvs_parser.h"

namespace {

// Takes source text one line at a time and acts on it at once, so a label must be defined before
// the line that uses it. take_line counts the line, and parse_line cleans it, cuts off the comment
// and passes the rest on: PVSI lines and LMSF instructions end in process_instruction, other
// keywords go through an operand check to run_directive. Results gather in the image, the label
// list and the 3D library. lmsf_ and instruction_address_ tie the lines together, since in LMSF
// mode an instruction takes the next free address. Errors are counted and logged, and parsing
// carries on with the next line.
constexpr PvsKeyword KEYWORDS[] = {{"PVSI", PVS_KW_PVSI, 2},   {"SSI", PVS_KW_SSI, 1},     {"SEI", PVS_KW_SEI, 1},
                                   {"SXFI", PVS_KW_SXFI, 1},   {"LCV", PVS_KW_LCV, 6},     {"LMSF", PVS_KW_LMSF, 1},
                                   {"LABEL", PVS_KW_LABEL, 2}, {"VS", PVS_KW_VS, 1},       {"NO_GLOBAL", PVS_KW_NONE, 0}};
// This checks the count only. The order matters too, since a keyword's code is used as its index
// in KEYWORDS.
static_assert(std::size(KEYWORDS) == PVS_KW_NONE + 1);

constexpr size_t LABEL_NAME_MAX = 63;
constexpr size_t VS_TEXT_MAX = 252;

// Digits beyond the i32 range stay out of range: the value saturates.
i64 saturate(i64 v, bool negative) {
    // A magnitude of 2147483648 is still a valid negative number, hence the + 1.
    if (negative) return v > i64{INT32_MAX} + 1 ? i64{INT32_MIN} : -v;
    // Larger positive numbers all become 2147483648, one past the range, so that a caller can
    // still see they are too large.
    return v > INT32_MAX ? i64{INT32_MAX} + 1 : v;
}

// Only for characters that isxdigit accepts: 'c' and 'C' both give 12.
int hex_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10; }

}  // namespace

namespace pvs {

const char* const TOKEN_DELIMITERS = " ,\t\n";

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The token is a view, so the text must outlive it. Leading delimiters are skipped as a group, so
// repeated ones give no empty tokens.
std::string_view next_token(std::string_view text, size_t& pos, const char* delimiters) {
    pos = text.find_first_not_of(delimiters, pos);
    if (pos == std::string_view::npos) {
        // Leaves pos at the end of the text and not at npos, so that pvsi_line can pass it to
        // substr without an exception.
        pos = text.size();
        return {};
    }
    size_t end = text.find_first_of(delimiters, pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view token = text.substr(pos, end - pos);
    // The position goes past the token and the one delimiter that ended it.
    pos = end < text.size() ? end + 1 : end;
    return token;
}

// A signed decimal number at the start of a text: an optional sign and the
// digits that follow; the rest is ignored.
bool read_decimal(std::string_view text, i64& value) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // A sign with no digit after it fails, and value keeps what the caller put there.
    if (i >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    i64 v = 0;
    // The cap at 1 << 40 keeps a long run of digits from overflowing i64, yet is far above the i32
    // limits that saturate tests.
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
        v = std::min<i64>(v * 10 + (text[i] - '0'), i64{1} << 40);
    value = saturate(v, negative);
    return true;
}

// "0x" and hexadecimal digits at the start of a text, at most `digits` of
// them; more significant digits than 8 leave the value out of the u32 range.
bool read_hex(std::string_view text, size_t digits, i64& value) {
    if (text.size() < 3 || text[0] != '0' || text[1] != 'x' || !std::isxdigit(static_cast<unsigned char>(text[2])))
        return false;
    i64 v = 0;
    // Digits past the limit are ignored, not refused: with a limit of 8, 0x123456789 reads as
    // 0x12345678.
    for (size_t i = 2; i < text.size() && i - 2 < digits && std::isxdigit(static_cast<unsigned char>(text[i])); ++i)
        v = std::min<i64>(v * 16 + hex_digit(text[i]), i64{1} << 40);
    value = v;
    return true;
}

}  // namespace pvs

// The names of set 2 hold until start_run picks a set from the version.
PvsParser::PvsParser() : log_(stdout) { pvs::fill_opcodes(opcodes_, 2); }

// The constant range starts as PVS_NOT_SET, which constant_or_label replaces with the first
// address it reads, while the instruction fields start at 0.
void PvsParser::start_run(u8 flags, const char* version) {
    image_ = PvsImage{};
    image_.first_constant = image_.last_constant = PVS_NOT_SET;
    image_.first_instruction = image_.xform_valid_instruction = image_.last_instruction = 0;
    flags_ = flags;
    macros_ = true;
    // Only the exact text 0.8 selects set 2, with its EXPP and LOGP; other versions get set 1.
    opcode_set_ = std::strcmp(version, "0.8") == 0 ? 2 : 1;
    pvs::fill_opcodes(opcodes_, opcode_set_);
    line_number_ = errors_ = warnings_ = 0;
}

void PvsParser::take_line(const char* text) {
    ++line_number_;
    line_ = text;
    parse_line(image_);
}

// Writes the bytes as they are, so a '%' in a source line is not taken for a format.
void PvsParser::log(std::string_view text) { std::fwrite(text.data(), 1, text.size(), log_); }

// A fixed text of the log with one number in it.
void PvsParser::log_number(const char* format, long value) { std::fprintf(log_, format, value); }

// Counts the message even when the flags keep it out of the log, so the totals do not depend on
// the flags.
void PvsParser::emit(int kind, std::string_view message) {
    const bool error = kind == PVS_ERROR;
    (error ? errors_ : warnings_)++;
    if (!(flags_ & (error ? PVS_LOG_ERRORS : PVS_LOG_WARNINGS))) return;
    log_number(error ? "\n      ***PVS_ERROR... (line %ld) -> " : "\n      ***PVS_WARNING... (line %ld) -> ",
               line_number_);
    log(message);
    log("\n");
}

void PvsParser::report(int kind, std::string_view text, std::string_view message) {
    std::string m(message);
    // Only the first %s is replaced, by plain substitution and not by printf. A message without
    // one goes out unchanged.
    if (size_t at = m.find("%s"); at != std::string::npos) m.replace(at, 2, text);
    emit(kind, m);
}

// Tabs become spaces, runs of spaces one space, letters upper case; line
// ends, form feeds and carriage returns go.
void PvsParser::normalise_line() {
    std::string s;
    for (char c : line_) {
        // Tabs are changed before the test below, so a mix of tabs and spaces also shrinks to one
        // space.
        if (c == '\t') c = ' ';
        if (c == ' ' && !s.empty() && s.back() == ' ') continue;
        s += c;
    }
    line_.clear();
    for (char c : s) {
        if (c == '\n' || c == '\f' || c == '\r') continue;
        // Upper case lets keywords, opcodes, registers and labels be compared exactly later on.
        line_ += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
}

// The comment (for the .pvi file) always begins with ';'; the code part ends
// at the first '/' or ';', so a single '/' ends it without a comment.
void PvsParser::split_comment() {
    comment_.clear();
    // A ';' anywhere wins over "//". Otherwise the + 1 leaves one of the two slashes, which the
    // loop below turns into the leading ';', so "// NOTE" becomes "; NOTE".
    if (size_t semi = line_.find(';'); semi != std::string::npos)
        comment_ = line_.substr(semi);
    else if (size_t slashes = line_.find("//"); slashes != std::string::npos)
        comment_ = line_.substr(slashes + 1);
    for (char& c : comment_)
        if (c == '/') c = ';';
    // Error messages quote this copy, and the tokens taken in parse_line are views into it, so it
    // must not change while a line is being handled.
    line_copy_ = line_.substr(0, line_.find_first_of("/;"));
}

// The result tells what kind of line it was, not whether it succeeded. PVS_KW_NONE covers blank
// lines, LMSF instructions and unknown words alike.
u8 PvsParser::parse_line(PvsImage& image) {
    normalise_line();
    if (flags_ & PVS_ECHO_LINES) {
        log_number("\n%3ld = ", line_number_);
        log(line_);
    }
    split_comment();
    keyword_ = PVS_KW_NONE;
    size_t pos = 0;
    const std::string_view first = pvs::next_token(line_copy_, pos, pvs::TOKEN_DELIMITERS);
    if (first.empty()) {
        if (pvi_) std::fprintf(pvi_, "%s\n", comment_.c_str());
        return keyword_;
    }
    for (const PvsKeyword& kw : KEYWORDS)
        if (kw.code != PVS_KW_NONE && first == kw.name) keyword_ = kw.code;
    // PVSI reads its own operands, because the instruction after the address must stay in one
    // piece and not be cut at its commas.
    if (keyword_ == PVS_KW_PVSI) {
        pvsi_line(image, pos);
    } else if (keyword_ == PVS_KW_NONE) {
        // first is a view into line_copy_, so the pointer difference is the position just past
        // that token.
        no_keyword_line(image, static_cast<size_t>(first.data() + first.size() - line_copy_.data()));
    } else {
        const size_t n = read_keyword_operands(pos);
        if (!check_operand_count(KEYWORDS[keyword_], n)) return keyword_;
        // LCV is left out because constant_or_label echoes it once its data have been read.
        if (!lmsf_ && keyword_ != PVS_KW_LCV) echo_directive(KEYWORDS[keyword_]);
        run_directive(image, keyword_, n);
    }
    return keyword_;
}

size_t PvsParser::read_keyword_operands(size_t pos) {
    size_t n = 0;
    // Old operands must go, as run_directive reads the first slot even when the line has none.
    for (std::string& op : operands_) op.clear();
    for (; n < std::size(operands_); ++n) {
        const std::string_view t = pvs::next_token(line_copy_, pos, pvs::TOKEN_DELIMITERS);
        if (t.empty()) break;
        operands_[n] = t;
    }
    return n;
}

bool PvsParser::check_operand_count(const PvsKeyword& kw, size_t n) {
    // In LMSF mode SEI and SXFI take their address from instruction_address_, so an operand is an
    // error. LCV may have fewer than six operands here, since constant_or_label sorts out its
    // shorter forms.
    const bool lmsf_end = lmsf_ && (kw.code == PVS_KW_SEI || kw.code == PVS_KW_SXFI);
    const char* message = nullptr;
    if (lmsf_end && n != 0)
        message = "' %s ' Address not required in LMSF mode";
    else if (!lmsf_end && n < static_cast<size_t>(kw.operands) && kw.code != PVS_KW_LCV)
        message = "' %s ' missing operand(s)";
    else if (!lmsf_end && n > static_cast<size_t>(kw.operands))
        message = "' %s ' extra operand(s)";
    if (message) report(PVS_ERROR, line_copy_, message);
    return message == nullptr;
}

void PvsParser::echo_directive(const PvsKeyword& kw) {
    if (!(flags_ & PVS_ECHO_DIRECTIVES)) return;
    log("\nGlobal Opcode =  ");
    log(kw.name);
    for (i32 i = 0; i < kw.operands; ++i) log("  " + operands_[i]);
}

void PvsParser::run_directive(PvsImage& image, u8 code, size_t n) {
    i64 value = 0;
    // Read ahead for the directives that take an instruction address; LCV, LABEL and VS do not use
    // it.
    const bool number = pvs::read_decimal(operands_[0], value);
    switch (code) {
        case PVS_KW_SSI:
            if (number) image.first_instruction = static_cast<u32>(value);
            // An unreadable number is passed on as -1, which is out of range, so one message
            // serves both cases.
            set_instruction_field(code, number ? value : -1, " %s : SSI invalid or out-of-range address");
            break;
        case PVS_KW_SEI:
        case PVS_KW_SXFI: {
            u32* field = code == PVS_KW_SEI ? &image.last_instruction : &image.xform_valid_instruction;
            if (lmsf_) {
                // The next free address less one is the last one used: after LMSF 10 and three
                // single instructions the next is 13, and SEI gets 12.
                value = instruction_address_ - 1;
            } else if (!number) {
                value = -1;
            }
            if (lmsf_ || number) *field = static_cast<u32>(value);
            set_instruction_field(code, value,
                                  code == PVS_KW_SEI ? " %s : SEI invalid or out-of-range address"
                                                     : " %s : SXFI invalid or out-or-range address");
            break;
        }
        case PVS_KW_LMSF:
            // The mode lasts until a PVSI line with a readable address ends it.
            lmsf_ = true;
            if (number) instruction_address_ = value;
            if (number) image.first_instruction = static_cast<u32>(value);
            set_instruction_field(code, number ? value : -1, " %s : LMSF invalid or out-or-range address");
            break;
        case PVS_KW_LCV:
        case PVS_KW_LABEL:
            constant_or_label(image, code, n);
            break;
        case PVS_KW_VS:
            version_ = "vs." + operands_[0].substr(0, VS_TEXT_MAX);
            // Outside LMSF mode parse_line has already echoed this directive.
            if (lmsf_ && (flags_ & PVS_ECHO_DIRECTIVES)) log("\nGlobal Opcode =  " + version_ + " ");
            break;
        default:
            break;
    }
}

// An accepted address goes to the 3D library; one outside 0..127 stays in
// the image only.
void PvsParser::set_instruction_field(u8 code, i64 value, const char* message) {
    if (value < 0 || value >= PVS_INSTRUCTIONS) {
        report(PVS_ERROR, line_copy_, message);
        return;
    }
    // The range test has to come before this cast, as 65536 would become 0 in 16 bits.
    const u16 address = static_cast<u16>(value);
    if (code == PVS_KW_SEI)
        pvs::load_last_instruction(address);
    else if (code == PVS_KW_SXFI)
        pvs::load_xform_valid_instruction(address);
    else
        pvs::load_first_instruction(address);
}

// LCV has four forms: an address alone, with a label, with four data values, or with both, which
// makes 1, 2, 5 or 6 operands. LABEL has a value and a name, and shares the steps that read the
// number and widen the constant range.
void PvsParser::constant_or_label(PvsImage& image, u8 code, size_t n) {
    const bool lcv = code == PVS_KW_LCV;
    if (lcv && (n == 3 || n == 4)) {
        report(PVS_ERROR, line_copy_, " %s : inproper LCV format");
        return;
    }
    // normalise_line has made the prefix 0X, while read_hex accepts only 0x, so the text is
    // lowered again.
    const std::string address = pvs::lower(operands_[0]);
    i64 value = 0;
    const bool read = address.find("0x") != std::string::npos ? pvs::read_hex(address, SIZE_MAX, value)
                                                                : pvs::read_decimal(address, value);
    if (!read) {
        report(PVS_ERROR, line_copy_, " %s : invalid LCV address or LABEL value");
        return;
    }
    // Larger values are held at UINT32_MAX so that the cast cannot wrap them into a valid address:
    // 0x100000001 would otherwise become 1.
    const u32 number = static_cast<u32>(value > UINT32_MAX ? UINT32_MAX : value);
    lcv_address_ = number;
    // The marker has to be replaced first, or it would itself take part in the min and max below.
    if (image.first_constant == PVS_NOT_SET) image.first_constant = image.last_constant = number;
    image.first_constant = std::min(image.first_constant, number);
    image.last_constant = std::max(image.last_constant, number);

    if (lcv && (n == 5 || n == 6)) {
        u32 words[4] = {};
        bool all = true;
        for (int i = 0; i < 4; ++i) {
            const std::string d = pvs::lower(operands_[i + 1]);
            i64 raw = 0;
            // Hexadecimal data are raw bits and other data are floats, so 0x3F800000 and 1.0 store
            // the same word.
            if (d.find("0x") != std::string::npos) {
                all = all && pvs::read_hex(d, 8, raw);
                words[i] = static_cast<u32>(raw);
            } else {
                char* end = nullptr;
                const float f = std::strtof(d.c_str(), &end);
                // At least one character must have been read. Text after the number is ignored, so
                // 1.0F is accepted.
                all = all && end != d.c_str();
                words[i] = std::bit_cast<u32>(f);
            }
        }
        if (flags_ & PVS_ECHO_DIRECTIVES) {
            log("\nGlobal Opcode =  LCV");
            for (int i = 0; i < 6; ++i) log("  " + operands_[i]);
        }
        // Bad data end the line before the constant is stored or its label defined.
        if (!all) {
            report(PVS_ERROR, line_copy_, " %s : invalid LCV data format");
            return;
        }
        if (number < PVS_CONSTANTS) {
            std::memcpy(image.constants[number], words, sizeof words);
            pvs::load_constant(number, words);
        } else {
            report(PVS_ERROR, line_copy_, " %s : constant mem invalid or out-or-range address");
        }
    }
    // The label is the last operand in both forms. An address above INT32_MAX turns negative in
    // the cast, and parse_offset then passes over the label.
    if (n == 2 || n == 6) define_label(operands_[n - 1], static_cast<i64>(static_cast<i32>(number)));
}

void PvsParser::define_label(const std::string& operand, i64 value) {
    if (!operand.empty() && operand.find(':') == std::string::npos) {
        report(PVS_ERROR, line_copy_, " %s : Labels must end with ':'");
        return;
    }
    // "TOP:" and ":TOP:" both give TOP, and an operand of colons alone defines nothing.
    const size_t start = operand.find_first_not_of(':');
    if (start == std::string::npos) return;
    const size_t end = operand.find(':', start);
    std::string name = operand.substr(start, end == std::string::npos ? std::string::npos : end - start);
    name.resize(std::min(name.size(), LABEL_NAME_MAX));
    // Repeated names are all kept. parse_offset searches from the front, so the earlier definition
    // wins.
    labels_.push_back({name, static_cast<i32>(value)});
}

void PvsParser::pvsi_line(PvsImage& image, size_t pos) {
    for (std::string& op : operands_) op.clear();
    const std::string_view address = pvs::next_token(line_copy_, pos, pvs::TOKEN_DELIMITERS);
    operands_[0] = address;
    operands_[1] = line_copy_.substr(pos);
    if (!lmsf_) echo_directive(KEYWORDS[PVS_KW_PVSI]);
    i64 value = 0;
    if (!pvs::read_decimal(address, value)) {
        report(PVS_ERROR, line_copy_, " %s : invalid address");
        return;
    }
    // Cleared before the instruction is processed, so that place does not move
    // instruction_address_ on. An unreadable address has returned above and leaves the mode as it
    // was.
    lmsf_ = false;
    instruction_address_ = value;
    process_instruction(image, operands_[1], value);
}

// Only in LMSF mode can a line do without a keyword; the whole line is then an instruction for the
// next free address.
void PvsParser::no_keyword_line(PvsImage& image, size_t first_token_end) {
    if (!lmsf_) {
        echo_directive(KEYWORDS[PVS_KW_NONE]);
        report(PVS_ERROR, line_copy_.substr(0, first_token_end), " %s : unrecognized Global Instruction");
        return;
    }
    if (flags_ & PVS_ECHO_DIRECTIVES) {
        log_number("\nLMSF Instruction <adrs %ld> =  ", static_cast<long>(instruction_address_));
        log(line_copy_);
    }
    operands_[1] = line_copy_;
    process_instruction(image, line_copy_, instruction_address_);
}

// Gives 0 or more, or -1 for failure, so a caller needs to test only the sign. With report_on
// false it fails silently, which lets parse_constant_index try both halves of an index.
i32 PvsParser::parse_offset(std::string_view text, std::string_view operand, bool report_on) {
    if (text.empty()) {
        if (report_on) report(PVS_ERROR, operand, "token ' %s ': offset required");
        return -1;
    }
    // Digits are tried before labels, so a name made up of digits alone is never looked up.
    if (text.find_first_not_of("0123456789") == std::string_view::npos) {
        i64 v = 0;
        pvs::read_decimal(text, v);
        // A number that is too large arrives as 2147483648. The min keeps the cast from making it
        // negative, and the range test in the operand parsers then rejects it.
        return static_cast<i32>(std::min<i64>(v, INT32_MAX));
    }
    // A negative value could be mistaken for the failure result, so labels that have one are
    // skipped.
    for (const PvsLabel& l : labels_)
        if (l.name == text && l.value >= 0) return l.value;
    if (!report_on) return -1;
    if (labels_.empty())
        report(PVS_ERROR, operand, "token ' %s ': non-numeric offset");
    else
        emit(PVS_ERROR, "  Label '" + std::string(text) + "' in token '" + std::string(operand) + "' not found in Label List");
    return -1;
}
