// The command processor's set-up: the queue-mode table, the split of the
// PM4 buffer, the read-pointer area, the ring's memory, the micro-engine
// code, and starting and stopping the processor in a queue mode.
#include "qrl/pm4.h"

#include <cstring>

#include "qrl/cfg.h"
#include "qrl/csregion.h"
#include "qrl/debug.h"
#include "qrl/dpmi.h"
#include "qrl/engine.h"
#include "qrl/nd4g.h"
#include "qrl/pcilib.h"
#include "platform/platform.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"
#include "qrl/vtxbuf.h"

namespace {
using namespace qrl_reg;

constexpr u32 ME_HALT = 0x40000000;     // CP_ME_CNTL: the micro-engine stopped
constexpr u32 RB_NO_UPDATE_SHIFT = 27;  // CP_RB_CNTL
constexpr u32 CSQ_MODE_SHIFT = 28;      // CP_CSQ_CNTL
constexpr u32 PAGE = 4096;
// Width of the write-pointer field, so pm4_set_wptr takes values below 0x800000.
constexpr u32 WPTR_BITS = 23;

// How each mode splits the buffer: all of it to the ring; the ring and an
// indirect half; the ring and a vertex half; or quarters for the ring, the
// indirect and the vertex parts (the second quarter unused).
enum Split : u8 { RING_ONLY, RING_INDIRECT, RING_VERTEX, RING_INDIRECT_VERTEX, NONE };
// Pairs the public description of a mode with its buffer split, which stays private to this
// module.
struct ModeRow {
    PM4_QUEUE_MODE mode;
    Split split;
};
// The second number is csq_depth: 127 in the rows with an indirect part, 255 in the other running
// modes. Mode 0 has a row too, so it counts as known even though it has no buffer split.
constexpr ModeRow MODES[] = {
    {{CP_CSQ_CNTL_PDIS_IDIS, 0, PACKET_MODE_OFF}, NONE},
    {{CP_CSQ_CNTL_PPIO_IDIS, 255, PACKET_MODE_PIO}, RING_ONLY},
    {{CP_CSQ_CNTL_PBM_IDIS, 255, PACKET_MODE_BM}, RING_ONLY},
    {{CP_CSQ_CNTL_PPIO_IBM, 127, PACKET_MODE_PIO}, RING_INDIRECT},
    {{CP_CSQ_CNTL_PBM_IBM, 127, PACKET_MODE_BM}, RING_INDIRECT},
    {{CP_CSQ_CNTL_PPIO_IPIO, 127, PACKET_MODE_PIO}, RING_INDIRECT},
    {{CP_CSQ_CNTL_PPIO_IDIS_VTX, 255, PACKET_MODE_PIO}, RING_VERTEX},
    {{CP_CSQ_CNTL_PBM_IDIS_VTX, 255, PACKET_MODE_BM}, RING_VERTEX},
    {{CP_CSQ_CNTL_PPIO_IBM_VTX, 127, PACKET_MODE_PIO}, RING_INDIRECT_VERTEX},
    {{CP_CSQ_CNTL_PBM_IBM_VTX, 127, PACKET_MODE_BM}, RING_INDIRECT_VERTEX},
    {{CP_CSQ_CNTL_PPIO_IPIO_VTX, 127, PACKET_MODE_PIO}, RING_INDIRECT_VERTEX},
};

const ModeRow* mode_row(u32 mode) {
    for (const ModeRow& r : MODES)
        if (r.mode.mode == mode) return &r;
    return nullptr;
}

// The table in place of C: C itself, or the alternative one after `newpm4mc`.
bool alt_microcode = false;

// A register field checked against its width, as the hardware takes it.
u32 field(u32 value_scratch, u32 width, const char* text) {
    // Returns the value unshifted; callers move it to its place in the register. The failed width
    // is passed as the assertion's last argument.
    QRL_assert((value_scratch >> width) == 0, text, "pm4", static_cast<int>(width));
    return value_scratch;
}

// The family tests run in order and the first hit decides; a chip that matches none gets table 0.
// The alternative code replaces table 2 alone, so it changes nothing for the other families.
const u32* family_table() {
    const FIFO_CFG& c = *FIFO_cfgptr;
    if (QRL_cap(is_pardo) || QRL_cap(is_kessik_lum)) return static_cast<const u32*>(c.microcode_table[3]);
    if (QRL_cap(is_ostra) || QRL_cap(is_hesper) || QRL_cap(is_ilmar))
        return alt_microcode ? pm4_microcode_alt : static_cast<const u32*>(c.microcode_table[2]);
    if (QRL_cap(is_fen1) || QRL_cap(is_fen2)) return static_cast<const u32*>(c.microcode_table[1]);
    return static_cast<const u32*>(c.microcode_table[0]);
}
}  // namespace

