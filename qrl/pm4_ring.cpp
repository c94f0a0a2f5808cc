// The ring and buffer writers: the routed register write, appending to the
// ring and handing it to the processor (pushed through the queue aperture,
// or by moving the write pointer for a bus-mastering processor), the
// indirect buffer with its replay, the vertex buffer, and the packet headers.
#include <cstdio>

#include "qrl/debug.h"
#include "platform/platform.h"
#include "qrl/pm4.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"

PM4_SERVICES pm4_services;

namespace {
using namespace qrl_reg;

constexpr u32 ROUTED_FIRST = 0x1400;   // the drawing-engine registers
constexpr u32 HOST_SWAP = 1u << 17;    // RBBM_CNTL
constexpr u32 PRIMARY_SECOND = CP_CSQ_APER_PRIMARY + 4;

constexpr u8 VALID_OPCODES[] = {0x10, 0x91, 0x93, 0x92, 0x94, 0x95, 0x98, 0x19, 0x1D, 0x1E, 0x9A, 0x9B, 0x9C,
                                0x23, 0x24, 0x25, 0x26, 0x2C, 0x30, 0x31, 0x28, 0x29, 0x2A, 0x2F, 0x32};

// The next pushed word goes to the second primary aperture register.
i16 aper_toggle = 0;
i16 agp_flush_mode = FIFO_DO_AGP_FLUSH;

// The launch of an indirect buffer among the pushed words: a one-register
// write of CP_IB_BASE with its value, then one of CP_IB_BUFSZ with its
// value.  The match runs over the words as they are pushed, so a launch
// split between two submits is still seen.
struct IbLaunch {
    enum Step { BASE_HEADER, BASE_VALUE, SIZE_HEADER, SIZE_VALUE } step = BASE_HEADER;
    u32 base = 0;
};
IbLaunch launch;
const u32 BASE_HEADER_WORD = CP_IB_BASE >> 2;
const u32 SIZE_HEADER_WORD = CP_IB_BUFSZ >> 2;

// Feeds one pushed word; true when it completed a launch.
bool watch_launch(u32 word) {
    switch (launch.step) {
        case IbLaunch::BASE_HEADER:
            if (word == BASE_HEADER_WORD) launch.step = IbLaunch::BASE_VALUE;
            return false;
        case IbLaunch::BASE_VALUE:
            launch.base = word;
            launch.step = IbLaunch::SIZE_HEADER;
            return false;
        case IbLaunch::SIZE_HEADER:
            launch.step = word == SIZE_HEADER_WORD ? IbLaunch::SIZE_VALUE
                          : word == BASE_HEADER_WORD ? IbLaunch::BASE_VALUE
                                                     : IbLaunch::BASE_HEADER;
            return false;
        case IbLaunch::SIZE_VALUE:
            launch.step = IbLaunch::BASE_HEADER;
            return true;
    }
    return false;
}

bool replaying_mode(u32 mode) { return mode == CP_CSQ_CNTL_PPIO_IPIO || mode == CP_CSQ_CNTL_PPIO_IPIO_VTX; }

void log_line(const char* line) {
    if (pm4_services.log != nullptr) pm4_services.log(line);
}

u32 swap32(u32 v) { return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24); }

// Programmed I/O: every pending word through the two primary aperture
// registers in turn, waiting for an empty queue every csq_depth words.
void push_pending() {
    FIFO_CFG& c = *FIFO_cfgptr;
    const bool swap = (QRL_regr32(RBBM_CNTL) & HOST_SWAP) != 0;
    const u32 ring_words = c.main_memsize / 4;
    for (u32 i = 0; i < c.pending_count; ++i) {
        const u32 word = plat_peek32(c.pm4buf_laddress + 4 * c.submit_index);
        if (c.csq_depth != 0 && i % c.csq_depth == 0) FIFO_waitforpm4emptyfifo();
        mmreg_regw32(aper_toggle == 1 ? PRIMARY_SECOND : CP_CSQ_APER_PRIMARY, swap ? swap32(word) : word);
        aper_toggle = aper_toggle == 1 ? 0 : 1;
        if (replaying_mode(c.pm4buf_mode) && watch_launch(word)) pm4ind_replay(launch.base, word);
        if (++c.submit_index == ring_words) c.submit_index = 0;
    }
}

// Bus master: the processor fetches up to the new write pointer.
void move_write_pointer() {
    FIFO_CFG& c = *FIFO_cfgptr;
    c.read_index = FIFO_get_rptr();
    c.ring_free = pm4_ring_space(c.write_index, c.read_index, c.main_memsize / 4);
    pm4_set_wptr(c.write_index);
}
}  // namespace

