// zellb's own detection: the adapter under test is the function whose video
// ROM is found first, and the capture board (a multimedia device of the
// maker's board line) is numbered by its device id behind the VGA adapter.
#include "inc/qrl.h"
#include "zellb/zellb.h"

namespace {
constexpr DetectVariant ADAPTER_UNDER_TEST{false, false, false, true, true, false};
constexpr DetectVariant CAPTURE_BOARD{false, true, true, false, false, true};
}  // namespace

i16 zellb_detect(i16 instance) { return detect_as(instance, ADAPTER_UNDER_TEST); }

i16 detect_capture_board(i16 instance) { return detect_as(instance, CAPTURE_BOARD); }
