// The command-processor and FIFO record with its load-time defaults and the
// current-record pointer.
#include "qrl/fifo.h"
#include "qrl/pm4.h"

namespace {
FIFO_CFG load_time_record() {
    // Value initialisation zeroes the rest, so time-outs are off, no handler is set and the packet
    // mode is PACKET_MODE_OFF.
    FIFO_CFG c{};
    c.fifo_depth = 64;
    c.csq_depth = 256;
    // The 32-bit poll counter cannot exceed this limit, so a counted wait never runs out until a
    // calibration replaces it.
    c.timeout_count = 0xFFFFFFFF;
    c.pm4_timeout_count = 0xFFFFFFFF;
    c.microcode_count = 256;
    c.microcode_table[0] = pm4_microcode_a;
    c.microcode_table[1] = pm4_microcode_b;
    c.microcode_table[2] = pm4_microcode_c;
    c.microcode_table[3] = pm4_microcode_d;
    c.pm4buf_location = FIFO_RB_LOC_UNDEFINED;
    return c;
}
}  // namespace

FIFO_CFG FIFO_cfg = load_time_record();
FIFO_CFG* FIFO_cfgptr = &FIFO_cfg;

void FIFO_copy_cfg(FIFO_CFG* destination) { *destination = FIFO_cfg; }
FIFO_CFG* FIFO_get_cfgptr(u16 which) { return which == 1 ? &FIFO_cfg : FIFO_cfgptr; }
void FIFO_set_cfgptr(FIFO_CFG* record) { FIFO_cfgptr = record; }

// A record installed through FIFO_set_cfgptr keeps its contents; only the pointer to it is
// dropped.
void fifocfg_reset_state() {
    FIFO_cfg = load_time_record();
    FIFO_cfgptr = &FIFO_cfg;
}

