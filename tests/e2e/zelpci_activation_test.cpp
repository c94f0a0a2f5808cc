// zelpci's activation and power-up on simulated PCs, with zelpci installed
// in a directory of the test's own: our ROM runner beside it, none, or a
// stand-in that records how it was started, fails or never ends.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/e2e/harness.h"

namespace {
namespace fs = std::filesystem;

// Tests start zelpci by the path install() returns, because zelpci looks for BIPOST.EXE in its own
// directory. Whatever a test puts there, or leaves out, decides what activate and powerup find.
class ZelpciActivation : public ProgramTest {
  protected:
    // zelpci in <dir()>/<sub>; returns its path.
    std::string install(const std::string& sub) {
        const fs::path at = fs::path(dir()) / sub;
        fs::create_directories(at);
        copy_program("zelpci", at / "zelpci");
        return (at / "zelpci").string();
    }
    // `to` must not exist yet: the link then fails, and copy_file, which has no overwrite option,
    // throws. So install() works once per directory.
    void copy_program(const std::string& name, const fs::path& to) {
        std::error_code e;
        // A hard link gives the program a path of its own, which /proc/<pid>/exe reports; a
        // symbolic link would resolve back to program_dir(). The copy is for a test directory on
        // another file system, where hard links can't be made.
        fs::create_hard_link(fs::path(program_dir()) / name, to, e);
        if (e) fs::copy_file(fs::path(program_dir()) / name, to);
    }
    // A shell script standing in for the runner at `path`.
    static void stand_in(const std::string& path, const std::string& body) {
        {
            // The file is truncated and rewritten in place, so a test may call this again for a
            // new body. Never use it on a path filled by copy_program(): a hard link shares its
            // contents with the built program. The stream is closed before the script can be
            // started, since Linux refuses to execute a file that is open for writing.
            std::ofstream(path, std::ios::binary) << "#!/bin/sh\n" << body;
        }
        ::chmod(path.c_str(), 0755);
    }
    static std::string directory_of(const std::string& program) { return fs::path(program).parent_path().string(); }
    // The lines after the scan's "Using BN=.." line.
    static std::vector<std::string> after_choice(const RunResult& r) {
        std::vector<std::string> l = r.lines();
        auto it = std::find_if(l.begin(), l.end(), [](const std::string& s) { return s.rfind("Using BN=", 0) == 0; });
        // Without a "Using BN=" line the result is empty, so a run that stopped before choosing a
        // device fails the comparisons instead of matching by accident.
        return it == l.end() ? std::vector<std::string>{} : std::vector<std::string>(it + 1, l.end());
    }
};

// Current device 0:0.0 is the host bridge; the default board is #2 at 0:13.0.
const std::string BOARD = "[BN=00/DN=68]";

TEST_F(ZelpciActivation, RefusalsBeforeAnythingIsTouched) {
    const std::string zelpci = install("bin");
    // The real runner is in place, so a refusal can't be due to a missing BIPOST.EXE.
    copy_program("BIPOST.EXE", directory_of(zelpci) + "/BIPOST.EXE");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string machine;
        std::vector<std::string> lines;
    } cases[] = {
        {"host bridge", {"-bn0", "-dn0", "activate"}, "",
         {"Error: current device is not an ZEL VGA compatible device.", "       Use '-zelactive' option."}},
        {"host bridge, power-up", {"-bn0", "-dn0", "powerup"}, "",
         {"Error: current device is not an ZEL VGA compatible device.", "       Use '-zelactive' option."}},
        {"no DOS memory", {"-zelactive", "activate"}, "fault = no_dos_memory\n",
         {"Error: Unable to allocate 64K of DOS memory."}},
        {"no DOS memory, power-up", {"-zelactive", "powerup"}, "fault = no_dos_memory\n",
         {"Error: Unable to allocate 64K of DOS memory."}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const RunResult r = run(zelpci, k.args, k.machine);
        EXPECT_EQ(r.exit_code, 1) << r.err;
        // The whole remainder is compared: a power-up heading or an activation line before the
        // refusal would fail the case.
        EXPECT_EQ(after_choice(r), k.lines);
    }
}

TEST_F(ZelpciActivation, OurRunnerInitialisesTheCurrentAdapter) {
    const std::string zelpci = install("bin");
    copy_program("BIPOST.EXE", directory_of(zelpci) + "/BIPOST.EXE");
    RunResult r = run(zelpci, {"-zelactive", "activate"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(after_choice(r), (std::vector<std::string>{"", "ZEL device (# 2 ) activated " + BOARD}));
    EXPECT_EQ(r.err, "");
    // A ROM with a damaged signature is refused by the runner, and the run
    // says so in place of the activation line.
    r = run(zelpci, {"-zelactive", "activate"}, "fault = bad_rom\n");
    EXPECT_EQ(r.exit_code, 1);
    // The runner's own code, 4, appears only in the message; zelpci itself ends with 1.
    EXPECT_EQ(after_choice(r), (std::vector<std::string>{
                                   "", "Error: Program " + directory_of(zelpci) + "/BIPOST.EXE ended with exit code 4."}));
    EXPECT_NE(r.err.find("BIPOST: no video ROM of ZEL at segment 1000"), std::string::npos) << r.err;
}

TEST_F(ZelpciActivation, TheRunnerGetsItsArgumentVectorWithoutAShell) {
    // A directory name that a shell would split and expand.
    const std::string zelpci = install("b in;$(touch x)");
    const std::string runner = directory_of(zelpci) + "/BIPOST.EXE";
    // The script writes $0 and each argument on a line of its own, so a split or joined argument
    // changes the file. It then records the executable of its parent process.
    stand_in(runner, "for a in \"$0\" \"$@\"; do printf '%s\\n' \"$a\"; done >'" + path("args.txt") +
                         "'\nreadlink /proc/$PPID/exe >'" + path("parent.txt") + "'\n");
    const RunResult r = run(zelpci, {"-zelactive", "activate"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    // 68 is device 13, function 0, in hexadecimal: 13 * 8 + 0 = 104 = 68h. Segment 1000h is
    // address 1000h * 16 = 00010000h, the DOS memory address the debug output shows.
    EXPECT_EQ(read("args.txt"), runner + "\n00\n68\n1000\n");
    // The parent is zelpci itself, so no shell stood between the two.
    EXPECT_EQ(read("parent.txt"), zelpci + "\n");
    EXPECT_FALSE(exists("x"));
    EXPECT_TRUE(r.has_line("ZEL device (# 2 ) activated " + BOARD));
}

TEST_F(ZelpciActivation, AMissingOrCutRunnerPathStartsNothing) {
    // Absent: both operations stop before the slot is touched.
    std::string zelpci = install("bin");
    for (const char* op : {"activate", "powerup"}) {
        SCOPED_TRACE(op);
        const RunResult r = run(zelpci, {"-zelactive", op}, "keys = 1\n");
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(after_choice(r),
                  (std::vector<std::string>{"Error: Can't find program " + directory_of(zelpci) + "/BIPOST.EXE."}));
    }
    // A directory of 67 characters: the path keeps 66 of them, which name a
    // file beside it.  A stand-in there is not started.
    const std::string sub = "deep";
    // Pads the directory to exactly 67 characters: with a dir() of 20, 67 - (20 + 1 + 4 + 1) = 41
    // times 'd'. dir() may have at most 60 characters, or no 'd' is left and the unsigned
    // subtraction can wrap.
    const size_t length = 67 - (dir().size() + 1 + sub.size() + 1);
    zelpci = install(sub + "/" + std::string(length, 'd'));
    ASSERT_EQ(directory_of(zelpci).size(), 67u);
    // The 67th character, the last 'd', is lost and no slash follows, so the name is a sibling of
    // the install directory within "deep".
    const std::string cut = directory_of(zelpci).substr(0, 66) + "BIPOST.EXE";
    stand_in(cut, "touch '" + path("started") + "'\n");
    const RunResult r = run(zelpci, {"-zelactive", "activate"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(after_choice(r), (std::vector<std::string>{"Error: Can't find program " + cut + "."}));
    EXPECT_FALSE(exists("started"));
}

TEST_F(ZelpciActivation, ARunnerThatFailsOrNeverEndsIsReported) {
    const std::string zelpci = install("bin");
    const std::string runner = directory_of(zelpci) + "/BIPOST.EXE";
    struct Case {
        const char* name;
        std::string body, op, line;
    } cases[] = {
        {"exit code", "exit 7\n", "activate", "Error: Program " + runner + " ended with exit code 7."},
        {"signal", "kill -TERM $$\n", "activate", "Error: Program " + runner + " was ended by signal 15."},
        {"never ends", "echo $$ >'" + path("pid") + "'\nexec sleep 100\n", "activate",
         "Error: Program " + runner + " did not end in time and was ended."},
        {"never ends, power-up", "echo $$ >'" + path("pid") + "'\nexec sleep 100\n", "powerup",
         "Error: Program " + runner + " did not end in time and was ended."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        stand_in(runner, k.body);
        const RunResult r = run(zelpci, {"-zelactive", k.op}, "child_time_limit = 1\nkeys = 1\n");
        EXPECT_EQ(r.exit_code, 1) << r.err;
        const std::vector<std::string> l = after_choice(r);
        // Guards the index below, which would wrap on fewer than two lines. Only the end is
        // compared because powerup prints its sequence first.
        ASSERT_GE(l.size(), 2u);
        EXPECT_EQ(l[l.size() - 2], "");
        EXPECT_EQ(l.back(), k.line);
        EXPECT_FALSE(r.has_line("ZEL device (# 2 ) activated " + BOARD));
        EXPECT_FALSE(r.has_line("Powerup sequence completed."));
        if (exists("pid")) {  // the runner was ended and reaped with the operation
            // Signal 0 only tests whether the process exists. A killed but unreaped child would
            // still be found, so failure here shows both. The script's `exec` keeps the recorded
            // pid valid for the sleep.
            EXPECT_NE(::kill(std::stoi(read("pid")), 0), 0);
            // A leftover file would make a later case check an old pid.
            fs::remove(path("pid"));
        }
    }
}

TEST_F(ZelpciActivation, PowerUpSequenceAndADeadSlot) {
    const std::string zelpci = install("bin");
    copy_program("BIPOST.EXE", directory_of(zelpci) + "/BIPOST.EXE");
    const std::vector<std::string> sequence = {
        "Production powerup sequence:",
        "---------------------------",
        "(1) Turn off card slot",
        "(2) Replace card",
        "(3) Turn on card slot",
        "(4) Press '1' key to powerup",
        "",
        "Turning off slot ... Done.",
        "",
        "Waiting to finish sequence:",
        "Press '1' key to continue ...",
        "",
        "Initializing card ...",
    };
    // The 'x' is read and ignored: only '1' continues.
    RunResult r = run(zelpci, {"-zelactive", "powerup"}, "keys = x 1\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> expected = sequence;
    expected.insert(expected.end(), {"", "Powerup sequence completed."});
    EXPECT_EQ(after_choice(r), expected);

    r = run(zelpci, {"-zelactive", "powerup"}, "keys = 1\nfault = slot_dead\n");
    EXPECT_EQ(r.exit_code, 1);
    // Starts again from the common part, as the success lines were appended above. The dead slot
    // is noticed only after "Initializing card ...".
    expected = sequence;
    expected.push_back("Error: Can't restore the config space of the new card " + BOARD + ".");
    EXPECT_EQ(after_choice(r), expected);
}

TEST_F(ZelpciActivation, EachDebugLineWaitsForOneKey) {
    const std::string zelpci = install("bin");
    copy_program("BIPOST.EXE", directory_of(zelpci) + "/BIPOST.EXE");
    struct Case {
        std::string op;
        std::vector<std::string> debug;  // the lines, each followed by a key read
    } cases[] = {
        {"activate",
         {"DOS memory address = 00010000", "About to disable all ZEL vids", "About to read physical ROM at address 000A0000",
          "Logical address of ROM is 000A0000", "About to execute BIPOST.EXE"}},
        {"powerup",
         {"DOS memory address = 00010000", "About to disable all ZEL vids", "About to read physical ROM at address 000A0000",
          "Logical address of ROM is 000A0000", "About to execute BIPOST.EXE"}},
    };
    for (const Case& k : cases) {
        // With n keys the run ends for want of a key right after line n + 1
        // (power-up's '1' comes after the second line).
        for (size_t n = 0; n < k.debug.size(); ++n) {
            SCOPED_TRACE(k.op + " with " + std::to_string(n) + " keys");
            std::string keys;
            // Powerup's third key answers its '1' prompt, so that step supplies two keys: n = 3
            // gives "a a 1 a", three for debug lines and one for the prompt, and the run stops at
            // the fourth line.
            for (size_t i = 0; i < n; ++i) keys += i == 2 && k.op == "powerup" ? "1 a " : "a ";
            // With n = 2 the loop ends before the prompt's key is added; without this '1' the run
            // would stop at the prompt instead of the third debug line.
            if (n == 2 && k.op == "powerup") keys += "1";
            const RunResult r = run(zelpci, {"-zelactive", "-debug", k.op}, keys.empty() ? "" : "keys = " + keys + "\n");
            EXPECT_EQ(r.exit_code, 4);
            const std::vector<std::string> l = r.lines();
            ASSERT_FALSE(l.empty());
            EXPECT_EQ(l.back(), k.debug[n]);
        }
        // One key per debug line, plus the '1' for powerup: five and six keys. One too few would
        // end the run with 4.
        std::string keys = k.op == "powerup" ? "a a 1 a a a" : "a a a a a";
        const RunResult r = run(zelpci, {"-zelactive", "-debug", k.op}, "keys = " + keys + "\n");
        EXPECT_EQ(r.exit_code, 0) << k.op << r.err;
        const std::vector<std::string> l = r.lines();
        // The aperture line takes no key: activate prints it and still completes on five keys.
        // Powerup doesn't print it.
        EXPECT_EQ(std::count_if(l.begin(), l.end(), [](const std::string& s) { return s.rfind("Aperture address = ", 0) == 0; }),
                  k.op == "activate" ? 1 : 0);
    }
}
}  // namespace
