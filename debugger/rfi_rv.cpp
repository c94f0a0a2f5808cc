// The register files (rfi_rv.h).  Both go through the register database:
// the RFI file stores values in the audio decoder's fields and composes its
// registers at the end; the RV file writes a register, or reads it and
// writes it back with one field replaced.  Every complaint waits for a key
// and the load goes on with the next line.
#include "debugger/rfi_rv.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

#include "debugger/console.h"
#include "debugger/dsp_dialogs.h"
#include "decoder_regs/register_database.h"
#include "decoder_regs/register_map_rows.h"
#include "platform/platform.h"
#include "shell/strutil.h"

namespace {
// The audio decoder's registers, RESET_AUDIO_DECOD to LAST_RESORT: the
// first rows of the map, with 81 fields between them.
constexpr u32 RFI_REGISTERS = 34;
static_assert(DECODER_REGISTER_ROWS[RFI_REGISTERS - 1].offset == 0x798 &&
                  DECODER_REGISTER_ROWS[RFI_REGISTERS - 1].first_field +
                          DECODER_REGISTER_ROWS[RFI_REGISTERS - 1].field_count == 81,
              "the RFI registers end with LAST_RESORT, after 81 fields");
constexpr size_t RFI_LINE_LIMIT = 255, RV_LINE_LIMIT = 258;
constexpr const char* SHARED_REGISTER_FIELD = "RM_AF_MACRO";

void rv_wait_key() { plat_getch(); }

// One line of the file, however long, without its line end; false at the
// end of the file.
bool next_line(FILE* f, std::string& line) {
    line.clear();
    int ch = 0;
    while ((ch = std::getc(f)) != EOF && ch != '\n') line += static_cast<char>(ch);
    if (ch == EOF && line.empty()) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

bool rv_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

void open_banner(const char* file_name) {
    dbgPrintf("--------------- Initialization from %s ----------------\n", file_name);
}

void close_file(FILE* f, const char* file_name) {
    if (std::fclose(f) != 0) dbgPrintf("***WARNING: Cannot close %s\n", file_name);
}

// RFI: "NAME = value", the name followed by white space, one or more '='.
// The value is read as C reads a signed 32-bit number, clamped at its ends.
bool split_rfi_line(const std::string& line, std::string& name, u32& value) {
    size_t at = 0;
    while (at < line.size() && rv_blank(line[at])) ++at;
    const size_t start = at;
    while (at < line.size() && !rv_blank(line[at])) ++at;
    if (at == start || at == line.size()) return false;
    name.assign(line, start, at - start);
    while (at < line.size() && rv_blank(line[at])) ++at;
    if (at == line.size() || line[at] != '=') return false;
    while (at < line.size() && line[at] == '=') ++at;
    const char* text = line.c_str() + at;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(text, &end, 0);
    if (end == text) return false;
    if (v > INT_MAX) v = INT_MAX;
    if (v < INT_MIN) v = INT_MIN;
    value = static_cast<u32>(static_cast<i32>(v));
    return true;
}

RegisterField* rfi_field(cChip_Fizz& chip, const char* name) {
    for (u32 r = 0; r < RFI_REGISTERS; ++r)
        if (RegisterField* f = chip.register_list[r]->find_field(name)) return f;
    return nullptr;
}

void load_rfi_line(cChip_Fizz& chip, const std::string& line) {
    std::string name;
    u32 value = 0;
    if (line.size() > RFI_LINE_LIMIT || !split_rfi_line(line, name, value)) return;
    if (name.compare(0, 2, "Q_") == 0) name.erase(0, 2);
    if (RegisterField* f = rfi_field(chip, name.c_str())) {
        f->set(&value);
        return;
    }
    if (name == SHARED_REGISTER_FIELD)
        dbgPrintf("***WARNING: (field: %s) Access to shared registers disabled! Press any key to continue...\n",
                  name.c_str());
    else
        dbgPrintf("***WARNING: No '%s' field in reg. spec. (Press any key to continue...)\n", name.c_str());
    rv_wait_key();
}

// RV: the line with its comment cut off, the first '=' and '.' made blanks;
// its blank-separated words.
struct RvLine {
    bool field_line = false;
    std::string words[3];
    int count = 0;
};

RvLine split_rv_line(std::string line) {
    RvLine out;
    if (size_t hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    if (size_t slashes = line.find("//"); slashes != std::string::npos) line.erase(slashes);
    if (size_t eq = line.find('='); eq != std::string::npos) line[eq] = ' ';
    if (size_t dot = line.find('.'); dot != std::string::npos) {
        line[dot] = ' ';
        out.field_line = true;
    }
    size_t at = 0;
    while (out.count < 3) {
        while (at < line.size() && rv_blank(line[at])) ++at;
        if (at == line.size()) break;
        const size_t start = at;
        while (at < line.size() && !rv_blank(line[at])) ++at;
        out.words[out.count++].assign(line, start, at - start);
    }
    return out;
}

// A hexadecimal number at the start of the word, an optional 0x before it;
// the low 32 bits of a longer one.
bool hex_value(const std::string& word, u32& value) {
    const char* text = word.c_str();
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 16);
    if (end == text || word[0] == '-' || word[0] == '+') return false;
    value = static_cast<u32>(v);
    return true;
}

struct RvPlace {
    const char* file_name;
    u32 line;
};

void rv_register_line(cChip_Fizz& chip, const RvLine& l, RvPlace at) {
    u32 value = 0;
    if (l.count < 2 || !hex_value(l.words[1], value)) {
        dbgFprintf(stdout, "ERROR: %s Line: %u. Press any key...\n", at.file_name, at.line);
        return rv_wait_key();
    }
    ChipRegister* reg = chip.find_register(l.words[0].c_str());
    if (reg == nullptr) {
        dbgFprintf(stdout, "ERROR: Unknown register %s in %s Line: %u. Press any key...\n", l.words[0].c_str(),
                   at.file_name, at.line);
        return rv_wait_key();
    }
    reg->write(value);
}

void rv_field_line(cChip_Fizz& chip, const RvLine& l, RvPlace at) {
    u32 value = 0;
    if (l.count < 3 || !hex_value(l.words[2], value)) {
        dbgFprintf(stdout, "ERROR : %s Line: %u. Press any key...\n", at.file_name, at.line);
        return rv_wait_key();
    }
    const char* reg_name = l.words[0].c_str();
    const char* field_name = l.words[1].c_str();
    ChipRegister* reg = chip.find_register(reg_name);
    if (reg == nullptr) {
        dbgFprintf(stdout, "ERROR: Unknown register %s in %s Line: %u. Press any key...\n", reg_name, at.file_name,
                   at.line);
        return rv_wait_key();
    }
    const RegisterField* field = reg->find_field(field_name);
    if (field == nullptr) {
        dbgFprintf(stdout, "ERROR: Unknown field %s.%s in %s Line: %u. Press any key...\n", reg_name, field_name,
                   at.file_name, at.line);
        return rv_wait_key();
    }
    const u32 msb = field->msb, lsb = field->lsb;
    const u32 now = reg->read();
    // In 64 bits, so that a field of all 32 bits takes any value.
    const u64 mask = (u64{1} << (msb - lsb + 1)) - 1;
    if (value & ~mask) {
        dbgFprintf(stdout, "ERROR: Field Overflow %s.%s [%u:%u] = 0x%x in %s Line: %u. Press any key...\n", reg_name,
                   field_name, msb, lsb, value, at.file_name, at.line);
        rv_wait_key();
        value = static_cast<u32>(value & mask);
    }
    const u32 place = static_cast<u32>(mask << lsb);
    reg->write((now & ~place) | static_cast<u32>(u64{value} << lsb));
}

void load_rv_line(cChip_Fizz& chip, const std::string& line, RvPlace at) {
    if (line.size() > RV_LINE_LIMIT) {
        dbgFprintf(stdout, "ERROR: %s Line: %u. Press any key...\n", at.file_name, at.line);
        return rv_wait_key();
    }
    const RvLine l = split_rv_line(line);
    if (l.count == 0) return;
    if (l.field_line)
        rv_field_line(chip, l, at);
    else
        rv_register_line(chip, l, at);
}

// The operator's file name: the first word of the answer.
std::string ask_file_name(const char* question) {
    dbgPrintf("%s", question);
    std::string answer;
    dbg_read_answer(answer);
    return first_word(answer);
}
}  // namespace

int loadRfiFile(cChip_Fizz& chip, const char* file_name) {
    FILE* f = shell_open_file(shell_host_read_path(file_name).c_str(), "r");
    if (f == nullptr) {
        dbgPrintf("***ERROR 1: Cannot open %s\n", file_name);
        return 1;
    }
    open_banner(file_name);
    std::string line;
    while (next_line(f, line)) load_rfi_line(chip, line);
    close_file(f, file_name);
    for (u32 r = 0; r < RFI_REGISTERS; ++r) chip.register_list[r]->commit();
    return 0;
}

int loadRvFile(cChip_Fizz& chip, const char* file_name) {
    FILE* f = shell_open_file(shell_host_read_path(file_name).c_str(), "r");
    if (f == nullptr) {
        dbgFprintf(stdout, "***ERROR 1: Cannot open %s\n", file_name);
        return 1;
    }
    open_banner(file_name);
    std::string line;
    for (u32 number = 1; next_line(f, line); ++number) load_rv_line(chip, line, {file_name, number});
    close_file(f, file_name);
    return 0;
}

void cmdLoadRfi() {
    const std::string name = ask_file_name("Enter RFI file name: ");
    if (loadRfiFile(RegisterDatabase, name.c_str()) != 0) {
        dbgPrintf("***ERROR: during loadRFI: %s ---> ", name.c_str());
        dbgPrintf("Press any key to continue...\n");
        rv_wait_key();
    }
}

void cmdLoadRv() {
    const std::string name = ask_file_name("Enter RV file name: ");
    if (loadRvFile(RegisterDatabase, name.c_str()) == 0) {
        dbgPrintf("Loaded successfully: %s\n", name.c_str());
        return;
    }
    dbgPrintf("***ERROR: during loadRV: %s ---> ", name.c_str());
    dbgPrintf("Press any key to continue...\n");
    rv_wait_key();
}

// The register as the database holds it: no chip access.
void cmdTestRegisterDump() {
    std::fflush(stdout);
    RegisterDatabase.DTO_MIXER_1.dump();
    std::fflush(stdout);
}
