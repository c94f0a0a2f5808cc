// The command processor's register interface of the packet library: one
// operation per field of the ring, indirect-buffer, queue, scratch and
// micro-engine registers.  A write checks its argument, puts the field into
// the register's shadow (bits beyond the field's width dropped) and writes
// the whole shadow after a one-entry FIFO wait; a read refreshes the shadow
// and returns the field.  The shadows are program-lifetime, 0 at start, and
// shared by every user of the one object.
#pragma once
#include "inc/qrl_types.h"

class CmdPrcIf {
  public:
    // The one object, created on the first call.
    static CmdPrcIf* instance();

    void set_RB_base(u32 baseAddr);
    void set_RB_bufSize(u32 log2_Size64);
    void set_RB_blkSize(u32 log2_Size64);
    void set_RB_bufSwap(u8 mode);
    void set_RB_cntlBits18_19(u8 value);
    // The bit is set when the processor is not to write its read pointer back.
    void set_RB_rptrUpdate(bool enable);
    void set_RB_rptrWrEnable(bool enable);
    void set_RB_rptrAddr(u32 PtrAddr);
    // Also the swap mode read_rptr applies to the read pointer.
    void set_RB_rptrSwap(u8 mode);
    u8 get_RB_rptrSwap() const { return rptr_swap_; }
    u32 get_RB_rdPtr();
    void set_RB_wrPtr(u32 wrPtr);
    u32 get_RB_wrPtr();
    void set_wptrDelay_clocks(u32 clocks);
    void set_wptrDelay_writeCnt(u32 writeCnt);
    void set_RB_rdPtrWR(u32 rdPtrWR);
    u32 get_RB_rdPtrWR();
    void set_IB2_base(u32 baseAddr);
    void set_IB2_bufSize(u32 size);
    u32 get_IB2_bufSize();
    void set_IB_base(u32 baseAddr);
    void set_IB_bufSize(u32 size);
    u32 get_IB_bufSize();
    // The queue mode, then the three queue enables of CP_CSQ_MODE cleared.
    void set_CSQ_mode(u32 mode);
    u8 get_CSQ_cntl();
    u8 get_CSQ_cntlBits9_16();
    // Modes a, b, c: 0 enabled, 1 enabled and selected, 255 disabled;
    // d and e the two 7-bit values.
    void set_CSQ_queueModes(u8 a, u8 b, u8 c, u8 d, u8 e);
    void set_scratchMask(u32 mask);
    void set_scratchSwap(u8 mode);
    void set_scratchAddr(u32 address);
    // n entries of {low word, high word}: the address once, then each
    // entry's high and low word; returns the words written.
    u32 load_microcode(const u32* words, u32 n);

    // The packet library's set-up: field writes without range checks.
    // Queue off: the queue mode 0, then the three queue enables cleared.
    void queue_off();
    // The queue mode and the three queue enables as the shadows hold them.
    u32 shadow_CSQ_mode() const;
    u32 shadow_queue_enables() const;
    // The queue mode alone; the three queue enables alone (bits 31, 29, 27).
    void set_CSQ_cntlMode(u32 mode);
    void set_queue_enables(u32 enables);
    // CP_RB_WPTR := 0, the whole register.
    void clear_RB_wrPtr();
    void set_RB_baseAddr(u32 address);  // bits 31-2
    void set_RB_bufSizeBits(u32 n);     // bits 5-0
    void set_RB_blkSizeBits(u32 n);     // bits 13-8
    void set_IB_baseAddr(u32 address);  // bits 31-2
    void set_IB2_baseAddr(u32 address); // bits 31-2

  private:
    u8 rptr_swap_ = 0;
};

// The object and every shadow back to their load-time values.
void cmdprcif_reset_state();
