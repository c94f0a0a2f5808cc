// The video-input code's install call (the automatic VIP accessors as the
// library's VIP access, the decoder register access as the register
// database's) and the reset of its process-wide state.
#pragma once

void videoin_install();
void videoin_reset_state();
