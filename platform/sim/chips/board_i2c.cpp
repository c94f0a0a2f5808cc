// The multimedia board's devices on the I2C engine's bus.  Each is there
// when `i2c_board_devices` names it, acknowledges unless the fault
// `i2c_no_ack` names its address (the engine's bus does that), acts inside
// the transfer that reaches it and keeps what it receives:
//   tuner           0xC6  divider high, divider low, control, band; its
//                         status byte: bits 2..0 are 0 while the divider
//                         lies within 32 of the divider of the station at
//                         `tuner_station` (with its IF), else 2
//   afc             0x40  one status byte: bit 0 clear while the tuner
//                         module's divider lies within that window
//   if_pll          0x86  registers 0-2
//   audio_switch    0x90  three-byte commands
//   silicon_tuner   0xC0  registers 0-19; register 14 bit 0 set while
//                         register 7 bits 2..0 equal `silicon_tuner_range`,
//                         bits 2..0 all set once it is programmed (register
//                         2 = 0x86 or 0x20, register 7 bit 7 clear) on that
//                         range; registers 17-19 its identification
//   audio_processor 0x80  16-bit demodulator and DSP registers and control
//                         words; demodulator 0x007E the standard result
//                         (`audio_standard_result`)
//   audio_chips     0x82  registers 0-3 and 8; 0xB4 registers 4-10; 0xB6
//                         one byte
//   eeprom          0xA8  128 bytes: byte i = i, the maker's signature at
//                         64-66, at 127 the XOR of the bytes 8b .. 8b + 15
//                         for b = 0..7 (spoiled by `eeprom_checksum`)
//   board_device    0x8A  and 0x88 (its address bit 1 is not decoded): 256
//                         registers, 0x17 its identity
//                         (`board_device_identity`), read-only
//   external_video  0x76  registers 10-26
// A register a chip does not have refuses its byte.
#include "platform/sim/chips/board_i2c.h"

#include <cmath>

#include "platform/sim/desc/desc.h"
#include "inc/zel_product.h"

namespace sim {

namespace {
constexpr int EEPROM_SIZE = 128;
constexpr u8 EEPROM_SIGNATURE_AT = 64, EEPROM_SUM_AT = 127;

// The registers of the silicon tuner.
constexpr u8 ST_MODE = 2, ST_RANGE = 7, ST_STATUS = 14, ST_ID = 17;
constexpr u8 ST_PROGRAMMING = 0x86, ST_RUNNING = 0x20;
constexpr u8 ST_SEARCH = 0x80;
constexpr int ST_REGISTERS = 20;

class SiliconTuner : public BoardRegisters {
  public:
    explicit SiliconTuner(u8 range) : BoardRegisters(ST_REGISTERS), range_(range) {
        for (int i = 0; i < 3; ++i) regs_[ST_ID + i] = zel_product::SILICON_TUNER_ID[i];
    }

  protected:
    u8 value(u8 r) const override {
        if (r != ST_STATUS) return regs_[r];
        const bool on_range = (regs_[ST_RANGE] & 7) == range_;
        const bool programmed =
            (regs_[ST_MODE] == ST_PROGRAMMING || regs_[ST_MODE] == ST_RUNNING) && !(regs_[ST_RANGE] & ST_SEARCH);
        return on_range ? (programmed ? 0x07 : 0x01) : 0x00;
    }
    bool writable(u8 r) const override { return r != ST_STATUS && r < ST_ID; }

  private:
    u8 range_;
};

constexpr u8 BOARD_IDENTITY = 0x17;
class BoardDevice : public BoardRegisters {
  public:
    explicit BoardDevice(u8 identity) : BoardRegisters(256) { regs_[BOARD_IDENTITY] = identity; }

  protected:
    bool writable(u8 r) const override { return r != BOARD_IDENTITY; }
};

// One byte: every byte written replaces it.
class OneByte : public BoardI2cDevice {
  public:
    u8 read() override { return value_; }

  protected:
    bool take(size_t, u8 v) override {
        value_ = v;
        return true;
    }

  private:
    u8 value_ = 0;
};

// Commands of three bytes.
class AudioSwitch : public BoardI2cDevice {
  public:
    u8 read() override { return 0xFF; }

  protected:
    bool take(size_t at, u8) override { return at < 3; }
};

// Status bit 0 from the tuner module's divider.
class AfcDevice : public BoardI2cDevice {
  public:
    explicit AfcDevice(const TunerModule* tuner) : tuner_(tuner) {}
    u8 read() override { return tuner_ != nullptr && tuner_->on_station() ? 0 : 1; }

