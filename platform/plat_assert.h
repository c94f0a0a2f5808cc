// The end of a program after one of its own assertions failed, and the slot
// through which whoever runs the code in another frame takes that end over
// (the unit tests do, to fail the test that met the assertion instead of
// ending the whole test process).  The programs install nothing.  Kept apart
// from platform.h, which every file includes, so that the assertion's
// callers are the only files that see it.
#pragma once

struct PlatAssertEnding {
    // An assertion has shown `report`, the text the program ends with.  A
    // test's handler leaves by an exception; one that returns is followed
    // by the program's end all the same.  Null: the exit hooks and exit
    // code 3.
    void (*assertion_failed)(const char* report) = nullptr;
};
extern PlatAssertEnding plat_assert_ending;

// The end of a program after one of its assertions has shown `report`: the
// exit hooks, then the handler, then exit code 3 (PLAT_EXIT_ASSERT) when the
// handler returns or there is none.
[[noreturn]] void plat_assertion_failed(const char* report);
