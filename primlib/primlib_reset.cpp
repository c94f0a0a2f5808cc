// The reset of every process-wide object of the primitive library, its core
// and the 3D library below it: it stands above them all, so it is a file of
// the library above the 3D library, not of the core.
#include "inc/primlib_3d.h"
#include "primlib/backends/primlib3d_pm4.h"
#include "primlib/backends/primlib3d_std.h"
#include "primlib/bmp.h"
#include "primlib/data_files.h"
#include "primlib/engine2d/engine2d.h"
#include "primlib/plb_3d.h"
#include "primlib/plb_gui.h"
#include "primlib/pm4/cmdprcif.h"
#include "primlib/pm4/korva4lib.h"
#include "primlib/pm4/pci_gart.h"
#include "primlib/primlib.h"

void primlib_reset_state() {
    primlib_type_reset_state();
    korva4lib_reset_state();
    cmdprcif_reset_state();
    pci_gart_reset_state();
    engine2d_reset_state();
    primlib3d_reset_state();
    aos_dump_reset_state();
    plb_3d_reset_state();
    image_dump_reset_state();
    data_files_reset_state();
    plb_gui_reset_state();
    bmp_reset_state();
    primlib3d_std_reset_state();
    primlib3d_pm4_reset_state();
}
