// The second-generation decoder over the VIP bus or the I2C engine: the
// probe on both buses, the one register path the program's decoder services
// take, the decoder's I2C register and FIFO transfers, the FIFO injection
// from a file, the BIOS wait, the VIP-connector query and two test functions
// that no row of the table uses.
#pragma once
#include "inc/qrl_types.h"

struct TEST;

// I2C address pairs the probe tries: 7-bit, then 10-bit.
struct I2cAddressPair {
    u16 seven_bit, ten_bit;
};
constexpr I2cAddressPair DECODER_I2C_PAIRS[] = {{0x20, 0x40}, {0x21, 0x42}, {0x44, 0x88}, {0x45, 0x8A}};

i16 probe_decoder();
i16 init_and_probe_decoder();

void decoder_bus_read(u16 reg, u32* value);
void decoder_bus_write(u16 reg, u32 value);
void decoder_bus_read8(u16 reg, u32* value);
void decoder_bus_write8(u16 reg, u32 value);
// The same as the decoder services' register path.
u32 decoder_bus_read32(u16 reg);

u32 i2c_decoder_read(u16 reg);
void i2c_decoder_write(u16 reg, u32 value);
void i2c_decoder_write_block(u16 reg, const u8* bytes, u8 count);
void i2c_fifo_write(u8 fifo, const u8* bytes, u8 count);
void i2c_fifo_read(u8 fifo, u8* bytes, u8 count);

void inject_fifo_file(const char* path, u32 count, u16 fifo, u16 endianness);
void int15_delay_ms(u32 milliseconds);
i16 vip_connector_present();

i16 test_k2_detect(TEST* t);
i16 test_vip_connector(TEST* t);
