// The DSP dialogs and instruction tests (dsp_dialogs.h).
#include "debugger/dsp_dialogs.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "debugger/console.h"
#include "decoder_regs/register_names.h"
#include "platform/platform.h"
#include "qrl/debug.h"
#include "shell/strutil.h"
#include "videoin/decoder.h"
#include "videoin/shuttle.h"
#include "videoin/vip_dma.h"

namespace {
// Size of one read, not a limit on an answer: dbg_read_answer joins as many chunks as the line
// needs.
constexpr int ANSWER_CHUNK = 164;
constexpr const char* ASSERT_SOURCE = "k2dbwext";
// SPACE_BITS cover the top four bits of a bus address, which tell the ports apart, and WORD_BITS
// the low 27, which hold the DWORD offset inside a memory. Bit 27 belongs to neither mask, so a
// typed offset can never reach it.
constexpr u32 SPACE_BITS = 0xF0000000, WORD_BITS = 0x07FFFFFF;
constexpr u32 DEFAULT_MEMORY = SB_MEMORY_A;
constexpr u32 INFINITE_SIZE = 0x4000;
constexpr u32 MAX_FILL = 0x4000;
// Bytes per block, equal to 8 DWORDs. File moves must be a multiple of it, and MAX_FILL is one too
// (0x4000 / 32 = 512), so cutting a length to that limit keeps the rule.
constexpr u32 BLOCK = 32;

void wait_key() { plat_getch(); }
bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Returns false so that a reader can end with `|| no_input()` and report the abort and fail in one
// expression.
bool no_input() {
    dbgPrintf("***ERROR: No input -- command aborted.\n");
    return false;
}

// Asks the question and reads the answer; the abort message when none came.
bool ask(const char* question, std::string& answer) {
    dbgPrintf("%s", question);
    return dbg_read_answer(answer) || no_input();
}

// A hexadecimal number at the start of the answer (blanks and 0x allowed).
bool hex_number(const std::string& answer, u32* value) {
    // Stops at the first character that is not a hex digit and ignores the rest, so "20h" gives
    // 0x20. When it returns false, *value is left as it was.
    const char* text = answer.c_str();
    while (blank(*text)) ++text;
    // strtoull accepts a sign and would turn "-1" into a huge positive number, so signed text is
    // refused before the call.
    if (*text == '-' || *text == '+') return false;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 16);
    // No digit was consumed, which covers both an empty answer and plain text. Callers treat the
    // two alike: they ask again or fall back to a default.
    if (end == text) return false;
    *value = static_cast<u32>(v);
    return true;
}

// The ports the dialogs know, in the order of their list.
struct SbPort {
    const char* answer;
    u32 value;
    const char* line;
};
// port_of matches against `answer`, and list_ports prints `line` in this order, so a new port
// needs just one row here. The answers offered in the question of promptSbPort are a separate text
// and must be kept in step.
constexpr SbPort PORTS[] = {
    {"P", SB_PROGRAM_MEMORY, "P:  Program Memory\n"},
    {"A", SB_MEMORY_A, "A:  Data Memory A\n"},
    {"B", SB_MEMORY_B, "B:  Data Memory B\n"},
    {"2", SB_FIFO_A_E, "2:  Host (FIFO A(in)/E(out))\n"},
    {"3", SB_FIFO_B_C, "3:  Host (FIFO B(in)/C(out))\n"},
    {"5", SB_SPDIF_OUT, "5:  SPDIF out\n"},
    {"6", SB_I2S, "6:  I2S in/out\n"},
    {"7", SB_AUDIO_DEMOD_A, "7:  Audio demod A\n"},
    {"8", SB_VIDEO_IN, "8:  Video in\n"},
    {"9", SB_FIFO_D, "9:  Host (FIFO D(in))\n"},
    {"10", SB_AUDIO_DEMOD_B, "10: Audio demod B\n"},
};

// Relies on the port values being ordered: program memory, A and B all lie below the first FIFO
// port. It is a range test, so an address that already carries a DWORD offset still counts as its
// memory.
bool memory_port(u32 address) { return address < SB_FIFO_A_E; }

