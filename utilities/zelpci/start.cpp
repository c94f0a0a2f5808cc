// zelpci's start: banner, options, PCI BIOS detection, the scan of the buses
// into the device list, the device descriptions, the choice of the current
// device, the operation loop and the exit codes.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "qrl/pcilib.h"
#include "platform/plat_process.h"
#include "platform/platform.h"
#include "qrl/regmap.h"
#include "qrl/cfg.h"
#include "shell/textmode.h"
#include "utilities/zelpci/zelpci.h"

ZelpciState zp;

namespace {
using namespace qrl_pcicfg;
constexpr u16 CAP_LIST_BIT = 0x10;  // in the status word
constexpr u8 HEADER_MULTI_FUNCTION = 0x80;
constexpr u16 COMMAND_IO_AND_MEMORY = 0x03;
constexpr u8 CLASS_DISPLAY = 0x03;
constexpr u8 SUB_CLASS_VGA = 0x00;
constexpr u16 NO_FUNCTION = 0xFFFF;
// Equal to 256 buses of 32 devices with 8 functions each.
constexpr int DEVICE_LIMIT = 65536;  // the scan stops when the count reaches it

constexpr size_t PROGRAM_PATH_MAX = 79;
constexpr size_t RUNNER_DIR_MAX = 66;
constexpr const char* ROM_RUNNER = "BIPOST.EXE";

const char* const USAGE_HEAD[] = {
    "Syntax: ZELPCI {- | /}<options> <op selection> <op parameters>\n",
    "<options>:\n",
    "  -h                  help (this screen)\n",
    "  -bn<#>              select bus number (must also have device number)\n",
    "  -dn<#>              select device number (must also have bus number)\n",
    "  -zelactive          select first VGA enabled ZEL active device\n",
    "  -debug              dump out found devices during search\n",
    "  -allbuses           search for devices on all buses\n",
    "  -skipdetect         skip PCI BIOS detection\n",
    "  -skipwindetect      skip Windows DOS BOX detection\n",
    "  -skiprominit        skip ROM init during powerup sequence\n",
    "  -zeligp             Enables ZEL-IGP function 1 device\n",
    "<op selection>:\n",
    "  no choice           Display menu\n",
};
const char* const USAGE_NOTES[] = {
    "Notes:\n",
    "- all inputs are in hex\n",
    "- op selection can also be expressed by main menu number\n",
    "- '*' in PCI list indicates enabled ZEL VGA compatible device\n",
};

// The length of a path's directory, up to and with its last '/' or backslash.
size_t directory_length(const std::string& path) {
    const size_t separator = path.find_last_of("/\\");
    // A path without a separator has no directory and gives 0; for C:\T\Z.EXE the result is 5.
    return separator == std::string::npos ? 0 : separator + 1;
}

bool is_igp_host(u16 vendor, u16 device) {
    if (vendor != zel_product::VENDOR_ID) return false;
    for (u16 id : zel_product::IGP3_HOSTS)
        if (device == id) return true;
    return false;
}

bool equal_nocase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
    // The loop ends when either text does, so this is true only when both ended: bus and buses
    // differ.
    return *a == *b;
}

// The text after "bn" or "dn": hexadecimal digits only, or not given.
bool hex_option(const char* text, u8* value) {
    if (*text == 0) return false;
    unsigned long v = 0;
    for (const char* p = text; *p; ++p) {
        if (!std::isxdigit(static_cast<unsigned char>(*p))) return false;
        // The mask at each digit keeps the last two: 1A3 goes through 01 and 1A to A3. A bad digit
        // returns before the value is stored.
        v = (v << 4 | static_cast<unsigned long>(std::isdigit(static_cast<unsigned char>(*p))
                                                     ? *p - '0'
                                                     : std::tolower(static_cast<unsigned char>(*p)) - 'a' + 10)) &
            0xFF;
    }
    *value = static_cast<u8>(v);
    return true;
}

