// The display mode set and close, on the simulated board and its video BIOS.
#include <functional>
#include <string>
#include <vector>

#include "inc/crtc_timing.h"
#include "display/dualcrtc.h"
#include "tests/qrl/display_fixture.h"

namespace {
using namespace qrl_reg;
// Kept at file scope because the hook function takes no argument through which it could reach the
// fixture; start() sets it back to 0.
int text_restores = 0;
void count_text_restore() { ++text_restores; }
}  // namespace

// Wraps the video BIOS handler so that a test can tell three outcomes apart: a mode refused before
// the BIOS, a mode only recorded, and a mode the BIOS was asked to set. The default board has 8
// MB, which the size limits in the tests count on.
class OpenModeTest : public DisplayTest {
  protected:
    void SetUp() override { start("board1.memory = 8M\n"); }
    // The call list and the restore counter are emptied after open(), so a test counts only what
    // its own mode sets cause.
    void start(const std::string& desc) {
        open(desc);
        qrl_cfg.rom_instance = 0;
        bios_calls.clear();
        auto bios = machine().interrupts().video_bios_extended;
        machine().interrupts().video_bios_extended = [this, bios](REGS& r, SREGS& s) {
            // The registers are copied before the real handler runs, since it may change them; the
            // tests look at the request, not the answer.
            bios_calls.push_back(r);
            bios(r, s);
        };
        text_restores = 0;
        qrl_hooks.restore_text_mode = count_text_restore;
    }
    // A pitch of 0 stands for the width here, so a true zero pitch can only be tested by calling
    // QRL_openmode directly.
    i16 openmode(i16 x, i16 y, i16 bpp, i16 fmt, u32 flags, i16 mode = 0x12, u32 offset = 0,
                 const CRTC_TIMING* timing = nullptr, i16 pitch = 0) {
        return QRL_openmode(x, y, bpp, fmt, pitch ? pitch : x, offset, flags, mode, timing, 0xFFFFFFFFu, 0);
    }
    // AL is 0 for a mode set. Requests are counted whether or not the BIOS accepts them.
    int mode_sets() {
        int n = 0;
        for (const REGS& r : bios_calls) n += (r.h.al == 0);
        return n;
    }
    std::vector<REGS> bios_calls;
};

// --- refusals ------------------------------------------------------------------

TEST_F(OpenModeTest, RefusedModesWriteNothing) {
    // In the pitch field 0 means the width and -1 means a real zero. The large mode needs 2048 x
    // 1536 x 4 = 12582912 bytes against 8 MB; the last case leaves 4096 bytes before the end of
    // the mapping for a surface of 307200.
    struct Case {
        const char* what;
        i16 x, y, bpp;
        u32 flags, offset;
        i16 pitch;
    } cases[] = {
        {"zero width", 0, 480, 8, 0, 0, 640},
        {"zero pitch", 640, 480, 8, 0, 0, -1},
        {"unsupported bpp", 640, 480, 12, 0, 0, 0},
        {"2048x1536x32 larger than video memory", 2048, 1536, 32, 0, 0, 0},
        {"surface past the 64 MB mapping", 640, 480, 8, 0, (64u << 20) - 0x1000, 0},
    };
    for (const Case& c : cases) {
        machine().log_accesses = true;
        machine().access_log.clear();
        const QRL_CFG before = qrl_cfg;
        const i16 pitch = c.pitch < 0 ? 0 : (c.pitch ? c.pitch : c.x);
        EXPECT_EQ(QRL_openmode(c.x, c.y, c.bpp, 0, pitch, c.offset, c.flags, 0x12, nullptr, 0xFFFFFFFFu, 0), 0) << c.what;
        // The whole record is compared, so a refusal may not store even one field before it gives
        // up.
        EXPECT_EQ(std::memcmp(&before, &qrl_cfg, sizeof before), 0) << c.what;
        // Reads count too: the decision has to be made from the arguments and the record alone,
        // without touching the board.
        EXPECT_TRUE(machine().access_log.empty()) << c.what;
        EXPECT_TRUE(bios_calls.empty()) << c.what;
    }
    // What fits exactly is set.
    EXPECT_EQ(openmode(1024, 768, 32, 0, 0x2, 0x55, (64u << 20) - 1024 * 768 * 4), 1);
}

