// The start-up failure report and the engine-status printout.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "qrl/cfg.h"
#include "shell/shell.h"
#include "shell/startup_report.h"
#include "tests/state_fixture.h"

namespace {
// Checks the text that the start-up failure report and the engine-status printout produce,
// together with the error ID the report leaves behind. Each test fills its own shell record and,
// for the debug dumps, qrl_cfg, then compares whole strings. The report helper captures the
// screen, requires the log to hold the same text and returns it. Reading the log also replaces it
// with an empty one, so successive reports in one test are compared separately. The error ID and
// its flag are not cleared between reports, so tests that check them put them back by hand.
class StartupReport : public StateTest {
  protected:
    SHELL_CL c{};
    FILE* log = nullptr;
    void SetUp() override {
        std::strcpy(c.error_id, "0TB");
        log = std::tmpfile();
        // The printing code reaches the log through this pointer, so it must follow log whenever
        // that is replaced.
        c.var.log = log;
    }
    void TearDown() override {
        if (log) std::fclose(log);
        StateTest::TearDown();
    }
    // What the report printed on the screen; the log must hold the same.
    std::string report(i16 kind, i16 code) {
        ::testing::internal::CaptureStdout();
        shell_report_startup_failure(&c, kind, code);
        std::fflush(stdout);
        std::string screen = ::testing::internal::GetCapturedStdout();
        // The call to logged is needed even when the text is not in doubt, because it empties the
        // log for the next report. A mismatch is recorded but the screen text is still returned.
        EXPECT_EQ(logged(), screen);
        return screen;
    }
    std::string logged() {
        // The stream was last written to; C requires a flush or a reposition before the same
        // stream may be read.
        std::fflush(log);
        std::rewind(log);
        std::string s;
        char buf[1024];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, log)) > 0) s.append(buf, n);
        // Closing a tmpfile deletes it, so a new one stands in for truncating the old.
        std::fclose(log);
        log = std::tmpfile();
        // Without this the record would keep pointing at the closed stream and the next report
        // would write to it.
        c.var.log = log;
        return s;
    }
};

// Matches the values DetectionFailure stores: dn 0x69 prints as 69 and chip_type 0x4241 as 4241,
// both without a prefix. The test does not set instance or chip_foundary, and both are expected as
// 0.
const char DETECT_DUMP[] =
    "DEBUG: pcidevices    = 2\n"
    "DEBUG: bn            = 01\n"
    "DEBUG: dn            = 69\n"
    "DEBUG: rom_seg       = C8000\n"
    "DEBUG: io_base       = C000\n"
    "DEBUG: instance      = 0\n"
    "DEBUG: rom_instance  = 1\n"
    "DEBUG: chip_type     = 4241\n"
    "DEBUG: chip_version  = 2\n"
    "DEBUG: chip_foundary = 0\n"
    "DEBUG: chip_minor    = 1\n"
    "DEBUG: WinDetectFlag = 1\n\n";

TEST_F(StartupReport, DetectionFailure) {
    qrl_cfg.pcidevices = 2;
    qrl_cfg.bn = 1;
    qrl_cfg.dn = 0x69;
    qrl_cfg.rom_seg = 0xC8000;
    qrl_cfg.io_base = 0xC000;
    qrl_cfg.rom_instance = 1;
    qrl_cfg.chip_type = 0x4241;
    qrl_cfg.chip_version = 2;
    qrl_cfg.chip_minor = 1;
    qrl_cfg.WinDetectFlag = 1;
    // Debug is still 0 here, so the headline stands alone even though qrl_cfg has been filled.
    EXPECT_EQ(report(STARTUP_DETECT, 0), "This program requires an ZEL Brix6 based video adapter.\n");
    // The report completes the "0TB" prefix with "00X" and raises the flag.
    EXPECT_STREQ(c.error_id, "0TB00X");
    EXPECT_EQ(c.error_id_set, 1);

    // With debug the dump follows; code -1 prints only the dump.
    std::strcpy(c.error_id, "0TB");
    c.error_id_set = 0;
    c.debug = 1;
    EXPECT_EQ(report(STARTUP_DETECT, 0),
              std::string("This program requires an ZEL Brix6 based video adapter.\n").append(DETECT_DUMP));
    std::strcpy(c.error_id, "0TB");
    c.error_id_set = 0;
    EXPECT_EQ(report(STARTUP_DETECT, -1), DETECT_DUMP);
    // The dump-only code names no failure, so neither the ID nor the flag may change.
    EXPECT_STREQ(c.error_id, "0TB");
    EXPECT_EQ(c.error_id_set, 0);
}

// All values print as eight hex digits with leading zeros, so a reg_aper_size of 0x10000 appears
// as 00010000.
const char APERTURE_DUMP[] =
    "DEBUG: mem_size        = 02000000\n"
    "DEBUG: reg_0_base      = B0000000\n"
    "DEBUG: reg_1_base      = B0010000\n"
    "DEBUG: reg_aper_size   = 00010000\n"
    "DEBUG: mem_0_base      = C0000000\n"
    "DEBUG: mem_1_base      = C4000000\n"
    "DEBUG: mem_aper_size   = 04000000\n"
    "DEBUG: agp_aper_offset = 02000000\n\n";

