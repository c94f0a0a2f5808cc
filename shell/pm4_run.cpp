// The command processor for a run: the PM4 buffer placed at the top of
// video memory, in PCI memory behind the adapter's PCI GART or at the top of
// the AGP memory, split by the queue mode, the micro-engine code loaded, and
// all of it given back at exit.
#include "shell/pm4_run.h"

#include "shell/options.h"
#include "inc/qrl.h"
#include "qrl/pm4.h"

namespace {
using namespace qrl_reg;

// 0x8000000 is 134217728 bytes. pm4_alloc_fb lowers a larger memory size to this before it places
// the buffer.
constexpr u32 LOW_128MB = 0x8000000;
constexpr u32 PM4_STOP_RING_BYTES = 8;

template <class... A>
void say(SHELL_CL* c, const char* fmt, A... args) {
    shell_log_printf(c->var.log, LOG_BOTH, fmt, args...);
}

// The %08lX formats take an unsigned long, which is wider than u32 on some platforms, so each u32
// passed to say() with such a format goes through this cast.
unsigned long ul(u32 v) { return static_cast<unsigned long>(v); }

// Extra bytes that each placement takes along with the buffer, or 0 without pm4userptr. They count
// in the fit checks and the allocation but not in the recorded buffer size.
u32 rptr_area(const SHELL_CL* c) { return c->pm4userptr ? PM4_RPTR_AREA_BYTES : 0; }

// The buffer's place in the record once a placement has found it.
void record_buffer(u32 linear, u32 physical, u32 chip, u32 bytes, i16 location) {
    // The three addresses name the same buffer start as seen by the program, the bus and the chip.
    // The size passed in leaves out the read-pointer area, so the area lies just past the recorded
    // end.
    FIFO_set_pm4buf_laddress(linear);
    FIFO_set_pm4buf_paddress(physical);
    FIFO_set_pm4buf_gaddress(chip);
    FIFO_set_pm4buf_offset(0);
    FIFO_set_pm4buf_memsize(bytes);
    FIFO_set_pm4buf_location(location);
}

// Bus mastering is needed for a buffer in PCI or AGP memory; without it the
// placement stops unless `bmchkskip` is given.
bool bus_mastering_ok(SHELL_CL* c, const char* space) {
    // With bmchkskip the message is still printed, but the result is true and the placement goes
    // on.
    if (QRL_bm_allowed()) return true;
    say(c, "Error: PM4 in %s space requires bus mastering, which is disabled.\n", space);
    return c->bmchkskip != 0;
}

void save_registers(SHELL_CL* c) {
    // Both registers must be read before any placement, because QRL_pm4_release writes these
    // values back and a later read would pick up the run's own settings.
    c->var.pm4_saved_rptr_addr = QRL_regr32(CP_RB_RPTR_ADDR);
    c->var.pm4_saved_pt_base = QRL_regr32(AIC_PT_BASE);
}

i16 place_buffer(SHELL_CL* c, i16 location) {
    // Indexed by location, so the order must match the values of FIFO_RB_IN_FB, FIFO_RB_IN_PCI and
    // FIFO_RB_IN_AGP, and a new location needs a name here.
    static const char* const NAMES[] = {"Frame Buffer", "PCI", "AGP"};
    say(c, "Allocating PM4 resources for %s ...\n", NAMES[location]);
    if (location == FIFO_RB_IN_FB) return pm4_alloc_fb(c, QRL_cfgptr);
    if (location == FIFO_RB_IN_PCI) return pm4_alloc_pci(c);
    return pm4_alloc_agp(c);
}

void print_configuration(SHELL_CL* c) {
    const FIFO_CFG& f = *FIFO_cfgptr;
    say(c, "PM4 configuration successful ...\n");
    say(c, "  PM4 ring buffer logical address     = %08lX\n", ul(f.pm4buf_laddress));
    say(c, "  PM4 ring buffer physical address    = %08lX\n", ul(f.pm4buf_paddress));
    say(c, "  PM4 ring buffer mem size (in bytes) = %08lX\n", ul(f.pm4buf_memsize));
    say(c, "  PM4 ring buffer chip space address  = %08lX\n", ul(f.pm4buf_gaddress));
    say(c, "  PM4 rptr buffer logical address     = %08lX\n", ul(f.rptr_laddress));
    say(c, "  PM4 rptr buffer physical address    = %08lX\n", ul(f.rptr_paddress));
    say(c, "  PM4 main buffer offset              = %08lX\n", ul(f.main_offset));
    say(c, "  PM4 main buffer size (in bytes)     = %08lX\n", ul(f.main_memsize));
    say(c, "  PM4 ind  buffer offset              = %08lX\n", ul(f.indirect_offset));
    say(c, "  PM4 ind  buffer size (in bytes)     = %08lX\n", ul(f.indirect_memsize));
    say(c, "  PM4 ver  buffer offset              = %08lX\n", ul(f.vertex_offset));
    say(c, "  PM4 ver  buffer size (in bytes)     = %08lX\n", ul(f.vertex_memsize));
    // Decided by the agp option and not by the buffer's location, so the GART lines also appear
    // for a frame buffer placement while AGP is off.
    if (!c->agp) {
        say(c, "  PCI gart logical address            = %08lX\n", ul(f.gart_laddress));
        say(c, "  PCI gart physical address           = %08lX\n", ul(f.gart_paddress));
    }
    say(c, "  AIC_PT_BASE                         = %08lX\n", ul(QRL_regr32(AIC_PT_BASE)));
}

i16 fail(SHELL_CL* c) {
    shell_set_error_id(c, "0AR");
    return 0;
}

// A refused replay goes to the run's log.
void log_line(const char* line) { shell_log_printf(cl.var.log, LOG_FILE, "%s", line); }
}  // namespace

