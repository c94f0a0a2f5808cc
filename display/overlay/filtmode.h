// The overlay model's deinterlace and flip modes: the request's deinterlace
// pattern, field bits, adaptive parameters and flip timing turned into
// fields of the register image.
#pragma once
#include "display/overlay/ov0systm.h"
#include "display/overlay/regimage.h"
#include "display/overlay/surface.h"
#include "inc/qrl_types.h"

struct FILTER_MODE {
    const SURFACE* Surface;
    const OV0_SYSTEM_RESULT* SystemResult;
    u8 DeintPreset;            // 0: DeintPattern and DeintLength; 1 to 5: fixed pattern pairs
    u32 DeintPattern;          // 10 bits used
    u16 DeintLength;           // 3 bits used
    u8 FieldSelect;            // 0 to 3: auto-flip bits 18 and 19
    u16 FieldPolarity;         // auto-flip bit 16 for picture types 1 and 2
    u16 TimingEnable;          // nonzero: flip timing on (bit 12 of OV0_SCALE_CNTL)
    u16 AdaptiveA, AdaptiveB, AdaptiveC;
    u8 TimingMode;             // 1: computed flip rate; 2: fixed flip mode
    u16 ScaleBit15;
    double SourcePeriod, DisplayPeriod;  // their ratio sets the flip rate
    u16 RepeatCount;           // frames per flip minus one
    i8 TemporalBits8_9;
    u32 DtoAccum;
    u16 TemporalBits12_13;
    u16 TemporalBit14;
    u32 TemporalBits16_20;
};

// 1/60 as two neighbouring doubles: this record's default, and the overlay
// request's default that the driver copies into the record.
constexpr u64 FILTER_MODE_PERIOD_BITS = 0x3F91111111111111ull;
constexpr u64 REQUEST_PERIOD_BITS = 0x3F91111111111112ull;

// The defaults of every field but the links and RepeatCount.
void FilterModeDefaults(FILTER_MODE* mode);
void CalcFilterMode(const FILTER_MODE* mode, OV0_REGISTERS* image);
