// The memory-test pattern classes on the simulated board's video memory:
// the region walk, the counting, random and pattern fills with their checks
// and inversion, the assertions, and the 8x8 font's descriptor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "tests/assertion_ending.h"
#include "tests/quibran/memtests_fixture.h"
#include "quibran/memtutil.h"
#include "qrl/draw.h"
#include "shell/fonts.h"

namespace {

// Drives the region-filling classes against simulated video memory and reads that memory directly,
// so a fill is judged by the bytes it leaves and not only by its own check. The fixture opens the
// machine and paints a guard value over the region and its surroundings; place() then points a
// pattern object at three short lines, and region() lists the dwords those lines should cover.
// Tests fill, check, invert or corrupt the region and look for guard dwords that changed. Bad
// arguments are run separately as expected assertion failures, and the font test needs no machine
// at all.
constexpr u32 START = 0x1000, WIDTH = 16, LINES = 3, PITCH = 64;
constexpr u32 UNTOUCHED = 0x5A5A5A5Au;

class MemTUtil : public QuibranTest {
  protected:
    void SetUp() override {
        open();
        // The guard runs from 16 bytes before the region to 112 bytes past its end at START + 144,
        // so the 48-byte gaps between lines are painted too. It has to follow open(), which
        // supplies the board.
        for (u32 off = START - 16; off < START + 256; off += 4) set32(off, UNTOUCHED);
    }
    // Takes an offset into video memory, the same kind of value as START and vram32(), not an
    // address inside the aperture.
    void set32(u32 off, u32 v) { std::memcpy(board().vram() + off, &v, 4); }
    // The region's dword addresses (offsets into video memory), line by line.
    static std::vector<u32> region() {
        std::vector<u32> out;
        for (u32 line = 0; line < LINES; ++line)
            for (u32 b = 0; b < WIDTH; b += 4) out.push_back(START + line * PITCH + b);
        return out;
    }
    template <class T>
    void place(T& t, u8 flag = 0) {
        // The aperture has to be set before set_region(), which asserts that it is not null.
        t.mem_aperture_ptr = QRL_get_cfgptr(0)->fb_pointer;
        t.set_region(START, WIDTH, LINES, PITCH, flag);
    }
    // Only dwords outside region() are compared, so 56 of the 68 painted dwords must still hold
    // the guard value. A fill that ignored the pitch and ran straight on would be caught in the
    // first gap, at START + 16.
    bool outside_untouched() {
        const std::vector<u32> in = region();
        for (u32 off = START - 16; off < START + 256; off += 4)
            if (std::find(in.begin(), in.end(), off) == in.end() && vram32(off) != UNTOUCHED) return false;
        return true;
    }
};

TEST_F(MemTUtil, ThreeLinesOfSixteenBytesAtPitch64AreTwelveCountedDwords) {
    MEMTEST::CIncrementingMemTest t;
    place(t);
    // One past the last byte of the last line: 2 * 64 + 16 = 144. The gap after the last line is
    // not included.
    EXPECT_EQ(t.last_address, START + 144);
    t.fill();
    const std::vector<u32> in = region();
    ASSERT_EQ(in.size(), 12u);
    for (u32 i = 0; i < in.size(); ++i) EXPECT_EQ(vram32(in[i]), i) << i;
    EXPECT_TRUE(outside_untouched());
    EXPECT_EQ(t.check(), 0u);
    // Dword 5 should hold 5. A result of exactly 1 also shows that the expected count moves on
    // after a mismatch, since otherwise the dwords behind it would fail as well.
    set32(in[5], 77);
    EXPECT_EQ(t.check(), 1u);
}

TEST_F(MemTUtil, AnInvertedRegionChecksCleanOnlyWithTheComplementFlag) {
    MEMTEST::CIncrementingMemTest t;
    place(t);
    t.fill();
    t.invert(1);
    EXPECT_EQ(t.complement, 1);
    // The count runs on across lines, four dwords to a line, so the second line starts with 4 and
    // holds its complement after the inversion.
    EXPECT_EQ(vram32(START + PITCH), ~4u);
    EXPECT_TRUE(outside_untouched());
    EXPECT_EQ(t.check(1), 0u);
    // Every bit is flipped, so without the flag all twelve dwords count as errors.
    EXPECT_EQ(t.check(0), 12u);
}

TEST_F(MemTUtil, EachRandomFillWritesNewDataAndTheCheckFollowsTheLastFill) {
    MEMTEST::CRandomMemTest t;
    place(t);
    t.fill();
    std::vector<u32> first;
    for (u32 off : region()) first.push_back(vram32(off));
    EXPECT_EQ(vram32(START), 0xF3F77DE0u);  // the first value from state 1
    EXPECT_EQ(t.check(), 0u);
    t.fill();
    // Counts positions where both fills left the same dword. Zero means the second fill carried on
    // from the generator's state instead of starting again from 1.
    int same = 0;
    for (u32 i = 0; i < first.size(); ++i) same += vram32(region()[i]) == first[i];
    EXPECT_EQ(same, 0);
    EXPECT_EQ(t.check(), 0u);
    EXPECT_EQ(t.check(), 0u);  // the check leaves the generator where it was
    t.invert();
    EXPECT_EQ(t.check(1), 0u);
    EXPECT_TRUE(outside_untouched());
}

TEST_F(MemTUtil, PatternSegmentsRepeatThePatternsInTurn) {
    static const u32 patterns[2][4] = {{1, 2, 3, 4}, {0xA0, 0xB0, 0xC0, 0xD0}};
    MEMTEST::CCRCPatternMemTest t;
    place(t);
    t.set_patterns(patterns, 2);
    // Segments are measured over the address span, gaps included, not over the 48 bytes written.
    // The second line starts at byte 64, which is segment 1 (64 / 48), and 16 bytes into it, so
    // the four-dword pattern is again at its first value.
    t.segment_size = 48;  // 144 bytes: three segments
    t.fill();
    EXPECT_EQ(vram32(START), 1u);
    EXPECT_EQ(vram32(START + 12), 4u);
    EXPECT_EQ(vram32(START + PITCH), 0xA0u);          // segment 1 from byte 48
    EXPECT_EQ(vram32(START + PITCH + 12), 0xD0u);
    EXPECT_EQ(vram32(START + 2 * PITCH + 4), 2u);     // segment 2: the first pattern again
    EXPECT_TRUE(outside_untouched());
}

TEST_F(MemTUtil, BadRegionsAndMissingPatternsFailTheirAssertions) {
    // The expected texts are regular expressions, hence the escaped parentheses. They include a
    // line number, so an assertion that moves within memtutil needs its text here changed too.
    struct Case {
        const char* name;
        void (*act)(u32 aperture);
        const char* text;
    } cases[] = {
        {"unaligned start",
         [](u32 a) { MEMTEST::CIncrementingMemTest t; t.mem_aperture_ptr = a; t.set_region(2, 16, 1, 16, 0); },
         "Assertion failed: 0==\\(start_address_value%4\\), file memtutil, line 79"},
        {"unaligned width",
         [](u32 a) { MEMTEST::CIncrementingMemTest t; t.mem_aperture_ptr = a; t.set_region(0, 6, 1, 16, 0); },
         "Assertion failed: 0==\\(width_value%4\\), file memtutil, line 80"},
        {"unaligned pitch",
         [](u32 a) { MEMTEST::CIncrementingMemTest t; t.mem_aperture_ptr = a; t.set_region(0, 16, 1, 18, 0); },
         "Assertion failed: 0==\\(channel_pitch_value%4\\), file memtutil, line 81"},
        {"no aperture", [](u32) { MEMTEST::CIncrementingMemTest t; t.set_region(0, 16, 1, 16, 0); },
         "Assertion failed: mem_aperture_ptr != NULL, file memtutil, line 84"},
        {"no pattern table", [](u32) { MEMTEST::CCRCPatternMemTest t; t.set_patterns(nullptr, 1); },
         "Assertion failed: CRC_pattern_in, file memtutil, line 309"},
        {"no pattern count",
         [](u32) { static const u32 p[1][4] = {}; MEMTEST::CCRCPatternMemTest t; t.set_patterns(p, 0); },
         "Assertion failed: n_crc_patterns_in, file memtutil, line 310"},
        {"fill without patterns", [](u32 a) { MEMTEST::CCRCPatternMemTest t; t.mem_aperture_ptr = a; t.fill(); },
         "Assertion failed: n_crc_patterns, file memtutil, line 322"},
        {"region not whole segments",
         [](u32 a) {
             static const u32 p[1][4] = {};
             MEMTEST::CCRCPatternMemTest t;
             t.mem_aperture_ptr = a;
             // This region spans 2 * 64 + 16 = 144 bytes, and 144 is not a multiple of the segment
             // size 64, so fill() has to stop at its assertion.
             t.set_region(0, 16, 3, 64, 0);
             t.set_patterns(p, 1);
             t.segment_size = 64;
             t.fill();
         },
         "file memtutil, line 324"},
        {"root fill", [](u32) { MEMTEST::CMemTestBase().fill(); }, "Assertion failed: 0, file memtutil, line 46"},
        {"root check", [](u32) { (void)MEMTEST::CMemTestBase().check(); }, "Assertion failed: 0, file memtutil, line 52"},
        {"root check with flag", [](u32) { (void)MEMTEST::CMemTestBase().check(u8{1}); },
         "Assertion failed: 0, file memtutil, line 60"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RESTART_FIXTURE();
        EXPECT_ASSERTION(c.act(QRL_get_cfgptr(0)->fb_pointer), c.text);
    }
}

TEST(Font8x8, EveryCodeHasItsOwnEightByteGlyph) {
    const FONT_DESC* f = font_8x8();
    EXPECT_EQ(f->width, 8);
    EXPECT_EQ(f->height, 8);
    for (int c = 0; c < 256; ++c) EXPECT_EQ(f->offsets[c], c * 8) << c;
    int lit = 0;
    // Counts rows of the glyph with at least one lit pixel, not the pixels themselves.
    for (int row = 0; row < 8; ++row) lit += f->bitmap['A' * 8 + row] != 0;
    EXPECT_GT(lit, 4);
    for (int row = 0; row < 8; ++row) EXPECT_EQ(f->bitmap[row], 0) << row;  // code 0 is blank
}

}  // namespace
