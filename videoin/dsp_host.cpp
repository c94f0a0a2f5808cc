// DSP host commands: the mailbox, the firmware check, the table's check and
// listings, the packing and running a command.
#include "videoin/dsp_host.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "debugger/console.h"
#include "display/dualcrtc.h"
#include "platform/platform.h"
#include "qrl/debug.h"
#include "decoder_regs/register_database.h"

namespace {
// Exchanges commands with the DSP through a mailbox: the command word goes into FB_SCRATCH0, its
// argument into FB_SCRATCH1, an interrupt announces them, and the answer comes back in
// FB_SCRATCH0, flagged in INT_CNTL. There is one mailbox, so commands run one at a time, and an
// old answer flag must be cleared before a new command. dsphc_send does the exchange, and
// dsphc_send_checked and dsphc_run build on it; dsphc_ping has a shorter one of its own. dsphc_run
// takes a command from a request or from the operator and packs it by its table row.
constexpr u32 INT_ENABLES = 0xFFFF;           // INT_CNTL: the interrupt enables, kept
constexpr u32 FB_INT0 = 0x02000000;           // INT_CNTL: the DSP's answer; written 1 to clear
constexpr u32 DSP_FB_INT0_EN = 0x200;             // INT_CNTL
constexpr u32 HOST_COMMAND_INTERRUPT = 0x80;  // FB_INT: INT_7
constexpr u32 PING_COMMAND = 9;
constexpr u32 PERIOD_MS = 5000;
constexpr u32 PING_MS = 1000;
constexpr int ESC = 0x1B;
constexpr u32 ROWS_PER_PAGE = 24;
constexpr u32 CHECK_LINES_IN_ROW = 18, CHECK_LINES_AFTER_ROW = 22;
constexpr int ANSWER_SIZE = 128;
constexpr const char* DASHES = "----------------------------\n";

// The waiting line differs in the loopback program.
struct HostCommandTexts {
    const char* waiting;
};
constexpr HostCommandTexts STANDARD = {"Waiting for DSP host command ID=%u...\n"};
constexpr HostCommandTexts LOOPBACK = {"Waiting for DSP to execute host command ID=%u...\n"};
// Chosen at each call, so a change of dualcrtc_variant takes effect with the next command.
const HostCommandTexts& texts() { return dualcrtc_variant == DUALCRTC_VARIANT_LOOPBACK ? LOOPBACK : STANDARD; }

struct StatusName {
    u8 status;
    const char* name;
};
constexpr StatusName STATUS_NAMES[] = {
    {DSP_OK, "DSP_OK"},
    {DSP_INVALID_PARAMETER, "DSP_INVALID_PARAMETER"},
    {DSP_MISSING_PARAMETER, "DSP_MISSING_PARAMETER"},
    {DSP_UNKNOWN_COMMAND, "DSP_UNKNOWN_COMMAND"},
    {DSP_UNSUCCESS, "DSP_UNSUCCESS"},
    {DSP_BUSY, "DSP_BUSY"},
    {DSP_RESET_REQUIRED, "DSP_RESET_REQUIRED"},
    {DSP_UNKNOWN_RESULT, "DSP_UNKNOWN_RESULT"},
    {DSP_CRC_ERROR, "DSP_CRC_ERROR"},
    {DSP_AUDIO_GAIN_ADJ_FAIL, "DSP_AUDIO_GAIN_ADJ_FAIL"},
    {DSP_AUDIO_GAIN_CHK_ERROR, "DSP_AUDIO_GAIN_CHK_ERROR"},
    {DSP_WARNING, "DSP_WARNING"},
};

int wait_key() { return plat_getch(); }
void more() {
    dbgPrintf("--- More ---\n");
    wait_key();
}
void press_any_key() {
    dbgPrintf("Press any key...\n");
    wait_key();
}
const char* yes_no(u8 v) { return v ? "yes" : "no"; }

// The mailbox registers, as objects of the register database.
u32 int_cntl() { return RegisterDatabase.INT_CNTL.read(); }
// Clears a pending answer and keeps the enables.
void clear_answer(u32 int_cntl_value) { RegisterDatabase.INT_CNTL.write((int_cntl_value & INT_ENABLES) | FB_INT0); }
// Both mailbox words must be written before this, as it tells the DSP to look at them.
void raise_command_interrupt() { RegisterDatabase.FB_INT.write(HOST_COMMAND_INTERRUPT); }

// Polls INT_CNTL for the answer for at most `ms`; the INT_CNTL value read,
// or 0 with *answered false.
u32 wait_answer(u32 ms, bool* answered) {
    const u32 start = plat_clock_ms();
    for (;;) {
        // The register is read before the clock is looked at, so even a wait of 0 ms tests for the
        // answer once.
        const u32 v = int_cntl();
        if (v & FB_INT0) {
            *answered = true;
            // The whole value goes back so that the caller can hand it to clear_answer, which
            // takes the enables to keep from it.
            return v;
        }
        if (plat_clock_ms() - start > ms) {
            *answered = false;
            return 0;
        }
    }
}

void print_row_line(const DSPHC_ROW& r, u32 index) {
    dbgPrintf("%s %s ID=%u nArg=%u RetInfo=%s (%u)\n", r.name, r.form == DSPHC_LONG ? "LONG" : "DWORD", r.id,
              r.arg_count, yes_no(r.ret_info), index);
}
void print_arg_line(const DSPHC_ARG& a) { dbgPrintf("  --- %s [%u:%u]\n", a.name, a.msb, a.lsb); }

// One line from the command stream, or null at its end.
const char* ask(const char* prompt, char (&answer)[ANSWER_SIZE]) {
    // Printed as data and not as the format, so a percent sign in an argument's name does no harm.
    dbgPrintf("%s", prompt);
    return dbgConInput(answer, ANSWER_SIZE);
}
bool blank(const char* s) {
    while (*s && std::isspace(static_cast<unsigned char>(*s))) ++s;
    return *s == 0;
}
bool is_question(const char* s) {
    while (std::isspace(static_cast<unsigned char>(*s))) ++s;
    return *s == '?';
}
// An unsigned number with C prefixes (0x hexadecimal, 0 octal, else
// decimal); false when the text holds none.
bool number(const char* s, int base, u32* value) {
    // strtoul leaves end at the start when it finds no digits. Text after the digits is ignored,
    // so "12abc" gives 12; with base 0, "0x1F" gives 31 and "010" gives 8.
    char* end = nullptr;
    const unsigned long v = std::strtoul(s, &end, base);
    if (end == s) return false;
    *value = static_cast<u32>(v);
    return true;
}

// The operator's command: its row index, or -1 when the input ended.
int ask_command() {
    char answer[ANSWER_SIZE];
    for (;;) {
        if (ask("Command ID <generic>/(?/decimal ID#): ", answer) == nullptr) return DSPHC_INVALID_INDEX;
        // An empty line picks row 0, the generic command offered as the default in the prompt.
        if (blank(answer)) return 0;
        if (is_question(answer)) {
            dsphc_list_commands();
            continue;
        }
        u32 id = 0;
        // IDs are read as decimal only, so "010" means 10 here, though it would mean 8 as an
        // argument value.
        const int row = number(answer, 10, &id) ? dsphc_find(id) : DSPHC_INVALID_INDEX;
        if (row != DSPHC_INVALID_INDEX) return row;
        dbgPrintf("Unknown Host Command ID\n");
    }
}

// The operator's argument values; false when the input ended.
bool ask_arguments(int row, u32* values) {
    const DSPHC_ROW& r = dsphc_table[row];
    char prompt[ANSWER_SIZE * 2], answer[ANSWER_SIZE];
    for (u32 a = 0; a < r.arg_count; ++a) {
        const DSPHC_ARG& g = r.args[a];
        std::snprintf(prompt, sizeof prompt, "<%s> [%u:%u] (?/<0x hex, 0 octal, else decimal>):", g.name, g.msb, g.lsb);
        for (;;) {
            if (ask(prompt, answer) == nullptr) return false;
            if (is_question(answer)) {
                dsphc_list_values(row, static_cast<int>(a));
                continue;
            }
            // An empty line or text without a number asks for the same argument again; there is no
            // default value.
            if (number(answer, 0, &values[a])) break;
        }
        dbgPrintf("Dec=%u Hex=0x%X\n", values[a], values[a]);
    }
    return true;
}

void report_answer(bool answered, u32 answer) {
    if (!answered) {
        dbgPrintf("ERROR: Host Command failed!\n");
        press_any_key();
        return;
    }
    const u8 status = static_cast<u8>(answer);
    // The information is shifted down here: an answer of 0x301 shows status 1 and info 3.
    dbgPrintf("Return: 0x%08X\n(status:%u=%s, info:%u)\n", answer, status, dsphc_status_name(status), answer >> 8);
    if (status != DSP_OK) {
        dbgPrintf("ERROR: Host Command has no DSP_OK!\n");
        press_any_key();
    }
}

void enable_dsp_answer_interrupt() { RegisterDatabase.INT_CNTL.write(int_cntl() | DSP_FB_INT0_EN); }
}  // namespace

