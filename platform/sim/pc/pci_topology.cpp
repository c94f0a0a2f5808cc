// The PCI functions of the machine description beyond the host bridge, the
// bridges and the boards: further devices, phantom answers, capability
// chains, raw configuration bytes, and the function 1 of the maker's third
// integrated host bridge, which shows only while the bridge's byte 0x4C has
// bit 0 set.
#include "platform/sim/pc/machine.h"
#include "inc/zel_product.h"

namespace sim {

namespace {
using namespace pci_cfg;

constexpr u8 CLASS_DISPLAY = 0x03;
constexpr u8 SUB_CLASS_OTHER = 0x80;
using pci_slot::IGP_FUNCTION1_DEVFN;

bool third_igp_host(const MachineDesc& d) {
    if (d.host_vendor != zel_product::VENDOR_ID) return false;
    for (u16 id : zel_product::IGP3_HOSTS)
        if (d.host_device == id) return true;
    return false;
}

// What every further function lets a program change: the command bits the
// devices decode, cache line, latency, interrupt line and the device-specific
// area; the error bits of the status clear when written 1.
void make_ordinary(PciFunction& f) {
    f.writable(COMMAND, 2, 0x0147);
    f.write_one_to_clear(STATUS, 2, STATUS_ERRORS);
    f.writable(CACHE_LINE, 2, 0xFFFF);
    f.writable(INTERRUPT_LINE, 1, 0xFF);
    for (int r = 0x40; r < 0x100; ++r) f.mask[r] = 0xFF;
}

void add_device(PciBus& pci, const PciDeviceDesc& p) {
    PciFunction& f = pci.add(p.bus, static_cast<u8>(p.device << 3 | p.function));
    f.set16(VENDOR_ID, p.vendor);
    f.set16(DEVICE_ID, p.device_id);
    f.set16(COMMAND, p.command);
    f.set8(PROG_IF, static_cast<u8>(p.class_code));
    f.set8(SUB_CLASS, static_cast<u8>(p.class_code >> 8));
    f.set8(BASE_CLASS, static_cast<u8>(p.class_code >> 16));
    f.set8(HEADER_TYPE, p.header);
    make_ordinary(f);
}

void add_igp_function1(PciBus& pci, PciFunction& host) {
    host.writable(IGP_CONTROL, 1, IGP_SHOW_FUNCTION1);
    PciFunction& f = pci.add(0, IGP_FUNCTION1_DEVFN);
    f.set16(VENDOR_ID, zel_product::VENDOR_ID);
    // The second display function's id: 'Y' and the host bridge's letter.
    f.set16(DEVICE_ID, zel_product::id2('Y', static_cast<char>(host.read16(DEVICE_ID) & 0xFF)));
    f.set8(SUB_CLASS, SUB_CLASS_OTHER);
    f.set8(BASE_CLASS, CLASS_DISPLAY);
    make_ordinary(f);
    const PciFunction* h = &host;
    f.present = [h] { return (h->read8(IGP_CONTROL) & IGP_SHOW_FUNCTION1) != 0; };
}
}  // namespace

std::vector<PciOccupant> builtin_pci_functions(const MachineDesc& d) {
    using namespace pci_slot;
    std::vector<PciOccupant> taken{{0, HOST_DEVFN, "the host bridge"}};
    if (third_igp_host(d)) taken.push_back({0, IGP_FUNCTION1_DEVFN, "the host bridge's function 1"});
    bool behind = false;
    for (const BoardDesc& b : d.boards) behind = behind || b.bus == 1;
    if (d.agp_bridge)
        taken.push_back({0, AGP_BRIDGE_DEVFN, "the AGP bridge"});
    else if (behind)
        taken.push_back({0, BOARD_BRIDGE_DEVFN, "the bridge to bus 1"});
    if (d.fault<NoAdapter>() == nullptr)
        for (size_t i = 0; i < d.boards.size(); ++i)
            for (int fn = 0; fn < d.boards[i].functions; ++fn)
                taken.push_back({static_cast<u8>(d.boards[i].bus),
                                 static_cast<u8>(board_devfn(static_cast<int>(i), d.boards[i].bus) | fn),
                                 "board" + std::to_string(i + 1)});
    return taken;
}

void install_pci_topology(const MachineDesc& d, PciBus& pci) {
    if (third_igp_host(d)) add_igp_function1(pci, *pci.find(0, 0));
    for (const PciDeviceDesc& p : d.pci_devices) add_device(pci, p);
    for (u16 p : d.pci_phantoms) pci.add_phantom(static_cast<u8>(p >> 8), static_cast<u8>(p));
    for (const PciCapDesc& c : d.pci_caps)
        if (PciFunction* f = pci.find(c.bus, c.devfn)) f->add_capability(c.offset, c.id);
    for (const PciByteDesc& b : d.pci_bytes)
        if (PciFunction* f = pci.find(b.bus, b.devfn)) f->set8(b.offset, b.value);
}

}  // namespace sim
