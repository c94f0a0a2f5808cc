// zelaudio's test table, reference arrays and help table.  Every test runs
// once per pass in mode 234 (720 x 480, 24 bpp).
#include "zelaudio/audio_analysis.h"
#include "zelaudio/audio_path.h"
#include "zelaudio/capture_windows.h"
#include "zelaudio/debugger_extension.h"
#include "zelaudio/i2s_stream.h"
#include "zelaudio/register_tests.h"
#include "zelaudio/spdif.h"
#include "zelaudio/spectrum_canvas.h"
#include "zelaudio/tv_harness.h"
#include "shell/hooks.h"
#include "zelaudio/zelaudio.h"

namespace {
// Ties each test's number to its function, names, mode list and reference slots. The constant rows
// are the master copy; zelaudio_tests is the writable copy handed out, and zelaudio_reset_state
// restores it along with the state of the other modules. One index means the same test in the
// rows, the writable table and the reference arrays, so their order has to agree. All rows share
// this one mode list, which holds mode 234 and a closing -1.
i32 keys_234[] = {234, -1};

// One row of slots per test, zero from program start as static storage.
QRL_UDWORD ref_rows[ZELAUDIO_TEST_COUNT][SHELL_NSLOTS];

// The rows as built; zelaudio_reset_state puts them back.
const TEST_ENTRY kRows[ZELAUDIO_TEST_COUNT] = {
    {"VIP registers read                    ", test_vip_registers_read, test_always_available, keys_234, "0QW001",
     "VIP registers read                 ", 0, 0, nullptr, nullptr},
    {"Kinetra 200 DSP Host Command checking ", test_bk2_dsp_host_command, test_always_available, keys_234, "0QW002",
     "BK2 DSP Host Command               ", 0, 0, nullptr, nullptr},
    {"UDA1380 Kinetra2->I2S                 ", test_uda1380_kinetra2_i2s, test_always_available, keys_234, "0QW003",
     "UDA1380 Kinetra2->I2S              ", 0, 0, nullptr, nullptr},
    {"UDA1380 Kinetra2->I2S->VIP            ", test_uda1380_kinetra2_i2s_vip, test_always_available, keys_234, "0QW004",
     "UDA1380 Kinetra2->I2S->VIP         ", 0, 0, nullptr, nullptr},
    {"UDA1380 VIP->I2S->Vout->Vin->I2S->VIP ", test_uda1380_loopback, test_always_available, keys_234, "0QW005",
     "UDA1380 Loopback Test              ", 0, 0, nullptr, nullptr},
    {"UDA1380 Registers Read/Write          ", test_uda1380_registers_rw, test_always_available, keys_234, "0QW006",
     "UDA1380 Registers RW Test          ", 0, 0, nullptr, nullptr},
    {"Kinetra 2 SPDIF Test (use board 905)  ", test_kinetra2_spdif, test_always_available, keys_234, "0QW007",
     "Kinetra 2 SPDIF Test 905           ", 0, 0, nullptr, nullptr},
    {"Audio Capture Analysis (from file)    ", audiocap, test_always_available, keys_234, "0QW008",
     "audiocap", 0, 0, nullptr, nullptr},
    {"UDA1380 Vin Analog PassThru           ", test_uda1380_analog_passthru, test_always_available, keys_234, "0QWxxx",
     "UDA1380 Analog PassThru            ", 0, 0, nullptr, nullptr},
    {"UDA1380 Vin->I2S                      ", test_uda1380_analog_i2s, test_always_available, keys_234, "0QWxxx",
     "UDA1380 Analog->I2S                ", 0, 0, nullptr, nullptr},
    {"UDA1380 Vin->I2S + Kinetra2->I2S      ", test_uda1380_analog_kinetra2_i2s, test_always_available, keys_234, "0QWxxx",
     "UDA1380 Analog->I2S + Kinetra2-I2S ", 0, 0, nullptr, nullptr},
    {"Test I2S Out                          ", test_vip_i2s_uda1380, test_always_available, keys_234, "0QWxxx",
     "VIP to I2S to UDA1380              ", 0, 0, nullptr, nullptr},
    {"Play I swear from I2S                 ", test_vip_i2s_uda1380_iswear, test_always_available, keys_234, "0QWxxx",
     "VIP to I2S to UDA1380 I swear      ", 0, 0, nullptr, nullptr},
};
}  // namespace

