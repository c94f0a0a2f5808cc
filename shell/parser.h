// The command-line parser: defaults, the logging pass, response files, the
// argument list, the option loop, test selections, the settings echo and the
// per-test result records.
#pragma once
#include "inc/qrl_types.h"
#include "shell/program_start.h"
#include "shell/shell.h"

// The argument list: every argument and response-file line, one after the
// other with its terminator, in one buffer, and a table of pointers into it.
// An entry is added only while it stays below both limits, so at most
// SHELL_ARG_BYTES - 1 bytes and SHELL_ARG_ENTRIES - 1 entries are used.  The
// list lives for the whole run; the test driver reads the selections from it
// and the program's option callback reads its option from it.
constexpr int SHELL_ARG_BYTES = 8192;
constexpr int SHELL_ARG_ENTRIES = 1024;
extern char* shell_arg_list[SHELL_ARG_ENTRIES];
extern i16 shell_arg_count;

// Response files per command line.
constexpr int SHELL_MAX_RESPONSE_FILES = 10;

// Flags of shell_parse_command_line.
constexpr i16 PARSE_KEEP = 0x0001;      // skip the defaults and the AGP probe
constexpr i16 PARSE_NO_TESTS = 0x0002;  // no test table: no work buffer, no selection check
constexpr i16 PARSE_ECHO_LOG = 0x0004;  // echo the settings at level 1 (log only)

// Results of shell_parse_command_line.
constexpr i16 PARSE_ERROR = 0;  // reported, shell closed: the program ends with 1
constexpr i16 PARSE_OK = 1;     // settings taken: the program goes on
constexpr i16 PARSE_HELP = 2;   // help shown, shell closed: the program ends with 0

// The command line of the program `p` (its flags, test table, help, names
// and option callback) into `c`; the selection it finds goes to `run`, and
// the help pages go back to run.text_mode.  Returns PARSE_ERROR, PARSE_OK or
// PARSE_HELP.
i16 shell_parse_command_line(SHELL_CL* c, const ProgramStart& p, int argc, char** argv, ProgramRun& run);

// A parse error: prints the message at level 2, stores the three-character
// code in error_id, closes the shell and waits for the operator's '1' key
// unless `nw`.  The parser then returns PARSE_ERROR.
void shell_parse_fail(SHELL_CL* c, const char* code, const char* fmt, ...)
    __attribute__((format(printf, 3, 4)));

// The work buffer as a DPMI memory block: the parser's default pair.
int dpmi_workbuf_alloc(u32 bytes, u32* linear, u32* handle);
int dpmi_workbuf_free(u32 handle);

// Services of other parts that the parser (and shell_close, which releases
// the parser's work buffer) calls.  Each is installed by its module:
//   workbuf_alloc/workbuf_free: the work buffer of the per-test result
//     records and its release by handle; the DPMI pair until the
//     buffer-memory service replaces it (null alloc: no buffer can be had
//     and the parse fails with 00W; null free: the buffer is not released);
//   agp_probe: the AGP probe of the defaults step, 1 when both the adapter
//     and the host bridge answer as AGP devices, with the host bridge's PCI
//     device id (null: no AGP pair);
//   emm_present: the expanded-memory check of `chkemm`, 1 when a manager is
//     loaded (null: none is loaded).
struct SHELL_PARSER_SERVICES {
    int (*workbuf_alloc)(u32 bytes, u32* linear, u32* handle);
    int (*workbuf_free)(u32 handle);
    int (*agp_probe)(u16* host_device_id);
    int (*emm_present)();
};
extern SHELL_PARSER_SERVICES shell_parser_services;

// The argument list and the services back to their load-time values.
void parser_reset_state();
