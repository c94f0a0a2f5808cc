// The simulated PC's map: its memory, ports and configuration spaces, and
// the bits, shifts and strides of the registers its blocks decode.  The
// registers' offsets and named fields come from the rows of
// platform/sim/sim_register_rows.inc (declared at the end of this file), so
// that each is named once.  The library
// keeps its own map of the same registers on purpose: an offset wrong on one
// side fails a test instead of agreeing with itself.
#pragma once
#include "inc/qrl_types.h"

namespace sim {

// A field of a register: `width` bits from bit `shift`.
struct Field {
    u32 shift, width;
    constexpr u32 ones() const { return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1; }
    constexpr u32 mask() const { return ones() << shift; }
    constexpr u32 get(u32 reg) const { return reg >> shift & ones(); }
    // The register with the field set to v (cut to the field's width).
    constexpr u32 put(u32 reg, u32 v) const { return (reg & ~mask()) | (v & ones()) << shift; }
};

// Where things are in the simulated PC's address space.
namespace memory_map {
constexpr u32 VGA_WINDOWS = 0xA0000;  // the VGA's windows, up to the ROM area
constexpr u32 ROM_AREA = 0xC0000;     // adapter ROMs, up to the end of the low megabyte
constexpr u32 PRIMARY_ROM = 0xC0000;  // the primary video BIOS's place
constexpr u32 MONO_TEXT = 0xB0000;    // the monochrome adapter's text cells
constexpr u32 LOW_MEGABYTE = 0x100000;
constexpr u32 DOS_MEMORY = 0x10000;      // DOS memory the DPMI host hands out
constexpr u32 TRANSFER_BUFFER = 0x9F000;  // the extender's buffer, above DOS memory
constexpr u32 RAM_BASE = 0x00100000;      // extended memory, identity-mapped
constexpr u32 RAM_TOP = 0x08000000;
constexpr u32 EXTENDER_TOP = 0x04000000;  // DPMI blocks below, XMS memory above
constexpr u32 EMM_DRIVER = 0x7000;        // an expanded-memory driver's header
constexpr u16 XMS_ENTRY_SEGMENT = 0xF000; // the XMS driver's far entry
constexpr u16 XMS_ENTRY_OFFSET = 0xF100;
constexpr u32 WINDOW_SPACE = 0x40000000;  // linear addresses of DPMI mappings
constexpr u32 WINDOW_SPACE_SIZE = 0x80000000;
constexpr u32 COLOUR_TEXT = 0xB8000;  // page 0 of the colour text modes
}  // namespace memory_map

// The display's 60 Hz frame; vertical blank is its last twentieth, on the
// VGA status port as in the CRTC status registers.
namespace display_timing {
constexpr u64 FRAME_NS = 16666667;
constexpr u64 VBLANK_FROM_NS = 15833333;
}  // namespace display_timing

// Bits and strides of a board's memory-mapped registers (also reached
// through its I/O BAR); the offsets are rows.
namespace mmio_reg {
// The TV output that the TV loop sends to the second-generation decoder
// (tv_loop.cpp): only while the modulator's output mode (TV_MODULATOR_CNTL1
// bits 31-28) is 4 and TV_RGB_CNTL bit 1 is clear, as the capture loopback
// sets them.
constexpr u32 TV_MODULATOR_LOOPBACK = 4;

// CRTC_GEN_CNTL / CRTC2_GEN_CNTL bit 26: display requests off, the CRTC
// does not scan (no vertical blank is ever seen).
constexpr u32 CRTC_DISP_OFF = 1u << 26;
// DAC_CNTL2 bit 5: palette accesses reach the CRTC2 palette.
constexpr u32 DAC2_PALETTE_ACC = 1u << 5;
// RBBM_STATUS: the engine is busy; the free FIFO entries in bits 6-0.
constexpr u32 RBBM_ACTIVE = 1u << 31;
constexpr u32 RBBM_CP_BUSY = 1u << 16; // the command processor holds work
// CP_STAT: the GUI is active (the engine busy).
constexpr u32 CP_STAT_GUI_ACTIVE = 1u << 31;
constexpr u32 RBBM_FIFO_FREE_ALL = 0x40;
constexpr u32 RBBM_FIFO_FREE_MASK = 0x7F;
// WAIT_UNTIL reads back the 2D (bit 16) and 3D (bit 17) idle-and-clean
// conditions.
constexpr u32 WAIT_2D_IDLECLEAN = 1u << 16;
constexpr u32 WAIT_3D_IDLECLEAN = 1u << 17;
// CP_CSQ_CNTL: the queue mode in bits 31-28, the free queue entries in 8-0.
constexpr u32 CSQ_MODE_SHIFT = 28;
constexpr u32 CSQ_FREE_MASK = 0x1FF;
// Surfaces: aperture 0's byte swap and surface translation in SURFACE_CNTL,
// and eight surfaces whose swap bits take over inside their bounds.
constexpr int SURFACE_COUNT = 8;
constexpr u32 SURFACE_STRIDE = 0x10;

// The command processor: ring, read-pointer write-back, queue apertures,
// indirect buffer, micro-engine RAM and scratch write-back.
constexpr u32 BUS_CNTL_BM_DISABLE = 1u << 6;
constexpr u32 RB_SWAP_SHIFT = 16;
constexpr u32 RPTR_ADDR_SWAP = 0x3;
constexpr u32 SCRATCH_SWAP_SHIFT = 16;
constexpr u32 CP_CSQ_APER_PRIMARY_END = 0x1008;
constexpr u32 RB_NO_UPDATE = 1u << 27;
constexpr u32 ME_BUSY = 1u << 29; // CP_ME_CNTL: the micro-engine holds work
constexpr u32 ME_RAM_ENTRIES = 256;

// What the monitor reads of a CRTC (monitor.cpp).  CRTC_GEN_CNTL and
// CRTC2_GEN_CNTL: bit 25 the CRTC is enabled, bits 11-8 the pixel-width
// code, bit 12 blue in the high bits of the 10-bit format, bit 0 doubled
// scan.  DAC_CNTL: bit 8 the 8-bit DAC, bits 31-24 the DAC mask.
constexpr u32 CRTC_EN = 1u << 25;
constexpr u32 CRTC_PIX_WIDTH_SHIFT = 8;
constexpr u32 CRTC_PIX_WIDTH_MASK = 0xF;
constexpr u32 CRTC_BLUE_HIGH = 1u << 12;
constexpr u32 CRTC_DBL_SCAN = 1u;
constexpr u32 DAC_8BIT_EN = 1u << 8;
constexpr u32 DAC_MASK_SHIFT = 24;
}  // namespace mmio_reg

// The CPU's model-specific registers.
namespace msr {
constexpr u32 MTRR_CAP = 0x0FE;
constexpr u32 MTRR_PHYS_BASE_0 = 0x200;  // pairs base/mask up to 0x20E/0x20F
constexpr u32 MTRR_PAIRS = 8;
constexpr u32 MTRR_VALID = 0x800;
}  // namespace msr

// PLL register numbers behind CLOCK_CNTL_INDEX: bits 0-6 of the index byte
// (bit 7 is the write enable).
namespace pll_reg {
constexpr u32 INDEX_COUNT = 0x80;
constexpr u32 WRITE_ENABLE = 0x80;
}  // namespace pll_reg

// Memory-controller registers behind MC_IND_INDEX / MC_IND_DATA: the index
// is one byte, every index its own register.
namespace mc_reg {
constexpr u32 INDEX_COUNT = 0x100;
}  // namespace mc_reg

// PCI configuration space offsets and the bits of it the simulated PC uses.
namespace pci_cfg {
constexpr u8 VENDOR_ID = 0x00;
constexpr u8 DEVICE_ID = 0x02;
constexpr u8 COMMAND = 0x04;
constexpr u8 REVISION_ID = 0x08;
constexpr u8 SUB_CLASS = 0x0A;
constexpr u8 BASE_CLASS = 0x0B;
constexpr u8 LATENCY_TIMER = 0x0D;
constexpr u8 HEADER_TYPE = 0x0E;
constexpr u8 BAR0 = 0x10;
constexpr u8 BAR1 = 0x14;
constexpr u8 BAR2 = 0x18;
constexpr u8 PRIMARY_BUS = 0x18;  // of a bridge
constexpr u8 SECONDARY_BUS = 0x19;
constexpr u8 SUBORDINATE_BUS = 0x1A;
constexpr u8 SUBSYSTEM_VENDOR_ID = 0x2C;
constexpr u8 SUBSYSTEM_ID = 0x2E;
constexpr u8 ROM_BASE = 0x30;   // expansion ROM base address; bit 0 enables it
constexpr u32 ROM_ENABLE = 0x01;
constexpr u32 ROM_WINDOW_SIZE = 0x10000;
constexpr u8 SUBSYSTEM_COPY = 0x4C;  // a display function's writable copy of 0x2C-0x2F
constexpr u8 INTERRUPT_LINE = 0x3C;
constexpr u8 INTERRUPT_PIN = 0x3D;
constexpr u16 COMMAND_IO = 1u << 0;
constexpr u16 COMMAND_MEMORY = 1u << 1;
constexpr u16 COMMAND_BUS_MASTER = 1u << 2;
constexpr u8 HEADER_MULTI_FUNCTION = 0x80;
constexpr u8 CAP_ID_PM = 0x01;
constexpr u8 CAP_ID_AGP = 0x02;
// The PCI topology of the machine description.
constexpr u8 STATUS = 0x06;
constexpr u8 PROG_IF = 0x09;
constexpr u8 CACHE_LINE = 0x0C;
constexpr u8 CAP_PTR = 0x34;
constexpr u16 STATUS_ERRORS = 0xF900;  // bits 8 and 11-15: written 1, they clear
// The maker's third integrated host bridge: bit 0 shows function 1.
constexpr u8 IGP_CONTROL = 0x4C;
constexpr u8 IGP_SHOW_FUNCTION1 = 0x01;
}  // namespace pci_cfg

// Where a board's own capabilities sit in its configuration space.
namespace board_cfg {
constexpr u8 PM_CAP = 0x50;
constexpr u8 PM_CAPABILITIES = 0x52;
constexpr u8 AGP_CAP = 0x58;
constexpr u8 AGP_VERSION = 0x5A;
constexpr u8 AGP_STATUS = 0x5C;
constexpr u8 AGP_COMMAND = 0x60;
}  // namespace board_cfg

// The ports of the motherboard's devices.
namespace pit_port {
constexpr u16 COUNTER0 = 0x40;
constexpr u16 LAST = 0x42;  // counters 0-2
constexpr u16 MODE = 0x43;
}  // namespace pit_port

namespace post_port {
constexpr u16 CODE = 0x80;
}  // namespace post_port

namespace lpt_port {
constexpr u16 DATA = 0x378;
constexpr u16 STATUS = 0x379;
constexpr u16 CONTROL = 0x37A;
}  // namespace lpt_port

namespace mono_port {
constexpr u16 CRTC_INDEX = 0x3B4;
constexpr u16 CRTC_DATA = 0x3B5;
}  // namespace mono_port

namespace vga_port {
constexpr u16 FIRST = 0x3C0;
constexpr u16 MISC_WRITE = 0x3C2;
constexpr u16 SEQ_INDEX = 0x3C4;
constexpr u16 SEQ_DATA = 0x3C5;
constexpr u16 DAC_MASK = 0x3C6;
constexpr u16 DAC_READ_INDEX = 0x3C7;
constexpr u16 DAC_WRITE_INDEX = 0x3C8;
constexpr u16 DAC_DATA = 0x3C9;
constexpr u16 MISC_READ = 0x3CC;
constexpr u16 GC_INDEX = 0x3CE;
constexpr u16 GC_DATA = 0x3CF;
constexpr u16 CRTC_INDEX = 0x3D4;
constexpr u16 CRTC_DATA = 0x3D5;
constexpr u16 INPUT_STATUS_1 = 0x3DA;
constexpr u16 LAST = 0x3DF;
}  // namespace vga_port

// Indices behind the VGA's sequencer and graphics-controller ports.
namespace vga_index {
constexpr int SEQ_COUNT = 8;
constexpr int SEQ_MAP_MASK = 2;
constexpr int SEQ_MEMORY_MODE = 4;
constexpr u8 SEQ_CHAIN4 = 0x08;  // in the memory mode register
constexpr int GC_COUNT = 16;
constexpr int GC_READ_MAP = 4;
constexpr int GC_MODE = 5;
constexpr int GC_MISC = 6;
constexpr int CRTC_COUNT = 64;
}  // namespace vga_index

// The VIP host port (graphics-chip registers).
namespace vip_reg {
constexpr u32 ADDR_READ = 1u << 13; // in VIPH_REG_ADDR: a read cycle
constexpr u32 CONTROL_BUSY = 1u << 13; // in VIPH_CONTROL
constexpr u32 STAT_TIMEOUT = 1u << 4; // in VIPH_TIMEOUT_STAT, written 1 to clear
constexpr u32 STAT_HOLD = 1u << 24; // in VIPH_TIMEOUT_STAT: read-data hold
// The bus master: channel n's registers at a stride.
constexpr u32 DMA_VIP_TABLE_STRIDE = 0x10;
constexpr u32 VIPH_CH_STRIDE = 4;
constexpr u32 CH_DIRECTION_MASK = 0x30; // in VIPH_CHn_ADDR
constexpr u32 CH_TO_DEVICE = 0x10;
constexpr u32 CH_FROM_DEVICE = 0x30;
// Descriptor command word: the byte count in bits 23-0, the end of a chain
// in bit 31.
constexpr u32 DESC_COUNT_MASK = 0x00FFFFFF;
constexpr u32 DESC_END = 0x80000000;
}  // namespace vip_reg

// The I2C engine and the GPIO lines of the DVI DDC pins (i2c.cpp).
namespace i2c_reg {
// I2C_CNTL_0: status bits (written 1 to clear), the transaction's controls
// and the go bit.
constexpr u32 STATUS_DONE = 1u << 0;
constexpr u32 STATUS_NACK = 1u << 1;
constexpr u32 STATUS_HALT = 1u << 2;
constexpr u32 STATUS_ABORT = 1u << 5;
constexpr u32 STATUS_BITS = STATUS_DONE | STATUS_NACK | STATUS_HALT | STATUS_ABORT;
constexpr u32 RECEIVE = 0x400 | 0x40;
constexpr u32 START = 0x100;
constexpr u32 STOP = 0x200;
constexpr u32 GO = 0x1000;
// GPIO_DVI_DDC: SCL and SDA enables, outputs and inputs.
constexpr u32 SCL_ENABLE = 1u << 17, SDA_ENABLE = 1u << 16;
constexpr u32 SCL_OUT = 1u << 1, SDA_OUT = 1u << 0;
constexpr u32 SCL_IN = 1u << 9, SDA_IN = 1u << 8;
}  // namespace i2c_reg

// The GPIO lines of the VGA DDC pins and the SPDIF receiver board on them
// (spdif_board.cpp).
namespace vga_ddc_reg {
constexpr u32 CLOCK_ENABLE = 1u << 17, DATA_ENABLE = 1u << 16;
constexpr u32 CLOCK_OUT = 1u << 1, DATA_OUT = 1u << 0;
constexpr u32 CLOCK_IN = 1u << 9, DATA_IN = 1u << 8;
}  // namespace vga_ddc_reg

// The second-generation decoder's registers that behave (byte offsets in its
// VIP register space).
namespace decoder_reg {
constexpr u32 SPACE = 0x1000;
constexpr u32 FB_INT0 = 1u << 25; // in INT_CNTL: the DSP's answer, written 1 to clear
constexpr u32 FIFO_RW_MODE_SHIFT = 20; // in HOSTINTF_PORT_CNTL, 2 bits
constexpr u32 DSP_ASYNC_RST = 1u << 4;
constexpr u32 VIN_ASYNC_RST = 1u << 5;
constexpr u32 AUD_ASYNC_RST = 1u << 6;
// The register ranges of the blocks behind those resets.
constexpr u32 DSP_FIRST = 0x300, DSP_LAST = 0x31C;
// The DSP's mailbox: FB_INT bit 7 raises the host-command interrupt, the
// scratch registers carry the command and argument words and the answer.
constexpr u32 INT_7 = 0x80;
// The shuttle bus: a transfer's source and destination addresses, the
// command word that starts it, the busy channels and the DSP's hold.
constexpr u32 TC_CHAN_BUSY = 0x7FFF; // in TC_STATUS, a bit per channel 0-14
constexpr u32 TC_RESET_MODE = 3u << 17; // in TC_DOWNLOAD: non-zero holds the DSP
// What a running firmware changes: the video-in clock select and the
// video-in and audio PLLs' reset and sleep bits.
constexpr u32 VIN_CLOCK_SELECT = 1u << 5;
constexpr u32 PLL_RESETS_AND_SLEEPS = 0x30003;
constexpr u32 VIN_FIRST = 0x400, VIN_LAST = 0x624;
constexpr u32 AUD_FIRST = 0x700, AUD_LAST = 0x82C;
}  // namespace decoder_reg

// The external TV encoder's registers that behave (byte offsets in its VIP
// register space): the host port of its FIFO memory.
namespace tv_encoder_reg {
}  // namespace tv_encoder_reg

// The first-generation decoder's registers that behave (byte offsets in its
// VIP register space, register index x 4): its VIP id, its revision and the
// indirect window, whose control register has the layout of tv_fifo_bits.
namespace decoder1_reg {
constexpr u32 INDIRECT_VALUE_MASK = 0x0FFFFFFF; // the indirect registers are 28 bits wide
}  // namespace decoder1_reg

// The capture port of a board and what the TV loop reads of the decoders
// (tv_loop.cpp).
namespace capture_reg {
constexpr u32 CAPTURE_ENABLE = 1u << 4;
constexpr u32 FCP_ON = 1;
// The first-generation decoder's input: register index 0x100 bits 2..0.
constexpr u32 DECODER1_COMPOSITE = 2, DECODER1_SVIDEO = 6;
// The second-generation decoder's input and lock.
constexpr u32 HS_LOCKED = 3u << 8; // HS_GENLOCKED and HS_SYNC_IN_WIN
}  // namespace capture_reg

// The index register of a TV encoder's FIFO host port (tv_fifo.h): the entry
// in bits 8-0, the store and load requests and their done bits.
namespace tv_fifo_bits {
constexpr u32 INDEX_MASK = 0x1FF;
constexpr u32 LOAD = 1u << 12;
constexpr u32 LOADED = 1u << 13;
constexpr u32 STORE = 1u << 14;
constexpr u32 STORED = 1u << 15;
}  // namespace tv_fifo_bits

// The 2D engine's registers (engine2d.cpp).
namespace engine2d_reg {

// Coordinates: x in the low half and y in the high half of DST_Y_X, SRC_Y_X
// and the scissors; DST_X_Y holds them the other way round.
// DST_HEIGHT_WIDTH, DST_LINE_START, DST_LINE_END: 14-bit x (width) and y
// (height).
// DP_DATATYPE: destination datatype, brush type, host-data source type and
// the order of monochrome bits (1: from bit 0 up).
// DP_MIX: source select and ROP3.
// DP_GUI_MASTER_CNTL's mirrors of the DP_DATATYPE and DP_MIX fields; the
// source datatype's bit 2 stands apart in bit 27.
// The directions (1: left to right, top to bottom) in DP_CNTL and in
// DP_CNTL_XDIR_YDIR_YMAJOR.
// CLR_CMP_CNTL: the compare functions of the source and the destination.
}  // namespace engine2d_reg

// The 3D engine's setup engine, which assembles primitives (setup_engine.cpp).
namespace setup_engine_reg {
// The arrays' registers: SE_VTX_AOS_ATTR01, SE_VTX_AOS_ADDR0,
// SE_VTX_AOS_ADDR1, SE_VTX_AOS_ATTR23, ... three to a pair of arrays.
constexpr u32 AOS_PAIR_STEP = 12;
constexpr u32 AOS_ARRAYS = 12;
// The command processor's draw packets (type 3 opcodes): a vertex list, walk-3
// vertex data, indices, and the arrays.
constexpr u32 LIST_OPCODE = 0x28, VERTICES_OPCODE = 0x29, INDICES_OPCODE = 0x2A, ARRAYS_OPCODE = 0x2F;
// SE_VF_CNTL: primitive type, walk, 32-bit indices, vertex count.
// SE_VTX_FMT_0: z, w, blend weights, PVMS, normal, point size, fog,
// shininess 0 and 1, eight 2-bit colour codes from bit 11, second
// position x/y, z, w, second normal.  SE_VTX_FMT_1: eight 3-bit texture
// coordinate counts.
// SE_VTX_NUM_ARRAYS: the array count.  SE_VTX_AOS_ATTR*: count and stride
// (dwords) of the even array in the low half, of the odd one in the high.
// SE_VTX_STATE_CNTL: writes to the bank go through the state-index list.
}  // namespace setup_engine_reg

// The 3D engine's index/data memories (memories3d.cpp): the
// transform-and-lighting vector and scalar memories, the fog table, the
// stipple pattern, hierarchical Z and the Z mask.
namespace memories3d_reg {
// The vector and scalar index registers: the position and the stride it
// moves on by.
// The other index registers' positions; the fog table's entries are bytes.
}  // namespace memories3d_reg

}  // namespace sim

