// Every register offset, register index and port the simulated PC gives
// behaviour to, named once, and the fields its blocks decode.  The library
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

// Memory-mapped registers of a board (also reached through its I/O BAR).
namespace mmio_reg {
constexpr u32 MM_INDEX = 0x0000;
constexpr u32 MM_DATA = 0x0004;
constexpr u32 CLOCK_CNTL_INDEX = 0x0008;
constexpr u32 CLOCK_CNTL_DATA = 0x000C;
constexpr u32 BIOS_0_SCRATCH = 0x0010;
constexpr u32 BIOS_1_SCRATCH = 0x0014;
constexpr u32 BIOS_3_SCRATCH = 0x001C;  // byte 2: LVDS panel index
constexpr u32 BUS_CNTL = 0x0030;
constexpr u32 CRTC_GEN_CNTL = 0x0050;
constexpr u32 CRTC_EXT_CNTL = 0x0054;
constexpr u32 DAC_CNTL = 0x0058;
constexpr u32 CRTC_STATUS = 0x005C;
constexpr u32 DAC_CNTL2 = 0x007C;
constexpr u32 PALETTE_INDEX = 0x00B0;
constexpr u32 PALETTE_DATA = 0x00B4;
constexpr u32 PALETTE_30_DATA = 0x00B8;
constexpr u32 CONFIG_CNTL = 0x00E0;
constexpr u32 CONFIG_MEMSIZE = 0x00F8;
constexpr u32 CONFIG_APER_SIZE = 0x0108;
constexpr u32 CONFIG_REG_APER_SIZE = 0x0110;
constexpr u32 MC_FB_LOCATION = 0x0148;
constexpr u32 MC_AGP_LOCATION = 0x014C;
constexpr u32 MC_IND_INDEX = 0x01F8;
constexpr u32 MC_IND_DATA = 0x01FC;
constexpr u32 CRTC_H_TOTAL_DISP = 0x0200;
constexpr u32 CRTC_H_SYNC_STRT_WID = 0x0204;
constexpr u32 CRTC_V_TOTAL_DISP = 0x0208;
constexpr u32 CRTC_V_SYNC_STRT_WID = 0x020C;
constexpr u32 CRTC_OFFSET = 0x0224;
constexpr u32 CRTC_OFFSET_CNTL = 0x0228;
constexpr u32 CRTC_PITCH = 0x022C;
constexpr u32 DISPLAY_BASE_ADDR = 0x023C;
constexpr u32 CUR_CLR0 = 0x026C;
constexpr u32 CUR_CLR1 = 0x0270;
constexpr u32 CRTC2_OFFSET = 0x0324;
constexpr u32 CRTC2_OFFSET_CNTL = 0x0328;
constexpr u32 CRTC2_PITCH = 0x032C;
constexpr u32 CRTC2_H_TOTAL_DISP = 0x0380;  // the monitor's CRTC2 size
constexpr u32 CRTC2_V_TOTAL_DISP = 0x0388;
constexpr u32 CUR2_CLR0 = 0x036C;
constexpr u32 CUR2_CLR1 = 0x0370;
constexpr u32 CRTC2_GEN_CNTL = 0x03F8;
constexpr u32 CRTC2_STATUS = 0x03FC;
// The TV output that the TV loop sends to the second-generation decoder
// (tv_loop.cpp): only while the modulator's output mode (TV_MODULATOR_CNTL1
// bits 31-28) is 4 and TV_RGB_CNTL bit 1 is clear, as the capture loopback
// sets them.
constexpr u32 TV_RGB_CNTL = 0x0804;
constexpr Field TV_RGB_OUT_HOLD{1, 1};
constexpr u32 TV_MODULATOR_CNTL1 = 0x0870;
constexpr Field TV_MODULATOR_OUT_MODE{28, 4};
constexpr u32 TV_MODULATOR_LOOPBACK = 4;
constexpr u32 TV_FTOTAL = 0x082C;
constexpr u32 TV_FCOUNT = 0x0830;
// The host port of the TV encoder's FIFO memory (tv_out.cpp).
constexpr u32 TV_HOST_READ_DATA = 0x0840;
constexpr u32 TV_HOST_WRITE_DATA = 0x0844;
constexpr u32 TV_HOST_RD_WT_CNTL = 0x0848;
constexpr u32 DMA_VIPH_CHUNK_0 = 0x0A18;
constexpr u32 DMA_VIPH_CHUNK_1_VAL = 0x0A1C;
constexpr u32 RBBM_STATUS = 0x0E40;
constexpr u32 RBBM_SOFT_RESET = 0x00F0;
constexpr u32 CP_CSQ_CNTL = 0x0740;
constexpr u32 DMA_GUI_STATUS = 0x0790;
constexpr u32 DMA_VID_STATUS = 0x07B0;
constexpr u32 CP_STAT = 0x07C0;
constexpr u32 DMA_VIPH_STATUS = 0x0A10;
constexpr u32 WAIT_UNTIL = 0x1720;

// CRTC_GEN_CNTL / CRTC2_GEN_CNTL bit 26: display requests off, the CRTC
// does not scan (no vertical blank is ever seen).
constexpr u32 CRTC_DISP_OFF = 1u << 26;
// DAC_CNTL2 bit 5: palette accesses reach the CRTC2 palette.
constexpr u32 DAC2_PALETTE_ACC = 1u << 5;
// RBBM_STATUS: the engine is busy; the free FIFO entries in bits 6-0.
constexpr u32 RBBM_ACTIVE = 1u << 31;
constexpr u32 RBBM_CP_BUSY = 1u << 16;  // the command processor holds work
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
constexpr u32 SURFACE_CNTL = 0x0B00;
constexpr u32 SURFACE0_LOWER_BOUND = 0x0B04;  // SURFACEn_*: + 16 n, n = 0 to 7
constexpr u32 SURFACE0_UPPER_BOUND = 0x0B08;
constexpr u32 SURFACE0_INFO = 0x0B0C;
constexpr int SURFACE_COUNT = 8;
constexpr u32 SURFACE_STRIDE = 0x10;

// The command processor: ring, read-pointer write-back, queue apertures,
// indirect buffer, micro-engine RAM and scratch write-back.
constexpr u32 BUS_CNTL_BM_DISABLE = 1u << 6;
constexpr u32 AIC_CTRL = 0x01D0;            // bit 0: PCI GART on
constexpr u32 AIC_PT_BASE = 0x01D8;
constexpr u32 AIC_LO_ADDR = 0x01DC;
constexpr u32 AIC_HI_ADDR = 0x01E0;
constexpr u32 CP_RB_BASE = 0x0700;
constexpr u32 CP_RB_CNTL = 0x0704;          // bits 5-0 log2 of the size in 8-byte units, bits 17-16 word swap, bit 27 no write-back
constexpr u32 RB_SWAP_SHIFT = 16;
constexpr u32 CP_RB_RPTR_ADDR = 0x070C;     // bits 31-2 the write-back address, bits 1-0 its swap
constexpr u32 RPTR_ADDR_SWAP = 0x3;
constexpr u32 CP_RB_RPTR = 0x0710;
constexpr u32 CP_RB_WPTR = 0x0714;
constexpr u32 CP_IB2_BASE = 0x0730;
constexpr u32 CP_IB2_BUFSZ = 0x0734;
constexpr u32 CP_IB_BASE = 0x0738;
constexpr u32 CP_IB_BUFSZ = 0x073C;
constexpr u32 SCRATCH_UMSK = 0x0770;        // bits 7-0: scratch registers written back, 17-16 their swap
constexpr u32 SCRATCH_SWAP_SHIFT = 16;
constexpr u32 SCRATCH_ADDR = 0x0774;        // bits 31-5: where they are written back
constexpr u32 CP_ME_CNTL = 0x07D0;
constexpr u32 CP_ME_RAM_ADDR = 0x07D4;
constexpr u32 CP_ME_RAM_DATAH = 0x07DC;
constexpr u32 CP_ME_RAM_DATAL = 0x07E0;
constexpr u32 CP_CSQ_APER_PRIMARY = 0x1000;  // two word registers, 0x1000 and 0x1004
constexpr u32 CP_CSQ_APER_PRIMARY_END = 0x1008;
constexpr u32 CP_CSQ_APER_INDIRECT = 0x1300;
constexpr u32 SCRATCH_REG0 = 0x15E0;         // SCRATCH_REGn: + 4 n, n = 0 to 7
constexpr u32 RB_NO_UPDATE = 1u << 27;
constexpr u32 ME_BUSY = 1u << 29;            // CP_ME_CNTL: the micro-engine holds work
constexpr u32 ME_RAM_ENTRIES = 256;
// Overlay scaler: plain storage on the simulated board (no overlay is
// drawn); the tests read what the overlay services and the marker wrote.
constexpr u32 OV0_Y_X_START = 0x0400;
constexpr u32 OV0_Y_X_END = 0x0404;
constexpr u32 OV1_Y_X_START = 0x0408;
constexpr u32 OV1_Y_X_END = 0x040C;
constexpr u32 OV0_SCALE_CNTL = 0x0420;
constexpr u32 OV0_BASE_ADDR = 0x043C;
constexpr u32 OV0_VID_BUF0_BASE_ADRS = 0x0440;
constexpr u32 OV0_VID_BUF_PITCH0_VALUE = 0x0460;
constexpr u32 OV0_VID_BUF_PITCH1_VALUE = 0x0464;
constexpr u32 OV0_AUTO_FLIP_CNTRL = 0x0470;
constexpr u32 OV0_MARKER_HALVED = 0x0494;
constexpr u32 OV0_VID_KEY_CLR_LOW = 0x04E4;
constexpr u32 OV0_VID_KEY_CLR_HIGH = 0x04E8;
constexpr u32 OV0_KEY_CNTL = 0x04F4;
constexpr u32 OV0_P1_X_START_END = 0x0410;
constexpr u32 OV0_P2_X_START_END = 0x0414;
constexpr u32 OV0_P3_X_START_END = 0x0418;
constexpr u32 OV0_FILTER_CNTL = 0x041C;
constexpr u32 OV0_V_INC = 0x0424;
constexpr u32 OV0_P1_BLANK_LINES_AT_TOP = 0x0428;
constexpr u32 OV0_P23_BLANK_LINES_AT_TOP = 0x042C;
constexpr u32 OV0_P1_V_ACCUM_INIT = 0x0430;
constexpr u32 OV0_P23_V_ACCUM_INIT = 0x0434;
constexpr u32 OV0_H_INC = 0x0480;
constexpr u32 OV0_STEP_BY = 0x0484;
constexpr u32 OV0_P1_H_ACCUM_INIT = 0x0488;
constexpr u32 OV0_P23_H_ACCUM_INIT = 0x048C;
constexpr u32 OV0_FOUR_TAP_COEF_0 = 0x04A0;  // OV0_FOUR_TAP_COEF_k: + 4 k, k = 0 to 4
constexpr u32 OV0_DEINTERLACE_PATTERN = 0x04C0;
constexpr u32 OV0_ADAPTIVE_DEINT_OFFSET = 0x04C4;
constexpr u32 OV0_TEMPORAL_DEINT_CNTL = 0x04C8;
constexpr u32 OV0_DTO_ACCUM_1 = 0x04CC;
constexpr u32 OV0_DTO_INC = 0x04D0;
constexpr u32 OV0_TEST = 0x04F8;
constexpr u32 DISP_MERGE_CNTL = 0x0D60;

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
constexpr u32 CLK_PIN_CNTL = 0x01;
constexpr u32 PPLL_CNTL = 0x02;
constexpr u32 PPLL_REF_DIV = 0x03;
constexpr u32 PPLL_DIV_0 = 0x04;
constexpr u32 PPLL_DIV_3 = 0x07;
constexpr u32 VCLK_ECP_CNTL = 0x08;
constexpr u32 HTOTAL_CNTL = 0x09;
constexpr u32 M_SPLL_REF_FB_DIV = 0x0A;
constexpr u32 SCLK_CNTL = 0x0D;
constexpr u32 MCLK_CNTL = 0x12;
constexpr u32 TV_PLL_FINE_CNTL = 0x20;  // 20h-23h: the TV encoder's PLL
constexpr u32 TV_PLL_CNTL = 0x21;
constexpr u32 TV_PLL_CNTL1 = 0x22;
constexpr u32 TV_SIGNATURE_CNTL = 0x23;  // cleared before a TV signature is read
constexpr u32 BYTE_CLK_AUX_CNTL = 0x26;
constexpr u32 P2PLL_CNTL = 0x2A;
constexpr u32 P2PLL_REF_DIV = 0x2B;
constexpr u32 P2PLL_DIV_0 = 0x2C;
constexpr u32 PIXCLKS_CNTL = 0x2D;
constexpr u32 HTOTAL2_CNTL = 0x2E;
constexpr u32 SCLK_MORE_CNTL = 0x35;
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
constexpr u32 VIPH_REG_ADDR = 0x0080;
constexpr u32 VIPH_REG_DATA = 0x0084;
constexpr u32 VIPH_CH0_ABCNT = 0x0C30;  // .. CH3 at 0x0C3C
constexpr u32 VIPH_CONTROL = 0x0C40;
constexpr u32 VIPH_DV_LAT = 0x0C44;
constexpr u32 VIPH_DMA_CHUNK = 0x0C48;
constexpr u32 VIPH_TIMEOUT_STAT = 0x0C50;
constexpr u32 ADDR_READ = 1u << 13;     // in VIPH_REG_ADDR: a read cycle
constexpr u32 CONTROL_BUSY = 1u << 13;  // in VIPH_CONTROL
constexpr u32 STAT_TIMEOUT = 1u << 4;   // in VIPH_TIMEOUT_STAT, written 1 to clear
constexpr u32 STAT_HOLD = 1u << 24;     // in VIPH_TIMEOUT_STAT: read-data hold
// The bus master: channel n's registers at a stride.
constexpr u32 DMA_VIP0_TABLE_ADDR = 0x0A20;  // + 0x10 n: the channel's descriptor table
constexpr u32 DMA_VIP_TABLE_STRIDE = 0x10;
constexpr u32 VIPH_CH0_ADDR = 0x0C10;   // + 4 n: device << 6 | direction | port
constexpr u32 VIPH_CH0_SBCNT = 0x0C20;  // + 4 n: byte count; the write starts the channel
constexpr u32 VIPH_CH_STRIDE = 4;
constexpr u32 CH_DIRECTION_MASK = 0x30;  // in VIPH_CHn_ADDR
constexpr u32 CH_TO_DEVICE = 0x10;
constexpr u32 CH_FROM_DEVICE = 0x30;
// Descriptor command word: the byte count in bits 23-0, the end of a chain
// in bit 31.
constexpr u32 DESC_COUNT_MASK = 0x00FFFFFF;
constexpr u32 DESC_END = 0x80000000;
}  // namespace vip_reg

