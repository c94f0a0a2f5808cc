// The test driver: selections in command-line order, suite repeats, the stop
// rules, the menu path, the AGP window, Fast Write, the pass status files and
// the start marker of each test, driven with a recording dispatcher.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "display/dualcrtc.h"
#include "platform/sim/pc/machine.h"
#include "qrl/cfg.h"
#include "qrl/regaccess.h"
#include "shell/driver.h"
#include "shell/parser.h"
#include "shell/runner.h"
#include "shell/select.h"
#include "shell/shell.h"
#include "tests/sim_fixture.h"

namespace {

using qrl_reg::CONFIG_APER_SIZE;
using qrl_reg::MC_AGP_LOCATION;
using qrl_reg::MC_FB_LOCATION;

// Registers as a plain map, in place of the adapter; the PLL registers sit
// behind CLOCK_CNTL_INDEX (0x08, index in bits 0-5) and CLOCK_CNTL_DATA (0x0C).
std::map<u32, u32> regs;
// Filled by tests directly and by fake_w32 through the index. DriverTest's SetUp clears regs but
// not this map, so a test that checks PLL values must seed it first, as the reset lambda of the
// PLL test does.
std::map<u32, u32> pll;
// Only fake_w32 appends here. Byte and word writes leave no entry, so selecting a PLL index never
// shows up in an expected write list.
std::vector<std::pair<u32, u32>> writes;  // (register, value); PLL as 0x1000 + index
u32 pll_index = 0;
// Offset 0x0C is routed to the PLL entry chosen last through offset 0x08. The log keeps the two
// address spaces apart by adding 0x1000: a data write with index 0x2D selected is logged as
// register 0x102D.
void fake_w32(u32 o, u32 v) {
    if (o == 0x0C) {
        pll[pll_index] = v;
        writes.push_back({0x1000 + pll_index, v});
        return;
    }
    regs[o] = v;
    writes.push_back({o, v});
}
void fake_w16(u32 o, u16 v) { regs[o] = v; }
// Writing offset 0x08 only latches the index, cut to six bits, so 0x8D selects PLL register 0x0D.
// The caller has to do this before it touches 0x0C, or the data goes to the register selected
// earlier.
void fake_w8(u32 o, u8 v) {
    if (o == 0x08) {
        pll_index = v & 0x3F;
        return;
    }
    regs[o] = v;
}
// Map indexing creates a missing entry with value 0, so a register that no test has seeded reads
// as 0.
u32 fake_r32(u32 o) { return o == 0x0C ? pll[pll_index] : regs[o]; }
u16 fake_r16(u32 o) { return static_cast<u16>(regs[o]); }
u8 fake_r8(u32 o) { return static_cast<u8>(regs[o]); }

// What the dispatcher saw of each test it was handed.
struct Call {
    int test;  // 1-based
    // Number of passes completed when the test started, so 0 during the first pass.
    i32 pass;
    i16 agp;
    u32 mc_agp_location;
    u32 agp_aper_offset;
    // Content of the status file while the test was running; stays empty when no status name is
    // set.
    std::string status_file;
};
std::vector<Call> calls;
// A pair that is not listed counts as 1, the ordinary result. Passes count from 0 and tests from
// 1, so {1, 5} set to 7 makes test 5 stop the run in the second pass.
std::map<std::pair<int, int>, i16> results;  // (pass, test) -> dispatcher result

std::string read_file(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Stands in for the real dispatcher: copies the state visible at the start of the test, then
// returns the scripted result. The copies are needed because the driver puts some of these values
// back before it returns, so looking afterwards would miss them.
i16 recording_dispatch(SHELL_CL* c, TEST_ENTRY*, MODE_ENTRY*, const FONT_DESC*, i16 index, i16, QRL_UDWORD**,
                       const char*, SHELL_FILTER_FN) {
    // The driver must store the zero-based index in current_test before it dispatches.
    EXPECT_EQ(c->var.current_test, index);
    calls.push_back({index + 1, c->var.suite_passes, c->agp, regs[MC_AGP_LOCATION], QRL_cfgptr->agp_aper_offset,
                     c->var.status_name[0] ? read_file(c->var.status_name) : ""});
    auto it = results.find({c->var.suite_passes, index + 1});
    return it == results.end() ? 1 : it->second;
}

// Menu and key services, scripted.
std::vector<i16> menu_script;
int key_waits = 0;
// Hands out the scripted choices one by one and answers 0, which leaves the menu, once the script
// is used up. A script that is too short therefore ends the run instead of looping forever.
i16 scripted_menu(u16, i16 page, i16* page_out, i16, const char*, const char*, TEST_ENTRY*) {
    *page_out = page;
    if (menu_script.empty()) return 0;
    i16 v = menu_script.front();
    menu_script.erase(menu_script.begin());
    return v;
}
void counted_key_wait(i16 flag) {
    EXPECT_EQ(flag, 1);
    ++key_waits;
}
std::vector<int> reports;
i16 recording_report(SHELL_CL*, TEST_ENTRY*, MODE_ENTRY*, i16 index) {
    reports.push_back(index + 1);
    return 1;
}

// Fast Write on the bridge and the adapter.
i16 fw_on = 0, bridge_forced = -1, fw_possible = 1;
// Enabling fails when fw_possible is 0; disabling always succeeds. A refused call leaves fw_on as
// it was.
i16 fake_set_fw(i16 flag) {
    if (flag && !fw_possible) return 0;
    fw_on = flag;
    return 1;
}
i16 fake_bridge_reports() { return 0; }
// The fixture starts bridge_forced at -1, so a later 0 proves that the driver really called this
// with 0 and did not merely leave it alone.
void fake_force_bridge(i16 flag) { bridge_forced = flag; }

// Runs shell_run_tests over a table of eight made-up tests, with registers, menu, key wait,
// dispatcher and report replaced by the recorders above. A test sets options in c, calls
// command_line, then run or drive, and compares what was recorded. The parser is not involved, so
// option tokens have no effect unless the matching field of c is set by hand.
class DriverTest : public StateTest {
  protected:
    static constexpr int N = 8;
    SHELL_CL c{};
    TEST_ENTRY tests[N]{};
    // The table entries point into these two arrays, so the text has to live as long as the table.
    char names[N][16]{};
    char ids[N][16]{};
    // Owns the characters that shell_arg_list points to, so it must stay unchanged between
    // command_line and the run.
    std::vector<std::string> args;
    std::string cwd, tmp;

    void SetUp() override {
        for (int i = 0; i < N; ++i) {
            std::snprintf(names[i], sizeof names[i], "t%d", i + 1);
            std::snprintf(ids[i], sizeof ids[i], "0TB%03d", i + 1);
            tests[i].description = "A test                         ";
            tests[i].name = names[i];
            tests[i].error_id = ids[i];
        }
        shell_set_defaults(&c);
        // With an empty name recording_dispatch does not try to read a status file.
        c.var.status_name[0] = 0;
        std::strcpy(c.var.open_mode, "w+");
        reg_access = REG_ACCESS{fake_w32, fake_w16, fake_w8, fake_r32, fake_r16, fake_r8};
        QRL_cfgptr->mem_size = 32u << 20;
        regs.clear();
        // A recognisable value, so a test can tell whether the driver wrote this register and
        // whether it put the old value back.
        regs[MC_AGP_LOCATION] = 0x12345678;
        regs[CONFIG_APER_SIZE] = 0x2000000;
        calls.clear();
        results.clear();
        reports.clear();
        menu_script.clear();
        key_waits = 0;
        fw_on = 0;
        bridge_forced = -1;
        fw_possible = 1;
        shell_driver_services.menu = scripted_menu;
        shell_driver_services.wait_key_1 = counted_key_wait;
        // Files go to a directory of this test.
        cwd = std::filesystem::current_path();
        // The process ID keeps test processes that run at the same time out of each other's
        // directory.
        tmp = std::filesystem::temp_directory_path() / ("driver_test_" + std::to_string(getpid()));
        std::filesystem::create_directories(tmp);
        // The driver opens its files by relative names, so changing the directory is enough to
        // keep them in here.
        std::filesystem::current_path(tmp);
    }
    void TearDown() override {
        // Leave the directory before deleting it, so that the process does not stay in one that no
        // longer exists.
        std::filesystem::current_path(cwd);
        std::filesystem::remove_all(tmp);
        StateTest::TearDown();
    }

    // The parser's argument list: argv[0] then the tokens.
    void command_line(std::vector<std::string> tokens) {
        args = std::move(tokens);
        // Insert the program name before any pointer is taken: inserting at the front moves the
        // strings and would leave earlier pointers stale.
        args.insert(args.begin(), "quibran");
        for (size_t i = 0; i < args.size(); ++i) shell_arg_list[i] = args[i].data();
        shell_arg_count = static_cast<i16>(args.size());
    }
    // The driver over `tests` as the program QUIBRAN with the dispatcher
    // and the report given, the selection starting at argument `first`.
    i16 drive(i16 selection, i16 first, SHELL_DISPATCH_FN dispatch, SHELL_REPORT_FN report = nullptr,
              QRL_UDWORD** refs = nullptr) {
        const ProgramStart program{.name = "QUIBRAN",
                                   .version = "1.06",
                                   .chk_name = "QUIBRAN.CHK",
                                   .tests = tests,
                                   .test_count = N,
                                   .refs = refs,
                                   .dispatch = dispatch,
                                   .report = report};
        ProgramRun r{.text_mode = 3, .first_selection = first, .selection_flag = selection,
                     .token_count = shell_arg_count};
        std::snprintf(r.title, sizeof r.title, "QUIBRAN Test Program");
        return shell_run_tests(&c, program, r);
    }
    // The defaults mean a selection given on the command line that starts at argument 1, just
    // behind the program name. MenuChoices passes 0 as selection to reach the menu.
    i16 run(i16 selection = 1, i16 first = 1) { return drive(selection, first, recording_dispatch, recording_report); }
    std::vector<int> order() const {
        std::vector<int> v;
        for (const Call& k : calls) v.push_back(k.test);
        return v;
    }
};

// The rows show that order and duplicates are kept ("7TO8" and "7" run test 7 twice), that a test
// may be given by number or by name in either case, and that tokens starting with '-' or '/'
// select nothing.
TEST_F(DriverTest, SelectionsRunInCommandLineOrder) {
    struct Case {
        std::vector<std::string> tokens;
        std::vector<int> order;
    } cases[] = {
        {{"5to7", "2"}, {5, 6, 7, 2}},
        {{"-nw", "3", "/log", "t1", "T8"}, {3, 1, 8}},
        {{"starttoend"}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {{"7TO8", "7"}, {7, 8, 7}},
        {{"^2", "*all", "4"}, {4}},  // '^' and '*' tokens are passed over
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.tokens[0]);
        calls.clear();
        command_line(k.tokens);
        EXPECT_EQ(run(), 0);
        EXPECT_EQ(order(), k.order);
        // The same c serves all rows, so a 1 here also shows that the driver starts the pass
        // counter afresh for each run.
        EXPECT_EQ(c.var.suite_passes, 1);
    }
}

// Argument 3 is the token "3", as the program name is argument 0. The "2" at index 2 lies before
// the start and must not run.
TEST_F(DriverTest, TheFirstTokenIndexIsHonoured) {
    command_line({"-nw", "2", "3"});
    run(1, 3);
    EXPECT_EQ(order(), std::vector<int>({3}));
}

TEST_F(DriverTest, SuiteRepeats) {
    // This field makes the suite repeat; the "-r3" token below is merely skipped by the driver.
    c.var.suite_repeat = 3;
    command_line({"-r3", "2", "5"});
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(order(), std::vector<int>({2, 5, 2, 5, 2, 5}));
    EXPECT_EQ(c.var.suite_passes, 3);
    // Two tests make up a pass, so calls[2] is the first call of the second pass.
    EXPECT_EQ(calls[2].pass, 1);  // the counter goes up after each pass
    EXPECT_EQ(c.stopped, 0);
}

// Result 7 ends the run at once. When test 5 stops in the second pass, four calls have been made;
// when test 2 does, test 5 is not started again, which leaves three. The third pass never begins.
TEST_F(DriverTest, AStopEndsThePassAndTheRun) {
    struct Case {
        int stop_test;
        std::vector<int> order;
    } cases[] = {{5, {2, 5, 2, 5}}, {2, {2, 5, 2}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.stop_test);
        calls.clear();
        results.clear();
        results[{1, k.stop_test}] = 7;  // in the second pass
        c.var.suite_repeat = 3;
        command_line({"2", "5"});
        EXPECT_EQ(run(), 1);
        EXPECT_EQ(order(), k.order);
        // The interrupted pass is counted too: one full pass and one broken off make 2.
        EXPECT_EQ(c.var.suite_passes, 2);
        EXPECT_EQ(c.stopped, 1);
    }
}

// Neither 2 nor 0 stops the run or changes its return value; in these tests 7 is the result that
// does.
TEST_F(DriverTest, OtherResultsGoOn) {
    results[{0, 2}] = 2;
    results[{0, 3}] = 0;
    command_line({"2to4"});
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(order(), std::vector<int>({2, 3, 4}));
}

// The flags exclude tests 3 and 6. Exclusion beats an explicit request: "3" and "t6" add nothing,
// and "2to6" shrinks to 2, 4 and 5.
TEST_F(DriverTest, ExcludedTestsAreNotRunFromTheCommandLine) {
    tests[2].skip = 1;
    tests[5].skip = 1;
    command_line({"3", "2to6", "t6"});
    run();
    EXPECT_EQ(order(), std::vector<int>({2, 4, 5}));
    // "*": every test in table order whose skip flag is clear.
    calls.clear();
    c.run_all = 1;
    command_line({"*"});
    run();
    EXPECT_EQ(order(), std::vector<int>({1, 2, 4, 5, 7, 8}));
}

// The stop also holds on the run-all path: tests 4 to 8 are left out and the second pass that was
// asked for does not take place.
TEST_F(DriverTest, RunAllStopsOnSeven) {
    c.run_all = 1;
    c.var.suite_repeat = 2;
    results[{0, 3}] = 7;
    command_line({"*"});
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(order(), std::vector<int>({1, 2, 3}));
    EXPECT_EQ(c.var.suite_passes, 1);
}

TEST_F(DriverTest, MenuChoices) {
    tests[2].skip = 1;
    // A positive choice runs that one test, -1 runs the whole table and 0 leaves the menu. That
    // makes 1 + 8 calls and the same number of reports.
    menu_script = {3, -1, 0};
    command_line({});
    EXPECT_EQ(run(0), 0);
    // Test 3 alone (its skip flag is not looked at), then every test.
    EXPECT_EQ(order(), std::vector<int>({3, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(reports, std::vector<int>({3, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(key_waits, 2);  // after each choice
}

TEST_F(DriverTest, MenuRunAllStopsOnSeven) {
    menu_script = {-1, 0};
    // Choices from the menu run while the pass counter still stands at 0, hence the key {0, 2}.
    results[{0, 2}] = 7;
    command_line({});
    EXPECT_EQ(run(0), 1);
    EXPECT_EQ(order(), std::vector<int>({1, 2}));
    EXPECT_EQ(c.stopped, 1);
}

TEST_F(DriverTest, AgpOffForTheRun) {
    c.agp = 0;
    command_line({"1"});
    run();
    ASSERT_EQ(calls.size(), 1u);
    // Seen from inside the test: the driver has replaced the start value before dispatching.
    EXPECT_EQ(calls[0].mc_agp_location, 0xFFFFu);
    EXPECT_EQ(regs[MC_AGP_LOCATION], 0x12345678u);  // written back
}

// The split needs an aperture that is not too large, neither of the two IGP capabilities and
// mf_agp_align set. Each row after the first breaks one of these conditions and must produce no
// 32-bit register write at all.
TEST_F(DriverTest, AgpRegionInTheUpperHalf) {
    struct Case {
        const char* what;
        u32 aper_size;
        int igp;
        i16 mf_align;
        bool split;
    } cases[] = {
        {"split", 0x2000000, 0, 1, true},
        {"large aperture", 0x4000000, 0, 1, false},
        {"igp1", 0x2000000, is_igp1, 1, false},
        {"igp2", 0x2000000, is_igp2, 1, false},
        {"nomfagp", 0x2000000, 0, 0, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        calls.clear();
        regs.clear();
        writes.clear();
        regs[CONFIG_APER_SIZE] = k.aper_size;
        // Clear both capabilities first, or the chip of the previous row would still be set in the
        // next one.
        QRL_cfgptr->caps[is_igp1] = QRL_cfgptr->caps[is_igp2] = 0;
        if (k.igp) QRL_cfgptr->caps[k.igp] = 1;
        QRL_cfgptr->agp_aper_offset = 0;
        c.agp = 1;
        // Marks AGP as asked for explicitly. Without this mark Fast Write makes the tests run with
        // agp 0, as the Fast Write test below shows.
        c.agp_option_seen = 1;
        c.mf_agp_align = k.mf_align;
        command_line({"1"});
        run();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].agp, 1);
        // Half of the 0x2000000 aperture is 0x1000000, the offset the tests must see.
        EXPECT_EQ(calls[0].agp_aper_offset, k.split ? 0x1000000u : 0u);
        // Frame buffer in the lower half, AGP region in the upper half.
        std::vector<std::pair<u32, u32>> want;
        // The upper 16 bits hold the end and the lower 16 bits the start, in units of 64 KB.
        // 0x01FF0100 thus covers 0x01000000 to 0x01FFFFFF, directly above the frame buffer's 0 to
        // 0x00FFFFFF.
        if (k.split) want = {{MC_FB_LOCATION, 0x00FF0000u}, {MC_AGP_LOCATION, 0x01FF0100u}};
        // The whole log is compared, so a write that put the old regions back after the run would
        // fail here as well.
        EXPECT_EQ(writes, want);
        // The offset comes back (also when it was 0); the regions stay.
        EXPECT_EQ(QRL_cfgptr->agp_aper_offset, 0u);
    }
}

// During the tests agp is 0 in both rows. skipagpdisable decides what remains afterwards: with 1
// agp stays 0 and Fast Write stays on, with 0 agp returns to 1 and Fast Write is switched off.
TEST_F(DriverTest, FastWriteWithoutExplicitAgp) {
    shell_driver_services.set_fw = fake_set_fw;
    struct Case {
        i16 skipagpdisable;
        i16 agp_after;
        i16 fw_after;
    } cases[] = {{1, 0, 1}, {0, 1, 0}};
    for (const Case& k : cases) {
        calls.clear();
        c.fw = 1;
        c.agp = 1;  // fw turned AGP on
        c.agp_option_seen = 0;
        c.skipagpdisable = k.skipagpdisable;
        command_line({"1"});
        EXPECT_EQ(run(), 0);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].agp, 0);  // the tests run as on a PCI system
        EXPECT_EQ(c.agp, k.agp_after);
        EXPECT_EQ(fw_on, k.fw_after);
    }
}

// The bridge does not report Fast Write, so fw_force makes the driver force it, and enabling it
// still fails. The run must then end with 1 before any test starts, with the forcing taken back.
TEST_F(DriverTest, FastWriteThatCannotBeEnabledRunsNothing) {
    shell_driver_services.set_fw = fake_set_fw;
    shell_driver_services.bridge_reports_fw = fake_bridge_reports;
    shell_driver_services.force_bridge_fw = fake_force_bridge;
    fw_possible = 0;
    c.fw = 1;
    c.fw_force = 1;
    c.agp = 1;
    c.nw = 1;
    FILE* log = std::tmpfile();
    c.var.log = log;
    command_line({"1"});
    EXPECT_EQ(run(), 1);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(bridge_forced, 0);  // the forcing is undone
    EXPECT_EQ(c.agp, 1);          // nothing of the later steps happened
    EXPECT_EQ(regs[MC_AGP_LOCATION], 0x12345678u);
    EXPECT_EQ(key_waits, 0);      // nw: no key wait
    std::fflush(log);
    std::rewind(log);
    char buf[128] = {};
    // Reading up to 127 bytes and getting exactly the length of the message shows that nothing
    // else was logged. The byte left over keeps buf terminated.
    EXPECT_EQ(std::fread(buf, 1, sizeof buf - 1, log), std::strlen("Error: Fast Write not supported!\n"));
    EXPECT_STREQ(buf, "Error: Fast Write not supported!\n");
    std::fclose(log);
    // The second run below must not write to the stream that has just been closed.
    c.var.log = nullptr;
    // Without nw the operator's '1' is awaited.
    c.nw = 0;
    run();
    EXPECT_EQ(key_waits, 1);
}

// The hang marker stands in the production status file while the test runs.
std::vector<std::string> status_seen;
// Reads the file from inside the test, the one moment at which the marker can be seen.
i16 status_reading_runner(SHELL_CL* c, TEST_ENTRY*, MODE_ENTRY*, const FONT_DESC*, i16, i16, QRL_UDWORD**,
                          const char*, SHELL_FILTER_FN) {
    status_seen.push_back(read_file(c->var.status_name));
    return 1;
}

TEST_F(DriverTest, ProductionStatusHangMarker) {
    // Without a dual-CRTC block shell_run_test picks the single runner, the one slot filled in the
    // next line.
    QRL_cfgptr->dualcrtc = nullptr;
    shell_runners = SHELL_RUNNERS{status_reading_runner, nullptr, nullptr, nullptr};
    status_seen.clear();
    c.ps = 1;
    std::strcpy(c.var.status_name, "ERRORID.TMP");
    {
        // The inner block closes the stream, so the text is on disk before the driver opens the
        // file.
        std::ofstream f("ERRORID.TMP");
        f << "old contents\n";
    }
    command_line({"4", "2"});
    // The marker is written by shell_run_test, so the real dispatcher is used here in place of the
    // recording one.
    drive(1, 1, shell_run_test);
    // The marker is the test's error ID followed by 'H', and it replaces the old content. Test 4
    // was named first, so its marker comes first.
    EXPECT_EQ(status_seen, std::vector<std::string>({"0TB004H\n", "0TB002H\n"}));
    // With logappend ("a+") no markers are written.
    status_seen.clear();
    {
        std::ofstream f("ERRORID.TMP");
        f << "old contents\n";
    }
    std::strcpy(c.var.open_mode, "a+");
    drive(1, 1, shell_run_test);
    EXPECT_EQ(status_seen, std::vector<std::string>({"old contents\n", "old contents\n"}));
    // Without ps nothing is written.
    status_seen.clear();
    c.ps = 0;
    // Back to "w+", so that the missing ps is the one reason why no marker appears.
    std::strcpy(c.var.open_mode, "w+");
    drive(1, 1, shell_run_test);
    EXPECT_EQ(status_seen, std::vector<std::string>({"old contents\n", "old contents\n"}));
}

// The files need a test that has both flag 0x200 and reference data. The whole table is searched,
// not just the selection: the command line runs test 1, yet test 2 is the one that qualifies.
TEST_F(DriverTest, PassStatusFilesOnlyForDualCrtcTestsWithReferenceData) {
    QRL_UDWORD ref[460] = {};
    QRL_UDWORD* refs[N] = {};
    command_line({"1"});
    c.aux_files = 1;
    tests[1].flags = 0x200;  // no reference data: not enough
    run();
    // The driver clears the option itself when no test qualifies, so later code can rely on this
    // one field.
    EXPECT_EQ(c.aux_files, 0);
    EXPECT_FALSE(std::filesystem::exists("QUIBRAN.aux"));

    // The files lie in the program's directory, a DOS path the host opens
    // with its own separator.
    c.aux_files = 1;
    refs[1] = ref;
    std::filesystem::create_directory("TESTS");
    std::strcpy(c.var.program_dir, "TESTS\\");
    drive(1, 1, recording_dispatch, nullptr, refs);
    EXPECT_EQ(c.aux_files, 1);
    // The base name is the directory part of program_dir followed by the check-file name without
    // its extension.
    EXPECT_STREQ(c.var.chk_base, "TESTS\\QUIBRAN");
    EXPECT_TRUE(std::filesystem::exists("TESTS/QUIBRAN.aux"));
    EXPECT_TRUE(std::filesystem::exists("TESTS/QUIBRAN.out"));
    // On the host a backslash is an ordinary character in a file name, so an unconverted path
    // would have created one oddly named file here.
    EXPECT_FALSE(std::filesystem::exists("TESTS\\QUIBRAN.aux"));
    EXPECT_EQ(c.var.aux, nullptr);  // closed at the end
    EXPECT_EQ(c.var.out, nullptr);

    // Without a backslash the directory ends at the last ':'.
    c.aux_files = 1;
    std::strcpy(c.var.program_dir, "D:QUIBRAN.EXE");
    drive(1, 1, recording_dispatch, nullptr, refs);
    EXPECT_STREQ(c.var.chk_base, "D:QUIBRAN");
}

// ---------------------------------------------------------------------------
// shell_run_test: runner choice, pair nibbles and the start marker.
// ---------------------------------------------------------------------------
std::vector<std::string> runner_calls;
i16 runner_result = 1;
// The routing words as the dual runner received them, copied before it adds its results.
i32 pair_routing_seen[32];
i16 rec_single(SHELL_CL*, TEST_ENTRY*, MODE_ENTRY*, const FONT_DESC*, i16, i16, QRL_UDWORD**, const char*,
               SHELL_FILTER_FN) {
    runner_calls.push_back("single");
    return runner_result;
}
i16 rec_mode_list(SHELL_CL*, TEST_ENTRY*, MODE_ENTRY*, const FONT_DESC*, i16, i16, QRL_UDWORD**, const char*,
                  SHELL_FILTER_FN) {
    runner_calls.push_back("mode_list");
    return runner_result;
}
i16 rec_routed(SHELL_CL*, TEST_ENTRY*, MODE_ENTRY*, const FONT_DESC*, i16, i16, QRL_UDWORD**, const char*,
               SHELL_FILTER_FN) {
    runner_calls.push_back("routed");
    return runner_result;
}
// For a test with flag 0x200 the keys field carries a MODE_PAIRS instead of a key list, hence the
// cast. The loop ends at the -1 in crtc1_keys, or after 32 pairs, the size of pair_routing_seen.
i16 rec_dual(SHELL_CL*, TEST_ENTRY* tests, MODE_ENTRY*, const FONT_DESC*, i16 index, i16, QRL_UDWORD**, const char*,
             SHELL_FILTER_FN) {
    runner_calls.push_back("dual");
    MODE_PAIRS* p = reinterpret_cast<MODE_PAIRS*>(tests[index].keys);
    for (int i = 0; i < 32 && p->crtc1_keys[i] != -1; ++i) {
        pair_routing_seen[i] = p->routing[i];
        // Puts a result from 1 to 11 into bits 12 to 15: pair 0 gets 0x1000, pair 10 gets 0xB000
        // and pair 11 starts again at 0x1000. The value is ORed in, so it comes out right only if
        // the caller has cleared the nibble.
        p->routing[i] |= ((i % 11) + 1) << 12;  // the pair's result nibble
    }
    return runner_result;
}

// Calls shell_run_test directly on the simulated machine, without the driver loop around it. Four
// recording runners show which one was chosen, and runner_result sets what they return.
class RunTestTest : public SimTest {
  protected:
    SHELL_CL c{};
    TEST_ENTRY t[2]{};
    void SetUp() override {
        boot();
        shell_set_defaults(&c);
        c.var.status_name[0] = 0;
        t[0] = TEST_ENTRY{"Byte swap test                 ", nullptr, nullptr, nullptr, "0TB021", "SwapMiMaRd", 0, 0,
                          nullptr, nullptr};
        t[1] = TEST_ENTRY{"VGA memory test                ", nullptr, nullptr, nullptr, "0VG010", "VgaMaDr", 0, 0,
                          nullptr, nullptr};
        shell_runners = SHELL_RUNNERS{rec_single, rec_mode_list, rec_routed, rec_dual};
        runner_calls.clear();
        runner_result = 1;
    }
    i16 run_test(int index) {
        return shell_run_test(&c, t, nullptr, nullptr, static_cast<i16>(index), 2, nullptr, "QUIBRAN.CHK", nullptr);
    }
};

// Without a dual-CRTC block the flags do not matter and the single runner is used. With one, 0x100
// selects the routed runner and neither bit the mode list; both bits together select none, and the
// test counts as an ordinary 1.
TEST_F(RunTestTest, RunnerByKind) {
    DUALCRTC_BLOCK block{};
    struct Case {
        bool dual;
        u16 flags;
        const char* runner;
    } cases[] = {
        {false, 0x000, "single"},   {false, 0x100, "single"}, {false, 0x200, "single"}, {true, 0x000, "mode_list"},
        {true, 0x100, "routed"},    {true, 0x001, "mode_list"}, {true, 0x300, nullptr},
    };
    i32 keys[] = {-1};
    i32 routing[] = {0};
    MODE_PAIRS pairs{keys, keys, routing};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.flags);
        runner_calls.clear();
        QRL_cfgptr->dualcrtc = k.dual ? &block : nullptr;
        t[0].flags = k.flags;
        t[0].keys = (k.flags & 0x300) == 0x200 ? reinterpret_cast<i32*>(&pairs) : nullptr;
        // 7 differs from the default 1, so the check tells a result passed through from a runner
        // apart from the answer given when none was called.
        runner_result = 7;
        EXPECT_EQ(run_test(0), k.runner ? 7 : 1);
        if (k.runner) {
            ASSERT_EQ(runner_calls.size(), 1u);
            EXPECT_EQ(runner_calls[0], k.runner);
        } else {
            EXPECT_TRUE(runner_calls.empty());
        }
    }
}

TEST_F(RunTestTest, DualCrtcPairNibblesGoToTheOutStream) {
    DUALCRTC_BLOCK block{};
    QRL_cfgptr->dualcrtc = &block;
    i32 k1[26], k2[26], routing[26];
    for (int i = 0; i < 25; ++i) {
        k1[i] = 50 + i;
        k2[i] = i == 24 ? 51 : 53;
        // Bits 12 to 15 start as 0xF, a stale result. Bit 0 and the pair number from bit 16 up are
        // there to show that clearing the nibble leaves the rest of the word alone.
        routing[i] = 0xF001 | (i << 16);
    }
    // The list needs 26 slots for 25 pairs, because the -1 that ends it takes one.
    k1[25] = -1;
    k2[25] = 53;
    MODE_PAIRS pairs{k1, k2, routing};
    t[1].flags = 0x200;
    t[1].keys = reinterpret_cast<i32*>(&pairs);
    c.aux_files = 1;
    c.var.out = std::tmpfile();
    EXPECT_EQ(run_test(1), 1);
    // Pair 3 starts as 0x0003F001 and must reach the runner as 0x00030001.
    for (int i = 0; i < 25; ++i) EXPECT_EQ(pair_routing_seen[i], 0x0001 | (i << 16)) << i;  // nibble cleared first
    std::fflush(c.var.out);
    std::rewind(c.var.out);
    char buf[512] = {};
    std::fread(buf, 1, sizeof buf - 1, c.var.out);
    std::fclose(c.var.out);
    c.var.out = nullptr;
    // Twenty results fit on a line and the other five go to an indented second one. Pair 20 opens
    // it with 0a, as 20 % 11 + 1 is 10. The number in the heading is the zero-based index, so t[1]
    // prints as 001.
    EXPECT_STREQ(buf,
                 "Test 001: 01 02 03 04 05 06 07 08 09 0a 0b 01 02 03 04 05 06 07 08 09 "
                 "\n          0a 0b 01 02 03 "
                 "\n\n");
}

// Test 0 has ID 0TB021 and matches the entry 1TB021, since the first character is ignored; of its
// code 0x1C3 the byte 0xC3 is sent. An ID that is not in the table gives 0xFF, so each test start
// still sends a code.
TEST_F(RunTestTest, PostCodeFromTheHangIdTable) {
    c.hang_tracking = 1;
    c.hangid_count = 3;
    shell_hang_ids[0] = HANG_ID{0x41, "0TB001"};
    shell_hang_ids[1] = HANG_ID{0x42, "0vg010"};  // case does not matter
    shell_hang_ids[2] = HANG_ID{0x1C3, "1TB021"};  // nor the bus digit; the low byte is sent
    sim::Machine& m = sim::current();
    // Drop whatever was sent during the boot, so that the counts below cover the tests alone.
    m.post_codes.clear();
    run_test(0);
    run_test(1);
    t[1].error_id = "0VG099";
    run_test(1);
    ASSERT_EQ(m.post_codes.size(), 3u);
    EXPECT_EQ(m.post_codes[0], std::make_pair(1, 0xC3u));
    EXPECT_EQ(m.post_codes[1], std::make_pair(1, 0x42u));
    EXPECT_EQ(m.post_codes[2], std::make_pair(1, 0xFFu));
    // Without hang tracking nothing goes to the POST card.
    c.hang_tracking = 0;
    run_test(0);
    EXPECT_EQ(m.post_codes.size(), 3u);
}

TEST_F(RunTestTest, PllStateIsSavedAndRestoredAroundTheTest) {
    reg_access = REG_ACCESS{fake_w32, fake_w16, fake_w8, fake_r32, fake_r16, fake_r8};
    // Seven different values, so a restore that mixes up two registers is noticed.
    const u32 start[7] = {0x11111111, 0x22222222, 0x33333333, 0x44444444, 0x55555555, 0x66666666, 0x77777777};
    // Also empties the write log, so the next call's log starts with the first clock write of that
    // call.
    auto reset = [&] {
        pll = {{0x01, start[0]}, {0x2D, start[1]}, {0x12, start[2]}, {0x0D, start[3]}, {0x35, start[4]},
               {0x08, start[5]}};
        regs = {{0x800, start[6]}};
        writes.clear();
    };
    // While the test runs: the values of the table; afterwards: the saved
    // values in the order CLK_PIN, PIXCLKS, MCLK, SCLK, SCLK_MORE, VCLK_ECP, TV_MASTER.
    static std::map<u32, u32> during;
    // Both maps are static because the lambda below becomes a plain function pointer and so cannot
    // capture local variables.
    static std::map<u32, u32> pll_during;
    shell_runners.single = [](SHELL_CL*, TEST_ENTRY*, MODE_ENTRY*, const FONT_DESC*, i16, i16, QRL_UDWORD**,
                              const char*, SHELL_FILTER_FN) -> i16 {
        during = regs;
        pll_during = pll;
        // The stop result must not skip the restore.
        return 7;
    };
    QRL_cfgptr->dualcrtc = nullptr;
    c.fclks = 1;
    for (int chip : {(int)is_hesper, (int)is_ilmar}) {
        SCOPED_TRACE(chip);
        QRL_cfgptr->caps[is_hesper] = QRL_cfgptr->caps[is_ilmar] = 0;
        QRL_cfgptr->caps[chip] = 1;
        reset();
        EXPECT_EQ(run_test(0), 7);  // restored also when the test stopped the run
        EXPECT_EQ(pll_during[0x01], start[0] & 0xFFF7FFFFu);
        // Worked through: 0x22222222 becomes 0x22220222 here, 0x33333333 becomes 0x333F3333 in the
        // next check, and 0x55555555 becomes 0x55550757 in the one for register 0x35.
        EXPECT_EQ(pll_during[0x2D], start[1] & 0xFFFF073Fu);
        EXPECT_EQ(pll_during[0x12], start[2] | 0x003F0000u);
        EXPECT_EQ(pll_during[0x0D], start[3] | 0xFFFFFFF8u);
        EXPECT_EQ(pll_during[0x35], (start[4] & 0xFFFF0FFFu) | 0x00000707u);
        EXPECT_EQ(pll_during[0x08], (start[5] & 0xFFFFFF3Fu) | 0x000C0000u);
        EXPECT_EQ(during[0x800], start[6] & 0xBFFFFFFFu);
        // One write for each of the seven registers before the test and one after it. Anything
        // more would be a clock register touched without being expected.
        ASSERT_EQ(writes.size(), 14u);
        // The second half of the log is the restore, and its order is checked along with its
        // values.
        const std::vector<std::pair<u32, u32>> restore(writes.begin() + 7, writes.end());
        EXPECT_EQ(restore, (std::vector<std::pair<u32, u32>>{{0x1001, start[0]}, {0x102D, start[1]},
                                                              {0x1012, start[2]}, {0x100D, start[3]},
                                                              {0x1035, start[4]}, {0x1008, start[5]},
                                                              {0x800, start[6]}}));
    }
    // Other chips, or no fclks: no clock register is touched.
    QRL_cfgptr->caps[is_hesper] = QRL_cfgptr->caps[is_ilmar] = 0;
    reset();
    run_test(0);
    EXPECT_TRUE(writes.empty());
    QRL_cfgptr->caps[is_hesper] = 1;
    // The chip is now a fitting one, so the missing option alone must keep the clocks untouched.
    c.fclks = 0;
    reset();
    run_test(0);
    EXPECT_TRUE(writes.empty());
}

// Width and height must both match: 480x640 is not taken for 640x480. A resolution without a
// number gives 0.
TEST(DriverModes, BiosModeNumbersOfTvResolutions) {
    struct Case {
        i16 x, y, mode;
    } cases[] = {
        {640, 400, 0xE1},  {320, 200, 0xE2},  {320, 240, 0xE3},   {512, 384, 0xE4},   {400, 300, 0xE5},
        {640, 350, 0xE6},  {720, 480, 0xE7},  {848, 480, 0xE8},   {720, 576, 0xE9},   {640, 480, 0x12},
        {800, 600, 0x6A},  {1024, 768, 0x55}, {1280, 1024, 0x83}, {1600, 1200, 0x84}, {1400, 1050, 0x85},
        {1152, 864, 0},    {480, 640, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(shell_bios_mode_number(c.x, c.y), c.mode) << c.x << "x" << c.y;
}

// The whole way from the command line: the parser's selections, repeat count
// and hang-ID file, then the driver with the real dispatcher and a recording
// runner.
struct Seen {
    int test;
    i32 pass;
    // Last code sent before the runner was entered, or 0 if there was none. This shows that the
    // code goes out before the test starts and not after it.
    u32 post;
    std::string status;
};
std::vector<Seen> seen;
std::map<std::pair<int, int>, i16> seen_results;
// Takes the place of the single runner below the real dispatcher, so the POST code and the hang
// marker it sees are the ones shell_run_test produced.
i16 post_recording_runner(SHELL_CL* c, TEST_ENTRY*, MODE_ENTRY*, const FONT_DESC*, i16 index, i16, QRL_UDWORD**,
                          const char*, SHELL_FILTER_FN) {
    const auto& codes = sim::current().post_codes;
    seen.push_back({index + 1, c->var.suite_passes, codes.empty() ? 0u : codes.back().second,
                    read_file(c->var.status_name)});
    auto it = seen_results.find({c->var.suite_passes, index + 1});
    return it == seen_results.end() ? 1 : it->second;
}

// Joins parser and driver: run parses the tokens into cl and a ProgramRun, then hands both to
// shell_run_tests. Unlike DriverTest, nothing in cl is set by hand, so these tests fail if the two
// halves disagree about options or selections.
class DriverFromCommandLineTest : public SimTest {
  protected:
    static constexpr int N = 8;
    TEST_ENTRY tests[N]{};
    char names[N][16]{};
    char ids[N][16]{};
    std::string cwd, tmp;
    void SetUp() override {
        boot();
        for (int i = 0; i < N; ++i) {
            std::snprintf(names[i], sizeof names[i], "t%d", i + 1);
            std::snprintf(ids[i], sizeof ids[i], "0TB%03d", i + 1);
            tests[i].description = "A test                         ";
            tests[i].name = names[i];
            tests[i].error_id = ids[i];
        }
        QRL_cfgptr->dualcrtc = nullptr;
        reg_access = REG_ACCESS{fake_w32, fake_w16, fake_w8, fake_r32, fake_r16, fake_r8};
        shell_runners = SHELL_RUNNERS{post_recording_runner, nullptr, nullptr, nullptr};
        seen.clear();
        seen_results.clear();
        cwd = std::filesystem::current_path();
        tmp = std::filesystem::temp_directory_path() / ("driver_cl_test_" + std::to_string(getpid()));
        std::filesystem::create_directories(tmp);
        std::filesystem::current_path(tmp);
    }
    void TearDown() override {
        // Close while the temporary directory is still current: with ps the close writes the
        // status file under a relative name, which would otherwise land in the caller's directory.
        shell_close(&cl);
        std::filesystem::current_path(cwd);
        std::filesystem::remove_all(tmp);
        SimTest::TearDown();
    }
    i16 run(std::vector<std::string> a) {
        // As in command_line, the name goes in before the pointers are taken. The strings then
        // live in a until run returns, which covers the parse as well as the tests.
        a.insert(a.begin(), "quibran");
        std::vector<char*> argv;
        for (std::string& x : a) argv.push_back(x.data());
        static const char* const help[] = {""};
        // No dispatcher is named here, so the driver falls back on the real one, which picks its
        // runner from shell_runners.
        const ProgramStart program{.name = "QUIBRAN",
                                   .version = "1.06",
                                   .log_name = "QUIBRAN.LOG",
                                   .status_name = "ERRORID.TMP",
                                   .chk_name = "QUIBRAN.CHK",
                                   .help = help,
                                   .tests = tests,
                                   .test_count = N};
        ProgramRun r{.text_mode = 3};
        EXPECT_EQ(shell_parse_command_line(&cl, program, static_cast<int>(argv.size()), argv.data(), r), 1);
        // Codes from the boot or the parse would otherwise be counted as test starts.
        sim::current().post_codes.clear();
        return shell_run_tests(&cl, program, r);
    }
};

TEST_F(DriverFromCommandLineTest, RepeatsHangIdsAndHangMarkers) {
    // The temporary stream closes at the end of the statement, so the parser finds the complete
    // file. The entry 1tb005 must match test 5's 0TB005 in spite of its case and first digit.
    std::ofstream("h.txt") << "P41   0TB001\nP42   0TB003\nP3C   1tb005\n";
    EXPECT_EQ(run({"-nw", "-ps", "-hangid:h.txt", "-r3", "2", "5"}), 0);
    ASSERT_EQ(seen.size(), 6u);
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        const bool five = i % 2 == 1;
        EXPECT_EQ(seen[i].test, five ? 5 : 2);
        // Two tests to a pass: entries 0 and 1 belong to pass 0, 2 and 3 to pass 1, 4 and 5 to
        // pass 2.
        EXPECT_EQ(seen[i].pass, static_cast<i32>(i / 2));
        EXPECT_EQ(seen[i].post, five ? 0x3Cu : 0xFFu);  // the last entry names test 5; test 2 is unlisted
        EXPECT_EQ(seen[i].status, five ? "0TB005H\n" : "0TB002H\n");
    }
    EXPECT_EQ(cl.var.suite_passes, 3);
    EXPECT_EQ(cl.stopped, 0);
    EXPECT_EQ(sim::current().post_codes.size(), 6u);  // one code per test start
}

// "^7" excludes a test that was not selected, so it must neither add a run nor disturb the stop.
// Of the three passes asked for, the second breaks off at test 5.
TEST_F(DriverFromCommandLineTest, EscInTheSecondPassStopsTheRun) {
    seen_results[{1, 5}] = 7;
    EXPECT_EQ(run({"-nw", "-r3", "2", "5", "^7"}), 1);
    std::vector<int> order;
    for (const Seen& k : seen) order.push_back(k.test);
    EXPECT_EQ(order, std::vector<int>({2, 5, 2, 5}));
    EXPECT_EQ(cl.var.suite_passes, 2);
    EXPECT_EQ(cl.stopped, 1);
    EXPECT_TRUE(sim::current().post_codes.empty());  // no hang-ID file: no codes
}

// "^6" comes after the range that contains 6 and still removes it, so an exclusion works
// regardless of its place on the line. The parser handles it; the driver itself just passes over
// such tokens.
TEST_F(DriverFromCommandLineTest, RangesNamesAndExclusions) {
    EXPECT_EQ(run({"-nw", "5to7", "2", "^6", "T8"}), 0);
    std::vector<int> order;
    for (const Seen& k : seen) order.push_back(k.test);
    EXPECT_EQ(order, std::vector<int>({5, 7, 2, 8}));
}

}  // namespace