// The AGP host bridge at 0:0.0: its AGP capability, aperture and GART
// registers, by chipset layout.
namespace agp_host {
constexpr u8 CAP = 0xA0;
constexpr u8 VERSION = CAP + 0x02;
constexpr u8 STATUS = CAP + 0x04;
constexpr u8 COMMAND = CAP + 0x08;
constexpr u8 CTRL = CAP + 0x10;     // AGP 3.0: bit 7 GART on, bit 8 aperture on
constexpr u8 APSIZE = CAP + 0x14;   // AGP 3.0: size code with bits 8-11 inverted
constexpr u8 GARTLO = CAP + 0x18;   // AGP 3.0: GART base
constexpr u8 I_NBXCFG = 0x51;       // Intel: bit 1 GART on
constexpr u8 I_AGPCTRL = 0xB0;      // Intel: bit 7 GART cache on
constexpr u8 I_APSIZE = 0xB4;       // Intel: size code in bits 0-5
constexpr u8 I_ATTBASE = 0xB8;      // Intel: GART base
constexpr u32 APERTURE_BASE = 0xE0000000u;
constexpr u32 MAX_APERTURE = 0x10000000u;
constexpr u8 STATUS_MODE3 = 0x08;
constexpr u8 STATUS_FW = 0x10;
constexpr u32 STATUS_SBA = 0x200;
constexpr u32 COMMAND_WRITABLE = 0xFF000317u;  // depth, SBA, enable, Fast Write, rate
}  // namespace agp_host

