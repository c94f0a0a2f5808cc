// The mode table, mode keys, the installed-mode list and the mode listings.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "display/dualcrtc.h"
#include "display/dualcrtc_services.h"
#include "qrl/cfg.h"
#include "qrl/rom.h"
#include "quibran/quibran.h"
#include "shell/modes.h"
#include "shell/options.h"
#include "shell/shell.h"
#include "tests/scoped_override.h"
#include "tests/sim_fixture.h"

namespace {

// Rows that the table must hold exactly.
TEST(ModeTable, TellingRows) {
    // A key is the refresh rate times 1000 plus a slot, and the slot is the resolution number
    // times 10 plus the pixel format. So 60073 is 60 Hz, resolution 7 (1024x768), format 3 (16
    // bpp).
    struct Row {
        i32 key;
        i16 x, y, bpp, variant, bios;
        bool timing;
    } rows[] = {
        {0, 320, 200, 4, 0, 226, false},    {70000, 320, 200, 4, 0, 129, true},
        {50, 640, 480, 4, 0, 18, false},    {60050, 640, 480, 4, 0, 129, true},
        {60073, 1024, 768, 16, 0, 129, true}, {30219, 1920, 1080, 32, 11, 129, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key);
        const MODE_ENTRY& m = mode_table[modelist_find_key(r.key)];
        // An unknown key would give row 0, so the key is compared before the fields; otherwise the
        // checks would run on the wrong row.
        ASSERT_EQ(m.key, r.key);
        EXPECT_EQ(m.xres, r.x);
        EXPECT_EQ(m.yres, r.y);
        EXPECT_EQ(m.bpp, r.bpp);
        EXPECT_EQ(m.variant, r.variant);
        EXPECT_EQ(m.bios_mode, r.bios);
        EXPECT_EQ(m.timing != nullptr, r.timing);
    }
    EXPECT_EQ(mode_table[0].key, 0);
    EXPECT_EQ(mode_table[MODE_TABLE_ROWS - 1].key, 30219);
    // The end row lies one past the counted rows. Loops that walk the table by key stop there.
    EXPECT_EQ(mode_table[MODE_TABLE_ROWS].key, MODE_KEY_END);
}

// Totals and displayed sizes are stored less one, the horizontal ones in characters of 8 pixels.
// Here a line is (99 + 1) x 8 = 800 pixels and a frame 525 lines, so 25.18 MHz gives 25180000 /
// (800 x 525), about 59.95 Hz.
TEST(ModeTable, TimingRowOf640x480At60) {
    const CRTC_TIMING* t = mode_table[modelist_find_key(60050)].timing;
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->flags, 128);
    EXPECT_EQ(t->h_total, 99);
    EXPECT_EQ(t->h_disp, 79);
    EXPECT_EQ(t->h_sync_strt, 82);
    EXPECT_EQ(t->h_sync_wid, 0x8C);
    EXPECT_EQ(t->v_total, 524);
    EXPECT_EQ(t->v_disp, 479);
    EXPECT_EQ(t->v_sync_strt, 490);
    EXPECT_EQ(t->v_sync_wid, 0x82);
    EXPECT_EQ(t->pixel_clock, 2518);
    // The row is also read as raw bytes, which pins the packed layout: moving a field or adding
    // padding would fail here even if the named fields still held the right values.
    const u8* raw = reinterpret_cast<const u8*>(t);
    EXPECT_EQ(raw[6], 99);  // horizontal total at byte 6 of the packed row
    for (int i = 20; i < 30; ++i) EXPECT_EQ(raw[i], 0) << i;
}

