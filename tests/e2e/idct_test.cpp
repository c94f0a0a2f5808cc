// quibran's IDCT and motion-compensation test (8 on the command line) end
// to end: it passes by register writes and as command-processor packets,
// each fault of the unit fails it with the macroblock and the area, and
// -logext puts the six arrays of the failing macroblock in the log.
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

using IdctE2e = ProgramTest;

// The detail line, then the empty line its own newline makes.
bool detail_then_empty(const RunResult& r, const std::string& detail) {
    const std::vector<std::string> l = r.lines();
    for (size_t i = 0; i + 1 < l.size(); ++i)
        if (l[i] == detail && l[i + 1].empty()) return true;
    return false;
}

TEST_F(IdctE2e, PassesDirectlyAndAsPackets) {
    const std::vector<std::vector<std::string>> runs = {{"-nw", "-nordfload", "8"},
                                                        {"-nw", "-nordfload", "-pm4", "-pm4mode2", "8"},
                                                        {"-nw", "-nordfload", "-pm4infb", "-pm4mode2", "8"}};
    for (const auto& args : runs) {
        SCOPED_TRACE(args[2]);
        RunResult r = run("quibran", args);
        EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
        EXPECT_TRUE(r.has_line("No failures detected.")) << r.out;
    }
}

TEST_F(IdctE2e, UnitFaultsNameTheMacroblockAndTheArea) {
    struct Case {
        const char* machine;
        const char* detail;
    } cases[] = {
        {"fault = idct_off_by_one 1 0\n", "    upper error : i[0]"},
        {"fault = idct_off_by_one 2 0\n", "    lower error : i[0]"},
        {"fault = idct_off_by_one 2 13\n", "    lower error : i[13]"},
        // Macroblock 0 takes whole pixels; in 1 the extra step is lost in
        // the mean of the two predictions, in 2 it shows.
        {"fault = idct_halfpel_rounding\n", "    upper error : i[2]"},
    };
    for (const Case& c : cases)
        for (const char* path : {"", "-pm4"}) {
            SCOPED_TRACE(std::string(c.machine) + path);
            std::vector<std::string> args = {"-nw", "-nordfload"};
            if (*path) args.insert(args.end(), {path, "-pm4mode2"});
            args.push_back("8");
            RunResult r = run("quibran", args, c.machine);
            EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
            EXPECT_TRUE(detail_then_empty(r, c.detail)) << r.out;
            EXPECT_TRUE(r.has_line("Failure detected.")) << r.out;
        }
}

// Six arrays of the first failing macroblock: 16, 16, then four of 24
// rows, 16 "%02x " bytes a row, an empty line after each.
TEST_F(IdctE2e, LogextDumpsTheSixArraysOfTheFailingMacroblock) {
    RunResult quiet = run("quibran", {"-nw", "-nordfload", "8"}, "fault = idct_off_by_one 1 0\n");
    const std::string plain = read("QUIBRAN.LOG");
    RunResult r = run("quibran", {"-nw", "-nordfload", "-logext", "8"}, "fault = idct_off_by_one 1 0\n");
    EXPECT_EQ(r.exit_code, 1) << r.out;
    const std::string log = read("QUIBRAN.LOG");
    std::istringstream in(log);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    // Find the first dump row.
    auto is_row = [](const std::string& l) {
        if (l.size() != 48) return false;
        for (size_t k = 0; k < 48; k += 3)
            if (!isxdigit(static_cast<unsigned char>(l[k])) || !isxdigit(static_cast<unsigned char>(l[k + 1])) ||
                l[k + 2] != ' ')
                return false;
        return true;
    };
    size_t at = 0;
    while (at < lines.size() && !is_row(lines[at])) ++at;
    ASSERT_LT(at, lines.size()) << log;
    const int rows[6] = {16, 16, 24, 24, 24, 24};
    std::vector<std::string> expected_array, engine_array;
    for (int a = 0; a < 6; ++a) {
        for (int y = 0; y < rows[a]; ++y, ++at) {
            ASSERT_LT(at, lines.size());
            EXPECT_TRUE(is_row(lines[at])) << a << " " << y << ": '" << lines[at] << "'";
            if (a == 4) expected_array.push_back(lines[at]);
            if (a == 5) engine_array.push_back(lines[at]);
        }
        ASSERT_LT(at, lines.size());
        EXPECT_EQ(lines[at++], "") << a;
    }
    // The engine's top-left byte is the expected one plus one; the rest agree.
    ASSERT_EQ(expected_array.size(), 24u);
    EXPECT_EQ(std::stoi(engine_array[0].substr(0, 2), nullptr, 16),
              (std::stoi(expected_array[0].substr(0, 2), nullptr, 16) + 1) & 0xFF);
    EXPECT_EQ(engine_array[0].substr(3), expected_array[0].substr(3));
    for (size_t y = 1; y < 24; ++y) EXPECT_EQ(engine_array[y], expected_array[y]) << y;
    // Without -logext there is no dump.
    EXPECT_EQ(quiet.exit_code, 1);
    EXPECT_EQ(plain.find("00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "), std::string::npos) << plain;
    EXPECT_LT(plain.size() + 100 * 48, log.size());
}

}  // namespace