// Board identification straps and mode bits.
namespace board_id_reg {
constexpr u32 DDR_MODE = 1u << 30;
constexpr u32 PLL_DDR = 1u << 31;
constexpr u32 EMU_4P = 1u << 1;
constexpr u32 EMU_DOWNGRADED = 1u << 14;
}  // namespace board_id_reg

// The IDCT and motion-compensation unit (idct_mc.cpp).
namespace idct_mc_reg {
constexpr u32 IDCT_RESET = 1u << 8; // IDCT_CONTROL, and a packet's control word
constexpr u32 IDCT_BLOCK_END = 0xFFFFFFFF;
constexpr u32 IDCT_OPCODE = 0x31; // its type-3 packets
}  // namespace idct_mc_reg


// The 3D engine's render back end (render_backend.cpp).
namespace render_backend_reg {
using sim::Field;
constexpr u32 COLOR_PITCH_UNIT = 8; // pixels
constexpr u32 ZMASK_IN_USE = (1u << 28) | (1u << 31); // compression, decompression
// The caches' flush and free fields, which complete at once.
constexpr u32 CACHE_CTLSTAT_COMMANDS = 0xF;
}  // namespace render_backend_reg

// The 3D engine's rasteriser and the pixel pipe as far as the 3D engine
// draws and folds them (engine3d.cpp).
namespace engine3d_reg {
using sim::Field;
constexpr Field PP_TEX_ENABLE_0{4, 1};  // unit n at bit 4 + n
constexpr Field PP_FOG_ENABLE{22, 1};
constexpr Field CLIP_X{0, 11}, CLIP_Y{16, 11};
constexpr Field STIPPLE_ENABLE{16, 1};
constexpr u32 SCISSORS = 3, SCISSOR_STEP = 8;
constexpr Field SCISSOR_ENABLE_0{28, 1};  // scissor n at bit 28 + n
constexpr Field LINE_WIDTH{0, 10};  // sixteenths of a pixel
constexpr Field VAP_TCL_ENABLE{0, 1};
constexpr Field VTE_XSCALE{0, 1}, VTE_XOFFSET{1, 1}, VTE_YSCALE{2, 1}, VTE_YOFFSET{3, 1};
constexpr u32 PROG_STREAM_REGISTERS = 8;
constexpr u32 SE_VTX_STATE_IND_REGISTERS = 16;
constexpr u32 TCL_FIRST = 0x2200, TCL_LAST = 0x22FC; // folded while the TCL unit is on
// The registers of texture unit n, folded while its PP_CNTL bit is set:
// filter, format, offset, size, pitch, extended format, multi-texture
// control, border colour.
struct TextureUnit {
    u32 filter, format, offset, size, pitch, format_x, multi_ctl, border;
};
constexpr TextureUnit TEXTURE_UNITS[6] = {
    {0x1C54, 0x1C58, 0x1C5C, 0x1D04, 0x1D08, 0x2C08, 0x2C1C, 0x1D40},
    {0x1C6C, 0x1C70, 0x1C74, 0x1D0C, 0x1D10, 0x2C28, 0x2C3C, 0x1D44},
    {0x1C84, 0x1C88, 0x1C8C, 0x1D14, 0x1D18, 0x2C48, 0x2C5C, 0x1D48},
    {0x2C60, 0x2C64, 0x2D48, 0x2C6C, 0x2C70, 0x2C68, 0x2C7C, 0x2C74},
    {0x2C80, 0x2C84, 0x2D60, 0x2C8C, 0x2C90, 0x2C88, 0x2C9C, 0x2C94},
    {0x2CA0, 0x2CA4, 0x2D78, 0x2CAC, 0x2CB0, 0x2CA8, 0x2CBC, 0x2CB4},
};
// PP_TXFORMAT_n: format code, explicit size, log2 width and height.
constexpr Field TX_FORMAT_CODE{0, 5}, TX_EXPLICIT_SIZE{7, 1}, TX_LOG2_WIDTH{8, 4}, TX_LOG2_HEIGHT{12, 4};
// PP_TEX_SIZE_n: width - 1 and height - 1; PP_TXPITCH_n: pitch in bytes
// in bits 5-13; PP_TXOFFSET_n: the chip address in bits 31-5.
constexpr Field TEX_WIDTH_MINUS_1{0, 11}, TEX_HEIGHT_MINUS_1{16, 11}, TX_PITCH{5, 9}, TX_OFFSET{5, 27};
}  // namespace engine3d_reg

// The registers' names and their fields, from the rows.
#define SIM_REG(space, group, name, offset, block, reset) \
    namespace group {                                      \
    constexpr u32 name = offset;                           \
    }
#define SIM_REGS(space, group, name, offset, count, stride, block, reset) \
    namespace group {                                                      \
    constexpr u32 name = offset;                                           \
    }
#define SIM_FIELD(group, reg, name, shift, width) \
    namespace group {                             \
    constexpr ::sim::Field name{shift, width};    \
    }
#include "platform/sim/sim_register_rows.inc"
