// The decoder on VIP or I2C: the probe, the register path, the I2C register
// and FIFO transfers, the BIOS wait and the VIP-connector query.
#include "zellb/decoder_bus.h"

#include <cstdio>

#include "decoder_regs/register_names.h"
#include "videoin/decoder.h"
#include "videoin/i2c_bus.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"
#include "qrl/rom_reader.h"
#include "videoin/vip.h"
#include "inc/zel_product.h"

namespace {
// Two sentinels in decoder_device choose the bus for each register access: a real vip_device wins,
// then a real i2c_address, and with neither the access only prints a message.
constexpr u8 NO_VIP_DEVICE = 0xFF;
constexpr u16 NO_I2C_ADDRESS = 0xFFFF;
constexpr u8 NO_I2C = 0xFF;
constexpr u32 VIP_TIMED_OUT = 0x10;
// Registers have 12 address bits on both buses: this mask cuts them for VIP, queue_register for
// I2C.
constexpr u16 VIP_REGISTER_MASK = 0x0FFF;

// I2C_CNTL_0 words: prescale, the low control byte, and the start (8),
// stop (9), receive (10) and go (12) bits.
constexpr u32 CONTROL_IDLE = 0x14140027;
constexpr u32 CONTROL_WRITE = 0x14141327;
constexpr u32 CONTROL_READ = 0x14141727;
constexpr u32 CONTROL_FIFO_IDLE = 0x0A0A0027;
constexpr u32 CONTROL_FIFO_WRITE = 0x0A0A1307;
constexpr u32 CONTROL_FIFO_READ = 0x14141707;
constexpr u32 GO = 1u << 12;
// I2C_CNTL_1: time limit 0x28, bits 17-16 set, and the data byte count.
constexpr u32 COUNT_WORD_BASE = 0x28030000;
constexpr u32 FIFO_SUBADDRESS = 0x10;
constexpr u8 FIFO_MAX = 15;
constexpr u32 REGISTER_WAIT_MS = 2;
constexpr u32 BLOCK_WAIT_MS = 6;
// A go bit that never clears ends the wait after this many polls.
constexpr u32 GO_POLLS = 100000;

constexpr u16 ROM_INFO_VIP_CONNECTOR = 0x36;
constexpr u32 VIP_CONNECTOR_BYTE = 6;
constexpr u8 NO_VIP_CONNECTOR = 0x0F;

using qrl_viph::I2C_CNTL_0;
using qrl_viph::I2C_CNTL_1;
using qrl_viph::I2C_DATA;

// Only 1 selects 10-bit addressing; 0 and NO_I2C both count as 7-bit.
bool ten_bit() { return decoder_device.i2c_10bit == 1; }
u32 address_count() { return ten_bit() ? 2 : 1; }

// Bit 4 of I2C_CNTL_1 takes the address byte count on one chip, bit 8 on
// every other.
u32 address_count_field() {
    const u16 device = QRL_regr16(qrl_reg::DEVICE_ID);
    // A 7-bit address gives 1 << 8 = 0x100 and a 10-bit one 2 << 8 = 0x200; on the low-field chip
    // they are 0x10 and 0x20.
    return address_count() << (device == zel_product::I2C_COUNT_LOW_CHIP ? 4 : 8);
}

void queue(u8 byte) { QRL_regw32(I2C_DATA, byte); }

// In the 10-bit form, address bits 9-8 move to bits 2-1 of the first byte: 0x88 for reading gives
// 0xF1, 0x88. In the 7-bit form 0x44 gives 0x88 for writing and 0x89 for reading. i2c_address must
// already hold a real address.
void queue_address(bool read) {
    const u16 a = decoder_device.i2c_address;
    if (ten_bit()) {
        queue(static_cast<u8>(0xF0 | ((a >> 7) & 6) | (read ? 1 : 0)));
        queue(static_cast<u8>(a & 0xFF));
    } else {
        queue(static_cast<u8>(a << 1 | (read ? 1 : 0)));
    }
}

void queue_register(u16 reg) {
    // High part first: register 0x123 goes out as 0x01, 0x23.
    queue(static_cast<u8>((reg >> 8) & 0x0F));
    queue(static_cast<u8>(reg & 0xFF));
}

// Callers go on in the same way whether the bit cleared or the polls ran out.
void wait_go_clear() {
    for (u32 i = 0; i < GO_POLLS && (QRL_regr32(I2C_CNTL_0) & GO) != 0; ++i) {
    }
}

// Both checks run, so a call that is wrong in both ways prints both messages.
bool fifo_transfer_allowed(u8 fifo, u8 count) {
    bool ok = true;
    if (count > FIFO_MAX) {
        std::printf("Error.  The fifo size is greater than the maximum size\n");
        ok = false;
    }
    if (fifo != 4 && fifo != 7) {
        std::printf("Error.  Only FIFO_A or FIFO_D is support in I2C mode\n");
        ok = false;
    }
    return ok;
}

// The FIFO's sub-address written, and count data bytes after it.
void fifo_write_phase(u8 fifo, const u8* bytes, u8 count) {
    // The go bit comes last, once the address, the data and the count are all in place.
    QRL_regw32(I2C_CNTL_0, CONTROL_FIFO_IDLE);
    QRL_regw32(I2C_CNTL_1, 0);
    queue_address(false);
    queue(static_cast<u8>(fifo | FIFO_SUBADDRESS));
    for (u8 i = 0; i < count; ++i) queue(bytes[i]);
    // The sub-address counts as a data byte, while the address bytes have their own field: 12
    // bytes to a 7-bit address give 0x2803010D on most chips.
    QRL_regw32(I2C_CNTL_1, COUNT_WORD_BASE | address_count_field() | (count + 1u));
    QRL_regw32(I2C_CNTL_0, CONTROL_FIFO_WRITE);
    wait_go_clear();
}

bool vip_id_accepted(u32 id) { return id == zel_product::DECODER1_VIP_ID || id == zel_product::DECODER2_VIP_ID; }

// Register 0 of a VIP device; a cycle that times out reads as 0.
u32 vip_id(u8 device) {
    // Writing the bit back acknowledges an earlier timeout, so the test after the read speaks for
    // this cycle alone.
    QRL_regw32(qrl_viph::VIPH_TIMEOUT_STAT, QRL_regr32(qrl_viph::VIPH_TIMEOUT_STAT) | VIP_TIMED_OUT);
    u32 id = 0;
    vip_read(device, qrl_decoder::VIP_VENDOR_DEVICE_ID, &id, 4);
    if (QRL_regr32(qrl_viph::VIPH_TIMEOUT_STAT) & VIP_TIMED_OUT) id = 0;
    return id;
}

// i2c_decoder_read takes its address from decoder_device, so the candidate is stored there first;
// a match simply leaves it in place. Unlike the VIP probe, this accepts one id only.
bool i2c_id_at(u16 address, u8 is_ten_bit) {
    decoder_device.i2c_10bit = is_ten_bit;
    decoder_device.i2c_address = address;
    return i2c_decoder_read(qrl_decoder::VIP_VENDOR_DEVICE_ID) == zel_product::DECODER2_VIP_ID;
}

// The width matters on VIP only, as I2C fetches all 32 bits. With no bus, *value is left
// untouched.
void bus_read(u16 reg, u32* value, u8 width) {
    if (decoder_device.vip_device != NO_VIP_DEVICE) {
        vip_read(decoder_device.vip_device, reg & VIP_REGISTER_MASK, value, width);
    } else if (decoder_device.i2c_address != NO_I2C_ADDRESS) {
        *value = i2c_decoder_read(reg);
    } else {
        std::printf("Can't read the register\n");
    }
}

// Over I2C all four bytes are sent whatever the width, so value must then hold the whole register.
void bus_write(u16 reg, u32 value, u8 width) {
    if (decoder_device.vip_device != NO_VIP_DEVICE) {
        vip_write(decoder_device.vip_device, reg & VIP_REGISTER_MASK, value, width);
    } else if (decoder_device.i2c_address != NO_I2C_ADDRESS) {
        i2c_decoder_write(reg, value);
    } else {
        std::printf("Can't write the register\n");
    }
}
}  // namespace

