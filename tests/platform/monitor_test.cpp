// The monitor: a verdict prompt leaves a PNG picture of what the active CRTC
// shows, read back here with libpng and compared pixel by pixel.
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/sim/adapter/adapter.h"
#include "platform/sim/pc/monitor.h"
#include "tests/png_picture.h"
#include "tests/sim_fixture.h"

namespace {
using namespace sim::mmio_reg;
namespace fs = std::filesystem;

// The small mode every case sets: 16 x 4 pixels shown, lines 24 pixels
// apart, from byte 0x1000 of video memory.
constexpr u32 SHOWN_W = 16, SHOWN_H = 4, PITCH_PIXELS = 24, START = 0x1000;

// Four palette entries of no grey, in the 30-bit form.
constexpr u32 PALETTE[4] = {0, 0x3FFu << 20 | 0x200u << 10 | 0x004u, 0x010u << 20 | 0x3FCu << 10 | 0x155u,
                            0x2AAu << 20 | 0x0F0u << 10 | 0x3FFu};
// What the 8-bit DAC puts out for them.
#define PALETTE_RGB_8BIT {{0, 0, 0}, {255, 128, 1}, {4, 255, 85}, {170, 60, 255}}

// Pixel (x, y) holds values[(x + y) % 4] and must show as rgb[(x + y) % 4].
struct DepthCase {
    // The name also becomes part of the expected PNG file name unchanged, so it may hold no
    // character that monitor_file_name replaces.
    const char* name;
    u32 gen_cntl, dac_cntl;
    i32 bpp;        // the mode's name
    u32 half_bytes;  // bytes per pixel x 2
    // Only the low half_bytes / 2 bytes of a value reach video memory, or its low four bits when
    // half_bytes is 1.
    u32 values[4];
    u8 rgb[4][3];
};

// Expected colours are worked out by hand. Palette entry 1 has green 0x200: the 8-bit DAC drops
// two bits and gives 128, while the 6-bit DAC keeps 32 of 63, which widens to 130. In Rgb555 the
// field value 16 widens to 16 << 3 | 16 >> 2 = 132. The mask row has 0x03 in the top byte of
// dac_cntl, so index 0xFB shows entry 0xFB & 3 = 3.
const DepthCase DEPTHS[] = {
    {"Palette8BitDac", 2u << 8, 0xFF000100, 8, 2, {0, 1, 2, 3}, PALETTE_RGB_8BIT},
    {"Palette6BitDac", 2u << 8, 0xFF000000, 8, 2, {0, 1, 2, 3}, {{0, 0, 0}, {255, 130, 0}, {4, 255, 85}, {170, 60, 255}}},
    {"PaletteIndexThroughTheDacMask", 2u << 8, 0x03000100, 8, 2, {4, 5, 6, 0xFB}, PALETTE_RGB_8BIT},
    {"FourBitsTwoPixelsAByte", 1u << 8, 0xFF000100, 4, 1, {0, 1, 2, 3}, PALETTE_RGB_8BIT},
    {"Rgb555", 3u << 8, 0, 15, 4, {0x7C00, 0x03E0, 0x001F, 0x4210},
     {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {132, 132, 132}}},
    {"Rgb565", 4u << 8, 0, 16, 4, {0xF800, 0x07E0, 0x001F, 0x8410},
     {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {132, 130, 132}}},
    {"Argb4444", 7u << 8, 0, 16, 4, {0xF00, 0x0F0, 0x00F, 0xA51}, {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {170, 85, 17}}},
    {"ColourIndex88LowByte", 8u << 8, 0xFF000100, 16, 4, {0xFF00, 0x0001, 0xAB02, 0x0003}, PALETTE_RGB_8BIT},
    {"Rgb24", 5u << 8, 0, 24, 6, {0xFF8000, 0x123456, 0x00FF00, 0xABCDEF},
     {{255, 128, 0}, {0x12, 0x34, 0x56}, {0, 255, 0}, {0xAB, 0xCD, 0xEF}}},
    {"Rgb32TopByteUnused", 6u << 8, 0, 32, 8, {0x00FF8000, 0xFF123456, 0x0000FF00, 0x80ABCDEF},
     {{255, 128, 0}, {0x12, 0x34, 0x56}, {0, 255, 0}, {0xAB, 0xCD, 0xEF}}},
    {"TenBitRedHigh", 9u << 8, 0, 32, 8, {0x3FF40004, 0x000FFC00, 0, 0x10040100},
     {{255, 64, 1}, {0, 255, 0}, {0, 0, 0}, {64, 64, 64}}},
    {"TenBitBlueHigh", 9u << 8 | 1u << 12, 0, 32, 8, {0x3FF40004, 0x000FFC00, 0, 0x10040100},
     {{1, 64, 255}, {0, 255, 0}, {0, 0, 0}, {64, 64, 64}}},
};

}  // namespace

