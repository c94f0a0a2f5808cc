// The I2C engine, the GPIO I2C bus and the board register access.
#include "videoin/i2c_bus.h"

#include <algorithm>

#include "platform/platform.h"
#include "qrl/clock.h"
#include "qrl/regaccess.h"

using namespace qrl_viph;

BoardMmContext board_mm_context = {};
I2C_ROUTINES i2c_routines = {i2c_engine_write, i2c_engine_read};

namespace {
constexpr u32 START_PRESCALE_WORD = 0x14140000;
constexpr u32 START_TIME_LIMIT_WORD = 0x28000000;
u32 prescale_word = START_PRESCALE_WORD;
u32 time_limit_word = START_TIME_LIMIT_WORD;

// I2C_CNTL_0.
constexpr u32 CLEAR_FLAGS = 0x27;
constexpr u32 NO_ACK = 1u << 1;
constexpr u32 HALTED = 1u << 2;
constexpr u32 START = 0x100;
constexpr u32 STOP = 0x200;
constexpr u32 GO = 0x1000;
// The read's controls: receive, start, stop and go; the first write of each
// piece carries the engine's power-on prescale.
constexpr u32 READ_CONTROLS = 0x1740;
constexpr u32 READ_FIRST_WRITE = 0x14141740;
// I2C_CNTL_1.
constexpr u32 CONTROL1_ALWAYS = 0x30000;
constexpr u32 ONE_ADDRESS_BYTE = 0x10;

constexpr int PIECE = 16;
// The settle time: more than 0x1000 counts of the timer's counter 0.
constexpr u16 SETTLE_COUNTS = 0x1000;
// The engine's time limit counts in units of 0.1 ms; its wait gives up
// that long and a margin after it starts.
constexpr u32 TIME_LIMIT_UNIT_US = 100;
constexpr u32 WAIT_MARGIN_MS = 20;

constexpr u8 INT15_WAIT = 0x86;
constexpr int GPIO_DELAY_READS = 40;
constexpr int SDA_READINGS = 5;
constexpr GpioI2cConfig DEFAULT_GPIO = {static_cast<i16>(GPIO_DVI_DDC), static_cast<i16>(GPIO_DVI_DDC),
                                        static_cast<i16>(GPIO_DVI_DDC), 17, 1, 9, 16, 0, 8};

void clear_failure_flags() {
    board_mm_context.i2c_no_ack = 0;
    board_mm_context.i2c_halted = 0;
}

// Waits until more than SETTLE_COUNTS of the down-counting timer have gone
// by, across its wrap.
void settle() {
    const u16 start = QRL_pit_counter();
    while (static_cast<u16>(start - QRL_pit_counter()) <= SETTLE_COUNTS) {
    }
}

bool starts(u16 flags) { return flags == I2C_START_STOP || flags == I2C_START_ONLY; }
bool stops(u16 flags) { return flags == I2C_START_STOP || flags == I2C_STOP_ONLY; }

// --- The GPIO bus ----------------------------------------------------------
const GpioI2cConfig& gpio() { return board_mm_context.gpio; }

void set_bit(i16 reg, i16 bit, bool on) {
    const u32 offset = static_cast<u16>(reg), mask = 1u << (bit & 31);
    const u32 v = QRL_regr32(offset);
    QRL_regw32(offset, on ? v | mask : v & ~mask);
}
bool input(i16 bit) { return (QRL_regr32(static_cast<u16>(gpio().y_reg)) >> (bit & 31)) & 1; }

void delay() {
    for (int i = 0; i < GPIO_DELAY_READS; ++i) (void)QRL_regr32(qrl_reg::CONFIG_CNTL);
}
// Each level change of a condition is followed by a delay.
void sda_drive(bool on) { set_bit(gpio().a_reg, gpio().sda_en, on); delay(); }
void scl(bool high) { set_bit(gpio().a_reg, gpio().scl_a, high); delay(); }
void sda(bool high) { set_bit(gpio().a_reg, gpio().sda_a, high); delay(); }
void scl_high_long() { scl(true); delay(); }

// SDA as the majority of five readings.
bool sda_input() {
    int ones = 0;
    for (int i = 0; i < SDA_READINGS; ++i) ones += input(gpio().sda_y) ? 1 : 0;
    return ones > SDA_READINGS / 2;
}
// A sample, and a second one that wins when it differs.
bool sample_sda() {
    bool v = sda_input();
    const bool again = sda_input();
    if (again != v) v = again;
    return v;
}

void gpio_start() {
    sda_drive(true); scl(true); sda(true); sda(false); scl(false); sda_drive(false);
}
void gpio_stop() {
    sda(false); scl(false); sda_drive(true); sda(false); scl(true); sda(true); sda_drive(false);
}
void write_byte(u8 v) {
    scl(false); sda_drive(true);
    for (int bit = 7; bit >= 0; --bit) {
        sda((v >> bit) & 1);
        scl_high_long();
        scl(false);
    }
}
// The slave's acknowledge (low) or not; the transactions do not check it.
bool read_ack() {
    sda_drive(false); scl(true);
    const bool nack = sample_sda();
    scl(false); sda_drive(true);
    return !nack;
}
void master_ack() {
    sda(false); scl(false); sda_drive(true); sda(false); scl_high_long(); scl(false); sda_drive(false);
}
u8 read_byte() {
    sda_drive(false);
    u8 v = 0;
    for (int bit = 0; bit < 8; ++bit) {
        scl(true);
        const bool b = sample_sda();
        scl(false);
        v = static_cast<u8>(v << 1 | (b ? 1 : 0));
    }
    return v;
}
}  // namespace

