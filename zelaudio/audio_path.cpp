// The audio-path tests: the common body, the decoder's audio set-up and the
// loopback run with the transfer routines of both decoder generations.
#include "zelaudio/audio_path.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

#include "debugger/dbw.h"
#include "display/overlay.h"
#include "videoin/capture_port.h"
#include "videoin/decoder.h"
#include "videoin/dsp_host.h"
#include "videoin/i2c_bus.h"
#include "videoin/video_standard.h"
#include "videoin/vip.h"
#include "videoin/vip_dma.h"
#include "platform/platform.h"
#include "qrl/dpmi.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"
#include "shell/errors.h"
#include "shell/hooks.h"
#include "shell/prompt.h"
#include "shell/runner.h"
#include "shell/strutil.h"
#include "inc/zel_product.h"
#include "zelaudio/audio_analysis.h"
#include "zelaudio/capture_windows.h"
#include "zelaudio/codec.h"
#include "zelaudio/tv_harness.h"
#include "zelaudio/zelaudio.h"

namespace {
// Read before the test touches the decoder and written back at its end, on the second-generation
// decoder only.
constexpr u32 ADC_CNTL0 = decoder_register_offset("ADC_CNTL0");
// The first-generation decoder's registers, at their byte addresses.
constexpr u32 I2S_TRANSMIT = k1_vip_address(qrl_k1::K1_I2S_TRANSMIT);
constexpr u32 I2S_RECEIVE = k1_vip_address(qrl_k1::K1_I2S_RECEIVE);
constexpr u32 I2S_TX_COUNT = k1_vip_address(qrl_k1::K1_I2S_TX_COUNT);
constexpr u32 AUDIO_OUT_A = k1_vip_address(qrl_k1::K1_AUDIO_OUT_A);
constexpr u32 AUDIO_OUT_B = k1_vip_address(qrl_k1::K1_AUDIO_OUT_B);
constexpr u32 K1_MASTER = k1_vip_address(qrl_k1::K1_REG_010);
constexpr u32 AUDIO_ENABLE = k1_vip_address(qrl_k1::K1_AUDIO_ENABLE);
// The two audio outputs take one layout.
constexpr u32 OUT_BITS_18_19 = qrl_field::K1_AUDIO_OUT_A_BITS_18_19.mask();
constexpr u32 OUT_BIT_20 = qrl_field::K1_AUDIO_OUT_A_BIT_20.mask(), OUT_BIT_21 = qrl_field::K1_AUDIO_OUT_A_BIT_21.mask();
// The transmitter is started in two writes: the second value is the first with bit 6 (0x40) added.
constexpr u32 TRANSMIT_START = 0xC4100001, TRANSMIT_RUN = 0xC4100041, RECEIVE_RUN = 0x41;
constexpr u32 AUDIO_ENABLE_VALUE = 3;

constexpr u32 DSP_SETTLE_MS = 500, PATH_SETTLE_MS = 2000;
constexpr u32 A11_DV_LAT = 0x80002;
// The channels' data areas are counted from 0x400 bytes into the work block; the descriptor
// pointer is set to the block's very start, ahead of them.
constexpr u32 WORK_AREAS_START = 0x400;
// The spacing put back after a run, equal to the value vip_dma_spacing has at start.
constexpr u32 START_SPACING = 0x400;
constexpr double SAMPLE_RATE = 32000.0;
constexpr u32 WORD_BYTES = 4;
constexpr u8 NO_VIP_DEVICE = 0xFF;
constexpr u16 CAPTURE_PORT = FIFO_C, INJECT_PORT = FIFO_B;

constexpr i32 KEY_ESC = 27, KEY_TAB = 9;
constexpr int FAILURE_VISUAL = 1, FAILURE_ACK = 2;
constexpr const char* NO_DECODER = "No Kinetra or VIP Divice Jumper Missing";
constexpr const char* VISUAL_FAILURE = "TV Visual Test Failure";
constexpr const char* ACK_FAILURE = "I2C ACK Failure";

// DSP host commands of the audio paths.
constexpr u32 ACTIVATE_TRANSFER = 0x1A, DEACTIVATE_TRANSFER = 0x1B, CONFIGURE_I2S = 0x28, SAMPLING_RATE = 0x18,
              AUDIO_STANDARD = 0x11;
constexpr u32 TRANSFER_DECODER_AUDIO = 1, TRANSFER_I2S_IN = 4, TRANSFER_I2S_OUT = 5;

// The cast is unchecked, so the test's options must really be a ZelaudioOptions and must not be
// null.
const ZelaudioOptions& path_options_of(const TEST* t) { return *static_cast<const ZelaudioOptions*>(t->options); }
bool second_generation(const TEST* t) { return zelaudio_second_generation(&path_options_of(t)); }

// Arguments left out go as 0, and the fourth is 0 in every command sent from here. What dsphc_run
// returns is not looked at.
void host_command(u32 id, u32 a0 = 0, u32 a1 = 0, u32 a2 = 0) {
    DSPHC_REQUEST r = {id, {a0, a1, a2, 0}};
    dsphc_run(&r);
}

// A test's shell flags and its failure report.
struct PathRun {
    TEST* t;
    i16 saved = 0, pass = 0, status = 0, stop = 0;
    // Passes pass and status by address, so the shell's error report can update both; prompt()
    // then hands the current pass on to the shell.
    void report(const char* text) { shell_report_test_error(&pass, &status, saved, t, 0, 0, text); }
    // The operator's look after a round; true when asked to stop.
    bool prompt() {
        t->subtest_state = pass;
        t->screen_map = 0;
        // Raised only while the prompt is up and lowered again before the answer is looked at, so
        // both answers leave it at 0.
        decoder_device.graphics_console = 1;
        const i16 answer = shell_subtest_prompt(t);
        decoder_device.graphics_console = 0;
        return answer == 1;
    }
};

// The bus-master work area for one run; its spacing and block go back at
// the end.
struct WorkArea {
    u32 bytes = 0;
    // Runs on every way out of a loopback. The callers declare the area after its DpmiBlock, so it
    // is destroyed first and the board context stops pointing at the block before the block is
    // freed. Keep that order of declarations.
    ~WorkArea() {
        vip_dma_spacing = START_SPACING;
        board_mm_context.bm_descriptors = 0;
        board_mm_context.bm_block = 0;
    }
};

// One 16-bit sample at a phase in radians. The sine goes through i32 because converting a negative
// double straight to u16 is undefined; the step from i32 to u16 keeps the two's complement bits,
// so -100 becomes 0xFF9C.
u16 sample(const AudioLoopbackRequest& r, double phase) {
    // Phase 0 is tested by itself because sin(0) is not above 0; a square wave thus starts on its
    // high half.
    if (r.square) return static_cast<u16>(std::sin(phase) > 0.0 || phase == 0.0 ? r.amplitude : -r.amplitude);
    return static_cast<u16>(static_cast<i32>(std::trunc(r.amplitude * std::sin(phase))));
}

u32 get_word(const u8* at) { return u32(at[0]) | u32(at[1]) << 8 | u32(at[2]) << 16 | u32(at[3]) << 24; }

// Each channel has its own running phase, advanced by a fixed step a sample and brought back under
// one turn so that it does not grow over a long signal. At 1000 Hz the step is 2*pi/32, so the
// wave repeats every 32 words. Left goes into the low half of the word and right into the high
// half.
void generate(const AudioLoopbackRequest& r, u8* data) {
    constexpr double TWO_PI = 2.0 * std::numbers::pi;
    const double left_step = TWO_PI * r.left_frequency / SAMPLE_RATE;
    const double right_step = TWO_PI * r.right_frequency / SAMPLE_RATE;
    double left = 0.0, right = 0.0;
    for (u32 i = 0; i < r.size / WORD_BYTES; ++i) {
        put_word(data + WORD_BYTES * i, u32(sample(r, left)) | u32(sample(r, right)) << 16);
        left += left_step;
        while (left > TWO_PI) left -= TWO_PI;
        right += right_step;
        while (right > TWO_PI) right -= TWO_PI;
    }
}

// The inject file's words in the run's file format; false at its end or a
// failed read.
bool read_inject_file(const AudioLoopbackRequest& r, u8* data, bool binary) {
    // Ends at the first word that cannot be read, so a file shorter than r.size counts as a
    // failure and not as a shorter signal.
    FILE* f = shell_open_file(r.inject_file, "r");
    if (f == nullptr) return false;
    bool ok = true;
    for (u32 i = 0; ok && i < r.size / WORD_BYTES; ++i) {
        u8* at = data + WORD_BYTES * i;
        if (binary) {
            ok = std::fread(at, 1, WORD_BYTES, f) == WORD_BYTES;
        } else {
            unsigned w = 0;
            // The blank in the format skips line ends and spaces, so words may be separated by
            // either. The value is then stored low byte first, while a binary file's bytes are
            // kept in the order they have in the file.
            ok = std::fscanf(f, " %x", &w) == 1;
            put_word(at, w);
        }
    }
    std::fclose(f);
    return ok;
}

bool write_capture_file(const AudioLoopbackRequest& r, const u8* data, bool binary) {
    FILE* f = shell_open_file(r.capture_file, "w");
    if (f == nullptr) return false;
    bool ok = true;
    for (u32 at = 0; ok && at < r.size; at += WORD_BYTES)
        ok = binary ? std::fwrite(data + at, 1, WORD_BYTES, f) == WORD_BYTES
                    : std::fprintf(f, "%08x\n", get_word(data + at)) > 0;
    // fclose stands first so that the file is closed even after a failed write; it also brings out
    // errors of data still buffered until then.
    return std::fclose(f) == 0 && ok;
}

// The capture file or the two analysis windows.
int keep_capture(const AudioLoopbackRequest& r, const u8* data, bool binary) {
    // With a capture file asked for, the two windows are left untouched. The analysis makes the
    // same choice from needcapfile, so it reads from where the data went.
    if (r.needcapfile) return write_capture_file(r, data, binary) ? LOOPBACK_DONE : LOOPBACK_FILE_ERROR;
    copy_capture_window(capture_window_1, data, r.size, r.first_point);
    copy_capture_window(capture_window_2, data, r.size, r.second_point);
    return LOOPBACK_DONE;
}

bool binary_files(const TEST* t) { return path_options_of(t).file_format != 0; }
// Set by vip_audio_loopback_run before it calls either transfer routine; those take the format
// from here, as the request does not carry it.
bool binary_run = true;  // the file format of the running loopback

// Whole 8 KB steps, one for each 4 KB begun and one more when the size is an exact multiple: 0
// gives 8192 and 0x10000 gives 0x22000. The result is more than twice the size.
u32 data_buffer_bytes(u32 size) { return ((size >> 12) + 1) << 13; }

// Fills the data with the signal (kinds 4 and 0); false on a file error.
bool fill_signal(const AudioLoopbackRequest& r, u8* data) {
    // A capture alone has nothing to send, so the buffer is left as it was allocated and this
    // counts as success.
    if (r.kind != LOOPBACK_INJECT_CAPTURE && r.kind != LOOPBACK_INJECT) return true;
    if (r.generate) {
        generate(r, data);
        return true;
    }
    return read_inject_file(r, data, binary_run);
}

// The work block, sized for the channels the kind uses, as the bus
// master's work area with the loopback's spacing; false when none can be
// had.
bool take_work_area(const AudioLoopbackRequest& r, DpmiBlock& block, WorkArea& area) {
    // Inject and capture together take two channels, either one alone takes one. The block needs
    // room for just the largest chunk, which is the whole size when that is below LOOPBACK_CHUNK.
    const u32 channels = r.kind == LOOPBACK_INJECT_CAPTURE ? 2 : 1;
    area.bytes = loopback_work_bytes(channels, std::min(r.size, LOOPBACK_CHUNK));
    // Nothing in the board context has been changed yet at this point, so a refused block leaves
    // no pointer to it behind.
    if (!block.take(area.bytes)) return false;
    std::memset(block.bytes(), 0, area.bytes);
    board_mm_context.bm_block = block.linear;
    board_mm_context.bm_descriptors = block.linear;
    vip_dma_spacing = LOOPBACK_SPACING;
    return true;
}

// Whether every used channel's data area and the chunk fit in the block.
bool areas_fit(const WorkArea& area, u32 channels, u32 chunk) {
    // The same sum as in loopback_work_bytes, but with the spacing in force now, so a spacing
    // changed in between is noticed before a transfer starts. It is done in 64 bits so that it
    // cannot wrap and seem to fit.
    return u64(WORK_AREAS_START) + u64(vip_dma_spacing) * channels + chunk <= area.bytes;
}

// The chunks of a run: kind 4 injects and captures in one bus-master run,
// kind 0 injects, kind 1 captures.  The bytes captured.
u32 run_chunks(const AudioLoopbackRequest& r, const WorkArea& area, u8 device, const u8* sent, u8* captured) {
    // The requests are set up once; the loop changes just their buffer and size. A failed chunk
    // adds nothing to the total but does not end the loop, so the later chunks are still tried and
    // the caller sees the failure as a total below r.size.
    VipDmaRequest inject = {device, INJECT_PORT, VIP_DMA_TO_DEVICE, nullptr, 0};
    VipDmaRequest capture = {device, CAPTURE_PORT, VIP_DMA_FROM_DEVICE, nullptr, 0};
    const u32 channels = r.kind == LOOPBACK_INJECT_CAPTURE ? 2 : 1;
    u32 total = 0;
    for (u32 at = 0; at < r.size; at += LOOPBACK_CHUNK) {
        // The last chunk takes what is left: a size of two and a half chunks runs as two full ones
        // and a half.
        const u32 n = std::min(LOOPBACK_CHUNK, r.size - at);
        if (!areas_fit(area, channels, n)) break;
        // The request has one non-const pointer for both directions, hence the cast; this channel
        // goes to the device, so the buffer is its source. Sent and captured may be the same
        // memory, since both channels work at the same offset and later chunks are not yet
        // overwritten.
        inject.buffer = const_cast<u8*>(sent) + at;
        inject.size = n;
        capture.buffer = captured + at;
        capture.size = n;
        int done = 0;
        if (r.kind == LOOPBACK_INJECT_CAPTURE) done = vip_dma_transfer(&inject, &capture, nullptr, nullptr);
        if (r.kind == LOOPBACK_INJECT) done = vip_dma_transfer(&inject, nullptr, nullptr, nullptr);
        if (r.kind == LOOPBACK_CAPTURE) done = vip_dma_transfer(&capture, nullptr, nullptr, nullptr);
        if (done) total += n;
    }
    return total;
}

bool captures(const AudioLoopbackRequest& r) { return r.kind == LOOPBACK_INJECT_CAPTURE || r.kind == LOOPBACK_CAPTURE; }

// Both conditions must hold: revision 0 in the low 16 bits and the second-generation decoder's own
// ID. The upper half of the revision register is ignored.
bool first_silicon() {
    u32 revision = 0, id = 0;
    decoder_read_reg(qrl_decoder::VIP_REVISION_ID, &revision);
    decoder_read_reg(qrl_decoder::VIP_VENDOR_DEVICE_ID, &id);
    return (revision & 0xFFFF) == 0 && id == zel_product::DECODER2_VIP_ID;
}

void bus_mastering_on() {
    // Bus mastering is enabled by clearing a disable bit; the register's other bits are written
    // back as read.
    QRL_regw32(qrl_reg::BUS_CNTL, QRL_regr32(qrl_reg::BUS_CNTL) & ~qrl_field::BUS_CNTL_BUS_MASTER_DIS.mask());
}

// Read, change and write back, so the register's other bits survive. The two steps are not atomic.
void set_bits(u32 reg, u32 bits) {
    u32 v = 0;
    decoder_read_reg(reg, &v);
    decoder_write_reg(reg, v | bits);
}
void clear_bits(u32 reg, u32 bits) {
    u32 v = 0;
    decoder_read_reg(reg, &v);
    decoder_write_reg(reg, v & ~bits);
}

// The order matters: both outputs get bit 21 set and bit 20 cleared before bit 6 of K1_MASTER is
// cleared, and only then are bits 18 and 19 set and bit 21 dropped again. The transmitter and
// receiver are started last, once the outputs are configured.
void prepare_first_generation() {
    for (u32 reg : {AUDIO_OUT_A, AUDIO_OUT_B}) {
        set_bits(reg, OUT_BIT_21);
        clear_bits(reg, OUT_BIT_20);
    }
    clear_bits(K1_MASTER, qrl_field::K1_REG_010_BIT_6.mask());
    for (u32 reg : {AUDIO_OUT_A, AUDIO_OUT_B}) {
        set_bits(reg, OUT_BITS_18_19);
        clear_bits(reg, OUT_BIT_21);
    }
    u32 v = 0;
    decoder_read_reg(I2S_TX_COUNT, &v);
    // First everything but bit 24 is cleared, then the whole register; the read between the two
    // writes has its value discarded.
    decoder_write_reg(I2S_TX_COUNT, v & qrl_field::K1_I2S_TX_COUNT_BIT_24.mask());
    decoder_read_reg(I2S_TX_COUNT, &v);
    decoder_write_reg(I2S_TX_COUNT, 0);
    decoder_write_reg(I2S_TRANSMIT, TRANSMIT_START);
    decoder_write_reg(I2S_TRANSMIT, TRANSMIT_RUN);
    decoder_write_reg(I2S_RECEIVE, 0);
    decoder_write_reg(I2S_RECEIVE, RECEIVE_RUN);
}

void report_logged(PathRun& run, const char* text) {
    run.report(text);
    TEST* t = run.t;
    if (t->cl->logext) shell_log_printf(t->var->log, LOG_FILE, "Test #%3d: %s\n", t->index + 1, VISUAL_FAILURE);
}

// Mode 2: the operator judges the decoder's audio and may step channels.
void operator_rounds(PathRun& run, int* failure) {
    TEST* t = run.t;
    // The round counter lives in the test's shared variables, not in a local, so other shell code
    // can see which round is running.
    for (t->var->subtest_current = 0; t->var->subtest_current < t->var->subtest_repeat; ++t->var->subtest_current) {
        codec_setup_mode2();
        int key = 0;
        for (;;) {
            key = plat_getch();
            // Tab, Esc, 1 and 0 end the round, with 0 also marking a visual failure. Plus and
            // minus step the channel and keep waiting, and any other key is ignored.
            if (key == KEY_TAB || key == KEY_ESC || key == '1') break;
            if (key == '0') {
                *failure = FAILURE_VISUAL;
                break;
            }
            if (key == '+' && tuner_channel_up(t) != 0) *failure = FAILURE_ACK;
            if (key == '-' && tuner_channel_down(t) != 0) *failure = FAILURE_ACK;
        }
        // The key that ended the wait is put back, so the next reader of the keyboard receives it.
        plat_ungetch(key);
        // The failure may already be set on entry, when the tuner gave no acknowledge during the
        // set-up, and it is not cleared between rounds: once set, it is reported in every round
        // that follows.
        if (*failure != 0) report_logged(run, *failure == FAILURE_VISUAL ? VISUAL_FAILURE : ACK_FAILURE);
        if (run.prompt()) break;
    }
}

// Modes 4 and 5: the loopback rounds.
void loopback_rounds(PathRun& run, i16 mode) {
    TEST* t = run.t;
    for (t->var->subtest_current = 0; t->var->subtest_current < t->var->subtest_repeat; ++t->var->subtest_current) {
        char text[64] = "";
        // The text is filled in only when the run fails. A failed round does not end the loop;
        // just the operator's answer or the repeat count does.
        if (!vip_audio_loopback_run(t, text, sizeof text, mode)) run.report(text);
        if (run.prompt()) break;
    }
}

// Only mode 2 uses the failure mark. An unknown mode does nothing here, and the caller's clean-up
// still follows.
void run_mode(PathRun& run, i16 mode, int* failure) {
    TEST* t = run.t;
    const u16 chip = path_options_of(t).chip_id;
    switch (mode) {
        case 4:
        case 5: loopback_rounds(run, mode); break;
        case 2: operator_rounds(run, failure); break;
        case 0:
            codec_setup_mode0();
            tv_picture_loop(t);
            break;
        case 1:
            decoder_write_reg(I2S_TRANSMIT, 0);
            codec_setup_mode1(chip);
            tv_picture_loop(t);
            break;
        case 3:
            codec_setup_mode3(chip);
            tv_picture_loop(t);
            break;
        default: break;
    }
}
}  // namespace

