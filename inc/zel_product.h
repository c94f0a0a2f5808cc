// Product data of this implementation: the maker's PCI vendor id, the device
// ids of its graphics chips (two ASCII letters each), the ids behind every
// chip capability group, the host bridges of its integrated chipsets and the
// video-ROM signature.  These values are our own; they belong to this
// implementation and to its simulated PC, not to any real product.  The
// simulated PC, the library's device list and the tests all read them here.
#pragma once
#include "qrl_types.h"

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

}  // namespace zel_product
