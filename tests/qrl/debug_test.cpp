#include <gtest/gtest.h>

#include <string>

#include "inc/qrl.h"
#include "tests/state_fixture.h"

// The assertion's text-mode restore and its hook are library state.
class QrlAssert : public StateTest {};

TEST(DebugFormat, FormatsIntoTheSharedBuffer) {
    char* p = debug_format("%s-%04X", "id", 0xBEEFu);
    EXPECT_STREQ(p, "id-BEEF");
    EXPECT_EQ(p, debug_buffer());
    debug_format("second");
    EXPECT_STREQ(p, "second");
    EXPECT_EQ(debug_zero(), 0);
}

TEST(DebugFormat, LongestFormatPassesOneMoreFails) {
    std::string fmt(255, 'x');
    EXPECT_EQ(std::string(debug_format(fmt.c_str())), fmt);
    // A long result is cut at the buffer, never written past it.
    EXPECT_EQ(std::string(debug_format("%s%s", fmt.c_str(), fmt.c_str())).size(), 255u);
    std::string too_long(256, 'x');
    EXPECT_EXIT(debug_format(too_long.c_str()), ::testing::ExitedWithCode(3),
                "^Assertion failed: strlen\\(fmt\\) < FORMAT_MAX_CHARS, file debug, line 43\n$");
}

TEST_F(QrlAssert, ReturnsATrueConditionSilently) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(QRL_assert(5, "x", "f", 1), 5);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(QrlAssert, RestoresTheTextModeOnlyWhenAsked) {
    qrl_hooks.assert_text_mode = [](int mode) { std::fprintf(stderr, "mode %d\n", mode); };
    EXPECT_EXIT(QRL_assert(0, "a == b", "openmode", 9), ::testing::ExitedWithCode(3),
                "^Assertion failed: a == b, file openmode, line 9\n$");
    QRL_assert_set_restore(1, 3);
    EXPECT_EXIT(QRL_assert(0, "a == b", "openmode", 9), ::testing::ExitedWithCode(3),
                "^mode 3\nAssertion failed: a == b, file openmode, line 9\n$");
}
