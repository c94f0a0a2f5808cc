// The I2C engine: a go write to I2C_CNTL_0 (bit 12) latches one transaction
// from the control words and runs it inside the write: the address bytes
// from the front of the I2C_DATA queue, then the data, then the stop.  The
// address byte count is I2C_CNTL_1 bits 10-8 when they are not 0, else bits
// 5-4; the first address byte selects the device.  A receive (I2C_CNTL_0
// bits 10 and 6) reads I2C_CNTL_1 bits 3-0 bytes (0 meaning 16) into the
// read queue; a write sends every queued byte after the address bytes.  A
// transaction whose queue holds no address byte goes on with the device
// last addressed.
//
// The bus is busy for 0.1 ms of the machine's time a byte (address and
// data), and the go bit reads 1 until then; a go write while busy starts
// nothing.  The time limit in I2C_CNTL_1 bits 31-24 counts in those byte
// times (0: none): a transaction that would run longer stops there and sets
// the halted bit (2).  A device that is not there, or does not acknowledge,
// sets the no-acknowledge bit (1) and reads 0xFF.  Writing 1 to status bits
// 0, 1, 2 and 5 clears them; bit 0 is set when a transaction ends.  Every
// transaction goes into the log.
//
// The GPIO lines of the DVI DDC pins (GPIO_DVI_DDC): enables in bits 17
// (SCL) and 16 (SDA), outputs in bits 1 and 0, inputs in bits 9 and 8.  The
// lines are open-drain: low when an enabled output drives 0 or the slave
// pulls, high otherwise.  The slave (gpio_i2c_device) sees every change.  A
// test can script the next readings of the SDA input bit.
//
// Faults: i2c_no_ack (a device never acknowledges), i2c_stuck (the go bit
// never clears and nothing runs).
#include "platform/sim/adapter/i2c.h"

#include <cstdio>

#include "platform/sim/chips/audio_codec.h"
#include "platform/sim/chips/board_i2c.h"
#include "platform/sim/chips/i2c_decoder.h"
#include "platform/sim/adapter/vip.h"
#include "platform/sim/pc/machine.h"
#include "platform/sim/adapter/regfile.h"
#include "platform/sim/regmap.h"