// The I2C engine and the GPIO lines of the DVI DDC pins (i2c.cpp).
namespace i2c_reg {
constexpr u32 GPIO_DVI_DDC = 0x0064;
constexpr u32 I2C_CNTL_0 = 0x0090;
constexpr u32 I2C_CNTL_1 = 0x0094;
constexpr u32 I2C_DATA = 0x0098;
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
constexpr u32 GPIO_VGA_DDC = 0x0060;
constexpr u32 CLOCK_ENABLE = 1u << 17, DATA_ENABLE = 1u << 16;
constexpr u32 CLOCK_OUT = 1u << 1, DATA_OUT = 1u << 0;
constexpr u32 CLOCK_IN = 1u << 9, DATA_IN = 1u << 8;
}  // namespace vga_ddc_reg

// The second-generation decoder's registers that behave (byte offsets in its
// VIP register space).
namespace decoder_reg {
constexpr u32 SPACE = 0x1000;
constexpr u32 VIP_VENDOR_DEVICE_ID = 0x000;
constexpr u32 VIP_REVISION_ID = 0x00C;
constexpr u32 MASTER_CNTL = 0x040;
constexpr u32 AUD_CLK_DIVIDERS = 0x0E8;
constexpr u32 INT_CNTL = 0x02C;
constexpr u32 FB_INT0 = 1u << 25;  // in INT_CNTL: the DSP's answer, written 1 to clear
constexpr u32 HOSTINTF_PORT_CNTL = 0x03C;
constexpr u32 FIFO_RW_MODE_SHIFT = 20;  // in HOSTINTF_PORT_CNTL, 2 bits
constexpr u32 DSP_ASYNC_RST = 1u << 4;
constexpr u32 VIN_ASYNC_RST = 1u << 5;
constexpr u32 AUD_ASYNC_RST = 1u << 6;
// The register ranges of the blocks behind those resets.
constexpr u32 DSP_FIRST = 0x300, DSP_LAST = 0x31C;
// The DSP's mailbox: FB_INT bit 7 raises the host-command interrupt, the
// scratch registers carry the command and argument words and the answer.
constexpr u32 FB_INT = 0x314;
constexpr u32 INT_7 = 0x80;
constexpr u32 FB_SCRATCH0 = 0x318;
constexpr u32 FB_SCRATCH1 = 0x31C;
// The shuttle bus: a transfer's source and destination addresses, the
// command word that starts it, the busy channels and the DSP's hold.
constexpr u32 TC_SOURCE = 0x300;
constexpr u32 TC_DESTINATION = 0x304;
constexpr u32 TC_COMMAND = 0x308;
constexpr u32 TC_STATUS = 0x30C;
constexpr u32 TC_CHAN_BUSY = 0x7FFF;  // in TC_STATUS, a bit per channel 0-14
constexpr u32 TC_DOWNLOAD = 0x310;
constexpr u32 TC_RESET_MODE = 3u << 17;  // in TC_DOWNLOAD: non-zero holds the DSP
// What a running firmware changes: the video-in clock select and the
// video-in and audio PLLs' reset and sleep bits.
constexpr u32 CLOCK_SEL_CNTL = 0x0D0;
constexpr u32 VIN_CLOCK_SELECT = 1u << 5;
constexpr u32 PLL_CNTL1 = 0x0FC;
constexpr u32 PLL_RESETS_AND_SLEEPS = 0x30003;
constexpr u32 VIN_FIRST = 0x400, VIN_LAST = 0x624;
constexpr u32 AUD_FIRST = 0x700, AUD_LAST = 0x82C;
}  // namespace decoder_reg

