// The silicon tuner: the input goes up to a first IF of 1090 MHz and down
// again to the television IF.  Its registers are bytes 0 to 19 at 0xC0,
// written and read with the tuner's register routines.
#include "videoin/silicon_tuner.h"

#include <cmath>
#include <cstdlib>

#include "qrl/fifo.h"
#include "videoin/tuner.h"
#include "inc/zel_product.h"

// Turns a television frequency into register values for a tuner with two oscillators and writes
// them over I2C. silicon_tuner_tune runs the steps in a fixed order: the IF of the class, up to
// three attempts at the dividers, the band, the registers and last the IF PLL. The steps hand
// their results on through this one object, so the programming needs the divider and band fields
// filled first, and two tunings must not overlap.
SiliconTunerState silicon_tuner_state = {};

namespace {
SiliconTunerState& st() { return silicon_tuner_state; }

constexpr double REFERENCE_MHZ = 5.25;
constexpr double FIRST_IF_MHZ = 1090.0;
// One step of the fraction is 5.25 MHz / 3780, about 1.4 kHz; f stays below 3780 and so fits 12
// bits.
constexpr double FRACTION_STEPS = 3780.0;
constexpr int ATTEMPTS = 3;
// A mixing product this close to the IF, in MHz, rejects the dividers.
constexpr int SPUR_DISTANCE = 3;

// Registers.
constexpr u8 R_DIVIDER1 = 0, R_BAND = 1, R_MODE = 2, R_DIVIDER2 = 5, R_RANGE = 7, R_FRACTION_LOW = 11,
             R_FRACTION_HIGH = 12, R_STATUS = 14, R_ID = 17;
constexpr u8 MODE_SET_UP = 0xFF, MODE_RANGE = 0x4E, MODE_PROGRAM = 0x86, MODE_RUN = 0x20;
constexpr u8 RANGE_SEARCH = 0x88, RANGE_SET = 0x08;
constexpr u8 RANGE_FOUND_BIT = 0x01, LOCKED_BITS = 0x07;
constexpr u8 FRACTION_ON = 0x80;

struct RegValue {
    u8 reg, value;
};
// The fixed set-up before the range search.
constexpr RegValue SET_UP[] = {{R_MODE, MODE_SET_UP}, {3, 0x0F}, {4, 0x1F}, {6, 0xE4}, {R_RANGE, 0x8F},
                               {8, 0xC3},             {R_MODE, MODE_RANGE}, {10, 0xEC}, {13, 0x32}};
constexpr u8 RANGE_FIRST = 7, RANGE_LAST = 4, RANGE_RETRY_LAST = 5, RANGE_FALLBACK = 5;
constexpr int LOCK_POLLS = 4, LOCK_POLL_TICKS = 2;

// The band by frequency: the first whose limit lies above it.
struct BandLimit {
    float below;
    u8 band;
};
constexpr BandLimit BANDS[] = {{350, 4}, {500, 3}, {700, 2}, {800, 1}};
constexpr u8 TOP_BAND = 0;

void write(u8 reg, u8 value) { tuner_i2c_write_reg(SILICON_TUNER_I2C, reg, value); }
u8 read(u8 reg) {
    // Starting from 0 makes a read that delivers nothing count as range not found and not locked.
    u8 v = 0;
    tuner_i2c_read_reg(SILICON_TUNER_I2C, reg, &v);
    return v;
}

// The first v from `first` down to `last` whose probe reports the range.
bool search_range(u8 first, u8 last, u8* found) {
    // v is unsigned, so last must be at least 1 or the loop would not end. On failure *found keeps
    // the caller's value.
    for (u8 v = first; v >= last; --v) {
        write(R_RANGE, static_cast<u8>(RANGE_SEARCH | v));
        QRL_wait_ticks(1);
        if (read(R_STATUS) & RANGE_FOUND_BIT) {
            *found = v;
            return true;
        }
    }
    return false;
}

u8 oscillator_range() {
    // Tries 7, 6, 5, 4, then 7, 6, 5 once more; if both passes fail, the preset 5 stands.
    u8 v = RANGE_FALLBACK;
    if (!search_range(RANGE_FIRST, RANGE_LAST, &v)) search_range(RANGE_FIRST, RANGE_RETRY_LAST, &v);
    return v;
}

// Waits at most 1 + 4 * 2 = 9 ticks. A missing lock is not reported, and programming goes on to
// the run mode either way.
void wait_lock() {
    QRL_wait_ticks(1);
    for (int i = 0; i < LOCK_POLLS; ++i) {
        QRL_wait_ticks(LOCK_POLL_TICKS);
        if (silicon_tuner_locked()) return;
    }
}
}  // namespace

int silicon_tuner_tune(u8 tuner_class, float mhz) {
    st().mhz = mhz;
    st().if_mhz = tuner_class_if(tuner_class);
    // A class without IF leaves here before any register is written, though mhz and if_mhz are
    // already stored.
    if (st().if_mhz == 0.0f) return 1;
    for (st().attempt = 1; st().attempt <= ATTEMPTS; ++st().attempt)
        if (silicon_tuner_divider_step()) break;
    silicon_tuner_band(mhz);
    silicon_tuner_program();
    if_pll_configure(st().if_mhz);
    return 0;
}

