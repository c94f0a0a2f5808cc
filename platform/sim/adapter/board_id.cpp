// What a board tells a board-identification script: the straps and mode
// bits behind its registers, and the identification tables of its video ROM
// (PCI data structure, chip signature text, power-management, connector and
// multimedia tables, EMU downgrade bit).
#include <cstring>

#include "platform/sim/adapter/board_id.h"

#include "platform/sim/adapter/adapter.h"
#include "inc/zel_product.h"

namespace sim {

namespace {
namespace zp = zel_product;

// Where the tables lie in the image (the information table is at 0x100).
constexpr u32 INFO_TABLE = 0x100;
constexpr u32 PCI_DATA = 0x180;
constexpr u32 CHIP_SIGNATURE_TEXT = 0x1A0;
constexpr u32 PM_TABLE = 0x240;
constexpr u32 CONNECTOR_TABLE = 0x260;
// The VIP-connector table (information table word 36h); its byte 6 is 0x0F
// on a board without the connector.  It lies in the 16 bytes after the
// display table's.
constexpr u32 VIP_CONNECTOR_TABLE = 0x290;
constexpr u8 NO_VIP_CONNECTOR = 0x0F;
constexpr u32 EMU_BYTE = 0x75;
constexpr u8 EMU_DOWNGRADE_BIT = 0x04;

bool pardo(u16 device) {
    for (u16 id : zp::PARDO)
        if (id == device) return true;
    return false;
}

void put16(std::vector<u8>& rom, u32 at, u16 v) {
    rom[at] = static_cast<u8>(v);
    rom[at + 1] = static_cast<u8>(v >> 8);
}
}  // namespace

u16 second_function_id(u16 device) {
    for (int i = 0; i < zp::DEVICE_ID_COUNT; ++i)
        if (zp::DEVICE_IDS.ids[i] == device) return zp::SECOND_FUNCTION_IDS[i % zp::SECOND_FUNCTION_ID_COUNT];
    return zp::SECOND_FUNCTION_IDS[0];
}

void build_board_id_rom(const Adapter& board, std::vector<u8>& rom) {
    const BoardDesc& d = board.desc();
    // The PCI data structure: signature, the maker's vendor id, the board's device id.
    put16(rom, 0x18, static_cast<u16>(PCI_DATA));
    std::memset(&rom[PCI_DATA], 0, 24);
    std::memcpy(&rom[PCI_DATA], "PCIR", 4);
    put16(rom, PCI_DATA + 4, zp::VENDOR_ID);
    put16(rom, PCI_DATA + 6, d.device);
    // The chip signature text: the device's two letters and "-CHIP".
    const char text[] = {static_cast<char>(d.device >> 8), static_cast<char>(d.device), '-', 'C', 'H', 'I', 'P', 0};
    std::memcpy(&rom[CHIP_SIGNATURE_TEXT], text, sizeof text);
    rom[EMU_BYTE] = d.emu_downgrade ? EMU_DOWNGRADE_BIT : 0x00;
    // The information table's words beyond its first 0x40 bytes.
    std::memset(&rom[INFO_TABLE + 0x40], 0, 0x20);
    put16(rom, INFO_TABLE + 0x14, static_cast<u16>(CHIP_SIGNATURE_TEXT));
    put16(rom, INFO_TABLE + 0x42, static_cast<u16>(PM_TABLE));
    std::memset(&rom[PM_TABLE], 0, 0x20);
    put16(rom, PM_TABLE + 0x11, d.ecostride);
    std::memset(&rom[CONNECTOR_TABLE], 0, 0x20);  // 2 + 15 entries; the display table follows at 0x280
    if (!d.connectors.empty()) {
        put16(rom, INFO_TABLE + 0x50, static_cast<u16>(CONNECTOR_TABLE));
        rom[CONNECTOR_TABLE] = 0x01;  // table revision
        rom[CONNECTOR_TABLE + 1] = static_cast<u8>(d.connectors.size());
        for (size_t k = 0; k < d.connectors.size(); ++k)
            put16(rom, static_cast<u32>(CONNECTOR_TABLE + 2 + 2 * k), static_cast<u16>(d.connectors[k] << 12 | k));
    }
    std::memset(&rom[VIP_CONNECTOR_TABLE], 0, 0x10);
    put16(rom, INFO_TABLE + 0x36, static_cast<u16>(VIP_CONNECTOR_TABLE));
    rom[VIP_CONNECTOR_TABLE + 6] = d.vip_connector ? 0x00 : NO_VIP_CONNECTOR;
    // The multimedia table is the display table (bios_routing.cpp).
    put16(rom, 0x48, d.rom_info_table);
}

void install_board_id_registers(const BlockContext& block, BoardIdState& state) {
    using namespace board_id_reg;
    const BoardDesc& d = block.board.desc();
    DisplayState& display = block.board.blocks().display;
    const u32 emu = d.emu_straps;
    block.read_only(CONFIG_XSTRAP, static_cast<u32>(d.multi_function & 3) << 4 | emu);
    // The HEADER byte mirrors configuration byte 0x0E: bit 7 on a multi-function board.
    const u32 header = d.functions > 1 ? pci_cfg::HEADER_MULTI_FUNCTION : 0x00;
    block.read_only(HEADER_DWORD, header << 16);
    // The first dword mirrors configuration dword 0: DEVICE_ID (0xF02) is
    // the PCI device id.  Writes change nothing; they are counted, the
    // 32-bit one at the unaligned 0xF02 of the 3D library's idle wait too.
    block.regs.poke(ID_DWORD, static_cast<u32>(d.device) << 16 | zp::VENDOR_ID);
    BoardIdState* s = &state;
    block.on_write(ID_DWORD, [s](u32, int, u32) { ++s->id_writes; });
    // DDR memory shows in the memory controller's mode register, on the
    // Pardo family in the PLL's power-management register.
    if (pardo(d.device)) {
        display.pll_present[PLL_PWRMGT_CNTL] = true;
        display.pll[PLL_PWRMGT_CNTL] = d.ddr ? PLL_DDR : 0;
    } else {
        block.regs.poke(MEM_SDRAM_MODE_REG, d.ddr ? DDR_MODE : 0);
    }
    if (d.crystal_source) display.pll[pll_reg::CLK_PIN_CNTL] |= 1u;
}

}  // namespace sim
