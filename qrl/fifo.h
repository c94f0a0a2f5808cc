// The command-processor and FIFO record, the six FIFO and idle wait slots
// with their time-out, the cache flushes the idle waits use, the tick waits,
// and the command-processor calls the waits need.
#pragma once
#include "inc/qrl_types.h"

// Where the PM4 buffer lives.
constexpr i16 FIFO_RB_IN_FB = 0;
constexpr i16 FIFO_RB_IN_PCI = 1;
constexpr i16 FIFO_RB_IN_AGP = 2;
constexpr i16 FIFO_RB_LOC_UNDEFINED = 3;

// The program's time-out handler: wait number, RBBM_STATUS, CP_STAT.
using FIFO_TIMEOUT_HANDLER = void (*)(i16 wait, u32 rbbm_status, u32 cp_stat);

struct FIFO_CFG {
    u32 fifo_depth;  // engine FIFO entries when empty
    u32 csq_depth;   // command-stream queue entries when empty
    i16 timeout_on;
    i16 call_handler;
    u32 timeout_count;
    u32 pm4_timeout_count;
    FIFO_TIMEOUT_HANDLER timeout_handler;
    u16 microcode_count;
    const void* microcode_table[4];
    u32 pm4buf_mode;
    u32 pm4buf_laddress;
    u32 pm4buf_paddress;
    u32 pm4buf_offset;
    u32 pm4buf_memsize;
    u32 pm4buf_gaddress;
    u32 ring_cursor;
    u32 submit_index;
    u32 write_index;
    u32 pending_count;
    u32 last_wptr;
    u32 read_index;
    u32 ring_free;
    u32 ring_reserve;
    i16 rptr_mode;
    i16 packet_mode;  // 0 off, 1 programmed I/O, 2 bus master
    i16 indirect_on;
    i16 pm4buf_location;
    u32 ring_handle;
    u32 ring_address;
    u32 ring_bytes;
    u32 gart_selector;
    u32 gart_laddress;
    u32 gart_paddress;
    u32 rptr_handle;
    u32 rptr_laddress;
    u32 rptr_paddress;
    u32 rptr_pointer;
    u32 main_offset, main_memsize;
    u32 indirect_offset, indirect_memsize;
    u32 indirect_start, indirect_count, indirect_written, indirect_pointer;
    u32 vertex_offset, vertex_memsize;
    u32 vertex_start, vertex_count, vertex_written, vertex_pointer;
    i16 noreset;
    i16 norbreset;
    i16 timeout_ticks;
    i16 pm4_timeout_ticks;
};

constexpr i16 PACKET_MODE_OFF = 0;
constexpr i16 PACKET_MODE_PIO = 1;
constexpr i16 PACKET_MODE_BM = 2;

// The default record and the current one (the default at load).
extern FIFO_CFG FIFO_cfg;
extern FIFO_CFG* FIFO_cfgptr;
void FIFO_copy_cfg(FIFO_CFG* destination);
FIFO_CFG* FIFO_get_cfgptr(u16 which);  // 1: the default record, else the current one
void FIFO_set_cfgptr(FIFO_CFG* record);

// ---------------------------------------------------------------------------
// The wait slots, in wait-number order.  Every wait returns 1 when its
// condition was met, 0 when a counted wait ran out.  Callers always go
// through the slots.
// ---------------------------------------------------------------------------
struct FIFO_WAITS {
    i16 (*waitforemptyfifo)();
    i16 (*waitforfifo)(u32 entries);
    i16 (*waitforidle)();
    i16 (*waitforpm4emptyfifo)();
    i16 (*waitforpm4fifo)(u32 entries);
    i16 (*waitforpm4idle)();
};
extern FIFO_WAITS fifo_waits;

constexpr i16 FIFO_WAIT_EMPTYFIFO = 0;
constexpr i16 FIFO_WAIT_FIFO = 1;
constexpr i16 FIFO_WAIT_IDLE = 2;
constexpr i16 FIFO_WAIT_PM4EMPTYFIFO = 3;
constexpr i16 FIFO_WAIT_PM4FIFO = 4;
constexpr i16 FIFO_WAIT_PM4IDLE = 5;

inline i16 FIFO_waitforemptyfifo() { return fifo_waits.waitforemptyfifo(); }
inline i16 FIFO_waitforfifo(u32 entries) { return fifo_waits.waitforfifo(entries); }
inline i16 FIFO_waitforidle() { return fifo_waits.waitforidle(); }
inline i16 FIFO_waitforpm4emptyfifo() { return fifo_waits.waitforpm4emptyfifo(); }
inline i16 FIFO_waitforpm4fifo(u32 entries) { return fifo_waits.waitforpm4fifo(entries); }
inline i16 FIFO_waitforpm4idle() { return fifo_waits.waitforpm4idle(); }

// The name a report prints for a wait number ("Unknown" for any other).
const char* FIFO_wait_name(u16 wait);

// Polls `met` as the library's waits poll, in the role of wait number
// `wait`: counted against the time-out when it is on (running out calls the
// dispatcher when the handler is to be called, and answers 0), else spinning
// up to the poll guard's assertion.  1 when met.  For waits on other
// hardware than the engine, such as the TV encoders' FIFO.
i16 FIFO_poll(i16 wait, bool (*met)());

// Set 0 spinning, 1 counted, 2 command processor, 3 command processor
// counted; any other value is set 0.
void FIFO_select_waits(i16 set);
void FIFO_set_wait_mode(i16 timeout_on, i16 pm4_on);
// 0 (nothing changed) when the handler is to be called and no register
// aperture is in use.
i16 FIFO_set_timeout(i16 timeout_on, i16 call_handler, i16 pm4_on, FIFO_TIMEOUT_HANDLER handler);
void FIFO_set_timeout_ticks(u32 ticks);
void FIFO_set_pm4_timeout_ticks(u32 ticks);
u32 FIFO_calibrate(u32 ticks);
u32 FIFO_calibrate_pm4(u32 ticks);
// The dispatcher a counted wait calls when it runs out.
void FIFO_timeout(i16 wait);
[[noreturn]] void FIFO_timeout_default(i16 wait, u32 rbbm_status, u32 cp_stat);

// Tick-limited waits of the register debugger: 1 when a phase ran out.
i16 QRL_wait_idle_ticks();
i16 QRL_wait_fifo_entries(u32 entries);
// n changes of the BIOS tick word; returns n (0 at once for n <= 0).
i32 QRL_wait_ticks(i32 n);

// 3D destination and Z cache flush (with an idle wait: 1 when the engine
// stayed busy) and free (no wait); always straight to the registers.
i16 flushpc_flush();
void flushpc_free();
i16 flushpc_zflush();
void flushpc_zfree();

// ---------------------------------------------------------------------------
// Command processor: the calls the waits and the time-out handlers make
// (the rest is in pm4.h).
// ---------------------------------------------------------------------------
i16 pm4_init(u32 mode, u32 ring_bytes, u32 rb_no_update);
void pm4_stop();
void pm4_submit();
u32 FIFO_get_rptr();
u32 pm4_ring_space(u32 write, u32 read, u32 size);

// The record, the wait slots and the calibration back to their load-time
// values (fifocfg_reset_state: the record and its pointer alone).
void fifocfg_reset_state();
void fifo_reset_state();
