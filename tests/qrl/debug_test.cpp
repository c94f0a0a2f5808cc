#include <gtest/gtest.h>

#include <string>

#include "tests/assertion_ending.h"
#include "inc/qrl.h"
#include "tests/state_fixture.h"

// The assertion's text-mode restore and its hook are library state.
class QrlAssert : public StateTest {};
// The shared format buffer, and its assertion.
class DebugFormat : public StateTest {};

TEST_F(DebugFormat, FormatsIntoTheSharedBuffer) {
    char* p = debug_format("%s-%04X", "id", 0xBEEFu);
    EXPECT_STREQ(p, "id-BEEF");
    EXPECT_EQ(p, debug_buffer());
    debug_format("second");
    EXPECT_STREQ(p, "second");
    EXPECT_EQ(debug_zero(), 0);
}

TEST_F(DebugFormat, LongestFormatPassesOneMoreFails) {
    std::string fmt(255, 'x');
    EXPECT_EQ(std::string(debug_format(fmt.c_str())), fmt);
    // A long result is cut at the buffer, never written past it.
    EXPECT_EQ(std::string(debug_format("%s%s", fmt.c_str(), fmt.c_str())).size(), 255u);
    std::string too_long(256, 'x');
    EXPECT_ASSERTION(debug_format(too_long.c_str()),
                "^Assertion failed: strlen\\(fmt\\) < FORMAT_MAX_CHARS, file debug, line 43\n$");
}

TEST_F(QrlAssert, ReturnsATrueConditionSilently) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(QRL_assert(5, "x", "f", 1), 5);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The text mode comes back before the report is shown on standard error.
TEST_F(QrlAssert, RestoresTheTextModeOnlyWhenAsked) {
    static std::string seen;
    seen.clear();
    qrl_hooks.assert_text_mode = [](int mode) { seen += "mode " + std::to_string(mode) + "\n"; };
    const std::string report = "Assertion failed: a == b, file openmode, line 9\n";
    testing::internal::CaptureStderr();
    EXPECT_ASSERTION(QRL_assert(0, "a == b", "openmode", 9), "^" + report + "$");
    EXPECT_EQ(seen, "");
    QRL_assert_set_restore(1, 3);
    EXPECT_ASSERTION(QRL_assert(0, "a == b", "openmode", 9), "^" + report + "$");
    EXPECT_EQ(seen, "mode 3\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), report + report);
}
