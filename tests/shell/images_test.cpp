// Screen images over the simulated adapter: their names, the saved file,
// the tolerance per depth, the compare's counts, marks, text file and
// verdict, a stored image that does not fit the mode, and the overlay
// marker's surface and registers.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/qrl/display_fixture.h"
#include "qrl/regmap.h"
#include "shell/images.h"
#include "shell/ovlmarker.h"
#include "shell/prompt.h"
#include "shell/runner.h"
#include "shell/shell.h"

namespace {

namespace reg = sim::mmio_reg;

// Gives each test a simulated board, shell defaults and a directory of its own. A test calls
// start() for the mode, saves a good screen, changes pixels with put() and runs the compare, then
// reads the verdict from t, the counts from cl.var and the marks from video memory. start() renews
// t but not cl, so tests that loop over cases must reset what they use in cl.
class Images : public DisplayTest {
  protected:
    void SetUp() override {
        open("board1.memory = 8M\n");
        shell_set_defaults(&cl);
        char tmpl[] = "/tmp/images_test_XXXXXX";
        // mkdtemp replaces the X's inside tmpl, so the array must be writable and the name is
        // taken from it only afterwards.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        // The final slash is needed because the file name is appended directly to this prefix.
        std::snprintf(cl.var.program_dir, sizeof cl.var.program_dir, "%s/", dir_.c_str());
    }
    void TearDown() override {
        std::filesystem::remove_all(dir_);
        DisplayTest::TearDown();
    }
    // Test 3, slot 5, screen map 2 in a mode of the given size.
    void start(i16 xres, i16 yres, i16 depth, i16 format = 0, i16 pitch = 0) {
        mode(xres, yres, depth, format, pitch);
        // Must follow mode(), which sets the pitch used here. The result is how many lines of this
        // pitch fit into the board's memory, and the marker tests count back from it.
        qrl_cfg.max_lines = qrl_cfg.mem_size / byte_pitch();
        // A fresh TEST clears began and subtest_state, so no verdict of an earlier case is left.
        t = TEST{};
        t.cfg = &qrl_cfg;
        // The index counts from 0 and the file extension from 1, so index 2 gives names ending in
        // .3, such as R005C.3 for slot 5 and map 2.
        t.index = 2;
        t.slot = 5;
        t.screen_map = 2;
        // These are the values the compare draws its marks with, so a mark can be recognised in
        // video memory by reading 15 or 9.
        t.color15 = 15;
        t.color9 = 9;
        t.cl = &cl;
        t.var = &cl.var;
        // Clears the displayed lines with their padding, and nothing beyond them.
        std::memset(vram(), 0, static_cast<size_t>(byte_pitch()) * static_cast<u32>(yres));
    }
    u32 pixel_bytes() const { return static_cast<u32>(qrl_cfg.depth) / 8; }
    // The pitch counts pixels. A pitch of 48 at 24 bpp is 144 bytes, while a width of 40 displays
    // only 120 of them.
    u32 byte_pitch() const { return static_cast<u32>(qrl_cfg.pitch) * static_cast<u32>(qrl_cfg.depth) / 8; }
    u32 line_bytes() const { return static_cast<u32>(qrl_cfg.xres) * pixel_bytes(); }
    u8* at(int x, int y) { return vram() + static_cast<u32>(y) * byte_pitch() + static_cast<u32>(x) * pixel_bytes(); }
    // Displayed bytes a gradient, the bytes beyond the width zero.
    void paint() {
        for (int y = 0; y < qrl_cfg.yres; ++y)
            for (u32 b = 0; b < line_bytes(); ++b) vram()[y * byte_pitch() + b] = static_cast<u8>(b * 7 + y * 13 + 1);
    }
    // Copies the low bytes of the value, lowest first. A sum that outgrows the pixel is cut: 0xFF
    // + 1 at 8 bpp stores 0.
    void put(int x, int y, u32 value) { std::memcpy(at(x, y), &value, pixel_bytes()); }
    u32 get(int x, int y) {
        // Starts at zero because a pixel of less than 32 bits fills only the low bytes.
        u32 v = 0;
        std::memcpy(&v, at(x, y), pixel_bytes());
        return v;
    }
    std::string path(const std::string& name) const { return dir_ + "/" + name; }
    bool exists(const std::string& name) const { return std::filesystem::exists(path(name)); }
    std::string read(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    std::string name_of(char kind) {
        char name[SHELL_IMAGE_NAME_CHARS];
        shell_image_file_name(&t, name, kind);
        return name;
    }
    // The good screen saved as the reference.
    void save_reference() {
        // Painting comes first and overwrites the whole displayed area, so a test has to place its
        // bad pixels after this call.
        paint();
        ASSERT_EQ(shell_save_screen_image(&t), 1);
    }

    TEST t{};
    std::string dir_;
};

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Maps 0 to 25 become one letter counted from A, so 2 is C and 25 is Z; from 26 on the map is
// written in three digits. The slot takes three digits in each case.
TEST_F(Images, FileNamesCarryKindSlotMapAndTestNumberOrTheGivenExtension) {
    start(640, 480, 8);
    struct Case {
        const char* name;
        i16 map, dumpext;
        char kind;
        const char* expected;
    } cases[] = {
        {"map above 25 in three digits", 26, 0, 'R', "R005026.3"},
        {"map 2 as its letter", 2, 0, 'R', "R005C.3"},
        {"map 25 is the last letter", 25, 0, 'F', "F005Z.3"},
        {"dumpext with a letter map", 2, 1, 'C', "C005C.img"},
        {"dumpext with a three-digit map", 26, 1, 'R', "R005026.img"},
    };
    // The extension is present for every row; only the dumpext switch decides whether it replaces
    // the test number.
    std::snprintf(cl.var.dump_ext, sizeof cl.var.dump_ext, "img");
    for (const Case& c : cases) {
        t.screen_map = c.map;
        cl.dumpext = c.dumpext;
        EXPECT_EQ(name_of(c.kind), c.expected) << c.name;
    }
}

// The header names the format; the lines follow without the pitch's
// padding, and the saved image compares equal to the screen.
TEST_F(Images, ASavedImageHoldsItsHeaderAndTheDisplayedLinesAndComparesEqual) {
    struct Case {
        i16 depth, format;
        u8 code;
    } cases[] = {{8, 0, 2}, {8, 332, 7}, {16, 555, 3}, {16, 565, 4}, {24, 0, 5}, {32, 0, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.depth) + " bpp format " + std::to_string(c.format));
        // A pitch of 48 for a width of 40 leaves eight pixels of padding on each line, which would
        // show up in the file size if they were saved.
        start(40, 6, c.depth, c.format, 48);
        // With thres given and a threshold of 0, a single differing pixel would be enough to fail
        // the sub-test.
        cl.thres_given = 1;
        cl.var.pix_thres = 0;
        save_reference();
        const std::string file = read("R005C.3");
        // A 32-byte header and six lines: at 24 bpp a line has 120 bytes, so the file has 752.
        ASSERT_EQ(file.size(), 32u + 6 * line_bytes());
        // The length is given because the tag's fifth byte is zero, where a plain C string would
        // end.
        EXPECT_EQ(file.substr(0, 5), std::string("_IMG\0", 5));
        // Read as unsigned bytes, so that joining two of them cannot extend a sign. The header's
        // four numbers are 16 bits wide with the low byte first, at offsets 5, 7, 9 and 11.
        const u8* h = reinterpret_cast<const u8*>(file.data());
        EXPECT_EQ(h[5] | h[6] << 8, c.code);
        EXPECT_EQ(h[7] | h[8] << 8, static_cast<int>(pixel_bytes()));
        EXPECT_EQ(h[9] | h[10] << 8, 40);
        EXPECT_EQ(h[11] | h[12] << 8, 6);
        EXPECT_EQ(file.substr(13, 19), std::string(19, '\0'));
        for (int y = 0; y < 6; ++y)
            EXPECT_EQ(std::memcmp(file.data() + 32 + y * line_bytes(), at(0, y), line_bytes()), 0) << "line " << y;

        shell_dump_screen_compare(&t);
        // This pair is how a pass looks: subtest_state 1 and began untouched. A failure leaves
        // subtest_state at 0 and sets began to 2.
        EXPECT_EQ(t.subtest_state, 1);
        EXPECT_EQ(t.began, 0);
        EXPECT_EQ(cl.var.pix_count, 0);
        // The file holds the lines as they were before the compare, so a second match shows that
        // the compare has drawn nothing on a good screen.
        std::vector<u8> before(file.begin() + 32, file.end());
        for (int y = 0; y < 6; ++y)
            EXPECT_EQ(std::memcmp(before.data() + y * line_bytes(), at(0, y), line_bytes()), 0) << "no mark, line " << y;
    }
}

TEST_F(Images, ImageHeightLimitsTheLinesAndGenrefKindTwoWritesTheFFile) {
    start(16, 8, 8);
    // Only 3 of the 8 lines are saved, so the file has 32 + 3 * 16 = 80 bytes.
    t.image_height = 3;
    cl.genref_mode = 2;
    paint();
    ASSERT_EQ(shell_save_screen_image(&t), 1);
    EXPECT_FALSE(exists("R005C.3"));
    EXPECT_EQ(read("F005C.3").size(), 32u + 3 * 16);
}

TEST_F(Images, AnImageThatCannotBeCreatedIsSkipped) {
    start(16, 8, 8);
    // The directory does not exist, so creating the file fails and the save returns 0 instead of
    // 1.
    std::snprintf(cl.var.program_dir, sizeof cl.var.program_dir, "%s/no/such/dir/", dir_.c_str());
    EXPECT_EQ(shell_save_screen_image(&t), 0);
}

// Differences are measured on a scale of 256 per channel, so one step of an n-bit channel counts
// 256 / 2^n: 64 for the two blue bits at 8 bpp, 8 for five bits, 4 for the six green bits at 16
// bpp. A difference equal to the tolerance is still within it.
TEST_F(Images, EachChannelMayDifferUpToTheToleranceAndAlphaMustMatch) {
    struct Case {
        const char* name;
        i16 depth;
        u32 reference, screen, tolerance;
        i16 within;
    } cases[] = {
        {"8: blue counts 64 a step, at the tolerance", 8, 0x00, 0x01, 64, 1},
        {"8: blue beyond", 8, 0x00, 0x01, 63, 0},
        {"8: green 32 a step", 8, 0x00, 0x04, 31, 0},
        {"8: red in the top bits", 8, 0x00, 0x20, 32, 1},
        {"15: blue 8 a step, at", 15, 0x0000, 0x0001, 8, 1},
        {"15: blue beyond", 15, 0x0000, 0x0001, 7, 0},
        {"15: red", 15, 0x0000, 0x0400, 7, 0},
        {"15: the alpha bit differs", 15, 0x8000, 0x0000, 255, 0},
        {"16: green 4 a step, at", 16, 0x0000, 0x0020, 4, 1},
        {"16: green beyond", 16, 0x0000, 0x0020, 3, 0},
        {"16: the top bit is red, no alpha", 16, 0x8000, 0x0000, 128, 1},
        {"24: a byte at", 24, 0x100000, 0x000000, 16, 1},
        {"24: a byte beyond", 24, 0x000010, 0x000000, 15, 0},
        {"32: green at", 32, 0x00000A00, 0x00000000, 10, 1},
        {"32: green beyond", 32, 0x00000A00, 0x00000000, 9, 0},
        {"32: the alpha byte differs", 32, 0xFF123456, 0x00123456, 255, 0},
        {"4 bpp always matches", 4, 0x0F, 0x00, 0, 1},
    };
    // At 16 bpp 0x8000 is step 16 of red's 32, and 16 * 8 = 128 just meets that row's tolerance.
    // At 15 bpp the same bit is alpha and fails even with 255.
    for (const Case& c : cases)
        EXPECT_EQ(shell_pixel_within_tolerance(c.reference, c.screen, c.depth, c.tolerance), c.within) << c.name;
}

// A 16-bit 555 mode is compared by the 15-bpp rules.
TEST_F(Images, A555ModeComparesWithTheAlphaBit) {
    start(16, 4, 16, 555);
    cl.thres_given = 1;
    // A delta of 255 accepts any difference in colour, so the one bad pixel counted below can only
    // come from the alpha bit.
    cl.var.comp_delta = 255;
    save_reference();
    // The exclusive or flips the top bit whatever value the gradient has put there.
    put(3, 1, get(3, 1) ^ 0x8000);
    shell_dump_screen_compare(&t);
    EXPECT_EQ(cl.var.pix_count, 1);
    EXPECT_EQ(t.began, 2);
}

// One bad pixel and one wrong byte beyond the width: the text file, the
// line's mark in colour 9, the column's mark, the verdict.
TEST_F(Images, ABadLineIsMarkedAndDumpedInTheCompareFile) {
    // The width of 20 and pitch of 36 leave 16 bytes beyond the displayed part of each line.
    start(20, 4, 8, 0, 36);
    cl.gencmp = 1;
    cl.thres_given = 1;
    cl.var.pix_thres = 0;
    for (int y = 0; y < 4; ++y) std::memset(at(0, y), 0x11, 20);
    // Saved directly, since save_reference() would paint the gradient over the even 0x11 that the
    // expected text relies on.
    ASSERT_EQ(shell_save_screen_image(&t), 1);
    put(3, 1, 0xEE);
    // Byte 33 lies beyond the 20 displayed bytes. It appears in the text file and changes the
    // mark's colour, but is not counted as a bad pixel.
    at(0, 1)[33] = 0x01;

    shell_dump_screen_compare(&t);

    const std::string expected =
        "**************************************\n"
        "Test selection = 3\n"
        "Screen map     = C\n"
        "Mode           = 20 x 4 - 8 bpp\n"
        "Mode depth     = 0\n"
        "Pitch          = 36\n"
        "Byte pitch     = 36\n"
        "Max bytes/line = 36\n"
        "Bytes per line = 20\n"
        "Tiled Y res    = 4\n"
        "Height         = 4\n"
        "**************************************\n"
        "\n-------- Line 2 --------\n"
        "\nON : Byte Offset = 00000024\n"
        "Expected: " + repeat(" 11,", 16) +
        "\nRead    : " + repeat(" 11,", 3) + "*EE," + repeat(" 11,", 12) + "\n"
        "\nON : Byte Offset = 00000034\n"
        "Expected: " + repeat(" 11,", 4) + repeat(" 00,", 12) +
        "\nRead    : " + repeat(" 11,", 4) + repeat(" 00,", 12) + "\n"
        "\nOFF: Byte Offset = 00000044\n"
        "Expected: " + repeat(" 00,", 4) +
        "\nRead    :  00,*01, 00, 00,\n"
        "\nTotal bad on-screen pixel count = 1\n";
    EXPECT_EQ(read("C005C.3"), expected);
    // The line mark covers the last five pixels of the bad line. Colour 9 tells that bytes beyond
    // the width were wrong as well.
    for (int x = 15; x < 20; ++x) EXPECT_EQ(get(x, 1), 9u) << "line mark at " << x;
    EXPECT_EQ(get(14, 1), 0x11u);
    // The column mark runs from the bad pixel down to the last line and leaves the line above
    // alone.
    for (int y = 1; y < 4; ++y) EXPECT_EQ(get(3, y), 15u) << "column mark at line " << y;
    EXPECT_EQ(get(3, 0), 0x11u);
    EXPECT_EQ(cl.var.pix_count, 1);
    EXPECT_EQ(cl.var.pix_max, 1);
    EXPECT_EQ(t.began, 2);
}

TEST_F(Images, ALineWithOnlyBadPixelsGetsItsMarkInColour15) {
    start(20, 4, 8);
    save_reference();
    // The gradient gives 7 * 7 + 2 * 13 + 1 = 76 here, with both blue bits clear. Adding 1 sets
    // the lowest blue bit, a difference of 64.
    put(7, 2, get(7, 2) + 1);
    shell_dump_screen_compare(&t);
    for (int x = 15; x < 20; ++x) EXPECT_EQ(get(x, 2), 15u);
    EXPECT_EQ(get(7, 3), 15u);
    // No text file is written because gencmp is not set.
    EXPECT_FALSE(exists("C005C.3"));
    EXPECT_EQ(t.began, 0) << "without thres no verdict";
}

// Bad and very bad pixels, and the pixels that have a bad neighbour, against
// their thresholds.
TEST_F(Images, CountsOfBadVeryBadAndNeighbouringPixelsJudgeTheSubTest) {
    // The three counts are separate. Pixels 2, 3, 4, 9, 10 and 15 are bad; pixel 8 is very bad and
    // not counted among them. Pixels 2, 3, 4, 8, 9 and 10 have a neighbour that is off, which
    // makes 6, while 15 stands alone.
    struct Case {
        const char* name;
        i32 pix, vbpix, multipix;
        bool fails;
    } cases[] = {
        {"every count within", 6, 1, 3, false},
        {"bad over", 5, 1, 3, true},
        {"very bad over", 6, 0, 3, true},
        {"neighbours over twice their threshold", 6, 1, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(20, 2, 32);
        // Each further threshold has its own switch, and gencmp is needed for the totals read from
        // the text file.
        cl.thres_given = cl.vbpixthres = cl.multipixthres = cl.gencmp = 1;
        cl.var.comp_delta = 5;
        cl.var.thres_delta = 50;
        cl.var.pix_thres = c.pix;
        cl.var.vbpix_thres = c.vbpix;
        // The neighbour count is held against twice this value: 6 is within 2 * 3 but over 2 * 2.
        cl.var.multipix_thres = c.multipix;
        save_reference();
        for (int x : {2, 3, 4, 9, 10, 15}) put(x, 1, get(x, 1) + 10);
        // The blue byte here is 238, so adding 100 wraps it to 82 and carries 1 into green. Blue
        // is then 156 off, still well over the delta of 50.
        put(8, 1, get(8, 1) + 100);
        put(12, 1, get(12, 1) + 5);  // at the compare delta: good
        shell_dump_screen_compare(&t);
        EXPECT_EQ(cl.var.pix_count, 6);
        EXPECT_EQ(cl.var.vbpix_count, 1);
        EXPECT_EQ(cl.var.multipix_count, 6);
        EXPECT_EQ(t.began == 2, c.fails);
        EXPECT_EQ(t.subtest_state == 1, !c.fails);
        const std::string text = read("C005C.3");
        // The last of the three totals is the neighbour count; its wording is the same as that of
        // the second.
        EXPECT_NE(text.find("\nTotal bad on-screen pixel count = 6\n"
                            "\nTotal very bad on-screen pixel count = 1\n"
                            "\nTotal very bad on-screen pixel count = 6\n"),
                  std::string::npos);
        cl.var.pix_max = cl.var.vbpix_max = cl.var.multipix_max = 0;
        t.began = t.subtest_state = 0;
    }
}

TEST_F(Images, TheMaximaKeepTheLargestCountSeen) {
    start(20, 2, 8);
    cl.thres_given = 1;
    // High enough that neither compare fails, so the test looks at the counts alone.
    cl.var.pix_thres = 100;
    save_reference();
    for (int x : {1, 2, 3}) put(x, 0, get(x, 0) + 1);
    shell_dump_screen_compare(&t);
    paint();  // the marks of the first compare gone
    put(1, 0, get(1, 0) + 1);
    shell_dump_screen_compare(&t);
    // The count starts anew with each compare and drops from 3 to 1, while the maximum keeps the
    // 3.
    EXPECT_EQ(cl.var.pix_count, 1);
    EXPECT_EQ(cl.var.pix_max, 3);
}

TEST_F(Images, AWidthAbove2047At8BppComparesTheFirst2048BytesOfALine) {
    start(2560, 4, 8);
    cl.thres_given = 1;
    save_reference();
    // Byte 2100 lies past the compared part. It stays wrong during the second compare too, which
    // still counts only the pixel at 2047, the last byte compared.
    put(2100, 1, get(2100, 1) + 1);
    shell_dump_screen_compare(&t);
    EXPECT_EQ(cl.var.pix_count, 0);
    put(2047, 1, get(2047, 1) + 1);
    shell_dump_screen_compare(&t);
    EXPECT_EQ(cl.var.pix_count, 1);
}

// A stored image that does not fit the mode is no reference: nothing is
// compared, counted, marked or written; with `thres` the sub-test fails as
// for a missing file.
TEST_F(Images, AStoredImageThatDoesNotFitTheModeIsAMissingReference) {
    struct Case {
        const char* name;
        int offset;  // header byte changed, -1 none
        u8 value;
        size_t cut;  // bytes cut from the end
        bool remove;
    } cases[] = {
        {"no file", -1, 0, 0, true},
        {"tag", 1, 'J', 0, false},
        {"the tag's zero byte", 4, ' ', 0, false},
        {"format code", 5, 4, 0, false},
        {"bytes per pixel", 7, 2, 0, false},
        {"width", 9, 19, 0, false},
        {"line count", 11, 3, 0, false},
        {"lines missing", -1, 0, 1, false},
        {"header cut", -1, 0, 32 + 4 * 20 - 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(20, 4, 8);
        cl.thres_given = cl.gencmp = 1;
        // cl outlives start(), so without this reset the flag set by the previous row would
        // satisfy the check below.
        cl.image_error_seen = 0;
        save_reference();
        // A valid reference is saved first and then damaged in one place, so each row is refused
        // for that one reason.
        std::string file = read("R005C.3");
        if (c.offset >= 0) file[static_cast<size_t>(c.offset)] = static_cast<char>(c.value);
        file.resize(file.size() - c.cut);
        if (c.remove)
            std::filesystem::remove(path("R005C.3"));
        else
            write("R005C.3", file);
        std::memset(at(0, 0), 0xFF, 20);  // the screen differs everywhere on line 0
        const std::vector<u8> screen(vram(), vram() + 4 * 20);
        // 77 stands for counts of an earlier compare; finding it again shows that nothing was
        // counted or reset.
        cl.var.pix_count = 77;
        cl.var.pix_max = 77;

        shell_dump_screen_compare(&t);

        EXPECT_EQ(t.began, 2);
        EXPECT_EQ(cl.image_error_seen, 1);
        EXPECT_EQ(t.subtest_state, 0);
        EXPECT_EQ(cl.var.pix_count, 77);
        EXPECT_EQ(cl.var.pix_max, 77);
        EXPECT_FALSE(exists("C005C.3"));
        EXPECT_EQ(std::memcmp(vram(), screen.data(), screen.size()), 0) << "no marks";
        t.began = 0;
    }
}

TEST_F(Images, WithoutThresAMissingReferenceChangesNothing) {
    start(20, 4, 8);
    cl.gencmp = 1;
    // Nothing was saved before this call and the directory is new for each test, so there is no
    // reference. Without thres that is not an error.
    shell_dump_screen_compare(&t);
    EXPECT_EQ(t.began, 0);
    EXPECT_EQ(cl.image_error_seen, 0);
    EXPECT_FALSE(exists("C005C.3"));
}

TEST_F(Images, ShellInstallPutsTheImageAndMarkerServicesIntoThePrompt) {
    // The prompt reaches these functions through a table of pointers, which this call fills.
    shell_install();
    const SHELL_PROMPT_SERVICES& s = shell_prompt_services;
    EXPECT_EQ(s.image_file_name, &shell_image_file_name);
    EXPECT_EQ(s.save_screen_image, &shell_save_screen_image);
    EXPECT_EQ(s.dump_screen_compare, &shell_dump_screen_compare);
    EXPECT_EQ(s.overlay_marker_toggle, &shell_overlay_marker_toggle);
    EXPECT_EQ(s.overlay_marker_off, &shell_overlay_marker_off);
}

// ---------------------------------------------------------------------------
// The overlay marker
// ---------------------------------------------------------------------------

class Marker : public Images {
  protected:
    // The marker surface starts two screen heights before the last line that fits into memory: in
    // an 8-line mode that is max_lines - 16, the start line the tests pass by hand.
    u32 marker_start() const { return (qrl_cfg.max_lines - 2 * static_cast<u32>(qrl_cfg.yres)) * byte_pitch(); }
};

// A bad pixel of a wide 32-bpp mode lands at half its x in the marker
// surface, shown over the screen through the graphics key.
TEST_F(Marker, TheCompareShowsBadPixelsInTheMarkerSurface) {
    start(1024, 16, 32);
    cl.ovlmarker = 1;
    cl.var.ovl_marker_color = 0x00FF00FF;
    // Set before the compare turns the marker on, so that switching it off can be seen to bring
    // this value back.
    set_reg(reg::OV0_BASE_ADDR, 0x12340000);
    save_reference();
    put(101, 3, get(101, 3) + 1);

    shell_dump_screen_compare(&t);

    const u32 start = marker_start();
    const u32 line = 512 * 4;  // reduced to half: 1024 is 960 or more
    EXPECT_EQ(vram32(start + 3 * line + 50 * 4), 0x00FF00FFu);
    // The neighbour is still 0, as a colour other than 0 starts with a cleared surface.
    EXPECT_EQ(vram32(start + 3 * line + 51 * 4), 0u);
    // Software flipping shows the last of the six buffers first.
    EXPECT_EQ(reg(reg::OV0_VID_BUF0_BASE_ADRS + 5 * 4), start);
    EXPECT_EQ(reg(reg::OV0_VID_BUF_PITCH0_VALUE), line);
    EXPECT_EQ(reg(reg::OV0_VID_BUF_PITCH1_VALUE), line);
    EXPECT_EQ(reg(reg::OV0_BASE_ADDR), (reg(reg::MC_FB_LOCATION) & 0xFFFF) << 16);
    // The key function is 3 for a marker colour other than 0 and 2 for colour 0, as the next test
    // shows.
    EXPECT_EQ(reg(reg::OV0_KEY_CNTL), 3u);
    // The top four bits read 0101: bit 31, the reset, is clear and bit 30, overlay on, is set.
    // After switching off, the top two bits read 10, the reverse.
    EXPECT_EQ(reg(reg::OV0_SCALE_CNTL) >> 28, 0x5u) << "on, out of reset, no colour conversion";
    // The line is in the upper half and x in the lower. The window covers all 1024 x 16 pixels
    // although the surface is only half as wide.
    EXPECT_EQ(reg(reg::OV0_Y_X_END), (15u << 16) | 1023u);
    EXPECT_TRUE(shell_overlay_marker_is_shown());

    // The toggle hides the marker through the key register alone and later puts the 3 back; the
    // saved base address returns only when the marker is switched off.
    shell_overlay_marker_toggle('o');
    EXPECT_EQ(reg(reg::OV0_KEY_CNTL), 0u);
    EXPECT_FALSE(shell_overlay_marker_is_shown());
    shell_overlay_marker_toggle('O');
    EXPECT_EQ(reg(reg::OV0_KEY_CNTL), 3u);

    shell_overlay_marker_off();
    EXPECT_EQ(reg(reg::OV0_BASE_ADDR), 0x12340000u);
    EXPECT_EQ(reg(reg::OV0_SCALE_CNTL) >> 30, 2u) << "off and in reset";
    EXPECT_EQ(reg(reg::OV0_Y_X_END), 0x00010001u);
    EXPECT_FALSE(shell_overlay_marker_is_on());
}

// With colour 0 the surface starts all ones and the other key function
// applies; at 8 bpp the register at 0x494 is halved and the low two bits of
// the merge control cleared.
TEST_F(Marker, ColourZeroFillsTheSurfaceWithOnesAndAByteSurfaceHalvesItsStep) {
    start(640, 8, 8);
    // Both registers are preset so that the change can be seen: 0x0200 becomes 0x0100, and 0xF3
    // becomes 0xF0.
    set_reg(reg::OV0_MARKER_HALVED, 0x0200);
    set_reg(reg::DISP_MERGE_CNTL, 0xF3);
    shell_overlay_marker_on(qrl_cfg.max_lines - 16, 0);
    const u32 start = marker_start();
    EXPECT_EQ(vram32(start), 0xFFFFFFFFu);
    // The last four bytes of the 640 x 8 surface; together with the next check this fixes where
    // the fill ends.
    EXPECT_EQ(vram32(start + 640 * 8 - 4), 0xFFFFFFFFu);
    EXPECT_EQ(vram32(start + 640 * 8), 0u) << "the surface is one screen";
    EXPECT_EQ(reg(reg::OV0_KEY_CNTL), 2u);
    EXPECT_EQ(reg(reg::OV0_MARKER_HALVED) & 0xFFFF, 0x0100u);
    EXPECT_EQ(reg(reg::DISP_MERGE_CNTL), 0xF0u);
    EXPECT_EQ(reg(reg::OV0_VID_BUF_PITCH0_VALUE), 640u);
    // Plotting writes the marker colour, here 0, into the field of ones. At 640 wide x is not
    // halved, so the byte is 2 * 640 + 5 = 1285.
    shell_overlay_marker_plot(5, 2);
    EXPECT_EQ(vram()[start + 2 * 640 + 5], 0);
}

// With `ovlmarker` the compare's marker configures the overlay through the
// driver: the scaler's 38 register steps follow one another among its
// writes.
TEST_F(Marker, TheMarkerProgramsTheScalerThroughTheDriver) {
    start(640, 8, 16, 565);
    cl.ovlmarker = 1;
    cl.var.ovl_marker_color = 0xF800;
    save_reference();
    // Both names stand for a run of registers four bytes apart: six buffer addresses and five
    // coefficients.
    const u32 buf = reg::OV0_VID_BUF0_BASE_ADRS, coef = reg::OV0_FOUR_TAP_COEF_0;
    // The order is part of what is tested. The entries with + 2 and + 1 are writes that start
    // inside a register, and the log keeps the exact address.
    const std::vector<u32> steps = {
        reg::OV0_Y_X_START, reg::OV0_Y_X_END, reg::OV1_Y_X_START, reg::OV1_Y_X_END, reg::OV0_P1_X_START_END,
        reg::OV0_P2_X_START_END, reg::OV0_P3_X_START_END, reg::OV0_P1_BLANK_LINES_AT_TOP,
        reg::OV0_P23_BLANK_LINES_AT_TOP, reg::OV0_SCALE_CNTL, reg::OV0_H_INC, reg::OV0_STEP_BY,
        reg::OV0_P1_H_ACCUM_INIT, reg::OV0_P23_H_ACCUM_INIT, reg::OV0_V_INC, reg::OV0_P1_V_ACCUM_INIT,
        reg::OV0_P23_V_ACCUM_INIT, reg::OV0_FILTER_CNTL, coef, coef + 4, coef + 8, coef + 12, coef + 16, buf,
        buf + 4, buf + 8, buf + 12, buf + 16, buf + 20, reg::OV0_VID_BUF_PITCH0_VALUE, reg::OV0_VID_BUF_PITCH1_VALUE,
        reg::OV0_AUTO_FLIP_CNTRL + 2, reg::OV0_DEINTERLACE_PATTERN, reg::OV0_TEST + 1, reg::OV0_ADAPTIVE_DEINT_OFFSET,
        reg::OV0_TEMPORAL_DEINT_CNTL, reg::OV0_DTO_ACCUM_1, reg::OV0_DTO_INC};
    ASSERT_EQ(steps.size(), 38u);
    // Cleared only now, so the log holds the writes of the compare and not those of the mode set
    // or the save.
    machine().access_log.clear();
    machine().log_accesses = true;
    // The screen equals its reference, so the marker is programmed even when there is no bad pixel
    // to show.
    shell_dump_screen_compare(&t);
    machine().log_accesses = false;
    std::vector<u32> writes;
    // Keeps register writes only, and the remainder strips the board's base address so that
    // entries can be matched with register offsets.
    for (const sim::AccessRecord& a : machine().access_log)
        if (a.kind == sim::AccessRecord::Mmio && a.write) writes.push_back(a.addr % 0x10000);
    // The steps have to appear as one unbroken run; other writes may come before or after it, not
    // in between.
    EXPECT_NE(std::search(writes.begin(), writes.end(), steps.begin(), steps.end()), writes.end());
    EXPECT_TRUE(shell_overlay_marker_is_shown());
}

// A board whose overlay-on bit never sets shows no marker: the check of the
// marker test fails on it.
TEST_F(Marker, AStuckOverlayOnBitLeavesTheMarkerOff) {
    struct Case {
        const char* name;
        const char* machine;
        // The expected value of bit 30 of the scale control register, the bit that the second
        // row's fault line holds with its mask 0x40000000.
        u32 on;
    } cases[] = {
        {"good board", "board1.memory = 8M\n", 1},
        {"overlay-on bit stuck", "board1.memory = 8M\nfault = stuck_register board1 0x420 0x40000000\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Opens a new machine for the row, in place of the one from SetUp, and so it must come
        // before the mode is set.
        open(c.machine);
        start(640, 8, 16, 565);
        shell_overlay_marker_on(qrl_cfg.max_lines - 16, 0xF800);
        EXPECT_EQ(reg(reg::OV0_SCALE_CNTL) >> 30 & 1, c.on);
        // Switches the marker off before the next row opens its own board.
        shell_overlay_marker_off();
    }
}

TEST_F(Marker, OffWithoutAMarkerLeavesTheOverlayAlone) {
    start(640, 8, 8);
    // Both registers get values that switching off would change: a base address to be replaced and
    // an overlay-on bit to be cleared. Neither call may write while no marker is on.
    set_reg(reg::OV0_BASE_ADDR, 0x12340000);
    set_reg(reg::OV0_SCALE_CNTL, 0x40000000);
    shell_overlay_marker_off();
    shell_overlay_marker_toggle('o');
    EXPECT_EQ(reg(reg::OV0_BASE_ADDR), 0x12340000u);
    EXPECT_EQ(reg(reg::OV0_SCALE_CNTL), 0x40000000u);
}

}  // namespace
