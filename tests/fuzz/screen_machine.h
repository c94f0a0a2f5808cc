// The simulated PC of the fuzz targets that open the adapter, and of those
// that draw: booted on the virtual clock without keys, the adapter detected
// and opened, and a 640 x 480 x 8 screen in the library's record.
#pragma once
#include <cstdlib>

#include "display/dualcrtc.h"
#include "inc/qrl.h"
#include "platform/sim/pc/machine.h"
#include "qrl/cfg.h"
#include "tests/fuzz/fuzz_support.h"

namespace fuzz {

// On the booted PC: every library's state reset as a program starts, the
// display installed and the first adapter detected and opened; false when
// it is not found or does not open.
inline bool open_first_adapter() {
    reset_state();
    display_install();
    return detect(0) == 1 && QRL_openapp(0, 0) == 1;
}

inline void boot_with_screen() {
    sim::MachineDesc d = sim::default_description();
    d.clock = sim::ClockMode::Virtual;
    d.keys.clear();
    sim::boot(d);
    if (!open_first_adapter()) set_up_failed("the simulated adapter is not detected or does not open");
    qrl_cfg.xres = 640;
    qrl_cfg.yres = 480;
    qrl_cfg.depth = 8;
    qrl_cfg.pitch = 640;
    qrl_cfg.surface_height = 480;
}

}  // namespace fuzz