int silicon_tuner_divider_step() {
    SiliconTunerState& s = st();
    // Only attempt 1 derives the first divider from the frequency; later attempts use the one
    // raised by the previous rejection.
    if (s.attempt == 1) {
        const u32 n1 = static_cast<u32>((s.mhz + FIRST_IF_MHZ) / REFERENCE_MHZ);
        s.a1 = static_cast<u16>(n1 / 8);
        s.b1 = static_cast<u16>(n1 % 8);
    }
    s.lo1 = static_cast<float>((8 * s.a1 + s.b1) * REFERENCE_MHZ);
    // LO2 takes up what rounding LO1 down to a whole 5.25 MHz step left over, so LO1 - LO2 - mhz
    // still gives the IF.
    const float lo2 = static_cast<float>(static_cast<double>(s.lo1) - s.mhz - s.if_mhz);
    const double steps = lo2 / REFERENCE_MHZ;
    const u32 n2 = static_cast<u32>(steps);
    s.a2 = static_cast<u16>(n2 / 8);
    s.b2 = static_cast<u16>(n2 % 8);
    s.f = static_cast<u16>((steps - n2) * FRACTION_STEPS);
    // Recomputed from the truncated dividers, so the products are judged on the frequency really
    // set.
    s.lo2 = static_cast<float>((8 * s.a2 + s.b2 + s.f / FRACTION_STEPS) * REFERENCE_MHZ);
    s.p1 = static_cast<float>(std::abs(std::trunc(2.0 * s.lo1 - 3.0 * s.lo2)));
    s.p2 = static_cast<float>(std::abs(std::trunc(4.0 * s.lo1 - 5.0 * s.lo2)));
    // For 498 MHz and IF 45.75, LO1 is 1585.5 and LO2 1041.75; p1 is 45, too close, so the
    // dividers are rejected. A distance of exactly 3 passes.
    if (std::abs(std::trunc(s.p1 - s.if_mhz)) >= SPUR_DISTANCE && std::abs(std::trunc(s.p2 - s.if_mhz)) >= SPUR_DISTANCE)
        return 1;
    // One more step raises both oscillators by 5.25 MHz, which shifts both products by about as
    // much: p1 becomes 40 in the example above. b1 must stay within 0 to 7, hence the carry into
    // a1.
    if (++s.b1 == 8) {
        s.b1 = 0;
        ++s.a1;
    }
    return 0;
}

void silicon_tuner_band(float mhz) {
    st().band = TOP_BAND;
    // The limits must ascend, as the first match wins. They are exclusive: 350 MHz gets band 3,
    // and 800 or more keeps the top band.
    for (const BandLimit& b : BANDS) {
        if (mhz < b.below) {
            st().band = b.band;
            return;
        }
    }
}

void silicon_tuner_program() {
    const SiliconTunerState& s = st();
    // The order matters: the mode register is written twice, and its second value must be in place
    // before the range search.
    for (const RegValue& r : SET_UP) write(r.reg, r.value);
    const u8 range = oscillator_range();
    // a1 and a2 are stored less one, so both must be at least 1, and a2 at most 32 to fit five
    // bits. With a2 = 24 and b2 = 7 the second divider byte is 0xF7; f = 1620 (0x654) splits into
    // 0x54 and 0x86.
    const RegValue program[] = {
        {R_DIVIDER1, static_cast<u8>(s.a1 - 1)},
        {R_BAND, static_cast<u8>(s.b1 | s.band << 4)},
        {R_MODE, MODE_PROGRAM},
        {R_DIVIDER2, static_cast<u8>(s.b2 << 5 | (s.a2 - 1))},
        {6, 0xF4},
        {R_RANGE, static_cast<u8>(range | RANGE_SET)},
        {R_FRACTION_LOW, static_cast<u8>(s.f)},
        {R_FRACTION_HIGH, static_cast<u8>((s.f >> 8 & 0x0F) | FRACTION_ON)},
    };
    for (const RegValue& r : program) write(r.reg, r.value);
    wait_lock();
    write(R_MODE, MODE_RUN);
}

// All three low status bits must be set; a partial lock counts as none.
int silicon_tuner_locked() { return (read(R_STATUS) & LOCKED_BITS) == LOCKED_BITS ? 1 : 0; }

int silicon_tuner_identify() {
    // Compares registers 17, 18 and 19 and stops at the first mismatch.
    for (u8 i = 0; i < 3; ++i)
        if (read(static_cast<u8>(R_ID + i)) != zel_product::SILICON_TUNER_ID[i]) return 0;
    return 1;
}

// Clears the remembered values only; the tuner's registers keep theirs.
void silicon_tuner_reset_state() { silicon_tuner_state = {}; }
