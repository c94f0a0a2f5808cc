// The blocks of a board's register file, each in its own file with its own
// header, and the record of their states that Adapter::blocks() gives the
// other blocks, the BIOS and tests.
#pragma once
#include "board_config.h"
#include "board_id.h"
#include "byte_swap.h"
#include "cp.h"
#include "crtc.h"
#include "engine_status.h"
#include "i2c.h"
#include "idct_mc.h"
#include "memctl.h"
#include "mm_index.h"
#include "outputs.h"
#include "register_faults.h"
#include "render_backend.h"
#include "tv_out.h"
#include "twod_engine.h"
#include "vip.h"

namespace sim {

struct BlockStates {
    MemoryControllerState memory_controller;
    EngineState engine;
    DisplayState display;  // CRTC, DAC, palette and PLL (crtc.h)
    OutputsState outputs;  // CRTC status, output signatures (outputs.h)
    VipState vip;
    I2cState i2c;
    ByteSwapState byte_swap;
    CpState cp;
    TwoDEngineState engine2d;
    IdctMcState idct_mc;
    TvOutState tv_out;  // the chip's own TV encoder
};

}  // namespace sim
