// zellb: the capture loopback test.  zellb_main runs the shell's program
// frame with zellb's own detection and steps: the decoder reached over the
// capture board's bus, the TV standard chosen before the run in the 24-bit
// modes, and the standard used shown as the last console line.
#include <cstdio>
#include <cstring>

#include "debugger/dbw.h"
#include "debugger/dbw_help.h"
#include "display/dualcrtc.h"
#include "shell/logging_options.h"
#include "shell/program_frame.h"
#include "videoin/decoder.h"
#include "videoin/dsp_download.h"
#include "zellb/decoder_bus.h"
#include "zellb/zellb.h"

namespace {
// What the program's steps keep for the run: the option record and the TV
// standard used.
struct ZellbRun {
    ZellbOptions options{};
    u8 tv_standard = 0;
};
ZellbRun state;

void install() {
    dbw_install();
    dbw_use_one_line_siconfig_help();
    shell_option_set.older = true;
}

void at_start() {
    zellb_route_decoder_access();
    decoder_device.graphics_console = 0;
    decoder_device.direct_mode = 0;
}

// The video BIOS's standard, unless an option forced NTSC or PAL.
void choose_tv_standard(SHELL_CL*, ProgramRun&) {
    state.tv_standard = query_tv_standard_code(1);
    if (state.options.tv_standard == 0 || state.options.tv_standard == 1)
        state.tv_standard = static_cast<u8>(state.options.tv_standard);
}

void show_tv_standard(SHELL_CL*) { std::printf("-%d-\n", state.tv_standard); }

// zellb as a program on the shell, with its own detection: every failure
// ends through zelaudio_exit; the dumps with `debug`; picks that leave no
// mode end the run; the time-out handler's call stays off, so an engine
// time-out ends in the library's report.
constexpr ProgramStart PROGRAM{
    .name = ZELLB_NAME,
    .version = ZELLB_VERSION,
    .log_name = ZELLB_LOG_NAME,
    .status_name = ZELLB_STATUS_NAME,
    .rdf_name = ZELLB_RDF_NAME,
    .gen_name = ZELLB_GEN_NAME,
    .chk_name = ZELLB_CHK_NAME,
    .help = zellb_help,
    .tests = zellb_tests,
    .test_count = ZELLB_TEST_COUNT,
    .refs = zellb_reference_arrays,
    .filter = zellb_test_filter,
    .options = &state.options,
    .option_defaults = zellb_option_defaults,
    .option_fn = zellb_parse_option,
    .exit = zelaudio_exit,
    .debug_dumps = true,
    .picks_must_leave_modes = true,
    .timeout = {zellb_fifo_timeout_handler, false, false},
    .detect = zellb_detect,
};

constexpr ProgramSteps STEPS{install, at_start, nullptr, choose_tv_standard, nullptr, show_tv_standard};
}  // namespace

// Every decoder access of the decoder services goes over the bus the probe
// finds, the firmware download injects through it too, and the display code
// takes the loopback program's variants.
void zellb_route_decoder_access() {
    decoder_reg_path = {decoder_bus_read32, decoder_bus_write};
    dsp_download_services.inject = inject_fifo_file;
    dualcrtc_variant = DUALCRTC_VARIANT_LOOPBACK;
}

void zellb_main_reset_state() { state = ZellbRun{}; }

int zellb_main(int argc, char** argv) { return shell_program_main(PROGRAM, STEPS, argc, argv); }