// Low byte first whatever the host's own order: 0x12345678 is stored as 78 56 34 12. get_word
// reads it back the same way.
void put_word(u8* at, u32 w) {
    for (u32 i = 0; i < WORD_BYTES; ++i) at[i] = static_cast<u8>(w >> (8 * i));
}

// Works in place and undoes itself when run twice. With an odd size the last byte has no partner
// and stays as it is.
void swap_sample_bytes(u8* data, u32 size) {
    for (u32 at = 0; at + 1 < size; at += 2) std::swap(data[at], data[at + 1]);
}

// Never less than LOOPBACK_WORK_BYTES; a larger chunk or more channels raise it to what areas_fit
// will ask for.
u32 loopback_work_bytes(u32 channels, u32 chunk) {
    const u64 needed = u64(WORK_AREAS_START) + u64(LOOPBACK_SPACING) * channels + chunk;
    return static_cast<u32>(std::max<u64>(LOOPBACK_WORK_BYTES, needed));
}

void copy_capture_window(u8* window, const u8* data, u32 size, i32 point) {
    // The point counts words, so 100 starts at byte 400. A negative point becomes a huge unsigned
    // one and, multiplied in 64 bits, stays beyond the data instead of wrapping back into it.
    const u64 from = u64(static_cast<u32>(point)) * WORD_BYTES;
    const u32 n = from >= size ? 0 : static_cast<u32>(std::min<u64>(CAPTURE_WINDOW_BYTES, size - from));
    if (n != 0) std::memcpy(window, data + from, n);
    // The window is filled up with zeros, so nothing from an earlier capture remains. A point at
    // or past the end gives a window of zeros alone.
    std::memset(window + n, 0, CAPTURE_WINDOW_BYTES - n);
}