void list_ports() {
    for (const SbPort& p : PORTS) dbgPrintf("%s", p.line);
}

// P, A or B for a memory, else the port number.
std::string port_name(u32 address) {
    if ((address & SPACE_BITS) == 0) return "P";
    if (address >= SB_MEMORY_A && address < SB_MEMORY_B) return "A";
    if (address >= SB_MEMORY_B && address < SB_FIFO_A_E) return "B";
    // The port number is the top four bits, so 0xA0000000 >> 28 gives "10", the same text the user
    // types for that port.
    return std::to_string(address >> 28);
}

// Compares whole words without regard to case, so "a" finds A while "1" does not match "10".
// Returns null for an unknown word, "?" and the empty word included.
const SbPort* port_of(const std::string& word) {
    for (const SbPort& p : PORTS)
        if (str_compare_nocase(word.c_str(), p.answer) == 0) return &p;
    return nullptr;
}

// On entry *address holds the port's base, or the caller's default address, whose offset is shown
// between the angle brackets. Returns false only when the input ends; text that is no number is
// asked again.
bool ask_start_address(char letter, u32* address) {
    char question[80];
    for (;;) {
        std::snprintf(question, sizeof question, "Start Address in %c Memory in DWs: <0x%x>: ", letter,
                      *address & WORD_BITS);
        std::string answer;
        if (!ask(question, answer)) return false;
        // Enter accepts the offset shown in the question, so *address stays untouched.
        if (first_word(answer).empty()) return true;
        u32 v = 0;
        // The mask keeps a large number from spilling into the bits that select the port:
        // 0xF0000010 contributes only 0x10.
        if (hex_number(answer, &v)) {
            *address |= v & WORD_BITS;
            return true;
        }
        dbgPrintf("invalid address!\n");
    }
}

// A memory port, asked again until it is one; the message shows what was
// refused when `show_value`.
bool ask_memory_port(const char* title, bool show_value, u32* address) {
    for (;;) {
        // promptSbPort overwrites *address on each round, so nothing of a refused port is carried
        // into the next try. Enter chooses data memory A.
        if (!promptSbPort(title, DEFAULT_MEMORY, address)) return false;
        if (memory_port(*address)) return true;
        if (show_value)
            dbgPrintf("Port must be A, B or P Memory! not %08x\n", *address);
        else
            dbgPrintf("Port must be A, B or P Memory!\n");
    }
}

// A size in bytes, asked again while it is 0.
bool ask_size(const char* question, u32* size) {
    do {
        if (!promptHex(question, size)) return false;
    } while (*size == 0);
    return true;
}

// Programs one transfer. Source and destination are written first, so both addresses are in place
// when the command register gets its value. With `echo` the three values are also shown, which the
// shuttle bus dialog wants and the file loads do not.
void write_transfer(u32 source, u32 destination, u32 command, bool echo) {
    decoder_write_reg(qrl_decoder::TC_SOURCE, source);
    decoder_write_reg(qrl_decoder::TC_DESTINATION, destination);
    decoder_write_reg(qrl_decoder::TC_COMMAND, command);
    if (!echo) return;
    dbgPrintf("--- Write to TC_SRC: 0x%x\n", source);
    dbgPrintf("--- Write to TC_DST: 0x%x\n", destination);
    dbgPrintf("--- Write to TC_CMD: 0x%x\n", command);
}

// --- FIFO and memory dialogs -------------------------------------------

// What differs between the four file dialogs.
struct FileDialog {
    // Selects the questions and checks of ask_length as well as the way host_path resolves the
    // name. When it is false, `too_long` is never used and may be null.
    bool reads_file;         // inject and fill read the file; capture and dump write it
    const char* too_long;    // reading: a length beyond the file
    bool truncates;          // fill and dump move at most 16 K
};
constexpr FileDialog INJECT = {true, "***ERROR: Cannot inject %u bytes -- file contains %u bytes only! Press any key...\n",
                               false};
constexpr FileDialog CAPTURE = {false, nullptr, false};
constexpr FileDialog FILL = {true,
                             "***ERROR: Cannot fill memory with %u bytes -- file contains %u bytes only! Press any "
                             "key...\n",
                             true};
