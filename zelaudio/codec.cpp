// The codec's register access and register sets, and the audio reset pulse.
#include "zelaudio/codec.h"

#include "decoder_regs/register_map.h"
#include "videoin/decoder.h"
#include "videoin/i2c_bus.h"
#include "qrl/regmap.h"
#include "videoin/vip.h"
#include "inc/zel_product.h"

namespace {
// One register write of a set. The arrays below are sent in their written order, so the order of
// the entries is part of the setting.
struct CodecWrite {
    u8 reg;
    u16 value;
};

// Writes the set in order; 1 when the last write was acknowledged.
template <size_t N>
int write_set(const CodecWrite (&set)[N]) {
    // uda1380_write_reg clears the error byte on each call, so a missed acknowledge early in the
    // set is overwritten by the result of the next write.
    int acked = 0;
    for (const CodecWrite& w : set) acked = uda1380_write_reg(w.reg, w.value);
    return acked;
}

constexpr CodecWrite MODE0[] = {{0x02, 0x25DF}, {0x03, 0x0000}};
constexpr CodecWrite MODE1[] = {{0x00, 0x0F02}, {0x02, 0x25DF}, {0x11, 0x0000}, {0x13, 0x0008},
                                {0x14, 0x1000}, {0x21, 0x0000}, {0x22, 0x0001}};
constexpr CodecWrite MODE2[] = {{0x00, 0x0F02}, {0x01, 0x0000}, {0x02, 0x25DF}, {0x13, 0x0800}};
constexpr CodecWrite MODE3[] = {{0x00, 0x0F02}, {0x01, 0x0000}, {0x02, 0x25DF}, {0x11, 0x0000},
                                {0x13, 0x0000}, {0x14, 0x1000}, {0x21, 0x0000}, {0x22, 0x0001}};
// The entries of MODE3 without the write to register 0x14, which therefore keeps the value it had
// before.
constexpr CodecWrite LOOPBACK[] = {{0x00, 0x0F02}, {0x01, 0x0000}, {0x02, 0x25DF}, {0x11, 0x0000},
                                   {0x13, 0x0000}, {0x21, 0x0000}, {0x22, 0x0001}};
// The first-generation decoder's mixer setting that ends modes 1 and 3.
constexpr CodecWrite FIRST_GENERATION_MIXER = {0x21, 0x0707};

// Runs after the set, because MODE1 and MODE3 both write 0 to register 0x21; in the other order
// the mixer value would be lost.
void first_generation_mixer(u16 chip_id) {
    if (chip_id == zel_product::DECODER1_CHIP_ID)
        uda1380_write_reg(FIRST_GENERATION_MIXER.reg, FIRST_GENERATION_MIXER.value);
}

// The second generation's audio reset line: GPIO 3, its output value and
// its output enable (byte 0 of each register on the VIP bus).
constexpr RegField RESET_OUTPUT = decoder_field("GPIO_INOUT", "GPIO_6TO3_OUT");
constexpr RegField RESET_ENABLE = decoder_field("GPIO_CNTL", "GPIO_6TO3_OE");
// The first generation's clock, PLL and output set-up before its pulse.
constexpr u16 K1_CLOCKS = k1_vip_address(qrl_k1::K1_REG_034), K1_PLL = k1_vip_address(qrl_k1::K1_REG_03F),
              K1_CLKOUT = k1_vip_address(qrl_k1::K1_REG_00E);
constexpr u32 K1_CLOCK_BITS = qrl_field::K1_REG_034_BIT_11.mask() | qrl_field::K1_REG_034_BIT_13.mask();
constexpr u32 K1_PLL_VALUE = 0xACACAC70;
// Clears both fields before K1_CLKOUT_SET places 1 in one of them; the other stays 0 and the
// remaining bits keep what was read.
constexpr u32 K1_CLKOUT_KEEP = ~(qrl_field::K1_REG_00E_BITS_8_11.mask() | qrl_field::K1_REG_00E_BITS_24_31.mask()),
              K1_CLKOUT_SET = qrl_field::K1_REG_00E_BITS_24_31.place(1);
// The first generation's GPIO registers of the pulse, by byte on the VIP bus.
constexpr u16 K1_GPIO_OUT = k1_vip_address(qrl_k1::K1_REG_00C), K1_GPIO_CNTL = k1_vip_address(qrl_k1::K1_REG_00D);
constexpr u32 K1_GPIO_OUTPUTS = qrl_field::K1_REG_00C_BIT_2.mask() | qrl_field::K1_REG_00C_BIT_3.mask();
constexpr u32 K1_GPIO_ENABLE = qrl_field::K1_REG_00D_BIT_2.mask();
constexpr u32 K1_AUDIO_RESET = qrl_field::K1_REG_00D_AUDIO_RESET.mask();
constexpr u32 K1_PULSE_WAIT_MS = 10;
}  // namespace

