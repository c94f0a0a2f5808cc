// The AGP host bridge: the AGP capability of the host bridge at 0:0.0, its
// aperture and the GART that translates aperture pages to system RAM pages.
#pragma once
#include <optional>

#include "platform/sim/desc/desc.h"
#include "platform/sim/pc/machine.h"

namespace sim {

// Status of an AGP end as its capability reports it: mode 3 (AGP 3.x with
// the AGP 3.0 rate encoding) or mode 2, the rates (up to `rate`), side-band
// addressing, Fast Write and a request depth.
u32 agp_status_word(bool mode3, u8 rate, bool sba, bool fw);

// The aperture: every access lands where the GART entry of its page points.
class AgpAperture : public Device {
  public:
    AgpAperture(Machine& m, const PciFunction& host, AgpChipset chipset)
        : m_(m), host_(host), chipset_(chipset) {}
    u32 mmio_read(u32 off, int width) override;
    void mmio_write(u32 off, int width, u32 v) override;
    // The aperture's physical base and its size by the bridge's size code.
    u32 base() const;
    u32 size() const;
    bool enabled() const;  // the GART is switched on
    u32 table() const;     // physical address of the GART
    // The RAM address an aperture offset reaches; none when the GART is off
    // or the page's entry lacks its valid bit (RAM address 0 is a page).
    std::optional<u32> translate(u32 off) const;

  private:
    Machine& m_;
    const PciFunction& host_;
    AgpChipset chipset_;
};

// Turns the host bridge into an AGP target of the described chipset.
void install_agp_bridge(const MachineDesc& d, PciFunction& host);

}  // namespace sim
