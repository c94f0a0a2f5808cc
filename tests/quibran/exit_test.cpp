// quibran's exit routine: the '1'-key wait and the exit codes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/platform.h"
#include "quibran/quibran.h"
#include "tests/sim_fixture.h"

namespace {
class QuibranExit : public SimTest {
  protected:
    void SetUp() override {
        shell_set_defaults(&cl);
    }
};
}  // namespace

TEST_F(QuibranExit, WaitForOneConsumesKeysUpToIt) {
    boot("keys = x 1 2\n");
    ::testing::internal::CaptureStdout();
    shell_wait_key_1(1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Press '1' key to continue ...\n");
    EXPECT_EQ(plat_getch(), '2');
}

TEST_F(QuibranExit, ExtendedKeysDoNotCountAsOne) {
    // F1 comes as 0 then its scan code; "0x00 1" is an extended key whose
    // scan code is the character '1'.
    boot("keys = F1 0x00 1 1 2\n");
    ::testing::internal::CaptureStdout();
    shell_wait_key_1(1);
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(plat_getch(), '2');
}

TEST_F(QuibranExit, NoWaitWithoutTheFlagOrWithStatusReport) {
    boot("keys = 7\n");
    ::testing::internal::CaptureStdout();
    shell_wait_key_1(0);
    cl.pcdr = 1;  // report mode without its stream: switched off, no wait
    shell_wait_key_1(1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(cl.pcdr, 0);
    EXPECT_EQ(plat_getch(), '7');
}

TEST_F(QuibranExit, CodeOneWaitsForTheKeyUnlessNw) {
    boot("keys = x 1\n");
    EXPECT_EXIT(quibran_exit(&cl, 1), ::testing::ExitedWithCode(1), "");
    // Without keys left the wait ends the program with code 4 (the test
    // fixture's answer to a used-up script taken away, as in a program).
    boot("keys = x\n");
    EXPECT_EXIT((plat_endings = PlatEndings{}, quibran_exit(&cl, 1)), ::testing::ExitedWithCode(PLAT_EXIT_NO_KEYS),
                "No keyboard input left");
    cl.nw = 1;
    EXPECT_EXIT(quibran_exit(&cl, 1), ::testing::ExitedWithCode(1), "");
}

TEST_F(QuibranExit, CodesZeroAndTwoNeverWait) {
    boot("keys = x\n");
    for (i16 code : {0, 2}) EXPECT_EXIT(quibran_exit(&cl, code), ::testing::ExitedWithCode(code), "") << code;
}

TEST_F(QuibranExit, ClosesTheShellBeforeTheWait) {
    const std::string status = ::testing::TempDir() + std::to_string(::getpid()) + "_exit_test_ERRORID.TMP";
    std::remove(status.c_str());
    std::snprintf(cl.var.status_name, sizeof cl.var.status_name, "%s", status.c_str());
    cl.ps = 1;
    std::snprintf(cl.error_id, sizeof cl.error_id, "0TB");
    shell_set_error_id(&cl, "00X");
    boot("keys = 1\n");
    EXPECT_EXIT(quibran_exit(&cl, 1), ::testing::ExitedWithCode(1), "");
    std::ifstream in(status);
    std::stringstream s;
    s << in.rdbuf();
    EXPECT_EQ(s.str(), "0TB00X\n");
    std::remove(status.c_str());
}

// A passing run whose status file cannot be written must not look passed.
TEST_F(QuibranExit, AnUnwritableStatusFileTurnsAPassIntoOne) {
    const std::string dir = ::testing::TempDir() + std::to_string(::getpid()) + "_exit_test_status_dir";
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    std::snprintf(cl.var.status_name, sizeof cl.var.status_name, "%s", dir.c_str());
    cl.ps = 1;
    cl.nw = 1;
    boot();
    EXPECT_EXIT(quibran_exit(&cl, 0), ::testing::ExitedWithCode(1), "");
    ::rmdir(dir.c_str());
}

TEST(QuibranExitCode, FailureThenStopped) {
    struct Case {
        i16 failure, stopped, code;
    } cases[] = {{0, 0, 0}, {1, 0, 1}, {0, 1, 2}, {1, 1, 1}};
    for (const Case& c : cases) {
        SHELL_CL rec{};
        rec.failure = c.failure;
        rec.stopped = c.stopped;
        EXPECT_EQ(quibran_exit_code(&rec), c.code) << c.failure << c.stopped;
    }
}