// The structure every runner and listing relies on.
TEST(ModeTable, Structure) {
    // The exact set of refresh rates in the table. It is compared as a whole at the end, so a
    // missing rate fails as well as a new one.
    static const std::set<int> rates = {12, 16, 20, 26, 29, 30, 43, 47, 48, 52, 56, 58, 59, 60, 65, 66, 70,
                                        72, 74, 75, 76, 80, 85, 90, 100, 120, 125, 130, 140, 150, 160, 180, 200};
    // Both arrays are indexed by the last digit of the slot. Depth alone does not name a format:
    // 16 bpp stands at 3, 6 and 7 and 32 bpp at 5, 8 and 9, told apart by the variant.
    static const i16 fmt_bpp[10] = {4, 8, 15, 16, 24, 32, 16, 16, 32, 32};
    static const i16 fmt_var[10] = {0, 0, 0, 0, 0, 0, 88, 4444, 10, 11};
    // BIOS mode numbers of the BIOS resolutions (0-10, 22-25, 38-42).
    static const std::map<int, i16> bios = {
        {0, 0xE2},  {1, 0xE3},  {2, 0xE5},  {3, 0xE4},  {4, 0xE1},  {5, 0x12},  {6, 0x6A},
        {7, 0x55},  {8, 0x82},  {9, 0x83},  {10, 0x84}, {22, 0xE6}, {23, 0xE7}, {24, 0xE9},
        {25, 0xE8}, {38, 0x85}, {39, 0x86}, {40, 0x87}, {41, 0x88}, {42, 0x89}};
    std::set<u32> slots;
    std::set<int> seen_rates;
    int bios_rows = 0;
    for (int i = 0; i < MODE_TABLE_ROWS; ++i) {
        const MODE_ENTRY& m = mode_table[i];
        SCOPED_TRACE(i);
        const u32 slot = modelist_key_slot(m.key), refresh = modelist_key_refresh(m.key);
        // 46 resolutions times 10 formats give the 460 slots.
        ASSERT_LT(slot, 460u);
        slots.insert(slot);
        // Groups: 10 of 135 rows, then 10 of 12 (TV resolutions), one per
        // pixel format in order.
        const int group = i < 1350 ? i / 135 : (i - 1350) / 12;
        ASSERT_EQ(static_cast<int>(slot % 10), group);
        EXPECT_EQ(m.bpp, fmt_bpp[group]);
        EXPECT_EQ(m.variant, fmt_var[group]);
        const int res = static_cast<int>(slot / 10);
        // Checked in both directions: resolutions 18 to 21 occur in the short groups and nowhere
        // else, and the short groups hold no other resolution.
        EXPECT_EQ(i >= 1350, res >= 18 && res <= 21) << res;
        if (refresh == 0) {
            ++bios_rows;
            // The lookup with at() throws for a missing number, so the count is asserted first.
            ASSERT_EQ(bios.count(res), 1u) << res;
            EXPECT_EQ(m.bios_mode, bios.at(res));
            EXPECT_EQ(m.timing, nullptr);
        } else {
            seen_rates.insert(static_cast<int>(refresh));
            EXPECT_EQ(m.refresh, static_cast<i16>(refresh));
            EXPECT_EQ(m.bios_mode, 129);
            ASSERT_NE(m.timing, nullptr);
            EXPECT_EQ(m.timing->flags, 128);
        }
    }
    // Every slot was below 460, so 460 different ones mean that no resolution lacks a format.
    EXPECT_EQ(slots.size(), 460u);
    // 20 BIOS resolutions in each of the 10 formats.
    EXPECT_EQ(bios_rows, 200);
    EXPECT_EQ(seen_rates, rates);

    // Within a group: increasing slot, the BIOS row first in its slot, then
    // increasing refresh; only the one late 640x350 row of each first-run
    // group is out of order, between the 1280x600 and the 720x400 rows.
    auto check_group = [](int first, int rows, bool first_run) {
        // Index of the late row, or -1 while none has been met.
        int late = -1;
        for (int i = first + 1; i < first + rows; ++i) {
            const MODE_ENTRY& p = mode_table[i - 1];
            const MODE_ENTRY& m = mode_table[i];
            const u32 ps = modelist_key_slot(p.key), ms = modelist_key_slot(m.key);
            // A slot lower than the one before it marks the late row. It is accepted once per
            // group, in the 135-row groups, and for resolution 22 alone; a second drop fails.
            if (ms < ps) {
                ASSERT_TRUE(first_run && late < 0 && ms / 10 == 22) << i;
                late = i;
                continue;
            }
            // The row after the late one has already passed the drop test above; its refresh is
            // not compared.
            if (i - 1 == late) continue;
            // Strictly increasing, so a repeated key fails too. A BIOS row has refresh 0 and
            // therefore sorts before the other rows of its slot. A failed ASSERT leaves just this
            // lambda, and the next group is still checked.
            ASSERT_TRUE(ps < ms || modelist_key_refresh(p.key) < modelist_key_refresh(m.key)) << i;
        }
        if (!first_run) return;
        // In a 135-row group the late row must be present, not merely allowed.
        ASSERT_GT(late, 0);
        EXPECT_EQ(mode_table[late - 1].xres, 1280);
        EXPECT_EQ(mode_table[late - 1].yres, 600);
        EXPECT_EQ(mode_table[late + 1].xres, 720);
        EXPECT_EQ(mode_table[late + 1].yres, 400);
    };
    for (int g = 0; g < 10; ++g) check_group(g * 135, 135, true);
    for (int g = 0; g < 10; ++g) check_group(1350 + g * 12, 12, false);
}

