// The first-fit range allocator.
#include "platform/sim/pc/ranges.h"

#include <cstddef>

namespace sim {

// Tries the gap before each used range, then the one after the last. With base 0x1000 and 0x10
// bytes used there, a request aligned to 0x100 gets 0x1100. The align must not be 0; sums are
// 64-bit so they cannot wrap.
u32 RangeAllocator::alloc(u32 size, u32 align) {
    if (size == 0) return 0;
    u64 at = base_;
    auto fits = [&](u64 start) { return start + size <= u64(base_) + size_; };
    size_t i = 0;
    for (;; ++i) {
        at = (at + align - 1) / align * align;
        u64 next = i < used_.size() ? used_[i].first : u64(base_) + size_;
        if (at + size <= next && fits(at)) break;
        if (i >= used_.size()) return 0;
        at = u64(used_[i].first) + used_[i].second;
    }
    // Inserting at the gap's index keeps the list sorted, which the search relies on.
    used_.insert(used_.begin() + static_cast<long>(i), {static_cast<u32>(at), size});
    return static_cast<u32>(at);
}

bool RangeAllocator::free(u32 start) {
    for (size_t i = 0; i < used_.size(); ++i)
        if (used_[i].first == start) {
            used_.erase(used_.begin() + static_cast<long>(i));
            return true;
        }
    return false;
}

u32 RangeAllocator::size_of(u32 start) const {
    for (const auto& u : used_)
        if (u.first == start) return u.second;
    return 0;
}

}  // namespace sim
