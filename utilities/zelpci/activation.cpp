// zelpci's activation of an adapter and the production power-up of a card
// slot: both copy the current device's video ROM through the legacy window
// at 0xA0000 into DOS memory and start the ROM runner beside the program,
// which runs the ROM's initialisation for that bus and device.  Power-up
// first switches the slot off and on through the parallel port and writes
// the saved configuration space into the new card.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "qrl/pcilib.h"
#include "platform/plat_process.h"
#include "platform/platform.h"
#include "qrl/dpmi.h"
#include "qrl/regmap.h"
#include "utilities/zelpci/zelpci.h"

namespace {
using namespace qrl_pcicfg;
constexpr int CONFIG_SIZE = 256;
constexpr u16 ROM_PARAGRAPHS = 0x1000;  // the DOS block: 64 KB
constexpr u32 ROM_BYTES = 0x10000;
constexpr u32 ROM_WINDOW = 0xA0000;  // physical address of the legacy window
constexpr u32 ROM_WINDOW_ENABLED = ROM_WINDOW | 0x1;
constexpr u32 ROM_DECODE = 0x1;  // bit 0 of the ROM base address
constexpr u16 DECODING_OFF = 0x00FC;  // I/O and memory decoding off (and bits 8-15)
constexpr u16 DECODING_ON = 0x0003;
constexpr u16 IO_BASE_BIT = 0x0001;  // an I/O base address in a BAR
constexpr u16 NO_FUNCTION = 0xFFFF;
constexpr u32 LOGO_FIRST = 0x8000;
constexpr u32 LOGO_LAST = 0xFFFC;
constexpr u8 SLOT_OFF = 0x11;
constexpr u8 SLOT_ON = 0x01;
// The slot sequence's waits, in BIOS ticks.
constexpr int TICKS_BEFORE_OFF = 4;
constexpr int TICKS_AFTER_OFF = 18;
constexpr int TICKS_SETTLE = 9;

PCI_DEVICE& current() { return zp.devices[static_cast<size_t>(zp.current)]; }

// One run of activate or powerup: the saved configuration space and the DOS
// block of the ROM copy.
struct Run {
    u8 saved[CONFIG_SIZE] = {};
    u16 segment = 0, selector = 0;
    bool have_block = false;
    u32 block() const { return static_cast<u32>(segment) << 4; }
    u32 saved_dword(u8 at) const {
        return static_cast<u32>(saved[at] | saved[at + 1] << 8 | saved[at + 2] << 16) |
               static_cast<u32>(saved[at + 3]) << 24;
    }
    u16 saved_word(u8 at) const { return static_cast<u16>(saved[at] | saved[at + 1] << 8); }
};

// What differs between the two operations' ROM steps.
struct RomSteps {
    bool aperture_line;       // "Aperture address" under -debug
    const char* completed;    // the completion line's format
};
constexpr RomSteps ACTIVATION = {true, "\nZEL device (# %-2d) activated [BN=%02X/DN=%02X]\n"};
constexpr RomSteps POWERUP = {false, "\nPowerup sequence completed.\n"};

void failure() { zp.failed = true; }

// With -debug: the text, then one key.
void debug_step(const char* text) {
    if (!zp.debug) return;
    zp_printf("%s", text);
    zelpci_get_key();
}

void free_block(Run& run) {
    if (run.have_block) QRL_dos_free(run.selector);
    run.have_block = false;
}

// -- the common start ----------------------------------------------------------

bool current_is_maker_vga() {
    if (maker_vga(current())) return true;
    zp_printf("Error: current device is not an ZEL VGA compatible device.\n");
    if (!zp.menu_mode) zp_printf("       Use '-zelactive' option.\n");
    return false;
}

bool read_saved_copy(Run& run) {
    if (pci_read_space(current().bus, current().devfn, run.saved) == 0) return true;
    zp_printf("Error: PCI read CS call failed.\n");
    return false;
}

bool allocate_block(Run& run) {
    if (QRL_dos_alloc(ROM_PARAGRAPHS, &run.segment, &run.selector) == 0) {  // 1 when allocated
        zp_printf("Error: Unable to allocate 64K of DOS memory.\n");
        return false;
    }
    run.have_block = true;
    if (zp.debug) {
        zp_printf("DOS memory address = %08lX\n", static_cast<unsigned long>(run.block()));
        zelpci_get_key();
    }
    return true;
}

// The runner is used only where the program's directory was kept whole and
// the path names a file that can be run.
bool runner_present() {
    if (!zp.rom_runner_cut && plat_is_executable(zp.rom_runner)) return true;
    zp_printf("Error: Can't find program %s.\n", zp.rom_runner.c_str());
    return false;
}

bool common_start(Run& run) {
    if (!current_is_maker_vga() || !read_saved_copy(run) || !allocate_block(run)) return false;
    if (!runner_present()) return false;
    debug_step("About to disable all ZEL vids\n");
    return true;
}

// -- activation's own steps ----------------------------------------------------------

// The first enabled maker VGA device stops decoding; an I/O base of it goes
// to the current device.
void switch_off_first_enabled() {
    for (int i = 0; i < zp.count; ++i) {
        PCI_DEVICE& d = zp.devices[static_cast<size_t>(i)];
        if (!enabled_maker_vga(d)) continue;
        u16 command = d.command;
        pci_read_word(d.bus, d.devfn, COMMAND, &command);
        command &= DECODING_OFF;
        pci_write_word(d.bus, d.devfn, COMMAND, command);
        d.command = command;
        u16 io_base = 0;
        if (pci_read_word(d.bus, d.devfn, BASE_ADDRESS_1, &io_base) == 0 && (io_base & IO_BASE_BIT))
            pci_write_word(current().bus, current().devfn, BASE_ADDRESS_1, io_base);
        return;
    }
}

void switch_on_current() {
    PCI_DEVICE& d = current();
    u16 command = d.command;
    pci_read_word(d.bus, d.devfn, COMMAND, &command);
    command |= DECODING_ON;
    pci_write_word(d.bus, d.devfn, COMMAND, command);
    d.command = command;
}

// -- the ROM steps ---------------------------------------------------------------------

// The ROM shows through the window while its base holds 0xA0000 with
// decoding on; the copy reads it as dwords.
void copy_rom(const Run& run, const RomSteps& steps) {
    if (zp.debug) {
        if (steps.aperture_line)
            zp_printf("Aperture address = %08lX\n", static_cast<unsigned long>(run.saved_dword(BASE_ADDRESS_0)));
        zp_printf("About to read physical ROM at address %08lX\n", static_cast<unsigned long>(ROM_WINDOW));
        zelpci_get_key();
    }
    const PCI_DEVICE& d = current();
    pci_write_dword(d.bus, d.devfn, ROM_BASE, ROM_WINDOW_ENABLED);
    if (const u32 rom = dpmi_map_physical(ROM_WINDOW, ROM_BYTES); rom != 0) {
        if (zp.debug) {
            zp_printf("Logical address of ROM is %08lX\n", static_cast<unsigned long>(rom));
            zelpci_get_key();
        }
        u8* to = plat_lin(run.block());
        for (u32 at = 0; at < ROM_BYTES; at += 4) {
            const u32 v = plat_mmio_read32(rom + at);
            std::memcpy(to + at, &v, 4);
        }
        dpmi_unmap_physical(rom);
    }
    pci_write_dword(d.bus, d.devfn, ROM_BASE, run.saved_dword(ROM_BASE) & ~ROM_DECODE);
}

// How the runner ended, as an error line; empty when it ran and ended 0.
std::string runner_trouble(const PlatRunResult& r) {
    char line[64];
    switch (r.end) {
        case PlatRunResult::End::Exited:
            if (r.status == 0) return "";
            std::snprintf(line, sizeof line, " ended with exit code %d.\n", r.status);
            break;
        case PlatRunResult::End::Signalled: std::snprintf(line, sizeof line, " was ended by signal %d.\n", r.status); break;
        case PlatRunResult::End::TimedOut: std::snprintf(line, sizeof line, " did not end in time and was ended.\n"); break;
        case PlatRunResult::End::NotStarted: return "Error: Can't start program " + zp.rom_runner + ".\n";
    }
    return "Error: Program " + zp.rom_runner + line;
}

// Starts the runner with the bus, device/function and segment; the line
// that replaces the completion line when it failed.
std::string run_rom_runner_step(const Run& run) {
    debug_step("About to execute BIPOST.EXE\n");
    if (zp.skiprominit) return "";
    return runner_trouble(run_rom_runner(zp.rom_runner, current().bus, current().devfn, run.segment));
}

void copy_subsystem_ids(const Run& run) {
    for (u8 i = 0; i < 4; ++i)
        pci_write_byte(current().bus, current().devfn, static_cast<u8>(SUBSYSTEM_COPY + i), run.saved[SUBSYSTEM_IDS + i]);
}

// Steps 3 to 9 of activation: the copy, the logo, the runner, the subsystem
// ids, the record's command word and the closing line.
void rom_steps(Run& run, const RomSteps& steps) {
    copy_rom(run, steps);
    blank_rom_logo(plat_lin(run.block()));
    const std::string trouble = run_rom_runner_step(run);
    copy_subsystem_ids(run);
    current().command = run.saved_word(COMMAND);
    zp_clear_screen();
    if (!trouble.empty()) {
        zp_printf("\n%s", trouble.c_str());  // where the completion line would stand
        return failure();
    }
    zp_printf(steps.completed, zp.current + 1, current().bus, current().devfn);
}

// -- power-up's own steps ------------------------------------------------------------

void show_sequence() {
    zp_clear_screen();
    zp_printf("Production powerup sequence:\n");
    zp_printf("---------------------------\n");
    zp_printf("(1) Turn off card slot\n");
    zp_printf("(2) Replace card\n");
    zp_printf("(3) Turn on card slot\n");
    zp_printf("(4) Press '1' key to powerup\n\n");
}

void slot_off() {
    wait_timer_ticks(TICKS_BEFORE_OFF);
    plat_outp(qrl_port::PARALLEL_DATA, SLOT_OFF);
    zp_printf("Turning off slot ... ");
    wait_timer_ticks(TICKS_AFTER_OFF);
    zp_printf("Done.\n");
}

void slot_on() {
    zp_printf("\nWaiting to finish sequence:");
    zelpci_wait_key_one(1);
    wait_timer_ticks(TICKS_SETTLE);
    plat_outp(qrl_port::PARALLEL_DATA, SLOT_ON);
    zp_printf("\nInitializing card ...\n");
    wait_timer_ticks(TICKS_SETTLE);
}

// The saved space goes into the new card; it took when every write was
// taken and the card answers.
bool restore_new_card(const Run& run) {
    const PCI_DEVICE& d = current();
    const int status = restore_config_space(d.bus, d.devfn, run.saved);
    wait_timer_ticks(TICKS_SETTLE);
    u16 vendor = NO_FUNCTION;
    if (status == 0 && pci_read_word(d.bus, d.devfn, VENDOR, &vendor) == 0 && vendor != NO_FUNCTION) return true;
    zp_printf("Error: Can't restore the config space of the new card [BN=%02X/DN=%02X].\n", d.bus, d.devfn);
    return false;
}

void finish(Run& run) {
    free_block(run);
    zelpci_press_any_key(zp.key_wait);
}
}  // namespace