// Indices run one behind the test numbers: the SPDIF test, number 7, is entry 6. A new test needs
// a row in kRows, an entry here, a pointer in zelaudio_reference_arrays and a higher
// ZELAUDIO_TEST_COUNT. An entry left out here would compile and leave an empty element at the end,
// while one too many is a compile error.
TEST_ENTRY zelaudio_tests[ZELAUDIO_TEST_COUNT] = {
    kRows[0],
    kRows[1],
    kRows[2],
    kRows[3],
    kRows[4],
    kRows[5],
    kRows[6],
    kRows[7],
    kRows[8],
    kRows[9],
    kRows[10],
    kRows[11],
    kRows[12],
};

// These point into ref_rows, so values written through them land there. zelaudio_reset_state
// zeroes the slots and leaves the pointers alone.
QRL_UDWORD* zelaudio_reference_arrays[ZELAUDIO_TEST_COUNT] = {
    ref_rows[0],
    ref_rows[1],
    ref_rows[2],
    ref_rows[3],
    ref_rows[4],
    ref_rows[5],
    ref_rows[6],
    ref_rows[7],
    ref_rows[8],
    ref_rows[9],
    ref_rows[10],
    ref_rows[11],
    ref_rows[12],
};

// Text only: nothing here reads the options, so a changed name or default must also be changed
// where the option is parsed. Apart from the first, the entries carry no newline of their own.
const char* const zelaudio_help[] = {
    "\n",
    "  -amp=<#>           audio generation amplitude settings",
    "  -injectfile        use external data instead of internal audio generate",
    "  -square            generate square wave audio",
    "  -lfreq=<value>     frequecy of generated and expected on left channel",
    "  -rfreq=<value>     frequecy of generated and expected on right channel",
    "  -noswap            disable swapping bytes for checking new codec",
    "  -needcapfile       do generate or use capture file",
    "  -capfile<filename> capture raw data file for anaylsis[def:capture.aud]",
    "  -samptr1=<#>       1st point of number of samples offset for anaylsis",
    "  -samptr2=<#>       2nd point of number of samples offset for anaylsis",
    "  -cmdretry<#>       number of i2c setting retries when not receive ack",
    "",
};

// Returns the program to its load-time state so that a further run does not see what an earlier
// one left. The modules clear their own state first, then the tables of this file follow. A module
// that gains file-level variables needs its reset called here.
void zelaudio_reset_state() {
    zelaudio_main_reset_state();
    debugger_extension_reset_state();
    capture_windows_reset_state();
    tv_harness_reset_state();
    audio_path_reset_state();
    audio_analysis_reset_state();
    spectrum_canvas_reset_state();
    i2s_stream_reset_state();
    // Copies whole rows, so a change to any field of an entry is undone.
    for (int i = 0; i < ZELAUDIO_TEST_COUNT; ++i) zelaudio_tests[i] = kRows[i];
    // Both loops go by reference; a plain auto would zero copies and leave the slots as they were.
    for (auto& row : ref_rows)
        for (auto& v : row) v = 0;
}

// The arguments other than the last are unnamed because nothing depends on them. The flag is
// cleared on every call, so this hook never asks for a skip, and the pointer must be valid because
// it is written without a check.
void zelaudio_test_hook(SHELL_CL*, TEST_ENTRY*, void*, i16, i32*, i32, i16, i16, u32, u32, u32, u32, QRL_CFG*,
                        i16* skip) {
    *skip = 0;
}
