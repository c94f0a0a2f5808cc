// quibran's test table, its mode-key lists, reference checksum arrays and
// help table.
#include "quibran/idct.h"
#include "quibran/memtutil.h"
#include "quibran/quibran.h"
#include "quibran/tests3d/immediate.h"
#include "quibran/tests3d/matrixlib.h"
#include "quibran/tests3d/utils.h"

namespace {
// Mode-key lists, each ending with -1.  Rows that share a list share one array.
i32 keys_tmemfull[] = {60073, -1};
// Holds the same key as keys_vga in an array of its own, so either row's modes can be changed
// without touching the other.
i32 keys_agppcif16[] = {60051, -1};
i32 keys_swap[] = {60075, -1};
i32 keys_vga[] = {60051, -1};
// Shared by two groups of rows with different set-up functions, setup_2d_tests and tinittcl_init;
// a key added here reaches all six rows.
i32 keys_2d_tcl[] = {75053, -1};      // rows 4, 5, 6, 15, 16, 17
i32 keys_idct[] = {60071, -1};
i32 keys_3d[] = {75055, -1};          // rows 8 to 11
// Sharing follows the modes, not the set-up: row 12 is prepared by test_Init like rows 8 to 11,
// yet takes its modes from this list.
i32 keys_cp[] = {60053, -1};          // rows 12 to 14
// Five keys before the end mark, in one array for both combo rows, so the two tests cannot drift
// apart in their modes.
i32 keys_combo[] = {60014, 85057, 85065, 43072, 85093, -1};  // rows 18, 19
// The text row's normal list. The row can be pointed at quibran_text_long_keys instead, and
// quibran_reset_state points it back here.
i32 keys_text[] = {60064, 60075, -1};

// Reference checksum arrays, one per mode slot; zero until the reference
// data are loaded.
QRL_UDWORD ref_sd_P[SHELL_NSLOTS];
QRL_UDWORD ref_srfb_m2l[SHELL_NSLOTS];
QRL_UDWORD ref_Winblt64[SHELL_NSLOTS];
QRL_UDWORD ref_pp_fog_table[SHELL_NSLOTS];
QRL_UDWORD ref_rb_z_compression_19[SHELL_NSLOTS];
QRL_UDWORD ref_rb_stencilz_comp[SHELL_NSLOTS];
// Belongs to row 11, whose name string is longer than the array's name. The link is the position
// in quibran_reference_arrays, so the names need not agree.
QRL_UDWORD ref_aa_param_tris[SHELL_NSLOTS];
QRL_UDWORD ref_multipass[SHELL_NSLOTS];
QRL_UDWORD ref_allpacket[SHELL_NSLOTS];
QRL_UDWORD ref_isync[SHELL_NSLOTS];
QRL_UDWORD ref_tcl_lights[SHELL_NSLOTS];
QRL_UDWORD ref_tcl2plcl[SHELL_NSLOTS];
QRL_UDWORD ref_culling01[SHELL_NSLOTS];
// Serves row 19 only. Row 18 shares the mode keys but has a null entry in
// quibran_reference_arrays.
QRL_UDWORD ref_RMXComboApp[SHELL_NSLOTS];
}  // namespace

// Starts with the two keys of keys_text and adds two more before the end mark. It stands outside
// the unnamed namespace so that other sources can point the text row at it.
i32 quibran_text_long_keys[] = {60064, 60075, 385, 60105, -1};

