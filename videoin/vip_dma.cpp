// The VIP bus master and the decoder FIFO file operations.
#include "videoin/vip_dma.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "debugger/console.h"
#include "videoin/decoder.h"
#include "display/dualcrtc.h"
#include "videoin/i2c_bus.h"
#include "platform/platform.h"
#include "qrl/dpmi.h"
#include "qrl/regmap.h"
#include "qrl/engine.h"
#include "qrl/regaccess.h"
#include "inc/zel_product.h"

using namespace qrl_viph;

namespace {
// Moves data between memory and the decoder's FIFOs by VIP bus mastering, and builds file
// injection and capture on top of that. A file operation takes a conventional-memory block,
// recorded in the shared board_mm_context, and then sends its data in pieces over channel 0. Each
// transfer writes descriptors at the start of that block, passes the data through a per-channel
// area behind them and waits for the port to go idle. The block must therefore exist before a
// transfer is asked for, and since the context holds just one, file operations cannot overlap.
// FifoJob gives everything back on whichever path an operation ends.
constexpr u32 START_SPACING = 1024;
constexpr u32 AREAS_START = 0x400;
constexpr u32 LOOPBACK_SPACING = 1024;
constexpr u32 DESCRIPTOR_BYTES = 16;
// These flags share a descriptor word with the byte count. The lowest of them is bit 26, so a
// count must stay below 0x4000000; 3072 bytes give 0xCC000C00.
constexpr u32 SINGLE_DESCRIPTOR = 0xCC000000;
constexpr u32 WAIT_FOREVER = 0xFFFFFFFF;
constexpr u32 CHANNEL_WAIT_SECONDS = 2;
constexpr u32 IDLE_WAIT_SECONDS = 2;
constexpr u32 CHANNELS_RUN_SECONDS = 4;
constexpr int FLUSH_READS = 11;
constexpr RegField FIFO_RW_MODE = decoder_field("HOSTINTF_PORT_CNTL", "FIFO_RW_MODE");
constexpr u32 A11_DV_LAT = 0x80002;
constexpr u8 NO_VIP_DEVICE = 0xFF;
// Injection moves 3072 bytes a transfer through an 8 KB block; capture 1024
// through a 64 KB one.
constexpr u32 INJECT_PIECE = 3072;
constexpr u16 INJECT_BLOCK_PARAGRAPHS = 512;
constexpr u32 CAPTURE_PIECE = 1024;
constexpr u16 CAPTURE_BLOCK_PARAGRAPHS = 4096;

// This table and the two below are indexed by channel number, 0 to 3.
constexpr u32 TABLE_ADDR[4] = {DMA_VIP0_TABLE_ADDR, DMA_VIP1_TABLE_ADDR, DMA_VIP2_TABLE_ADDR, DMA_VIP3_TABLE_ADDR};
constexpr u32 CH_ADDR[4] = {VIPH_CH0_ADDR, VIPH_CH1_ADDR, VIPH_CH2_ADDR, VIPH_CH3_ADDR};
constexpr u32 CH_SBCNT[4] = {VIPH_CH0_SBCNT, VIPH_CH1_SBCNT, VIPH_CH2_SBCNT, VIPH_CH3_SBCNT};

// What differs in the loopback program: its data areas lie 1024 bytes
// apart whatever the spacing, and its channel wait reads no register after
// the cache flush.
struct BusMasterVariant {
    bool fixed_spacing;
    bool reads_after_flush;
};
constexpr BusMasterVariant STANDARD = {false, true};
constexpr BusMasterVariant LOOPBACK = {true, false};
// Looked up on each use, so a change of dualcrtc_variant takes effect at the next transfer or
// wait.
const BusMasterVariant& variant() { return dualcrtc_variant == DUALCRTC_VARIANT_LOOPBACK ? LOOPBACK : STANDARD; }

u32 data_area(u32 block, u32 channel) {
    // Channel 0 lies at block + 0x400 here. In the standard layout with the starting spacing it
    // lies at block + 0x800 and channel 3 at block + 0x1400. An injection piece of 0xC00 bytes
    // then ends at 0x1400, inside the 8 KB block, though it runs over the areas of channels 1 and
    // 2, which injection leaves idle.
    if (variant().fixed_spacing) return block + LOOPBACK_SPACING * (channel + 1);
    return block + AREAS_START + vip_dma_spacing * (channel + 1);
}

// Waits while the VIP port is busy, at most that many seconds of the
// calendar clock; true when it became idle.
bool port_idle(u32 seconds) {
    // Zero means that no deadline is set yet; the clock is first read when the port is found busy,
    // so an idle port costs a single register read.
    u32 deadline = 0;
    while (QRL_regr32(VIPH_CONTROL) & qrl_field::VIPH_CONTROL_CYCLE_BUSY.mask()) {
        if (deadline == 0)
            deadline = plat_time() + seconds;
        else if (plat_time() >= deadline)
            return false;
    }
    return true;
}

// The file formats: a word is a " %x" number in a text file, or 4 bytes in
// host order in a binary one.
struct FileModes {
    const char* read;
    const char* write;
    bool binary;
};
constexpr FileModes TEXT_MODES = {"r", "w", false};
constexpr FileModes BINARY_MODES = {"rb", "wb", true};
i16 file_format = 0;
FileModes file_modes = TEXT_MODES;
bool binary_files() { return file_modes.binary; }

enum class WordRead { Word, End, Failed };

void put_word(u8* at, u32 w) {
    // The lowest byte goes first: 0x12345678 is stored as 78 56 34 12. Text and binary files thus
    // fill the buffer alike.
    for (int i = 0; i < 4; ++i) at[i] = static_cast<u8>(w >> (8 * i));
}
u32 get_word(const u8* at) { return u32(at[0]) | u32(at[1]) << 8 | u32(at[2]) << 16 | u32(at[3]) << 24; }

WordRead read_word(FILE* f, u8* into, bool binary = binary_files()) {
    if (binary) {
        // A tail of one to three bytes counts as the end of the file, not as a word, though those
        // bytes have already been put into the buffer.
        if (std::fread(into, 1, 4, f) == 4) return WordRead::Word;
        return std::feof(f) ? WordRead::End : WordRead::Failed;
    }
    unsigned w = 0;
    const int r = std::fscanf(f, " %x", &w);
    if (r == 1) {
        put_word(into, w);
        return WordRead::Word;
    }
    // fscanf gives EOF when the input runs out before a number, and 0 when the next text is not
    // hexadecimal; the second is a failure.
    return r == EOF ? WordRead::End : WordRead::Failed;
}

bool write_word(FILE* f, const u8* word) {
    if (binary_files()) return std::fwrite(word, 1, 4, f) == 4;
    return std::fprintf(f, "%08x\n", get_word(word)) > 0;
}

void wait_key() { (void)plat_getch(); }

// Rounds up to a multiple of 4: 5 becomes 8, 8 stays 8 and 0 stays 0.
size_t whole_words(u32 count) { return (size_t(count) + 3) & ~size_t(3); }

// What a file operation holds and gives back at its end: the conventional-
// memory block (when the descriptor-table pointer is set), the buffer, the
// file, and the decoder's FIFO_RW_MODE once it was changed.
struct FifoJob {
    u8* buffer = nullptr;
    FILE* file = nullptr;
    bool mode_saved = false;
    u32 saved_mode = 0;
    const char* path = nullptr;
    bool write_failed = false;

