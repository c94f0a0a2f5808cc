// The register map as the library, the shell, the display code and the
// programs see it: every register offset, register index and port they use,
// each named once, one namespace per block.  The adapter's own registers and
// fields are named from their rows (qrl/register_rows.inc); the PC's
// registers and ports that the suite reaches follow them here.  The
// simulated PC keeps a map of its own, so that an offset wrong on one side
// fails a test.
#pragma once
#include "inc/qrl_types.h"

// A named field of a register: the bits shift to shift + width - 1.
struct RegField {
    u32 reg;
    u8 shift;
    u8 width;

    constexpr u32 mask() const { return (width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1) << shift; }
    // The field's value in a register value.
    constexpr u32 get(u32 value) const { return (value & mask()) >> shift; }
    // The register value with the field replaced by the low bits of v.
    constexpr u32 put(u32 value, u32 v) const { return (value & ~mask()) | ((v << shift) & mask()); }
    // Whether v fits the field.
    constexpr bool fits(u32 v) const { return width >= 32 || (v >> width) == 0; }
    // The low bits of v in the field's place, every other bit 0.
    constexpr u32 place(u32 v) const { return (v << shift) & mask(); }
    // For a field within one byte: the byte's register offset and the
    // field's bits in that byte.
    constexpr u32 byte() const { return reg + shift / 8u; }
    constexpr u8 byte_mask() const { return static_cast<u8>(mask() >> (shift / 8u * 8u)); }
    // The field's value in that byte's value, and that byte with the field
    // replaced by the low bits of v.
    constexpr u32 get_byte(u8 b) const { return (b & byte_mask()) >> (shift % 8u); }
    constexpr u8 put_byte(u8 b, u32 v) const {
        return static_cast<u8>((b & ~byte_mask()) | ((v << (shift % 8u)) & byte_mask()));
    }
};

// The access column of the rows.
namespace qrl_access {
constexpr u16 RW = 0, WO = 1, RO = 2;
}  // namespace qrl_access

// The adapter's registers, its PLL and memory-controller indexes, the VIP TV
// encoder's registers, the first-generation decoder's registers and the
// named fields.  A register that only the I/O
// window reaches is named by its I/O offset.
#define QRL_REG(group, name, offset, io, access, table)                     \
    namespace group {                                                       \
    inline constexpr u32 name = (offset) != 0xFFFF ? u32{offset} : u32{io}; \
    }
#define QRL_PLL(name, index, table)    \
    namespace qrl_pll {                \
    inline constexpr u32 name = index; \
    }
#define QRL_MC(name, index, table)     \
    namespace qrl_mc {                 \
    inline constexpr u32 name = index; \
    }
#define QRL_VIP_TV(name, offset)        \
    namespace qrl_vip_tv {              \
    inline constexpr u32 name = offset; \
    }
#define QRL_K1(name, index)            \
    namespace qrl_k1 {                 \
    inline constexpr u16 name = index; \
    }
#define QRL_FIELD(group, reg, name, shift, width)                      \
    namespace qrl_field {                                             \
    inline constexpr RegField reg##_##name{group::reg, shift, width}; \
    }
#include "qrl/register_rows.inc"

// A first-generation decoder register's VIP address: its index x 4.
constexpr u16 k1_vip_address(u32 index) { return static_cast<u16>(index * 4); }

// CPU model-specific registers.
namespace qrl_msr {
constexpr u32 MTRR_PHYS_BASE_0 = 0x200;  // base/mask pairs up to 0x20E/0x20F
constexpr u32 MTRR_PHYS_MASK_7 = 0x20F;
}  // namespace qrl_msr

// PCI configuration space: byte offsets in a function's header.
namespace qrl_pcicfg {
constexpr u8 VENDOR = 0x00;
constexpr u8 DEVICE = 0x02;
constexpr u8 COMMAND = 0x04;
constexpr u8 STATUS = 0x06;
constexpr u8 REVISION = 0x08;
constexpr u8 SUBCLASS = 0x0A;  // a word read here is the class word
constexpr u8 CLASS = 0x0B;
constexpr u8 BASE_ADDRESS_0 = 0x10;  // the adapter's frame-buffer aperture
constexpr u8 BASE_ADDRESS_1 = 0x14;  // the adapter's I/O window; a bridge's register window
constexpr u8 BASE_ADDRESS_2 = 0x18;  // the adapter's register aperture
constexpr u8 SECONDARY_BUS = 0x19;   // of a PCI-to-PCI bridge
constexpr u8 BASE_ADDRESS_4 = 0x20;  // the adapter's register window
constexpr u8 CAPABILITIES = 0x34;    // pointer to the first capability
constexpr u8 AGP_CAPABILITY = 0x50;  // where an AGP adapter's capability list starts
// The configuration viewer's further offsets.
constexpr u8 PROG_IF = 0x09;
constexpr u8 HEADER_TYPE = 0x0E;
constexpr u8 IGP_CONTROL = 0x4C;  // the maker's integrated host bridge: bit 0 shows its function 1
constexpr u8 SUBSYSTEM_IDS = 0x2C;   // subsystem vendor id and subsystem id, four bytes
constexpr u8 ROM_BASE = 0x30;        // expansion ROM base address; bit 0 enables its decoding
constexpr u8 SUBSYSTEM_COPY = 0x4C;  // an adapter's copy of the subsystem ids, four bytes
}  // namespace qrl_pcicfg

