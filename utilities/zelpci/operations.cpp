// zelpci's operations: the list, the select menus, the views and the header
// browser, byte, word and dword reads and writes, and saving and restoring
// a device's configuration space.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "qrl/pcilib.h"
#include "qrl/regmap.h"
#include "shell/strutil.h"
#include "utilities/zelpci/zelpci.h"

namespace {
// Carries out the operations on the current device, each reached through its row in the operations
// table. In menu mode an operation prompts for its input; otherwise it takes the input from
// zp.params and checks their number first. The byte, word and dword operations share read_op and
// write_op, which an Access record adapts to the width. Failures are printed and noted in
// zp.failed, from which zelpci_main makes the exit code.
constexpr size_t FILE_NAME_MAX = 79;
constexpr int CONFIG_SIZE = 256;

// The reference points into zp.devices at zp.current, so an operation that selects another device
// must call this again.
PCI_DEVICE& current() { return zp.devices[static_cast<size_t>(zp.current)]; }

void failure() { zp.failed = true; }

// Parameter `i` of the command line as hexadecimal; false when it is not one.
bool hex_param(size_t i, unsigned long* v) {
    // The index is not checked here: callers make sure of the number of parameters first.
    const std::string& s = zp.params[i];
    char* end = nullptr;
    // strtoul would pass over blanks and accept a sign; asking for a hexadecimal digit first
    // refuses both.
    if (s.empty() || !std::isxdigit(static_cast<unsigned char>(s[0]))) return false;
    *v = std::strtoul(s.c_str(), &end, 16);
    // Text left after the number makes it bad: 1G stops at the G and gives false.
    return *end == 0;
}

bool has_params(size_t n) { return zp.params.size() == n; }

// -- list, select and views --------------------------------------------------

void op_list() {
    if (zp.menu_mode) zp_clear_screen();
    zp_printf("\nList PCI devices:");
    if (zp.menu_mode) zp_printf(" [BN=%02X/DN=%02X]", current().bus, current().devfn);
    zp_printf("\n");
    zp_repeat('\xC4', 77);
    zp_printf("\n#  BN DN  F VENDOR DEVICE CMD  REV CLASS     Description\n");
    const int runs[] = {2, 2, 2, 1, 6, 6, 4, 3, 8, 32};
    for (int i = 0; i < 10; ++i) {
        if (i > 0) zp_printf(runs[i] == 1 || runs[i] == 32 ? "  " : " ");
        zp_repeat('\xC4', runs[i]);
    }
    zp_printf("\n");
    for (int i = 0; i < zp.count; ++i) {
        const PCI_DEVICE& d = zp.devices[static_cast<size_t>(i)];
        // The DN column shows devfn without its function bits, and the function follows the mark:
        // devfn 0x1A is printed as 18 and 2.
        zp_printf("%-2d %02X %02X%c %X  %04X   %04X  %04X %02X  %02X %02X %02X  %s\n", i + 1, d.bus, d.devfn & 0xF8,
                  enabled_maker_vga(d) ? '*' : ' ', d.devfn & 7, d.vendor, d.device, d.command, d.revision,
                  d.base_class, d.sub_class, d.prog_if, d.description);
    }
    zelpci_press_any_key(zp.key_wait);
}

void op_select_by_list() {
    const int n = device_select_menu(zp.saved_text_mode, zp.select_page, &zp.select_page);
    // A 0 from the menu means exit and leaves the current device as it was.
    if (n >= 1) zp.current = n - 1;
}

void op_select_by_number() {
    unsigned long bus = 0, devfn = 0;
    zp_printf("Enter the bus number (0-FFh) in hex   : [%02X] ", current().bus);
    // A word that is not hexadecimal gives 0, and a longer number keeps its low byte: 102 becomes
    // 02.
    bus = std::strtoul(zp_read_word().c_str(), nullptr, 16) & 0xFF;
    zp_printf("Enter the device number (0-FFh) in hex: [%02X] ", current().devfn);
    devfn = std::strtoul(zp_read_word().c_str(), nullptr, 16) & 0xFF;
    // A device that is not in the list gets the record at index zp.count, so zp.current may then
    // equal zp.count. The next unlisted choice uses the same record again.
    zp.current = find_or_add_device(static_cast<u8>(bus), static_cast<u8>(devfn), zp.count);
    zelpci_press_any_key(zp.key_wait);
}

// The states n, p and h all fall to the default, the header view.
void show_state_view(char state) {
    const PCI_DEVICE& d = current();
    switch (state) {
        case 'l': return show_config_block(d.bus, d.devfn, 0x40, 0x7F);
        case 'm': return show_config_block(d.bus, d.devfn, 0x80, 0xBF);
        case 'u': return show_config_block(d.bus, d.devfn, 0xC0, 0xFF);
        case 'f': return show_full_config(d.bus, d.devfn);
        default: return show_config_header(d.bus, d.devfn, zp.current);
    }
}

// The test for 0 is needed because strchr also finds the terminator, and state 0 has to end the
// browser.
bool one_of(const char* set, char c) { return c != 0 && std::strchr(set, c) != nullptr; }

// The header browser: next and previous device, and the views of the
// current one, until a key that names none of them.
void header_browser() {
    char state = 'n';
    // No device has the index -1, so the first pass always draws.
    int shown = -1;
    while (one_of("nphlmuf", state)) {
        // After N or P the screen is drawn again just when the device changed, so pressing N at
        // the last device leaves the screen alone. A key that names a view draws it each time.
        if (shown != zp.current || one_of("hlmuf", state)) {
            zp_clear_screen();
            show_state_view(state);
            shown = zp.current;
            zp_printf("\n[N]ext, [P]rev, [H]eader, [L]ower, [M]iddle, [U]pper, [F]ull, any key to exit ");
            std::fflush(stdout);
        }
        const int key = zelpci_get_key();
        const char k = static_cast<char>(std::tolower(key));
        if (key == 0) {
            // An extended key comes as 0 and then a scan code; the code is read here so that it is
            // not taken as the next key.
            zelpci_get_key();
            state = 0;
        } else if (k == 'n') {
            state = 'n';
            if (zp.current + 1 < zp.count) ++zp.current;
        } else if (k == 'p') {
            state = 'p';
            if (zp.current > 0) --zp.current;
        } else if (one_of("hlmuf", k)) {
            state = k;
        } else {
            state = 0;
        }
    }
}

void op_header() {
    // From the command line the header is printed once, with -1 in place of a device index and
    // without a key wait.
    if (!zp.menu_mode) return show_config_header(current().bus, current().devfn, -1);
    header_browser();
}

// On the command line key_wait is 0, so the closing key wait returns at once; the same holds for
// the other operations that end with it.
void block_view(u8 first, u8 last) {
    if (zp.menu_mode) zp_clear_screen();
    show_config_block(current().bus, current().devfn, first, last);
    zelpci_press_any_key(zp.key_wait);
}
void op_lblock() { block_view(0x40, 0x7F); }
void op_mblock() { block_view(0x80, 0xBF); }
void op_ublock() { block_view(0xC0, 0xFF); }

void op_allcfg() {
    if (zp.menu_mode) zp_clear_screen();
    show_full_config(current().bus, current().devfn);
    zelpci_press_any_key(zp.key_wait);
}

// -- reads and writes ----------------------------------------------------------

// One access width: its names, formats and PCI BIOS calls.  Word and dword
// accesses are made at the index as given: the PCI BIOS refuses an
// unaligned one, which then reads all ones and fails its write.
struct Access {
    // The name is used in messages, and value_prompt is a format that gets the present value. The
    // width of the printed hexadecimal value is digits, and mask cuts a typed value to the access
    // size before it is shown and written.
    const char* name;
    const char* value_prompt;
    int digits;
    unsigned long mask;
    unsigned long (*read)(u8 bus, u8 devfn, u8 at);
    int (*write)(u8 bus, u8 devfn, u8 at, unsigned long v);  // the PCI BIOS status
};

// A failed read shows all ones, as the PCI BIOS leaves the register.
const Access BYTE_ACCESS = {
    "BYTE", "Enter the byte value (0-FFh) in hex: [%02lX] ", 2, 0xFF,
    [](u8 b, u8 d, u8 at) -> unsigned long {
        u8 v = 0;
        return pci_read_byte(b, d, at, &v) == 0 ? v : 0xFF;
    },
    [](u8 b, u8 d, u8 at, unsigned long v) { return pci_write_byte(b, d, at, static_cast<u8>(v)); }};
const Access WORD_ACCESS = {
    "WORD", "Enter the word value (0-FFFFh) in hex: [%04lX] ", 4, 0xFFFF,
    [](u8 b, u8 d, u8 at) -> unsigned long {
        u16 v = 0;
        return pci_read_word_unaligned(b, d, at, &v) == 0 ? v : 0xFFFF;
    },
    [](u8 b, u8 d, u8 at, unsigned long v) { return pci_write_word_unaligned(b, d, at, static_cast<u16>(v)); }};
const Access DWORD_ACCESS = {
    "DWORD", "Enter the dword value (0-FFFFFFFFh) in hex: [%08lX] ", 8, 0xFFFFFFFF,
    [](u8 b, u8 d, u8 at) -> unsigned long {
        u32 v = 0;
        return pci_read_dword_unaligned(b, d, at, &v) == 0 ? v : 0xFFFFFFFFul;
    },
    [](u8 b, u8 d, u8 at, unsigned long v) { return pci_write_dword_unaligned(b, d, at, static_cast<u32>(v)); }};

// The index: the prompt's answer in menu mode, the first parameter on the
// command line.  False for a missing or bad parameter.
bool get_index(size_t params, u8* index) {
    // In menu mode a word that is not hexadecimal gives index 0. On the command line the count is
    // tested before hex_param reads the first parameter. Either way the low byte is kept, so 140
    // means index 0x40.
    unsigned long v = 0;
    if (zp.menu_mode) {
        zp_printf("Enter the byte index (0-FFh) in hex: ");
        v = std::strtoul(zp_read_word().c_str(), nullptr, 16);
    } else if (!has_params(params) || !hex_param(0, &v)) {
        report_bad_parameter();
        return false;
    }
    *index = static_cast<u8>(v);
    return true;
}

void read_op(const Access& a) {
    u8 at = 0;
    if (!get_index(1, &at)) return;
    const PCI_DEVICE& d = current();
    zp_printf("[BN=%02X/DN=%02X]: Read %s at [%02X] = %0*lX\n", d.bus, d.devfn, a.name, at, a.digits,
              a.read(d.bus, d.devfn, at));
    zelpci_press_any_key(zp.key_wait);
}

// The index comes first, then the value, which is cut to the width and shown before it is written.
// A failed write is reported and the operation still goes on to its end.
void write_op(const Access& a) {
    u8 at = 0;
    if (!get_index(2, &at)) return;
    PCI_DEVICE& d = current();
    unsigned long v = 0;
    if (zp.menu_mode) {
        zp_printf(a.value_prompt, a.read(d.bus, d.devfn, at));
        // The prompt shows the present value, but an empty line does not accept it: zp_read_word
        // waits until something is typed.
        v = std::strtoul(zp_read_word().c_str(), nullptr, 16);
    } else if (!hex_param(1, &v)) {
        // get_index has already made sure of two parameters, so reading the second one is within
        // the list.
        return report_bad_parameter();
    }
    // A byte write of 1FF becomes FF, and the line printed below shows the value that is really
    // sent.
    v &= a.mask;
    zp_printf("[BN=%02X/DN=%02X]: Write %s at [%02X] = %0*lX\n", d.bus, d.devfn, a.name, at, a.digits, v);
    if (a.write(d.bus, d.devfn, at, v) != 0) {
        zp_printf("Error: Can't write %s at [%02X].\n", a.name, at);
        failure();
    }
    // The record keeps a copy of the command word, and enabled_maker_vga judges by it. It is read
    // back from the device, as a register need not keep all the bits written; when that read fails
    // the old copy stays.
    if (at == qrl_pcicfg::COMMAND) {
        u16 command = d.command;
        if (pci_read_word(d.bus, d.devfn, qrl_pcicfg::COMMAND, &command) == 0) d.command = command;
    }
    zelpci_press_any_key(zp.key_wait);
}

void op_rb() { read_op(BYTE_ACCESS); }
void op_wb() { write_op(BYTE_ACCESS); }
void op_rw() { read_op(WORD_ACCESS); }
void op_ww() { write_op(WORD_ACCESS); }
void op_rd() { read_op(DWORD_ACCESS); }
void op_wd() { write_op(DWORD_ACCESS); }

// -- save and restore ------------------------------------------------------------

// The file name; a name too long to be a DOS path is refused, never cut.
bool get_file_name(std::string* name) {
    if (zp.menu_mode) {
        zp_printf("Enter filename: ");
        *name = zp_read_word();
    } else if (has_params(1)) {
        *name = zp.params[0];
    } else {
        report_bad_parameter();
        return false;
    }
    // A word typed at the prompt has at least one character, but a parameter can be an empty
    // string. Names of 79 characters pass, 80 are refused.
    if (name->empty() || name->size() > FILE_NAME_MAX) {
        report_bad_parameter();
        return false;
    }
    return true;
}

bool save_space(const char* name, const u8 cfg[CONFIG_SIZE]) {
    FILE* f = shell_open_file(name, "wb");
    if (f == nullptr) return false;
    const bool written = std::fwrite(cfg, 1, CONFIG_SIZE, f) == CONFIG_SIZE;
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // because buffered bytes may reach the disk only then.
    return (std::fclose(f) == 0) && written;
}

void op_save() {
    std::string name;
    if (!get_file_name(&name)) return;
    const PCI_DEVICE& d = current();
    u8 cfg[CONFIG_SIZE];
    // The space is read before the file is opened, so a failed read leaves an existing file
    // untouched.
    if (pci_read_space(d.bus, d.devfn, cfg) == 0 && save_space(name.c_str(), cfg)) {
        zp_printf("Saved config space to file '%s' for [BN=%02X/DN=%02X] device\n", name.c_str(), d.bus, d.devfn);
    } else {
        zp_printf("Error: Can't save to file '%s'.\n", name.c_str());
        failure();
    }
    zelpci_press_any_key(zp.key_wait);
}

// A saved configuration space is exactly 256 bytes: a shorter or a longer
// file is not one.
bool load_space(const char* name, u8 cfg[CONFIG_SIZE]) {
    FILE* f = shell_open_file(name, "rb");
    if (f == nullptr) return false;
    // After 256 bytes the next read must meet the end: a file of 257 bytes fails at fgetc, one of
    // 255 at fread. As fgetc also gives EOF on a read error, ferror tells the two apart.
    const bool whole = std::fread(cfg, 1, CONFIG_SIZE, f) == CONFIG_SIZE && std::fgetc(f) == EOF && !std::ferror(f);
    std::fclose(f);
    return whole;
}

void op_restore() {
    std::string name;
    if (!get_file_name(&name)) return;
    const PCI_DEVICE& d = current();
    u8 cfg[CONFIG_SIZE];
    // The whole file is checked before the first byte goes to the device. An error from the writes
    // themselves can leave the bytes before it already restored.
    if (load_space(name.c_str(), cfg) && restore_config_space(d.bus, d.devfn, cfg) == 0) {
        zp_printf("Restored config space from file '%s' for [BN=%02X/DN=%02X] device\n", name.c_str(), d.bus,
                  d.devfn);
    } else {
        zp_printf("Error: Can't restore from file '%s'.\n", name.c_str());
        failure();
    }
    zelpci_press_any_key(zp.key_wait);
}

}  // namespace

