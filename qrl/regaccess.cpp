// Register access paths.
#include "qrl/regaccess.h"

#include "qrl/cfg.h"
#include "qrl/debug.h"
#include "platform/platform.h"

using namespace qrl_reg;

// ---------------------------------------------------------------------------
// Memory-mapped routines: a null check and one access.
namespace {
// The text matches the failed condition, and reg_at passes it to QRL_assert_failed together with a
// number that differs for each of the six routines, so a report can be traced to the access width
// and direction.
constexpr const char* REG_POINTER_SET = "QRL_cfgptr->reg_pointer != NULL";
// The pointer is read from QRL_cfgptr on every access, so a changed reg_pointer takes effect at
// the next call without any reset here.
inline u32 reg_at(u32 offset, int line) {
    const u32 base = QRL_cfgptr->reg_pointer;
    if (base == 0) QRL_assert_failed(REG_POINTER_SET, "mmreg", line);
    return base + offset;
}
}  // namespace

void mmreg_regw8(u32 offset, u8 value) { plat_mmio_write8(reg_at(offset, 39), value); }
void mmreg_regw16(u32 offset, u16 value) { plat_mmio_write16(reg_at(offset, 62), value); }
void mmreg_regw32(u32 offset, u32 value) { plat_mmio_write32(reg_at(offset, 85), value); }
u8 mmreg_regr8(u32 offset) { return plat_mmio_read8(reg_at(offset, 107)); }
u16 mmreg_regr16(u32 offset) { return plat_mmio_read16(reg_at(offset, 127)); }
u32 mmreg_regr32(u32 offset) { return plat_mmio_read32(reg_at(offset, 147)); }

// pm4_route_regw swaps the regw32 slot alone. While pm4_regw32 sits there, 32-bit writes at 0x1400
// and above are queued as packets, but reads and narrower writes still go straight to the
// registers. A read may therefore run ahead of a queued write to the same register.
REG_ACCESS reg_access = {mmreg_regw32, mmreg_regw16, mmreg_regw8, mmreg_regr32, mmreg_regr16, mmreg_regr8};

// ---------------------------------------------------------------------------
// I/O window.
namespace {
// Port numbers are 16 bits wide, so the sum of base and offset is cut to its low 16 bits.
inline u16 port_of(u32 offset) { return static_cast<u16>(QRL_cfgptr->io_base + offset); }
}  // namespace

void QRL_iow8(u32 offset, u8 value) { plat_outp(port_of(offset), value); }
void QRL_iow16(u32 offset, u16 value) { plat_outpw(port_of(offset), value); }
void QRL_iow32(u32 offset, u32 value) { plat_outpd(port_of(offset), value); }
u8 QRL_ior8(u32 offset) { return plat_inp(port_of(offset)); }
u16 QRL_ior16(u32 offset) { return plat_inpw(port_of(offset)); }
u32 QRL_ior32(u32 offset) { return plat_inpd(port_of(offset)); }

// MM_INDEX takes the offset of a whole dword, and the low two bits pick the byte lane in MM_DATA.
// Offset 0x1403 gives index 0x1400 and a write at MM_DATA + 3. Index and data are two separate
// port accesses, so nothing else may change MM_INDEX between them.
void ioind_regw8(u32 offset, u8 value) {
    QRL_iow32(MM_INDEX, offset & ~3u);
    QRL_iow8(MM_DATA + (offset & 3), value);
}
// Bit 0 of the offset is dropped: a word goes to lane 0 or lane 2, so offset 0x1403 writes at
// MM_DATA + 2.
void ioind_regw16(u32 offset, u16 value) {
    QRL_iow32(MM_INDEX, offset & ~3u);
    QRL_iow16(MM_DATA + (offset & 2), value);
}
// The offset is not masked here, so the caller must pass a multiple of 4.
void ioind_regw32(u32 offset, u32 value) {
    QRL_iow32(MM_INDEX, offset);
    QRL_iow32(MM_DATA, value);
}
u8 ioind_regr8(u32 offset) {
    QRL_iow32(MM_INDEX, offset & ~3u);
    return QRL_ior8(MM_DATA + (offset & 3));
}
u16 ioind_regr16(u32 offset) {
    QRL_iow32(MM_INDEX, offset & ~3u);
    return QRL_ior16(MM_DATA + (offset & 2));
}
u32 ioind_regr32(u32 offset) {
    QRL_iow32(MM_INDEX, offset);
    return QRL_ior32(MM_DATA);
}

