// Stuck bits in host-visible memory, kept up to date by access traps.
#include "platform/sim/adapter/memfaults.h"

#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace sim {

namespace {
constexpr u64 PAGE = 4096;

// One set of faults is live at a time: the running machine's.
MemoryFaults* live = nullptr;

// A handler of ours for one signal, and the one it passes the rest on to.
struct Handler {
    int sig;
    void (*fn)(int, siginfo_t*, void*);
    struct sigaction previous;
    bool installed = false;
};

void pass_on(const Handler& h, int sig, siginfo_t* info, void* context) {
    const struct sigaction& previous = h.previous;
    if (previous.sa_flags & SA_SIGINFO) {
        previous.sa_sigaction(sig, info, context);
        return;
    }
    if (previous.sa_handler == SIG_DFL || previous.sa_handler == SIG_IGN) {
        // Returning runs the access again, which now takes the default end.
        ::sigaction(sig, &previous, nullptr);
        return;
    }
    previous.sa_handler(sig);
}

void on_trap(int sig, siginfo_t* info, void* context);
void on_step(int sig, siginfo_t* info, void* context);
Handler segv_handler{SIGSEGV, on_trap, {}};
Handler step_handler{SIGTRAP, on_step, {}};

void on_trap(int sig, siginfo_t* info, void* context) {
    if (live != nullptr && info != nullptr && live->claim(info->si_addr, context)) return;
    pass_on(segv_handler, sig, info, context);
}

void on_step(int sig, siginfo_t* info, void* context) {
    if (live != nullptr && live->end_step(context)) return;
    pass_on(step_handler, sig, info, context);
}

void install_handler(Handler& h) {
    if (h.installed) return;
    struct sigaction act;
    std::memset(&act, 0, sizeof act);
    act.sa_sigaction = h.fn;
    act.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&act.sa_mask);
    if (::sigaction(h.sig, &act, &h.previous) != 0) throw std::runtime_error("cannot trap memory accesses");
    h.installed = true;
}

void remove_handler(Handler& h) {
    if (!h.installed) return;
    struct sigaction now;
    // Put the old handler back unless someone has replaced ours since.
    if (::sigaction(h.sig, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) && now.sa_sigaction == h.fn)
        ::sigaction(h.sig, &h.previous, nullptr);
    h.installed = false;
}

// The trapped access and the single step (x86-64 Linux).
#if defined(__x86_64__) && defined(__linux__)
constexpr long long TRAP_FLAG = 0x100;
constexpr long long PAGE_FAULT_WRITE = 0x2;
bool trapped_read(void* context) {
    return (static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_ERR] & PAGE_FAULT_WRITE) == 0;
}
void set_trap_flag(void* context, bool on) {
    long long& flags = static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_EFL];
    flags = on ? (flags | TRAP_FLAG) : (flags & ~TRAP_FLAG);
}
#else
bool trapped_read(void*) { return false; }
void set_trap_flag(void*, bool) {}
#endif

bool test_bit(const std::vector<u64>& bits, u64 i) { return (bits[i / 64] >> (i % 64)) & 1; }
void set_bit(std::vector<u64>& bits, u64 i) { bits[i / 64] |= u64(1) << (i % 64); }
void clear_bit(std::vector<u64>& bits, u64 i) { bits[i / 64] &= ~(u64(1) << (i % 64)); }
}  // namespace

MemoryFaults::MemoryFaults() {
    if (live != nullptr) throw std::logic_error("memory faults of two machines at once");
    install_handler(segv_handler);
    live = this;
}

MemoryFaults::~MemoryFaults() {
    live = nullptr;
    // The views are unmapped or reused by their owners; lift the guard so
    // nothing traps once no one claims the traps.
    for (View& v : views_) ::mprotect(v.host, v.size, PROT_READ | PROT_WRITE);
    remove_handler(step_handler);
    remove_handler(segv_handler);
}

void MemoryFaults::add_stuck(int memory, u64 offset, u64 length, u32 mask, bool one) {
    if (length == 0) return;
    stuck_.push_back({memory, offset & ~u64(3), (offset + length + 3) & ~u64(3), mask, one});
}

void MemoryFaults::add_flaky(int memory, u64 offset, u32 mask, bool one, u32 reads) {
    if (reads == 0) return;
    install_handler(step_handler);
    flaky_.push_back({memory, offset & ~u64(3), mask, one, reads, false, 0});
}

