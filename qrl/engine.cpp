// The drawing engine's soft reset, bus mastering, DMA channel status, the
// CPU cache write-back and the write-combining MTRR pair.
#include "qrl/engine.h"

#include <cstdlib>
#include <cstring>

#include "qrl/debug.h"
#include "qrl/dpmi.h"
#include "qrl/fifo.h"
#include "platform/platform.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"

namespace {
using namespace qrl_reg;

constexpr u32 SCLK_FORCE_ON = 0x11310000;  // engine clocks forced on around the pulse
constexpr u32 RESET_PULSE = 0x7D;         // bits 0 and 2-6
// The low-byte complement of the pulse (0xFF - 0x7D = 0x82), so a change to one constant needs the
// matching change in the other.
constexpr u32 RESET_KEEP = 0x82;
constexpr u32 RESET_PULSE_NO_RB = 0x3D;   // the render back end (bit 6) left out
constexpr u32 RESET_KEEP_NO_RB = 0xC2;
constexpr u8 PLL_SELECT_BITS = 0x7F;  // CLOCK_CNTL_INDEX without its write enable

constexpr u32 MTRR_VALID = 0x800;
constexpr u32 MTRR_TYPE_WC = 1;
constexpr u32 MTRR_MASK_HIGH = 0xF;
constexpr u32 EFLAGS_AC = 1u << 18;
constexpr u32 EFLAGS_ID = 1u << 21;
constexpr u32 CPUID_MTRR = 1u << 12;  // function 1, EDX
}  // namespace

// A nonzero mtrr_index means a pair is held: it is the number of the base MSR, and the mask MSR is
// the next one up.
MTRR_WC_STATE mtrr_wc{};

// Only the record is cleared and no MSR is written, so the saved values are lost; call
// mtrr_restore first if the processor's pair is to be put back.
void engine_reset_state() { mtrr_wc = MTRR_WC_STATE{}; }

// ---------------------------------------------------------------------------
// Soft reset
// ---------------------------------------------------------------------------
void FIFO_noreset_on() { FIFO_cfgptr->noreset = 1; }
void FIFO_noreset_off() { FIFO_cfgptr->noreset = 0; }
void FIFO_norbreset_on() { FIFO_cfgptr->norbreset = 1; }
void FIFO_norbreset_off() { FIFO_cfgptr->norbreset = 0; }

// The processor's queue and write pointer cleared, the pixel cache flushed,
// then the engine's reset bits pulsed with its clocks forced on.
void engine_soft_reset() {
    const FIFO_CFG& c = *FIFO_cfgptr;
    // The environment variable counts by its presence, whatever its value.
    if (std::getenv("NORESET") != nullptr || c.noreset) return;
    // Both registers are read back after the writes, which forces posted writes out to the chip
    // before the flush starts.
    QRL_regw32(CP_CSQ_CNTL, 0);
    QRL_regw32(CP_RB_WPTR, 0);
    (void)QRL_regr32(CP_CSQ_CNTL);
    (void)QRL_regr32(CP_RB_WPTR);
    flushpc_flush();

    // Taken before the PLL accesses so that the last step can put the earlier selection back.
    const u8 index = QRL_regr8(CLOCK_CNTL_INDEX);
    const u32 sclk = QRL_pllr32(qrl_pll::SCLK_CNTL);
    QRL_pllw32(qrl_pll::SCLK_CNTL, sclk | SCLK_FORCE_ON);

    const u32 pulse = c.norbreset ? RESET_PULSE_NO_RB : RESET_PULSE;
    const u32 keep = c.norbreset ? RESET_KEEP_NO_RB : RESET_KEEP;
    const u32 r = QRL_regr32(RBBM_SOFT_RESET);
    QRL_regw32(RBBM_SOFT_RESET, r | pulse);
    (void)QRL_regr32(RBBM_SOFT_RESET);
    // Releases the pulsed bits and keeps bits 8 and up: with r = 0x100 the two writes are 0x17D
    // and 0x100. A pulse bit that was already set in r ends up clear too.
    QRL_regw32(RBBM_SOFT_RESET, r & (0xFFFFFF00u | keep));
    (void)QRL_regr32(RBBM_SOFT_RESET);

    // The clocks return to their earlier setting only after the reset has been released and read
    // back.
    QRL_pllw32(qrl_pll::SCLK_CNTL, sclk);
    QRL_regw8(CLOCK_CNTL_INDEX, static_cast<u8>(index & PLL_SELECT_BITS));
}

