// The second-generation decoder's registers with their reset values, in the
// order the register read test reads them back; some are not compared,
// since the chip's firmware or start-up changes them.
#pragma once
#include <array>

#include "inc/qrl_types.h"

struct VIP_REGISTER_DEFAULT {
    u16 offset;
    u32 reset_value;
    u32 value_read;  // filled by the test
    u8 not_compared;
};

constexpr int VIP_REGISTER_DEFAULT_COUNT = 157;
extern std::array<VIP_REGISTER_DEFAULT, VIP_REGISTER_DEFAULT_COUNT> vip_register_defaults;

void reset_values_reset_state();
