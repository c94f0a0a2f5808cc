// zelaudio's exit routine, FIFO time-out handler, key reader and test table.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "debugger/dbw.h"
#include "platform/platform.h"
#include "qrl/fifo.h"
#include "tests/qrl/qrl_fixture.h"
#include "zelaudio/zelaudio.h"

namespace {
// Checks what surrounds the audio tests: the exit routine, the FIFO time-out handler, the key
// reader, the test table and the stored debugger extension. Paths that end the process run in
// death tests, where a child process exits and its code and stderr text are compared. The fixture
// only sets the shell defaults; a test that needs the board or keys brings it up itself with a
// scripted key list, which decides whether a wait for a key can finish.
class ZelaudioFrame : public QrlTest {
  protected:
    void SetUp() override {
        QrlTest::SetUp();
        shell_set_defaults(&cl);
    }
};

// Screen output goes to stderr inside a death test, where the matcher sees it.
void screen_to_stderr() { ::dup2(2, 1); }
}  // namespace

TEST_F(ZelaudioFrame, TableRows) {
    for (int i = 0; i < ZELAUDIO_TEST_COUNT; ++i) {
        const TEST_ENTRY& t = zelaudio_tests[i];
        EXPECT_EQ(std::strlen(t.description), 38u) << i;
        if (std::strcmp(t.name, "audiocap") != 0) {
            EXPECT_EQ(std::strlen(t.name), 35u) << i;
        }
        EXPECT_EQ(t.keys[0], 234) << i;
        EXPECT_EQ(t.keys[1], -1) << i;
        EXPECT_EQ(t.setup, test_always_available) << i;
        // Rows 0 to 7 carry their number plus one, so row 7 has 0QW008; the rows after them share
        // 0QWxxx.
        EXPECT_STREQ(t.error_id, i < 8 ? std::string("0QW00" + std::to_string(i + 1)).c_str() : "0QWxxx") << i;
    }
    EXPECT_STREQ(zelaudio_tests[7].name, "audiocap");
    i16 skip = 0;
    zelaudio_test_hook(&cl, zelaudio_tests, nullptr, 0, zelaudio_tests[0].keys, 234, 0, 0, 0, 0, 0, 0, nullptr, &skip);
    EXPECT_EQ(skip, 0);
}

TEST_F(ZelaudioFrame, ExitWaitsForOneOnlyAfterAFailureWithoutNw) {
    boot("keys = x 1\n");
    EXPECT_EXIT((screen_to_stderr(), zelaudio_exit(&cl, 1)), ::testing::ExitedWithCode(1),
                "Press '1' key to continue");
    // With only x scripted the input runs out during the wait, which shows that x does not end it.
    boot("keys = x\n");
    // The program's own ending, without the test fixture's answer.
    EXPECT_EXIT((plat_endings = PlatEndings{}, zelaudio_exit(&cl, 1)), ::testing::ExitedWithCode(PLAT_EXIT_NO_KEYS),
                "No keyboard input left");
    // Status 0 must not wait: the children above used up only their own copy of the keys, and the
    // x still queued here could not satisfy a wait.
    EXPECT_EXIT(zelaudio_exit(&cl, 0), ::testing::ExitedWithCode(0), "");
    cl.nw = 1;
    EXPECT_EXIT(zelaudio_exit(&cl, 1), ::testing::ExitedWithCode(1), "");
}

TEST_F(ZelaudioFrame, TimeoutHandlerReportsTheWaitAndTheTest) {
    ASSERT_EQ(detect_and_open("keys = 1\n"), 1);
    cl.nw = 1;
    cl.var.current_test = 2;
    // The first argument picks the function name, here 2; the other two are printed as eight hex
    // digits.
    EXPECT_EXIT((screen_to_stderr(), zelaudio_fifo_timeout_handler(2, 0x80000000u, 0x12345678u)),
                ::testing::ExitedWithCode(1),
                "ZELAUDIO application terminated due to FIFO timeout error\\.\n"
                "Current test  : UDA1380 Kinetra2->I2S {17}\n"
                "FIFO Function : FIFO_waitforidle\\(\\)\n"
                "GUI_STAT      : 80000000\n"
                "PM4_STAT      : 12345678\n\n"
                "(.|\n)*TEST RESULT SUMMARY");
    // A code without a name, such as 6 or -1, is reported as Unknown and still ends the run with
    // 1.
    EXPECT_EXIT((screen_to_stderr(), zelaudio_fifo_timeout_handler(6, 0, 0)), ::testing::ExitedWithCode(1),
                "FIFO Function : Unknown\n");
    EXPECT_EXIT((screen_to_stderr(), zelaudio_fifo_timeout_handler(-1, 0, 0)), ::testing::ExitedWithCode(1),
                "FIFO Function : Unknown\n");
}

// The program arms the waits with its handler installed: a hung engine ends
// the run through it.
TEST_F(ZelaudioFrame, AnEngineTimeOutEndsThroughTheHandler) {
    ASSERT_EQ(detect_and_open("clock = virtual\nfault = engine_busy\n"), 1);
    cl.nw = 1;
    cl.timeout_terminate = 1;
    cl.var.current_test = 4;
    // The handler is not called directly in this test, so the report below proves that the idle
    // wait itself reaches it.
    zelaudio_arm_timeout(&cl);
    EXPECT_EXIT((screen_to_stderr(), FIFO_waitforidle()), ::testing::ExitedWithCode(1),
                "ZELAUDIO application terminated due to FIFO timeout error\\.\n"
                "Current test  : UDA1380 VIP->I2S->Vout->Vin->I2S->VIP \n"
                "FIFO Function : FIFO_waitforidle\\(\\)\n");
}

TEST_F(ZelaudioFrame, KeyCodes) {
    // A zero byte marks an extended key: the reader takes the next byte and adds 256. F1 therefore
    // gives 256 + 59 = 315, and 0x00 followed by 1 gives 256 + 49 = 305.
    boot("keys = a F1 0x00 1 b\n");
    EXPECT_EQ(read_key_code(), 'a');
    EXPECT_EQ(read_key_code(), 256 + 0x3B);  // F1's scan code
    EXPECT_EQ(read_key_code(), 256 + '1');
    // A key put back is read before the scripted ones, so b is still next after z.
    plat_ungetch('z');
    EXPECT_EQ(read_key_code(), 'z');
    EXPECT_EQ(read_key_code(), 'b');
}

TEST_F(ZelaudioFrame, DebuggerExtensionIsStored) {
    EXPECT_EQ(dbw_extension(), nullptr);
    dbw_set_extension(dbwExtCommand);
    EXPECT_EQ(dbw_extension(), dbwExtCommand);
    debugger_reset_state();
    EXPECT_EQ(dbw_extension(), nullptr);
}
