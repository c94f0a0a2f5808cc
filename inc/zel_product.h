// Product data of this implementation: the maker's PCI vendor id, the device
// ids of its graphics chips (two ASCII letters each), the ids behind every
// chip capability group, the host bridges of its integrated chipsets and the
// video-ROM signature.  These values are our own; they belong to this
// implementation and to its simulated PC, not to any real product.  The
// simulated PC, the library's device list and the tests all read them here.
#pragma once
#include "inc/qrl_types.h"

namespace zel_product {

constexpr u16 id2(char a, char b) { return static_cast<u16>((u8(a) << 8) | u8(b)); }

constexpr u16 VENDOR_ID = 0x5A45;        // the maker
constexpr u16 OTHER_VENDOR_ID = 0x7E57;  // host bridges and boards of other makers

// Nine-character signature inside every video-ROM image of the maker.
constexpr char ROM_SIGNATURE[] = "ZELBRIX6!";
static_assert(sizeof(ROM_SIGNATURE) == 10);

// Capability groups (counts as the chip-capability block needs them).
constexpr u16 FAM_A[4] = {id2('A', 'A'), id2('A', 'B'), id2('A', 'C'), id2('A', 'D')};
constexpr u16 FEN1 = id2('F', 'A');
constexpr u16 FEN2 = id2('F', 'B');
constexpr u16 OSTRA[9] = {id2('O', 'A'), id2('O', 'B'), id2('O', 'C'), id2('O', 'D'), id2('O', 'E'),
                          id2('O', 'F'), id2('O', 'G'), id2('O', 'H'), id2('O', 'I')};
constexpr u16 IGP1_X = id2('G', 'A');
constexpr u16 IGP1_Y = id2('G', 'B');
constexpr u16 FAM_B[2] = {id2('B', 'A'), id2('B', 'B')};
constexpr u16 FAM_C[2] = {id2('C', 'A'), id2('C', 'B')};
constexpr u16 PARDO[8] = {id2('P', 'A'), id2('P', 'B'), id2('P', 'C'), id2('P', 'D'),
                          id2('P', 'E'), id2('P', 'F'), id2('P', 'G'), id2('P', 'H')};
constexpr u16 IGP2_X = id2('G', 'C');
constexpr u16 IGP2_Y = id2('G', 'D');
constexpr u16 HESPER_S1[8] = {id2('H', 'A'), id2('H', 'B'), id2('H', 'C'), id2('H', 'D'),
                              id2('H', 'E'), id2('H', 'F'), id2('H', 'G'), id2('H', 'H')};
constexpr u16 HESPER_S2[8] = {id2('H', 'I'), id2('H', 'J'), id2('H', 'K'), id2('H', 'L'),
                              id2('H', 'M'), id2('H', 'N'), id2('H', 'O'), id2('H', 'P')};
constexpr u16 ILMAR_S1[16] = {id2('I', 'A'), id2('I', 'B'), id2('I', 'C'), id2('I', 'D'),
                              id2('I', 'E'), id2('I', 'F'), id2('I', 'G'), id2('I', 'H'),
                              id2('I', 'I'), id2('I', 'J'), id2('I', 'K'), id2('I', 'L'),
                              id2('I', 'M'), id2('I', 'N'), id2('I', 'O'), id2('I', 'P')};
constexpr u16 ILMAR_S2[16] = {id2('J', 'A'), id2('J', 'B'), id2('J', 'C'), id2('J', 'D'),
                              id2('J', 'E'), id2('J', 'F'), id2('J', 'G'), id2('J', 'H'),
                              id2('J', 'I'), id2('J', 'J'), id2('J', 'K'), id2('J', 'L'),
                              id2('J', 'M'), id2('J', 'N'), id2('J', 'O'), id2('J', 'P')};
constexpr u16 KL_S1[16] = {id2('K', 'A'), id2('K', 'B'), id2('K', 'C'), id2('K', 'D'),
                           id2('K', 'E'), id2('K', 'F'), id2('K', 'G'), id2('K', 'H'),
                           id2('K', 'I'), id2('K', 'J'), id2('K', 'K'), id2('K', 'L'),
                           id2('K', 'M'), id2('K', 'N'), id2('K', 'O'), id2('K', 'P')};
constexpr u16 KL_S2[16] = {id2('L', 'A'), id2('L', 'B'), id2('L', 'C'), id2('L', 'D'),
                           id2('L', 'E'), id2('L', 'F'), id2('L', 'G'), id2('L', 'H'),
                           id2('L', 'I'), id2('L', 'J'), id2('L', 'K'), id2('L', 'L'),
                           id2('L', 'M'), id2('L', 'N'), id2('L', 'O'), id2('L', 'P')};
constexpr u16 IGP3_A[4] = {id2('M', 'A'), id2('M', 'B'), id2('M', 'C'), id2('M', 'D')};
constexpr u16 IGP3_B[4] = {id2('M', 'E'), id2('M', 'F'), id2('M', 'G'), id2('M', 'H')};
// Older boards that belong to no capability group.
constexpr u16 OTHER[17] = {id2('Q', 'A'), id2('Q', 'B'), id2('Q', 'C'), id2('Q', 'D'), id2('Q', 'E'),
                           id2('Q', 'F'), id2('Q', 'G'), id2('Q', 'H'), id2('Q', 'I'), id2('Q', 'J'),
                           id2('Q', 'K'), id2('Q', 'L'), id2('Q', 'M'), id2('Q', 'N'), id2('Q', 'O'),
                           id2('Q', 'P'), id2('Q', 'Q')};

// Host bridges (bus 0, device 0, function 0) of the maker's integrated chipsets.
constexpr u16 IGP1_H1 = id2('X', 'A');
constexpr u16 IGP1_H2 = id2('X', 'B');
constexpr u16 IGP2_H3 = id2('X', 'C');
constexpr u16 IGP2_H4 = id2('X', 'D');
constexpr u16 IGP3_HOSTS[3] = {id2('X', 'E'), id2('X', 'F'), id2('X', 'G')};

// The default simulated board: a family-B chip, first step.
constexpr u16 DEFAULT_DEVICE = FAM_B[0];

constexpr int DEVICE_ID_COUNT = 136;

// The device-id list of the maker's graphics chips, ended by 0.
struct DeviceIdList {
    u16 ids[DEVICE_ID_COUNT + 1];
};
constexpr DeviceIdList make_device_ids() {
    DeviceIdList l{};
    int n = 0;
    auto add = [&](const u16* p, int count) {
        for (int i = 0; i < count; ++i) l.ids[n++] = p[i];
    };
    add(FAM_A, 4);
    add(&FEN1, 1);
    add(&FEN2, 1);
    add(OSTRA, 9);
    add(&IGP1_X, 1);
    add(&IGP1_Y, 1);
    add(FAM_B, 2);
    add(FAM_C, 2);
    add(PARDO, 8);
    add(&IGP2_X, 1);
    add(&IGP2_Y, 1);
    add(HESPER_S1, 8);
    add(HESPER_S2, 8);
    add(ILMAR_S1, 16);
    add(ILMAR_S2, 16);
    add(KL_S1, 16);
    add(KL_S2, 16);
    add(IGP3_A, 4);
    add(IGP3_B, 4);
    add(OTHER, 17);
    l.ids[n] = 0;
    return l;
}
inline constexpr DeviceIdList DEVICE_IDS = make_device_ids();
static_assert(DEVICE_IDS.ids[DEVICE_ID_COUNT] == 0 && DEVICE_IDS.ids[DEVICE_ID_COUNT - 1] != 0,
              "exactly 136 device ids");

constexpr bool is_device_id(u16 id) {
    for (int i = 0; i < DEVICE_ID_COUNT; ++i)
        if (DEVICE_IDS.ids[i] == id) return true;
    return false;
}

// The decoder chips on the VIP bus answer at their register 0 with a VIP id:
// the maker's vendor id in the low half, the chip id in the high half.
constexpr u16 DECODER1_CHIP_ID = 0x4B31;  // first generation
constexpr u16 DECODER2_CHIP_ID = 0x4B32;  // second generation
constexpr u32 DECODER1_VIP_ID = u32(DECODER1_CHIP_ID) << 16 | VENDOR_ID;
constexpr u32 DECODER2_VIP_ID = u32(DECODER2_CHIP_ID) << 16 | VENDOR_ID;

// The capture board of the maker's multimedia board line: an older board
// whose first-generation decoder and capture engine take a TV signal in.
constexpr u16 CAPTURE_BOARD_DEVICE = OTHER[4];
// The one chip whose I2C engine takes the address byte count in I2C_CNTL_1
// bits 5-4; every other chip takes it in bits 10-8.
constexpr u16 I2C_COUNT_LOW_CHIP = FAM_A[0];

// The maker's host bridges and AGP bridges in the AGP chipset table.
constexpr u16 CORVEL_S2K = id2('Y', 'A');
constexpr u16 CORVEL_SLOT1 = id2('Y', 'B');
constexpr u16 DASTIN = id2('Y', 'C');
constexpr u16 DASTIN_B = id2('Y', 'D');
constexpr u16 WISTEL_100 = id2('Y', 'E');
constexpr u16 WISTEL_133 = id2('Y', 'F');
constexpr u16 WISTEL_166 = id2('Y', 'G');

// The generic AGP 3.x host bridge of another maker in the simulated PC.
constexpr u16 OTHER_AGP3_HOST = 0x0035;

// The second display function of a multi-function board carries one of these
// device ids (four groups of four consecutive ids), never the board's own.
constexpr int SECOND_FUNCTION_ID_COUNT = 16;
constexpr u16 SECOND_FUNCTION_IDS[SECOND_FUNCTION_ID_COUNT] = {
    id2('S', 'A'), id2('S', 'B'), id2('S', 'C'), id2('S', 'D'), id2('S', 'I'), id2('S', 'J'),
    id2('S', 'K'), id2('S', 'L'), id2('T', 'A'), id2('T', 'B'), id2('T', 'C'), id2('T', 'D'),
    id2('T', 'I'), id2('T', 'J'), id2('T', 'K'), id2('T', 'L')};

// The chip identifiers a board-identification script may name, each with the
// chip capability words it stands for: a row matches when any of `count`
// consecutive words from `first` is set (one word for most rows; the "WS"
// board variants take a group of four step words, the "_X" and per-series
// step rows a group of eight).  The word numbers are those of the
// capability block the library fills at detection.
struct ChipIdRow {
    const char* id;
    u16 first;
    u16 count;
};
constexpr int CHIP_ID_ROWS = 115;
constexpr ChipIdRow CHIP_IDS[CHIP_ID_ROWS] = {
    {"FAM_A", 0, 1}, {"FEN1", 26, 1}, {"FEN2", 33, 1}, {"OSTRA", 40, 1}, {"IGP1", 80, 1}, {"FAM_B", 99, 1},
    {"FAM_C", 103, 1}, {"PARDO", 113, 1}, {"IGP2", 149, 1}, {"HESPER", 160, 1}, {"HESPER_S1", 161, 1},
    {"HESPER_S2", 170, 1}, {"ILMAR", 220, 1}, {"ILMAR_S1", 221, 1}, {"ILMAR_S2", 238, 1},
    {"KESSIK_LUM", 327, 1}, {"KESSIK_LUM_S1", 328, 1}, {"KESSIK_LUM_S2", 345, 1}, {"IGP3", 433, 1},
    {"IGP3_A", 434, 1}, {"IGP3_B", 436, 1}, {"FAM_A_A11", 1, 1}, {"FAM_A_A12", 6, 1}, {"FAM_A_A13", 11, 1},
    {"OSTRA_A11", 50, 1}, {"OSTRA_A12", 60, 1}, {"OSTRA_A13", 70, 1}, {"FAM_B_A11", 100, 1},
    {"FAM_B_A12", 107, 1}, {"FAM_C_A11", 104, 1}, {"FAM_C_A12", 110, 1}, {"PARDO_A11", 122, 1},
    {"PARDO_A12", 131, 1}, {"PARDO_A13", 140, 1}, {"HESPER_A11", 179, 1}, {"HESPER_A12", 198, 1},
    {"PA", 114, 1}, {"PB", 115, 1}, {"PC", 116, 1}, {"PD", 117, 1}, {"PE", 118, 1}, {"PF", 119, 1},
    {"PG", 120, 1}, {"PH", 121, 1}, {"OA", 41, 1}, {"OB", 42, 1}, {"OC", 43, 1}, {"OD", 44, 1}, {"OE", 45, 1},
    {"OF", 46, 1}, {"OG", 47, 1}, {"OH", 48, 1}, {"OI", 49, 1}, {"BA_A11", 101, 1}, {"BB_A11", 102, 1},
    {"BA_A12", 108, 1}, {"BB_A12", 109, 1}, {"CA_A11", 105, 1}, {"CB_A11", 106, 1}, {"CA_A12", 111, 1},
    {"CB_A12", 112, 1}, {"HA", 162, 1}, {"HB", 163, 1}, {"HC", 164, 1}, {"HD", 165, 1}, {"HE", 166, 1},
    {"HF", 167, 1}, {"HG", 168, 1}, {"HH", 169, 1}, {"HI", 171, 1}, {"HJ", 172, 1}, {"HK", 173, 1},
    {"HL", 174, 1}, {"HM", 175, 1}, {"HN", 176, 1}, {"HO", 177, 1}, {"HP", 178, 1}, {"GA", 81, 1},
    {"GB", 84, 1}, {"GC", 150, 1}, {"GD", 152, 1}, {"PA_A11", 123, 1}, {"PB_A11", 124, 1}, {"PC_A11", 125, 1},
    {"PD_A11", 126, 1}, {"PE_A11", 127, 1}, {"PF_A11", 128, 1}, {"PG_A11", 129, 1}, {"PH_A11", 130, 1},
    {"IA", 222, 1}, {"IB", 223, 1}, {"IC", 224, 1}, {"ID", 225, 1}, {"IE", 226, 1}, {"IF", 227, 1},
    {"IG", 228, 1}, {"IH", 229, 1}, {"II", 230, 1}, {"IJ", 231, 1}, {"IK", 232, 1}, {"IL", 233, 1},
    {"IM", 234, 1}, {"IN", 235, 1}, {"IO", 236, 1}, {"IP", 237, 1}, {"FAM_A_WS", 17, 4},
    {"FAM_A_A11_WS", 2, 4}, {"FAM_A_A12_WS", 7, 4}, {"FAM_A_A13_WS", 12, 4}, {"HESPER_S1_A11", 181, 8},
    {"HESPER_S1_A12", 200, 8}, {"HESPER_S2_A11", 190, 8}, {"HESPER_S2_A12", 209, 8}, {"PARDO_X", 114, 8},
    {"PARDO_A13_X", 141, 8},
};

// The board's I2C devices: the silicon tuner's identification (two letters
// and its version in registers 17 to 19) and the three-letter maker's
// signature at bytes 64 to 66 of the board's EEPROM.
constexpr u8 SILICON_TUNER_ID[3] = {'Z', 'T', 4};
constexpr u8 EEPROM_SIGNATURE[3] = {'Z', 'E', 'L'};

}  // namespace zel_product