// The external TV encoder's registers that behave (byte offsets in its VIP
// register space): the host port of its FIFO memory.
namespace tv_encoder_reg {
constexpr u32 VENDOR_ID = 0x000;
constexpr u32 HOST_READ_DATA = 0x180;
constexpr u32 HOST_WRITE_DATA = 0x184;
constexpr u32 HOST_RD_WT_CNTL = 0x188;
}  // namespace tv_encoder_reg

// The first-generation decoder's registers that behave (byte offsets in its
// VIP register space, register index x 4): its VIP id, its revision and the
// indirect window, whose control register has the layout of tv_fifo_bits.
namespace decoder1_reg {
constexpr u32 VIP_ID = 0x000;
constexpr u32 REVISION = 0x00C;
constexpr u32 INDIRECT_READ_DATA = 0x180;
constexpr u32 INDIRECT_WRITE_DATA = 0x184;
constexpr u32 INDIRECT_CNTL = 0x188;
constexpr u32 INDIRECT_VALUE_MASK = 0x0FFFFFFF;  // the indirect registers are 28 bits wide
}  // namespace decoder1_reg

// The capture port of a board and what the TV loop reads of the decoders
// (tv_loop.cpp).
namespace capture_reg {
constexpr u32 FCP_CNTL = 0x0910;  // capture clock: 1 on
constexpr u32 CAP0_BUF0_OFFSET = 0x0920;
constexpr u32 CAP0_BUF1_OFFSET = 0x0924;
constexpr u32 CAP0_BUF0_EVEN_OFFSET = 0x0928;
constexpr u32 CAP0_BUF1_EVEN_OFFSET = 0x092C;
constexpr u32 CAP0_BUF_PITCH = 0x0930;
constexpr Field PITCH{0, 12};
constexpr u32 CAP0_TRIG_CNTL = 0x0950;
constexpr u32 CAPTURE_ENABLE = 1u << 4;
constexpr u32 FCP_ON = 1;
// The first-generation decoder's input: register index 0x100 bits 2..0.
constexpr u32 DECODER1_INPUT = 0x100 * 4;
constexpr Field DECODER1_INPUT_SEL{0, 3};
constexpr u32 DECODER1_COMPOSITE = 2, DECODER1_SVIDEO = 6;
// The second-generation decoder's input and lock.
constexpr u32 ADC_CNTL0 = 0x0400;
constexpr Field Y_INPUT_SEL{0, 3};
constexpr Field C_INPUT_SEL{4, 3};
constexpr u32 STANDARD_SELECT = 0x0414;
constexpr Field YC_MODE{2, 1};
constexpr u32 HS_PULSE_WIDTH = 0x049C;
constexpr u32 HS_LOCKED = 3u << 8;  // HS_GENLOCKED and HS_SYNC_IN_WIN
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
constexpr u32 DST_OFFSET = 0x1404;
constexpr u32 DST_PITCH = 0x1408;
constexpr u32 SRC_Y_X = 0x1434;
constexpr u32 DST_Y_X = 0x1438;
constexpr u32 DST_HEIGHT_WIDTH = 0x143C;
constexpr u32 DP_GUI_MASTER_CNTL = 0x146C;
constexpr u32 DP_BRUSH_BKGD_CLR = 0x1478;
constexpr u32 DP_BRUSH_FRGD_CLR = 0x147C;
constexpr u32 DST_X_Y = 0x1594;
constexpr u32 SRC_OFFSET = 0x15AC;
constexpr u32 SRC_PITCH = 0x15B0;
constexpr u32 CLR_CMP_CNTL = 0x15C0;
constexpr u32 CLR_CMP_CLR_SRC = 0x15C4;
constexpr u32 CLR_CMP_CLR_DST = 0x15C8;
constexpr u32 CLR_CMP_MSK = 0x15CC;
constexpr u32 DP_SRC_FRGD_CLR = 0x15D8;
constexpr u32 DP_SRC_BKGD_CLR = 0x15DC;
constexpr u32 DST_LINE_START = 0x1600;
constexpr u32 DST_LINE_END = 0x1604;
constexpr u32 DP_CNTL = 0x16C0;
constexpr u32 DP_DATATYPE = 0x16C4;
constexpr u32 DP_MIX = 0x16C8;
constexpr u32 DP_WRITE_MSK = 0x16CC;
constexpr u32 DP_CNTL_XDIR_YDIR_YMAJOR = 0x16D0;
constexpr u32 DEFAULT_SC_BOTTOM_RIGHT = 0x16E8;
constexpr u32 SC_TOP_LEFT = 0x16EC;
constexpr u32 SC_BOTTOM_RIGHT = 0x16F0;
constexpr u32 HOST_DATA0 = 0x17C0;
constexpr u32 HOST_DATA_LAST = 0x17E0;
constexpr u32 AGP_BASE = 0x0170;  // bus address of the AGP region's first byte

// Coordinates: x in the low half and y in the high half of DST_Y_X, SRC_Y_X
// and the scissors; DST_X_Y holds them the other way round.
constexpr Field LOW_HALF{0, 16}, HIGH_HALF{16, 16};
// DST_HEIGHT_WIDTH, DST_LINE_START, DST_LINE_END: 14-bit x (width) and y
// (height).
constexpr Field COORD_X{0, 14}, COORD_Y{16, 14};
// DP_DATATYPE: destination datatype, brush type, host-data source type and
// the order of monochrome bits (1: from bit 0 up).
constexpr Field DST_DATATYPE{0, 4}, BRUSH_TYPE{8, 4}, SRC_DATATYPE{16, 3}, MONO_LSB_FIRST{30, 1};
// DP_MIX: source select and ROP3.
constexpr Field SRC_SELECT{8, 3}, ROP3{16, 8};
// DP_GUI_MASTER_CNTL's mirrors of the DP_DATATYPE and DP_MIX fields; the
// source datatype's bit 2 stands apart in bit 27.
constexpr Field GMC_BRUSH_TYPE{4, 4}, GMC_DST_DATATYPE{8, 4}, GMC_SRC_DATATYPE_LOW{12, 2},
    GMC_MONO_LSB_FIRST{14, 1}, GMC_ROP3{16, 8}, GMC_SRC_SELECT{24, 3}, GMC_SRC_DATATYPE_HIGH{27, 1};
// The directions (1: left to right, top to bottom) in DP_CNTL and in
// DP_CNTL_XDIR_YDIR_YMAJOR.
constexpr Field LEFT_TO_RIGHT{0, 1}, TOP_TO_BOTTOM{1, 1};
constexpr Field XDIR{31, 1}, YDIR{15, 1};
// CLR_CMP_CNTL: the compare functions of the source and the destination.
constexpr Field CMP_SRC_FUNCTION{0, 3}, CMP_DST_FUNCTION{8, 3};
}  // namespace engine2d_reg

