// The first-generation decoder's tables through the simulated chip: the
// thirty per-standard registers with their owned bits and second effects,
// the comb filter for every standard and mode, the video PLL for both
// crystals, and the assertions on a standard or mode out of range.
#include <array>
#include <vector>

#include "tests/assertion_ending.h"
#include "tests/videoin/k1_fixture.h"
#include "videoin/k1_standards.h"

namespace {
using namespace qrl_k1;
// Full 32-bit mask: it marks a register whose writer owns every bit, such as 0x140, and it is also
// the all-ones background in the first test.
constexpr u32 ALL = 0xFFFFFFFF;
// Mask of bits hi down to lo, both included, for 0 <= lo <= hi <= 31. bits(25, 16) is 0x03FFFFFF &
// ~0xFFFF = 0x03FF0000. hi == 31 takes its own branch because shifting a 32-bit value by 32 is
// undefined.
constexpr u32 bits(int hi, int lo) { return (hi == 31 ? ALL : (1u << (hi + 1)) - 1) & ~((1u << lo) - 1); }

// The per-standard registers in their order, with the bits each writer owns.
struct Owned {
    // index is the VIP address divided by 4, the same numbering as DeviceWrite::index and the
    // chip's regs array. Bits outside owned must survive the write.
    u32 index, owned;
};
// The row order is the expected write order, not ascending index, and a row's position is also its
// position in StandardValues::value. Moving a row means moving that column for every standard, and
// the 0x186 check relies on 0x170 and 0x171 standing at positions 23 and 24.
constexpr Owned ROWS[30] = {
    {0x142, bits(13, 0)}, {0x143, bits(7, 0)}, {0x140, ALL}, {0x141, bits(7, 0)},
    {0x145, bits(10, 0)}, {0x146, bits(9, 0) | bits(25, 16)}, {0x14A, bits(9, 0) | bits(25, 16)},
    {0x160, ALL}, {0x161, bits(2, 0)}, {0x162, bits(7, 0)}, {0x163, bits(8, 0) | bits(24, 16)},
    {0x164, bits(19, 0)}, {0x165, bits(9, 0) | bits(25, 16)}, {0x16F, bits(9, 0) | bits(25, 16)},
    {0x120, bits(10, 0)}, {0x121, bits(19, 0)}, {0x122, bits(7, 0)}, {0x123, bits(15, 0)},
    {0x125, bits(10, 0) | bits(26, 16)}, {0x150, bits(10, 0) | bits(26, 16)}, {0x151, bits(9, 0) | bits(25, 16)},
    {0x152, bits(8, 0)}, {0x154, bits(9, 0)}, {0x170, bits(10, 0) | bits(26, 16)},
    {0x171, bits(9, 0) | bits(25, 16)}, {0x172, bits(10, 0) | bits(26, 16)}, {0x173, bits(9, 0) | bits(25, 16)},
    {0x130, bits(11, 0)}, {0x131, bits(10, 0) | bits(15, 12)}, {0x132, bits(15, 0)},
};

// Each standard's values of the thirty registers, in the order above.
struct StandardValues {
    // Passed straight to k1_program_standard, which accepts 0 to 8.
    u8 standard;
    // Each value must lie inside the owned mask of its row, because the test ORs it in unmasked. A
    // stray bit would be expected in the register even though the writer does not own it.
    std::array<u32, 30> value;
};
// clang-format off
const StandardValues STANDARDS[] = {
    {0, {0x3FF0, 0x6A, 0xFF3D2B39, 0xD5, 0x406, 0x021C00B3, 0x00210206, 0x21400000, 0x5, 0x0,
         0x00A60076, 0x2C0CD, 0x00A60076, 0x000E0207, 0x38E, 0x40000, 0x82, 0x6422, 0x01B700A0, 0x001702AA,
         0x000A0206, 0x105, 0x217, 0x0363006B, 0x02040025, 0x03660064, 0x0024000B, 0xF31, 0xF372, 0xFF3B}},
    {1, {0xA6, 0x62, 0xFF3D2B39, 0xD5, 0x406, 0x021C00B3, 0x00210206, 0x21400000, 0x5, 0x0,
         0x009A006D, 0x2C0CD, 0x009A006D, 0x000E0207, 0x38E, 0x40000, 0x75, 0x6422, 0x01B700A0, 0x001702AA,
         0x000A0206, 0x105, 0x217, 0x0363006B, 0x02040025, 0x03660064, 0x0024000B, 0xF31, 0xF372, 0xFF3B}},
    {2, {0x3FF0, 0x6A, 0xFF3D2B39, 0xD5, 0x4FC, 0x021B00B3, 0x00210203, 0x21400000, 0x5, 0x0,
         0x00A60076, 0x2C0CD, 0x00A60076, 0x000E0207, 0x46F, 0x40000, 0x75, 0x6422, 0x022800C7, 0x001C0353,
         0x000A0206, 0x105, 0x217, 0x042A007E, 0x02040025, 0x03660064, 0x0024000B, 0xF46, 0xF453, 0xFF52}},
    {3, {0x3FF0, 0x6A, 0xFF3D2B39, 0xD5, 0x406, 0x021B00B3, 0x00210206, 0x21400000, 0x5, 0x0,
         0x00A60076, 0x28C91, 0x00A60076, 0x000E0207, 0x38D, 0x40000, 0x75, 0x6422, 0x01B700A0, 0x001702AA,
         0x000A0206, 0x105, 0x217, 0x03630067, 0x02040025, 0x03660064, 0x002D000B, 0xF31, 0xF371, 0xFF3B}},
    {4, {0x3FF0, 0x6A, 0xFF3D2B39, 0xD5, 0x59C, 0x01C20096, 0x002C0263, 0x21400000, 0x5, 0x0,
         0x00A60076, 0x28C91, 0x00A60076, 0x000E0269, 0x46F, 0x40000, 0x75, 0x6422, 0x022800C7, 0x001C0353,
         0x002A026B, 0x137, 0x27B, 0x0439009A, 0x0269002E, 0x041F0084, 0x002D0008, 0xF46, 0xF453, 0xFF52}},
    {5, {0x9A, 0x6A, 0xFF3D2E39, 0xC6, 0x488, 0x01C20096, 0x002C0263, 0x21400000, 0x5, 0x0,
         0x00A50075, 0x2909C, 0x00A50075, 0x00120269, 0x395, 0x40000, 0x75, 0x6422, 0x01BB00A0, 0x001702B0,
         0x002A026B, 0x137, 0x27B, 0x0366007D, 0x0269002E, 0x041F0084, 0x002D0008, 0xF46, 0xF379, 0xFF3B}},
    {6, {0x9A, 0x6A, 0xFF3D2E39, 0xC6, 0x59C, 0x01C20096, 0x002C0263, 0x21400000, 0x5, 0x0,
         0x00A50075, 0x2909C, 0x00A50075, 0x00120269, 0x46F, 0x40000, 0x75, 0x6422, 0x022800C7, 0x001C0353,
         0x002A026B, 0x137, 0x27B, 0x0439009A, 0x0269002E, 0x041F0084, 0x002D0008, 0xF46, 0xF453, 0xFF52}},
    {7, {0x9A, 0x6A, 0xFF3D2E39, 0xC6, 0x59C, 0x021B00B3, 0x00210206, 0x21400000, 0x5, 0x0,
         0x00A50075, 0x2909C, 0x00A50075, 0x000E0207, 0x467, 0x40000, 0x75, 0x6422, 0x022400C7, 0x001C034D,
         0x000A0206, 0x105, 0x217, 0x03630084, 0x02040025, 0x03660064, 0x0024000B, 0xF31, 0xF44B, 0xFF3C}},
    {8, {0x9A, 0x6A, 0xFF3D2E39, 0xC6, 0x57A, 0x01C20096, 0x002C0263, 0x653E7A28, 0x5, 0x0,
         0x01FF01FF, 0x36066, 0x01FF01FF, 0x00120269, 0x46F, 0x40000, 0x75, 0x6422, 0x022800C7, 0x001C0353,
         0x002A026B, 0x137, 0x27B, 0x04390095, 0x0269002E, 0x041F0084, 0x002D0008, 0xF46, 0xF453, 0xFF68}},
};

// The comb filter's four registers (0x110-0x113) by standard and mode.
struct CombValues {
    u8 standard;
    // Indexed by mode, then by register offset from 0x110. There are no owned masks here, as all
    // 32 bits are compared.
    u32 mode[7][4];
};
// Standards 4, 5 and 6 have modes whose other three registers are all zero, but 0x112 still
// differs: it is 0xFFFFFFFF in modes 2 to 4 of standards 4 and 5, while standard 6 has 0 in modes
// 1 to 3 and 0xFFFFFFFF in mode 4. These words are compared exactly, so the rows cannot be merged.
const CombValues COMB[] = {
        {0, {{0x09438090, 0x00000050, 0x16161010, 0x0718038A}, {0x084D0000, 0x00000012, 0xFFFFFFFF, 0x0718038A},
             {0x284D0000, 0x00000003, 0xFFFFFFFF, 0x0718038A}, {0x09450000, 0x00000050, 0xFFFFFFFF, 0x0718038A},
             {0x0D450000, 0x00000043, 0xFFFFFFFF, 0x0718038A}, {0x48540000, 0x00000081, 0xFFFFFFFF, 0x00000000},
             {0x28540000, 0x00000003, 0xFFFFFFFF, 0x0000038A}}},
        {1, {{0x09438090, 0x00000050, 0x16161010, 0x0718038A}, {0x084D0000, 0x00000012, 0xFFFFFFFF, 0x0718038A},
             {0x284D0000, 0x00000003, 0xFFFFFFFF, 0x0718038A}, {0x09450000, 0x00000050, 0xFFFFFFFF, 0x0718038A},
             {0x0D450000, 0x00000043, 0xFFFFFFFF, 0x0718038A}, {0x48540000, 0x00000081, 0xFFFFFFFF, 0x00000000},
             {0x28540000, 0x00000003, 0xFFFFFFFF, 0x0000038A}}},
        {2, {{0x09438090, 0x00000010, 0x06080102, 0x08C90462}, {0x084D0000, 0x00000012, 0xFFFFFFFF, 0x08C90462},
             {0x284D0000, 0x00000003, 0xFFFFFFFF, 0x08C90462}, {0x09450000, 0x00000050, 0xFFFFFFFF, 0x08C90462},
             {0x0D450000, 0x00000043, 0xFFFFFFFF, 0x08C90462}, {0x48540000, 0x00000081, 0xFFFFFFFF, 0x00000000},
             {0x28540000, 0x00000003, 0xFFFFFFFF, 0x08C90462}}},
        {3, {{0x42910000, 0x000000B1, 0xFFFFFFFF, 0x00000389}, {0x42910000, 0x000000B1, 0xFFFFFFFF, 0x00000389},
             {0x42910000, 0x000000B1, 0xFFFFFFFF, 0x00000389}, {0x42910000, 0x000000B1, 0xFFFFFFFF, 0x00000389},
             {0x42950000, 0x000000B1, 0xFFFFFFFF, 0x00000389}, {0x42950000, 0x000000A1, 0xFFFFFFFF, 0x00000389},
             {0x42950000, 0x000000A1, 0xFFFFFFFF, 0x00000389}}},
        {4, {{0x09438090, 0x00000010, 0x16161010, 0x08DA046B}, {0x42910000, 0x000000B1, 0xFFFFFFFF, 0x0000046C},
             {0x00000000, 0x00000000, 0xFFFFFFFF, 0x00000000}, {0x00000000, 0x00000000, 0xFFFFFFFF, 0x00000000},
             {0x00000000, 0x00000000, 0xFFFFFFFF, 0x00000000}, {0x42950000, 0x000000A1, 0xFFFFFFFF, 0x0000046C},
             {0x42950000, 0x000000A1, 0xFFFFFFFF, 0x0000046C}}},
        {5, {{0x09438090, 0x00000010, 0x16161010, 0x07260391}, {0x42910000, 0x000000B1, 0xFFFFFFFF, 0x00000394},
             {0x00000000, 0x00000000, 0xFFFFFFFF, 0x00000000}, {0x00000000, 0x00000000, 0xFFFFFFFF, 0x00000000},
             {0x00000000, 0x00000000, 0xFFFFFFFF, 0x00000000}, {0x42950000, 0x000000A1, 0xFFFFFFFF, 0x00000394},
             {0x42950000, 0x000000A1, 0xFFFFFFFF, 0x00000394}}},
        {6, {{0x09438090, 0x00000010, 0x06080102, 0x08DA046B}, {0x42910000, 0x000000B1, 0x00000000, 0x0000046C},
             {0x00000000, 0x00000000, 0x00000000, 0x00000000}, {0x00000000, 0x00000000, 0x00000000, 0x00000000},
             {0x00000000, 0x00000000, 0xFFFFFFFF, 0x00000000}, {0x42950000, 0x000000A1, 0xFFFFFFFF, 0x0000046C},
             {0x42950000, 0x000000A1, 0xFFFFFFFF, 0x0000046C}}},
        {7, {{0x42910000, 0x000000B1, 0xFFFFFFFF, 0x00000463}, {0x42910000, 0x000000B1, 0xFFFFFFFF, 0x00000463},
             {0x42910000, 0x000000B1, 0xFFFFFFFF, 0x00000463}, {0x42910000, 0x000000B1, 0xFFFFFFFF, 0x00000463},
             {0x42910000, 0x000000B1, 0xFFFFFFFF, 0x00000463}, {0x42950000, 0x000000A1, 0xFFFFFFFF, 0x00000463},
             {0x42950000, 0x000000A1, 0xFFFFFFFF, 0x00000463}}},
        {8, {{0xD0100000, 0x00000091, 0xFFFFFFFF, 0x0000046A}, {0xD0100000, 0x00000091, 0xFFFFFFFF, 0x0000046A},
             {0xD0100000, 0x00000091, 0xFFFFFFFF, 0x0000046A}, {0xD0100000, 0x00000091, 0xFFFFFFFF, 0x0000046A},
             {0xD0100000, 0x00000091, 0xFFFFFFFF, 0x0000046A}, {0x50140000, 0x00000081, 0xFFFFFFFF, 0x0000046A},
             {0x50140000, 0x00000081, 0xFFFFFFFF, 0x0000046A}}},
};

// The video PLL by standard, with crystal 27 and 29.
struct PllValues {
    u8 standard;
    // Bits 31..28 must be 0 in both values, since the test ORs them onto the four bits the
    // register keeps.
    u32 crystal_27, crystal_29;
};
const PllValues PLL[] = {
    {0, 0x0602300B, 0x060A6039}, {1, 0x0602300B, 0x060A6039}, {2, 0x0707A821, 0x0603280E},
    {3, 0x0602300B, 0x0709582C}, {4, 0x0509082C, 0x0603280E}, {5, 0x080E9837, 0x07011005},
    {6, 0x0509082C, 0x0603280E}, {7, 0x0509082C, 0x0603280E}, {8, 0x0509082C, 0x0603280E},
};
// clang-format on
}  // namespace

