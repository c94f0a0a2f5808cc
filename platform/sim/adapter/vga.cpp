/*
 * Four register arrays' worth of addressing state is shared with the VGA ports through the seq_
 * and gc_ pointers, so a changed map mask or read map steers the very next access. Reads and
 * writes are cut into bytes, and each linear address becomes a window offset before a plane is
 * chosen. Stuck bits are laid over a byte as it leaves on a read, so the planes themselves keep
 * what was written. A mode set changes registers only.
 */
#include "platform/sim/adapter/vga.h"

#include "platform/sim/regmap.h"

namespace sim {

namespace {
using namespace vga_index;
}  // namespace

VgaMemory::VgaMemory(Machine& m, u8* seq, u8* gc) : m_(m), seq_(seq), gc_(gc) {
    for (auto& p : planes_) p.assign(WINDOW_SIZE, 0);
}

u8 VgaMemory::stuck(u32 linear, u8 b) const {
    for (const StuckVga* f : m_.desc().faults_of<StuckVga>()) {
        // The fault covers whole dwords, as in plain memory.
        const u32 first = f->offset & ~3u;
        // With offset 0xA0001 and length 4, the end is 0xA0005: byte 0xA0007 rounds down to
        // 0xA0004 and is covered, 0xA0008 is not.
        if (linear < first || u64(linear & ~3u) >= u64(f->offset) + f->length) continue;
        const u8 mask = static_cast<u8>(f->mask >> (8 * (linear & 3)));
        b = f->value ? static_cast<u8>(b | mask) : static_cast<u8>(b & ~mask);
    }
    return b;
}

u8 VgaMemory::read_byte(u32 off) {
    // In chain-4, offset 5 is byte 1 of plane 1, so the window reaches only the first 16 KB of
    // each plane.
    if (seq_[SEQ_MEMORY_MODE] & SEQ_CHAIN4) return planes_[off & 3][off >> 2];
    return planes_[gc_[GC_READ_MAP] & 3][off];
}

void VgaMemory::write_byte(u32 off, u8 b) {
    u8 mask = seq_[SEQ_MAP_MASK];
    if (seq_[SEQ_MEMORY_MODE] & SEQ_CHAIN4) {
        if (mask & (1u << (off & 3))) planes_[off & 3][off >> 2] = b;
        return;
    }
    for (int p = 0; p < PLANES; ++p)
        if (mask & (1u << p)) planes_[p][off] = b;
}

u32 VgaMemory::mmio_read(u32 linear, int width) {
    u32 v = 0;
    for (int i = 0; i < width; ++i) {
        u32 a = linear + static_cast<u32>(i);
        // The offset indexes the planes unchecked, so the access must satisfy covers().
        v |= u32(stuck(a, read_byte(a - WINDOW))) << (8 * i);
    }
    return v;
}

void VgaMemory::mmio_write(u32 linear, int width, u32 v) {
    for (int i = 0; i < width; ++i) {
        u32 a = linear + static_cast<u32>(i);
        write_byte(a - WINDOW, static_cast<u8>(v >> (8 * i)));
    }
}

void VgaMemory::set_mode(u8 mode) {
    switch (mode) {
        case 0x10:  // 640 x 350, 16 colours, four planes
            seq_[SEQ_MAP_MASK] = 0x0F;
            seq_[SEQ_MEMORY_MODE] = 0x06;
            gc_[GC_READ_MAP] = 0;
            gc_[GC_MODE] = 0x00;
            gc_[GC_MISC] = 0x05;
            break;
        case 0x13:  // 320 x 200, 256 colours, chain-4
            seq_[SEQ_MAP_MASK] = 0x0F;
            seq_[SEQ_MEMORY_MODE] = 0x0E;
            gc_[GC_READ_MAP] = 0;
            gc_[GC_MODE] = 0x40;
            gc_[GC_MISC] = 0x05;
            break;
        case 7:  // monochrome text
            seq_[SEQ_MAP_MASK] = 0x03;
            seq_[SEQ_MEMORY_MODE] = 0x02;
            gc_[GC_READ_MAP] = 0;
            gc_[GC_MODE] = 0x10;
            gc_[GC_MISC] = 0x0A;
            break;
        default:  // colour text
            seq_[SEQ_MAP_MASK] = 0x03;
            seq_[SEQ_MEMORY_MODE] = 0x02;
            gc_[GC_READ_MAP] = 0;
            gc_[GC_MODE] = 0x10;
            gc_[GC_MISC] = 0x0E;
            break;
    }
}

}  // namespace sim