int dsphc_send(u32 command, u32 argument, u32* answer) {
    // An answer flag left from an earlier command would otherwise end the wait at once, and the
    // command word itself would be read as the answer.
    clear_answer(int_cntl());
    RegisterDatabase.FB_SCRATCH0.write(command);
    RegisterDatabase.FB_SCRATCH1.write(argument);
    raise_command_interrupt();
    dbgPrintf(texts().waiting, command & 0xFF);
    u32 v = 0;
    for (;;) {
        bool answered = false;
        // Waits in rounds of 5 seconds. Any key but ESC starts another round without sending the
        // command again.
        v = wait_answer(PERIOD_MS, &answered);
        if (answered) break;
        dbgPrintf("After %g s DSP has not finished. Press ESC to quit, any key for next %g s...\n", PERIOD_MS / 1000.0,
                  PERIOD_MS / 1000.0);
        // Giving up leaves *answer unwritten, so callers set their variable beforehand.
        if (wait_key() == ESC) return 0;
    }
    // The answer replaces the command word in the same register, and it is fetched before the flag
    // is cleared.
    if (answer != nullptr) *answer = RegisterDatabase.FB_SCRATCH0.read();
    clear_answer(v);
    return 1;
}

// Returns 0 for success, the reverse of dsphc_send, which returns 1 when an answer came.
u32 dsphc_send_checked(u32 command, u32 argument, u32* answer) {
    u32 a = 0;
    if (!dsphc_send(command, argument, &a)) return DSPHC_NO_ANSWER;
    // Stored before the status is judged, so the caller gets the answer even with DSPHC_NOT_OK.
    if (answer != nullptr) *answer = a;
    const u8 status = static_cast<u8>(a);
    dbgPrintf("Host Command ret: 0x%X (status:%u=%s, info:%u)\n", a, status, dsphc_status_name(status), a >> 8);
    if (status == DSP_OK) return 0;
    dbgPrintf("***ERROR***: Host Command has not returned DSP_OK status!\n");
    return DSPHC_NOT_OK;
}