// The row number is the link to everything else: quibran_reference_arrays is indexed by it,
// QUIBRAN_TEXT_ROW names one row, and the time-out report looks up the current test with it. A row
// inserted in the middle therefore shifts all of these, as well as the row numbers noted at the
// key lists. The table is not const because a run changes keys, skip and results. With fewer rows
// than QUIBRAN_TEST_COUNT the compiler fills the rest with zeros, without an error.
TEST_ENTRY quibran_tests[QUIBRAN_TEST_COUNT] = {
    {"Fill ALL memory then read      ", test_tmemfull, setup_memory_tests, keys_tmemfull, "0TB021",
     "tmemfull", 0, 0, nullptr, nullptr},
    {"AGP/PCI read/writes intermixed ", test_agppcif16, setup_memory_tests, keys_agppcif16, "0TB029",
     "agppcif16", 0, 0, nullptr, nullptr},
    {"Byte swap micro+macro read     ", test_SwapMiMaRd, setup_byte_swap_test, keys_swap, "0TC018",
     "SwapMiMaRd", 0, 0, nullptr, nullptr},
    {"VGA memory test                ", test_VgaMaDr, test_always_available, keys_vga, "0VG010", "VgaMaDr",
     TEST_FLAG_NO_MODE_SET, 0, nullptr, nullptr},
    {"Line slopes/dir/P/solid        ", test_sd_P, setup_2d_tests, keys_2d_tcl, "0TR010", "sd_P", 0, 0,
     nullptr, nullptr},
    {"HOST_DATA/<f,b>/M2L            ", test_srfb_m2l, setup_2d_tests, keys_2d_tcl, "0TR014", "srfb_m2l", 0,
     0, nullptr, nullptr},
    {"Moving blit - 64 pixel align   ", test_Winblt64, setup_2d_tests, keys_2d_tcl, "0TR207", "Winblt64", 0,
     0, nullptr, nullptr},
    {"B IDCT                         ", test_BIDCT, setup_idct_test, keys_idct, "0TG006", "BIDCT", 0, 0,
     nullptr, nullptr},
    {"Fog table test                 ", test_pp_fog_table, test_Init, keys_3d, "0GC011", "pp_fog_table", 0,
     0, nullptr, nullptr},
    {"32bpp Z Compression (32bpp Z)  ", test_rb_z_compression_19, test_Init, keys_3d, "0GC038",
     "rb_z_compression_19", 0, 0, nullptr, nullptr},
    {"Comprehensive Stencil          ", test_rb_stencilz_comp, test_Init, keys_3d, "0GC041",
     "rb_stencilz_comp", 0, 0, nullptr, nullptr},
    {"Antialiased triangles          ", test_comprehensive_aa_param_tris, test_Init, keys_3d, "0GC044",
     "rq6_comprehensive_aa_param_tris", 0, 0, nullptr, nullptr},
    {"MltPass 4 Prim w/Texture 0     ", test_re_multipass_4prim_tex0_enabled, test_Init, keys_cp, "0GC053",
     "re_multipass_4prim_tex0_enabled", 0, 0, nullptr, nullptr},
    {"All Packet Types               ", test_allpacket, tinitcp_init, keys_cp, "0TT005", "allpacket", 0, 0,
     nullptr, nullptr},
    {"ISYNC Any 2D Idle 3D           ", test_i_any2d_idle3d, tinitisy_init, keys_cp, "0TV002",
     "i any2d idle3d", 0, 0, nullptr, nullptr},
    {"TCL Lighting 8 lamps           ", test_tcl_lights, tinittcl_init, keys_2d_tcl, "0TU011", "tcl_lights",
     0, 0, nullptr, nullptr},
    {"2 Plane Clipping               ", test_tcl2plcl, tinittcl_init, keys_2d_tcl, "0TU013", "tcl2plcl", 0,
     0, nullptr, nullptr},
    {"TCL Culling 01                 ", test_culling01, tinittcl_init, keys_2d_tcl, "0TU039", "culling01", 0,
     0, nullptr, nullptr},
    {"Combo                  (visual)", test_ComboApp, setup_display_tests, keys_combo, "0TD024",
     "ComboApp", 0, 0, nullptr, nullptr},
    {"Combo with RMX(@1600)  (visual)", test_RMXComboApp, setup_display_tests, keys_combo, "0TD025",
     "RMXComboApp", 0, 0, nullptr, nullptr},
    {"Text pattern                   ", test_Text, setup_display_tests, keys_text, "0TD061", "Text", 0, 0,
     nullptr, nullptr},
};

