// The display-routing services the shell reaches through its hooks: the
// installed-mode query's routing and the TV DAC mask of -ftvon.
#include "display/dualcrtc_runner.h"
#include "modes.h"
#include "options.h"
#include "shell.h"

void shell_install_routing_services() {
    shell_mode_routing = SHELL_MODE_ROUTING{dualcrtc_read_routing, dualcrtc_write_routing};
    shell_option_hooks.tvout_set_output_mask = dualcrtc_set_tv_dac_mask;
}