    ~FifoJob() {
        std::free(buffer);
        // The close comes before the report because buffered output may reach the disk only now,
        // and a failure then must be reported too.
        if (file != nullptr && std::fclose(file) != 0) write_failed = true;
        if (write_failed) dbgPrintf("***ERROR: Failed to write %s\n", path);
        // A nonzero descriptor pointer is the sign that a block is held. Setting it back to 0
        // makes vip_dma_transfer refuse to run and keeps the block from being freed twice.
        if (board_mm_context.bm_descriptors != 0) {
            QRL_dos_free(board_mm_context.bm_selector);
            board_mm_context.bm_descriptors = 0;
        }
        // Runs only if the mode was read beforehand, so an operation that stops earlier leaves the
        // decoder's setting alone.
        if (mode_saved) fifo_set_capture_source(saved_mode);
    }

    // Conventional memory for the descriptors and data areas, cleared.
    bool take_block(u16 paragraphs) {
        u16 segment = 0, selector = 0;
        if (!QRL_dos_alloc(paragraphs, &segment, &selector)) {
            board_mm_context.bm_descriptors = 0;
            return false;
        }
        // A real-mode segment times 16 is its linear address. The descriptors sit at the very
        // start of the block, so both fields hold the same value.
        board_mm_context.bm_block = u32(segment) << 4;
        board_mm_context.bm_descriptors = board_mm_context.bm_block;
        board_mm_context.bm_selector = selector;
        std::memset(plat_lin(board_mm_context.bm_block), 0, u32(paragraphs) << 4);
        return true;
    }

