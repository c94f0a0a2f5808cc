// The video-input code's install call (the automatic VIP accessors as the
// library's VIP access) and the reset of its process-wide state.
#pragma once

void videoin_install();
void videoin_reset_state();
