// Board identification: the straps in CONFIG_XSTRAP, the DDR bit of
// MEM_SDRAM_MODE_REG (PLL_PWRMGT_CNTL on the Pardo family), the clock source
// in CLK_PIN_CNTL, the mirrors of the configuration ids and header type; and
// the video ROM's identification tables (board_id.cpp).
#pragma once
#include <vector>

#include "platform/sim/adapter/block.h"

namespace sim {

// Writes that reached the identification dword (DEVICE_ID at 0xF02 and the
// vendor id below it): taken, counted and dropped.
struct BoardIdState {
    u32 id_writes = 0;
};
// The PLL bits are set in the display block's state, which is installed
// first.
void install_board_id_registers(const BlockContext& block, BoardIdState& state);
void build_board_id_rom(const Adapter& board, std::vector<u8>& rom);
// The second display function's device id for a board's device id.
u16 second_function_id(u16 device);

}  // namespace sim
