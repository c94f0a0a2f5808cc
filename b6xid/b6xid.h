// b6xid: tells a batch script whether the board in the PC is the one the
// script names by identifiers.  The identifier checks, the print-outs and
// the program entry.
#pragma once
#include <optional>

#include "inc/qrl.h"
#include "qrl/rom_reader.h"
#include "shell/shell.h"

struct AGP_INFO;

// ---------------------------------------------------------------------------
// Identifier checks
// ---------------------------------------------------------------------------
// Check result: high half 1 when the identifier is not in the check's list;
// low half 1 when it is and it matches the hardware.
constexpr u32 CHECK_NOT_MINE = 0x10000;
constexpr u32 CHECK_MATCH = 1;
constexpr u32 CHECK_NO_MATCH = 0;

// The identifier lists, each ended by an empty string.
extern const char* const* const memory_size_list;
extern const char* const* const memory_type_list;
extern const char* const* const rom_list;
extern const char* const* const bus_list;
extern const char* const* const connector_list;
extern const char* const* const tuner_list;
extern const char* const* const clock_source_list;
extern const char* const* const device_type_list;
extern const char* const* const emu_list;
extern const char* const* const ecostride_list;
const char* chip_list_entry(int i);  // "" past the last row
int list_length(const char* const* list);
int chip_list_length();
int agp_chipset_list_length();

// The run's source data for the checks.
struct B6xidData {
    const QRL_CFG* cfg;
    u8 pci_data[24];           // copy of the ROM's PCI data structure
    const AGP_INFO* agp;       // the run's copy of the AGP record
};

u32 check_chip_id(const char* id, const QRL_CFG* cfg, int length);
u32 check_memory_id(const char* id, const QRL_CFG* cfg, int length);
u32 check_memtype_id(const char* id, const QRL_CFG* cfg, int length);
u32 check_rom_id(const char* id, const QRL_CFG* cfg, const u8* pci_data, int length);
u32 check_bus_id(const char* id, const QRL_CFG* cfg, int length);
u32 check_BIOSchip_sig(const char* id, u32 rom);
u32 check_agpchipset_id(const char* id, const AGP_INFO* agp, int length);
u32 check_conntype_id(const char* id, u32 rom, int length);
u32 check_oscmode_id(const char* id, const QRL_CFG* cfg, int length);
u32 check_devtype_id(const char* id, const QRL_CFG* cfg, int length);
u32 check_emutype_id(const char* id, u32 rom, int length);
u32 check_tuner(const char* id, u32 rom, int length);
u32 check_ecostride_id(const char* id, u32 rom, int length);
// The ROM's PLL block, by the ROM segment in BIOS_1_SCRATCH (nullopt when
// the tables lead outside the image).
std::optional<u32> find_rom_pll_table();
// The PLL block's reference frequency word (10 kHz units).
std::optional<u16> b6xid_reference_word();
// The 24 bytes of the ROM's PCI data structure; all zero when they lie
// outside the image.
void b6xid_copy_pci_data(u32 rom, u8* copy);
// A table named by the ROM's information table (0x38 multimedia, 0x42
// power management, 0x50 connectors): as rom_info_entry.

// The index of the connector entry that matched last (99: none).
extern i16 b6xid_connector_index;
constexpr i16 NO_CONNECTOR_MATCHED = 99;

bool b6xid_is_pardo(const QRL_CFG* cfg);
bool b6xid_ddr(const QRL_CFG* cfg);
// The EMU downgrade bit: nullopt when the ROM byte cannot be read.
std::optional<bool> b6xid_emu_downgrade(u32 rom);

enum class IdOutcome { Match, NoMatch, Invalid };
// Runs the checks in their order until one matches; every check that owns
// the identifier without a match leaves its error ID in error_id (7 bytes).
IdOutcome b6xid_evaluate(const char* id, const B6xidData& data, char* error_id);

// ---------------------------------------------------------------------------
// Print-outs and the production banner
// ---------------------------------------------------------------------------
void b6xid_print_detection(const B6xidData& data, u16 second_function);
void b6xid_print_identifier_list(const B6xidData& data);
void b6xid_print_test_names(const QRL_CFG* cfg);
void write_error_id_file(const char* error_id, i16 passed);
// With `prod` or `ps` on the command line: ERRORID.TMP emptied, at the start.
void b6xid_empty_error_id_file(int argc, char** argv);

// ---------------------------------------------------------------------------
// The program
// ---------------------------------------------------------------------------
struct B6xidOptions {
    i16 test, idlist, combine_or, prod;
};
void b6xid_parse_option(SHELL_CL* cl, i16 index, i16 count, i16* handled);
void b6xid_wait_key(i16 wait);
[[noreturn]] void b6xid_exit(SHELL_CL* cl, i16 code);
i16 b6xid_main(int argc, char** argv);
// The connector index back to its load-time value.
void b6xid_reset_state();