TEST_F(OpenModeTest, SurfacesPastVideoMemoryInsideTheMappingAreSet) {
    // 8 MB of video memory behind a 64 MB aperture: the aperture reaches
    // the AGP region past the memory.
    struct Case {
        const char* what;
        i16 x, y, bpp;
        u32 flags, offset;
    } cases[] = {
        {"surface in the AGP region (useagpasfb)", 640, 480, 16, 0, 8u << 20},
        {"1000x2070x32 rounded up to 2080 lines", 1000, 2070, 32, 0x80000000u, 0},
        {"offset near the end of memory (ffboffset)", 640, 480, 8, 0, (8u << 20) - 0x1000},
    };
    const u32 mem = qrl_cfg.mem_size;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fill runs 2 MB past video memory, so the pattern lies on both sides of the boundary
        // checked below.
        std::memset(vram(), 0x5A, 10u << 20);
        bios_calls.clear();
        ASSERT_EQ(openmode(c.x, c.y, c.bpp, 0, c.flags, 0x12, c.offset), 1);
        EXPECT_EQ(mode_sets(), 1);
        EXPECT_EQ(qrl_cfg.surface_offset, c.offset);
        // The visible clear stops at the end of video memory.
        if (c.offset < mem) {
            // Checked only when the surface starts inside video memory; for the one at 8 MB the
            // last word of memory is not part of the surface.
            EXPECT_EQ(vram32(mem - 4), 0u);
        }
        // The first two words past video memory keep the pattern, although the surface may cover
        // them.
        EXPECT_EQ(vram32(mem), 0x5A5A5A5Au);
        EXPECT_EQ(vram32(mem + 4), 0x5A5A5A5Au);
    }
}

TEST_F(OpenModeTest, ASurfaceLargerThanTheMappingIsNotSetAndSaysWhy) {
    // Static because the lambda given to the hook captures nothing; it is emptied first since it
    // outlives a single run of the test.
    static std::vector<std::string> said;
    said.clear();
    qrl_hooks.log_print = [](const char* text) { said.push_back(text); };
    qrl_cfg.mem_aper_size = 0x10000;  // -fmemapsize10000
    std::memset(vram(), 0x5A, 0x20000);
    machine().log_accesses = true;
    // 640 x 480 x 2 is 614400 bytes, or 0x96000, while only 0x10000 are mapped. Video memory would
    // hold it, so it is the mapping that decides.
    EXPECT_EQ(openmode(640, 480, 16, 565, 0), 0);
    EXPECT_TRUE(machine().access_log.empty());
    EXPECT_TRUE(bios_calls.empty());
    EXPECT_EQ(qrl_cfg.mode_open, 0);
    EXPECT_EQ(vram32(0), 0x5A5A5A5Au);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0],
              "Mode 640x480x16 not set: its surface ends at 00096000, past the 00010000 bytes of the mapped frame "
              "buffer.\n");
    // A surface the mapping holds is set.
    EXPECT_EQ(openmode(160, 100, 8, 0, 0), 1);
}

TEST_F(OpenModeTest, TooLittleMemoryFor1280x1024x32) {
    // Replaces the 8 MB board from SetUp: the limit is now 4194304 bytes, which falls between the
    // two sizes tried below.
    start("board1.memory = 4M\n");
    machine().log_accesses = true;
    EXPECT_EQ(openmode(1280, 1024, 32, 0, 0), 0);  // needs 5242880 bytes
    EXPECT_TRUE(machine().access_log.empty());
    EXPECT_EQ(qrl_cfg.mode_open, 0);
    EXPECT_EQ(openmode(1280, 1024, 24, 0, 0), 1);  // 3932160 bytes fit
}

TEST_F(OpenModeTest, MissingAperturesAreResultsTwoAndThree) {
    qrl_cfg.mem_mapping = 0;
    EXPECT_EQ(openmode(640, 480, 8, 0, 0), 3);
    // With both mappings gone the result is 2, so the register aperture is checked before the
    // memory aperture.
    qrl_cfg.reg_mapping = 0;
    EXPECT_EQ(openmode(640, 480, 8, 0, 0), 2);
    EXPECT_TRUE(bios_calls.empty());
}

