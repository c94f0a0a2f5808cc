// The packet library: PM4 packets assembled in a host buffer and handed to
// the command processor's ring when they are finished, the ring's free-space
// accounting and the one-register write of the register-write path.  One
// object per program, created on first use and set up once by init from the
// ring the hardware access library configured.
#pragma once
#include <vector>

#include "primlib/pm4/cmdprcif.h"
#include "inc/qrl_types.h"

class Korva4Lib {
  public:
    // A ring packet holds at most this many words, header included.
    static constexpr u32 MAX_PACKET_CNT = 16383;
    // The ring's size in words, and the indirect buffers' (1024 until init).
    static u32 RB_BUF_SIZE;
    static u32 IB_BUF_SIZE;
    static u32 IB2_BUF_SIZE;

    // The one object, created on the first call.
    static Korva4Lib* instance();
    Korva4Lib();

    bool is_initialized() const { return initialized_; }
    // Sets the object up once; a second call only warns.
    void init(bool unused = false);

    void open_type0_packet(bool one_register, u16 index);
    void open_type3_packet(u8 opcode);
    void push(u32 word);
    void push_float(float value);
    void close_packet(bool trace);
    void send_type2_packet();
    void send_type1_packet(u32 regIndex1, u32 regIndex2, u32 data1, u32 data2);
    // One-word type-0 packet for the register of index (byte offset / 4).
    void write_register(u32 value, u16 index, bool trace);
    // The first n words of the ring host buffer into the ring.
    void commit_packet(u32 n);
    // Free ring words minus one.
    u32 ring_free_space();
    // Until ring_free_space is at least needed, bounded like the FIFO waits.
    void wait_ring_space(u32 needed);
    // The ring read index, rearranged by the read-pointer swap mode.
    u32 read_rptr();
    void set_auto_commit(bool on) { auto_commit_ = on; }
    void submit();

    // What tests read back.
    u32 ring_base() const { return ring_base_; }
    u32 sync_location() const { return sync_location_; }
    u32 host_write_index() const { return host_wr_indx_; }
    u32 host_read_index() const { return _hostRdIndx; }
    u32 ring_free_words() const { return ring_free_; }

  private:
    CmdPrcIf* theCP;
    bool initialized_ = false;
    u32 ring_base_ = 0;
    u32 ib_base_ = 0;
    u32 ib2_base_ = 0;
    u32 sync_location_ = 0;
    u8 buffer_swap_ = 0;
    bool auto_commit_ = false;
    bool pci_gart_ = false;
    bool rptr_write_enable_ = false;
    u32 _hostRdIndx = 0;
    u32 rptr_location_ = 0;
    u32 host_wr_indx_ = 0;
    u32 _hostIBIndx = 0;
    u32 _hostIB2Indx = 0;
    u32 rptr_override_ = 0;
    std::vector<u32> ring_host_;
    std::vector<u32> ib_host_;
    std::vector<u32> ib2_host_;
    u32 sync_counter_ = 0;
    u32 pending_sync_ = 0;
    bool packetOpen = false;
    bool packetOpenIB = false;
    u32 IB_Avail = 0;
    bool packetOpenIB2 = false;
    u32 IB2_Avail = 0;
    u32 ring_free_ = 0;
    u32 packetIndx = 0;
    u32 header_ = 0;
    u32 type_ = 0;
};

// The object with its host buffers gone and the class sizes at their
// load-time values.
void korva4lib_reset_state();
