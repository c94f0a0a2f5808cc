// What the two register-file fuzz targets share: a simulated PC booted once
// with the decoder's register access installed, and a run of one loader
// over the input as its file, with a key ready for every complaint.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "decoder_regs/register_database.h"
#include "inc/qrl.h"
#include "platform/platform.h"
#include "platform/sim/pc/machine.h"
#include "qrl/cfg.h"
#include "tests/fuzz/fuzz_support.h"
#include "videoin/videoin.h"

namespace fuzz {

inline void boot_decoder_once() {
    static bool booted = false;
    if (booted) return;
    booted = true;
    sim::MachineDesc d = sim::default_description();
    d.clock = sim::ClockMode::Virtual;
    d.keys.clear();
    sim::boot(d);
    fuzz::reset_state();
    if (detect(0) != 1 || QRL_openapp(0, 0) != 1) set_up_failed("the simulated adapter is not detected or does not open");
    videoin_install();
}

// Every line can make the loader wait for one key: that many are pushed
// before the load, and one more, so that the keyboard's count of polls that
// found nothing starts again with every input; the unused ones are taken
// back after it.  The database
// starts each input with its fields at 0.
inline void load_register_file(const uint8_t* data, size_t size, int (*load)(cChip_Fizz&, const char*)) {
    const std::string_view in(reinterpret_cast<const char*>(data), size);
    enter_scratch_dir();
    boot_decoder_once();
    register_database_reset_state();
    constexpr const char* NAME = "regs.txt";
    write_file(NAME, in);
    size_t lines = 2;
    for (char c : in) lines += c == '\n';
    for (size_t i = 0; i < lines; ++i) plat_ungetch('k');
    if (load(RegisterDatabase, NAME) != 0) std::abort();
    while (plat_kbhit()) plat_getch();
    empty_scratch_dir();
}

}  // namespace fuzz
