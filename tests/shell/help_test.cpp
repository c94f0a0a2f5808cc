// The help pages: which pages a program's table chooses, the marker lines
// and the paging by screen height.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "shell/help.h"
#include "shell/shell.h"
#include "tests/sim_fixture.h"

namespace {

const char* const PROMPT = "Press any key to continue ...";

class Help : public SimTest {
  protected:
    std::vector<std::string> print(const char* const* table, u16 text_mode, const std::string& keys) {
        boot("keys = " + keys + "\n");
        testing::internal::CaptureStdout();
        shell_print_help(table, "QUIBRAN", "QUIBRAN.LOG", text_mode);
        std::string out = testing::internal::GetCapturedStdout();
        std::vector<std::string> lines;
        size_t pos = 0, nl;
        while ((nl = out.find('\n', pos)) != std::string::npos) {
            lines.push_back(out.substr(pos, nl - pos));
            pos = nl + 1;
        }
        EXPECT_EQ(pos, out.size()) << "every line ends with a line end";
        return lines;
    }
    static long count(const std::vector<std::string>& v, const std::string& s) {
        return std::count(v.begin(), v.end(), s);
    }
    static bool has(const std::vector<std::string>& v, const std::string& s) { return count(v, s) > 0; }
};

// A program table shaped like quibran's: 37 entries after the first, one of
// them a marker with its line.
std::vector<const char*> program_table(const char* first) {
    std::vector<const char*> t{first, "Syntax:", HELP_INSERT_LOGNAME, "  -log            generate log file"};
    static std::vector<std::string> more;
    more.clear();
    for (int i = 0; i < 34; ++i) more.push_back("line " + std::to_string(i + 1));
    for (const auto& s : more) t.push_back(s.c_str());
    t.push_back("");
    return t;
}

TEST_F(Help, IgnoreShellHelpPrintsOnlyTheProgramTableInPagesOf23) {
    auto t = program_table(HELP_IGNORE_SHELLHELP);
    auto lines = print(t.data(), 0x0003, "x");
    ASSERT_EQ(lines.size(), 36u + 1u);
    EXPECT_EQ(lines[0], "Syntax:");
    EXPECT_EQ(lines[1], "  -log            generate log file (QUIBRAN.LOG)");
    // Three lines of the start are counted: the page break comes after 20.
    EXPECT_EQ(lines[20], PROMPT);
    EXPECT_EQ(count(lines, PROMPT), 1);
    EXPECT_EQ(lines.back(), "line 34");
    EXPECT_FALSE(has(lines, "  SHELL flags"));
    EXPECT_FALSE(has(lines, "<test selection>:"));

    // 50-line text mode: a page of 47 lines holds the whole table.
    lines = print(t.data(), 0x3103, "x");
    EXPECT_EQ(count(lines, PROMPT), 0);
    // 43-line text mode: the line-state byte 42 gives a page of 42 lines.
    lines = print(t.data(), 0x2A03, "x");
    EXPECT_EQ(count(lines, PROMPT), 0);
}

TEST_F(Help, FirstEntryChoosesThePages) {
    struct Case {
        const char* first;
        bool dual1, dual2, user;
    } cases[] = {
        {HELP_DUALCRTC_STANDARD, true, false, true},  {HELP_DUALCRTC_COMMON, true, false, true},
        {HELP_DUALCRTC_INDEPENDENT, false, true, true}, {HELP_NO_DUALCRTC_HELP, false, false, true},
        {"\n", true, false, true},
    };
    std::string script;
    for (int i = 0; i < 30; ++i) script += "x ";
    for (const Case& c : cases) {
        auto t = program_table(c.first);
        auto lines = print(t.data(), 0x0003, script);
        EXPECT_EQ(lines[0], "Syntax: QUIBRAN {- | /}<options> <test selections>") << c.first;
        EXPECT_EQ(lines[20], PROMPT) << c.first;  // the marker and its two texts count as one line
        EXPECT_TRUE(has(lines, "  -h              help (this screen)"));
        EXPECT_TRUE(has(lines, "  -idf<!>         generate ID file list (! = skip tests) (IDFILE.LOG)"));
        EXPECT_TRUE(has(lines, "  -@<filename>    command line extender (one option per line)"));
        EXPECT_EQ(has(lines, "  DUALCRTC flags"), c.dual1 || c.dual2) << c.first;
        EXPECT_EQ(has(lines, "  -pricrtc<xres,yres,bpp,refresh>"), c.dual2) << c.first;
        EXPECT_EQ(has(lines, "  -exttv1         sets the TV external device to use CRTC1"), c.dual2) << c.first;
        EXPECT_EQ(has(lines, "  USER flags"), c.user) << c.first;
        EXPECT_TRUE(has(lines, "  -log            generate log file (QUIBRAN.LOG)")) << c.first;
        EXPECT_FALSE(has(lines, c.first)) << "a choosing entry is never printed";
        EXPECT_EQ(lines.back(), "- agp flags assume master and target setup unless tagp flags are given");
        // Every page but the last is 23 lines with its prompt: a prompt on
        // line 20 and on every 24th line after it, and nowhere else.
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i] == PROMPT, i >= 20 && (i - 20) % 24 == 0) << c.first << " line " << i;
        }
    }
}

TEST_F(Help, NoProgramTableOrAnEmptyOne) {
    std::string script;
    for (int i = 0; i < 30; ++i) script += "x ";
    const char* const none[] = {""};
    auto lines = print(none, 0x3103, script);
    EXPECT_EQ(lines[0], "Syntax: QUIBRAN {- | /}<options> <test selections>");
    EXPECT_FALSE(has(lines, "  USER flags"));
    EXPECT_FALSE(has(lines, "  DUALCRTC flags"));
    EXPECT_EQ(lines.back(), "- agp flags assume master and target setup unless tagp flags are given");

    const char* const empty_second[] = {HELP_NO_DUALCRTC_HELP, "", "never printed", ""};
    lines = print(empty_second, 0x3103, script);
    EXPECT_FALSE(has(lines, "  USER flags"));
    EXPECT_FALSE(has(lines, "never printed"));
    EXPECT_TRUE(has(lines, "<test selection>:"));
}

// With the status report on, the pages go both to the report and to the
// screen, where the operator reads what the key is for.
class HelpWithReport : public Help {
  protected:
    void TearDown() override {
        if (cl.var.pcd) std::fclose(cl.var.pcd);
        Help::TearDown();
    }
};

TEST_F(HelpWithReport, PagesAndPromptGoToTheScreenAndTheReport) {
    cl.pcdr = 1;
    cl.var.pcd = std::tmpfile();
    ASSERT_NE(cl.var.pcd, nullptr);
    auto t = program_table(HELP_IGNORE_SHELLHELP);
    auto lines = print(t.data(), 0x0003, "x");
    ASSERT_EQ(lines.size(), 37u);
    EXPECT_EQ(lines[0], "Syntax:");
    EXPECT_EQ(lines[20], PROMPT);
    EXPECT_EQ(lines.back(), "line 34");

    std::rewind(cl.var.pcd);
    std::string report;
    for (int ch; (ch = std::fgetc(cl.var.pcd)) != EOF;) report += static_cast<char>(ch);
    EXPECT_EQ(report.substr(0, 71),
              "1=Syntax:\n"
              "2=  -log            generate log file (QUIBRAN.LOG)\n"
              "3=line 1\n");
    EXPECT_NE(report.find("21=Press any key to continue ...\n"), std::string::npos) << report;
    EXPECT_EQ(cl.var.pcd_line, 37);
}

}  // namespace
