// A machine with an AGP bridge and an AGP board, and the shell's AGP set-up
// on it: 16 MB of AGP memory mapped through the aperture.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "qrl/agp.h"
#include "shell/agp_run.h"
#include "shell/shell.h"

inline const char* const AGP_MACHINE =
    "agp_bridge = yes\n"
    "board1.bus = 1\n"
    "board1.agp_rate = 8x\n";

// QRL_agp_config as the options `agp` and `agpsize` ask for it, on the
// opened adapter; its screen lines go to the failure message.
inline void configure_agp_memory() {
    cl.agp = 1;
    cl.var.agp_rate = 4;
    cl.agpsize = 1;
    cl.var.agp_window_code = 60;  // 16 MB
    i16 card = 0, bridge = 0;
    ASSERT_EQ(agp_detect(0, 0xFFFF, 0, &card, &bridge), 1);
    testing::internal::CaptureStdout();
    const i16 ok = QRL_agp_config(&cl, nullptr, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(ok, 1) << out;
}