void pm4_route_regw(i16 flag) {
    if (flag == 1) reg_access.regw32 = pm4_regw32;
    if (flag == 0) reg_access.regw32 = mmreg_regw32;
}

void pm4_regw32(u32 offset, u32 value) {
    if (offset < ROUTED_FIRST && offset != CP_IB_BASE && offset != CP_IB_BUFSZ) {
        mmreg_regw32(offset, value);
        return;
    }
    const FIFO_CFG& c = *FIFO_cfgptr;
    if (c.packet_mode != PACKET_MODE_PIO && c.packet_mode != PACKET_MODE_BM) return;
    void (*put)(u32) = c.indirect_on == 1 ? pm4ind_write : pm4_write;
    put(pkthead_type0(0, 0, offset >> 2));
    put(value);
}

void pm4_write(u32 dword) {
    FIFO_CFG& c = *FIFO_cfgptr;
    if (c.indirect_on == 1) {
        pm4ind_write(dword);
        return;
    }
    if (c.packet_mode == PACKET_MODE_BM) {
        c.ring_free = pm4_ring_space(c.write_index, c.read_index, c.main_memsize / 4);
        if (c.ring_free < c.ring_reserve) FIFO_waitforpm4emptyfifo();
    }
    plat_poke32(c.ring_cursor, dword);
    c.ring_cursor += 4;
    c.write_index += 1;
    c.pending_count += 1;
    if (c.write_index * 4 >= c.main_memsize) {
        c.ring_cursor = c.pm4buf_laddress;
        c.write_index = 0;
    }
    if (c.pending_count * 4 >= c.main_memsize - c.ring_reserve * 4) pm4_submit();
}

void pm4_submit() {
    FIFO_CFG& c = *FIFO_cfgptr;
    QRL_assert(c.pm4buf_laddress != 0, "FIFO_cfgptr->pm4buf_laddress != 0", "pm4", 20);
    QRL_assert(c.pm4buf_location != FIFO_RB_LOC_UNDEFINED,
               "FIFO_cfgptr->pm4buf_location != FIFO_RB_LOC_UNDEFINED", "pm4", 21);
    if (c.pending_count == 0) return;
    if (c.packet_mode == PACKET_MODE_PIO) push_pending();
    if (c.packet_mode == PACKET_MODE_BM) move_write_pointer();
    c.submit_index = c.write_index;
    c.pending_count = 0;
}

void pm4_set_indirect(i16 flag) { FIFO_cfgptr->indirect_on = flag; }
i16 pm4_get_indirect() { return FIFO_cfgptr->indirect_on; }
u32 pm4_get_write_index() { return FIFO_cfgptr->write_index; }
u32 pm4_get_submit_index() { return FIFO_cfgptr->submit_index; }
u32 pm4_get_pending_count() { return FIFO_cfgptr->pending_count; }
i16 pm4_get_aper_toggle() { return aper_toggle; }
void pm4_ring_restart() {
    aper_toggle = 0;
    launch = IbLaunch{};
}
void pm4_set_aper_toggle(i16 flag) { aper_toggle = flag; }

void pm4_set_agp_flush_mode(i16 mode) {
    QRL_assert(mode == FIFO_DO_AGP_FLUSH || mode == FIFO_NO_AGP_FLUSH,
               "(agp_flush_mode == FIFO_DO_AGP_FLUSH) || (agp_flush_mode == FIFO_NO_AGP_FLUSH)", "pm4", 22);
    agp_flush_mode = mode;
}
i16 pm4_get_agp_flush_mode() { return agp_flush_mode; }

u32 pm4ind_start(u32 offset) {
    FIFO_CFG& c = *FIFO_cfgptr;
    if (offset >= c.indirect_memsize / 4) return c.indirect_memsize / 4;
    c.indirect_start = c.indirect_count = offset;
    c.indirect_written = 0;
    c.indirect_pointer = c.pm4buf_laddress + c.indirect_offset + offset * 4;
    return c.indirect_pointer;
}
u32 pm4ind_get_count() { return FIFO_cfgptr->indirect_count; }
u32 pm4ind_get_written() { return FIFO_cfgptr->indirect_written; }

void pm4ind_write(u32 dword) {
    FIFO_CFG& c = *FIFO_cfgptr;
    QRL_assert(c.indirect_count < c.indirect_memsize / 4,
               "FIFO_cfgptr->indirect_count < (FIFO_cfgptr->indirect_memsize / 4)", "pm4", 23);
    plat_poke32(c.indirect_pointer, dword);
    c.indirect_pointer += 4;
    c.indirect_count += 1;
    c.indirect_written += 1;
}