class MonitorTest : public SimTest {
  protected:
    // The directory must exist before a machine boots, because the description refuses a monitor
    // key that names a missing one. mkdtemp writes the unique name into templ itself, so dir_ is
    // taken from it afterwards.
    void SetUp() override {
        std::string templ = (fs::temp_directory_path() / "monitor-XXXXXX").string();
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        dir_ = templ;
    }
    // The base fixture goes first, while the directory still exists. The error_code form keeps a
    // failed removal from throwing out of TearDown.
    void TearDown() override {
        SimTest::TearDown();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // Sets m_, which board(), wr(), set_mode() and fill() all go through, so a test boots before
    // it uses them. A second call points m_ at the new machine.
    sim::Machine& boot_with_monitor() { return *(m_ = &boot("monitor = " + dir_ + "\n")); }
    sim::Adapter& board() { return *m_->boards()[0]; }
    void wr(u32 off, u32 v) { board().regs().write(off, 4, v); }

    // The small mode on CRTC1 with the four palette entries loaded.
    void set_mode(u32 gen_cntl, u32 dac_cntl) {
        // The upper half holds the shown width in units of 8 pixels, less one: 16 / 8 - 1 = 1.
        // Height is likewise lines less one, and the pitch is a plain count of 8-pixel units, 24 /
        // 8 = 3.
        wr(CRTC_H_TOTAL_DISP, (SHOWN_W / 8 - 1) << 16 | 0x20);
        wr(CRTC_V_TOTAL_DISP, (SHOWN_H - 1) << 16 | 0x30);
        wr(CRTC_PITCH, PITCH_PIXELS / 8);
        wr(CRTC_OFFSET, START);
        wr(CRTC_GEN_CNTL, gen_cntl);
        wr(DAC_CNTL, dac_cntl);
        // The index is written once, before the data: the four entries that follow rely on it
        // stepping by itself.
        wr(PALETTE_INDEX, 0);
        for (u32 e : PALETTE) wr(PALETTE_30_DATA, e);
    }
    // Video memory before the start and between the shown pixels and the
    // next line holds bytes no case shows.
    void fill(const DepthCase& c) {
        u8* vram = board().vram();
        // Bytes from one line to the next: 24 * 1 / 2 = 12 at four bits a pixel, 24 * 6 / 2 = 72
        // at 24 bits.
        const u32 line = PITCH_PIXELS * c.half_bytes / 2;
        std::memset(vram, 0xA5, START + SHOWN_H * line);
        for (u32 y = 0; y < SHOWN_H; ++y)
            for (u32 x = 0; x < SHOWN_W; ++x) {
                const u32 v = c.values[(x + y) % 4];
                u8* at = vram + START + y * line + x * c.half_bytes / 2;
                if (c.half_bytes == 1)
                    *at = static_cast<u8>((x & 1) ? (*at & 0xF0) | v : (*at & 0x0F) | v << 4);
                else
                    std::memcpy(at, &v, c.half_bytes / 2);
            }
    }
    // A directory iterator promises no order, so the names are sorted to compare with a fixed
    // list.
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string dir_;
    sim::Machine* m_ = nullptr;
};

TEST_F(MonitorTest, EveryDepthShowsTheVideoMemoryOfTheMode) {
    for (const DepthCase& c : DEPTHS) {
        SCOPED_TRACE(c.name);
        // A fresh machine for each depth starts the picture numbers again, which is why every
        // expected name ends in 001.
        boot_with_monitor();
        set_mode(c.gen_cntl, c.dac_cntl);
        fill(c);
        plat_monitor_verdict(c.name, 16, 4, c.bpp);
        const std::string file = dir_ + "/" + c.name + "-16x4x" + std::to_string(c.bpp) + "-001.png";
        const PngPicture d = read_png(file);
        ASSERT_TRUE(d.ok) << file;
        ASSERT_EQ(d.width, SHOWN_W);
        ASSERT_EQ(d.height, SHOWN_H);
        for (u32 y = 0; y < SHOWN_H; ++y)
            for (u32 x = 0; x < SHOWN_W; ++x) {
                // The pattern shifts by one pixel on each line, so a wrong pitch shows up as wrong
                // colours; with x alone, all lines would look the same.
                const u8* want = c.rgb[(x + y) % 4];
                const u8* got = &d.rgb[(y * SHOWN_W + x) * 3];
                ASSERT_EQ(std::vector<u8>(got, got + 3), std::vector<u8>(want, want + 3)) << "x " << x << " y " << y;
            }
    }
}

TEST_F(MonitorTest, TheCrtcNotTheModeArgumentsSizesThePicture) {
    boot_with_monitor();
    set_mode(6u << 8 | CRTC_DBL_SCAN, 0);
    // The register now says 8 lines, but the picture must have 4, one for each line of memory. The
    // 800, 600 and 24 passed below appear only in the file name.
    wr(CRTC_V_TOTAL_DISP, (2 * SHOWN_H - 1) << 16);  // doubled scan: each memory line twice
    plat_monitor_verdict("Text", 800, 600, 24);
    const PngPicture d = read_png(dir_ + "/Text-800x600x24-001.png");
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, SHOWN_W);
    EXPECT_EQ(d.height, SHOWN_H);
}