// The pointer leads into the constant table, so it stays valid and must not be freed. Mode 5, for
// example, has no row and gives null.
const PM4_QUEUE_MODE* pm4_queue_mode(u32 mode) {
    const ModeRow* r = mode_row(mode);
    return r ? &r->mode : nullptr;
}

void pm4_split_buffer(u32 mode, u32 bytes) {
    const ModeRow* r = mode_row(mode);
    // Mode 0 fails here as well, because a stopped processor has no buffer to divide.
    QRL_assert(r != nullptr && r->split != NONE, "unknown PM4 mode", "pm4", 1);
    // The product bytes * 3 must fit 32 bits, so bytes may be at most 0x55555555. For 0x100000 the
    // results are 0x80000, 0x40000 and 0xC0000.
    const u32 half = bytes >> 1, quarter = bytes >> 2, three_quarters = (bytes * 3) >> 2;
    switch (r->split) {
        case RING_ONLY:
            // Every case sets all three parts, with zero sizes for the absent ones, so no part of
            // an earlier mode survives. The vertex setter uses the buffer's linear and chip-space
            // addresses, which must be recorded before the split.
            FIFO_set_main_buffer(0, bytes);
            FIFO_set_indirect_buffer(0, 0);
            FIFO_set_vertex_buffer(0, 0);
            break;
        case RING_INDIRECT:
            FIFO_set_main_buffer(0, half);
            FIFO_set_indirect_buffer(half, half);
            FIFO_set_vertex_buffer(0, 0);
            break;
        case RING_VERTEX:
            FIFO_set_main_buffer(0, half);
            FIFO_set_indirect_buffer(0, 0);
            FIFO_set_vertex_buffer(half, half);
            break;
        case RING_INDIRECT_VERTEX:
            FIFO_set_main_buffer(0, quarter);
            FIFO_set_indirect_buffer(half, quarter);
            FIFO_set_vertex_buffer(three_quarters, quarter);
            break;
        case NONE: break;
    }
}

i16 pm4_location(i16 agp, i16 pm4onpci, i16 pm4infb) {
    QRL_assert(!(pm4onpci == 1 && pm4infb == 1), "!(pm4onpci && pm4infb)", "pm4", 2);
    // The frame buffer is tested first, then PCI, then AGP, so pm4onpci overrides agp. Only the
    // value 1 counts as set.
    if (pm4infb == 1) return FIFO_RB_IN_FB;
    if (pm4onpci == 1) return FIFO_RB_IN_PCI;
    return agp == 1 ? FIFO_RB_IN_AGP : FIFO_RB_IN_PCI;
}

i16 QRL_bm_allowed() {
    // With bus mastering off in the record, BUS_CNTL is not read at all.
    if (QRL_cfgptr->bm_flag != 1) return 0;
    return (QRL_regr32(BUS_CNTL) & qrl_field::BUS_CNTL_BUS_MASTER_DIS.mask()) == 0 ? 1 : 0;
}

// The buffer's addresses and size must be set first, and the memory must extend past
// pm4buf_memsize, since the area starts at its end. The location is only checked; it does not
// change the addresses.
void pm4_setup_rptr_area(i16 location) {
    QRL_assert(location >= FIFO_RB_IN_FB && location <= FIFO_RB_IN_AGP, "location <= FIFO_RB_IN_AGP", "pm4", 3);
    FIFO_CFG& c = *FIFO_cfgptr;
    c.rptr_laddress = c.pm4buf_laddress + c.pm4buf_memsize;
    c.rptr_paddress = linear_to_physical(c.rptr_laddress);
    c.rptr_pointer = c.rptr_laddress;
    // The chip gets the chip-space address of the same bytes that the CPU reads through
    // rptr_pointer.
    FIFO_set_rptr_address(c.pm4buf_gaddress + c.pm4buf_memsize);
}