void MemoryFaults::add_view(int memory, u8* host, u64 offset, u64 size) {
    const size_t words = (size / PAGE + 63) / 64;
    views_.push_back({memory, host, offset, size, std::vector<u64>(words, 0), std::vector<u64>(words, 0)});
    // Everything the trap touches is sized here, outside it.
    if (forced_.size() <= static_cast<size_t>(memory)) forced_.resize(static_cast<size_t>(memory) + 1);
    std::vector<u64>& forced = forced_[static_cast<size_t>(memory)];
    const size_t memory_words = ((offset + size) / PAGE + 63) / 64;
    if (forced.size() < memory_words) forced.resize(memory_words, 0);
    make_room();
    if (armed_) guard(views_.back());
}

void MemoryFaults::drop_view(u8* host) {
    sync();
    for (size_t i = 0; i < views_.size(); ++i)
        if (views_[i].host == host) {
            ::mprotect(host, views_[i].size, PROT_READ | PROT_WRITE);
            views_.erase(views_.begin() + static_cast<long>(i));
            return;
        }
}

void MemoryFaults::arm() {
    for (View& v : views_) guard(v);
    armed_ = true;
}

// A page that holds a flaky dword with reads left or its wrong bits shown.
bool MemoryFaults::flaky_page(int memory, u64 page_offset) const {
    for (const Flaky& f : flaky_)
        if (f.memory == memory && (f.reads_left != 0 || f.pending) && (f.offset & ~(PAGE - 1)) == page_offset)
            return true;
    return false;
}

// Closes the view's flaky pages.
void MemoryFaults::guard_flaky(const View& v) {
    for (const Flaky& f : flaky_) {
        if (f.memory != v.memory || !flaky_page(f.memory, f.offset & ~(PAGE - 1)) || f.offset < v.offset ||
            f.offset >= v.offset + v.size)
            continue;
        ::mprotect(v.host + ((f.offset & ~(PAGE - 1)) - v.offset), PAGE, PROT_NONE);
    }
}

// Puts every page of the view that holds a stuck dword out of reach: read-only
// where its memory has been forced, inaccessible where it has not.
void MemoryFaults::guard(View& v) {
    guard_flaky(v);
    const std::vector<u64>& forced = forced_[static_cast<size_t>(v.memory)];
    for (const Stuck& s : stuck_) {
        if (s.memory != v.memory) continue;
        const u64 first = std::max(s.first, v.offset) & ~(PAGE - 1);
        const u64 end = std::min(s.end, v.offset + v.size);
        if (first >= end) continue;
        const u64 p0 = (first - v.offset) / PAGE;
        const u64 p1 = (end - v.offset + PAGE - 1) / PAGE;
        const u64 m0 = v.offset / PAGE;  // page of the memory at the view's start
        // Runs of pages that end up alike take one call.
        for (u64 p = p0; p < p1;) {
            const bool seen = test_bit(forced, m0 + p);
            u64 q = p;
            for (; q < p1 && test_bit(forced, m0 + q) == seen; ++q) {
                clear_bit(v.hidden, q);
                clear_bit(v.guarded, q);
                set_bit(seen ? v.guarded : v.hidden, q);
            }
            ::mprotect(v.host + p * PAGE, (q - p) * PAGE, seen ? PROT_READ : PROT_NONE);
            p = q;
        }
    }
}

// Forces the stuck bits in [first, end) of the view's memory, through the
// view (which is writable there).
void MemoryFaults::force(const View& v, u64 first, u64 end) {
    for (const Stuck& s : stuck_) {
        if (s.memory != v.memory) continue;
        const u64 from = std::max({s.first, first, v.offset});
        const u64 to = std::min({s.end, end, v.offset + v.size});
        u8* at = v.host + (from - v.offset);
        for (u64 o = from; o < to; o += 4, at += 4) {
            u32 d;
            std::memcpy(&d, at, 4);
            d = s.one ? (d | s.mask) : (d & ~s.mask);
            std::memcpy(at, &d, 4);
        }
    }
}

void MemoryFaults::sync_dirty() {
    size_t i = 0;
    while (i < n_dirty_) {
        u8* page = dirty_[i];
        View* v = view_of(page);
        // A run of pages written one after the other goes back to
        // read-only in one call.
        size_t n = 1;
        while (i + n < n_dirty_ && dirty_[i + n] == page + n * PAGE && v && page + n * PAGE < v->host + v->size) ++n;
        if (v != nullptr) {
            const u64 first = v->offset + static_cast<u64>(page - v->host);
            force(*v, first, first + n * PAGE);
            ::mprotect(page, n * PAGE, PROT_READ);
            const u64 p0 = static_cast<u64>(page - v->host) / PAGE;
            for (u64 p = p0; p < p0 + n; ++p) set_bit(v->guarded, p);
            stats_.pages_synced += n;
        }
        i += n;
    }
    n_dirty_ = 0;
}

