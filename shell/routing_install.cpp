// The display-routing services the shell and the library reach through
// their hooks: the installed-mode query's routing, the TV DAC mask of
// -ftvon, the PLL gain of -ppllgain and the TV-out programming of the
// library's pixel-clock routine.
#include "display/dualcrtc_runner.h"
#include "display/tvout.h"
#include "qrl/cfg.h"
#include "modes.h"
#include "options.h"
#include "shell.h"

void shell_install_routing_services() {
    shell_mode_routing = SHELL_MODE_ROUTING{dualcrtc_read_routing, dualcrtc_write_routing};
    shell_option_hooks.tvout_set_output_mask = dualcrtc_set_tv_dac_mask;
    shell_option_hooks.tvout_set_ppll_gain = tvout_set_ppll_gain;
    qrl_hooks.tvout_pixel_clock = tvout_pixel_clock;
}
