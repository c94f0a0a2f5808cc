// The SPDIF test: the bit-banged bus to the receiver board, the run through
// the DSP's host commands or the decoder's registers, and the test body.
#include "zelaudio/spdif.h"

#include <cstdio>

#include "decoder_regs/register_map.h"
#include "videoin/decoder.h"
#include "videoin/dsp_host.h"
#include "videoin/shuttle.h"
#include "videoin/vip_dma.h"
#include "platform/platform.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"
#include "shell/prompt.h"
#include "shell/runner.h"
#include "zelaudio/register_tests.h"
#include "zelaudio/zelaudio.h"

namespace {
// Checks SPDIF output end to end: a data file goes in through FIFO A, and a receiver board read
// over I2C tells whether a signal came out. test_kinetra2_spdif repeats spdif_test_run, which
// probes the board, sets up the path by registers in direct mode or by host commands otherwise,
// injects the file and then reads the board's port. The bus has no state but the GPIO_VGA_DDC
// register, so each bus step relies on the line levels the step before left there.
constexpr u32 SDA_ENABLE = 1u << 16, SCL_ENABLE = 1u << 17, SDA_LEVEL = 1u << 0, SCL_LEVEL = 1u << 1;
constexpr u32 SDA_INPUT_SHIFT = 8;
constexpr u32 LINE_BITS[] = {0, SDA_ENABLE, SCL_ENABLE, SDA_LEVEL, SCL_LEVEL};
constexpr int LINE_DATA_ENABLE = 1, LINE_CLOCK_ENABLE = 2, LINE_DATA = 3, LINE_CLOCK = 4;
constexpr int DELAY_ROUNDS = 255;

// The board check's writes.
constexpr u8 ALL_PINS = 0xFF, CHECK_CLEAR = 0xBF, CHECK_SET = 0xC0;

// Decoder registers and values of the direct path.
using qrl_decoder::TC_COMMAND;
using qrl_decoder::TC_DESTINATION;
using qrl_decoder::TC_SOURCE;
constexpr u32 SPDIF_CONTROL = decoder_register_offset("SPDIF_PORT_CNTL"), SPDIF_ON = 0x90041;
constexpr u32 AUDIO_PLL_WORD = 0x0F31007D;
constexpr u8 AUDIO_PLL = 1;
constexpr u32 DIRECT_TRANSFER_BYTES = 512, IN_CHANNEL = 6, OUT_CHANNEL = 7;

// Host command words and ids of the firmware path.
constexpr u32 HC_SAMPLING_RATE = 0x40318, HC_SPDIF_ON = 0x129, HC_ACTIVATE_3 = 0x31A, HC_DEACTIVATE_3 = 0x31B,
              HC_TRANSFERS = 28, HC_SPDIF_OFF = 41;
constexpr u32 TRANSFER_3 = 8;
constexpr u32 FIRST_BYTES = 8;

u32 lines() { return QRL_regr32(qrl_viph::GPIO_VGA_DDC); }

// Sends a host command and prints its answer; false when it could not be
// sent.
bool host_command(u32 word, u32* information = nullptr, const char* warning = nullptr) {
    u32 answer = 0;
    // False means only that the word was not sent; an answer with a bad status still returns true.
    if (!dsphc_send(word, 0, &answer)) return false;
    // The low byte is the status and the upper 24 bits the information: 0x801 splits into status 1
    // and information 8.
    const u8 status = static_cast<u8>(answer);
    std::printf("Host Command ret: 0x%X (status:%u=%s, info:%u)\n", answer, status, dsphc_status_name(status),
                answer >> 8);
    if (status != DSP_OK)
        std::printf("%s", warning != nullptr ? warning : "***WARNING***: Host Command has not returned DSP_OK status!\n");
    if (information != nullptr) *information = answer >> 8;
    return true;
}

// Compares the whole information value, so with 8 expected any further bit set also prints the
// failure. A mismatch is printed but still returns true; false is kept for a query that could not
// be sent.
bool transfer_query(u32 expected) {
    u32 information = 0;
    if (!host_command(HC_TRANSFERS, &information)) return false;
    if (information != expected) std::printf("FAILURE ID=28: Transfer 3\n");
    return true;
}

// The acknowledges are not judged, so the port value is the sole sign of the board. A first read
// of 0x7F is followed by writes of 0x3F and 0xFF, taking bits 6 and 7 low and then high. The last
// read must be exactly 0x7F; a port with bit 7 already set also counts as no board.
u32 board_check() {
    u8 v = 0;
    ddc_i2c_write(SPDIF_BOARD_ADDRESS, ALL_PINS);
    ddc_i2c_read(SPDIF_BOARD_ADDRESS, &v);
    ddc_i2c_write(SPDIF_BOARD_ADDRESS, static_cast<u8>(v & CHECK_CLEAR));
    ddc_i2c_write(SPDIF_BOARD_ADDRESS, static_cast<u8>((v & CHECK_CLEAR) | CHECK_SET));
    ddc_i2c_read(SPDIF_BOARD_ADDRESS, &v);
    return v == SPDIF_BOARD_IDLE ? SPDIF_PASSED : SPDIF_NO_BOARD;
}

// The SPDIF test runs unattended: a data file that is missing or no regular
// file fails it at once with the size failure, where the size count would
// stop for a key.
bool data_file_opens() {
    std::FILE* f = plat_open_regular_file(SPDIF_DATA_FILE, "r");
    if (f == nullptr) {
        std::printf("***ERROR: Cannot open \"%s\"!\n", SPDIF_DATA_FILE);
        return false;
    }
    std::fclose(f);
    return true;
}

// Chains two transfers through SB_MEMORY_A: FIFO A to memory on channel 6, then memory to the
// SPDIF output on channel 7. Both use the same source and destination registers, so each pair is
// followed by its own command before the next pair overwrites it.
void direct_transfers() {
    decoder_write_reg(TC_SOURCE, SB_FIFO_A_E);
    decoder_write_reg(TC_DESTINATION, SB_MEMORY_A);
    decoder_write_reg(TC_COMMAND, sb_make_command(SB_FIFO_MODE, IN_CHANNEL, DIRECT_TRANSFER_BYTES, SB_FIFO_A_E, SB_MEMORY_A));
    decoder_write_reg(TC_SOURCE, SB_MEMORY_A);
    decoder_write_reg(TC_DESTINATION, SB_SPDIF_OUT);
    decoder_write_reg(TC_COMMAND,
                      sb_make_command(SB_FIFO_MODE, OUT_CHANNEL, DIRECT_TRANSFER_BYTES, SB_MEMORY_A, SB_SPDIF_OUT));
}
}  // namespace

