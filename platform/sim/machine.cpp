/*
 * Simulates a PC inside the host process. A Machine reserves 4 GiB of host addresses, so that a
 * 32-bit linear address is simply an offset from lin_base_, and lays RAM and mapped windows into
 * it. Memory and port accesses are routed to VGA, a board, a claimed device or plain memory, and
 * each one charges time to the Clock. In virtual mode that clock moves only by such charges and by
 * polling, so runs do not depend on host speed. One global machine exists at a time; boot()
 * replaces it and current() creates it on first use.
 */
#include "machine.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>

#include "adapter.h"
#include "memfaults.h"
#include "vga.h"
#include "zel_product.h"

namespace sim {

// ---------------------------------------------------------------------------
// Device defaults: an unclaimed access reads all ones.
u32 Device::io_read(u16, int width) { return lane_mask(width); }
// Unclaimed writes are dropped.
void Device::io_write(u16, int, u32) {}
u32 Device::mmio_read(u32, int width) { return lane_mask(width); }
void Device::mmio_write(u32, int, u32) {}

// ---------------------------------------------------------------------------
u32 RangeAllocator::alloc(u32 size, u32 align) {
    // First fit over used_, which stays sorted by start. Zero means failure, and align must not be
    // zero. With base 0x10000, size 0x40000 and 0x3000 bytes used at the base, a request for
    // 0x2000 aligned to 0x10000 fails before the first entry, moves to 0x13000, rounds up to
    // 0x20000 and fits there.
    if (size == 0) return 0;
    u64 at = base_;
    auto fits = [&](u64 start) { return start + size <= u64(base_) + size_; };
    size_t i = 0;
    for (;; ++i) {
        at = (at + align - 1) / align * align;
        // The gap ends at the next used range, or at the end of the space after the last one. Sums
        // are 64-bit so that a range ending at 4 GiB does not wrap.
        u64 next = i < used_.size() ? used_[i].first : u64(base_) + size_;
        if (at + size <= next && fits(at)) break;
        if (i >= used_.size()) return 0;
        at = u64(used_[i].first) + used_[i].second;
    }
    // Inserting at index i keeps the list sorted, which the gap search relies on.
    used_.insert(used_.begin() + static_cast<long>(i), {static_cast<u32>(at), size});
    return static_cast<u32>(at);
}

// Needs the exact start that alloc() returned; an address inside a range is not found.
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

// ---------------------------------------------------------------------------
namespace {
// Steady time, so changes to the host's wall clock do not disturb elapsed time.
u64 host_ns() {
    return static_cast<u64>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}
constexpr u64 PIT_HZ = 1193182;
constexpr u64 TICKS_PER_DAY = 0x1800B0;
// Virtual cost of one poll of time or keyboard that is not a repeat.
constexpr u64 POLL_NS = 1000;
}  // namespace

// Real mode replaces the given start by the host's local time of day; virtual mode keeps it, which
// makes runs repeatable.
Clock::Clock(ClockMode mode, u32 start_seconds) : mode_(mode), start_seconds_(start_seconds) {
    real_start_ns_ = host_ns();
    if (mode == ClockMode::Real) {
        std::time_t t = std::time(nullptr);
        std::tm lt{};
        localtime_r(&t, &lt);
        start_seconds_ = static_cast<u32>(lt.tm_hour * 3600 + lt.tm_min * 60 + lt.tm_sec);
    }
}

u64 Clock::now_ns() { return mode_ == ClockMode::Virtual ? virt_ns_ : host_ns() - real_start_ns_; }

// Charges time for real work and ends a run of polls. A loop that touches a port or simulated MMIO
// between two polls therefore never takes the jump in poll().
void Clock::cost(u64 ns) {
    polling_ = false;
    if (mode_ == ClockMode::Virtual) virt_ns_ += ns;
}

// Timer counts since midnight. The product needs 128 bits: in 64 bits it would overflow after
// about 4.3 hours of nanoseconds.
u64 Clock::pit_counts() {
    unsigned __int128 ns = static_cast<unsigned __int128>(start_seconds_) * 1000000000u + now_ns();
    return static_cast<u64>(ns * PIT_HZ / 1000000000u);
}

// The first poll costs POLL_NS; a second one with no cost() between them jumps to the next
// multiple of 65536 counts. This lets a delay loop finish quickly in virtual time. In real mode
// only the flag changes.
void Clock::poll() {
    if (mode_ == ClockMode::Virtual) {
        if (polling_) {
            // The program is waiting for time to pass: jump to the next tick.
            u64 counts = pit_counts();
            u64 next = (counts / 65536 + 1) * 65536;
            // Rounds up so that the new time really lies in the next tick. From midnight the first
            // tick is at 54925402 ns; one nanosecond less still gives 65535 counts, and the
            // waiting loop would see no change.
            unsigned __int128 ns_abs = (static_cast<unsigned __int128>(next) * 1000000000u + PIT_HZ - 1) / PIT_HZ;
            u64 target = static_cast<u64>(ns_abs - static_cast<unsigned __int128>(start_seconds_) * 1000000000u);
            if (target > virt_ns_) virt_ns_ = target;
        } else {
            virt_ns_ += POLL_NS;
        }
    }
    polling_ = true;
}

// One tick is 65536 timer counts, about 55 ms; the count starts again at midnight.
u32 Clock::bios_ticks() { return static_cast<u32>((pit_counts() / 65536) % TICKS_PER_DAY); }

// Wraps at midnight. The hundredths pointer may be null.
u32 Clock::seconds_of_day(u32* hundredths) {
    u64 ns = static_cast<u64>(start_seconds_) * 1000000000u + now_ns();
    if (hundredths) *hundredths = static_cast<u32>((ns / 10000000u) % 100);
    return static_cast<u32>((ns / 1000000000u) % 86400);
}

// ---------------------------------------------------------------------------
namespace {
termios saved_tty;
bool tty_raw = false;
void restore_tty() {
    // The flag guards against restoring settings that were never saved, and against restoring
    // twice.
    if (tty_raw) {
        ::tcsetattr(0, TCSANOW, &saved_tty);
        tty_raw = false;
    }
}
}  // namespace

void Keyboard::init(const MachineDesc& d) {
    if (!d.keys.empty()) {
        for (int k : parse_key_script(d.keys)) script_.push_back(k);
        return;
    }
    if (::isatty(0) && ::tcgetattr(0, &saved_tty) == 0) {
        termios raw = saved_tty;
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
        // A read blocks until one byte is there and has no timeout; callers that must not block
        // poll first.
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        if (::tcsetattr(0, TCSANOW, &raw) == 0) {
            tty_ = true;
            tty_raw = true;
            // Covers std::exit, which does not destroy automatic objects.
            std::atexit(restore_tty);
        }
    }
}

Keyboard::~Keyboard() { restore_tty(); }

// Leaves out pending_scan_, so hit() has to test that before it asks here.
bool Keyboard::exhausted() const { return pushed_.empty() && script_.empty() && (!tty_ || tty_eof_); }

// Called by hit() as a quick check and by get() after it has waited for input.
bool Keyboard::fill() {
    if (!tty_ || tty_eof_) return false;
    pollfd p{0, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return false;
    unsigned char buf[8];
    ssize_t n = ::read(0, buf, 1);
    if (n <= 0) {
        // Remembered for good, so a closed terminal is not read again and exhausted() can become
        // true.
        tty_eof_ = true;
        return false;
    }
    int c = buf[0];
    if (c == 0x1B) {
        // An escape sequence of a cursor or function key, or ESC alone.
        pollfd q{0, POLLIN, 0};
        if (::poll(&q, 1, 30) > 0 && ::read(0, buf, 1) == 1 && (buf[0] == '[' || buf[0] == 'O')) {
            unsigned char k = 0;
            if (::read(0, &k, 1) == 1) {
                static const struct {
                    char c;
                    int scan;
                } map[] = {{'A', 0x48}, {'B', 0x50}, {'C', 0x4D}, {'D', 0x4B}, {'H', 0x47},
                           {'F', 0x4F}, {'P', 0x3B}, {'Q', 0x3C}, {'R', 0x3D}, {'S', 0x3E}};
                for (auto& e : map)
                    if (e.c == k) {
                        pushed_.push_back(0x100 | e.scan);
                        return true;
                    }
                if (k >= '1' && k <= '6') {  // ESC [ n ~
                    unsigned char t = 0;
                    if (::read(0, &t, 1) == 1 && t == '~') {
                        static const int scans[] = {0x47, 0x52, 0x53, 0x4F, 0x49, 0x51};
                        pushed_.push_back(0x100 | scans[k - '1']);
                        return true;
                    }
                }
            }
            // The bytes of an unknown sequence are used up and no key results.
            return false;
        }
    }
    if (c == '\n') c = '\r';
    // The terminal's Backspace usually sends DEL, while DOS programs expect 0x08.
    if (c == 0x7F) c = 0x08;
    pushed_.push_back(c);
    return true;
}

// Does not take the key. A scan code still owed by get() counts as a key too.
bool Keyboard::hit() {
    if (pending_scan_ >= 0 || !pushed_.empty() || !script_.empty() || fill()) {
        empty_polls_ = 0;
        return true;
    }
    if (exhausted()) {
        // Nothing can come any more; a loop that polls for ever ends here.
        if (current().clock().mode() == ClockMode::Real)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (++empty_polls_ > 200000) {
            std::fputs("No keyboard input left.\n", stderr);
            plat_exit(PLAT_EXIT_NO_KEYS);
        }
    }
    return false;
}

int Keyboard::get() {
    // The second half of an extended key must come before any queued key, or the caller would pair
    // the 0 with the wrong code.
    if (pending_scan_ >= 0) {
        int s = pending_scan_;
        pending_scan_ = -1;
        return s;
    }
    for (;;) {
        int k = -1;
        // Pushed keys go before the script, so a key that was peeked at and put back is not
        // overtaken.
        if (!pushed_.empty()) {
            k = pushed_.front();
            pushed_.pop_front();
        } else if (!script_.empty()) {
            k = script_.front();
            script_.pop_front();
        } else if (tty_ && !tty_eof_) {
            pollfd p{0, POLLIN, -1};
            ::poll(&p, 1, -1);
            fill();
            continue;
        } else {
            std::fflush(stdout);
            std::fputs("No keyboard input left.\n", stderr);
            plat_exit(PLAT_EXIT_NO_KEYS);
        }
        if (k & 0x100) {
            pending_scan_ = k & 0xFF;
            return 0;
        }
        return k;
    }
}

// ---------------------------------------------------------------------------
namespace {
// Covers every u32 linear address, so adding one to lin_base_ stays within the reservation.
constexpr u64 SPACE = 1ull << 32;

// Ports of the timer, the POST card, VGA status and the parallel port.
struct PitDevice : Device {
    Machine& m;
    bool latched = false, hi_next = false;
    u16 latch = 0;
    explicit PitDevice(Machine& mm) : m(mm) {}
    // The hardware counter counts down, so the rising count is inverted: 0x1234 gives 0xEDCB.
    u16 counter() { return static_cast<u16>(0xFFFF - (m.clock().pit_counts() & 0xFFFF)); }
    u32 io_read(u16 port, int) override {
        if (port != 0x40) return 0xFF;
        // Bytes come low first, then high. Without a latch each is taken from the clock at its own
        // read, so the pair may span a change; a latched value holds until its high byte has been
        // read.
        u16 v = latched ? latch : counter();
        u8 r = hi_next ? static_cast<u8>(v >> 8) : static_cast<u8>(v);
        if (hi_next) latched = false;
        hi_next = !hi_next;
        return r;
    }
    void io_write(u16 port, int, u32 v) override {
        if (port == 0x43 && (v & 0xF0) == 0x00) {  // latch counter 0
            latch = counter();
            latched = true;
            hi_next = false;
        } else if (port == 0x43) {
            // Other control words only restart the byte order at low; the rate is fixed by the
            // Clock.
            hi_next = false;
        }
    }
};

struct MiscPorts : Device {
    Machine& m;
    // The mono registers answer only when the description has a mono adapter. Their index is
    // masked to 31 to stay inside the array.
    u8 lpt_data = 0, mono_index = 0, mono_regs[32] = {};
    explicit MiscPorts(Machine& mm) : m(mm) {}
    u32 io_read(u16 port, int width) override {
        switch (port) {
            case 0x378:
                return lpt_data;
            case 0x379:
                return 0x7F;
            case 0x3B4:
                return m.desc().mono ? mono_index : 0xFF;
            case 0x3B5:
                return m.desc().mono ? mono_regs[mono_index & 31] : 0xFF;
            default:
                return lane_mask(width);
        }
    }
    void io_write(u16 port, int width, u32 v) override {
        if (port == 0x80) {
            // Keeps each POST code with its access width, in the order written.
            m.post_codes.emplace_back(width, v);
        } else if (port == 0x378) {
            lpt_data = static_cast<u8>(v);
        } else if (m.desc().mono && port == 0x3B4) {
            mono_index = static_cast<u8>(v);
        } else if (m.desc().mono && port == 0x3B5) {
            mono_regs[mono_index & 31] = static_cast<u8>(v);
        }
    }
};

// VGA ports: input status toggles with the clock (vertical retrace), the
// misc output register reads the colour-adapter setting, index/data pairs
// keep what is written.
struct VgaPorts : Device {
    Machine& m;
    // seq and gc are also handed to VgaMemory, so what is written here governs accesses to video
    // memory.
    u8 seq_index = 0, seq[8] = {0x03, 0x00, 0x0F, 0x00, 0x02};
    u8 gc_index = 0, gc[16] = {};
    u8 crtc_index = 0, crtc[64] = {};
    // dac_comp steps through red, green and blue and is shared by palette reads and writes;
    // setting either index restarts it at red.
    u8 misc = 0x67, dac_mask = 0xFF, dac_read = 0, dac_write = 0, dac_comp = 0;
    u8 palette[256][3] = {};
    bool attr_flip = false;
    explicit VgaPorts(Machine& mm) : m(mm) {}
    u32 io_read(u16 port, int width) override {
        switch (port) {
            case 0x3C4:
                return seq_index;
            case 0x3C5:
                return seq[seq_index & 7];
            case 0x3CE:
                return gc_index;
            case 0x3CF:
                return gc[gc_index & 15];
            case 0x3D4:
                return crtc_index;
            case 0x3D5:
                return crtc[crtc_index & 63];
            case 0x3CC:
                return misc;
            case 0x3C6:
                return dac_mask;
            case 0x3C9: {
                u8 v = palette[dac_read][dac_comp];
                if (++dac_comp == 3) {
                    dac_comp = 0;
                    // An 8-bit index, so it wraps from 255 to 0 and stays inside the palette.
                    ++dac_read;
                }
                return v;
            }
            case 0x3DA: {
                attr_flip = false;
                // Vertical retrace for the last 1/20 of each 60 Hz frame.
                u64 ns = m.clock().now_ns() % 16666667u;
                // Bit 3 is vertical retrace and bit 0 says the display is not being drawn.
                // Programs waiting for retrace see it change because port reads themselves advance
                // the virtual clock.
                return ns > 15833333u ? 0x09 : 0x00;
            }
            default:
                return lane_mask(width);
        }
    }
    void io_write(u16 port, int width, u32 v) override {
        // A word write sets index and data at once: 0x0F02 to port 0x3C4 selects register 2 and
        // stores 0x0F in it.
        if (width == 2 && (port == 0x3C4 || port == 0x3CE || port == 0x3D4)) {
            io_write(port, 1, v & 0xFF);
            io_write(static_cast<u16>(port + 1), 1, (v >> 8) & 0xFF);
            return;
        }
        u8 b = static_cast<u8>(v);
        switch (port) {
            case 0x3C4: seq_index = b; break;
            case 0x3C5: seq[seq_index & 7] = b; break;
            case 0x3CE: gc_index = b; break;
            case 0x3CF: gc[gc_index & 15] = b; break;
            case 0x3D4: crtc_index = b; break;
            case 0x3D5: crtc[crtc_index & 63] = b; break;
            // Written at 0x3C2 but read back at 0x3CC, as on a real VGA.
            case 0x3C2: misc = b; break;
            case 0x3C6: dac_mask = b; break;
            case 0x3C7: dac_read = b; dac_comp = 0; break;
            case 0x3C8: dac_write = b; dac_comp = 0; break;
            case 0x3C9:
                // DAC components are six bits wide.
                palette[dac_write][dac_comp] = b & 0x3F;
                if (++dac_comp == 3) {
                    dac_comp = 0;
                    ++dac_write;
                }
                break;
            default: break;
        }
    }
};
}  // namespace

Machine::Machine(const MachineDesc& d) : desc_(d), clock_(d.clock, d.start_seconds) {
    // Reserves addresses without access or memory behind them. RAM and windows are later mapped
    // over parts of it with MAP_FIXED.
    void* p = ::mmap(nullptr, SPACE, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) throw std::runtime_error("cannot reserve the linear address space");
    lin_base_ = static_cast<u8*>(p);
    if (::mmap(lin_base_, RAM_TOP, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED | MAP_NORESERVE,
               -1, 0) == MAP_FAILED)
        throw std::runtime_error("cannot map simulated RAM");
    for (const Fault& f : d.faults)
        if (f.kind == FaultKind::StuckVram || f.kind == FaultKind::StuckVga) mem_faults_ = true;

    pit_ = std::make_unique<PitDevice>(*this);
    vga_ = std::make_unique<VgaPorts>(*this);
    {
        auto* ports = static_cast<VgaPorts*>(vga_.get());
        // Takes the register arrays inside VgaPorts, so both must be kept in step.
        vga_mem_ = std::make_unique<VgaMemory>(*this, ports->seq, ports->gc);
    }
    misc_ = std::make_unique<MiscPorts>(*this);
    claim_ports(0x40, 0x43, pit_.get());
    claim_ports(0x80, 0x80, misc_.get());
    claim_ports(0x378, 0x37A, misc_.get());
    claim_ports(0x3B4, 0x3B5, misc_.get());
    claim_ports(0x3C0, 0x3DF, vga_.get());
    // The order matters: boards are created here, their ROM images are copied by
    // build_low_memory(), and memory faults are armed only after that setup has been written.
    build_pci();
    build_low_memory();
    if (mem_faults_) arm_memory_faults();
    keyboard_.init(d);
}

Machine::~Machine() {
    mem_fault_state_.reset();  // before the memory it guards goes away
    // Boards hold a reference to this machine, so they go while its memory is still mapped.
    boards_.clear();
    if (lin_base_) ::munmap(lin_base_, SPACE);
}

// Both ends are inclusive. The device is not owned, and when ranges overlap the one claimed first
// wins.
void Machine::claim_ports(u16 first, u16 last, Device* dev) { ports_.push_back({first, last, dev}); }

void Machine::build_pci() {
    PciFunction& host = pci_.add(0, 0);
    // A zero host_vendor selects the default IDs, and host_device is then ignored.
    host.set16(0x00, desc_.host_vendor ? desc_.host_vendor : zel_product::OTHER_VENDOR_ID);
    host.set16(0x02, desc_.host_vendor ? desc_.host_device : 0x0001);
    host.set16(0x04, 0x0006);
    host.set8(0x08, desc_.host_revision);
    host.set8(0x0A, 0x00);
    host.set8(0x0B, 0x06);  // bridge, host
    if (desc_.agp_bridge) {
        // The second argument holds the device number in its upper five bits and the function in
        // the lower three, so this is device 1, function 0.
        PciFunction& agp = pci_.add(0, 1 << 3);
        agp.set16(0x00, zel_product::OTHER_VENDOR_ID);
        agp.set16(0x02, 0x0002);
        agp.set16(0x04, 0x0007);
        agp.set8(0x0A, 0x04);
        agp.set8(0x0B, 0x06);  // PCI-to-PCI bridge
        agp.set8(0x0E, 0x01);
        agp.set8(0x18, 0);
        // Secondary and subordinate bus are both 1, so bus 1 is the only bus behind the bridge.
        agp.set8(0x19, 1);
        agp.set8(0x1A, 1);
    } else {
        bool behind = false;
        // Without an AGP bridge, a board on bus 1 still needs a bridge leading to it.
        for (const BoardDesc& b : desc_.boards) behind = behind || b.bus == 1;
        if (behind) {  // the maker's PCI-to-PCI bridge in front of the board
            PciFunction& br = pci_.add(0, 0x0C << 3);
            br.set16(0x00, zel_product::VENDOR_ID);
            br.set16(0x02, 0x0003);
            br.set16(0x04, 0x0007);
            br.set8(0x0A, 0x04);
            br.set8(0x0B, 0x06);
            br.set8(0x0E, 0x01);
            br.set8(0x19, 1);
            br.set8(0x1A, 1);
        }
    }
    // The bridges stay in configuration space; only the boards are left out.
    if (desc_.fault(FaultKind::NoAdapter)) return;
    for (size_t i = 0; i < desc_.boards.size(); ++i)
        boards_.push_back(std::make_unique<Adapter>(*this, static_cast<int>(i), desc_.boards[i]));
}

void Machine::build_low_memory() {
    u8* low = lin_base_;
    // Interrupt vectors point into the BIOS segment.
    for (int i = 0; i < 256; ++i) {
        // Segment in the high word, offset in the low word: vector 16h becomes F000:E016 at
        // address 0x58.
        u32 vec = 0xF000u << 16 | static_cast<u32>(0xE000 + i);
        std::memcpy(low + 4 * i, &vec, 4);
    }
    // ROM area: empty (all ones) but for the boards' images.
    std::memset(low + 0xC0000, 0xFF, 0x40000);
    for (auto& b : boards_)
        if (b->desc().rom) {
            const auto& img = b->rom();
            // Cuts an image off at 1 MiB: one of 0x20000 bytes placed at 0xF0000 has only its
            // first 0x10000 copied.
            u32 n = static_cast<u32>(std::min<size_t>(img.size(), 0x100000 - b->desc().rom_addr));
            std::memcpy(low + b->desc().rom_addr, img.data(), n);
        }
    // BIOS data area.
    u16 equipment = 0x0027 | (desc_.mono ? 0x0030 : 0x0020);  // diskette, FPU, mouse port, 80x25 colour
    if (desc_.mono) equipment = (equipment & ~0x0030) | 0x0030;
    std::memcpy(low + BDA_EQUIPMENT, &equipment, 2);
    u16 crtc = 0x3D4;
    std::memcpy(low + BDA_CRTC_PORT, &crtc, 2);
    low[BDA_VIDEO_CTL] = 0x60;
    low[BDA_VIDEO_SWITCHES] = 0x11;
    set_text_mode(3);
    // Start value of the tick count, taken from the clock so that both agree on the time of day.
    u32 t = clock_.bios_ticks();
    std::memcpy(low + BDA_TICKS, &t, 4);
}

// ---------------------------------------------------------------------------
u32 Machine::map_physical(u32 phys, u32 size) {
    // The fault range is inclusive and is tested against the start address only.
    for (const Fault& f : desc_.faults)
        if (f.kind == FaultKind::DpmiMapFail && phys >= f.a && phys <= f.b) return 0;
    if (size == 0 || u64(phys) + size > SPACE) return 0;
    if (u64(phys) + size <= RAM_TOP) return phys;  // RAM is identity-mapped
    u32 page_off = phys & 0xFFF;
    // Windows are whole pages: physical 0xE0000123 with size 0x10 has page offset 0x123 and a span
    // of 0x1000. The result is the window start plus 0x123.
    u32 span = (page_off + size + 0xFFF) & ~0xFFFu;
    Device* dev = nullptr;
    u32 dev_off = 0;
    int fd = -1;
    for (auto& b : boards_) {
        u32 off = 0;
        Adapter::Space s = b->resolve(phys, &off);
        if (s == Adapter::Space::Registers) {
            // Register windows keep their inaccessible pages, because register access must run
            // device code; only mmio_read() and mmio_write() reach them.
            dev = b.get();
            dev_off = off;
            break;
        }
        if (s == Adapter::Space::Memory) {
            fd = b->memfd();
            dev_off = off;
            // Shortens the window so that it does not run past the end of the board's memory.
            if (u64(off - page_off) + span > b->aperture_size()) span = b->aperture_size() - (off - page_off);
            break;
        }
    }
    u32 lin = window_space_.alloc(span, 0x10000);
    if (!lin) return 0;
    u8* at = lin_base_ + lin;
    if (fd >= 0) {
        // A shared mapping of the board's memory file, so all windows onto it see the same bytes.
        if (::mmap(at, span, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, fd, dev_off - page_off) == MAP_FAILED) {
            window_space_.free(lin);
            return 0;
        }
    } else if (!dev) {
        // Nothing decodes there: reads give all ones.
        if (::mmap(at, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED) {
            window_space_.free(lin);
            return 0;
        }
        std::memset(at, 0xFF, span);
    }
    // The device offset is stored for the start of the page, so that adding the distance from the
    // window start gives the right register.
    windows_.push_back({lin, span, dev, dev ? dev_off - page_off : 0});
    if (fd >= 0 && mem_fault_state_)  // a window onto faulted video memory is guarded too
        for (auto& b : boards_)
            if (b->memfd() == fd)
                mem_fault_state_->add_view(MemoryFaults::video_memory(b->index()), at, dev_off - page_off, span);
    return lin + page_off;
}

// Accepts any address in the window's first page, since map_physical() returns the start plus a
// page offset. The pages are replaced by inaccessible ones rather than unmapped, which keeps other
// host mappings out of the reservation. RAM needs no unmapping.
bool Machine::unmap_physical(u32 linear) {
    if (linear < RAM_TOP) return true;
    for (size_t i = 0; i < windows_.size(); ++i) {
        Window w = windows_[i];
        if (linear < w.linear || linear - w.linear >= 0x1000) continue;
        // The guard must let go of the view before its pages are replaced.
        if (mem_fault_state_) mem_fault_state_->drop_view(lin_base_ + w.linear);
        ::mmap(lin_base_ + w.linear, w.size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED | MAP_NORESERVE, -1,
               0);
        window_space_.free(w.linear);
        windows_.erase(windows_.begin() + static_cast<long>(i));
        return true;
    }
    return false;
}

const Machine::Window* Machine::window_at(u32 linear) const {
    // Subtracting instead of adding start and size avoids wrapping near 4 GiB.
    for (const Window& w : windows_)
        if (linear >= w.linear && linear - w.linear < w.size) return &w;
    return nullptr;
}

// Stuck bits in the VGA windows of the low megabyte and in the boards' video
// memory, over every host view of them.
void Machine::arm_memory_faults() {
    mem_fault_state_ = std::make_unique<MemoryFaults>();
    MemoryFaults& mf = *mem_fault_state_;
    // Low-memory faults and all views are registered before arm().
    for (const Fault& f : desc_.faults)
        if (f.kind == FaultKind::StuckVga) mf.add_stuck(MemoryFaults::LOW_MEMORY, f.a, f.b, f.c, f.d != 0);
    mf.add_view(MemoryFaults::LOW_MEMORY, lin_base_, 0, 0x100000);
    for (auto& b : boards_) b->guard_vram(mf);
    mf.arm();
}

void Machine::apply_memory_faults() {
    if (mem_fault_state_) mem_fault_state_->sync();
}

u32 Machine::mmio_read(u32 linear, int width) {
    clock_.cost(100);
    // VGA goes first because its addresses lie below RAM_TOP and would otherwise be read as plain
    // RAM.
    if (VgaMemory::covers(linear, width)) return vga_mem_->mmio_read(linear, width);
    const Window* w = window_at(linear);
    if (w && w->dev) return w->dev->mmio_read(w->dev_off + (linear - w->linear), width);
    if (!w && linear >= RAM_TOP) return lane_mask(width);
    // Stuck bits are applied before the copy, so the value read shows them.
    if (mem_faults_) apply_memory_faults();
    u32 v = 0;
    // Only width bytes are copied; the rest of v stays zero. This relies on a little-endian host.
    std::memcpy(&v, lin_base_ + linear, static_cast<size_t>(width));
    return v;
}

void Machine::mmio_write(u32 linear, int width, u32 v) {
    clock_.cost(100);
    if (VgaMemory::covers(linear, width)) return vga_mem_->mmio_write(linear, width, v);
    const Window* w = window_at(linear);
    if (w && w->dev) return w->dev->mmio_write(w->dev_off + (linear - w->linear), width, v);
    if (!w && linear >= RAM_TOP) return;
    std::memcpy(lin_base_ + linear, &v, static_cast<size_t>(width));
    // Applied after the store, so bits just written fall back to their stuck values.
    if (mem_faults_) apply_memory_faults();
}

u32 Machine::port_read(u16 port, int width) {
    clock_.cost(100);
    for (auto& b : boards_) {
        u16 base = b->io_base();
        // Boards come before the fixed ports, and a base of zero means that the board has no I/O
        // range. These accesses return before the record() call below.
        if (base && port >= base && port - base < 0x100) return b->io_read(port, width);
    }
    for (const PortRange& r : ports_)
        if (port >= r.first && port <= r.last) {
            u32 v = r.dev->io_read(port, width);
            record(AccessRecord::Port, false, width, port, v);
            return v;
        }
    return lane_mask(width);
}

void Machine::port_write(u16 port, int width, u32 v) {
    clock_.cost(100);
    // Drops bits above the access width, so devices and the access record see only what was on the
    // bus.
    v &= lane_mask(width);
    for (auto& b : boards_) {
        u16 base = b->io_base();
        if (base && port >= base && port - base < 0x100) return b->io_write(port, width, v);
    }
    for (const PortRange& r : ports_)
        if (port >= r.first && port <= r.last) {
            // Recorded before the device acts on it.
            record(AccessRecord::Port, true, width, port, v);
            return r.dev->io_write(port, width, v);
        }
}

// ---------------------------------------------------------------------------
namespace {
std::unique_ptr<Machine> g_machine;
}

bool booted() { return g_machine != nullptr; }

Machine& boot(const MachineDesc& d) {
    // The old machine must go first. Its keyboard restores the terminal, and only then may the new
    // one save the settings; otherwise raw mode would be saved as the original state. References
    // to the old machine become invalid.
    g_machine.reset();
    // g_machine is still null while the constructor runs, so code reached from there must not call
    // current(), which would boot another machine.
    g_machine = std::make_unique<Machine>(d);
    // The platform layer keeps its own copies of these, so they must be set again on each boot.
    plat_detail::lin_base = g_machine->lin_base();
    plat_detail::mem_hooks = g_machine->memory_faults();
    return *g_machine;
}

Machine& boot_text(const std::string& text) { return boot(parse_description(text, "machine description")); }

void shutdown() {
    g_machine.reset();
    plat_detail::lin_base = nullptr;
    plat_detail::mem_hooks = true;  // the next plat_lin() boots a machine again
}

// Boots on first use, from the file named by SIMPC_MACHINE if that is set and not empty, otherwise
// from the default description. A machine that is already running is returned as it is.
Machine& current() {
    if (g_machine) return *g_machine;
    MachineDesc d = default_description();
    if (const char* path = std::getenv("SIMPC_MACHINE"); path && *path) {
        try {
            d = load_description(path);
        } catch (const DescError& e) {
            std::fprintf(stderr, "Simulated PC: %s\n", e.what());
            // A description error ends the program instead of falling back to the default machine.
            std::exit(1);
        }
    }
    return boot(d);
}

}  // namespace sim
