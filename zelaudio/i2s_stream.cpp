// The streaming tests and the audio-port save and restore.
#include "zelaudio/i2s_stream.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <utility>

#include "decoder_regs/register_map.h"
#include "videoin/decoder.h"
#include "videoin/i2c_bus.h"
#include "videoin/vip.h"
#include "platform/platform.h"
#include "qrl/draw.h"
#include "qrl/pixel.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"
#include "shell/fonts.h"
#include "shell/runner.h"
#include "shell/strutil.h"
#include "inc/zel_product.h"
#include "zelaudio/audio_path.h"
#include "zelaudio/codec.h"
#include "zelaudio/register_tests.h"
#include "zelaudio/zelaudio.h"

namespace {
// Sends 16-bit stereo audio to the decoder in 32 KB blocks through VIP host DMA channel 0.
// streaming_test is the frame: it opens the files, draws the prompts, calls stream for the
// hardware work and then undoes the shared state. stream prepares memory, decoder registers and
// the descriptor chain, in that order, and lets a Stream object feed blocks until a key, the end
// of the file or a time-out. The audio-port values pass through the file-level saved_ports, so a
// restore is only meaningful after a save.
constexpr u32 CHANNEL_BUSY = 0x0F000000;  // DMA_VIPH_STATUS bits 24-27
constexpr u32 IDLE_WAIT_MS = 2000;
constexpr u32 STREAM_FIFO = 5, TO_DEVICE = 0x10;

// Decoder registers of the set-up.
constexpr u16 AUDIO_CLOCKS = 0xE8, AUDIO_OUT_0 = 0x800, STREAM_AUDIO_OUT_A = 0x804, STREAM_AUDIO_OUT_B = 0x808, MASTER = 0x40;
constexpr u16 SPDIF_CONTROL = decoder_register_offset("SPDIF_PORT_CNTL"), SPDIF_CHANNEL = 0x810,
              STREAM_I2S_TRANSMIT = decoder_register_offset("I2S_TRANSMIT_CNTL"),
              STREAM_I2S_TX_COUNT = decoder_register_offset("I2S_TX_CNT_REG");
constexpr u32 AUDIO_CLOCKS_VALUE = 3, BIT_6 = 0x40, BIT_18_19 = 0xC0000, BIT_20 = 0x100000, BIT_21 = 0x200000;
constexpr u32 SPDIF_BIT_5 = 0x20, TX_COUNT_KEEP = 0x01000000, TRANSMIT_ON = 0xC4000001, UNDERFLOW = 0x80;
// Cleared one at a time in this order, each with its own read and write. Bit 0, which TRANSMIT_ON
// also sets, is not among them and stays on.
constexpr u32 TRANSMIT_OFF_BITS[] = {1u << 26, 1u << 30, 1u << 31};

constexpr double TONE_RATE = 32000.0, TONE_LEFT_HZ = 300.0, TONE_RIGHT_HZ = 3000.0, TONE_AMPLITUDE = 5000.0;
constexpr u32 TONE_SAMPLES = STREAM_SEND_BYTES / 4;

constexpr const char* RIPPER_FAILED = " Ripper read file failed\n";
constexpr const char* LOG_FAILED = "ripper read file failed\n";
constexpr const char* EXIT_PROMPT = "Press any key to exit the test";
constexpr const char* VERDICT_PROMPT = "Press '1' key to PASS, '0' key for FAIL";

// Indexed like audio_port_registers. There is one copy, so a second save overwrites the first.
u32 saved_ports[AUDIO_PORT_COUNT];

// Runs vip_init on each call, so save and restore look the device up themselves and need nothing
// from stream.
u8 port_device() {
    VipConfig cfg = {3, 15, 0, 0, 0, 0};
    vip_init(&cfg);
    return vip_find_device();
}

// v starts at 0, so a read that stores nothing yields 0 and not an indeterminate value.
u32 vread(u8 device, u16 reg) {
    u32 v = 0;
    vip_read(device, reg, &v, 4);
    return v;
}
void vwrite(u8 device, u16 reg, u32 v) { vip_write(device, reg, v, 4); }
// Read, change, write: the other bits keep the value just read, and two bus transfers are needed.
void vset(u8 device, u16 reg, u32 bits) { vwrite(device, reg, vread(device, reg) | bits); }
void vclear(u8 device, u16 reg, u32 bits) { vwrite(device, reg, vread(device, reg) & ~bits); }

// Bounded: a channel that never becomes idle ends the wait after two
// seconds; false then.
bool wait_channel_idle() {
    // Elapsed time is taken as a difference, so in 32-bit unsigned arithmetic a wrapping clock
    // still counts right: from 0xFFFFFF00 to 0x100 is 0x200, or 512 ms.
    const u32 start = plat_clock_ms();
    while (QRL_regr32(qrl_reg::DMA_VIPH_STATUS) & CHANNEL_BUSY)
        if (plat_clock_ms() - start > IDLE_WAIT_MS) return false;
    return true;
}

// State of one streaming run. It borrows run and file: streaming_test closes the file, and the
// object must outlive any use of a failure text that points into it.
struct Stream {
    Stream(ZelaudioRun& r, bool test13) : run(r), swear(test13) {}
    ZelaudioRun& run;
    bool swear;  // test 13
    u8 device = 0;
    // work is what the hardware reads: descriptors at 0, samples at 0x400. samples is a staging
    // block, so the next data can be prepared while the previous transfer is still running.
    DpmiBlock work, samples;
    std::FILE* file = nullptr;
    int key = -1;  // the key that ended the streaming
    bool ports_saved = false;
    char text[48] = "";  // a failure text with a value