// On a chip of all zeros and on one of all ones: the owned bits take the
// table's value and the others keep theirs; 0x004 gets bits 15..12 after
// 0x140, and 0x186 the low bits of 0x170 and those of 0x171 less 2.
TEST_F(K1Test, EachStandardWritesItsThirtyRegistersInOrderKeepingTheBitsItDoesNotOwn) {
    for (const StandardValues& s : STANDARDS) {
        // Each background catches what the other hides: over zeros, a writer that wipes bits it
        // does not own goes unnoticed, and over ones, a bit that should be set but is not written
        // does.
        for (u32 background : {0u, ALL}) {
            SCOPED_TRACE(testing::Message() << "standard " << int{s.standard} << ", background " << std::hex << background);
            // The fill goes directly into the chip's registers and the log is cleared after it, so
            // the order checked below holds just the writes that follow.
            open(ON_DEVICE_1, background);
            k1_program_standard(s.standard);
            sim::Decoder1& k1 = chip();
            std::vector<u32> order;
            // Reads are left out by device_writes(), so a read made to preserve the other bits
            // does not disturb the order.
            for (const DeviceWrite& w : device_writes()) order.push_back(w.index);
            std::vector<u32> expected_order;
            for (size_t r = 0; r < 30; ++r) {
                const Owned& row = ROWS[r];
                // Standard 0 over all ones, register 0x131: the owned mask is 0xF7FF, so
                // 0xFFFF0800 stays and 0xF372 is added, giving 0xFFFFFB72.
                EXPECT_EQ(k1.regs[row.index], s.value[r] | (background & ~row.owned)) << "register 0x" << std::hex << row.index;
                expected_order.push_back(row.index);
                // The second effects must come directly after the register that causes them, not
                // at the end. With one for 0x140 and one each for 0x170 and 0x171, a standard
                // makes 33 writes.
                if (row.index == 0x140) expected_order.push_back(0x004);
                if (row.index == 0x170 || row.index == 0x171) expected_order.push_back(0x186);
            }
            EXPECT_EQ(order, expected_order);
            // Only the zero background shows these four bits being set; over ones the check is
            // that nothing gets cleared.
            EXPECT_EQ(k1.regs[0x004], background | 0xF000);
            // Positions 23 and 24 are registers 0x170 and 0x171. The 2 is taken off after masking,
            // and the smallest field in the table is 0x25, so it cannot wrap below zero. Standard
            // 8 has 0x04390095 and 0x0269002E, which give low 0x95 and high 0x2C.
            const u32 low = s.value[23] & 0x7FF, high = (s.value[24] & 0x3FF) - 2;
            // Bits 15..11 and 31..26 keep the background. For standard 8 that makes 0x002C0095
            // over zeros and 0xFC2CF895 over ones.
            EXPECT_EQ(k1.regs[0x186], (background & ~(bits(10, 0) | bits(25, 16))) | high << 16 | low);
            sim::shutdown();
        }
    }
}

