// Fuzz target: a machine description that parses is booted, and a program's
// first steps run on it: a port access, the adapter's detection, opening its
// apertures and closing the library.  No description that the parser takes
// may make the simulated PC or the library read freed memory or crash.
#include <cstdint>
#include <string>

#include "display/dualcrtc.h"
#include "tests/fuzz/fuzz_support.h"
#include "platform/sim/pc/machine.h"
#include "platform/platform.h"
#include "qrl/cfg.h"
#include "qrl/openapp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::enter_scratch_dir();
    sim::MachineDesc d;
    try {
        d = sim::parse_description(std::string(reinterpret_cast<const char*>(data), size), "fuzz.txt");
    } catch (const sim::DescError&) {
        return 0;
    }
    // Waits take simulated time, and the operator's keys are none.
    d.clock = sim::ClockMode::Virtual;
    d.keys.clear();
    sim::boot(d);
    fuzz::reset_state();
    display_install();
    fuzz::ExitTrap::instance().arm();
    try {
        // A VGA register through its ports, then every board's I/O window.
        plat_outp(0x3C4, 0x01);
        (void)plat_inp(0x3C5);
        if (detect(0) == 1) {
            (void)plat_inpd(QRL_cfgptr->io_base);
            QRL_openapp(0, 0);
            QRL_close();
        }
    } catch (const fuzz::ProgramExit&) {
    }
    sim::shutdown();
    fuzz::reset_state();
    fuzz::empty_scratch_dir();
    return 0;
}