    // A buffer of whole words, zero-filled past the count.
    bool take_buffer(u32 count) {
        // At least 4 bytes are asked for, since calloc may return null for a size of zero and that
        // would look like a lack of memory.
        buffer = static_cast<u8*>(std::calloc(std::max<size_t>(whole_words(count), 4), 1));
        return buffer != nullptr;
    }
};

void no_memory(u32 bytes) {
    dbgPrintf("***ERROR: Failed to allocate 0x%X B buffer (not enough memory!)\n", bytes);
    wait_key();
}
void no_vip_device() {
    dbgPrintf("ERROR: No VIP device present!\n");
    wait_key();
}
void report_failed(u32 failed, u32 total) {
    if (failed != 0) dbgPrintf("***ERROR: %u of %u VIP transfers failed!\n", failed, total);
}
bool device_present() { return decoder_device.vip_device != NO_VIP_DEVICE; }

// Reads the words at byte positions 0, 4, 8 ... below count.
bool read_words(FILE* f, u8* buffer, u32 count, bool binary) {
    // A count that is no multiple of 4 still takes a whole last word: 5 bytes read the words at 0
    // and 4, which the rounded-up buffer has room for.
    for (size_t at = 0; at < count; at += 4) {
        const WordRead r = read_word(f, buffer + at, binary);
        if (r == WordRead::Word) continue;
        if (r == WordRead::End && !binary) {
            dbgPrintf("***ERROR: Unexpected end of file - after 0x%XB read\n", static_cast<u32>(at));
            wait_key();
        }
        dbgPrintf("***ERROR: Failed to read input file (0x%XB)\n", static_cast<u32>(at));
        wait_key();
        return false;
    }
    return true;
}

// One piece on channel 0; false when its transfer failed.
bool move_piece(VipDmaRequest& req, u64 at, u32 count, u32 piece) {
    // The last piece may be shorter: 4000 bytes in pieces of 3072 go as 3072 and 928. Callers keep
    // the position below the count, so the size does not become 0, which the transfer would take
    // as an unused channel.
    req.size = static_cast<u32>(std::min<u64>(piece, count - at));
    return vip_dma_transfer(&req, nullptr, nullptr, nullptr) != 0;
}

// The console form of a capture: a row per 16 bytes, a key every 256.
void dump_to_console(const u8* buffer, u32 count) {
    const size_t end = whole_words(count);
    for (size_t at = 0; at < end; at += 4) {
        if (at % 16 == 0)
            dbgPrintf("\n%08x: ", static_cast<u32>(at));
        else
            dbgPrintf(" | ");
        auto shown = [](u8 b) { return b >= 0x20 && b <= 0x7E ? static_cast<char>(b) : '.'; };
        const u8* w = buffer + at;
        // The number is shown as a word and the characters in memory order, so the bytes 41 42 43
        // 44 print as 44434241 and then ABCD.
        dbgPrintf("%08x  %c%c%c%c", get_word(w), shown(w[0]), shown(w[1]), shown(w[2]), shown(w[3]));
        // The second condition adds a pause after the last word, so a short dump also stays on
        // screen.
        if ((at + 4) % 256 == 0 || at + 4 >= end) {
            dbgPrintf("\nPress any key...\n");
            wait_key();
        }
    }
}

bool write_to_file(FILE* f, const u8* buffer, u32 count) {
    // Output is in whole words: a capture of 5 bytes writes two, the last three bytes being the
    // zeros the buffer was allocated with.
    for (size_t at = 0; at < whole_words(count); at += 4)
        if (!write_word(f, buffer + at)) return false;
    return true;
}

// The revision with the host port's data-latency fault.
bool first_silicon() {
    u32 revision = 0, id = 0;
    decoder_read_reg(qrl_decoder::VIP_REVISION_ID, &revision);
    decoder_read_reg(qrl_decoder::VIP_VENDOR_DEVICE_ID, &id);
    return (revision & 0xFFFF) == 0 && id == zel_product::DECODER2_VIP_ID;
}

u32 capture_mode(u16 fifo) {
    // Gives the FIFO_RW_MODE value for a FIFO; 0 tells fifo_capture to leave the mode as it is.
    switch (fifo) {
        case FIFO_A: return 1;
        case FIFO_B: return 2;
        case FIFO_D: return 3;
        default: return 0;
    }
}
}  // namespace