// Each change of the counter's low byte counts; the value a change brings
// is where the next wait starts.
int wait_timer_ticks(int count) {
    u8 low = static_cast<u8>(plat_ticks());
    for (int i = 0; i < count; ++i) {
        u8 now = low;
        while ((now = static_cast<u8>(plat_ticks())) == low) {
        }
        low = now;
    }
    return count;
}

void blank_rom_logo(u8* rom) {
    for (u32 at = LOGO_FIRST; at <= LOGO_LAST; ++at)
        if (std::memcmp(rom + at, "LOGO", 4) == 0) {
            std::memset(rom + at, ' ', 4);
            return;
        }
}

PlatRunResult run_rom_runner(const std::string& path, u8 bus, u8 devfn, u16 segment) {
    char bus_text[4], devfn_text[4], segment_text[8];
    std::snprintf(bus_text, sizeof bus_text, "%02X", bus);
    std::snprintf(devfn_text, sizeof devfn_text, "%02X", devfn);
    std::snprintf(segment_text, sizeof segment_text, "%04X", segment);
    return plat_run_program({path, bus_text, devfn_text, segment_text}, PlatChannel::Machine);
}

void op_activate() {
    Run run;
    if (common_start(run)) {
        switch_off_first_enabled();
        switch_on_current();
        rom_steps(run, ACTIVATION);
    } else {
        failure();
    }
    finish(run);
}

void op_powerup() {
    Run run;
    if (!common_start(run) || !read_saved_copy(run)) {
        failure();
        return finish(run);
    }
    show_sequence();
    slot_off();
    slot_on();
    if (restore_new_card(run))
        rom_steps(run, POWERUP);
    else
        failure();
    finish(run);
}
