// The simulated PC of the fuzz targets that draw: booted on the virtual
// clock without keys, the adapter detected and opened, and a 640 x 480 x 8
// screen in the library's record.
#pragma once
#include <cstdlib>

#include "display/dualcrtc.h"
#include "inc/qrl.h"
#include "platform/sim/machine.h"
#include "qrl/cfg.h"

namespace fuzz {

inline void boot_with_screen() {
    sim::MachineDesc d = sim::default_description();
    d.clock = sim::ClockMode::Virtual;
    d.keys.clear();
    sim::boot(d);
    qrl_reset_state();
    display_reset_state();
    display_install();
    if (detect(0) != 1 || QRL_openapp(0, 0) != 1) std::abort();
    qrl_cfg.xres = 640;
    qrl_cfg.yres = 480;
    qrl_cfg.depth = 8;
    qrl_cfg.pitch = 640;
    qrl_cfg.surface_height = 480;
}

}  // namespace fuzz
