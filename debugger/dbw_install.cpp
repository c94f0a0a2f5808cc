// The register debugger behind the shell's operator prompts (TAB, and the
// CRTC2 key of the dual-CRTC prompt).
#include "debugger/dbw.h"
#include "shell/prompt.h"

void dbw_install() {
    shell_prompt_services.debugger_main = dbw_main;
    shell_prompt_services.debugger_enter = dbw_enter;
    shell_prompt_services.debugger_select_crtc = dbw_select_crtc;
}