// ---------------------------------------------------------------------------
// Bus mastering and DMA status
// ---------------------------------------------------------------------------
void QRL_bm_disable(i16 use_mmio) {
    // The field is a disable bit, so setting it turns bus mastering off. Only the value 1 selects
    // the memory-mapped path; anything else uses I/O ports.
    if (use_mmio == 1)
        QRL_regw32(BUS_CNTL, QRL_regr32(BUS_CNTL) | qrl_field::BUS_CNTL_BUS_MASTER_DIS.mask());
    else
        QRL_iow32(BUS_CNTL, QRL_ior32(BUS_CNTL) | qrl_field::BUS_CNTL_BUS_MASTER_DIS.mask());
}

void QRL_bm_enable(i16 use_mmio) {
    if (use_mmio == 1)
        QRL_regw32(BUS_CNTL, QRL_regr32(BUS_CNTL) & ~qrl_field::BUS_CNTL_BUS_MASTER_DIS.mask());
    else
        QRL_iow32(BUS_CNTL, QRL_ior32(BUS_CNTL) & ~qrl_field::BUS_CNTL_BUS_MASTER_DIS.mask());
}

// Channels 0 to 3 have their busy bits at 24 to 27 of one shared register, so channel 2 reads bit
// 26. Any other number outside 0 to 5 ends in the assertion, which does not return.
i16 bm_dma_busy(i16 channel) {
    if (channel >= 0 && channel <= 3) return (QRL_regr32(DMA_VIPH_STATUS) >> (24 + channel)) & 1;
    if (channel == 4) return (QRL_regr32(DMA_GUI_STATUS) >> 21) & 1;
    if (channel == 5) return (QRL_regr32(DMA_VID_STATUS) >> 21) & 1;
    QRL_assert_failed("0", "bm", __LINE__);
}

// Channel 0 is served by the default case. The fields limit the result to 15 for channels 0 to 3
// and 31 for channels 4 and 5.
u32 bm_dma_count(i16 channel) {
    switch (channel) {
        case 1: return (QRL_regr32(DMA_VIPH_STATUS) >> 4) & 0xF;
        case 2: return (QRL_regr32(DMA_VIPH_STATUS) >> 8) & 0xF;
        case 3: return (QRL_regr32(DMA_VIPH_STATUS) >> 12) & 0xF;
        case 4: return QRL_regr32(DMA_GUI_STATUS) & 0x1F;
        case 5: return QRL_regr32(DMA_VID_STATUS) & 0x1F;
        default: return QRL_regr32(DMA_VIPH_STATUS) & 0xF;
    }
}

// Success is the first nonzero count. The limit is a number of register reads, not a time, and 0
// tries gives 0. The cache flush and the one-tick wait happen on failure as well.
i16 bm_dma_wait_done(i16 channel, u32 tries) {
    bool done = false;
    for (u32 i = 0; i < tries && !done; ++i) done = bm_dma_count(channel) != 0;
    QRL_flush_cache();
    QRL_wait_ticks(1);
    return done ? 1 : 0;
}

// Waits for the count first and for idle second, each with its own allowance, so up to twice
// `tries` reads are made. Idle is not polled at all when the count was never reached.
i16 bm_dma_wait_count(i16 channel, u32 tries, i16 count) {
    bool reached = false, idle = false;
    for (u32 i = 0; i < tries && !reached; ++i) reached = static_cast<i16>(bm_dma_count(channel)) >= count;
    for (u32 i = 0; reached && i < tries && !idle; ++i) idle = bm_dma_busy(channel) == 0;
    QRL_wait_ticks(1);
    return reached && idle ? 1 : 0;
}

