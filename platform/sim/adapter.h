// One graphics board of the maker: its PCI functions, register file, video
// memory and video ROM.
#pragma once
#include <vector>

#include "crtc.h"
#include "machine.h"
#include "regfile.h"

namespace sim {

// Register offsets the simulated board gives behaviour to.
namespace reg {
constexpr u32 MM_INDEX = 0x0000;
constexpr u32 MM_DATA = 0x0004;
constexpr u32 BIOS_0_SCRATCH = 0x0010;
constexpr u32 BIOS_1_SCRATCH = 0x0014;
constexpr u32 BUS_CNTL = 0x0030;
constexpr u32 CONFIG_CNTL = 0x00E0;
constexpr u32 CONFIG_MEMSIZE = 0x00F8;
constexpr u32 CONFIG_APER_SIZE = 0x0108;
constexpr u32 CONFIG_REG_APER_SIZE = 0x0110;
constexpr u32 MC_FB_LOCATION = 0x0148;
constexpr u32 MC_AGP_LOCATION = 0x014C;
constexpr u32 MC_IND_INDEX = 0x01F8;
constexpr u32 MC_IND_DATA = 0x01FC;
constexpr u32 TV_FTOTAL = 0x082C;
constexpr u32 TV_FCOUNT = 0x0830;
constexpr u32 DMA_VIPH_CHUNK_0 = 0x0A18;
constexpr u32 DMA_VIPH_CHUNK_1_VAL = 0x0A1C;
constexpr u32 RBBM_STATUS = 0x0E40;
}  // namespace reg

class Adapter : public Device {
  public:
    Adapter(Machine& m, int index, const BoardDesc& d);
    ~Adapter() override;

    int index() const { return index_; }
    const BoardDesc& desc() const { return desc_; }
    u8 bus() const { return bus_; }
    u8 devfn() const { return devfn_; }
    PciFunction& function(int n) { return *fns_[n]; }
    int function_count() const { return static_cast<int>(fns_.size()); }

    RegisterFile& regs() { return regs_; }
    u8* vram() { return vram_; }
    u32 vram_size() const { return desc_.memory; }
    u32 aperture_size() const { return aper_size_; }
    u32 reg_aperture_size() const { return 0x10000; }
    u16 io_base() const;
    const std::vector<u8>& rom() const { return rom_; }

    // What a physical address of this board is: returns true and fills the
    // device and offset (registers) or memfd offset (video memory).
    enum class Space { None, Registers, Memory };
    Space resolve(u32 phys, u32* offset) const;
    int memfd() const { return memfd_; }

    u32 io_read(u16 port, int width) override;
    void io_write(u16 port, int width, u32 v) override;
    u32 mmio_read(u32 off, int width) override;
    void mmio_write(u32 off, int width, u32 v) override;

    // Describes this board's stuck video-memory bits and its own host view
    // of video memory to the machine's memory faults.
    void guard_vram(MemoryFaults& mf) const;

    // Integrated chips report their memory size as a code in CONFIG_MEMSIZE.
    bool integrated() const;
    // The memory-controller registers behind MC_IND_INDEX / MC_IND_DATA.
    u32 mc(u32 index) const { return mc_[index & 0xFF]; }
    // Palettes and PLL registers behind the display registers.
    DisplayState& display() { return display_; }

  private:
    void build_config(PciFunction& f, int fn);
    void build_registers();
    void build_rom();

    Machine& m_;
    int index_;
    BoardDesc desc_;
    u8 bus_, devfn_;
    std::vector<PciFunction*> fns_;
    RegisterFile regs_;
    int memfd_ = -1;
    u8* vram_ = nullptr;
    u32 aper_size_;
    std::vector<u8> rom_;
    u32 busy_reads_ = 0;
    u32 mc_[256] = {};
    DisplayState display_;
};

// The extended video-BIOS services of the maker's boards (int 10h,
// AH = 0xA0 + BIOS instance); vbios.cpp.  Installed once per machine.
void install_video_bios(Machine& m);
// The board that answers a video-BIOS instance, or null.
Adapter* board_of_bios_instance(Machine& m, int instance);

}  // namespace sim
