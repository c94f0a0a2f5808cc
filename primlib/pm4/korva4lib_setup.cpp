// The packet library's set-up operations: the processor's ring base and
// size, its queue modes, the read pointer's handling, the indirect-buffer
// bases, the synchronisation word's place and the PCI GART flag.  Every
// register write is a field write on the shadows the register interface
// keeps, so what one sets stays in what the other writes.
#include <algorithm>

#include "primlib/pm4/korva4lib.h"
#include "primlib/pm4/pci_gart.h"
#include "primlib/pm4/pm4lib_support.h"
#include "qrl/cfg.h"

using pm4lib::check;

namespace {
// 2 << n words: a ring of more than 2^31 words has no meaning.
constexpr u32 RB_SIZE_LOG2_MAX = 30;
}  // namespace

// The queue is off while the base moves; its enables come back if any was
// set, else its mode.
void Korva4Lib::set_ring_base(u32 address) {
    const u32 mode = theCP->shadow_CSQ_mode();
    const u32 enables = theCP->shadow_queue_enables();
    theCP->queue_off();
    theCP->set_RB_baseAddr(address);
    ring_base_ = address;
    theCP->clear_RB_wrPtr();
    if (enables != 0)
        theCP->set_queue_enables(enables);
    else
        theCP->set_CSQ_cntlMode(mode);
}

void Korva4Lib::set_csq_mode(u8 mode) {
    theCP->queue_off();
    theCP->clear_RB_wrPtr();
    theCP->set_CSQ_cntlMode(mode);
}

void Korva4Lib::set_csq_queue_modes(u8 a, u8 b, u8 c, u8 d, u8 e) {
    theCP->queue_off();
    theCP->clear_RB_wrPtr();
    theCP->set_CSQ_queueModes(a, b, c, d, e);
}

// The host buffers keep their size: the ring's holds a whole packet of
// any size the builders accept, and close_packet refuses one the new ring
// cannot take.  The cached free count is dropped so the next query reads
// the read pointer.
void Korva4Lib::set_rb_size_log2(u32 n) {
    theCP->set_RB_bufSizeBits(n);
    RB_BUF_SIZE = 2u << std::min(n, RB_SIZE_LOG2_MAX);
    ring_free_ = 0;
}

void Korva4Lib::set_rb_block_size_log2(u32 n) { theCP->set_RB_blkSizeBits(n); }
void Korva4Lib::set_rb_cntl_bits18_19(u8 value) { theCP->set_RB_cntlBits18_19(value); }

void Korva4Lib::set_buffer_swap(u8 mode) {
    theCP->set_RB_bufSwap(mode);
    buffer_swap_ = mode;
}

void Korva4Lib::swap_value(u32& value) const { value = pm4lib::swap_bytes(value, buffer_swap_); }

// The word must lie whole inside video memory.
void Korva4Lib::set_rptr_location(u32 offset) {
    check(offset <= QRL_cfgptr->mem_size - 4, "PtrAddr <= QRL_cfgptr->mem_size - 4", __LINE__);
    rptr_location_ = offset;
    rptr_location_set_ = true;
    plat_poke32(QRL_cfgptr->mem_mapping + offset, 0);
    theCP->set_RB_rptrAddr(offset);
}

// Only once the read pointer's place is known.
void Korva4Lib::set_read_index(u32 value) {
    check(rptr_location_set_, "rptrLocationSet", __LINE__);
    _hostRdIndx = value;
    plat_poke32(QRL_cfgptr->mem_mapping + rptr_location_, value);
}

void Korva4Lib::write_rptr_wr() { theCP->set_RB_rdPtrWR(rptr_override_); }

void Korva4Lib::set_rptr_write_enable(bool enable) {
    rptr_write_enable_ = enable;
    theCP->set_RB_rptrWrEnable(enable);
}

void Korva4Lib::set_ib_base(u32 address) {
    theCP->set_IB_baseAddr(address);
    ib_base_ = address;
}

void Korva4Lib::set_ib2_base(u32 address) {
    theCP->set_IB2_baseAddr(address);
    ib2_base_ = address;
}

// The word must lie whole inside video memory; the processor writes it at
// the offset's 32-byte unit.
void Korva4Lib::set_sync_location(u32 offset) {
    check(offset <= QRL_cfgptr->mem_size - 4, "SyncAddr <= QRL_cfgptr->mem_size - 4", __LINE__);
    theCP->set_scratchAddr(offset);
    sync_location_ = offset;
}

// A false flag leaves an open window as it is.
void Korva4Lib::set_pci_gart(bool on) {
    pci_gart_ = on;
    if (on) setup_pci_gart_aperture();
}
