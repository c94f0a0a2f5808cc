// The six FIFO and idle waits in their spinning and counted forms, the wait
// sets, the time-out's calibration and dispatcher, the library's own
// time-out report, the tick waits and the 3D cache flushes.
#include "qrl/fifo.h"

#include <cstdio>

#include "qrl/cfg.h"
#include "qrl/debug.h"
#include "qrl/engine.h"
#include "qrl/openapp.h"
#include "qrl/openmode.h"
#include "platform/platform.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"

namespace {
using namespace qrl_reg;

constexpr u32 ENGINE_BUSY = 1u << 31;   // RBBM_STATUS
constexpr u32 FIFO_FREE = 0x7F;         // RBBM_STATUS bits 0-6
constexpr u32 CSQ_FREE = 0x1FF;         // CP_CSQ_CNTL bits 0-8
constexpr u32 WAIT_2D_IDLECLEAN = 1u << 16;  // WAIT_UNTIL, first read
constexpr u32 WAIT_3D_IDLECLEAN = 1u << 17;  // WAIT_UNTIL, second read
constexpr u32 DEFAULT_TICKS = 90;
constexpr u32 DEFAULT_PM4_TICKS = 180;
constexpr u32 FLUSH_BUSY_READS = 0x4000;
constexpr i32 DEBUGGER_TICKS = 90;
constexpr u32 DSTCACHE_FLUSH = 0x3;  // RB3D_DSTCACHE_CTLSTAT bits 0-1
constexpr u32 DSTCACHE_FREE = 0xC;   // bits 2-3
constexpr u32 ZCACHE_FLUSH = 0x1;
constexpr u32 ZCACHE_FREE = 0x4;
// A spinning wait has no time-out; one that could never end gives up with
// the library's assertion after this many unmet polls, so no run hangs.
constexpr u32 SPIN_GUARD_POLLS = 1u << 22;

bool calibrated = false;
u32 poll_counter = 0;  // shared by every counted wait
u32 dstcache_shadow = 0;
bool dstcache_dirty = false;

// The BIOS tick word: polled (which lets time pass while nothing else
// happens), or read once to remember where a wait starts.
u16 tick_word() { return static_cast<u16>(plat_ticks()); }
u16 tick_word_now() { return plat_peek16(BDA_TICKS); }
u32 status() { return QRL_regr32(RBBM_STATUS); }

// How one phase of a wait polls: spinning, or counted against a limit with
// the wait's number for the dispatcher.
struct Poll {
    bool counted;
    i16 wait;
    u32 limit;
};
Poll spinning(i16 wait) { return {false, wait, 0}; }
Poll counted(i16 wait) { return {true, wait, FIFO_cfgptr->timeout_count}; }
// The command processor's queue and ring polls count against its own limit.
Poll counted_pm4(i16 wait) { return {true, wait, FIFO_cfgptr->pm4_timeout_count}; }

// Polls until met.  A counted phase that runs out calls the dispatcher when
// the handler is to be called and answers false.
template <class Met>
bool phase(const Poll& p, Met met) {
    poll_counter = 0;
    while (!met()) {
        ++poll_counter;
        if (p.counted && poll_counter > p.limit) {
            if (FIFO_cfgptr->call_handler == 1) FIFO_timeout(p.wait);
            return false;
        }
        if (!p.counted && poll_counter > SPIN_GUARD_POLLS) QRL_assert_failed("engine wait ended", "fifo", __LINE__);
    }
    return true;
}

// The conditions.
bool fifo_empty() { return (status() & FIFO_FREE) == FIFO_cfgptr->fifo_depth; }
bool idle() { return (status() & ENGINE_BUSY) == 0; }
bool idle_and_clean() {
    const bool engine_idle = (status() & ENGINE_BUSY) == 0;
    const bool clean_2d = (QRL_regr32(WAIT_UNTIL) & WAIT_2D_IDLECLEAN) != 0;
    const bool clean_3d = (QRL_regr32(WAIT_UNTIL) & WAIT_3D_IDLECLEAN) != 0;
    return engine_idle && clean_2d && clean_3d;
}
bool bus_master() { return FIFO_cfgptr->packet_mode == PACKET_MODE_BM; }
// Free ring dwords, fetched again when the last count is short.
bool ring_room(u32 dwords) {
    FIFO_CFG& c = *FIFO_cfgptr;
    if (c.ring_free >= dwords) return true;
    c.read_index = FIFO_get_rptr();
    c.ring_free = pm4_ring_space(c.write_index, c.read_index, c.main_memsize / 4);
    return c.ring_free >= dwords;
}
bool ring_drained() {
    FIFO_CFG& c = *FIFO_cfgptr;
    if (c.read_index == c.last_wptr) return true;
    c.read_index = FIFO_get_rptr();
    return c.read_index == c.last_wptr;
}

// The waits, each in a form for its polling.
i16 empty_fifo(const Poll& p) { return phase(p, fifo_empty); }
i16 fifo_room(const Poll& p, u32 n) { return phase(p, [n] { return (status() & FIFO_FREE) >= n; }); }
i16 idle_with_flush(const Poll& p) {
    if (!phase(p, idle)) return 0;
    flushpc_flush();
    return phase(p, idle_and_clean);
}
i16 drain(const Poll& p) {
    pm4_submit();
    return !bus_master() || phase(p, ring_drained);
}
i16 queue_empty(const Poll& p) {
    if (bus_master()) return phase(p, [] { return ring_room(2 * FIFO_cfgptr->fifo_depth); });
    return phase(p, [] { return (QRL_regr32(CP_CSQ_CNTL) & CSQ_FREE) == FIFO_cfgptr->csq_depth; });
}
i16 queue_room(const Poll& p, u32 n) {
    if (bus_master()) return phase(p, [n] { return ring_room(2 * n); });
    return phase(p, [n] { return (QRL_regr32(CP_CSQ_CNTL) & CSQ_FREE) >= n; });
}

i16 done() { return 1; }
i16 done_n(u32) { return 1; }

// Set 0: the engine's waits, spinning.
i16 s0_empty() { return empty_fifo(spinning(FIFO_WAIT_EMPTYFIFO)); }
i16 s0_room(u32 n) { return fifo_room(spinning(FIFO_WAIT_FIFO), n); }
i16 s0_idle() { return idle_with_flush(spinning(FIFO_WAIT_IDLE)); }
i16 s0_pm4_idle() { return phase(spinning(FIFO_WAIT_PM4IDLE), idle); }
// Set 1: the same, counted.
i16 s1_empty() { return empty_fifo(counted(FIFO_WAIT_EMPTYFIFO)); }
i16 s1_room(u32 n) { return fifo_room(counted(FIFO_WAIT_FIFO), n); }
i16 s1_idle() { return idle_with_flush(counted(FIFO_WAIT_IDLE)); }
i16 s1_pm4_idle() { return phase(counted(FIFO_WAIT_PM4IDLE), idle); }
// Set 2: with the command processor, spinning.
i16 s2_idle() { return drain(spinning(FIFO_WAIT_IDLE)) && idle_with_flush(spinning(FIFO_WAIT_IDLE)); }
i16 s2_pm4_empty() { return queue_empty(spinning(FIFO_WAIT_PM4EMPTYFIFO)); }
i16 s2_pm4_room(u32 n) { return queue_room(spinning(FIFO_WAIT_PM4FIFO), n); }
i16 s2_pm4_idle() { return drain(spinning(FIFO_WAIT_PM4IDLE)) && phase(spinning(FIFO_WAIT_PM4IDLE), idle); }
// Set 3: the same, counted.
i16 s3_idle() { return drain(counted_pm4(FIFO_WAIT_IDLE)) && idle_with_flush(counted(FIFO_WAIT_IDLE)); }
i16 s3_pm4_empty() { return queue_empty(counted_pm4(FIFO_WAIT_PM4EMPTYFIFO)); }
i16 s3_pm4_room(u32 n) { return queue_room(counted_pm4(FIFO_WAIT_PM4FIFO), n); }
i16 s3_pm4_idle() { return drain(counted_pm4(FIFO_WAIT_PM4IDLE)) && phase(counted(FIFO_WAIT_PM4IDLE), idle); }

constexpr FIFO_WAITS WAIT_SETS[4] = {
    {s0_empty, s0_room, s0_idle, done, done_n, s0_pm4_idle},
    {s1_empty, s1_room, s1_idle, done, done_n, s1_pm4_idle},
    {done, done_n, s2_idle, s2_pm4_empty, s2_pm4_room, s2_pm4_idle},
    {done, done_n, s3_idle, s3_pm4_empty, s3_pm4_room, s3_pm4_idle},
};

const char* const WAIT_NAMES[] = {"FIFO_waitforemptyfifo()",    "FIFO_waitforfifo()",
                                  "FIFO_waitforidle()",         "FIFO_waitforpm4emptyfifo()",
                                  "FIFO_waitforpm4fifo()",      "FIFO_waitforpm4idle()"};

// Reads of `read` in ticks / 4 whole ticks, times four.
template <class Read>
u32 calibrate(u32 ticks, Read read) {
    u32 count = 0;
    for (u32 period = 0; period < ticks / 4; ++period) {
        const u16 start = tick_word_now();
        do {
            (void)read();
            ++count;
        } while (tick_word() == start);
    }
    return count * 4;
}

// Polls until met or `limit` tick changes; true when the ticks ran out.
template <class Met>
bool tick_limited(Met met) {
    u16 last = tick_word_now();
    i32 changes = 0;
    for (;;) {
        if (met()) return false;
        const u16 now = tick_word();
        if (now != last) {
            last = now;
            if (++changes >= DEBUGGER_TICKS) return true;
        }
    }
}

// Waits up to 0x4001 busy reads for the engine after a cache flush: 1 when
// it stayed busy.
i16 flush_wait() {
    for (u32 busy_reads = 0;; ++busy_reads) {
        if ((status() & ENGINE_BUSY) == 0) return 0;
        if (busy_reads == FLUSH_BUSY_READS) return 1;
    }
}
}  // namespace