// One take for each object: a second would overwrite the handle of the first, which then could not
// be freed. The pointer from bytes() is meaningful only after a take that returned true.
bool DpmiBlock::take(u32 size) {
    held = dpmi_alloc_block(size, &linear, &handle) != 0;
    return held;
}
u8* DpmiBlock::bytes() const { return static_cast<u8*>(plat_lin(linear)); }
DpmiBlock::~DpmiBlock() {
    if (held) dpmi_free_block(handle);
}

void decoder_audio_setup(TEST* t) {
    if (!second_generation(t)) {
        decoder_write_reg(AUDIO_ENABLE, AUDIO_ENABLE_VALUE);
        return;
    }
    if (path_options_of(t).nodsphc) return;
    dsp_audio_setup();
}

// The decoder's audio transfer is switched off before the I2S interface and the sampling rate are
// configured and switched on again afterwards; the audio standard comes last, with the transfer
// already running.
void dsp_audio_setup() {
    delay_ms(DSP_SETTLE_MS);
    host_command(DEACTIVATE_TRANSFER, TRANSFER_DECODER_AUDIO);
    host_command(CONFIGURE_I2S, 0, 0, 0);
    host_command(CONFIGURE_I2S, 3, 3, 16);
    host_command(SAMPLING_RATE, 2, 4);
    host_command(ACTIVATE_TRANSFER, TRANSFER_DECODER_AUDIO);
    host_command(AUDIO_STANDARD, 1);
}