// Returns false when the help option ends the program.
bool read_option(const char* text) {
    // The text comes without its leading - or /. An option that matches nothing here is passed
    // over and the program goes on.
    if (equal_nocase(text, "h") || equal_nocase(text, "help") || equal_nocase(text, "?")) return false;
    if ((text[0] == 'b' || text[0] == 'B') && (text[1] == 'n' || text[1] == 'N') && text[2])
        zp.bn_given = hex_option(text + 2, &zp.bn);
    else if ((text[0] == 'd' || text[0] == 'D') && (text[1] == 'n' || text[1] == 'N') && text[2])
        zp.dn_given = hex_option(text + 2, &zp.dn);
    else if (equal_nocase(text, "zelactive")) zp.zelactive = true;
    else if (equal_nocase(text, "debug")) zp.debug = true;
    else if (equal_nocase(text, "allbuses")) zp.allbuses = true;
    else if (equal_nocase(text, "skipdetect")) zp.skipdetect = true;
    else if (equal_nocase(text, "skipwindetect")) zp.skipwindetect = true;
    else if (equal_nocase(text, "skiprominit")) zp.skiprominit = true;
    else if (equal_nocase(text, "zeligp")) zp.zeligp = true;
    return true;
}

// The description: the class text table's best row (an exact programming
// interface wins, else the latest row of the class), and for the maker's
// devices the name table's latest row of the id.
const char* class_text(const PCI_DEVICE& d) {
    const CLASS_TEXT* exact = nullptr;
    const CLASS_TEXT* any = nullptr;
    for (const CLASS_TEXT* row = class_texts; row->base_class != 0xFF || row->sub_class != 0xFF; ++row) {
        if (row->base_class != d.base_class || row->sub_class != d.sub_class) continue;
        // Once an exact row is found, later rows of the class no longer matter unless they are
        // exact too. So the order of the table decides between equals.
        if (row->prog_if == d.prog_if) exact = row;
        if (exact == nullptr) any = row;
    }
    if (exact) return exact->text;
    if (any) return any->text;
    // A class without a row gets the text of the last row but one; the last row's text is used by
    // write_end_record.
    return class_texts[CLASS_TEXT_ROWS - 2].text;
}

// Goes through the whole table up to the id 0xFFFF, since a later row of the same id replaces an
// earlier one; null when there is none.
const DEVICE_NAME* device_name(u16 id) {
    const DEVICE_NAME* found = nullptr;
    for (const DEVICE_NAME* row = device_names; row->id != 0xFFFF; ++row)
        if (row->id == id) found = row;
    return found;
}

// Fills the numbers of a record from a copy of the configuration space and leaves the description
// alone; describe or find_or_add_device sets that.
void fill_record(int index, u8 bus, u8 devfn, const u8 cfg[256]) {
    // The low byte comes first: 34 12 in the space gives 0x1234.
    auto word = [cfg](int at) { return static_cast<u16>(cfg[at] | cfg[at + 1] << 8); };
    PCI_DEVICE& d = zp.devices[static_cast<size_t>(index)];
    d.bus = bus;
    d.devfn = devfn;
    d.vendor = word(VENDOR);
    d.device = word(DEVICE);
    d.command = word(COMMAND);
    d.revision = cfg[REVISION];
    d.base_class = cfg[CLASS];
    d.sub_class = cfg[SUBCLASS];
    d.prog_if = cfg[PROG_IF];
    // The capability list: each pair's offset is the byte after the previous
    // pair's offset; an offset of 0 ends it.
    CAP_PAIR* caps = caps_of(index);
    // The record may have held another device before, as find_or_add_device uses one again, so old
    // pairs are cleared even when there is no list.
    for (int i = 0; i < CAP_PAIRS; ++i) caps[i] = CAP_PAIR{};
    if (!(word(STATUS) & CAP_LIST_BIT) || cfg[CAPABILITIES] == 0) return;
    u8 at = cfg[CAPABILITIES];
    // The bound on i also ends a list that points back to itself.
    for (int i = 0; i < CAP_PAIRS && at != 0; ++i) {
        caps[i] = CAP_PAIR{at, cfg[at]};
        // The cast wraps 0xFF + 1 to 0, which keeps the index inside the 256 bytes. In a buffer of
        // all FF the walk reads FF each time and stops at CAP_PAIRS.
        at = cfg[static_cast<u8>(at + 1)];
    }
}

