// The shell's process-wide state comes back to its load-time value through
// one reset, the one install call fills every slot the shell serves, and a
// test's own override of a global is put back by a scoped guard.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <cstring>
#include <vector>

#include "shell/driver.h"
#include "shell/errors.h"
#include "shell/help.h"
#include "shell/menu.h"
#include "shell/modes.h"
#include "shell/options.h"
#include "shell/parser.h"
#include "shell/prompt.h"
#include "qrl/cfg.h"
#include "shell/results.h"
#include "shell/runner.h"
#include "tests/scoped_override.h"
#include "shell/select.h"
#include "shell/shell.h"
#include "tests/state_fixture.h"
#include "tests/state_rows.h"

namespace {
// Checks that one reset brings the shell's globals back after they have been changed, that one
// install call fills the hooks and service slots, and that ScopedOverride restores a variable when
// its scope ends. The reset test is driven by a table that pairs each object's address and size
// with a small change to it, and hands the table and shell_reset_state to a shared helper. The
// fake functions serve as values that differ from a slot's load-time content; these tests only
// store them.
int fake_probe(u16*) { return 1; }
i16 fake_count() { return 1; }
int fake_key() { return 0; }
const char* fake_text(i16) { return ""; }
void fake_wait(i16) {}
void fake_read(DUALCRTC_ROUTING*) {}

class ShellState : public StateTest {};

TEST_F(ShellState, EveryObjectComesBackFromAnyChange) {
    // A change must really alter its object, or the row proves nothing. Slots that start out null
    // get a fake or an installer call, while workbuf_free and error_buffer_free start with a
    // default and are therefore set to null. That is why the parser services appear twice. A new
    // global that shell_reset_state restores needs a row here.
    const std::vector<StateRow> rows = {
        {"shell record", &cl, sizeof cl, [] { cl.debug = 1; }},
        {"argument count", &shell_arg_count, sizeof shell_arg_count, [] { shell_arg_count = 4; }},
        {"argument list", shell_arg_list, sizeof shell_arg_list, [] { shell_arg_list[0] = cl.error_id; }},
        {"parser services", &shell_parser_services, sizeof shell_parser_services,
         [] { shell_parser_services.agp_probe = fake_probe; }},
        {"work buffer free", &shell_parser_services, sizeof shell_parser_services,
         [] { shell_parser_services.workbuf_free = nullptr; }},
        {"option hooks", &shell_option_hooks, sizeof shell_option_hooks, [] { shell_install_mode_table(); }},
        {"driver services", &shell_driver_services, sizeof shell_driver_services,
         [] { shell_driver_services.wait_key_1 = fake_wait; }},
        {"runner table", &shell_runners, sizeof shell_runners, [] { shell_install_runners(); }},
        {"runner services", &shell_runner_services, sizeof shell_runner_services,
         [] { shell_runner_services.detect_mono = fake_count; }},
        {"result services", &shell_results_services, sizeof shell_results_services,
         [] { shell_results_services.agp_aperture_text = fake_text; }},
        {"help services", &shell_help_services, sizeof shell_help_services,
         [] { shell_help_services.wait_key = fake_key; }},
        {"close services", &shell_close_services, sizeof shell_close_services,
         [] { shell_close_services.error_buffer_free = nullptr; }},
        {"prompt services", &shell_prompt_services, sizeof shell_prompt_services,
         [] { shell_prompt_services.current_crtc = fake_count; }},
        {"hang IDs", shell_hang_ids, sizeof shell_hang_ids, [] { shell_hang_ids[3].post_code = 0x42; }},
        {"installed modes", &shell_installed_mode_count, sizeof shell_installed_mode_count,
         [] { shell_installed_mode_count = 12; }},
        {"mode routing", &shell_mode_routing, sizeof shell_mode_routing, [] { shell_mode_routing.read = fake_read; }},
        {"mode table", mode_table, sizeof mode_table, [] { mode_table[5].pick_mode = 1; }},
    };
    expect_reset_restores(rows, shell_reset_state);
}

TEST_F(ShellState, TheErrorBufferIsFreedByTheReset) {
    // The buffer is allocated before an entry is selected, so both the maximum and the current
    // entry have been given non-zero values when the reset runs. Reading 0 for both afterwards
    // shows that the reset cleared the buffer's bookkeeping and not just the shell record.
    disperr_alloc_buffer(3);
    disperr_set_current_entry(2);
    shell_reset_state();
    EXPECT_EQ(disperr_get_max_entries(), 0);
    EXPECT_EQ(disperr_get_current_entry(), 0);
}

// Where an absent service has a defined behaviour the slot starts with it:
// the work buffer is a DPMI block, and shell_close frees the error buffer.
TEST_F(ShellState, SlotsWithADefinedAbsenceStartWithTheirDefault) {
    EXPECT_EQ(shell_parser_services.workbuf_alloc, dpmi_workbuf_alloc);
    EXPECT_EQ(shell_parser_services.workbuf_free, dpmi_workbuf_free);
    EXPECT_EQ(shell_close_services.error_buffer_free, disperr_free_buffer);
    // These slots have no default, so they start as null. The single runner is filled only by an
    // install call, which the next test checks.
    EXPECT_EQ(shell_parser_services.agp_probe, nullptr);
    EXPECT_EQ(shell_runners.single, nullptr);
}

TEST_F(ShellState, TheOneInstallCallFillsEverySlotTheShellServes) {
    // Everything below depends on this single call; no separate installer is run first.
    shell_install();
    // Most slots are only checked for being filled, so replacing one function with another does
    // not break the test. The menu slot is compared with shell_menu itself.
    EXPECT_NE(qrl_hooks.debug_flag, nullptr);
    EXPECT_NE(qrl_hooks.log_print, nullptr);
    EXPECT_NE(qrl_hooks.save_text_mode, nullptr);
    EXPECT_NE(qrl_hooks.assert_text_mode, nullptr);
    EXPECT_NE(qrl_hooks.restore_text_mode, nullptr);
    EXPECT_NE(shell_runners.single, nullptr);
    EXPECT_NE(shell_runners.mode_list, nullptr);
    EXPECT_NE(shell_option_hooks.mode_pick, nullptr);
    EXPECT_EQ(shell_driver_services.menu, shell_menu);
}

// Kept at namespace scope because the statement given to EXPECT_FATAL_FAILURE cannot use local
// variables of the test.
int guarded = 1;

TEST(ScopedOverride, PutsTheValueBackWhenAnAssertionEndsTheScope) {
    // The guard sets 5, so the comparison with 6 fails and returns at once from the function that
    // wraps the statement. That early return is the exit being tested: the guard's destructor must
    // still run. The final argument is text the failure message must contain, here the name of the
    // compared variable.
    EXPECT_FATAL_FAILURE(
        {
            ScopedOverride guard(guarded, 5);
            ASSERT_EQ(guarded, 6);
        },
        "guarded");
    // Reading 1 rather than 5 proves the restore happened on the failing path.
    EXPECT_EQ(guarded, 1);
    {
        // Without a second argument the guard only remembers the current value, 1. The plain
        // assignment of 9 that follows is undone when the block ends.
        ScopedOverride keep(guarded);
        guarded = 9;
    }
    EXPECT_EQ(guarded, 1);
}
}  // namespace
