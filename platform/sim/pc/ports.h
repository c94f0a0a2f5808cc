// The motherboard's port devices.  Each block lives in its own file with an
// install_<block>() that claims its ports on the machine and keeps its state
// in a plain struct that tests can read.
#pragma once
#include <utility>
#include <vector>

#include "inc/qrl_types.h"
#include "platform/sim/regmap.h"

namespace sim {

class Machine;

// The timer: counter 0 runs down at 1193182 Hz with the machine's clock and
// can be latched through the mode port (pit.cpp).
struct PitState {
    bool latched = false;
    bool high_next = false;  // the next read of counter 0 gives the high byte
    u16 latch = 0;
};
void install_pit(Machine& m, PitState& state);

// The POST card at port 0x80: every code written, with its width in bytes
// (post_card.cpp).
struct PostCardState {
    std::vector<std::pair<int, u32>> codes;
};
void install_post_card(Machine& m, PostCardState& state);

// The parallel port: the data latch keeps what is written, the status port
// reads 0x7F; the latch powers the slot of `power_slot` (parallel.cpp).
struct ParallelState {
    u8 data = 0;
    // Every value written to the latch, with the BIOS tick count it came at.
    std::vector<std::pair<u8, u32>> writes;
};
void install_parallel_port(Machine& m, ParallelState& state);

// The monochrome adapter's CRTC index/data pair; without a monochrome
// adapter the ports read all ones and keep nothing (mono_crtc.cpp).
struct MonoCrtcState {
    u8 index = 0;
    u8 regs[32] = {};
};
void install_mono_crtc(Machine& m, MonoCrtcState& state);

// The VGA ports: input status toggles with the clock (vertical retrace), the
// misc output register reads the colour-adapter setting, index/data pairs
// keep what is written (vga_ports.cpp).  The VGA's memory reads the
// sequencer and graphics-controller registers from here.
struct VgaPortState {
    u8 seq_index = 0;
    u8 seq[vga_index::SEQ_COUNT] = {0x03, 0x00, 0x0F, 0x00, 0x02};
    u8 gc_index = 0;
    u8 gc[vga_index::GC_COUNT] = {};
    u8 crtc_index = 0;
    u8 crtc[vga_index::CRTC_COUNT] = {};
    u8 misc = 0x67;
    u8 dac_mask = 0xFF, dac_read = 0, dac_write = 0, dac_component = 0;
    u8 palette[256][3] = {};
    bool attr_flip = false;
};
void install_vga_ports(Machine& m, VgaPortState& state);

// The states of all of them, as the machine keeps them.
struct MotherboardPorts {
    PitState pit;
    PostCardState post_card;
    ParallelState parallel;
    MonoCrtcState mono_crtc;
    VgaPortState vga;
};

}  // namespace sim