// One buffer serves both ways: each captured chunk replaces the words just sent from that place.
// Data, work and area are declared in this order so that they are released in reverse, the board
// context first.
int audio_loopback_second_gen(const AudioLoopbackRequest* request) {
    const AudioLoopbackRequest& r = *request;
    const u8 device = decoder_device.vip_device;
    if (device == NO_VIP_DEVICE) return LOOPBACK_NO_DEVICE;
    DpmiBlock data;
    if (!data.take(data_buffer_bytes(r.size))) return LOOPBACK_NO_MEMORY;
    if (!fill_signal(r, data.bytes())) return LOOPBACK_FILE_ERROR;
    bus_mastering_on();
    DpmiBlock work;
    WorkArea area;
    if (!take_work_area(r, work, area)) return LOOPBACK_NO_MEMORY;
    const u32 source = fifo_get_capture_source();
    if (first_silicon()) QRL_regw32(qrl_viph::VIPH_DV_LAT, A11_DV_LAT);
    tsc_timer_lap();
    const u32 captured = run_chunks(r, area, device, data.bytes(), data.bytes());
    // Put back before the result is judged, so a short capture also leaves the decoder's FIFO
    // selection as it was found.
    fifo_set_capture_source(source);
    if (r.kind == LOOPBACK_CAPTURE && captured != r.size) return LOOPBACK_FILE_ERROR;
    return captures(r) ? keep_capture(r, data.bytes(), binary_run) : LOOPBACK_DONE;
}