// Timing rows give the refresh rate of their row (pixel clock / totals).
TEST(ModeTable, TimingsMatchTheirRefresh) {
    for (int i = 0; i < MODE_TABLE_ROWS; ++i) {
        const MODE_ENTRY& m = mode_table[i];
        if (m.timing == nullptr) continue;
        const CRTC_TIMING& t = *m.timing;
        // The high byte of v_sync_wid carries extension bits. Its low four bits are bits 8 to 11
        // of the horizontal total, without which a total of more than 256 characters would come
        // out too small.
        const int ext = t.v_sync_wid >> 8;
        const double htotal = ((t.h_total | (ext & 0x0F) << 8) + 1) * 8.0;
        // The clock counts units of 10 kHz, hence the factor 10000.
        const double hz = t.pixel_clock * 10000.0 / (htotal * (t.v_total + 1));
        // The table keeps whole rates while clocks and totals come in steps, so some play is
        // needed: at 60 Hz it is 60 x 0.02 + 0.6 = 1.8 Hz.
        EXPECT_NEAR(hz, m.refresh, m.refresh * 0.02 + 0.6) << m.key;
    }
}

TEST(ModeKeys, SlotRefreshAndLookup) {
    struct Case {
        i32 key;
        u32 slot, refresh;
    } cases[] = {{0, 0, 0}, {50, 50, 0}, {60050, 50, 60}, {30219, 219, 30}, {200459, 459, 200}};
    for (const Case& c : cases) {
        EXPECT_EQ(modelist_key_slot(c.key), c.slot) << c.key;
        EXPECT_EQ(modelist_key_refresh(c.key), c.refresh) << c.key;
    }
    EXPECT_EQ(modelist_find_key(60073), modelist_find_key(60073));
    EXPECT_EQ(mode_table[modelist_find_key(60073)].key, 60073);
    // An index above 0 shows that the key was really found and is not the answer for an unknown
    // key.
    EXPECT_GT(modelist_find_key(60073), 0);
    // Unknown keys give index 0, the first row.
    EXPECT_EQ(modelist_find_key(99999), 0);
    EXPECT_EQ(modelist_find_key(-5), 0);
    // Slot 50 exists, but not at 61 Hz: the lookup wants the whole key and takes no nearest rate.
    // As key 0 is itself row 0, a caller can tell a miss only by comparing the key of the row it
    // got.
    EXPECT_EQ(modelist_find_key(61050), 0);
}

// Every key of quibran's test table names a row of the table.
TEST(ModeKeys, EveryKeyOfTheProgramsTableIsARow) {
    std::vector<i32*> lists;
    for (int i = 0; i < QUIBRAN_TEST_COUNT; ++i) lists.push_back(quibran_tests[i].keys);
    // This list is checked in addition to those reached through the test entries.
    lists.push_back(quibran_text_long_keys);
    int keys = 0;
    for (i32* k : lists) {
        ASSERT_NE(k, nullptr);
        // Each list ends with -1. A key without a row would give row 0, whose key 0 differs, so
        // the comparison finds it.
        for (; *k != -1; ++k, ++keys) EXPECT_EQ(mode_table[modelist_find_key(*k)].key, *k) << *k;
    }
    // Keeps the test from passing on lists that have become empty.
    EXPECT_GE(keys, 25);
}

