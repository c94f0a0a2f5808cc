// The board's audio processor at 0x80: 16-bit demodulator and DSP registers
// behind sub-addresses, control words, the default set-up, the standard
// detection and the further settings.
#include "videoin/board_devices.h"

#include <initializer_list>

#include "videoin/i2c_bus.h"
#include "platform/platform.h"

// The second-standard flag: 0 at start, set only by msp_set_second_standard.
u8 msp_second_standard_flag = 0;

namespace {

// Lies above RESULT_LAST_VALID, so the detection loop is entered at least once.
constexpr u16 RESULT_PENDING = 0xFFFF;
constexpr u16 RESULT_LAST_VALID = 0x7FF;
// The limit for the whole detection, not for one read.
constexpr u32 DETECTION_MS = 2000;

// The DSP values of the detection's block for a standard.
struct DspBlock {
    // Written to DSP registers 0x0008, 0x000E and 0x0010, in that order.
    u16 source, prescale, fm_prescale;
};
constexpr DspBlock BLOCK_2 = {0x0020, 0x3000, 0x0000};
constexpr DspBlock BLOCK_3 = {0x0120, 0x3000, 0x0000};
// Serves both the second-standard flag and detection results 8, 9 and 10.
constexpr DspBlock BLOCK_SECOND = {0x0120, 0x0000, 0x2000};

// Sets the same registers whichever block is given; only three values differ. Register 0x0000
// becomes 0x7F00, replacing the 0 that detection put there.
void write_block(const DspBlock& b) {
    msp_dsp_write(0x0000, 0x7F00);
    for (u16 r = 0x0001; r <= 0x0005; ++r) msp_dsp_write(r, 0);
    msp_dsp_write(0x0007, 0);
    msp_dsp_write(0x0008, b.source);
    for (u16 r : {0x000A, 0x000C, 0x000D}) msp_dsp_write(r, 0);
    msp_dsp_write(0x000E, b.prescale);
    msp_dsp_write(0x000F, 0);
    msp_dsp_write(0x0010, b.fm_prescale);
    msp_dsp_write(0x0013, 0x3F60);
    for (u16 r : {0x0014, 0x0015, 0x0017, 0x0029}) msp_dsp_write(r, 0);
}

// Reads whose values nothing uses.
void status_reads() {
    // The values are dropped, but each read still runs on the bus.
    for (u16 r = 0x0018; r <= 0x001C; ++r) (void)msp_dsp_read(r);
    for (u16 r : {0x007E, 0x0023, 0x0038, 0x003E, 0x0057, 0x0058, 0x0025, 0x001F, 0x001E}) (void)msp_dem_read(r);
}

void block_and_status(const DspBlock& b) {
    write_block(b);
    status_reads();
}

constexpr u8 RESET_BYTE = 0x80;
// The second control word clears the byte that msp_reset set, so register writes come only after
// both.
void reset_and_release() {
    msp_reset();
    msp_write_control(MSP_CONTROL, 0x00, 0x00);
}
}  // namespace

void msp_write_reg(u8 sub_address, u8 reg_high, u8 reg_low, u8 data_high, u8 data_low) {
    // msp_dsp_write(0x0008, 0x0320) ends in the bytes 0x00, 0x08, 0x03, 0x20: register, then data,
    // high byte first.
    const u8 bytes[] = {MSP_I2C, sub_address, reg_high, reg_low, data_high, data_low};
    i2c_write_wait(6, bytes, I2C_START_STOP);
}

// The register's address without a stop, then two bytes, high first.
void msp_read_reg(u8 sub_address, u8 reg_high, u8 reg_low, u16* value) {
    const u8 bytes[] = {MSP_I2C, sub_address, reg_high, reg_low};
    i2c_write_wait(4, bytes, I2C_START_ONLY);
    // Starts at zero, so the result is 0 if the read stores nothing.
    u8 v[2] = {};
    // The address with its lowest bit set asks the device for a read.
    i2c_read_wait(MSP_I2C | 1, 2, v, I2C_START_STOP);
    *value = static_cast<u16>(v[0] << 8 | v[1]);
}

