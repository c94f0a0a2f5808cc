// quibran's option record: defaults and the option callback's table.
#include <gtest/gtest.h>

#include <cstring>

#include "debugger/dbw.h"
#include "quibran/quibran.h"
#include "tests/state_fixture.h"

namespace {
// Checks how option text becomes fields of the option record. The fixture hangs its own record on
// the shell record and fills in the defaults; take() then passes one option to the callback and
// returns the handled flag, while the effect is read from the record. The record must be attached
// before the defaults are set, because they are written through the shell's pointer. Enabling the
// debugger is the exception: that state lives outside the record and is read through its own
// query.
class QuibranOptions : public StateTest {
  protected:
    void SetUp() override {
        cl.program_options = &o_;
        set_program_option_defaults(&cl);
    }
    i16 take(const char* option) {
        // Starts at 0 because the callback only sets the flag, so a 1 coming back can only mean
        // that this option was recognised.
        i16 handled = 0;
        parse_program_option_text(&cl, option, &handled);
        return handled;
    }
    ProgramOptions o_{};
};
}  // namespace

TEST_F(QuibranOptions, Defaults) {
    ProgramOptions d;
    // Filling the record with a nonzero byte first makes a field that the defaults skip show up as
    // a wrong value instead of passing as an accidental 0.
    std::memset(&d, 0x5A, sizeof d);
    cl.program_options = &d;
    set_program_option_defaults(&cl);
    EXPECT_EQ(d.swap_given, 0);
    EXPECT_EQ(d.refresh_given, 0);
    EXPECT_EQ(d.nobkgd, 0);
    EXPECT_EQ(d.tdebug, 0);
    EXPECT_EQ(d.fsetcrtc, 0);
    EXPECT_EQ(d.fsetpal, 0);
    EXPECT_EQ(d.crtc_under_test, 1);
    EXPECT_EQ(d.border_crtc, 1);
    EXPECT_EQ(d.no_icons, 0);
    EXPECT_EQ(d.longmodelist, 0);
    EXPECT_EQ(d.swap_value, 0);
    EXPECT_EQ(d.refresh_value, 0);
    EXPECT_EQ(d.mem_test_size, 0x1000u);
    EXPECT_EQ(d.mem_offset, 0u);
    EXPECT_EQ(d.read_passes, 1);
    EXPECT_EQ(d.wincr, 2u);
    EXPECT_EQ(d.offtmode, 0u);
    EXPECT_EQ(d.rbd, 0);
    EXPECT_EQ(d.display_offset, 0u);
}