namespace sim {

namespace {
using namespace i2c_reg;

constexpr u64 BYTE_NS = 100000;
constexpr u32 RECEIVE_MAX = 16;
constexpr size_t QUEUE_MAX = 32;  // bytes beyond are dropped
constexpr u8 BUS_IDLE = 0xFF;     // what a read sees with nobody driving the bus

std::string hex_byte(u8 v) {
    char text[3];
    std::snprintf(text, sizeof text, "%02X", v);
    return text;
}

u32 address_count(u32 cntl1) {
    const u32 high = (cntl1 >> 8) & 7;
    return high != 0 ? high : (cntl1 >> 4) & 3;
}

// One transaction of the engine; returns the bytes it put on the bus.
u32 run_transaction(I2cState& s, u32 cntl0, u32 cntl1) {
    I2cTransaction t{};
    t.read = (cntl0 & RECEIVE) != 0;
    t.start = (cntl0 & START) != 0;
    t.stop = (cntl0 & STOP) != 0;
    const u32 limit = cntl1 >> 24;
    u32 on_bus = 0;
    auto room = [&] { return limit == 0 || on_bus < limit; };

    // Address bytes: the first selects the device, a second one (10-bit
    // addressing) goes to it as data.
    std::vector<u8> data;
    const u32 addresses = address_count(cntl1);
    for (u32 i = 0; i < addresses && !s.queue.empty(); ++i) {
        const u8 b = s.queue.front();
        s.queue.pop_front();
        if (i == 0) {
            s.last_address = b & 0xFE;
            t.addressed = true;
        } else {
            data.push_back(b);
        }
        ++on_bus;
    }
    data.insert(data.end(), s.queue.begin(), s.queue.end());
    s.queue.clear();

    I2cDevice* dev = nullptr;
    if (s.last_address >= 0) {
        t.address = static_cast<u8>(s.last_address);
        auto it = s.devices.find(t.address);
        if (it != s.devices.end() && !s.no_ack.count(t.address)) dev = it->second.get();
    }
    if (dev != nullptr && t.addressed) dev->start(t.read);
    t.acked = dev != nullptr;

    if (t.read) {
        s.received.clear();
        const u32 count = (cntl1 & 0xF) == 0 ? RECEIVE_MAX : cntl1 & 0xF;
        for (u32 i = 0; i < count; ++i, ++on_bus) {
            if (!room()) {
                t.halted = true;
                break;
            }
            const u8 b = dev != nullptr ? dev->read() : BUS_IDLE;
            s.received.push_back(b);
            t.bytes.push_back(b);
        }
    } else {
        // The master stops sending at a missing acknowledge.
        for (size_t i = 0; i < data.size() && t.acked; ++i, ++on_bus) {
            if (!room()) {
                t.halted = true;
                break;
            }
            t.bytes.push_back(data[i]);
            t.acked = dev->write(data[i]);
        }
    }
    s.status |= STATUS_DONE | (t.acked ? 0 : STATUS_NACK) | (t.halted ? STATUS_HALT : 0);
    s.log.push_back(std::move(t));
    return on_bus;
}

// The GPIO lines after a write: SCL as the master leaves it, SDA as both
// sides leave it.
void drive_lines(I2cState& s, u32 gpio) {
    const bool scl = !((gpio & SCL_ENABLE) && !(gpio & SCL_OUT));
    const bool master_sda = !((gpio & SDA_ENABLE) && !(gpio & SDA_OUT));
    s.scl = scl;
    if (s.gpio_slave) {
        s.gpio_slave->lines(scl, master_sda);
        s.sda = s.gpio_slave->sda();
    } else {
        s.sda = master_sda;
    }
}
}  // namespace

bool I2cRegisters::write(u8 v) {
    if (pointer_next_) {
        pointer_ = v;
        pointer_next_ = false;
    } else {
        regs_[pointer_++] = v;
    }
    return true;
}

GpioI2cSlave::GpioI2cSlave(u8 address, std::unique_ptr<I2cDevice> device)
    : address_(address), device_(std::move(device)) {}

void GpioI2cSlave::lines(bool scl, bool master_sda) {
    const bool sda = master_sda && !pull_;
    if (scl_ && scl && sda != sda_) {
        // SDA moving while SCL is high: a start (falling) or a stop (rising).
        log.push_back(sda ? "stop" : "start");
        phase_ = sda ? Phase::Idle : Phase::Address;
        pull_ = false;
        bits_ = 0;
        shift_ = 0;
    } else if (!scl_ && scl) {
        rising(sda);
    } else if (scl_ && !scl) {
        falling();
    }
    scl_ = scl;
    sda_ = master_sda && !pull_;
}

// Bits are taken while SCL is high.
void GpioI2cSlave::rising(bool sda) {
    switch (phase_) {
        case Phase::Address:
        case Phase::Receive:
            shift_ = static_cast<u8>(shift_ << 1 | (sda ? 1 : 0));
            ++bits_;
            break;
        case Phase::Transmit: ++bits_; break;
        case Phase::MasterAck: master_acked_ = !sda; break;
        default: break;
    }
}

// SDA changes while SCL is low: the slave's acknowledge and its bits.
void GpioI2cSlave::falling() {
    switch (phase_) {
        case Phase::Address:
            if (bits_ < 8) break;
            if ((shift_ & 0xFE) != address_) {
                log.push_back("addr " + hex_byte(shift_) + " nack");
                phase_ = Phase::Idle;
                break;
            }
            reading_ = (shift_ & 1) != 0;
            device_->start(reading_);
            log.push_back("addr " + hex_byte(shift_) + " ack");
            pull_ = true;
            phase_ = Phase::AddressAck;
            break;
        case Phase::AddressAck:
            pull_ = false;
            if (reading_) {
                load_next();
            } else {
                phase_ = Phase::Receive;
                bits_ = 0;
            }
            break;
        case Phase::Receive:
            if (bits_ < 8) break;
            pull_ = device_->write(shift_);
            log.push_back("write " + hex_byte(shift_) + (pull_ ? " ack" : " nack"));
            phase_ = Phase::ReceiveAck;
            break;
        case Phase::ReceiveAck:
            pull_ = false;
            phase_ = Phase::Receive;
            bits_ = 0;
            break;
        case Phase::Transmit:
            if (bits_ < 8) {
                pull_ = !((out_ >> (7 - bits_)) & 1);
            } else {
                pull_ = false;
                phase_ = Phase::MasterAck;
            }
            break;
        case Phase::MasterAck:
            log.push_back(master_acked_ ? "master ack" : "master nack");
            if (master_acked_)
                load_next();
            else
                phase_ = Phase::Idle;
            break;
        case Phase::Idle: break;
    }
}

void GpioI2cSlave::load_next() {
    out_ = device_->read();
    log.push_back("read " + hex_byte(out_));
    bits_ = 0;
    phase_ = Phase::Transmit;
    pull_ = !(out_ & 0x80);
}

void install_i2c_registers(const BlockContext& block, I2cState& state) {
    I2cState* s = &state;
    RegisterFile& regs = block.regs;
    const int board = block.index();
    const BoardDesc& d = block.desc().boards[static_cast<size_t>(board)];
    for (u8 a : d.i2c_devices) s->devices[a] = std::make_unique<I2cRegisters>();
    install_board_i2c_devices(block.desc(), board, state);  // the multimedia board's own (board_i2c.cpp)
    install_audio_codec(block, state);                       // the codec and the decoders' I2S (audio_codec.cpp)
    bool ten_bit = false;
    if (i2c_decoder_address(d.i2c_decoder, &ten_bit)) {
        auto chip = std::make_unique<Decoder2>(d.decoder_revision, &block.machine.clock(),
                                               decoder_dsp_settings(block.machine, board),
                                               block.desc().fault<ShuttleStuck>(board) != nullptr);
        auto dec = std::make_unique<I2cDecoder>(d.i2c_decoder, ten_bit, std::move(chip));
        s->decoder = dec.get();
        s->devices[dec->bus_address()] = std::move(dec);
    }
    if (d.gpio_i2c_device != 0)
        s->gpio_slave = std::make_unique<GpioI2cSlave>(d.gpio_i2c_device, std::make_unique<I2cRegisters>());
    for (const I2cNoAck* f : block.desc().faults_of<I2cNoAck>(board)) s->no_ack.insert(static_cast<u8>(f->address));
    s->stuck = block.desc().fault<I2cStuck>(board) != nullptr;

    Machine* mp = &block.machine;
    auto busy = [s, mp] { return s->stuck || mp->clock().now_ns() < s->busy_until_ns; };

    // Status bits, the stored controls and the go bit while the bus is busy.
    block.on_read(I2C_CNTL_0, [s, &regs, busy](u32) { return regs.peek(I2C_CNTL_0) | s->status | (busy() ? GO : 0); });
    // Status bits written 1 clear; a go write while idle runs a transaction.
    block.on_write(I2C_CNTL_0, [s, mp, &regs, busy](u32 off, int width, u32 v) {
        const u32 mask = lane_put(0, off, width, 0xFFFFFFFF);
        const u32 word = lane_put(regs.peek(I2C_CNTL_0), off, width, v);
        s->status &= ~(word & mask & STATUS_BITS);
        regs.poke(I2C_CNTL_0, word & ~(STATUS_BITS | GO));
        if (!(word & mask & GO) || busy()) return;
        const u32 bytes = run_transaction(*s, word, regs.peek(I2C_CNTL_1));
        s->busy_until_ns = mp->clock().now_ns() + bytes * BYTE_NS;
    });
    // The byte queue: writes fill the next transaction's queue, reads take
    // what the last receive read.
    block.on_write(I2C_DATA, [s](u32 off, int width, u32 v) {
        if (s->queue.size() < QUEUE_MAX) s->queue.push_back(static_cast<u8>(lane_put(0, off, width, v)));
    });
    block.on_read(I2C_DATA, [s](u32) -> u32 {
        if (s->received.empty()) return BUS_IDLE;
        const u8 b = s->received.front();
        s->received.pop_front();
        return b;
    });

    // The GPIO lines: enables and outputs are stored, the inputs follow the
    // lines (SDA from the script first).
    block.on_store(GPIO_DVI_DDC, [s](u32 lines) { drive_lines(*s, lines); });
    block.on_read(GPIO_DVI_DDC, [s, &regs](u32) {
        bool sda = s->sda;
        if (!s->sda_script.empty()) {
            sda = s->sda_script.front();
            s->sda_script.pop_front();
        }
        return (regs.peek(GPIO_DVI_DDC) & ~(SCL_IN | SDA_IN)) | (s->scl ? SCL_IN : 0) | (sda ? SDA_IN : 0);
    });
}

}  // namespace sim