// The parser's mode and CRTC picks mark rows of the table.
TEST(ModeKeys, PicksMarkRows) {
    ScopedOverride pick(shell_option_hooks.mode_pick);
    shell_install_mode_table();
    ASSERT_NE(shell_option_hooks.mode_pick, nullptr);
    auto clear = [] {
        // Picks are marks in the shared table and stay there until cleared, so each part of the
        // test starts by removing them.
        for (MODE_ENTRY* m = mode_table; m->key != MODE_KEY_END; ++m) m->pick_mode = m->pick_crtc = 0;
    };
    auto picked = [](bool crtc) {
        std::vector<i32> keys;
        for (MODE_ENTRY* m = mode_table; m->key != MODE_KEY_END; ++m)
            if (crtc ? m->pick_crtc : m->pick_mode) keys.push_back(m->key);
        return keys;
    };
    clear();
    // mode: every row of 640x480 at 16 bpp 4444, BIOS row and refresh rows.
    EXPECT_EQ(shell_option_hooks.mode_pick(PICK_MODE, 640, 480, 16, 4444, 0), 1);
    // Slot 57 is resolution 5 (640x480) in format 7 (16 bpp, 4444). The BIOS row has the bare slot
    // as its key; the row at 60 Hz is 60057. The refresh of 0 passed with PICK_MODE does not
    // narrow the choice.
    std::vector<i32> want = {57};
    for (int rate : {60, 72, 75, 85, 90, 100, 120, 125, 130, 150, 160, 200}) want.push_back(rate * 1000 + 57);
    EXPECT_EQ(picked(false), want);
    EXPECT_TRUE(picked(true).empty());
    // crtc: the one row at that refresh (0: the BIOS row); pcrtc and scrtc alike.
    EXPECT_EQ(shell_option_hooks.mode_pick(PICK_CRTC, 1024, 768, 32, 11, 85), 1);
    EXPECT_EQ(shell_option_hooks.mode_pick(PICK_SCRTC, 1024, 768, 32, 11, 0), 1);
    // Both picks land in the same mark, pick_crtc. The keys come in table order, so 79 stands
    // before 85079 although it was picked second.
    EXPECT_EQ(picked(true), std::vector<i32>({79, 85079}));
    // No such row: 0, nothing marked.
    clear();
    // Three kinds of miss: a rate the mode lacks, a depth the table lacks, and variant 10, which
    // belongs to 32 bpp, asked for at 16 bpp.
    EXPECT_EQ(shell_option_hooks.mode_pick(PICK_CRTC, 1024, 768, 32, 11, 61), 0);
    EXPECT_EQ(shell_option_hooks.mode_pick(PICK_PMODE, 1024, 768, 12, 0, 0), 0);
    EXPECT_EQ(shell_option_hooks.mode_pick(PICK_MODE, 1024, 768, 16, 10, 0), 0);
    EXPECT_TRUE(picked(true).empty());
    EXPECT_TRUE(picked(false).empty());
}

TEST(ModeKeys, FindPickedWithinTheRunOfOneMode) {
    MODE_ENTRY t[6] = {};
    // Only key, width and depth vary. Rows 0 to 3 form one run of 640x480 at 4 bpp, row 4 differs
    // in depth, and row 5 ends the table.
    auto row = [&](int i, i32 key, i16 x, i16 bpp) { t[i] = MODE_ENTRY{key, x, 480, bpp, 0, 0, 0, nullptr, 0, 0, 0}; };
    row(0, 50, 640, 4);
    row(1, 60050, 640, 4);
    row(2, 75050, 640, 4);
    row(3, 85050, 640, 4);
    row(4, 60051, 640, 8);
    row(5, -1, 0, 0);
    EXPECT_EQ(modelist_find_picked(t, 1), 1);  // nothing picked: the row itself
    t[2].pick_crtc = 1;
    t[3].pick_crtc = 1;
    // With rows 2 and 3 both picked, the first of them wins.
    EXPECT_EQ(modelist_find_picked(t, 0), 2);
    // The search covers the whole run, not just the rows from the given index on: starting at 3,
    // it goes back to 2.
    EXPECT_EQ(modelist_find_picked(t, 3), 2);
    EXPECT_EQ(modelist_find_picked(t, 4), 4);  // another depth: its own run
}

// ---------------------------------------------------------------------------
// Usable rows and listings, on a small table and a scripted installed list.
// ---------------------------------------------------------------------------
class ModeListTest : public StateTest {
  protected:
    SHELL_CL c{};
    QRL_CFG cfg{};
    std::vector<INSTALLED_MODE> installed;
    // The tests fill this with add() and then change the newest row through table.back(). A later
    // add() may move the rows, so no pointer to one is kept.
    std::vector<MODE_ENTRY> table;
    FILE* log = nullptr;

