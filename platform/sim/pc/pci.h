// PCI configuration spaces of the simulated bus.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "inc/qrl_types.h"

namespace sim {

struct MachineDesc;

// One PCI function: 256 bytes of configuration space and a write mask per
// byte (bits set in the mask are writable; the rest read back as they are).
struct PciFunction {
    u8 cfg[256] = {};
    u8 mask[256] = {};
    u8 clear_on_one[256] = {};  // bits that a write of 1 clears (status bits)
    // Null: the function always answers; otherwise it answers while true.
    std::function<bool()> present;
    // Called after every configuration write (offset of the first byte).
    std::function<void(u8 reg)> on_write;

    u8 read8(u8 reg) const { return cfg[reg]; }
    u16 read16(u8 reg) const;
    u32 read32(u8 reg) const;
    void write8(u8 reg, u8 v);  // through the mask
    void write16(u8 reg, u16 v);
    void write32(u8 reg, u32 v);

    // Set-up helpers (ignore the mask).
    void set8(u8 reg, u8 v) { cfg[reg] = v; }
    void set16(u8 reg, u16 v);
    void set32(u8 reg, u32 v);
    void writable(u8 reg, int bytes, u32 bits);  // mark bits writable
    void write_one_to_clear(u8 reg, int bytes, u32 bits);
    // A memory (or I/O) BAR at reg of the given power-of-two size.
    void bar(u8 reg, u32 base, u32 size, bool io, bool prefetch = false);
    // Append a capability at `at` (id, then next pointer) to the list.
    void add_capability(u8 at, u8 id);
};

// Where the machine puts its own functions: the host bridge at 0:0.0, the
// third integrated host bridge's function 1 at 0:0.1, the AGP bridge at
// 0:1.0 or, without one, the maker's bridge to bus 1 at 0:12.0, and board n
// (from 0) at 0:(13 + n).0 on bus 0 or at 1:n.0 behind the bridge.
namespace pci_slot {
constexpr u8 HOST_DEVFN = 0;
constexpr u8 IGP_FUNCTION1_DEVFN = 1;
constexpr u8 AGP_BRIDGE_DEVFN = 1 << 3;
constexpr u8 BOARD_BRIDGE_DEVFN = 0x0C << 3;
constexpr u8 board_devfn(int index, int bus) { return static_cast<u8>((bus ? index : 0x0D + index) << 3); }
}  // namespace pci_slot

// A function the machine builds itself, and what it is ("board 1").
struct PciOccupant {
    u8 bus, devfn;
    std::string what;
};
// The functions the machine builds for a description, before its
// `pci_device` lines (pci_topology.cpp).
std::vector<PciOccupant> builtin_pci_functions(const MachineDesc& d);

class PciBus {
  public:
    // Adds a function at bus:devfn (the bus owns it).  A place is taken
    // once: the blocks keep pointers to their functions, so adding at a
    // taken place is an error (std::logic_error), never a replacement.
    PciFunction& add(u8 bus, u8 devfn);
    // The function that answers at bus:devfn, or null.
    PciFunction* find(u8 bus, u8 devfn);
    // A single-function device that answers at function 1 with function 0.
    void add_phantom(u8 bus, u8 device) { phantoms_.push_back(static_cast<u16>(bus << 8 | device)); }
    const std::map<u16, std::unique_ptr<PciFunction>>& functions() const { return fns_; }

  private:
    std::map<u16, std::unique_ptr<PciFunction>> fns_;  // key: bus << 8 | devfn
    std::vector<u16> phantoms_;                         // bus << 8 | device
};

// The description's further functions, phantoms, capabilities and bytes,
// and the third integrated host bridge's function 1 (pci_topology.cpp).
void install_pci_topology(const MachineDesc& d, PciBus& pci);

}  // namespace sim