MemoryFaults::View* MemoryFaults::view_of(const u8* host) {
    for (View& v : views_)
        if (host >= v.host && host < v.host + v.size) return &v;
    return nullptr;
}

// A page is noted at most once per view between syncs, so room for every
// page of every view means the trap never has to grow the list.
void MemoryFaults::make_room() {
    u64 pages = 0;
    for (const View& v : views_) pages += v.size / PAGE;
    if (dirty_.size() < pages) dirty_.resize(pages);
}

// An access to a flaky page: the page opens for one step of it.  A read of
// the flaky dword while reads remain puts its wrong bits in memory, and
// counts when it starts at the dword's first byte; further reads inside the
// dword keep them (a copy that reads it byte by byte is one read), and any
// other access to the page finds the memory as written again.
bool MemoryFaults::claim_flaky(View& v, const u8* a, void* context) {
    const u64 at = v.offset + static_cast<u64>(a - v.host);
    const u64 page_offset = at & ~(PAGE - 1);
    if (step_.active || !flaky_page(v.memory, page_offset)) return false;
    u8* page = v.host + (page_offset - v.offset);
    if (::mprotect(page, PAGE, PROT_READ | PROT_WRITE) != 0) return false;
    step_ = Step{true, page, v.memory, page_offset};
    const bool read = trapped_read(context);
    for (Flaky& f : flaky_) {
        if (f.memory != v.memory || (f.offset & ~(PAGE - 1)) != page_offset) continue;
        u8* dword = v.host + (f.offset - v.offset);
        const bool inside = at >= f.offset && at < f.offset + 4;
        if (f.pending && !(read && inside && at != f.offset)) {
            std::memcpy(dword, &f.saved, 4);
            f.pending = false;
        }
        if (f.pending || !read || !inside || f.reads_left == 0) continue;
        std::memcpy(&f.saved, dword, 4);
        const u32 wrong = f.one ? (f.saved | f.mask) : (f.saved & ~f.mask);
        std::memcpy(dword, &wrong, 4);
        f.pending = true;
        if (at == f.offset) {
            --f.reads_left;
            ++stats_.flaky_reads;
        }
    }
    set_trap_flag(context, true);
    return true;
}

// The step is over: the page closes again while its dword has reads left
// or shows its wrong bits, else it opens for good in every view.
bool MemoryFaults::end_step(void* context) {
    if (!step_.active) return false;
    if (flaky_page(step_.memory, step_.page_offset)) {
        ::mprotect(step_.page, PAGE, PROT_NONE);
    } else {
        for (const View& v : views_)
            if (v.memory == step_.memory && step_.page_offset >= v.offset && step_.page_offset < v.offset + v.size)
                ::mprotect(v.host + (step_.page_offset - v.offset), PAGE, PROT_READ | PROT_WRITE);
    }
    set_trap_flag(context, false);
    step_ = Step{};
    return true;
}

bool MemoryFaults::claim(const void* addr, void* context) {
    const u8* a = static_cast<const u8*>(addr);
    View* v = view_of(a);
    if (v == nullptr) return false;
    if (claim_flaky(*v, a, context)) return true;
    const u64 p = static_cast<u64>(a - v->host) / PAGE;
    u8* page = v->host + p * PAGE;
    if (test_bit(v->guarded, p)) {
        if (::mprotect(page, PAGE, PROT_READ | PROT_WRITE) != 0) return false;
        clear_bit(v->guarded, p);
        dirty_[n_dirty_++] = page;
        ++stats_.write_traps;
        return true;
    }
    if (test_bit(v->hidden, p)) {
        // First look through this view.  A write traps once more, as a write
        // to a read-only page.
        std::vector<u64>& forced = forced_[static_cast<size_t>(v->memory)];
        const u64 first = v->offset + p * PAGE;
        if (!test_bit(forced, first / PAGE)) {
            if (::mprotect(page, PAGE, PROT_READ | PROT_WRITE) != 0) return false;
            force(*v, first, first + PAGE);
            set_bit(forced, first / PAGE);
            ++stats_.pages_forced;
        }
        if (::mprotect(page, PAGE, PROT_READ) != 0) return false;
        clear_bit(v->hidden, p);
        set_bit(v->guarded, p);
        return true;
    }
    return false;
}

}  // namespace sim
