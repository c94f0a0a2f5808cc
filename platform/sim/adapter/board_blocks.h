// The blocks of a board's register file, each in its own file with its own
// header, and the record of their states that Adapter::blocks() gives the
// other blocks, the BIOS and tests.
#pragma once
#include "platform/sim/adapter/board_config.h"
#include "platform/sim/adapter/board_id.h"
#include "platform/sim/adapter/byte_swap.h"
#include "platform/sim/adapter/cp.h"
#include "platform/sim/adapter/crtc.h"
#include "platform/sim/adapter/engine3d.h"
#include "platform/sim/adapter/engine_status.h"
#include "platform/sim/adapter/i2c.h"
#include "platform/sim/adapter/idct_mc.h"
#include "platform/sim/adapter/memctl.h"
#include "platform/sim/adapter/memories3d.h"
#include "platform/sim/adapter/mm_index.h"
#include "platform/sim/adapter/outputs.h"
#include "platform/sim/adapter/register_faults.h"
#include "platform/sim/adapter/render_backend.h"
#include "platform/sim/adapter/setup_engine.h"
#include "platform/sim/chips/tv_loop.h"
#include "platform/sim/chips/spdif_board.h"
#include "platform/sim/adapter/tv_out.h"
#include "platform/sim/adapter/twod_engine.h"
#include "platform/sim/adapter/vip.h"

namespace sim {

struct BlockStates {
    MemoryControllerState memory_controller;
    EngineState engine;
    DisplayState display;  // CRTC, DAC, palette and PLL (crtc.h)
    OutputsState outputs;  // CRTC status, output signatures (outputs.h)
    VipState vip;
    I2cState i2c;
    SpdifBoardState spdif_board;  // on the VGA DDC lines (spdif_board.h)
    ByteSwapState byte_swap;
    CpState cp;
    TwoDEngineState engine2d;
    IdctMcState idct_mc;
    SetupEngineState setup_engine;  // primitives assembled by the 3D engine
    Memories3dState memories3d;     // the 3D engine's index/data memories (memories3d.h)
    Engine3dState engine3d;         // what the 3D engine draws, its fold and memories
    TvOutState tv_out;  // the chip's own TV encoder
    BoardIdState board_id;
    TvLoopState tv_loop;  // the capture of a TV output (tv_loop.h)
};

}  // namespace sim
