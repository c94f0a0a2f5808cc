// ND4G: contiguous 1 MB granules from 0x4100000 up to the top of extended
// memory, first fit over a table of 32 regions; DPMI memory blocks when ND4G
// is off, there is no XMS driver or the space is used up.  Also the XMS and
// expanded-memory checks and the page walk from linear to physical.
#include "qrl/nd4g.h"

#include <cstdio>
#include <cstring>

#include "qrl/debug.h"
#include "qrl/dpmi.h"
#include "platform/platform.h"

namespace {
constexpr u32 GRANULE = 0x100000;
constexpr u32 EXTENDER_TOP = 0x4000000;  // what the extender keeps for itself
constexpr u32 FIRST_START = 0x4100000;
constexpr int REGIONS = 32;
constexpr int DPMI_SLOTS = 4001;
constexpr u16 XMS_STACK_PARAGRAPHS = 256;  // 4 KB of conventional memory
constexpr u8 XMS_LOADED = 0x80;
constexpr u8 XMS_QUERY_FREE_EXTENDED = 0x88;
constexpr u32 PAGING = 1u << 31;  // CR0

struct Region {
    u32 start, size;  // start 0: free
};
struct DpmiSlot {
    i16 used;
    u32 handle;
};

i16 enabled = 1;
u32 forced_top = 0;
u32 used_regions = 0;
Region regions[REGIONS];
DpmiSlot dpmi_slots[DPMI_SLOTS];

bool overlaps(const Region& r, u32 start, u32 size) {
    return r.start != 0 && r.start < start + size && start < r.start + r.size;
}

// The top of the space, or 0 when there is no XMS driver to ask.
u32 top_of_memory() {
    if (forced_top) return forced_top;
    if (!xms_present()) {
        std::printf("No XMS driver found. Using DPMI ...\n");
        return 0;
    }
    const u32 top = xms_largest_free() * 1024 + EXTENDER_TOP;
    std::printf("Top of extended memory in bytes = %08X\n", top);
    return top;
}

// A real-mode interrupt with the registers of the record.
bool real_mode_int(u8 vector, RMREGS& rm) { return dpmi_simulate_int(vector, &rm) == 1; }

// A far call into real mode (DPMI 0301h) with the record at the transfer
// buffer, as the simulated interrupt does.
bool real_mode_call(RMREGS& rm) {
    const u32 at = plat_transfer_buffer();
    std::memcpy(plat_lin(at), &rm, sizeof rm);
    REGS r{};
    SREGS s{};
    r.w.ax = 0x0301;
    r.x.edi = at;
    s.es = s.ds = plat_data_selector();
    int386x(0x31, &r, &r, &s);
    std::memcpy(&rm, plat_lin(at), sizeof rm);
    return (r.x.cflag & PLAT_CARRY) == 0;
}
}  // namespace

void nd4g_reset_state() {
    enabled = 1;
    forced_top = 0;
    used_regions = 0;
    std::memset(regions, 0, sizeof regions);
    std::memset(dpmi_slots, 0, sizeof dpmi_slots);
}

void nd4g_enable(i16 flag) { enabled = flag; }
void nd4g_set_top(u32 bytes) { forced_top = bytes; }

i16 nd4g_alloc_dpmi(u32 bytes, u32* linear, u32* handle) {
    for (int slot = 0; slot < DPMI_SLOTS; ++slot) {
        if (dpmi_slots[slot].used) continue;
        u32 block = 0;
        if (!dpmi_alloc_block(bytes, linear, &block)) return 0;
        dpmi_slots[slot] = {1, block};
        *handle = ND4G_DPMI_HANDLE + static_cast<u32>(slot);
        return 1;
    }
    return 0;
}

i16 nd4g_alloc(u32 bytes, u32* address, u32* handle) {
    if (!enabled) return nd4g_alloc_dpmi(bytes, address, handle);
    const u32 top = top_of_memory();
    if (top == 0) return nd4g_alloc_dpmi(bytes, address, handle);

    const u32 size = (bytes + GRANULE - 1) & ~(GRANULE - 1);
    if (used_regions >= REGIONS) return 0;
    u32 start = FIRST_START;
    while (u64(start) + size <= top) {
        const Region* hit = nullptr;
        for (const Region& r : regions)
            if (overlaps(r, start, size)) hit = &r;
        if (hit != nullptr) {
            start = hit->start + hit->size;
            continue;
        }
        for (int slot = 0; slot < REGIONS; ++slot) {
            if (regions[slot].start != 0) continue;
            regions[slot] = {start, size};
            ++used_regions;
            *address = start;
            *handle = start + static_cast<u32>(slot);
            return 1;
        }
        return 0;
    }
    std::printf("Not enough memory. Using DPMI ...\n");
    return nd4g_alloc_dpmi(bytes, address, handle);
}