// WBINVD writes modified cache lines to memory before dropping them, so data the processor wrote
// becomes visible there.
void QRL_flush_cache() {
    plat_wbinvd();
    plat_wbinvd();
}

// ---------------------------------------------------------------------------
// Write combining
// ---------------------------------------------------------------------------
namespace {
// Every MSR access is preceded by two reads of the DAC mask port.
void msr_settle() {
    (void)plat_inp(qrl_port::DAC_MASK);
    (void)plat_inp(qrl_port::DAC_MASK);
}
void msr_read(u32 msr, u32* high, u32* low) {
    msr_settle();
    plat_rdmsr(msr, high, low);
}
void msr_write(u32 msr, u32 high, u32 low) {
    msr_settle();
    plat_wrmsr(msr, high, low);
}

// A flag the processor does not implement stays fixed when flipped. The original flags are written
// back before the result is worked out.
bool eflags_bit_toggles(u32 bit) {
    const u32 before = plat_read_eflags();
    plat_write_eflags(before ^ bit);
    const u32 after = plat_read_eflags();
    plat_write_eflags(before);
    return ((before ^ after) & bit) != 0;
}

// A CPU with CPUID, of a vendor whose MTRRs we know, that has them.
bool cpu_has_mtrrs() {
    // AC cannot be toggled on a 386, and ID can be toggled only where CPUID exists, so this must
    // pass before the first plat_cpuid.
    if (!eflags_bit_toggles(EFLAGS_AC) || !eflags_bit_toggles(EFLAGS_ID)) return false;
    u32 r[4];
    plat_cpuid(0, r);
    // The vendor string comes in the order EBX, EDX, ECX, which is why index 3 is copied before
    // index 2.
    std::memcpy(mtrr_wc.mtrr_cpu_vendor, &r[1], 4);
    std::memcpy(mtrr_wc.mtrr_cpu_vendor + 4, &r[3], 4);
    std::memcpy(mtrr_wc.mtrr_cpu_vendor + 8, &r[2], 4);
    mtrr_wc.mtrr_cpu_vendor[12] = 0;
    if (std::strcmp(mtrr_wc.mtrr_cpu_vendor, "GenuineIntel") != 0 &&
        std::strcmp(mtrr_wc.mtrr_cpu_vendor, "AuthenticAMD") != 0)
        return false;
    plat_cpuid(1, r);
    return (r[3] & CPUID_MTRR) != 0;
}

// The pair already covering wc_base, else the lowest-numbered free pair.
bool find_pair() {
    MTRR_WC_STATE& s = mtrr_wc;
    bool found = false;
    // Walks the mask MSRs from pair 7 down to pair 0, two numbers at a time, with each base one
    // below its mask.
    for (u32 mask_msr = qrl_msr::MTRR_PHYS_MASK_7; mask_msr > qrl_msr::MTRR_PHYS_BASE_0; mask_msr -= 2) {
        u32 mask_hi, mask_lo, base_hi, base_lo;
        msr_read(mask_msr, &mask_hi, &mask_lo);
        msr_read(mask_msr - 1, &base_hi, &base_lo);
        const bool valid = (mask_lo & MTRR_VALID) != 0;
        // The low byte of the base holds the memory type, so it is left out of the comparison.
        const bool ours = valid && (base_lo & 0xFFFFFF00u) == s.wc_base;
        // A free pair does not end the search: lower free pairs overwrite the record, and a pair
        // already at wc_base replaces it and stops the loop. What is saved here is what
        // mtrr_restore writes back.
        if (ours || !valid) {
            s.mtrr_base0_saved = base_lo;
            s.mtrr_base1_saved = base_hi;
            s.mtrr_mask0_saved = mask_lo;
            s.mtrr_mask1_saved = mask_hi;
            s.mtrr_index = mask_msr - 1;
            found = true;
        }
        if (ours) break;
    }
    return found;
}
}  // namespace

