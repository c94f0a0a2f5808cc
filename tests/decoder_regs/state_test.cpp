// The decoder register data's process-wide state comes back to its
// load-time value through its one reset.
#include <gtest/gtest.h>

#include <vector>

#include "decoder_regs/chip_register.h"
#include "decoder_regs/decoder_regs.h"
#include "decoder_regs/register_database.h"
#include "decoder_regs/reset_values.h"
#include "tests/state_fixture.h"
#include "tests/state_rows.h"
#include "videoin/videoin.h"

namespace {
// Each row pairs a global object with a change to it; the shared helper takes the rows and the
// single reset function, and expects that one call to bring back each object's load-time bytes.
class DecoderRegsState : public StateTest {};

TEST_F(DecoderRegsState, EveryObjectComesBackFromAnyChange) {
    const std::vector<StateRow> rows = {
        {"reset list", &vip_register_defaults, sizeof vip_register_defaults,
         [] { vip_register_defaults[3].value_read = 7; }},
        {"register access", &decoder_regs_access, sizeof decoder_regs_access, [] { videoin_install(); }},
        {"assertion source", &decoder_regs_assert_source, sizeof decoder_regs_assert_source,
         [] { decoder_regs_assert_source = "reg"; }},
        {"register database", &RegisterDatabase, sizeof RegisterDatabase,
         [] {
             // The first and last registers of the database's list, so a reset that misses either
             // end of the list shows up.
             RegisterDatabase.RESET_AUDIO_DECOD.write(0xFFF);
             RegisterDatabase.MEMORY_RM_CNTL.write(0x1);
         }},
    };
    expect_reset_restores(rows, decoder_regs_reset_state);
}
}  // namespace
