// Assertions under the unit tests.  An assertion of the code under test
// (exit code 3 in a program) leaves the failing routine by an
// AssertionEnding exception that carries its report: the handler that
// throws it is installed as each test starts (tests/assertion_ending.cpp).
// EXPECT_ASSERTION catches it where the test expects the assertion;
// anywhere else GoogleTest reports the exception as the test's failure, and
// the run goes on to the next test.
#pragma once
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/plat_assert.h"

// The assertion report, on its way from the failing routine to the test.
struct AssertionEnding {
    std::string report;
};
[[noreturn]] void throw_assertion_ending(const char* report);

// The handler in the platform's slot.
void install_assertion_ending();

// What a call expected to assert did: its report, nothing when it returned,
// or not run at all when the handler is not installed (the assertion would
// end the whole test run).
struct AssertionOutcome {
    bool handler_installed = false;
    std::optional<std::string> report;
};
template <class F>
AssertionOutcome assertion_outcome(F&& call) {
    if (plat_assert_ending.assertion_failed != throw_assertion_ending) return {};
    try {
        call();
    } catch (const AssertionEnding& e) {
        return {true, e.report};
    }
    return {true, std::nullopt};
}

// Passes when the call asserted with a report that `pattern` (a GoogleTest
// regular expression, as a death test takes) is found in.
::testing::AssertionResult asserted_with(const AssertionOutcome& outcome, const std::string& pattern);

// The statement ends in an assertion whose report matches `pattern`.
#define EXPECT_ASSERTION(statement, pattern) \
    EXPECT_TRUE(asserted_with(assertion_outcome([&] { statement; }), pattern)) << "  of: " #statement

// Inside a test or a fixture: the fixture as a new test finds it, for each
// row of a table of cases that may stop half-way (an assertion): the
// fixture's TearDown with the suite's reset, then its SetUp.
#define RESTART_FIXTURE() (TearDown(), SetUp())
