// The command processor's register interface: field writers and readers
// over one shadow per register.
#include "primlib/pm4/cmdprcif.h"

#include <memory>

#include "qrl/debug.h"
#include "qrl/fifo.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"
#include "qrl/regshadow.h"

namespace {
using namespace qrl_reg;
namespace f = qrl_field;

constexpr u32 BASE_LIMIT = 0x40000000;  // bases and pointers lie below 1 GB
// Exclusive limit for ring pointers and indirect buffer sizes: 0x3FFFFF is the largest value that
// passes.
constexpr u32 POINTER_LIMIT = 1u << 22;
// The modes queue_mode accepts for one queue; any other byte fails its assertion.
constexpr u8 QUEUE_ENABLED = 0, QUEUE_SELECTED = 1, QUEUE_DISABLED = 255;
// CP_CSQ_MODE's three queue enables.
constexpr u32 QUEUE_ENABLES = f::CP_CSQ_MODE_QUEUE0_ENABLE.mask() | f::CP_CSQ_MODE_QUEUE1_ENABLE.mask() |
                              f::CP_CSQ_MODE_QUEUE2_ENABLE.mask();

// The registers that have a shadow word. The count in the type has to match the list, so a new
// register changes both.
inline constexpr ShadowLayout<18> CP_REGISTERS = {
    {CP_RB_BASE, CP_RB_CNTL, CP_RB_RPTR_ADDR, CP_RB_RPTR, CP_RB_WPTR, CP_RB_WPTR_DELAY, CP_RB_RPTR_WR, CP_IB2_BASE,
     CP_IB2_BUFSZ, CP_IB_BASE, CP_IB_BUFSZ, CP_CSQ_CNTL, CP_CSQ_MODE, SCRATCH_UMSK, SCRATCH_ADDR, CP_ME_RAM_ADDR,
     CP_ME_RAM_DATAH, CP_ME_RAM_DATAL},
    "cmdprcif"};
using CpShadow = RegisterShadow<CP_REGISTERS>;

// One set of shadows at file scope, not in CmdPrcIf: it survives until cmdprcif_reset_state and
// holds the last word written to or read from each register.
CpShadow shadow{};
std::unique_ptr<CmdPrcIf> the_cp;

// The line comes from the caller, so a failed assertion points at the setter's check and not at
// this helper.
void cp_check(bool ok, const char* expression, int line) { QRL_assert(ok ? 1 : 0, expression, "cmdprcif", line); }

// The whole shadow of a register to the register, after a one-entry FIFO
// wait; routed into the ring like any register write while routing is on.
template <u32 Reg>
void write() {
    FIFO_waitforfifo(1);
    QRL_regw32(Reg, shadow.value<Reg>());
}
// Changes one field in the shadow, then writes the whole word. The other fields go out again with
// their shadow values, so setting the block size in CP_RB_CNTL keeps the buffer size set before
// it. The register itself is not read first.
template <RegField F>
void write_field(u32 v) {
    shadow.mirror<F>(v);
    write<F.reg>();
}
// Replaces every bit of the shadow, so nothing set earlier through write_field in that register
// survives.
template <u32 Reg>
void write_whole(u32 v) {
    shadow.at<Reg>().value = v;
    write<Reg>();
}
// Refreshes the whole shadow word, not just the field: a later write_field to the same register
// builds on what was read here.
template <RegField F>
u32 read_field() {
    shadow.at<F.reg>().value = QRL_regr32(F.reg);
    return F.get(shadow.value<F.reg>());
}

// The enable and select bits of one queue of CP_CSQ_MODE for its mode.
template <RegField Enable, RegField Select>
void queue_mode(u8 mode) {
    switch (mode) {
        case QUEUE_ENABLED: shadow.mirror<Enable>(1).template mirror<Select>(0); break;
        case QUEUE_SELECTED: shadow.mirror<Enable>(1).template mirror<Select>(1); break;
        // The select bit keeps its old value, since only the enable is cleared.
        case QUEUE_DISABLED: shadow.mirror<Enable>(0); break;
        default: cp_check(false, "0", __LINE__);
    }
}
}  // namespace

