// Outside programs: where this program lies, whether a file can be run, and
// a program started from an argument vector (never through a shell), waited
// for and ended by its process id when it runs past the machine's
// `child_time_limit`.  Only the platform layer touches the host's processes.
#pragma once
#include <string>
#include <vector>

// How a started program ended.
struct PlatRunResult {
    enum class End {
        NotStarted,  // `error` holds the host's reason (errno)
        Exited,      // `status` holds its exit code
        Signalled,   // `status` holds the signal that ended it
        TimedOut,    // ended by us at the time limit
    };
    End end = End::NotStarted;
    int status = 0;
    int error = 0;
};

// What the started program may reach besides its arguments.
enum class PlatChannel {
    None,     // nothing: an outside program
    Machine,  // a program of ours: the channel to this program's simulated PC
};

// This program's own path as the host reports it (absolute), or "" when the
// host does not say.
std::string plat_program_path();

// True when path names an existing regular file that may be run.
bool plat_is_executable(const std::string& path);

// Starts argv[0] with the argument vector argv and waits for it; with
// PlatChannel::Machine its requests on the channel are answered meanwhile
// (plat_channel.h).  The wait is bounded
// by the machine's `child_time_limit` in host seconds: then the program is
// ended (SIGKILL to its process id) and reaped.  The program never outlives
// this call.
PlatRunResult plat_run_program(const std::vector<std::string>& argv, PlatChannel channel);