FIFO_WAITS fifo_waits = WAIT_SETS[0];

void fifo_reset_state() {
    fifocfg_reset_state();
    fifo_waits = WAIT_SETS[0];
    calibrated = false;
    poll_counter = 0;
    dstcache_shadow = 0;
    dstcache_dirty = false;
}

const char* FIFO_wait_name(u16 wait) { return wait < 6 ? WAIT_NAMES[wait] : "Unknown"; }

i16 FIFO_poll(i16 wait, bool (*met)()) {
    return phase(FIFO_cfgptr->timeout_on == 1 ? counted(wait) : spinning(wait), met) ? 1 : 0;
}

void FIFO_select_waits(i16 set) { fifo_waits = WAIT_SETS[set >= 0 && set <= 3 ? set : 0]; }

void FIFO_set_wait_mode(i16 timeout_on, i16 pm4_on) {
    const bool t = timeout_on == 1, p = pm4_on == 1;
    FIFO_select_waits(t && p ? 3 : t ? 1 : p ? 2 : 0);
}

i16 FIFO_set_timeout(i16 timeout_on, i16 call_handler, i16 pm4_on, FIFO_TIMEOUT_HANDLER handler) {
    FIFO_CFG& c = *FIFO_cfgptr;
    if (call_handler == 1) {
        if (QRL_cfgptr->reg_aper_used == 0) return 0;
        if (!calibrated) {
            const u32 ticks = static_cast<u16>(c.timeout_ticks);
            c.timeout_count = FIFO_calibrate(ticks ? ticks : DEFAULT_TICKS);
            calibrated = true;
            if (pm4_on == 1) {
                if (ticks == 0)
                    c.pm4_timeout_count =
                        c.packet_mode == PACKET_MODE_BM ? FIFO_calibrate_pm4(DEFAULT_PM4_TICKS) : c.timeout_count;
                else
                    c.pm4_timeout_count = FIFO_calibrate_pm4(static_cast<u16>(c.pm4_timeout_ticks));
            }
        }
        c.timeout_handler = handler;
    }
    c.timeout_on = timeout_on;
    c.call_handler = call_handler;
    FIFO_set_wait_mode(timeout_on, pm4_on);
    return 1;
}

