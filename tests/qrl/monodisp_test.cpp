// The monochrome debug screen: detection, the BIOS data-area switch and
// formatted output into the monochrome adapter's text cells.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "qrl/dbwparse.h"
#include "qrl/draw.h"
#include "qrl/monodisp.h"
#include "tests/qrl/qrl_fixture.h"
#include "tests/scoped_override.h"

namespace {

// The checks read the text memory at 0xB0000 directly, so they compare the cells themselves and
// not a copy that the display module keeps.
class MonoDisplay : public QrlTest {
  protected:
    // The environment belongs to the whole process, so a variable left set here would change
    // detection in later tests.
    void TearDown() override {
        ::unsetenv("MONO_DETECT_MODE");
        QrlTest::TearDown();
    }
    // The text of a row of the monochrome screen, with its attributes checked.
    static std::string row(int y, int chars) {
        std::string s;
        for (int x = 0; x < chars; ++x) {
            // A cell is two bytes, character low and attribute high, 80 to a row: column 0 of row
            // 1 is at 0xB00A0.
            const u16 cell = plat_peek16(0xB0000 + 2 * static_cast<u32>(y * 80 + x));
            s += static_cast<char>(cell & 0xFF);
            EXPECT_EQ(cell >> 8, 0x07) << x;
        }
        return s;
    }
    // Sees only what was logged, so the caller must switch logging on and empty the log before the
    // code under test runs.
    static bool touched_mono_ports(const sim::Machine& m) {
        for (const auto& a : m.access_log)
            if (a.kind == sim::AccessRecord::Port && (a.addr == 0x3B4 || a.addr == 0x3B5 || a.addr == 0x3CC))
                return true;
        return false;
    }
};

TEST_F(MonoDisplay, WithoutTheAdapterPrintfReturnsMinusOneAndWritesNothing) {
    start();
    disp_detect_mono();
    EXPECT_EQ(disp_mono_present(), 0);
    EXPECT_EQ(disp_printf("hello"), -1);
    // A printed or cleared blank would read 0x0720, so 0 shows that the cell was not touched at
    // all.
    EXPECT_EQ(plat_peek16(0xB0000), 0);
    disp_use_mono();  // nothing to switch to
    EXPECT_EQ(disp_handler.current(), DEV_VGA);
    EXPECT_EQ(plat_peek8(BDA_VIDEO_MODE), 3);
}

TEST_F(MonoDisplay, PrintfWritesCellsAtTheMonoCursorAndLeavesTheColourSide) {
    start("mono = yes\n");
    disp_detect_mono();
    ASSERT_EQ(disp_mono_present(), 1);
    const u16 colour_cursor = plat_peek16(BDA_CURSOR);
    disp_clear_mono();
    // 23 visible characters plus CR and LF make 25: the count includes characters that fill no
    // cell.
    EXPECT_EQ(disp_printf("Reg %s = %08X\r\n", "BUS_CNTL", 0x1234u), 25);
    EXPECT_EQ(disp_printf("next"), 4);
    EXPECT_EQ(row(0, 24), "Reg BUS_CNTL = 00001234 ");
    EXPECT_EQ(row(1, 5), "next ");
    // The colour adapter's BIOS state is back as it was.
    EXPECT_EQ(disp_handler.current(), DEV_VGA);
    EXPECT_EQ(plat_peek8(BDA_VIDEO_MODE), 3);
    EXPECT_EQ(plat_peek8(BDA_CRTC_PORT), 0xD4);
    EXPECT_EQ(plat_peek16(BDA_CURSOR), colour_cursor);
    // The monochrome cursor is reported even though the colour side is selected: it stands just
    // after "next".
    EXPECT_EQ(disp_wherex(), 4);
    EXPECT_EQ(disp_wherey(), 1);

    // While the monochrome side is selected the work is done directly.
    disp_use_mono();
    EXPECT_EQ(plat_peek8(BDA_VIDEO_MODE), 7);
    // The text continues at column 4, so the monochrome cursor survives the switch between sides.
    EXPECT_EQ(disp_printf("!"), 1);
    EXPECT_EQ(row(1, 5), "next!");
    disp_use_vga();

    // Text beyond the buffer is cut at 119 characters.
    disp_gotoxy(0, 5);
    EXPECT_EQ(plat_peek16(BDA_CURSOR), colour_cursor);
    EXPECT_EQ(disp_printf("%s", std::string(150, 'x').c_str()), 119);
    // The 119 characters wrap: 80 fill row 5 and 39 go on row 6, whose column 39 keeps its blank.
    EXPECT_EQ(row(5, 80), std::string(80, 'x'));
    EXPECT_EQ(row(6, 40), std::string(39, 'x').append(" "));

    disp_clear_mono();
    EXPECT_EQ(disp_wherex(), 0);
    EXPECT_EQ(disp_wherey(), 0);
    EXPECT_EQ(row(5, 3), "   ");
}

TEST_F(MonoDisplay, TheLastRowScrollsAndTheDebuggerTextGoesThereInMonoMode) {
    start("mono = yes\n");
    disp_detect_mono();
    disp_clear_mono();
    for (int i = 0; i < 26; ++i) disp_printf("line %02d\r\n", i);
    EXPECT_EQ(row(0, 7), "line 02");
    EXPECT_EQ(row(23, 7), "line 25");
    EXPECT_EQ(row(24, 7), "       ");

    ScopedOverride mono(dbw_state.mono, i16{1});
    dbw_print(0, 0, 0, 0, 0, "R0", nullptr, nullptr);
    EXPECT_EQ(row(24, 3), "R0 ");
    // Silent wins over mono: the second text neither follows R0 nor scrolls it away.
    ScopedOverride silent(dbw_state.silent, i16{1});
    dbw_print(0, 0, 0, 0, 0, "R1", nullptr, nullptr);
    EXPECT_EQ(row(24, 3), "R0 ");
}

TEST_F(MonoDisplay, DetectionUnderWindowsAndWithAColourAdapterOnMonoPorts) {
    struct Case {
        const char* machine;
        bool variable;
        int present;
        bool probed;
    } cases[] = {
        {"mono = yes\nwindows = yes\n", false, 0, false},
        {"mono = yes\nwindows = yes\n", true, 1, true},
        {"mono = yes\n", false, 1, true},
        {"windows = yes\n", true, 0, true},
    };
    for (const Case& c : cases) {
        if (c.variable)
            ::setenv("MONO_DETECT_MODE", "", 1);
        else
            ::unsetenv("MONO_DETECT_MODE");
        sim::Machine& m = start(c.machine);
        ASSERT_EQ(detect(0), 1);
        // Logging starts after the adapter detection, so only the accesses of disp_detect_mono are
        // judged.
        m.log_accesses = true;
        m.access_log.clear();
        disp_detect_mono();
        EXPECT_EQ(disp_mono_present(), c.present) << c.machine << c.variable;
        EXPECT_EQ(touched_mono_ports(m), c.probed) << c.machine << c.variable;
    }
    // The colour adapter answering at 0x3Bx: the monochrome one cannot be there.
    ::unsetenv("MONO_DETECT_MODE");
    start("mono = yes\n");
    // Bit 0 of 0x66 is clear, which on a VGA moves the CRTC ports from 0x3Dx to 0x3Bx.
    plat_outp(0x3C2, 0x66);
    disp_detect_mono();
    EXPECT_EQ(disp_mono_present(), 0);
}

}  // namespace
