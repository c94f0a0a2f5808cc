// The simulated PC: memory, PCI bus, the adapter boards, ports, the BIOS /
// DOS / DPMI services, the clock and the keyboard.  One Machine exists per
// run; tests build their own from a description.
#pragma once
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "desc.h"
#include "pci.h"
#include "platform.h"

namespace sim {

class Adapter;
class MemoryFaults;
class VgaMemory;

// Anything that answers port or memory-mapped accesses.
struct Device {
    virtual ~Device() = default;
    virtual u32 io_read(u16 port, int width);
    virtual void io_write(u16 port, int width, u32 v);
    virtual u32 mmio_read(u32 off, int width);
    virtual void mmio_write(u32 off, int width, u32 v);
};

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

// One clock feeds the BIOS ticks, DOS time, the PIT and vertical blank.
class Clock {
  public:
    Clock(ClockMode mode, u32 start_seconds);
    ClockMode mode() const { return mode_; }
    u64 now_ns();             // since boot
    void cost(u64 ns);        // one platform access (virtual mode)
    void poll();              // a poll of time or keyboard
    void touch() { polling_ = false; }  // any other platform access
    u32 bios_ticks();         // since midnight
    u32 seconds_of_day(u32* hundredths);
    u64 pit_counts();         // 1193182 Hz counts since boot

  private:
    ClockMode mode_;
    u32 start_seconds_;
    u64 virt_ns_ = 0;
    u64 real_start_ns_ = 0;
    bool polling_ = false;
};

struct AccessRecord {
    enum Kind { Mmio, Port, Config } kind;
    bool write;
    int width;
    u32 addr;
    u32 value;
};

class Keyboard {
  public:
    void init(const MachineDesc& d);
    ~Keyboard();
    bool hit();         // a key is waiting (polls the terminal)
    int get();          // next key; exits with code 4 when none can come
    void unget(int key) { pushed_.push_front(key); }
    bool exhausted() const;

  private:
    bool fill();  // tries to read a key from the terminal
    std::deque<int> pushed_;   // push-back first, then pending bytes
    std::deque<int> script_;
    bool tty_ = false;
    bool tty_eof_ = false;
    int pending_scan_ = -1;
    u64 empty_polls_ = 0;
};

class Machine {
  public:
    explicit Machine(const MachineDesc& d);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    const MachineDesc& desc() const { return desc_; }
    u8* lin_base() const { return lin_base_; }

    // -- memory ------------------------------------------------------------
    // Maps a physical range; returns the linear address or 0.
    u32 map_physical(u32 phys, u32 size);
    bool unmap_physical(u32 linear);
    // The sync point of stuck memory bits: forces them again in the pages
    // written since the last call (memfaults.h).
    void apply_memory_faults();
    bool memory_faults() const { return mem_faults_; }
    // Null when no stuck memory bit is described.
    MemoryFaults* memory_fault_state() { return mem_fault_state_.get(); }
    // Where a physical address lands: RAM is identity-mapped below ram_top().
    static constexpr u32 RAM_BASE = 0x00100000;
    static constexpr u32 RAM_TOP = 0x08000000;

    // -- accesses ------------------------------------------------------------
    u32 mmio_read(u32 linear, int width);
    void mmio_write(u32 linear, int width, u32 v);
    u32 port_read(u16 port, int width);
    void port_write(u16 port, int width, u32 v);
    void interrupt(int no, REGS& r, SREGS& s);
    void claim_ports(u16 first, u16 last, Device* dev);

    // -- parts -----------------------------------------------------------------
    Clock& clock() { return clock_; }
    Keyboard& keyboard() { return keyboard_; }
    PciBus& pci() { return pci_; }
    std::vector<std::unique_ptr<Adapter>>& boards() { return boards_; }
    VgaMemory& vga_memory() { return *vga_mem_; }  // the graphics window 0xA0000

    // -- what tests read ---------------------------------------------------------
    std::vector<std::pair<int, u32>> post_codes;  // (width, value) written to port 0x80
    bool log_accesses = false;
    std::vector<AccessRecord> access_log;
    void record(AccessRecord::Kind k, bool w, int width, u32 addr, u32 v) {
        if (log_accesses) access_log.push_back({k, w, width, addr, v});
    }

    // Hook for the adapter's extended video-BIOS services (int 10h, AH >= 0xA0).
    std::function<void(REGS&, SREGS&)> video_bios_extended;

    u32 transfer_buffer() const { return 0x9F000; }
    u16 data_selector() const { return 0x0010; }

  private:
    friend class Adapter;
    void build_low_memory();
    void build_pci();
    void arm_memory_faults();
    void int10(REGS& r, SREGS& s);
    void int1a(REGS& r);
    void int31(REGS& r, SREGS& s);
    void int16(REGS& r);
    void int21(REGS& r);
    void real_mode_interrupt(int no, RMREGS& rm);
    void set_text_mode(u8 mode);

    struct Window {  // a DPMI mapping
        u32 linear, size;
        Device* dev;   // null: plain memory mapped in
        u32 dev_off;   // offset of the window in the device's aperture
    };
    const Window* window_at(u32 linear) const;

    MachineDesc desc_;
    u8* lin_base_ = nullptr;
    bool mem_faults_ = false;
    Clock clock_;
    Keyboard keyboard_;
    PciBus pci_;
    std::vector<std::unique_ptr<Adapter>> boards_;
    std::vector<Window> windows_;
    RangeAllocator window_space_{0x40000000u, 0x80000000u};
    RangeAllocator ram_{RAM_BASE, RAM_TOP - RAM_BASE};
    RangeAllocator conventional_{0x10000, 0x9F000 - 0x10000};
    std::vector<std::pair<u16, u16>> selectors_;  // (selector, segment)
    u16 next_selector_ = 0x0100;
    struct PortRange {
        u16 first, last;
        Device* dev;
    };
    std::vector<PortRange> ports_;
    std::unique_ptr<Device> pit_, vga_, misc_;
    std::unique_ptr<VgaMemory> vga_mem_;
    std::unique_ptr<MemoryFaults> mem_fault_state_;
    u32 dpmi_handles_ = 0;
    std::vector<std::pair<u32, u32>> dpmi_blocks_;  // (handle, linear)
};

// The running machine.  Built on first use from the file named by the
// environment variable SIMPC_MACHINE, or from the built-in default; a bad
// description prints its error and ends the program with exit code 1.
Machine& current();
bool booted();
// Replaces the running machine (tests).
Machine& boot(const MachineDesc& d);
Machine& boot_text(const std::string& text);
void shutdown();

}  // namespace sim
