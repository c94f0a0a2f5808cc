// b6xid in a batch file: the detection print-out, the result of the named
// identifiers as return code and exit code, the identifier listing and the
// production file ERRORID.TMP.
#include <unistd.h>

#include <algorithm>

#include "tests/e2e/harness.h"

namespace {
const std::string BOARD_16M = "board1.memory = 16M\n";

// Compared as a whole and in order, so the blanks at the ends of the AGP Chipset and Tuner lines
// count. The device ID is the two letters as ASCII codes: 'B' is 42 and 'A' is 41, giving 4241.
const std::vector<std::string> DEFAULT_PRINTOUT = {
    "Chip ID       : BA (4241), (major: 0, minor: 0, combined: 00), prvid = 00",
    "2nd device ID : NONE",
    "Memory ID     : 32MEG",
    "Memory type ID: SDR",
    "BUS ID        : AGP",
    "AGP Chipset   : ",
    "Connector Type: CRT, (info table: 01 01 00 20 00 00 00 00 )",
    "Tuner         : NOT SUPPORTED ",
    "ROM signature : PCIR",
    "ROM vendor ID : 5A45",
    "ROM device ID : 4241 (BA)",
    "CLOCK SOURCE  : 27.00 MHz OSCILLATOR",
    "DEVICE TYPE   : SINGLE_FUNCTION",
    "ECOSTRIDE     : NOT SUPPORTED",
    "<<< Return code = 0 >>>",
};

class B6xid : public ProgramTest {
  protected:
    // The lines from the print-out's first line on.
    static std::vector<std::string> from_printout(const RunResult& r) {
        std::vector<std::string> l = r.lines();
        // If no line starts with "Chip ID", the search ends at l.end() and the result is empty, so
        // the comparison with the expected print-out fails instead of reading past the lines.
        auto at = std::find_if(l.begin(), l.end(), [](const std::string& s) { return s.rfind("Chip ID", 0) == 0; });
        std::vector<std::string> out(at, l.end());
        while (!out.empty() && out.back().empty()) out.pop_back();
        return out;
    }
    // rfind with position 0 can match at the start of the line and nowhere else, so the same text
    // further along a line does not count.
    static bool has_prefix_line(const RunResult& r, const std::string& prefix) {
        for (const std::string& l : r.lines())
            if (l.rfind(prefix, 0) == 0) return true;
        return false;
    }
};

TEST_F(B6xid, WithoutIdentifiersItPrintsWhatItFoundAndEndsWithZero) {
    RunResult r = run("b6xid", {});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(from_printout(r), DEFAULT_PRINTOUT);
    // With nothing to combine there is no AND or OR line, and without -prod no status file is
    // made.
    EXPECT_FALSE(has_prefix_line(r, "Check function"));
    EXPECT_FALSE(exists("ERRORID.TMP"));
}

// The combined result is the return code line and the exit code.
TEST_F(B6xid, IdentifiersCombineByAndOrOr) {
    // In the invalid-identifier cases the walk stops at the bad name, and the mode decides what is
    // left. In AND mode 16MEG matches, FOO is reported, 8MEG is not reached and the result is 0.
    // In OR mode the match of 16MEG stands and the result is 1. There "foo" is typed in small
    // letters and reported as 'FOO'.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string machine;
        std::vector<std::string> lines;
        int exit_code;
    } cases[] = {
        {"OR: one of two matches", {"-or", "CRT", "8MEG"}, BOARD_16M,
         {"Check function: OR", "<<< Return code = 1 >>>"}, 1},
        {"AND: one of two does not match", {"-and", "CRT", "8MEG"}, BOARD_16M,
         {"Check function: AND", "<<< Return code = 0 >>>"}, 0},
        {"AND is the default", {"CRT", "8MEG"}, BOARD_16M, {"Check function: AND", "<<< Return code = 0 >>>"}, 0},
        {"AND: all match", {"crt", "16meg", "FAM_B"}, BOARD_16M, {"<<< Return code = 1 >>>"}, 1},
        {"an invalid identifier ends the walk",
         {"-nw", "-test", "16MEG", "FOO", "8MEG"},
         BOARD_16M,
         {"Identifier = 16MEG            : MATCH",
          "Identifier 'FOO' is invalid. Use 'idlist' option to provide list.", "Check function: AND",
          "<<< Return code = 0 >>>"},
         0},
        {"an invalid identifier in OR mode", {"-nw", "-or", "16MEG", "foo"}, BOARD_16M,
         {"Identifier 'FOO' is invalid. Use 'idlist' option to provide list.", "Check function: OR",
          "<<< Return code = 1 >>>"},
         1},
        {"the chipset of the AGP bridge", {"INTEL_I850"}, "agp_bridge = yes\nagp_chipset = i850\nboard1.bus = 1\n",
         {"AGP Chipset   : Intel i850 (P4)", "<<< Return code = 1 >>>"}, 1},
        {"a connector type without a name", {"CRT"}, "board1.connectors = 7\n",
         {"Connector Type: Unknown, (info table: 01 01 00 70 00 00 00 00 )", "<<< Return code = 0 >>>"}, 0},
        {"a second display function", {"MULTI_FUNCTION_AGP_AGP"}, "board1.functions = 2\nboard1.multi_function = 3\n",
         {"2nd device ID : SB (5342)", "DEVICE TYPE   : MULTI_FUNCTION_AGP_AGP", "<<< Return code = 1 >>>"}, 1},
        {"a ROM segment forced above the low megabyte reads as no ROM", {"-test", "-fromseg200000", "ROMID", "EMU_8P"},
         "board1.device = PA\n",
         {"Connector Type: NOT SUPPORTED", "ROM vendor ID : 0000", "EMU TYPE      : ",
          "Identifier = ROMID            : NO MATCH", "Identifier = EMU_8P           : NO MATCH",
          "<<< Return code = 0 >>>"},
         0},
        {"a Pardo board shows its EMU type", {"EMU_4P"},
         "board1.device = PA\nboard1.emu_straps = downgraded\nboard1.emu_downgrade = yes\n",
         {"EMU TYPE      : EMU_4P (downgraded)", "<<< Return code = 1 >>>"}, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        RunResult r = run("b6xid", k.args, k.machine);
        EXPECT_EQ(r.exit_code, k.exit_code) << r.out << r.err;
        // These are the lines that matter to the case. Their order is not checked, nor is other
        // output.
        for (const std::string& line : k.lines) EXPECT_TRUE(r.has_line(line)) << line << "\n" << r.out;
        // The cases that report an invalid identifier pass -nw, so a prompt here would mean that
        // the option was ignored.
        EXPECT_FALSE(has_prefix_line(r, "Press '1' key"));
    }
}

TEST_F(B6xid, AnInvalidIdentifierWaitsForTheOperatorUnlessNw) {
    // The one key in the description answers the prompt. The run then ends with the combined
    // result, 0, because the invalid identifier counts as no match.
    RunResult r = run("b6xid", {"FOO"}, "keys = 1\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(r.has_line("Press '1' key to continue ..."));
    // The same run without keys ends with 4, which cannot be taken for a combined result of 0 or
    // 1.
    RunResult none = run("b6xid", {"FOO"});
    EXPECT_EQ(none.exit_code, 4) << "no key left to read";
}

TEST_F(B6xid, ProductionPassWritesPassAndFailWritesTheLastErrorId) {
    // Exit code 1 is success here: CRT matches the default board and the combined result is 1.
    RunResult pass = run("b6xid", {"-prod", "CRT"});
    EXPECT_EQ(pass.exit_code, 1) << pass.err;
    EXPECT_TRUE(pass.has_line("Welkan PASS "));
    // The text ends in a blank and has no newline, so a reader of the file must not expect a
    // complete line.
    EXPECT_EQ(read("ERRORID.TMP"), "PASS ");

    // This run uses the same file as the passing one, so it also shows that the earlier "PASS " is
    // replaced. CRT matches and 8MEG does not, so the ID left behind is that of the failed memory
    // check.
    RunResult fail = run("b6xid", {"-prod", "-nw", "CRT", "8MEG"}, BOARD_16M);
    EXPECT_EQ(fail.exit_code, 0) << fail.err;
    EXPECT_EQ(read("ERRORID.TMP"), "0TW002");
    EXPECT_TRUE(fail.has_line("Failure detected."));
    EXPECT_FALSE(has_prefix_line(fail, "Press '1' key"));
    EXPECT_FALSE(has_prefix_line(fail, "Welkan PASS"));
}

// The file is emptied before anything can fail: a run that ends before
// its match leaves no earlier "PASS".
TEST_F(B6xid, ARunThatEndsEarlyLeavesNoEarlierPass) {
    // Each line is a valid identifier that the default board matches, so the number of them is the
    // one thing that can end this run.
    std::string many;
    for (int i = 0; i < 1100; ++i) many += "CRT\n";
    write("many.rsp", many);
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string machine;
    } cases[] = {
        {"no adapter", {"32MEG"}, "fault = no_adapter\n"},
        {"bad ROM", {"32MEG"}, "fault = bad_rom\n"},
        {"no ROM", {"32MEG"}, "board1.rom = none\n"},
        {"no mapping", {"32MEG"}, "fault = dpmi_map_fail 0xC0000000 0xFFFFFFFF\n"},
        {"rejected description", {"32MEG"}, "board1.memory = 5M\n"},
        {"missing response file", {"-@missing.rsp", "32MEG"}, ""},
        {"too many identifiers", {"-@many.rsp"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Put back for each case, since the run before has emptied the file. Without it there
        // would be no old "PASS " to lose and the check below would prove little.
        write("ERRORID.TMP", "PASS ");
        std::vector<std::string> args{"-prod", "-nw"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = run("b6xid", args, c.machine);
        EXPECT_NE(r.exit_code, 0) << r.out << r.err;
        EXPECT_EQ(read("ERRORID.TMP"), "") << r.out;
    }
}

// A status file that takes the text but fails its write is reported as one
// that cannot be created; the exit code stays the match's.
TEST_F(B6xid, AStatusFileThatFailsItsWriteIsReported) {
    // On Linux /dev/full can be opened for writing, but writes to it fail with "no space left on
    // device". Through the link the program opens its usual file name and meets the error when the
    // text is written out, which with buffered output may be as late as the flush or close.
    // Without the link the rest of the test means nothing, hence the ASSERT.
    ASSERT_EQ(::symlink("/dev/full", path("ERRORID.TMP").c_str()), 0);
    RunResult r = run("b6xid", {"-nw", "-prod", "CRT"});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_TRUE(r.has_line("Unable to create file ERRORID.TMP.")) << r.out;
}

TEST_F(B6xid, ProductionFileNeedsTwoArguments) {
    RunResult alone = run("b6xid", {"-prod"});
    EXPECT_EQ(alone.exit_code, 0) << alone.err;
    EXPECT_FALSE(exists("ERRORID.TMP"));

    // No identifier: the fail banner with an empty error ID and no failure line.
    RunResult empty = run("b6xid", {"-prod", "-nw"});
    EXPECT_EQ(empty.exit_code, 0) << empty.err;
    // Existence is asserted by itself because it is what sets this run apart from the one with
    // -prod alone. The content is expected to be empty.
    ASSERT_TRUE(exists("ERRORID.TMP"));
    EXPECT_EQ(read("ERRORID.TMP"), "");
    EXPECT_FALSE(empty.has_line("Failure detected."));
}

TEST_F(B6xid, TheTestNameListLeavesOutTheEmuRowOutsideThePardoFamily) {
    // A row is known by the error ID in its last column. One blank before the ID is enough, as a
    // long function name such as check_agpchipset_id leaves no more.
    auto rows = [](const RunResult& r) {
        std::vector<std::string> out;
        for (const std::string& l : r.lines())
            if (l.find("  0TW0") != std::string::npos || l.find(" 0TW0") != std::string::npos) out.push_back(l);
        return out;
    };
    RunResult other = run("b6xid", {"-nl"});
    EXPECT_EQ(other.exit_code, 0) << other.err;
    EXPECT_EQ(rows(other).size(), 12u);
    EXPECT_FALSE(other.has_line("11   Check EMU Type                   check_emutype_id    0TW011"));
    EXPECT_TRUE(other.has_line("7    Check AGP Chipset                check_agpchipset_id 0TW007"));
    RunResult pardo = run("b6xid", {"-nl"}, "board1.device = PA\n");
    // The 12 rows of the other board plus row 11, the EMU check.
    EXPECT_EQ(rows(pardo).size(), 13u);
    EXPECT_TRUE(pardo.has_line("11   Check EMU Type                   check_emutype_id    0TW011"));
}

TEST_F(B6xid, TheIdentifierListMarksWhatTheHardwareMatches) {
    // CRT matches this board and would give exit code 1 if it were evaluated. The 0 shows that
    // -idlist takes precedence over the identifiers given with it.
    RunResult r = run("b6xid", {"-idlist", "CRT"}, "agp_bridge = yes\nagp_chipset = i850\nboard1.bus = 1\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(r.has_line("NO_CONNECTOR, PROPRIETARY, *CRT, DVI-I, DVI-D"));
    // The separators on both sides tie the mark to this whole name, so a longer name that begins
    // the same way cannot satisfy the check.
    EXPECT_NE(r.out.find(", *INTEL_I850, "), std::string::npos);
    EXPECT_EQ(r.out.find("Chip ID"), std::string::npos) << "only the listing";
    EXPECT_EQ(r.out.find("Return code"), std::string::npos);
    // When the output ends in an empty line, the note is the line before it.
    EXPECT_EQ(r.lines().back().empty() ? r.lines()[r.lines().size() - 2] : r.lines().back(),
              "Note: '*' indicates that identifier matches current hardware");

    // With no connector on the board the mark moves from CRT to NOT_SUPPORTED, and not to
    // NO_CONNECTOR.
    RunResult none = run("b6xid", {"-idlist"}, "board1.connectors = none\n");
    EXPECT_TRUE(none.has_line("NO_CONNECTOR, PROPRIETARY, CRT, DVI-I, DVI-D, *NOT_SUPPORTED"));
}
}  // namespace
