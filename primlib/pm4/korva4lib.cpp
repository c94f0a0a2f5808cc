// The packet library's core: the object and its set-up, the ring packet
// builders of the four packet types, the hand-over of a finished packet to
// the ring and the ring's free-space accounting.
#include "primlib/pm4/korva4lib.h"

#include <algorithm>
#include <bit>
#include <memory>

#include "primlib/primlib.h"
#include "qrl/cfg.h"
#include "qrl/debug.h"
#include "qrl/fifo.h"
#include "qrl/pm4.h"
#include "platform/platform.h"
#include "primlib/pm4/pm4lib_support.h"

u32 Korva4Lib::RB_BUF_SIZE = 1024;
u32 Korva4Lib::IB_BUF_SIZE = 1024;
u32 Korva4Lib::IB2_BUF_SIZE = 1024;

using pm4lib::check;
using pm4lib::TYPE1_HEADER;
using pm4lib::TYPE1_REGISTER_LIMIT;
using pm4lib::TYPE2_FILLER;
using pm4lib::TYPE3_HEADER;

namespace {
constexpr u32 DEFAULT_BUF_SIZE = 1024;
constexpr u32 SYNC_START = 0x01010101;
constexpr u32 SYNC_BYTES = 32;  // the synchronisation block at the end of video memory

std::unique_ptr<Korva4Lib> the_lib;

void print_summary(u32 ring_base, u32 ib_base, u32 ib2_base) {
    Primlib::print(
        "\nCompleted Initialization of Korva4Lib:\n\n"
        "\tRing Buffer  Base   = 0x%lx\n\tIndirect Buf Base   = 0x%lx\n\tIndirect Buf 2 Base = 0x%lx\n"
        "\tRB  buffer set to = %lu KBytes\n\tIB  buffer set to = %lu KBytes\n\tIB2 buffer set to = %lu KBytes\n\n",
        static_cast<unsigned long>(ring_base), static_cast<unsigned long>(ib_base),
        static_cast<unsigned long>(ib2_base), static_cast<unsigned long>(Korva4Lib::RB_BUF_SIZE * 4 / 1024),
        static_cast<unsigned long>(Korva4Lib::IB_BUF_SIZE * 4 / 1024),
        static_cast<unsigned long>(Korva4Lib::IB2_BUF_SIZE * 4 / 1024));
}
}  // namespace

Korva4Lib* Korva4Lib::instance() {
    if (the_lib == nullptr) the_lib = std::make_unique<Korva4Lib>();
    return the_lib.get();
}

Korva4Lib::Korva4Lib() : theCP(CmdPrcIf::instance()) { check(theCP != nullptr, "theCP", __LINE__); }

// Every size and address comes from the ring the hardware access library
// placed; without one there is nothing to set up.
void Korva4Lib::init(bool) {
    if (initialized_) {
        Primlib::print("\n****WARNING**** - Attempt to re-initialize Korva4Lib.\n");
        Primlib::print("*** Command Ignored...\n");
        return;
    }
    const FIFO_CFG& c = *FIFO_cfgptr;
    check(c.pm4buf_location != FIFO_RB_LOC_UNDEFINED, "FIFO_cfgptr->pm4buf_location != FIFO_RB_LOC_UNDEFINED",
          __LINE__);
    RB_BUF_SIZE = c.main_memsize / 4;
    IB_BUF_SIZE = IB2_BUF_SIZE = c.indirect_memsize / 4;

    // A packet of up to MAX_PACKET_CNT words is assembled whatever the ring
    // size; the indirect buffers are filled over their whole size.
    ring_host_.assign(std::max(RB_BUF_SIZE, MAX_PACKET_CNT), TYPE2_FILLER);
    ib_host_.assign(std::max(RB_BUF_SIZE, IB_BUF_SIZE), TYPE2_FILLER);
    ib2_host_.assign(std::max(RB_BUF_SIZE, IB2_BUF_SIZE), TYPE2_FILLER);
    auto_commit_ = true;
    pci_gart_ = false;

    ring_base_ = c.pm4buf_gaddress + c.main_offset;
    ib_base_ = ib2_base_ = ring_base_ + c.indirect_offset;

    // The last 32 bytes of video memory; the processor writes its scratch
    // registers back there.
    sync_location_ = QRL_cfgptr->mem_size - SYNC_BYTES;
    sync_counter_ = last_copied_sync_ = SYNC_START;
    pending_sync_ = ib_host_sync_ = ib2_host_sync_ = 0;
    ib_packet_ = ib2_packet_ = IbPacket{};
    rptr_location_set_ = false;
    plat_poke32(QRL_cfgptr->mem_mapping + sync_location_, sync_counter_);

    host_wr_indx_ = _hostIBIndx = _hostIB2Indx = 0;
    rptr_override_ = 0;
    _hostRdIndx = FIFO_get_rptr();
    buffer_swap_ = 0;
    rptr_write_enable_ = false;

    theCP->set_scratchAddr(sync_location_);
    theCP->set_scratchMask(0xFF);
    theCP->set_scratchSwap(0);

    packetOpen = packetOpenIB = packetOpenIB2 = false;
    IB_Avail = IB_BUF_SIZE;
    IB2_Avail = IB2_BUF_SIZE;
    ring_free_ = RB_BUF_SIZE;
    initialized_ = true;
    print_summary(ring_base_, ib_base_, ib2_base_);
}

