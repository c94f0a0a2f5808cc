// The simulated PC as the suite sees it through the platform calls.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/sim/adapter/adapter.h"
#include "platform/platform.h"
#include "tests/sim_fixture.h"
#include "inc/zel_product.h"

using Machine = SimTest;

TEST_F(Machine, VirtualTicksAdvance18Or19TimesASecondAndNeverStallWhilePolled) {
    sim::Machine& m = boot();
    for (int second = 0; second < 20; ++second) {
        const u64 start_ns = m.clock().now_ns();
        const u32 first = plat_ticks();
        u32 last = first;
        int changes = 0;
        long polls = 0;
        while (m.clock().now_ns() - start_ns < 1000000000ull) {
            u32 t = plat_ticks();
            if (t != last) ++changes;
            last = t;
            ASSERT_LT(++polls, 1000000) << "tick counter stalls";
        }
        EXPECT_TRUE(changes == 18 || changes == 19) << changes;
    }
    // A program reading the BIOS data area directly sees the same counter.
    const u32 t0 = plat_peek32(BDA_TICKS);
    u32 t1;
    while ((t1 = plat_peek32(BDA_TICKS)) == t0) {
    }
    EXPECT_EQ(t1, t0 + 1);
}

TEST_F(Machine, TickCounterWrapsAtMidnight) {
    boot("start_time = 23:59:59\n");
    u32 t = plat_ticks();
    EXPECT_GT(t, 0x1800B0u - 20);
    while (plat_ticks() >= t) {
    }
    EXPECT_LT(plat_ticks(), 20u);
}

TEST_F(Machine, KeyScriptIsConsumedInOrderWithPushBackFirst) {
    boot("keys = a F1 b\n");
    EXPECT_EQ(plat_kbhit(), 1);
    EXPECT_EQ(plat_getch(), 'a');
    plat_ungetch('z');
    EXPECT_EQ(plat_getch(), 'z');
    EXPECT_EQ(plat_getch(), 0);  // extended key: 0, then its scan code
    EXPECT_EQ(plat_getch(), 0x3B);
    EXPECT_EQ(plat_getch(), 'b');
    EXPECT_EQ(plat_kbhit(), 0);
}

TEST_F(Machine, BiosKeyboardServiceReadsTheSameKeys) {
    boot("keys = q UP\n");
    REGS r{};
    r.h.ah = 0x01;
    int386(0x16, &r, &r);
    EXPECT_EQ(r.h.al, 'q');
    r.h.ah = 0x00;
    int386(0x16, &r, &r);
    EXPECT_EQ(r.h.al, 'q');
    r.h.ah = 0x00;
    int386(0x16, &r, &r);
    EXPECT_EQ(r.h.al, 0);
    EXPECT_EQ(r.h.ah, 0x48);
}

// WAIT hides the keys behind it from polls (a test polling for ESC does not
// take the answer to a later question); a blocking read with nothing before
// it passes it, and pushed-back keys still come first.
TEST_F(Machine, WaitInTheKeyScriptHoldsLaterKeysBackFromPolls) {
    boot("keys = a WAIT b WAIT WAIT c\n");
    EXPECT_EQ(plat_kbhit(), 1);
    EXPECT_EQ(plat_getch(), 'a');
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(plat_kbhit(), 0) << i;
    plat_ungetch('z');
    EXPECT_EQ(plat_kbhit(), 1);
    EXPECT_EQ(plat_getch(), 'z');
    EXPECT_EQ(plat_kbhit(), 0);
    EXPECT_EQ(plat_getch(), 'b');
    EXPECT_EQ(plat_kbhit(), 0);
    EXPECT_EQ(plat_getch(), 'c');  // two WAITs in a row are passed by one read

    // The keyboard BIOS's check for a key sees no key either.
    boot("keys = WAIT q\n");
    REGS r{};
    r.h.ah = 0x01;
    int386(0x16, &r, &r);
    EXPECT_EQ(r.w.ax, 0);
    r.h.ah = 0x00;
    int386(0x16, &r, &r);
    EXPECT_EQ(r.h.al, 'q');
}