// Needs the class, ids and command word that fill_record stores, so it must run after it.
void describe(int index) {
    PCI_DEVICE& d = zp.devices[static_cast<size_t>(index)];
    d.description = class_text(d);
    if (d.vendor != zel_product::VENDOR_ID) return;
    const DEVICE_NAME* name = device_name(d.device);
    // A maker's device missing from the name table gets the text of the last row but one instead
    // of its class text.
    d.description = name ? name->text : device_names[DEVICE_NAME_ROWS - 2].text;
    // With zelactive the first match is kept, because zp.active is no longer negative afterwards.
    // The device must be in the name table, be of the VGA class and have both command bits of
    // COMMAND_IO_AND_MEMORY set.
    if (zp.zelactive && zp.active < 0 && name && d.base_class == CLASS_DISPLAY && d.sub_class == SUB_CLASS_VGA &&
        (d.command & COMMAND_IO_AND_MEMORY) == COMMAND_IO_AND_MEMORY)
        zp.active = index;
}

// With zeligp, bit 0 of the integrated host device's byte 0x4C shows its
// function 1 for the scan; the old value goes back at exit.
void note_igp_host(u8 bus, u8 devfn) {
    zp.igp_bus = bus;
    zp.igp_devfn = devfn;
    if (!zp.zeligp) return;
    // The old value has to be read before the write, since restore_igp_byte writes it back.
    pci_read_byte(bus, devfn, IGP_CONTROL, &zp.igp_old);
    pci_write_byte(bus, devfn, IGP_CONTROL, static_cast<u8>(zp.igp_old | 0x01));
    zp.igp_changed = true;
}

void restore_igp_byte() {
    if (zp.igp_changed) pci_write_byte(zp.igp_bus, zp.igp_devfn, IGP_CONTROL, zp.igp_old);
    // With the flag cleared, another call writes nothing.
    zp.igp_changed = false;
}

// One function: false when it does not answer or its space cannot be read.
bool scan_function(u8 bus, u8 devfn, u8 cfg[256]) {
    u16 vendor = NO_FUNCTION;
    // A vendor word of 0xFFFF is what a read gives where no function answers.
    if (pci_read_word(bus, devfn, VENDOR, &vendor) != 0 || vendor == NO_FUNCTION) return false;
    if (zp.debug) zp_printf("BN=%02X, DN=%02X, VENDOR_ID = %04X\n", bus, devfn, vendor);
    return pci_read_space(bus, devfn, cfg) == 0;
}

void scan() {
    // Without allbuses the scan covers buses 0 to 7.
    const int buses = zp.allbuses ? 256 : 8;
    u8 cfg[256];
    for (int bus = 0; bus < buses; ++bus)
        for (int dev = 0; dev < 32; ++dev) {
            bool found0 = false, multi = false;
            for (int fn = 0; fn < 8; ++fn) {
                // Functions 1 to 7 are tried only after function 0 answered and is known to have
                // others, because a single-function device may answer at other function numbers as
                // well.
                if (fn > 0 && !(found0 && multi)) break;
                // devfn holds the device in its upper five bits and the function in the lower
                // three: device 3, function 2 is 0x1A.
                const u8 b = static_cast<u8>(bus), devfn = static_cast<u8>(dev << 3 | fn);
                if (!scan_function(b, devfn, cfg)) continue;
                if (fn == 0) {
                    found0 = true;
                    multi = (cfg[HEADER_TYPE] & HEADER_MULTI_FUNCTION) != 0;
                }
                const u16 vendor = static_cast<u16>(cfg[0] | cfg[1] << 8);
                const u16 device = static_cast<u16>(cfg[2] | cfg[3] << 8);
                if (is_igp_host(vendor, device)) {
                    note_igp_host(b, devfn);
                    // The header type was read before note_igp_host could make function 1 appear,
                    // so multi is set here to let the loop go on to it.
                    multi = true;
                }
                fill_record(zp.count, b, devfn, cfg);
                describe(zp.count);
                // The count grows after the record is complete, so zp.count is the index of the
                // next free record. Reaching the limit ends the scan, and zelpci_main reports it.
                if (++zp.count == DEVICE_LIMIT) return;
            }
        }
}