// Made on first use and owned by the_cp: callers must not delete the pointer, nor keep it past
// cmdprcif_reset_state.
CmdPrcIf* CmdPrcIf::instance() {
    if (the_cp == nullptr) the_cp = std::make_unique<CmdPrcIf>();
    return the_cp.get();
}

// Writes the address as the whole register word, unshifted, whereas set_RB_baseAddr goes through
// the address field.
void CmdPrcIf::set_RB_base(u32 baseAddr) {
    cp_check(baseAddr < BASE_LIMIT, "baseAddr < 0x40000000", __LINE__);
    write_whole<CP_RB_BASE>(baseAddr);
}
void CmdPrcIf::set_RB_bufSize(u32 log2_Size64) {
    cp_check(log2_Size64 < 32, "log2_Size64 < 32", __LINE__);
    write_field<f::CP_RB_CNTL_BUF_SZ>(log2_Size64);
}
void CmdPrcIf::set_RB_blkSize(u32 log2_Size64) {
    cp_check(log2_Size64 < 32, "log2_Size64 < 32", __LINE__);
    write_field<f::CP_RB_CNTL_BLK_SZ>(log2_Size64);
}
void CmdPrcIf::set_RB_bufSwap(u8 mode) { write_field<f::CP_RB_CNTL_BUF_SWAP>(mode); }
void CmdPrcIf::set_RB_cntlBits18_19(u8 value) { write_field<f::CP_RB_CNTL_BITS_18_19>(value); }
// The field is a "no update" bit, so the flag is inverted: true writes 0.
void CmdPrcIf::set_RB_rptrUpdate(bool enable) { write_field<f::CP_RB_CNTL_NO_UPDATE>(enable ? 0 : 1); }
void CmdPrcIf::set_RB_rptrWrEnable(bool enable) { write_field<f::CP_RB_CNTL_RPTR_WR_ENA>(enable ? 1 : 0); }

// The field holds the address in 4-byte units, hence the alignment check: 0x1000 is stored as
// 0x400. The swap mode in the same register is kept through the shadow.
void CmdPrcIf::set_RB_rptrAddr(u32 PtrAddr) {
    cp_check(PtrAddr < BASE_LIMIT, "PtrAddr < 0x40000000", __LINE__);
    cp_check((PtrAddr & 0x00000003) == 0, "(PtrAddr & 0x00000003) == 0", __LINE__);
    write_field<f::CP_RB_RPTR_ADDR_ADDR>(PtrAddr >> 2);
}
void CmdPrcIf::set_RB_rptrSwap(u8 mode) {
    // The member keeps the byte as passed, apart from the field in the shadow.
    rptr_swap_ = mode;
    write_field<f::CP_RB_RPTR_ADDR_SWAP>(mode);
}
u32 CmdPrcIf::get_RB_rdPtr() { return read_field<f::CP_RB_RPTR_PTR>(); }

void CmdPrcIf::set_RB_wrPtr(u32 wrPtr) {
    cp_check(wrPtr < POINTER_LIMIT, "wrPtr < (1<<22)", __LINE__);
    write_field<f::CP_RB_WPTR_PTR>(wrPtr);
}
u32 CmdPrcIf::get_RB_wrPtr() { return read_field<f::CP_RB_WPTR_PTR>(); }

// Values from 2^28 pass the check and lose bit 28.
void CmdPrcIf::set_wptrDelay_clocks(u32 clocks) {
    cp_check(clocks < (1u << 29), "clocks < (1<<29)", __LINE__);
    // Shares its register with the write count; each setter keeps the other's field through the
    // shadow.
    write_field<f::CP_RB_WPTR_DELAY_CLOCKS>(clocks);
}
// Only the low byte is checked.
void CmdPrcIf::set_wptrDelay_writeCnt(u32 writeCnt) {
    cp_check(static_cast<u8>(writeCnt) < 16, "writeCnt < 16", __LINE__);
    write_field<f::CP_RB_WPTR_DELAY_WRITE_CNT>(writeCnt);
}

