// For the targets whose inputs reach the debuggers' `dos` and `shell`
// commands: an input that starts an outside program is a finding.  The
// commands refuse a script's line unless DBW_SCRIPT_SHELL=1 is set, which the
// targets never set, so nothing an input does may start one.
//
// The platform starts every program with posix_spawn; this definition, which
// the linker takes before the C library's, ends the target instead.
// Include it in one source file of the target only.
#pragma once
#include <spawn.h>

#include <cstdio>
#include <cstdlib>

extern "C" int posix_spawn(pid_t*, const char* path, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                           char* const argv[], char* const[]) {
    std::fprintf(stderr, "an input started a program: %s", path);
    for (size_t i = 1; argv[i] != nullptr; ++i) std::fprintf(stderr, " %s", argv[i]);
    std::fprintf(stderr, "\n");
    std::abort();
}