// Codes 2 to 8 each add a reason line and their own ID suffix, running from 00Y and 00Z on to 0AA
// through 0AE. Code 9 stands for a code without a reason: only the headline is printed and the ID
// stays "0TB".
TEST_F(StartupReport, ApertureFailureTable) {
    struct Case {
        i16 code;
        const char* reason;
        const char* id;
    } cases[] = {
        {2, "No register aperture available.\n", "0TB00Y"},
        {3, "No memory aperture available.\n", "0TB00Z"},
        {4, "ROM Query failed.\n", "0TB0AA"},
        {5, "Failed GUI register test.\n", "0TB0AB"},
        {6, "DPMI register aperture mapping call failed.\n", "0TB0AC"},
        {7, "DPMI memory aperture mapping call failed.\n", "0TB0AD"},
        {8, "Memory size register set to 0.\n", "0TB0AE"},
        {9, "", "0TB"},
    };
    for (const Case& k : cases) {
        // The previous pass left a completed ID such as "0TB00Y"; the prefix has to be restored
        // for the next suffix to be checked, and for code 9 to show that nothing is added.
        std::strcpy(c.error_id, "0TB");
        c.error_id_set = 0;
        EXPECT_EQ(report(STARTUP_APERTURE, k.code), std::string("Error initializing Brix6 aperture.\n") + k.reason);
        EXPECT_STREQ(c.error_id, k.id);
        // An empty reason marks the row that must leave the flag down.
        EXPECT_EQ(c.error_id_set, k.reason[0] ? 1 : 0);
    }
    qrl_cfg.mem_size = 0x02000000;
    qrl_cfg.reg_0_base = 0xB0000000;
    qrl_cfg.reg_1_base = 0xB0010000;
    qrl_cfg.reg_aper_size = 0x10000;
    qrl_cfg.mem_0_base = 0xC0000000;
    qrl_cfg.mem_1_base = 0xC4000000;
    qrl_cfg.mem_aper_size = 0x04000000;
    qrl_cfg.agp_aper_offset = 0x02000000;
    // Turned on only after the loop, whose expected strings contain no dump.
    c.debug = 1;
    // Code 9 has no reason line, so the dump follows the headline directly.
    EXPECT_EQ(report(STARTUP_APERTURE, 9), std::string("Error initializing Brix6 aperture.\n").append(APERTURE_DUMP));
    EXPECT_EQ(report(STARTUP_APERTURE, -1), APERTURE_DUMP);
}

// This kind has no dump, so even with debug on code -1 prints nothing. It shares the texts for
// codes 2 and 3 with the aperture report, but code 5 has no reason here, and no code raises the
// error ID flag.
TEST_F(StartupReport, AcceleratorModeFailure) {
    c.debug = 1;
    EXPECT_EQ(report(STARTUP_ACCELERATOR, 2),
              "Error initializing Brix6 accelerator mode.\nNo register aperture available.\n");
    EXPECT_EQ(report(STARTUP_ACCELERATOR, 3),
              "Error initializing Brix6 accelerator mode.\nNo memory aperture available.\n");
    EXPECT_EQ(report(STARTUP_ACCELERATOR, 5), "Error initializing Brix6 accelerator mode.\n");
    EXPECT_EQ(report(STARTUP_ACCELERATOR, -1), "");
    EXPECT_EQ(c.error_id_set, 0);
}

TEST_F(StartupReport, EngineStatus) {
    ::testing::internal::CaptureStdout();
    // The first word prints as 0123h, so its upper 20 bits are ignored. In the second, 0FEDh comes
    // from the low half, and the only two bits set above it, 16 and 31, give the only two flags
    // shown as 1, PM4_busy and Gui_active.
    shell_print_engine_status(&c, 0xFFFFF123, 0x80010FED);
    std::string screen = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(screen,
              "   Gui_fifocnt     = 0123h, PM4_fifocnt     = 0FEDh\n"
              "   PM4_busy        = 1,     Micro_busy      = 0\n"
              "   FPU_busy        = 0,     VC_busy         = 0\n"
              "   IDCT_busy       = 0,     Eng_ev_busy     = 0\n"
              "   Setup_busy      = 0,     Edgewalk_busy   = 0\n"
              "   Addressing_busy = 0,     Eng_3D_busy     = 0\n"
              "   Eng_2D_sm_busy  = 0,     Eng_2D_busy     = 0\n"
              "   Gui_wb_busy     = 0,     Cache_busy      = 0\n"
              "   Gui_active      = 1\n\n");
    EXPECT_EQ(logged(), screen);
    ::testing::internal::CaptureStdout();
    // The reverse pattern: PM4_busy, Addressing_busy and Gui_active must now read 0 while their
    // neighbours read 1. The first word is 0, so the flags can only come from the second.
    shell_print_engine_status(&c, 0, 0x7EFE0000);  // every bit but 16, 24 and 31
    screen = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(screen.find("PM4_busy        = 0,     Micro_busy      = 1"), std::string::npos);
    EXPECT_NE(screen.find("Addressing_busy = 0,     Eng_3D_busy     = 1"), std::string::npos);
    EXPECT_NE(screen.find("Gui_wb_busy     = 1,     Cache_busy      = 1"), std::string::npos);
    EXPECT_NE(screen.find("Gui_active      = 0"), std::string::npos);
}
}  // namespace