u32 vip_dma_spacing = START_SPACING;

u32 vip_dma_status(i16 channel) {
    switch (channel) {
        case 1:
        case 2:
        // Each VIP channel has four bits of the shared status register, so channel 2 is found by
        // shifting right by 8. Channel 0 and any number not listed take the lowest four through
        // the default case.
        case 3: return (QRL_regr32(qrl_reg::DMA_VIPH_STATUS) >> (4 * channel)) & 0xF;
        case 4: return QRL_regr32(qrl_reg::DMA_GUI_STATUS) & 0x1F;
        case 5: return QRL_regr32(qrl_reg::DMA_VID_STATUS) & 0x1F;
        default: return QRL_regr32(qrl_reg::DMA_VIPH_STATUS) & 0xF;
    }
}

// The polls are also bounded by about two seconds of the calendar clock,
// so that a channel that never becomes ready ends the wait.
int vip_dma_wait(i16 channel, u32 count) {
    bool ready = false;
    u32 deadline = 0;
    for (u32 polls = 0; polls < count; ++polls) {
        // Any nonzero status counts as ready. A count of 0 skips the loop and returns 0 without
        // looking at the channel.
        ready = vip_dma_status(channel) != 0;
        if (ready) break;
        if (deadline == 0)
            deadline = plat_time() + CHANNEL_WAIT_SECONDS;
        else if (plat_time() >= deadline)
            break;
    }
    // The flush and the register reads after it are made whether or not the channel became ready.
    QRL_flush_cache();
    if (variant().reads_after_flush)
        for (int i = 0; i < FLUSH_READS; ++i) (void)QRL_regr32(qrl_reg::MM_INDEX);
    return ready ? 1 : 0;
}

int vip_dma_transfer(VipDmaRequest* ch0, VipDmaRequest* ch1, VipDmaRequest* ch2, VipDmaRequest* ch3) {
    const u32 block = board_mm_context.bm_block;
    if (board_mm_context.bm_descriptors == 0) return 0;
    VipDmaRequest* const req[4] = {ch0, ch1, ch2, ch3};
    // A request of size 0 is treated like a null one from here on, although the wait below still
    // covers its channel.
    auto used = [&](u32 n) { return req[n] != nullptr && req[n]->size != 0; };

    // Every requested channel must be ready before anything is written, so a return of 0 here
    // leaves the descriptors and data areas untouched.
    for (u32 n = 0; n < 4; ++n)
        if (req[n] != nullptr && vip_dma_wait(static_cast<i16>(n), WAIT_FOREVER) == 0) return 0;

    // Descriptors, channel addresses and outgoing data.
    for (u32 n = 0; n < 4; ++n) {
        if (!used(n)) continue;
        const VipDmaRequest& r = *req[n];
        const u32 area = data_area(block, n), descriptor = block + DESCRIPTOR_BYTES * n;
        // Both address words of the descriptor get the data area, whichever way the data goes; the
        // direction is given in the channel address word. The size is not compared with the area,
        // so the caller has to keep its pieces small enough.
        plat_poke32(descriptor, area);
        plat_poke32(descriptor + 4, area);
        plat_poke32(descriptor + 8, r.size | SINGLE_DESCRIPTOR);
        plat_poke32(descriptor + 12, 0);
        // The device number sits above the direction and port bits: device 1 with port 4 gives
        // 0x44 before the direction is added.
        QRL_regw32(CH_ADDR[n], u32(r.device) << 6 | r.direction | r.port);
        if (r.direction == VIP_DMA_TO_DEVICE) std::memcpy(plat_lin(area), r.buffer, r.size);
        QRL_regw32(TABLE_ADDR[n], descriptor);
    }
    port_idle(IDLE_WAIT_SECONDS);
    // The byte counts are written in a loop of their own, once the descriptors, addresses and
    // outgoing data of all used channels are in place.
    for (u32 n = 0; n < 4; ++n)
        if (used(n)) QRL_regw32(CH_SBCNT[n], req[n]->size);
    // The channels share this one deadline, so waiting on four takes no longer than waiting on
    // one.
    const u32 deadline = plat_time() + CHANNELS_RUN_SECONDS;
    for (u32 n = 0; n < 4; ++n)
        while (used(n) && bm_dma_busy(static_cast<i16>(n)) && plat_time() < deadline) {
        }
    if (!port_idle(IDLE_WAIT_SECONDS)) return 0;
    // Incoming data is copied out only after the port has gone idle; when it does not, the
    // callers' buffers are left as they were.
    for (u32 n = 0; n < 4; ++n)
        if (used(n) && req[n]->direction == VIP_DMA_FROM_DEVICE)
            std::memcpy(req[n]->buffer, plat_lin(data_area(block, n)), req[n]->size);
    return 1;
}