TEST_F(QuibranOptions, CallbackTable) {
    // The table fixes several parsing rules. Names match in any case. The numbers after refresh
    // and mem are hexadecimal (3c gives 0x3C), while rbd12 gives decimal 12. A missing or
    // unreadable number still counts as handled for swap, refresh, mem and wincr, leaving 0 or the
    // default, but rbd and offtmode then refuse the option. offtmode accepts 0 to 3. tdebug must
    // match to its end, whereas nobkgd accepts trailing text.
    struct Case {
        const char* option;
        i16 handled;
        void (*check)(const ProgramOptions&);
    } cases[] = {
        {"-swap2", 1, [](const ProgramOptions& o) { EXPECT_EQ(o.swap_given, 1); EXPECT_EQ(o.swap_value, 2); }},
        {"/SWAP3", 1, [](const ProgramOptions& o) { EXPECT_EQ(o.swap_value, 3); }},
        {"-swap", 1, [](const ProgramOptions& o) { EXPECT_EQ(o.swap_given, 1); EXPECT_EQ(o.swap_value, 0); }},
        {"-swap99999", 1, [](const ProgramOptions& o) { EXPECT_EQ(o.swap_value, 32767); }},  // out of range stays so
        {"-refresh3c", 1,
         [](const ProgramOptions& o) { EXPECT_EQ(o.refresh_given, 1); EXPECT_EQ(o.refresh_value, 0x3C); }},
        {"-Refresh", 1,
         [](const ProgramOptions& o) { EXPECT_EQ(o.refresh_given, 1); EXPECT_EQ(o.refresh_value, 0); }},
        {"-mem8000", 1, [](const ProgramOptions& o) { EXPECT_EQ(o.mem_test_size, 0x8000u); }},
        {"-memzz", 1, [](const ProgramOptions& o) { EXPECT_EQ(o.mem_test_size, 0x1000u); }},
        {"-wincr4", 1, [](const ProgramOptions& o) { EXPECT_EQ(o.wincr, 4u); }},
        {"-WINCRx", 1, [](const ProgramOptions& o) { EXPECT_EQ(o.wincr, 2u); }},
        {"-tdebug", 1, [](const ProgramOptions& o) { EXPECT_EQ(o.tdebug, 1); }},
        {"-TDebug", 1, [](const ProgramOptions& o) { EXPECT_EQ(o.tdebug, 1); }},
        {"-tdebugx", 0, [](const ProgramOptions& o) { EXPECT_EQ(o.tdebug, 0); }},
        {"-fsetcrtc", 1, [](const ProgramOptions& o) { EXPECT_EQ(o.fsetcrtc, 1); }},
        {"-fsetpal", 1, [](const ProgramOptions& o) { EXPECT_EQ(o.fsetpal, 1); }},
        {"-nobkgd", 1, [](const ProgramOptions& o) { EXPECT_EQ(o.nobkgd, 1); }},
        {"-nobkgdanything", 1, [](const ProgramOptions& o) { EXPECT_EQ(o.nobkgd, 1); }},
        {"-offtmode3", 1, [](const ProgramOptions& o) { EXPECT_EQ(o.offtmode, 3u); }},
        {"-offtmode0", 1, [](const ProgramOptions& o) { EXPECT_EQ(o.offtmode, 0u); }},
        {"-offtmode4", 0, [](const ProgramOptions& o) { EXPECT_EQ(o.offtmode, 0u); }},
        {"-offtmode", 0, [](const ProgramOptions& o) { EXPECT_EQ(o.offtmode, 0u); }},
        {"-offtmode-1", 0, [](const ProgramOptions& o) { EXPECT_EQ(o.offtmode, 0u); }},
        {"-rbd7", 1, [](const ProgramOptions& o) { EXPECT_EQ(o.rbd, 7); }},
        {"-RBD12", 1, [](const ProgramOptions& o) { EXPECT_EQ(o.rbd, 12); }},
        {"-rbd", 0, [](const ProgramOptions& o) { EXPECT_EQ(o.rbd, 0); }},
        {"-rbdx", 0, [](const ProgramOptions& o) { EXPECT_EQ(o.rbd, 0); }},
        {"-bogus", 0, [](const ProgramOptions&) {}},
        {"-", 0, [](const ProgramOptions&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        // Restores the defaults before each case. Without it a refused option such as -offtmode4
        // would still show the 3 left by an earlier case.
        set_program_option_defaults(&cl);
        EXPECT_EQ(take(c.option), c.handled);
        c.check(o_);
    }
}

TEST_F(QuibranOptions, HandledFlagIsOnlyEverSet) {
    // Starting at 1 shows what the table above cannot: there the flag starts at 0, so a callback
    // that wrote 0 for an unknown option would go unnoticed.
    i16 handled = 1;
    parse_program_option_text(&cl, "-bogus", &handled);
    EXPECT_EQ(handled, 1);  // the callback never clears what the parser holds
}

TEST_F(QuibranOptions, DebuggerIsEnabledAgainOnlyByItsTwoOptions) {
    struct Case {
        const char* option;
        i16 disabled_after;
        i16 longmodelist;
    } cases[] = {
        {"-reenabledbw", 0, 0},
        {"-ReEnableDBW", 0, 0},
        {"-longmodelist", 0, 1},
        {"/LONGMODELIST", 0, 1},
        {"-longmodelistx", 1, 0},
        {"-tdebug", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        set_program_option_defaults(&cl);
        // The disabled state is set again for each case, because the options that enable the
        // debugger leave it enabled. -longmodelistx expects to find it still disabled after
        // /LONGMODELIST has turned it on.
        dbw_disable(1);
        take(c.option);
        EXPECT_EQ(dbw_is_disabled(), c.disabled_after);
        // -longmodelist has two effects, enabling the debugger and setting its own field, while
        // -reenabledbw leaves the field at 0.
        EXPECT_EQ(o_.longmodelist, c.longmodelist);
    }
}
