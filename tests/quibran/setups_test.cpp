// quibran's per-test set-ups: what phase 0 changes, and that phase 1 puts
// it back — the memory map of the byte-swap test, the swap and refresh
// options of the memory tests, the 2D tests' pitch, the display tests'
// tiled surface.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "tests/quibran/memtests_fixture.h"
#include "primlib/engine2d/engine2d.h"
#include "qrl/fifo.h"
#include "qrl/pixel.h"
#include "qrl/regmap.h"
#include "shell/pm4_run.h"

namespace {

using namespace qrl_reg;

class SetupTest : public QuibranTest {
  protected:
    void TearDown() override {
        ::unsetenv("BLUEFELL_MODE");
        QuibranTest::TearDown();
    }
};

TEST_F(SetupTest, ByteSwapSetUpMovesTheMemoryMapBelow32MbAndPutsItBack) {
    struct Case {
        const char* machine;
        u32 fb, agp_delta, aic_lo, aic_hi;  // agp_delta: 0 means the fixed value below
    } cases[] = {
        {"board1.memory = 16M\n", 0x1FF0000, 0, 0x2400000, 0x2800000},
        {"board1.memory = 64M\n", 0, 0xF0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        open(c.machine);
        set_reg(MC_AGP_LOCATION, 0x11110000);
        set_reg(AIC_LO_ADDR, 0x1234);
        set_reg(AIC_HI_ADDR, 0x5678);
        set_reg(SURFACE0_INFO + 0x30, 0x40);
        const u32 fb = reg(MC_FB_LOCATION);
        ASSERT_EQ(setup_byte_swap_test(&test, 0), 1);
        EXPECT_EQ(reg(MC_FB_LOCATION), c.fb ? c.fb : fb);
        EXPECT_EQ(reg(MC_AGP_LOCATION), c.agp_delta ? 0x11110000 + c.agp_delta : 0x23F0200u);
        EXPECT_EQ(reg(AIC_LO_ADDR), c.aic_lo ? c.aic_lo : 0x1234u);
        EXPECT_EQ(reg(AIC_HI_ADDR), c.aic_hi ? c.aic_hi : 0x5678u);
        EXPECT_EQ(test.began, 1) << "the begin hook marks the test as running";
        set_reg(SURFACE0_INFO + 0x30, 0);
        ASSERT_EQ(setup_byte_swap_test(&test, 1), 1);
        EXPECT_EQ(reg(MC_FB_LOCATION), fb);
        EXPECT_EQ(reg(MC_AGP_LOCATION), 0x11110000u);
        EXPECT_EQ(reg(AIC_LO_ADDR), 0x1234u);
        EXPECT_EQ(reg(AIC_HI_ADDR), 0x5678u);
        EXPECT_EQ(reg(SURFACE0_INFO + 0x30), 0x40u);
    }
}

TEST_F(SetupTest, SwapAndRefreshHoldForTheTestAndComeBackAfterIt) {
    open();
    set_reg(SURFACE_CNTL, 0x00300100);
    set_reg(MEM_REFRESH_CNTL, 0xABCD0134);
    options.swap_given = 1;
    options.swap_value = 2;
    options.refresh_given = 1;
    options.refresh_value = 0x5A;
    // Two memory tests in a row: both run with the operator's values, and
    // the saved ones are back after each.
    for (int t = 0; t < 2; ++t) {
        SCOPED_TRACE(t);
        ASSERT_EQ(setup_memory_tests(&test, 0), 1);
        EXPECT_EQ(reg(SURFACE_CNTL), 0x00200100u);
        EXPECT_EQ(reg(MEM_REFRESH_CNTL), 0xABCD005Au) << "bit 8 cleared, low byte the operator's";
        ASSERT_EQ(setup_memory_tests(&test, 1), 1);
        EXPECT_EQ(reg(SURFACE_CNTL), 0x00300100u);
        EXPECT_EQ(reg(MEM_REFRESH_CNTL) & 0xFF, 0x34u);
        set_reg(MEM_REFRESH_CNTL, 0xABCD0134);
    }
    EXPECT_EQ(options.refresh_value, 0x5A);
}

TEST_F(SetupTest, MemorySetUpClampsTheWindowAndHonoursBluefellMode) {
    open("board1.memory = 16M\n");
    const u32 end = (16u << 20) - 128;
    struct Case {
        u32 size, offset, want_size, want_offset;
    } cases[] = {
        {0x1000, 0, 0x1000, 0},
        {0x2000000, 0x100, end - 0x100, 0x100},
        {0x1000, 0x2000000, 0, end},
    };
    for (const Case& c : cases) {
        options.mem_test_size = c.size;
        options.mem_offset = c.offset;
        setup_memory_tests(&test, 1);
        EXPECT_EQ(options.mem_test_size, c.want_size);
        EXPECT_EQ(options.mem_offset, c.want_offset);
    }
    set_reg(MEM_CNTL, 0x1);
    setup_memory_tests(&test, 0);
    EXPECT_EQ(reg(MEM_CNTL), 0x1u);
    ::setenv("BLUEFELL_MODE", "", 1);
    setup_memory_tests(&test, 1);
    EXPECT_EQ(reg(MEM_CNTL), 0x85008501u);
}

TEST_F(SetupTest, TwoDSetUpAlignsThePitchAndPutsItBack) {
    struct Case {
        i16 pitch, depth;
        i16 tile;
        i16 want_pitch;
    } cases[] = {
        {1400, 32, 0, 1408},  // 5600 bytes -> 5632
        {1400, 32, 1, 1408},
        {800, 16, 0, 800},    // 1600 bytes, a multiple of 64
        {800, 16, 1, 896},    // -> 1792 bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pitch << " px " << c.depth << " bpp tile " << c.tile);
        open();
        QRL_cfgptr->pitch = c.pitch;
        QRL_cfgptr->depth = c.depth;
        QRL_cfgptr->xres = 640;
        QRL_cfgptr->yres = 100;
        QRL_cfgptr->surface_height = 100;
        snapshot = *QRL_cfgptr;
        shell->tile = c.tile;
        ASSERT_EQ(setup_2d_tests(&test, 0), 1);
        EXPECT_EQ(snapshot.pitch, c.want_pitch);
        EXPECT_EQ(QRL_cfgptr->pitch, c.want_pitch);
        EXPECT_EQ(snapshot.surface_height, 112) << "yres rounded up to 16 lines";
        if (c.want_pitch != c.pitch) {
            EXPECT_EQ(reg(CRTC_PITCH), static_cast<u32>(c.want_pitch / 8));
        }
        // The engine is set up for the aligned pitch.
        EXPECT_EQ(reg(qrl_2d::DST_PITCH), static_cast<u32>(c.want_pitch * c.depth / 8));
        ASSERT_EQ(setup_2d_tests(&test, 1), 1);
        EXPECT_EQ(snapshot.pitch, c.pitch);
        EXPECT_EQ(QRL_cfgptr->pitch, c.pitch);
        EXPECT_EQ(snapshot.surface_height, 100);
    }
}

// With the command processor configured, phase 0 starts it with the
// engine's register writes routed into its ring: a draw reaches the engine
// only through the processor.
TEST_F(SetupTest, TwoDSetUpWithTheProcessorConfiguredDrawsThroughIt) {
    open();
    QRL_cfgptr->xres = 640;
    QRL_cfgptr->yres = 480;
    QRL_cfgptr->depth = 16;
    QRL_cfgptr->pitch = 640;
    QRL_cfgptr->surface_height = 480;
    snapshot = *QRL_cfgptr;
    shell->pm4 = 1;
    shell->pm4infb = 1;
    shell->var.pm4mode = 1;
    shell->var.pm4memsize = 0x100000;
    ASSERT_EQ(QRL_pm4_config(shell.get()), 1);
    ASSERT_EQ(setup_2d_tests(&test, 0), 1);
    const u64 before = board().blocks().cp.register_writes;
    sim::current().log_accesses = true;
    QRL_fill_rect(10, 10, 20, 20, 0x1234);
    sim::current().log_accesses = false;
    FIFO_waitforidle();  // hands the ring to the processor
    EXPECT_GT(board().blocks().cp.register_writes, before);
    for (const sim::AccessRecord& a : sim::current().access_log) {
        if (a.kind == sim::AccessRecord::Mmio && a.write) {
            EXPECT_LT(a.addr & 0xFFFF, 0x1400u) << std::hex << "direct engine write at " << (a.addr & 0xFFFF);
        }
    }
    EXPECT_EQ(vram32(QRL_pixel_address(10, 10)) & 0xFFFF, 0x1234u);
    ASSERT_EQ(setup_2d_tests(&test, 1), 1);
    QRL_pm4_release(shell.get());
}

TEST_F(SetupTest, FpalignLeavesThePitchAlone) {
    open();
    QRL_cfgptr->pitch = 1400;
    QRL_cfgptr->depth = 32;
    QRL_cfgptr->xres = 640;
    QRL_cfgptr->yres = 100;
    QRL_cfgptr->surface_height = 100;
    snapshot = *QRL_cfgptr;
    shell->fpalign = 1;
    setup_2d_tests(&test, 0);
    EXPECT_EQ(snapshot.pitch, 1400);
    setup_2d_tests(&test, 1);
    EXPECT_EQ(snapshot.pitch, 1400);
}

// The registers of the tiling state, as the library saves them.
std::vector<u32> tiling_registers() {
    std::vector<u32> r = {SURFACE_CNTL};
    for (u32 n = 0; n < 8; ++n)
        for (u32 off : {SURFACE0_LOWER_BOUND, SURFACE0_UPPER_BOUND, SURFACE0_INFO}) r.push_back(off + 16 * n);
    for (u32 off : {qrl_2d::DST_TILE, qrl_2d::SRC_TILE, qrl_2d::DEFAULT_PITCH_OFFSET, CRTC_OFFSET_CNTL, CRTC_PITCH,
                    CRTC2_OFFSET_CNTL, CRTC2_PITCH})
        r.push_back(off);
    return r;
}
std::vector<u32> writes_to(u32 reg) {
    std::vector<u32> w;
    for (const sim::AccessRecord& a : sim::current().access_log)
        if (a.kind == sim::AccessRecord::Mmio && a.write && a.addr % 0x10000 == reg) w.push_back(a.value);
    return w;
}

class TiledTwoDSetUp : public SetupTest {
  protected:
    // 800 x 600 at 16 bpp, whose 1600-byte line the tiled set-up widens to
    // 1792 bytes.
    void open_mode(i16 pitch, i16 double_scan) {
        open();
        QRL_cfgptr->xres = 800;
        QRL_cfgptr->yres = 600;
        QRL_cfgptr->depth = 16;
        QRL_cfgptr->pitch = pitch;
        QRL_cfgptr->surface_height = 600;
        QRL_cfgptr->double_scan = double_scan;
        snapshot = *QRL_cfgptr;
        shell->tile = 1;
        set_reg(CRTC_PITCH, static_cast<u32>(pitch / 8));
        set_reg(SURFACE_CNTL, 0x100);
        set_reg(SURFACE0_LOWER_BOUND + 0x20, 0x2000);
        set_reg(SURFACE0_UPPER_BOUND + 0x20, 0x27FF);
        set_reg(SURFACE0_INFO + 0x20, 0x10);
        set_reg(CRTC_OFFSET_CNTL, 0x12);
        sim::current().log_accesses = true;
    }
};

// Phase 0 saves the tiling state after the engine set-up and tiles the
// mode; phase 1 puts every register of the state back as saved.  The state
// was saved after the pitch was aligned, so CRTC_PITCH ends at the aligned
// pitch: 100 -> 112 -> 100 -> 112.
TEST_F(TiledTwoDSetUp, PhaseOneRestoresTheStateThatPhaseZeroSaved) {
    open_mode(800, 0);
    ASSERT_EQ(setup_2d_tests(&test, 0), 1);
    EXPECT_EQ(reg(SURFACE0_INFO), 0x70u | 1u << 16) << "1792 bytes in 16-byte units, tile code 1";
    EXPECT_EQ(reg(SURFACE0_UPPER_BOUND), 1792u * 608 - 1) << "600 lines rounded up to 608";
    EXPECT_EQ(reg(SURFACE_CNTL), 0u);
    EXPECT_EQ(reg(CRTC_OFFSET_CNTL), 0x8012u);
    EXPECT_EQ(reg(qrl_2d::DST_TILE) & 3, 1u);
    ASSERT_EQ(setup_2d_tests(&test, 1), 1);
    // The state after the engine set-up: the surfaces as the test left
    // them, the engine's untiled pitch and offset for the 1792-byte line,
    // the aligned CRTC pitch.
    for (u32 r : tiling_registers()) {
        u32 want = 0;
        switch (r) {
            case SURFACE_CNTL: want = 0x100; break;
            case SURFACE0_LOWER_BOUND + 0x20: want = 0x2000; break;
            case SURFACE0_UPPER_BOUND + 0x20: want = 0x27FF; break;
            case SURFACE0_INFO + 0x20: want = 0x10; break;
            case qrl_2d::DEFAULT_PITCH_OFFSET: want = (1792u >> 6) << 22; break;
            case CRTC_OFFSET_CNTL: want = 0x12; break;
            case CRTC_PITCH: want = 112; break;
            default: break;
        }
        EXPECT_EQ(reg(r), want) << std::hex << r;
    }
    EXPECT_EQ(writes_to(CRTC_PITCH), (std::vector<u32>{112, 100, 112}));
}

// A double-scan mode is not tiled, and its phase 1 writes none of the
// tiling registers: it saved nothing to put back.
TEST_F(TiledTwoDSetUp, ADoubleScanModeNeitherTilesNorRestores) {
    open_mode(1024, 1);
    ASSERT_EQ(setup_2d_tests(&test, 0), 1);
    EXPECT_EQ(reg(SURFACE0_INFO), 0u);
    sim::current().access_log.clear();
    ASSERT_EQ(setup_2d_tests(&test, 1), 1);
    for (u32 r : tiling_registers()) EXPECT_TRUE(writes_to(r).empty()) << std::hex << r;
}

TEST_F(SetupTest, DisplaySetUpTilesTheSurfaceAndRestoresTheRegisters) {
    open();
    QRL_cfgptr->xres = 800;
    QRL_cfgptr->yres = 600;
    QRL_cfgptr->depth = 32;
    QRL_cfgptr->surface_offset = 0x10;
    snapshot = *QRL_cfgptr;
    shell->tile = 1;
    set_reg(DAC_CNTL, 0xFFFFFFFF);
    set_reg(SURFACE_CNTL, 0x100);
    set_reg(OV0_SCALE_CNTL, 0x5);
    ASSERT_EQ(setup_display_tests(&test, 0), 1);
    EXPECT_EQ(snapshot.surface_offset, 0x1000u);
    EXPECT_EQ(options.display_offset, 0x1000u);
    EXPECT_EQ(reg(SURFACE0_INFO), 208u | 0x10000u);
    EXPECT_EQ(reg(SURFACE0_LOWER_BOUND), 0x1000u);
    EXPECT_EQ(reg(SURFACE0_UPPER_BOUND), 0x1000u + 1996800 - 1);
    EXPECT_EQ(snapshot.pitch, 832);
    EXPECT_EQ(reg(CRTC_PITCH), 104u);
    EXPECT_EQ(reg(CRTC_OFFSET), 0x1000u);
    EXPECT_EQ(reg(CRTC_OFFSET_CNTL) & 0xFF00, 0x8000u);
    EXPECT_EQ(reg(SURFACE_CNTL) & 0xFF00, 0u) << "surface translation on";
    EXPECT_EQ(reg(DAC_CNTL), 0xFFFFBFFFu & ~0x4000u) << "bit 14 cleared, and bit 6 of byte 1";
    EXPECT_EQ(reg(OV0_SCALE_CNTL), 0x1000005u);
    ASSERT_EQ(setup_display_tests(&test, 1), 1);
    EXPECT_EQ(reg(SURFACE0_INFO), 0u);
    EXPECT_EQ(reg(SURFACE_CNTL), 0x100u);
    EXPECT_EQ(reg(DAC_CNTL), 0xFFFFFFFFu);
    EXPECT_EQ(reg(OV0_SCALE_CNTL), 0x5u);
}

}  // namespace