void FIFO_set_timeout_ticks(u32 ticks) {
    FIFO_cfgptr->timeout_ticks = static_cast<i16>(ticks);
    if (QRL_cfgptr->reg_pointer != 0) FIFO_cfgptr->timeout_count = FIFO_calibrate(ticks);
}

void FIFO_set_pm4_timeout_ticks(u32 ticks) {
    FIFO_cfgptr->pm4_timeout_ticks = static_cast<i16>(ticks);
    if (QRL_cfgptr->reg_pointer != 0) FIFO_cfgptr->pm4_timeout_count = FIFO_calibrate(ticks);
}

u32 FIFO_calibrate(u32 ticks) { return calibrate(ticks, status); }
u32 FIFO_calibrate_pm4(u32 ticks) { return calibrate(ticks, FIFO_get_rptr); }

void FIFO_timeout(i16 wait) {
    const u32 rbbm_status = QRL_regr32(RBBM_STATUS);
    const u32 cp_stat = QRL_regr32(CP_STAT);
    if (FIFO_cfgptr->timeout_handler != nullptr)
        FIFO_cfgptr->timeout_handler(wait, rbbm_status, cp_stat);
    else
        FIFO_timeout_default(wait, rbbm_status, cp_stat);
}

void FIFO_timeout_default(i16 wait, u32 rbbm_status, u32 cp_stat) {
    pm4_init(0, 8, 0x8000000);
    QRL_bm_disable(1);
    if (QRL_cfgptr->mode_open) QRL_closemode();
    QRL_close();
    std::printf("B5QRL application terminated due to command FIFO TIMEOUT error.\n");
    std::printf("FIFO Function : %s", FIFO_wait_name(static_cast<u16>(wait)));
    std::printf("\nRBBM_STATUS : %08lx\n", static_cast<unsigned long>(rbbm_status));
    std::printf("CP_STAT : %08lx\n", static_cast<unsigned long>(cp_stat));
    plat_exit(1);
}

