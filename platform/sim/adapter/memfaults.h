// Stuck bits in memory the program reaches through host pointers: the
// boards' video memory and the VGA windows of the low megabyte.
//
// A stuck bit shows whatever the program wrote, but a write through a
// pointer passes no code of ours.  So the pages that hold stuck dwords are
// kept out of reach in every host view of their memory (a board's own view,
// each DPMI window onto it, the low megabyte), and the traps do the work:
//  - A page nobody has looked at yet is inaccessible.  The first access to
//    it, read or write, forces its stuck bits and leaves it read-only, so a
//    fault over all of video memory costs nothing until the memory is used.
//  - The first write to a read-only page makes that page of that view
//    writable and notes it in a list that never allocates.
//  - At the next sync point (a translation or a plain-memory MMIO access)
//    the stuck bits are forced again in the pages noted since the last one,
//    which go back to read-only.
// A sync therefore costs the pages written since the one before it, and no
// access ever costs the faults' whole ranges.
//
// A flaky dword (a read error, not a memory one) reads wrong only on its
// first reads, so each read has to be seen: its page stays inaccessible in
// every view while reads remain, and every access to it runs as one single
// step (x86-64: the trap flag) with the page open.  A read of the dword
// sees the wrong bits, and counts when it starts at the dword's first byte;
// the bits stay for further reads inside the dword (a copy byte by byte is
// one read) and the written value is back at the next other access to the
// page.  Such a page holds no stuck bits.
//
// A trap outside a guarded page goes on to the handler that was there
// before, so a real crash still crashes (and the sanitizers still report it).
#pragma once
#include <cstddef>
#include <vector>

#include "inc/qrl_types.h"

namespace sim {

class MemoryFaults {
  public:
    // What the mechanism has done, for tests.
    struct Stats {
        u64 pages_forced = 0;  // pages whose stuck bits were forced at their first access
        u64 write_traps = 0;   // first writes to a read-only page since a sync
        u64 pages_synced = 0;  // pages whose stuck bits were forced again at a sync
        u64 flaky_reads = 0;   // reads of a flaky dword that saw its wrong bits
    };

    // Memory ids: the low megabyte, or a board's video memory.
    static constexpr int LOW_MEMORY = 0;
    static int video_memory(int board) { return 1 + board; }

    MemoryFaults();  // installs the trap handler
    ~MemoryFaults();
    MemoryFaults(const MemoryFaults&) = delete;
    MemoryFaults& operator=(const MemoryFaults&) = delete;

    // The mask's bits of every dword touching [offset, offset + length) of
    // that memory read as 0 or 1.  Described before arm().
    void add_stuck(int memory, u64 offset, u64 length, u32 mask, bool one);
    // The mask's bits of the dword at offset read as 0 or 1 on its first
    // `reads` reads, through any view.  Described before arm().
    void add_flaky(int memory, u64 offset, u32 mask, bool one, u32 reads);
    // Host bytes [host, host + size) show [offset, offset + size) of that
    // memory; host and offset are page-aligned.  A view added after arm() is
    // guarded at once.
    void add_view(int memory, u8* host, u64 offset, u64 size);
    // The view at host goes away: what was written through it is brought up
    // to date first.
    void drop_view(u8* host);
    // Guards every view: from now on the stuck bits show.
    void arm();
    // The sync point: forces the stuck bits in the pages written since the
    // last one and guards them again.
    void sync() {
        if (n_dirty_ != 0) sync_dirty();
    }

    const Stats& stats() const { return stats_; }

    // Called from the trap handler: true when addr lies in a guarded page of
    // a view, which now allows the access that trapped (or, for a page not
    // yet forced, is forced and allows reading; or, for a flaky page, is
    // open for one single step of the access, `context` being the trap's).
    bool claim(const void* addr, void* context);
    // Called from the step trap: true when it ends a flaky page's step,
    // which closes the page again while reads of its dword remain.
    bool end_step(void* context);

  private:
    struct Stuck {
        int memory;
        u64 first, end;  // whole dwords
        u32 mask;
        bool one;
    };
    struct View {
        int memory;
        u8* host;
        u64 offset, size;
        // One bit per page of the view.
        std::vector<u64> hidden;   // inaccessible: not yet looked at through this view
        std::vector<u64> guarded;  // read-only: forced, not written since
    };

    struct Flaky {
        int memory;
        u64 offset;  // of the dword
        u32 mask;
        bool one;
        u32 reads_left;
        bool pending;  // memory shows the wrong bits of a read in progress
        u32 saved;     // the value written, while it does
    };
    // The single step a flaky page's access takes: the page open in one view.
    struct Step {
        bool active = false;
        u8* page = nullptr;
        int memory = 0;
        u64 page_offset = 0;
    };

    void guard(View& v);
    void guard_flaky(const View& v);
    bool flaky_page(int memory, u64 page_offset) const;
    bool claim_flaky(View& v, const u8* a, void* context);
    void force(const View& v, u64 first, u64 end);
    void sync_dirty();
    View* view_of(const u8* host);
    void make_room();

    std::vector<Stuck> stuck_;
    std::vector<Flaky> flaky_;
    Step step_;
    std::vector<View> views_;
    std::vector<std::vector<u64>> forced_;  // per memory, one bit per page: forced once
    std::vector<u8*> dirty_;  // pages made writable since the last sync
    size_t n_dirty_ = 0;
    bool armed_ = false;
    Stats stats_;
};

}  // namespace sim