i16 nd4g_free(u32 handle) {
    if (!enabled || (handle >= ND4G_DPMI_HANDLE && handle < 2 * ND4G_DPMI_HANDLE)) {
        const u32 slot = handle - ND4G_DPMI_HANDLE;
        if (slot >= DPMI_SLOTS || !dpmi_slots[slot].used) return 0;
        const int freed = dpmi_free_block(dpmi_slots[slot].handle);
        QRL_assert(freed, "dpmi_free_block", "nd4g", __LINE__);
        dpmi_slots[slot].used = 0;
        return 1;
    }
    const u32 slot = handle & 0xFF;
    if (slot >= REGIONS || regions[slot].start == 0 || regions[slot].start != (handle & 0xFFFF0000u)) return 0;
    regions[slot] = Region{};
    --used_regions;
    return 1;
}

i16 xms_present() {
    REGS r{};
    r.w.ax = 0x4300;
    int386(0x2F, &r, &r);
    return r.h.al == XMS_LOADED ? 1 : 0;
}

// The driver's entry from int 2Fh 4310h, called with AH = 88h on a stack in
// 4 KB of conventional memory that is given back afterwards.  Without that
// memory, or without a driver, the answer is 0.
u32 xms_largest_free() {
    u16 segment = 0, selector = 0;
    if (!QRL_dos_alloc(XMS_STACK_PARAGRAPHS, &segment, &selector)) return 0;
    u32 kb = 0;
    RMREGS rm{};
    rm.eax = 0x4300;
    if (real_mode_int(0x2F, rm) && (rm.eax & 0xFF) == XMS_LOADED) {
        rm = RMREGS{};
        rm.eax = 0x4310;
        if (real_mode_int(0x2F, rm)) {
            const u16 entry_segment = rm.es;
            const u16 entry_offset = static_cast<u16>(rm.ebx);
            rm = RMREGS{};
            rm.eax = static_cast<u32>(XMS_QUERY_FREE_EXTENDED) << 8;
            rm.cs = entry_segment;
            rm.ip = entry_offset;
            rm.ss = segment;
            rm.sp = static_cast<u16>(XMS_STACK_PARAGRAPHS * 16 - 2);
            if (real_mode_call(rm)) kb = rm.eax;
        }
    }
    QRL_dos_free(selector);
    return kb;
}

// The interrupt 67h vector's segment holds a driver whose name is at 10.
i16 emm_present() {
    RMREGS rm{};
    rm.eax = 0x3567;
    if (!real_mode_int(0x21, rm)) return 0;
    u16 selector = 0;
    if (!dpmi_seg_to_sel(rm.es, &selector)) return 0;
    const u32 name_at = (static_cast<u32>(rm.es) << 4) + 10;
    return std::memcmp(plat_lin(name_at), "EMMXXXX0", 8) == 0 ? 1 : 0;
}

u32 linear_to_physical(u32 linear) {
    QRL_disable_interrupts();
    const u32 address = linear + QRL_selector_base(QRL_get_ds());
    u32 physical = address;
    if (QRL_get_cr0() & PAGING) {
        physical = 0;
        const u32 directory = dpmi_map_physical(QRL_get_cr3(), 0xFFFF);
        if (directory != 0) {
            const u32 pde = plat_peek32(directory + (address >> 22) * 4);
            dpmi_unmap_physical(directory);
            const u32 table = dpmi_map_physical(pde & ~0xFFFu, 0xFFFF);
            if (table != 0) {
                const u32 pte = plat_peek32(table + ((address >> 12) & 0x3FF) * 4);
                dpmi_unmap_physical(table);
                physical = (pte & ~0xFFFu) | (address & 0xFFF);
            }
        }
    }
    plat_sti();
    return physical;
}