// VIP devices 0 to 3 are tried before any I2C address, and the first match ends the search.
// Returns 1 when a decoder is found, else 0.
i16 probe_decoder() {
    decoder_device.vip_device = NO_VIP_DEVICE;
    for (u8 d = 0; d < 4; ++d)
        if (vip_id_accepted(vip_id(d))) {
            decoder_device.vip_device = d;
            return 1;
        }
    for (const I2cAddressPair& p : DECODER_I2C_PAIRS)
        if (i2c_id_at(p.seven_bit, 0) || i2c_id_at(p.ten_bit, 1)) return 1;
    // Without this the last candidate tried, 0x8A, would stay behind and send later accesses down
    // the I2C path.
    decoder_device.i2c_address = NO_I2C_ADDRESS;
    decoder_device.i2c_10bit = NO_I2C;
    return 0;
}

i16 init_and_probe_decoder() {
    VipConfig cfg{2, 15, 0, 0, 0, 0};
    // The probe starts with VIP cycles, so the VIP host is set up first.
    vip_init(&cfg);
    return probe_decoder();
}

void decoder_bus_read(u16 reg, u32* value) { bus_read(reg, value, 4); }
void decoder_bus_write(u16 reg, u32 value) { bus_write(reg, value, 4); }
void decoder_bus_read8(u16 reg, u32* value) { bus_read(reg, value, 1); }
void decoder_bus_write8(u16 reg, u32 value) { bus_write(reg, value, 1); }

