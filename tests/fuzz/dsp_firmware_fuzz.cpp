// Fuzz target: the DSP firmware file that the download reads, binary
// ".bin" and text ".hex" (the file header, the segment headers and their
// checks, the segments' data), downloaded on a freshly booted simulated PC.
//
// Input: the first byte picks the form (bit 0: 1 binary, 0 text), the rest
// is the file.  Whatever it holds, the download ends with 0 or 1, leaves no
// temporary file behind, and succeeds only with the firmware running.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string_view>

#include "platform/sim/adapter/adapter.h"
#include "videoin/dsp_download.h"
#include "tests/fuzz/fuzz_support.h"
#include "platform/sim/pc/machine.h"
#include "inc/qrl.h"
#include "qrl/cfg.h"
#include "videoin/videoin.h"

namespace {
void boot() {
    sim::MachineDesc d = sim::default_description();
    d.clock = sim::ClockMode::Virtual;
    d.keys = "ESC ESC";  // the operator gives up a host command that gets no answer
    sim::boot(d);
    fuzz::reset_state();
    if (detect(0) != 1 || QRL_openapp(0, 0) != 1) fuzz::set_up_failed("the simulated adapter is not detected or does not open");
    videoin_install();
}

sim::Decoder2& chip() { return static_cast<sim::Decoder2&>(*sim::current().boards()[0]->blocks().vip.devices[0]); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    fuzz::enter_scratch_dir();
    const char* name = (data[0] & 1) ? "bk2_pmem.bin" : "bk2_pmem.hex";
    fuzz::write_file(name, std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    boot();

    const int result = dsp_download_firmware(name);
    if (result != 0 && result != 1) std::abort();
    if (result == 1 && !chip().dsp().running()) std::abort();
    if (std::filesystem::exists("_~K2DIAG.000")) std::abort();

    sim::shutdown();
    fuzz::empty_scratch_dir();
    return 0;
}
