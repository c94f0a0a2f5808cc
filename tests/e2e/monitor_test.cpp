// The simulated PC's monitor in a run: each operator verdict prompt leaves
// one PNG picture of what the adapter shows, in the directory the machine
// description names.
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "tests/e2e/harness.h"
#include "tests/png_picture.h"

using MonitorE2e = ProgramTest;

namespace {
std::vector<std::string> pngs(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().extension() == ".png") names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
}  // namespace

TEST_F(MonitorE2e, EachVerdictPromptOfTheTextPatternLeavesThePictureOfItsMode) {
    // Two modes, one verdict prompt each ("1" answers it as seen right).
    RunResult r = run("quibran", {"-nw", "-nordfload", "21"}, "keys = 1 1\nmonitor = .\n");
    const std::vector<std::string> files = pngs(dir());
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    ASSERT_EQ(files.size(), 2u) << r.out;
    const auto page = std::find_if(files.begin(), files.end(),
                                   [](const std::string& f) { return f.find("-800x600x24-") != std::string::npos; });
    ASSERT_NE(page, files.end());
    EXPECT_EQ(page->rfind("Text-", 0), 0u) << *page;

    // A white page with the title row drawn across its centre.
    const PngPicture p = read_png(path(*page));
    ASSERT_TRUE(p.ok);
    ASSERT_EQ(p.width, 800u);
    ASSERT_EQ(p.height, 600u);
    for (auto [x, y] : {std::pair{0u, 0u}, {799u, 0u}, {0u, 599u}, {799u, 599u}})
        EXPECT_EQ(p.pixel(x, y), 0xFFFFFFu) << x << "," << y;
    bool title = false;
    for (unsigned y = 80; y < 100 && !title; ++y)
        for (unsigned x = 300; x < 500 && !title; ++x) title = p.pixel(x, y) != 0xFFFFFFu;
    EXPECT_TRUE(title);
}

// A picture's name that is a link to another file (the directory may be a
// shared one) is replaced by the picture; the file it pointed to stays.
TEST_F(MonitorE2e, APictureNameThatIsALinkDoesNotWriteThroughIt) {
    std::filesystem::create_directory(path("pics"));
    write("victim.txt", "keep");
    std::filesystem::create_symlink(path("victim.txt"), path("pics/Text-800x600x24-001.png"));
    RunResult r = run("quibran", {"-nw", "-nordfload", "21"}, "keys = 1 1\nmonitor = pics\n");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(read("victim.txt"), "keep");
    const std::vector<std::string> files = pngs(path("pics"));
    ASSERT_EQ(files.size(), 2u) << r.out;
    for (const std::string& f : files) {
        if (f.find("-800x600x24-") == std::string::npos) continue;
        EXPECT_FALSE(std::filesystem::is_symlink(path("pics/" + f))) << f;
        EXPECT_TRUE(read_png(path("pics/" + f)).ok) << f;
    }
}

// With the CRT on CRTC2 the picture is CRTC2's, sized by its own timing
// registers, which the CRTC2 transfer writes.
TEST_F(MonitorE2e, ACrtc2PictureTakesCrtc2sOwnTiming) {
    struct Case {
        const char* what;
        const char* fault;
        unsigned width_800, width_1024;
    } cases[] = {
        {"as programmed", "", 800, 1024},
        {"CRTC2's displayed width stuck at 0", "fault = stuck_register board1 0x380 0x01FF0000\n", 8, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& f : pngs(dir())) std::filesystem::remove(path(f));
        RunResult r = run("quibran", {"-nw", "-nordfload", "-CRT2", "21"},
                          std::string("board1.device = PA\nkeys = 1 1\nmonitor = .\n") + c.fault);
        EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
        const std::vector<std::string> files = pngs(dir());
        ASSERT_EQ(files.size(), 2u) << r.out << r.err;
        for (const std::string& f : files) {
            const PngPicture p = read_png(path(f));
            ASSERT_TRUE(p.ok) << f;
            const bool wide = f.find("-1024x768x") != std::string::npos;
            EXPECT_EQ(p.width, wide ? c.width_1024 : c.width_800) << f;
            EXPECT_EQ(p.height, wide ? 768u : 600u) << f;
        }
    }
}

TEST_F(MonitorE2e, AMonitorDirectoryThatIsNotThereIsALineError) {
    RunResult r = run("quibran", {"-nw", "-ps", "-nordfload"}, "monitor = pictures\n");  // line 1 names the clock
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Simulated PC: " + path("machine.txt") + ", line 2: monitor: no directory 'pictures'\n");
}

TEST_F(MonitorE2e, TheMonitorChangesNeitherTheScreenNorTheExitCode) {
    RunResult plain = run("quibran", {"-nw", "-nordfload", "21"}, "keys = 1 1\n");
    RunResult watched = run("quibran", {"-nw", "-nordfload", "21"}, "keys = 1 1\nmonitor = .\n");
    EXPECT_EQ(watched.exit_code, plain.exit_code);
    EXPECT_EQ(watched.out, plain.out);
}
