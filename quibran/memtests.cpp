// The memory fill, byte-swap and AGP/PCI intermixed tests: video memory and
// the bus paths to it, exercised with single 32-bit processor accesses in
// address order.  Each body takes a variant; the entries bind one.
#include <algorithm>
#include <cstdio>

#include "shell/errors.h"
#include "shell/hooks.h"
#include "platform/platform.h"
#include "shell/prompt.h"
#include "qrl/clock.h"
#include "qrl/dpmi.h"
#include "qrl/fifo.h"
#include "qrl/nd4g.h"
#include "qrl/openapp.h"
#include "qrl/pixel.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"
#include "quibran/quibran.h"
#include "shell/runner.h"
#include "quibran/test_frame.h"

// Writes a generated pattern over one path, generates it again from the same start and compares it
// with what is read back. A TestFrame made from the test record runs the passes, takes the failure
// reports and yields the result. The byte-swap and intermixed bodies also change memory-controller
// or surface registers and put values back before ending the frame, so an early way out has to
// pass through that step. This record supplies the AGP memory for variant 1 of the intermixed
// test; without its function that variant answers MR_NOT_EXECUTED.
QUIBRAN_AGP_SERVICES quibran_agp_services;

namespace {
using namespace qrl_reg;

constexpr u32 PROGRESS_STEP = 0x10000;
constexpr u32 SWAP_STEP = 0x5139BD73;
constexpr u32 SWAP_16 = 0x100000;
constexpr u32 SWAP_32 = 0x200000;
constexpr u32 TRANSLATION_OFF = 0x100;
constexpr u32 SURFACES = 8;
constexpr u32 SURFACE_STRIDE = 0x10;
constexpr u32 PAGE = 4096;

// The cast is unchecked: a test run from here must have options that point to a ProgramOptions.
ProgramOptions& options(TEST* t) { return *static_cast<ProgramOptions*>(t->options); }
bool mem_debug(const TEST* t) { return t->cl->debug != 0; }

// Video memory as the processor reaches it, the pointer taken afresh (so
// that what was written before shows as the memory holds it).
volatile u32* video_memory(const TEST* t) { return plat_lin_as<volatile u32>(t->cfg->fb_pointer); }

using Frame = TestFrame;

// The processor reaches video memory only as far as the aperture mapping
// goes (`fmemapsize` can make it smaller than the memory).  A window that
// does not fit is a failure, and nothing of it is written or read.
bool window_fits(Frame& f, u32 offset, u32 size) {
    const u32 mapped = QRL_fb_mapped_bytes();
    // Added in 64 bits, since offset 0xFFFFF000 plus size 0x2000 would wrap to 0x1000 in 32 bits
    // and seem to fit.
    if (u64(offset) + size <= mapped) return true;
    char message[128];
    std::snprintf(message, sizeof message, "ERROR: window 0x%x bytes at offset 0x%x does not fit the mapped memory (0x%x bytes)",
                  static_cast<unsigned>(size), static_cast<unsigned>(offset), static_cast<unsigned>(mapped));
    f.report(message);
    return false;
}

// ---------------------------------------------------------------------------
// Fill all memory, then read
// ---------------------------------------------------------------------------
void write_fill_run(const TEST* t, u32 offset, u32 size) {
    fill_write_run(t->cfg->fb_pointer, offset, size, mem_debug(t));
}

void read_fill_run(const TEST* t, u32 offset, u32 size, FILL_FAILURE& f) {
    fill_read_run(t->cfg->fb_pointer, offset, size, mem_debug(t), &f);
}

// A failing address read again after a few ticks: an error that has gone
// by then was a read error, not a memory one.
bool still_failing(const TEST* t, const FILL_FAILURE& f, i16 read_passes, i16 run) {
    // A failure after the first read pass had a good read before it, so the answer starts false
    // and further reads cannot make it true. With 3 read passes and a failure in the first, the
    // address is read up to 3 more times, and one match settles it.
    bool failing = run == 0;
    for (i16 n = 0; n < read_passes - run; ++n) {
        QRL_wait_ticks(5);
        if (video_memory(t)[f.offset >> 2] == f.expected) {
            failing = false;
            break;
        }
    }
    return failing;
}

// ---------------------------------------------------------------------------
// Byte swap over linear memory and the surfaces
// ---------------------------------------------------------------------------
u32 swap16(u32 v) { return ((v >> 8) & 0x00FF00FF) | ((v << 8) & 0xFF00FF00); }
// Reverses the four bytes: 0x11223344 becomes 0x44332211. Like swap16 it undoes itself, which is
// why a hand-swapped word comes back plain through the aperture's swap.
u32 swap32(u32 v) { return (v >> 24) | ((v >> 8) & 0xFF00) | ((v << 8) & 0xFF0000) | (v << 24); }

// count is in dwords; h and pitch_field stay 0 for linear memory, which uses no surface.
struct SwapLayout {
    u32 mode, count, w, h, pitch_field;
};

void set_surface_infos(const SwapLayout& l, u32 swap) {
    // The register is written whole, so pitch and mode are repeated along with the swap bits.
    for (u32 n = 0; n < SURFACES; ++n) QRL_regw32(SURFACE0_INFO + n * SURFACE_STRIDE, l.pitch_field | l.mode << 16 | swap);
}

// Mode 0 uses linear memory; modes 1 to 5 spread it over the eight surfaces
// with the mode as their tiling mode.
SwapLayout lay_out_surfaces(const TEST* t, u32 mode) {
    SwapLayout l{mode, t->cfg->mem_size / 4, 4, 0, 0};
    if (mode == 0) {
        QRL_regw32(SURFACE_CNTL, TRANSLATION_OFF);
        return l;
    }
    u32 per_surface;
    if (mode <= 3) {
        // With 64 MB, count is 16777216 and h is 1024. Each surface then takes 1024 * 2048 dwords,
        // or 8 MB, and eight cover the memory. The mask keeps h even.
        l.h = (l.count / 16384) & ~1u;
        l.pitch_field = l.w * 16;
    } else {
        l.h = ((l.count / 256 + 15) >> 4) >> 3;
        l.pitch_field = l.w * 8;
    }
    per_surface = l.h * 2048;
    QRL_regw32(SURFACE_ACCESS_CLR, 0xFFFFFFFF);
    for (u32 n = 0; n < SURFACES; ++n) {
        QRL_regw32(SURFACE0_INFO + n * SURFACE_STRIDE, l.pitch_field | mode << 16);
        // Bounds are byte offsets and the upper one is inclusive: with 8 MB surfaces, surface 1
        // runs from 0x800000 to 0xFFFFFF, leaving no gap or overlap.
        QRL_regw32(SURFACE0_LOWER_BOUND + n * SURFACE_STRIDE, n * per_surface * 4);
        QRL_regw32(SURFACE0_UPPER_BOUND + n * SURFACE_STRIDE, (n + 1) * per_surface * 4 - 1);
    }
    // Written without the translation-off bit once the eight ranges are in place.
    QRL_regw32(SURFACE_CNTL, 0);
    // Rounding h can leave memory uncovered, so the count shrinks to what the surfaces span and
    // the pattern stays inside them.
    l.count = 8 * per_surface;
    return l;
}

// Linear memory takes its swap bits from SURFACE_CNTL, the tiled modes from the surfaces' own info
// registers.
void set_swap(const SwapLayout& l, u32 swap) {
    if (l.mode == 0)
        QRL_regw32(SURFACE_CNTL, swap != 0 ? swap : TRANSLATION_OFF);
    else
        set_surface_infos(l, swap);
}

// One half: the pattern written with its bytes swapped by hand, read back
// through the aperture's swap, which must undo it.
void swap_half(Frame& f, const SwapLayout& l, u32 wincr, u32 swap, u32 (*by_hand)(u32), const char* error) {
    if (mem_debug(f.t)) {
        std::printf("drawing pattern ...\n");
        std::printf("w = %x, h = %x, size=%x\n", l.mode == 0 ? 0 : l.w, l.h, l.count * 4);
    }
    // Swap is off for the writes, so memory holds the hand-swapped bytes; with it on, both
    // directions would be swapped and the test would prove nothing.
    set_swap(l, 0);
    volatile u32* fb = video_memory(f.t);
    u32 sum = 0;
    // The value advances per dword written, not per address. With wincr 4, dword 0 gets 0 and
    // dword 4 gets 0x5139BD73, stored as 0x395173BD for the 16-bit swap.
    for (u32 k = 0; k < l.count; k += wincr, sum += SWAP_STEP) fb[k] = by_hand(sum);
    if (mem_debug(f.t)) std::printf("reading pattern ...\n");
    set_swap(l, swap);
    fb = video_memory(f.t);
    sum = 0;
    for (u32 k = 0; k < l.count; k += wincr, sum += SWAP_STEP) {
        const u32 got = fb[k];
        if (got == sum) continue;
        char message[96];
        // error must be a format taking three unsigned values: byte address, expected, read.
        std::snprintf(message, sizeof message, error, static_cast<unsigned>(k * 4), static_cast<unsigned>(sum),
                      static_cast<unsigned>(got));
        f.report(message);
        // One mismatch ends the half, so a broken swap does not report the whole of memory.
        return;
    }
}

void put_surfaces_back(const SwapLayout& l) {
    // Linear mode left the surface registers alone, so there is nothing to clear for it.
    if (l.mode != 0)
        for (u32 n = 0; n < SURFACES; ++n) {
            QRL_regw32(SURFACE0_INFO + n * SURFACE_STRIDE, 0);
            QRL_regw32(SURFACE0_LOWER_BOUND + n * SURFACE_STRIDE, 0);
            QRL_regw32(SURFACE0_UPPER_BOUND + n * SURFACE_STRIDE, 0x7FF);
        }
    QRL_regw32(SURFACE_CNTL, TRANSLATION_OFF);
}

// ---------------------------------------------------------------------------
// AGP/PCI intermixed
// ---------------------------------------------------------------------------
// The PCI buffer: contiguous system memory, its start on a 4 KB boundary,
// cleared; given back at the end of the mode.
struct PciBuffer {
    u32 handle = 0, linear = 0;
    bool held = false;