void CmdPrcIf::set_RB_rdPtrWR(u32 rdPtrWR) {
    cp_check(rdPtrWR < POINTER_LIMIT, "rdPtrWR < (1<<22)", __LINE__);
    write_field<f::CP_RB_RPTR_WR_PTR>(rdPtrWR);
}
u32 CmdPrcIf::get_RB_rdPtrWR() { return read_field<f::CP_RB_RPTR_WR_PTR>(); }

void CmdPrcIf::set_IB2_base(u32 baseAddr) {
    cp_check(baseAddr < BASE_LIMIT, "baseAddr < 0x40000000", __LINE__);
    write_whole<CP_IB2_BASE>(baseAddr);
}
void CmdPrcIf::set_IB2_bufSize(u32 size) {
    cp_check(size < POINTER_LIMIT, "size < (1<<22)", __LINE__);
    write_field<f::CP_IB2_BUFSZ_SIZE>(size);
}
u32 CmdPrcIf::get_IB2_bufSize() { return read_field<f::CP_IB2_BUFSZ_SIZE>(); }

void CmdPrcIf::set_IB_base(u32 baseAddr) {
    cp_check(baseAddr < BASE_LIMIT, "baseAddr < 0x40000000", __LINE__);
    write_whole<CP_IB_BASE>(baseAddr);
}
void CmdPrcIf::set_IB_bufSize(u32 size) {
    cp_check(size < POINTER_LIMIT, "size < (1<<22)", __LINE__);
    write_field<f::CP_IB_BUFSZ_SIZE>(size);
}
u32 CmdPrcIf::get_IB_bufSize() { return read_field<f::CP_IB_BUFSZ_SIZE>(); }

// Changing the mode also turns all three queues off, in a second register write. Call
// set_CSQ_queueModes after this, not before, or its enables are lost; the select bits and the two
// values stay in the shadow.
void CmdPrcIf::set_CSQ_mode(u32 mode) {
    write_field<f::CP_CSQ_CNTL_MODE>(mode);
    shadow.mirror<f::CP_CSQ_MODE_QUEUE0_ENABLE>(0)
        .mirror<f::CP_CSQ_MODE_QUEUE1_ENABLE>(0)
        .mirror<f::CP_CSQ_MODE_QUEUE2_ENABLE>(0);
    write<CP_CSQ_MODE>();
}
u8 CmdPrcIf::get_CSQ_cntl() {
    shadow.at<CP_CSQ_CNTL>().value = QRL_regr32(CP_CSQ_CNTL);
    return static_cast<u8>(shadow.value<CP_CSQ_CNTL>());
}
// The shift drops bits 0-8 and the cast keeps the next eight: a register of 0x1E00 gives 0x0F.
u8 CmdPrcIf::get_CSQ_cntlBits9_16() {
    shadow.at<CP_CSQ_CNTL>().value = QRL_regr32(CP_CSQ_CNTL);
    return static_cast<u8>(shadow.value<CP_CSQ_CNTL>() >> 9);
}

// Gathers three queue modes and two values in the shadow and sends them in one write. With a, b, c
// = 0, 1, 255, queue 0 is enabled with select 0, queue 1 enabled with select 1, and queue 2
// disabled.
void CmdPrcIf::set_CSQ_queueModes(u8 a, u8 b, u8 c, u8 d, u8 e) {
    queue_mode<f::CP_CSQ_MODE_QUEUE0_ENABLE, f::CP_CSQ_MODE_QUEUE0_SELECT>(a);
    queue_mode<f::CP_CSQ_MODE_QUEUE1_ENABLE, f::CP_CSQ_MODE_QUEUE1_SELECT>(b);
    queue_mode<f::CP_CSQ_MODE_QUEUE2_ENABLE, f::CP_CSQ_MODE_QUEUE2_SELECT>(c);
    shadow.mirror<f::CP_CSQ_MODE_VALUE_HIGH>(d).mirror<f::CP_CSQ_MODE_VALUE_LOW>(e);
    write<CP_CSQ_MODE>();
}