constexpr FileDialog DUMP = {false, nullptr, true};

bool ask_file_name(const FileDialog& d, std::string* name) {
    std::string answer;
    if (!ask(d.reads_file ? "File name (e.g. 'ftest_~1.hex'): "
                          : "File name con/(<file_name>) (e.g. 'ftest_~1.hex' or 'CON' for console output): ",
             answer))
        return false;
    *name = first_word(answer);
    // Enter stands for CON in both directions, although only the question for a file to write
    // mentions it.
    if (name->empty()) *name = "CON";
    return true;
}

// The host path of the named file: found as DOS finds a file to read, and
// taken as it stands for one to write.
std::string host_path(const FileDialog& d, const std::string& name) {
    return d.reads_file ? shell_host_read_path(name.c_str()) : shell_host_path(name.c_str());
}

// The length of the move; false with *ended when the command ends (a length
// error after its key, or no input).
bool ask_length(const FileDialog& d, const std::string& path, u32* length) {
    // The two directions differ in their default. A file to read has a size, so 0, Enter or text
    // that is no number means the whole file; a file to write has none, so a nonzero length is
    // insisted on. The answer is hexadecimal, as the 0x at the end of the question hints: typing
    // 100 means 256 bytes.
    if (d.reads_file) {
        std::string answer;
        if (!ask("Length in bytes (must be divisible by 32) 0/(<number>) (0 for whole file): 0x", answer))
            return false;
        const u32 file_size = fifo_file_size(path.c_str());
        if (!hex_number(answer, length) || *length == 0) *length = file_size;
        // Tested before the block and 16 K rules, so a request beyond the end of the file ends the
        // command rather than being cut down.
        if (*length > file_size) {
            dbgPrintf(d.too_long, *length, file_size);
            wait_key();
            return false;
        }
    } else {
        for (;;) {
            std::string answer;
            if (!ask("Length in bytes (must be divisible by 32): 0x", answer)) return false;
            if (hex_number(answer, length) && *length != 0) break;
            dbgPrintf("***ERROR: Size must not be 0x0! Press any key...\n");
            wait_key();
        }
    }
    // Applies to a length taken from the file as well: a whole file of 100 bytes is refused, since
    // 100 % 32 leaves 4.
    if (*length % BLOCK != 0) {
        dbgPrintf("***ERROR: Size must be divisible by 32 (==8DWORDS)! Press any key...\n");
        wait_key();
        return false;
    }
    // Fill and dump go on with a shortened length after the key. With a file of 0x6000 bytes and a
    // request for 0x5000, 0x4000 bytes are moved.
    if (d.truncates && *length > MAX_FILL) {
        dbgPrintf("**** Warning: Size is truncated to 16K for now! Press any key...\n");
        wait_key();
        *length = MAX_FILL;
    }
    return true;
}

struct FifoChoice {
    const char* answer;
    u16 fifo;
};
bool ask_fifo(bool inject, u16* fifo) {
    // The empty answer in the first row is the default, so Enter needs no code of its own: D for
    // inject, C for capture. C is absent from this table, which makes it an invalid choice for
    // inject.
    static constexpr FifoChoice IN[] = {{"", FIFO_D}, {"A", FIFO_A}, {"B", FIFO_B}, {"D", FIFO_D}};
    static constexpr FifoChoice OUT[] = {{"", FIFO_C}, {"A", FIFO_A}, {"B", FIFO_B}, {"C", FIFO_C}, {"D", FIFO_D}};
    for (;;) {
        std::string answer;
        if (!ask(inject ? "FIFO: (A/B)/D: " : "FIFO: (A/B)/C/(D) (Note: A, B and D go via E): ", answer))
            return false;
        const std::string word = first_word(answer);
        const FifoChoice* first = inject ? std::begin(IN) : std::begin(OUT);
        const FifoChoice* last = inject ? std::end(IN) : std::end(OUT);
        for (const FifoChoice* c = first; c != last; ++c)
            if (str_compare_nocase(word.c_str(), c->answer) == 0) {
                *fifo = c->fifo;
                return true;
            }
        dbgPrintf("invalid choice\n");
    }
}