// The 3D engine's setup engine, which assembles primitives (setup_engine.cpp).
namespace setup_engine_reg {
constexpr u32 SE_PORT_DATA0 = 0x2000;      // walk-3 vertex dwords
constexpr u32 SE_PORT_IDX0 = 0x2040;       // walk-1 index dwords
constexpr u32 SE_VF_CNTL = 0x2084;         // a write opens a primitive
constexpr u32 SE_VTX_FMT_0 = 0x2088;
constexpr u32 SE_VTX_FMT_1 = 0x208C;
constexpr u32 SE_VTX_NUM_ARRAYS = 0x20C0;
// The arrays' registers: SE_VTX_AOS_ATTR01, SE_VTX_AOS_ADDR0,
// SE_VTX_AOS_ADDR1, SE_VTX_AOS_ATTR23, ... three to a pair of arrays.
constexpr u32 SE_VTX_AOS_ATTR01 = 0x20C4;
constexpr u32 SE_VTX_AOS_ADDR0 = 0x20C8;
constexpr u32 AOS_PAIR_STEP = 12;
constexpr u32 AOS_ARRAYS = 12;
constexpr u32 SE_VTX_STATE_CNTL = 0x2180;
constexpr u32 SE_VTX_STATE_IND_REG_0 = 0x2188;  // 16 registers, four 7-bit entries each
constexpr u32 SE_VTX_ST_POS_0_X_4 = 0x2300;     // the vertex-state bank: state index i at + 4 i
constexpr u32 SE_VTX_ST_END_OF_PKT = 0x249C;
// The command processor's draw packets (type 3 opcodes): a vertex list, walk-3
// vertex data, indices, and the arrays.
constexpr u32 LIST_OPCODE = 0x28, VERTICES_OPCODE = 0x29, INDICES_OPCODE = 0x2A, ARRAYS_OPCODE = 0x2F;
// SE_VF_CNTL: primitive type, walk, 32-bit indices, vertex count.
constexpr Field VF_PRIM_TYPE{0, 4}, VF_WALK{4, 2}, VF_INDEX_32{11, 1}, VF_NUM_VERTS{16, 16};
// SE_VTX_FMT_0: z, w, blend weights, PVMS, normal, point size, fog,
// shininess 0 and 1, eight 2-bit colour codes from bit 11, second
// position x/y, z, w, second normal.  SE_VTX_FMT_1: eight 3-bit texture
// coordinate counts.
constexpr Field FMT_Z{0, 1}, FMT_W{1, 1}, FMT_BLEND_WEIGHTS{2, 3}, FMT_PVMS{5, 1}, FMT_NORMAL{6, 1},
    FMT_POINT_SIZE{7, 1}, FMT_FOG{8, 1}, FMT_SHININESS_0{9, 1}, FMT_SHININESS_1{10, 1}, FMT_COLOUR_0{11, 2},
    FMT_POS_1_XY{28, 1}, FMT_POS_1_Z{29, 1}, FMT_POS_1_W{30, 1}, FMT_NORMAL_1{31, 1}, FMT_TEX_0{0, 3};
// SE_VTX_NUM_ARRAYS: the array count.  SE_VTX_AOS_ATTR*: count and stride
// (dwords) of the even array in the low half, of the odd one in the high.
constexpr Field NUM_ARRAYS{0, 4}, AOS_COUNT{0, 7}, AOS_STRIDE{8, 7}, AOS_ODD{16, 16};
// SE_VTX_STATE_CNTL: writes to the bank go through the state-index list.
constexpr Field STATE_INDEX_FORM{18, 1};
constexpr Field STATE_INDEX_ENTRY{0, 7};  // entry k at bit 8 (k mod 4) of register k / 4
}  // namespace setup_engine_reg

