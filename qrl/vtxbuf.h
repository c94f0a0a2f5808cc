// The vertex-buffer allocator: the vertex part of the PM4 buffer handed out
// in pieces, each known by a handle, with the linear address to fill and
// the chip-space address packets carry.
#pragma once
#include "inc/qrl_types.h"

class CAllocMemCtrl {
  public:
    static constexpr int NODES = 20000;
    struct Node {
        i16 handle;
        u32 start_address;  // linear
        u32 size_dw;
        u8 in_use;
    };

    CAllocMemCtrl() { reset(); }
    // Every node cleared and the counts zeroed; the area's address is kept.
    void reset();
    void set_area(u32 linear, u32 dwords);
    void set_gaddress(u32 address) { vtx_gaddress_ = address; }
    u16 new_handle();
    // Linear address of a new piece of `dwords` under `handle`, or 0 with
    // *ok = 0 when every node is taken.
    u32 alloc(u16 handle, i16* ok, u32 dwords);
    // Chip-space address of the handle's first piece.
    u32 gaddress(u16 handle) const;
    // One open handle fewer; the last one frees the whole area.
    void release(u16 handle);

    u32 total_avail_dw() const { return total_avail_dw_; }
    u32 actual_avail_dw() const { return actual_avail_dw_; }
    u16 num_handles() const { return num_handles_; }
    u16 num_open() const { return num_open_; }

  private:
    u32 ptr_vtx_bfr_ = 0;
    u32 vtx_gaddress_ = 0;
    u32 total_avail_dw_ = 0;
    u32 actual_avail_dw_ = 0;
    u16 num_handles_ = 0;
    u16 num_open_ = 0;
    Node vtxbfrnodes_[NODES];
};

// The program-wide allocator.
CAllocMemCtrl& vtxbuf_allocator();
void vtxbuf_init(u32 linear, u32 dwords);
void vtxbuf_set_gaddress(u32 address);
u16 vtxbuf_new_handle();
u32 vtxbuf_alloc(u16 handle, i16* ok, u32 dwords);
u32 vtxbuf_gaddress(u16 handle);
void vtxbuf_release(u16 handle);

// The allocator empty, with no area, as at load time.
void vtxbuf_reset_state();
