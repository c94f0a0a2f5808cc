// The production file and the fail banner that goes straight to the screen
// through the video BIOS, read back from the simulated text screen.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "b6xid/b6xid.h"
#include "platform/platform.h"
#include "tests/sim_fixture.h"

namespace {
constexpr u32 TEXT_PAGE0 = 0xB8000;

// Each test runs in a fresh temporary directory, because ERRORID.TMP is read back by its bare name
// from the current directory.
class B6xidBanner : public SimTest {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/b6xid_banner_XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        ASSERT_NE(::getcwd(saved_cwd_, sizeof saved_cwd_), nullptr);
        ASSERT_EQ(::chdir(dir_.c_str()), 0);
        boot();
    }
    void TearDown() override {
        // Leaves the directory before removing it, and deletes the file first, since rmdir takes
        // only an empty directory. A failed chdir is recorded without returning, so the base
        // class's TearDown still runs.
        if (::chdir(saved_cwd_) != 0) ADD_FAILURE() << "cannot go back to " << saved_cwd_;
        std::remove((dir_ + "/ERRORID.TMP").c_str());
        ::rmdir(dir_.c_str());
        SimTest::TearDown();
    }
    static std::string file() {
        std::ifstream in("ERRORID.TMP", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void cursor_to(u8 row, u8 column) {
        REGS r{};
        r.h.ah = 0x02;
        r.h.dh = row;
        r.h.dl = column;
        int386(0x10, &r, &r);
    }
    static std::string screen_text(int row, int column, int count) {
        std::string s;
        // A cell is two bytes, the character and then its attribute: row 3, column 2 lies at 2 *
        // (3 * 80 + 2) = 484 bytes into the page.
        for (int i = 0; i < count; ++i) s += static_cast<char>(plat_peek8(TEXT_PAGE0 + 2 * (row * 80 + column + i)));
        return s;
    }
    static u8 attribute(int row, int column) { return plat_peek8(TEXT_PAGE0 + 2 * (row * 80 + column) + 1); }

    std::string dir_;
    char saved_cwd_[4096] = {};
};

TEST_F(B6xidBanner, AFailShowsTheColouredBannerAtTheCursorAndWritesTheErrorId) {
    cursor_to(3, 2);
    testing::internal::CaptureStdout();
    write_error_id_file("0TW002", 0);
    // The banner's text bypasses stdout, so only the line end is captured.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n");
    const std::string banner = " Error ID 0TW002 - Welkan FAIL";
    EXPECT_EQ(screen_text(3, 2, static_cast<int>(banner.size())), banner);
    // The banner has 30 characters. The leading blank keeps attribute 7, columns 3 to 27 are
    // bright red (12), and FAIL in columns 28 to 31 has 140, which is 12 plus the blink bit 128.
    EXPECT_EQ(attribute(3, 2), 7);
    for (int i = 1; i < static_cast<int>(banner.size()) - 4; ++i) EXPECT_EQ(attribute(3, 2 + i), 12) << i;
    for (int i = static_cast<int>(banner.size()) - 4; i < static_cast<int>(banner.size()); ++i)
        EXPECT_EQ(attribute(3, 2 + i), 140) << i;
    EXPECT_EQ(plat_peek8(BDA_CURSOR), 2 + banner.size()) << "the cursor ends past the banner";
    EXPECT_EQ(file(), "0TW002");
}

TEST_F(B6xidBanner, AnEmptyErrorIdLeavesFiveBlanksAndAnEmptyFile) {
    testing::internal::CaptureStdout();
    write_error_id_file("", 0);
    testing::internal::GetCapturedStdout();
    // Ten characters of " Error ID ", the five blanks and the fourteen of " - Welkan FAIL" make
    // 29.
    EXPECT_EQ(screen_text(0, 0, 29), " Error ID       - Welkan FAIL");
    EXPECT_EQ(file(), "");
}

TEST_F(B6xidBanner, APassPrintsThePassLineAndWritesPassWithoutALineEnd) {
    testing::internal::CaptureStdout();
    write_error_id_file("0TW008", 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Welkan PASS \n");
    EXPECT_EQ(file(), "PASS ");
    EXPECT_NE(screen_text(0, 0, 10), " Error ID ");
}

// A character-and-attribute write whose count runs past column 79 stays
// inside its row.
TEST_F(B6xidBanner, ACharacterWritePastTheLastColumnIsClipped) {
    // Row 5, column 0 directly follows row 4, column 79 in memory, so it is the first cell an
    // unclipped write would reach. Of the five characters written from column 78, two fit.
    const u8 next_row_before = plat_peek8(TEXT_PAGE0 + 2 * 80 * 5);
    cursor_to(4, 78);
    REGS r{};
    r.h.ah = 0x09;
    r.h.al = 'X';
    r.h.bl = 0x1F;
    r.w.cx = 5;
    int386(0x10, &r, &r);
    EXPECT_EQ(screen_text(4, 78, 2), "XX");
    EXPECT_EQ(attribute(4, 79), 0x1F);
    EXPECT_EQ(plat_peek8(TEXT_PAGE0 + 2 * 80 * 5), next_row_before);
}
}  // namespace
