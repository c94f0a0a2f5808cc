// The mode-list runners: per-mode statuses, the stop rules, suite repeats,
// the no-run form of idf and the lines written after a test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "display/dualcrtc.h"
#include "shell/errors.h"
#include "shell/fonts.h"
#include "shell/hooks.h"
#include "shell/idfile.h"
#include "qrl/cfg.h"
#include "shell/runner.h"
#include "shell/modes.h"
#include "tests/sim_fixture.h"

namespace {

// What the fake test does in the mode it is called for.
struct Script {
    // Also numbers the error messages, so a test can tell which call produced a kept line.
    int calls = 0;
    std::vector<i16> slots;
    bool fail = false;      // report an error
    bool abort = false;     // ask to abort
    // Font and refresh rate are those of the latest call; only the slots are collected for every
    // call.
    const FONT_DESC* font = nullptr;
    i16 refresh = 0;
};
// Global because the runner calls the test through a plain function pointer with only a TEST.
// SetUp resets it, and tests that run a list several times reset it between rounds.
Script script;

// Follows the frame of a shell test: begin, reports, end, return of the status. What
// shell_test_begin stores in saved has to be handed on to the report and to the end call.
i16 fake_test(TEST* t) {
    ++script.calls;
    script.slots.push_back(t->slot);
    script.font = t->font;
    script.refresh = t->mode_refresh;
    i16 saved, flag, status, abort;
    shell_test_begin(&saved, &flag, &status, &abort, t);
    if (script.fail) {
        char msg[32];
        std::snprintf(msg, sizeof msg, "call %d failed", script.calls);
        shell_report_test_error(&flag, &status, saved, t, 0, 0, msg);
    }
    // Set only on request, so otherwise the value from shell_test_begin goes on to shell_test_end.
    if (script.abort) abort = 1;
    shell_test_end(saved, abort, &status, t);
    return status;
}

// Gives an empty string when the file does not exist, so comparing with expected text also checks
// that the file was written.
std::string slurp(const char* name) {
    std::ifstream in(name);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Holds one test entry at index 0 with its result array. A test boots the simulated machine,
// chooses keys with use_keys() and calls run(), then looks at the results, the script and any
// files written. Results are not cleared between two run() calls of one test, which some tests
// rely on.
class Runner : public SimTest {
  protected:
    std::unique_ptr<SHELL_CL> shell = std::make_unique<SHELL_CL>();
    MODE_RESULT results[SHELL_NSLOTS] = {};
    std::vector<i32> keys;
    TEST_ENTRY entry{};

    void SetUp() override {
        script = Script{};
        // The zeroed record would ask for no repeats at all; shell_set_defaults, which also gives
        // 1, is not called here.
        shell->var.subtest_repeat = 1;
        entry.description = "VGA memory test                ";
        entry.test = fake_test;
        entry.error_id = "0VG010";
        entry.name = "VgaMaDr";
        // With this flag the runner calls the test without setting the mode, so most tests here do
        // not depend on a mode set.
        entry.flags = TEST_FLAG_NO_MODE_SET;
        entry.results = results;
        qrl_cfg.dualcrtc = nullptr;
        // The files a runner writes land in a directory of this test's own.
        char tmpl[] = "/tmp/runner_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        ASSERT_NE(getcwd(old_dir_, sizeof old_dir_), nullptr);
        ASSERT_EQ(chdir(dir_.c_str()), 0);
    }
    void TearDown() override {
        // Both files have to go before rmdir, which fails on a directory that is not empty.
        std::remove(SHELL_IDFILE);
        std::remove("trk.txt");
        if (chdir(old_dir_) == 0) rmdir(dir_.c_str());
        SimTest::TearDown();
    }
    std::string dir_;
    char old_dir_[4096] = {};
    // The entry points into the keys vector, so another call replaces the list. Passing false for
    // available leaves the rows as they are; it does not make them unavailable.
    void use_keys(std::initializer_list<i32> k, bool available = true) {
        keys.assign(k);
        keys.push_back(MODE_KEY_END);
        entry.keys = keys.data();
        for (i32 key : k) {
            i32 row = modelist_find_key(key);
            ASSERT_EQ(mode_table[row].key, key);
            if (available) mode_table[row].available = 1;
        }
    }
    // Chooses the runner only. The caller has to set qrl_cfg.dualcrtc to match, and neither call
    // passes reference arrays or a filter.
    i16 run(bool dual = false) {
        const FONT_DESC* font = font_8x14();
        if (dual) return shell_run_mode_list_test(shell.get(), &entry, mode_table, font, 0, 1, nullptr, "chk", nullptr);
        return shell_run_mode_list_test_single(shell.get(), &entry, mode_table, font, 0, 1, nullptr, "chk", nullptr);
    }
};

TEST_F(Runner, ATestThatSetsNoModeRunsOncePerKeyWithItsContext) {
    boot();
    use_keys({60051, 70000});
    for (bool dual : {false, true}) {
        SCOPED_TRACE(dual ? "mode-list runner" : "single-output runner");
        qrl_cfg.dualcrtc = dual ? &dualcrtc_block : nullptr;
        // Leaves room for both modes, as the mode-list runner skips a mode that does not fit in
        // video memory.
        qrl_cfg.mem_size = 32u << 20;
        script = Script{};
        EXPECT_EQ(run(dual), RUN_GO_ON);
        EXPECT_EQ(script.calls, 2);
        EXPECT_EQ(script.slots, (std::vector<i16>{51, 0}));
        // run() passes the 8x14 font, so the runner itself replaces it for this mode. The script
        // holds the font of the last call, the one for key 70000.
        EXPECT_EQ(script.font, font_6x6()) << "320 x 200 is labelled with the 6x6 font";
        EXPECT_EQ(script.refresh, 70);
        for (int slot : {51, 0}) {
            EXPECT_EQ(results[slot].status, MR_PASSED);
            EXPECT_EQ(results[slot].flags & 0xF, 1);
        }
        // Set from the first key of the list, not the lowest slot: 51 comes before 0.
        EXPECT_EQ(shell->var.first_slot, 51);
        EXPECT_EQ(shell->failure, 0);
    }
}

// 640 x 480 at 8 bpp needs 640 x 480 bytes: more than a 256 KB adapter has.
// The mode-list runner skips it; the single-output runner leaves that to the
// program's filter.
TEST_F(Runner, AModeLargerThanVideoMemoryIsSkippedOnlyByTheModeListRunner) {
    boot();
    use_keys({60051});
    // 640 x 480 at one byte a pixel is 307200 bytes, against 262144 here.
    qrl_cfg.mem_size = 256u << 10;
    for (bool dual : {true, false}) {
        qrl_cfg.dualcrtc = dual ? &dualcrtc_block : nullptr;
        // Clears the status the other runner left, so that each round shows its own.
        results[51] = MODE_RESULT{};
        script = Script{};
        EXPECT_EQ(run(dual), RUN_GO_ON);
        EXPECT_EQ(results[51].status, dual ? MR_SKIPPED : MR_PASSED);
        EXPECT_EQ(script.calls, dual ? 0 : 1);
    }
}

// Everything the program's filter is told about a mode, as it saw it.
struct FilterCall {
    SHELL_CL* cl;
    TEST_ENTRY* tests;
    void* modes;
    i16 index;
    i32* keys;
    i32 key;
    i16 row, slot;
    u32 mem_size, frame, buffer, left;
    QRL_CFG* cfg;
    // Copied during the call, so the check of the size does not have to read through cfg after the
    // runner has returned.
    u32 cfg_mem_size;
    // The value on entry. The filter only reads it, so a 0 here also means that the mode goes on
    // to run.
    i16 skip;
};
std::vector<FilterCall> filter_calls;
// A plain function so that it can be passed as the runner's filter, hence the global vector that
// it fills.
void recording_filter(SHELL_CL* c, TEST_ENTRY* tests, void* modes, i16 index, i32* keys, i32 key, i16 row,
                      i16 slot, u32 mem_size, u32 frame, u32 buffer, u32 left, QRL_CFG* cfg, i16* skip) {
    filter_calls.push_back(
        {c, tests, modes, index, keys, key, row, slot, mem_size, frame, buffer, left, cfg, cfg->mem_size, *skip});
}

class RunnerFilter : public Runner {
  protected:
    void SetUp() override {
        Runner::SetUp();
        filter_calls.clear();
    }
};

// 800 x 600 at 32 bpp: a pitch of 800 pixels (3200 bytes are 16-byte
// aligned; tiled, the 256-byte alignment makes 3328 bytes, 832 pixels) over
// 608 lines.  A frame larger than the adapter leaves 0, and the single-output
// runner still runs the mode.
TEST_F(RunnerFilter, TheFilterSeesTheKeyTheSizesAndTheSnapshot) {
    boot();
    // The call for 85065 is the one examined; the first key makes it the second call and so shows
    // that the values belong to the current key.
    use_keys({60051, 85065});
    const i32 row = modelist_find_key(85065);
    struct Case {
        const char* name;
        bool dual;
        i16 tile;
        // Untiled, the frame is 800 x 608 x 4 = 1945600 bytes and the buffer, at two bytes a
        // pixel, 972800. Of 2097152 bytes that leaves 151552. In the last case 1048576 bytes are
        // less than the frame, and an unsigned difference would wrap, so 0 is expected. That case
        // uses the single-output runner because the mode-list runner would skip the mode.
        u32 mem_size;
        u32 frame, buffer, left;
    } cases[] = {
        {"single-output runner", false, 0, 2u << 20, 800u * 608 * 4, 800u * 608 * 2, (2u << 20) - 800u * 608 * 4},
        {"mode-list runner", true, 0, 2u << 20, 800u * 608 * 4, 800u * 608 * 2, (2u << 20) - 800u * 608 * 4},
        {"tiled pitch", false, 1, 4u << 20, 832u * 608 * 4, 832u * 608 * 2, (4u << 20) - 832u * 608 * 4},
        {"frame larger than memory", false, 0, 1u << 20, 800u * 608 * 4, 800u * 608 * 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qrl_cfg.dualcrtc = c.dual ? &dualcrtc_block : nullptr;
        qrl_cfg.mem_size = c.mem_size;
        shell->tile = c.tile;
        filter_calls.clear();
        script = Script{};
        const FONT_DESC* font = font_8x14();
        if (c.dual)
            shell_run_mode_list_test(shell.get(), &entry, mode_table, font, 0, 1, nullptr, "chk", recording_filter);
        else
            shell_run_mode_list_test_single(shell.get(), &entry, mode_table, font, 0, 1, nullptr, "chk",
                                            recording_filter);
        // Has to stop the test on a mismatch, since the next line indexes the second call.
        ASSERT_EQ(filter_calls.size(), 2u);
        const FilterCall& f = filter_calls[1];
        EXPECT_EQ(f.cl, shell.get());
        EXPECT_EQ(f.tests, &entry);
        EXPECT_EQ(f.modes, static_cast<void*>(mode_table));
        EXPECT_EQ(f.index, 0);
        EXPECT_EQ(f.keys, entry.keys);
        EXPECT_EQ(f.key, 85065);
        EXPECT_EQ(f.row, row);
        EXPECT_EQ(f.slot, 65);
        EXPECT_EQ(f.mem_size, c.mem_size);
        EXPECT_EQ(f.frame, c.frame);
        EXPECT_EQ(f.buffer, c.buffer);
        EXPECT_EQ(f.left, c.left);
        ASSERT_NE(f.cfg, nullptr);
        EXPECT_EQ(f.cfg_mem_size, c.mem_size);
        EXPECT_EQ(f.skip, 0);
        EXPECT_EQ(filter_calls[0].key, 60051);
        EXPECT_EQ(script.calls, 2) << "the filter skipped nothing";
    }
}

TEST_F(Runner, UnavailableRowsAreNotInstalledOrNotAvailable) {
    boot();
    use_keys({51, 60073}, false);
    // Cleared by hand because use_keys() only ever marks rows as available.
    mode_table[modelist_find_key(51)].available = 0;
    mode_table[modelist_find_key(60073)].available = 0;
    EXPECT_EQ(run(), RUN_GO_ON);
    EXPECT_EQ(script.calls, 0);
    // The key decides between the two statuses: 51 has no refresh part, while 60073 has 60 in
    // front of slot 73.
    EXPECT_EQ(results[51].status, MR_NOT_INSTALLED) << "a BIOS-mode key";
    EXPECT_EQ(results[73].status, MR_NOT_AVAILABLE) << "a key with a refresh rate";
    EXPECT_EQ(shell->failure, 0);
}

// Suite repeat 2: the slot fails in pass 1, passes in pass 2; the failure
// and its first error lines stay.
TEST_F(Runner, AFailureInTheFirstSuitePassSurvivesAPassingSecond) {
    boot();
    use_keys({60051});
    script.fail = true;
    EXPECT_EQ(run(), RUN_GO_ON);
    EXPECT_EQ(results[51].status, MR_FAILURE);
    EXPECT_EQ(shell->failure, 1);
    script.fail = false;
    // The results are left as they are on purpose. This call passes, but must not replace the
    // failure or the lines that the first call stored.
    EXPECT_EQ(run(), RUN_GO_ON);
    EXPECT_EQ(results[51].status, MR_FAILURE);
    EXPECT_STREQ(results[51].error_line, "    Error ID 0VG010");
    EXPECT_STREQ(results[51].detail_line, "    call 1 failed");
}

TEST_F(Runner, AnAbortRequestKeepsThePassAndStopsTheRestOfTheList) {
    boot();
    use_keys({60051, 70000, 60073});
    script.abort = true;
    EXPECT_EQ(run(), RUN_STOP);
    EXPECT_EQ(script.calls, 1);
    // The mode that asked for the abort keeps its own status; only the modes after it are marked
    // as stopped.
    EXPECT_EQ(results[51].status, MR_PASSED);
    EXPECT_EQ(results[0].status, MR_STOPPED);
    EXPECT_EQ(results[73].status, MR_STOPPED);
    EXPECT_EQ(results[73].flags & 0xF, 1) << "the remaining keys are still visited";
}

TEST_F(Runner, EscBetweenModesAndExitOnFirstErrorStopTheRun) {
    struct Case {
        const char* machine;
        bool eofe, fail;
        int calls;
    } cases[] = {
        {"keys = ESC\n", false, false, 1},
        {"keys = x\n", false, false, 3},  // other keys are dropped
        {"", true, true, 1},
        {"", false, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        boot(c.machine);
        use_keys({60051, 70000, 60073});
        // A stored failure survives a later pass, so results of one case would reach the next
        // without this.
        for (MODE_RESULT& r : results) r = MODE_RESULT{};
        script = Script{};
        script.fail = c.fail;
        shell->failure = 0;
        shell->eofe = c.eofe;
        EXPECT_EQ(run(), c.calls == 1 ? RUN_STOP : RUN_GO_ON);
        EXPECT_EQ(script.calls, c.calls);
        if (c.calls == 1) {
            // The last key is marked too, which shows that the runner walks the rest of the list
            // after stopping.
            EXPECT_EQ(results[73].status, MR_STOPPED);
        }
    }
}

TEST_F(Runner, IdfWritesTheTimeAndItsNoRunFormSkipsEveryMode) {
    boot();
    use_keys({60051, 70000});
    shell->idf = 1;
    EXPECT_EQ(run(), RUN_GO_ON);
    // The second run overwrites the passes of the first with skipped and adds a second line to the
    // same file.
    shell->idf_skip = 1;
    EXPECT_EQ(run(), RUN_GO_ON);
    EXPECT_EQ(script.calls, 2) << "the no-run form calls no test";
    EXPECT_EQ(results[51].status, MR_SKIPPED);
    EXPECT_EQ(results[0].status, MR_SKIPPED);
    const std::string log = slurp(SHELL_IDFILE);
    EXPECT_EQ(log.substr(log.find('\n') + 1), "0VG010 VGA memory test                 N/A\n");
    const std::string first = log.substr(0, log.find('\n'));
    // The elapsed time varies, so the first line is checked only by its length and its fixed
    // beginning: 7 characters of id and blank, 31 of description and one blank make 39.
    ASSERT_EQ(first.size(), std::string("0VG010 VGA memory test                    0.00").size()) << first;
    EXPECT_EQ(first.substr(0, 39), "0VG010 VGA memory test                 ");
}

TEST_F(Runner, ElapsedTicksAreTakenModulo65536) {
    EXPECT_EQ(shell_elapsed_ticks(100, 282), 182);
    // The counter wrapped between the readings: 0x0010 - 0xFFF0 is -65504, and adding 65536 gives
    // 32, which is 0x20.
    EXPECT_EQ(shell_elapsed_ticks(0xFFF0, 0x0010), 0x20);
    EXPECT_EQ(shell_elapsed_ticks(5, 5), 0);
}

TEST_F(Runner, TheTrackLineNamesTheTestAndTheTimeOfDay) {
    boot("start_time = 09:08:07\n");
    use_keys({60051});
    shell->track = 1;
    shell->track_named = 1;
    std::snprintf(shell->var.track_name, sizeof shell->var.track_name, "trk.txt");
    EXPECT_EQ(run(), RUN_GO_ON);
    shell->genchksum = 1;  // no track line while generating checksums
    EXPECT_EQ(run(), RUN_GO_ON);
    // One line after two runs shows that the second run wrote none. The test at index 0 is
    // numbered 001.
    EXPECT_EQ(slurp("trk.txt"), "0VG010: Test#001 - 09:08:07\n");
}

TEST_F(Runner, AFailedModeSetIsAModeSetErrorOrUnderNomserrNotAvailable) {
    boot();
    use_keys({60073});
    // Without the no-mode-set flag the runner sets the mode itself. The set fails here, so the
    // test is never called.
    entry.flags = 0;
    for (bool nomserr : {false, true}) {
        shell->failure = 0;
        shell->nomserr = nomserr;
        EXPECT_EQ(run(), RUN_GO_ON);
        EXPECT_EQ(script.calls, 0);
        // The second round starts with the mode set error still in the slot and must replace it,
        // and nomserr also keeps the run from counting as failed.
        EXPECT_EQ(results[73].status, nomserr ? MR_NOT_AVAILABLE : MR_MODE_SET_ERROR);
        EXPECT_EQ(shell->failure, nomserr ? 0 : 1);
    }
}

// A test that leaves the same current checksums in every mode, marked for
// the outputs of `checksum_outputs`.
u16 checksum_outputs;
// Writes its status into the result itself instead of using the begin and end calls. Every value
// is nonzero and differs between groups, so a value in a wrong array can be recognised.
i16 checksum_test(TEST* t) {
    SHELL_CHECKSUMS& k = t->var->checksums;
    k.main = 0x11;
    for (u32 i = 0; i < 4; ++i) k.tv[i] = 0x20 + i;
    k.tmds = 0x33;
    k.lvds = 0x44;
    k.ext_tmds = 0x55;
    k.outputs = checksum_outputs;
    t->result->status = MR_PASSED;
    return MR_PASSED;
}

// `updaterdf` over a reference entry that, with TEST_FLAG_PER_OUTPUT, is a
// table of 22 per-output arrays.
class RunnerChecksums : public Runner {
  protected:
    void SetUp() override {
        // Saved before Runner::SetUp, which sets dualcrtc to null; saving afterwards would lose
        // the original value.
        saved_mem_size_ = qrl_cfg.mem_size;
        saved_dualcrtc_ = qrl_cfg.dualcrtc;
        Runner::SetUp();
        qrl_cfg.mem_size = 32u << 20;
        entry.test = checksum_test;
        entry.flags = TEST_FLAG_NO_MODE_SET | TEST_FLAG_PER_OUTPUT;
        shell->updaterdf = 1;
        for (int i = 0; i < 22; ++i) table_[i] = arrays_[i];
        // With TEST_FLAG_PER_OUTPUT the entry is really the address of a table of 22 array
        // pointers, hence the cast. The flag and the shape of the entry must agree for the
        // mode-list runner.
        refs_[0] = reinterpret_cast<QRL_UDWORD*>(table_);
    }
    void TearDown() override {
        qrl_cfg.mem_size = saved_mem_size_;
        qrl_cfg.dualcrtc = saved_dualcrtc_;
        Runner::TearDown();
    }
    i16 run_with_refs(bool dual) {
        qrl_cfg.dualcrtc = dual ? &dualcrtc_block : nullptr;
        if (dual) return shell_run_mode_list_test(shell.get(), &entry, mode_table, font_8x14(), 0, 1, refs_, "chk", nullptr);
        return shell_run_mode_list_test_single(shell.get(), &entry, mode_table, font_8x14(), 0, 1, refs_, "chk",
                                               nullptr);
    }
    // The per-output arrays holding a value at the slot, as {array, value}.
    std::vector<std::pair<int, u32>> filled(int slot) const {
        std::vector<std::pair<int, u32>> v;
        for (int i = 0; i < 22; ++i)
            if (arrays_[i][slot] != 0) v.push_back({i, arrays_[i][slot]});
        return v;
    }
    u32 saved_mem_size_ = 0;
    DUALCRTC_BLOCK* saved_dualcrtc_ = nullptr;
    QRL_UDWORD arrays_[22][SHELL_NSLOTS] = {};
    QRL_UDWORD* table_[22] = {};
    QRL_UDWORD* refs_[1] = {};
};

// Each group of values goes to the first output of the word that it has:
// main to CRT1 (0) or CRT2 (9), TV to TV1 (1-4) or TV2 (10-13), then TMDS
// (5, 14, 7, 16), external TMDS (18, 20, 19, 21) and LVDS (6, 15, 8, 17).
TEST_F(RunnerChecksums, TheModeListRunnerUpdatesTheFirstPerOutputArrayOfEachGroup) {
    boot();
    use_keys({60051});
    struct Case {
        const char* name;
        u16 outputs;
        std::vector<std::pair<int, u32>> filled;
    };
    // In 0x0110, bit 0x0100 is TMDS on CRTC2 and bit 0x0010 aux TMDS on CRTC1. The order 5, 14, 7,
    // 16 reaches 14 first, so 0x33 goes there and array 7 stays empty. A group without a bit in
    // the word stores nothing.
    const Case cases[] = {
        {"CRT on CRTC1", 0x0001, {{0, 0x11}}},
        {"CRT and TV on CRTC2", 0x00C0, {{9, 0x11}, {10, 0x20}, {11, 0x21}, {12, 0x22}, {13, 0x23}}},
        {"TV on both: CRTC1 first", 0x0082, {{1, 0x20}, {2, 0x21}, {3, 0x22}, {4, 0x23}}},
        {"TMDS on CRTC2 before aux TMDS on CRTC1", 0x0110, {{14, 0x33}}},
        {"aux TMDS on CRTC2", 0x0400, {{16, 0x33}}},
        {"external TMDS on CRTC2 before its aux on CRTC1", 0x6000, {{20, 0x55}}},
        {"aux LVDS on CRTC1 before aux LVDS on CRTC2", 0x0820, {{8, 0x44}}},
        {"LVDS on CRTC1 and TMDS on CRTC1", 0x000C, {{5, 0x33}, {6, 0x44}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Old values would otherwise show up in filled() for the next case.
        std::memset(arrays_, 0, sizeof arrays_);
        checksum_outputs = c.outputs;
        EXPECT_EQ(run_with_refs(true), RUN_GO_ON);
        EXPECT_EQ(filled(51), c.filled);
    }
}

// The single-output runner has no per-output arrays: the entry is the test's
// one array and gets the main values, whatever the test's flags say.
TEST_F(RunnerChecksums, TheSingleOutputRunnerUpdatesOneMainArray) {
    boot();
    use_keys({60051});
    checksum_outputs = 0x00FF;
    QRL_UDWORD flat[SHELL_NSLOTS] = {};
    // Replaces the table by a plain array while the per-output flag stays set, which shows that
    // this runner does not look at the flag.
    refs_[0] = flat;
    EXPECT_EQ(run_with_refs(false), RUN_GO_ON);
    EXPECT_EQ(flat[51], 0x11u);
    EXPECT_EQ(flat[50], 0u);
}

// The run arrays are per call: what an earlier test left in a slot that this
// test does not visit is not copied into its reference arrays.
TEST_F(RunnerChecksums, RunArraysOfAnEarlierTestDoNotReachTheReferenceArrays) {
    boot();
    use_keys({60051});
    SHELL_CHECKSUMS& k = shell->var.checksums;
    // Slot 7 does not belong to key 60051, so a value found there afterwards could only be this
    // leftover.
    k.run_main[7] = k.run_tv[0][7] = k.run_tmds[7] = k.run_lvds[7] = k.run_ext_tmds[7] = 0xDEAD;
    checksum_outputs = 0xF03F;  // every group on CRTC1
    EXPECT_EQ(run_with_refs(true), RUN_GO_ON);
    EXPECT_EQ(filled(7), (std::vector<std::pair<int, u32>>{}));
    EXPECT_EQ(filled(51).size(), 8u) << "CRT, four TV, TMDS, LVDS and external TMDS";
}

}  // namespace
