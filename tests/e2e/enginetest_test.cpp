// The 2D engine end to end through enginetest, a program of the tests: a
// blit from a surface of another offset and pitch, every ROP3 code and a
// fill, at 8, 16 and 32 bpp.  On a sound board every mode passes; each
// engine fault fails the tests whose drawing it spoils, at every depth.
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

using EngineE2e = ProgramTest;

const char* const SLOTS[] = {"51", "53", "55"};  // 640x480 at 8, 16 and 32 bpp

TEST_F(EngineE2e, EveryTestPassesAtEveryDepthOnASoundBoard) {
    RunResult r = run("enginetest", {"-nw", "1", "2", "3"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    for (const char* test : {"1", "2", "3"})
        for (const char* slot : SLOTS)
            EXPECT_TRUE(r.has_line(std::string("shelltest: test ") + test + " slot " + slot + " status 1"))
                << test << " " << slot << "\n" << r.out;
    EXPECT_TRUE(r.has_line("No failures detected.")) << r.out;
}

TEST_F(EngineE2e, EngineFaultsFailTheTestsTheySpoil) {
    struct Case {
        const char* fault;
        std::vector<std::string> failing, passing;
    } cases[] = {
        {"fault = rop_wrong 0x5A\n", {"2"}, {"1", "3"}},
        {"fault = rop_wrong 0xCC\n", {"1", "2"}, {"3"}},
        // Bit 16 of every dword written: a bit of the fill's colour that is
        // clear, and of the copied pattern, at every depth.
        {"fault = engine_stuck_bit 0x00010000 1\n", {"1", "3"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        RunResult r = run("enginetest", {"-nw", "1", "2", "3"}, c.fault);
        EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
        for (const std::string& test : c.failing)
            for (const char* slot : SLOTS)
                EXPECT_TRUE(r.has_line("shelltest: test " + test + " slot " + slot + " status 2"))
                    << test << " " << slot << "\n" << r.out;
        for (const std::string& test : c.passing)
            for (const char* slot : SLOTS)
                EXPECT_TRUE(r.has_line("shelltest: test " + test + " slot " + slot + " status 1"))
                    << test << " " << slot << "\n" << r.out;
    }
}

// An engine that never goes idle, with no time-out armed: the library's
// wait gives up with its assertion, which ends the program with exit code 3
// and the assertion's line, and nothing is reported as passed.
TEST_F(EngineE2e, AHungEngineEndsTheProgramWithTheLibrarysAssertion) {
    RunResult r = run("enginetest", {"-nw", "1"}, "fault = engine_busy\n");
    EXPECT_EQ(r.exit_code, 3) << r.out << r.err;
    EXPECT_NE(r.err.find("Assertion failed: engine wait ended, file fifo, line "), std::string::npos) << r.err;
    EXPECT_FALSE(r.has_line("No failures detected.")) << r.out;
}

}  // namespace