void ddc_line_set(int line, int level) {
    const u32 bit = LINE_BITS[line];
    const u32 v = lines();
    QRL_regw32(qrl_viph::GPIO_VGA_DDC, level ? v | bit : v & ~bit);
    lines();
    lines();
}

// The input is bit 8, apart from the output level in bit 0, so it shows the wire and not the last
// level written.
int ddc_line_get() { return static_cast<int>((lines() >> SDA_INPUT_SHIFT) & 1); }

// Waits by 510 register reads, so the length follows the speed of a read and not a clock.
void ddc_i2c_delay() {
    for (int i = 0; i < DELAY_ROUNDS; ++i) {
        lines();
        lines();
    }
}

// Both lines are raised before data falls, so this works whatever levels the last transfer left.
// It ends with the clock low, which lets the first data bit change.
void ddc_i2c_start() {
    ddc_line_set(LINE_DATA_ENABLE, 1);
    ddc_line_set(LINE_CLOCK_ENABLE, 1);
    ddc_line_set(LINE_DATA, 1);
    ddc_i2c_delay();
    ddc_line_set(LINE_CLOCK, 1);
    ddc_i2c_delay();
    // Data falling while the clock is high is the I2C start condition.
    ddc_line_set(LINE_DATA, 0);
    ddc_i2c_delay();
    ddc_line_set(LINE_CLOCK, 0);
    ddc_i2c_delay();
}

void ddc_i2c_stop() {
    ddc_line_set(LINE_DATA_ENABLE, 1);
    // Data has to go low while the clock is still low; its rise under a high clock below is then
    // the stop condition.
    ddc_line_set(LINE_DATA, 0);
    ddc_i2c_delay();
    ddc_line_set(LINE_CLOCK, 1);
    ddc_i2c_delay();
    ddc_line_set(LINE_DATA, 1);
    ddc_i2c_delay();
}

// Gives 0 when the receiver pulls data low to acknowledge and 1 when nothing does. Data is driven
// again only after the clock is low, so the change cannot look like a start or stop.
int ddc_i2c_read_ack() {
    ddc_line_set(LINE_DATA_ENABLE, 0);
    ddc_line_set(LINE_CLOCK, 1);
    ddc_i2c_delay();
    const int ack = ddc_line_get();
    ddc_i2c_delay();
    ddc_line_set(LINE_CLOCK, 0);
    ddc_i2c_delay();
    ddc_line_set(LINE_DATA_ENABLE, 1);
    ddc_i2c_delay();
    return ack;
}

// Moves bit i to bit 7 - i: 0xBF becomes 0xFD.
u8 reverse_bits8(u8 byte) {
    u8 r = 0;
    for (int i = 0; i < 8; ++i) r = static_cast<u8>(r | ((byte >> i) & 1) << (7 - i));
    return r;
}

void ddc_i2c_write_byte(u8 byte) {
    // I2C sends the highest bit first; reversing the byte lets the loop take bits from the low
    // end. 0x7F goes out as one 0 and seven 1s.
    const u8 r = reverse_bits8(byte);
    for (int i = 0; i < 8; ++i) {
        // Data changes only here, with the clock low, since a change under a high clock would be a
        // start or stop.
        ddc_line_set(LINE_DATA, (r >> i) & 1);
        ddc_i2c_delay();
        ddc_line_set(LINE_CLOCK, 1);
        ddc_i2c_delay();
        ddc_line_set(LINE_CLOCK, 0);
        ddc_i2c_delay();
    }
}