// Tells only whether the DSP reacts within a second: the answer's content is not read, and the
// operator is not asked to go on waiting.
int dsphc_ping() {
    clear_answer(int_cntl());
    RegisterDatabase.FB_SCRATCH0.write(PING_COMMAND);
    raise_command_interrupt();
    bool answered = false;
    const u32 v = wait_answer(PING_MS, &answered);
    if (!answered) return 0;
    clear_answer(v);
    return 1;
}

// The search includes row 0, and with duplicate IDs the first row wins. A null name ends the
// table.
int dsphc_find(u32 id) {
    for (int i = 0; dsphc_table[i].name != nullptr; ++i)
        if (dsphc_table[i].id == id) return i;
    return DSPHC_INVALID_INDEX;
}

const char* dsphc_status_name(u8 status) {
    for (const StatusName& s : STATUS_NAMES)
        if (s.status == status) return s.name;
    return "Unknown Status Code";
}

int dsphc_check_table() { return dsphc_check_rows(dsphc_table); }

// The rows after the generic one: at most four arguments, each field with
// its msb not below its lsb and inside bits 8..31 (DWORD) or 8..63 (LONG).
int dsphc_check_rows(const DSPHC_ROW* rows) {
    bool ok = true;
    // Lines counts the error lines since the last pause, so that long reports stop before they
    // scroll away.
    u32 commands = 0, lines = 0;
    for (u32 i = 1; rows[i].name != nullptr; ++i, ++commands) {
        const DSPHC_ROW& r = rows[i];
        if (r.arg_count > DSPHC_MAX_ARGS) {
            dbgPrintf("INTERNAL ERROR: Too many arguments: ");
            print_row_line(r, i);
            lines += 1;
            ok = false;
        }
        // A DWORD command has its fields in the first word alone, while a LONG one also has the
        // second word, bits 32..63.
        const u32 top = r.form == DSPHC_LONG ? 63 : 31;
        // Limited to DSPHC_MAX_ARGS so that a row already reported for too many arguments is not
        // read past its array.
        for (u32 a = 0; a < std::min(r.arg_count, DSPHC_MAX_ARGS); ++a) {
            const DSPHC_ARG& g = r.args[a];
            if (g.msb < g.lsb) {
                dbgPrintf("INTERNAL ERROR: Wrong field position [MSB<LSB]: ");
                print_row_line(r, i);
                print_arg_line(g);
                lines += 2;
                ok = false;
            }
            // Bits 7..0 of the first word hold the command ID, so a field reaching below bit 8
            // would change which command is sent.
            if (g.msb < 8 || g.lsb < 8 || g.msb > top || g.lsb > top) {
                dbgPrintf("INTERNAL ERROR: Field position overflow: ");
                print_row_line(r, i);
                print_arg_line(g);
                lines += 2;
                ok = false;
            }
            // One argument adds at most four lines, two for each kind of error: from 18 lines it
            // can reach 22, and then the pause comes.
            if (lines > CHECK_LINES_IN_ROW) {
                more();
                lines = 0;
            }
        }
        if (lines > CHECK_LINES_AFTER_ROW) {
            more();
            lines = 0;
        }
    }
    dbgPrintf("# Of Host Commands: %u\n", commands);
    return ok ? 1 : 0;
}