    bool get(u32 size) {
        u32 address = 0;
        // One page more than asked leaves room to round the start up without running past the end.
        if (!nd4g_alloc(size + PAGE, &address, &handle)) return false;
        held = true;
        // Rounds up to the page: 0x12345 becomes 0x13000, and an address already on a boundary
        // stays.
        linear = (address + PAGE - 1) & ~(PAGE - 1);
        u8* p = plat_lin(linear);
        for (u32 i = 0; i < size; ++i) p[i] = 0;
        return true;
    }
    ~PciBuffer() {
        // The free goes by handle, not by the rounded address, and is skipped when the allocation
        // failed.
        if (held) nd4g_free(handle);
    }
};

// Variant 2's AGP window: the upper half of the memory aperture, with the
// frame buffer below it in chip space.  The window must fit that half.
bool place_agp_window(Frame& f, u32 size, u32 offset, u32* agp_linear) {
    const u32 aperture = QRL_regr32(CONFIG_APER_SIZE);
    const u32 half = aperture / 2;
    // The window is reached through the upper half of the mapping.
    const u32 mapped = QRL_fb_mapped_bytes();
    // Limited by the half itself and by what is mapped beyond it. For a 0x8000000 aperture with
    // 0x6000000 mapped, half is 0x4000000 and room 0x2000000. The test before the subtraction
    // keeps a small mapping from wrapping to a huge room.
    const u32 room = std::min(half, mapped > half ? mapped - half : 0u);
    if (u64(offset) + size > room) {
        char message[128];
        std::snprintf(message, sizeof message,
                      "ERROR: window 0x%x bytes at offset 0x%x does not fit the AGP window (0x%x bytes)",
                      static_cast<unsigned>(size), static_cast<unsigned>(offset), static_cast<unsigned>(room));
        f.report(message);
        return false;
    }
    // Start and end are packed in 64 KB units, start in the low half. With half = 0x4000000 this
    // is 0x03FF0000, so the frame buffer covers units 0 to 0x3FF.
    QRL_regw32(MC_FB_LOCATION, half - 0x10000);
    // For the same half, 0x04000400 + 0x4000000 - 0x10000 = 0x07FF0400: AGP covers units 0x400 to
    // 0x7FF, directly above the frame buffer.
    QRL_regw32(MC_AGP_LOCATION, (half >> 16) * 0x10001 + half - 0x10000);
    *agp_linear = f.t->cfg->fb_pointer + half;
    QRL_delay_ms(100);
    return true;
}

void intermixed_pass(Frame& f, u32 agp_linear, u32 pci_linear, u32 size, u32 offset, u32& agp_errors,
                     u32& pci_errors) {
    const TEST* t = f.t;
    volatile u32* agp = plat_lin_as<volatile u32>(agp_linear);
    volatile u32* pci = plat_lin_as<volatile u32>(pci_linear);
    u32 x = 1;
    for (u32 i = 0; i < size; i += 4) {
        const u32 v = memory_pattern_next(x);
        // Index in dwords after rounding down: offset 0x102 starts at byte 0x100, index 0x40. Both
        // buffers use it, so each must reach offset + size bytes.
        const u32 at = ((i + offset) & ~3u) >> 2;
        agp[at] = v;
        pci[at] = v;
        if (mem_debug(t) && i != 0 && i % PROGRESS_STEP == 0)
            std::printf("\n0x%x total bytes written to AGP and PCI....\n", i);
    }
    // Writes back and empties the processor caches, so the reads below come from memory and not
    // from lines the loop above left behind.
    QRL_wbinvd();
    agp = plat_lin_as<volatile u32>(agp_linear);
    pci = plat_lin_as<volatile u32>(pci_linear);
    // The generator advances x at each call, so the compare must restart from the value the writes
    // began with.
    x = 1;
    if (mem_debug(t)) std::printf("\nAGP base address = 0x%x\n", agp_linear);
    for (u32 i = 0; i < size; i += 4) {
        const u32 v = memory_pattern_next(x);
        const u32 at = ((i + offset) & ~3u) >> 2;
        if (agp[at] != v) ++agp_errors;
        if (pci[at] != v) ++pci_errors;
        if (mem_debug(t) && i != 0 && i % PROGRESS_STEP == 0) std::printf("\n0x%x total bytes read from AGP....\n", i);
    }
    // Errors are counted over the whole window and give one message, which shows whether one bus
    // or both went wrong.
    if (agp_errors == 0 && pci_errors == 0) return;
    char message[96];
    std::snprintf(message, sizeof message, "ERROR: %d agp errors found, %d pci errors found\n ",
                  static_cast<int>(agp_errors), static_cast<int>(pci_errors));
    f.report(message);
}

}  // namespace