// The decoder's host port: FIFOs B and C over the VIP, A and E over I2C.
bool reached_over_vip() { return decoder_device.vip_device != 0xFF; }

// The file travels through FIFO D: a shuttle bus transfer from that FIFO to the chosen memory is
// programmed first, then the file is pushed into the FIFO. Both steps must use the same length, or
// one side would wait for or leave over data.
void fill_memory(const std::string& path, u32 length) {
    u32 destination = 0, channel = 0;
    if (!ask_memory_port("To Memory", true, &destination)) return;
    if (!promptSbChannel(SB_NORMAL, &channel)) return;
    // Set up ahead of the injection so that the bytes entering the FIFO already have a transfer to
    // carry them to memory.
    write_transfer(SB_FIFO_D, destination, sb_make_command(SB_NORMAL, channel, length, SB_FIFO_D, destination),
                   false);
    fifo_inject_file(path.c_str(), length, FIFO_D, 0);
}

void dump_memory(const std::string& path, u32 length) {
    // The bus destination and the FIFO read by fifo_capture must belong to the same path: port B/C
    // with FIFO C over the VIP, port A/E with FIFO A otherwise. Change one and the other has to
    // follow.
    const bool vip = reached_over_vip();
    const u32 destination = vip ? SB_FIFO_B_C : SB_FIFO_A_E;
    u32 source = 0, channel = 0;
    if (!ask_memory_port("From Memory", false, &source)) return;
    if (!promptSbChannel(SB_NORMAL, &channel)) return;
    write_transfer(source, destination, sb_make_command(SB_NORMAL, channel, length, source, destination), false);
    fifo_capture(path.c_str(), length, vip ? FIFO_C : FIFO_A, 0);
}

// --- DSP instruction tests -----------------------------------------------

struct LoadSlot {
    // load_test_files skips a slot whose name is null, so unused slots may stand anywhere in the
    // array.
    const char* file_name;  // null: no load
    u32 size;               // bytes, 0 for the whole file
    u32 address;            // DWORD address in program memory
};
struct DspInstrTest {
    const char* name;
    LoadSlot slots[4];
};
// The start addresses count DWORDs, while file sizes count bytes. A load is at most 0x4000 bytes,
// or 0x1000 DWORDs, so the largest pmem0.hex ends just where pmem1.hex begins.
constexpr LoadSlot PMEM0 = {"pmem0.hex", 0, 0x0000};
constexpr LoadSlot PMEM1 = {"pmem1.hex", 0, 0x1000};
constexpr LoadSlot PMEM3 = {"pmem3.hex", 0, 0x3000};
constexpr LoadSlot NONE = {nullptr, 0, 0};
// The position in this table is the test's number less one, and `name` is also the directory its
// files are read from. Inserting a row in the middle renumbers the tests after it.
constexpr DspInstrTest dspInstrTests[] = {
    {"abs_00", {PMEM0, NONE, NONE, PMEM3}},   {"add_00", {PMEM0, NONE, NONE, PMEM3}},
    {"flow_00", {PMEM0, NONE, NONE, PMEM3}},  {"flow_01", {PMEM0, NONE, NONE, PMEM3}},
    {"flow_02", {PMEM0, NONE, NONE, PMEM3}},  {"flow_03", {PMEM0, NONE, NONE, PMEM3}},
    {"flow_05", {PMEM0, NONE, NONE, PMEM3}},  {"logic_00", {PMEM0, NONE, NONE, PMEM3}},
    {"logic_01", {PMEM0, NONE, NONE, PMEM3}}, {"logic_02", {PMEM0, PMEM1, NONE, PMEM3}},
    {"logic_03", {PMEM0, NONE, NONE, PMEM3}}, {"logic_04", {PMEM0, NONE, NONE, PMEM3}},
    {"mult_00", {PMEM0, NONE, NONE, PMEM3}},  {"shft_00", {PMEM0, PMEM1, NONE, PMEM3}},
    {"shft_01", {PMEM0, NONE, NONE, PMEM3}},  {"shft_02", {PMEM0, NONE, NONE, PMEM3}},
    {"shft_03", {PMEM0, NONE, NONE, PMEM3}},  {"shft_04", {PMEM0, NONE, NONE, PMEM3}},
    {"shft_05", {PMEM0, NONE, NONE, PMEM3}},  {"shft_06", {PMEM0, PMEM1, NONE, PMEM3}},
};
constexpr u32 DSP_INSTR_TEST_COUNT = sizeof dspInstrTests / sizeof dspInstrTests[0];