// The 3D engine's index/data memories (memories3d.cpp): the
// transform-and-lighting vector and scalar memories, the fog table, the
// stipple pattern, hierarchical Z and the Z mask.
namespace memories3d_reg {
constexpr u32 SE_TCL_VECTOR_INDX_REG = 0x2200;
constexpr u32 SE_TCL_VECTOR_DATA_REG = 0x2204;
constexpr u32 SE_TCL_SCALAR_INDX_REG = 0x2208;
constexpr u32 SE_TCL_SCALAR_DATA_REG = 0x220C;
constexpr u32 PP_FOG_TABLE_INDEX = 0x1D50;
constexpr u32 PP_FOG_TABLE_DATA = 0x1D54;
constexpr u32 RE_STIPPLE_ADDR = 0x1CC8;
constexpr u32 RE_STIPPLE_DATA = 0x1CCC;
constexpr u32 RE_HIZ_WRINDEX = 0x2664;
constexpr u32 RE_HIZ_RDINDEX = 0x2668;
constexpr u32 RE_HIZ_DWORD = 0x266C;
constexpr u32 RB3D_ZMASK_WRINDEX = 0x1D70;
constexpr u32 RB3D_ZMASK_DWORD = 0x1D74;
// The vector and scalar index registers: the position and the stride it
// moves on by.
constexpr Field TCL_OFFSET{0, 10}, TCL_STRIDE{16, 7};
// The other index registers' positions; the fog table's entries are bytes.
constexpr Field FOG_INDEX{0, 8}, FOG_ENTRY{0, 8}, STIPPLE_INDEX{0, 5}, HIZ_INDEX{2, 15}, ZMASK_INDEX{4, 13};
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
constexpr u32 MEM_SDRAM_MODE_REG = 0x0158;  // bit 30: DDR memory
constexpr u32 CONFIG_XSTRAP = 0x00E4;       // bits 5-4 multi-function kind, bits 1 and 14 EMU straps
constexpr u32 ID_DWORD = 0x0F00;            // mirrors configuration dword 0: DEVICE_ID at 0xF02
constexpr u32 HEADER_DWORD = 0x0F0C;        // byte 2 (0xF0E) mirrors configuration byte 0x0E
constexpr u32 PLL_PWRMGT_CNTL = 0x15;       // PLL index; bit 31: DDR memory on the Pardo family
constexpr u32 DDR_MODE = 1u << 30;
constexpr u32 PLL_DDR = 1u << 31;
constexpr u32 EMU_4P = 1u << 1;
constexpr u32 EMU_DOWNGRADED = 1u << 14;
}  // namespace board_id_reg