// A row's number must be its position plus one, since run_operation and main_entry index with
// number - 1. Commands are in lower case because operation_by_name folds just the typed text. The
// row with number 0 ends the loops over the table.
const OPERATION operations[OPERATION_COUNT + 1] = {
    {1, "list", "List PCI devices               ", "  list                List PCI devices\n", 0, op_list},
    {2, "sl", "Select PCI device by list      ", "  sl                  Select PCI device by list\n", 0,
     op_select_by_list},
    {3, "sn", "Select PCI device by BN & DN   ", "  sn                  Select PCI device by BN & DN\n", 0,
     op_select_by_number},
    {4, "header", "Show config header (00->3F)    ", "  header              Show config header (00->3F)\n", 0,
     op_header},
    {5, "lblock", "Show config block  (40->7F)    ", "  lblock              Show config block  (40->7F)\n", 0,
     op_lblock},
    {6, "mblock", "Show config block  (80->BF)    ", "  mblock              Show config block  (80->BF)\n", 0,
     op_mblock},
    {7, "ublock", "Show config block  (C0->FF)    ", "  ublock              Show config block  (C0->FF)\n", 0,
     op_ublock},
    {8, "allcfg", "Show entire config space       ", "  allcfg              Show entire config space\n", 0,
     op_allcfg},
    {9, "rb", "Read  a BYTE                   ", "  rb <index>          Read  a BYTE\n", 1, op_rb},
    {10, "wb", "Write a BYTE                   ", "  wb <index> <byte>   Write a BYTE\n", 2, op_wb},
    {11, "rw", "Read  a WORD                   ", "  rw <index>          Read  a WORD\n", 1, op_rw},
    {12, "ww", "Write a WORD                   ", "  ww <index> <word>   Write a WORD\n", 2, op_ww},
    {13, "rd", "Read  a DWORD                  ", "  rd <index>          Read  a DWORD\n", 1, op_rd},
    {14, "wd", "Write a DWORD                  ", "  wd <index> <dword>  Write a DWORD\n", 2, op_wd},
    {15, "save", "Save config space to file      ", "  save    <filename>  Save config space to file\n", 1,
     op_save},
    {16, "restore", "Restore config space from file ", "  restore <filename>  Restore config space from file\n",
     1, op_restore},
    {17, "activate", "Activate ZEL VGA comp device   ", "  activate            Active ZEL VGA compatible device\n",
     0, op_activate},
    {18, "powerup", "Production powerup sequence    ", "  powerup             Production powerup sequence\n", 0,
     op_powerup},
    {0, "", "", "", 0, nullptr},
};

void report_bad_parameter() {
    zp_printf("Bad or missing input parameter.\n");
    zp.failed = true;
}

// Returns the row's number, or 0 when no command matches.
int operation_by_name(const char* arg) {
    int found = 0;
    for (const OPERATION* op = operations; op->number != 0; ++op) {
        const char* a = arg;
        const char* c = op->command;
        while (*a && *c && std::tolower(static_cast<unsigned char>(*a)) == *c) ++a, ++c;
        // Both texts must end together, so neither li nor lists matches list.
        if (*a == 0 && *c == 0) found = op->number;
    }
    return found;
}

// The number must be from 1 to OPERATION_COUNT, as nothing is checked here; the end row has no
// function to call.
void run_operation(int number) { operations[number - 1].run(); }

// Writes the bytes in ascending order, one at a time, and stops at the first failure with its PCI
// BIOS status; 0 means that all 256 were written.
int restore_config_space(u8 bus, u8 devfn, const u8 bytes[256]) {
    for (int at = 0; at < CONFIG_SIZE; ++at)
        if (int status = pci_write_byte(bus, devfn, static_cast<u8>(at), bytes[at]); status != 0) return status;
    return 0;
}
