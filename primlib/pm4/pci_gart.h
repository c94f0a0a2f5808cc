// The packet library's PCI GART window: a 32 MB stretch of the adapter's
// chip space that the adapter's PCI GART (the AIC registers) translates
// into PCI memory, programmed once at a fixed spot, with the reverse
// mapping of its addresses, its tear-down and a report of the memory
// ranges on the register-access trace.  The ring the hardware access
// library places in PCI memory uses the same registers; nothing
// coordinates the two.
#pragma once
#include "inc/qrl_types.h"

// The 32 MB window; true when it programmed the GART.
bool setup_pci_gart_aperture();
// A window of `size` bytes (rounded up to whole 4 KB pages) behind the
// fixed target; true when it programmed the GART.
bool pci_gart_aperture_for_size(u32 size);
// Programs the GART once: false, with nothing written, while a window is
// set up.
bool pci_gart_program_aperture(u32 page_table, u32 target, u32 start, u32 end);
u32 pci_gart_window_start();
u32 pci_gart_window_end();
// An address inside the window to the chip-space address it maps to; any
// other address unchanged.
u32 pci_gart_translate(u32 address);
// Empties the window and turns the GART off.
void teardown_pci_gart_aperture();
// The PCI, PCI GART, AGP and frame-buffer ranges, one trace line each.
void report_memory_ranges();

// No window set up, and the register copies at 0.
void pci_gart_reset_state();
