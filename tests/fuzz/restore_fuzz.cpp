// Fuzz target: a saved configuration-space file restored by zelpci onto a
// device of the simulated PC.  A file of exactly 256 bytes is written byte
// by byte, offsets 0x00 to 0xFF in order; a shorter or longer one writes
// nothing and is reported as a failure.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tests/fuzz/fuzz_support.h"
#include "platform/sim/pc/machine.h"
#include "utilities/zelpci/zelpci.h"

namespace {
constexpr u8 DEVFN = 0x10;  // 0:2.0

void boot_once() {
    static bool booted = false;
    if (booted) return;
    booted = true;
    sim::boot(sim::parse_description("clock = virtual\nboards = 0\npci_device = 0 2 0 0x1111 0x2222 0x020000\n",
                                     "restore fuzz"));
    sim::current().log_accesses = true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::enter_scratch_dir();
    boot_once();
    const char* bytes = size ? reinterpret_cast<const char*>(data) : "";
    fuzz::write_file("cfg.bin", std::string_view(bytes, size));

    zelpci_reset_state();
    zp.devices.assign(2, PCI_DEVICE{});
    zp.caps.assign(2 * CAP_PAIRS, CAP_PAIR{});
    zp.devices[0] = PCI_DEVICE{0, DEVFN, 0x1111, 0x2222, 0, 0, 2, 0, 0, class_texts[0].text};
    zp.count = 1;
    zp.params = {"cfg.bin"};
    sim::current().access_log.clear();
    std::fflush(stdout);
    run_operation(16);

    std::vector<sim::AccessRecord>& log = sim::current().access_log;
    if (zp.failed != (size != 256)) std::abort();
    if (log.size() != (size != 256 ? 0u : 256u)) std::abort();
    for (size_t i = 0; i < log.size(); ++i)
        if (!log[i].write || log[i].width != 1 || (log[i].addr & 0xFF) != i || log[i].value != data[i]) std::abort();
    log.clear();
    zelpci_reset_state();
    fuzz::empty_scratch_dir();
    return 0;
}