constexpr const char* TEST_DIRECTORY = "dspinstr";
constexpr u32 TEST_CHANNEL = 14;
constexpr u32 HOLD_DSP = 0x40000, RUN_DSP = 0;
// Values exchanged with the DSP program through FB_SCRATCH0: the host writes the first before the
// start, and the program's verdict is one of the other two.
constexpr u32 PROGRAM_STARTED = 0xDEADBEEF, PROGRAM_PASSED = 0xBBBB, PROGRAM_FAILED = 0xDDDD;
constexpr u32 TIME_OUT_MS = 5000;
// Results of runDspInstrTest besides 0. FILL_ERROR is combined with the code of
// fillDspMemoryFromFile, so its 10, 20 and 30 come out as 0x110A, 0x1114 and 0x111E.
constexpr u32 UNKNOWN_TEST = 0x1000, FILL_ERROR = 0x1100, TIMED_OUT = 0x9999, FAILED = 0xC0DE0000;

u32 read_reg(u32 offset) {
    u32 v = 0;
    decoder_read_reg(offset, &v);
    return v;
}

// Polls until done says so; false after the time-out.
template <typename Done>
bool poll(u32 offset, Done done, u32* last) {
    const u32 start = plat_clock_ms();
    for (;;) {
        *last = read_reg(offset);
        // The value is judged before the clock, so a register that is ready on the last read still
        // counts as success. After a time-out, *last holds the final value read, which the callers
        // print.
        if (done(*last)) return true;
        if (plat_clock_ms() - start > TIME_OUT_MS) return false;
    }
}

// Loads the slots in order and stops at the first failure. Returns 0 when every file is in program
// memory.
u32 load_test_files(const DspInstrTest& t) {
    for (const LoadSlot& s : t.slots) {
        if (s.file_name == nullptr) continue;
        // A DOS-style path relative to the current directory, such as .\dspinstr\abs_00\pmem0.hex;
        // fillDspMemoryFromFile converts it to a host path.
        const std::string path = std::string(".\\") + TEST_DIRECTORY + "\\" + t.name + "\\" + s.file_name;
        if (const u32 e = fillDspMemoryFromFile(path.c_str(), s.size, 'p', s.address, TEST_CHANNEL); e != 0)
            return e | FILL_ERROR;
        u32 status = 0;
        // All loads share one channel, so the next may be programmed only after this one is done.
        // Bit 14 of the status (mask 0x4000) is set while the transfer is pending, and the wait
        // ends when it reads 0.
        if (!poll(qrl_decoder::TC_STATUS, [](u32 v) { return (v & (1u << TEST_CHANNEL)) == 0; }, &status)) {
            dbgPrintf("30c = 0x%08X ", status);
            dbgPrintf("***ERROR time out: After %u s SB transfer is not completed.\n", TIME_OUT_MS / 1000);
            return TIMED_OUT;
        }
    }
    return 0;
}
}  // namespace

// Reads a whole line of any length, so the tail of a long one is not mistaken for the answer to
// the next question. An empty line is a valid answer and returns true; false means that no line
// came.
bool dbg_read_answer(std::string& answer) {
    answer.clear();
    char chunk[ANSWER_CHUNK];
    for (;;) {
        // The input may end right after a full chunk without a newline; the text gathered so far
        // is then still an answer.
        if (dbgFgets(chunk, sizeof chunk, dbgCurrentStream) == nullptr) return !answer.empty();
        answer += chunk;
        const size_t n = std::strlen(chunk);
        // A chunk that does not fill the buffer, or that ends in a newline, completes the line. A
        // line of 200 characters arrives as 163 and then 37 plus its newline. The length test
        // comes first, so an empty chunk never indexes chunk[-1].
        if (n < sizeof chunk - 1 || chunk[n - 1] == '\n') break;
    }
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) answer.pop_back();
    return true;
}

