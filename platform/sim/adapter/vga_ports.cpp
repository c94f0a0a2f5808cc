// The VGA's ports: the sequencer, graphics-controller and CRTC index/data
// pairs and the DAC keep what is written; the misc output register reads
// back the colour-adapter setting; input status 1 shows vertical retrace
// following the clock.
#include "platform/sim/pc/machine.h"
#include "platform/sim/pc/ports.h"

namespace sim {

namespace {
using namespace vga_port;

using namespace display_timing;
// Input status 1 in retrace: vertical retrace (bit 3) and display disabled
// (bit 0).
constexpr u32 STATUS_IN_RETRACE = 0x09;

// The DAC's data port walks red, green, blue, then the next entry.
u8 next_component(u8& component, u8& index) {
    const u8 at = component;
    if (++component == 3) {
        component = 0;
        ++index;
    }
    return at;
}

u32 read_port(Machine& m, VgaPortState& s, u16 port, int width) {
    switch (port) {
        case SEQ_INDEX: return s.seq_index;
        case SEQ_DATA: return s.seq[s.seq_index & (vga_index::SEQ_COUNT - 1)];
        case GC_INDEX: return s.gc_index;
        case GC_DATA: return s.gc[s.gc_index & (vga_index::GC_COUNT - 1)];
        case CRTC_INDEX: return s.crtc_index;
        case CRTC_DATA: return s.crtc[s.crtc_index & (vga_index::CRTC_COUNT - 1)];
        case MISC_READ: return s.misc;
        case DAC_MASK: return s.dac_mask;
        case DAC_DATA: {
            const u8 entry = s.dac_read;
            return s.palette[entry][next_component(s.dac_component, s.dac_read)];
        }
        case INPUT_STATUS_1:
            s.attr_flip = false;
            return m.clock().now_ns() % FRAME_NS > VBLANK_FROM_NS ? STATUS_IN_RETRACE : 0x00;
        default: return lane_mask(width);
    }
}

void write_port(VgaPortState& s, u16 port, u8 b) {
    switch (port) {
        case SEQ_INDEX: s.seq_index = b; break;
        case SEQ_DATA: s.seq[s.seq_index & (vga_index::SEQ_COUNT - 1)] = b; break;
        case GC_INDEX: s.gc_index = b; break;
        case GC_DATA: s.gc[s.gc_index & (vga_index::GC_COUNT - 1)] = b; break;
        case CRTC_INDEX: s.crtc_index = b; break;
        case CRTC_DATA: s.crtc[s.crtc_index & (vga_index::CRTC_COUNT - 1)] = b; break;
        case MISC_WRITE: s.misc = b; break;
        case DAC_MASK: s.dac_mask = b; break;
        case DAC_READ_INDEX: s.dac_read = b; s.dac_component = 0; break;
        case DAC_WRITE_INDEX: s.dac_write = b; s.dac_component = 0; break;
        case DAC_DATA: {
            const u8 entry = s.dac_write;
            s.palette[entry][next_component(s.dac_component, s.dac_write)] = b & 0x3F;
            break;
        }
        default: break;
    }
}
}  // namespace

void install_vga_ports(Machine& m, VgaPortState& state) {
    Machine* mp = &m;
    VgaPortState* s = &state;
    PortHandler h;
    h.read = [mp, s](u16 port, int width) { return read_port(*mp, *s, port, width); };
    // A word written to an index port is the index, then the data.
    h.write = [s](u16 port, int width, u32 v) {
        if (width == 2 && (port == SEQ_INDEX || port == GC_INDEX || port == CRTC_INDEX)) {
            write_port(*s, port, static_cast<u8>(v));
            write_port(*s, static_cast<u16>(port + 1), static_cast<u8>(v >> 8));
            return;
        }
        write_port(*s, port, static_cast<u8>(v));
    };
    m.claim_ports(FIRST, LAST, std::move(h));
}

}  // namespace sim