// Legacy I/O ports.
namespace qrl_port {
constexpr u16 PIT_CHANNEL_0 = 0x40;
constexpr u16 PIT_MODE = 0x43;
constexpr u16 SEQ_INDEX = 0x3C4;
constexpr u16 SEQ_DATA = 0x3C5;
constexpr u16 GC_INDEX = 0x3CE;
constexpr u16 GC_DATA = 0x3CF;
constexpr u16 DAC_MASK = 0x3C6;      // read twice before every MSR access
constexpr u16 TIMEOUT_PROBE = 0x1FFF;  // a bus cycle an analyser can trigger on
// The monochrome adapter's CRTC pair, and the VGA's miscellaneous output
// register as it reads back.
constexpr u16 MONO_CRTC_INDEX = 0x3B4;
constexpr u16 MONO_CRTC_DATA = 0x3B5;
constexpr u16 MISC_OUTPUT_READ = 0x3CC;
constexpr u16 PARALLEL_DATA = 0x378;  // the first parallel port's data latch
constexpr u16 SETTLE_READ = 0x1FFF;   // read once by zellb's time-out handler, its value unused
}  // namespace qrl_port

// VGA registers behind the sequencer and graphics-controller index ports.
namespace qrl_vga {
constexpr u8 SEQ_MAP_MASK = 0x02;
constexpr u8 GC_READ_MAP = 0x04;
}  // namespace qrl_vga

// The monochrome adapter's CRTC registers behind MONO_CRTC_INDEX.
namespace qrl_mono_crtc {
constexpr u8 CURSOR_START = 0x0A;
constexpr u8 CURSOR_LOCATION_LOW = 0x0F;
}  // namespace qrl_mono_crtc

// AGP: the capability registers of either end (offsets from the capability),
// and the chipsets' own configuration registers, by register layout.
namespace qrl_agp {
constexpr u8 CAP_ID = 0x02;
constexpr u8 CAP_VERSION = 0x02;
constexpr u8 CAP_STATUS = 0x04;
constexpr u8 CAP_COMMAND = 0x08;
constexpr u8 CAP_CTRL = 0x10;       // AGP 3.0: bit 7 GART cache on; +0x11 bit 0 aperture on
constexpr u8 CAP_APSIZE = 0x14;     // AGP 3.0 aperture size code, bits 8-11 inverted
constexpr u8 CAP_GARTLO = 0x18;     // AGP 3.0 GART base
constexpr u8 AMD_NB_CTRL = 0x40;    // AMD bridges of the AGP 3.0 layout
constexpr u8 AMD_MISC_DEVFN = 24 << 3 | 3;
constexpr u8 AMD_MISC_GART = 0x98;
constexpr u8 AMD_MISC_FLUSH = 0x9C;
constexpr u8 REG_GART_MMIO = 0x14;  // the BAR of the mapped GART registers (A6, R, A7)
// Intel and Micron.
constexpr u8 INTEL_AGPCTRL = 0xB0;
constexpr u8 INTEL_APSIZE = 0xB4;
constexpr u8 INTEL_ATTBASE = 0xB8;
constexpr u8 INTEL_NBXCFG = 0x51;
constexpr u8 MICRON_ENABLE = 0x50;
constexpr u8 MICRON_FLUSH = 0xBC;
// VIA.
constexpr u8 VIA_GARTCTRL = 0x80;
constexpr u8 VIA_APSIZE = 0x84;
constexpr u8 VIA_ATTBASE = 0x88;
// AMD 640 and RCC, AMD 751.
constexpr u8 A6_APSIZE = 0x8C;
constexpr u8 R_COMPANION_CTRL = 0x92;
constexpr u8 A7_APSIZE = 0xAC;
constexpr u8 A7_MODE = 0xB0;
constexpr u8 A7_CTRL = 0xB2;
// SiS.
constexpr u8 SIS_ATTBASE = 0x90;
constexpr u8 SIS_APSIZE = 0x94;
constexpr u8 SIS_TLBCTRL = 0x97;
constexpr u8 SIS_FLUSH = 0x98;
// ALi.
constexpr u8 ALI_ATTBASE = 0xBC;
constexpr u8 ALI_TLBCTRL = 0xC0;
constexpr u8 ALI_FLUSH = 0xC4;
constexpr u8 ALI_CACHE = 0xD0;
// Intel I815.
constexpr u8 I815_REVISION = 0x08;
}  // namespace qrl_agp
