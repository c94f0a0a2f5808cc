// The pass status files of the dual-CRTC tests: the per-pass groups of
// ".out" merged into ".ret" by priority, the error blocks of ".aux" sorted
// into ".tmp", and the quiet ends of a merge whose files do not open.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "display/dualcrtc.h"
#include "qrl/cfg.h"
#include "shell/driver.h"
#include "shell/pass_status.h"
#include "shell/shell.h"
#include "qrl/regaccess.h"
#include "tests/state_fixture.h"

namespace {

namespace fs = std::filesystem;

std::string read_file(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void write_file(const std::string& name, const std::string& body) { std::ofstream(name, std::ios::binary) << body; }

// n codes "cc " with a new line of ten blanks before every 20th.
std::string group_values(int n, const char* code) {
    std::string s;
    for (int p = 0; p < n; ++p) {
        if (p > 0 && p % 20 == 0) s += "\n          ";
        s += std::string(code) + " ";
    }
    return s;
}

// The nibble each pair's run leaves, by suite pass; written by the runner.
std::vector<std::vector<int>> nibbles_by_pass;
// Error blocks the runner appends to ".aux", by suite pass.
std::vector<std::string> aux_by_pass;

i16 scripted_dualcrtc(SHELL_CL* cl, TEST_ENTRY* tests, MODE_ENTRY*, const FONT_DESC*, i16 index, i16, QRL_UDWORD**,
                      const char*, SHELL_FILTER_FN) {
    const auto pass = static_cast<size_t>(cl->var.suite_passes);
    auto* pairs = reinterpret_cast<MODE_PAIRS*>(tests[index].keys);
    if (pass < nibbles_by_pass.size())
        for (size_t p = 0; p < nibbles_by_pass[pass].size(); ++p) pairs->routing[p] |= nibbles_by_pass[pass][p] << 12;
    if (pass < aux_by_pass.size() && cl->var.aux != nullptr) std::fputs(aux_by_pass[pass].c_str(), cl->var.aux);
    return 1;
}

// The driver saves and restores the AGP window's register around the run;
// no adapter is needed for that.
void ignore_w32(u32, u32) {}
void ignore_w16(u32, u16) {}
void ignore_w8(u32, u8) {}
u32 zero_r32(u32) { return 0; }
u16 zero_r16(u32) { return 0; }
u8 zero_r8(u32) { return 0; }

// A table of three tests in a temporary directory: 0 a mode-list test, 1 a
// dual-CRTC test with three pairs, 2 a dual-CRTC test with 45 pairs.  The
// files are named after the CHK base the driver builds: QUIBRAN here.
class PassStatus : public StateTest {
  protected:
    static constexpr i16 N = 3;
    SHELL_CL c{};
    TEST_ENTRY tests[N]{};
    i32 mode_keys[2] = {60051, MODE_KEY_END};
    i32 k1[46] = {}, k2[46] = {}, routing1[46] = {}, routing2[46] = {};
    MODE_PAIRS three{k1 + 42, k2 + 42, routing1};
    MODE_PAIRS forty_five{k1, k2, routing2};
    QRL_UDWORD ref[4] = {};
    QRL_UDWORD* refs[N] = {nullptr, ref, nullptr};
    DUALCRTC_BLOCK block{};
    std::string dir_;
    char old_dir_[4096] = {};

    void SetUp() override {
        reg_access = REG_ACCESS{ignore_w32, ignore_w16, ignore_w8, zero_r32, zero_r16, zero_r8};
        shell_set_defaults(&c);
        c.var.status_name[0] = 0;
        c.aux_files = 1;
        c.run_all = 1;
        for (int p = 0; p < 45; ++p) k1[p] = k2[p] = 60051;
        k1[45] = k2[45] = MODE_KEY_END;
        tests[0] = TEST_ENTRY{"VGA memory test                ", nullptr, nullptr, mode_keys, "0VG010", "Vga", 0, 0,
                              nullptr, nullptr};
        tests[1] = TEST_ENTRY{"Dual CRTC test                 ", nullptr, nullptr, reinterpret_cast<i32*>(&three),
                              "0DC001", "Dual", TEST_KIND_PAIRS, 0, nullptr, nullptr};
        tests[2] = TEST_ENTRY{"Dual CRTC long test            ", nullptr, nullptr,
                              reinterpret_cast<i32*>(&forty_five), "0DC002", "Long", TEST_KIND_PAIRS, 1, nullptr,
                              nullptr};
        QRL_cfgptr->dualcrtc = &block;
        shell_runners.dualcrtc = scripted_dualcrtc;
        shell_install_pass_status();
        nibbles_by_pass.clear();
        aux_by_pass.clear();
        char tmpl[] = "/tmp/pass_status_test_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        ASSERT_NE(getcwd(old_dir_, sizeof old_dir_), nullptr);
        ASSERT_EQ(chdir(dir_.c_str()), 0);
        std::strcpy(c.var.chk_base, "QUIBRAN");
    }
    void TearDown() override {
        nibbles_by_pass.clear();
        aux_by_pass.clear();
        if (chdir(old_dir_) == 0) fs::remove_all(dir_);
        StateTest::TearDown();
    }
    // The whole suite through the driver, as often as asked.
    void run_suite(i32 repeat) {
        c.var.suite_repeat = repeat;
        const ProgramStart program{.name = "t", .version = "1", .chk_name = "QUIBRAN.CHK", .tests = tests,
                                   .test_count = N, .refs = refs};
        const ProgramRun run{.text_mode = 3, .first_selection = 0, .selection_flag = 1, .token_count = 0};
        shell_run_tests(&c, program, run);
    }
    void merge() {
        shell_merge_aux_file(&c, tests, N);
        shell_merge_out_file(&c, tests, N);
    }
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(".")) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

}  // namespace

TEST(PassStatusMerge, TheWorstCodeByTheFixedPriority) {
    struct Row {
        const char* name;
        i16 new_code, merged, result;
    } rows[] = {
        {"passed and aborted: passed", 1, 7, 1},
        {"aborted and passed: passed", 7, 1, 1},
        {"not available and not executed", 6, 0, 6},
        {"not executed and not ready", 0, 5, 0},
        {"a failure above every other", 2, 8, 2},
        {"a time-out above a mode-set error", 8, 3, 8},
        {"not installed above skipped", 4, 9, 4},
        {"skipped above passed", 9, 1, 9},
        {"not ready alone stays", 5, 5, 5},
        {"an unknown code gives way", 0xC, 1, 1},
        {"two unknown codes leave the merged one", 0xC, 0xD, 0xD},
    };
    i16 new_codes[PASS_STATUS_CODES] = {};
    i16 merged[PASS_STATUS_CODES] = {};
    for (size_t i = 0; i < std::size(rows); ++i) {
        new_codes[i] = rows[i].new_code;
        merged[i] = rows[i].merged;
    }
    new_codes[PASS_STATUS_CODES - 1] = 2;  // the last entry is merged too
    shell_merge_status_codes(new_codes, merged);
    for (size_t i = 0; i < std::size(rows); ++i) EXPECT_EQ(merged[i], rows[i].result) << rows[i].name;
    EXPECT_EQ(merged[PASS_STATUS_CODES - 1], 2);
}

TEST(PassStatusNames, ANameThatDoesNotFitIsNoName) {
    char name[12];
    EXPECT_TRUE(shell_pass_file_name(name, sizeof name, "QUIBRAN", "aux"));
    EXPECT_STREQ(name, "QUIBRAN.aux");
    EXPECT_FALSE(shell_pass_file_name(name, sizeof name, "QUIBRANX", "aux"));
    // A host path fits whole; only one longer than the host allows does not.
    EXPECT_EQ(shell_open_pass_file(std::string(SHELL_PATH_CHARS, 'Q').c_str(), "aux", "w"), nullptr);
}

// Three passes: pair 0 passes, fails, passes; pair 1 is aborted once and
// passes twice; pair 2 is not available, not executed, not available.  The
// summary's files hold the worst of each; the run's own files are gone, and
// without any error block no ".tmp" is made.
TEST_F(PassStatus, ThreePassesMergeIntoOneGroupPerTest) {
    nibbles_by_pass = {{1, 7, 6}, {2, 1, 0}, {1, 1, 6}};
    run_suite(3);
    EXPECT_EQ(read_file("QUIBRAN.ret"), "Test 001: 02 01 06 \n");
    EXPECT_EQ(files(), std::vector<std::string>{"QUIBRAN.ret"});
}

// The ".out" group of a test with 45 pairs takes three lines of 20, 20 and
// 5 values, each after the first starting with ten blanks; ".ret" keeps
// the layout.
TEST_F(PassStatus, FortyFivePairsTakeThreeLinesInOutAndRet) {
    for (int p = 0; p < 45; ++p) routing2[p] = 0x1000;
    c.var.out = shell_open_pass_file("QUIBRAN", "out", "w+");
    ASSERT_NE(c.var.out, nullptr);
    shell_run_test(&c, tests, nullptr, nullptr, 2, N, refs, "QUIBRAN.CHK", nullptr);
    std::fclose(c.var.out);
    c.var.out = nullptr;
    const std::string line_20 = "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ";
    EXPECT_EQ(read_file("QUIBRAN.out"), "Test 002: " + line_20 + "\n          " + line_20 +
                                            "\n          00 00 00 00 00 \n\n");

    write_file("QUIBRAN.out", "Test 002: " + group_values(45, "02") + "\n\nTest 002: " + group_values(45, "01") +
                                  "\n\n");
    merge();
    EXPECT_EQ(read_file("QUIBRAN.ret"), "Test 002: " + group_values(45, "02") + "\n");
}

// Blocks written out of order come back sorted by test and pair, each with
// its header, "s1::" and "s2::" lines only; blocks of one pair stay in run
// order.  Blocks of a mode-list test, of a pair beyond the list and under
// a header that does not read are dropped.
TEST_F(PassStatus, ErrorBlocksAreSortedByTestAndPair) {
    const std::string block_1_2 = "****Test 1 - Modelist 2\n    Error ID 0DC001\n  CRT:CRTC1 , TV:OFF\n"
                                  "  CRTC1: 640 x 480 - 8 bpp (60 Hz)\ns1::first of pair 2\n"
                                  "  CRTC2: 640 x 480 - 8 bpp (60 Hz)\ns2::second of pair 2\n\n";
    const std::string block_1_0a = "****Test 1 - Modelist 0\n    Error ID 0DC001\ns1::pair 0, first pass\n\n";
    const std::string block_1_0b = "****Test 1 - Modelist 0\n    Error ID 0DC001\ns2::pair 0, second pass\n\n";
    const std::string other = "****Test 0 - Modelist 0\ns1::mode-list test\n\n"
                              "****Test 1 - Modelist 3\ns1::beyond the list\n\n"
                              "****Test one - Modelist 0\ns1::no numbers\n\n"
                              "****Test 5 - Modelist 0\ns1::no such test\n\n";
    aux_by_pass = {block_1_2 + block_1_0a + other, block_1_0b};
    nibbles_by_pass = {{2, 1, 2}, {2, 1, 1}};
    run_suite(2);
    EXPECT_EQ(read_file("QUIBRAN.tmp"), "****Test 1 - Modelist 0\ns1::pair 0, first pass\n"
                                        "****Test 1 - Modelist 0\ns2::pair 0, second pass\n"
                                        "****Test 1 - Modelist 2\ns1::first of pair 2\ns2::second of pair 2\n");
    EXPECT_EQ(read_file("QUIBRAN.ret"), "Test 001: 02 01 02 \n");
    EXPECT_EQ(files(), (std::vector<std::string>{"QUIBRAN.ret", "QUIBRAN.tmp"}));
}

// Files a crashed run left behind: lines of any length, more than 200
// values, headers that do not read, groups of a mode-list test and of no
// test, and test numbers with leading zeros read as the decimals they are.
TEST_F(PassStatus, LeftoverOutFilesAreReadWithoutHarm) {
    struct Row {
        const char* name;
        std::string out;
        std::string ret;
    } rows[] = {
        {"a group of a mode-list test adds nothing", "Test 000: 02 \n\nTest 001: 01 01 01 \n\n",
         "Test 001: 01 01 01 \n"},
        {"a header that does not read is passed over", "Test abc: 02 02 02 \n\nTest 001: 01 06 01 \n\n",
         "Test 001: 01 06 01 \n"},
        {"values beyond 200 are ignored", "Test 001: 01 06 01 " + group_values(400, "02") + "\n\n",
         "Test 001: 01 06 01 \n"},
        {"a line longer than any group", "Test 001: 01 02 " + std::string(100000, 'x') + "\nTest 001: 06 06 06 \n",
         "Test 001: 01 02 06 \n"},
        {"lines outside a group and binary noise",
         std::string("\x01\x02noise\n\0\0\0\n", 12).append("Test 001: 08 01 01"),  // no line end: two values
         "Test 001: 08 01 00 \n"},
        {"no test of that number", "Test 007: 02 02 02 \n", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        write_file("QUIBRAN.out", r.out);
        merge();
        EXPECT_EQ(read_file("QUIBRAN.ret"), r.ret);
        EXPECT_FALSE(fs::exists("QUIBRAN.out"));
        fs::remove("QUIBRAN.ret");
    }

    // Test numbers carry leading zeros: "010" is test 10, not octal 8.
    TEST_ENTRY many[11] = {};
    for (TEST_ENTRY& t : many) t = tests[0];
    many[10] = tests[1];
    many[8] = tests[1];
    write_file("QUIBRAN.out", "Test 010: 02 01 01 \n\n");
    shell_merge_out_file(&c, many, 11);
    EXPECT_EQ(read_file("QUIBRAN.ret"), "Test 010: 02 01 01 \n");
}

// A file that does not open ends the merge quietly; the source file is
// deleted when it opened, an empty one too, and a missing one makes
// nothing.
TEST_F(PassStatus, AMergeWhoseFilesDoNotOpenEndsQuietly) {
    struct Row {
        const char* name;
        const char* aux;  // null: no file
        const char* out;
        bool blocked;     // ".tmp" and ".ret" are directories, which do not open
        std::vector<std::string> left;
    } rows[] = {
        {"no source files", nullptr, nullptr, false, {}},
        {"empty source files", "", "", false, {}},
        {"the results cannot be written", "****Test 1 - Modelist 0\ns1::x\n", "Test 001: 02 \n", true,
         {"QUIBRAN.ret", "QUIBRAN.tmp"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        if (r.aux != nullptr) write_file("QUIBRAN.aux", r.aux);
        if (r.out != nullptr) write_file("QUIBRAN.out", r.out);
        if (r.blocked) {
            fs::create_directory("QUIBRAN.tmp");
            fs::create_directory("QUIBRAN.ret");
        }
        testing::internal::CaptureStdout();
        merge();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(files(), r.left);
        for (const std::string& f : r.left) fs::remove(f);
    }
}
