// The packet library's indirect buffers IB and IB2 and the synchronisation
// word.  Packets for either stream are collected in its host buffer; each
// closed packet ends with a write of the next synchronisation value to
// SCRATCH_REG0, which the processor mirrors into the word at the sync
// location.  An insertion copies a host buffer into the indirect memory
// that both streams share; an insertion into the ring also launches the
// whole pending batch with two one-register ring packets.  When the
// indirect memory cannot take a host buffer behind what it holds, the
// pending batch is launched, the library waits until the processor has run
// it, and the memory is refilled from its start.
#include <bit>

#include "primlib/pm4/korva4lib.h"
#include "primlib/pm4/pm4lib_support.h"
#include "primlib/primlib.h"
#include "qrl/cfg.h"
#include "qrl/fifo.h"
#include "qrl/pm4.h"
#include "qrl/regmap.h"

using pm4lib::check;

namespace {
// The launching registers and scratch register 0 by their register index.
constexpr u16 CP_IB_BASE_INDEX = qrl_reg::CP_IB_BASE >> 2;
constexpr u16 CP_IB_BUFSZ_INDEX = qrl_reg::CP_IB_BUFSZ >> 2;
constexpr u16 CP_IB2_BASE_INDEX = qrl_reg::CP_IB2_BASE >> 2;
constexpr u16 CP_IB2_BUFSZ_INDEX = qrl_reg::CP_IB2_BUFSZ >> 2;
// The type-0 header of a write of one word to SCRATCH_REG0.
constexpr u32 SYNC_WRITE_HEADER = qrl_reg::SCRATCH_REG0 >> 2;
constexpr u32 SYNC_WRITE_WORDS = 2;
}  // namespace

// What differs between IB and IB2: their fields, launching registers and
// texts.  Both share the indirect memory, the sync counter and the pending
// count.
struct Korva4Lib::IbStream {
    std::vector<u32> Korva4Lib::*host;
    u32 Korva4Lib::*index;
    u32 Korva4Lib::*avail;
    bool Korva4Lib::*open;
    IbPacket Korva4Lib::*packet;
    u32 Korva4Lib::*host_sync;
    u32 Korva4Lib::*base;
    const u32* size;
    u16 base_index, size_index;
    const char* not_open;
    const char* is_open;
    const char* avail_text;
    const char* has_data;
    const char* entry_text;
    const char* index_text;
    bool says_full;
    const char* closing;
    const char* into_ring;
    const char* into_indirect;
    static const IbStream IB, IB2;
};

const Korva4Lib::IbStream Korva4Lib::IbStream::IB{&Korva4Lib::ib_host_,
                             &Korva4Lib::_hostIBIndx,
                             &Korva4Lib::IB_Avail,
                             &Korva4Lib::packetOpenIB,
                             &Korva4Lib::ib_packet_,
                             &Korva4Lib::ib_host_sync_,
                             &Korva4Lib::ib_base_,
                             &Korva4Lib::IB_BUF_SIZE,
                             CP_IB_BASE_INDEX,
                             CP_IB_BUFSZ_INDEX,
                             "!packetOpenIB",
                             "packetOpenIB",
                             "IB_Avail",
                             "ibPacketCnt >= 2",
                             "!packetOpen && !packetOpenIB",
                             "_hostIBIndx < FIFO_cfgptr->indirect_memsize / 4",
                             true,
                             "Closing Indirect Packet Type ",
                             "Inserting IB data into Ring Buffer. Total of ",
                             "Inserting IB data into Indirect Buffer. Total of "};
const Korva4Lib::IbStream Korva4Lib::IbStream::IB2{&Korva4Lib::ib2_host_,
                              &Korva4Lib::_hostIB2Indx,
                              &Korva4Lib::IB2_Avail,
                              &Korva4Lib::packetOpenIB2,
                              &Korva4Lib::ib2_packet_,
                              &Korva4Lib::ib2_host_sync_,
                              &Korva4Lib::ib2_base_,
                              &Korva4Lib::IB2_BUF_SIZE,
                              CP_IB2_BASE_INDEX,
                              CP_IB2_BUFSZ_INDEX,
                              "!packetOpenIB2",
                              "packetOpenIB2",
                              "IB2_Avail",
                              "ib2PacketCnt >= 2",
                              "!packetOpen && !packetOpenIB && !packetOpenIB2",
                              "_hostIB2Indx < FIFO_cfgptr->indirect_memsize / 4",
                              false,
                              "Closing Indirect 2 Packet Type ",
                              "Inserting IB2 data into Ring Buffer. Total of ",
                              "Inserting IB2 data into Indirect Buffer. Total of "};

namespace {
void say_count(const char* text, u32 words) {
    Primlib::print("%s%lu words.\n", text, static_cast<unsigned long>(words));
}
}  // namespace

