// The display outputs of a simulated board and the signatures they take of
// the picture they put out, paced by the frames of the CRTC that drives
// each; with them the vertical-blank status of both CRTCs.
#pragma once
#include "platform/sim/adapter/block.h"

namespace sim {

enum Output : u32 { OUT_DAC1, OUT_DAC2, OUT_TMDS, OUT_LVDS, OUTPUT_COUNT };

// One output's signature logic.
struct OutputSignature {
    bool armed = false;   // armed (DAC) or enabled (digital) as last seen
    u32 field = 0;        // the field a DAC signs in an interlaced mode
    u64 armed_edge = 0;   // the driving CRTC's edge count when it was armed
    u64 seen_edge = 0;    // the edge count up to which it has been looked at
    u32 latches = 0;      // signatures latched so far
};

// What tests may look at: the rising edges (frame ends) each CRTC has
// shown while it scanned, and every output's signature logic.
struct OutputsState {
    u64 frames[2] = {};
    u64 seen_edge[2] = {};
    OutputSignature out[OUTPUT_COUNT];
};

// Version of the signature below; a change of what it covers moves it on.
constexpr u32 SIGNATURE_VERSION = 1;

// The signature of what `crtc` shows through `output` (and in an interlaced
// mode its `field`, every other line from line `field`): a CRC-32 (the
// reflected 0xEDB88320 polynomial, start and end inverted) over the words
// version, output, field, pixel-width code, start, line bytes, width,
// height and the CRTC's offset control, then for a DAC at 4 and 8 bits a
// pixel the CRTC's 256 palette entries, then each displayed line's visible
// bytes (not the pitch padding beyond).  0 when the CRTC shows no graphics
// mode.
u32 output_signature(Adapter& b, int crtc, u32 output, u32 field);
// A plain CRC-32 loop over bytes, the same polynomial (used by the
// signature, and the benchmark's reference).
u32 crc32_bytes(u32 crc, const u8* p, size_t n);

// Gives a board's register file the CRTC status registers and the
// signature registers over the outputs' state.
void install_output_registers(const BlockContext& block, OutputsState& state);

}  // namespace sim
