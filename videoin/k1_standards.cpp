// The first-generation decoder's per-standard registers, comb filter and
// video-input PLL (k1_standards.h).  Each table value holds the register's
// owned bits in place: a register owned whole is written, any other is read,
// keeps the bits it does not own and gets the value ORed in.
#include "videoin/k1_standards.h"

#include <array>
#include <initializer_list>

#include "videoin/k1.h"
#include "qrl/debug.h"
#include "qrl/regmap.h"

using namespace qrl_k1;
using namespace qrl_field;

namespace {
// As an owned mask this makes k1_write_field write the register outright, without the read that a
// partial mask needs.
constexpr u32 ALL_BITS = 0xFFFFFFFF;
// Modes run 0..6; the count sizes each comb row and bounds the mode in k1_program_comb.
constexpr int COMB_MODES = 7;

// The bits of a register's named fields.
template <class... Field>
constexpr u32 owned(Field... f) {
    // Needs at least one field, since an empty fold over | does not compile.
    return (f.mask() | ...);
}

using PerStandard = std::array<u32, NUM_VID_STDS>;

// What a writer does after its register.
enum class After {
    // The default of a row, so only rows with a follow-up name one.
    Nothing,
    SetBits004,       // register 0x004 bits 15..12 set
    Copy186Low,       // register 0x186 bits 10..0 := the value's bits 10..0
    Copy186HighLess2  // register 0x186 bits 25..16 := bits 9..0 read back, less 2
};

// One register of a standard change. The rows are written from top to bottom, and a row's
// follow-up runs before the next row is written.
struct StandardRow {
    u16 index;
    // The bits the row may change; k1_write_field keeps the others as read from the chip.
    u32 owned;
    // Indexed by standard 0..8. A list shorter than nine still compiles and leaves 0 for the last
    // standards, so give all nine.
    PerStandard value;
    After after = After::Nothing;
};

// clang-format off
constexpr StandardRow STANDARD_ROWS[] = {
    {K1_REG_142, owned(K1_REG_142_BITS_0_13), {0x3FF0, 0xA6, 0x3FF0, 0x3FF0, 0x3FF0, 0x9A, 0x9A, 0x9A, 0x9A}},
    {K1_REG_143, owned(K1_REG_143_BITS_0_7), {0x6A, 0x62, 0x6A, 0x6A, 0x6A, 0x6A, 0x6A, 0x6A, 0x6A}},
    {K1_REG_140, ALL_BITS,
     {0xFF3D2B39, 0xFF3D2B39, 0xFF3D2B39, 0xFF3D2B39, 0xFF3D2B39,
      0xFF3D2E39, 0xFF3D2E39, 0xFF3D2E39, 0xFF3D2E39}, After::SetBits004},
    {K1_REG_141, owned(K1_REG_141_BITS_0_7), {0xD5, 0xD5, 0xD5, 0xD5, 0xD5, 0xC6, 0xC6, 0xC6, 0xC6}},
    {K1_REG_145, owned(K1_REG_145_BITS_0_10), {0x406, 0x406, 0x4FC, 0x406, 0x59C, 0x488, 0x59C, 0x59C, 0x57A}},
    {K1_REG_146, owned(K1_REG_146_BITS_0_9, K1_REG_146_BITS_16_25),
     {0x021C00B3, 0x021C00B3, 0x021B00B3, 0x021B00B3, 0x01C20096, 0x01C20096, 0x01C20096, 0x021B00B3, 0x01C20096}},
    {K1_REG_14A, owned(K1_REG_14A_BITS_0_9, K1_REG_14A_BITS_16_25),
     {0x00210206, 0x00210206, 0x00210203, 0x00210206, 0x002C0263, 0x002C0263, 0x002C0263, 0x00210206, 0x002C0263}},
    {K1_REG_160, ALL_BITS,
     {0x21400000, 0x21400000, 0x21400000, 0x21400000, 0x21400000, 0x21400000, 0x21400000, 0x21400000, 0x653E7A28}},
    {K1_REG_161, owned(K1_REG_161_BITS_0_2), {5, 5, 5, 5, 5, 5, 5, 5, 5}},
    {K1_REG_162, owned(K1_REG_162_BITS_0_7), {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {K1_REG_163, owned(K1_REG_163_BITS_0_8, K1_REG_163_BITS_16_24),
     {0x00A60076, 0x009A006D, 0x00A60076, 0x00A60076, 0x00A60076, 0x00A50075, 0x00A50075, 0x00A50075, 0x01FF01FF}},
    {K1_REG_164, owned(K1_REG_164_BITS_0_7, K1_REG_164_BITS_8_15, K1_REG_164_BITS_16_19),
     {0x2C0CD, 0x2C0CD, 0x2C0CD, 0x28C91, 0x28C91, 0x2909C, 0x2909C, 0x2909C, 0x36066}},
    {K1_REG_165, owned(K1_REG_165_BITS_0_9, K1_REG_165_BITS_16_25),
     {0x00A60076, 0x009A006D, 0x00A60076, 0x00A60076, 0x00A60076, 0x00A50075, 0x00A50075, 0x00A50075, 0x01FF01FF}},
    {K1_REG_16F, owned(K1_REG_16F_BITS_0_9, K1_REG_16F_BITS_16_25),
     {0x000E0207, 0x000E0207, 0x000E0207, 0x000E0207, 0x000E0269, 0x00120269, 0x00120269, 0x000E0207, 0x00120269}},
    {K1_REG_120, owned(K1_REG_120_BITS_0_10), {0x38E, 0x38E, 0x46F, 0x38D, 0x46F, 0x395, 0x46F, 0x467, 0x46F}},
    {K1_REG_121, owned(K1_REG_121_BITS_0_19),
     {0x40000, 0x40000, 0x40000, 0x40000, 0x40000, 0x40000, 0x40000, 0x40000, 0x40000}},
    {K1_REG_122, owned(K1_REG_122_BITS_0_7), {0x82, 0x75, 0x75, 0x75, 0x75, 0x75, 0x75, 0x75, 0x75}},
    {K1_REG_123, owned(K1_REG_123_BITS_0_15), {0x6422, 0x6422, 0x6422, 0x6422, 0x6422, 0x6422, 0x6422, 0x6422, 0x6422}},
    {K1_REG_125, owned(K1_REG_125_BITS_0_10, K1_REG_125_BITS_16_26),
     {0x01B700A0, 0x01B700A0, 0x022800C7, 0x01B700A0, 0x022800C7, 0x01BB00A0, 0x022800C7, 0x022400C7, 0x022800C7}},
    {K1_REG_150, owned(K1_REG_150_BITS_0_10, K1_REG_150_BITS_16_26),
     {0x001702AA, 0x001702AA, 0x001C0353, 0x001702AA, 0x001C0353, 0x001702B0, 0x001C0353, 0x001C034D, 0x001C0353}},
    {K1_REG_151, owned(K1_REG_151_BITS_0_9, K1_REG_151_BITS_16_25),
     {0x000A0206, 0x000A0206, 0x000A0206, 0x000A0206, 0x002A026B, 0x002A026B, 0x002A026B, 0x000A0206, 0x002A026B}},
    {K1_REG_152, owned(K1_REG_152_BITS_0_8), {0x105, 0x105, 0x105, 0x105, 0x137, 0x137, 0x137, 0x105, 0x137}},
    {K1_REG_154, owned(K1_REG_154_BITS_0_9), {0x217, 0x217, 0x217, 0x217, 0x27B, 0x27B, 0x27B, 0x217, 0x27B}},
    {K1_REG_170, owned(K1_REG_170_BITS_0_10, K1_REG_170_BITS_16_26),
     {0x0363006B, 0x0363006B, 0x042A007E, 0x03630067, 0x0439009A,
      0x0366007D, 0x0439009A, 0x03630084, 0x04390095}, After::Copy186Low},
    {K1_REG_171, owned(K1_REG_171_BITS_0_9, K1_REG_171_BITS_16_25),
     {0x02040025, 0x02040025, 0x02040025, 0x02040025, 0x0269002E,
      0x0269002E, 0x0269002E, 0x02040025, 0x0269002E}, After::Copy186HighLess2},
    {K1_REG_172, owned(K1_REG_172_BITS_0_10, K1_REG_172_BITS_16_26),
     {0x03660064, 0x03660064, 0x03660064, 0x03660064, 0x041F0084, 0x041F0084, 0x041F0084, 0x03660064, 0x041F0084}},
    {K1_REG_173, owned(K1_REG_173_BITS_0_9, K1_REG_173_BITS_16_25),
     {0x0024000B, 0x0024000B, 0x0024000B, 0x002D000B, 0x002D0008, 0x002D0008, 0x002D0008, 0x0024000B, 0x002D0008}},
    {K1_REG_130, owned(K1_REG_130_BITS_0_11), {0xF31, 0xF31, 0xF46, 0xF31, 0xF46, 0xF46, 0xF46, 0xF31, 0xF46}},
    {K1_REG_131, owned(K1_REG_131_BITS_0_10, K1_REG_131_BITS_12_15),
     {0xF372, 0xF372, 0xF453, 0xF371, 0xF453, 0xF379, 0xF453, 0xF44B, 0xF453}},
    {K1_REG_132, owned(K1_REG_132_BITS_0_15), {0xFF3B, 0xFF3B, 0xFF52, 0xFF3B, 0xFF52, 0xFF3B, 0xFF52, 0xFF3C, 0xFF68}},
};

// The video-input PLL by crystal: M, N and P, and the bits between them.
constexpr u32 PLL_OWNED = owned(K1_VIN_PLL_M, K1_VIN_PLL_N, K1_VIN_PLL_BITS_22_23, K1_VIN_PLL_P);
// Indexed by standard, used when k1_state.crystal is 27. Standard 2, for example, takes 0x0707A821
// here and 0x0603280E from PLL_29.
constexpr PerStandard PLL_27 = {0x0602300B, 0x0602300B, 0x0707A821, 0x0602300B, 0x0509082C,
                                0x080E9837, 0x0509082C, 0x0509082C, 0x0509082C};
// Used for a crystal value other than 27, which includes the load-time 29.
constexpr PerStandard PLL_29 = {0x060A6039, 0x060A6039, 0x0603280E, 0x0709582C, 0x0603280E,
                                0x07011005, 0x0603280E, 0x0603280E, 0x0603280E};

// The comb filter: each register's value by mode, for a group of standards.
struct CombRow {
    u16 index;
    // Standards that share the same seven values share a row. For one register the masks of its
    // rows must not overlap and must together cover standards 0..8.
    u16 standards;  // bit n: standard n
    std::array<u32, COMB_MODES> mode;
};
// Builds a row's mask at compile time: {0, 1, 2} gives 0x0007 and {4, 5, 6} gives 0x0070. The cast
// is needed because the shift and OR are done in a wider type than u16.
constexpr u16 stds(std::initializer_list<int> list) {
    u16 mask = 0;
    for (int s : list) mask = static_cast<u16>(mask | 1u << s);
    return mask;
}
// Found by register and standard, so the order of rows does not set the order of writes;
// COMB_REGISTERS does. A 0 entry is written to the chip like any other value.
constexpr CombRow COMB_ROWS[] = {
    {K1_COMB_0, stds({0, 1, 2}), {0x09438090, 0x084D0000, 0x284D0000, 0x09450000, 0x0D450000, 0x48540000, 0x28540000}},
    {K1_COMB_0, stds({3}),       {0x42910000, 0x42910000, 0x42910000, 0x42910000, 0x42950000, 0x42950000, 0x42950000}},
    {K1_COMB_0, stds({7}),       {0x42910000, 0x42910000, 0x42910000, 0x42910000, 0x42910000, 0x42950000, 0x42950000}},
    {K1_COMB_0, stds({4, 5, 6}), {0x09438090, 0x42910000, 0, 0, 0, 0x42950000, 0x42950000}},
    {K1_COMB_0, stds({8}),       {0xD0100000, 0xD0100000, 0xD0100000, 0xD0100000, 0xD0100000, 0x50140000, 0x50140000}},
    {K1_COMB_1, stds({0, 1}),    {0x50, 0x12, 0x3, 0x50, 0x43, 0x81, 0x3}},
    {K1_COMB_1, stds({2}),       {0x10, 0x12, 0x3, 0x50, 0x43, 0x81, 0x3}},
    {K1_COMB_1, stds({3, 7}),    {0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xA1, 0xA1}},
    {K1_COMB_1, stds({4, 5, 6}), {0x10, 0xB1, 0, 0, 0, 0xA1, 0xA1}},
    {K1_COMB_1, stds({8}),       {0x91, 0x91, 0x91, 0x91, 0x91, 0x81, 0x81}},
    {K1_COMB_2, stds({0, 1, 4, 5}), {0x16161010, ALL_BITS, ALL_BITS, ALL_BITS, ALL_BITS, ALL_BITS, ALL_BITS}},
    {K1_COMB_2, stds({2}),       {0x06080102, ALL_BITS, ALL_BITS, ALL_BITS, ALL_BITS, ALL_BITS, ALL_BITS}},
    {K1_COMB_2, stds({6}),       {0x06080102, 0, 0, 0, ALL_BITS, ALL_BITS, ALL_BITS}},
    {K1_COMB_2, stds({3, 7, 8}), {ALL_BITS, ALL_BITS, ALL_BITS, ALL_BITS, ALL_BITS, ALL_BITS, ALL_BITS}},
    {K1_COMB_3, stds({0, 1}),    {0x0718038A, 0x0718038A, 0x0718038A, 0x0718038A, 0x0718038A, 0, 0x0000038A}},
    {K1_COMB_3, stds({2}),       {0x08C90462, 0x08C90462, 0x08C90462, 0x08C90462, 0x08C90462, 0, 0x08C90462}},
    {K1_COMB_3, stds({3}),       {0x389, 0x389, 0x389, 0x389, 0x389, 0x389, 0x389}},
    {K1_COMB_3, stds({4, 6}),    {0x08DA046B, 0x46C, 0, 0, 0, 0x46C, 0x46C}},
    {K1_COMB_3, stds({5}),       {0x07260391, 0x394, 0, 0, 0, 0x394, 0x394}},
    {K1_COMB_3, stds({7}),       {0x463, 0x463, 0x463, 0x463, 0x463, 0x463, 0x463}},
    {K1_COMB_3, stds({8}),       {0x46A, 0x46A, 0x46A, 0x46A, 0x46A, 0x46A, 0x46A}},
};
// clang-format on
constexpr u16 COMB_REGISTERS[] = {K1_COMB_0, K1_COMB_1, K1_COMB_2, K1_COMB_3};

// Every value lies inside its owned bits; every comb register has one row
// for each standard.
constexpr bool values_owned() {
    // k1_write_field ORs the value in without masking it, so a stray bit here would alter a part
    // of the register that the row does not own.
    for (const StandardRow& r : STANDARD_ROWS)
        for (u32 v : r.value)
            if (v & ~r.owned) return false;
    // Both PLL tables share PLL_OWNED, so they are checked against the same mask.
    for (u32 v : PLL_27)
        if (v & ~PLL_OWNED) return false;
    for (u32 v : PLL_29)
        if (v & ~PLL_OWNED) return false;
    return true;
}
// Makes a mistyped table value a build error instead of a wrong register write.
static_assert(values_owned());
// Collects the standards of each comb register's rows in a bit mask. For K1_COMB_0 it grows 0x007,
// 0x00F, 0x08F, 0x0FF and 0x1FF as the five rows are added.
constexpr bool comb_rows_cover_each_standard_once() {
    for (u16 reg : COMB_REGISTERS) {
        u16 seen = 0;
        for (const CombRow& r : COMB_ROWS) {
            if (r.index != reg) continue;
            // A standard listed twice would be hidden at run time, because comb_value stops at the
            // first matching row.
            if (seen & r.standards) return false;
            seen = static_cast<u16>(seen | r.standards);
        }
        // With nine standards the full mask is 0x1FF. A missing standard would make comb_value
        // return 0, which would then be written as if it were a table value.
        if (seen != (1u << NUM_VID_STDS) - 1) return false;
    }
    return true;
}
static_assert(comb_rows_cover_each_standard_once());


// Takes the line from the caller so that the report points at the writer that was given the bad
// standard, not at this helper.
void check_standard(u8 standard, int line) {
    QRL_assert(standard < NUM_VID_STDS, "std < NUM_VID_STDS", "bkprgm", line);
}

// Carries out a row's follow-up once the row's register has been written; value is that row's
// entry for the standard. The two copies fill separate fields of register 0x186, so each keeps
// what the other wrote.
void after(After what, u32 value) {
    switch (what) {
        case After::Nothing: return;
        case After::SetBits004: k1_write_field(K1_REG_004_BITS_12_15, 0xF); return;
        // Works from the table value without reading the chip: standard 0 has 0x0363006B, so 0x06B
        // goes into bits 10..0.
        case After::Copy186Low: k1_write_field(K1_REG_186_BITS_0_10, K1_REG_170_BITS_0_10.get(value)); return;
        case After::Copy186HighLess2: {
            u32 back = 0;
            // Reads the chip instead of using value, so the write of register 0x171 must come
            // first. For standard 0 the row wrote 0x025 in the low bits, and reading that back
            // gives 0x023 for the copy.
            k1_read_reg(K1_REG_171, &back);
            k1_write_field(K1_REG_186_BITS_16_25, K1_REG_171_BITS_0_9.get(back) - 2);
            return;
        }
    }
}

// A standard outside the tables gives 0.
u32 comb_value(u16 index, u8 standard, u8 mode) {
    // The row for standards 4, 5 and 6 has mask 0x70; for standard 5, 0x70 >> 5 is 3 and its
    // lowest bit selects the row. The range test comes before the shift. The mode is not checked
    // here, so the caller must have done it.
    for (const CombRow& r : COMB_ROWS)
        if (r.index == index && standard < NUM_VID_STDS && (r.standards >> standard & 1)) return r.mode[mode];
    return 0;
}
}  // namespace

// Goes through the whole table for one standard but leaves k1_state.standard alone;
// k1_set_standard stores it afterwards. That caller also keeps the path reset bit set during these
// writes.
void k1_program_standard(u8 standard) {
    for (const StandardRow& r : STANDARD_ROWS) {
        // Must come before the table is indexed, as the array's operator[] makes no range check of
        // its own.
        check_standard(standard, __LINE__);
        // Rows that own ALL_BITS are written whole; the others cost a register read as well.
        k1_write_field(r.index, r.owned, r.value[standard]);
        after(r.after, r.value[standard]);
    }
}

// Takes the standard from k1_state, not from a parameter, so a new standard must be stored before
// this is called. k1_set_standard follows that order; otherwise the filter would get the old
// standard's values.
void k1_program_comb(u8 mode) {
    for (u16 index : COMB_REGISTERS) {
        // Guards the index into the row's seven mode values, which comb_value uses unchecked.
        QRL_assert(mode < COMB_MODES, "comb_mode < 7", "bkprgm", __LINE__);
        // The full 32-bit value replaces the register, so nothing earlier in it survives.
        k1_write_reg(index, comb_value(index, k1_state.standard, mode));
    }
}

// Reads the crystal from k1_state, so k1_set_xtal27 and k1_set_xtal29 store it before calling. The
// hold and run bits are not handled here; k1_set_standard sets the hold around this call.
void k1_program_pll(u8 standard) {
    check_standard(standard, __LINE__);
    // The crystal picks the table and the standard the entry: crystal 29 with standard 3 gives
    // 0x0709582C.
    k1_write_field(K1_VIN_PLL, PLL_OWNED, (k1_state.crystal == 27 ? PLL_27 : PLL_29)[standard]);
}