TEST_F(OpenModeTest, BiosRefusalLeavesTheRecord) {
    EXPECT_EQ(openmode(640, 480, 8, 0, 0, 0x33), 0);  // not a mode of this BIOS
    // The request did reach the BIOS, so the record must not take the new size until the BIOS has
    // accepted the mode.
    EXPECT_EQ(mode_sets(), 1);
    EXPECT_EQ(qrl_cfg.mode_open, 0);
    EXPECT_EQ(qrl_cfg.xres, 0);
}

// --- the record ----------------------------------------------------------------

TEST_F(OpenModeTest, NoTimingFlagRecordsTheModeWithoutTheBios) {
    // A value that cannot be the result, so the check below proves that the offset was written.
    set_reg(CRTC_OFFSET, 0xDEAD);
    // The offset 0x1007 is recorded and programmed as 0x1000: its low bits are dropped.
    EXPECT_EQ(openmode(800, 600, 15, 0, 0x2 | 0x20, 0x6A, 0x1007), 1);
    EXPECT_TRUE(bios_calls.empty());
    EXPECT_EQ(qrl_cfg.xres, 800);
    EXPECT_EQ(qrl_cfg.yres, 600);
    EXPECT_EQ(qrl_cfg.depth, 16);
    EXPECT_EQ(qrl_cfg.pixel_format, 555);
    EXPECT_EQ(qrl_cfg.mode_number, 0x6A);
    EXPECT_EQ(qrl_cfg.mode_flags, 0x22);
    EXPECT_EQ(qrl_cfg.surface_offset, 0x1000u);
    EXPECT_EQ(qrl_cfg.surface_height, 600);
    EXPECT_EQ(qrl_cfg.mode_open, 1);
    EXPECT_EQ(reg(CRTC_OFFSET), 0x1000u);
    // (8388608 - 4096) / 1600 gives 5240 whole lines, so the end offset is 8388096 and the last
    // 512 bytes are left out.
    EXPECT_EQ(qrl_cfg.max_lines, ((8u << 20) - 0x1000) / 1600);
    EXPECT_EQ(qrl_cfg.end_offset, 0x1000 + qrl_cfg.max_lines * 1600);
    EXPECT_EQ(reg(MEM_VGA_WP_SEL), 0x10000u);
    EXPECT_EQ(reg(MEM_VGA_RP_SEL), 0x10000u);
}

TEST_F(OpenModeTest, DepthFormatAndPixelWidthCode) {
    // A format that does not belong to the depth is replaced, not refused: 16 with 555 becomes
    // 565, and 24 with 10 or 32 with 565 is recorded as 0. Depth 15 with no format becomes 555.
    struct Case {
        i16 bpp, fmt;
        i16 depth, recorded;
        u8 code;
    } cases[] = {
        {4, 0, 4, 0, 1},         {8, 332, 8, 0, 2},      {15, 0, 16, 555, 3},   {16, 88, 16, 88, 8},
        {16, 4444, 16, 4444, 7}, {16, 555, 16, 565, 4},  {24, 10, 24, 0, 5},    {32, 10, 32, 10, 6},
        {32, 11, 32, 11, 6},     {32, 565, 32, 0, 6},
    };
    for (const Case& c : cases) {
        bios_calls.clear();
        ASSERT_EQ(openmode(640, 480, c.bpp, c.fmt, 0x8), 1) << c.bpp << "/" << c.fmt;
        EXPECT_EQ(qrl_cfg.depth, c.depth) << c.bpp << "/" << c.fmt;
        EXPECT_EQ(qrl_cfg.pixel_format, c.recorded) << c.bpp << "/" << c.fmt;
        ASSERT_EQ(bios_calls.size(), 1u);
        // The BIOS gets the pixel width code in CL and the mode number in CH.
        EXPECT_EQ(bios_calls[0].h.cl, c.code) << c.bpp << "/" << c.fmt;
        EXPECT_EQ(bios_calls[0].h.ch, 0x12);
    }
}

