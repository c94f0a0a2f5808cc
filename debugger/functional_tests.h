// The functional host-command tests of the decoder DSP's firmware: a menu
// of seven tests that send host commands, read the settings back and ask
// the operator whether the picture or sound on the board's outputs shows
// what was set.  The operator's negative answers are counted.
#pragma once
#include "inc/qrl_types.h"
#include "videoin/dsp_host.h"

// Results of a test besides its count of negative answers.
constexpr u32 FUNCTIONAL_NO_FIRMWARE = 0x500;        // the firmware cannot be made to run
constexpr u32 FUNCTIONAL_NO_ANSWER = DSPHC_NO_ANSWER;  // a host command got no answer
constexpr u32 FUNCTIONAL_NOT_OK = DSPHC_NOT_OK;        // a host command's status was not DSP_OK
constexpr u32 FUNCTIONAL_MISSING_COMMAND = 0x990000;  // a command is not in the host-command table
// Results of the menu.
constexpr u32 FUNCTIONAL_NO_INPUT = 0x1000;   // no answer could be read
constexpr u32 FUNCTIONAL_NO_NUMBER = 0x2000;  // the answer holds no number

// The menu: asks for a test number on the current command stream and runs
// it; the result of the tests run.
u32 selectFunctionalTest();
// Test 0 runs tests 1 to 7, 1 to 7 run one, any other number nothing; prints
// each test's verdict; the sum of the results.
u32 runFunctionalTests(u32 number);

u32 testMiscellaneous();
u32 testAudioSettings();
u32 testShuttleBus();
u32 testVideoStandard();
u32 testVideoScaler();
u32 testVideoSettings();
u32 testVideoStatus();
