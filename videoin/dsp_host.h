// DSP host commands: the mailbox protocol of the second-generation decoder
// (one command out, its answer back), the firmware check, the table of all
// host commands with their argument fields and value lists, the packing of
// argument values into command words, and running one command for a
// program or for the operator.
#pragma once
#include "inc/qrl_types.h"

// Status codes in bits 7..0 of an answer; bits 31..8 carry its information.
constexpr u8 DSP_OK = 0x21;
constexpr u8 DSP_INVALID_PARAMETER = 0x22;
constexpr u8 DSP_MISSING_PARAMETER = 0x23;
constexpr u8 DSP_UNKNOWN_COMMAND = 0x24;
constexpr u8 DSP_UNSUCCESS = 0x25;
constexpr u8 DSP_BUSY = 0x26;
constexpr u8 DSP_RESET_REQUIRED = 0x27;
constexpr u8 DSP_UNKNOWN_RESULT = 0x28;
constexpr u8 DSP_CRC_ERROR = 0x29;
constexpr u8 DSP_AUDIO_GAIN_ADJ_FAIL = 0x2A;
constexpr u8 DSP_AUDIO_GAIN_CHK_ERROR = 0x2B;
constexpr u8 DSP_WARNING = 0x2C;

constexpr int DSPHC_INVALID_INDEX = -1;
constexpr unsigned DSPHC_MAX_ARGS = 4;

// A DWORD command carries its arguments in the command word; a LONG one has
// 64 bits, the high 32 in FB_SCRATCH1.
enum DSPHC_FORM : u8 { DSPHC_DWORD = 0, DSPHC_LONG = 1 };

// One value an argument may take, in a list ended by a null text.
struct DSPHC_VALUE {
    u32 value;
    const char* text;
};
struct DSPHC_ARG {
    const char* name;
    u32 msb, lsb;  // the field's bits in the 64-bit command
    const DSPHC_VALUE* values;  // or null
};
struct DSPHC_ROW {
    const char* name;  // null ends the table
    u8 form;
    u32 id;
    u32 arg_count;
    u8 ret_info;  // the answer carries information
    DSPHC_ARG args[DSPHC_MAX_ARGS];
};
// The 55 rows, the operator's generic row first, and the end row.
extern const DSPHC_ROW dsphc_table[];

// A program's command: the id and one value per argument in the row's
// order; the answer comes back in args[0].
struct DSPHC_REQUEST {
    u32 id;
    u32 args[DSPHC_MAX_ARGS];
};

// 1 when the DSP answered, 0 when the operator gave up waiting.
int dsphc_send(u32 command, u32 argument, u32* answer);
// dsphc_send_checked's results besides 0.
constexpr u32 DSPHC_NO_ANSWER = 0x600;
constexpr u32 DSPHC_NOT_OK = 0x700;
// Sends one host command and prints its answer: 0 for DSP_OK, else
// DSPHC_NO_ANSWER or DSPHC_NOT_OK.  `answer` may be null.
u32 dsphc_send_checked(u32 command, u32 argument, u32* answer);
// 1 when the firmware answers within 1000 ms.
int dsphc_ping();
int dsphc_find(u32 id);
const char* dsphc_status_name(u8 status);
// 1 when the rows (after the generic one) are consistent; prints the
// number of commands.
int dsphc_check_table();
int dsphc_check_rows(const DSPHC_ROW* rows);
void dsphc_list_commands();
void dsphc_list_values(int row, int arg);
// The two words of a command: the id, each value shifted to its field.
void dsphc_pack(const DSPHC_ROW& row, const u32* values, u32* low, u32* high);
// A program's request, or the operator's (null) asked for on the console.
int dsphc_run(DSPHC_REQUEST* request);