    // One sending of the 32 KB in the sample block; false when the channel
    // never became idle.
    bool send() {
        // The wait must come before the copy, because the previous transfer reads from the same
        // sample area of the work block.
        if (!wait_channel_idle()) return false;
        std::memcpy(work.bytes() + STREAM_SAMPLES_AT, samples.bytes(), STREAM_SEND_BYTES);
        // The descriptor chain stays as built; each sending only names its address again and then
        // writes the byte count.
        QRL_regw32(qrl_viph::DMA_VIP0_TABLE_ADDR, work.linear);
        QRL_regw32(qrl_viph::VIPH_CH0_SBCNT, STREAM_SEND_BYTES);
        return true;
    }
    size_t read_file() {
        // Zeroing first pads a short last block with silence. A file of 40000 bytes gives 32768,
        // then 7232 followed by 25536 zeros, then a count of 0 that ends stream_file.
        std::memset(samples.bytes(), 0, STREAM_SEND_BYTES);
        const size_t n = file != nullptr ? std::fread(samples.bytes(), 1, STREAM_SEND_BYTES, file) : 0;
        swap_sample_bytes(samples.bytes(), STREAM_SEND_BYTES);
        return n;
    }
    // A key ends the streaming: test 13 takes it, test 12 leaves it.
    bool key_ends() {
        if (!plat_kbhit()) return false;
        if (swear) key = plat_getch();
        return true;
    }
    bool stream_tone() {
        // Built and swapped once: send copies from this block without changing it, so swapping
        // inside the loop would undo the byte order every other time.
        stream_tone_block(samples.bytes());
        swap_sample_bytes(samples.bytes(), STREAM_SEND_BYTES);
        // The key is tested after the sending, so at least one block goes out even if a key is
        // already waiting.
        do {
            if (!send()) return false;
        } while (!plat_kbhit());
        return true;
    }
    bool stream_file() {
        // False means a time-out only; the end of the file and a key both return true. An empty
        // file sends nothing and also returns true.
        for (size_t n = read_file(); n > 0; n = read_file()) {
            if (!send()) return false;
            if (key_ends()) break;
        }
        return true;
    }
};

void draw_prompt(const TEST* t, const char* text) {
    const FONT_DESC* font = t->font;
    // Centred: 30 characters of width 8 on a 640 pixel line start at (640 - 240) / 2 = 200.
    const i32 x = (t->cfg->xres - static_cast<i32>(std::strlen(text)) * font->width) / 2;
    QRL_draw_text(x, font->height, QRL_get_color(7), 0, 0, text, font, t->cfg);
}

void draw_ripper_failed(const TEST* t) {
    const FONT_DESC* font = font_8x14();
    const i32 x = t->cfg->xres / 4 + 3 * font->width, y = t->cfg->yres / 4 + 7 * font->height / 2;
    char text[32];
    std::snprintf(text, sizeof text, "%s", RIPPER_FAILED);
    text[std::strcspn(text, "\n")] = 0;  // one line
    QRL_draw_text(x, y, QRL_get_color(15), QRL_get_color(7), 0, text, font, t->cfg);
}

// Steps 4 to 9 of a run with its blocks; the failure text, or null.
const char* stream(Stream& s, std::FILE* log) {
    TEST* t = s.run.t;
    QRL_regw32(qrl_reg::BUS_CNTL, QRL_regr32(qrl_reg::BUS_CNTL) & ~qrl_field::BUS_CNTL_BUS_MASTER_DIS.mask());
    // A failure here returns before ports_saved is set, so the caller does not write back values
    // that were never saved.
    if (!s.work.take(STREAM_BLOCK_BYTES) || !s.samples.take(STREAM_BLOCK_BYTES)) return "MEMORY ALLOCATION ERROR!";
    std::memset(s.work.bytes(), 0, STREAM_SEND_BYTES);
    std::memset(s.samples.bytes(), 0, STREAM_SEND_BYTES);
    // These point into a block owned by s, so streaming_test zeroes them after every return from
    // this function.
    board_mm_context.bm_block = s.work.linear;
    board_mm_context.bm_descriptors = s.work.linear;
    i2s_path_setup();
    VipConfig cfg = {2, 15, 0, 0, 0, 0};
    vip_init(&cfg);
    s.device = vip_find_device();
    save_audio_port_regs();
    s.ports_saved = true;

    const u8 d = s.device;
    vwrite(d, AUDIO_CLOCKS, AUDIO_CLOCKS_VALUE);
    // Bit 21 is held set while bit 20 changes and is released only after bits 18 and 19 are set.
    vset(d, STREAM_AUDIO_OUT_A, BIT_21);
    vclear(d, STREAM_AUDIO_OUT_A, BIT_20);
    vclear(d, MASTER, BIT_6);
    vset(d, STREAM_AUDIO_OUT_A, BIT_18_19);
    vclear(d, STREAM_AUDIO_OUT_A, BIT_21);
    if (s.swear) vset(d, SPDIF_CONTROL, SPDIF_BIT_5);
    // Two steps: the first write keeps only bit 24 of the count register, the second clears that
    // too.
    vwrite(d, STREAM_I2S_TX_COUNT, vread(d, STREAM_I2S_TX_COUNT) & TX_COUNT_KEEP);
    vwrite(d, STREAM_I2S_TX_COUNT, 0);
    vset(d, STREAM_I2S_TRANSMIT, TRANSMIT_ON);

    // The chain takes 8 x 16 = 128 bytes, well below 0x400, so the sample copies in send never
    // overwrite it.
    stream_build_descriptors(s.work.bytes(), s.work.linear);
    // The device number sits above the direction and FIFO bits: device 1 gives 0x40 | 0x10 | 5 =
    // 0x55.
    QRL_regw32(qrl_viph::VIPH_CH0_ADDR, u32(d) << 6 | TO_DEVICE | STREAM_FIFO);
    const ZelaudioOptions& o = *static_cast<const ZelaudioOptions*>(t->options);
    // Test 13 plays its file whatever internal_generation says.
    const bool streamed = !s.swear && o.internal_generation ? s.stream_tone() : s.stream_file();
    if (!streamed) return "VIP bus master time-out";

    const char* failure = nullptr;
    const u32 spdif = vread(d, SPDIF_CONTROL);
    if (s.swear) {
        // The operator's '0' outranks the underflow bit. Any other key, or -1 when the file ended
        // by itself, leaves the verdict to that bit.
        if (s.key == '0') {
            failure = "Audio Test Fail";
        } else if (spdif & UNDERFLOW) {
            std::snprintf(s.text, sizeof s.text, "spdif_port_cntl = %08lx", static_cast<unsigned long>(spdif));
            failure = s.text;
        }
        // The last block may still be in transfer when the loop ends, so it gets up to two seconds
        // before the transmitter bits are cleared.
        wait_channel_idle();
        for (u32 bit : TRANSMIT_OFF_BITS) vclear(d, STREAM_I2S_TRANSMIT, bit);
    } else {
        if (log != nullptr &&
            std::fprintf(log, "spdif_port_cntl = %08lx, spdif_channel_stat = %08lx\n", static_cast<unsigned long>(spdif),
                         static_cast<unsigned long>(vread(d, SPDIF_CHANNEL))) < 0)
            failure = "Cannot write spdif.log";
        wait_channel_idle();
    }
    return failure;
}

i16 streaming_test(TEST* t, bool swear) {
    std::FILE* log = nullptr;
    if (!swear) {
        log = shell_open_file(SPDIF_LOG_FILE, "ab+");
        if (log == nullptr) std::printf("%s", LOG_FAILED);
    }
    ZelaudioRun run(t);
    run.begin();
    Stream s(run, swear);
    const ZelaudioOptions& o = *static_cast<const ZelaudioOptions*>(t->options);
    const bool needs_file = swear || !o.internal_generation;
    // Opened even when test 12 generates its tone; a missing file then only draws the notice and
    // the test goes on.
    s.file = shell_open_file(swear ? STREAM_SWEAR_FILE : STREAM_MUSIC_FILE, "rb");
    if (s.file == nullptr) draw_ripper_failed(t);
    draw_prompt(t, swear ? VERDICT_PROMPT : EXIT_PROMPT);
    const char* failure = nullptr;
    if (s.file == nullptr && needs_file) {
        failure = "Ripper read file failed";
    } else {
        failure = stream(s, log);
        board_mm_context.bm_block = 0;
        board_mm_context.bm_descriptors = 0;
        if (s.ports_saved) restore_audio_port_regs();
    }
    if (s.file != nullptr) std::fclose(s.file);
    // Closing flushes buffered text, so a write error may first show here; an earlier failure
    // keeps precedence.
    if (log != nullptr && std::fclose(log) != 0 && failure == nullptr) failure = "Cannot write spdif.log";
    if (failure != nullptr) run.report(failure);
    return run.end();
}
}  // namespace