TEST_F(OpenModeTest, AChangedPitchIsProgrammedEvenWithoutTheFlag) {
    machine().log_accesses = true;
    ASSERT_EQ(openmode(640, 480, 8, 0, 0x2 | 0x8), 1);  // 640 bytes: aligned already
    // The log was switched on after the setup, so this counts writes made by the mode set alone.
    EXPECT_EQ(writes_to(CRTC_PITCH), 0);
    EXPECT_EQ(qrl_cfg.pitch_adjusted, 0);
    ASSERT_EQ(openmode(1000, 480, 8, 0, 0x2 | 0x8), 1);
    // 1000 is rounded up to the next multiple of 16, which is 1008; the register counts in units
    // of 8 pixels, hence 126.
    EXPECT_EQ(qrl_cfg.pitch, 1008);
    EXPECT_EQ(qrl_cfg.pitch_adjusted, 1);
    EXPECT_EQ(qrl_cfg.pitch_alignment, 16);
    EXPECT_EQ(reg(CRTC_PITCH), 126u);
    EXPECT_EQ(qrl_cfg.mode_flags & 0x10, 0);  // the flag given is recorded, not the one added
}

TEST_F(OpenModeTest, TenBitFormatsSetTheCrtcPixelFormat) {
    // Bits 13 to 15 are set beforehand and have to survive both changes: format 10 turns 0xE2 into
    // 0xE9, and format 11 then adds bit 12.
    set_reg(CRTC_GEN_CNTL, 0x0000E200);
    ASSERT_EQ(openmode(640, 480, 32, 10, 0x2 | 0x8), 1);
    EXPECT_EQ((reg(CRTC_GEN_CNTL) >> 8) & 0xFF, 0xE9u);
    ASSERT_EQ(openmode(640, 480, 32, 11, 0x2 | 0x8), 1);
    EXPECT_EQ((reg(CRTC_GEN_CNTL) >> 8) & 0xFF, 0xF9u);

    qrl_cfg.caps[is_ostra] = 1;
    // The upper half is filled so that a 16-bit write can be told from a 32-bit one.
    set_reg(CRTC_PITCH, 0xFFFF0050);
    ASSERT_EQ(openmode(640, 480, 32, 10, 0x2 | 0x8), 1);
    EXPECT_EQ(reg(CRTC_PITCH), 0xFFFF0140u);  // 16-bit rewrite: (0x50 & 0x3FF) << 2
    ASSERT_EQ(openmode(640, 480, 32, 10, 0x2 | 0x8 | 0x10), 1);
    // With flag 0x10 the pitch is written as a full 32-bit value: 640 / 8 = 80, times 4, and the
    // upper half is now zero.
    EXPECT_EQ(reg(CRTC_PITCH), 80u * 4);
}

TEST_F(OpenModeTest, PlanarModesClearDacCntlBit9) {
    set_reg(DAC_CNTL, 0xFF000300);
    ASSERT_EQ(openmode(640, 480, 4, 0, 0x2 | 0x40), 1);
    // Bit 8, set along with bit 9, has to stay: only bit 9 is cleared.
    EXPECT_EQ(reg(DAC_CNTL), 0xFF000100u);
}

TEST_F(OpenModeTest, VisibleScreenIsClearedUnlessAskedNot) {
    // The fill goes 64 bytes past the visible screen, to catch a clear that runs too far. The two
    // opens that must not clear come first, because the last one wipes the pattern.
    std::memset(vram(), 0x5A, 640 * 480 + 64);
    ASSERT_EQ(openmode(640, 480, 8, 0, 0x2 | 0x8), 1);
    EXPECT_EQ(vram32(0), 0x5A5A5A5Au);
    setenv("FASTER_OPENMODE", "", 1);
    ASSERT_EQ(openmode(640, 480, 8, 0, 0x2), 1);
    EXPECT_EQ(vram32(0), 0x5A5A5A5Au);
    unsetenv("FASTER_OPENMODE");
    ASSERT_EQ(openmode(640, 480, 8, 0, 0x2), 1);
    EXPECT_EQ(vram32(0), 0u);
    EXPECT_EQ(vram32(640 * 480 - 4), 0u);
    // The screen is 307200 bytes long, and the first word after it is untouched.
    EXPECT_EQ(vram32(640 * 480), 0x5A5A5A5Au);
}

// --- timing ------------------------------------------------------------------------

