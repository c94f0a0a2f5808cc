// The command processor: its queue modes, the split of the PM4 buffer, the
// read-pointer area, the micro-engine code, the ring and buffer writers, the
// routing of register writes into the ring and the packet headers.
#pragma once
#include "qrl/fifo.h"

// Queue modes (the value given to pm4_init).  Bit 4 marks the forms with a
// vertex area; CP_CSQ_CNTL takes the low four bits.
enum PM4_QUEUE_MODE_VALUE : u32 {
    CP_CSQ_CNTL_PDIS_IDIS = 0,
    CP_CSQ_CNTL_PPIO_IDIS = 1,
    CP_CSQ_CNTL_PBM_IDIS = 2,
    CP_CSQ_CNTL_PPIO_IBM = 3,
    CP_CSQ_CNTL_PBM_IBM = 4,
    CP_CSQ_CNTL_PPIO_IPIO = 15,
    CP_CSQ_CNTL_PPIO_IDIS_VTX = 17,
    CP_CSQ_CNTL_PBM_IDIS_VTX = 18,
    CP_CSQ_CNTL_PPIO_IBM_VTX = 19,
    CP_CSQ_CNTL_PBM_IBM_VTX = 20,
    CP_CSQ_CNTL_PPIO_IPIO_VTX = 31,
};

// The processor writes its read pointer back (0) or not.
constexpr u32 PM4_RB_NO_UPDATE = 0x8000000;
// The read-pointer area that follows the buffer with `pm4userptr`.
constexpr u32 PM4_RPTR_AREA_BYTES = 0x4000;

// How a queue mode runs and splits the buffer.
struct PM4_QUEUE_MODE {
    u32 mode;
    u32 csq_depth;
    i16 packet_mode;
};
// Null for a mode outside the table.
const PM4_QUEUE_MODE* pm4_queue_mode(u32 mode);
// The main, indirect and vertex parts of a buffer of `bytes` in a queue
// mode; an unknown mode is an assertion failure.
void pm4_split_buffer(u32 mode, u32 bytes);

// 2 AGP, 1 PCI, 0 frame buffer; both pm4onpci and pm4infb is an assertion.
i16 pm4_location(i16 agp, i16 pm4onpci, i16 pm4infb);
// 1 when bus mastering is enabled in the PCI command register and not
// disabled by BUS_CNTL.
i16 QRL_bm_allowed();
// The read-pointer area right behind the buffer, and CP_RB_RPTR_ADDR.
void pm4_setup_rptr_area(i16 location);

void pm4_load_microcode();
// `newpm4mc`: the alternative table takes the place of table C.
void pm4_use_alt_microcode();
// The micro-engine tables: 256 entries of two words, low word first.
constexpr u32 PM4_MICROCODE_WORDS = 512;
extern const u32* const pm4_microcode_a;
extern const u32* const pm4_microcode_b;
extern const u32* const pm4_microcode_c;
extern const u32* const pm4_microcode_d;
extern const u32* const pm4_microcode_alt;

void pm4_set_rb_base(u32 address);
void pm4_set_wptr(u32 dwords);

// Buffer record setters.
void FIFO_set_pm4buf_offset(u32 offset);
void FIFO_set_pm4buf_laddress(u32 address);  // also the ring cursor
void FIFO_set_pm4buf_memsize(u32 bytes);
void FIFO_set_pm4buf_paddress(u32 address);
void FIFO_set_pm4buf_gaddress(u32 address);
void FIFO_set_main_buffer(u32 offset, u32 bytes);
void FIFO_set_indirect_buffer(u32 offset, u32 bytes);
void FIFO_set_vertex_buffer(u32 offset, u32 bytes);  // also the vertex allocator's area
void FIFO_set_pm4buf_location(i16 location);
i16 FIFO_get_pm4buf_location();

// A physically contiguous ring of `bytes`, 4 KB aligned and cleared.
i16 FIFO_alloc_ring(u32 bytes, u32* address);
void FIFO_free_ring();
i16 FIFO_alloc_rptr_buffer(u32* linear, u32* physical);
void FIFO_free_rptr_buffer();
void FIFO_set_rptr_address(u32 address);

// ---------------------------------------------------------------------------
// Ring and buffer writers.
// ---------------------------------------------------------------------------
constexpr i16 FIFO_DO_AGP_FLUSH = 4;
constexpr i16 FIFO_NO_AGP_FLUSH = 5;

void pm4_route_regw(i16 flag);
void pm4_regw32(u32 offset, u32 value);
void pm4_write(u32 dword);
void pm4_set_indirect(i16 flag);
i16 pm4_get_indirect();
u32 pm4_get_write_index();
u32 pm4_get_submit_index();
u32 pm4_get_pending_count();
i16 pm4_get_aper_toggle();
void pm4_set_aper_toggle(i16 flag);
// The first aperture register next, and no indirect-buffer launch half seen.
void pm4_ring_restart();
void pm4_set_agp_flush_mode(i16 mode);
i16 pm4_get_agp_flush_mode();

u32 pm4ind_start(u32 offset);
u32 pm4ind_get_count();
u32 pm4ind_get_written();
void pm4ind_write(u32 dword);
// Replays `words` of the indirect buffer at chip-space address `address`
// through the indirect queue aperture (queue modes 15 and 31).
void pm4ind_replay(u32 address, u32 words);

u32 pm4ver_start(u32 offset);
u32 pm4ver_get_count();
u32 pm4ver_get_written();
void pm4ver_write(u32 dword);
void pm4ver_get_buffer(u32* address, u32* bytes);
void pm4ver_write_at(u32 offset, u32 dword);

// Packet headers.
u32 pkthead_type0(u32 count, u32 no_auto_i, u32 index);
u32 pkthead_type1(u32 index1, u32 index2);
u32 pkthead_type2();
u32 pkthead_type3(u32 count, u32 opcode);
i16 OpcodeValid(u32 opcode);

// Services the program installs; null means none.
//   log: one line for the run's log (a replay the writer refused).
struct PM4_SERVICES {
    void (*log)(const char* line);
};
extern PM4_SERVICES pm4_services;

// The writers' module state, the alternative table choice and the services
// back to their load-time values.
void pm4_reset_state();
void pm4_setup_reset_state();  // the table choice alone
