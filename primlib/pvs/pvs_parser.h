// The vertex-shader assembler: its parser state, the image of vertex-shader
// instruction and constant memory it keeps, and the operations that read
// one source line at a time, encode its instructions and load them and the
// constants into the 3D engine through the 3D library facade.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "inc/qrl_types.h"

constexpr int PVS_INSTRUCTIONS = 128;
constexpr int PVS_CONSTANTS = 192;
// The "not set" value of the image's range fields.
constexpr u32 PVS_NOT_SET = 0xDEAD;

// Flag bits of a run.
constexpr u8 PVS_LOG_ERRORS = 0x01;
constexpr u8 PVS_LOG_WARNINGS = 0x02;
constexpr u8 PVS_ECHO_DIRECTIVES = 0x04;
constexpr u8 PVS_ECHO_LINES = 0x08;
constexpr u8 PVS_TRACE_SOURCES = 0x10;
constexpr u8 PVS_TRACE_DEST = 0x20;

// The assembler's shadow of vertex-shader memory.
struct PvsImage {
    u32 instructions[PVS_INSTRUCTIONS][4];
    u32 constants[PVS_CONSTANTS][4];
    u32 first_instruction;
    u32 xform_valid_instruction;
    u32 last_instruction;
    u32 first_constant;
    u32 last_constant;
};

struct PvsKeyword {
    const char* name;
    u8 code;
    i32 operands;
};

struct PvsOpcode {
    const char* name;
    u8 code;
    i32 dests;
    i32 sources;
    i32 instructions;
};

struct PvsLabel {
    std::string name;
    i32 value;
};

// Keyword codes of a source line.
enum : u8 { PVS_KW_PVSI, PVS_KW_SSI, PVS_KW_SEI, PVS_KW_SXFI, PVS_KW_LCV, PVS_KW_LMSF, PVS_KW_LABEL, PVS_KW_VS, PVS_KW_NONE };

// Opcode codes that the parser treats specially.
enum : u8 {
    PVS_OP_NONE = 0,
    PVS_OP_MOV = 2,
    PVS_OP_MAD = 4,
    PVS_OP_DP3 = 8,
    PVS_OP_DP4 = 9,
    PVS_OP_MVR = 21,
    PVS_OP_M44 = 22,
    PVS_OP_M32 = 26,
    PVS_OP_MMAD = 27,
    PVS_OPCODES = 28
};

// Report kinds.
enum : int { PVS_ERROR = 1, PVS_WARNING = 2 };

// The path without extension for a source's ".pvi" and ".pvc" files: the
// source path cut before the last '.' of its file name, the whole path when
// the name has none ("dir.v2/a.vs" gives "dir.v2/a").
std::string pvs_output_base(const char* source);

class PvsParser {
  public:
    PvsParser();

    // Assembles one source file: the log (standard output when no path is
    // given), the listing and, for an output base, its ".pvi" and ".pvc"
    // files.  The number of errors; 1 when a file does not open.
    i32 assemble_file(const char* source, const char* log, const char* listing, u8 flags, const char* version,
                      const char* output_base);

    // Starts a run: the image zeroed with its constant range not set and its
    // instruction fields 0, the flags stored, macros on, the opcode set chosen
    // from the version ("0.8" set 2, anything else set 1), the counts 0.
    void start_run(u8 flags, const char* version);
    // One line as the driver read it: counts it, then parses it.
    void take_line(const char* text);
    // The listing text of the instruction at an address of an image.
    std::string format_instruction(const PvsImage& image, int address) const;

    // Where the log goes (standard output until set) and the .pvi file
    // (none until set); the parser only writes to them.
    void set_log(FILE* log) { log_ = log; }
    void set_pvi(FILE* pvi) { pvi_ = pvi; }

    const PvsImage& image() const { return image_; }
    int errors() const { return errors_; }
    int warnings() const { return warnings_; }
    int lines() const { return line_number_; }
    const std::string& version() const { return version_; }
    const std::vector<PvsLabel>& labels() const { return labels_; }

    // Kind PVS_ERROR or PVS_WARNING; `message` holds one %s, replaced by `text`.
    void report(int kind, std::string_view text, std::string_view message);

    // The line's keyword code.
    u8 parse_line(PvsImage& image);
    // The offset (0 or more) a text names, or -1.
    i32 parse_offset(std::string_view text, std::string_view operand, bool report_on);

  private:
    // Lexical steps and directives.
    void normalise_line();
    void split_comment();
    size_t read_keyword_operands(size_t pos);
    bool check_operand_count(const PvsKeyword& kw, size_t n);
    void echo_directive(const PvsKeyword& kw);
    void run_directive(PvsImage& image, u8 code, size_t n);
    void set_instruction_field(u8 code, i64 value, const char* message);
    void constant_or_label(PvsImage& image, u8 code, size_t n);
    void define_label(const std::string& operand, i64 value);
    void pvsi_line(PvsImage& image, size_t pos);
    void no_keyword_line(PvsImage& image, size_t first_token_end);

    // Instructions.
    void process_instruction(PvsImage& image, std::string_view text, i64 address);
    u8 parse_instruction(std::string_view text);
    int parse_dest_operand(const std::string& op);
    int parse_source_operand(const std::string& op, int index);
    int parse_write_enables(std::string_view mask, const std::string& op);
    int source_offset(const std::string& op, std::string_view text, int max);
    int parse_constant_index(const std::string& op, std::string_view index, u32& word);
    int parse_swizzle(const std::string& op, std::string_view part, u32& word);
    bool check_rules(u8& code);
    void place(PvsImage& image, u8 code, i64 address);
    void expand_macro(PvsImage& image, i64 address, int count);

    // The driver's steps.
    void read_source(FILE* source, const char* path);
    void write_listing(FILE* f, const char* path) const;

    void log(std::string_view text);
    void log_number(const char* format, long value);
    void emit(int kind, std::string_view message);
    void write_pvi_instruction(const PvsImage& image, int address);
    const PvsOpcode* opcode_row(u8 code) const;

    PvsImage image_{};
    std::string line_;
    std::string line_copy_;
    std::string comment_;
    int line_number_ = 0;
    PvsOpcode opcodes_[PVS_OPCODES];
    u8 keyword_ = PVS_KW_NONE;
    std::string operands_[7];
    u8 opcode_ = PVS_OP_NONE;
    std::string instruction_operands_[4];
    u32 lcv_address_ = 0;
    i64 instruction_address_ = 0;
    bool lmsf_ = false;
    int errors_ = 0;
    int warnings_ = 0;
    u32 dest_word_ = 0;
    u32 source_words_[3] = {0, 0, 0};
    u8 write_enables_ = 0;
    FILE* log_;
    FILE* pvi_ = nullptr;
    std::vector<PvsLabel> labels_;
    std::string version_ = "vs.1.0";
    u8 flags_ = PVS_LOG_ERRORS | PVS_LOG_WARNINGS;
    u8 opcode_set_ = 2;
    bool macros_ = false;
};
