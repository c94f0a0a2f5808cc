// Fuzz target: the FIFO files that injection reads, text and binary, on a
// freshly booted simulated PC: the size count and the word reading of an
// injection into FIFO D.
//
// Input: the first byte picks the format (bit 0: 1 binary, 0 text), the
// rest is the file.  The file is sized, injected with that size, which must
// move every byte the size counted, and injected again with one word more,
// which must read past the end, report it and move nothing.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/sim/adapter/adapter.h"
#include "videoin/decoder.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/screen_machine.h"
#include "platform/sim/pc/machine.h"
#include "qrl/cfg.h"
#include "inc/qrl.h"
#include "videoin/videoin.h"
#include "videoin/vip_dma.h"

namespace {
constexpr const char* FILE_NAME = "FIFO.DAT";

void boot() {
    sim::MachineDesc d = sim::default_description();
    d.clock = sim::ClockMode::Virtual;
    d.keys = "a a a a";  // the key waits of a failed read
    sim::boot(d);
    if (!fuzz::open_first_adapter()) fuzz::set_up_failed("the simulated adapter is not detected or does not open");
}

size_t fifo_d() {
    auto& chip = static_cast<sim::Decoder2&>(*sim::current().boards()[0]->blocks().vip.devices[0]);
    return chip.fifo(sim::Decoder2::FIFO_D).size();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    fuzz::enter_scratch_dir();
    fuzz::write_file(FILE_NAME, std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    boot();
    fifo_set_file_format(static_cast<i16>(data[0] & 1));

    const u32 bytes = fifo_file_size(FILE_NAME);
    if (bytes % 4 != 0 || bytes > 4 * (size - 1)) std::abort();
    fifo_inject_file(FILE_NAME, bytes, FIFO_D, 0);
    if (fifo_d() != bytes) std::abort();
    fifo_inject_file(FILE_NAME, bytes + 4, FIFO_D, 0);
    if (fifo_d() != bytes) std::abort();

    sim::shutdown();
    fuzz::empty_scratch_dir();
    return 0;
}
