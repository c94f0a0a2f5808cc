// A register shadow as long as the register-state shadows will be: every
// register of the aperture in the rows, several hundred entries.  Its fields
// are set and mirrored by name, each register is found at run time, and one
// set marks one register dirty.
#include <gtest/gtest.h>

#include "qrl/register_rows.h"
#include "qrl/regshadow.h"

namespace {

constexpr bool in_aperture(const RegisterRow& r) { return r.block == RegBlock::aperture && r.offset != 0xFFFF; }

constexpr size_t APERTURE_COUNT = [] {
    size_t n = 0;
    for (const RegisterRow& r : REGISTER_ROWS) n += in_aperture(r);
    return n;
}();

constexpr ShadowLayout<APERTURE_COUNT> APERTURE = [] {
    ShadowLayout<APERTURE_COUNT> layout{{}, "regshadow_test"};
    size_t i = 0;
    for (const RegisterRow& r : REGISTER_ROWS)
        if (in_aperture(r)) layout.registers[i++] = r.offset;
    return layout;
}();

using ApertureShadow = RegisterShadow<APERTURE>;

}  // namespace

TEST(RegisterShadow, AShadowOfEveryApertureRegisterSetsMarksAndFindsEachOne) {
    static_assert(ApertureShadow::SIZE > 300);
    for (size_t i = 0; i < ApertureShadow::SIZE; ++i)
        EXPECT_EQ(ApertureShadow::find(APERTURE.registers[i]), i) << std::hex << APERTURE.registers[i];
    EXPECT_EQ(ApertureShadow::find(0x0002), ApertureShadow::SIZE) << "an offset of no register";

    ApertureShadow shadow{};
    shadow.at<qrl_2d::DP_MIX>().value = 0xFF00FFFFu;
    shadow.set<qrl_field::DP_MIX_ROP3>(0x5A).mirror<qrl_field::DP_GUI_MASTER_CNTL_ROP3>(0x5A);
    EXPECT_EQ(shadow.value<qrl_2d::DP_MIX>(), 0xFF5AFFFFu) << "the field alone changes";
    EXPECT_EQ(shadow.value<qrl_2d::DP_GUI_MASTER_CNTL>(), 0x005A0000u);
    EXPECT_EQ(shadow.dirty_count(), 1u) << "a mirror marks nothing";
    EXPECT_EQ(shadow.e[ApertureShadow::find(qrl_2d::DP_MIX)].dirty, 1u);
}
