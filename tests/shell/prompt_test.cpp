// The sub-test prompt: the status report of `pcdr`, the pause and the abort
// question on the screen with their keys, the font by the mode's width, the
// image steps and the two-CRTC form, with the services it calls recorded.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "display/dualcrtc.h"
#include "platform/platform.h"
#include "tests/qrl/display_fixture.h"
#include "shell/fonts.h"
#include "shell/keywait.h"
#include "shell/prompt.h"
#include "shell/runner.h"
#include "shell/shell.h"

namespace {

// The calls the prompt made into the services, in order.
std::vector<std::string> calls;
i16 current_crtc = 1;
std::string image_name = "R004A.4";

void record(const std::string& call) { calls.push_back(call); }

class Prompt : public DisplayTest {
  protected:
    // The machine with the given keys, a 640x480 8 bpp mode, test 4 in it.
    void start(const std::string& keys, i16 xres = 640, i16 yres = 480) {
        open("board1.memory = 8M\n" + (keys.empty() ? std::string() : "keys = " + keys + "\n"));
        mode(xres, yres, 8);
        shell_set_defaults(&cl);
        calls.clear();
        current_crtc = 1;
        t = TEST{};
        t.cfg = &qrl_cfg;
        t.font = font_8x14();
        t.description = "VGA memory test                ";
        t.index = 3;
        t.subtest_state = 1;
        t.mode_refresh = 60;
        t.color15 = 15;
        t.color9 = 9;
        t.cl = &cl;
        t.var = &cl.var;
        t.result = &result;
        install_recorders();
    }
    static void install_recorders() {
        SHELL_PROMPT_SERVICES& s = shell_prompt_services;
        s.image_file_name = [](TEST*, char* name, char kind) {
            std::snprintf(name, 16, "%c%s", kind, image_name.c_str() + 1);
            record(std::string("name ") + kind);
        };
        s.save_screen_image = [](TEST*) -> i16 { record("save"); return 1; };
        s.dump_screen_compare = [](TEST*) { record("compare"); };
        s.overlay_marker_toggle = [](int key) { record(std::string("toggle ") + static_cast<char>(key)); };
        s.overlay_marker_off = [] { record("marker off"); };
        s.debugger_main = [](u32 c1, u32 c2, QRL_CFG* cfg, const char*) {
            record("main " + std::to_string(c1) + " " + std::to_string(c2) + " " + std::to_string(cfg->xres));
        };
        s.debugger_enter = [](u32, u32, QRL_CFG* cfg, const char*) { record("enter " + std::to_string(cfg->xres)); };
        s.debugger_select_crtc = [](i16 n) { record("dbw crtc " + std::to_string(n)); };
        s.select_crtc1 = []() -> i16 { record("select 1"); current_crtc = 1; return 1; };
        s.select_crtc2 = []() -> i16 { record("select 2"); current_crtc = 2; return 1; };
        s.current_crtc = []() -> i16 { return current_crtc; };
    }
    // Status-report mode with its stream in a file of the test's own.
    void report_to_file() {
        cl.pcdr = 1;
        cl.var.pcd = std::tmpfile();
    }
    std::string report() {
        std::string text;
        if (cl.var.pcd == nullptr) return text;
        std::rewind(cl.var.pcd);
        char buf[512];
        while (std::fgets(buf, sizeof buf, cl.var.pcd)) text += buf;
        return text;
    }
    void TearDown() override {
        if (cl.var.pcd != nullptr) std::fclose(cl.var.pcd);
        cl.var.pcd = nullptr;
        DisplayTest::TearDown();
    }
    // Pixels of colour 15 in a row of the 8 bpp screen.
    int lit(int y) const {
        int n = 0;
        for (int x = 0; x < qrl_cfg.xres; ++x) n += vram_at(x, y) == 15;
        return n;
    }
    u8 vram_at(int x, int y) const {
        return const_cast<Prompt*>(this)->vram()[static_cast<u32>(y) * static_cast<u32>(qrl_cfg.pitch) +
                                                  static_cast<u32>(x)];
    }

