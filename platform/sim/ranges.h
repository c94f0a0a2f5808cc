// A first-fit allocator over a range of addresses: the DPMI host's RAM and
// DOS memory, the machine's window space.
#pragma once
#include <utility>
#include <vector>

#include "qrl_types.h"

namespace sim {

// Where things are in the simulated PC's address space.
namespace memory_map {
constexpr u32 DOS_MEMORY = 0x10000;      // DOS memory the DPMI host hands out
constexpr u32 TRANSFER_BUFFER = 0x9F000;  // the extender's buffer, above DOS memory
constexpr u32 RAM_BASE = 0x00100000;      // extended memory, identity-mapped
constexpr u32 RAM_TOP = 0x08000000;
constexpr u32 WINDOW_SPACE = 0x40000000;  // linear addresses of DPMI mappings
constexpr u32 WINDOW_SPACE_SIZE = 0x80000000;
}  // namespace memory_map

// First-fit allocator over a range of addresses.
class RangeAllocator {
  public:
    RangeAllocator(u32 base, u32 size) : base_(base), size_(size) {}
    // Returns the start, or 0 when nothing fits.
    u32 alloc(u32 size, u32 align);
    bool free(u32 start);  // false when start is not an allocation
    u32 size_of(u32 start) const;

  private:
    u32 base_, size_;
    std::vector<std::pair<u32, u32>> used_;  // sorted (start, size)
};

}  // namespace sim