// The end record stands at index zp.count and is not counted. find_or_add_device may later fill
// the same record for an unlisted device and keeps the description set here.
void write_end_record() {
    zp.devices[static_cast<size_t>(zp.count)] = PCI_DEVICE{0, 0, 0, 0, 0, 0, 0, 0, 0, class_texts[CLASS_TEXT_ROWS - 1].text};
    CAP_PAIR* caps = caps_of(zp.count);
    for (int i = 0; i < CAP_PAIRS; ++i) caps[i] = CAP_PAIR{};
}

// The operation loop: one operation from the command line, or the main menu
// until its 0.
void operation_loop(const char* op_arg) {
    if (!zp.menu_mode) {
        zp.key_wait = 0;
        // The number is read as decimal, so 10 picks the tenth operation, wb. A text that gives 0
        // is looked up as a command name.
        int number = std::atoi(op_arg);
        if (number == 0) number = operation_by_name(op_arg);
        // run_operation indexes the table without a check, so this test also has to stop the 0 of
        // an unknown name.
        if (number < 1 || number > OPERATION_COUNT) return report_bad_parameter();
        run_operation(number);
        return;
    }
    zp.key_wait = 1;
    for (;;) {
        const int number = main_menu(zp.saved_text_mode, zp.main_page, &zp.main_page);
        if (number == 0) return;
        run_operation(number);
    }
}

// Where the scan changed nothing, as on the exits before it, restore_igp_byte does nothing.
int finish(int code) {
    restore_igp_byte();
    std::fflush(stdout);
    return code;
}
}  // namespace

// zp.caps is one flat array with CAP_PAIRS entries for each device: index 2 starts at 2 *
// CAP_PAIRS.
CAP_PAIR* caps_of(int index) { return &zp.caps[static_cast<size_t>(index) * CAP_PAIRS]; }

bool maker_vga(const PCI_DEVICE& d) {
    return d.vendor == zel_product::VENDOR_ID && d.base_class == CLASS_DISPLAY && d.sub_class == SUB_CLASS_VGA;
}
bool enabled_maker_vga(const PCI_DEVICE& d) {
    // Both bits are needed: a command word of 0x02 does not count, 0x07 does.
    return maker_vga(d) && (d.command & COMMAND_IO_AND_MEMORY) == COMMAND_IO_AND_MEMORY;
}

void zelpci_reset_state() { zp = ZelpciState{}; }

void zelpci_banner() { zp_printf("ZELPCI version %s\n", ZELPCI_VERSION); }

void print_usage() {
    for (const char* line : USAGE_HEAD) zp_printf("%s", line);
    for (const OPERATION* op = operations; op->number != 0; ++op) {
        zp_printf("%s", op->usage);
        // The usage text pauses after the wb row, and the flag 1 makes it wait whatever key_wait
        // holds.
        if (std::strcmp(op->command, "wb") == 0) zelpci_press_any_key(1);
    }
    for (const char* line : USAGE_NOTES) zp_printf("%s", line);
}

// The program's own directory (of the first 79 characters of its path, cut
// after its last '/' or backslash, at most 66 characters of it) and the ROM
// runner's name.
RunnerPath zelpci_rom_runner_path(const std::string& program) {
    // The flag is taken from the full path, the directory from its first 79 characters. A
    // directory of 70 characters is cut to 66 and reported as cut; C:\T\Z.EXE gives
    // C:\T\BIPOST.EXE and is not.
    const size_t kept = std::min(directory_length(program.substr(0, PROGRAM_PATH_MAX)), RUNNER_DIR_MAX);
    return RunnerPath{program.substr(0, kept) + ROM_RUNNER, directory_length(program) > RUNNER_DIR_MAX};
}

