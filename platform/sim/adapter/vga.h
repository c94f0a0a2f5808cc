// The VGA's own memory as the processor sees it through the graphics window
// 0xA0000-0xAFFFF: four 64 KB bit planes, written through the sequencer's map
// mask (index 2) and read through the graphics controller's read map select
// (index 4); with chain-4 (sequencer memory mode, index 4, bit 3) the window
// is linear, the two low address bits choosing the plane.  Colour text memory
// at 0xB8000 stays plain memory of the low megabyte.
//
// The planes keep their contents across mode sets.  Stuck bits injected with
// `fault = stuck_vga` at a window address act on every byte read there,
// whatever plane or addressing the current mode uses.
#pragma once
#include <vector>

#include "platform/sim/pc/machine.h"

namespace sim {

class VgaMemory : public Device {
  public:
    static constexpr u32 WINDOW = 0xA0000;
    static constexpr u32 WINDOW_SIZE = 0x10000;
    static constexpr int PLANES = 4;

    // seq and gc are the sequencer's and graphics controller's data
    // registers (8 and 16 of them) of the VGA port device.
    VgaMemory(Machine& m, u8* seq, u8* gc);

    // True when the whole access lies in the window.
    static bool covers(u32 linear, int width) {
        return linear >= WINDOW && u64(linear) + u64(width) <= u64(WINDOW) + WINDOW_SIZE;
    }
    // Accesses by linear address (little-endian, byte by byte).
    u32 mmio_read(u32 linear, int width) override;
    void mmio_write(u32 linear, int width, u32 v) override;

    // The register state a BIOS mode set leaves (sequencer map mask and memory
    // mode, graphics read map, mode and miscellaneous registers).
    void set_mode(u8 mode);

    // Direct view of the planes (tests).
    u8 plane(int p, u32 off) const { return planes_[p & 3][off & 0xFFFF]; }

  private:
    u8 read_byte(u32 off);
    void write_byte(u32 off, u8 b);
    u8 stuck(u32 linear, u8 b) const;

    Machine& m_;
    u8* seq_;
    u8* gc_;
    std::vector<u8> planes_[PLANES];
};

}  // namespace sim