    TEST t{};
    MODE_RESULT result{};
};

const char* const PAUSE_REPORT =
    "1=640 x 480 - 8 bpp (60 Hz)\n"
    "2=Press '1' key to continue or ESC to abort (1 of 1) ...\n"
    "3= Test suite repeat count = 1, total = 1 \n"
    "4= Sub-test repeat count = 1, total = 1 \n";

// In status-report mode a pause is written, never waited for, and counts as
// an abort; without `p` or `s` the prompt only polls.
TEST_F(Prompt, StatusReportWritesThePauseAndNeverWaits) {
    struct Case {
        const char* name;
        i16 p, s, state;
        bool stream;
        const char* keys;
        i16 result;
        const char* report;
        int next_key;  // the key left for the program, -1 none
    } cases[] = {
        {"p", 1, 0, 1, true, "x", 1, PAUSE_REPORT, 'x'},
        {"s after a failure", 0, 1, 2, true, "x", 1,
         "1=640 x 480 - 8 bpp (60 Hz)\n"
         "2=ERROR: Press '1' key to continue or ESC to abort (1 of 1) ...\n"
         "3= Test suite repeat count = 1, total = 1 \n"
         "4= Sub-test repeat count = 1, total = 1 \n",
         'x'},
        {"s after a pass", 0, 1, 1, true, "x y", 0, "", 'y'},
        {"p without its stream", 1, 0, 1, false, "x", 1, "", 'x'},
        {"no pause: a key is polled and dropped", 0, 0, 1, true, "x y", 0, "", 'y'},
        {"no pause: ESC is an abort", 0, 0, 1, true, "ESC y", 1,
         "1=User Abort!!!!\n"
         "2=640 x 480 - 8 bpp (60 Hz)\n"
         "3= Test suite repeat count = 1, total = 1 \n"
         "4= Sub-test repeat count = 1, total = 1 \n",
         'y'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.keys);
        if (c.stream) report_to_file();
        cl.pcdr = 1;
        cl.p = c.p;
        cl.s = c.s;
        t.subtest_state = c.state;
        EXPECT_EQ(shell_subtest_prompt(&t), c.result);
        EXPECT_EQ(report(), c.report);
        EXPECT_EQ(plat_getch(), c.next_key);
        EXPECT_TRUE(calls.empty());
        if (cl.var.pcd) std::fclose(cl.var.pcd);
        cl.var.pcd = nullptr;
    }
}

TEST_F(Prompt, ReportNumbersGoOnFromTheLastEntry) {
    start("");
    report_to_file();
    cl.var.pcd_line = 7;
    cl.p = 1;
    cl.var.suite_passes = 2;
    cl.var.suite_repeat = 5;
    cl.var.subtest_current = 3;
    cl.var.subtest_repeat = 9;
    EXPECT_EQ(shell_subtest_prompt(&t), 1);
    EXPECT_EQ(report(),
              "8=640 x 480 - 8 bpp (60 Hz)\n"
              "9=Press '1' key to continue or ESC to abort (4 of 9) ...\n"
              "10= Test suite repeat count = 3, total = 5 \n"
              "11= Sub-test repeat count = 4, total = 9 \n");
    EXPECT_EQ(cl.var.pcd_line, 11);
}

// The mode line by pixel-format variant, for one output and for CRTC1 of the
// two-CRTC form (which has no aRGB or aBGR words).
TEST_F(Prompt, ModeLineByPixelFormat) {
    struct Case {
        i16 depth, format;
        const char* single;
        const char* dual;
    } cases[] = {
        {8, 0, "640 x 480 - 8 bpp (60 Hz)", "CRTC1: 640 x 480 - 8 bpp (60 Hz)"},
        {16, 555, "640 x 480 - 15 bpp (60 Hz)", "CRTC1: 640 x 480 - 15 bpp (60 Hz)"},
        {16, 565, "640 x 480 - 16 bpp (60 Hz)", "CRTC1: 640 x 480 - 16 bpp (60 Hz)"},
        {16, 4444, "640 x 480 - 16a bpp (60 Hz)", "CRTC1: 640 x 480 - 16a bpp (60 Hz)"},
        {16, 88, "640 x 480 - 16ci bpp (60 Hz)", "CRTC1: 640 x 480 - 16ci bpp (60 Hz)"},
        {32, 10, "640 x 480 - 32aRGB bpp (60 Hz)", "CRTC1: 640 x 480 - 32 bpp (60 Hz)"},
        {32, 11, "640 x 480 - 32aBGR bpp (60 Hz)", "CRTC1: 640 x 480 - 32 bpp (60 Hz)"},
    };
    DUALCRTC_BLOCK block{};
    TEST_DISPLAY display{};
    display.kind = TEST_KIND_PAIRS;
    display.crtc1_outputs = 1;
    for (const Case& c : cases) {
        for (bool dual : {false, true}) {
            SCOPED_TRACE(std::string(c.single) + (dual ? " dual" : ""));
            start("");
            qrl_cfg.depth = c.depth;
            qrl_cfg.pixel_format = c.format;
            qrl_cfg.dualcrtc = dual ? &block : nullptr;
            t.display = &display;
            report_to_file();
            cl.p = 1;
            shell_subtest_prompt(&t);
            const std::string first = report().substr(0, report().find('\n'));
            EXPECT_EQ(first, std::string("1=") + (dual ? c.dual : c.single));
            std::fclose(cl.var.pcd);
            cl.var.pcd = nullptr;
        }
    }
}

// The pause waits for '1'; TAB opens the debugger (dbw_enter with `nomono`),
// 'O' toggles the marker, other keys are ignored; the lines are drawn at the
// bottom of the screen, and the marker is turned off afterwards.
TEST_F(Prompt, PauseOnTheScreenWaitsForOne) {
    for (i16 nomono : {0, 1}) {
        SCOPED_TRACE(nomono);
        start("x TAB O F1 1 z");
        cl.p = 1;
        cl.nomono = nomono;
        cl.ovlmarker = 1;
        EXPECT_EQ(shell_subtest_prompt(&t), 0);
        const std::string debugger = nomono ? "enter 640" : "main 15 9 640";
        EXPECT_EQ(calls, (std::vector<std::string>{debugger, "toggle O", "marker off"}));
        EXPECT_EQ(plat_getch(), 'z');
        // Three text rows of 14 lines at the bottom, nothing above them.
        int top_rows = 0, bottom_rows = 0;
        for (int y = 0; y < 480 - 3 * 14; ++y) top_rows += lit(y) > 0;
        for (int y = 480 - 3 * 14; y < 480; ++y) bottom_rows += lit(y) > 0;
        EXPECT_EQ(top_rows, 0);
        EXPECT_GT(bottom_rows, 20);
    }
}

// ESC, during a pause or polled between sub-tests, asks whether to go on:
// '*' goes on, TAB opens the debugger and asks again, any other key aborts
// ('O' toggling the marker first).
TEST_F(Prompt, AbortQuestion) {
    struct Case {
        const char* name;
        i16 p;
        const char* keys;
        i16 result;
        std::vector<std::string> calls;
    } cases[] = {
        {"pause, then *", 1, "ESC *", 0, {}},
        {"pause, then another key", 1, "ESC q", 1, {}},
        {"pause, TAB asks again", 1, "ESC TAB TAB *", 0, {"main 15 9 640", "main 15 9 640"}},
        {"pause, O aborts", 1, "ESC o", 1, {"toggle o"}},
        {"pause, an extended key aborts", 1, "ESC F1", 1, {}},
        {"polled, then *", 0, "ESC *", 0, {}},
        {"polled, then another key", 0, "ESC 1", 1, {}},
        {"polled TAB", 0, "TAB", 0, {"main 15 9 640"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(std::string(c.keys) + " z");
        cl.p = c.p;
        EXPECT_EQ(shell_subtest_prompt(&t), c.result);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(plat_getch(), 'z');
    }
}

// The abort box is as wide as its longest line and 8 font heights high,
// centred, its frame in colour 15: the font follows the mode's width.
TEST_F(Prompt, AbortBoxFontFollowsTheModeWidth) {
    struct Case {
        i16 xres;
        int font_width, font_height;
    } cases[] = {{320, 6, 6}, {511, 6, 6}, {512, 8, 14}, {1280, 8, 14}, {1281, 12, 20}};
    // " Press '*' to continue, any other key to abort? " is the longest line.
    const int longest = 48;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xres);
        start("ESC q", c.xres, 200);
        EXPECT_EQ(shell_subtest_prompt(&t), 1);
        const int width = longest * c.font_width, height = 8 * c.font_height;
        const int x = (c.xres - width) / 2, y = (200 - height) / 2;
        EXPECT_EQ(lit(y - 1), 0);
        EXPECT_EQ(lit(y), width);
        EXPECT_EQ(lit(y + height - 1), width);
        EXPECT_EQ(lit(y + height), 0);
        EXPECT_EQ(vram_at(x, y + height / 2), 15);
        EXPECT_EQ(vram_at(x - 1, y + height / 2), 0);
        EXPECT_EQ(vram_at(x + width - 1, y + height / 2), 15);
        EXPECT_EQ(vram_at(x + width, y + height / 2), 0);
    }
}

// `genref` saves the image by its kind, `gencmp` and `visualerr` compare a
// failed sub-test; only tests with reference data do either.
TEST_F(Prompt, ImageSaveAndCompareFollowTheSubtestState) {
    struct Case {
        i16 genref_mode, state, gencmp;
        bool checksums;
        std::vector<std::string> calls;
    } cases[] = {
        {0, 1, 0, true, {"save"}},          {0, 2, 0, true, {"save"}},
        {1, 1, 0, true, {"save"}},          {1, 2, 0, true, {}},
        {2, 1, 0, true, {}},                {2, 2, 0, true, {"save"}},
        {2, 2, 1, true, {"save", "compare"}}, {0, 1, 1, true, {"save"}},
        {0, 2, 1, false, {}},
    };
    QRL_UDWORD reference[SHELL_NSLOTS] = {};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.genref_mode << " " << c.state << " " << c.gencmp << " " << c.checksums);
        start("");
        cl.genref = 1;
        cl.genref_mode = c.genref_mode;
        cl.gencmp = c.gencmp;
        t.subtest_state = c.state;
        t.checksums = c.checksums ? reference : nullptr;
        EXPECT_EQ(shell_subtest_prompt(&t), 0);
        EXPECT_EQ(calls, c.calls);
    }
}

