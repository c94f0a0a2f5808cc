// The 2D engine (engine2d.cpp): fills, blits, lines and host-data blits
// drawn into video memory at the trigger writes.
#pragma once
#include "platform/sim/adapter/block.h"

namespace sim {

// pixels_written counts the pixels it has drawn; clipped_writes the pixels
// it dropped because their address lay outside video memory.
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
void install_engine2d_registers(const BlockContext& block, TwoDEngineState& state);

}  // namespace sim
