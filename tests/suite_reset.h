// The one list of resets: every library's and program's process-wide state
// back to its load-time value.  StateTest calls it before and after every
// test; each library's reset lists its own modules' resets.  The check
// tests/check_resets.sh fails when a *_reset_state() of the code is reached
// from nowhere on the list (tests/suite_reset.cpp), and when a mutable
// object of the built libraries is named by no reset on it and stands on no
// allow-list line with its reason.  Tests and fuzz targets call this list,
// not resets of their own choosing, wherever a program starts afresh.
#pragma once

void suite_reset_state();
