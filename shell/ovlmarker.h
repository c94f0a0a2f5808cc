// The overlay marker: the bad pixels of a visual compare shown in a colour
// over the live screen through the overlay scaler, in a surface of its own
// near the end of video memory, so the displayed image stays untouched.
#pragma once
#include "inc/qrl_types.h"

// Shows an empty marker surface of the current mode, starting at the given
// frame-buffer line (of the mode's pitch), over the whole screen.
void shell_overlay_marker_on(u32 first_line, u32 colour);
// Marks screen pixel (x, y) while the marker is on.
void shell_overlay_marker_plot(i32 x, i32 y);
// The prompt's 'O'/'o': hides a shown marker, shows a hidden one again.
void shell_overlay_marker_toggle(int key);
// After every prompt: the overlay base given back and the overlay off.
void shell_overlay_marker_off();

// Whether the marker is on and shown (for the prompt's callers and tests).
bool shell_overlay_marker_is_on();
bool shell_overlay_marker_is_shown();

// Marker off and forgotten, reduction factor 1, as at load time.
void ovlmarker_reset_state();
