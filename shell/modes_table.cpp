// The mode table: 1470 display modes and the end row, with one CRTC timing
// row per specific-refresh mode.  Both are built at compile time from the
// lists below, so they are plain static data when the program starts.
//
// Layout of the table:
//   - first run: one group of 135 rows per pixel-format index 0..9, covering
//     resolution indices 0..17 and 22..45 in increasing slot; each group
//     carries one further 640x350 row between its 1280x600 and its 720x400
//     rows;
//   - second run: one group of 12 rows per pixel-format index 0..9 for the
//     TV resolutions 18..21;
//   - within a slot the BIOS row (if any) comes first, then the
//     specific-refresh rows in increasing refresh.
#include <array>

#include "shell/modes.h"

namespace {

struct Resolution {
    i16 x, y;
    u8 bios_mode;  // video BIOS mode of a BIOS resolution, 0 for none
};

// The 46 resolutions by index.
constexpr Resolution RES[TEST_NMODES] = {
    {320, 200, 0xE2},   {320, 240, 0xE3},   {400, 300, 0xE5},   {512, 384, 0xE4},
    {640, 400, 0xE1},   {640, 480, 0x12},   {800, 600, 0x6A},   {1024, 768, 0x55},
    {1152, 864, 0x82},  {1280, 1024, 0x83}, {1600, 1200, 0x84}, {1800, 1440, 0},
    {1920, 1200, 0},    {1792, 1344, 0},    {1856, 1392, 0},    {1920, 1080, 0},
    {1920, 1440, 0},    {2048, 1536, 0},    {704, 480, 0},      {720, 480, 0},
    {1280, 720, 0},     {1920, 1080, 0},    {640, 350, 0xE6},   {720, 480, 0xE7},
    {720, 576, 0xE9},   {848, 480, 0xE8},   {1024, 1536, 0},    {1024, 2304, 0},
    {1024, 3072, 0},    {1280, 2048, 0},    {1280, 3072, 0},    {1280, 4096, 0},
    {2048, 768, 0},     {2048, 2048, 0},    {2560, 1024, 0},    {3072, 768, 0},
    {3840, 1024, 0},    {4096, 768, 0},     {1400, 1050, 0x85}, {1280, 960, 0x86},
    {1152, 768, 0x87},  {1024, 480, 0x88},  {1280, 600, 0x89},  {720, 400, 0},
    {1280, 800, 0},     {1600, 1000, 0},
};

// Pixel-format index -> bits per pixel and variant.
constexpr i16 FMT_BPP[TEST_NBPP] = {4, 8, 15, 16, 24, 32, 16, 16, 32, 32};
constexpr i16 FMT_VARIANT[TEST_NBPP] = {0, 0, 0, 0, 0, 0, 88, 4444, 10, 11};

// Specific refresh rates of each resolution, increasing, 0-terminated.
constexpr int MAX_RATES = 13;
constexpr u8 RATES[TEST_NMODES][MAX_RATES] = {
    {70, 85, 200},                                          // 0  320x200
    {60, 75, 85},                                           // 1  320x240
    {60, 75, 180},                                          // 2  400x300
    {60, 70, 140},                                          // 3  512x384
    {70, 85},                                               // 4  640x400
    {60, 72, 75, 85, 90, 100, 120, 125, 130, 150, 160, 200},  // 5  640x480
    {56, 60, 70, 72, 75, 85, 90, 100, 120},                 // 6  800x600
    {43, 60, 70, 72, 75, 85, 100, 120},                     // 7  1024x768
    {60, 70, 75, 85, 100},                                  // 8  1152x864
    {47, 60, 66, 70, 72, 75, 76, 85, 90, 100},              // 9  1280x1024
    {48, 52, 60, 65, 70, 75, 80, 85},                       // 10 1600x1200
    {60, 70},                                               // 11 1800x1440
    {58, 59, 60, 75},                                       // 12 1920x1200
    {60, 75},                                               // 13 1792x1344
    {60, 75},                                               // 14 1856x1392
    {60, 74, 75},                                           // 15 1920x1080
    {60, 75},                                               // 16 1920x1440
    {60, 75},                                               // 17 2048x1536
    {29, 30, 60},                                           // 18 704x480 (TV)
    {29, 30, 60},                                           // 19 720x480 (TV)
    {30, 59, 60},                                           // 20 1280x720 (TV)
    {20, 29, 30},                                           // 21 1920x1080 (TV)
    {70, 85},                                               // 22 640x350
    {60},                                                   // 23 720x480
    {60},                                                   // 24 720x576
    {60},                                                   // 25 848x480
    {60},                                                   // 26 1024x1536
    {30},                                                   // 27 1024x2304
    {20},                                                   // 28 1024x3072
    {30},                                                   // 29 1280x2048
    {20},                                                   // 30 1280x3072
    {16},                                                   // 31 1280x4096
    {60},                                                   // 32 2048x768
    {26},                                                   // 33 2048x2048
    {60},                                                   // 34 2560x1024
    {60},                                                   // 35 3072x768
    {30},                                                   // 36 3840x1024
    {12},                                                   // 37 4096x768
    {60, 75},                                               // 38 1400x1050
    {60, 75, 85},                                           // 39 1280x960
    {60},                                                   // 40 1152x768
    {60},                                                   // 41 1024x480
    {60},                                                   // 42 1280x600
    {70, 85},                                               // 43 720x400
    {60, 75},                                               // 44 1280x800
    {60, 75},                                               // 45 1600x1000
};

// The further 640x350 row of each first-run group.
constexpr int LATE_RES = 22;
constexpr int LATE_RATE = 100;
constexpr int LATE_AFTER_RES = 42;  // placed after the 1280x600 rows

// Resolutions of the first run in table order, and of the second run.
constexpr std::array<int, 42> FIRST_RUN = [] {
    std::array<int, 42> r{};
    int n = 0;
    for (int i = 0; i <= 17; ++i) r[n++] = i;
    for (int i = 22; i <= 45; ++i) r[n++] = i;
    return r;
}();
constexpr int TV_FIRST = 18, TV_LAST = 21;

// Timings the adapter's own diagnostic mode set uses for these modes; the
// table takes them unchanged.
struct KnownTiming {
    int res, rate;
    CRTC_TIMING t;
};
constexpr KnownTiming KNOWN[] = {
    {4, 70, {0xE1, 128, 0, 111, 79, 85, 0x0B, 435, 399, 409, 0x82, 2740, {}}},
    {0, 70, {0xE2, 128, 1, 54, 39, 42, 0x05, 435, 399, 408, 0x82, 1350, {}}},
    {1, 60, {0xE3, 128, 1, 55, 39, 42, 0x06, 524, 479, 494, 0x82, 1420, {}}},
    {3, 70, {0xE4, 128, 0, 83, 63, 66, 0x0A, 448, 383, 412, 0x82, 2116, {}}},
    {2, 75, {0xE5, 128, 1, 95, 49, 73, 0x0A, 640, 599, 608, 0x83, 3700, {}}},
    {5, 60, {0x12, 128, 0, 99, 79, 82, 0x8C, 524, 479, 490, 0x82, 2518, {}}},
    {6, 60, {0x6A, 128, 0, 131, 99, 104, 0x10, 627, 599, 600, 0x04, 3991, {}}},
    {7, 60, {0x55, 128, 0, 167, 127, 133, 0x08, 799, 767, 768, 0x04, 6500, {}}},
    {9, 60, {0x83, 128, 0, 214, 159, 169, 0x0E, 1066, 1023, 1024, 0x05, 11000, {}}},
    {10, 60, {0x84, 128, 0, 255, 199, 203, 0x94, 1269, 1199, 1209, 0x88, 15600, {}}},
};

constexpr int rate_count(int res) {
    int n = 0;
    while (n < MAX_RATES && RATES[res][n] != 0) ++n;
    return n;
}

// A timing for xres x yres at rate Hz.  Values are stored minus one; the
// horizontal values keep their low 8 bits in their own bytes and the higher
// bits in the high byte of the vertical sync width word (bits 0-3 total,
// 4-5 display end, 6-7 sync start).  Resolutions below 320 lines are double
// scanned (kind 1); TV modes at 30 Hz and less and 1024x768 at 43 Hz are
// interlaced (kind 2).
constexpr CRTC_TIMING make_timing(int res, int rate) {
    for (const KnownTiming& k : KNOWN)
        if (k.res == res && k.rate == rate) return k.t;
    const Resolution& r = RES[res];
    CRTC_TIMING t{};
    t.bios_mode = r.bios_mode ? r.bios_mode : MODE_BIOS_TIMING;
    t.flags = 128;
    bool tv = res >= TV_FIRST && res <= TV_LAST;
    t.kind = r.y < 320 ? 1 : ((tv && rate <= 30) || (res == 7 && rate == 43)) ? 2 : 0;
    int lines = t.kind == 1 ? r.y * 2 : r.y;
    int hd = r.x / 8;
    int ht = hd + (hd / 4 > 8 ? hd / 4 : 8);
    ht += ht & 1;
    int hss = hd + (hd / 32 > 1 ? hd / 32 : 1);
    int hsw = hd / 10 > 2 ? (hd / 10 < 31 ? hd / 10 : 31) : 2;
    int vt = lines + (lines / 25 > 10 ? lines / 25 : 10);
    int vss = lines + 1 + (lines / 100 > 1 ? lines / 100 : 1);
    bool negative = r.y <= 480;
    int ext = (((ht - 1) >> 8) & 0x0F) | ((((hd - 1) >> 8) & 3) << 4) | ((((hss - 1) >> 8) & 3) << 6);
    t.h_total = static_cast<u8>(ht - 1);
    t.h_disp = static_cast<u8>(hd - 1);
    t.h_sync_strt = static_cast<u8>(hss - 1);
    t.h_sync_wid = static_cast<u8>(hsw | (negative ? 0x80 : 0));
    t.v_total = static_cast<u16>(vt - 1);
    t.v_disp = static_cast<u16>(lines - 1);
    t.v_sync_strt = static_cast<u16>(vss - 1);
    t.v_sync_wid = static_cast<u16>(3 | (negative ? 0x80 : 0) | ext << 8);
    long long clock = (static_cast<long long>(rate) * ht * 8 * vt + 5000) / 10000;
    t.pixel_clock = static_cast<u16>(clock);
    return t;
}

// Every (resolution, rate) pair that has a timing row, in table order.
struct TimingKey {
    int res, rate;
};
constexpr int count_timings() {
    int n = 1;  // the late 640x350 row
    for (int res = 0; res < TEST_NMODES; ++res) n += rate_count(res);
    return n;
}
constexpr int TIMING_ROWS = count_timings();

constexpr std::array<TimingKey, TIMING_ROWS> TIMING_KEYS = [] {
    std::array<TimingKey, TIMING_ROWS> keys{};
    int n = 0;
    for (int res : FIRST_RUN) {
        for (int i = 0; i < rate_count(res); ++i) keys[n++] = {res, RATES[res][i]};
        if (res == LATE_AFTER_RES) keys[n++] = {LATE_RES, LATE_RATE};
    }
    for (int res = TV_FIRST; res <= TV_LAST; ++res)
        for (int i = 0; i < rate_count(res); ++i) keys[n++] = {res, RATES[res][i]};
    return keys;
}();

constexpr int timing_index(int res, int rate) {
    for (int i = 0; i < TIMING_ROWS; ++i)
        if (TIMING_KEYS[i].res == res && TIMING_KEYS[i].rate == rate) return i;
    return -1;
}

struct TimingStore {
    CRTC_TIMING rows[TIMING_ROWS];
};
constexpr TimingStore build_timings() {
    TimingStore s{};
    for (int i = 0; i < TIMING_ROWS; ++i) s.rows[i] = make_timing(TIMING_KEYS[i].res, TIMING_KEYS[i].rate);
    return s;
}

// The timing rows (written by nobody; not const because the mode set takes
// them through non-const pointers).
constinit TimingStore timing_store = build_timings();

struct ModeStore {
    MODE_ENTRY rows[MODE_TABLE_ROWS + 1];
};

constexpr MODE_ENTRY bios_row(int res, int fmt) {
    const Resolution& r = RES[res];
    return MODE_ENTRY{res * TEST_NBPP + fmt, r.x, r.y, FMT_BPP[fmt], FMT_VARIANT[fmt], 0,
                      r.bios_mode, nullptr, 0, 0, 0};
}
constexpr MODE_ENTRY refresh_row(int res, int fmt, int rate) {
    const Resolution& r = RES[res];
    return MODE_ENTRY{rate * 1000 + res * TEST_NBPP + fmt,
                      r.x,
                      r.y,
                      FMT_BPP[fmt],
                      FMT_VARIANT[fmt],
                      static_cast<i16>(rate),
                      MODE_BIOS_TIMING,
                      &timing_store.rows[timing_index(res, rate)],
                      0,
                      0,
                      0};
}

constexpr ModeStore build_modes() {
    ModeStore s{};
    int n = 0;
    for (int fmt = 0; fmt < TEST_NBPP; ++fmt) {
        for (int res : FIRST_RUN) {
            if (RES[res].bios_mode) s.rows[n++] = bios_row(res, fmt);
            for (int i = 0; i < rate_count(res); ++i) s.rows[n++] = refresh_row(res, fmt, RATES[res][i]);
            if (res == LATE_AFTER_RES) s.rows[n++] = refresh_row(LATE_RES, fmt, LATE_RATE);
        }
    }
    for (int fmt = 0; fmt < TEST_NBPP; ++fmt)
        for (int res = TV_FIRST; res <= TV_LAST; ++res)
            for (int i = 0; i < rate_count(res); ++i) s.rows[n++] = refresh_row(res, fmt, RATES[res][i]);
    // n is MODE_TABLE_ROWS here (checked below); the end row follows.
    s.rows[n] = MODE_ENTRY{MODE_KEY_END, 0, 0, 0, 0, 0, 0, nullptr, 0, 0, 0};
    return s;
}

constexpr int count_rows() {
    int n = 0;
    for (int fmt = 0; fmt < TEST_NBPP; ++fmt) {
        for (int res : FIRST_RUN) n += (RES[res].bios_mode ? 1 : 0) + rate_count(res);
        n += 1;
        for (int res = TV_FIRST; res <= TV_LAST; ++res) n += rate_count(res);
    }
    return n;
}
static_assert(count_rows() == MODE_TABLE_ROWS, "the mode table holds 1470 rows");

// The rows, constant-initialised: the table is ready before any code runs.
constinit ModeStore mode_store = build_modes();

}  // namespace

MODE_ENTRY (&mode_table)[MODE_TABLE_ROWS + 1] = mode_store.rows;

void modes_table_reset_state() {
    timing_store = build_timings();
    mode_store = build_modes();
}
