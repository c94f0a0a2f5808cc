// Stuck bits in host-visible memory, kept up to date by access traps.
#include "memfaults.h"

#include <signal.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace sim {

namespace {
constexpr u64 PAGE = 4096;

// One set of faults is live at a time: the running machine's.
MemoryFaults* live = nullptr;
struct sigaction previous_action;
bool handler_installed = false;

void pass_on(int sig, siginfo_t* info, void* context) {
    if (previous_action.sa_flags & SA_SIGINFO) {
        previous_action.sa_sigaction(sig, info, context);
        return;
    }
    if (previous_action.sa_handler == SIG_DFL || previous_action.sa_handler == SIG_IGN) {
        // Returning runs the access again, which now takes the default end.
        ::sigaction(sig, &previous_action, nullptr);
        return;
    }
    previous_action.sa_handler(sig);
}

void on_trap(int sig, siginfo_t* info, void* context) {
    if (live != nullptr && info != nullptr && live->claim(info->si_addr)) return;
    pass_on(sig, info, context);
}

void install_handler() {
    if (handler_installed) return;
    struct sigaction act;
    std::memset(&act, 0, sizeof act);
    act.sa_sigaction = on_trap;
    act.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&act.sa_mask);
    if (::sigaction(SIGSEGV, &act, &previous_action) != 0) throw std::runtime_error("cannot trap memory writes");
    handler_installed = true;
}

void remove_handler() {
    if (!handler_installed) return;
    struct sigaction now;
    // Put the old handler back unless someone has replaced ours since.
    if (::sigaction(SIGSEGV, nullptr, &now) == 0 && (now.sa_flags & SA_SIGINFO) && now.sa_sigaction == on_trap)
        ::sigaction(SIGSEGV, &previous_action, nullptr);
    handler_installed = false;
}

bool test_bit(const std::vector<u64>& bits, u64 i) { return (bits[i / 64] >> (i % 64)) & 1; }
void set_bit(std::vector<u64>& bits, u64 i) { bits[i / 64] |= u64(1) << (i % 64); }
void clear_bit(std::vector<u64>& bits, u64 i) { bits[i / 64] &= ~(u64(1) << (i % 64)); }
}  // namespace

MemoryFaults::MemoryFaults() {
    if (live != nullptr) throw std::logic_error("memory faults of two machines at once");
    install_handler();
    live = this;
}

MemoryFaults::~MemoryFaults() {
    live = nullptr;
    // The views are unmapped or reused by their owners; lift the guard so
    // nothing traps once no one claims the traps.
    for (View& v : views_) ::mprotect(v.host, v.size, PROT_READ | PROT_WRITE);
    remove_handler();
}

void MemoryFaults::add_stuck(int memory, u64 offset, u64 length, u32 mask, bool one) {
    if (length == 0) return;
    stuck_.push_back({memory, offset & ~u64(3), (offset + length + 3) & ~u64(3), mask, one});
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

// Puts every page of the view that holds a stuck dword out of reach: read-only
// where its memory has been forced, inaccessible where it has not.
void MemoryFaults::guard(View& v) {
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

bool MemoryFaults::claim(const void* addr) {
    const u8* a = static_cast<const u8*>(addr);
    View* v = view_of(a);
    if (v == nullptr) return false;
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