void i2c_set_prescale(u32 value) { prescale_word = value << 16; }
void i2c_set_time_limit(u32 value) { time_limit_word = value << 24; }

u32 i2c_engine_wait() {
    const u32 bound_ms = ((time_limit_word >> 24) * TIME_LIMIT_UNIT_US + 999) / 1000 + WAIT_MARGIN_MS;
    const u32 start = plat_clock_ms();
    bool gave_up = false;
    while ((QRL_regr32(I2C_CNTL_0) & GO) && !gave_up) gave_up = plat_clock_ms() - start > bound_ms;
    const u32 status = QRL_regr32(I2C_CNTL_0);
    if (status & NO_ACK) board_mm_context.i2c_no_ack = 1;
    if ((status & HALTED) || gave_up) board_mm_context.i2c_halted = 1;
    return status;
}

// Pieces of up to 16 bytes; the go flags gather from piece to piece, so a
// later piece carries the first one's start bit too.
void i2c_engine_write(i16 count, const u8* bytes, u16 flags) {
    QRL_regw32(I2C_CNTL_0, prescale_word | CLEAR_FLAGS);
    clear_failure_flags();
    u32 go = 0;
    for (int at = 0; at < count; at += PIECE) {
        const int n = std::min(PIECE, count - at);
        QRL_regw32(I2C_CNTL_1, time_limit_word | CONTROL1_ALWAYS | static_cast<u32>(n - 1) | ONE_ADDRESS_BYTE);
        for (int i = 0; i < n; ++i) QRL_regw8(I2C_DATA, bytes[at + i]);
        if (at == 0 && starts(flags)) go |= START;
        if (count - at <= PIECE && stops(flags)) go |= STOP;
        go |= GO;
        QRL_regw32(I2C_CNTL_0, QRL_regr32(I2C_CNTL_0) | go);
        settle();
        i2c_engine_wait();
    }
}

// Every piece is a whole transaction (start, stop); the device address goes
// with the first, the later ones read on from it.
void i2c_engine_read(u8 device, i16 count, u8* buffer, u16 /*flags*/) {
    QRL_regw32(I2C_CNTL_0, CLEAR_FLAGS);
    clear_failure_flags();
    for (int at = 0; at < count; at += PIECE) {
        const int n = std::min(PIECE, count - at);
        const u32 cntl1 = time_limit_word | CONTROL1_ALWAYS | static_cast<u32>(n);
        if (at == 0) {
            QRL_regw32(I2C_CNTL_1, cntl1 | ONE_ADDRESS_BYTE);
            QRL_regw8(I2C_DATA, device);
        } else {
            QRL_regw32(I2C_CNTL_1, cntl1);
        }
        QRL_regw32(I2C_CNTL_0, READ_FIRST_WRITE);
        QRL_regw32(I2C_CNTL_0, prescale_word | READ_CONTROLS);
        settle();
        i2c_engine_wait();
        for (int i = 0; i < n; ++i) {
            const u8 b = QRL_regr8(I2C_DATA);
            buffer[at + i] = board_mm_context.i2c_no_ack ? 0xFF : b;
        }
    }
}