// ---------------------------------------------------------------------------
// PLL registers: bit 7 of the index byte enables writes; reads make three
// dummy reads of the data register first.  Pardo chips want the index byte
// cleared after every access.
namespace {
constexpr u8 PLL_WRITE_ENABLE = 0x80;
// The index must stay below 0x80, because bit 7 of the same byte is the write enable. Index 0x05
// is sent as 0x85.
inline void pll_index_write(u32 index) { QRL_regw8(CLOCK_CNTL_INDEX, static_cast<u8>(index | PLL_WRITE_ENABLE)); }
inline void pll_index_read(u32 index) {
    QRL_regw8(CLOCK_CNTL_INDEX, static_cast<u8>(index));
    for (int i = 0; i < 3; ++i) (void)QRL_regr32(CLOCK_CNTL_DATA);
}
// Call this last in every PLL access, since clearing the index byte also deselects the register.
// On other chips the index byte keeps the last value, including the write enable after a write.
inline void pll_done() {
    if (QRL_cap(is_pardo)) QRL_regw8(CLOCK_CNTL_INDEX, 0);
}
}  // namespace

void QRL_pllw8(u32 index, u32 lane, u8 value) {
    pll_index_write(index);
    QRL_regw8(CLOCK_CNTL_DATA + (lane & 3), value);
    pll_done();
}
void QRL_pllw16(u32 index, u32 lane, u16 value) {
    pll_index_write(index);
    QRL_regw16(CLOCK_CNTL_DATA + (lane & 2), value);
    pll_done();
}
void QRL_pllw32(u32 index, u32 value) {
    pll_index_write(index);
    QRL_regw32(CLOCK_CNTL_DATA, value);
    pll_done();
}
u8 QRL_pllr8(u32 index, u32 lane) {
    pll_index_read(index);
    // The value is held in a local so that pll_done can clear the index after the data has been
    // read.
    u8 v = QRL_regr8(CLOCK_CNTL_DATA + (lane & 3));
    pll_done();
    return v;
}
u16 QRL_pllr16(u32 index, u32 lane) {
    pll_index_read(index);
    u16 v = QRL_regr16(CLOCK_CNTL_DATA + (lane & 2));
    pll_done();
    return v;
}
u32 QRL_pllr32(u32 index) {
    pll_index_read(index);
    u32 v = QRL_regr32(CLOCK_CNTL_DATA);
    pll_done();
    return v;
}

// ---------------------------------------------------------------------------
// Memory-controller registers.
void QRL_mcw8(u32 index, u32 lane, u8 value) {
    // The index is cut to 8 bits. Unlike the PLL index it carries no write-enable bit here, and no
    // dummy reads or clean-up follow.
    QRL_regw8(MC_IND_INDEX, static_cast<u8>(index));
    QRL_regw8(MC_IND_DATA + (lane & 3), value);
}
void QRL_mcw16(u32 index, u32 lane, u16 value) {
    QRL_regw8(MC_IND_INDEX, static_cast<u8>(index));
    QRL_regw16(MC_IND_DATA + (lane & 2), value);
}
void QRL_mcw32(u32 index, u32 value) {
    QRL_regw8(MC_IND_INDEX, static_cast<u8>(index));
    QRL_regw32(MC_IND_DATA, value);
}
u8 QRL_mcr8(u32 index, u32 lane) {
    QRL_regw8(MC_IND_INDEX, static_cast<u8>(index));
    return QRL_regr8(MC_IND_DATA + (lane & 3));
}
u16 QRL_mcr16(u32 index, u32 lane) {
    QRL_regw8(MC_IND_INDEX, static_cast<u8>(index));
    return QRL_regr16(MC_IND_DATA + (lane & 2));
}
u32 QRL_mcr32(u32 index) {
    QRL_regw8(MC_IND_INDEX, static_cast<u8>(index));
    return QRL_regr32(MC_IND_DATA);
}