u32 decoder_bus_read32(u16 reg) {
    // This 0 is what the caller gets when neither bus has a decoder.
    u32 v = 0;
    decoder_bus_read(reg, &v);
    return v;
}

// Two transfers make one read: the first writes the register number (2 data bytes), the second
// addresses the decoder for reading and fetches 4 bytes.
u32 i2c_decoder_read(u16 reg) {
    QRL_regw32(I2C_CNTL_0, CONTROL_IDLE);
    QRL_regw32(I2C_CNTL_1, 0);
    queue_address(false);
    queue_register(reg);
    QRL_regw32(I2C_CNTL_1, COUNT_WORD_BASE | 2 | address_count_field());
    QRL_regw32(I2C_CNTL_0, CONTROL_WRITE);
    // The first transfer needs this time to end before the engine is set up again for the second.
    int15_delay_ms(REGISTER_WAIT_MS);

    QRL_regw32(I2C_CNTL_0, CONTROL_IDLE);
    queue_address(true);
    QRL_regw32(I2C_CNTL_1, COUNT_WORD_BASE | 4 | address_count_field());
    QRL_regw32(I2C_CNTL_0, CONTROL_READ);
    int15_delay_ms(REGISTER_WAIT_MS);
    u32 v = 0;
    // The lowest byte arrives first: 78, 56, 34, 12 (hex) make 0x12345678.
    for (int i = 0; i < 4; ++i) v |= (QRL_regr32(I2C_DATA) & 0xFF) << (8 * i);
    return v;
}

void i2c_decoder_write(u16 reg, u32 value) {
    // Lowest byte first, the order in which i2c_decoder_read puts them together.
    const u8 bytes[4] = {static_cast<u8>(value), static_cast<u8>(value >> 8), static_cast<u8>(value >> 16),
                         static_cast<u8>(value >> 24)};
    QRL_regw32(I2C_CNTL_0, CONTROL_IDLE);
    QRL_regw32(I2C_CNTL_1, 0);
    queue_address(false);
    queue_register(reg);
    for (u8 b : bytes) queue(b);
    // Six data bytes: two of register number and four of value.
    QRL_regw32(I2C_CNTL_1, COUNT_WORD_BASE | 6 | address_count_field());
    QRL_regw32(I2C_CNTL_0, CONTROL_WRITE);
    int15_delay_ms(REGISTER_WAIT_MS);
}

void i2c_decoder_write_block(u16 reg, const u8* bytes, u8 count) {
    QRL_regw32(I2C_CNTL_0, CONTROL_IDLE);
    QRL_regw32(I2C_CNTL_1, 0);
    queue_address(false);
    queue_register(reg);
    for (u8 i = 0; i < count; ++i) queue(bytes[i]);
    QRL_regw32(I2C_CNTL_1, COUNT_WORD_BASE | (count + 2u) | address_count_field());
    QRL_regw32(I2C_CNTL_0, CONTROL_WRITE);
    int15_delay_ms(BLOCK_WAIT_MS);
}

void i2c_fifo_write(u8 fifo, const u8* bytes, u8 count) {
    if (!fifo_transfer_allowed(fifo, count)) return;
    fifo_write_phase(fifo, bytes, count);
}

void i2c_fifo_read(u8 fifo, u8* bytes, u8 count) {
    if (!fifo_transfer_allowed(fifo, count)) return;
    // With a count of 0 only the sub-address is sent, which picks the FIFO to read; the null
    // pointer is never followed.
    fifo_write_phase(fifo, nullptr, 0);
    queue_address(true);
    QRL_regw32(I2C_CNTL_1, COUNT_WORD_BASE | address_count_field() | count);
    QRL_regw32(I2C_CNTL_0, CONTROL_FIFO_READ);
    wait_go_clear();
    for (u8 i = 0; i < count; ++i) bytes[i] = static_cast<u8>(QRL_regr32(I2C_DATA));
}

void int15_delay_ms(u32 milliseconds) { int15_wait_us(milliseconds * 1000); }

// The ROM's segment in BIOS_1_SCRATCH's low word; a table that leads
// outside the ROM area reads as a board with the connector.
i16 vip_connector_present() {
    // A real-mode segment times 16 is its linear address: 0xC000 becomes 0xC0000.
    const u32 rom = (QRL_regr32(qrl_reg::BIOS_1_SCRATCH) & 0xFFFF) * 16;
    const std::optional<u32> table = rom_info_entry(rom, ROM_INFO_VIP_CONNECTOR);
    if (!table || *table == 0) return 1;
    const std::optional<u8> b = rom_byte(*table + VIP_CONNECTOR_BYTE);
    // The answer is 1 for a connector and 2 for none, never 0, so callers must compare it and not
    // test it as a truth value. An unreadable byte also gives 1.
    return b && *b == NO_VIP_CONNECTOR ? 2 : 1;
}
