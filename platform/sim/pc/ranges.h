// A first-fit allocator over a range of addresses: the DPMI host's RAM and
// DOS memory, the machine's window space.
#pragma once
#include <utility>
#include <vector>

#include "inc/qrl_types.h"
#include "platform/sim/regmap.h"

namespace sim {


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
