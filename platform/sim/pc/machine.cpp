// The simulated PC's memory, buses and dispatch, and how it is built.
#include "platform/sim/pc/machine.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstring>

#include "platform/sim/adapter/adapter.h"
#include "platform/sim/pc/agp_bridge.h"
#include "platform/sim/adapter/memfaults.h"
#include "platform/sim/pc/services.h"
#include "platform/sim/adapter/vga.h"
#include "inc/zel_product.h"

namespace sim {

// ---------------------------------------------------------------------------
// Device defaults: an unclaimed access reads all ones.
u32 Device::io_read(u16, int width) { return lane_mask(width); }
// A write that no device claims is dropped without error.
void Device::io_write(u16, int, u32) {}
u32 Device::mmio_read(u32, int width) { return lane_mask(width); }
void Device::mmio_write(u32, int, u32) {}

// ---------------------------------------------------------------------------
namespace {
// 2^32 does not fit in a u32, so sums compared with SPACE have to be formed in u64.
constexpr u64 SPACE = 1ull << 32;
using memory_map::LOW_MEGABYTE;
using memory_map::ROM_AREA;
// Windows are mapped in whole pages, and unmap_physical() accepts any address in a window's first
// page.
constexpr u32 PAGE = 0x1000;
constexpr u32 WINDOW_ALIGN = 0x10000;
// Virtual cost of a port or memory-mapped access and of a software
// interrupt.
constexpr u64 ACCESS_NS = 100;
constexpr u64 INTERRUPT_NS = 5000;

// The result decides, before any board exists, whether the constructor arms memory faults and
// whether plain memory accesses go through apply_memory_faults().
bool stuck_memory_described(const MachineDesc& d) {
    return d.fault<StuckVram>() != nullptr || d.fault<StuckVga>() != nullptr || d.fault<FlakyVram>() != nullptr;
}
}  // namespace

// The build order matters. The address space has to exist before anything is mapped or copied into
// it, build_low_memory() copies ROM images out of the boards that build_pci() creates, and
// arm_memory_faults() walks those boards as well as the low megabyte.
Machine::Machine(const MachineDesc& d)
    : post_codes(ports_.post_card.codes), desc_(d), mem_faults_(stuck_memory_described(d)),
      clock_(d.clock, d.start_seconds) {
    reserve_memory();
    install_cpu(desc_, cpu_);
    install_ports();
    build_pci();
    build_low_memory();
    install_services();
    if (mem_faults_) arm_memory_faults();
    keyboard_.init(d);
}

// The final munmap covers the whole reservation, so RAM and the windows still open inside it go
// with it, and windows_ needs no walk of its own.
Machine::~Machine() {
    mem_fault_state_.reset();  // before the memory it guards goes away
    agp_aperture_.reset();
    boards_.clear();
    if (lin_base_) ::munmap(lin_base_, SPACE);
}

// The 4 GB linear address space, with RAM at the bottom.
void Machine::reserve_memory() {
    // PROT_NONE with MAP_NORESERVE takes addresses only, not memory. Pages stay inaccessible until
    // RAM or a window is mapped over them, so a stray host access there faults.
    void* p = ::mmap(nullptr, SPACE, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) throw std::runtime_error("cannot reserve the linear address space");
    lin_base_ = static_cast<u8*>(p);
    // MAP_FIXED replaces the bottom of the reservation in place, so a linear address below RAM_TOP
    // is simply an offset from lin_base_.
    if (::mmap(lin_base_, RAM_TOP, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED | MAP_NORESERVE,
               -1, 0) == MAP_FAILED)
        throw std::runtime_error("cannot map simulated RAM");
}

// The motherboard's port devices and the VGA's memory behind its ports.
void Machine::install_ports() {
    install_pit(*this, ports_.pit);
    install_post_card(*this, ports_.post_card);
    install_parallel_port(*this, ports_.parallel);
    install_mono_crtc(*this, ports_.mono_crtc);
    install_vga_ports(*this, ports_.vga);
    vga_mem_ = std::make_unique<VgaMemory>(*this, ports_.vga.seq, ports_.vga.gc);
}

// Ranges are searched in the order they were claimed and the first match answers, so where two
// claims overlap the earlier one wins.
void Machine::claim_ports(u16 first, u16 last, PortHandler handler) {
    port_ranges_.push_back({first, last, std::move(handler)});
}

// The BIOS, DOS and DPMI services.  The video BIOS sets its power-on mode.
void Machine::install_services() {
    install_video_bios(*this, interrupts_);
    install_keyboard_bios(*this, interrupts_);
    install_time_and_pci_bios(*this, interrupts_);
    install_dos(*this, interrupts_);
    install_dpmi(*this, interrupts_);
    install_system_bios(*this, interrupts_);
    install_resident_drivers(*this, interrupts_);
    install_mouse(*this, interrupts_);
}

// The issue time is taken before the cost is charged: for an interrupt issued at time t, the
// service starts with the clock 5000 ns later while interrupt_issued_ns() still gives t. Only the
// low 8 bits of the number select the vector, and an empty vector leaves the registers as they
// were.
void Machine::interrupt(int no, REGS& r, SREGS& s) {
    interrupt_issued_ns_ = clock_.now_ns();
    clock_.cost(INTERRUPT_NS);
    const InterruptService& service = interrupts_.vectors[no & 0xFF];
    if (service) service(r, s);
}

namespace {
using namespace pci_cfg;
constexpr u8 CLASS_BRIDGE = 0x06;
constexpr u8 SUB_CLASS_HOST = 0x00;
constexpr u8 SUB_CLASS_PCI_TO_PCI = 0x04;
constexpr u8 HEADER_BRIDGE = 0x01;
using pci_slot::AGP_BRIDGE_DEVFN;
using pci_slot::BOARD_BRIDGE_DEVFN;

// A PCI-to-PCI bridge with secondary bus 1.
PciFunction& add_bridge(PciBus& pci, u8 devfn, u16 vendor, u16 device) {
    PciFunction& br = pci.add(0, devfn);
    br.set16(VENDOR_ID, vendor);
    br.set16(DEVICE_ID, device);
    br.set16(COMMAND, COMMAND_IO | COMMAND_MEMORY | COMMAND_BUS_MASTER);
    br.set8(SUB_CLASS, SUB_CLASS_PCI_TO_PCI);
    br.set8(BASE_CLASS, CLASS_BRIDGE);
    br.set8(HEADER_TYPE, HEADER_BRIDGE);
    // Secondary and subordinate are both 1, so bus 1 is the only bus behind the bridge.
    br.set8(SECONDARY_BUS, 1);
    br.set8(SUBORDINATE_BUS, 1);
    return br;
}
}  // namespace

// The host bridge at 0:0.0, a bridge to bus 1 (the AGP bridge, or the
// maker's bridge in front of a board behind one), and the boards.
void Machine::build_pci() {
    PciFunction& host = pci_.add(0, pci_slot::HOST_DEVFN);
    // A host vendor of 0 means none was described; the device ID then falls back together with the
    // vendor, so the two always come from the same source.
    host.set16(VENDOR_ID, desc_.host_vendor ? desc_.host_vendor : zel_product::OTHER_VENDOR_ID);
    host.set16(DEVICE_ID, desc_.host_vendor ? desc_.host_device : 0x0001);
    host.set16(COMMAND, COMMAND_MEMORY | COMMAND_BUS_MASTER);
    host.set8(REVISION_ID, desc_.host_revision);
    host.set8(SUB_CLASS, SUB_CLASS_HOST);
    host.set8(BASE_CLASS, CLASS_BRIDGE);
    bool behind = false;
    for (const BoardDesc& b : desc_.boards) behind = behind || b.bus == 1;
    // The host function gets its AGP settings first, because the aperture is then built on that
    // same function.
    if (desc_.agp_bridge) {
        install_agp_bridge(desc_, host);
        agp_aperture_ = std::make_unique<AgpAperture>(*this, host, desc_.agp_chipset);
    }
    // At most one bridge to bus 1 is added: with an AGP bridge described, boards on bus 1 sit
    // behind it and the other bridge is left out.
    if (desc_.agp_bridge)
        add_bridge(pci_, AGP_BRIDGE_DEVFN, zel_product::OTHER_VENDOR_ID, 0x0002).set8(PRIMARY_BUS, 0);
    else if (behind)
        add_bridge(pci_, BOARD_BRIDGE_DEVFN, zel_product::VENDOR_ID, 0x0003);
    // The NoAdapter fault leaves boards_ empty, but the bridges above are still present on the
    // bus.
    if (!desc_.fault<NoAdapter>())
        for (size_t i = 0; i < desc_.boards.size(); ++i)
            boards_.push_back(std::make_unique<Adapter>(*this, static_cast<int>(i), desc_.boards[i]));
    install_pci_topology(desc_, pci_);
    // This waits until every board exists and the topology is installed, so it cannot move into
    // the loop that creates the boards.
    for (auto& b : boards_) b->keep_power_on_config();
}

void Machine::build_low_memory() {
    u8* low = lin_base_;
    // Interrupt vectors point into the BIOS segment.
    for (int i = 0; i < 256; ++i) {
        // The segment is in the high half and the offset in the low half, as real mode expects.
        // Vector 0x21 becomes F000:E021, stored as 0xF000E021 at address 0x84.
        u32 vec = 0xF000u << 16 | static_cast<u32>(0xE000 + i);
        std::memcpy(low + 4 * i, &vec, 4);
    }
    // ROM area: empty (all ones) but for the boards' images.
    std::memset(low + ROM_AREA, 0xFF, LOW_MEGABYTE - ROM_AREA);
    for (auto& b : boards_)
        if (b->desc().rom) {
            const auto& img = b->rom();
            // The copy is cut at the end of the low megabyte, so an oversized image cannot run
            // into the RAM above it.
            u32 n = static_cast<u32>(std::min<size_t>(img.size(), LOW_MEGABYTE - b->desc().rom_addr));
            std::memcpy(low + b->desc().rom_addr, img.data(), n);
        }
    // BIOS data area.
    u16 equipment = 0x0027 | (desc_.mono ? 0x0030 : 0x0020);  // diskette, FPU, mouse port, 80x25 colour
    if (desc_.mono) equipment = (equipment & ~0x0030) | 0x0030;
    // The stored word is 0x0037 with a mono display described and 0x0027 without.
    std::memcpy(low + BDA_EQUIPMENT, &equipment, 2);
    u16 crtc = vga_port::CRTC_INDEX;
    std::memcpy(low + BDA_CRTC_PORT, &crtc, 2);
    low[BDA_VIDEO_CTL] = 0x60;
    low[BDA_VIDEO_SWITCHES] = 0x11;
    // The tick count starts from the simulated clock, so it agrees with the described start time.
    u32 t = clock_.bios_ticks();
    std::memcpy(low + BDA_TICKS, &t, 4);
}

// ---------------------------------------------------------------------------
u32 Machine::map_physical(u32 phys, u32 size) {
    // Only the first byte of the request is compared with the fault's range, whose ends are both
    // included. The test comes before the RAM case, so a fault can refuse RAM too.
    for (const DpmiMapFail* f : desc_.faults_of<DpmiMapFail>())
        if (phys >= f->first && phys <= f->last) return 0;
    // The sum is taken in 64 bits: 0xFFFFF000 plus 0x1000 ends exactly at SPACE and passes, while
    // 0x2000 would wrap to a small number in 32 bits and is refused here.
    if (size == 0 || u64(phys) + size > SPACE) return 0;
    if (u64(phys) + size <= RAM_TOP) return phys;  // RAM is identity-mapped
    return map_window(phys, size);
}

// A window onto what decodes the physical range: a board's registers (every
// access goes to the board), its video memory (the board's memory file
// mapped in), or nothing (reads give all ones).
u32 Machine::map_window(u32 phys, u32 size) {
    // Mappings start on page boundaries, so the offset in the page is set aside and added back to
    // the result. For phys 0xE0000010 and size 0x1000, page_off is 0x10 and span becomes 0x2000,
    // since the range touches two pages.
    const u32 page_off = phys & (PAGE - 1);
    u32 span = (page_off + size + PAGE - 1) & ~(PAGE - 1);
    Device* dev = nullptr;
    Adapter* memory_of = nullptr;
    u32 dev_off = 0;
    if (agp_aperture_ && phys >= agp_aperture_->base() && phys - agp_aperture_->base() < agp_aperture_->size()) {
        dev = agp_aperture_.get();
        dev_off = phys - agp_aperture_->base();
    }
    // The start address alone picks the target, and the first board that decodes it gets the whole
    // window. The AGP aperture was tried first and, if it matched, no board is asked.
    for (auto& b : boards_) {
        if (dev) break;
        const Adapter::Space s = b->resolve(phys, &dev_off);
        if (s == Adapter::Space::Registers) dev = b.get();
        if (s == Adapter::Space::Memory) memory_of = b.get();
        if (s != Adapter::Space::None) break;
    }
    // The window is cut at the end of the aperture: with 0x1000 bytes left there, a span of 0x2000
    // shrinks to 0x1000. The caller is not told, as only the address is returned.
    if (memory_of && u64(dev_off - page_off) + span > memory_of->aperture_size())
        span = memory_of->aperture_size() - (dev_off - page_off);
    const u32 lin = window_space_.alloc(span, WINDOW_ALIGN);
    if (!lin) return 0;
    // A device window gets no mapping here: its pages stay PROT_NONE, and accesses reach the
    // device through mmio_read() and mmio_write().
    u8* at = lin_base_ + lin;
    void* mapped = at;
    if (memory_of)
        mapped = ::mmap(at, span, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, memory_of->memfd(), dev_off - page_off);
    else if (!dev)
        mapped = ::mmap(at, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
    // The linear range goes back to the allocator, or each failed mapping would use up window
    // space.
    if (mapped == MAP_FAILED) {
        window_space_.free(lin);
        return 0;
    }
    if (!memory_of && !dev) std::memset(at, 0xFF, span);
    // dev_off is stored for the start of the page, not for phys. A request at device offset 0x10
    // stores 0 and returns lin + 0x10, so the later sum of dev_off and the distance into the
    // window gives 0x10 again.
    windows_.push_back({lin, span, dev, dev ? dev_off - page_off : 0});
    if (memory_of && mem_fault_state_)  // a window onto faulted video memory is guarded too
        mem_fault_state_->add_view(MemoryFaults::video_memory(memory_of->index()), at, dev_off - page_off, span);
    return lin + page_off;
}

// RAM was never given a window, so releasing it succeeds with nothing to do. Otherwise the address
// must lie in a window's first page, which is where map_window() puts the address it returns.
bool Machine::unmap_physical(u32 linear) {
    if (linear < RAM_TOP) return true;
    for (size_t i = 0; i < windows_.size(); ++i) {
        Window w = windows_[i];
        if (linear < w.linear || linear - w.linear >= PAGE) continue;
        // The view is dropped while its pages are still accessible, and before the linear range
        // can be handed out again.
        if (mem_fault_state_) mem_fault_state_->drop_view(lin_base_ + w.linear);
        ::mmap(lin_base_ + w.linear, w.size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED | MAP_NORESERVE, -1,
               0);
        window_space_.free(w.linear);
        // Erasing shifts the later entries, which may leave last_window_ pointing at another
        // window or past the end; window_at() checks both before using it.
        windows_.erase(windows_.begin() + static_cast<long>(i));
        return true;
    }
    return false;
}

// Accesses come in runs to one window: the last one found is tried first.
const Machine::Window* Machine::window_at(u32 linear) const {
    // Subtracting first avoids forming the window's end, which could overflow a u32.
    const auto inside = [linear](const Window& w) { return linear >= w.linear && linear - w.linear < w.size; };
    if (last_window_ < windows_.size() && inside(windows_[last_window_])) return &windows_[last_window_];
    for (size_t i = 0; i < windows_.size(); ++i)
        if (inside(windows_[i])) {
            last_window_ = i;
            return &windows_[i];
        }
    return nullptr;
}

// Stuck bits in the VGA windows of the low megabyte and in the boards' video
// memory, over every host view of them.
void Machine::arm_memory_faults() {
    // Faults and views are all registered before arm(). The low-memory view starts at offset 0 of
    // lin_base_, so a StuckVga offset counts from linear address 0.
    mem_fault_state_ = std::make_unique<MemoryFaults>();
    MemoryFaults& mf = *mem_fault_state_;
    for (const StuckVga* f : desc_.faults_of<StuckVga>())
        mf.add_stuck(MemoryFaults::LOW_MEMORY, f->offset, f->length, f->mask, f->value != 0);
    mf.add_view(MemoryFaults::LOW_MEMORY, lin_base_, 0, LOW_MEGABYTE);
    for (auto& b : boards_) b->guard_vram(mf);
    mf.arm();
}

void Machine::apply_memory_faults() {
    if (mem_fault_state_) mem_fault_state_->sync();
}

// A board's ROM window opened over the VGA window takes its accesses.
Adapter* Machine::rom_window_at(u32 linear, int width) {
    for (auto& b : boards_)
        if (b->rom_window_covers(linear, width)) return b.get();
    return nullptr;
}

// The order of the tests sets the priority: the VGA range first, with a board's open ROM window
// ahead of the VGA itself, then device windows, then plain memory.
u32 Machine::mmio_read(u32 linear, int width) {
    clock_.cost(ACCESS_NS);
    if (VgaMemory::covers(linear, width)) {
        if (const Adapter* rom = rom_window_at(linear, width)) return rom->rom_window_read(linear, width);
        return vga_mem_->mmio_read(linear, width);
    }
    const Window* w = window_at(linear);
    if (w && w->dev) return w->dev->mmio_read(w->dev_off + (linear - w->linear), width);
    // Above RAM_TOP without a window the pages are PROT_NONE, so the access is answered here
    // rather than touching them.
    if (!w && linear >= RAM_TOP) return lane_mask(width);
    // Stuck bits are forced before the load, so that this read already sees them; mmio_write()
    // does it after its store for the same reason.
    if (mem_faults_) apply_memory_faults();
    // Starting from zero makes a read narrower than 4 bytes come back zero-extended.
    u32 v = 0;
    std::memcpy(&v, lin_base_ + linear, static_cast<size_t>(width));
    return v;
}

void Machine::mmio_write(u32 linear, int width, u32 v) {
    clock_.cost(ACCESS_NS);
    if (VgaMemory::covers(linear, width)) {
        if (rom_window_at(linear, width)) return;  // a ROM keeps nothing written
        return vga_mem_->mmio_write(linear, width, v);
    }
    const Window* w = window_at(linear);
    if (w && w->dev) return w->dev->mmio_write(w->dev_off + (linear - w->linear), width, v);
    if (!w && linear >= RAM_TOP) return;
    std::memcpy(lin_base_ + linear, &v, static_cast<size_t>(width));
    if (mem_faults_) apply_memory_faults();
}

// Boards are asked before the motherboard's ranges. An I/O base of 0 means the board decodes no
// ports; a base of 0xD000 claims 0xD000 to 0xD0FF. Board accesses return before the record() call
// below.
u32 Machine::port_read(u16 port, int width) {
    clock_.cost(ACCESS_NS);
    for (auto& b : boards_) {
        u16 base = b->io_base();
        if (base && port >= base && port - base < 0x100) return b->io_read(port, width);
    }
    for (const PortRange& r : port_ranges_)
        if (port >= r.first && port <= r.last) {
            const u32 v = r.handler.read ? r.handler.read(port, width) : lane_mask(width);
            record(AccessRecord::Port, false, width, port, v);
            return v;
        }
    return lane_mask(width);
}

void Machine::port_write(u16 port, int width, u32 v) {
    clock_.cost(ACCESS_NS);
    // Bits beyond the access width are cleared, so handlers and the log see just what the bus
    // would carry: a one-byte write of 0x1234 arrives as 0x34.
    v &= lane_mask(width);
    for (auto& b : boards_) {
        u16 base = b->io_base();
        if (base && port >= base && port - base < 0x100) return b->io_write(port, width, v);
    }
    for (const PortRange& r : port_ranges_)
        if (port >= r.first && port <= r.last) {
            // The write is logged before the handler runs, so accesses the handler itself causes
            // would come after it in the log.
            record(AccessRecord::Port, true, width, port, v);
            if (r.handler.write) r.handler.write(port, width, v);
            return;
        }
}

namespace {
std::unique_ptr<Machine> g_machine;
}

// Unlike current(), this never builds a machine.
bool booted() { return g_machine != nullptr; }

Machine& boot(const MachineDesc& d) {
    // The old machine is destroyed before the new one is built, so two 4 GB reservations are never
    // held at once. References into the old machine are invalid from here on.
    g_machine.reset();
    g_machine = std::make_unique<Machine>(d);
    // The platform layer keeps its own copies of the base address and the hook flag, so they have
    // to be refreshed whenever the machine is replaced.
    plat_detail::lin_base = g_machine->lin_base();
    plat_detail::mem_hooks = g_machine->memory_faults();
    return *g_machine;
}

Machine& boot_text(const std::string& text) { return boot(parse_description(text, "machine description")); }

// The published base is cleared because the memory behind it has just been unmapped.
void shutdown() {
    g_machine.reset();
    plat_detail::lin_base = nullptr;
    plat_detail::mem_hooks = true;  // the next plat_lin() boots a machine again
}

Machine& current() {
    if (g_machine) return *g_machine;
    MachineDesc d = default_description();
    // A variable that is set but empty counts as unset and leaves the default description in
    // force.
    if (const char* path = std::getenv("SIMPC_MACHINE"); path && *path) {
        try {
            d = load_description(path);
        } catch (const DescError& e) {
            std::fprintf(stderr, "Simulated PC: %s\n", e.what());
            std::exit(1);
        }
    }
    return boot(d);
}

}  // namespace sim
