// zelaudio's SPDIF test (test 7): the receiver board on a bit-banged I2C bus
// on the graphics chip's VGA DDC lines, and the SPDIF run.
#pragma once
#include "inc/qrl_types.h"

struct TEST;

// The receiver board's port: written at 0x7E, read at 0x7F.
constexpr u8 SPDIF_BOARD_ADDRESS = 0x7E;
constexpr u8 SPDIF_BOARD_IDLE = 0x7F;   // the port with no SPDIF arriving
constexpr u8 SPDIF_DETECTED = 0x80;     // input bit 7
constexpr const char* SPDIF_DATA_FILE = "spdif44k.hex";

// Results of the SPDIF run.
constexpr u32 SPDIF_PASSED = 0, SPDIF_NO_BOARD = 0x10, SPDIF_NO_FILE_SIZE = 0x20, SPDIF_NO_SIGNAL = 0x30,
              SPDIF_NO_FIRMWARE = 0x500, SPDIF_NOT_SENT = 0x600;

// The bit-banged bus: lines 1 data enable, 2 clock enable, 3 data level, 4
// clock level.  Each change is a read-modify-write and two reads.
void ddc_line_set(int line, int level);
int ddc_line_get();  // the data input
void ddc_i2c_delay();
void ddc_i2c_start();
void ddc_i2c_stop();
int ddc_i2c_read_ack();
void ddc_i2c_write_byte(u8 byte);
u8 ddc_i2c_read_byte();
u8 reverse_bits8(u8 byte);
// One-byte transfers; the acknowledges are read but not judged.
void ddc_i2c_write(u8 address, u8 byte);
void ddc_i2c_read(u8 address, u8* byte);

u32 spdif_test_run();
i16 test_kinetra2_spdif(TEST* t);