void msp_write_control(u8 b0, u8 b1, u8 b2) {
    const u8 bytes[] = {MSP_I2C, b0, b1, b2};
    i2c_write_wait(4, bytes, I2C_START_STOP);
}

void msp_dem_write(u16 reg, u16 value) {
    msp_write_reg(MSP_DEM_WRITE, static_cast<u8>(reg >> 8), static_cast<u8>(reg), static_cast<u8>(value >> 8),
                  static_cast<u8>(value));
}
void msp_dsp_write(u16 reg, u16 value) {
    msp_write_reg(MSP_DSP_WRITE, static_cast<u8>(reg >> 8), static_cast<u8>(reg), static_cast<u8>(value >> 8),
                  static_cast<u8>(value));
}
u16 msp_dem_read(u16 reg) {
    u16 v = 0;
    msp_read_reg(MSP_DEM_READ, static_cast<u8>(reg >> 8), static_cast<u8>(reg), &v);
    return v;
}
u16 msp_dsp_read(u16 reg) {
    u16 v = 0;
    msp_read_reg(MSP_DSP_READ, static_cast<u8>(reg >> 8), static_cast<u8>(reg), &v);
    return v;
}

// Resets the chip first, then writes the defaults; the second-standard flag is not changed.
void msp_init() {
    reset_and_release();
    msp_dem_write(0x0030, 0x2003);
    msp_dem_write(0x0020, 0x0020);
    msp_dsp_write(0x000E, 0x2403);
    msp_dsp_write(0x0008, 0x0320);
    msp_dsp_write(0x0000, 0x6D00);
}

// Only the value 1 counts; a flag of 2 acts like 0.
bool msp_second_standard() { return msp_second_standard_flag == 1; }

// With the flag set, writes its block at once without polling. Otherwise starts a detection and
// polls register 0x007E, blocking for about two seconds at most.
void msp_detect_standard() {
    reset_and_release();
    if (msp_second_standard()) {
        msp_dem_write(0x0020, 0x0008);
        block_and_status(BLOCK_SECOND);
        return;
    }
    msp_dsp_write(0x0008, 0x0220);
    // Stays 0 after a time-out or an unlisted result, since only write_block raises it again.
    msp_dsp_write(0x0000, 0x0000);
    msp_dem_write(0x0020, 0x0001);
    // The result falls to 0x7FF or below once the processor has decided.
    const u32 start = plat_clock_ms();
    u16 result = RESULT_PENDING;
    while (result > RESULT_LAST_VALID) {
        // The unsigned difference stays right when the millisecond clock wraps.
        if (plat_clock_ms() - start > DETECTION_MS) return;
        result = msp_dem_read(0x007E);
        // 0xFFFF has low byte 0xFF, which matches no case, so polling goes on; 0x0003 writes
        // BLOCK_3 and returns.
        switch (result & 0xFF) {
            case 2: block_and_status(BLOCK_2); break;
            case 3: block_and_status(BLOCK_3); return;
            case 8:
            case 9:
            case 10: block_and_status(BLOCK_SECOND); break;
            default: break;
        }
    }
}

void msp_mute_loudspeaker() { msp_dsp_write(0x0000, 0); }

// A source other than 1, 2 or 3 writes nothing, and the earlier choice stays.
void msp_select_source(int source) {
    switch (source) {
        case 1: msp_dsp_write(0x0008, 0x0520); break;
        case 2: msp_dsp_write(0x0008, 0x0320); break;
        case 3:
            msp_dsp_write(0x0008, 0x0220);
            msp_dsp_write(0x000D, 0x1900);
            break;
        default: break;
    }
}

void msp_reset() { msp_write_control(MSP_CONTROL, RESET_BYTE, 0x00); }
// Stores the flag only; the chip follows at the next msp_detect_standard.
void msp_set_second_standard(u8 flag) { msp_second_standard_flag = flag; }
// Does not access the chip.
void msp_reset_state() { msp_second_standard_flag = 0; }
