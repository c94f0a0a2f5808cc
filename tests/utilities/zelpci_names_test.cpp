// zelpci's device-name rows held against the product data in inc/zel_product.h,
// in both directions: every graphics chip and integrated host bridge there has
// one row, and every row names one of them or a device only zelpci lists.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "inc/zel_product.h"
#include "utilities/zelpci/zelpci.h"

namespace product = zel_product;

namespace {
// The products that zel_product.h holds and zelpci names.
std::set<u16> product_ids() {
    std::set<u16> ids(product::DEVICE_IDS.ids, product::DEVICE_IDS.ids + product::DEVICE_ID_COUNT);
    ids.insert({product::IGP1_H1, product::IGP1_H2, product::IGP2_H3, product::IGP2_H4});
    ids.insert(std::begin(product::IGP3_HOSTS), std::end(product::IGP3_HOSTS));
    return ids;
}

// Devices that only zelpci lists: capture ports, audio codecs, decoders and
// TV-out encoders by their first letter, the integrated chipsets' second
// displays, the bridge, and the rows for unlisted and unknown ids.
bool only_zelpci_lists(u16 id) {
    const char family = static_cast<char>(id >> 8);
    return family == 'R' || family == 'U' || family == 'V' || family == 'W' || family == 'Y' || id == 0x0003 ||
           id == 0xFFFE || id == 0xFFFF;
}

std::string letters(u16 id) { return {static_cast<char>(id >> 8), static_cast<char>(id & 0xFF)}; }
}  // namespace

TEST(ZelpciDeviceNames, EveryProductHasOneRowThatNamesIt) {
    for (u16 id : product_ids()) {
        int rows = 0;
        for (const DEVICE_NAME& row : device_names)
            if (row.id == id) {
                ++rows;
                EXPECT_NE(std::string(row.text).find(" " + letters(id) + " "), std::string::npos)
                    << "row of " << letters(id) << " reads \"" << row.text << "\"";
            }
        EXPECT_EQ(rows, 1) << "device " << letters(id) << " of zel_product.h";
    }
}

TEST(ZelpciDeviceNames, EveryRowIsAProductOrADeviceOnlyZelpciLists) {
    const std::set<u16> products = product_ids();
    for (const DEVICE_NAME& row : device_names)
        EXPECT_TRUE(products.count(row.id) == 1 || only_zelpci_lists(row.id))
            << "zelpci names " << std::hex << row.id << " \"" << row.text << "\", which zel_product.h does not hold";
}
