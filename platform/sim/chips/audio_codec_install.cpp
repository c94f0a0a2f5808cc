// The codec put on a board's I2C bus and attached to its decoders
// (audio_codec.h); apart from the codec itself, so that the codec does not
// pull in the board.
#include "platform/sim/adapter/adapter.h"
#include "platform/sim/chips/audio_codec.h"
#include "platform/sim/adapter/block.h"
#include "platform/sim/desc/desc.h"

namespace sim {

void install_audio_codec(const BlockContext& block, I2cState& state) {
    const int board = block.index();
    AudioCodec* codec = nullptr;
    if (state.devices.count(AudioCodec::ADDRESS) == 0) {
        auto c = std::make_unique<AudioCodec>(block.desc().fault<CodecLoopOpen>(board) != nullptr);
        codec = c.get();
        for (const CodecStuck* f : block.desc().faults_of<CodecStuck>(board))
            codec->stick(static_cast<u8>(f->reg), static_cast<u16>(f->mask), f->value != 0);
        state.devices[AudioCodec::ADDRESS] = std::move(c);
    }
    for (auto& d : block.board.blocks().vip.devices) {
        if (auto* second = dynamic_cast<Decoder2*>(d.get())) second->i2s().attach(codec);
        if (auto* first = dynamic_cast<Decoder1*>(d.get())) first->i2s().attach(codec);
    }
}

}  // namespace sim
