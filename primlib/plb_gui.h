// The engine idle waits of the 3D library and the 3D tests: each polls one
// or two status registers, all but the traced one up to a common limit of
// reads, max_timeout, and reports an exhausted limit with a trace line that
// names the wait.
#pragma once
#include "inc/qrl_types.h"

// The limit of the bounded waits (400 at start); it keeps its value for the
// rest of the run.
void set_max_timeout(u32 count);
u32 get_max_timeout();
// Engine idle, cache flush, engine idle again; a wait that exhausts the
// limit is an assertion.
void wait_gui_idle_traced();
// Command processor (packet library only), engine idle for a read, cache
// flush, engine idle: true after a time-out.
bool wait_gui_idle();
// RBBM_STATUS bit 31 clear, then the command FIFO empty: the FIFO wait's count.
u32 wait_gui_idle_for_read();
// The command FIFO empty (all 64 entries free): the reads that found it not.
u32 wait_cmdfifo_idle();
// Bit 21 clear in both DMA status registers: the polls that found it set.
u32 wait_dma_idle();
// The command FIFO empty, then RBBM_STATUS bit 20 (bit 21) clear: the reads
// of the second poll that found it set.
u32 wait_vap_idle();
u32 wait_re_idle();
// CP_ME_CNTL bit 29 and RBBM_STATUS bit 16 clear: true after a time-out.
bool wait_cp_idle_timeout();
// As wait_cp_idle_timeout; a time-out dumps the screen's corner and is an
// assertion.  False.
bool wait_cp_idle();
// One trace line of the last engine status read, after a spinner character.
void print_busy_status();

// max_timeout at 400, the last engine status at 0, the spinner at its start.
void plb_gui_reset_state();
