// The decoder debugger's interpreter: the prompt, the command lines from the
// current command stream, the named commands, the register commands told
// apart by the shape of the line, scripts (`exe`) and the help text.
#include "debugger/decoder_debugger.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "debugger/console.h"
#include "debugger/dbw.h"
#include "debugger/decoder_dos.h"
#include "platform/platform.h"
#include "qrl/regaccess.h"
#include "shell/strutil.h"
#include "videoin/decoder.h"
#include "videoin/dsp_download.h"
#include "videoin/dsp_host.h"
#include "videoin/shuttle.h"
#include "videoin/vip.h"

// Runs an interactive command interpreter over a stack of input streams. decoderDebugger prompts,
// reads a line from dbgCurrentStream and gives it to carry_out, which tries the named commands
// first and then sorts the rest by how the line scans: a word with two hex numbers, with one, or
// alone. `exe` pushes the current stream and puts a script file in its place, so the same loop
// reads the script until input_ended pops back. File name questions read that stream too, so a
// script can hold the answers. The streams and dbgLastScript are global and outlast a run; the
// rest of the state lives in Interpreter.
char dbgLastScript[DBG_LINE_SIZE] = {};

namespace {
constexpr const char* BANNER = "Fizz Debugger 1.0 (for Tundel) - Enter h for help!";
constexpr int ESC = 27;

// One run of the interpreter.
struct Interpreter {
    char line[DBG_LINE_SIZE] = {};
    // As large as `line`, so the first word of a line is never cut.
    char word[DBG_LINE_SIZE] = {};
    // The last file name given to `reset`, `download` or `exe`: the default
    // that `download` offers.
    char name[DBG_LINE_SIZE] = {};
    // Tested at the top of the loop, so the command that sets it still runs to its end.
    bool quit = false;
    // Read once when the run starts and handed to the commands; it also adds pauses to the help
    // text.
    bool graphics = false;
};

// Command words match in either case: "DSPHCQA" and "dsphcqa" both reach the entry "dsphcQA".
bool same_word(const char* a, const char* b) { return str_compare_nocase(a, b) == 0; }

// Cuts a text that is too long and always ends it with a null, given a size above zero. The two
// buffers must not overlap, as snprintf does not allow that.
void copy_text(char* to, const char* from, size_t size) {
    std::snprintf(to, size, "%s", from);
}

// Cuts at the last '\n' and then drops one '\r', so "r 10\r\n" becomes "r 10". A line without a
// newline, such as the last one of a file, is kept whole apart from a closing '\r'.
void cut_line_end(char* text) {
    if (char* nl = std::strrchr(text, '\n')) *nl = 0;
    const size_t n = std::strlen(text);
    if (n > 0 && text[n - 1] == '\r') text[n - 1] = 0;
}

const char* skip_blanks(const char* p) {
    while (*p == ' ' || *p == '\t') ++p;
    return p;
}

// The text after the first word and its blanks.
const char* arguments_of(const char* line) {
    // For "  w 10 20" the result points at "10 20"; with no arguments it points at the terminating
    // null. It is a pointer into the line itself, valid only until that buffer is filled again.
    const char* p = skip_blanks(line);
    while (*p && *p != ' ' && *p != '\t') ++p;
    return skip_blanks(p);
}

// A script that ended (or whose line the operator aborted) is closed and
// the stream below it continues; when the console's input ends the
// interpreter ends.
void input_ended(Interpreter& in) {
    // Only a stream other than the console is closed. The close comes before the pop because the
    // pop overwrites dbgCurrentStream, the handle used here. Each pop answers the push made by
    // `exe`.
    if (dbgCurrentStream != dbgStandardInput) {
        std::fclose(dbgCurrentStream);
        dbgCurrentStream = popDbgCommandStream();
    } else {
        in.quit = true;
    }
}

// Asks for a file name, offering `offered`; the answer's first word, or
// the offered name when the answer is empty.  False when no line came.
bool ask_file_name(const char* offered, char* name) {
    if (offered[0] != 0)
        dbgPrintf("File name %s/(<file_name>): ", offered);
    else
        dbgPrintf("File name (<file_name>): ");
    char answer[DBG_LINE_SIZE];
    // On false `name` is left untouched. On true it has been filled, though it is empty when
    // nothing was offered and the answer was blank. `name` must have room for DBG_LINE_SIZE
    // characters.
    if (!decoder_read_answer(answer, sizeof answer)) return false;
    char first[DBG_LINE_SIZE];
    if (decoder_first_word(answer, first, sizeof first))
        copy_text(name, first, DBG_LINE_SIZE);
    else
        copy_text(name, offered, DBG_LINE_SIZE);
    return true;
}

// -- named commands ------------------------------------------------------------

void cmd_echo(Interpreter& in, const DecoderCommandLine&) { dbgPrintf("%s\n", in.line); }

void cmd_dos(Interpreter& in, const DecoderCommandLine& cmd) {
    // The DOS command can itself meet the end of the input; that is treated just as when the main
    // loop meets it.
    if (decoder_dos_command(cmd) == DosEnd::InputEnded) input_ended(in);
}

void cmd_delayms(Interpreter& in, const DecoderCommandLine& cmd) {
    unsigned ms = 0;
    // The digit test is needed because %u also accepts a sign: "-5" would scan and wrap to a huge
    // wait. The arguments start past the blanks, so the first character is the one to test.
    if (std::sscanf(cmd.args, "%u", &ms) != 1 || cmd.args[0] < '0' || cmd.args[0] > '9') {
        dbgPrintf("\nUnknown format of the 'delayms <decimal number of milliseconds>': '%s'\n", in.line);
        decoder_press_any_key();
        return;
    }
    dbgPrintf("Command: %s %u\n", cmd.word, ms);
    delay_ms(ms);
}

void cmd_dsphc(Interpreter&, const DecoderCommandLine& cmd) {
    decoder_echo(cmd);
    dsphc_run(nullptr);
}

void cmd_i2cbw(Interpreter&, const DecoderCommandLine& cmd) {
    if (decoder_device.vip_device != 0xFF) dbgPrintf("Command: %s is not available in VIP mode\n", cmd.word);
}

// The named forms of `reset`; any other argument goes on to the forms of the
// line's shape.
bool cmd_reset(Interpreter& in, const DecoderCommandLine& cmd) {
    // These names must be tried before the line is scanned for numbers, since %x would take the
    // "a" of "all" as 0xA and the "D" of "DSP" as 0xD. Case matters here, unlike in command words:
    // "reset dsp" is not matched and goes on to by_shape. A bare `reset` also returns false, and
    // single_word then reports the missing parameter.
    static constexpr struct {
        const char* name;
        u8 block;
    } BLOCKS[] = {{"all", 0}, {"AUD", 1}, {"DSP", 2}, {"VIN", 3}};
    char arg[DBG_LINE_SIZE];
    if (!decoder_first_word(cmd.args, arg, sizeof arg)) return false;
    for (const auto& b : BLOCKS) {
        if (std::strcmp(arg, b.name) != 0) continue;
        dbgPrintf("Command: %s %s\n", cmd.word, arg);
        copy_text(in.name, arg, sizeof in.name);
        decoder_reset_block(b.block);
        return true;
    }
    return false;
}

void cmd_download(Interpreter& in, const DecoderCommandLine& cmd) {
    char file[DBG_LINE_SIZE];
    if (decoder_first_word(cmd.args, file, sizeof file)) {
        dbgPrintf("Command: %s %s\n", cmd.word, file);
    } else {
        decoder_echo(cmd);
        // The answer goes into a local buffer, so when no line comes the earlier default in
        // in.name survives.
        if (!ask_file_name(in.name, file)) {
            decoder_no_input();
            return;
        }
    }
    copy_text(in.name, file, sizeof in.name);
    dsp_download_firmware(file);
}

// Prints the CPU speed over and over until Esc is pressed. Other keys are swallowed, except the
// space bar, which holds the output.
void cmd_ptt(Interpreter&, const DecoderCommandLine&) {
    for (;;) {
        printCpuMhz();
        if (!plat_kbhit()) continue;
        const int key = plat_getch();
        if (key == ESC) return;
        // After a space this second plat_getch holds the loop until another key comes: Esc leaves,
        // anything else resumes printing.
        if (key == ' ' && plat_getch() == ESC) return;
    }
}

void cmd_checkdsphc(Interpreter&, const DecoderCommandLine&) {
    dbgPrintf("Host Command Table Check: %s\n", dsphc_check_table() ? "PASS" : "FAIL");
}

// Does not run the script itself. It only switches dbgCurrentStream and returns, and the main loop
// then reads the script's lines as if they had been typed. Scripts can call scripts as long as the
// push succeeds.
void cmd_exe(Interpreter& in, const DecoderCommandLine& cmd) {
    char script[DBG_LINE_SIZE];
    if (decoder_first_word(cmd.args, script, sizeof script)) {
        dbgPrintf("Command: %s %s\n", cmd.word, script);
    } else {
        decoder_echo(cmd);
        if (!ask_file_name(dbgLastScript, script)) {
            decoder_no_input();
            return;
        }
    }
    copy_text(in.name, script, sizeof in.name);
    // Remembers only scripts started from the console. If a.txt is typed there and calls b.txt,
    // the next bare `exe` at the console offers a.txt.
    if (dbgCurrentStream == dbgStandardInput) copy_text(dbgLastScript, script, sizeof dbgLastScript);
    // The push comes before the open, so a refused push leaves no file to close and the current
    // stream unchanged.
    if (!pushDbgCommandStream(dbgCurrentStream)) {
        dbgPrintf("Cannot call '%s'. Press any key to continue...\n", script);
        decoder_wait_key();
        return;
    }
    FILE* f = plat_open_regular_file(shell_host_read_path(script).c_str(), "r");
    if (f == nullptr) {
        dbgPrintf("Cannot open '%s'\n", script);
        // Takes back the push above, so that the stack again matches the stream being read.
        dbgCurrentStream = popDbgCommandStream();
        return;
    }
    // The open file now belongs to the stream stack; input_ended closes it when its lines run out.
    dbgCurrentStream = f;
}

struct Named {
    const char* name;
    void (*run)(Interpreter& in, const DecoderCommandLine& cmd);
};

// Fits a command that needs no interpreter state to the signature of Named. The command is a
// template argument, so each one gets its own plain function whose address can stand in a
// constexpr table.
template <void (*Seam)(const DecoderCommandLine&)>
void seam(Interpreter&, const DecoderCommandLine& cmd) {
    Seam(cmd);
}

// Recognised by the first word alone, in this order (`reset` apart).
constexpr Named NAMED[] = {
    {"echo", cmd_echo},
    {"dos", cmd_dos},
    {"delayms", cmd_delayms},
    {"dsphc", cmd_dsphc},
    {"clockinfo", seam<decoder_cmd_clockinfo>},
    {"i2cbw", cmd_i2cbw},
    {"mixerfreq", seam<decoder_cmd_mixerfreq>},
    {"settuner", seam<decoder_cmd_settuner>},
};
constexpr Named NAMED_AFTER_RESET[] = {
    {"download", cmd_download},
    {"dl", cmd_download},
    {"dspit", seam<decoder_cmd_dspit>},
    {"ptt", cmd_ptt},
    {"checkdsphc", cmd_checkdsphc},
    {"exe", cmd_exe},
    {"tw", seam<decoder_cmd_tw>},
    {"dsphcQA", seam<decoder_cmd_dsphc_qa>},
};

// True means the line has been dealt with, even if the command reported an error; false sends it
// on to by_shape. Since only the first word is compared here, these commands read their own
// arguments in whatever form they like. The comma expression runs the void command and then yields
// true.
bool run_named(Interpreter& in, const DecoderCommandLine& cmd) {
    for (const Named& n : NAMED)
        if (same_word(cmd.word, n.name)) return n.run(in, cmd), true;
    // When cmd_reset declines, the search goes on; the second table has no `reset`, so such a line
    // ends in by_shape.
    if (same_word(cmd.word, "reset") && cmd_reset(in, cmd)) return true;
    for (const Named& n : NAMED_AFTER_RESET)
        if (same_word(cmd.word, n.name)) return n.run(in, cmd), true;
    return false;
}

// -- the help text ---------------------------------------------------------------

void more() {
    dbgPrintf("--- More ---\n");
    // Waits for a key, not a line of the current stream, so a script that asks for help loses none
    // of its lines.
    decoder_wait_key();
}

void cmd_help(Interpreter& in, const DecoderCommandLine&) {
    // ALWAYS pauses after the line in either mode, GRAPHICS only in graphics mode. As the table
    // stands, text mode stops once, after `dos`, and graphics mode five times. A line added to the
    // table lengthens the page it falls in.
    enum Stop { NONE, ALWAYS, GRAPHICS };
    static constexpr struct {
        const char* text;
        Stop stop;
    } LINES[] = {
        {"---------------Help:---------------\n\n", NONE},
        {"#                     = Comment (input arguments can't be commented out)\n", NONE},
        {"echo                  = Print comment (input arguments can't be commented out)\n", NONE},
        {"w offset data         = Fizz reg. Write DWORD\n", NONE},
        {"wb offset data        = Fizz reg. Write BYTE\n", NONE},
        {"hw offset data        = Host reg. Write\n", GRAPHICS},
        {"r offset              = Fizz reg. Read DWORD\n", NONE},
        {"rb offset             = Fizz reg. Read BYTE\n", NONE},
        {"hr offset             = Host reg. Read\n", NONE},
        {"sbt                   = Shuttle Bus Transfer\n", NONE},
        {"rsb                   = Reset Shuttle Bus\n", NONE},
        {"rsbt channel          = Reset Shuttle Bus Transfer\n", NONE},
        {"inject                = VIP FIFO Inject by DMA Channel0\n", GRAPHICS},
        {"capture               = VIP FIFO Capture by DMA Channel0\n", NONE},
        {"fm                    = Fill DSP memory from file\n", NONE},
        {"dm                    = Dump DSP memory to file or CON\n", NONE},
        {"loadRFI               = Load RFI file (audiodeco related)\n", NONE},
        {"loadRV                = Load RV file\n", NONE},
        {"exe [fileName]        = Execute debugger command script\n", NONE},
        {"dos <dos command>     = Execute dos command\n", ALWAYS},
        {"setfreq               = Calculate and program PLL desired M, N, P setting\n", NONE},
        {"setmnp                = Program PLL to desired M, N, P setting\n", NONE},
        {"delayms <decimal ms>  = Wait until <decimal ms> milliseconds pass\n", NONE},
        {"dsphc                 = DSP Host Command\n", NONE},
        {"dsphcqa               = DSP Host Command QA\n", NONE},
        {"coninput <text>       = (for dsphc) Input line from CON: (instead from script)\n", NONE},
        {"reset {all|AUD|DSP|VIN}    = Reset Fizz block\n", GRAPHICS},
        {"clockinfo             = Display Audio, DPS, Video PLL freq\n", NONE},
        {"i2cbw                 = I2C register burst write\n", NONE},
        {"mixerfreq             = Set Mixer frequency\n", NONE},
        {"settuner              = Set Tuner standard\n", NONE},
        {"{download | dl} [fileName] = DSP Firmware Download from file (.bin .hex)\n", NONE},
        {"dspit <test#>/?       = Run DSP Instructions Test\n", NONE},
        {"tw                    = write Tuner register\n", GRAPHICS},
        {"{help | h | ?}        = Help\n", NONE},
        {"q                     = Quit\n\n", NONE},
    };
    for (const auto& l : LINES) {
        dbgPrintf("%s", l.text);
        if (l.stop == ALWAYS || (l.stop == GRAPHICS && in.graphics)) more();
    }
}

// -- commands by the shape of the line ----------------------------------------------

void cmd_rsb(Interpreter&, const DecoderCommandLine& cmd) {
    decoder_echo(cmd);
    sb_reset_all();
}

void cmd_q(Interpreter& in, const DecoderCommandLine& cmd) {
    decoder_echo(cmd);
    // Ends the whole run, even when `q` stands in a script; it does not just return to the calling
    // stream.
    in.quit = true;
}

// The single words, from `h` to `setmnp`.
constexpr Named SINGLE[] = {
    {"h", cmd_help},
    {"help", cmd_help},
    {"?", cmd_help},
    {"sbt", seam<decoder_cmd_sbt>},
    {"rsb", cmd_rsb},
    {"inject", seam<decoder_cmd_inject>},
    {"capture", seam<decoder_cmd_capture>},
    {"fm", seam<decoder_cmd_fm>},
    {"dm", seam<decoder_cmd_dm>},
    {"loadRFI", seam<decoder_cmd_load_rfi>},
    {"loadRV", seam<decoder_cmd_load_rv>},
    {"test", seam<decoder_cmd_test>},
    {"q", cmd_q},
    {"setfreq", seam<decoder_cmd_setfreq>},
    {"setmnp", seam<decoder_cmd_setmnp>},
};

// The echo shows the numbers as given, but the narrower commands use only their low bits: "w 12345
// 1" writes register 0x2345, and "wb 10 1FF" writes the byte 0xFF. `hw` passes both numbers on in
// full.
void with_two_numbers(const char* word, u32 offset, u32 data) {
    if (same_word(word, "w") || same_word(word, "wb") || same_word(word, "hw")) {
        dbgPrintf("Command: %s 0x%X 0x%X\n", word, offset, data);
        if (same_word(word, "w"))
            decoder_write_reg(offset & 0xFFFF, data);
        else if (same_word(word, "wb"))
            vip_auto_write8(static_cast<u16>(offset), static_cast<u8>(data));
        else
            mmreg_regw32(offset, data);
        return;
    }
    dbgPrintf("Unknown command: %s 0x%X 0x%X\n", word, offset, data);
}

// Handles a line where exactly one hex number followed the word. `r` and `rb` keep only the low 16
// bits of the offset, while `hr` and `rsbt` use the whole value.
void with_one_number(const char* word, u32 value) {
    const bool r = same_word(word, "r"), rb = same_word(word, "rb"), hr = same_word(word, "hr"),
               rsbt = same_word(word, "rsbt");
    if (r || rb || hr || rsbt) {
        dbgPrintf("Command: %s 0x%X\n", word, value);
        if (r) {
            u32 v = 0;
            decoder_read_reg(value & 0xFFFF, &v);
            dbgPrintf("0x%08X\n", v);
        } else if (rb) {
            dbgPrintf("0x%02X\n", vip_auto_read8(static_cast<u16>(value)));
        } else if (hr) {
            dbgPrintf("0x%08X\n", mmreg_regr32(value));
        } else {
            sb_reset_channel(value);
        }
        return;
    }
    // A write whose data is absent or not hex lands here: "w 10 zz" scans as one number only, so
    // the message shows 0x10.
    if (same_word(word, "w") || same_word(word, "hw"))
        dbgPrintf("Parameter is missing (type 'h' for help): %s 0x%X\n", word, value);
    else
        dbgPrintf("Unknown command: %s 0x%X\n", word, value);
}

void single_word(Interpreter& in, const DecoderCommandLine& cmd) {
    for (const Named& n : SINGLE)
        if (same_word(cmd.word, n.name)) return n.run(in, cmd);
    // Words that need a number, kept apart only to give a clearer message. "r zz" arrives here as
    // well as a bare "r", because zz does not scan as hex.
    static constexpr const char* NEED_PARAMETER[] = {"w", "hw", "r", "rsbt", "reset", "hr"};
    bool needs = false;
    for (const char* w : NEED_PARAMETER) needs = needs || same_word(cmd.word, w);
    if (needs)
        dbgPrintf("***ERROR: Parameter is missing (type 'h' for help): %s\n", cmd.word);
    else
        dbgPrintf("***ERROR: Unknown command: %s\n", cmd.word);
    // Waits so that the operator can see the error before the next line is read, which matters
    // when a script supplies the lines.
    decoder_press_any_key();
}

void by_shape(Interpreter& in, const DecoderCommandLine& cmd) {
    char word[DBG_LINE_SIZE];
    // Both numbers are hex, with or without 0x, so "r 10" reads offset 0x10, which is 16.
    unsigned a = 0, b = 0;
    // The longest form is tried first, because "w 10 20" would also satisfy the one-number scan
    // and lose its data. The width 163 must stay below DBG_LINE_SIZE to leave room for the null.
    // Text after the second number is ignored.
    if (std::sscanf(in.line, "%163s %x %x", word, &a, &b) == 3) return with_two_numbers(word, a, b);
    if (std::sscanf(in.line, "%163s %x", word, &a) == 2) return with_one_number(word, a);
    // Reached when nothing hex follows the word, so "q now" still quits, while "q a" was taken
    // above as q with the number 0xA and is unknown.
    single_word(in, cmd);
}

// -- the loop -------------------------------------------------------------------------

void carry_out(Interpreter& in) {
    // The line end goes first because `echo` and the error messages print in.line and add their
    // own newline.
    cut_line_end(in.line);
    if (!decoder_first_word(in.line, in.word, sizeof in.word)) return;  // an empty line
    // Only the first character of the word counts, so "#note" is a comment too, and blanks may
    // stand before it.
    if (in.word[0] == '#') return;                                       // a comment
    // Holds pointers into the interpreter's buffers, good for this line only; a command must not
    // keep them. Answers to questions go into other buffers, so they leave these intact.
    const DecoderCommandLine cmd{in.line, in.word, arguments_of(in.line), in.graphics};
    if (run_named(in, cmd)) return;
    by_shape(in, cmd);
}

void discard_pending_keys() {
    while (plat_kbhit()) plat_getch();
}
}  // namespace