void i2c_write_wait(i16 count, const u8* bytes, u16 flags) {
    i2c_routines.write(count, bytes, flags);
    i2c_engine_wait();
}

void i2c_read_wait(u8 device, i16 count, u8* buffer, u16 flags) {
    i2c_routines.read(device, count, buffer, flags);
    i2c_engine_wait();
}

void i2c_reg_write(u8 reg, u8 value) {
    clear_failure_flags();
    const u8 bytes[] = {board_mm_context.board_i2c_address, reg, value};
    i2c_write_wait(3, bytes, I2C_START_STOP);
}

void i2c_reg_read(u8 reg, u8* value) {
    clear_failure_flags();
    const u8 bytes[] = {board_mm_context.board_i2c_address, reg};
    i2c_write_wait(2, bytes, I2C_START_STOP);
    u8 v = 0;
    i2c_read_wait(static_cast<u8>(board_mm_context.board_i2c_address | 1), 1, &v, I2C_START_STOP);
    *value = v;
}

void int15_wait_us(u32 microseconds) {
    if (microseconds == 0) return;
    REGS r = {};
    r.h.ah = INT15_WAIT;
    r.w.cx = static_cast<u16>(microseconds >> 16);
    r.w.dx = static_cast<u16>(microseconds);
    int386(0x15, &r, &r);
}

void i2c_use_gpio() { i2c_routines = {gpio_i2c_write, gpio_i2c_read}; }

void gpio_i2c_config(i16 en_reg, i16 a_reg, i16 y_reg, i16 scl_en, i16 scl_a, i16 scl_y, i16 sda_en, i16 sda_a,
                     i16 sda_y) {
    board_mm_context.gpio = {en_reg, a_reg, y_reg, scl_en, scl_a, scl_y, sda_en, sda_a, sda_y};
}

void gpio_i2c_default_config() { board_mm_context.gpio = DEFAULT_GPIO; }

void gpio_i2c_idle() {
    set_bit(gpio().a_reg, gpio().scl_en, true);
    set_bit(gpio().a_reg, gpio().sda_en, false);
    set_bit(gpio().a_reg, gpio().scl_a, true);
    delay();
}

void gpio_i2c_write(i16 count, const u8* bytes, u16 flags) {
    clear_failure_flags();
    if (starts(flags)) gpio_start();
    for (int i = 0; i < count; ++i) {
        write_byte(bytes[i]);
        read_ack();
    }
    if (stops(flags)) gpio_stop();
}

// Every byte but the last is acknowledged by the master before the next.
void gpio_i2c_read(u8 device, i16 count, u8* buffer, u16 flags) {
    clear_failure_flags();
    if (starts(flags)) gpio_start();
    write_byte(static_cast<u8>(device | 1));
    read_ack();
    for (int i = 0; i < count; ++i) {
        if (i > 0) master_ack();
        buffer[i] = read_byte();
    }
    if (stops(flags)) gpio_stop();
}

void gpio_i2c_write_reg(u8 device, u8 reg, u8 value) {
    const u8 bytes[] = {device, reg, value};
    gpio_i2c_write(3, bytes, I2C_START_STOP);
}

// The register's address, a repeated start, one byte and a clock with SDA
// released (no acknowledge).
u8 gpio_i2c_read_reg(u8 device, u8 reg) {
    clear_failure_flags();
    gpio_start();
    write_byte(device);
    read_ack();
    write_byte(reg);
    read_ack();
    gpio_start();
    write_byte(static_cast<u8>(device | 1));
    read_ack();
    const u8 v = read_byte();
    read_ack();
    gpio_stop();
    return v;
}

void i2c_reset_state() {
    board_mm_context = {};
    i2c_routines = {i2c_engine_write, i2c_engine_read};
    prescale_word = START_PRESCALE_WORD;
    time_limit_word = START_TIME_LIMIT_WORD;
}
