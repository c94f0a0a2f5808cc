// Text-mode query, set, save and restore over the simulated BIOS.
#include <gtest/gtest.h>

#include "qrl/cfg.h"
#include "platform/platform.h"
#include "shell/shell.h"
#include "tests/sim_fixture.h"

namespace {
class TextMode : public SimTest {
  protected:
    u8 rows() { return plat_peek8(BDA_ROWS); }
    u8 mode() { return plat_peek8(BDA_VIDEO_MODE); }
};
}  // namespace

TEST_F(TextMode, GetReportsModeAndLineState) {
    boot();
    struct Case {
        u8 rows_byte;
        u16 expected;
    } cases[] = {{24, 0x0003}, {42, 0x2A03}, {49, 0x3103}, {27, 0x0003}};
    for (const Case& c : cases) {
        plat_poke8(BDA_ROWS, c.rows_byte);
        EXPECT_EQ(shell_get_text_mode(), c.expected) << int(c.rows_byte);
    }
}

TEST_F(TextMode, GetOnMonochromeAndWithoutBios) {
    boot("mono = yes\n");
    EXPECT_EQ(shell_get_text_mode(), 7);

    boot();
    plat_poke16(BDA_EQUIPMENT, static_cast<u16>(plat_peek16(BDA_EQUIPMENT) | 0x30));
    EXPECT_EQ(shell_get_text_mode(), 7);
    plat_poke16(BDA_EQUIPMENT, static_cast<u16>((plat_peek16(BDA_EQUIPMENT) & ~0x30) | 0x10));
    EXPECT_EQ(shell_get_text_mode(), 3);  // only one of the two bits: colour

    QRL_cfgptr->norom = 1;
    plat_poke8(BDA_ROWS, 49);
    EXPECT_EQ(shell_get_text_mode(), 0);
}

TEST_F(TextMode, SetWithoutBiosAlwaysSetsMode2) {
    boot();
    QRL_cfgptr->norom = 1;
    QRL_cfgptr->saved_text_mode = 0x3103;
    for (u16 arg : {0x0003, 0x3103, 0x0007, 0x0013}) {
        plat_poke8(BDA_VIDEO_MODE, 0x55);
        shell_set_text_mode(arg);
        EXPECT_EQ(mode(), 2) << arg;
        EXPECT_EQ(rows(), 24) << arg;  // no font was loaded
    }
}

TEST_F(TextMode, SetRestoresTheSavedLineCount) {
    boot();
    struct Case {
        i16 saved;
        u16 arg;
        u8 mode, rows;
    } cases[] = {
        {0x0003, 0x0003, 3, 24},
        {0x3103, 0x0003, 3, 49},  // 8x8 font: 50 lines
        {0x2A03, 0x0003, 3, 49},  // 8x8 font loaded for 43 lines
        {0x3107, 0x0002, 2, 24},  // a saved monochrome mode loads no font
        {0x3103, 0x2A02, 2, 49},  // the argument's high byte is not used
    };
    for (const Case& c : cases) {
        QRL_cfgptr->saved_text_mode = c.saved;
        plat_poke8(BDA_ROWS, 33);
        shell_set_text_mode(c.arg);
        EXPECT_EQ(mode(), c.mode) << std::hex << c.saved << " " << c.arg;
        EXPECT_EQ(rows(), c.rows) << std::hex << c.saved << " " << c.arg;
    }
}

TEST_F(TextMode, SaveAndRestoreGoThroughTheConfigurationRecord) {
    boot();
    plat_poke8(BDA_ROWS, 49);
    shell_save_text_mode();
    EXPECT_EQ(QRL_cfgptr->saved_text_mode, 0x3103);

    // A graphics mode was set meanwhile; the restore brings back 50 lines.
    REGS r{};
    r.w.ax = 0x0013;
    int386(0x10, &r, &r);
    ASSERT_EQ(mode(), 0x13);
    shell_restore_text_mode();
    EXPECT_EQ(mode(), 3);
    EXPECT_EQ(rows(), 49);
}