i16 QRL_wait_idle_ticks() {
    if (tick_limited(idle)) return 1;
    flushpc_flush();
    return tick_limited(idle) ? 1 : 0;
}

i16 QRL_wait_fifo_entries(u32 entries) {
    return tick_limited([entries] { return (status() & FIFO_FREE) >= entries; }) ? 1 : 0;
}

i32 QRL_wait_ticks(i32 n) {
    for (i32 i = 0; i < n; ++i) {
        const u16 start = tick_word_now();
        while (tick_word() == start) {
        }
    }
    return n;
}

i16 flushpc_flush() {
    dstcache_shadow = (dstcache_shadow & ~0xFu) | DSTCACHE_FLUSH;
    dstcache_dirty = true;
    mmreg_regw32(RB3D_DSTCACHE_CTLSTAT, dstcache_shadow);
    return flush_wait();
}

void flushpc_free() { mmreg_regw32(RB3D_DSTCACHE_CTLSTAT, DSTCACHE_FREE); }

i16 flushpc_zflush() {
    mmreg_regw32(RB3D_ZCACHE_CTLSTAT, ZCACHE_FLUSH);
    return flush_wait();
}

void flushpc_zfree() { mmreg_regw32(RB3D_ZCACHE_CTLSTAT, ZCACHE_FREE); }
