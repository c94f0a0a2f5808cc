// The known AGP chipsets: the generic AGP 3.0 row, 61 named rows and the
// closing row of zero ids; and the register layout each row's chipset uses.
#include "qrl/agp.h"
#include "inc/zel_product.h"

namespace {
// Row -1 first, so that row r is rows[r + 1].
const AGP_CHIPSET rows[] = {
    {0x0, 0x0, "AGP30_GENERIC", "AGP3.5 compliant"},
    {0x8086, 0x7180, "INTEL_440LX", "Intel 440LX"},
    {0x1106, 0x0597, "VIA_VT82C597", "VIA VT82C597"},
    {0x1022, 0x7002, "AMD_640AGP", "AMD 640AGP"},
    {0x8086, 0x7190, "INTEL_440BX", "Intel 440BX"},
    {0x1106, 0x0598, "VIA_VT82C598", "VIA VT82C598"},
    {0x1039, 0x5591, "SIS_5591", "SIS 5591"},
    {0x0E11, 0xAE6C, "COMPAQ_DRACO2", "Compaq Draco2"},
    {0x10B9, 0x1541, "ALI_M1541", "ALI M1541"},
    {0x10B9, 0x1542, "ALI_M1542", "ALI M1542"},
    {0x10B9, 0x1621, "ALI_M1621", "ALI M1621"},
    {0x1106, 0x0691, "VIA_VT82C693", "VIA VT82C693/4"},
    {0x8086, 0x2500, "INTEL_CAMINO", "Intel Camino"},
    {0x1166, 0x0005, "RCC_6585", "RCC 6585"},
    {0x1039, 0x5600, "SIS_5600", "SIS 5600"},
    {0x1106, 0x0691, "VIA_VT82C694", "VIA VT82C693/4"},
    {0x8086, 0x1A22, "INTEL_I840", "Intel I840 - quad"},
    {0x8086, 0x2501, "INTEL_I822", "Intel I822"},
    {0x1022, 0x7006, "AMD_751", "AMD 751"},
    {0x8086, 0x1A21, "INTEL_I840d", "Intel I840 - dual"},
    {0x8086, 0x1130, "INTEL_I815", "Intel I815"},
    {0x1106, 0x0305, "VIA_VT8363", "VIA VT8363 (KT133)"},
    {0x8086, 0x2530, "INTEL_I850", "Intel i850 (P4)"},
    {0x1022, 0x700E, "AMD_761", "AMD 761"},
    {0x1106, 0x0605, "VIA_VT82C695", "VIA VT82C695"},
    {0x1042, 0x3120, "MICRON_3120", "Micron Samurai"},
    {0x8086, 0x3575, "INTEL_ALMADOR_M", "Intel Almador M"},
    {0x10B9, 0x1647, "ALI_M1647", "ALI M1647"},
    {0x10B9, 0x1651, "ALI_M1651", "ALI M1651"},
    {0x1166, 0x0009, "RCC_6585_HE", "RCC 6585 (HE)"},
    {zel_product::VENDOR_ID, zel_product::CORVEL_S2K, "ZEL_CORVEL_S2K", "ZEL Welkan Corvel"},
    {zel_product::VENDOR_ID, zel_product::CORVEL_SLOT1, "ZEL_CORVEL_SLOT1", "ZEL Welkan Corvel"},
    {0x1106, 0x0391, "VIA_VT8371", "VIA VT8371 (KX133)"},
    {0x1042, 0x3200, "MICRON_3200", "Micron Scimitar"},
    {0x8086, 0x1A30, "INTEL_I845", "Intel i845"},
    {0x1106, 0x3099, "VIA_VT8366", "VIA VT8366 (KT266)"},
    {0x1039, 0x0730, "SIS_730S", "SIS 730S"},
    {0x8086, 0x2531, "INTEL_I860", "Intel i860 (P4)"},
    {0x1022, 0x700C, "AMD_762", "AMD 762"},
    {0x1039, 0x0735, "SIS_735", "SIS 735"},
    {0x1039, 0x0635, "SIS_635", "SIS 635"},
    {zel_product::VENDOR_ID, zel_product::DASTIN, "ZEL_DASTIN", "ZEL Welkan Dastin"},
    {0x1106, 0x3091, "VIA_VT8633", "VIA VT8633 Apollo Pro"},
    {0x1106, 0x3128, "VIA_P4M266", "VIA ProSavage P4M266"},
    {0x10B9, 0x1671, "ALI_M1671", "ALI M1671"},
    {0x1039, 0x0650, "SIS_650", "SIS 650"},
    {0x8086, 0x2560, "INTEL_I845G", "Intel i845G"},
    {0x1039, 0x0645, "SIS_645", "SIS 645"},
    {0x8086, 0x3340, "INTEL_P40300", "Intel P40300"},
    {0x1106, 0x8365, "VIA_KM133", "VIA KM133"},
    {0x1106, 0x3168, "VIA_P4X400", "VIA P4X400"},
    {zel_product::VENDOR_ID, zel_product::DASTIN_B, "ZEL_DASTIN_B", "ZEL Welkan Enfold"},
    {0x10B9, 0x1681, "ALI_M1681", "ALI M1681"},
    {0x1106, 0x3156, "VIA_KM266", "VIA KM266"},
    {0x1039, 0x0646, "SIS_646", "SIS 646"},
    {0x1039, 0x0651, "SIS_651", "SIS 651"},
    {zel_product::VENDOR_ID, zel_product::WISTEL_100, "ZEL_WISTEL_100", "ZEL Wistel-100"},
    {zel_product::VENDOR_ID, zel_product::WISTEL_133, "ZEL_WISTEL_133", "ZEL Wistel-133"},
    {zel_product::VENDOR_ID, zel_product::WISTEL_166, "ZEL_WISTEL_166", "ZEL Wistel-166"},
    {0x1106, 0x3189, "VIA_KT400", "VIA KT400"},
    {0x1039, 0x0648, "SIS_648", "SIS 648"},
    {0x8086, 0x3581, "INTEL_MONTARA", "Intel Montara"},
    {0, 0, "", ""},
};
// The two extra entries are the generic row in front and the zero row at the end. The check
// catches a row added without raising AGP_CHIPSET_ROWS, but not a changed order, and the AGP_ROW
// values depend on that order.
static_assert(sizeof rows / sizeof rows[0] == AGP_CHIPSET_ROWS + 2);

// Runs parallel to rows, entry for entry, so groups[3] is AGP_A6 for AMD_640AGP in row 2. A
// chipset inserted in the table needs its group at the same place, or the later chipsets take
// their neighbour's layout, which would mislead find_companion and agp_force_bridge_fw.
const AGP_GROUP groups[] = {
    AGP_G, AGP_I, AGP_V1, AGP_A6, AGP_I, AGP_V1, AGP_S, AGP_C, AGP_L, AGP_L, AGP_L, AGP_V1, AGP_I, AGP_R, AGP_S, AGP_V1, AGP_I, AGP_I, AGP_A7, AGP_I, AGP_I815, AGP_V1, AGP_I, AGP_A7, AGP_V1, AGP_M, AGP_I, AGP_L, AGP_L, AGP_R, AGP_A7, AGP_A7, AGP_V1, AGP_M, AGP_I, AGP_V1, AGP_S, AGP_I, AGP_A7, AGP_S, AGP_S, AGP_A7, AGP_V1, AGP_V1, AGP_L, AGP_S, AGP_I, AGP_S, AGP_I, AGP_V1, AGP_V2, AGP_A7, AGP_L, AGP_V2, AGP_S, AGP_S, AGP_A7, AGP_A7, AGP_A7, AGP_V2, AGP_S, AGP_I,
};
// One less than the table, 62 entries, because the closing zero row has no group.
static_assert(sizeof groups / sizeof groups[0] == AGP_CHIPSET_ROWS + 1);
}  // namespace

// Pointing one entry into the array makes index -1 valid for the generic row and puts the closing
// row at index 61, where table_row stops. Rows outside -1 to 61 must not be read through this
// pointer.
const AGP_CHIPSET* agp_chipset_table = rows + 1;

AGP_GROUP agp_chipset_group(i16 row) {
    // Out-of-range rows get AGP_C instead of an error, so table_row's -2 is harmless here. Row 6
    // has the same group, so AGP_C alone does not tell a caller that the row was invalid.
    if (row < AGP_GENERIC_ROW || row >= AGP_CHIPSET_ROWS) return AGP_C;
    // The offset matches the table's: row -1 reads groups[0], and row 20 reads groups[21], AGP_V1.
    return groups[row + 1];
}

i16 agp_chipset_row(int row, const char** name, i16* pmcode) {
    // Neither output is written on a 0 result, so the caller must test it before using them. The
    // generic row is left out too: a listing that counts up from 0 until it gets 0 sees the 61
    // named rows, row 3 giving "Intel 440BX" with code 3.
    if (row < 0 || row >= AGP_CHIPSET_ROWS) return 0;
    *name = agp_chipset_table[row].name;
    *pmcode = static_cast<i16>(row);
    return 1;
}
