// The engine idle waits.  The bounded waits read their register up to
// max_timeout times, keep every RBBM_STATUS value they read as the last
// engine status, and count the reads that did not find the engine idle;
// when every read failed they trace their time-out line and end the program
// with an assertion, or return true where the caller handles it.  These
// waits are the 3D library's own: they do not take the library's FIFO
// time-out path.
#include "primlib/plb_gui.h"

#include <cstdio>
#include <iterator>
#include <string>

#include "inc/primlib_3d.h"
#include "primlib/primlib.h"
#include "qrl/debug.h"
#include "qrl/engine.h"
#include "qrl/fifo.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"

namespace {
using namespace qrl_reg;

constexpr u32 START_TIMEOUT = 400;
// RBBM_STATUS: free command-FIFO entries in bits 0-6, 64 when it is empty.
constexpr u32 FIFO_FREE_MASK = 0x7F, FIFO_EMPTY = 0x40;
constexpr u32 GUI_ACTIVE = 1u << 31, CP_BUSY = 1u << 16, VAP_BUSY = 1u << 20, RE_BUSY = 1u << 21;
constexpr u32 ME_BUSY = 1u << 29;       // CP_ME_CNTL
constexpr u32 DMA_ACTIVE = 1u << 21;    // DMA_GUI_STATUS, DMA_VID_STATUS
constexpr int DEVICE_ID_WRITES = 20;
// What the fatal command-processor wait dumps: the screen's top-left corner.
constexpr u32 DUMP_PITCH = 1024, DUMP_SIDE = 128;
constexpr u8 DUMP_FORMAT = 8;

u32 g_max_timeout = START_TIMEOUT;
u32 g_last_status = 0;
u32 g_spinner = 0;

u32 engine_status() {
    g_last_status = QRL_regr32(RBBM_STATUS);
    return g_last_status;
}

struct Poll {
    u32 misses;      // reads that did not find the condition
    bool timed_out;  // every one of max_timeout reads
};

template <class Idle>
Poll bounded_poll(Idle idle) {
    for (u32 read = 0; read < g_max_timeout; ++read)
        if (idle()) return {read, false};
    return {g_max_timeout, true};
}

[[noreturn]] void time_out_fatally(const char* wait, u32 misses) {
    Primlib::print("Error: %s() - timeout = %u = max_timeout\n", wait, misses);
    QRL_assert_failed("0", "plb_gui", __LINE__);
}

// A poll of RBBM_STATUS until the bits are clear; an exhausted one is fatal.
u32 engine_poll_or_fail(u32 busy_bits, const char* wait) {
    const Poll p = bounded_poll([busy_bits] { return (engine_status() & busy_bits) == 0; });
    if (p.timed_out) time_out_fatally(wait, p.misses);
    return p.misses;
}

// The 3D destination and Z caches flushed and freed, through the 3D
// library's shadows of their control registers.
void cache_flush() {
    Reg3dShadow& dst = reg3d_shadow(RB3D_DSTCACHE_CTLSTAT);
    Reg3dShadow& z = reg3d_shadow(RB3D_ZCACHE_CTLSTAT);
    const auto put = [](Reg3dShadow& s, RegField f, u32 v) { reg_field_insert(&s.word, &s.changed, f.shift, f.width, v); };
    put(dst, qrl_field::RB3D_DSTCACHE_CTLSTAT_BITS_0_1, 3);  // flush
    put(dst, qrl_field::RB3D_DSTCACHE_CTLSTAT_BITS_2_3, 3);  // free
    put(z, qrl_field::RB3D_ZCACHE_CTLSTAT_FLUSH, 1);
    put(z, qrl_field::RB3D_ZCACHE_CTLSTAT_FREE, 1);
    FIFO_waitforfifo(1);
    QRL_regw32(RB3D_DSTCACHE_CTLSTAT, dst.word);
    FIFO_waitforfifo(1);
    QRL_regw32(RB3D_ZCACHE_CTLSTAT, z.word);
}

// The screen's corner into a dump file (when dumping is on), then the end.
[[noreturn]] void fail_with_image_dump() {
    Primlib::dump_image(MEMS_FB, 0, DUMP_PITCH, 0, 0, DUMP_SIDE, DUMP_SIDE, DUMP_FORMAT);
    QRL_assert_failed("0", "plb_gui", __LINE__);
}

// The fields of the busy line: a name and its RBBM_STATUS bit.
struct BusyField {
    const char* name;
    u32 bit;
};
constexpr BusyField BUSY_FIELDS[] = {{"GUI", 31}, {"e2", 17},  {"rb2d", 18}, {"rb3d", 19}, {"se", 20},
                                     {"re", 21},  {"tam", 22}, {"tdm", 23},  {"pb", 24}};
constexpr char SPINNER[] = {'\\', '|', '/', '-'};

}  // namespace