// A program (no answer installed for a used-up script) ends with code 4.
TEST_F(Machine, ExhaustedKeyScriptEndsAKeyWaitWithCode4) {
    EXPECT_EXIT(
        {
            plat_endings = PlatEndings{};
            boot("keys = a\n");
            plat_getch();
            plat_getch();
        },
        ::testing::ExitedWithCode(PLAT_EXIT_NO_KEYS), "No keyboard input left.");
    // A loop that polls for a key that never comes ends the same way.
    EXPECT_EXIT(
        {
            plat_endings = PlatEndings{};
            boot();
            while (!plat_kbhit()) {
            }
        },
        ::testing::ExitedWithCode(PLAT_EXIT_NO_KEYS), "No keyboard input left.");
}

// Under the test fixture the same waits fail the test that waits, naming
// the wait, and are answered with ESC: keys held back by a WAIT never reach
// a poll, and a read that finds only a WAIT left has no key either.
TEST_F(Machine, ExhaustedKeyScriptFailsTheTestAndAnswersEsc) {
    struct Case {
        const char* name;
        const char* machine;
        bool poll;
        const char* wait;
    } cases[] = {
        {"a read after the last key", "keys = a\n", false, "a read of a key"},
        {"a read that finds only a WAIT", "keys = a WAIT\n", false, "a read of a key"},
        {"a poll without a script", "", true, "a poll for a key"},
        {"a poll before a WAIT", "keys = WAIT x\n", true, "a poll for a key"},
    };
    for (const Case& c : cases) {
        boot(c.machine);
        if (!c.poll) {
            EXPECT_EQ(plat_getch(), 'a') << c.name;
        }
        int key = 0;
        ::testing::TestPartResultArray failures;
        {
            const ::testing::ScopedFakeTestPartResultReporter intercept(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
            while (c.poll && !plat_kbhit()) {
            }
            key = plat_getch();
        }
        EXPECT_EQ(key, 0x1B) << c.name;
        ASSERT_EQ(failures.size(), 1) << c.name;
        EXPECT_TRUE(failures.GetTestPartResult(0).nonfatally_failed()) << c.name;
        EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find(c.wait), std::string::npos)
            << c.name << ": " << failures.GetTestPartResult(0).message();
    }
}