// ---------------------------------------------------------------------------
// Sense access.
namespace {
// These stand in until a VIP bus is installed, so qrl_vip_access can be called without a null
// check.
u8 vip_none_read8(u32) { return 0; }
u32 vip_none_read32(u32) { return 0; }
void vip_none_write8(u32, u8) {}
void vip_none_write32(u32, u32) {}

constexpr u32 WAIT_TICKS = 20;
constexpr u32 NO_REG = 0xFFFFFFFFu;

// Polls until (read(reg) & mask) == value or 20 ticks of the low tick byte
// have passed; rings the bell on time-out.
template <class Read>
void wait_bits(Read read, u32 reg, u32 mask, u32 value) {
    // Only the low byte of the tick count is kept, and the difference is cut to 8 bits again so
    // that a wrap does no harm: from 250 to 14 gives 20. Without that cast the negative difference
    // would compare as a huge unsigned number and end the wait at once.
    const u8 start = static_cast<u8>(plat_ticks());
    for (;;) {
        // The register is tested before the clock, so a condition that already holds returns
        // without delay. A value with bits outside the mask can never match and always runs into
        // the time-out.
        if ((read(reg) & mask) == value) return;
        const u8 now = static_cast<u8>(plat_ticks());
        if (static_cast<u8>(now - start) >= WAIT_TICKS) break;
    }
    // A time-out is only audible: nothing is returned, and the caller carries on as if the bits
    // had matched.
    REGS r{};
    r.w.ax = 0x0E07;  // teletype output of the bell
    int386(0x10, &r, &r);
}

// The register set of one signature path.
struct SigPath {
    // The accessors, the wait and the register numbers must all belong to the same register space,
    // because signature combines them freely.
    u8 (*read8)(u32);
    u32 (*read32)(u32);
    void (*write8)(u32, u8);
    void (*write32)(u32, u32);
    void (*wait)(u32, u32, u32);
    u32 master, pre_dac_mux, rgb, fcount, ftotal, crc_cntl, sig;
    // Registers set to 0 before the measurement; NO_REG fills an unused place.
    u32 clear[3];
    bool pll;
};

u8 mm_read8(u32 r) { return QRL_regr8(r); }
u32 mm_read32(u32 r) { return QRL_regr32(r); }
void mm_write8(u32 r, u8 v) { QRL_regw8(r, v); }
void mm_write32(u32 r, u32 v) { QRL_regw32(r, v); }
// Going through qrl_vip_access on each call lets a bus installed after the static SigPath was
// built take effect.
u8 vip_read8(u32 r) { return qrl_vip_access.read8(r); }
u32 vip_read32(u32 r) { return qrl_vip_access.read32(r); }
void vip_write8(u32 r, u8 v) { qrl_vip_access.write8(r, v); }
void vip_write32(u32 r, u32 v) { qrl_vip_access.write32(r, v); }

// Sets up the signal path, runs the CRC control through 0x10, 0x18 and 8 with frame waits between,
// and returns the signature register. It makes 16 waits, so a stuck frame counter can cost up to
// 320 ticks. With the VIP no-ops, each wait for 1 times out, six in all, and the result is 0.
u32 signature(const SigPath& p, int field) {
    auto wait = [&](u32 v) { p.wait(p.fcount, 0xF, v); };
    // Follows the low four bits of the frame counter through 0, 1, 0, 1, 0, which spans two full
    // cycles whatever the count was on entry.
    auto frame_pair = [&] {
        wait(0);
        wait(1);
        wait(0);
        wait(1);
        wait(0);
    };
    // These three bytes are saved before anything is changed and written back before the last
    // frame wait. The cleared registers, the PLL increments, the frame total and the CRC control
    // are not restored.
    const u8 master = p.read8(p.master);
    const u8 mux = p.read8(p.pre_dac_mux);
    const u8 rgb = p.read8(p.rgb);
    for (u32 r : p.clear)
        if (r != NO_REG) p.write32(r, 0);
    if (p.pll) QRL_pllw32(qrl_pll::TV_DTO_INCREMENTS, 0);
    p.write8(p.master, master & 0xF7);
    p.write8(p.pre_dac_mux, mux & 0xF7);
    // The low two bits of field replace bits 2 and 3: with rgb 0x0F and field 1 the byte becomes
    // 0x07.
    p.write8(p.rgb, static_cast<u8>((rgb & 0xF3) | ((field & 3) << 2)));
    wait(0);
    // The frame waits look for counts 0 and 1 only, so the total is set before the first of them.
    p.write32(p.ftotal, 1);
    p.write32(p.crc_cntl, 0x10);
    frame_pair();
    p.write32(p.crc_cntl, 0x18);
    frame_pair();
    p.write32(p.crc_cntl, 8);
    p.write8(p.master, master);
    p.write8(p.rgb, rgb);
    p.write8(p.pre_dac_mux, mux);
    frame_pair();
    return p.read32(p.sig);
}
}  // namespace