void fill_write_run(u32 fb_linear, u32 offset, u32 size, bool progress) {
    volatile u32* fb = plat_lin_as<volatile u32>(fb_linear);
    // fill_read_run starts from the same 1 and steps alike; a change to either loop has to be made
    // in both.
    u32 x = 1;
    for (u32 i = 0; i < size; i += 4) {
        fb[(i + offset) >> 2] = memory_pattern_next(x);
        if (progress && i != 0 && i % PROGRESS_STEP == 0) std::printf("\n0x%x total bytes written....\n", i);
    }
}

void fill_read_run(u32 fb_linear, u32 offset, u32 size, bool progress, FILL_FAILURE* f) {
    volatile const u32* fb = plat_lin_as<volatile const u32>(fb_linear);
    u32 x = 1;
    for (u32 i = 0; i < size; i += 4) {
        const u32 expected = memory_pattern_next(x);
        const u32 at = (i + offset) & ~3u;
        const u32 actual = fb[at >> 2];
        if (progress && i != 0 && i % PROGRESS_STEP == 0) std::printf("\n0x%x total bytes read....\n", i);
        if (actual == expected) continue;
        // The count runs on from the caller's value, and the details are stored when it reaches 1,
        // so the record must come in zeroed to catch the first failure. Later ones just raise the
        // count.
        if (++f->count == 1) *f = {1, at, expected, actual};
    }
}