const u16 audio_port_registers[AUDIO_PORT_COUNT] = {0x80C, 0x810, 0x814, 0x818, 0x81C, 0x820, 0x824};

void save_audio_port_regs() {
    const u8 d = port_device();
    for (int i = 0; i < AUDIO_PORT_COUNT; ++i) saved_ports[i] = vread(d, audio_port_registers[i]);
}

void restore_audio_port_regs() {
    const u8 d = port_device();
    // The whole register is written, which drops the bits set during streaming; bit 21 is then
    // released before the saved port values go back.
    for (u16 reg : {AUDIO_OUT_0, STREAM_AUDIO_OUT_A, STREAM_AUDIO_OUT_B}) {
        vwrite(d, reg, BIT_21);
        vclear(d, reg, BIT_21);
    }
    for (int i = 0; i < AUDIO_PORT_COUNT; ++i) vwrite(d, audio_port_registers[i], saved_ports[i]);
}

void i2s_path_setup() {
    codec_gpio_pulse(zel_product::DECODER1_CHIP_ID);
    codec_setup_loopback();
}

void stream_tone_block(u8* block) {
    constexpr double TWO_PI = 2.0 * std::numbers::pi;
    const double left_step = TWO_PI * TONE_LEFT_HZ / TONE_RATE, right_step = TWO_PI * TONE_RIGHT_HZ / TONE_RATE;
    double left = 0.0, right = 0.0;
    for (u32 i = 0; i < TONE_SAMPLES; ++i) {
        // Converting through i32 matters: a negative double cast straight to u16 is undefined,
        // while -294 becomes 0xFEDA. Sample 1 is 294 left and 2777 right, packed as 0x0AD90126.
        const u16 l = static_cast<u16>(static_cast<i32>(std::trunc(TONE_AMPLITUDE * std::sin(left))));
        const u16 r = static_cast<u16>(static_cast<i32>(std::trunc(TONE_AMPLITUDE * std::sin(right))));
        put_word(block + 4 * i, u32(l) | u32(r) << 16);
        left += left_step;
        // Keeps the phase within one turn, so the argument of sin stays small.
        if (left > TWO_PI) left -= TWO_PI;
        right += right_step;
        if (right > TWO_PI) right -= TWO_PI;
    }
}

void stream_build_descriptors(u8* area, u32 linear) {
    for (u32 i = 0; i < STREAM_DESCRIPTORS; ++i) {
        // Consecutive 4 KB pieces: the last one, i = 7, starts at linear + 0x7400. Its third word
        // is 0xCC001000 with the end flag, against 0x4C001000 for the others.
        const u32 address = linear + STREAM_SAMPLES_AT + i * STREAM_DESCRIPTOR_BYTES;
        const u32 flags = STREAM_DESCRIPTOR_FLAGS | (i + 1 == STREAM_DESCRIPTORS ? STREAM_DESCRIPTOR_END : 0);
        u8* d = area + 16 * i;
        put_word(d, address);
        put_word(d + 4, address);
        put_word(d + 8, STREAM_DESCRIPTOR_BYTES | flags);
        put_word(d + 12, 0);
    }
}

void i2s_stream_reset_state() {
    for (u32& v : saved_ports) v = 0;
}

i16 test_vip_i2s_uda1380(TEST* t) { return streaming_test(t, false); }
i16 test_vip_i2s_uda1380_iswear(TEST* t) { return streaming_test(t, true); }