// CRTC2 shows its own offset, pitch and size (8 x 2 here, CRTC1 16 x 4).
TEST_F(MonitorTest, Crtc2IsShownWhenItAloneIsEnabled) {
    boot_with_monitor();
    set_mode(6u << 8, 0);
    const u32 crtc2_start = 0x8000;
    // Each fill covers 96 pixels of 4 bytes, 0x180 bytes, so the one at 0x1000 ends well before
    // 0x8000. Bytes lie in memory as blue, green, red, unused: CRTC1's red is 0x03 and CRTC2's is
    // 0x10.
    for (u32 i = 0; i < PITCH_PIXELS * SHOWN_H; ++i) {
        std::memcpy(board().vram() + START + 4 * i, "\x01\x02\x03\x00", 4);
        std::memcpy(board().vram() + crtc2_start + 4 * i, "\x30\x20\x10\x00", 4);
    }
    wr(CRTC2_OFFSET, crtc2_start);
    wr(CRTC2_PITCH, PITCH_PIXELS / 8);
    // A zero in the upper half means one unit of 8 pixels, and the 1 in the next register means
    // two lines.
    wr(CRTC2_H_TOTAL_DISP, 0u << 16 | 0x20);
    wr(CRTC2_V_TOTAL_DISP, 1u << 16 | 0x30);
    wr(CRTC2_GEN_CNTL, CRTC_EN | 6u << 8);
    struct Row {
        const char* name;
        u32 crtc1_gen_cntl;
        int crtc;
        u8 red;
        u32 width, height;
    };
    for (const Row& r : {Row{"crtc2 alone", 6u << 8, 2, 0x10, 8, 2},
                         Row{"both on", CRTC_EN | 6u << 8, 1, 0x03, SHOWN_W, SHOWN_H}}) {
        SCOPED_TRACE(r.name);
        // Only CRTC1's enable bit differs between the rows; CRTC2 stays enabled throughout, so the
        // second row shows that CRTC1 wins when both are on.
        wr(CRTC_GEN_CNTL, r.crtc1_gen_cntl);
        EXPECT_EQ(sim::monitor_crtc(board()), r.crtc);
        sim::MonitorPicture p;
        ASSERT_TRUE(sim::monitor_picture(board(), &p));
        EXPECT_EQ(p.width, r.width);
        EXPECT_EQ(p.height, r.height);
        ASSERT_EQ(p.rgb.size(), size_t(r.width) * r.height * 3);
        EXPECT_EQ(p.rgb[0], r.red);
        // The last byte is the blue of the last pixel, so the far end of the picture is checked
        // against the right CRTC as well.
        EXPECT_EQ(p.rgb.back(), r.red == 0x10 ? 0x30 : 0x01);
    }
}