// --- Appending to a host buffer ---------------------------------------------

// The header's place is taken now; the header itself is written at the close.
void Korva4Lib::open_ib(const IbStream& s, u32 type, u32 header) {
    check(!(this->*s.open), s.not_open, __LINE__);
    check(this->*s.avail >= 1, s.avail_text, __LINE__);
    IbPacket& p = this->*s.packet;
    p = IbPacket{this->*s.index, 1, header, type};
    this->*s.index += 1;
    this->*s.avail -= 1;
    this->*s.open = true;
}

void Korva4Lib::push_to(const IbStream& s, u32 word) {
    check(this->*s.open, s.is_open, __LINE__);
    check(this->*s.avail >= 1, s.avail_text, __LINE__);
    (this->*s.host)[this->*s.index] = word;
    this->*s.index += 1;
    this->*s.avail -= 1;
    (this->*s.packet).count += 1;
}

// A packet needs a data word: a count of -1 would wrap into the header.
// The synchronisation write goes inside the open packet, so the word count
// traced includes it.
void Korva4Lib::close_ib(const IbStream& s, bool trace) {
    check(this->*s.open, s.is_open, __LINE__);
    IbPacket& p = this->*s.packet;
    check(p.count >= 2, s.has_data, __LINE__);
    (this->*s.host)[p.start] = p.header | (p.count - 2) << 16;
    push_to(s, SYNC_WRITE_HEADER);
    sync_counter_ += 1;
    push_to(s, sync_counter_);
    this->*s.host_sync = sync_counter_;
    pending_sync_ += 1;
    this->*s.open = false;
    if (trace)
        Primlib::print("%s%lu of %lu words.\n", s.closing, static_cast<unsigned long>(p.type),
                       static_cast<unsigned long>(p.count));
}

void Korva4Lib::send_ib_type2(const IbStream& s) {
    check(!(this->*s.open), s.not_open, __LINE__);
    check(this->*s.avail >= 1, s.avail_text, __LINE__);
    (this->*s.host)[this->*s.index] = pm4lib::TYPE2_FILLER;
    this->*s.index += 1;
    this->*s.avail -= 1;
}

void Korva4Lib::send_ib_type1(const IbStream& s, u32 regIndex1, u32 regIndex2, u32 data1, u32 data2) {
    check(!(this->*s.open), s.not_open, __LINE__);
    check(this->*s.avail >= 3, s.avail_text, __LINE__);
    check(regIndex2 < pm4lib::TYPE1_REGISTER_LIMIT, "regIndex2 < 0x800", __LINE__);
    check(regIndex1 < pm4lib::TYPE1_REGISTER_LIMIT, "regIndex1 < 0x800", __LINE__);
    std::vector<u32>& host = this->*s.host;
    const u32 at = this->*s.index;
    host[at] = pm4lib::TYPE1_HEADER | regIndex2 << 11 | regIndex1;
    host[at + 1] = data1;
    host[at + 2] = data2;
    this->*s.index += 3;
    this->*s.avail -= 3;
}

// --- Insertions -------------------------------------------------------------

// The host buffer behind what the indirect memory holds; its last
// synchronisation value is then the one the processor leaves last.
void Korva4Lib::copy_into_indirect(const IbStream& s) {
    const std::vector<u32>& host = this->*s.host;
    for (u32 i = 0; i < this->*s.index; ++i) pm4ind_write(host[i]);
    if (this->*s.host_sync != 0) last_copied_sync_ = this->*s.host_sync;
    this->*s.host_sync = 0;
}

// The pending batch to the processor: its start and its size in words.
void Korva4Lib::launch_batch(const IbStream& s) {
    const FIFO_CFG& c = *FIFO_cfgptr;
    write_register(this->*s.base + c.indirect_start * 4, s.base_index, false);
    write_register(c.indirect_written, s.size_index, false);
}

// The memory is refilled only once the processor has run what it holds:
// the pending batch is launched and handed over, and the wait is for the
// value the last copied synchronisation write leaves.
void Korva4Lib::restart_full_indirect(const IbStream& s, bool trace) {
    if (FIFO_cfgptr->indirect_written != 0) launch_batch(s);
    submit();
    wait_for_sync(last_copied_sync_, trace);
    pm4ind_start(0);
}

// The checks, the full test and the copy that both insertions make; only
// IB's insertion into the ring says when the memory is full.
void Korva4Lib::insert_into_indirect(const IbStream& s, bool trace, bool into_ring) {
    check(!packetOpen && !packetOpenIB && !(this->*s.open), s.entry_text, __LINE__);
    check(this->*s.index < FIFO_cfgptr->indirect_memsize / 4, s.index_text, __LINE__);
    if (this->*s.index + FIFO_cfgptr->indirect_count > *s.size) {
        if (into_ring && s.says_full) Primlib::print("We think the IB is full\n");
        restart_full_indirect(s, trace);
    }
    copy_into_indirect(s);
}

