// The display-routing services the shell reaches through its hooks: the
// installed-mode query's routing, the TV DAC mask of -ftvon, the PLL gain
// of -ppllgain and the operator prompts' CRTC choice.  (The library's own
// display services are installed by display_install.)
#include "display/dualcrtc_services.h"
#include "display/tvout.h"
#include "shell/modes.h"
#include "shell/options.h"
#include "shell/prompt.h"
#include "shell/shell.h"

void shell_install_routing_services() {
    shell_mode_routing = SHELL_MODE_ROUTING{dualcrtc_read_routing, dualcrtc_write_routing};
    shell_option_hooks.tvout_set_output_mask = dualcrtc_set_tv_dac_mask;
    shell_option_hooks.tvout_set_ppll_gain = tvout_set_ppll_gain;
    // The prompts open the debugger on the CRTC of the screen asked for.
    shell_prompt_services.select_crtc1 = dualcrtc_select_crtc1;
    shell_prompt_services.select_crtc2 = dualcrtc_select_crtc2;
    shell_prompt_services.current_crtc = dualcrtc_current_crtc;
}