// Unlike the second-generation routine, this keeps sent and captured data in two buffers and looks
// the device up for the run instead of taking it from decoder_device.
int audio_loopback_first_gen(const AudioLoopbackRequest* request) {
    const AudioLoopbackRequest& r = *request;
    DpmiBlock sent, captured;
    if (!sent.take(data_buffer_bytes(r.size)) || !captured.take(data_buffer_bytes(r.size)))
        return LOOPBACK_NO_MEMORY;
    if (!fill_signal(r, sent.bytes())) return LOOPBACK_FILE_ERROR;
    // The bytes of each sample are exchanged on the way out and again on the captured data, so the
    // file or the windows hold the usual order: 0x1234 lies in memory as 34 12 and is sent as 12
    // 34.
    swap_sample_bytes(sent.bytes(), r.size);
    bus_mastering_on();
    DpmiBlock work;
    WorkArea area;
    if (!take_work_area(r, work, area)) return LOOPBACK_NO_MEMORY;
    const u32 moved = run_chunks(r, area, vip_find_device(), sent.bytes(), captured.bytes());
    if (r.kind == LOOPBACK_CAPTURE && moved != r.size) return LOOPBACK_FILE_ERROR;
    if (!captures(r)) return LOOPBACK_DONE;
    swap_sample_bytes(captured.bytes(), r.size);
    return keep_capture(r, captured.bytes(), binary_run);
}