TEST_F(OpenModeTest, DiagnosticModeSetProgramsItsOwnTiming) {
    openmode_set_diag_modeset(1);
    EXPECT_EQ(openmode_get_diag_modeset(), 1);
    ASSERT_EQ(openmode(1024, 768, 8, 0, 0x8, 0x55), 1);
    EXPECT_TRUE(bios_calls.empty());
    // Widths are held in units of 8 pixels less one: (127 + 1) x 8 = 1024 shown out of (167 + 1) x
    // 8 = 1344. Heights are lines less one: 768 shown out of 800.
    EXPECT_EQ(reg(CRTC_H_TOTAL_DISP), 127u << 16 | 167);
    EXPECT_EQ(reg(CRTC_V_TOTAL_DISP), 767u << 16 | 799);
    // A mode set from a timing row is recorded as 129, not as the number asked for.
    EXPECT_EQ(qrl_cfg.mode_number, 129);
    EXPECT_EQ(qrl_cfg.disp_width, 1024);
    EXPECT_EQ(qrl_cfg.disp_height, 768);
    // The clock may miss 65 MHz by 0.2 percent, or 130 kHz, since PLL dividers reach only certain
    // frequencies.
    EXPECT_NEAR(QRL_ppll_clock(), 65e6, 65e6 * 0.002);

    ASSERT_EQ(openmode(320, 200, 8, 0, 0x8, 0xE2), 1);  // kind 1: double scan
    EXPECT_EQ(qrl_cfg.double_scan, 1);
    EXPECT_EQ(qrl_cfg.disp_width, 320);

    // A mode without a diagnostic row goes to the BIOS.
    ASSERT_EQ(openmode(1152, 864, 8, 0, 0x8, 0x82), 1);
    // The calls were never cleared, so this one mode set also shows that the two diagnostic modes
    // before it did not use the BIOS.
    EXPECT_EQ(mode_sets(), 1);
    EXPECT_EQ(qrl_cfg.mode_number, 0x82);
}

TEST_F(OpenModeTest, DisplayedSizeReadBackAfterTheBiosModeSet) {
    struct Case {
        i16 mode, x, y, double_scan;
    } cases[] = {{0x12, 640, 480, 0}, {0x55, 1024, 768, 0}, {0x84, 1600, 1200, 0},
                 {0xE2, 320, 200, 1}, {0xE5, 400, 300, 1}, {0xE4, 512, 384, 0}};
    for (const Case& c : cases) {
        ASSERT_EQ(openmode(c.x, c.y, 8, 0, 0x8, c.mode), 1) << c.mode;
        EXPECT_EQ(qrl_cfg.mode_number, c.mode);
        EXPECT_EQ(qrl_cfg.disp_width, c.x) << c.mode;
        EXPECT_EQ(qrl_cfg.double_scan, c.double_scan) << c.mode;
        // The height counts scan lines, so a double-scanned 320x200 reads back as 400. Mode 0xE4
        // is not double-scanned and keeps its 384.
        EXPECT_EQ(qrl_cfg.disp_height, c.y * (c.double_scan ? 2 : 1)) << c.mode;
    }
    // A timing row through the BIOS: recorded as mode 129.
    const CRTC_TIMING row{0x81, 128, 0, 131, 99, 104, 0x10, 627, 599, 600, 0x04, 3991, {}};
    ASSERT_EQ(openmode(800, 600, 16, 565, 0x8, 0x81, 0, &row), 1);
    EXPECT_EQ(qrl_cfg.mode_number, 129);
    // The size comes from the row: (99 + 1) x 8 = 800 pixels and 599 + 1 = 600 lines.
    EXPECT_EQ(qrl_cfg.disp_width, 800);
    EXPECT_EQ(qrl_cfg.disp_height, 600);
    EXPECT_EQ(qrl_cfg.double_scan, 0);
}

TEST_F(OpenModeTest, TvModeTableByResolution) {
    EXPECT_EQ(openmode_tv_mode(800, 600), 0x6A);
    EXPECT_EQ(openmode_tv_mode(1280, 600), 0x89);
    EXPECT_EQ(openmode_tv_mode(320, 200), 0xE2);
    // The size must match exactly: 801 is not rounded to 800, and 0 means that no mode was found.
    EXPECT_EQ(openmode_tv_mode(801, 600), 0);
    ASSERT_NE(openmode_diag_timing(0x12), nullptr);
    EXPECT_EQ(openmode_diag_timing(0x12)->h_sync_wid, 0x8C);
    // This missing row is why mode 0x82 goes to the BIOS even when the diagnostic mode set is on.
    EXPECT_EQ(openmode_diag_timing(0x82), nullptr);
}

// --- palette, DAC, cursor colours and close ---------------------------------------------

