// For tests: the decoder register writes that take the register path, in
// order; the logging path writes through to the chip.
#pragma once
#include <utility>
#include <vector>

#include "videoin/decoder.h"
#include "videoin/vip.h"

using DecoderWrites = std::vector<std::pair<u16, u32>>;

inline DecoderWrites& decoder_write_log() {
    static DecoderWrites w;
    return w;
}

// Starts an empty log on the register path.
inline void log_decoder_writes() {
    decoder_write_log().clear();
    decoder_reg_path.write32 = [](u16 off, u32 v) {
        decoder_write_log().emplace_back(off, v);
        vip_auto_write32(off, v);
    };
}