i16 mtrr_set_wc(u32 physical_base, u32 size) {
    MTRR_WC_STATE& s = mtrr_wc;
    const u32 pages = size & ~0xFFFu;
    // Also protects the next line, since __builtin_clz is undefined for 0.
    if (pages == 0) return 0;
    // The largest power of two that fits: 0x01800000 has 7 leading zeros, giving 1 << 24 =
    // 0x01000000.
    const u32 wc_size = 1u << (31 - __builtin_clz(pages));
    const u32 base = physical_base & ~0xFFFu;

    if (s.mtrr_index != 0) {
        // The pair is already programmed for this base, so setting its valid bit again is enough,
        // for instance after mtrr_disable.
        if (base == s.wc_base) {
            s.mtrr_mask0 = 0u - s.wc_size;
            mtrr_enable();
            return 1;
        }
        s.wc_base = base;
        s.wc_size = wc_size;
        // Gives the old pair back and zeroes mtrr_index, so the search below starts afresh. The
        // processor check is not repeated because it passed when that pair was claimed.
        mtrr_restore();
    } else {
        s.wc_base = base;
        s.wc_size = wc_size;
        if (!cpu_has_mtrrs()) return 0;
    }
    if (!find_pair()) return 0;

    s.mtrr_mask1 = MTRR_MASK_HIGH;
    // The mask marks the address bits that must match: a size of 0x01000000 gives 0xFF000000.
    s.mtrr_mask0 = 0u - s.wc_size;
    // The pair is invalid while its base changes; otherwise the new base could briefly act with a
    // mask meant for another range. find_pair must have set mtrr_index by now, or nothing is
    // written.
    mtrr_disable();
    s.mtrr_base1 = 0;
    s.mtrr_base0 = s.wc_base | MTRR_TYPE_WC;
    msr_write(s.mtrr_index, s.mtrr_base1, s.mtrr_base0);
    mtrr_enable();
    return 1;
}

void mtrr_restore() {
    MTRR_WC_STATE& s = mtrr_wc;
    if (s.mtrr_index == 0) return;
    // Same order as when programming: invalidate, write the base, then the saved mask with its own
    // valid bit. A pair that was free when claimed therefore ends up free again.
    msr_write(s.mtrr_index + 1, s.mtrr_mask1_saved, s.mtrr_mask0_saved & ~MTRR_VALID);
    msr_write(s.mtrr_index, s.mtrr_base1_saved, s.mtrr_base0_saved);
    msr_write(s.mtrr_index + 1, s.mtrr_mask1_saved, s.mtrr_mask0_saved);
    s.mtrr_index = 0;
}

void mtrr_enable() {
    const MTRR_WC_STATE& s = mtrr_wc;
    if (s.mtrr_index != 0) msr_write(s.mtrr_index + 1, s.mtrr_mask1, s.mtrr_mask0 | MTRR_VALID);
}

// The pair stays claimed, so mtrr_enable can turn it back on without a new search.
void mtrr_disable() {
    const MTRR_WC_STATE& s = mtrr_wc;
    if (s.mtrr_index != 0) msr_write(s.mtrr_index + 1, s.mtrr_mask1, s.mtrr_mask0 & ~MTRR_VALID);
}

// Counts the shifts needed to reach 1: 4096 gives 12 and 5 gives 2. Both 0 and 1 give 0.
u32 log2_floor(u32 v) {
    u32 n = 0;
    while (v > 1) {
        v >>= 1;
        ++n;
    }
    return n;
}

// Excess bits of the value are dropped: shift 4, width 4 and value 0x1A turn a shadow of 0x1234
// into 0x12A4. The changed flag is set even if the shadow ends up the same.
i32* reg_field_insert(u32* shadow, i32* changed, u32 shift, u32 width, u32 value) {
    // Shifting a 32-bit value by 32 or more is undefined, so full width and large shifts are
    // handled apart; a shift of 32 or more leaves the shadow as it was.
    const u32 ones = width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
    const u32 mask = shift >= 32 ? 0 : ones << shift;
    const u32 placed = shift >= 32 ? 0 : value << shift;
    *shadow = (placed & mask) | (*shadow & ~mask);
    *changed = 1;
    return changed;
}
