// quibran's test table, key lists, reference arrays and help table.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "quibran/quibran.h"
#include "tests/state_fixture.h"

namespace {
// Copies a key list without its -1 end mark, so that two lists can be compared by content and not
// by address. The bound is tested before k[i] is read, so a list with no end mark yields 16 keys
// and the scan stops there.
std::vector<i32> keys_of(const i32* k) {
    std::vector<i32> out;
    for (int i = 0; i < 16 && k[i] != -1; ++i) out.push_back(k[i]);
    return out;
}
}  // namespace

TEST(QuibranTable, RowsAreComplete) {
    std::set<std::string> names;
    for (int i = 0; i < QUIBRAN_TEST_COUNT; ++i) {
        const TEST_ENTRY& t = quibran_tests[i];
        SCOPED_TRACE(i);
        ASSERT_NE(t.description, nullptr);
        // Descriptions are padded with spaces to one fixed width, so a new row needs exactly 31
        // characters.
        EXPECT_EQ(std::strlen(t.description), 31u);
        ASSERT_NE(t.error_id, nullptr);
        EXPECT_EQ(std::strlen(t.error_id), 6u);
        EXPECT_NE(t.test, nullptr);
        EXPECT_NE(t.setup, nullptr);
        // insert() reports false in `second` when the name is already in the set, which catches a
        // repeated name at its second row.
        EXPECT_TRUE(names.insert(t.name).second) << "duplicate name " << t.name;
        EXPECT_EQ(t.flags, i == 3 ? TEST_FLAG_NO_MODE_SET : 0);
        EXPECT_EQ(t.skip, 0);
        EXPECT_EQ(t.results, nullptr);
        EXPECT_EQ(t.gui_crc, nullptr);
        // Every list ends with -1 within its few keys.
        int n = 0;
        while (n < 16 && t.keys[n] != -1) ++n;
        // n stops at 16 only when none of the first 16 entries is -1, so a list may hold at most
        // 15 keys.
        EXPECT_LT(n, 16);
    }
    EXPECT_STREQ(quibran_tests[0].error_id, "0TB021");
    EXPECT_STREQ(quibran_tests[11].name, "rq6_comprehensive_aa_param_tris");
    EXPECT_STREQ(quibran_tests[14].name, "i any2d idle3d");
    EXPECT_STREQ(quibran_tests[18].description, "Combo                  (visual)");
    EXPECT_EQ(quibran_tests[3].setup, test_always_available);
}

TEST(QuibranTable, KeyListsAndTheirSharing) {
    // One entry per table row, in row order. The loop below indexes this list by row without a
    // range check, so a row added to the table needs its entry here too.
    const std::vector<std::vector<i32>> keys = {
        {60073}, {60051}, {60075}, {60051}, {75053}, {75053}, {75053}, {60071}, {75055}, {75055}, {75055},
        {75055}, {60053}, {60053}, {60053}, {75053}, {75053}, {75053},
        {60014, 85057, 85065, 43072, 85093}, {60014, 85057, 85065, 43072, 85093}, {60064, 60075},
    };
    for (int i = 0; i < QUIBRAN_TEST_COUNT; ++i) EXPECT_EQ(keys_of(quibran_tests[i].keys), keys[i]) << i;
    EXPECT_EQ(keys_of(quibran_text_long_keys), (std::vector<i32>{60064, 60075, 385, 60105}));

    // Rows in a group point at the same array, so a key changed through one row changes for the
    // whole group. The addresses are compared because equal contents would not show this.
    const std::vector<std::vector<int>> shared = {{4, 5, 6, 15, 16, 17}, {8, 9, 10, 11}, {12, 13, 14}, {18, 19}};
    for (const auto& group : shared)
        for (int row : group) EXPECT_EQ(quibran_tests[row].keys, quibran_tests[group[0]].keys) << row;
    // Rows 1 and 3 both list 60051 but own separate arrays.
    EXPECT_NE(quibran_tests[1].keys, quibran_tests[3].keys);
    EXPECT_NE(quibran_tests[20].keys, quibran_text_long_keys);
}

TEST(QuibranTable, ReferenceArrays) {
    // The other rows must hold a null pointer, so code that takes a reference by row has to test
    // for it first.
    const std::set<int> with = {4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 19};
    std::set<QRL_UDWORD*> distinct;
    for (int i = 0; i < QUIBRAN_TEST_COUNT; ++i) {
        if (with.count(i)) {
            ASSERT_NE(quibran_reference_arrays[i], nullptr) << i;
            // No two rows may share an array, or one row's reference values would overwrite
            // another's.
            EXPECT_TRUE(distinct.insert(quibran_reference_arrays[i]).second) << i;
            for (int s = 0; s < SHELL_NSLOTS; ++s) ASSERT_EQ(quibran_reference_arrays[i][s], 0u);
        } else {
            EXPECT_EQ(quibran_reference_arrays[i], nullptr) << i;
        }
    }
}

TEST(QuibranTable, HelpTable) {
    int n = 0;
    while (quibran_help[n][0]) ++n;
    // The loop stops at the first empty string, so 38 lines mean that the last one is entry 37.
    EXPECT_EQ(n, 38);
    EXPECT_STREQ(quibran_help[0], "IGNORE_SHELLHELP");
    EXPECT_STREQ(quibran_help[12], "INSERT_LOGNAME");
    EXPECT_STREQ(quibran_help[16], "  -longmodelist   long mode list for text pattern visual test");
    EXPECT_STREQ(quibran_help[37], "- agp flags assume master and target setup unless tagp flags are given");
}

// What a run changes in the table goes back with the reset, so that a test
// after a `longmodelist` run or a '^' selection sees the table as loaded.
class QuibranState : public StateTest {};

TEST_F(QuibranState, TheResetUndoesWhatARunChanges) {
    i32* text_keys = quibran_tests[QUIBRAN_TEXT_ROW].keys;
    MODE_RESULT results[SHELL_NSLOTS] = {};
    quibran_tests[QUIBRAN_TEXT_ROW].keys = quibran_text_long_keys;
    quibran_tests[3].skip = 1;
    // The row now points at a local array, so the reset must drop the pointer before this test
    // returns.
    quibran_tests[5].results = results;
    quibran_reference_arrays[4][7] = 0x1234;
    quibran_reset_state();
    EXPECT_EQ(quibran_tests[QUIBRAN_TEXT_ROW].keys, text_keys);
    EXPECT_EQ(quibran_tests[3].skip, 0);
    EXPECT_EQ(quibran_tests[5].results, nullptr);
    EXPECT_EQ(quibran_reference_arrays[4][7], 0u);
}