// Literal results, so that an error shared by the table and the arithmetic of the test above would
// still show: 0x02040025 gives 0x25 - 2 = 0x23, and 0x0363006B gives 0x6B.
TEST_F(K1Test, Standard0Leaves0x23And0x6BIn0x186) {
    open();
    k1_program_standard(0);
    EXPECT_EQ(chip().regs[0x186] >> 16 & 0x3FF, 0x23u);
    EXPECT_EQ(chip().regs[0x186] & 0x7FF, 0x6Bu);
}

// Register 0x131's bit 11 and bits 31..16 are not the writer's.
TEST_F(K1Test, TheRowOf0x131KeepsBit11AndTheUpperHalf) {
    open();
    // Seeded after open(), which would overwrite it with the fill. The seed has bits only where
    // the row owns none, so the expected result is a plain OR: 0xABCD0800 | 0xF44B = 0xABCDFC4B.
    chip().regs[0x131] = 0xABCD0800;
    k1_program_standard(7);
    EXPECT_EQ(chip().regs[0x131], 0xABCD0800 | 0xF44B);
}

// Each register is written whole, in the order 0x110 to 0x113.
TEST_F(K1Test, TheCombFilterOfEveryStandardAndMode) {
    for (const CombValues& c : COMB) {
        open(ON_DEVICE_1, 0x5A5A5A5A);
        // k1_program_comb takes just the mode and finds the standard in k1_state, so it has to be
        // set before the calls.
        k1_state.standard = c.standard;
        for (u8 mode = 0; mode < 7; ++mode) {
            SCOPED_TRACE(testing::Message() << "standard " << int{c.standard} << ", mode " << int{mode});
            // One machine serves all seven modes; without this the writes of earlier modes would
            // be counted again.
            sim::current().access_log.clear();
            k1_program_comb(mode);
            std::vector<DeviceWrite> expected;
            // Device 1, four bytes wide. Comparing complete records also fails on an extra write,
            // a narrower one or a different order, which the final register contents would not
            // reveal.
            for (u32 r = 0; r < 4; ++r) expected.push_back({1, 0x110 + r, c.mode[mode][r], 4});
            EXPECT_EQ(device_writes(), expected);
        }
        sim::shutdown();
    }
}