const char* decoderDebuggerBanner() { return BANNER; }

void decoderDebugger() {
    Interpreter in;
    in.graphics = dbg_graphics_mode();
    dbgPrintf("\n%s\n", BANNER);
    // Keys struck before the start would otherwise satisfy the first wait for a key.
    discard_pending_keys();
    while (!in.quit) {
        dbgPrintf("~");
        // Set only around the read and cleared straight after it, before any command can print,
        // whether or not a line came.
        dbgPromptPending = 1;
        in.word[0] = 0;
        const char* got = dbgFgets(in.line, sizeof in.line, dbgCurrentStream);
        dbgPromptPending = 0;
        if (got == nullptr) {
            input_ended(in);
            // Tests `quit` again: after a script ends the loop prompts for the next line of the
            // stream below, and after the console's input ends it stops.
            continue;
        }
        carry_out(in);
    }
}

// -- helpers the commands share ----------------------------------------------------

void decoder_echo(const DecoderCommandLine& cmd) { dbgPrintf("Command: %s\n", cmd.word); }

void decoder_not_available(const DecoderCommandLine& cmd) {
    decoder_echo(cmd);
    dbgPrintf("***ERROR: Command '%s' is not available in this version\n", cmd.word);
}

bool decoder_read_answer(char* buffer, int size) {
    // Reads the current stream, so inside a script the next script line is the answer. On false
    // the stream is not popped here; that is left to the main loop.
    if (dbgFgets(buffer, size, dbgCurrentStream) == nullptr) return false;
    cut_line_end(buffer);
    return true;
}

void decoder_no_input() { dbgPrintf("***ERROR: No input -- command aborted.\n"); }

// Skips leading blanks and ends the word at a blank, tab or line end: "  dl fw.bin" gives "dl".
// `size` counts the terminating null, so a size of 4 turns "download" into "dow" and still returns
// true. With no word found, `word` is emptied, which lets callers test the result alone.
bool decoder_first_word(const char* text, char* word, int size) {
    const char* p = skip_blanks(text);
    const char* end = p;
    while (*end && *end != ' ' && *end != '\t' && *end != '\n' && *end != '\r') ++end;
    if (end == p || size <= 0) {
        if (size > 0) word[0] = 0;
        return false;
    }
    const size_t n = std::min(static_cast<size_t>(end - p), static_cast<size_t>(size - 1));
    std::memcpy(word, p, n);
    word[n] = 0;
    return true;
}

void decoder_wait_key() { plat_getch(); }

void decoder_press_any_key() {
    dbgPrintf("Press any key...\n");
    decoder_wait_key();
}

// Clears only the script name that `exe` offers; the current stream and the stack below it are not
// touched.
void decoder_debugger_reset_state() { std::memset(dbgLastScript, 0, sizeof dbgLastScript); }
