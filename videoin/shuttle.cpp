// The shuttle bus's command words, channel resets and wait.
#include "videoin/shuttle.h"

#include "debugger/console.h"
#include "videoin/decoder.h"
#include "display/dualcrtc.h"
#include "platform/platform.h"

namespace {
constexpr u32 CHANNEL_SHIFT = 28;
constexpr u32 SIZE_SHIFT = 7, SIZE_MASK = 0x3FFF;
constexpr u32 WIDTH_SHIFT = 21;
constexpr u32 SPACE_MASK = 0xF8000000;
constexpr u32 CHANNELS = 16;
constexpr int ESC = 0x1B;

// What an address space gives a command word as the source and as the
// destination: a width code and flags.
struct SpaceCodes {
    u32 space;
    u32 source_width, source_flags;
    u32 destination_width, destination_flags;
};
constexpr SpaceCodes SPACES[] = {
    {SB_PROGRAM_MEMORY, 2, 0x2, 2, 0},
    {SB_MEMORY_A, 2, 0x2, 2, 0},
    {SB_MEMORY_B, 2, 0x2, 2, 0},
    {SB_FIFO_A_E, 0, 0x40, 0, 0x22},
    {SB_FIFO_B_C, 0, 0x40, 0, 0x22},
    {SB_FIFO_D, 0, 0x40, 0, 0x22},
    {SB_SPDIF_OUT, 1, 0x40, 1, 0x2000022},
    {SB_I2S, 1, 0x40, 1, 0x2000022},
    {SB_AUDIO_DEMOD_A, 2, 0x40, 2, 0x22},
    {SB_AUDIO_DEMOD_B, 2, 0x40, 2, 0x22},
    {SB_VIDEO_IN, 2, 0x40, 2, 0x22},
};
constexpr SpaceCodes OTHER_SPACE = {0, 0, 0, 0, 0};

const SpaceCodes& codes(u32 address) {
    for (const SpaceCodes& c : SPACES)
        if (c.space == (address & SPACE_MASK)) return c;
    return OTHER_SPACE;
}

// The loopback program asks nobody: it prints the lines after each period
// and gives up after ten (it has no way out otherwise).
struct WaitVariant {
    bool asks_operator;
    u32 periods;
};
constexpr WaitVariant STANDARD = {true, 0};
constexpr WaitVariant LOOPBACK = {false, 10};
const WaitVariant& variant() { return dualcrtc_variant == DUALCRTC_VARIANT_LOOPBACK ? LOOPBACK : STANDARD; }

u32 status() {
    u32 v = 0;
    decoder_read_reg(qrl_decoder::TC_STATUS, &v);
    return v;
}

// The lines after a period; true when the wait goes on.
bool period_over(u32 status_value, u32 mask, u32 period_ms, u32 periods) {
    dbgPrintf("30c=0x%08X & mask=0x%04X = 0x%04X\n", status_value, mask, status_value & mask);
    dbgPrintf("After %u s SB transfer is not completed. Press any key (ESC to quit)...\n", period_ms / 1000);
    if (variant().asks_operator) return plat_getch() != ESC;
    return periods < variant().periods;
}
}  // namespace

u32 sb_make_command(u32 type, u32 channel, u32 size, u32 source, u32 destination) {
    const SpaceCodes& from = codes(source);
    const SpaceCodes& to = codes(destination);
    u32 word = type | channel << CHANNEL_SHIFT | ((size - 1) & SIZE_MASK) << SIZE_SHIFT;
    const u32 width = from.source_width < to.destination_width ? from.source_width : to.destination_width;
    return word | from.source_flags | to.destination_flags | width << WIDTH_SHIFT;
}

void sb_reset_channel(u32 channel) { decoder_write_reg(qrl_decoder::TC_COMMAND, channel << CHANNEL_SHIFT); }

void sb_reset_all() {
    for (u32 c = 0; c < CHANNELS; ++c) sb_reset_channel(c);
}

int sb_wait_done(u32 mask, u32 period_ms) {
    u32 start = plat_clock_ms(), periods = 0;
    for (;;) {
        const u32 v = status();
        if ((v & mask) == 0) return 1;
        if (plat_clock_ms() - start > period_ms) {
            if (!period_over(v, mask, period_ms, ++periods)) return 0;
            start = plat_clock_ms();
        }
    }
}