u32 fifo_get_capture_source() {
    u32 v = 0;
    decoder_read_reg(qrl_decoder::HOSTINTF_PORT_CNTL, &v);
    return FIFO_RW_MODE.get(v);
}

void fifo_set_capture_source(u32 value) {
    u32 v = 0;
    decoder_read_reg(qrl_decoder::HOSTINTF_PORT_CNTL, &v);
    // The other fields of the register are kept. The value is shifted but not masked, so it must
    // fit the field, as one from fifo_get_capture_source does.
    decoder_write_reg(qrl_decoder::HOSTINTF_PORT_CNTL, (v & ~FIFO_RW_MODE.mask()) | value << FIFO_RW_MODE.shift);
}

u16 fifo_set_endianness(u16 port, u16 /*endianness*/) { return port; }

void fifo_set_file_format(i16 format) {
    file_format = format;
    // A format other than 0 or 1 leaves the current modes in force.
    if (format == 0) file_modes = TEXT_MODES;
    if (format == 1) file_modes = BINARY_MODES;
}

u32 fifo_file_size(const char* path) {
    FILE* f = plat_open_regular_file(path, file_modes.read);
    if (f == nullptr) {
        dbgPrintf("***ERROR: Cannot open \"%s\"! Press any key...\n", path);
        wait_key();
        return 0;
    }
    // The size is found by reading the file in the current format, not from its length on disk: a
    // text file of three numbers gives 12, and a binary one of 10 bytes gives 8. An empty file
    // gives 0, just as one that cannot be opened does.
    u32 words = 0;
    u8 word[4];
    while (read_word(f, word) == WordRead::Word) ++words;
    std::fclose(f);
    return 4 * words;
}

namespace {
// How an injection opens its file: with its mode, and whether its words are
// binary.
struct InjectOpen {
    std::FILE* (*open)(const char* path, const char* mode);
    const char* mode;
    bool binary;
};

void inject(const char* path, u32 count, u16 fifo, const InjectOpen& how) {
    // The check comes first, so a wrong FIFO number changes no register and takes no memory.
    if (fifo != FIFO_A && fifo != FIFO_B && fifo != FIFO_D) {
        dbgPrintf("ERROR: Cannot inject in FIFO# 0x%x (A=4, B=5 and D=7 available only)\n", fifo);
        return;
    }
    dbgPrintf("Inject: %u (0x%X) bytes of File %s, to FIFO# %u\n", count, count, path, fifo);
    // Clearing the disable bit lets the card act as bus master, which the transfers below depend
    // on.
    QRL_regw32(qrl_reg::BUS_CNTL, QRL_regr32(qrl_reg::BUS_CNTL) & ~qrl_field::BUS_CNTL_BUS_MASTER_DIS.mask());
    FifoJob job;
    job.path = path;
    if (!job.take_block(INJECT_BLOCK_PARAGRAPHS)) return no_memory(INJECT_BLOCK_PARAGRAPHS << 4);
    if (!device_present()) return no_vip_device();
    VipDmaRequest req = {decoder_device.vip_device, fifo, VIP_DMA_TO_DEVICE, nullptr, 0};
    job.file = how.open(path, how.mode);
    if (job.file == nullptr) {
        dbgPrintf("Cannot open %s\n", path);
        return;
    }
    if (!job.take_buffer(count)) return no_memory(count);
    dbgPrintf("Allocated 0x%X B buffer\n", count);
    // The whole input is read before the first transfer, so a file that is too short or malformed
    // sends nothing to the FIFO.
    if (!read_words(job.file, job.buffer, count, how.binary)) return;

    dbgPrintf("Injecting over VIP in progress...\n");
    tsc_timer_lap();
    u32 failed = 0, total = 0;
    // The position has 64 bits so that adding a piece near the top of a 32-bit count cannot wrap.
    // With 7000 bytes the pieces are 3072, 3072 and 856, and a failed one is counted without
    // stopping the rest.
    for (u64 at = 0; at < count; at += INJECT_PIECE, ++total) {
        req.buffer = job.buffer + at;
        if (!move_piece(req, at, count, INJECT_PIECE)) ++failed;
    }
    report_failed(failed, total);
    dbgPrintf(" Done!\n");
}
}  // namespace

