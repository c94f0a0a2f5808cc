// The vertex-buffer allocator and its program-wide instance.  Pieces follow
// one another in node order; nodes are never freed one by one, the whole
// table is cleared when the last open handle is released.
#include "qrl/vtxbuf.h"

#include "qrl/debug.h"

// Cuts one area into consecutive pieces: alloc takes the first free node and starts its piece
// where the node before it ends, and gaddress turns a handle's linear start into a chip-space
// address by its offset in the area. The area must be set before alloc, and a handle drawn with
// new_handle before either call. The vtxbuf_ functions forward to one shared instance, so their
// callers share its nodes and counts.
void CAllocMemCtrl::reset() {
    for (Node& n : vtxbfrnodes_) n = Node{};
    num_open_ = num_handles_ = 0;
    vtx_gaddress_ = total_avail_dw_ = actual_avail_dw_ = 0;
}

void CAllocMemCtrl::set_area(u32 linear, u32 dwords) {
    ptr_vtx_bfr_ = linear;
    total_avail_dw_ = actual_avail_dw_ = dwords;
}

u16 CAllocMemCtrl::new_handle() {
    // Numbering starts at 1 after a reset, so 0 is not the first handle given out.
    ++num_open_;
    return ++num_handles_;
}

u32 CAllocMemCtrl::alloc(u16 handle, i16* ok, u32 dwords) {
    QRL_assert(handle <= num_handles_, "handle <= num_handles", "allocmem", 1);
    QRL_assert(ptr_vtx_bfr_ != 0, "ptr_vtx_bfr != NULL", "allocmem", 2);
    QRL_assert(total_avail_dw_ != 0, "total_avail_dw != 0", "allocmem", 3);
    QRL_assert(actual_avail_dw_ >= dwords, "actual_avail_dw >= buf_dwords_required", "allocmem", 4);
    for (int i = 0; i < NODES; ++i) {
        Node& n = vtxbfrnodes_[i];
        if (n.in_use) continue;
        const Node* before = i > 0 ? &vtxbfrnodes_[i - 1] : nullptr;
        // Sizes are in dwords, addresses in bytes: after a 16-dword piece at 0x1000 the next
        // starts at 0x1000 + 4 * 16 = 0x1040.
        n.start_address = before ? before->start_address + 4 * before->size_dw : ptr_vtx_bfr_;
        n.size_dw = dwords;
        n.handle = static_cast<i16>(handle);
        n.in_use = 1;
        actual_avail_dw_ -= dwords;
        *ok = 1;
        return n.start_address;
    }
    *ok = 0;
    return 0;
}

u32 CAllocMemCtrl::gaddress(u16 handle) const {
    QRL_assert(handle <= num_handles_, "handle <= num_handles", "allocmem", 5);
    int buf_index = -1;
    for (int i = 0; i < NODES && buf_index == -1; ++i)
        if (vtxbfrnodes_[i].in_use && vtxbfrnodes_[i].handle == static_cast<i16>(handle)) buf_index = i;
    QRL_assert(buf_index != -1, "buf_index != -1", "allocmem", 6);
    QRL_assert(ptr_vtx_bfr_ != 0, "ptr_vtx_bfr != NULL", "allocmem", 7);
    const Node& n = vtxbfrnodes_[buf_index];
    QRL_assert(n.start_address != 0, "vtxbfrnodes[buf_index].start_address != NULL", "allocmem", 8);
    // The offset within the area carries over: a piece at linear 0x1040 in an area at 0x1000, with
    // chip base 0x8000, gives 0x8040.
    return n.start_address + vtx_gaddress_ - ptr_vtx_bfr_;
}

void CAllocMemCtrl::release(u16) {
    if (--num_open_ != 0) return;
    // reset zeroes these two, so they are saved and put back to leave the area ready for new
    // handles.
    const u32 gaddress = vtx_gaddress_, total = total_avail_dw_;
    reset();
    vtx_gaddress_ = gaddress;
    total_avail_dw_ = actual_avail_dw_ = total;
}

namespace {
CAllocMemCtrl allocator;
}  // namespace

CAllocMemCtrl& vtxbuf_allocator() { return allocator; }
void vtxbuf_init(u32 linear, u32 dwords) { allocator.set_area(linear, dwords); }
void vtxbuf_set_gaddress(u32 address) { allocator.set_gaddress(address); }
u16 vtxbuf_new_handle() { return allocator.new_handle(); }
u32 vtxbuf_alloc(u16 handle, i16* ok, u32 dwords) { return allocator.alloc(handle, ok, dwords); }
u32 vtxbuf_gaddress(u16 handle) { return allocator.gaddress(handle); }
void vtxbuf_release(u16 handle) { allocator.release(handle); }

void vtxbuf_reset_state() {
    // reset keeps the area's address, so it has to be cleared here first.
    allocator.set_area(0, 0);
    allocator.reset();
}