// Sends the device byte, the register and then the value, high byte first: 0x25DF to register 0x02
// goes out as 30 02 25 DF.
int uda1380_write_reg(u8 reg, u16 value) {
    board_mm_context.i2c_no_ack = 0;
    const u8 bytes[4] = {UDA1380_WRITE, reg, static_cast<u8>(value >> 8), static_cast<u8>(value & 0xFF)};
    i2c_write_wait(4, bytes, I2C_START_STOP);
    return board_mm_context.i2c_no_ack == 0 ? 1 : 0;
}

// Works in two transfers, the first naming the register and the second fetching its two bytes. The
// error byte is cleared once, before both, so a missing acknowledge in either gives 0.
int uda1380_read_reg(u8 reg, u16* value) {
    board_mm_context.i2c_no_ack = 0;
    const u8 address[2] = {UDA1380_WRITE, reg};
    i2c_write_wait(2, address, I2C_START_STOP);
    u8 bytes[2] = {};
    i2c_read_wait(UDA1380_READ, 2, bytes, I2C_START_STOP);
    *value = static_cast<u16>(bytes[0] << 8 | bytes[1]);
    return board_mm_context.i2c_no_ack == 0 ? 1 : 0;
}

void codec_setup_mode0() { write_set(MODE0); }
void codec_setup_mode1(u16 chip_id) {
    write_set(MODE1);
    first_generation_mixer(chip_id);
}
void codec_setup_mode2() { write_set(MODE2); }
void codec_setup_mode3(u16 chip_id) {
    write_set(MODE3);
    first_generation_mixer(chip_id);
}
int codec_setup_loopback() { return write_set(LOOPBACK); }

void codec_gpio_pulse(u16 chip_id) {
    if (chip_id != zel_product::DECODER1_CHIP_ID) {
        // The output level is set before the enable, so the line already has its value when it
        // starts to drive.
        vip_auto_write8(static_cast<u16>(RESET_OUTPUT.reg), static_cast<u8>(RESET_OUTPUT.place(1)));
        const u8 b = vip_auto_read8(static_cast<u16>(RESET_ENABLE.reg));
        vip_auto_write8(static_cast<u16>(RESET_ENABLE.reg), static_cast<u8>(b | RESET_ENABLE.place(1)));
        // Putting back the byte read earlier ends the pulse and leaves the other enables as they
        // were.
        vip_auto_write8(static_cast<u16>(RESET_ENABLE.reg), b);
        return;
    }
    vip_auto_write32(K1_CLOCKS, vip_auto_read32(K1_CLOCKS) | K1_CLOCK_BITS);
    vip_auto_write32(K1_PLL, K1_PLL_VALUE);
    vip_auto_write32(K1_CLKOUT, (vip_auto_read32(K1_CLKOUT) & K1_CLKOUT_KEEP) | K1_CLKOUT_SET);
    delay_ms(K1_PULSE_WAIT_MS);
    vip_auto_write8(K1_GPIO_OUT, static_cast<u8>(vip_auto_read8(K1_GPIO_OUT) | K1_GPIO_OUTPUTS));
    // c holds the GPIO enable together with the other bits read. The two writes below set and then
    // clear the reset bit in it, so the byte ends with that bit 0 even if it was read as 1.
    const u8 c = static_cast<u8>(vip_auto_read8(K1_GPIO_CNTL) | K1_GPIO_ENABLE);
    vip_auto_write8(K1_GPIO_CNTL, static_cast<u8>(c | K1_AUDIO_RESET));
    vip_auto_write8(K1_GPIO_CNTL, static_cast<u8>(c & ~K1_AUDIO_RESET));
    delay_ms(K1_PULSE_WAIT_MS);
}