int find_or_add_device(u8 bus, u8 devfn, int count) {
    for (int i = 0; i < count; ++i)
        if (zp.devices[static_cast<size_t>(i)].bus == bus && zp.devices[static_cast<size_t>(i)].devfn == devfn)
            return i;
    u8 cfg[256];
    // Bytes that the read does not fill stay FF, the value of a register that does not answer.
    std::memset(cfg, 0xFF, sizeof cfg);
    pci_read_space(bus, devfn, cfg);
    const char* description = zp.devices[static_cast<size_t>(count)].description;
    fill_record(count, bus, devfn, cfg);
    zp.devices[static_cast<size_t>(count)].description = description;
    return count;
}

int zelpci_main(int argc, char** argv) {
    // Must come before the options, which are stored in the state it clears.
    zelpci_reset_state();
    zelpci_banner();
    int op = 1;
    // Options end at the first argument without - or /. That one is the operation and the rest are
    // its parameters, even when they begin with a dash.
    for (; op < argc && (argv[op][0] == '-' || argv[op][0] == '/'); ++op)
        if (!read_option(argv[op] + 1)) {
            print_usage();
            return finish(0);
        }
    zp.menu_mode = op >= argc;
    for (int i = op + 1; i < argc; ++i) zp.params.push_back(argv[i]);

    if (!zp.skipwindetect) pci_set_word_access(static_cast<u16>(pci_windows_check()));
    if (zp.skipdetect) {
        zp_printf("Skipped PCI BIOS detection ...\n");
    } else if (!pci_bios_present()) {
        zp_printf("This program requires a PCI system.\n");
        return finish(1);
    }
    const RunnerPath runner = zelpci_rom_runner_path(plat_program_path());
    zp.rom_runner = runner.path;
    zp.rom_runner_cut = runner.cut;
    zp.saved_text_mode = shell_get_text_mode();
    QRL_cfgptr->saved_text_mode = static_cast<i16>(zp.saved_text_mode);

    // Sized before the scan because fill_record writes by index. Beyond MAX_DEVICES there is room
    // for the record at zp.count.
    zp.devices.assign(MAX_DEVICES + 2, PCI_DEVICE{});
    zp.caps.assign(static_cast<size_t>(MAX_DEVICES + 2) * CAP_PAIRS, CAP_PAIR{});
    zp_printf("Searching for PCI devices ... ");
    std::fflush(stdout);
    scan();
    zp_printf("Done.\n");
    // Tested before write_end_record, which needs a free record after the last device.
    if (zp.count >= DEVICE_LIMIT) {
        zp_printf("Error: Maximum number of PCI devices exceeded.\n");
        return finish(1);
    }
    // An empty list ends here with exit code 0, so the code below can rely on device 0.
    if (zp.count == 0) {
        zp_printf("No PCI devices found.\n");
        return finish(0);
    }
    write_end_record();

    if (zp.zelactive) {
        if (zp.active < 0) {
            zp_printf("Error: No active ZEL device with VGA enabled was found.\n");
            return finish(1);
        }
        if (zp.bn_given && zp.dn_given) zp_printf("Note: 'zelactive' option has priority over 'bn' & 'dn' options\n");
        // The active device goes through the same choice as bn and dn, whose values it replaces.
        zp.bn = zp.devices[static_cast<size_t>(zp.active)].bus;
        zp.dn = zp.devices[static_cast<size_t>(zp.active)].devfn;
        zp.bn_given = zp.dn_given = true;
    }
    zp.current = 0;
    // One of bn and dn alone has no effect, and the first device found stays current.
    if (zp.bn_given && zp.dn_given) {
        zp.current = find_or_add_device(zp.bn, zp.dn, zp.count);
        zp_printf("Using BN=%02X, DN=%02X ...\n", zp.bn, zp.dn);
    }

    operation_loop(zp.menu_mode ? "" : argv[op]);
    if (zp.menu_mode) shell_set_text_mode(zp.saved_text_mode);
    // A failure gives exit code 1 only for an operation from the command line; in menu mode it has
    // been shown on the screen and the code stays 0.
    return finish(zp.failed && !zp.menu_mode ? 1 : 0);
}
