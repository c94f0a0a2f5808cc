// The library's and the debugger's process-wide state comes back to its
// load-time value through one reset per library, whichever module changed it.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "debugger/dbw.h"
#include "inc/qrl.h"
#include "tests/state_fixture.h"
#include "tests/state_rows.h"

namespace {
// Checks that changes to the library's global objects, made through a setter or by plain
// assignment, are undone by qrl_reset_state. The first test runs a table of rows, each giving an
// object's address and size and a callable that changes it. The second covers values reached only
// through getters, and debugger_reset_state for the debugger's own switch.
QRL_CFG other_cfg;
u32 fake_r32(u32) { return 0; }
void fake_print(const char*) {}

class LibraryState : public StateTest {};

TEST_F(LibraryState, EveryObjectComesBackFromAnyChange) {
    // A change must leave different bytes in its object, or a restore would prove nothing. The
    // function tables therefore get the address of a local fake, or nullptr, which no load-time
    // table entry can share with the fakes.
    const std::vector<StateRow> rows = {
        {"record", &qrl_cfg, sizeof qrl_cfg, [] { QRL_set_forced_memsize(0x1234); }},
        {"record pointer", &QRL_cfgptr, sizeof QRL_cfgptr, [] { QRL_set_cfgptr(&other_cfg); }},
        {"device table", qrl_device_table, sizeof qrl_device_table, [] { qrl_device_table[1].bus = 3; }},
        {"hooks", &qrl_hooks, sizeof qrl_hooks, [] { qrl_hooks.log_print = fake_print; }},
        {"register access", &reg_access, sizeof reg_access, [] { reg_access.regr32 = fake_r32; }},
        {"sense access", &sense_access, sizeof sense_access, [] { sense_access.tv_signature = nullptr; }},
        {"VIP access", &qrl_vip_access, sizeof qrl_vip_access, [] { qrl_vip_access.read32 = fake_r32; }},
        {"ROM services", &rom_services, sizeof rom_services, [] { QRL_set_rom_services(1); }},
        {"ROM control", &rom_control, sizeof rom_control, [] { QRL_set_bpro_modeset(1); }},
        {"saved palette", qrl_saved_palette, sizeof qrl_saved_palette, [] { qrl_saved_palette[7].blue = 3; }},
        {"line buffer", QRL_line_buffer, sizeof QRL_line_buffer, [] { QRL_line_buffer[9] = 1; }},
        {"debugger window", &dbw_state, sizeof dbw_state, [] { dbw_state.crtc = 2; }},
    };
    expect_reset_restores(rows, qrl_reset_state);
}

// State that only the module's own calls show.
TEST_F(LibraryState, ModuleStateBehindItsCallsComesBackToo) {
    openmode_set_diag_modeset(1);
    pci_set_word_access(1);
    qrl_reset_state();
    EXPECT_EQ(openmode_get_diag_modeset(), 0);
    EXPECT_EQ(pci_get_word_access(), 0);

    // This switch is read back after debugger_reset_state alone, so the two resets are tested
    // apart.
    dbw_disable(1);
    debugger_reset_state();
    EXPECT_EQ(dbw_is_disabled(), 0);
}
}  // namespace