void pm4_load_microcode() {
    const u32* table = family_table();
    // The address is set once, and the loop counts on it advancing after each pair of data writes.
    QRL_regw32(CP_ME_RAM_ADDR, 0);
    for (u32 i = 0; i < FIFO_cfgptr->microcode_count; ++i) {
        // The table holds the low word first but the high word is written first: entry 3 sends
        // word 7, then word 6.
        QRL_regw32(CP_ME_RAM_DATAH, table[2 * i + 1]);
        QRL_regw32(CP_ME_RAM_DATAL, table[2 * i]);
    }
}

// Takes effect at the next pm4_load_microcode, so it has to be called before the code is loaded.
void pm4_use_alt_microcode() { alt_microcode = true; }

void pm4_set_rb_base(u32 address) { QRL_regw32(CP_RB_BASE, address); }

// Accepts the modes in which the ring or the indirect part is bus mastered. It relies on
// pm4buf_mode, which pm4_init records, so it comes after a start.
void pm4_set_wptr(u32 dwords) {
    const u32 m = FIFO_cfgptr->pm4buf_mode;
    QRL_assert(m == CP_CSQ_CNTL_PBM_IDIS || m == CP_CSQ_CNTL_PBM_IBM || m == CP_CSQ_CNTL_PPIO_IBM ||
                   m == CP_CSQ_CNTL_PBM_IDIS_VTX || m == CP_CSQ_CNTL_PBM_IBM_VTX || m == CP_CSQ_CNTL_PPIO_IBM_VTX,
               "(FIFO_cfgptr->pm4buf_mode == CP_CSQ_CNTL_PBM_IDIS) || (FIFO_cfgptr->pm4buf_mode == "
               "CP_CSQ_CNTL_PBM_IBM) || (FIFO_cfgptr->pm4buf_mode == CP_CSQ_CNTL_PPIO_IBM) || "
               "(FIFO_cfgptr->pm4buf_mode == CP_CSQ_CNTL_PBM_IDIS_VTX) || (FIFO_cfgptr->pm4buf_mode == "
               "CP_CSQ_CNTL_PBM_IBM_VTX) || (FIFO_cfgptr->pm4buf_mode == CP_CSQ_CNTL_PPIO_IBM_VTX)",
               "pm4", 4);
    QRL_regw32(CP_RB_WPTR, field(dwords, WPTR_BITS, "((value_scratch) >> (0x17)) == 0"));
    FIFO_cfgptr->last_wptr = dwords;
}

void FIFO_set_pm4buf_offset(u32 offset) { FIFO_cfgptr->pm4buf_offset = offset; }
void FIFO_set_pm4buf_laddress(u32 address) { FIFO_cfgptr->pm4buf_laddress = FIFO_cfgptr->ring_cursor = address; }
void FIFO_set_pm4buf_memsize(u32 bytes) { FIFO_cfgptr->pm4buf_memsize = bytes; }
void FIFO_set_pm4buf_paddress(u32 address) { FIFO_cfgptr->pm4buf_paddress = address; }
void FIFO_set_pm4buf_gaddress(u32 address) { FIFO_cfgptr->pm4buf_gaddress = address; }
void FIFO_set_main_buffer(u32 offset, u32 bytes) {
    FIFO_cfgptr->main_offset = offset;
    FIFO_cfgptr->main_memsize = bytes;
}
void FIFO_set_indirect_buffer(u32 offset, u32 bytes) {
    FIFO_cfgptr->indirect_offset = offset;
    FIFO_cfgptr->indirect_memsize = bytes;
}
void FIFO_set_vertex_buffer(u32 offset, u32 bytes) {
    FIFO_CFG& c = *FIFO_cfgptr;
    c.vertex_offset = offset;
    c.vertex_memsize = bytes;
    // The allocator counts in dwords, hence bytes / 4, and needs both the CPU's and the chip's
    // address of the area.
    vtxbuf_init(c.pm4buf_laddress + offset, bytes / 4);
    vtxbuf_set_gaddress(c.pm4buf_gaddress + offset);
}
void FIFO_set_pm4buf_location(i16 location) {
    QRL_assert(location == FIFO_RB_IN_FB || location == FIFO_RB_IN_PCI || location == FIFO_RB_IN_AGP,
               "(buf_location == FIFO_RB_IN_FB) || (buf_location == FIFO_RB_IN_PCI) || (buf_location == "
               "FIFO_RB_IN_AGP)",
               "pm4", 5);
    FIFO_cfgptr->pm4buf_location = location;
}
i16 FIFO_get_pm4buf_location() { return FIFO_cfgptr->pm4buf_location; }