    void SetUp() override {
        // Warnings and listings are written to this temporary file, which disappears when it is
        // closed.
        log = std::tmpfile();
        c.var.log = log;
        cfg.mem_size = 0x100000;  // 1 MB
    }
    void TearDown() override {
        std::fclose(log);
        StateTest::TearDown();
    }
    void add(i32 key, i16 x, i16 y, i16 bpp, i16 variant = 0) {
        // The refresh comes from the key, so a key below 1000 makes a BIOS row with refresh 0. The
        // timing pointer stays null even for rows with a refresh, and the picks and availability
        // start at 0.
        table.push_back(MODE_ENTRY{key, x, y, bpp, variant, static_cast<i16>(key / 1000), 0, nullptr, 0, 0, 0});
    }
    // An installed mode whose description gives 60 Hz: 640x480 timing.
    void install(u16 x, u16 y, u16 bpp) {
        INSTALLED_MODE m{};
        m.xres = x;
        m.yres = y;
        m.bpp = bpp;
        std::memcpy(m.description, &x, 2);
        std::memcpy(m.description + 2, &y, 2);
        // The factor 1250 is 10000 / 8: the clock counts 10 kHz and a character is 8 pixels wide.
        // The same timing is used for every size, so each installed mode reports 60 Hz.
        const u16 clock = 2520, vtotal = 525, vdisp = 480;  // 2520 x 1250 / (100 x 525) = 60
        std::memcpy(m.description + 8, &clock, 2);
        m.description[10] = 100;  // total characters
        m.description[11] = 80;   // displayed characters
        std::memcpy(m.description + 14, &vtotal, 2);
        std::memcpy(m.description + 16, &vdisp, 2);
        installed.push_back(m);
    }
    // Call this after the last add() and install(). It appends the end row and hands out pointers
    // into the two vectors, which would become stale if the vectors grew again. The check returns
    // 1 even when it reports unavailable picks.
    void check() {
        table.push_back(MODE_ENTRY{-1, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, 0});
        // An empty list is passed as a null pointer, with a count of 0.
        c.var.installed_modes = installed.empty() ? nullptr : installed.data();
        shell_installed_mode_count = static_cast<i16>(installed.size());
        EXPECT_EQ(modelist_check_picks(&c, table.data(), &cfg), 1);
    }
    std::string logged() {
        std::fflush(log);
        // Reads from the start each time, so a second call returns the earlier text as well.
        // Reading on to the end of the file is what allows the stream to be written again without
        // a seek.
        std::rewind(log);
        std::string s;
        char buf[512];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, log)) > 0) s.append(buf, n);
        return s;
    }
};

TEST_F(ModeListTest, MemoryNeedAndInstalledMatch) {
    // 1 MB: 1024x512 at 16 bpp needs exactly 1 MB, at 15 bpp the same.
    add(60000 + 7 * 10 + 3, 1024, 512, 16);  // fits exactly
    add(60000 + 7 * 10 + 2, 1024, 512, 15);  // 15 bpp needs as much as 16
    add(60000 + 7 * 10 + 4, 1024, 512, 24);  // too big
    add(60000 + 7 * 10 + 0, 2048, 1024, 4);  // 4 bpp: half a byte per pixel, fits
    add(73, 1024, 512, 16, 88);              // BIOS row, 16 ci: 565 record matches
    add(74, 1024, 512, 24);                  // BIOS row, installed but too big
    add(55, 800, 600, 24);                   // BIOS row, not installed
    install(1024, 512, 16);
    install(1024, 512, 24);
    install(800, 600, 8);
    check();
    // 1024 x 512 x 2 and 2048 x 1024 / 2 are both 1048576 bytes, just the memory size, so the
    // limit itself still fits. At 24 bpp, 1024x512 needs at least 1572864. The 800x600 row fails
    // twice: it is installed at 8 bpp only, and it would need 1440000 bytes.
    const i16 expect[] = {1, 1, 0, 1, 1, 0, 0};
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(table[i].available, expect[i]) << i;
    // Key 73 gave the row refresh 0; the check filled in the installed rate.
    EXPECT_EQ(table[4].refresh, 60);  // from the installed description
}

TEST_F(ModeListTest, NoInstalledListLeavesBiosRowsOff) {
    add(60050, 640, 480, 8);
    add(51, 640, 480, 8);
    // Both rows need 640 x 480 = 307200 bytes and fit, so memory plays no part in the difference:
    // the row with its own refresh does not depend on the installed list.
    check();
    EXPECT_EQ(table[0].available, 1);
    EXPECT_EQ(table[1].available, 0);
}

TEST_F(ModeListTest, NopickchkLiftsTheMemoryCheckOfBiosRowsOnly) {
    c.nopickchk = 1;
    add(60054, 1024, 768, 24);
    add(54, 1024, 768, 24);
    install(1024, 768, 24);
    // 1024 x 768 x 3 = 2359296 bytes is more than the 1 MB present, so without the option both
    // rows would be off.
    check();
    EXPECT_EQ(table[0].available, 0);
    EXPECT_EQ(table[1].available, 1);
}