// With `thres` or `visualerr` a missing reference image in the program
// directory is flagged and fails the mode as a failed compare does (`began`
// 2); with `chkauxfiles` a present one is compared at once and a visual
// failure flags it too.
TEST_F(Prompt, ReferenceImageCheck) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("prompt_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    enum Reference { MISSING, REGULAR, DIRECTORY };
    struct Case {
        const char* name;
        Reference reference;
        i16 chkauxfiles;
        i16 began_after_compare;
        i16 flagged;
        i16 began;
        std::vector<std::string> calls;
    } cases[] = {
        {"missing", MISSING, 1, 0, 1, 2, {"name R"}},
        {"a directory", DIRECTORY, 1, 0, 1, 2, {"name R"}},
        {"present", REGULAR, 0, 0, 0, 1, {"name R"}},
        {"present and compared", REGULAR, 1, 1, 0, 1, {"name R", "compare"}},
        {"present, compare fails", REGULAR, 1, 2, 1, 2, {"name R", "compare"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start("");
        std::filesystem::remove_all(dir / "R004A.4");
        if (c.reference == REGULAR) std::fclose(std::fopen((dir / "R004A.4").c_str(), "w"));
        if (c.reference == DIRECTORY) std::filesystem::create_directory(dir / "R004A.4");
        t.began = 1;
        std::snprintf(cl.var.program_dir, sizeof cl.var.program_dir, "%s/", dir.c_str());
        cl.thres_given = 1;
        cl.chkauxfiles = c.chkauxfiles;
        static i16 began;
        began = c.began_after_compare;
        shell_prompt_services.dump_screen_compare = [](TEST* test) {
            record("compare");
            test->began = began;
        };
        shell_subtest_prompt(&t);
        EXPECT_EQ(cl.image_error_seen, c.flagged);
        EXPECT_EQ(t.began, c.began);
        EXPECT_EQ(calls, c.calls);
    }
    std::filesystem::remove_all(dir);
}

// Two CRTCs: each has its mode line, the second its own sub-test state;
// the report names the active CRTCs; the extended key 165 opens the
// debugger on CRTC2 and hands it back to CRTC1, the current CRTC restored.
class DualPrompt : public Prompt {
  protected:
    void start_dual(const std::string& keys) {
        start(keys);
        crtc2 = qrl_cfg;
        crtc2.xres = 800;
        crtc2.yres = 600;
        crtc2.depth = 32;
        crtc2.pixel_format = 10;
        display = TEST_DISPLAY{};
        display.kind = TEST_KIND_PAIRS;
        display.crtc1_outputs = 1;
        display.crtc2_outputs = 1;
        display.crtc2_cfg = &crtc2;
        display.mode_refresh = 75;
        t.display = &display;
        qrl_cfg.dualcrtc = &block;
    }
    QRL_CFG crtc2{};
    TEST_DISPLAY display{};
    DUALCRTC_BLOCK block{};
};

TEST_F(DualPrompt, ReportNamesBothCrtcsAndTheSecondStateCounts) {
    start_dual("");
    report_to_file();
    cl.s = 1;
    i16 crtc2_state = 2;
    display.crtc2_status = &crtc2_state;
    EXPECT_EQ(shell_subtest_prompt(&t), 1);
    EXPECT_EQ(report(),
              "1=CRTC1: 640 x 480 - 8 bpp (60 Hz)\n"
              "2=CRTC2: 800 x 600 - 32 bpp (75 Hz)\n"
              "3=Press '1' key to continue or ESC to abort (1 of 1) ...\n"
              "4= Test suite repeat count = 1, total = 1 \n"
              "5= Sub-test repeat count = 1, total = 1 \n");

    // Only CRTC2 active: only its mode line.
    start_dual("");
    report_to_file();
    cl.p = 1;
    display.crtc1_outputs = 0;
    EXPECT_EQ(shell_subtest_prompt(&t), 1);
    EXPECT_EQ(report().substr(0, report().find("3=")),
              "1=CRTC2: 800 x 600 - 32 bpp (75 Hz)\n2=Press '1' key to continue or ESC to abort (1 of 1) ...\n");
}

TEST_F(DualPrompt, DebuggerOnEitherCrtc) {
    start_dual("TAB 0x00 0xA5 1");
    cl.p = 1;
    current_crtc = 2;
    // The pause draws on CRTC1 and CRTC2, then the keys.
    EXPECT_EQ(shell_subtest_prompt(&t), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{
                         "select 1", "select 2", "select 2", "select 2",   // pause on each CRTC
                         "select 1", "dbw crtc 1", "main 15 9 640", "select 2",  // TAB
                         "select 2", "dbw crtc 2", "main 15 9 800", "dbw crtc 1", "select 2",  // 0, 165
                     }));
}

TEST(TrimTrailingBlanks, KeepsEverythingBeforeTheLastBlanks) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"VGA memory test   ", "VGA memory test"}, {"   ", ""}, {"", ""}, {" a b ", " a b"}, {"x", "x"}};
    for (const auto& c : cases) {
        char out[32];
        shell_trim_trailing_blanks(c.in, out);
        EXPECT_STREQ(out, c.out) << '"' << c.in << '"';
    }
}
}  // namespace