// Returns 1 on success and leaves the text alone; on failure it returns 0 with the text filled in.
// The codec is set up first, and when that fails neither the decoder nor the bus master is
// touched.
int vip_audio_loopback_run(TEST* t, char* text, size_t size, i16 mode) {
    const ZelaudioOptions& o = path_options_of(t);
    if (!codec_setup_loopback()) {
        std::snprintf(text, size, "HARDWARE ERROR!");
        return 0;
    }
    if (!second_generation(t)) {
        prepare_first_generation();
    } else if (!o.nodsphc) {
        // Mode 4 sends a signal as well, so the decoder's own audio transfer is swapped for the
        // I2S output; mode 5 leaves that transfer running, as its sound is what is captured. Both
        // need the I2S input.
        if (mode == 4) {
            host_command(DEACTIVATE_TRANSFER, TRANSFER_DECODER_AUDIO);
            host_command(ACTIVATE_TRANSFER, TRANSFER_I2S_OUT);
        }
        host_command(ACTIVATE_TRANSFER, TRANSFER_I2S_IN);
    }
    // The braces zero all fields, so a run fed from a file has zero frequencies and a generated
    // one has no file name.
    AudioLoopbackRequest r{};
    r.kind = mode == 4 ? LOOPBACK_INJECT_CAPTURE : LOOPBACK_CAPTURE;
    r.size = LOOPBACK_BYTES;
    r.capture_file = o.capfile;
    r.needcapfile = o.needcapfile;
    r.first_point = o.samptr1;
    r.second_point = o.samptr2;
    r.amplitude = static_cast<i16>(o.amp);
    r.generate = o.internal_generation;
    if (o.internal_generation) {
        r.right_frequency = o.rfreq;
        r.left_frequency = o.lfreq;
        r.square = o.square;
    } else {
        r.inject_file = LOOPBACK_INJECT_FILE;
    }
    binary_run = binary_files(t);
    const int result = second_generation(t) ? audio_loopback_second_gen(&r) : audio_loopback_first_gen(&r);
    delay_ms(PATH_SETTLE_MS);
    static const char* const TEXTS[] = {"", "HARDWARE ERROR!", "FILE ACCESS ERROR!", "MEMORY ALLOCATION ERROR!"};
    if (result == LOOPBACK_DONE) return 1;
    // The result serves as the index of its text. Clamping keeps an unexpected code inside the
    // table: 7 would give the last text.
    std::snprintf(text, size, "%s", TEXTS[std::clamp(result, 1, 3)]);
    return 0;
}