TEST_F(OpenModeTest, PaletteAndDacSavedAtTheFirstOpenComeBackAtClose) {
    set_reg(DAC_CNTL, 0xFF000000);  // 6-bit DAC
    // Each value stays within 0 to 63, the range of a 6-bit DAC, so the entries can come back
    // unchanged.
    for (int i = 0; i < 256; ++i)
        QRL_set_palette(static_cast<u16>(i), {static_cast<u8>(i & 63), static_cast<u8>(63 - (i & 63)), static_cast<u8>(i >> 2)}, 1);
    // A copy of the hardware state, taken before the first open replaces the palette.
    const sim::DisplayState before = display();
    set_reg(CUR_CLR0, 0x111111);
    set_reg(CUR_CLR1, 0x222222);

    ASSERT_EQ(openmode(640, 480, 8, 0, 0x2), 1);
    EXPECT_EQ(QRL_get_dac8(), 1);
    EXPECT_EQ(qrl_cfg.dac_saved, 1);
    EXPECT_EQ(qrl_cfg.saved_dac8, 0);
    EXPECT_EQ(QRL_get_palette(0xE3, 1).red, 0xFF);  // default palette
    // Changed while the mode is open, so the close has to bring back the colour from before the
    // first open, not the latest one.
    set_reg(CUR_CLR0, 0x999999);
    ASSERT_EQ(openmode(800, 600, 8, 0, 0x2 | 0x4000), 1);  // second open: nothing saved again
    // Flag 0x4000 leaves the DAC at 6 bits. The saved width is still the one from before the first
    // open.
    EXPECT_EQ(QRL_get_dac8(), 0);
    EXPECT_EQ(qrl_cfg.saved_dac8, 0);

    EXPECT_EQ(QRL_closemode(), 1);
    EXPECT_EQ(reg(DAC_CNTL) & 0x100, 0u);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(display().palette[0][i], before.palette[0][i]) << i;
    EXPECT_EQ(reg(CUR_CLR0), 0x111111u);
    EXPECT_EQ(qrl_cfg.dac_saved, 0);
    EXPECT_EQ(qrl_cfg.mode_open, 0);
    EXPECT_EQ(qrl_cfg.xres, 0);
    EXPECT_EQ(qrl_cfg.depth, 0);
    EXPECT_EQ(text_restores, 1);

    // The second close only restores the text mode and clears the fields.
    display().palette[0][5] = 0x3FFFFFFF;
    set_reg(CUR_CLR0, 0x777777);
    machine().log_accesses = true;
    EXPECT_EQ(QRL_closemode(), 1);
    EXPECT_EQ(text_restores, 2);
    // Logging began after the test's own register writes, so an empty log means that the second
    // close touched no register.
    EXPECT_TRUE(machine().access_log.empty());
    EXPECT_EQ(display().palette[0][5], 0x3FFFFFFFu);
}

TEST_F(OpenModeTest, AGreyRampOpenOnAnOpenPaletteModeKeepsTheFirstSave) {
    set_reg(DAC_CNTL, 0xFF000000);  // 6-bit DAC
    for (int i = 0; i < 256; ++i)
        QRL_set_palette(static_cast<u16>(i), {static_cast<u8>(i & 63), static_cast<u8>(i >> 2), 7}, 1);
    const sim::DisplayState before = display();

    ASSERT_EQ(openmode(640, 480, 8, 0, 0x2), 1);           // saves, 8-bit DAC, default palette
    ASSERT_EQ(openmode(640, 480, 16, 565, 0x2 | 0x1), 1);  // grey ramp on top
    EXPECT_EQ(QRL_get_palette(77, 1).green, 77);
    // A second save here would have stored the 8-bit width and the default palette, and the close
    // would then restore those instead of the user's.
    EXPECT_EQ(qrl_cfg.saved_dac8, 0);

    EXPECT_EQ(QRL_closemode(), 1);
    EXPECT_EQ(QRL_get_dac8(), 0);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(display().palette[0][i], before.palette[0][i]) << i;
}

TEST_F(OpenModeTest, FasterOpenModeSkipsTheGreyRampSave) {
    setenv("FASTER_OPENMODE", "1", 1);
    // Marker values: if the palette were saved, the blue of 3 would be overwritten in the buffer.
    for (QRL_PALETTE_ENTRY& e : qrl_saved_palette) e = {1, 2, 3};
    ASSERT_EQ(openmode(640, 480, 16, 565, 0x2 | 0x1), 1);
    // Only the palette part of the save is skipped; the DAC is still marked as saved, so the close
    // will act on it.
    EXPECT_EQ(qrl_cfg.dac_saved, 1);
    EXPECT_EQ(QRL_get_palette(77, 1).green, 77);  // the ramp is still loaded
    for (const QRL_PALETTE_ENTRY& e : qrl_saved_palette) ASSERT_EQ(e.blue, 3);
}