void fifo_inject_file(const char* path, u32 count, u16 fifo, u16 /*endianness*/) {
    inject(path, count, fifo, {plat_open_regular_file, file_modes.read, binary_files()});
}

void fifo_inject_file_nofollow(const char* path, u32 count, u16 fifo, u16 /*endianness*/) {
    // Reads text whatever fifo_set_file_format has chosen.
    inject(path, count, fifo, {plat_open_regular_file_nofollow, TEXT_MODES.read, false});
}

void fifo_capture(const char* path, u32 count, u16 fifo, u16 endianness) {
    tsc_timer_start();
    const bool console = strcasecmp(path, "con") == 0;
    if (console)
        dbgPrintf("Capture: FIFO# %u, to console (size = 0x%x, endianness = %u)\n", fifo, count, endianness);
    else
        dbgPrintf("Capture: FIFO# %u, to file %s (size = 0x%x, endianness = %u)\n", fifo, path, count, endianness);
    FifoJob job;
    job.path = path;
    // Without a device the buffer is not taken, so the user is told of the missing device and not
    // of a lack of memory for a large count.
    if (device_present() && !job.take_buffer(count)) return no_memory(count);
    QRL_regw32(qrl_reg::BUS_CNTL, QRL_regr32(qrl_reg::BUS_CNTL) & ~qrl_field::BUS_CNTL_BUS_MASTER_DIS.mask());
    if (!job.take_block(CAPTURE_BLOCK_PARAGRAPHS)) return no_memory(CAPTURE_BLOCK_PARAGRAPHS << 4);
    if (!device_present()) return no_vip_device();

    u8 piece[CAPTURE_PIECE];
    VipDmaRequest req = {decoder_device.vip_device, fifo, VIP_DMA_FROM_DEVICE, piece, 0};
    // The old mode is saved before it is changed, and the job then restores it on every later
    // return, including the one for a file that cannot be opened.
    job.saved_mode = fifo_get_capture_source();
    job.mode_saved = true;
    if (const u32 mode = capture_mode(fifo); mode != 0) fifo_set_capture_source(mode);
    if (!console) {
        job.file = plat_open_regular_file(path, file_modes.write);
        if (job.file == nullptr) {
            dbgPrintf("Cannot open %s\n", path);
            return;
        }
    }
    if (first_silicon()) {
        dbgPrintf("A11 detected: VIPH_DV_LAT will be changed to work around A11 bug.\n");
        QRL_regw32(VIPH_DV_LAT, A11_DV_LAT);
    }

    dbgPrintf("Capturing to memory...\n");
    tsc_timer_lap();
    u32 moved = 0, failed = 0, total = 0;
    for (u64 at = 0; at < count; at += CAPTURE_PIECE, ++total) {
        if (!move_piece(req, at, count, CAPTURE_PIECE)) ++failed;
        std::memcpy(job.buffer + at, piece, req.size);
        // Failed pieces are added as well, so the comparison with the count below checks how the
        // capture was split up; failed transfers are reported from their own counter.
        moved += req.size;
    }
    if (console)
        dump_to_console(job.buffer, count);
    else
        job.write_failed = !write_to_file(job.file, job.buffer, count);
    if (moved != count) {
        dbgPrintf("***INTERNAL ERROR: Incorrect amount of data transferred to buffer\n");
        wait_key();
    }
    report_failed(failed, total);
    dbgPrintf(" Done!\n");
}

void vip_dma_reset_state() {
    // Puts back the starting spacing and text format; a memory block in use is not touched, as it
    // belongs to its FifoJob.
    vip_dma_spacing = START_SPACING;
    file_format = 0;
    file_modes = TEXT_MODES;
}