i16 fill_memory_test(TEST* t, i16 variant) {
    Frame f(t);
    const ProgramOptions& o = options(t);
    // Variant 0 leaves out the last 256 bytes of video memory; variant 1 replaces both values with
    // the user's options.
    u32 size = t->cfg->mem_size - 256, offset = 0;
    if (variant == 1) {
        size = o.mem_test_size;
        offset = o.mem_offset;
        if (mem_debug(t)) std::printf("\ntesting 0x%x bytes of memory, offset 0x%x....\n", size, offset);
    }
    // Checked before the clear, which would already write to the window.
    if (!window_fits(f, offset, size)) return f.end();
    flushpc_flush();
    QRL_clear_fb(offset, size, 0);
    FILL_FAILURE first{};
    f.passes([&] {
        write_fill_run(t, offset, size);
        for (i16 r = 0; r < o.read_passes; ++r) {
            read_fill_run(t, offset, size, first);
            if (first.count == 0) continue;
            // A later good read or an earlier good pass selects the "not all reads" wording, which
            // sets a read error apart from a lasting memory one.
            const char* fmt = still_failing(t, first, o.read_passes, r)
                                  ? "ERROR: %d read errors found\nFirst fail: addr[0x%x] exp[0x%x] act[0x%x]"
                                  : "ERROR: %d read errors found (not all reads)\nFirst fail: addr[0x%x] exp[0x%x] "
                                    "act[0x%x]";
            char message[160];
            std::snprintf(message, sizeof message, fmt, static_cast<int>(first.count),
                          static_cast<unsigned>(first.offset), static_cast<unsigned>(first.expected),
                          static_cast<unsigned>(first.actual));
            f.report(message);
            // One failing read pass is reported and the remaining ones of this pass are dropped.
            break;
        }
    });
    return f.end();
}