// The batch is closed: the next copy starts a new one behind it.
void Korva4Lib::insert_into_ring(const IbStream& s, bool trace) {
    insert_into_indirect(s, trace, true);
    if (trace) say_count(s.into_ring, this->*s.index);
    launch_batch(s);
    FIFO_CFG& c = *FIFO_cfgptr;
    c.indirect_written = 0;
    c.indirect_start = c.indirect_count;
    this->*s.avail = *s.size;
    this->*s.index = 0;
    pending_sync_ = 0;
}

// The copied words join the pending batch; the free count keeps counting
// down and the pending synchronisation writes stay.
void Korva4Lib::add_to_indirect(const IbStream& s, bool trace) {
    const u32 words = this->*s.index;
    insert_into_indirect(s, trace, false);
    if (trace) say_count(s.into_indirect, words);
    this->*s.index = 0;
}

// --- The synchronisation word -------------------------------------------------

// Each poll is a fresh read of video memory.  A word that never comes ends
// in the FIFO time-out of the command-processor idle wait; should its
// handler return, the run ends here.
void Korva4Lib::wait_for_sync(u32 value, bool trace) {
    const u32 at = QRL_cfgptr->mem_mapping + sync_location_;
    u32 word = plat_peek32(at);
    if (trace) Primlib::print("waiting for sync  0x%08lx ....", static_cast<unsigned long>(value));
    u32 tries = 1;
    pm4lib::WaitBound bound;
    while (word != value) {
        if (bound.expired()) {
            FIFO_timeout(FIFO_WAIT_PM4IDLE);
            QRL_assert_failed("sync word", "pm4lib", __LINE__);
        }
        word = plat_peek32(at);
        ++tries;
    }
    if (trace) Primlib::print(" found after %lu tries\n", static_cast<unsigned long>(tries));
}

// --- The two streams' operations ----------------------------------------------

void Korva4Lib::open_ib_type0_packet(bool one_register, u16 index) {
    open_ib(IbStream::IB, 0, static_cast<u32>(one_register) << 15 | (index & 0x7FFFu));
}
void Korva4Lib::open_ib_type3_packet(u8 opcode) { open_ib(IbStream::IB, 3, pm4lib::TYPE3_HEADER | static_cast<u32>(opcode) << 8); }
void Korva4Lib::push_ib(u32 word) { push_to(IbStream::IB, word); }
void Korva4Lib::push_ib_float(float value) { push_to(IbStream::IB, std::bit_cast<u32>(value)); }
void Korva4Lib::close_ib_packet(bool trace) { close_ib(IbStream::IB, trace); }
void Korva4Lib::send_ib_type2_packet() { send_ib_type2(IbStream::IB); }
void Korva4Lib::send_ib_type1_packet(u32 regIndex1, u32 regIndex2, u32 data1, u32 data2) {
    send_ib_type1(IbStream::IB, regIndex1, regIndex2, data1, data2);
}
void Korva4Lib::insert_ib_into_ring(bool trace) { insert_into_ring(IbStream::IB, trace); }
void Korva4Lib::insert_ib_into_indirect(bool trace) { add_to_indirect(IbStream::IB, trace); }

void Korva4Lib::open_ib2_type0_packet(bool one_register, u16 index) {
    open_ib(IbStream::IB2, 0, static_cast<u32>(one_register) << 15 | (index & 0x7FFFu));
}
void Korva4Lib::open_ib2_type3_packet(u8 opcode) {
    open_ib(IbStream::IB2, 3, pm4lib::TYPE3_HEADER | static_cast<u32>(opcode) << 8);
}
void Korva4Lib::push_ib2(u32 word) { push_to(IbStream::IB2, word); }
void Korva4Lib::push_ib2_float(float value) { push_to(IbStream::IB2, std::bit_cast<u32>(value)); }
void Korva4Lib::close_ib2_packet(bool trace) { close_ib(IbStream::IB2, trace); }
void Korva4Lib::send_ib2_type2_packet() { send_ib_type2(IbStream::IB2); }
void Korva4Lib::send_ib2_type1_packet(u32 regIndex1, u32 regIndex2, u32 data1, u32 data2) {
    send_ib_type1(IbStream::IB2, regIndex1, regIndex2, data1, data2);
}
void Korva4Lib::insert_ib2_into_ring(bool trace) { insert_into_ring(IbStream::IB2, trace); }
void Korva4Lib::insert_ib2_into_indirect(bool trace) { add_to_indirect(IbStream::IB2, trace); }