// Returns an empty string when the text is empty or all blanks, which the dialogs take as Enter.
std::string first_word(const std::string& text) {
    size_t at = 0;
    while (at < text.size() && blank(text[at])) ++at;
    size_t end = at;
    while (end < text.size() && !blank(text[end])) ++end;
    return text.substr(at, end - at);
}

// There is no default: Enter or text that is no number simply brings the question back. *value is
// set only when the result is true.
bool promptHex(const char* prompt, u32* value) {
    for (;;) {
        std::string answer;
        if (!ask(prompt, answer)) return false;
        if (hex_number(answer, value)) return true;
    }
}

bool promptSbType(u32* type) {
    for (;;) {
        std::string answer;
        if (!ask("Type: <n>ormal(/<c>hained/<f>ifo/<i>nfinite): ", answer)) return false;
        // Only the first character counts, and leading blanks are not skipped: "chain" selects
        // chained, while " c" is an invalid choice. Enter means normal.
        switch (answer.empty() ? 'n' : answer[0]) {
            case 'n': case 'N': *type = SB_NORMAL; return true;
            case 'c': case 'C': *type = SB_CHAINED; return true;
            case 'f': case 'F': *type = SB_FIFO_MODE; return true;
            case 'i': case 'I': *type = SB_INFINITE; return true;
            default: dbgPrintf("invalid choice\n");
        }
    }
}

// Gives a complete bus address: a port's value alone, or for a memory its base together with a
// DWORD offset from a second question. `default_address` may carry an offset of its own, which
// Enter keeps and the second question then offers.
bool promptSbPort(const char* title, u32 default_address, u32* address) {
    const std::string shown = port_name(default_address);
    const std::string question = std::string(title) + " Port: <" + shown + ">(P/A/B/2/3/5/6/7/8/9/10/?): ";
    char letter = 0;
    for (;;) {
        std::string answer;
        if (!ask(question.c_str(), answer)) return false;
        const std::string word = first_word(answer);
        if (word.empty()) {
            *address = default_address;
            letter = shown[0];
            break;
        }
        if (const SbPort* p = port_of(word)) {
            *address = p->value;
            letter = static_cast<char>(word[0]);
            break;
        }
        // "?" is a request for the list, so it gets no error message; a wrong word gets both.
        if (word != "?") dbgPrintf("invalid choice!\n");
        list_ports();
    }
    // Only memories have a start address. For the other ports `letter` is not used, so it does not
    // matter that "10" leaves just '1' in it.
    return !memory_port(*address) || ask_start_address(letter, address);
}

// The transfer type decides the rules, so it must be known before this question. Chained and FIFO
// transfers occupy the given channel and the one after it, hence the even number: with 0xE as the
// highest, the second is still within 0xF.
bool promptSbChannel(u32 type, u32* channel) {
    const bool fifo = type == SB_FIFO_MODE, paired = fifo || type == SB_CHAINED;
    for (;;) {
        if (!promptHex("Channel Number [0..F]: ", channel)) return false;
        // Every rule the number breaks says so.
        const bool too_big = *channel > 15;
        // The range 4 to 10 together with the even rule leaves 4, 6, 8 and A. In FIFO mode the
        // answer B breaks both rules and prints both messages, while 5 is only odd.
        const bool not_fifo = fifo && (*channel < 4 || *channel > 10);
        const bool odd = paired && *channel % 2 != 0;
        if (too_big) dbgPrintf("Has to be smaller then 0xF!");
        if (not_fifo) dbgPrintf("only 4,6,8,A are valid choices for FIFO mode!\n");
        if (odd) dbgPrintf("For chained and fifo mode this number has to be even!\n");
        if (!too_big && !not_fifo && !odd) return true;
    }
}