void CmdPrcIf::set_scratchMask(u32 mask) { write_field<f::SCRATCH_UMSK_MASK>(mask); }
void CmdPrcIf::set_scratchSwap(u8 mode) { write_field<f::SCRATCH_UMSK_SWAP>(mode); }
// The write-back address in 32-byte units: low five bits dropped.
void CmdPrcIf::set_scratchAddr(u32 address) { write_field<f::SCRATCH_ADDR_ADDR>(address >> 5); }

// The array holds n pairs, low word first, so it needs 2 * n words. The high word is written
// before the low one: n = 2 sends words 1, 0, 3, 2. An n of 0 writes only the address.
u32 CmdPrcIf::load_microcode(const u32* words, u32 n) {
    // Written once before the loop, which relies on the RAM address advancing by itself from pair
    // to pair.
    write_whole<CP_ME_RAM_ADDR>(0);
    for (u32 k = 0; k < n; ++k) {
        write_whole<CP_ME_RAM_DATAH>(words[2 * k + 1]);
        write_whole<CP_ME_RAM_DATAL>(words[2 * k]);
    }
    // Counts words, not pairs.
    return 2 * n;
}

// Overwrites the mode and the enables in the shadow. A caller that wants to restore them must
// first read shadow_CSQ_mode and shadow_queue_enables.
void CmdPrcIf::queue_off() {
    set_CSQ_cntlMode(0);
    set_queue_enables(0);
}
u32 CmdPrcIf::shadow_CSQ_mode() const { return f::CP_CSQ_CNTL_MODE.get(shadow.value<CP_CSQ_CNTL>()); }
// The bits stay in their register positions, so the result can go straight back into
// set_queue_enables.
u32 CmdPrcIf::shadow_queue_enables() const { return shadow.value<CP_CSQ_MODE>() & QUEUE_ENABLES; }
void CmdPrcIf::set_CSQ_cntlMode(u32 mode) { write_field<f::CP_CSQ_CNTL_MODE>(mode); }
// Takes only the three enable bits from the argument; the select bits and values of CP_CSQ_MODE
// are kept from the shadow.
void CmdPrcIf::set_queue_enables(u32 enables) {
    shadow.at<CP_CSQ_MODE>().value = (shadow.value<CP_CSQ_MODE>() & ~QUEUE_ENABLES) | (enables & QUEUE_ENABLES);
    write<CP_CSQ_MODE>();
}
void CmdPrcIf::clear_RB_wrPtr() { write_whole<CP_RB_WPTR>(0); }
// Stores the address in 4-byte units, so 0x1000 becomes 0x400 in the field. There is no range
// check, and the low two address bits are dropped.
void CmdPrcIf::set_RB_baseAddr(u32 address) { write_field<f::CP_RB_BASE_ADDR>(address >> 2); }
// Writes the same field as set_RB_bufSize, without its check that the value is below 32.
void CmdPrcIf::set_RB_bufSizeBits(u32 n) { write_field<f::CP_RB_CNTL_BUF_SZ>(n); }
void CmdPrcIf::set_RB_blkSizeBits(u32 n) { write_field<f::CP_RB_CNTL_BLK_SZ>(n); }
void CmdPrcIf::set_IB_baseAddr(u32 address) { write_field<f::CP_IB_BASE_ADDR>(address >> 2); }
void CmdPrcIf::set_IB2_baseAddr(u32 address) { write_field<f::CP_IB2_BASE_ADDR>(address >> 2); }

// Returns the shadows to their start state without writing any register, so they need not match
// the hardware afterwards. Pointers from an earlier instance() dangle after this.
void cmdprcif_reset_state() {
    shadow = CpShadow{};
    the_cp.reset();
}