i16 FIFO_alloc_ring(u32 bytes, u32* address) {
    FIFO_CFG& c = *FIFO_cfgptr;
    u32 block = 0, handle = 0;
    *address = 0;
    // One page extra, because the block may start anywhere in a page and rounding up skips as many
    // as 4095 bytes.
    if (!nd4g_alloc(bytes + PAGE, &block, &handle)) return 0;
    // A block at 0x12345 gives a ring at 0x13000.
    const u32 aligned = (block + PAGE - 1) & ~(PAGE - 1);
    std::memset(plat_lin(aligned), 0, bytes);
    // The handle belongs to the whole block and is what FIFO_free_ring needs. A second allocation
    // overwrites it, so the earlier ring must be freed first.
    c.ring_handle = handle;
    c.ring_address = aligned;
    c.ring_bytes = bytes;
    *address = aligned;
    return 1;
}

void FIFO_free_ring() {
    FIFO_CFG& c = *FIFO_cfgptr;
    // Handle 0 means no ring is held, which makes a repeated call harmless.
    if (c.ring_handle == 0) return;
    nd4g_free(c.ring_handle);
    c.ring_handle = c.ring_address = c.ring_bytes = 0;
}

// Records the linear and physical addresses but leaves rptr_pointer and CP_RB_RPTR_ADDR alone. On
// failure both outputs are 0 and the record is unchanged.
i16 FIFO_alloc_rptr_buffer(u32* linear, u32* physical) {
    FIFO_CFG& c = *FIFO_cfgptr;
    u32 block = 0, handle = 0;
    *linear = *physical = 0;
    if (!dpmi_alloc_block(PAGE, &block, &handle)) return 0;
    QRL_wait_ticks(1);
    c.rptr_handle = handle;
    c.rptr_laddress = *linear = block;
    c.rptr_paddress = *physical = linear_to_physical(block);
    std::memset(plat_lin(block), 0, PAGE);
    return 1;
}

void FIFO_free_rptr_buffer() {
    FIFO_CFG& c = *FIFO_cfgptr;
    if (c.rptr_handle == 0) return;
    dpmi_free_block(c.rptr_handle);
    c.rptr_handle = 0;
}

void FIFO_set_rptr_address(u32 address) { QRL_regw32(CP_RB_RPTR_ADDR, address); }

// The engine reset, then every processor register cleared in this order.
void pm4_stop() {
    engine_soft_reset();
    // Queue mode 0 and the halted micro-engine come before the ring registers, so base and
    // pointers are not pulled away from a running queue.
    QRL_regw32(CP_CSQ_CNTL, 0);
    QRL_regw32(CP_ME_CNTL, ME_HALT);
    QRL_regw32(CP_RB_CNTL, 0);
    QRL_regw32(CP_RB_BASE, 0);
    QRL_regw32(CP_RB_RPTR, 0);
    QRL_regw32(CP_RB_WPTR, 0);
}