// Asks for everything the first transfer needs, writes it, and then writes a second one on the
// next channel for the chained and FIFO types. If the input ends before the first write, no
// register has been touched.
void shuttleBusTransferDialog() {
    dbgPrintf("Shuttle Bus Transfer\n");
    u32 type = 0, source = 0, fifo_memory = 0, destination = 0, channel = 0, size = 0;
    if (!promptSbType(&type) || !promptSbPort("Source", DEFAULT_MEMORY, &source)) return;
    const bool fifo = type == SB_FIFO_MODE;
    if (fifo && !ask_memory_port("FIFO (Memory)", false, &fifo_memory)) return;
    if (!promptSbPort("Destination", DEFAULT_MEMORY, &destination)) return;
    if (!promptSbChannel(type, &channel)) return;
    if (type == SB_INFINITE)
        size = INFINITE_SIZE;
    else if (!ask_size(fifo ? "FIFO Size in Bytes (hex): " : "Transfer Size in Bytes (hex): ", &size))
        return;

    // FIFO mode goes through a memory buffer: the first transfer runs from the source to that
    // memory, the second from the memory to the destination. The other types go straight to the
    // destination.
    const u32 first_to = fifo ? fifo_memory : destination;
    write_transfer(source, first_to, sb_make_command(type, channel, size, source, first_to), true);

    // These starting values are already right for FIFO mode, which asks nothing more and uses the
    // same size for both halves. Chained mode replaces all three with answers.
    u32 second_from = fifo_memory, second_to = destination, second_size = size;
    if (type == SB_CHAINED) {
        // The first transfer is already written at this point, so an input that ends here leaves
        // it in the registers without its partner. The first source and destination serve as
        // defaults for the second.
        if (!promptSbPort("Second Source", source, &second_from) ||
            !promptSbPort("Second Destination", destination, &second_to) ||
            !ask_size("Second Transfer Size in Bytes (hex): ", &second_size))
            return;
    } else if (!fifo) {
        return;
    }
    // Reached only by the two paired types, whose channel is even; channel 4, for example, is
    // followed by 5.
    write_transfer(second_from, second_to, sb_make_command(type, channel + 1, second_size, second_from, second_to),
                   true);
}

void captureInjectDialog(int action) {
    if (action != DO_INJECT && action != DO_CAPTURE) QRL_assert_failed("0", ASSERT_SOURCE, __LINE__);
    const FileDialog& d = action == DO_INJECT ? INJECT : CAPTURE;
    std::string name;
    u32 length = 0;
    u16 fifo = 0;
    if (!ask_file_name(d, &name)) return;
    const std::string path = host_path(d, name);
    // The file is checked against the length before the FIFO is asked for, so a bad length ends
    // the command without further questions.
    if (!ask_length(d, path, &length) || !ask_fifo(action == DO_INJECT, &fifo)) return;
    dbgPrintf("Endianness Temporarily Disabled!\n");
    if (action == DO_INJECT)
        fifo_inject_file(path.c_str(), length, fifo, 0);
    else
        fifo_capture(path.c_str(), length, fifo, 0);
}

// Settles the file and its length here and leaves the memory port and channel to fill_memory or
// dump_memory, which ask for them before they write any register.
void fillDumpDialog(int action) {
    if (action != DO_FM && action != DO_DM) QRL_assert_failed("0", ASSERT_SOURCE, __LINE__);
    const FileDialog& d = action == DO_FM ? FILL : DUMP;
    std::string name;
    u32 length = 0;
    if (!ask_file_name(d, &name)) return;
    const std::string path = host_path(d, name);
    if (!ask_length(d, path, &length)) return;
    if (action == DO_FM)
        fill_memory(path, length);
    else
        dump_memory(path, length);
}

