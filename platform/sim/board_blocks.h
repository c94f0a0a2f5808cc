// The blocks of a board's register file beside the display (crtc.h).  Each
// lives in its own file with an install_<block>_registers() that
// Adapter::build_registers() calls, and keeps its state in a plain struct
// that tests can read.
#pragma once
#include <vector>

#include "qrl_types.h"
#include "regmap.h"
#include "tv_fifo.h"

namespace sim {

class Adapter;
class Machine;
class RegisterFile;

// MM_INDEX / MM_DATA: any register through the index/data pair (mm_index.cpp).
void install_mm_index_registers(RegisterFile& regs);

// The configuration registers: ROM segment in BIOS_1_SCRATCH, the revision
// in CONFIG_CNTL, memory and aperture sizes, the frame buffer's place in
// chip space (board_config.cpp).
void install_config_registers(const Adapter& board, RegisterFile& regs);

// The chip's own TV encoder: its frame counter and its FIFO memory behind
// TV_HOST_* (tv_out.cpp).
struct TvOutState {
    TvFifo fifo;
};
void install_tv_out_registers(Machine& m, int board, RegisterFile& regs, TvOutState& state);

// The memory-controller registers behind MC_IND_INDEX / MC_IND_DATA: plain
// storage (memctl.cpp).
struct MemoryControllerState {
    u32 regs[mc_reg::INDEX_COUNT] = {};
};
void install_memory_controller_registers(RegisterFile& regs, MemoryControllerState& state);

// Engine status in RBBM_STATUS and the command queue, 3D cache and DMA
// status registers; busy_reads counts down the reads that still show a busy
// engine (engine_busy fault), ENGINE_HUNG for ever; fifo_full: the FIFO
// never frees an entry (fifo_full fault); the status asks the command
// processor whether it holds work (engine.cpp).
struct EngineState {
    static constexpr u32 ENGINE_HUNG = 0xFFFFFFFFu;
    u32 busy_reads = 0;
    bool fifo_full = false;
};
struct CpState;
void install_engine_registers(const Machine& m, int board, RegisterFile& regs, EngineState& state,
                              const CpState& cp);

// Byte swapping in the memory aperture by SURFACE_CNTL and the surfaces;
// `supported` is false on a board without it (no_byte_swap fault);
// bytes_converted counts the memory converted when a swap changed
// (byte_swap.cpp).
struct ByteSwapState {
    bool supported = true;
    u64 bytes_converted = 0;
};
void install_byte_swap_registers(const Machine& m, Adapter& board, RegisterFile& regs, ByteSwapState& state);

// The 2D engine (engine2d.cpp): fills, blits, lines and host-data blits
// drawn into video memory at the trigger writes.  pixels_written counts the
// pixels it has drawn; clipped_writes the pixels it dropped because their
// address lay outside video memory.
struct TwoDEngineState {
    u64 pixels_written = 0;
    u64 clipped_writes = 0;
    // Directions as last written through DP_CNTL or DP_CNTL_XDIR_YDIR_YMAJOR.
    bool left_to_right = true, top_to_bottom = true;
    // The last destination written as DST_X_Y (x in the high half) rather
    // than DST_Y_X.
    bool x_y_form = false;
    // The open host-data blit: its rectangle and the next pixel it fills.
    bool host_open = false;
    i32 host_x = 0, host_y = 0, host_w = 0, host_h = 0;
    u32 host_next = 0;
    // Line start, the end of the last line drawn.
    i32 line_x = 0, line_y = 0;
    // Faults.
    bool rop_fault = false;
    u32 rop_fault_code = 0;
    bool no_direction = false;
    u32 stuck_mask = 0, stuck_value = 0;
};
void install_engine2d_registers(Machine& m, Adapter& board, RegisterFile& regs, TwoDEngineState& state);

// Bits of registers that keep their reset value (stuck_register faults);
// installed last, over every other block (register_faults.cpp).
void install_register_faults(const Machine& m, int board, RegisterFile& regs);

// Board identification: the straps in CONFIG_XSTRAP, the DDR bit of
// MEM_SDRAM_MODE_REG (PLL_PWRMGT_CNTL on the Pardo family), the clock source
// in CLK_PIN_CNTL and the HEADER mirror of the configuration header type;
// and the video ROM's identification tables (board_id.cpp).
struct DisplayState;
void install_board_id_registers(const Adapter& board, RegisterFile& regs, DisplayState& display);
void build_board_id_rom(const Adapter& board, std::vector<u8>& rom);
// The second display function's device id for a board's device id.
u16 second_function_id(u16 device);

}  // namespace sim