namespace {
// The ring registers of a running mode: its size, whether the read pointer
// is written back, the queue mode and the ring's chip-space base.
void start_ring(u32 mode, u32 bufsz, u32 no_update) {
    FIFO_CFG& c = *FIFO_cfgptr;
    QRL_regw32(CP_RB_CNTL, field(bufsz, 6, "((value_scratch) >> (0x06)) == 0") |
                               field(no_update, 1, "((value_scratch) >> (0x01)) == 0") << RB_NO_UPDATE_SHIFT);
    QRL_regw32(CP_RB_WPTR_DELAY, 0);
    // The low four bits drop the vertex mark: mode 20 is written as 4, giving 0x40000000, the same
    // as mode 4.
    QRL_regw32(CP_CSQ_CNTL, field(mode & 0xF, 4, "((value_scratch) >> (0x04)) == 0") << CSQ_MODE_SHIFT);
    pm4_set_rb_base(c.pm4buf_gaddress);
    if (no_update == 0) {
        c.rptr_mode = 1;
        // Clears the copy in memory so that FIFO_get_rptr does not return a position left by an
        // earlier run.
        if (c.rptr_pointer != 0) plat_poke32(c.rptr_pointer, 0);
    } else {
        c.rptr_mode = 0;
    }
}

// Cursors, counts and fill states back to the start of the ring.
void reset_ring_state(const PM4_QUEUE_MODE& q, u32 ring_bytes) {
    FIFO_CFG& c = *FIFO_cfgptr;
    c.pm4buf_mode = q.mode;
    c.csq_depth = q.csq_depth;
    c.ring_cursor = c.pm4buf_laddress;
    // pm4_stop has zeroed the chip's pointers, so the counts kept here must start at zero as well
    // to agree with them.
    c.submit_index = c.write_index = c.pending_count = c.last_wptr = c.read_index = 0;
    // The FIFO depth must be known by now; a depth of 64 reserves 129.
    c.ring_reserve = 2 * c.fifo_depth + 1;
    // Counted in dwords, so a 64 KB ring starts with 16384 free.
    c.ring_free = ring_bytes / 4;
    c.packet_mode = q.packet_mode;
    pm4_ring_restart();
    pm4ind_start(0);
    pm4ver_start(0);
}
}  // namespace

// An empty ring or an unknown mode returns 0 before any register is touched. Otherwise the
// processor is stopped first, so a running one can be restarted in another mode; mode 0 leaves it
// stopped and only resets the bookkeeping.
i16 pm4_init(u32 mode, u32 ring_bytes, u32 rb_no_update) {
    if (ring_bytes == 0) return 0;
    // The size field is the base-2 logarithm of the ring in 8-byte units: 65536 bytes give 13.
    // Other sizes round down, so the ring should be a power of two.
    const u32 bufsz = log2_floor(ring_bytes / 8) & 0x3F;
    const PM4_QUEUE_MODE* q = pm4_queue_mode(mode);
    if (q == nullptr) return 0;
    QRL_assert(rb_no_update == 0 || rb_no_update == PM4_RB_NO_UPDATE, "rb_no_update", "pm4", 6);
    const u32 no_update = rb_no_update == PM4_RB_NO_UPDATE ? 1 : 0;
    pm4_stop();
    if (mode != 0)
        start_ring(mode, bufsz, no_update);
    else
        FIFO_cfgptr->rptr_mode = 0;
    reset_ring_state(*q, ring_bytes);
    FIFO_set_wait_mode(FIFO_cfgptr->timeout_on, mode != 0 ? 1 : 0);
    // Register writes are routed into the ring last, once its registers, cursor and counts are
    // ready to take them.
    pm4_route_regw(mode != 0 ? 1 : 0);
    return 1;
}

u32 FIFO_get_rptr() {
    const FIFO_CFG& c = *FIFO_cfgptr;
    // With write-back on, the position is read from memory; otherwise the register is asked.
    if (c.rptr_mode == 1) return plat_peek32(c.rptr_pointer);
    return QRL_regr32(CP_RB_RPTR);
}

// The size must be a power of two for the mask to work, and unsigned wrap-around handles a write
// index behind the read index: write 10, read 1000, size 1024 leaves 990. Equal indexes mean an
// empty ring, so a writer must not fill it completely.
u32 pm4_ring_space(u32 write, u32 read, u32 size) { return size - ((write - read) & (size - 1)); }

void pm4_setup_reset_state() { alt_microcode = false; }