VIP_ACCESS qrl_vip_access = {vip_none_read8, vip_none_read32, vip_none_write8, vip_none_write32};

void wait_reg_bits(u32 reg, u32 mask, u32 value) { wait_bits(mm_read32, reg, mask, value); }
void wait_reg_bits_vip(u32 reg, u32 mask, u32 value) { wait_bits(vip_read32, reg, mask, value); }

u32 tv_signature(int field) {
    static const SigPath p = {mm_read8,        mm_read32,       mm_write8,       mm_write32,
                              wait_reg_bits,   TV_MASTER_CNTL,  TV_PRE_DAC_MUX_CNTL,
                              TV_RGB_CNTL,     TV_FCOUNT,       TV_FTOTAL,
                              TV_CRC_CNTL,     TV_VIDEO_PORT_SIG,
                              {TV_VSYNC_DIFF_LIMITS, TV_VSYNC_DIFF_CNTL, NO_REG},
                              true};
    return signature(p, field);
}

// The TV-out encoder on the VIP bus has its own register numbers.
u32 tv_signature_vip(int field) {
    using namespace qrl_vip_tv;
    static const SigPath p = {vip_read8,        vip_read32,       vip_write8,       vip_write32,
                              wait_reg_bits_vip, MASTER_CNTL,     PRE_DAC_MUX_CNTL,
                              RGB_CNTL,          FCOUNT,          FTOTAL,
                              CRC_CNTL,          VIDEO_PORT_SIG,
                              {SIG_CLEAR_0, SIG_CLEAR_1, SIG_CLEAR_2},
                              false};
    return signature(p, field);
}

SENSE_ACCESS sense_access = {wait_reg_bits_vip, tv_signature_vip};

void regaccess_reset_state() {
    // This also undoes any packet routing of regw32 and drops an installed VIP bus.
    reg_access = {mmreg_regw32, mmreg_regw16, mmreg_regw8, mmreg_regr32, mmreg_regr16, mmreg_regr8};
    qrl_vip_access = {vip_none_read8, vip_none_read32, vip_none_write8, vip_none_write32};
    sense_access = {wait_reg_bits_vip, tv_signature_vip};
}

void QRL_select_sense_access() {
    // Chips not listed keep whatever sense_access holds, which is the VIP pair at load time.
    // Nothing here switches back to it.
    if (QRL_cap(is_fen1) || QRL_cap(is_fen2) || QRL_cap(is_hesper) || QRL_cap(is_ilmar) || QRL_cap(is_pardo) ||
        QRL_cap(is_kessik_lum)) {
        sense_access.wait_reg_bits = wait_reg_bits;
        sense_access.tv_signature = tv_signature;
    }
}

// The array needs room for four values whatever n is, because all four places are filled and
// sorted.
void QRL_read_tv_signatures(u8, int n, int tries, u32 values[4]) {
    // A try count below 1 still makes one read per value.
    if (tries < 1) tries = 1;
    // Reads until the value differs from all earlier ones or the tries run out; the last read is
    // kept even if it is a duplicate. With 5 already stored and three tries, reads of 5, 5, 7
    // store 7, and 5, 5, 5 store 5.
    auto read_distinct = [&](int at) {
        for (int t = 0; t < tries; ++t) {
            values[at] = QRL_tv_signature(1);
            bool distinct = true;
            for (int k = 0; k < at; ++k) distinct = distinct && values[at] != values[k];
            if (distinct) break;
        }
    };
    if (n >= 1) {
        values[0] = QRL_tv_signature(1);
    } else {
        values[1] = values[2] = values[3] = 0;
    }
    if (n >= 2) read_distinct(1);
    else values[1] = values[2] = values[3] = values[0];
    if (n >= 3) {
        read_distinct(2);
    } else {
        values[2] = values[0];
        values[3] = values[1];
    }
    if (n >= 4) read_distinct(3);
    else values[3] = values[0];
    // Places beyond n hold copies of the first value by now: n = 2 with reads 4 and 9 gives 4, 9,
    // 4, 4, which sorts to 9, 4, 4, 4.
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 4; ++j)
            if (values[j] > values[i]) {
                u32 t = values[i];
                values[i] = values[j];
                values[j] = t;
            }
}
