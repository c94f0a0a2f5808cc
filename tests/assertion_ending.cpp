// The tests' assertion handler, installed in the platform's slot as each
// test starts, so that every test meets an assertion in its own process
// and a fixture that takes the handler out affects its own tests only.
#include "tests/assertion_ending.h"

namespace {

class AssertionEndingInstaller : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { install_assertion_ending(); }
};

// GoogleTest's listeners are set before its main runs the tests.
const bool installer_appended = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new AssertionEndingInstaller);
    return true;
}();

}  // namespace

void throw_assertion_ending(const char* report) { throw AssertionEnding{report}; }

void install_assertion_ending() { plat_assert_ending.assertion_failed = throw_assertion_ending; }

::testing::AssertionResult asserted_with(const AssertionOutcome& outcome, const std::string& pattern) {
    if (!outcome.handler_installed)
        return ::testing::AssertionFailure() << "the assertion handler is not installed: the call was not made";
    if (!outcome.report)
        return ::testing::AssertionFailure() << "returned without an assertion (expected /" << pattern << "/)";
    if (!::testing::internal::RE::PartialMatch(*outcome.report, ::testing::internal::RE(pattern)))
        return ::testing::AssertionFailure() << "asserted with \"" << *outcome.report << "\", expected /" << pattern
                                             << "/";
    return ::testing::AssertionSuccess();
}
