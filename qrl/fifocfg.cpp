// The command-processor and FIFO record with its load-time defaults, the
// current-record pointer, and the least forms of the command-processor
// calls that the waits and the time-out handlers make: stopping the
// processor, queue mode 0, the read pointer and the ring space.
#include "debug.h"
#include "engine.h"
#include "fifo.h"
#include "platform.h"
#include "regaccess.h"
#include "regmap.h"

namespace {
constexpr u32 RB_NO_UPDATE = 0x8000000;
constexpr u32 ME_HALT = 0x40000000;  // CP_ME_CNTL: the micro-engine stopped

FIFO_CFG load_time_record() {
    FIFO_CFG c{};
    c.fifo_depth = 64;
    c.csq_depth = 256;
    c.timeout_count = 0xFFFFFFFF;
    c.pm4_timeout_count = 0xFFFFFFFF;
    c.microcode_count = 256;
    c.pm4buf_location = FIFO_RB_LOC_UNDEFINED;
    return c;
}
}  // namespace

FIFO_CFG FIFO_cfg = load_time_record();
FIFO_CFG* FIFO_cfgptr = &FIFO_cfg;

void FIFO_copy_cfg(FIFO_CFG* destination) { *destination = FIFO_cfg; }
FIFO_CFG* FIFO_get_cfgptr(u16 which) { return which == 1 ? &FIFO_cfg : FIFO_cfgptr; }
void FIFO_set_cfgptr(FIFO_CFG* record) { FIFO_cfgptr = record; }

void fifocfg_reset_state() {
    FIFO_cfg = load_time_record();
    FIFO_cfgptr = &FIFO_cfg;
}

// The engine reset, then every processor register cleared in this order.
void pm4_stop() {
    using namespace qrl_reg;
    engine_soft_reset();
    QRL_regw32(CP_CSQ_CNTL, 0);
    QRL_regw32(CP_ME_CNTL, ME_HALT);
    QRL_regw32(CP_RB_CNTL, 0);
    QRL_regw32(CP_RB_BASE, 0);
    QRL_regw32(CP_RB_RPTR, 0);
    QRL_regw32(CP_RB_WPTR, 0);
}

// Queue mode 0 stops the processor and turns the command-processor waits
// off; the ring modes come with the ring's set-up and are refused until then.
i16 pm4_init(u32 mode, u32 ring_bytes, u32 rb_no_update) {
    FIFO_CFG& c = *FIFO_cfgptr;
    if (ring_bytes == 0 || mode != 0) return 0;
    QRL_assert(rb_no_update == 0 || rb_no_update == RB_NO_UPDATE, "rb_no_update", "pm4", 0);
    pm4_stop();
    c.rptr_mode = 0;
    c.csq_depth = 0;
    c.pm4buf_mode = mode;
    c.ring_cursor = c.pm4buf_laddress;
    c.submit_index = c.write_index = c.pending_count = c.last_wptr = c.read_index = 0;
    c.ring_reserve = 2 * c.fifo_depth + 1;
    c.ring_free = ring_bytes / 4;
    c.packet_mode = PACKET_MODE_OFF;
    FIFO_set_wait_mode(c.timeout_on, 0);
    return 1;
}

// Nothing is ever pending while no ring is configured.
void pm4_submit() {}

u32 FIFO_get_rptr() {
    const FIFO_CFG& c = *FIFO_cfgptr;
    if (c.rptr_mode == 1) return plat_peek32(c.rptr_pointer);
    return QRL_regr32(qrl_reg::CP_RB_RPTR);
}

u32 pm4_ring_space(u32 write, u32 read, u32 size) { return size - ((write - read) & (size - 1)); }
