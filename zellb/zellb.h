// zellb, the capture loopback test: the option record, the test table, the
// option callback, the set-up hooks, the adapter switch, the mode filter and
// the time-out handler; its own detection (detect.cpp) and the decoder
// access over VIP or I2C (decoder_bus.h).
#pragma once
#include "shell/shell.h"
#include "zelaudio/exit/zelaudio_exit.h"

#define ZELLB_NAME "ZELLB"
#define ZELLB_VERSION "1.00"
#define ZELLB_LOG_NAME "ZELLB.LOG"
#define ZELLB_STATUS_NAME "ERRORID.TMP"
#define ZELLB_RDF_NAME "ZELLB.RDF"
#define ZELLB_GEN_NAME "ZELLB.GEN"
#define ZELLB_CHK_NAME "ZELLB.CHK"

struct ZellbOptions {
    i16 overlay;           // show every captured field in the overlay
    i16 overlayerror;      // show it only after a failing sub-test
    i16 tv_standard;       // 0 NTSC, 1 PAL, 99 from the video BIOS
    i16 capture_open;      // the capture board found and opened
    u8 bndn_forced;
    u8 bn;
    u8 dn;
    u16 capture_device;    // device id forced on the capture board's record
    u32 reference_clock;   // Hz
    u32 capture_memsize;   // memory size forced on the capture board
    u32 dsp_pll;           // DSP_PLL_CNTL for the decoder's defaults, 0 default
};
constexpr i16 ZELLB_STANDARD_FROM_BIOS = 99;

int zellb_main(int argc, char** argv);
// The option record and the TV standard kept by the program's steps, cleared.
void zellb_main_reset_state();

void zellb_option_defaults(SHELL_CL* c);
void zellb_parse_option(SHELL_CL* c, i16 index, i16 count, i16* handled);
// The same for one option text (with its leading '-' or '/').
void zellb_parse_option_text(SHELL_CL* c, const char* option, i16* handled);

constexpr int ZELLB_TEST_COUNT = 6;
extern TEST_ENTRY zellb_tests[ZELLB_TEST_COUNT];
extern QRL_UDWORD* zellb_reference_arrays[ZELLB_TEST_COUNT];
extern const char* const zellb_help[];
// The table as at load time, the capture board closed and the records
// cleared, and the frame's state too.
void zellb_reset_state();
// The decoder services, the register objects and the firmware download's
// injection reach the decoder over the bus the probe finds.
void zellb_route_decoder_access();

void zellb_test_filter(SHELL_CL* c, TEST_ENTRY* tests, void* modes, i16 index, i32* keys, i32 key, i16 row,
                       i16 slot, u32 mem_size, u32 frame_bytes, u32 buffer_bytes, u32 free_bytes, QRL_CFG* cfg,
                       i16* skip);
i16 orv_test_setup(TEST* t, i16 phase);
i16 k2_test_setup(TEST* t, i16 phase);

// The capture board's record current (the library's own remembered), and
// the library's own current again.
void select_capture_adapter();
void select_test_adapter();
QRL_CFG* zellb_capture_cfg();

// One failing sub-test: the mode's error and, with `logext`, the line
// "Test #%3d: %s" in the log.
void zellb_report_error(i16* error_flag, i16* status, i16 saved_status, TEST* t, const char* message);

void set_k1_vip_device(u8 device);
u8 get_k1_vip_device();

[[noreturn]] void zellb_fifo_timeout_handler(i16 wait, u32 gui_stat, u32 pm4_stat);

// The video BIOS's TV standard (source 1: A016h, 0: A014h) as 0, 1 or 2,
// and its TV connections (bit 0 one kind, bit 1 the other).
u8 query_tv_standard_code(i16 source);
u8 query_tv_connection();

// The program's detection of the adapter under test and of the capture
// board (instance 1: the first capture board behind a VGA adapter).
i16 zellb_detect(i16 instance);
i16 detect_capture_board(i16 instance);