// The launch carries the indirect buffer's chip-space address; only words
// that lie whole inside the indirect part are replayed.  The batch count
// may already be back at 0: a launch submitted later than it was written
// still runs.
void pm4ind_replay(u32 address, u32 words) {
    const FIFO_CFG& c = *FIFO_cfgptr;
    if (!replaying_mode(c.pm4buf_mode) || c.packet_mode != PACKET_MODE_PIO) return;
    const u64 first = static_cast<u64>(c.pm4buf_gaddress) + c.indirect_offset;
    const u64 end = first + c.indirect_memsize;
    const u64 last = static_cast<u64>(address) + 4ull * words;
    if ((address & 3) != 0 || address < first || last > end) {
        char line[128];
        std::snprintf(line, sizeof line,
                      "PM4: indirect buffer at %08lXh (%lu dwords) lies outside the indirect area; not replayed.\n",
                      static_cast<unsigned long>(address), static_cast<unsigned long>(words));
        log_line(line);
        return;
    }
    const u32 from = c.pm4buf_laddress + (address - c.pm4buf_gaddress);
    for (u32 i = 0; i < words; ++i) {
        if (c.csq_depth != 0 && i % c.csq_depth == 0) FIFO_waitforpm4emptyfifo();
        mmreg_regw32(CP_CSQ_APER_INDIRECT, plat_peek32(from + 4 * i));
    }
}

u32 pm4ver_start(u32 offset) {
    FIFO_CFG& c = *FIFO_cfgptr;
    if (offset >= c.vertex_memsize / 4) return c.vertex_memsize / 4;
    c.vertex_start = c.vertex_count = offset;
    c.vertex_written = 0;
    c.vertex_pointer = c.pm4buf_laddress + c.vertex_offset + offset * 4;
    return c.vertex_pointer;
}
u32 pm4ver_get_count() { return FIFO_cfgptr->vertex_count; }
u32 pm4ver_get_written() { return FIFO_cfgptr->vertex_written; }

// A write past the end of the vertex part is dropped.
void pm4ver_write(u32 dword) {
    FIFO_CFG& c = *FIFO_cfgptr;
    if (c.vertex_count >= c.vertex_memsize / 4) return;
    plat_poke32(c.vertex_pointer, dword);
    c.vertex_pointer += 4;
    c.vertex_count += 1;
    c.vertex_written += 1;
}

void pm4ver_get_buffer(u32* address, u32* bytes) {
    *address = FIFO_cfgptr->pm4buf_laddress + FIFO_cfgptr->vertex_offset;
    *bytes = FIFO_cfgptr->vertex_memsize;
}

void pm4ver_write_at(u32 offset, u32 dword) {
    const FIFO_CFG& c = *FIFO_cfgptr;
    QRL_assert(offset < c.vertex_memsize / 4, "offset < (FIFO_cfgptr->vertex_memsize / 4)", "pm4", 24);
    plat_poke32(c.pm4buf_laddress + c.vertex_offset + 4 * offset, dword);
}

u32 pkthead_type0(u32 count, u32 no_auto_i, u32 index) {
    QRL_assert((count & ~0x3FFFu) == 0, "(count & ~(0x3FFF)) == 0", "pkthead", 1);
    QRL_assert((no_auto_i >> 1) == 0, "(((no_auto_i)) >> ((1))) == 0", "pkthead", 2);
    QRL_assert((index & ~0x7FFFu) == 0, "(index & ~(0x7FFF)) == 0", "pkthead", 3);
    return count << 16 | no_auto_i << 15 | index;
}

u32 pkthead_type1(u32 index1, u32 index2) {
    QRL_assert((index1 & ~0x7FFu) == 0, "(index1 & ~(0x7FF)) == 0", "pkthead", 4);
    QRL_assert((index2 & ~0x7FFu) == 0, "(index2 & ~(0x7FF)) == 0", "pkthead", 5);
    return 0x40000000u | index2 << 11 | index1;
}

u32 pkthead_type2() { return 0x80000000u; }

u32 pkthead_type3(u32 count, u32 opcode) {
    QRL_assert((count & ~0x3FFFu) == 0, "(count & ~(0x3FFF)) == 0", "pkthead", 6);
    QRL_assert((opcode & ~0xFFu) == 0, "(opcode & ~(0xFF)) == 0", "pkthead", 7);
    QRL_assert(OpcodeValid(opcode), "OpcodeValid(opcode)", "pkthead", 8);
    return 0xC0000000u | count << 16 | opcode << 8;
}

i16 OpcodeValid(u32 opcode) {
    for (u8 v : VALID_OPCODES)
        if (v == opcode) return 1;
    return 0;
}

void pm4_reset_state() {
    aper_toggle = 0;
    agp_flush_mode = FIFO_DO_AGP_FLUSH;
    launch = IbLaunch{};
    pm4_services = PM4_SERVICES{};
    pm4_setup_reset_state();
}