  protected:
    bool take(size_t, u8) override { return true; }

  private:
    const TunerModule* tuner_;
};

// A second address of one device.
class Alias : public I2cDevice {
  public:
    explicit Alias(I2cDevice& target) : target_(target) {}
    void start(bool read) override { target_.start(read); }
    bool write(u8 v) override { return target_.write(v); }
    u8 read() override { return target_.read(); }

  private:
    I2cDevice& target_;
};

std::vector<int> span(int first, int last) {
    std::vector<int> r;
    for (int i = first; i <= last; ++i) r.push_back(i);
    return r;
}

void add(I2cState& s, u8 address, std::unique_ptr<I2cDevice> d) { s.devices[address] = std::move(d); }
}  // namespace

namespace {
// The n-th address of a kind, from the table of names.
u8 address_of(BoardI2cKind k, int n = 0) {
    for (const BoardI2cName& b : board_i2c_names())
        if (b.kind == k) return b.addresses[n];
    return 0;
}
}  // namespace

const std::vector<BoardI2cName>& board_i2c_names() {
    static const std::vector<BoardI2cName> names = {
        {"tuner", BoardI2cKind::Tuner, {0xC6}},
        {"afc", BoardI2cKind::Afc, {0x40}},
        {"if_pll", BoardI2cKind::IfPll, {0x86}},
        {"audio_switch", BoardI2cKind::AudioSwitch, {0x90}},
        {"silicon_tuner", BoardI2cKind::SiliconTuner, {0xC0}},
        {"audio_processor", BoardI2cKind::AudioProcessor, {0x80}},
        {"audio_chips", BoardI2cKind::AudioChips, {0x82, 0xB4, 0xB6}},
        {"eeprom", BoardI2cKind::Eeprom, {0xA8}},
        {"board_device", BoardI2cKind::BoardDevice, {0x8A, 0x88}},
        {"external_video", BoardI2cKind::ExternalVideo, {0x76}},
    };
    return names;
}

void BoardI2cDevice::start(bool read) {
    if (!read) received.emplace_back();
    started(read);
}

// A transfer that goes on with the device last addressed adds to the last
// write.
bool BoardI2cDevice::write(u8 v) {
    if (received.empty()) received.emplace_back();
    received.back().push_back(v);
    return take(received.back().size() - 1, v);
}

BoardRegisters::BoardRegisters(int size, std::vector<int> present)
    : regs_(static_cast<size_t>(size)), present_(static_cast<size_t>(size), present.empty()), size_(size) {
    for (int r : present) present_[static_cast<size_t>(r)] = true;
}

bool BoardRegisters::take(size_t at, u8 v) {
    if (at == 0) {
        if (v >= size_ || !present_[v]) return false;
        pointer_ = v;
        return true;
    }
    if (!present_[pointer_]) return false;
    if (writable(pointer_)) regs_[pointer_] = v;
    pointer_ = advance(pointer_);
    return true;
}

u8 BoardRegisters::read() {
    const u8 v = value(pointer_);
    pointer_ = advance(pointer_);
    return v;
}

TunerModule::TunerModule(double station_mhz, double if_mhz)
    : station_divider_(station_mhz > 0 ? static_cast<int>((station_mhz + if_mhz) * 16.0) : -1) {}

bool TunerModule::on_station() const {
    return station_divider_ >= 0 && std::abs(static_cast<int>(divider) - station_divider_) <= WINDOW;
}

bool TunerModule::take(size_t at, u8 v) {
    if (at >= 4) return false;
    bytes_[at] = v;
    if (at == 3) {
        divider = static_cast<u16>(bytes_[0] << 8 | bytes_[1]);
        control = bytes_[2];
        band = bytes_[3];
    }
    return true;
}

void AudioProcessor::started(bool read) {
    if (read) out_high_ = true;
}

bool AudioProcessor::take(size_t at, u8 v) {
    if (at == 0) {
        sub_ = v;
        return v == 0x00 || (v >= 0x10 && v <= 0x13);
    }
    const bool control = sub_ == 0x00, reads = sub_ == 0x11 || sub_ == 0x13;
    const size_t length = control || reads ? 3 : 5;
    if (at >= length) return false;
    if (at % 2 == 1) {
        high_ = v;
        return true;
    }
    const u16 word = static_cast<u16>(high_ << 8 | v);
    if (control) {
        controls.push_back(word);
        if (word & 0x8000) dem.clear(), dsp.clear();
    } else if (at == 2) {
        reg_ = word;
        if (reads) {
            const bool is_dsp = sub_ == 0x13;
            out_ = !is_dsp && reg_ == STANDARD_RESULT ? result_ : (is_dsp ? dsp : dem)[reg_];
            out_high_ = true;
        }
    } else {
        (sub_ == 0x12 ? dsp : dem)[reg_] = word;
    }
    return true;
}

u8 AudioProcessor::read() {
    const u8 v = out_high_ ? static_cast<u8>(out_ >> 8) : static_cast<u8>(out_);
    out_high_ = !out_high_;
    return v;
}

std::vector<u8> board_eeprom_image(bool spoiled) {
    std::vector<u8> image(EEPROM_SIZE);
    for (int i = 0; i < EEPROM_SIZE; ++i) image[static_cast<size_t>(i)] = static_cast<u8>(i);
    for (int i = 0; i < 3; ++i) image[EEPROM_SIGNATURE_AT + i] = zel_product::EEPROM_SIGNATURE[i];
    u8 sum = 0;
    for (int b = 0; b < 8; ++b)
        for (int i = 0; i < 16; ++i) sum ^= image[static_cast<size_t>(8 * b + i)];
    image[EEPROM_SUM_AT] = spoiled ? static_cast<u8>(~sum) : sum;
    return image;
}

void install_board_i2c_devices(const MachineDesc& desc, int board, I2cState& state) {
    const BoardDesc& d = desc.boards[static_cast<size_t>(board)];
    auto named = [&](BoardI2cKind k) { return (d.i2c_board_devices & board_i2c_bit(k)) != 0; };

    TunerModule* tuner = nullptr;
    if (named(BoardI2cKind::Tuner)) {
        auto t = std::make_unique<TunerModule>(d.tuner_station, d.tuner_station_if);
        tuner = t.get();
        add(state, address_of(BoardI2cKind::Tuner), std::move(t));
    }
    if (named(BoardI2cKind::Afc)) add(state, address_of(BoardI2cKind::Afc), std::make_unique<AfcDevice>(tuner));
    if (named(BoardI2cKind::IfPll)) add(state, address_of(BoardI2cKind::IfPll), std::make_unique<BoardRegisters>(3));
    if (named(BoardI2cKind::AudioSwitch)) add(state, address_of(BoardI2cKind::AudioSwitch), std::make_unique<AudioSwitch>());
    if (named(BoardI2cKind::SiliconTuner)) add(state, address_of(BoardI2cKind::SiliconTuner), std::make_unique<SiliconTuner>(d.silicon_tuner_range));
    if (named(BoardI2cKind::AudioProcessor))
        add(state, address_of(BoardI2cKind::AudioProcessor), std::make_unique<AudioProcessor>(d.audio_standard_result));
    if (named(BoardI2cKind::AudioChips)) {
        add(state, address_of(BoardI2cKind::AudioChips, 0), std::make_unique<BoardRegisters>(9, std::vector<int>{0, 1, 2, 3, 8}));
        add(state, address_of(BoardI2cKind::AudioChips, 1), std::make_unique<BoardRegisters>(11, span(4, 10)));
        add(state, address_of(BoardI2cKind::AudioChips, 2), std::make_unique<OneByte>());
    }
    if (named(BoardI2cKind::Eeprom)) {
        auto e = std::make_unique<BoardRegisters>(EEPROM_SIZE);
        const std::vector<u8> image = board_eeprom_image(desc.fault<EepromChecksum>(board) != nullptr);
        for (int i = 0; i < EEPROM_SIZE; ++i) e->set_reg(static_cast<u8>(i), image[static_cast<size_t>(i)]);
        add(state, address_of(BoardI2cKind::Eeprom), std::move(e));
    }
    if (named(BoardI2cKind::BoardDevice)) {
        auto b = std::make_unique<BoardDevice>(d.board_device_identity);
        auto alias = std::make_unique<Alias>(*b);
        add(state, address_of(BoardI2cKind::BoardDevice, 0), std::move(b));
        add(state, address_of(BoardI2cKind::BoardDevice, 1), std::move(alias));
    }
    if (named(BoardI2cKind::ExternalVideo)) add(state, address_of(BoardI2cKind::ExternalVideo), std::make_unique<BoardRegisters>(27, span(10, 26)));
}

}  // namespace sim