// Code that waits on whatever the answers is ended after the last of them
// by an exception, which GoogleTest takes as the test's failure.
TEST_F(Machine, AWaitThatOutlastsTheEscAnswersEndsTheTest) {
    boot("keys = a\n");
    ::testing::TestPartResultArray failures;
    const ::testing::ScopedFakeTestPartResultReporter intercept(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    int reads = 0;
    EXPECT_THROW(
        for (;;) {
            plat_getch();
            ++reads;
        },
        std::runtime_error);
    EXPECT_EQ(reads, 1 + KEYS_USED_UP_ANSWERS);
    EXPECT_EQ(failures.size(), KEYS_USED_UP_ANSWERS + 1);
}

TEST_F(Machine, ExitHooksRunInReverseBeforeTheProgramEnds) {
    EXPECT_EXIT(
        {
            plat_at_exit([] { std::fputs("first\n", stderr); });
            plat_at_exit([] { std::fputs("second\n", stderr); });
            plat_exit(7);
        },
        ::testing::ExitedWithCode(7), "second\nfirst\n");
}

// What a board logged and the run could not see (here: a fill that runs off
// the end of video memory) is one line on stderr as the program ends; the
// exit code stays the program's.
TEST_F(Machine, WhatTheBoardsLoggedIsNamedAtTheExit) {
    EXPECT_EXIT(
        {
            sim::RegisterFile& r = boot().boards()[0]->regs();
            using namespace sim::engine2d_reg;
            r.write(SC_BOTTOM_RIGHT, 4, 0x3FFF3FFF);
            r.write(DEFAULT_SC_BOTTOM_RIGHT, 4, 0x3FFF3FFF);
            r.write(DP_WRITE_MSK, 4, 0xFFFFFFFF);
            r.write(DP_DATATYPE, 4, 6);          // 32 bpp
            r.write(DP_MIX, 4, 0xF0u << 16);     // the brush
            r.write(DST_OFFSET, 4, 0x1FFFFF0);   // four pixels before the end of 32M
            r.write(DST_Y_X, 4, 0);
            r.write(DST_HEIGHT_WIDTH, 4, 1u << 16 | 8);
            plat_exit(3);
        },
        ::testing::ExitedWithCode(3),
        "Simulated PC: board1 logged 0 refusals of command-processor work, 0 unknown packet opcodes, 0 ring words "
        "outside memory, 4 dropped pixels, 0 stray PLL accesses\n");
}

TEST_F(Machine, BiosDataAreaAndEquipmentWord) {
    boot();
    EXPECT_EQ(plat_peek8(BDA_VIDEO_MODE), 3);
    EXPECT_EQ(plat_peek16(BDA_COLUMNS), 80);
    EXPECT_EQ(plat_peek8(BDA_ROWS), 24);
    REGS r{};
    int386(0x11, &r, &r);
    EXPECT_EQ(r.w.ax & 0x30, 0x20);  // 80x25 colour
    sim::shutdown();
    boot("mono = yes\n");
    int386(0x11, &r, &r);
    EXPECT_EQ(r.w.ax & 0x30, 0x30);
    EXPECT_NE(plat_inp(0x3B4), 0xFF);  // a monochrome CRTC answers
}

TEST_F(Machine, TextModeServicesKeepTheBiosDataArea) {
    boot();
    REGS r{};
    r.w.ax = 0x0007;  // set mode 7
    int386(0x10, &r, &r);
    r.h.ah = 0x0F;
    int386(0x10, &r, &r);
    EXPECT_EQ(r.h.al, 7);
    EXPECT_EQ(r.h.ah, 80);
    r.w.ax = 0x0003;
    int386(0x10, &r, &r);
    r.w.ax = 0x1112;  // 8x8 font: 50 lines
    r.h.bl = 0;
    int386(0x10, &r, &r);
    EXPECT_EQ(plat_peek8(BDA_ROWS), 49);
}

TEST_F(Machine, UnclaimedPortsReadAllOnesAndPostCodesAreRecorded) {
    sim::Machine& m = boot();
    EXPECT_EQ(plat_inp(0x2F0), 0xFF);
    EXPECT_EQ(plat_inpw(0x2F0), 0xFFFF);
    EXPECT_EQ(plat_inpd(0x2F0), 0xFFFFFFFFu);
    EXPECT_EQ(plat_inp(0x3B4), 0xFF);  // no monochrome adapter
    plat_outp(0x80, 0x12);
    plat_outpw(0x80, 0x3456);
    EXPECT_EQ(m.post_codes, (std::vector<std::pair<int, u32>>{{1, 0x12}, {2, 0x3456}}));
}

TEST_F(Machine, PitCounterRunsDownWithTheClock) {
    boot();
    plat_outp(0x43, 0x00);
    u16 a = static_cast<u16>(plat_inp(0x40) | plat_inp(0x40) << 8);
    for (int i = 0; i < 50; ++i) plat_inp(0x2F0);  // let time pass
    plat_outp(0x43, 0x00);
    u16 b = static_cast<u16>(plat_inp(0x40) | plat_inp(0x40) << 8);
    EXPECT_NE(a, b);
}

// Registers through the I/O window of the default board: its first 256
// bytes directly, the rest through MM_INDEX / MM_DATA.
struct Io {
    u16 base;
    u32 r32(u32 off) {
        if (off < 0x100) return plat_inpd(static_cast<u16>(base + off));
        plat_outpd(base, off);
        return plat_inpd(static_cast<u16>(base + 4));
    }
    void w32(u32 off, u32 v) {
        if (off < 0x100) return plat_outpd(static_cast<u16>(base + off), v);
        plat_outpd(base, off);
        plat_outpd(static_cast<u16>(base + 4), v);
    }
};

Io io_window(sim::Machine& m) { return Io{m.boards()[0]->io_base()}; }

TEST_F(Machine, RegistersHoldWhatIsWrittenUnlessStuck) {
    Io io = io_window(boot());
    io.w32(sim::mmio_reg::BIOS_0_SCRATCH, 0x12345678);
    EXPECT_EQ(io.r32(sim::mmio_reg::BIOS_0_SCRATCH), 0x12345678u);
    // Index/data pair with byte lanes.
    io.w32(sim::mmio_reg::MM_INDEX, sim::mmio_reg::BIOS_0_SCRATCH);
    plat_outp(static_cast<u16>(io.base + sim::mmio_reg::MM_DATA + 1), 0xAB);
    EXPECT_EQ(io.r32(sim::mmio_reg::BIOS_0_SCRATCH), 0x1234AB78u);
    // CONFIG_MEMSIZE starts at the board's memory and keeps what is
    // written (a capture board's size forced); CONFIG_APER_SIZE is read-only.
    EXPECT_EQ(io.r32(sim::mmio_reg::CONFIG_MEMSIZE), 32u << 20);
    io.w32(sim::mmio_reg::CONFIG_MEMSIZE, 16u << 20);
    EXPECT_EQ(io.r32(sim::mmio_reg::CONFIG_MEMSIZE), 16u << 20);
    const u32 aperture = io.r32(sim::mmio_reg::CONFIG_APER_SIZE);
    io.w32(sim::mmio_reg::CONFIG_APER_SIZE, 0);
    EXPECT_EQ(io.r32(sim::mmio_reg::CONFIG_APER_SIZE), aperture);

    sim::shutdown();
    io = io_window(boot("fault = stuck_register board1 0x10\n"));
    io.w32(sim::mmio_reg::BIOS_0_SCRATCH, 0x12345678);
    EXPECT_EQ(io.r32(sim::mmio_reg::BIOS_0_SCRATCH), 0u);
}

TEST_F(Machine, EngineIsIdleUnlessAHungEngineIsDescribed) {
    Io io = io_window(boot());
    EXPECT_EQ(io.r32(sim::mmio_reg::RBBM_STATUS), 0x40u);
    sim::shutdown();
    io = io_window(boot("fault = engine_busy\n"));
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(io.r32(sim::mmio_reg::RBBM_STATUS) & 0x80000000u);
    sim::shutdown();
    io = io_window(boot("fault = engine_busy board1 3\n"));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(io.r32(sim::mmio_reg::RBBM_STATUS) & 0x80000000u);
    EXPECT_EQ(io.r32(sim::mmio_reg::RBBM_STATUS), 0x40u);
}

TEST_F(Machine, RomImageSitsInTheRomAreaWithItsHeader) {
    sim::Machine& m = boot();
    EXPECT_EQ(plat_peek16(0xC0000), 0xAA55);
    const u8* rom = plat_lin(0xC0000);
    std::string text(reinterpret_cast<const char*>(rom), 1024);
    EXPECT_NE(text.find(zel_product::ROM_SIGNATURE), std::string::npos);
    u16 header = plat_peek16(0xC0048);
    EXPECT_EQ(plat_peek8(0xC0000 + header + 0x16), m.boards()[0]->devfn() & ~7);
    EXPECT_EQ(plat_peek8(0xC0000 + header + 0x17), m.boards()[0]->bus());
    u16 pll = plat_peek16(0xC0000 + header + 0x30);
    EXPECT_EQ(plat_peek16(0xC0000 + pll + 0x0E), 2700);
    u8 sum = 0;
    for (u32 i = 0; i < 0x8000; ++i) sum = static_cast<u8>(sum + rom[i]);
    EXPECT_EQ(sum, 0);
    EXPECT_EQ(plat_peek16(0xC8000), 0xFFFF);  // nothing else in the ROM area

    sim::shutdown();
    boot("fault = bad_rom\n");
    text.assign(reinterpret_cast<const char*>(plat_lin(0xC0000)), 1024);
    EXPECT_EQ(text.find(zel_product::ROM_SIGNATURE), std::string::npos);
    EXPECT_EQ(plat_peek16(0xC0000), 0xAA55);
}

TEST_F(Machine, StuckBitsInVgaMemoryShowOnEveryLook) {
    boot("fault = stuck_vga 0xB8000 4 0x00000100 1\n");
    plat_poke32(0xB8000, 0);
    EXPECT_EQ(plat_peek32(0xB8000), 0x100u);
    plat_poke32(0xB8004, 0);
    EXPECT_EQ(plat_peek32(0xB8004), 0u);
}
