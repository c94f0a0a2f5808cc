// The command-line parser: response files, the argument list and its limits,
// the logging pass, the option loop with the program's callback, selections,
// the work buffer and the end-of-parse POST code.
#include "tests/shell/parse_fixture.h"

namespace {

using Parser = ParseTest;

TEST_F(Parser, ResponseFileEntersTrimmedLinesWholeAndSkipsComments) {
    write("a.rsp", "-log\r\n; a comment\n\n   \t\r\n4 \t\r\n5 to 7\n");
    EXPECT_EQ(parse({"-nw", "-@a.rsp", "6"}), PARSE_ERROR);
    // The line "5 to 7" is one entry, blanks included, and no range.
    EXPECT_EQ(entries(), (std::vector<std::string>{"-nw", "-log", "4", "5 to 7", "6"}));
    EXPECT_TRUE(has_line("Test selection '5 to 7' is invalid.")) << out_;

    write("b.rsp", "-log\n; a comment\n\n4\n");
    EXPECT_EQ(parse({"-nw", "-@b.rsp"}), PARSE_OK) << out_;
    EXPECT_EQ(entries(), (std::vector<std::string>{"-nw", "-log", "4"}));
    EXPECT_EQ(flag_, 1);
    EXPECT_EQ(first_, 2);
    EXPECT_EQ(count_, 3);
    EXPECT_TRUE(exists("QUIBRAN.LOG"));  // "-log" in the file switched the log on
}

TEST_F(Parser, ResponseFileErrorsInStepOrder) {
    write("other.rsp", "-nw\n");
    write("nested.rsp", "-@other.rsp\n");
    struct Case {
        std::vector<std::string> args;
        const char* message;
        const char* code;
    } cases[] = {
        {{"-nw", "-ps", "-@nofile.rsp"}, "Error: Can't open command line file 'nofile.rsp'.", "0TB00B"},
        {{"-nw", "-ps", "/@"}, "Error: Can't open command line file ''.", "0TB00B"},
        {{"-nw", "-ps", "-@nested.rsp"}, "Error: Invalid option '-@other.rsp'.", "0TB00S"},
        // Eleven files, none of which exists: the count is checked before any open.
        {{"-nw", "-ps", "-@n1", "-@n2", "-@n3", "-@n4", "-@n5", "-@n6", "-@n7", "-@n8", "-@n9", "-@n10", "-@n11"},
         "Error: Too many command line files (max = 10).",
         "0TB00A"},
    };
    for (const Case& c : cases) {
        std::remove("ERRORID.TMP");
        EXPECT_EQ(parse(c.args), PARSE_ERROR) << c.message;
        EXPECT_TRUE(has_line(c.message)) << out_;
        EXPECT_EQ(read("ERRORID.TMP"), std::string(c.code) + "\n") << c.message;
    }
    // Ten response files are allowed.
    std::vector<std::string> ten{"-nw"};
    for (int i = 0; i < 10; ++i) ten.push_back("-@other.rsp");
    EXPECT_EQ(parse(ten), PARSE_OK) << out_;
    EXPECT_EQ(shell_arg_count, 11);
}

TEST_F(Parser, AResponseFileThatIsNoTextFileIsOneThatDoesNotOpen) {
    std::filesystem::create_directory("dir.rsp");
    // More bytes than the argument list could ever take, none of them an
    // entry: the file is read no further than that.
    write("zeros.rsp", std::string(SHELL_ARG_BYTES, '\0'));
    std::string comments;
    while (comments.size() < SHELL_ARG_BYTES) comments += "; a comment line\n";
    write("comments.rsp", "-log\n" + comments);
    for (const char* name : {"dir.rsp", "zeros.rsp", "comments.rsp"}) {
        std::remove("ERRORID.TMP");
        EXPECT_EQ(parse({"-nw", "-ps", "-@" + std::string(name), "4"}), PARSE_ERROR) << name;
        EXPECT_TRUE(has_line("Error: Can't open command line file '" + std::string(name) + "'.")) << out_;
        EXPECT_EQ(read("ERRORID.TMP"), "0TB00B\n") << name;
    }
    // A text file with a NUL in a line is refused, naming the line: the
    // line would otherwise be taken cut at the NUL.
    write("nul.rsp", std::string("-nw\n; fine\n-ps\0-log\n4\n", 22));
    std::remove("ERRORID.TMP");
    std::remove("QUIBRAN.LOG");
    EXPECT_EQ(parse({"-ps", "-@nul.rsp"}), PARSE_ERROR);
    EXPECT_TRUE(has_line("Error: Command line file 'nul.rsp' holds a NUL character on line 3.")) << out_;
    EXPECT_EQ(read("ERRORID.TMP"), "0TB00B\n");
    EXPECT_FALSE(exists("QUIBRAN.LOG"));
    // Entries that overflow the list still report the list, and a file just
    // inside the limit is read whole.
    comments.resize(SHELL_ARG_BYTES - 1 - 4);
    write("comments.rsp", "-nw\n" + comments);
    EXPECT_EQ(parse({"-@comments.rsp", "4"}), PARSE_OK) << out_;
    EXPECT_EQ(entries(), (std::vector<std::string>{"-nw", "4"}));
}

TEST_F(Parser, DosNamesFromTheCommandLineAndResponseFilesOpenOnTheHost) {
    std::filesystem::create_directory("SUB");
    write("SUB/Run.rsp", "-track:SUB\\Trk.txt\n-hangid:SUB\\Ids.txt\n");
    write("SUB/Ids.txt", " 5 0TB021\n");
    EXPECT_EQ(parse({"-nw", "-lpSUB\\Run.log", "-@SUB\\Run.rsp"}), PARSE_OK) << out_;
    EXPECT_EQ(cl.hangid_count, 1);
    EXPECT_EQ(read("SUB/Trk.txt"), "Running QUIBRAN\n");
    shell_close(&cl);
    EXPECT_EQ(read("SUB/Run.log").substr(0, 21), "QUIBRAN version 1.06\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), std::filesystem::directory_iterator()), 1)
        << "nothing but SUB";
}

TEST_F(Parser, AStatusReportThatCannotBeCreatedIsNamedOnTheScreen) {
    std::filesystem::create_directory("QUIBRAN.pcd");
    EXPECT_EQ(parse({"-nw", "-pcdr", "-ps", "4"}), PARSE_ERROR);
    EXPECT_EQ(out_, "Unable to create file QUIBRAN.pcd.\n");
    EXPECT_EQ(read("ERRORID.TMP"), "");  // no PASS for a run that never started
    // A log that cannot be created is named on the screen with pcdr too.
    std::filesystem::create_directory("QUIBRAN.LOG");
    EXPECT_EQ(parse({"-nw", "-pcdr", "-log"}), PARSE_ERROR);
    EXPECT_EQ(out_, "Unable to create file .\\QUIBRAN.LOG.\n");
}

TEST_F(Parser, ArgumentListLimitsAreErrorsNotOverruns) {
    const char* const overflow = "Error: Argument list exceeds command buffer.";
    // 1023 entries fit, the 1024th does not.
    std::vector<std::string> args(1023, "1");
    args[0] = "-nw";
    EXPECT_EQ(parse(args), PARSE_OK);
    EXPECT_EQ(count_, 1023);
    args.push_back("1");
    EXPECT_EQ(parse(args), PARSE_ERROR);
    EXPECT_TRUE(has_line(overflow)) << out_;

    // "-nw" and 102 entries of 79 characters use 8164 bytes; 8191 may be
    // used, so a last entry of 26 characters fits and one of 27 does not.
    const std::string full = "-logtitle:" + std::string(69, 'x');
    ASSERT_EQ(full.size(), 79u);
    std::vector<std::string> bytes(102, full + "cut");  // arguments are cut to 79 characters
    bytes.insert(bytes.begin(), "-nw");
    bytes.push_back("-logtitle:" + std::string(16, 'y'));
    EXPECT_EQ(parse(bytes), PARSE_OK) << out_;
    EXPECT_EQ(shell_arg_list[1], full);
    bytes.back() += "y";
    EXPECT_EQ(parse(bytes), PARSE_ERROR);
    EXPECT_TRUE(has_line(overflow)) << out_;

    // The same limit holds for response-file lines.
    std::string lines;
    for (int i = 0; i < 1100; ++i) lines += "2\n";
    write("big.rsp", lines);
    EXPECT_EQ(parse({"-nw", "-@big.rsp"}), PARSE_ERROR);
    EXPECT_TRUE(has_line(overflow)) << out_;
}

TEST_F(Parser, SuccessEndsWithOneByteWriteOfFFToThePostPort) {
    EXPECT_EQ(parse({"-nw", "4"}), PARSE_OK);
    EXPECT_EQ(post_codes(), (std::vector<std::pair<int, u32>>{{1, 0xFF}}));  // (width in bytes, value)
    sim::current().post_codes.clear();
    EXPECT_EQ(parse({"-nw", "22"}), PARSE_ERROR);
    EXPECT_TRUE(post_codes().empty());
    EXPECT_EQ(parse({}), PARSE_OK);  // no arguments: defaults only
    EXPECT_EQ(count_, 0);
    EXPECT_EQ(post_codes().size(), 1u);
}

TEST_F(Parser, LoggingPassOpensTheLogWithBannerAndTitles) {
    EXPECT_EQ(parse({"-log", "-logtitle:Board 7", "-tsttitle:memory"}), PARSE_OK) << out_;
    shell_close(&cl);
    EXPECT_EQ(read("QUIBRAN.LOG"),
              "Board 7\n"
              "Testing memory functionality, please wait ...\n"
              "QUIBRAN version 1.06\n"
              "Log file generation enabled to .\\QUIBRAN.LOG ...\n"
              "Using ND4G ...\n");
    EXPECT_TRUE(has_line("Log file generation enabled to .\\QUIBRAN.LOG ...")) << out_;
    EXPECT_FALSE(has_line("QUIBRAN version 1.06"));  // the banner goes to the log only

    EXPECT_EQ(parse({"-lpmy.log", "-logext"}), PARSE_OK) << out_;
    shell_close(&cl);
    EXPECT_EQ(read("my.log").substr(0, 21), "QUIBRAN version 1.06\n");
    EXPECT_TRUE(has_line("Extended logging enabled ...")) << out_;
}

TEST_F(Parser, LoggingPassCaseAndResponseFileDifferences) {
    // In capitals the title is accepted and has no effect; logappend on the
    // command line only changes the open mode.
    EXPECT_EQ(parse({"-LOGTITLE:x", "-LOGAPPEND"}), PARSE_OK) << out_;
    EXPECT_FALSE(exists("QUIBRAN.LOG"));
    EXPECT_STREQ(cl.var.open_mode, "a+");
    // From a response file logappend also switches the log on, and appends.
    write("QUIBRAN.LOG", "earlier\n");
    write("a.rsp", "-logappend\n");
    EXPECT_EQ(parse({"-@a.rsp"}), PARSE_OK);
    shell_close(&cl);
    EXPECT_EQ(read("QUIBRAN.LOG").substr(0, 29), "earlier\nQUIBRAN version 1.06\n");
    // logpath with nothing behind it is an invalid option.
    EXPECT_EQ(parse({"-nw", "-logpath"}), PARSE_ERROR);
    EXPECT_TRUE(has_line("Error: Invalid option '-logpath'.")) << out_;
}

TEST_F(Parser, ProductionStatusFileNamedByLogpathReplacesTheLog) {
    EXPECT_EQ(parse({"-nw", "-ps", "-logpathst.tmp", "-bogus"}), PARSE_ERROR);
    EXPECT_TRUE(has_line("User definied production status file generation enabled ...")) << out_;
    EXPECT_EQ(read("st.tmp"), "0TB00S\n");
    EXPECT_FALSE(exists("ERRORID.TMP"));

    EXPECT_EQ(parse({"-nw", "-ps"}), PARSE_OK);
    EXPECT_TRUE(has_line("Default production status file generation enabled ...")) << out_;
    shell_close(&cl);
    EXPECT_EQ(read("ERRORID.TMP"), "PASS\n");
}

TEST_F(Parser, LogThatCannotBeCreatedStopsWithoutAPassStatus) {
    EXPECT_EQ(parse({"-nw", "-lpno/such/dir/x.log"}), PARSE_ERROR);
    EXPECT_EQ(out_, "Unable to create file no/such/dir/x.log.\n");
    std::filesystem::create_directory("QUIBRAN.LOG");  // cannot be opened as a file
    write("ERRORID.TMP", "PASS\n");
    EXPECT_EQ(parse({"-nw", "-ps", "-log"}), PARSE_ERROR);
    EXPECT_EQ(read("ERRORID.TMP"), "");
    EXPECT_TRUE(post_codes().empty());
}

// The program's callback: takes "-swap<n>" and records every call.
std::vector<std::string> callback_calls;
void callback(SHELL_CL*, i16 index, i16 count, i16* handled) {
    callback_calls.push_back(std::string(shell_arg_list[index]) + "/" + std::to_string(index) + "/" +
                             std::to_string(count));
    if (std::strncmp(shell_arg_list[index] + 1, "swap", 4) == 0) *handled = 1;
}

TEST_F(Parser, CallbackGetsOnlyWhatTheShellLeftAndRoutingIsStillTried) {
    callback_calls.clear();
    EXPECT_EQ(parse({"-nw", "-swap2", "/CRT1", "-tv2crt2", "4"}, callback), PARSE_OK) << out_;
    EXPECT_EQ(callback_calls, (std::vector<std::string>{"-swap2/1/5", "/CRT1/2/5", "-tv2crt2/3/5"}));
    EXPECT_EQ(cl.routing_given[0], 1);
    EXPECT_EQ(cl.var.routing[0], 1);
    EXPECT_EQ(cl.routing_given[1], 1);
    EXPECT_EQ(cl.var.routing[1], 4);

    callback_calls.clear();
    EXPECT_EQ(parse({"-nw", "-ps", "-bogus", "-swap1"}, callback), PARSE_ERROR);
    EXPECT_EQ(callback_calls, (std::vector<std::string>{"-bogus/2/4"}));  // the first error ends the parse
    EXPECT_TRUE(has_line("Error: Invalid option '-bogus'.")) << out_;
    EXPECT_EQ(read("ERRORID.TMP"), "0TB00S\n");
}

TEST_F(Parser, SelectionsRunAllAndExclusions) {
    EXPECT_EQ(parse({"-nw", "*all", "^3", "^5to6", "vgamadr", "*", "-e"}), PARSE_OK) << out_;
    EXPECT_EQ(flag_, 1);
    EXPECT_EQ(first_, 1);
    EXPECT_EQ(cl.run_all, 1);
    std::vector<int> skipped;
    for (int i = 0; i < TESTS; ++i)
        if (tests_[i].skip) skipped.push_back(i + 1);
    EXPECT_EQ(skipped, (std::vector<int>{3, 5, 6}));

    EXPECT_EQ(parse({"-nw", "*all"}), PARSE_OK);
    EXPECT_EQ(cl.run_all, 0);

    struct Case {
        const char* token;
        const char* message;
    } cases[] = {
        {"22", "Test selection 22 is invalid."},
        {"xyz", "Test selection 'xyz' is invalid."},
        {"^xyz", "Test selection ' xyz' is invalid."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse({"-nw", "-ps", "4", c.token}), PARSE_ERROR) << c.token;
        EXPECT_TRUE(has_line(c.message)) << out_;
        EXPECT_EQ(read("ERRORID.TMP"), "0TB00T\n");
    }
}

TEST_F(Parser, WorkBufferHoldsZeroedResultRecordsPerTest) {
    EXPECT_EQ(parse({"-nw"}), PARSE_OK);
    ASSERT_NE(cl.var.workbuf_addr, 0u);
    EXPECT_EQ(cl.var.workbuf_size, TESTS * SHELL_NSLOTS * sizeof(MODE_RESULT));
    const u8* base = plat_lin(cl.var.workbuf_addr);
    for (int t = 0; t < TESTS; ++t) {
        EXPECT_EQ(reinterpret_cast<const u8*>(tests_[t].results), base + t * SHELL_NSLOTS * sizeof(MODE_RESULT));
    }
    tests_[20].results[SHELL_NSLOTS - 1].status = MR_PASSED;
    // A second parse releases the old buffer and hands out a zeroed one.
    EXPECT_EQ(parse({"-nw"}), PARSE_OK);
    EXPECT_EQ(tests_[20].results[SHELL_NSLOTS - 1].status, 0);
    shell_close(&cl);
    EXPECT_EQ(cl.var.workbuf_addr, 0u);
}

TEST_F(Parser, HelpClosesTheShellAndReturnsTwo) {
    EXPECT_EQ(parse({"-nw", "/?", "-bogus"}), PARSE_HELP);  // the entries behind it are not looked at
    EXPECT_EQ(out_, "Syntax:\n");
    EXPECT_FALSE(exists("ERRORID.TMP"));
    EXPECT_TRUE(post_codes().empty());
}

TEST_F(Parser, ErrorWithoutNwWaitsForTheOneKey) {
    machine_ = "keys = x 2 1\n";
    SimTest::TearDown();
    boot(machine_);
    EXPECT_EQ(parse({"-bogus"}), PARSE_ERROR);
    EXPECT_EQ(out_, "Error: Invalid option '-bogus'.\nPress '1' key to continue ...\n");
    EXPECT_FALSE(plat_kbhit());  // all three keys were read
}

// PARSE_KEEP keeps the settings of an earlier parse, PARSE_NO_TESTS parses
// without a test table (no status file name, no selection check, no work
// buffer) and PARSE_ECHO_LOG keeps the echo off the screen.
TEST_F(Parser, ParseFlagsKeepSettingsLeaveOutTheTestTableAndQuietTheEcho) {
    const std::string ps_line = "Default production status file generation enabled ...";
    struct Case {
        const char* name;
        i16 flags;
        std::vector<std::string> args;
        i16 result;
        bool kept;          // the earlier value stays
        bool status_named;  // ERRORID.TMP is the status file
        bool echoed;        // the status line is on the screen
        bool buffer;        // result records are handed out
    };
    const Case cases[] = {
        {"none", 0, {"-nw", "-ps", "4"}, PARSE_OK, false, true, true, true},
        {"keep", PARSE_KEEP, {"-nw", "-ps", "4"}, PARSE_OK, true, true, true, true},
        {"no tests", PARSE_NO_TESTS, {"-nw", "-ps", "99"}, PARSE_OK, false, false, false, false},
        {"echo to the log", PARSE_ECHO_LOG, {"-nw", "-ps", "4"}, PARSE_OK, false, true, false, true},
        {"selections checked", 0, {"-nw", "99"}, PARSE_ERROR, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell_close(&cl);
        cl = SHELL_CL{};
        for (TEST_ENTRY& t : tests_) t.results = nullptr;
        cl.var.pm4memsize = 0x1234;
        EXPECT_EQ(parse(c.args, nullptr, 3, c.flags), c.result);
        EXPECT_EQ(cl.var.pm4memsize, c.kept ? 0x1234u : 0x100000u);
        EXPECT_EQ(std::string(cl.var.status_name), c.status_named ? "ERRORID.TMP" : "");
        EXPECT_EQ(has_line(ps_line), c.echoed) << out_;
        EXPECT_EQ(tests_[0].results != nullptr, c.buffer);
        EXPECT_EQ(cl.var.workbuf_addr != 0, c.buffer);
    }
}

// Over AGP the command processor's memory lives in the AGP region (4 MB by
// default): a quarter of it unless given, never more than all of it, and all
// of it only with a warning; `pm4onpci` lifts the limit, as does no AGP.
TEST_F(Parser, Pm4MemoryMustFitTheAgpRegion) {
    struct Case {
        std::vector<std::string> args;
        i16 result;
        u32 pm4memsize;
        const char* line;  // a line the parse prints, or ""
    };
    const Case cases[] = {
        {{"-nw", "-pm4"}, PARSE_OK, 0x100000, "PM4 mode flag enabled ..."},
        {{"-nw", "-pm4", "-agp"}, PARSE_OK, 0x100000, "PM4 mode flag enabled ..."},
        {{"-nw", "-pm4", "-agp", "-pm4memsize400000"},
         PARSE_OK,
         0x400000,
         "Warning: PM4 mem size = AGP mem size (no room for textures)."},
        {{"-nw", "-pm4", "-agp", "-pm4memsize800000"},
         PARSE_ERROR,
         0x800000,
         "Error: PM4 size (00800000h) can't be larger than AGP size (00400000h)."},
        {{"-nw", "-pm4", "-agp", "-pm4onpci", "-pm4memsize800000"},
         PARSE_OK,
         0x800000,
         "PM4 on PCI force flag enabled ..."},
        {{"-nw", "-pm4memsize800000"}, PARSE_OK, 0x800000, "PM4 mode flag enabled ..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        shell_close(&cl);
        cl = SHELL_CL{};
        EXPECT_EQ(parse(c.args), c.result) << out_;
        EXPECT_EQ(cl.var.pm4memsize, c.pm4memsize);
        if (c.line[0]) {
            EXPECT_TRUE(has_line(c.line)) << out_;
        }
        if (c.result == PARSE_ERROR) {
            EXPECT_EQ(std::string(cl.error_id).substr(3), "00V");
        }
    }
}

}  // namespace
