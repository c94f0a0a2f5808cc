// Fuzz target: a packet list file, read by the packet library with every
// trace line on into the ring of a simulated PC whose command processor
// runs a bus-mastering ring and indirect buffer in video memory.  The PC is
// booted once; before every input its registers and its command
// processor's state are put back as they were after the first set-up, and
// the adapter is opened and the library set up again, so that the words an
// input sends (to any register) carry over into the next one as little as
// possible.  A check of the library that ends the program (a bad token, a
// type-1 header, a file that ends inside a packet, a time-out) counts as an
// ending; a read past the file, a loop or a crash is a finding.
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <vector>

#include "inc/qrl.h"
#include "platform/sim/adapter/adapter.h"
#include "platform/sim/pc/machine.h"
#include "platform/sim/regmap.h"
#include "primlib/pm4/korva4lib.h"
#include "primlib/primlib.h"
#include "qrl/cfg.h"
#include "qrl/fifo.h"
#include "qrl/logtrace.h"
#include "qrl/pm4.h"
#include "tests/fuzz/fuzz_support.h"
#include "tests/fuzz/screen_machine.h"

namespace {
constexpr const char* FILE_NAME = "P.TXT";
// The buffer lies at the top of the least video memory a board has, below
// the page that holds the synchronisation word, and is no larger than an
// input needs (its ring half holds 4096 words): an indirect buffer that an
// input launches from where the library put it leaves chip memory after
// some 5,000 dwords (from the bottom of 32 MB one run took most of a
// minute).
constexpr u32 VIDEO_MEMORY = 4u << 20;
constexpr u32 BUFFER_BYTES = 0x8000;
constexpr u32 BUFFER_AT = VIDEO_MEMORY - 0x1000 - BUFFER_BYTES;  // its offset in video memory
constexpr u32 QUEUE_MODE = CP_CSQ_CNTL_PBM_IBM;

sim::Adapter& board() { return *sim::current().boards()[0]; }

// The adapter opened, the processor running its ring, the library set up;
// false when the adapter is not found or does not open.
bool open_adapter() {
    if (!fuzz::open_first_adapter()) return false;
    FIFO_set_pm4buf_laddress(QRL_cfgptr->mem_mapping + BUFFER_AT);
    FIFO_set_pm4buf_gaddress(QRL_fb_rgn_start() + BUFFER_AT);
    FIFO_set_pm4buf_memsize(BUFFER_BYTES);
    FIFO_set_pm4buf_location(FIFO_RB_IN_FB);
    pm4_split_buffer(QUEUE_MODE, BUFFER_BYTES);
    pm4_load_microcode();
    if (pm4_init(QUEUE_MODE, FIFO_cfgptr->main_memsize, PM4_RB_NO_UPDATE) != 1)
        fuzz::set_up_failed("the command processor's ring does not start");
    LogTrace::enable(1);
    Korva4Lib& k = *Korva4Lib::instance();
    k.init(false);
    // The processor's indirect-buffer bases point at the library's buffer,
    // as after its first launch (the library's own base writes go into the
    // ring while it routes register writes).
    board().regs().poke(sim::mmio_reg::CP_IB_BASE, k.ib_base());
    board().regs().poke(sim::mmio_reg::CP_IB2_BASE, k.ib2_base());
    return true;
}

// The registers and the processor's state as the first set-up left them.
struct Snapshot {
    std::vector<u32> registers;
    sim::CpState cp;
};
Snapshot& snapshot() {
    static Snapshot s;
    return s;
}

// The last input ended the program.
bool& ended() {
    static bool e = false;
    return e;
}

// A fresh PC, set up, and its snapshot.
void boot_machine() {
    sim::MachineDesc d = sim::default_description();
    d.clock = sim::ClockMode::Virtual;
    d.boards[0].memory = VIDEO_MEMORY;
    sim::boot(d);
    if (!open_adapter()) fuzz::set_up_failed("the simulated adapter is not detected or does not open");
    sim::RegisterFile& regs = board().regs();
    snapshot().registers.clear();
    for (u32 off = 0; off + 4 <= regs.size(); off += 4) snapshot().registers.push_back(regs.peek(off));
    snapshot().cp = board().blocks().cp;
}

void start_machine() {
    static bool booted = false;
    if (!booted) {
        booted = true;
        boot_machine();
        return;
    }
    sim::RegisterFile& regs = board().regs();
    for (u32 i = 0; i < snapshot().registers.size(); ++i) regs.poke(4 * i, snapshot().registers[i]);
    board().blocks().cp = snapshot().cp;
    // After an ending the adapter is closed (and what the input did outside
    // the registers may keep it from opening: then the PC starts afresh);
    // else the ring starts again.
    if (ended()) {
        ended() = false;
        if (!open_adapter()) boot_machine();
        return;
    }
    primlib_reset_state();
    if (pm4_init(QUEUE_MODE, FIFO_cfgptr->main_memsize, PM4_RB_NO_UPDATE) != 1)
        fuzz::set_up_failed("the command processor's ring does not start");
    LogTrace::enable(1);
    Korva4Lib::instance()->init(false);
}

void stop_machine() {
    logtrace_reset_state();
    primlib_reset_state();
}
}  // namespace

// An input whose run took the processor more than this much CPU time spent
// it in the simulated adapter (an indirect buffer launched over video
// memory, a byte-swap change converting it, an engine drawing), not in the
// packet reader; such an input still runs but is not kept in the corpus
// (libFuzzer's -1), so that its mutations don't eat the run.
constexpr std::clock_t MOST_CPU_KEPT = CLOCKS_PER_SEC / 200;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::enter_scratch_dir();
    // An empty input may come without a buffer.
    fuzz::write_file(FILE_NAME, size == 0 ? std::string_view("", 0) : std::string_view(reinterpret_cast<const char*>(data), size));
    fuzz::ExitTrap::instance().arm();
    const std::clock_t start = std::clock();
    try {
        start_machine();
        Korva4Lib::instance()->input_file_packets(FILE_NAME, true);
    } catch (const fuzz::ProgramExit&) {
        ended() = true;
    }
    stop_machine();
    fuzz::empty_scratch_dir();
    return std::clock() - start > MOST_CPU_KEPT ? -1 : 0;
}
