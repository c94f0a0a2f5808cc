// Screen images end to end: reference images made with `genref` on a good
// board, then runs on a board whose video memory has a stuck bit, judged by
// `thres` with `chkauxfiles`, with the compare file of `gencmp`, and the 'F'
// images of `genref#` after failed sub-tests only.  The program is the test
// program imagetest, run from the test's directory so that the directory it
// keeps its images in is the test's own.
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

const char* const GOOD_BOARD = "board1.memory = 8M\n";

// A stuck bit 0 in the first `bytes` bytes of video memory: at 640x480
// 16 bpp every dword holds two pixels and the first's lowest blue bit reads
// 1, which the red and green bars do not have.
std::string stuck_board(const char* bytes) {
    return std::string(GOOD_BOARD).append("fault = stuck_vram 0 ").append(bytes).append(" 0x1 1\n");
}

class ImagesE2e : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        std::filesystem::create_symlink(program_dir() + "/imagetest", path("imagetest"));
    }
    // imagetest as found in the test's directory.
    RunResult run_here(const std::vector<std::string>& args, const std::string& machine) {
        const std::string here = std::filesystem::relative(dir(), program_dir()).string();
        return run(here + "/imagetest", args, machine);
    }
    void make_references() {
        RunResult r = run_here({"-nw", "-genref", "1", "3"}, GOOD_BOARD);
        ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    }
};

TEST_F(ImagesE2e, GenrefWritesOneReferenceImagePerModeAndMap) {
    make_references();
    for (const char* name : {"R053A.1", "R055A.1", "R053026.3"}) EXPECT_TRUE(exists(name)) << name;
    EXPECT_EQ(read("R053A.1").size(), 32u + 480 * 640 * 2);
    EXPECT_EQ(read("R055A.1").size(), 32u + 480 * 640 * 4);
    EXPECT_EQ(read("R053A.1").substr(0, 13), std::string("_IMG\0\4\0\2\0\x80\2\xE0\1", 13));
}

// A reference image that cannot be written fails the run: a directory in
// its place, a full disk, a read-only directory, a `dumpext` that makes the
// name a directory.
TEST_F(ImagesE2e, AReferenceImageThatCannotBeWrittenFailsTheRun) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::vector<std::string> args;
        std::string file;
    } cases[] = {
        {"a directory", [this] { std::filesystem::create_directory(path("R053A.1")); }, {}, "R053A.1"},
        {"a full disk", [this] { std::filesystem::create_symlink("/dev/full", path("R053A.1")); }, {}, "R053A.1"},
        {"a read-only directory",
         [this] {
             std::filesystem::permissions(dir(), std::filesystem::perms::owner_write,
                                          std::filesystem::perm_options::remove);
         },
         {}, "R053A.1"},
        {"dumpext:../", [] {}, {"-dumpext:../"}, "R053A.../"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // root writes into a read-only directory anyway: nothing to show there.
        if (std::string(c.name) == "a read-only directory" && ::access(dir().c_str(), W_OK) == 0 && ::geteuid() == 0) {
            std::filesystem::permissions(dir(), std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
            continue;
        }
        write("ERRORID.TMP", "");
        std::vector<std::string> args{"-nw", "-ps", "-genref"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("1");
        RunResult r = run_here(args, GOOD_BOARD);
        std::filesystem::permissions(dir(), std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
        EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
        EXPECT_TRUE(r.has_line("Unable to create file " + program_dir() + "/" +
                               std::filesystem::relative(dir(), program_dir()).string() + "/" + c.file + "."))
            << r.out;
        EXPECT_NE(read("ERRORID.TMP"), "PASS\n");
        std::filesystem::remove_all(path("R053A.1"));
    }
}

// Against the references a good board passes; ten bad pixels are within
// `thres10`, eleven are a visual failure.  A reference that cannot be read
// (missing, a directory in its place) fails its test as a bad compare does.
TEST_F(ImagesE2e, MoreBadPixelsThanTheThresholdFailTheRun) {
    make_references();
    struct Case {
        const char* name;
        std::string machine;
        std::function<void()> arrange;  // what becomes of the reference R053A.1
        int exit_code;
    } cases[] = {
        {"good board", GOOD_BOARD, [] {}, 0},
        {"ten bad pixels", stuck_board("0x28"), [] {}, 0},
        {"eleven bad pixels", stuck_board("0x2C"), [] {}, 1},
        {"reference missing", GOOD_BOARD, [this] { std::filesystem::remove(path("R053A.1")); }, 1},
        {"reference a directory", GOOD_BOARD,
         [this] {
             std::filesystem::remove_all(path("R053A.1"));
             std::filesystem::create_directory(path("R053A.1"));
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        RunResult r = run_here({"-nw", "-ps", "-thres10", "-chkauxfiles", "1", "3"}, c.machine);
        EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
        const bool failed = c.exit_code == 1;
        EXPECT_EQ(r.has_line("Failure detected."), failed) << r.out;
        EXPECT_EQ(r.has_line("Possible Reference Image File Failure!"), failed) << r.out;
        EXPECT_EQ(r.has_line("No failures detected."), !failed) << r.out;
        // The failing compare fails its test: its own line says so, and the
        // production status names it, not the last test's hang marker.
        EXPECT_EQ(r.has_line("[1  ] Bars                           " + std::string(21, ' ') + ": FAIL"), failed)
            << r.out;
        EXPECT_EQ(read("ERRORID.TMP"), failed ? "0TI001\n" : "PASS\n");
    }
}

TEST_F(ImagesE2e, GencmpWritesTheBadLinesOfTheCompare) {
    make_references();
    RunResult r = run_here({"-nw", "-thres10", "-chkauxfiles", "-gencmp", "1"}, stuck_board("0x1000"));
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    // Lines 1 to 3 whole and 128 pixels of line 4; in each dword the first
    // pixel of the red, green and blue bars is bad.
    EXPECT_TRUE(r.has_line("Maximum Pixel Corruption: 784")) << r.out;
    const std::string text = read("C053A.1");
    const std::string head =
        "**************************************\n"
        "Test selection = 1\n"
        "Screen map     = A\n"
        "Mode           = 640 x 480 - 16 bpp\n"
        "Mode depth     = 565\n"
        "Pitch          = 640\n"
        "Byte pitch     = 1280\n"
        "Max bytes/line = 1280\n"
        "Bytes per line = 1280\n"
        "Tiled Y res    = 480\n"
        "Height         = 480\n"
        "**************************************\n"
        "\n-------- Line 1 --------\n"
        "\nON : Byte Offset = 00000000\n"
        "Expected:  00, A0, 00, A0, 00, A0, 00, A0, 00, A0, 00, A0, 00, A0, 00, A0,\n"
        "Read    : *01, A0, 00, A0,*01, A0, 00, A0,*01, A0, 00, A0,*01, A0, 00, A0,\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    for (const char* line : {"-------- Line 2 --------", "-------- Line 4 --------"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_EQ(text.find("-------- Line 5 --------"), std::string::npos);
    const std::string total = "\nTotal bad on-screen pixel count = 784\n";
    ASSERT_GE(text.size(), total.size());
    EXPECT_EQ(text.substr(text.size() - total.size()), total);
}

TEST_F(ImagesE2e, GenrefKindTwoSavesImagesOfFailedSubTestsOnly) {
    RunResult r = run_here({"-nw", "-genref#", "1", "2"}, GOOD_BOARD);
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_TRUE(exists("F053A.2"));
    for (const char* name : {"F053A.1", "F055A.1", "R053A.1", "R053A.2"}) EXPECT_FALSE(exists(name)) << name;
}

}  // namespace
