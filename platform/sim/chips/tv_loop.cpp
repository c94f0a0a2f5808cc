// The TV loop (tv_loop.h).
#include "platform/sim/chips/tv_loop.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "platform/sim/adapter/adapter.h"
#include "platform/sim/adapter/chip_space.h"
#include "platform/sim/chips/i2c_decoder.h"
#include "platform/sim/pc/machine.h"
#include "platform/sim/pc/monitor.h"
#include "platform/sim/regmap.h"

namespace sim {

namespace {
using namespace capture_reg;

constexpr u32 FIELD_WIDTH = 720, FIELD_LINES = 240;
constexpr u32 PICTURE_FIRST = 40, PICTURE_WIDTH = 640;
constexpr u8 BLACK_Y = 16, NEUTRAL = 128;
constexpr u32 BUFFERS[] = {CAP0_BUF0_OFFSET, CAP0_BUF1_OFFSET, CAP0_BUF0_EVEN_OFFSET, CAP0_BUF1_EVEN_OFFSET};
// The (U, V) plane of the colour error.
constexpr double U_SCALE = 128.0 / 224.0, V_SCALE = 182.0 / 224.0;

enum class Layout { First, Second };

// What a decoder of the capturing board receives: the board whose TV
// output reaches it (null: nothing) and the byte order of its pairs.
struct Reception {
    Adapter* source = nullptr;
    TvInput input = TvInput::Composite;
    Layout layout = Layout::First;
};

TvCable cable(const BoardDesc& d, TvInput input) {
    return input == TvInput::Composite ? d.tv_composite : d.tv_svideo;
}

// The board whose cable of that kind reaches the capturing board's decoder
// of that generation, or null.
Adapter* cabled_to(Machine& m, Adapter& capturer, TvInput input, bool second_generation) {
    for (auto& b : m.boards()) {
        const TvCable c = cable(b->desc(), input);
        const bool same = b.get() == &capturer;
        if (second_generation ? c == TvCable::Decoder2 && same
                              : (c == TvCable::Onboard && same) ||
                                    (c == TvCable::Capture && !same && capturer.desc().multimedia))
            return b.get();
    }
    return nullptr;
}

bool pulled(Machine& m, Adapter& source, TvInput input) {
    for (const TvUnplugged* u : m.desc().faults_of<TvUnplugged>(source.index()))
        if (u->input == input) return true;
    return m.desc().fault<TvNoSignal>(source.index()) != nullptr;
}

// The board's TV output goes out over its cables to the second-generation
// decoder only as the loopback sets it: the modulator in output mode 4 and
// TV_RGB_CNTL bit 1 clear.  (The first-generation paths take the picture
// whatever these hold.)
bool tv_output_sending(Adapter& source) {
    using namespace mmio_reg;
    const RegisterFile& r = source.regs();
    return TV_MODULATOR_OUT_MODE.get(r.peek(TV_MODULATOR_CNTL1)) == TV_MODULATOR_LOOPBACK &&
           TV_RGB_OUT_HOLD.get(r.peek(TV_RGB_CNTL)) == 0;
}

// The board whose TV output reaches the second-generation decoder's input
// (cabled, not pulled, sending), or null.
Adapter* decoder2_source(Machine& m, Adapter& board, TvInput input) {
    Adapter* source = cabled_to(m, board, input, true);
    if (source == nullptr || pulled(m, *source, input) || !tv_output_sending(*source)) return nullptr;
    return source;
}

// The second-generation decoder of the board, on VIP or on I2C.
Decoder2* decoder2_of(Adapter& b) {
    for (auto& d : b.blocks().vip.devices)
        if (auto* dec = dynamic_cast<Decoder2*>(d.get())) return dec;
    return b.blocks().i2c.decoder != nullptr ? &b.blocks().i2c.decoder->chip() : nullptr;
}
Decoder1* decoder1_of(Adapter& b) {
    for (auto& d : b.blocks().vip.devices)
        if (auto* dec = dynamic_cast<Decoder1*>(d.get())) return dec;
    return nullptr;
}

// The input the second-generation decoder has selected, if it is one a
// cable can reach.
bool decoder2_input(Decoder2& d, TvInput* input) {
    const u32 adc = d.peek(decoder_reg::ADC_CNTL0), yc = decoder_reg::YC_MODE.get(d.peek(decoder_reg::STANDARD_SELECT));
    if (decoder_reg::Y_INPUT_SEL.get(adc) == 2 && yc == 0) {
        *input = TvInput::Composite;
        return true;
    }
    if (decoder_reg::Y_INPUT_SEL.get(adc) == 4 && decoder_reg::C_INPUT_SEL.get(adc) == 1 && yc == 1) {
        *input = TvInput::Svideo;
        return true;
    }
    return false;
}

Reception reception(Machine& m, Adapter& b) {
    Reception r;
    if (Decoder1* d1 = decoder1_of(b)) {
        const u32 sel = decoder1_reg::DECODER1_INPUT_SEL.get(d1->regs[decoder1_reg::DECODER1_INPUT / 4]);
        if (sel == DECODER1_COMPOSITE || sel == DECODER1_SVIDEO) {
            r.input = sel == DECODER1_COMPOSITE ? TvInput::Composite : TvInput::Svideo;
            r.source = cabled_to(m, b, r.input, false);
        }
    }
    if (r.source == nullptr)
        if (Decoder2* d2 = decoder2_of(b); d2 != nullptr && decoder2_input(*d2, &r.input)) {
            // Its fields carry a picture only while its DSP decodes.
            r.source = d2->dsp().decoding() ? decoder2_source(m, b, r.input) : nullptr;
            r.layout = Layout::Second;
            return r;
        }
    if (r.source != nullptr && pulled(m, *r.source, r.input)) r.source = nullptr;
    return r;
}

struct Yuv {
    u8 y, cb, cr;
};

u8 clamp_byte(double v) { return static_cast<u8>(std::clamp(std::floor(v + 0.5), 0.0, 255.0)); }

Yuv to_yuv(const u8* rgb) {
    const double r = rgb[0], g = rgb[1], b = rgb[2];
    return {static_cast<u8>(static_cast<i32>(0.257 * r + 0.504 * g + 0.098 * b + 16 + 0.5)),
            static_cast<u8>(static_cast<i32>(-0.148 * r - 0.291 * g + 0.439 * b + 128 + 0.5)),
            static_cast<u8>(static_cast<i32>(0.439 * r - 0.368 * g - 0.071 * b + 128 + 0.5))};
}

// The loop's colour error on the cabled board: hue turned, saturation
// scaled, luma scaled above black and shifted.
struct ColourError {
    double degrees = 0, factor = 1, gain = 1, offset = 0;
    bool any() const { return degrees != 0 || factor != 1 || gain != 1 || offset != 0; }
    bool operator==(const ColourError&) const = default;
    Yuv apply(Yuv p) const {
        const double u = (p.cb - 128.0) * U_SCALE, v = (p.cr - 128.0) * V_SCALE;
        const double a = degrees * std::numbers::pi / 180;
        const double u2 = factor * (u * std::cos(a) - v * std::sin(a));
        const double v2 = factor * (u * std::sin(a) + v * std::cos(a));
        const u8 y = gain == 1 && offset == 0 ? p.y : clamp_byte(BLACK_Y + gain * (p.y - BLACK_Y) + offset);
        return {y, clamp_byte(u2 / U_SCALE + 128), clamp_byte(v2 / V_SCALE + 128)};
    }
};

ColourError colour_error(Machine& m, Adapter& source) {
    ColourError e;
    for (const TvHue* h : m.desc().faults_of<TvHue>(source.index())) e.degrees += h->degrees;
    for (const TvSaturation* s : m.desc().faults_of<TvSaturation>(source.index())) e.factor *= s->factor;
    for (const TvLuma* l : m.desc().faults_of<TvLuma>(source.index())) {
        e.gain *= l->gain;
        e.offset = e.offset * l->gain + l->offset;
    }
    return e;
}

// The field a reception gives: the lines of 720 pairs, made again only when
// the sampled picture, the colour error or the layout changed.
const std::vector<u8>& make_field(Machine& m, const Reception& r, TvLoopState& s) {
    s.picture.clear();
    const bool picture = r.source != nullptr && monitor_sample(*r.source, PICTURE_WIDTH, FIELD_LINES, &s.picture);
    if (!picture) s.picture.clear();
    const ColourError error = picture ? colour_error(m, *r.source) : ColourError{};
    const ColourError made{s.field_degrees, s.field_factor, s.field_gain, s.field_offset};
    const u32 key = (r.layout == Layout::Second ? 1u : 0u);
    if (!s.field.empty() && s.picture == s.field_picture && error == made && key == s.field_layout) return s.field;
    s.field_picture = s.picture;
    s.field_degrees = error.degrees, s.field_factor = error.factor, s.field_layout = key;
    s.field_gain = error.gain, s.field_offset = error.offset;
    s.field.assign(FIELD_WIDTH * 2 * FIELD_LINES, 0);
    std::vector<Yuv> line(FIELD_WIDTH, Yuv{BLACK_Y, NEUTRAL, NEUTRAL});
    for (u32 l = 0; l < FIELD_LINES; ++l) {
        if (picture)
            for (u32 c = 0; c < PICTURE_WIDTH; ++c) {
                const Yuv p = to_yuv(&s.picture[3 * (l * PICTURE_WIDTH + c)]);
                line[PICTURE_FIRST + c] = error.any() ? error.apply(p) : p;
            }
        u8* out = &s.field[l * FIELD_WIDTH * 2];
        for (u32 c = 0; c < FIELD_WIDTH; c += 2, out += 4) {
            const Yuv& p0 = line[c];
            const Yuv& p1 = line[c + 1];
            if (r.layout == Layout::First) {
                out[0] = p0.y, out[1] = p0.cb, out[2] = p1.y, out[3] = p0.cr;
            } else {
                out[0] = p0.cb, out[1] = p0.y, out[2] = p0.cr, out[3] = p1.y;
            }
        }
    }
    return s.field;
}

void write_field(Machine& m, Adapter& b, TvLoopState& s) {
    const Reception r = reception(m, b);
    if (r.source == nullptr && decoder1_of(b) == nullptr && decoder2_of(b) == nullptr) return;  // no decoder
    const std::vector<u8>& field = make_field(m, r, s);
    RegisterFile& regs = b.regs();
    const u32 pitch = PITCH.get(regs.peek(CAP0_BUF_PITCH));
    const u32 line_bytes = FIELD_WIDTH * 2;
    const ChipSpace chip(m, b, regs);
    for (const u32 reg : BUFFERS) {
        const u32 base = regs.peek(reg);
        for (u32 l = 0; l < FIELD_LINES; ++l)
            if (u8* p = chip.video(u64(base) + l * pitch, line_bytes))
                std::memcpy(p, &field[l * line_bytes], line_bytes);
    }
    ++s.fields;
    ++s.fields_since_on;
}

bool port_on(RegisterFile& regs) {
    return regs.peek(FCP_CNTL) == FCP_ON && (regs.peek(CAP0_TRIG_CNTL) & CAPTURE_ENABLE) != 0;
}
}  // namespace

bool tv_loop_decoder2_signal(Machine& m, Adapter& board) {
    Decoder2* d2 = decoder2_of(board);
    TvInput input{};
    return d2 != nullptr && decoder2_input(*d2, &input) && decoder2_source(m, board, input) != nullptr;
}

void install_tv_loop(const BlockContext& block, TvLoopState& state) {
    Machine& m = block.machine;
    Adapter& b = block.board;
    TvLoopState* s = &state;
    // The second-generation decoder's lock follows what reaches its input.
    if (Decoder2* d2 = decoder2_of(b)) d2->dsp().set_signal_source([&m, &b] { return tv_loop_decoder2_signal(m, b); });
    // A write to either register of the port: a port that comes on counts
    // its ticks from this one; one switched off by its enable bit while its
    // clock still runs completes its first field.
    auto changed = [&m, &b, s](bool by_enable_bit) {
        const bool on = port_on(b.regs());
        if (on && !s->on) {
            s->fields_since_on = 0;
            s->last_tick = m.clock().bios_ticks();
        } else if (!on && s->on && by_enable_bit && b.regs().peek(FCP_CNTL) == FCP_ON && s->fields_since_on == 0) {
            write_field(m, b, *s);
        }
        s->on = on;
    };
    block.on_store(CAP0_TRIG_CNTL, [changed](u32) { changed(true); });
    block.on_store(FCP_CNTL, [changed](u32) { changed(false); });
    m.clock().observe([&m, &b, s] {
        if (!s->on) return;
        const u32 tick = m.clock().bios_ticks();
        if (tick == s->last_tick) return;
        s->last_tick = tick;
        write_field(m, b, *s);
    });
}

}  // namespace sim