void dsphc_list_commands() {
    dbgPrintf("%s", DASHES);
    for (u32 i = 0; dsphc_table[i].name != nullptr; ++i) {
        const DSPHC_ROW& r = dsphc_table[i];
        dbgPrintf("ID=%u\t%s\t%s nArg=%u RetInfo=%s\n", r.id, r.name, r.form == DSPHC_LONG ? "LONG " : "DWORD",
                  r.arg_count, yes_no(r.ret_info));
        // Pauses after rows 24, 48 and so on; the index starts at 0, hence the added 1.
        if ((i + 1) % ROWS_PER_PAGE == 0) more();
    }
    dbgPrintf("%s", DASHES);
}

void dsphc_list_values(int row, int arg) {
    dbgPrintf("Value---Description---------\n");
    const DSPHC_VALUE* v = dsphc_table[row].args[arg].values;
    // An argument without a value list has a null pointer and shows just the heading and the
    // closing dashes.
    for (u32 n = 0; v != nullptr && v[n].text != nullptr; ++n) {
        dbgPrintf("%u\t%s\n", v[n].value, v[n].text);
        if ((n + 1) % ROWS_PER_PAGE == 0) more();
    }
    dbgPrintf("%s", DASHES);
}

// Values are not masked to their fields.  No field straddles bit 32.
void dsphc_pack(const DSPHC_ROW& row, const u32* values, u32* low, u32* high) {
    *low = row.id;
    *high = 0;
    // Fields are ORed onto the ID: ID 5 with the value 3 at bits 15..8 gives low 0x305, and the
    // value 2 at bits 47..40 is shifted by 40 - 32 = 8 and gives high 0x200.
    for (u32 a = 0; a < std::min(row.arg_count, DSPHC_MAX_ARGS); ++a) {
        const DSPHC_ARG& g = row.args[a];
        QRL_assert(g.lsb >= 32 || g.msb < 32, "lsb >= 32 || msb < 32", "dsp_host", __LINE__);
        QRL_assert(g.lsb < 64, "lsb < 64", "dsp_host", __LINE__);
        if (g.lsb >= 32)
            *high |= values[a] << (g.lsb - 32);
        else
            *low |= values[a] << g.lsb;
    }
}

// With a request it runs unattended and returns 1 only for a DSP_OK answer. With null it asks the
// operator, reports on the console and returns 1 however the command went.
int dsphc_run(DSPHC_REQUEST* request) {
    // A bad table is reported and waits for a key, but the command still goes ahead.
    if (!dsphc_check_table()) {
        dbgPrintf("Check HC Table Failed!\n");
        wait_key();
    }
    const int row = request != nullptr ? dsphc_find(request->id) : ask_command();
    if (row == DSPHC_INVALID_INDEX) {
        if (request == nullptr) return 1;  // the operator's input ended
        dbgPrintf("Unknown Host Command ID\n");
        return 0;
    }
    u32 values[DSPHC_MAX_ARGS] = {};
    if (request != nullptr)
        std::copy_n(request->args, DSPHC_MAX_ARGS, values);
    else if (!ask_arguments(row, values))
        return 1;
    u32 low = 0, high = 0;
    dsphc_pack(dsphc_table[row], values, &low, &high);
    // Has to come before dsphc_send, which keeps the enables it finds but does not set this one.
    enable_dsp_answer_interrupt();

    u32 answer = 0;
    if (request != nullptr) {
        const int answered = dsphc_send(low, high, &answer);
        // The answer overwrites the first argument, with 0 when the wait was given up, so a
        // request used again needs args[0] filled in anew.
        request->args[0] = answer;
        return answered && static_cast<u8>(answer) == DSP_OK ? 1 : 0;
    }
    dbgPrintf("FB_SCRATCH0 = 0x%X\n", low);
    dbgPrintf("FB_SCRATCH1 = 0x%X\n", high);
    const bool answered = dsphc_send(low, high, &answer) != 0;
    report_answer(answered, answer);
    return 1;
}