void set_max_timeout(u32 count) { g_max_timeout = count; }
u32 get_max_timeout() { return g_max_timeout; }

// The two polls, which were written without a limit, take max_timeout too:
// an engine that never goes idle ends the program instead of hanging it.
void wait_gui_idle_traced() {
    Primlib::print("Begin - WAIT GUI IDLE\n");
    std::fflush(nullptr);
    engine_poll_or_fail(GUI_ACTIVE, "wait_gui_idle");
    cache_flush();
    engine_poll_or_fail(GUI_ACTIVE, "wait_gui_idle");
    Primlib::print("End - WAIT GUI IDLE\n");
    std::fflush(nullptr);
}

// The DEVICE_ID writes at the end are the simulator's signal, harmless on
// the hardware.
bool wait_gui_idle() {
    if (primlib_3d_type() == PRIMLIB_3D_PM4 && wait_cp_idle_timeout()) return true;
    wait_gui_idle_for_read();
    cache_flush();
    const Poll p = bounded_poll([] { return (engine_status() & GUI_ACTIVE) == 0; });
    if (p.timed_out) {
        Primlib::print("Error: wait_gui_idle() - timeout = %u = max_timeout\n", p.misses);
        return true;
    }
    Primlib::print("*** wait_gui_idle() - simulator mode ***\n");
    std::fflush(nullptr);
    for (int i = 0; i < DEVICE_ID_WRITES; ++i) {
        FIFO_waitforfifo(1);
        QRL_regw32(DEVICE_ID, 0);
    }
    return false;
}

u32 wait_gui_idle_for_read() {
    engine_poll_or_fail(GUI_ACTIVE, "wait_gui_idle_for_read");
    return wait_cmdfifo_idle();
}

u32 wait_cmdfifo_idle() {
    const Poll p = bounded_poll([] { return (engine_status() & FIFO_FREE_MASK) == FIFO_EMPTY; });
    if (p.timed_out) time_out_fatally("wait_cmdfifo_idle", p.misses);
    return p.misses;
}

// Both registers are read at every poll.
u32 wait_dma_idle() {
    const Poll p = bounded_poll([] {
        const u32 gui = QRL_regr32(DMA_GUI_STATUS);
        const u32 video = QRL_regr32(DMA_VID_STATUS);
        return ((gui | video) & DMA_ACTIVE) == 0;
    });
    if (p.timed_out) time_out_fatally("wait_dma_idle", p.misses);
    return p.misses;
}

u32 wait_vap_idle() {
    wait_cmdfifo_idle();
    return engine_poll_or_fail(VAP_BUSY, "wait_vap_idle");
}

u32 wait_re_idle() {
    wait_cmdfifo_idle();
    return engine_poll_or_fail(RE_BUSY, "wait_re_idle");
}

// Each poll reads CP_ME_CNTL, then RBBM_STATUS.
bool wait_cp_idle_timeout() {
    const Poll p = bounded_poll([] {
        const u32 me = QRL_regr32(CP_ME_CNTL);
        const u32 status = engine_status();
        return (me & ME_BUSY) == 0 && (status & CP_BUSY) == 0;
    });
    if (p.timed_out) Primlib::print("Error: wait_cp_idle_timeout() - timeout = %u = max_timeout\n", p.misses);
    return p.timed_out;
}

bool wait_cp_idle() {
    if (wait_cp_idle_timeout()) fail_with_image_dump();
    return false;
}

// From the last status a wait read; the register is not read again.
void print_busy_status() {
    std::string line = std::string("\r") + SPINNER[g_spinner++ % std::size(SPINNER)] + "BUSY: ";
    for (const BusyField& f : BUSY_FIELDS) {
        const bool last = &f == &BUSY_FIELDS[std::size(BUSY_FIELDS) - 1];
        line += std::string(f.name) + "(" + ((g_last_status >> f.bit) & 1 ? 'X' : '-') + ")" + (last ? "" : ", ");
    }
    Primlib::print("%s", line.c_str());
    std::fflush(nullptr);
}

void plb_gui_reset_state() {
    g_max_timeout = START_TIMEOUT;
    g_last_status = 0;
    g_spinner = 0;
}