TEST_F(OpenModeTest, FasterOpenModeNeitherSavesNorReloadsThePalette) {
    setenv("FASTER_OPENMODE", "1", 1);
    display().palette[0][9] = 0x12345678 & 0x3FFFFFFF;
    // The open still loads the default palette over entry 9. As nothing was saved, the close
    // cannot bring the old entry back.
    ASSERT_EQ(openmode(640, 480, 8, 0, 0x2), 1);
    EXPECT_EQ(qrl_cfg.dac_saved, 1);
    QRL_closemode();
    EXPECT_NE(display().palette[0][9], 0x12345678u & 0x3FFFFFFF);  // default palette stays
}

TEST_F(OpenModeTest, KeepFlagAndPaletteFlags) {
    // The same value in each entry makes a change to the palette easy to see.
    for (int i = 0; i < 256; ++i) display().palette[0][i] = 0x5;
    ASSERT_EQ(openmode(640, 480, 16, 565, 0x2 | 0x40), 1);  // palette left alone
    ASSERT_EQ(openmode(640, 480, 16, 565, 0x2), 1);          // direct colour without 0x1: nothing
    EXPECT_EQ(display().palette[0][77], 0x5u);
    // The save happens only when the palette is about to be changed, so these two opens leave
    // nothing to restore.
    EXPECT_EQ(qrl_cfg.dac_saved, 0);
    ASSERT_EQ(openmode(640, 480, 32, 10, 0x2 | 0x1), 1);  // 10-bit formats: nothing
    EXPECT_EQ(qrl_cfg.dac_saved, 0);
    ASSERT_EQ(openmode(640, 480, 16, 565, 0x2 | 0x1), 1);  // grey ramp
    EXPECT_EQ(QRL_get_dac8(), 1);
    EXPECT_EQ(QRL_get_palette(77, 1).green, 77);
    EXPECT_EQ(qrl_cfg.dac_saved, 1);
    const u32 grey77 = display().palette[0][77];
    // Close with keep: DAC width back, palette and text mode kept.
    EXPECT_EQ(QRL_openmode(0, 0, 0, 0, 0, 0, 0x4, 1, nullptr, 0xFFFFFFFFu, 0), 1);
    EXPECT_EQ(QRL_get_dac8(), 0);
    EXPECT_EQ(display().palette[0][77], grey77);
    // A restore of the text mode would have raised the counter that start() set to 0.
    EXPECT_EQ(text_restores, 0);
}

TEST_F(OpenModeTest, SecondCrtcPaletteWhenTheDualCrtcBlockAsks) {
    DUALCRTC_BLOCK block{1, 1, 2, 1};  // CRTC2 being set
    qrl_cfg.dualcrtc = &block;
    set_reg(DAC_CNTL2, 0x1);
    ASSERT_EQ(openmode(640, 480, 8, 0, 0x2), 1);
    // All 30 bits are set, full intensity in the three 10-bit channels. The first CRTC's entry
    // stays 0, so the load went to one palette only.
    EXPECT_EQ(display().palette[1][0xFF], 0x3FFFFFFFu);
    EXPECT_EQ(display().palette[0][0xFF], 0u);
    // Loading the second palette must leave this register as it was found.
    EXPECT_EQ(reg(DAC_CNTL2), 0x1u);
}

TEST_F(OpenModeTest, TextModeRestoreWithoutTheShell) {
    // Without the hook the library has to put back the saved text mode itself.
    qrl_hooks.restore_text_mode = nullptr;
    plat_poke8(BDA_VIDEO_MODE, 0x13);
    qrl_cfg.saved_text_mode = 7;
    QRL_closemode();
    // The saved mode 7 replaces 0x13 in the BIOS data area.
    EXPECT_EQ(plat_peek8(BDA_VIDEO_MODE), 7);
    // The change of mode did not go through the extended video BIOS calls recorded by the fixture.
    ASSERT_EQ(bios_calls.size(), 0u);
}
