// The double-conversion silicon tuner of tuner types 29 and 30: the two
// oscillator dividers chosen so that no low-order mixing product falls near
// the IF, the band, the register programming with the oscillator range
// search and the lock polls, then the IF PLL.
#pragma once
#include "inc/qrl_types.h"

// The module's state between calls; frequencies in MHz.
struct SiliconTunerState {
    float mhz, if_mhz;
    u16 attempt;
    u16 a1, b1;     // first oscillator divider 8 * a1 + b1
    u16 a2, b2, f;  // second: 8 * a2 + b2 and the fraction f / 3780
    float lo1, lo2;
    float p1, p2;   // the mixing products 2 LO1 - 3 LO2 and 4 LO1 - 5 LO2
    u8 band;
};
extern SiliconTunerState silicon_tuner_state;

// 0 programmed, 1 for a class without IF (nothing programmed).
int silicon_tuner_tune(u8 tuner_class, float mhz);
// 1 when the attempt's dividers are accepted, 0 when the next is to be tried.
int silicon_tuner_divider_step();
void silicon_tuner_band(float mhz);
void silicon_tuner_program();
int silicon_tuner_locked();
int silicon_tuner_identify();

void silicon_tuner_reset_state();
