// The memory-test pattern classes: region set-up, the counting, random and
// pattern fills with their checks, and the inversion of a region.
#include "quibran/memtutil.h"

#include "primlib/engine2d/engine2d.h"
#include "platform/platform.h"
#include "qrl/debug.h"

namespace MEMTEST {

namespace {
constexpr const char* FILE_NAME = "memtutil";
constexpr u32 RANDOM_MULTIPLIER = 0xF3F77D13u;

u32 next_random(u32& state) {
    state *= RANDOM_MULTIPLIER;
    state ^= state >> 24;
    return state;
}
u32 expected(u32 value, u8 complement) { return complement ? ~value : value; }
}  // namespace

// The root's pattern slots have no pattern of their own.
void CMemTestBase::fill() { QRL_assert_failed("0", FILE_NAME, 46); }
u32 CMemTestBase::check() { QRL_assert_failed("0", FILE_NAME, 52); }
u32 CMemTestBase::check(u8) { QRL_assert_failed("0", FILE_NAME, 60); }

void CMemTestBase::set_region(u32 start_address_value, u32 width_value, u32 lines_value, u32 channel_pitch_value,
                              u8 flag) {
    QRL_assert(0 == (start_address_value % 4), "0==(start_address_value%4)", FILE_NAME, 79);
    QRL_assert(0 == (width_value % 4), "0==(width_value%4)", FILE_NAME, 80);
    QRL_assert(0 == (channel_pitch_value % 4), "0==(channel_pitch_value%4)", FILE_NAME, 81);
    QRL_assert(mem_aperture_ptr != 0, "mem_aperture_ptr != NULL", FILE_NAME, 84);
    start_address = start_address_value;
    width = width_value;
    lines = lines_value;
    channel_pitch = channel_pitch_value;
    complement = flag;
    last_address = start_address + width + (lines - 1) * channel_pitch;
    start_ptr = (mem_aperture_ptr + start_address) & ~3u;
    end_ptr = (mem_aperture_ptr + last_address) & ~3u;
}

u32 CMemTestBase::read(u32 linear) { return *plat_lin_as<volatile u32>(linear); }
void CMemTestBase::write(u32 linear, u32 value) { *plat_lin_as<volatile u32>(linear) = value; }

u32 CMemTest::check(u8 flag) {
    complement = flag;
    return check();
}

void CMemTest::invert() {
    walk([](u32 p) { write(p, ~read(p)); });
}

void CMemTest::invert(u8 flag) {
    complement = flag;
    invert();
}

void CIncrementingMemTest::fill() {
    u32 counter = 0;
    walk([&](u32 p) { write(p, counter++); });
}

u32 CIncrementingMemTest::check() {
    u32 counter = 0, differ = 0;
    walk([&](u32 p) { differ += read(p) != expected(counter++, complement); });
    return differ;
}

void CRandomMemTest::fill() {
    saved_state = state;
    walk([&](u32 p) { write(p, next_random(state)); });
}

// The region against the sequence that starts from from_state.
u32 CRandomMemTest::count_against(u32 from_state) const {
    u32 s = from_state, differ = 0;
    walk([&](u32 p) { differ += read(p) != expected(next_random(s), complement); });
    return differ;
}

u32 CRandomMemTest::check() { return count_against(saved_state); }

void CCRCPatternMemTest::set_patterns(const u32 (*CRC_pattern_in)[4], u32 n_crc_patterns_in) {
    QRL_assert(CRC_pattern_in != nullptr, "CRC_pattern_in", FILE_NAME, 309);
    QRL_assert(n_crc_patterns_in != 0, "n_crc_patterns_in", FILE_NAME, 310);
    CRC_pattern = CRC_pattern_in;
    n_crc_patterns = n_crc_patterns_in;
}

// Segment i (counted in bytes from start_address) repeats pattern i modulo
// the pattern count; dword k of a segment is the pattern's dword k mod 4.
void CCRCPatternMemTest::fill() {
    QRL_assert(n_crc_patterns != 0, "n_crc_patterns", FILE_NAME, 322);
    QRL_assert(segment_size != 0 && ((last_address - start_address) % segment_size) == 0,
               "((last_address - start_address) % segment_size) == 0", FILE_NAME, 324);
    walk([&](u32 p) {
        const u32 offset = p - start_ptr;
        const u32 segment = offset / segment_size;
        const u32 dword = (offset % segment_size) / 4;
        write(p, CRC_pattern[segment % n_crc_patterns][dword % 4]);
    });
}

// The patterns are on screen: their check is the CRC of the displayed picture.
u32 CCRCPatternMemTest::check() { return QRL_getcrc(nullptr); }

CIncrementingMemTest& incrementing_mem_test() {
    static CIncrementingMemTest t;
    return t;
}
CRandomMemTest& random_mem_test() {
    static CRandomMemTest t;
    return t;
}
CCRCPatternMemTest& crc_pattern_mem_test() {
    static CCRCPatternMemTest t;
    return t;
}

}  // namespace MEMTEST

void memtutil_reset_state() {
    MEMTEST::incrementing_mem_test() = MEMTEST::CIncrementingMemTest{};
    MEMTEST::random_mem_test() = MEMTEST::CRandomMemTest{};
    MEMTEST::crc_pattern_mem_test() = MEMTEST::CCRCPatternMemTest{};
}
