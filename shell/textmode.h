// The text mode of the screen, kept and restored through the video BIOS; a
// library of its own with the shell's text helpers, so that a utility uses
// them without the shell.
#pragma once
#include "inc/qrl_types.h"

// Low byte the BIOS mode, high byte 42 (43 lines), 49 (50 lines) or 0; 7 on a
// monochrome adapter; 0 when the video BIOS is not to be used.
u16 shell_get_text_mode();
// Sets the mode of the low byte and the 43/50-line font of the saved text mode.
void shell_set_text_mode(u16 mode);
// Saves shell_get_text_mode() as the configuration record's saved text mode.
void shell_save_text_mode();
// shell_set_text_mode() with the saved text mode.
void shell_restore_text_mode();
