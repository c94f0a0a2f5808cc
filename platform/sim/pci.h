// PCI configuration spaces of the simulated bus.
#pragma once
#include <functional>
#include <map>
#include <memory>

#include "qrl_types.h"

namespace sim {

// One PCI function: 256 bytes of configuration space and a write mask per
// byte (bits set in the mask are writable; the rest read back as they are).
struct PciFunction {
    u8 cfg[256] = {};
    u8 mask[256] = {};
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
    // A memory (or I/O) BAR at reg of the given power-of-two size.
    void bar(u8 reg, u32 base, u32 size, bool io, bool prefetch = false);
    // Append a capability at `at` (id, then next pointer) to the list.
    void add_capability(u8 at, u8 id);
};

class PciBus {
  public:
    // Adds a function at bus:devfn (the bus owns it).
    PciFunction& add(u8 bus, u8 devfn);
    PciFunction* find(u8 bus, u8 devfn);
    const std::map<u16, std::unique_ptr<PciFunction>>& functions() const { return fns_; }

  private:
    std::map<u16, std::unique_ptr<PciFunction>> fns_;  // key: bus << 8 | devfn
};

}  // namespace sim
