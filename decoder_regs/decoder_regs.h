// The reset of the decoder register data's process-wide state: the reset
// list, the register database, its chip access and assertion source.
#pragma once

void decoder_regs_reset_state();