u8 ddc_i2c_read_byte() {
    u8 v = 0;
    // Data is released for the whole byte so that the board can drive it.
    ddc_line_set(LINE_DATA_ENABLE, 0);
    for (int i = 0; i < 8; ++i) {
        ddc_line_set(LINE_CLOCK, 1);
        ddc_i2c_delay();
        // Samples while the clock is high; after eight shifts the first bit received is bit 7.
        v = static_cast<u8>(v << 1 | ddc_line_get());
        ddc_line_set(LINE_CLOCK, 0);
        ddc_i2c_delay();
    }
    ddc_line_set(LINE_DATA_ENABLE, 1);
    ddc_i2c_delay();
    return v;
}

void ddc_i2c_write(u8 address, u8 byte) {
    ddc_i2c_start();
    ddc_i2c_write_byte(address);
    ddc_i2c_read_ack();
    ddc_i2c_write_byte(byte);
    ddc_i2c_read_ack();
    ddc_i2c_stop();
}

void ddc_i2c_read(u8 address, u8* byte) {
    ddc_i2c_start();
    ddc_i2c_write_byte(static_cast<u8>(address | 1));
    ddc_i2c_read_ack();
    *byte = ddc_i2c_read_byte();
    ddc_i2c_stop();
}

u32 spdif_test_run() {
    // Comes before any output is started, because board_check accepts only the idle port value.
    if (board_check() != SPDIF_PASSED) return SPDIF_NO_BOARD;
    decoder_reset_block(0);
    const bool direct = decoder_device.direct_mode != 0;
    // In direct mode the guard is not called, so no firmware is needed or downloaded.
    if (!direct && !dsp_firmware_guard()) {
        std::printf("Failed to download %s\n", ZELAUDIO_DSP_FIRMWARE);
        return SPDIF_NO_FIRMWARE;
    }
    // Either branch has the path ready before data enters the FIFO. The host commands stop at the
    // first one that cannot be sent.
    if (direct) {
        decoder_set_pll(AUDIO_PLL_WORD, AUDIO_PLL);
        decoder_write_reg(SPDIF_CONTROL, SPDIF_ON);
        direct_transfers();
    } else if (!host_command(HC_SAMPLING_RATE) || !host_command(HC_SPDIF_ON) || !host_command(HC_ACTIVATE_3) ||
               !transfer_query(TRANSFER_3)) {
        return SPDIF_NOT_SENT;
    }
    // A file that will not open and one of size 0 end in the same result.
    const u32 size = data_file_opens() ? fifo_file_size(SPDIF_DATA_FILE) : 0;
    if (size == 0) {
        std::printf("Failed to determine the size of %s file!\n", SPDIF_DATA_FILE);
        return SPDIF_NO_FILE_SIZE;
    }
    fifo_inject_file(SPDIF_DATA_FILE, size, FIFO_A, 0);
    u8 port = 0;
    ddc_i2c_read(SPDIF_BOARD_ADDRESS, &port);
    if (!(port & SPDIF_DETECTED)) {
        std::printf("No SPDIF detected!\n");
        return SPDIF_NO_SIGNAL;
    }
    if (direct) return SPDIF_PASSED;
    // Only the firmware path comes this far: it deactivates, injects eight more bytes, deactivates
    // again and expects a transfer value of 0 before switching SPDIF off.
    if (!host_command(HC_DEACTIVATE_3, nullptr, "***WARNING***: 1 Host Command has not returned DSP_OK status!\n"))
        return SPDIF_NOT_SENT;
    fifo_inject_file(SPDIF_DATA_FILE, FIRST_BYTES, FIFO_A, 0);
    if (!host_command(HC_DEACTIVATE_3) || !transfer_query(0) || !host_command(HC_SPDIF_OFF)) return SPDIF_NOT_SENT;
    return SPDIF_PASSED;
}

i16 test_kinetra2_spdif(TEST* t) {
    ZelaudioRun run(t);
    run.begin();
    SHELL_VAR& v = *t->var;
    // The counter lives in the shell's variables and not in a local. A failed round is reported
    // and the loop goes on to the next.
    for (v.subtest_current = 0; v.subtest_current < v.subtest_repeat; ++v.subtest_current) {
        const u32 code = spdif_test_run();
        if (code != SPDIF_PASSED) {
            char text[32];
            std::snprintf(text, sizeof text, "Code 0x%X\n", code);
            if (t->cl->debug) {
                std::printf("***ERROR: %sPress any key to continue...\n", text);
                read_key_code();
            }
            // The mode's error line holds the text without its newline.
            char report[64];
            std::snprintf(report, sizeof report, "SPDIF Automated Test. Error: Code 0x%X", code);
            run.report(report);
        }
        run.round_done();
        // An answer of 1 ends the rounds early, yet run.end() is still reached.
        if (shell_subtest_prompt(t) == 1) break;
    }
    return run.end();
}
