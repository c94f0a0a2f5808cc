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

    // Indirect buffers: packets collected in a host buffer, each closed one
    // followed by a write of the next synchronisation value to scratch
    // register 0; an insertion copies the host buffer into the indirect
    // memory and, into the ring, launches the pending batch.
    void open_ib_type0_packet(bool one_register, u16 index);
    void open_ib_type3_packet(u8 opcode);
    void push_ib(u32 word);
    void push_ib_float(float value);
    void close_ib_packet(bool trace);
    void send_ib_type2_packet();
    void send_ib_type1_packet(u32 regIndex1, u32 regIndex2, u32 data1, u32 data2);
    void insert_ib_into_ring(bool trace);
    void insert_ib_into_indirect(bool trace);
    u32 get_IB_Avail() const { return IB_Avail; }
    void open_ib2_type0_packet(bool one_register, u16 index);
    void open_ib2_type3_packet(u8 opcode);
    void push_ib2(u32 word);
    void push_ib2_float(float value);
    void close_ib2_packet(bool trace);
    void send_ib2_type2_packet();
    void send_ib2_type1_packet(u32 regIndex1, u32 regIndex2, u32 data1, u32 data2);
    void insert_ib2_into_ring(bool trace);
    void insert_ib2_into_indirect(bool trace);
    u32 get_IB2_Avail() const { return IB2_Avail; }
    // Until the synchronisation word equals value; a word that never comes
    // ends in the FIFO time-out of the command-processor idle wait.
    void wait_for_sync(u32 value, bool trace);

    // Packets from hexadecimal words: a file in the data-file directory, or
    // an array of `length` words (returns the index past the last packet).
    void input_file_packets(const char* name, bool verbose);
    u32 input_packets(const u32* words, u32 length, bool verbose);

    // Set-up of the processor's ring, queues, read pointer, indirect-buffer
    // bases and synchronisation word, on the register interface's shadows.
    void set_ring_base(u32 address);
    void set_csq_mode(u8 mode);
    void set_csq_queue_modes(u8 a, u8 b, u8 c, u8 d, u8 e);
    void set_rb_size_log2(u32 n);
    void set_rb_block_size_log2(u32 n);
    void set_rb_cntl_bits18_19(u8 value);
    void set_buffer_swap(u8 mode);
    void swap_value(u32& value) const;
    void set_rptr_location(u32 offset);
    void set_read_index(u32 value);
    void set_rptr_wr_value(u32 value) { rptr_override_ = value; }
    void write_rptr_wr();
    void set_rptr_write_enable(bool enable);
    void set_write_index(u32 value) { host_wr_indx_ = value; }
    u32 get_write_index() const { return host_wr_indx_; }
    void set_ib_base(u32 address);
    void set_ib2_base(u32 address);
    void set_sync_location(u32 offset);
    // Records the flag; true also opens the PCI GART window.
    void set_pci_gart(bool on);

    // What tests read back.
    u32 ring_base() const { return ring_base_; }
    u32 sync_location() const { return sync_location_; }
    u32 host_write_index() const { return host_wr_indx_; }
    u32 host_read_index() const { return _hostRdIndx; }
    u32 ring_free_words() const { return ring_free_; }
    u32 ib_base() const { return ib_base_; }
    u32 ib2_base() const { return ib2_base_; }
    u32 sync_counter() const { return sync_counter_; }
    bool pci_gart() const { return pci_gart_; }
    const std::vector<u32>& ib_host() const { return ib_host_; }
    const std::vector<u32>& ib2_host() const { return ib2_host_; }

    // An indirect packet being built.
    struct IbPacket {
        u32 start = 0;   // host-buffer index of its header
        u32 count = 0;   // words so far, header included
        u32 header = 0;
        u32 type = 0;
    };
    // One of the two indirect streams (korva4lib_ib.cpp).
    struct IbStream;

  private:
    void open_ib(const IbStream& s, u32 type, u32 header);
    void push_to(const IbStream& s, u32 word);
    void close_ib(const IbStream& s, bool trace);
    void send_ib_type2(const IbStream& s);
    void send_ib_type1(const IbStream& s, u32 regIndex1, u32 regIndex2, u32 data1, u32 data2);
    void copy_into_indirect(const IbStream& s);
    void launch_batch(const IbStream& s);
    void insert_into_indirect(const IbStream& s, bool trace, bool into_ring);
    void insert_into_ring(const IbStream& s, bool trace);
    void add_to_indirect(const IbStream& s, bool trace);
    void restart_full_indirect(const IbStream& s, bool trace);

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
    bool rptr_location_set_ = false;
    u32 host_wr_indx_ = 0;
    u32 _hostIBIndx = 0;
    u32 _hostIB2Indx = 0;
    u32 rptr_override_ = 0;
    std::vector<u32> ring_host_;
    std::vector<u32> ib_host_;
    std::vector<u32> ib2_host_;
    u32 sync_counter_ = 0;
    u32 pending_sync_ = 0;
    // The synchronisation value that the CP leaves in the word once it has
    // run everything copied into the indirect memory so far.
    u32 last_copied_sync_ = 0;
    // The last synchronisation value in each host buffer, 0 for none.
    u32 ib_host_sync_ = 0;
    u32 ib2_host_sync_ = 0;
    IbPacket ib_packet_;
    IbPacket ib2_packet_;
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
