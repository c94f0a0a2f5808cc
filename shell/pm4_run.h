// The command processor for a run: the PM4 buffer placed, split and the
// micro-engine code loaded at start-up (QRL_pm4_config), everything given
// back at exit (QRL_pm4_release), and the library's PM4 services in the
// shell's slots.
#pragma once
#include "shell/shell.h"

// 1 when the buffer is placed and the code loaded; else 0 with "0AR" in
// the shell record's error ID (the placement printed its message).
i16 QRL_pm4_config(SHELL_CL* cl);
// Nothing unless configuration succeeded; otherwise the processor stopped
// and the memory, the PCI GART and CP_RB_RPTR_ADDR given back.
void QRL_pm4_release(SHELL_CL* cl);

// The PM4 placements, each 1 or 0 after its message.
i16 pm4_alloc_fb(SHELL_CL* cl, QRL_CFG* cfg);
i16 pm4_alloc_pci(SHELL_CL* cl);
i16 pm4_alloc_agp(SHELL_CL* cl);
// The read-pointer area behind the buffer; always 1.
i16 pm4_setup_rptr(i16 location, SHELL_CL* cl);

// `newpm4mc` and the writers' log line.  Called from shell_install().
void shell_install_pm4_services();