i16 byte_swap_test(TEST* t, u32 mode) {
    Frame f(t);
    // A step of 0 would keep the pattern loops at dword 0 for ever, so it counts as 1.
    const u32 wincr = options(t).wincr == 0 ? 1 : options(t).wincr;
    f.passes([&] {
        const SwapLayout l = lay_out_surfaces(t, mode);
        // The size to check is known only after the layout, which has already set registers, so
        // this way out restores them too.
        if (!window_fits(f, 0, l.count * 4)) return put_surfaces_back(l);
        swap_half(f, l, wincr, SWAP_16, swap16, "16-bit swap dword error : addr[%08X] wr[%08X] rd[%08X]");
        // The 32-bit half is skipped once the 16-bit half has failed the pass.
        if (f.pass_status == 1)
            swap_half(f, l, wincr, SWAP_32, swap32, "32-bit swap dword error : addr[%08X] wr[%08X] rd[%08X]");
        put_surfaces_back(l);
    });
    return f.end();
}

i16 agp_pci_intermixed_test(TEST* t, i16 variant) {
    // Answered before the frame exists and before a register is read, so there is nothing to close
    // or restore.
    if (variant == 1 && quibran_agp_services.agp_memory == nullptr) return MR_NOT_EXECUTED;
    Frame f(t);
    const ProgramOptions& o = options(t);
    // Saved ahead of place_agp_window, which overwrites both registers in variant 2.
    const u32 saved_agp = QRL_regr32(MC_AGP_LOCATION);
    const u32 saved_fb = QRL_regr32(MC_FB_LOCATION);
    u32 size = t->cfg->mem_size - 128, offset = 0;
    u32 agp_linear = 0;
    PciBuffer pci;
    bool ready = variant == 0;
    if (variant != 0) {
        size = o.mem_test_size;
        offset = o.mem_offset;
        if (mem_debug(t)) std::printf("\ntesting 0x%x bytes of memory, offset 0x%x....\n", size, offset);
        if (variant == 1) {
            agp_linear = quibran_agp_services.agp_memory();
            ready = true;
        } else {
            ready = place_agp_window(f, size, offset, &agp_linear);
        }
        // Sized offset + size because the pass applies the same offset to the PCI buffer as to the
        // AGP one.
        if (ready && !pci.get(offset + size)) {
            if (mem_debug(t)) std::printf("\nError allocating PCI space.  Please change values.\n");
            f.report("Error allocating PCI space.  Please change values.");
            ready = false;
        }
    }
    flushpc_flush();
    u32 agp_errors = 0, pci_errors = 0;
    // Variant 0 sets up neither buffer: its passes have nothing to do.
    if (ready && variant != 0)
        f.passes([&] { intermixed_pass(f, agp_linear, pci.linear, size, offset, agp_errors, pci_errors); });
    // Restored on every variant, including when the set-up failed halfway; for variants that did
    // not move the windows it rewrites the same values.
    QRL_regw32(MC_AGP_LOCATION, saved_agp);
    QRL_regw32(MC_FB_LOCATION, saved_fb);
    QRL_delay_ms(100);
    return f.end();
}

i16 test_tmemfull(TEST* t) { return fill_memory_test(t, 0); }
i16 test_tmemsized(TEST* t) { return fill_memory_test(t, 1); }
i16 test_swap_linear(TEST* t) { return byte_swap_test(t, 0); }
i16 test_swap_mode1(TEST* t) { return byte_swap_test(t, 1); }
i16 test_swap_mode2(TEST* t) { return byte_swap_test(t, 2); }
i16 test_SwapMiMaRd(TEST* t) { return byte_swap_test(t, 3); }
i16 test_swap_mode4(TEST* t) { return byte_swap_test(t, 4); }
i16 test_swap_mode5(TEST* t) { return byte_swap_test(t, 5); }
i16 test_agppci_full(TEST* t) { return agp_pci_intermixed_test(t, 0); }
i16 test_agppci_mapped(TEST* t) { return agp_pci_intermixed_test(t, 1); }
i16 test_agppcif16(TEST* t) { return agp_pci_intermixed_test(t, 2); }