// Entry n belongs to row n of quibran_tests: index 15 holds ref_tcl_lights for the eight-lamp
// lighting test. A null means the row has no reference array, as for rows 0 to 3, 7, 18 and 20, so
// code that walks this table must test for it.
QRL_UDWORD* quibran_reference_arrays[QUIBRAN_TEST_COUNT] = {
    nullptr,          nullptr,          nullptr,          nullptr,
    ref_sd_P,         ref_srfb_m2l,     ref_Winblt64,     nullptr,
    ref_pp_fog_table, ref_rb_z_compression_19, ref_rb_stencilz_comp, ref_aa_param_tris,
    ref_multipass,    ref_allpacket,    ref_isync,        ref_tcl_lights,
    ref_tcl2plcl,     ref_culling01,    nullptr,          ref_RMXComboApp,
    nullptr,
};

// What a run changes in the table goes back: the text row's keys
// (`longmodelist`), the '^' exclusions, the set-ups' saved values and the
// service slots, the result records and the loaded
// reference checksums; the memory tests' pattern instances; and the 3D
// tests' matrix stacks, immediate-mode layer and Z buffer record.
void quibran_reset_state() {
    quibran_setups_reset_state();
    memtutil_reset_state();
    quibran_idct_reset_state();
    matrixlib_reset_state();
    immediate_reset_state();
    tests3d_utils_reset_state();
    // Assigning a fresh value puts every service slot back to its default in one step, including
    // slots added to the type later.
    quibran_agp_services = QUIBRAN_AGP_SERVICES{};
    for (TEST_ENTRY& t : quibran_tests) {
        // Clears the mark left by a '^' exclusion, so the next run starts with every row
        // selectable.
        t.skip = 0;
        // Drops the row's pointer to its result records, so the next run does not add to or print
        // old ones.
        t.results = nullptr;
    }
    // Needed after a run with the long mode list, whose choice would otherwise carry over; it does
    // no harm when the row already has these keys.
    quibran_tests[QUIBRAN_TEXT_ROW].keys = keys_text;
    // The null test sits in the inner loop's condition, so a row without references ends before
    // its first slot is touched. All other arrays go back to zero, which means the reference data
    // must be loaded again before the next comparison.
    for (QRL_UDWORD* refs : quibran_reference_arrays)
        for (int slot = 0; refs != nullptr && slot < SHELL_NSLOTS; ++slot) refs[slot] = 0;
}

// Kept by hand beside the code it describes: -longmodelist goes with quibran_text_long_keys, the
// '^' note with the skip field, and the names shown by -nl with the name strings in quibran_tests.
// A change to one of those needs a look at its line here.
const char* const quibran_help[] = {
    "IGNORE_SHELLHELP",
    "Syntax:",
    "{- | /}<options> <test selections>",
    "<options>:",
    "  -h              help (this screen)",
    "  -agp            enable AGP support (max rate)",
    "  -agp1x<!>       select AGP 1X rate (! = force)",
    "  -agp2x<!>       select AGP 2X rate (! = force)",
    "  -agp4x<!>       select AGP 4X rate (! = force)",
    "  -agpmin         forces AGP size to minimum regardless of actual size",
    "  -e              expand test result status for tests",
    "  -eofe           exit on first error",
    "INSERT_LOGNAME",
    "  -log            generate log file",
    "  -logext         same as -log plus extended info from test modules",
    "  -logpath<name>  specify path and name of log file",
    "  -longmodelist   long mode list for text pattern visual test",
    "  -mode<xres,yres,bpp>",
    "                  pick specific mode to use for testing",
    "  -nl             display test name list",
    "  -nw             no waiting on exit if an error is detected",
    "  -p              pause to see GUI screens",
    "  -pm4mode9       enable PM4 mode support",
    "  -ps             test status reporting (failures only)",
    "  -r<#>           test suite repeat value (no # means forever)",
    "  -rs<#>          sub-test repeat value (no # means forever)",
    "  -s              stop on GUI screen when an error occurs",
    "  -t              terminate if FIFO timeout occurs",
    "  -@<filename>    command line extender (one option per line)",
    "<test selection>:",
    "   no choice      Display menu",
    "   selections     See menu for test selections",
    "Notes:",
    "- test selections also accept names (see 'nl' option)",
    "- tests can be excluded by placing '^' in front of the test selection",
    "  number or name",
    "- names and exclusions are available only from the command line",
    "- agp flags assume master and target setup unless tagp flags are given",
    "",
};
