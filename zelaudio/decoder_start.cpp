// Finding and starting the decoder chip, and the run's title.
#include <cstdio>

#include "videoin/decoder.h"
#include "platform/platform.h"
#include "qrl/regmap.h"
#include "inc/zel_product.h"
#include "zelaudio/zelaudio.h"

namespace {
constexpr u32 DECODER_MASTER_STOP = 0xFC;

bool file_exists(const char* name) {
    FILE* f = plat_open_regular_file(name, "rb");
    if (f == nullptr) return false;
    std::fclose(f);
    return true;
}

[[noreturn]] void not_detected(SHELL_CL* c) {
    std::printf("***ERROR: Brix Kinetra Chip not detected!\n");
    zelaudio_exit(c, 1);
}
}  // namespace

bool zelaudio_second_generation(const ZelaudioOptions* o) { return o->chip_id == zel_product::DECODER2_CHIP_ID; }

void zelaudio_stop_decoder_clocks() {
    decoder_write_reg(qrl_decoder::CLOCK_SEL_CNTL, 0);
    decoder_write_reg(qrl_decoder::MASTER_CNTL, DECODER_MASTER_STOP);
}

// Detects the chip and brings it up. A first-generation chip must answer the first detection and
// is used as it stands; otherwise the chip is powered up in direct mode and detected again.
void zelaudio_start_decoder(SHELL_CL* c, ZelaudioOptions* o) {
    u16 chip = 0;
    if (decoder_detect(&chip) && chip == zel_product::DECODER1_CHIP_ID) {
        o->nodsphc = 1;
        decoder_device.direct_mode = 1;
        o->chip_id = chip;
        return;
    }
    decoder_device.direct_mode = 1;
    decoder_load_defaults(o->dsp_pll);
    decoder_power_up();
    if (!decoder_detect(&chip)) not_detected(c);
    o->chip_id = chip;
    // A first-generation chip that answers only after the power-up is refused like a missing one.
    if (chip == zel_product::DECODER1_CHIP_ID) not_detected(c);
    decoder_device.direct_mode = o->nodsphc;
    if (o->nodsphc != 0) return;
    // Checks only that the file can be opened, before the decoder's clocks are stopped.
    if (!file_exists(ZELAUDIO_DSP_FIRMWARE)) {
        std::printf("***ERROR: Failed to download %s!\n", ZELAUDIO_DSP_FIRMWARE);
        zelaudio_exit(c, 1);
    }
    // With nodsphc 0 the decoder is stopped and taken through defaults and power-up a second time,
    // now with direct mode off.
    zelaudio_stop_decoder_clocks();
    decoder_load_defaults(o->dsp_pll);
    decoder_power_up();
}

void zelaudio_format_title(const ZelaudioOptions* o, char* title, size_t size) {
    char suffix[48] = "";
    // Needs chip_id, so the title is formatted after zelaudio_start_decoder has set it.
    if (zelaudio_second_generation(o)) {
        u32 revision = 0;
        decoder_read_reg(qrl_decoder::VIP_REVISION_ID, &revision);
        // The low half of the revision counts from 0, so a 1 there is shown as A12.
        std::snprintf(suffix, sizeof suffix, " (A1%d - VIP mode %d)", static_cast<int>(revision & 0xFFFF) + 1,
                      static_cast<int>(decoder_device.vip_device));
    }
    std::snprintf(title, size, "%s Test Program%s", ZELAUDIO_NAME, suffix);
}
