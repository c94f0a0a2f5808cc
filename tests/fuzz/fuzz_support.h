// What the fuzz targets share: a scratch directory to run in, the check that
// keeps an input's file names inside it, the trap that turns the programs'
// exit path into a return to the target, and the end of a target whose
// set-up fails.
#pragma once
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "tests/suite_reset.h"

namespace fuzz {

// A target whose set-up fails (the simulated PC, its adapter, a file of its
// own) says why before it aborts, so that the corpus replay in CTest names
// the cause and no input is taken for a finding.
[[noreturn]] inline void set_up_failed(const char* why) {
    std::fprintf(stderr, "fuzz target set-up failed: %s\n", why);
    std::abort();
}

// The targets run in a directory of their own, made on first use and emptied
// after every input, so that the files a parse writes (logs, status files)
// neither pile up nor land in the tree the fuzzer was started from.
inline std::string& scratch_dir() {
    static std::string dir;
    return dir;
}

inline void enter_scratch_dir() {
    if (!scratch_dir().empty()) return;
    // TMPDIR on a memory file system (scripts/fuzz picks one) keeps the
    // file writes of every input from waiting on the disk.
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/welkan-fuzz.XXXXXX";
    if (::mkdtemp(tmpl.data()) == nullptr || ::chdir(tmpl.c_str()) != 0) {
        std::perror("fuzz scratch directory");
        set_up_failed(("no scratch directory " + tmpl).c_str());
    }
    scratch_dir() = tmpl;
    // Gone again when the run ends (libFuzzer ends through exit() too).
    std::atexit([] {
        std::error_code ec;
        std::filesystem::current_path("/", ec);
        std::filesystem::remove_all(scratch_dir(), ec);
    });
}

inline void empty_scratch_dir() {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(".", ec)) std::filesystem::remove_all(e.path(), ec);
}

inline void write_file(const char* name, std::string_view body) {
    FILE* f = std::fopen(name, "wb");
    if (f == nullptr) {
        std::perror(name);
        set_up_failed((std::string("cannot write the input's file ") + name).c_str());
    }
    std::fwrite(body.data(), 1, body.size(), f);
    std::fclose(f);
}

// True when every file the input can name lies in the scratch directory.  A
// path separator is let through only where it cannot join two parts of a
// path: at the start of the input or after a blank or line end, where it
// starts an option ("/nw").  So "-@/dev/zero", "-hangid:/dev/zero",
// "-lp..\x" and "-track:/etc/x" are all refused: device files would hang
// the parse (a read of /dev/zero never ends), and other paths would let the
// fuzzer write files anywhere on the machine.
inline bool names_stay_in_scratch(std::string_view in) {
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '/' && in[i] != '\\') continue;
        if (i == 0) continue;
        const char before = in[i - 1];
        if (before != ' ' && before != '\t' && before != '\n' && before != '\r' && before != '\0') return false;
    }
    return true;
}

// plat_exit() runs the exit hooks, then ends the process.  The targets put a
// hook first in the list that throws ProgramExit: the hooks registered after
// it (the shell's log flush) still run, then the throw unwinds out of
// plat_exit() back into the target, which takes it as one more way a parse
// can end.  An exception rather than a longjmp, so that the objects on the
// way (plat_exit's own hook list among them) are destroyed and the leak
// checker stays quiet.  plat_exit() hands the list over as it starts, so the
// hook is put back after every exit.
struct ProgramExit {};

struct ExitTrap {
    // Call before each input; `also` (may be null) is registered after the
    // trap, as the program's main would at its start.
    void arm(void (*also)() = nullptr) {
        if (armed_) return;
        armed_ = true;
        also_ = also;
        plat_at_exit(&ExitTrap::fire);
        if (also) also();
    }
    // The platform's reset empties the exit hooks: an armed trap goes back
    // in, and what was registered after it.
    void put_back() {
        if (!armed_) return;
        plat_at_exit(&ExitTrap::fire);
        if (also_) also_();
    }
    static void fire() {
        instance().armed_ = false;
        std::fflush(stdout);
        throw ProgramExit{};
    }
    static ExitTrap& instance() {
        static ExitTrap t;
        return t;
    }

  private:
    bool armed_ = false;
    void (*also_)() = nullptr;
};

// Every library's and the platform's state as at load, as a program starts
// (tests/suite_reset.h), with the exit trap kept.
inline void reset_state() {
    suite_reset_state();
    ExitTrap::instance().put_back();
}

}  // namespace fuzz
