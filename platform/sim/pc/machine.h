// The simulated PC: memory, the buses (PCI, ports, memory-mapped devices),
// dispatch of accesses and software interrupts, and the clock.  The devices
// and services are blocks installed when the machine is built: the port
// devices (ports.h), the adapter boards (adapter.h) and the BIOS, DOS and
// DPMI services (services.h).  One Machine exists per run; tests build their
// own from a description.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/sim/pc/clock.h"
#include "platform/sim/pc/cpu.h"
#include "platform/sim/desc/desc.h"
#include "platform/sim/pc/dpmi.h"
#include "platform/sim/pc/keyboard.h"
#include "platform/sim/pc/monitor.h"
#include "platform/sim/pc/pci.h"
#include "platform/platform.h"
#include "platform/sim/pc/ports.h"
#include "platform/sim/pc/ranges.h"
#include "platform/sim/adapter/regfile.h"
#include "platform/sim/pc/services.h"

namespace sim {

class Adapter;
class AgpAperture;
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

// What a port block answers on the ports it claims.
struct PortHandler {
    std::function<u32(u16 port, int width)> read;          // empty: reads all ones
    std::function<void(u16 port, int width, u32 v)> write;  // empty: ignored
};

struct AccessRecord {
    enum Kind { Mmio, Port, Config } kind;
    bool write;
    int width;
    u32 addr;
    u32 value;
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
    // Where a physical address lands: RAM is identity-mapped below RAM_TOP.
    static constexpr u32 RAM_BASE = memory_map::RAM_BASE;
    static constexpr u32 RAM_TOP = memory_map::RAM_TOP;

    // -- accesses ------------------------------------------------------------
    u32 mmio_read(u32 linear, int width);
    void mmio_write(u32 linear, int width, u32 v);
    u32 port_read(u16 port, int width);
    void port_write(u16 port, int width, u32 v);
    void claim_ports(u16 first, u16 last, PortHandler handler);
    // A software interrupt, answered from the interrupt table.
    void interrupt(int no, REGS& r, SREGS& s);
    // When the interrupt being served was issued (before its entry cost).
    u64 interrupt_issued_ns() const { return interrupt_issued_ns_; }

    // -- parts -----------------------------------------------------------------
    Clock& clock() { return clock_; }
    Keyboard& keyboard() { return keyboard_; }
    PciBus& pci() { return pci_; }
    std::vector<std::unique_ptr<Adapter>>& boards() { return boards_; }
    VgaMemory& vga_memory() { return *vga_mem_; }  // the graphics window 0xA0000
    MotherboardPorts& ports() { return ports_; }
    InterruptTable& interrupts() { return interrupts_; }
    DpmiState& dpmi() { return dpmi_; }
    CpuState& cpu() { return cpu_; }
    AgpAperture* agp_aperture() { return agp_aperture_.get(); }  // null without an AGP bridge
    MonitorState& monitor() { return monitor_; }  // the pictures of the verdict prompts (monitor.h)

    // -- what tests read ---------------------------------------------------------
    // The POST card's codes (width in bytes, value), as ports().post_card keeps them.
    std::vector<std::pair<int, u32>>& post_codes;
    bool log_accesses = false;
    std::vector<AccessRecord> access_log;
    void record(AccessRecord::Kind k, bool w, int width, u32 addr, u32 v) {
        if (log_accesses) access_log.push_back({k, w, width, addr, v});
    }

    u32 transfer_buffer() const { return memory_map::TRANSFER_BUFFER; }
    u16 data_selector() const { return 0x0010; }

  private:
    void reserve_memory();
    void install_ports();
    void build_pci();
    void build_low_memory();
    void install_services();
    void arm_memory_faults();

    struct Window {  // a DPMI mapping
        u32 linear, size;
        Device* dev;   // null: plain memory mapped in
        u32 dev_off;   // offset of the window in the device's aperture
    };
    const Window* window_at(u32 linear) const;
    Adapter* rom_window_at(u32 linear, int width);
    u32 map_window(u32 phys, u32 size);

    struct PortRange {
        u16 first, last;
        PortHandler handler;
    };

    MachineDesc desc_;
    u8* lin_base_ = nullptr;
    bool mem_faults_ = false;
    Clock clock_;
    u64 interrupt_issued_ns_ = 0;
    Keyboard keyboard_;
    PciBus pci_;
    MotherboardPorts ports_;
    std::vector<PortRange> port_ranges_;
    std::vector<std::unique_ptr<Adapter>> boards_;
    std::unique_ptr<AgpAperture> agp_aperture_;
    std::vector<Window> windows_;
    mutable size_t last_window_ = 0;  // where window_at() found the last access
    RangeAllocator window_space_{memory_map::WINDOW_SPACE, memory_map::WINDOW_SPACE_SIZE};
    InterruptTable interrupts_;
    DpmiState dpmi_;
    CpuState cpu_;
    std::unique_ptr<VgaMemory> vga_mem_;
    std::unique_ptr<MemoryFaults> mem_fault_state_;
    MonitorState monitor_;
};

// What the boards logged that a run cannot see for itself (refused
// command-processor work, unknown packet opcodes, ring words outside chip
// memory, pixels dropped outside video memory, stray PLL accesses): one
// line naming the counts, empty when there were none (logged_report.cpp).
std::string logged_report(Machine& m);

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
