// Chip space: where an address that a board's engines use (a ring word, an
// indirect buffer, a pixel, a vertex) lands in the host's memory.  Every
// simulated engine goes through this one translation.
#pragma once
#include "inc/qrl_types.h"

namespace sim {

class Adapter;
class Machine;
class RegisterFile;

// The memory controller's map as the registers stand when it is made: the
// engines make one at the access that starts their work and keep it for
// that work, so no register is read per pixel or per word.
//
// In the order the library's block writes classify an address:
// - the AGP region of MC_AGP_LOCATION (both ends inclusive), on a machine
//   with an AGP bridge: bus address AGP_BASE + the offset in the region,
//   through the bridge's aperture and GART into system memory;
// - the PCI GART region while AIC_CTRL bit 0 is set, AIC_LO_ADDR up to
//   (not including) AIC_HI_ADDR: through the 4 KB page table at
//   AIC_PT_BASE into system memory (an entry of 0 maps nothing);
// - the frame-buffer region of MC_FB_LOCATION: video memory at the offset
//   in the region.
// Anything else maps nothing.
class ChipSpace {
  public:
    ChipSpace(Machine& m, Adapter& board, const RegisterFile& regs);

    // The host bytes of [address, address + bytes), or null when they are
    // not all mapped; `bytes` stays within one 4 KB page outside video memory.
    u8* at(u64 address, u32 bytes) const;
    // The bytes in video memory only, or null: a run that may be longer than
    // a page and is moved at once.
    u8* video(u64 address, u64 bytes) const;

  private:
    u8* agp(u64 address, u32 bytes) const;
    u8* pci_gart(u64 address, u32 bytes) const;

    Machine& m_;
    Adapter& board_;
    u64 agp_start_ = 0, agp_end_ = 0, agp_base_ = 0;
    bool gart_on_ = false;
    u64 gart_lo_ = 0, gart_hi_ = 0, gart_table_ = 0;
    u64 fb_start_ = 0, fb_end_ = 0;
};

}  // namespace sim
