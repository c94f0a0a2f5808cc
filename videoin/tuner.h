// The TV tuner: tuner classes and their intermediate frequencies, the
// channel plans, programming a tuner module by divider, control and band
// bytes with the automatic fine tuning, the IF PLL demodulator, the I2C
// register routines of the tuner code and the audio switch's command.
#pragma once
#include <initializer_list>

#include "videoin/i2c_bus.h"
#include "inc/qrl_types.h"

// Devices of the tuner code (8-bit write addresses).
constexpr u8 SILICON_TUNER_I2C = 0xC0;
constexpr u8 IF_PLL_I2C = 0x86;
constexpr u8 AFC_DEVICE_I2C = 0x40;
constexpr u8 AUDIO_SWITCH_I2C = 0x90;
// The tuner module's address once the board table is read.
constexpr u8 TUNER_MODULE_I2C = 0xC6;

constexpr u8 TUNER_BAND_AIR = 0;
constexpr u8 TUNER_BAND_CABLE = 1;

// A set of tuner types (below 32) as a bit per type.
constexpr u32 tuner_type_set(std::initializer_list<int> types) {
    u32 mask = 0;
    for (int t : types) mask |= 1u << t;
    return mask;
}
constexpr bool tuner_type_in(u32 set, u8 type) { return type < 32 && (set >> type & 1); }

#pragma pack(push, 1)
// One row of a channel plan: channels first..last at base + (c - first) *
// step MHz; a row with step 0 ends the plan.
struct TunerChannelRow {
    u8 first, last;
    float base;
    u8 step;
};
#pragma pack(pop)
static_assert(sizeof(TunerChannelRow) == 7);

// The built-in plan of a class and band (channel-plan index for the air
// plans of classes 33 to 36), or null.
const TunerChannelRow* tuner_builtin_plan(u8 tuner_class, u8 band, u8 plan_index);
// The intermediate frequency of a class, 0 for a class without one.
float tuner_class_if(u8 tuner_class);

u8 tuner_class_for_type(u8 class_argument);
// 0 with range[0] and range[1] the first and last channel, 1 without a plan.
int tuner_channel_range(u8 class_argument, u8 band, u8* range);
// 0 tuned, 1 not tuned or the fine tuning failed.
int tuner_set_channel(u8 class_argument, u8 band, u8 channel);
int tuner_program_pll(u8 class_argument, float mhz);
void tuner_write_pll_bytes(const u8* bytes);
void if_pll_configure(float if_mhz);
void if_pll_print();
void tuner_i2c_write_reg(u8 device, u8 reg, u8 value);
void tuner_i2c_read_reg(u8 device, u8 reg, u8* value);
void tuner_i2c_read_byte(u8 device, u8 reg, u8* value);
void audio_switch_write(const u8* bytes);
void tuner_set_channel_table(u8 mode, const TunerChannelRow* table);
void tuner_set_afc_mode(u8 mode);
void tuner_set_afc_params(const TunerAfcBlock* block);
void tuner_get_afc_params(TunerAfcBlock* block);
