// The second-generation decoder on the VIP bus: its register file with the
// block resets of MASTER_CNTL, its host FIFOs and its DSP's mailbox.
#pragma once
#include <array>
#include <deque>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "platform/sim/chips/audio_codec.h"
#include "platform/sim/chips/decoder_dsp.h"
#include "platform/sim/chips/shuttle.h"
#include "platform/sim/adapter/vip_device.h"

namespace sim {
// The faults a description gives the chip.
struct Decoder2Faults {
    std::map<u32, u32> power_on;  // decoder_reg_value: dword offset, value
    std::set<u32> unstable;       // decoder_reg_unstable: every second read has bit 0 inverted
    bool spdif_underflow = false;  // SPDIF_PORT_CNTL bit 7 reads set
};

// MASTER_CNTL bits 4-6 hold the DSP interface, video decoder and audio
// blocks in reset: setting one restores that block's registers to their
// power-on values, and writes to them are lost while it stays set.
//
// Host FIFOs: the bus master pushes into FIFO A (port 4), B (5) and D (7);
// it pops from FIFO C for port 6 and, for any other port, from the FIFO
// that HOSTINTF_PORT_CNTL's FIFO_RW_MODE (bits 21-20) selects: 1 A, 2 B,
// 3 D, 0 (power-on) E.  Nothing inside the chip drains A, B or D or fills
// C or E yet, so what A, B or D took reads back through the host port; an
// empty FIFO pops zeros.  Each FIFO holds the largest transfer a descriptor
// can move; bytes pushed beyond that, or into a port without a FIFO, are
// dropped and counted.
//
// The DSP's mailbox: writing FB_INT with bit 7 (INT_7) hands FB_SCRATCH0
// and FB_SCRATCH1 to the DSP (decoder_dsp.h); its answer, once it comes,
// lands in FB_SCRATCH0 and sets INT_CNTL bit 25 (FB_INT0), which a write
// with bit 25 set clears; INT_CNTL's other bits are stored.  Raising the DSP
// block's reset stops the firmware.
//
// Its I2S port (audio_codec.h): while shuttle transfer 5 is active, or
// I2S_TRANSMIT_CNTL enables the transmitter (bits 31, 30 and 0; the host
// then sends each 16-bit sample with its two bytes exchanged), what
// the bus master pushes into FIFO B goes out to the board's codec instead
// (and is lost while transfer 1 sends the audio decoder's output there);
// while transfer 4 is active and FIFO C holds nothing, popping FIFO C
// records what comes back from the codec.
//
// Its SPDIF output: SPDIF_PORT_CNTL bit 0 enables the port, as does the
// firmware's SPDIF state (dsp_configure_spdif_port).  What the bus master
// pushes into FIFO A goes out of the port, instead of into the FIFO, while
// the port is enabled and a route from FIFO A to the SPDIF output is set up:
// the firmware's shuttle transfer 3, or the two shuttle commands of the
// direct path (FIFO A into data memory A, data memory A to the SPDIF
// output, on any channels).  The output carries a signal once it has sent
// data since the port was last enabled.
//
// The shuttle bus (shuttle.h) moves bytes between FIFO D, FIFOs C and E and
// the DSP's memories.  TC_DOWNLOAD with a reset mode (bits 18..17) holds the
// DSP; written 0 afterwards, it starts the program in P memory.  When the
// loader starts the firmware, the firmware selects the video-in clock
// (CLOCK_SEL_CNTL bit 5) and takes the video-in and audio PLLs out of reset
// and sleep (PLL_CNTL1 bits 0, 1, 16 and 17 cleared).
//
// HS_PULSE_WIDTH's HS_GENLOCKED and HS_SYNC_IN_WIN (bits 8 and 9) read set
// while a TV signal reaches the selected input, the same signal the DSP's
// lock status answers (DecoderDsp::signal).
class Decoder2 : public VipDevice {
  public:
    enum Fifo { FIFO_A, FIFO_B, FIFO_C, FIFO_D, FIFO_E, FIFO_COUNT };
    static constexpr size_t FIFO_DEPTH = 0x1000000;

    Decoder2(u16 revision, Clock* clock, DspSettings dsp, bool shuttle_stuck = false);
    u32 read(u32 off, int width) override;
    void write(u32 off, int width, u32 v) override;
    void fifo_push(u32 port, const u8* bytes, u32 count) override;
    void fifo_pop(u32 port, u8* bytes, u32 count) override;

    u32 peek(u32 off) const;  // a dword, for tests
    // Sets a dword as the chip itself would (a status bit raised by the
    // hardware), past the block resets; for tests.
    void poke(u32 off, u32 v);
    // The power-on value of every register (0 where none is listed).
    static const std::vector<std::pair<u32, u32>>& power_on_values();
    // What a FIFO holds, oldest byte first; for tests.
    const std::deque<u8>& fifo(Fifo f) const { return fifos_[f]; }
    u64 fifo_dropped() const { return fifo_dropped_; }
    DecoderDsp& dsp() { return dsp_; }
    ShuttleBus& shuttle() { return shuttle_; }
    AudioI2sPort& i2s() { return i2s_; }
    // Applied once, before the first access.
    void set_faults(Decoder2Faults faults);
    // The SPDIF output carries a signal.
    bool spdif_signal() const { return spdif_enabled() && spdif_sent_; }

  private:
    bool held(u32 dword_off) const;
    void restore(u32 reset_bit);
    void deliver_answer();
    void shuttle_write(u32 dword_off);
    void firmware_started();
    bool spdif_enabled() const;
    bool spdif_route() const;
    void spdif_update();
    Decoder2Faults faults_;
    std::map<u32, u64> reads_;  // reads of the unstable dwords
    bool spdif_was_enabled_ = false, spdif_sent_ = false;
    bool route_in_ = false, route_out_ = false;  // the direct path's shuttle commands
    std::vector<u8> power_on_;
    std::vector<u8> regs_;
    std::array<std::deque<u8>, FIFO_COUNT> fifos_;
    u64 fifo_dropped_ = 0;
    ShuttleBus shuttle_;
    bool dsp_held_ = false;
    DecoderDsp dsp_;
    AudioI2sPort i2s_;
};

}  // namespace sim
