// One graphics board of the maker: its PCI functions, register file, video
// memory and video ROM.
#pragma once
#include <vector>

#include "board_blocks.h"
#include "cp.h"
#include "crtc.h"
#include "i2c.h"
#include "idct_mc.h"
#include "layout.h"
#include "machine.h"
#include "regfile.h"
#include "vip.h"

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
    // The memory-controller registers behind MC_IND_INDEX / MC_IND_DATA.
    u32 mc(u32 index) const { return mc_.regs[index & (mc_reg::INDEX_COUNT - 1)]; }
    // Palettes and PLL registers behind the display registers.
    DisplayState& display() { return display_; }
    const EngineState& engine() const { return engine_; }
    // The VIP host port and the devices in its four slots.
    VipState& vip() { return vip_; }
    // The I2C engine, its devices and the GPIO I2C lines.
    I2cState& i2c() { return i2c_; }
    const ByteSwapState& byte_swap() const { return byte_swap_; }
    // The command processor's state.
    CpState& cp() { return cp_; }
    const TwoDEngineState& engine2d() const { return engine2d_; }
    const IdctMcState& idct_mc() const { return idct_mc_; }
    // The chip's own TV encoder.
    const TvOutState& tv_out() const { return tv_out_; }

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
    BiosRouting bios_routing_;
    u8 bios_tv_standard_ = 0;
    MemoryControllerState mc_;
    EngineState engine_;
    ByteSwapState byte_swap_;
    DisplayState display_;
    VipState vip_;
    I2cState i2c_;
    CpState cp_;
    TwoDEngineState engine2d_;
    IdctMcState idct_mc_;
    TvOutState tv_out_;
};


}  // namespace sim
