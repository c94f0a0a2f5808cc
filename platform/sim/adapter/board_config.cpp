// A board's configuration registers: what the video BIOS leaves for the
// driver (the ROM's segment), the chip's revision and memory size, and the
// aperture sizes.
#include "platform/sim/adapter/board_config.h"

#include "platform/sim/adapter/adapter.h"

namespace sim {

void install_config_registers(const BlockContext& block) {
    using namespace mmio_reg;
    const Adapter& board = block.board;
    RegisterFile& regs = block.regs;
    const BoardDesc& d = board.desc();
    regs.poke(BIOS_1_SCRATCH, d.rom ? d.rom_addr >> 4 : 0);
    block.read_only(CONFIG_CNTL, static_cast<u32>(d.config_rev & 0xF) << 16);
    // Integrated chips: a size code in bits 28-24, (code + 1) x 4 MB.  The
    // register keeps what a program writes (a capture board's size forced).
    block.claim(CONFIG_MEMSIZE);
    regs.poke(CONFIG_MEMSIZE, board.integrated() ? ((d.memory >> 22) - 1) << 24 : d.memory);
    // The frame buffer as the video BIOS places it in chip space: at 0 on
    // discrete chips, at 256 MB on integrated ones.
    const u32 fb_start = board.integrated() ? 0x10000000u : 0;
    regs.poke(MC_FB_LOCATION, ((fb_start + d.memory - 1) >> 16) << 16 | fb_start >> 16);
    block.read_only(CONFIG_APER_SIZE, board.aperture_size());
    block.read_only(CONFIG_REG_APER_SIZE, board.reg_aperture_size());
}

}  // namespace sim