// The IDCT and motion-compensation unit (idct_mc.cpp).
namespace idct_mc_reg {
constexpr u32 PP_SRC_OFFSET_0 = 0x1840;   // byte offset of reference picture 1
constexpr u32 PP_SRC_OFFSET_1 = 0x1844;   // byte offset of reference picture 2
constexpr u32 SE_MC_SRC2_CNTL = 0x19D4;
constexpr u32 SE_MC_SRC1_CNTL = 0x19D8;
constexpr u32 SE_MC_DST_CNTL = 0x19DC;
constexpr u32 SE_MC_CNTL_START = 0x19E0;  // a write runs one operation
constexpr u32 IDCT_RUNS = 0x1F80;
constexpr u32 IDCT_LEVELS = 0x1F84;
constexpr u32 IDCT_CONTROL = 0x1FBC;
constexpr u32 IDCT_RESET = 1u << 8;       // IDCT_CONTROL, and a packet's control word
constexpr u32 IDCT_BLOCK_END = 0xFFFFFFFF;
constexpr u32 IDCT_OPCODE = 0x31;         // its type-3 packets
}  // namespace idct_mc_reg


// The 3D engine's render back end (render_backend.cpp).
namespace render_backend_reg {
using sim::Field;
constexpr u32 RB3D_CNTL = 0x1C3C;
constexpr u32 RB3D_COLOROFFSET = 0x1C40;  // chip address of the colour buffer, bits 31-4
constexpr u32 RB3D_COLORPITCH = 0x1C48;   // its pitch, bits 12-3 in 8-pixel units
constexpr Field COLOR_OFFSET{4, 28}, COLOR_PITCH{3, 10};
constexpr u32 COLOR_PITCH_UNIT = 8;       // pixels
constexpr Field COLOR_FORMAT{10, 4};      // RB3D_CNTL: the colour buffer's pixel code
constexpr u32 RB3D_ZSTENCILCNTL = 0x1C2C;
constexpr u32 ZMASK_IN_USE = (1u << 28) | (1u << 31);  // compression, decompression
constexpr u32 RB3D_ZPASS_DATA = 0x3290;
constexpr u32 RB3D_ZPASS_ADDR = 0x3294;
constexpr u32 RB3D_ZCACHE_CTLSTAT = 0x3254;
constexpr u32 RB3D_DSTCACHE_CTLSTAT = 0x325C;
// The caches' flush and free fields, which complete at once.
constexpr u32 CACHE_CTLSTAT_COMMANDS = 0xF;
}  // namespace render_backend_reg

