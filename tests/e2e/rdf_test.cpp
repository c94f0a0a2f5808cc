// quibran's reference data file end to end: loaded from the program's own
// directory at start-up, created and merged with `updaterdf`, named after
// the chip family or `rdfname`, appended to with `genchksum`, and the
// shipped file reproduced by the program itself.
//
// quibran finds the file in the directory of argv[0], so each test links
// the program into its own directory and runs it from there.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

namespace {

class RdfE2e : public ProgramTest {
  protected:
    // Runs the program linked into dir(): its program directory is dir().
    RunResult run_here(const std::vector<std::string>& args, const std::string& machine = "",
                       const TerminalKeys& terminal = nullptr) {
        if (!exists("quibran"))
            std::filesystem::create_symlink(program_dir() + "/quibran", path("quibran"));
        return run(relative_exe(), args, machine, terminal);
    }
    // The program directory as the program sees it.
    std::string progdir() const { return program_dir() + "/" + relative_dir(); }

    std::vector<std::string> file_lines(const std::string& name) const {
        std::vector<std::string> v;
        std::string cur;
        for (char c : read(name)) {
            if (c == '\n') {
                v.push_back(cur);
                cur.clear();
            } else {
                cur += c;
            }
        }
        return v;
    }

  private:
    std::string relative_dir() const {
        return std::filesystem::relative(dir(), program_dir()).string() + "/";
    }
    std::string relative_exe() const { return relative_dir() + "quibran"; }
};

const char* const LOADING = "Loading Checksum and Gui CRC data from RDF file '";

// Without a file the run ends before any test, with the file's name by chip
// family in the error and 0AP in the production status file.
TEST_F(RdfE2e, WithoutTheFileTheRunEndsWithItsErrorID) {
    struct Case {
        const char* machine;
        const char* file;
    } cases[] = {
        {"", "QUIBRAN.RDF"},
        {"board1.device = FA\n", "QUIBRAN.FEN"},
        {"board1.device = HA\n", "QUIBRAN.DOV"},
        {"board1.device = IA\n", "QUIBRAN.DOV"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        RunResult r = run_here({"-nw", "-ps", "4"}, c.machine);
        EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
        EXPECT_TRUE(r.has_line(LOADING + progdir() + c.file + "' ...")) << r.out;
        EXPECT_TRUE(r.has_line("Error: Can't open RDF file '" + progdir() + c.file + "'.")) << r.out;
        EXPECT_EQ(r.out.find("VGA memory test"), std::string::npos) << r.out;
        EXPECT_EQ(read("ERRORID.TMP"), "0TB0AP\n");
    }
}

// A FIFO in the file's place is no file: refused at once, not waited on.
TEST_F(RdfE2e, AFifoInPlaceOfTheFileIsAFileThatDoesNotOpen) {
    ASSERT_EQ(::mkfifo(path("QUIBRAN.RDF").c_str(), 0600), 0);
    RunResult r = run_here({"-nw", "-ps", "4"});
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_TRUE(r.has_line("Error: Can't open RDF file '" + progdir() + "QUIBRAN.RDF'.")) << r.out;
    EXPECT_EQ(read("ERRORID.TMP"), "0TB0AP\n");
}

// `updaterdf` with no file runs the tests and creates it from the reference
// arrays, which the next run loads.
TEST_F(RdfE2e, UpdaterdfCreatesTheFileThatTheNextRunLoads) {
    RunResult r = run_here({"-nw", "-ps", "-updaterdf", "4"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_FALSE(r.has_line("Error: Can't open RDF file '" + progdir() + "QUIBRAN.RDF'.")) << r.out;
    EXPECT_TRUE(r.has_line("Creating new RDF ('" + progdir() + "QUIBRAN.RDF') ...")) << r.out;
    EXPECT_TRUE(r.has_line("new RDF ('" + progdir() + "QUIBRAN.RDF'): Done.")) << r.out;
    EXPECT_EQ(read("ERRORID.TMP"), "PASS\n");

    const std::vector<std::string> v = file_lines("QUIBRAN.RDF");
    ASSERT_EQ(v.size(), 4u + 14u * 50u);
    EXPECT_EQ(v[1], "  Generated RDF for program QUIBRAN.EXE");
    const std::vector<std::string> names = {"sd_P", "srfb_m2l", "Winblt64", "pp_fog_table", "rb_z_compression_19",
                                            "rb_stencilz_comp", "rq6_comprehensive_aa_param_tris",
                                            "re_multipass_4prim_tex0_enabled", "allpacket", "i any2d idle3d",
                                            "tcl_lights", "tcl2plcl", "culling01", "RMXComboApp"};
    for (size_t b = 0; b < names.size(); ++b) {
        SCOPED_TRACE(names[b]);
        const size_t at = 4 + 50 * b;
        EXPECT_EQ(v[at], "static QRL_UDWORD test_" + names[b] + "_ref[TEST_NMODES * TEST_NBPP] =");
        EXPECT_EQ(v[at + 1], "{");
        for (size_t k = 0; k < 46; ++k) {
            std::string expect = "    0x00000000";
            for (int j = 1; j < 10; ++j) expect += ", 0x00000000";
            if (k != 45) expect += ", ";
            ASSERT_EQ(v[at + 2 + k], expect) << k;
        }
        EXPECT_EQ(v[at + 48], "};");
        EXPECT_EQ(v[at + 49], "");
    }

    RunResult again = run_here({"-nw", "-ps", "4"});
    EXPECT_EQ(again.exit_code, 0) << again.out << again.err;
    EXPECT_TRUE(again.has_line(LOADING + progdir() + "QUIBRAN.RDF' ...")) << again.out;
    EXPECT_TRUE(again.has_line("Checksum Data Done.")) << again.out;
    EXPECT_EQ(read("ERRORID.TMP"), "PASS\n");
}

// A damaged file ends the run before any test with the loader's error.
TEST_F(RdfE2e, ADamagedFileEndsTheRun) {
    ASSERT_EQ(run_here({"-nw", "-updaterdf", "4"}).exit_code, 0);
    std::string text = read("QUIBRAN.RDF");
    text.replace(text.find("0x00000000"), 10, "0xNOTAHEX0");
    write("QUIBRAN.RDF", text);
    RunResult r = run_here({"-nw", "-ps", "4"});
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_TRUE(r.has_line("Error: Checksum 1 is invalid on line 7.")) << r.out;
    // One six-character ID, the first error's: a script reads no more.
    EXPECT_EQ(read("ERRORID.TMP"), "0TB0AF\n");
}

// The answer waits behind WAIT in the key script: the test's polls for ESC
// do not take it.
TEST_F(RdfE2e, TheConfirmFormAsksBeforeReplacing) {
    ASSERT_EQ(run_here({"-nw", "-updaterdf", "4"}).exit_code, 0);
    const std::string before = read("QUIBRAN.RDF");
    const std::string question =
        "Update RDF '" + progdir() + "QUIBRAN.RDF' with '" + progdir() + "QUIBRAN.GEN' ? (y/n) ";

    RunResult no = run_here({"-nw", "-updaterdf!", "4"}, "keys = WAIT n\n");
    EXPECT_EQ(no.exit_code, 0) << no.out << no.err;
    EXPECT_TRUE(no.has_line(question + "n")) << no.out;
    EXPECT_TRUE(exists("QUIBRAN.GEN"));
    EXPECT_EQ(read("QUIBRAN.RDF"), before);

    std::filesystem::remove(path("QUIBRAN.GEN"));
    RunResult yes = run_here({"-nw", "-updaterdf!", "4"}, "keys = WAIT y\n");
    EXPECT_EQ(yes.exit_code, 0) << yes.out << yes.err;
    EXPECT_TRUE(yes.has_line(question + "y")) << yes.out;
    EXPECT_EQ(yes.lines().back(), "OK.") << yes.out;
    EXPECT_FALSE(exists("QUIBRAN.GEN"));
}

// `rdfname` names the file as given, 13 characters and all, even where the
// chip family would choose another extension.
TEST_F(RdfE2e, RdfnameNamesTheFileTheLoaderOpens) {
    for (const char* machine : {"", "board1.device = FA\n"}) {
        SCOPED_TRACE(machine);
        RunResult r = run_here({"-nw", "-rdfnameABCDEFGHI.RDF", "4"}, machine);
        EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
        EXPECT_TRUE(r.has_line("Default RDF name changed to 'ABCDEFGHI.RDF' ...")) << r.out;
        EXPECT_TRUE(r.has_line("Error: Can't open RDF file '" + progdir() + "ABCDEFGHI.RDF'.")) << r.out;
    }
}

// On a board with the dual-CRTC block the dual-CRTC forms load and write:
// they say so about the GUI-CRC data and close a new file with "Done.".
TEST_F(RdfE2e, TheDualCrtcBoardUsesTheDualCrtcForms) {
    RunResult made = run_here({"-nw", "-updaterdf", "4"}, "board1.device = HA\n");
    EXPECT_EQ(made.exit_code, 0) << made.out << made.err;
    EXPECT_TRUE(made.has_line("Creating new RDF ('" + progdir() + "QUIBRAN.DOV') ...")) << made.out;
    EXPECT_TRUE(made.has_line("Done.")) << made.out;
    RunResult r = run_here({"-nw", "4"}, "board1.device = HA\n");
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_TRUE(r.has_line("Checksum Data Done.")) << r.out;
    EXPECT_TRUE(r.has_line("No GUI CRC Data loaded from RDF.")) << r.out;
}

// `genchksum` appends each test's block from this run to QUIBRAN.CHK in
// the program directory, in the order the tests ran, one run after another.
TEST_F(RdfE2e, GenchksumAppendsEachTestsBlockToTheChecksumFile) {
    ASSERT_EQ(run_here({"-nw", "-updaterdf", "4"}).exit_code, 0);
    run_here({"-nw", "-genchksum", "5"});
    run_here({"-nw", "-genchksum", "6", "5"});
    std::vector<std::string> headers;
    for (const std::string& l : file_lines("QUIBRAN.CHK"))
        if (l.rfind("static", 0) == 0) headers.push_back(l.substr(23, l.find("_ref[") - 23));
    EXPECT_EQ(headers, (std::vector<std::string>{"sd_P", "srfb_m2l", "sd_P"}));
}

// An update whose generated file is the file read fails and leaves it as it
// was; `rdfname` names a file of the program's directory only.
TEST_F(RdfE2e, AnUpdateThatWouldWriteTheFileItReadsFailsAndKeepsIt) {
    ASSERT_EQ(run_here({"-nw", "-updaterdf", "4"}).exit_code, 0);
    std::filesystem::rename(path("QUIBRAN.RDF"), path("QUIBRAN.GEN"));
    const std::string before = read("QUIBRAN.GEN");
    write("ERRORID.TMP", "PASS\n");
    RunResult r = run_here({"-nw", "-ps", "-updaterdf", "-rdfnameQUIBRAN.GEN", "5"});
    EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
    EXPECT_TRUE(r.has_line("Error: RDF update file '" + progdir() + "QUIBRAN.GEN' couldn't be created.")) << r.out;
    EXPECT_FALSE(r.has_line("OK.")) << r.out;
    EXPECT_EQ(read("QUIBRAN.GEN"), before);
    EXPECT_NE(read("ERRORID.TMP"), "PASS\n");

    for (const std::string name : {"../Y.RDF", "..\\..\\X.RDF", "C:X.RDF"}) {
        r = run_here({"-nw", "-rdfname" + name, "5"});
        EXPECT_EQ(r.exit_code, 1) << name << r.out << r.err;
        EXPECT_TRUE(r.has_line("Error: Invalid option '-rdfname" + name + "'.")) << r.out;
    }
}

// The generated file is made new.  A regular file left at its name (by an
// 'n' answer) is replaced; a link is refused, and the file it points to is
// neither written nor created, nor is the link renamed over the RDF.
TEST_F(RdfE2e, TheGeneratedFileIsMadeNewWhateverStandsAtItsName) {
    ASSERT_EQ(run_here({"-nw", "-updaterdf", "4"}).exit_code, 0);
    const std::string rdf = read("QUIBRAN.RDF");
    const std::string cannot = "Error: RDF update file '" + progdir() + "QUIBRAN.GEN' couldn't be created.";
    struct Case {
        const char* name;
        std::function<void()> arrange;
        int exit_code;
        std::string line;
    } cases[] = {
        {"a link to an outside file",
         [this] {
             write("outside.txt", "outside\n");
             std::filesystem::create_symlink(path("outside.txt"), path("QUIBRAN.GEN"));
         },
         1, cannot},
        {"a link to nothing",
         [this] { std::filesystem::create_symlink(path("made.txt"), path("QUIBRAN.GEN")); }, 1, cannot},
        {"a leftover of an 'n' answer",
         [this] { ASSERT_EQ(run_here({"-nw", "-updaterdf!", "4"}, "keys = WAIT n\n").exit_code, 0); }, 0,
         "OK."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        write("ERRORID.TMP", "PASS\n");
        RunResult r = run_here({"-nw", "-ps", "-updaterdf", "4"});
        EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
        EXPECT_TRUE(r.has_line(c.line)) << r.out;
        EXPECT_EQ(read("ERRORID.TMP") == "PASS\n", c.exit_code == 0);
        EXPECT_FALSE(std::filesystem::is_symlink(path("QUIBRAN.RDF")));
        EXPECT_EQ(read("QUIBRAN.RDF"), rdf);
        if (exists("outside.txt")) {
            EXPECT_EQ(read("outside.txt"), "outside\n");
        }
        EXPECT_FALSE(exists("made.txt"));
        std::filesystem::remove(path("QUIBRAN.GEN"));
    }
}

// A run ended by a signal while it writes the generated file leaves none
// behind.  The RDF is a terminal the test holds: the merge reads the lines
// typed there and waits for more, the generated file open.
TEST_F(RdfE2e, ARunEndedByASignalDuringTheMergeLeavesNoGeneratedFile) {
    const int rdf_side = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(rdf_side, 0);
    ASSERT_EQ(::grantpt(rdf_side), 0);
    ASSERT_EQ(::unlockpt(rdf_side), 0);
    std::filesystem::create_symlink(::ptsname(rdf_side), path("QUIBRAN.RDF"));
    const std::string typed = "/* the start of an RDF */\n";
    ASSERT_EQ(::write(rdf_side, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    bool signalled = false;  // once the generated file is there
    RunResult r = run_here({"-nw", "-nordfload", "-updaterdf", "4"}, "", [&](const std::string&) {
        if (!signalled && exists("QUIBRAN.GEN")) signalled = ::kill(running_pid(), SIGTERM) == 0;
        return std::string();
    });
    ::close(rdf_side);
    EXPECT_TRUE(signalled) << r.out << r.err;
    EXPECT_EQ(r.exit_code, 128 + SIGTERM) << r.out << r.err;
    EXPECT_FALSE(exists("QUIBRAN.GEN"));
}

// An output the run was asked to make that cannot be written fails the run:
// the checksum file of `genchksum`, the register trace of `logtrace`, the
// log of `log` and `logext`.
TEST_F(RdfE2e, AChecksumFileOrTraceThatCannotBeWrittenFailsTheRun) {
    // With the shipped file test 5 passes: only the output fails the run.
    std::filesystem::copy_file(program_dir() + "/QUIBRAN.RDF", path("QUIBRAN.RDF"));
    ASSERT_EQ(run_here({"-nw", "5"}).exit_code, 0);
    struct Case {
        const char* name;
        std::string file;  // made a link to /dev/full, or a directory
        bool directory;
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        {"checksum file on a full disk", "QUIBRAN.CHK", false, {"-genchksum"},
         "Unable to create file " + progdir() + "QUIBRAN.CHK."},
        {"checksum file a directory", "QUIBRAN.CHK", true, {"-genchksum"},
         "Unable to create file " + progdir() + "QUIBRAN.CHK."},
        // The trace file must be a regular file: a device of its name is refused at the open.
        {"trace on a device", "logtrace.ic", false, {"-logtrace"}, "Could not open file logtrace.ic"},
        {"log on a full disk", "QUIBRAN.LOG", false, {"-log"}, "Unable to create file .\\QUIBRAN.LOG."},
        {"extended log on a full disk", "QUIBRAN.LOG", false, {"-logext"}, "Unable to create file .\\QUIBRAN.LOG."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.directory) std::filesystem::create_directory(path(c.file));
        else std::filesystem::create_symlink("/dev/full", path(c.file));
        std::vector<std::string> args{"-nw", "-ps"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("5");
        RunResult r = run_here(args);
        EXPECT_EQ(r.exit_code, 1) << r.out << r.err;
        EXPECT_TRUE(r.has_line(c.line)) << r.out;
        EXPECT_NE(read("ERRORID.TMP"), "PASS\n");
        std::filesystem::remove_all(path(c.file));
    }
}

// The program's directory is a host path, however long: the files made
// from it land in it, and the next run finds them there.
TEST_F(RdfE2e, AProgramInALongDirectoryFindsAndWritesItsFilesThere) {
    const std::string parent(70, 'd');
    const std::string deep = parent + "/" + std::string(90, 'e');
    std::filesystem::create_directories(path(deep));
    std::filesystem::create_symlink(program_dir() + "/quibran", path(deep + "/quibran"));
    std::filesystem::copy_file(program_dir() + "/QUIBRAN.RDF", path(deep + "/QUIBRAN.RDF"));
    const std::string exe = std::filesystem::relative(path(deep), program_dir()).string() + "/quibran";
    const std::string here = program_dir() + "/" + std::filesystem::relative(path(deep), program_dir()).string();
    RunResult r = run(exe, {"-nw", "-ps", "-updaterdf", "-genchksum", "5"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_TRUE(r.has_line(LOADING + here + "/QUIBRAN.RDF' ...")) << r.out;
    EXPECT_TRUE(r.has_line("Checksum Data Done.")) << r.out;
    EXPECT_TRUE(r.has_line("'" + here + "/QUIBRAN.RDF' replaced by '" + here + "/QUIBRAN.GEN'.")) << r.out;
    EXPECT_TRUE(exists(deep + "/QUIBRAN.CHK"));
    EXPECT_FALSE(exists(parent + "/QUIBRAN.RDF"));
    EXPECT_FALSE(exists(parent + "/QUIBRAN.CHK"));
    EXPECT_EQ(read("ERRORID.TMP"), "PASS\n");
}

// The file the build installs beside the program is the one the program
// makes of a full run: rerun it here and compare.
TEST_F(RdfE2e, TheShippedFileIsWhatAFullRunMakes) {
    // The text-pattern test takes the operator's pass in each of its two modes.
    RunResult r = run_here({"-nw", "-updaterdf", "*"}, "keys = WAIT 1 WAIT 1\n");
    EXPECT_TRUE(r.has_line("new RDF ('" + progdir() + "QUIBRAN.RDF'): Done.")) << r.out << r.err;
    std::ifstream shipped(program_dir() + "/QUIBRAN.RDF", std::ios::binary);
    std::stringstream s;
    s << shipped.rdbuf();
    EXPECT_EQ(read("QUIBRAN.RDF"), s.str());
}

}  // namespace
