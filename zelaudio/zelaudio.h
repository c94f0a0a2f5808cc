// zelaudio, the audio-path test of the video decoder, its codec and DSP: the
// option record, test table, option callback, mode filter, time-out handler,
// key reader; the exit routine it shares with zellb is its own library.
#pragma once
#include <cstdio>

#include "videoin/dsp_download.h"
#include "shell/shell.h"
#include "zelaudio/exit/zelaudio_exit.h"

#define ZELAUDIO_NAME "ZELAUDIO"
#define ZELAUDIO_VERSION "1.05"
#define ZELAUDIO_LOG_NAME "ZELAUDIO.LOG"
#define ZELAUDIO_STATUS_NAME "ERRORID.TMP"
#define ZELAUDIO_RDF_NAME "ZELAUDIO.RDF"
#define ZELAUDIO_GEN_NAME "ZELAUDIO.GEN"
#define ZELAUDIO_CHK_NAME "ZELAUDIO.CHK"
#define ZELAUDIO_DIAG_FILE "_~K2DIAG"
#define ZELAUDIO_DSP_FIRMWARE DSP_FIRMWARE_FILE

struct ZelaudioOptions {
    u16 chip_id;
    i16 file_format;          // 1 binary, 0 text of hexadecimal words
    i16 nodsphc;              // 1: never talk to the DSP through host commands
    i16 swap;                 // 1: captured samples little-endian
    i16 square;               // 1: square wave instead of a sine
    i16 internal_generation;  // 1: generate the signal, 0: inject "inject.aud"
    i16 needcapfile;
    u32 dsp_pll;              // DSP_PLL_CNTL word, 0 for the decoder's default
    double rfreq;
    double lfreq;
    i32 samptr1;
    i32 samptr2;
    char capfile[16];
    i32 amp;
    i16 cmdretry;
};

// The program: start-up, the run and the exit routine; returns only for a
// command-line error (1) or the help page (0).
int zelaudio_main(int argc, char** argv);
// The option record and the display kept by the program's steps, cleared.
void zelaudio_main_reset_state();

void zelaudio_option_defaults(SHELL_CL* c);
// The parser's option callback: the option at `index` of its argument list.
void zelaudio_parse_option(SHELL_CL* c, i16 index, i16 count, i16* handled);
// The same for one option text (with its leading '-' or '/').
void zelaudio_parse_option_text(SHELL_CL* c, const char* option, i16* handled);

// DSP clock table: whole MHz from 200 to 350, ended by a row of frequency 0.
struct DspPllRow {
    u32 mhz;
    u32 pll;
};
constexpr int DSPF_PLL_ROWS = 151;
extern const DspPllRow* const dspf_pll_table;  // DSPF_PLL_ROWS rows, then the end row
// The PLL word of a DSP clock in MHz: the table's row on an exact hit, else
// computed from the 27 MHz reference.
u32 zelaudio_dsp_pll(double mhz);

// The test table, its reference arrays and help table.
constexpr int ZELAUDIO_TEST_COUNT = 13;
extern TEST_ENTRY zelaudio_tests[ZELAUDIO_TEST_COUNT];
extern QRL_UDWORD* zelaudio_reference_arrays[ZELAUDIO_TEST_COUNT];
extern const char* const zelaudio_help[];
// The table as at load time, and the frame's.
void zelaudio_reset_state();

// Mode filter: never skips a mode.
void zelaudio_test_hook(SHELL_CL* c, TEST_ENTRY* tests, void* modes, i16 index, i32* keys, i32 key, i16 row,
                        i16 slot, u32 mem_size, u32 frame_bytes, u32 buffer_bytes, u32 free_bytes, QRL_CFG* cfg,
                        i16* skip);

// Reports a FIFO time-out with the running test, prints the summary and ends
// with exit code 1.
[[noreturn]] void zelaudio_fifo_timeout_handler(i16 wait, u32 gui_stat, u32 pm4_stat);
// With `t`, `timeout:` or `tdbw`: the timed waits armed with the handler
// installed.
void zelaudio_arm_timeout(SHELL_CL* c);

// Finds and starts the decoder: a first-generation chip forces nodsphc; a
// second-generation one is powered up with the default registers and, unless
// nodsphc, needs the DSP firmware file.  Failures end through the exit routine.
void zelaudio_start_decoder(SHELL_CL* c, ZelaudioOptions* o);
bool zelaudio_second_generation(const ZelaudioOptions* o);
// CLOCK_SEL_CNTL = 0, MASTER_CNTL = 0xFC on the decoder.
void zelaudio_stop_decoder_clocks();
// "ZELAUDIO Test Program", with the revision and VIP device of a
// second-generation decoder behind it.
void zelaudio_format_title(const ZelaudioOptions* o, char* title, size_t size);

// Waits for a key; an extended key (0 prefix) gives 256 plus its scan code.
i32 read_key_code();

// Services of later work that the frame already calls.
struct DBW_EXT_ARGS;
void dbwExtCommand(DBW_EXT_ARGS* args);