// The fill without questions, used by the instruction tests. A `size` of 0 takes the whole file
// and `address` counts DWORDs. It returns once the file has been injected and does not check that
// the transfer finished, so a caller that needs the data in place must poll the channel's status
// bit. Every check comes before the first register write.
u32 fillDspMemoryFromFile(const char* file_name, u32 size, char memory, u32 address, u32 channel) {
    const std::string path = shell_host_read_path(file_name);
    u32 n = fifo_file_size(path.c_str());
    if (size > n) {
        std::printf("***INTERNAL ERROR: Cannot fill memory with %u bytes -- file contains %u bytes only!\n", size, n);
        return 10;
    }
    if (size != 0) n = size;
    if (n % BLOCK != 0) {
        std::printf("***INTERNAL ERROR: Size must be divisible by 32 (==8DWORDS)!\n");
        return 20;
    }
    // Only a warning: the shortened load still returns 0, so the caller does not learn of the cut
    // from the result.
    if (n > MAX_FILL) {
        std::printf("**** Warning: Size is truncated to 16K for now!\n");
        n = MAX_FILL;
    }
    u32 base = 0;
    switch (memory) {
        case 'P': case 'p': base = SB_PROGRAM_MEMORY; break;
        case 'A': case 'a': base = SB_MEMORY_A; break;
        case 'B': case 'b': base = SB_MEMORY_B; break;
        default: std::printf("***INTERNAL ERROR: Wrong memory name: %c!\n", memory); return 30;
    }
    // The mask confines the offset to its field, so a large address cannot change which memory is
    // selected.
    const u32 destination = base | (address & WORD_BITS);
    write_transfer(SB_FIFO_D, destination, sb_make_command(SB_NORMAL, channel, n, SB_FIFO_D, destination), false);
    fifo_inject_file(path.c_str(), n, FIFO_D, 0);
    return 0;
}

u32 dspInstrTestCount() { return DSP_INSTR_TEST_COUNT; }

void listDspInstrTests() {
    for (u32 i = 0; i < DSP_INSTR_TEST_COUNT; ++i) dbgPrintf("%02u -- %s\n", i + 1, dspInstrTests[i].name);
}

// `index` counts from 0. The DSP is held while its program memory is loaded, then released and
// watched until it posts a verdict. If a load fails, the function returns with the DSP still held.
u32 runDspInstrTest(u32 index) {
    if (index >= DSP_INSTR_TEST_COUNT) return UNKNOWN_TEST;
    decoder_reset_block(0);
    decoder_write_reg(qrl_decoder::TC_DOWNLOAD, HOLD_DSP);
    if (const u32 e = load_test_files(dspInstrTests[index]); e != 0) return e;

    // Must come before the DSP is released: it overwrites a verdict left by an earlier test, which
    // the poll would otherwise accept at once, and it cannot erase the verdict of the new run.
    decoder_write_reg(qrl_decoder::FB_SCRATCH0, PROGRAM_STARTED);
    decoder_write_reg(qrl_decoder::TC_DOWNLOAD, RUN_DSP);
    u32 verdict = 0;
    if (!poll(qrl_decoder::FB_SCRATCH0, [](u32 v) { return v == PROGRAM_PASSED || v == PROGRAM_FAILED; },
              &verdict)) {
        dbgPrintf("0x318 = 0x%08X ", verdict);
        dbgPrintf("***ERROR time out: After %u s DSP program is not completed.\n", TIME_OUT_MS / 1000);
        return TIMED_OUT;
    }
    // A failed program yields 0xC0DE0000 | 0xDDDD = 0xC0DEDDDD, distinct from the load and
    // time-out codes.
    return verdict == PROGRAM_PASSED ? 0 : FAILED | PROGRAM_FAILED;
}

// Without a usable number it lists the tests and prints no "Command:" echo. Otherwise it runs a
// single test and reports the result.
void dspInstrTestCommand(const char* command_word, const char* argument) {
    char* end = nullptr;
    const unsigned long number = argument != nullptr ? std::strtoul(argument, &end, 10) : 0;
    // A missing argument, one without digits, and a number outside 1 to 20 all lead to the list.
    // "-1" does as well, because strtoul turns it into a very large value. Text after the digits
    // is ignored, so "3x" runs test 3.
    if (argument == nullptr || end == argument || number < 1 || number > DSP_INSTR_TEST_COUNT) {
        listDspInstrTests();
        return;
    }
    dbgPrintf("Command: %s %02u\n", command_word, static_cast<unsigned>(number));
    const u32 result = runDspInstrTest(static_cast<u32>(number - 1));
    if (result == 0)
        dbgPrintf("Test PASSED\n");
    else
        dbgPrintf("Test FAILED (Error Code: 0x%08X)\n", result);
}