// Bits 31..28 are kept.
TEST_F(K1Test, ThePllOfEveryStandardWithEitherCrystal) {
    for (const PllValues& p : PLL) {
        for (u8 crystal : {27, 29}) {
            SCOPED_TRACE(testing::Message() << "standard " << int{p.standard} << ", crystal " << int{crystal});
            // The fill leaves 0xA in the four kept bits and a nonzero pattern below, so leftovers
            // in bits 27..0 would show. Standard 5 with crystal 27 ends as 0xA80E9837.
            open(ON_DEVICE_1, 0xA5A5A5A5);
            // Here the crystal comes from k1_state, as the plain number 27 or 29, while the
            // standard is an argument.
            k1_state.crystal = crystal;
            k1_program_pll(p.standard);
            EXPECT_EQ(chip().regs[0x035], 0xA0000000 | (crystal == 27 ? p.crystal_27 : p.crystal_29));
            sim::shutdown();
        }
    }
}

// 9 and 7 are the first values past the ends: standards run from 0 to 8 and comb modes from 0 to
// 6.
TEST_F(K1Test, AStandardOrModeOutOfRangeEndsWithTheAssertion) {
    open();
    // The line number is matched as a pattern, so it may change without breaking the test; the
    // condition and file name are fixed text.
    EXPECT_ASSERTION(k1_program_standard(9),
                "Assertion failed: std < NUM_VID_STDS, file bkprgm, line [0-9]+");
    EXPECT_ASSERTION(k1_program_pll(9), "Assertion failed: std < NUM_VID_STDS, file bkprgm");
    EXPECT_ASSERTION(k1_program_comb(7), "Assertion failed: comb_mode < 7, file bkprgm");
}
