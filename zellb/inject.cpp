// The FIFO injection of zellb: a text file of hexadecimal words into FIFO A,
// B or D of the decoder, over the VIP bus master or, 12 bytes at a time,
// over I2C.  Its messages go through the decoder console.  Its one caller is
// the firmware download, with a segment file of its own: the file is opened
// only as a regular file and never through a symbolic link.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "debugger/console.h"
#include "videoin/decoder.h"
#include "zellb/decoder_bus.h"
#include "videoin/i2c_bus.h"
#include "platform/platform.h"
#include "qrl/dpmi.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"
#include "videoin/vip_dma.h"

namespace {
constexpr u16 BLOCK_PARAGRAPHS = 512;  // 8 KB for the bus-master descriptors
constexpr u32 VIP_PIECE = 3072;
constexpr int I2C_PIECE = 12;
constexpr u8 INJECT_NO_VIP_DEVICE = 0xFF;
constexpr u16 INJECT_NO_I2C_ADDRESS = 0xFFFF;

// The conventional-memory block for the descriptors, given back on every
// way out; the file and the buffer likewise.
struct InjectJob {
    bool block = false;
    FILE* file = nullptr;
    u8* buffer = nullptr;

    ~InjectJob() {
        std::free(buffer);
        if (file != nullptr) std::fclose(file);
        if (block) {
            QRL_dos_free(board_mm_context.bm_selector);
            board_mm_context.bm_descriptors = 0;
        }
    }
    void take_block() {
        u16 segment = 0, selector = 0;
        if (!QRL_dos_alloc(BLOCK_PARAGRAPHS, &segment, &selector)) {
            board_mm_context.bm_descriptors = 0;
            return;
        }
        block = true;
        board_mm_context.bm_block = u32(segment) << 4;
        board_mm_context.bm_descriptors = board_mm_context.bm_block;
        board_mm_context.bm_selector = selector;
        std::memset(plat_lin(board_mm_context.bm_block), 0, u32(BLOCK_PARAGRAPHS) << 4);
    }
};

void put_word(u8* at, unsigned word) {
    for (int i = 0; i < 4; ++i) at[i] = static_cast<u8>(word >> (8 * i));
}

// Over I2C: 12 bytes at a time until the file or the count ends; a final
// write carries what is left, even nothing.
void inject_i2c(InjectJob& job, const char* path, u32 count, u16 fifo, u16 endianness) {
    if (fifo == FIFO_B) {
        dbgPrintf("ERROR: Cannot inject in FIFO# 0x%x (For I2C A=4 and D=7 available only)\n", fifo);
        return;
    }
    fifo_set_endianness(fifo, endianness);
    job.file = plat_open_regular_file_nofollow(path, "r");
    if (job.file == nullptr) dbgPrintf("Cannot open %s\n", path);
    dbgPrintf("Injecting over I2C in progress...\n");
    u32 sent = 0;
    bool finished = job.file == nullptr;
    while (!finished) {
        u8 piece[I2C_PIECE];
        int n = 0;
        while (n < I2C_PIECE) {
            if (count != 0 && sent + static_cast<u32>(n) >= count) {
                finished = true;
                break;
            }
            unsigned word = 0;
            const int got = std::fscanf(job.file, " %x", &word);
            if (got == EOF) {
                finished = true;
                break;
            }
            if (got != 1) {
                dbgPrintf("***ERROR: After 0x%X bytes in file \"%s\". Press any key...\n", sent + n, path);
                (void)plat_getch();
                finished = true;
                break;
            }
            put_word(piece + n, word);
            n += 4;
        }
        i2c_fifo_write(static_cast<u8>(fifo), piece, static_cast<u8>(n));
        sent += static_cast<u32>(n);
    }
    dbgPrintf(" Done!\n");
}

// Over VIP: the whole count read first, then sent in pieces of 3072 bytes.
void inject_vip(InjectJob& job, const char* path, u32 count, u16 fifo, u16 endianness) {
    if (!job.block) {
        dbgPrintf("***ERROR: Failed to allocate 0x%X B buffer (not enough memory!)\n", u32(BLOCK_PARAGRAPHS) << 4);
        return;
    }
    VipDmaRequest req = {decoder_device.vip_device, fifo, VIP_DMA_TO_DEVICE, nullptr, 0};
    fifo_set_endianness(fifo, endianness);
    job.file = plat_open_regular_file_nofollow(path, "r");
    if (job.file == nullptr) {
        dbgPrintf("Cannot open %s\n", path);
        return;
    }
    // A count short of a whole word still reads its last word.
    const size_t words = (size_t(count) + 3) / 4;
    job.buffer = static_cast<u8*>(std::calloc(std::max<size_t>(words * 4, 4), 1));
    if (job.buffer == nullptr) {
        dbgPrintf("***ERROR: Failed to allocate 0x%X B buffer (not enough memory!)\n", count);
        return;
    }
    dbgPrintf("Allocated 0x%X B buffer\n", count);
    for (size_t i = 0; i < words; ++i) {
        unsigned word = 0;
        const int got = std::fscanf(job.file, " %x", &word);
        if (got == EOF) {
            dbgPrintf("***ERROR: Unexpected end of file - after 0x%XB read\n", static_cast<u32>(4 * i));
            return;
        }
        if (got != 1) {
            dbgPrintf("***ERROR: Failed to read input file (0x%XB)\n", static_cast<u32>(4 * i));
            return;
        }
        put_word(job.buffer + 4 * i, word);
    }
    for (u32 at = 0; at < count; at += VIP_PIECE) {
        req.buffer = job.buffer + at;
        req.size = std::min(VIP_PIECE, count - at);
        vip_dma_transfer(&req, nullptr, nullptr, nullptr);
    }
}
}  // namespace

void inject_fifo_file(const char* path, u32 count, u16 fifo, u16 endianness) {
    if (fifo != FIFO_A && fifo != FIFO_B && fifo != FIFO_D) {
        dbgPrintf("ERROR: Cannot inject in FIFO# 0x%x (A=4, B=5 and D=7 available only)\n", fifo);
        return;
    }
    dbgPrintf("Inject: %u (0x%X) bytes of File %s, to FIFO# %u\n", count, count, path, fifo);
    QRL_regw32(qrl_reg::BUS_CNTL, QRL_regr32(qrl_reg::BUS_CNTL) & ~qrl_field::BUS_CNTL_BUS_MASTER_DIS.mask());
    InjectJob job;
    job.take_block();
    if (decoder_device.vip_device == INJECT_NO_VIP_DEVICE && decoder_device.i2c_address != INJECT_NO_I2C_ADDRESS)
        return inject_i2c(job, path, count, fifo, endianness);
    if (decoder_device.vip_device != INJECT_NO_VIP_DEVICE) return inject_vip(job, path, count, fifo, endianness);
    dbgPrintf("ERROR: No VIP or I2C device present!\n");
}
