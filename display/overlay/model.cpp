// The overlay model's static records and the reset of the model's state.
#include "display/overlay/model.h"

#include "display/overlay/ov0systm.h"
#include "display/overlay/report.h"
#include "display/overlay/videobuf.h"

OvlModel ovl_model = {};

void ovl_model_reset_state() {
    ovl_model = OvlModel{};
    ovl_report_reset_state();
    ov0systm_reset_state();
    videobuf_reset_state();
}
