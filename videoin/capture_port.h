// The graphics chip's video capture port 0: one setter or getter per field
// of its window, buffer, configuration and trigger registers, and a reset
// that clears the port.  Field values are passed in place (already
// shifted); a value with bits outside its field sets those bits too.
#pragma once
#include "inc/qrl_types.h"
#include "qrl/regmap.h"

struct CapWindow {
    u16 first_pixel;  // CAP0_H_WINDOW bits 11..0
    u16 first_line;   // CAP0_V_WINDOW bits 11..0
    u16 h_end;        // CAP0_H_WINDOW bits 27..16
    u16 v_end;        // CAP0_V_WINDOW bits 27..16
};

struct CapBuffer {
    u32 offset;
    u32 pitch;  // CAP0_BUF_PITCH bits 11..0
};

// CAP0_CONFIG's bits, each left in place.
struct CapConfig {
    u32 bits_5_4, bits_8_7, bit_2, bit_0, bit_1;
    u32 untouched;  // the getter leaves it as the caller set it
    u32 bit_9, bit_10, bit_27, bit_28;
};

void cap0_reset();
void videomux_set_bits(u32 bits);
void cap0_clock_on();
void cap0_enable();
void cap0_disable();
// The horizontal end is written as twice the width.
void cap0_set_window(u16 x, u16 y, u16 width, u16 height);
void cap0_get_window(CapWindow* window);
void cap0_set_vbi_window(u16 a, u16 b, u16 c, u16 d);
void cap0_get_vbi_window(CapWindow* window);
// Bits 11..0 := the OR of the values, in the order of CapConfig's first
// eight slots.
// CAP0_CONFIG bits 11..0, which cap0_set_cfg0_11 writes as one group.
inline constexpr u32 CAP0_CONFIG_LOW =
    qrl_field::CAP0_CONFIG_BIT_0.mask() | qrl_field::CAP0_CONFIG_BIT_1.mask() | qrl_field::CAP0_CONFIG_BIT_2.mask() |
    qrl_field::CAP0_CONFIG_BIT_3.mask() | qrl_field::CAP0_CONFIG_BITS_4_5.mask() | qrl_field::CAP0_CONFIG_BIT_6.mask() |
    qrl_field::CAP0_CONFIG_BITS_7_8.mask() | qrl_field::CAP0_CONFIG_BIT_9.mask() |
    qrl_field::CAP0_CONFIG_BIT_10.mask() | qrl_field::CAP0_CONFIG_BIT_11.mask();
// CAP0_CONFIG bits 15..8, which the loopback tests clear before they set
// the decoder's capture format.
inline constexpr u32 CAP0_CONFIG_BITS_8_15 =
    qrl_field::CAP0_CONFIG_BITS_7_8.place(2) | qrl_field::CAP0_CONFIG_BIT_9.mask() |
    qrl_field::CAP0_CONFIG_BIT_10.mask() | qrl_field::CAP0_CONFIG_BIT_11.mask() | qrl_field::CAP0_CONFIG_BITS_12_15.mask();
// The VID_BUFFER_CONTROL bits that a capture of the second-generation
// decoder's video sets (bits 2..0 and 16).
inline constexpr u32 VID_BUFFER_CAPTURE_BITS =
    qrl_field::VID_BUFFER_CONTROL_BITS_0_2.mask() | qrl_field::VID_BUFFER_CONTROL_BIT_16.mask();
void cap0_set_cfg0_11(u32 bits_5_4, u32 bits_8_7, u32 bit_2, u32 bit_0, u32 bit_1, u32 other, u32 bit_9,
                      u32 bit_10);
void cap0_get_config(CapConfig* config);
void cap0_set_cfg11(u32 value);
u32 cap0_get_cfg11();
void cap0_set_cfg19_20(u32 value);
void cap0_set_cfg21_22(u32 value);
void cap0_set_cfg23_24(u32 value);
void cap0_set_cfg26(u32 value);
void cap0_set_cfg27(u32 value);
void cap0_set_cfg29(u32 value);
u32 cap0_get_cfg29();
void cap0_trigger(u32 value);
u32 cap0_get_trigger();
// The pitch register is shared by both buffers: the last set decides it.
void cap0_set_buf0(u32 offset, u32 pitch);
void cap0_set_buf1(u32 offset, u32 pitch);
void cap0_get_buf0(CapBuffer* buffer);
void cap0_get_buf1(CapBuffer* buffer);
void cap0_set_buf0_offset(u32 offset);
void cap0_set_buf1_offset(u32 offset);
u32 cap0_get_buf0_offset();
u32 cap0_get_buf1_offset();
void cap0_set_buf0_even(u32 offset);
void cap0_set_buf1_even(u32 offset);
u32 cap0_get_buf0_even();
u32 cap0_get_buf1_even();
void cap0_set_oneshot(u32 offset);
u32 cap0_get_oneshot();
