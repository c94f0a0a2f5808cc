// zellb's test table and reference arrays.
#include "shell/hooks.h"
#include "zellb/loopback.h"
#include "zellb/zellb.h"

namespace {
i32 keys_54_64[] = {54, 64, -1};
i32 keys_64[] = {64, -1};

// One row of slots for each test, in table order. The storage is reached from outside through
// zellb_reference_arrays.
QRL_UDWORD ref_rows[ZELLB_TEST_COUNT][SHELL_NSLOTS];

// A table row holds a function taking only a TEST*, so each wrapper fixes the signal path, S-video
// or composite, and passes the test on to the shared body.
i16 loopback_svideo_orv(TEST* t) { return loopback_test_orv(t, LOOPBACK_SVIDEO_K1); }
i16 loopback_composite_orv(TEST* t) { return loopback_test_orv(t, LOOPBACK_COMPOSITE_K1); }
i16 loopback_svideo_k1(TEST* t) { return loopback_test_k1(t, LOOPBACK_SVIDEO_K1); }
i16 loopback_composite_k1(TEST* t) { return loopback_test_k1(t, LOOPBACK_COMPOSITE_K1); }
}  // namespace

// The second-generation rows, which the mode filter knows by their bodies.
i16 loopback_svideo_k2(TEST* t) { return loopback_test_k2(t, LOOPBACK_SVIDEO_K2); }
i16 loopback_composite_k2(TEST* t) { return loopback_test_k2(t, LOOPBACK_COMPOSITE_K2); }

namespace {
// The constant master copy, from which zellb_tests is filled at load and again on reset. A row's
// position must match its entry in zellb_reference_arrays.
const TEST_ENTRY kRows[ZELLB_TEST_COUNT] = {
    {"S-video Loopback using ORV  ", loopback_svideo_orv, orv_test_setup, keys_54_64, "0TS001", "loopback_svideo_orv",
     0, 0, nullptr, nullptr},
    {"Composite Loopback using ORV", loopback_composite_orv, orv_test_setup, keys_54_64, "0TS002",
     "loopback_composite_orv", 0, 0, nullptr, nullptr},
    {"S-video Loopback   Kinetra I", loopback_svideo_k1, test_always_available, keys_54_64, "0TS003",
     "loopback_svideo_k1", 0, 0, nullptr, nullptr},
    {"Composite Loopback Kinetra I", loopback_composite_k1, test_always_available, keys_54_64, "0TS004",
     "loopback_composite_k1", 0, 0, nullptr, nullptr},
    {"S-Video Loopback   KinetraII", loopback_svideo_k2, k2_test_setup, keys_64, "0TS005", "loopback_svideo_k2", 0, 0,
     nullptr, nullptr},
    {"Composite Loopback KinetraII", loopback_composite_k2, k2_test_setup, keys_64, "0TS006",
     "loopback_composite_k2", 0, 0, nullptr, nullptr},
};
}  // namespace

// The writable table the program runs with. A new test needs a higher ZELLB_TEST_COUNT plus an
// entry here and in the reference list; a forgotten entry would be zero-filled without a compile
// error.
TEST_ENTRY zellb_tests[ZELLB_TEST_COUNT] = {kRows[0], kRows[1], kRows[2], kRows[3], kRows[4], kRows[5]};

QRL_UDWORD* zellb_reference_arrays[ZELLB_TEST_COUNT] = {ref_rows[0], ref_rows[1], ref_rows[2],
                                                       ref_rows[3], ref_rows[4], ref_rows[5]};

// Restores the rows from kRows and zeroes the reference values in place, so the pointers in
// zellb_reference_arrays stay valid.
void zellb_table_reset_state() {
    for (int i = 0; i < ZELLB_TEST_COUNT; ++i) zellb_tests[i] = kRows[i];
    for (auto& row : ref_rows)
        for (auto& v : row) v = 0;
}