TEST_F(MonitorTest, WithoutTheKeyNoPictureIsTaken) {
    // Booted without the monitor key, so m_ is set by hand for set_mode() to use.
    m_ = &boot();
    set_mode(6u << 8, 0);
    plat_monitor_verdict("Text", 16, 4, 32);
    EXPECT_TRUE(files().empty());
    EXPECT_EQ(m_->monitor().prompts, 0u);
}

TEST_F(MonitorTest, EachPromptLeavesItsOwnFile) {
    boot_with_monitor();
    set_mode(6u << 8, 0);
    testing::internal::CaptureStdout();
    plat_monitor_verdict("Text", 800, 600, 24);
    plat_monitor_verdict("Text", 800, 600, 24);
    plat_monitor_verdict("Text", 640, 480, 8);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The number counts prompts across the whole run, not per mode: the first 640x480 picture is
    // 003. It comes first here only because the list is sorted.
    EXPECT_EQ(files(), (std::vector<std::string>{"Text-640x480x8-003.png", "Text-800x600x24-001.png",
                                                 "Text-800x600x24-002.png"}));
    EXPECT_EQ(m_->monitor().files.size(), 3u);
}

TEST(MonitorFileName, IsTheSafeTestNameTheModeAndTheSequence) {
    struct Row {
        const char* test;
        i32 x, y, bpp;
        u32 seq;
        const char* name;
    };
    const Row rows[] = {
        {"Text", 800, 600, 24, 1, "Text-800x600x24-001.png"},
        {"  Text pattern   ", 640, 480, 8, 12, "Text_pattern-640x480x8-012.png"},
        {"a/b\\c:d*.e_f-g", 1024, 768, 32, 1000, "a_b_c_d__e_f-g-1024x768x32-1000.png"},
        {"", 320, 200, 16, 2, "test-320x200x16-002.png"},
        {nullptr, 320, 200, 15, 3, "test-320x200x15-003.png"},
    };
    // Outer spaces are dropped and an inner one becomes an underscore. Each other unsuitable
    // character becomes its own underscore, so "d*.e" gives "d__e". The number has at least three
    // digits but is not cut, as 1000 shows, and an empty or null name becomes "test".
    for (const Row& r : rows) EXPECT_EQ(sim::monitor_file_name(r.test, r.x, r.y, r.bpp, r.seq), r.name);
}

TEST_F(MonitorTest, APictureNotTakenIsOneLineOnStandardErrorAndTheRunGoesOn) {
    struct Row {
        const char* name;
        bool graphics;
        bool remove_dir;
        const char* reason;
    };
    const Row rows[] = {
        {"no graphics mode shown", false, false, ": no CRTC shows a graphics mode\n"},
        {"directory gone", true, true, ": "},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        boot_with_monitor();
        if (r.graphics) set_mode(6u << 8, 0);
        // Removed only after the boot, since the description would not have been accepted without
        // the directory.
        if (r.remove_dir) fs::remove_all(dir_);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        plat_monitor_verdict("Text", 16, 4, 32);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        const std::string head = "Simulated PC monitor: no picture " + dir_ + "/Text-16x4x32-001.png" + r.reason;
        // Only the start of the line is compared, so for the missing directory the wording after
        // the colon is left open.
        EXPECT_EQ(err.substr(0, head.size()), head);
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
        EXPECT_EQ(m_->monitor().failures, 1u);
        EXPECT_TRUE(m_->monitor().files.empty());
        // The next row's boot needs the directory again; where it was never removed, this does
        // nothing.
        fs::create_directory(dir_);
    }
}

TEST_F(MonitorTest, TheDescriptionNamesAnExistingDirectory) {
    EXPECT_EQ(sim::parse_description("monitor = " + dir_ + "\n", "m").monitor, dir_);
    // A plain file of that name shows that existing is not enough: the path must be a directory.
    std::FILE* f = std::fopen((dir_ + "/plain").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    for (const std::string& v : {dir_ + "/missing", dir_ + "/plain"}) {
        try {
            sim::parse_description("clock = virtual\nmonitor = " + v + "\n", "m");
            ADD_FAILURE() << v;
        } catch (const sim::DescError& e) {
            EXPECT_EQ(std::string(e.what()), "m, line 2: monitor: no directory '" + v + "'");
        }
    }
}
