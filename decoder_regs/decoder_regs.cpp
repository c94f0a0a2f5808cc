// The decoder register data's process-wide state back at its load-time value.
#include "decoder_regs/decoder_regs.h"

#include "decoder_regs/chip_register.h"
#include "decoder_regs/register_database.h"
#include "decoder_regs/reset_values.h"

void decoder_regs_reset_state() {
    reset_values_reset_state();
    chip_register_reset_state();
    register_database_reset_state();
}