TEST_F(ModeListTest, UnavailablePicksAreReported) {
    add(60074, 1024, 768, 24);
    table.back().pick_crtc = 1;
    table.back().pick_mode = 1;
    add(60075, 1024, 768, 32);
    table.back().pick_mode = 1;
    add(60050, 640, 480, 4);
    table.back().pick_mode = 1;  // available: no warning
    check();
    // A row picked both ways gets two warnings, crtc before mode, and the rows follow in table
    // order.
    EXPECT_EQ(logged(),
              "Warning: Pick crtc 1024 x 768 - 24 bpp @ 60 Hz is not available.\n"
              "Warning: Pick mode 1024 x 768 - 24 bpp @ 60 Hz is not available.\n"
              "Warning: Pick mode 1024 x 768 - 32 bpp @ 60 Hz is not available.\n");
}

TEST_F(ModeListTest, ModeListing) {
    // Enough for each row here: the largest needs 1024 x 768 x 4 bytes, 3 MB.
    cfg.mem_size = 32u << 20;
    add(60073, 1024, 768, 16);
    add(53, 640, 480, 16);
    add(85077, 1024, 768, 16, 4444);
    add(60076, 1024, 768, 16, 88);
    add(60078, 1024, 768, 32, 10);
    add(60079, 1024, 768, 32, 11);
    add(60072, 1024, 768, 15);
    table.back().available = 0;
    install(640, 480, 16);
    check();
    // Has to come after check(), which sets this field anew; the row fits in memory and would be
    // listed otherwise.
    table[6].available = 0;  // left out of the listing
    modelist_print(&c, table.data(), &cfg);
    // The variant becomes a suffix of the depth: 4444 gives "a", 88 "ci", 10 "aRGB" and 11 "aBGR".
    // The installed row shows 60 Hz although its key has none, as check() took the rate from the
    // description.
    EXPECT_EQ(logged(),
              "Memory size = 32 M\n"
              "1024 x  768 - 16 bpp ( 60 Hz): Specific refresh\n"
              " 640 x  480 - 16 bpp ( 60 Hz): Installed\n"
              "1024 x  768 - 16a bpp ( 85 Hz): Specific refresh\n"
              "1024 x  768 - 16ci bpp ( 60 Hz): Specific refresh\n"
              "1024 x  768 - 32aRGB bpp ( 60 Hz): Specific refresh\n"
              "1024 x  768 - 32aBGR bpp ( 60 Hz): Specific refresh\n");
}

TEST_F(ModeListTest, PickListingOnlyWithFullreport) {
    add(53, 640, 480, 16);
    table.back().pick_mode = 1;
    table.back().refresh = 60;
    add(85077, 1024, 768, 16, 4444);
    table.back().pick_crtc = 1;
    add(60079, 1024, 768, 32, 11);
    table.back().pick_mode = 1;
    // check() is not used here, so the end row is added by hand, as was the refresh of the BIOS
    // row above. The rows were not marked available and are listed all the same.
    table.push_back(MODE_ENTRY{-1, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, 0});
    modelist_print_picks(&c, table.data());
    EXPECT_EQ(logged(), "");
    c.fullreport = 1;
    modelist_print_picks(&c, table.data());
    // The crtc picks are listed before the mode picks, even though the crtc row stands second in
    // the table.
    EXPECT_EQ(logged(),
              "Pick crtc = 1024 x  768 - 16a @  85 Hz ...\n"
              "Pick mode =  640 x  480 - 16 @  60 Hz (Installed) ...\n"
              "Pick mode = 1024 x  768 - 32aBGR @  60 Hz ...\n");
}

TEST_F(ModeListTest, TestList) {
    TEST_ENTRY tests[2] = {};
    tests[0] = TEST_ENTRY{"Memory test, full               ", nullptr, nullptr, nullptr, "0TB001", "tmemfull", 0, 0,
                          nullptr, nullptr};
    tests[1] = TEST_ENTRY{"VGA memory test                ", nullptr, nullptr, nullptr, "0VG010", "VgaMaDr", 0, 0,
                          nullptr, nullptr};
    tests[0].description = "Memory test                    ";
    // Without AGP the mark stays on FB/PCI whatever the rate says, as with rate 8 in the first
    // case. With AGP, a rate of 0 counts as AGP1X.
    struct Case {
        i16 agp;
        u8 rate;
        const char* marks;
    } cases[] = {
        {0, 8, "0=FB/PCI*, 1=AGP1X , 2=AGP2X , 4=AGP4X , 8=AGP8X "},
        {1, 0, "0=FB/PCI , 1=AGP1X*, 2=AGP2X , 4=AGP4X , 8=AGP8X "},
        {1, 2, "0=FB/PCI , 1=AGP1X , 2=AGP2X*, 4=AGP4X , 8=AGP8X "},
        {1, 4, "0=FB/PCI , 1=AGP1X , 2=AGP2X , 4=AGP4X*, 8=AGP8X "},
        {1, 8, "0=FB/PCI , 1=AGP1X , 2=AGP2X , 4=AGP4X , 8=AGP8X*"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.marks);
        // Opening the stream again with "w+" empties the log, so each case reads back just its own
        // list.
        std::freopen(nullptr, "w+", log);
        c.agp = k.agp;
        c.var.agp_rate = k.rate;
        shell_print_test_list(&c, tests, 2);
        EXPECT_EQ(logged(), std::string("Test name list:\n"
                                        "===============\n"
                                        "#    Description                      Test name               Error ID \n"
                                        "---  -------------------------------  ----------------------  ---------\n"
                                        "1    Memory test                      tmemfull                0TB001\n"
                                        "2    VGA memory test                  VgaMaDr                 0VG010\n"
                                        "\nError ID prefix codes: ") +
                                k.marks + "\n* = current status\n");
    }
}

