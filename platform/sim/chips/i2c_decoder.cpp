// The second-generation decoder behind the I2C engine: register and FIFO
// access by I2C transactions (see i2c_decoder.h).  The engine selects the
// chip by the first address byte and hands it every further byte, so a
// 10-bit chip checks its low address byte itself.
#include "platform/sim/chips/i2c_decoder.h"

#include "platform/sim/regmap.h"

namespace sim {

namespace {
constexpr u8 TEN_BIT_PREFIX = 0xF0;
constexpr u8 FIFO_SUBADDRESS = 0x10;  // bytes from here on name a FIFO
constexpr u8 IDLE = 0xFF;

constexpr u16 SEVEN_BIT[] = {0x20, 0x21, 0x44, 0x45};
constexpr u16 TEN_BIT[] = {0x40, 0x42, 0x88, 0x8A};
}  // namespace

bool i2c_decoder_address(u16 address, bool* ten_bit) {
    for (u16 a : SEVEN_BIT)
        if (a == address) return !(*ten_bit = false);
    for (u16 a : TEN_BIT)
        if (a == address) return (*ten_bit = true);
    return false;
}

u8 i2c_decoder_bus_address(u16 address, bool ten_bit) {
    return ten_bit ? static_cast<u8>(TEN_BIT_PREFIX | ((address >> 7) & 6)) : static_cast<u8>(address << 1);
}

I2cDecoder::I2cDecoder(u16 address, bool ten_bit, std::unique_ptr<Decoder2> chip)
    : address_(address), ten_bit_(ten_bit), chip_(std::move(chip)) {}

u8 I2cDecoder::bus_address() const { return i2c_decoder_bus_address(address_, ten_bit_); }

// Value bytes short of a dword are stored one by one.
void I2cDecoder::flush() {
    for (int i = 0; i < pending_count_; ++i) chip_->write((reg_ + static_cast<u32>(i)) % decoder_reg::SPACE, 1, pending_[i]);
    pending_count_ = 0;
}

void I2cDecoder::start(bool read) {
    flush();
    read_at_ = 4;
    if (read) return;
    at_ = 0;
    sub_ = -1;
    if (!ten_bit_) selected_ = true;
}

bool I2cDecoder::write(u8 v) {
    if (ten_bit_ && at_ == 0 && sub_ < 0) {
        ++at_;
        selected_ = v == static_cast<u8>(address_);
        return selected_;
    }
    if (!selected_) return false;
    const int k = at_++ - (ten_bit_ ? 1 : 0);
    if (k == 0 && v >= FIFO_SUBADDRESS) {
        sub_ = v & 0x0F;
        return true;
    }
    if (sub_ >= 0) {
        chip_->fifo_push(static_cast<u32>(sub_), &v, 1);
        return true;
    }
    if (k == 0) {
        reg_ = static_cast<u32>(v & 0x0F) << 8;
    } else if (k == 1) {
        reg_ |= v;
    } else {
        pending_[pending_count_++] = v;
        if (pending_count_ == 4) {
            chip_->write(reg_, 4, u32(pending_[0]) | u32(pending_[1]) << 8 | u32(pending_[2]) << 16 | u32(pending_[3]) << 24);
            pending_count_ = 0;
            reg_ = (reg_ + 4) % decoder_reg::SPACE;
        }
    }
    return true;
}

u8 I2cDecoder::read() {
    if (!selected_) return IDLE;
    if (sub_ >= 0) {
        u8 b = 0;
        chip_->fifo_pop(static_cast<u32>(sub_), &b, 1);
        return b;
    }
    if (read_at_ == 4) {
        latch_ = chip_->read(reg_, 4);
        read_at_ = 0;
    }
    return static_cast<u8>(latch_ >> (8 * read_at_++));
}

}  // namespace sim
