// One graphics board of the maker: its PCI functions, register file, video
// memory and video ROM.
#pragma once
#include <vector>

#include "platform/sim/adapter/board_blocks.h"
#include "platform/sim/pc/layout.h"
#include "platform/sim/pc/machine.h"
#include "platform/sim/adapter/regfile.h"

namespace sim {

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
    u32 reg_aperture_size() const { return BOARD_REGISTER_SPAN / 2; }
    u16 io_base() const;
    const std::vector<u8>& rom() const { return rom_; }
    // What the video BIOS's routing service keeps: the device mask of the
    // last routing set (in the service's own bits) and service b's
    // expansion state.
    struct BiosRouting {
        u8 mask = 0;
        u16 expansion = 0;
    };
    BiosRouting& bios_routing() { return bios_routing_; }
    // The TV standard the video BIOS's A016h service keeps.
    u8& bios_tv_standard() { return bios_tv_standard_; }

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
    // The states of the register file's blocks (board_blocks.h).
    BlockStates& blocks() { return blocks_; }
    const BlockStates& blocks() const { return blocks_; }

    // The ROM window: while a function's expansion ROM base (configuration
    // offset 0x30) has bit 0 set, its 64 KB image answers reads at that base
    // (over the VGA window at 0xA0000) and writes there are lost.
    bool rom_window_covers(u32 linear, int width) const;
    u32 rom_window_read(u32 linear, int width) const;
    const std::vector<u8>& rom_window_image() const { return rom_window_; }

    // The slot's power (parallel.cpp): switched off, the functions do not
    // answer; switched on, they come back with the configuration space they
    // had at power-up, as a new card does, not yet initialised.
    void keep_power_on_config();
    void set_powered(bool on);
    bool powered() const { return powered_; }
    // The ROM's initialisation ran for this board (DPMI 0301h at segment:0003
    // of a copy of its ROM, dpmi.cpp).
    void rom_initialised() { initialised_ = true; }
    bool initialised() const { return initialised_; }

  private:
    void build_config(PciFunction& f, int fn);
    void build_registers();
    void build_rom();
    void build_rom_window();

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
    BiosRouting bios_routing_;
    u8 bios_tv_standard_ = 0;
    BlockStates blocks_;
    std::vector<u8> rom_window_;
    std::vector<std::vector<u8>> power_on_config_;  // cfg of each function at power-up
    bool powered_ = true;
    bool initialised_ = false;
};


}  // namespace sim