// ---------------------------------------------------------------------------
// The installed-mode query through the video-BIOS services.
// ---------------------------------------------------------------------------
class InstalledModesTest : public SimTest {
  protected:
    // The services are plain function pointers and carry no object, so the fakes keep their script
    // in static members. These outlive a test, which is why SetUp resets them.
    static inline std::vector<u8> bios_modes;
    static inline int info_calls = 0;
    static inline bool list_fails = false;

    static i16 fake_list(i16, u16, u8 list[ROM_MODE_LIST_BYTES]) {
        if (list_fails) return 0;
        // Entries after the scripted modes are zero; with no modes scripted, this is the empty
        // list.
        std::memset(list, 0, ROM_MODE_LIST_BYTES);
        for (size_t i = 0; i < bios_modes.size() && i < ROM_MODE_LIST_BYTES; ++i) list[i] = bios_modes[i];
        return 1;
    }
    // Mode 0x12 at depth codes 1, 2 and 4; mode 0x55 only at 4 (16 bpp).
    static i16 fake_info(i16, u16, u16 mode, u16 code, u8 record[ROM_MODE_INFO_BYTES]) {
        // Counts refused requests too, so a test can tell how many depth codes were tried.
        ++info_calls;
        u16 x = 0, y = 0;
        if (mode == 0x12 && (code == 1 || code == 2 || code == 4)) x = 640, y = 480;
        if (mode == 0x55 && code == 4) x = 1024, y = 768;
        // A width still at 0 means that the mode does not exist at this depth code.
        if (x == 0) return 0;
        std::memset(record, 0, ROM_MODE_INFO_BYTES);
        std::memcpy(record, &x, 2);
        std::memcpy(record + 2, &y, 2);
        // Leaves the depth code in the record, so that a test can recognise the description it
        // came from.
        record[31] = static_cast<u8>(code);
        return 1;
    }
    void SetUp() override {
        boot();
        rom_services.get_mode_list = fake_list;
        rom_services.get_mode_info = fake_info;
        bios_modes.clear();
        info_calls = 0;
        list_fails = false;
    }
};

TEST_F(InstalledModesTest, OneRecordPerModeAndDepth) {
    bios_modes = {0x12, 0x55};
    i16 count = -1;
    INSTALLED_MODE* list = shell_get_installed_modes(&count);
    ASSERT_NE(list, nullptr);
    // Mode 0x12 answers three depth codes and mode 0x55 one. The zero entries behind them are not
    // asked about, or there would be more than 12 calls.
    ASSERT_EQ(count, 4);
    EXPECT_EQ(info_calls, 12);  // codes 1 to 6 for each mode
    // Depth codes 1, 2 and 4 become 4, 8 and 16 bpp, and the 16 bpp records get format 565.
    // Records follow the BIOS list, and within a mode the order of the codes.
    struct Want {
        u16 x, y, bpp, format, mode;
    } want[] = {{640, 480, 4, 0, 0x12}, {640, 480, 8, 0, 0x12}, {640, 480, 16, 565, 0x12}, {1024, 768, 16, 565, 0x55}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list[i].xres, want[i].x) << i;
        EXPECT_EQ(list[i].yres, want[i].y) << i;
        EXPECT_EQ(list[i].bpp, want[i].bpp) << i;
        EXPECT_EQ(list[i].pixel_format, want[i].format) << i;
        EXPECT_EQ(list[i].bios_mode, want[i].mode) << i;
    }
    EXPECT_EQ(list[3].description[31], 4);  // the BIOS's own description is kept
    EXPECT_EQ(shell_installed_mode_count, 4);
    shell_free_installed_mode_list(list);
    // Freeing the list also clears the global count, so the two stay in step.
    EXPECT_EQ(shell_installed_mode_count, 0);
}

