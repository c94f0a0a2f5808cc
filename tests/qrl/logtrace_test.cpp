// The register-access trace: off by default, the header and end line of the
// file, and the register-write lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "qrl/logtrace.h"
#include "tests/qrl/qrl_fixture.h"

namespace {

// The trace file is opened by a bare name, so each test runs inside a temporary directory of its
// own and goes back to the saved one afterwards.
class Trace : public QrlTest {
  protected:
    std::string saved_dir_;
    std::string dir_;
    void SetUp() override {
        start();
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
        saved_dir_ = cwd;
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/logtraceXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        ASSERT_EQ(chdir(dir_.c_str()), 0);
    }
    void TearDown() override {
        reset_state();
        std::remove((dir_ + "/logtrace.ic").c_str());
        // Leave the directory before deleting it; rmdir also needs it empty, which is why the
        // trace file is removed first.
        EXPECT_EQ(chdir(saved_dir_.c_str()), 0);
        rmdir(dir_.c_str());
        QrlTest::TearDown();
    }
    static std::string read_file(const char* name) {
        std::ifstream in(name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The register lines after the nine header lines.
    static std::string body() {
        std::string text = read_file("logtrace.ic");
        size_t at = 0;
        for (int i = 0; i < 9 && at != std::string::npos; ++i) at = text.find('\n', at) + 1;
        return text.substr(at);
    }
};

TEST_F(Trace, OffUntilEnabledThenOneFileWithItsHeader) {
    // Before enabling, a write leaves no file behind and printf reports 0 characters.
    logtrace.write_reg(0x30, 1, 32, 0);
    EXPECT_EQ(logtrace.printf("x"), 0);
    EXPECT_FALSE(std::ifstream("logtrace.ic").good());

    LogTrace::enable(1);
    logtrace.write_reg(0x30, 1, 32, 0);
    LogTrace::enable(1);  // a second call opens nothing again
    const std::string text = read_file("logtrace.ic");
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    // Nine header lines and one register line: the write made before enabling is absent, and the
    // second enable added no second header.
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines[0], "//-------------------------------------------------------------------------");
    EXPECT_EQ(lines[1], "// logtrace.ic");
    EXPECT_EQ(lines[2], "//");
    EXPECT_EQ(lines[3], "// This file has been auto generated and contains a list of all");
    EXPECT_EQ(lines[4], "// register and memory accesses made by your application");
    EXPECT_EQ(lines[5], "//");
    // rfind with position 0 tests for a prefix. The date and time vary, so only their length is
    // checked: 19 characters of label and 8 of value.
    EXPECT_EQ(lines[6].rfind("// Date Generated: ", 0), 0u);
    EXPECT_EQ(lines[6].size(), 19u + 8u);  // MM/DD/YY
    EXPECT_EQ(lines[7].rfind("// Time Generated: ", 0), 0u);
    EXPECT_EQ(lines[7].size(), 19u + 8u);  // HH:MM:SS
    EXPECT_EQ(lines[8], "// ------------------------------------------------------------------------");
    EXPECT_EQ(logtrace.printf("%d;\n", 42), 4);
}

TEST_F(Trace, RegisterWritesNameTheRegisterTheOffsetAndTheValue) {
    LogTrace::enable(1);
    // Builds an expected line: the statement padded to 63 columns, a blank, then the comment,
    // which is longer than its minimum of 10 here and so gets no padding.
    auto line = [](const char* statement, const char* comment) {
        char l[160];
        std::snprintf(l, sizeof l, "%-63s %10s\n", statement, comment);
        return std::string(l);
    };
    logtrace.write_reg(0x30, 0x12345678, 32, 0);
    // Offset 0x31 lies inside the register at 0x30, so it is named as BUS_CNTL + 1. The value is
    // printed with eight digits whatever the access width.
    logtrace.write_reg(0x31, 0xAB, 8, 0);
    logtrace.write_reg(0x1D8A, 0xBEEF, 16, 0);
    // The last argument of 1 selects the I/O form, QRL_iow8, with port names instead of register
    // names.
    logtrace.write_reg(0x3C2, 0x67, 8, 1);
    std::string expected = line("    QRL_regw32(BUS_CNTL, 0x12345678);", "// off = 0x0030") +
                           line("    QRL_regw8(BUS_CNTL + 1, 0x000000ab);", "// off = 0x0031") +
                           line("    QRL_regw16(0x1d8a, 0x0000beef);", "// UNKNOWN REGISTER") +
                           line("    QRL_iow8(GENMO_WT, 0x00000067);", "// off = 0x03c2");
    EXPECT_EQ(body(), expected);
    EXPECT_EQ(expected.substr(0, 64), std::string("    QRL_regw32(BUS_CNTL, 0x12345678);") + std::string(26, ' ') + " ");  // padded to 63, then a blank

    logtrace.set_float(1);
    logtrace.set_decimal(1);
    // The float is the unsigned value converted, not its bits reinterpreted, while the decimal is
    // signed: 0xFFFFFFFF gives 4294967295.000000 and -1.
    logtrace.write_reg(0x30, 0xFFFFFFFF, 32, 0);
    EXPECT_NE(body().find("// off = 0x0030, float = 4294967295.000000, decimal = -1\n"), std::string::npos);
}

// A FIFO named like the trace file with nothing reading it: the trace is not
// opened, and the run ends with the message at once instead of waiting for
// a reader.
TEST_F(Trace, AFifoOfTheTraceFilesNameEndsTheRunWithoutWaiting) {
    ASSERT_EQ(::mkfifo("logtrace.ic", 0600), 0);
    // The death test matches only stderr, so the child first points stdout there to have the
    // message seen whichever stream it is printed on.
    EXPECT_EXIT((::dup2(2, 1), LogTrace::enable(1)), ::testing::ExitedWithCode(1), "Could not open file logtrace.ic");
}

}  // namespace