i16 pm4_alloc_fb(SHELL_CL* c, QRL_CFG* cfg) {
    const u32 bytes = c->var.pm4memsize, extra = rptr_area(c);
    // All four conditions must hold before the size is cut. The cut stays in cfg, so the buffer
    // then ends at the 128 MB mark: 0x10000000 bytes become 0x8000000, and the upper half is no
    // longer counted as usable.
    if ((QRL_regr8(REG_HEADER) & 0x80) != 0 && cfg->mem_size > LOW_128MB && QRL_cap(is_pardo) && c->allow_pm4infbrealloc)
        cfg->mem_size = LOW_128MB;
    // The sum is made in 64 bits because in 32 bits 0xFFFFF000 + 0x1000 would wrap to 0 and pass
    // the check. A buffer exactly as large as the memory is accepted.
    if (static_cast<u64>(bytes) + extra > cfg->mem_size) {
        say(c, "Error: PM4 buffer (%08lXh bytes) does not fit in video memory (%08lXh bytes).\n", ul(bytes + extra),
            ul(cfg->mem_size));
        return 0;
    }
    // Lowering mem_size keeps later users of the configuration out of the buffer, and the new size
    // is also the buffer's offset. With 0x4000000 bytes of memory, a 0x100000 byte buffer and no
    // extra area, mem_size becomes 0x3F00000 and the buffer starts there.
    cfg->mem_size -= bytes + extra;
    const u32 linear = cfg->mem_mapping + cfg->mem_size;
    record_buffer(linear, linear_to_physical(linear), QRL_fb_rgn_start() + cfg->mem_size, bytes, FIFO_RB_IN_FB);
    return 1;
}

