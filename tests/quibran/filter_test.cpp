// quibran's mode filter: which rows are skipped in which set-up, known by
// their test function.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "qrl/cfg.h"
#include "quibran/quibran.h"
#include "tests/state_fixture.h"

namespace {
// Runs filter_test over a copy of the program's test table under chosen settings of q, agp, pm4,
// pm4mode and the is_hesper_s2 capability, and compares the rows it marks as skipped. The helper
// translates a position in the table passed in to the row number in quibran_tests through the test
// function pointer, so a shuffled table gives comparable results.
class QuibranFilter : public StateTest {
  protected:
    void SetUp() override {
        shell_set_defaults(&cl);
    }
    // Indices of the skipped rows of `table`, as their row numbers in the
    // program's own table.
    std::vector<int> skipped(std::vector<TEST_ENTRY>& table) {
        std::vector<int> out;
        for (int i = 0; i < static_cast<int>(table.size()); ++i) {
            i16 skip = 0;
            // Only the record, the table, the index and the skip word carry data here; skip starts
            // at 0 for each row, so a mark cannot leak into the next one.
            filter_test(&cl, table.data(), nullptr, static_cast<i16>(i), nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr,
                        &skip);
            if (skip) out.push_back(row_of(table[i].test));
        }
        // Sorting makes the result independent of the table's order, which the shuffled case
        // needs.
        std::sort(out.begin(), out.end());
        return out;
    }
    static int row_of(TEST_FN fn) {
        for (int i = 0; i < QUIBRAN_TEST_COUNT; ++i)
            if (quibran_tests[i].test == fn) return i;
        // A function missing from quibran_tests shows up as -1 in the result and fails the
        // comparison.
        return -1;
    }
};
}  // namespace

// Read the cases as additive rules: agp 0 skips row 1, pm4 0 skips 13 and 14, and agp with pm4
// skips 4 and 5. With pm4 on, mode 1 still skips 14 while mode 6 does not. The capability adds 19,
// and q set to 1 empties the list.
TEST_F(QuibranFilter, SkipsByAgpPm4AndChip) {
    struct Case {
        i16 q, agp, pm4;
        i32 pm4mode;
        u16 hesper_s2;
        std::vector<int> rows;
    } cases[] = {
        {0, 0, 0, 1, 0, {1, 13, 14}},
        {0, 1, 0, 1, 0, {13, 14}},
        {0, 0, 1, 1, 0, {1, 14}},
        {0, 0, 1, 6, 0, {1}},
        {0, 1, 1, 6, 0, {4, 5}},
        {0, 1, 1, 31, 1, {4, 5, 19}},
        {0, 0, 0, 5, 1, {1, 13, 14, 19}},
        {1, 0, 0, 1, 1, {}},
        {1, 1, 1, 1, 1, {}},
    };
    for (const Case& c : cases) {
        cl.q = c.q;
        cl.agp = c.agp;
        cl.pm4 = c.pm4;
        cl.var.pm4mode = c.pm4mode;
        QRL_cfgptr->caps[is_hesper_s2] = c.hesper_s2;
        std::vector<TEST_ENTRY> table(quibran_tests, quibran_tests + QUIBRAN_TEST_COUNT);
        EXPECT_EQ(skipped(table), c.rows) << "q" << c.q << " agp" << c.agp << " pm4" << c.pm4 << " mode"
                                          << c.pm4mode << " s2 " << c.hesper_s2;
    }
}

TEST_F(QuibranFilter, RowsAreKnownByTheirTestNotTheirPlace) {
    std::vector<TEST_ENTRY> table(quibran_tests, quibran_tests + QUIBRAN_TEST_COUNT);
    std::reverse(table.begin(), table.end());
    std::rotate(table.begin(), table.begin() + 5, table.end());
    cl.agp = 1;
    cl.pm4 = 1;
    cl.var.pm4mode = 1;
    QRL_cfgptr->caps[is_hesper_s2] = 1;
    EXPECT_EQ(skipped(table), (std::vector<int>{4, 5, 14, 19}));
}

TEST_F(QuibranFilter, LeavesTheSkipWordAloneOtherwise) {
    cl.agp = 1;
    cl.pm4 = 0;
    i16 skip = 2;  // the runner's other bit
    filter_test(&cl, quibran_tests, nullptr, 3, nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, &skip);
    EXPECT_EQ(skip, 2);
    // With pm4 0 row 13 is skipped, and the word becomes 1 rather than 3: the filter assigns it
    // instead of setting a bit.
    filter_test(&cl, quibran_tests, nullptr, 13, nullptr, 0, 0, 0, 0, 0, 0, 0, nullptr, &skip);
    EXPECT_EQ(skip, 1);
}