void Korva4Lib::open_type0_packet(bool one_register, u16 index) {
    check(!packetOpen, "!packetOpen", __LINE__);
    type_ = 0;
    packetIndx = 1;
    header_ = static_cast<u32>(one_register) << 15 | (index & 0x7FFFu);
    packetOpen = true;
}

// The opcode is not checked against the micro-engine's list.
void Korva4Lib::open_type3_packet(u8 opcode) {
    check(!packetOpen, "!packetOpen", __LINE__);
    type_ = 3;
    packetIndx = 1;
    header_ = TYPE3_HEADER | static_cast<u32>(opcode) << 8;
    packetOpen = true;
}

void Korva4Lib::push(u32 word) {
    check(packetOpen, "packetOpen", __LINE__);
    check(packetIndx < MAX_PACKET_CNT, "packetIndx < MAX_PACKET_CNT", __LINE__);
    ring_host_[packetIndx++] = word;
}

void Korva4Lib::push_float(float value) { push(std::bit_cast<u32>(value)); }

// A packet needs a data word (a count of -1 would wrap into the header),
// and one that would not fit the ring is refused before a word reaches it.
void Korva4Lib::close_packet(bool trace) {
    check(packetOpen, "packetOpen", __LINE__);
    check(packetIndx >= 2, "packetIndx >= 2", __LINE__);
    check(packetIndx < RB_BUF_SIZE, "packetIndx < RB_BUF_SIZE", __LINE__);
    header_ |= (packetIndx - 2) << 16;
    ring_host_[0] = header_;
    commit_packet(packetIndx);
    packetOpen = false;
    if (trace)
        Primlib::print("Sending Packet Type %lu of %lu words.\n", static_cast<unsigned long>(type_),
                       static_cast<unsigned long>(packetIndx));
}

void Korva4Lib::send_type2_packet() {
    check(!packetOpen, "!packetOpen", __LINE__);
    wait_ring_space(1);
    ring_host_[0] = TYPE2_FILLER;
    packetIndx = 1;
    commit_packet(1);
}

void Korva4Lib::send_type1_packet(u32 regIndex1, u32 regIndex2, u32 data1, u32 data2) {
    check(!packetOpen, "!packetOpen", __LINE__);
    wait_ring_space(1);
    check(regIndex2 < TYPE1_REGISTER_LIMIT, "regIndex2 < 0x800", __LINE__);
    check(regIndex1 < TYPE1_REGISTER_LIMIT, "regIndex1 < 0x800", __LINE__);
    ring_host_[0] = TYPE1_HEADER | regIndex2 << 11 | regIndex1;
    ring_host_[1] = data1;
    ring_host_[2] = data2;
    packetIndx = 3;
    commit_packet(3);
}

void Korva4Lib::write_register(u32 value, u16 index, bool trace) {
    open_type0_packet(false, index);
    push(value);
    close_packet(trace);
}

void Korva4Lib::commit_packet(u32 n) {
    ring_free_ = n < ring_free_ ? ring_free_ - n : 0;
    for (u32 i = 0; i < n; ++i) pm4_write(ring_host_[i]);
    if (auto_commit_) pm4_submit();
    FIFO_cfgptr->read_index = FIFO_get_rptr();
    host_wr_indx_ = FIFO_cfgptr->write_index;
    _hostRdIndx = FIFO_cfgptr->read_index;
}

// The read pointer is fetched only once at most half the ring plus one is
// known to be free.
u32 Korva4Lib::ring_free_space() {
    if (ring_free_ <= RB_BUF_SIZE / 2 + 1) {
        _hostRdIndx = read_rptr();
        const i64 d = static_cast<i64>(_hostRdIndx) - static_cast<i64>(host_wr_indx_);
        ring_free_ = d == 0 ? RB_BUF_SIZE : d > 0 ? static_cast<u32>(d) : static_cast<u32>(d + RB_BUF_SIZE);
    }
    return ring_free_ - 1;
}

// A ring the processor never drains ends in the FIFO time-out of the
// ring-room wait; should the handler return, the run ends here.
void Korva4Lib::wait_ring_space(u32 needed) {
    check(needed < RB_BUF_SIZE, "needed < RB_BUF_SIZE", __LINE__);
    pm4lib::WaitBound bound;
    u32 frames = 0;
    while (ring_free_space() < needed) {
        Primlib::print(frames % 2 == 0 ? "\r                           Waiting for Buffer Space"
                                       : "\rWaiting for Buffer Space                           ");
        ++frames;
        if (bound.expired()) {
            FIFO_timeout(FIFO_WAIT_PM4EMPTYFIFO);
            check(false, "ring space", __LINE__);
        }
    }
    if (frames != 0) Primlib::print("\n");
}

u32 Korva4Lib::read_rptr() { return pm4lib::swap_bytes(FIFO_get_rptr(), theCP->get_RB_rptrSwap()); }

void Korva4Lib::submit() { pm4_submit(); }

void korva4lib_reset_state() {
    the_lib.reset();
    Korva4Lib::RB_BUF_SIZE = Korva4Lib::IB_BUF_SIZE = Korva4Lib::IB2_BUF_SIZE = DEFAULT_BUF_SIZE;
}