// The 3D engine's rasteriser and the pixel pipe as far as the 3D engine
// draws and folds them (engine3d.cpp).
namespace engine3d_reg {
using sim::Field;
constexpr u32 ISYNC_CNTL = 0x1724;
constexpr u32 PP_CNTL = 0x1C38;
constexpr Field PP_TEX_ENABLE_0{4, 1};  // unit n at bit 4 + n
constexpr Field PP_FOG_ENABLE{22, 1};
constexpr u32 RE_WIDTH_HEIGHT = 0x1C44;  // the window's bottom right, inclusive
constexpr u32 RE_TOP_LEFT = 0x26C0;      // its top left, inclusive
constexpr Field CLIP_X{0, 11}, CLIP_Y{16, 11};
constexpr u32 RE_MISC = 0x1CC4;
constexpr Field STIPPLE_ENABLE{16, 1};
constexpr u32 RE_SCISSOR_TL_0 = 0x1CD8;  // TL and BR of scissor n at + 8 n
constexpr u32 SCISSORS = 3, SCISSOR_STEP = 8;
constexpr u32 RE_AUX_SCISSOR_CNTL = 0x26F0;
constexpr Field SCISSOR_ENABLE_0{28, 1};  // scissor n at bit 28 + n
constexpr u32 SE_VPORT_XSCALE = 0x1D98, SE_VPORT_XOFFSET = 0x1D9C, SE_VPORT_YSCALE = 0x1DA0,
              SE_VPORT_YOFFSET = 0x1DA4;
constexpr u32 SE_LINE_WIDTH = 0x1DB8;
constexpr Field LINE_WIDTH{0, 10};  // sixteenths of a pixel
constexpr u32 SE_VAP_CNTL = 0x2080;
constexpr Field VAP_TCL_ENABLE{0, 1};
constexpr u32 SE_VTE_CNTL = 0x20B0;
constexpr Field VTE_XSCALE{0, 1}, VTE_XOFFSET{1, 1}, VTE_YSCALE{2, 1}, VTE_YOFFSET{3, 1};
constexpr u32 SE_PROG_STREAM_CNTL_0 = 0x2150, PROG_STREAM_REGISTERS = 8;
constexpr u32 SE_VTX_STATE_IND_REGISTERS = 16;
constexpr u32 TCL_FIRST = 0x2200, TCL_LAST = 0x22FC;  // folded while the TCL unit is on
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
