// The overlay model's deinterlace and flip modes.  One check of ours, in the
// module "videobuf" with the flip stage's checks:
//   401 a flip period that is not positive (a division by zero)
#include "display/overlay/filtmode.h"

#include <bit>

#include "display/overlay/arith.h"
#include "display/overlay/report.h"

namespace {

// The fixed deinterlace pattern pairs of the presets 1 to 5.
struct PatternPair {
    u32 pattern, length;
};
constexpr PatternPair PRESETS[] = {{0xE, 1}, {2, 0}, {1, 1}, {0, 0}, {0x11, 4}};

// Auto-flip bits 18 and 19 by field selection; above 3 both keep their values.
constexpr u32 FIELD_BITS[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};

constexpr double DTO_ONE = 1048576.0;  // the flip-rate increment for one flip per frame

u32 flip_rate_increment(const FILTER_MODE* f) {
    if (!(f->SourcePeriod > 0) || !(f->DisplayPeriod > 0))
        ovl_report("videobuf", 401, "The source and display periods must be greater than 0.");
    return static_cast<u32>(ovl_round(DTO_ONE / ((f->SourcePeriod / f->DisplayPeriod) * (f->RepeatCount + 1))));
}

}  // namespace

void FilterModeDefaults(FILTER_MODE* f) {
    f->DeintPreset = 0;
    f->DeintPattern = 0xAAA;
    f->DeintLength = 4;
    f->FieldSelect = 0;
    f->FieldPolarity = 1;
    f->TimingEnable = 0;
    f->AdaptiveA = 16;
    f->AdaptiveB = 1;
    f->AdaptiveC = 48;
    f->TimingMode = 0;
    f->ScaleBit15 = 0;
    f->SourcePeriod = f->DisplayPeriod = std::bit_cast<double>(FILTER_MODE_PERIOD_BITS);
    f->TemporalBits8_9 = 0;
    f->DtoAccum = 0;
    f->TemporalBits12_13 = 0;
    f->TemporalBit14 = 0;
    f->TemporalBits16_20 = 0;
}

void CalcFilterMode(const FILTER_MODE* f, OV0_REGISTERS* image) {
    if (f->DeintPreset >= 1 && f->DeintPreset <= 5) {
        image->deint_pattern = PRESETS[f->DeintPreset - 1].pattern;
        image->deint_length = PRESETS[f->DeintPreset - 1].length;
    } else {
        image->deint_pattern = f->DeintPattern;
        image->deint_length = f->DeintLength;
    }
    if (f->FieldSelect <= 3) {
        image->flip_bit18 = FIELD_BITS[f->FieldSelect][0];
        image->flip_bit19 = FIELD_BITS[f->FieldSelect][1];
    }
    const u8 type = f->Surface->VideoImageType;
    image->flip_bit16 = (type == 1 || type == 2) ? f->FieldPolarity : 1;
    image->timing_enable = f->TimingEnable;
    image->adaptive_a = f->AdaptiveA;
    image->adaptive_b = f->AdaptiveB;
    image->adaptive_c = f->AdaptiveC;

    image->scale_bit13 = 0;
    image->temporal_bit15 = 0;
    image->temporal_bit3 = 1;
    image->temporal_bit7 = 0;
    image->temporal_bits4_5 = 0;
    image->temporal_bit6 = 0;
    image->temporal_bit21 = 0;
    image->dto_inc = 0;
    image->dto_inc_high = 0;
    if (f->TimingEnable) {
        if (f->TimingMode == 1) {
            image->scale_bit13 = 1;
            image->dto_inc = flip_rate_increment(f);
        } else if (f->TimingMode == 2) {
            image->scale_bit13 = 1;
            image->temporal_bit15 = 1;
        }
        // Timed flips follow the software flips or the hardware auto-flip.
        if (image->scale_bit13 == 1) {
            const bool software = f->SystemResult->HwAutoFlip == 0;
            image->temporal_bit3 = software ? 0 : 1;
            image->temporal_bit7 = software ? 1 : 0;
        }
    }
    image->scale_bit15 = f->ScaleBit15;
    image->temporal_bits8_9 = static_cast<u32>(static_cast<i32>(f->TemporalBits8_9));
    image->dto_accum = f->DtoAccum;
    image->temporal_bits12_13 = f->TemporalBits12_13;
    image->temporal_bit14 = f->TemporalBit14;
    image->temporal_bits16_20 = f->TemporalBits16_20;
}