i16 pm4_alloc_pci(SHELL_CL* c) {
    const u32 bytes = c->var.pm4memsize, extra = rptr_area(c);
    if (!bus_mastering_ok(c, "PCI")) return 0;
    u32 table = 0, table_physical = 0;
    if (!pcigart_alloc_table(&table, &table_physical)) {
        FIFO_free_rptr_buffer();
        say(c, "Error: Can't allocate contigious PM4 GART buffer for PCI (32K).\n");
        return 0;
    }
    u32 ring = 0;
    // The ring is allocated with the read-pointer area in one block, and pcigart_fill below maps
    // the same total, so the two sizes must stay equal.
    if (!FIFO_alloc_ring(bytes + extra, &ring)) {
        pcigart_free_table();
        FIFO_free_rptr_buffer();
        say(c, "Error: Can't allocate main PM4 ring buffer memory for PCI (%08lXh).\n", ul(bytes));
        return 0;
    }
    u32 first = 0;
    // On failure everything taken so far is given back, newest first: ring, table, read-pointer
    // buffer. A new step that allocates must extend this chain in the failure branches after it.
    if (!pcigart_fill(table, ring, bytes + extra, &first)) {
        FIFO_free_ring();
        pcigart_free_table();
        FIFO_free_rptr_buffer();
        say(c, "Error: PCI GART setup failure.\n");
        return 0;
    }
    // The table is put into use only once pcigart_fill has succeeded, so the chip is not pointed
    // at entries that are not yet written.
    pcigart_set_table(table_physical, 1);
    record_buffer(ring, first, QRL_gart_rgn_start(), bytes, FIFO_RB_IN_PCI);
    return 1;
}

// The buffer takes the top of the AGP memory, which must hold it and the
// read-pointer area; the tests keep the rest.
i16 pm4_alloc_agp(SHELL_CL* c) {
    SHELL_VAR& v = c->var;
    const u32 bytes = v.pm4memsize, extra = rptr_area(c);
    if (!bus_mastering_ok(c, "AGP")) return 0;
    // Summed in 64 bits for the same reason as in pm4_alloc_fb.
    if (static_cast<u64>(bytes) + extra > v.agp_size) {
        say(c, "Error: PM4 buffer (%08lXh bytes) does not fit in AGP memory (%08lXh bytes).\n", ul(bytes + extra),
            ul(v.agp_size));
        return 0;
    }
    pcigart_set_table(0, 0);
    // The reduced agp_size serves as the buffer's offset from both the linear and the chip-space
    // start. For 0x800000 bytes of AGP memory and a 0x100000 byte buffer without extra area, that
    // is 0x700000.
    v.agp_size -= bytes + extra;
    const u32 linear = v.agp_mem_linear + v.agp_size;
    record_buffer(linear, linear_to_physical(linear), QRL_agp_rgn_start() + v.agp_size, bytes, FIFO_RB_IN_AGP);
    pcigart_set_table(agp_get_infoptr(0)->gart_physical, 1);
    return 1;
}

i16 pm4_setup_rptr(i16 location, SHELL_CL*) {
    pm4_setup_rptr_area(location);
    return 1;
}

i16 QRL_pm4_config(SHELL_CL* c) {
    // Comes first, since the placements below may change the page table base.
    save_registers(c);
    const i16 location = pm4_location(c->agp, c->pm4onpci, c->pm4infb);
    const i16 placed = place_buffer(c, location);
    if (c->pm4userptr) pm4_setup_rptr(location, c);
    if (!placed) return fail(c);
    // Needs the buffer recorded by the placement, and must precede print_configuration, which
    // shows the offsets and sizes of the parts.
    pm4_split_buffer(static_cast<u32>(c->var.pm4mode), c->var.pm4memsize);
    print_configuration(c);
    // The processor is halted before its microcode is replaced.
    pm4_stop();
    pm4_load_microcode();
    say(c, "  PM4 init and microcode load done.\n");
    // Set last, so a failed configuration leaves QRL_pm4_release with nothing to do.
    c->pm4_configured = 1;
    return 1;
}

void QRL_pm4_release(SHELL_CL* c) {
    if (!c->pm4_configured) return;
    // The processor is brought to a stop before any memory is freed. In the other order it could
    // still be reading a ring that was already given back.
    pm4_init(0, PM4_STOP_RING_BYTES, PM4_RB_NO_UPDATE);
    pm4_stop();
    if (!c->agp) {
        FIFO_free_ring();
        pcigart_free_table();
    }
    FIFO_free_rptr_buffer();
    pcigart_set_table(c->var.pm4_saved_pt_base, 0);
    FIFO_set_rptr_address(c->var.pm4_saved_rptr_addr);
    // Clearing the flag makes a second release return at once instead of freeing the memory twice.
    c->pm4_configured = 0;
}

void shell_install_pm4_services() {
    shell_option_hooks.pm4_use_alt_microcode = pm4_use_alt_microcode;
    pm4_services.log = log_line;
}
