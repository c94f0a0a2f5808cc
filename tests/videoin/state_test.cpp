// The video-input code's process-wide objects come back to their load-time
// value through its one reset.
#include <gtest/gtest.h>

#include <vector>

#include "videoin/board_devices.h"
#include "videoin/i2c_bus.h"
#include "videoin/k1.h"
#include "videoin/silicon_tuner.h"
#include "tests/state_fixture.h"
#include "tests/state_rows.h"
#include "videoin/videoin.h"
#include "videoin/vip_dma.h"

namespace {
class VideoinState : public StateTest {};

TEST_F(VideoinState, EveryObjectComesBackFromAnyChange) {
    // A row holds a label, the address and size of one object, and a function that changes it. A
    // process-wide object added to this code needs its own row here, and the change must store
    // something other than the load-time value, or the row proves nothing.
    const std::vector<StateRow> rows = {
        {"board context", &board_mm_context, sizeof board_mm_context,
         [] {
             board_mm_context.i2c_no_ack = 1;
             gpio_i2c_default_config();
         }},
        {"current I2C routines", &i2c_routines, sizeof i2c_routines, [] { i2c_use_gpio(); }},
        {"bus-master spacing", &vip_dma_spacing, sizeof vip_dma_spacing, [] { vip_dma_spacing = 4096; }},
        {"silicon tuner", &silicon_tuner_state, sizeof silicon_tuner_state, [] { silicon_tuner_band(100.0f); }},
        {"second-standard flag", &msp_second_standard_flag, sizeof msp_second_standard_flag,
         [] { msp_set_second_standard(1); }},
        {"first-generation decoder", &k1_state, sizeof k1_state, [] { k1_state = {3, 8, 6, 27, 0x41}; }},
    };
    // The reset is handed over as a function, so all six rows are judged against the same call.
    expect_reset_restores(rows, videoin_reset_state);
}
}  // namespace
