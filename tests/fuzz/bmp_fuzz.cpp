// Fuzz target: a BMP file, loaded in the decode-only form and uploaded in
// format 8 at a pitch of 1024 pixels into the video memory of a simulated PC
// booted once.  A check of the loader (or of the block write) that ends the
// program counts as an ending; a read or write outside the loader's buffers,
// a loop or a crash is a finding.
//
// Images that claim more than 64 K pixels but pass the loader's limit of 64 M
// are skipped: they take the paths of the smaller ones, only with buffers of
// up to 256 MB that would slow the run to a few inputs a second.  Claims
// beyond the limit still run, and end at the check before any allocation.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "inc/qrl.h"
#include "platform/sim/pc/machine.h"
#include "primlib/bmp.h"
#include "primlib/primlib.h"
#include "qrl/cfg.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/screen_machine.h"

namespace {
constexpr const char* FILE_NAME = "FUZZ.BMP";
constexpr u8 ARGB8888 = 8;
constexpr u32 PITCH = 1024;
constexpr u64 SKIPPED_FROM = u64{1} << 16, LOADER_LIMIT = 0x4000000;

u32 le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<u32>(p[3]) << 24; }

// The pixel count that the width and height fields claim.
u64 claimed_pixels(const uint8_t* data, size_t size) {
    if (size < 26) return 0;
    return u64{le32(data + 18)} * le32(data + 22);
}

void boot_once() {
    static bool booted = false;
    if (booted) return;
    booted = true;
    sim::MachineDesc d = sim::default_description();
    d.clock = sim::ClockMode::Virtual;
    sim::boot(d);
    if (!fuzz::open_first_adapter()) fuzz::set_up_failed("the simulated adapter is not detected or does not open");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const u64 pixels = claimed_pixels(data, size);
    if (pixels > SKIPPED_FROM && pixels <= LOADER_LIMIT) return 0;
    fuzz::enter_scratch_dir();
    boot_once();
    fuzz::write_file(FILE_NAME, std::string_view(reinterpret_cast<const char*>(data), size));
    for (int form = 0; form < 2; ++form) {
        fuzz::ExitTrap::instance().arm();
        try {
            if (form == 0) {
                const BMP_IMAGE image = loadBMP(false, FILE_NAME);
                if (image.pixels.size() != static_cast<size_t>(image.width) * image.height) std::abort();
            } else {
                const BMP_UPLOAD r = loadBMP(false, FILE_NAME, QRL_fb_rgn_start(), ARGB8888, true, PITCH);
                // Rows of whole 32-byte units, never wider than the file's.
                if (r.pitch != PITCH || r.width % 8 != 0 || r.width > headerBMP.width) std::abort();
            }
        } catch (const fuzz::ProgramExit&) {
        }
    }
    fuzz::empty_scratch_dir();
    return 0;
}