TEST_F(InstalledModesTest, EmptyOrFailingListGivesNull) {
    // Starts at -1 to show that the query writes the count even when it returns null.
    i16 count = -1;
    EXPECT_EQ(shell_get_installed_modes(&count), nullptr);  // empty list
    EXPECT_EQ(count, 0);
    bios_modes = {0x12};
    list_fails = true;
    EXPECT_EQ(shell_get_installed_modes(&count), nullptr);
    EXPECT_EQ(count, 0);
    // Neither an empty nor a failed list leads to a request for a mode's details.
    EXPECT_EQ(info_calls, 0);
}

TEST_F(InstalledModesTest, ModesWithoutAnyDepthGiveCountZero) {
    bios_modes = {0x6A};
    i16 count = -1;
    INSTALLED_MODE* list = shell_get_installed_modes(&count);
    // A list that names modes gives a pointer even if no depth is accepted. Callers have to go by
    // the count, and the list still has to be freed.
    EXPECT_NE(list, nullptr);
    EXPECT_EQ(count, 0);
    shell_free_installed_mode_list(list);
}

TEST_F(InstalledModesTest, SixtyFourModesAtMost) {
    // The list has no terminator: the query stops after 64 entries.
    bios_modes.assign(64, 0x12);
    i16 count = -1;
    INSTALLED_MODE* list = shell_get_installed_modes(&count);
    ASSERT_NE(list, nullptr);
    // The same mode 64 times gives 192 records: repeated entries are not merged. The last one, at
    // index 191, comes from depth code 4 and so has 16 bpp.
    EXPECT_EQ(count, 64 * 3);
    EXPECT_EQ(list[64 * 3 - 1].bpp, 16);
    shell_free_installed_mode_list(list);
}

// On adapters with the dual-CRTC block the BIOS is asked with the CRT on
// CRTC1, and the old routing is given back afterwards.
std::vector<i16> routing_writes;
// Stands for the adapter's current CRT routing, read and changed by the two fakes below.
// crt_at_query keeps the value it had when the BIOS was asked for its list.
i16 crt_now = 2;
i16 crt_at_query = -1;
void fake_read_routing(DUALCRTC_ROUTING* r) {
    *r = DUALCRTC_ROUTING{};
    r->crt = crt_now;
    r->tv = 2;
}
void fake_write_routing(DUALCRTC_ROUTING* r) {
    // A routing built from nothing instead of the one read would have tv at 0 and fail here.
    EXPECT_EQ(r->tv, 2);  // the rest of the routing is kept
    routing_writes.push_back(r->crt);
    crt_now = r->crt;
}
i16 routing_list(i16, u16, u8 list[ROM_MODE_LIST_BYTES]) {
    // Taken inside the query itself, since the routing before and after the call does not show
    // whether the change came in time.
    crt_at_query = crt_now;
    std::memset(list, 0, ROM_MODE_LIST_BYTES);
    list[0] = 0x12;
    return 1;
}

TEST_F(InstalledModesTest, CrtOnCrtc1ForTheQuery) {
    DUALCRTC_BLOCK block{};
    rom_services.get_mode_list = routing_list;
    shell_mode_routing = SHELL_MODE_ROUTING{fake_read_routing, fake_write_routing};
    struct Case {
        bool dual;
        i16 crt;
        std::vector<i16> writes;
        i16 at_query;
    } cases[] = {
        {true, 2, {1, 2}, 1},  // moved for the query, then back
        {true, 0, {1, 0}, 1},
        {true, 1, {}, 1},      // already there: no change
        {false, 2, {}, 2},     // no dual-CRTC block: the routing is not looked at
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.crt);
        // Only whether the pointer is null matters to the fakes' results. The last case sets it to
        // null, so no pointer to the local block is left behind.
        QRL_cfgptr->dualcrtc = k.dual ? &block : nullptr;
        crt_now = k.crt;
        routing_writes.clear();
        i16 count = 0;
        INSTALLED_MODE* list = shell_get_installed_modes(&count);
        EXPECT_NE(list, nullptr);
        // Mode 0x12 at its three depths, the same with and without a change of routing.
        EXPECT_EQ(count, 3);
        EXPECT_EQ(routing_writes, k.writes);
        EXPECT_EQ(crt_at_query, k.at_query);
        // The routing ends as it began in each case, including crt 0, which is given back as 0 and
        // not as a fixed default.
        EXPECT_EQ(crt_now, k.crt);
        shell_free_installed_mode_list(list);
    }
}

}  // namespace