// The body shared by all modes: save the tuner type and ADC register, check the decoder, set up
// picture and audio, run the mode, then undo it. The two saved values are restored even when no
// decoder is found.
i16 uda1380_path_test(TEST* t, i16 mode) {
    dbw_select_crtc(1);
    PathRun run{t};
    shell_test_begin(&run.saved, &run.pass, &run.status, &run.stop, t);
    int failure = 0;
    const u8 tuner_type = board_mm_context.tuner_type;
    const bool second = second_generation(t);
    u32 adc = 0;
    if (second) decoder_read_reg(ADC_CNTL0, &adc);
    if (!decoder_check_init(t)) {
        run.report(NO_DECODER);
    } else {
        // Cleared just before the set-up, so a 1 afterwards belongs to the I2C traffic of
        // tv_test_setup and not to an earlier test.
        board_mm_context.i2c_no_ack = 0;
        tv_test_setup(t, t->cfg);
        if (board_mm_context.i2c_no_ack == 1) failure = FAILURE_ACK;
        decoder_audio_setup(t);
        // Tested after tv_test_setup, so a tuner type changed by the set-up counts here; the saved
        // value is put back at the end.
        if (board_mm_context.tuner_type == 16) decoder_setup_pal();
        codec_gpio_pulse(path_options_of(t).chip_id);
        delay_ms(PATH_SETTLE_MS);
        fifo_set_file_format(path_options_of(t).file_format);
        run_mode(run, mode, &failure);
        // Back to text, the format the FIFO file operations have outside these tests.
        fifo_set_file_format(0);
        codec_gpio_pulse(path_options_of(t).chip_id);
        cap0_disable();
        ovl_disable();
    }
    board_mm_context.tuner_type = tuner_type;
    if (second) decoder_write_reg(ADC_CNTL0, adc);
    shell_test_end(run.saved, run.stop, &run.status, t);
    // Read only after shell_test_end, which receives its address and may still change it.
    return run.status;
}

void audio_path_reset_state() { binary_run = true; }

i16 test_uda1380_analog_passthru(TEST* t) { return uda1380_path_test(t, 0); }
i16 test_uda1380_analog_i2s(TEST* t) { return uda1380_path_test(t, 1); }
i16 test_uda1380_kinetra2_i2s(TEST* t) { return uda1380_path_test(t, 2); }
i16 test_uda1380_analog_kinetra2_i2s(TEST* t) { return uda1380_path_test(t, 3); }

i16 test_uda1380_loopback(TEST* t) {
    const i16 r = uda1380_path_test(t, 4);
    // The captured data is analysed only after a passed transfer; otherwise the transfer's own
    // result is returned and the windows or file are not looked at.
    return r == MR_PASSED ? analyze_audio_capture(t, ANALYSIS_LOOPBACK) : r;
}

i16 test_uda1380_kinetra2_i2s_vip(TEST* t) {
    const i16 r = uda1380_path_test(t, 5);
    return r == MR_PASSED ? analyze_audio_capture(t, ANALYSIS_DECODER_AUDIO) : r;
}
