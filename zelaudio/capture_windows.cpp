// The analysis windows of the last loopback.
#include "zelaudio/capture_windows.h"

#include <cstring>

u8 capture_window_1[CAPTURE_WINDOW_BYTES];
u8 capture_window_2[CAPTURE_WINDOW_BYTES];

void capture_windows_reset_state() {
    std::memset(capture_window_1, 0, sizeof capture_window_1);
    std::memset(capture_window_2, 0, sizeof capture_window_2);
}
