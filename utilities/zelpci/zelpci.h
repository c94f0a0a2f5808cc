// zelpci: viewer and editor of the PCI configuration space of the devices in
// the PC.  The program's records, state and routines.
#pragma once
#include <string>
#include <vector>

#include "platform/plat_process.h"
#include "inc/qrl_types.h"
#include "inc/zel_product.h"

// Screen texts are code page 437 bytes; the frame characters used here.
#define ZP_V "\xB3"  // vertical line

constexpr const char* ZELPCI_VERSION = "5.0";

// One PCI function found (or added by find_or_add_device).
struct PCI_DEVICE {
    u8 bus;
    u8 devfn;  // device * 8 + function
    u16 vendor;
    u16 device;
    u16 command;
    u8 revision;
    u8 base_class;
    u8 sub_class;
    u8 prog_if;
    const char* description;  // 31 characters
};

struct CAP_PAIR {
    u8 offset;
    u8 id;
};
constexpr int CAP_PAIRS = 8;

struct CLASS_TEXT {
    u8 base_class, sub_class, prog_if, zero;
    char text[32];
};
struct DEVICE_NAME {
    u16 id, zero;
    char text[32];
};
constexpr int CLASS_TEXT_ROWS = 135;   // 133 classes, unlisted, end
constexpr int DEVICE_NAME_ROWS = 250;  // 248 products, unlisted, end
extern const CLASS_TEXT class_texts[CLASS_TEXT_ROWS];
extern const DEVICE_NAME device_names[DEVICE_NAME_ROWS];

constexpr int MAX_DEVICES = 65535;
constexpr int OPERATION_COUNT = 18;

// The program's state for one run.
struct ZelpciState {
    // Options.
    bool debug = false, allbuses = false, skipdetect = false, skipwindetect = false, skiprominit = false;
    bool zelactive = false, zeligp = false;
    bool bn_given = false, dn_given = false;
    u8 bn = 0, dn = 0;
    // The device list: records, the end record and one slot beyond; the
    // capability pairs of each.
    std::vector<PCI_DEVICE> devices;
    std::vector<CAP_PAIR> caps;  // CAP_PAIRS per record
    int count = 0;
    int current = 0;
    int active = -1;  // first enabled maker VGA device of the name table
    u16 saved_text_mode = 0;
    // The ROM runner beside the program; `rom_runner_cut` when the program's
    // directory was longer than the runner's path keeps.
    std::string rom_runner;
    bool rom_runner_cut = false;
    // The integrated host device and its byte 0x4C.
    bool igp_changed = false;
    u8 igp_bus = 0, igp_devfn = 0, igp_old = 0;
    // The operation loop.
    bool menu_mode = false;
    int key_wait = 0;
    std::vector<std::string> params;
    int main_page = 0, select_page = 0;
    bool failed = false;  // an operation reported a failure
};
extern ZelpciState zp;

void zelpci_reset_state();
int zelpci_main(int argc, char** argv);

// Start and scan.
void zelpci_banner();
void print_usage();
// The ROM runner's path: the program's directory (of the first 79
// characters of its path, at most 66 of them) and "BIPOST.EXE"; `cut` when
// the directory was longer, so that the path names another directory.
struct RunnerPath {
    std::string path;
    bool cut;
};
RunnerPath zelpci_rom_runner_path(const std::string& program);
int find_or_add_device(u8 bus, u8 devfn, int count);
bool enabled_maker_vga(const PCI_DEVICE& d);
bool maker_vga(const PCI_DEVICE& d);
CAP_PAIR* caps_of(int index);

// Screen and keyboard.
void zp_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void zp_repeat(char c, int n);
int zelpci_get_key();
void zelpci_press_any_key(int flag);
void zelpci_wait_key_one(int flag);
// One word typed at the keyboard (at most 79 characters), ended by ENTER or
// a blank.
std::string zp_read_word();
void zp_clear_screen();

// Menus and operations.
int main_menu(u16 text_mode, int page, int* out_page);
int device_select_menu(u16 text_mode, int page, int* out_page);
void run_operation(int number);
int operation_by_name(const char* arg);
void show_config_header(u8 bus, u8 devfn, int number);
void show_config_block(u8 bus, u8 devfn, u8 first, u8 last);
void show_full_config(u8 bus, u8 devfn);
int restore_config_space(u8 bus, u8 devfn, const u8 bytes[256]);
void report_bad_parameter();

// Activation and power-up.
void op_activate();
void op_powerup();
int wait_timer_ticks(int count);
// The first "LOGO" at offsets 0x8000-0xFFFC of a 64 KB ROM copy becomes four
// blanks.
void blank_rom_logo(u8* rom);
// Starts the runner at path with the bus and device/function ("%02X") and
// the DOS block's segment ("%04X") and waits for it.
PlatRunResult run_rom_runner(const std::string& path, u8 bus, u8 devfn, u16 segment);

struct OPERATION {
    int number;
    const char* command;
    const char* menu_text;
    const char* usage;
    int params;  // parameters on the command line
    void (*run)();
};
extern const OPERATION operations[OPERATION_COUNT + 1];
