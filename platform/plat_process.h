// Outside programs: where this program lies, whether a file can be run, and
// a program started from an argument vector (never through a shell), waited
// for and, when the caller bounds the wait, ended with every program it
// started when it runs past the machine's `child_time_limit`.  Only the platform layer
// touches the host's processes.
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

// How a program is started and waited for.
struct PlatRunOptions {
    PlatChannel channel = PlatChannel::None;
    // True: the wait ends at the machine's `child_time_limit`, and the
    // program runs in a process group of its own (it must not read the
    // terminal, which belongs to our group); false: the wait lasts until the
    // program ends, however long it runs, and the program shares our
    // process group and the terminal with it.
    bool bounded = true;
    // True: argv[0] without a '/' is looked up in PATH as execvp does
    // (plat_find_program); never through a shell.
    bool search_path = false;
};

// This program's own path as the host reports it (absolute), or "" when the
// host does not say.
std::string plat_program_path();

// True when path names an existing regular file that may be run.
bool plat_is_executable(const std::string& path);

// The file execvp would run for `name`: the name itself when it holds a '/';
// else the first directory of PATH (unset: "/bin:/usr/bin"; an empty entry
// is the working directory) holding an executable regular file of that
// name.  On failure "" and `*error` (may be null) is ENOENT, or EACCES when
// a file of that name was found that may not be run.
std::string plat_find_program(const std::string& name, int* error);

// Starts argv[0] (looked up in PATH when the options ask) with the argument
// vector argv and waits for it; with PlatChannel::Machine its requests on the
// channel are answered meanwhile (plat_channel.h).  A bounded wait ends at
// the machine's `child_time_limit` in host seconds: then the program's
// process group, which it leads, is ended (SIGKILL: the programs it started
// go with it) and the program is reaped.  The program never outlives this
// call.  While it runs, the terminal the keyboard reads is in the mode
// it had when this program started (the keyboard's mode is set again
// afterwards), and this program ignores the terminal's interrupt and quit
// keys, which reach the started program with their default action.
PlatRunResult plat_run_program(const std::vector<std::string>& argv, const PlatRunOptions& options);
// The bounded run with that channel.
PlatRunResult plat_run_program(const std::vector<std::string>& argv, PlatChannel channel);
