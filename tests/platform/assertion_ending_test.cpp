// The assertion ending under the unit tests: the library's and the overlay
// model's assertions reach the test as their reports; a call expected to
// assert that returns, or asserts with another report, fails the check that
// expected it and the test runs on; without the test's handler the call is
// not made, so the whole run is not ended by it.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/assertion_ending.h"
#include "display/overlay/report.h"
#include "qrl/debug.h"
#include "tests/assertion_ending.h"
#include "tests/scoped_override.h"
#include "tests/state_fixture.h"

namespace {

class AssertionEnding : public StateTest {};

TEST_F(AssertionEnding, TheLibrarysAndTheOverlayModelsAssertionsReachTheTestAsTheirReports) {
    testing::internal::CaptureStderr();
    const AssertionOutcome library = assertion_outcome([] { QRL_assert(0, "a == b", "openmode", 9); });
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Assertion failed: a == b, file openmode, line 9\n");
    ASSERT_TRUE(library.report);
    EXPECT_EQ(*library.report, "Assertion failed: a == b, file openmode, line 9\n");

    testing::internal::CaptureStdout();
    const AssertionOutcome model = assertion_outcome([] { ovl_report("surface", 115, "bad base"); });
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "\nHOLMIR Assertion failed in surface on line 115\n\nbad base\n\n!! ABORTING !!\n\n");
    ASSERT_TRUE(model.report);
    EXPECT_EQ(*model.report, "\nHOLMIR Assertion failed in surface on line 115\n\nbad base\n\n!! ABORTING !!\n\n");
}

// Each failure is the row's own: the rows after it still run.
TEST_F(AssertionEnding, ACallThatReturnsOrAssertsWithAnotherReportFailsItsCheck) {
    EXPECT_NONFATAL_FAILURE(EXPECT_ASSERTION(QRL_assert(1, "x", "f", 1), "Assertion failed: x"),
                            "returned without an assertion");
    EXPECT_NONFATAL_FAILURE(EXPECT_ASSERTION(QRL_assert(0, "y", "f", 1), "Assertion failed: x"),
                            "asserted with \"Assertion failed: y, file f, line 1");
    EXPECT_ASSERTION(QRL_assert(0, "x", "f", 1), "^Assertion failed: x, file f, line 1\n$");
}

// A fixture that does not install the handler: the expected assertion is a
// failure of the test, and the call that would end the process is not made.
TEST_F(AssertionEnding, WithoutTheHandlerTheCallIsNotMadeAndTheCheckFails) {
    ScopedOverride<void (*)(const char*)> none(plat_assert_ending.assertion_failed, nullptr);
    EXPECT_NONFATAL_FAILURE(EXPECT_ASSERTION(QRL_assert(0, "x", "f", 1), "x"),
                            "the assertion handler is not installed");
}

}  // namespace
