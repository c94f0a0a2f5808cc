// AGP: the record of both ends, the known-chipset table, detection, the
// status and command registers, Fast Write, the aperture, the chipset's GART
// over the AGP memory, and the adapter's own PCI GART.
#pragma once
#include "inc/qrl_types.h"

// One row of the chipset table.
struct AGP_CHIPSET {
    u16 vendor;
    u16 device;
    char key[80];
    char name[80];
};

// Register layouts of the chipsets, one per group of rows.
enum AGP_GROUP : u8 { AGP_G, AGP_I, AGP_I815, AGP_M, AGP_V1, AGP_V2, AGP_A6, AGP_R, AGP_A7, AGP_S, AGP_L, AGP_C };

constexpr i16 AGP_GENERIC_ROW = -1;
constexpr int AGP_CHIPSET_ROWS = 61;  // rows 0-60; the generic row is -1

// Row indices the code names.
enum AGP_ROW : i16 {
    INTEL_440LX = 0, VIA_VT82C597 = 1, AMD_640AGP = 2, VIA_VT82C598 = 4, ALI_M1541 = 7, ALI_M1542 = 8,
    INTEL_CAMINO = 11, RCC_6585 = 12, INTEL_I822 = 16, AMD_751 = 17, VIA_VT8363 = 20, INTEL_I850 = 21, AMD_761 = 22,
    INTEL_ALMADOR_M = 25, RCC_6585_HE = 28, INTEL_I860 = 36, AMD_762 = 37, VIA_VT8633 = 41, VIA_P4M266 = 42,
    VIA_P4X400 = 49, ALI_M1681 = 51, VIA_KM266 = 52, VIA_KT400 = 58, SIS_648 = 59,
};

// The table: row 0 of it (the generic row lies just before, as row -1), and
// the group of any row from -1 to 60.
extern const AGP_CHIPSET* agp_chipset_table;
AGP_GROUP agp_chipset_group(i16 row);
// The table rows for listings: 1 and the row's display name while row is
// 0-60, else 0.
i16 agp_chipset_row(int row, const char** name, i16* pmcode);

// The AGP record.
struct AGP_INFO {
    i16 card_found;
    u8 card_version;  // major in bits 7-4, minor in bits 3-0
    u8 card_mode;     // 3 for AGP 3.x with status bit 3, else 2
    u8 card_bus, card_devfn, card_cap;
    u8* card_cfg_ptr;
    u8 card_cfg[256];
    i16 chipset;  // row of the chipset table, -1 the generic AGP 3.0 bridge
    i16 bridge_found;
    u8 bridge_version, bridge_mode, bridge_bus, bridge_devfn;
    u8 companion_bus, companion_devfn;
    u8 bridge_cap;
    u8* bridge_cfg_ptr;
    const char* chipset_name;
    u8 bridge_cfg[256];
    // AGP memory and GART.
    u32 aperture_linear, aperture_linear_copy;
    u32 gart_selector;
    u32 gart_linear, gart_physical;
    u32 gart_pointer;  // linear address of the table
    u32 gart_entries;
    // The forced host bridge (`fhb`).
    i16 forced;
    u8 forced_bus, forced_devfn, forced_companion_bus, forced_companion_devfn;
    i16 forced_chipset;
};

AGP_INFO* agp_get_infoptr(i16 own);  // 1: the library's record, 0: the current one
void agp_set_infoptr(AGP_INFO* record);
void agp_copy_info(AGP_INFO* destination);
void agp_set_params(i16 forced, u8 bus, u8 devfn, u8 companion_bus, u8 companion_devfn, i16 chipset);

// Fills the current record; 1 when both ends were found.
i16 agp_detect(i16 index, u16 device, i16 companion_index, i16* card_found, i16* bridge_found);

struct AGP_STATUS_REC {
    u8 rq, sba, rates, mode;
};
struct AGP_COMMAND_REC {
    u8 rq, sba, enable, rate, mode;
};
constexpr i16 AGP_TARGET = 0;  // the bridge
constexpr i16 AGP_MASTER = 1;  // the adapter
void agp_read_status(i16 which, AGP_STATUS_REC* status);
void agp_read_command(i16 which, AGP_COMMAND_REC* command);
void agp_set_rq(i16 which, u8 depth);
void agp_set_sba(i16 which, u8 on);
void agp_set_enable(i16 which, u8 on);
void agp_set_rate(i16 which, u8 rate);
i16 agp_cmd_writes_detected();
void agp_clear_cmd_writes();
i16 agp_bridge_fw_capable();
i16 agp_set_fw(i16 flag);
void agp_force_bridge_fw(i16 flag);

// Aperture size codes.
u32 agp_aperture_bytes(i16 code);
const char* agp_aperture_text(i16 code);
// Aperture of the bridge (0) or the adapter's AGP region (1).
i16 agp_get_aperture_size(i16 from_register);
void agp_set_aperture_size(i16 to_register, i16 code);
u32 agp_get_aperture_base(i16 from_register);
void agp_set_aperture_base(i16 to_register, u32 base);
i16 agp_min_aperture_size(i16 from_register);
i16 agp_aperture_probe(u8 bus, u8 devfn, u8 cap);

// The aperture mapping and the GART over the AGP memory.
i16 agp_alloc_memory();
i16 agp_build_gart(u32 address, u32 bytes);
void agp_free_memory();
// BIOS ticks a wait on a chipset register lasts before it gives up.
constexpr u32 AGP_REGISTER_WAIT_TICKS = 90;

// The adapter's PCI GART.
constexpr u32 PCIGART_ENTRIES = 8192;
void pcigart_enable(i16 flag);
void pcigart_set_table(u32 physical, i16 enable);
i16 pcigart_alloc_table(u32* linear, u32* physical);
void pcigart_free_table();
u32 pcigart_place();
i16 pcigart_fill(u32 table, u32 buffer, u32 bytes, u32* first);

void agp_reset_state();
void agp_gart_reset_state();  // the aperture, GART and PCI GART state
