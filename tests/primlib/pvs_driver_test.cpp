// The vertex-shader assembler's driver: whole source files assembled with
// their log, listing, ".pvi" and ".pvc" files, the trace lines of a run, the
// files that do not open or do not take their writes, and the output base.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "primlib/plb_3d.h"
#include "primlib/pvs/pvs_parser.h"
#include "qrl/logtrace.h"
#include "tests/primlib/pvs_recorder.h"
#include "tests/state_fixture.h"

namespace {

namespace fs = std::filesystem;

// The row under this line holds its four counts in the order named here. After SSI 1, SEI 2 and
// SXFI 2 it reads 0 1 2 2, with the last instruction in the fourth place.
const std::string LISTING_HEAD =
    "rem pvs_counts wait initial_instr_count xform_valid_instr_count last_instr_count\n";
// listed_rows() looks for these four lines as one block, so a single changed space in them makes
// every row comparison fail.
const std::string COLUMN_HEADS =
    "rem              w   a       destination()              src1( )                        src2()                         src3()\n"
    "rem              t   d   0 (reg  off   we's ) (reg  off add add swizzle    mod  ) (reg  off add add swizzle  mod    ) (reg  off add add swizzle  mod    )\n"
    "rem              s   d   p (type set x y z w) (type set  md sel x y z w  x y z w) (type set  md sel x y z w  x y z w) (type set  md sel x y z w  x y z w)\n"
    "rem              - ---  --  ---- --- - - - -   ---- ---  -- --- - - - -  - - - -   ---- ---  -- --- - - - -  - - - -   ---- ---  -- --- - - - -  - - - -\n";
// The two leading newlines belong to the text: the last instruction row ends with its own newline,
// so an empty line or two separates the sections.
const std::string CONSTANT_HEADS =
    "\n\nadrs      x            y          z            w\n"
    "----  ----------  ----------  ----------  ----------\n";
// The row of an address whose four words are zero. Opcode 0 is listed as no_pvsi, while a real NOP
// has opcode 1 and is listed as nop.
const std::string EMPTY_ROW =
    "prog_vert_shader 0   0   0    0   0  0 0 0 0"
    "     0    0   0   0 0 0 0 0  0 0 0 0     0    0   0   0 0 0 0 0  0 0 0 0     0    0   0   0 0 0 0 0  0 0 0 0"
    "  no_pvsi r0\n";

// Each test runs in a directory of its own with the register-access trace
// on and a recording 3D library current.
class PvsDriver : public StateTest {
  protected:
    // The old directory is saved before the change, and the process id keeps test processes
    // running side by side apart. The trace is switched on only once the new directory is current,
    // because logtrace.ic is read back from there. heading_ is taken last, so that it covers what
    // switching on wrote.
    void SetUp() override {
        saved_dir_ = fs::current_path();
        dir_ = fs::temp_directory_path() / ("pvs_driver_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
        plb_3d_test_set_current(&lib_);
        LogTrace::enable(1);
        heading_ = file("logtrace.ic").size();
    }
    // The process leaves the directory before deleting it. Otherwise the next SetUp would ask for
    // a current path that no longer exists.
    void TearDown() override {
        reset_state();
        fs::current_path(saved_dir_);
        fs::remove_all(dir_);
        StateTest::TearDown();
    }

    // A file that does not exist reads as an empty string, so comparing with non-empty text also
    // proves that the file was made.
    static std::string file(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // assembler opens the file.
    static void write(const std::string& name, const std::string& text) {
        std::ofstream(name, std::ios::binary) << text;
    }
    // The trace grows over all runs of a test. A test with several runs takes the size first and
    // cuts there.
    std::string traced() const { return file("logtrace.ic").substr(heading_); }
    static bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

    // One run on a source text written to "a.vs".
    i32 run(const std::string& source, const char* log = "a.log", const char* listing = "a.lst", u8 flags = 0x03,
            const char* version = "0.8", const char* base = nullptr) {
        // Each call overwrites a.vs and uses a new parser, so nothing but the files and the trace
        // carries over from one run to the next. The result is the number of errors; warnings do
        // not count.
        write("a.vs", source);
        PvsParser p;
        return p.assemble_file("a.vs", log, listing, flags, version, base);
    }
    // The rows of the listing after its column heads.
    static std::string listed_rows(const std::string& listing) {
        // Without the heads the whole listing is returned behind a note, so the failing comparison
        // prints what was really written.
        const size_t at = listing.find(COLUMN_HEADS);
        return at == std::string::npos ? "no column heads in:\n" + listing : listing.substr(at + COLUMN_HEADS.size());
    }
    // The iterator's own descriptor is counted too. It is there in every call, so it cancels out
    // when two counts are compared.
    static size_t open_descriptors() {
        size_t n = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
        return n;
    }

    // Set as the current library by address, so it has to live as long as the runs of the test.
    PvsRecorder lib_;

  private:
    fs::path saved_dir_, dir_;
    // Length of logtrace.ic just after the trace was switched on.
    size_t heading_ = 0;
};

// The instruction range of a run starts as 0 to 0, which still covers one address, hence the one
// empty row. No constant range is set, so the constants section is absent. In the .pvi file the //
// comment comes out with a semicolon and the blank line is kept.
TEST_F(PvsDriver, ACommentOnlySourceListsTheEmptyEntryAtAddressZero) {
    EXPECT_EQ(run("; one\n// two\n\n", "a.log", "a.lst", 0x03, "0.8", "a"), 0);
    EXPECT_EQ(file("a.pvi"), "v.s.1.0\n; ONE\n; TWO\n\n");
    EXPECT_EQ(file("a.pvc"), "**constants\n");
    EXPECT_EQ(file("a.lst"), "rem  file: a.lst\n" + LISTING_HEAD + "pvs_counts   0   0   0   0\n" + COLUMN_HEADS + EMPTY_ROW);
    EXPECT_EQ(file("a.log"), "pvsc log file for file = a.vs\n\n\na.vs  : 3 lines parsed: 0 error(s), 0 warning(s)\n");
    EXPECT_TRUE(lib_.calls.empty());
}

// Three constants are loaded but only number 5 is expected in the listing. Number 6 has zero
// components and number 7 a negative zero, whose bits are not all clear, so a row is left out by
// the float value of a component and not by its bits.
TEST_F(PvsDriver, InstructionsAndConstantsAreListed) {
    EXPECT_EQ(run("PVSI 0 MOV R0, V0 // NOTE\n"
                  "LCV 5 1.0 2.0 3.0 4.0\n"
                  "LCV 6 0x3f800000 0 1.0 1.0\n"
                  "LCV 7 -0.0 1.0 1.0 1.0\n",
                  "a.log", "a.lst", 0x03, "0.8", "a"),
              0);
    // MOV has one source, and its group appears three times because the unused source words repeat
    // it. The constant row gives each value as bits and then as a float: 1.0 is 0x3f800000.
    EXPECT_EQ(listed_rows(file("a.lst")),
              "prog_vert_shader 0   0   2    0   0  1 1 1 1"
              "     1    0   0   0 0 1 2 3  0 0 0 0"
              "     1    0   0   0 0 1 2 3  0 0 0 0"
              "     1    0   0   0 0 1 2 3  0 0 0 0"
              "  mov r0, v0\n" +
                  CONSTANT_HEADS +
                  "0x05  0x3f800000  0x40000000  0x40400000  0x40800000   |  5    1.000000    2.000000    3.000000    "
                  "4.000000\n");
    // The instruction is padded to 45 characters, here 10 of text and 35 spaces, and three more
    // spaces precede the comment. The PVSI address and the LCV lines leave no trace in the file.
    EXPECT_EQ(file("a.pvi"), "v.s.1.0\nmov r0, v0" + std::string(35, ' ') + "   ; NOTE\n");
}

// SSI and SEI bound the listing, so the NOP at address 3 is assembled but not listed. In the ADD
// row the constant group reads type 2, offset 3, relative mode 1 and address component 1 for y,
// and it stands twice because ADD has two sources.
TEST_F(PvsDriver, TheListingRunsOverTheGivenInstructionRange) {
    EXPECT_EQ(run("SSI 1\nSEI 2\nSXFI 2\nPVSI 1 ADD R0, -V0.X, C[A0.Y+3]\nPVSI 2 NOP\nPVSI 3 NOP\n"), 0);
    const std::string listing = file("a.lst");
    EXPECT_TRUE(has(listing, "pvs_counts   0   1   2   2\n")) << listing;
    EXPECT_EQ(listed_rows(listing),
              "prog_vert_shader 0   1   3    0   0  1 1 1 1"
              "     1    0   0   0 0 0 0 0  1 1 1 1"
              "     2    3   1   1 0 1 2 3  0 0 0 0"
              "     2    3   1   1 0 1 2 3  0 0 0 0"
              "  add r0, -v0.xxxx, c[a0.y+3]\n"
              "prog_vert_shader 0   2   1    0   0  0 0 0 0"
              "     0    0   0   0 0 0 0 0  0 0 0 0     0    0   0   0 0 0 0 0  0 0 0 0     0    0   0   0 0 0 0 0  0 0 0 0"
              "  nop r0\n");
    EXPECT_TRUE(has(traced(), "pvs instruction addresses 1 to 2 output to file=a.lst\n\n"));
}

// A label widens the constant range to its address, which is enough for the heads. The constant
// itself is still zero, so it gets no row.
TEST_F(PvsDriver, ALabelAloneOpensTheConstantsSectionWithoutRows) {
    EXPECT_EQ(run("LABEL 5 LIGHT:\n"), 0);
    EXPECT_EQ(listed_rows(file("a.lst")), EMPTY_ROW + CONSTANT_HEADS);
}

TEST_F(PvsDriver, TheLogAndTheTraceSumUpTheRun) {
    // One error (an extra directive operand) and one warning (an extra instruction operand).
    const std::string source = "SSI 5 6\nPVSI 0 MOV R0, V0, V1\n";
    const std::string error = "\n      ***PVS_ERROR... (line 1) -> ' SSI 5 6 ' extra operand(s)\n";
    // The log and the trace word their summaries differently: the colon and the comma change
    // places, and the trace adds an empty line.
    const std::string summary = "\n\na.vs  : 2 lines parsed: 1 error(s), 1 warning(s)\n";
    const std::string trace_summary = "\n\na.vs  : 2 lines parsed, 1 error(s): 1 warning(s)\n\n";
    // The expected name is pvsc.log although this run logs to a.log.
    const std::string notice = "errors and warnings printed to file = pvsc.log\n\n";

    EXPECT_EQ(run(source), 1);
    const std::string log = file("a.log");
    // Searching backwards from position 0 can match only at the start, so this is a test for a
    // prefix.
    EXPECT_EQ(log.rfind("pvsc log file for file = a.vs\n" + error, 0), 0u) << log;
    EXPECT_TRUE(has(log, "PVS_WARNING... (line 2)")) << log;
    EXPECT_EQ(log.substr(log.size() - summary.size()), summary);
    std::string trace = traced();
    // SSI 5 6 is refused for its extra operand and its 5 is not stored, so the range is still 0 to
    // 0.
    EXPECT_TRUE(has(trace, trace_summary + "pvs instruction addresses 0 to 0 output to file=a.lst\n\n" + notice)) << trace;

    // Flags 0: the same count, nothing but the header and the summary.
    EXPECT_EQ(run(source, "b.log", "", 0x00), 1);
    EXPECT_EQ(file("b.log"), "pvsc log file for file = a.vs\n" + summary);

    // Without a log the reports go to standard output, with no summary and
    // no notice.
    const size_t before = traced().size();
    testing::internal::CaptureStdout();
    // The result is kept and checked after the capture ends, since a failure message printed
    // meanwhile would land in the captured text.
    const i32 result = run(source, nullptr, nullptr);
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(out.rfind(error, 0), 0u) << out;
    EXPECT_FALSE(has(out, "lines parsed")) << out;
    trace = traced().substr(before);
    EXPECT_TRUE(has(trace, trace_summary)) << trace;
    EXPECT_FALSE(has(trace, notice)) << trace;
    EXPECT_FALSE(has(trace, "pvs instruction addresses")) << trace;
}

TEST_F(PvsDriver, ALineLongerThan255CharactersIsReadAsTwoLines) {
    // The second piece has no comment mark: a line without keyword.
    const std::string line = ";" + std::string(254, 'A') + std::string(45, 'B') + "\n";
    EXPECT_EQ(run(line), 1);
    const std::string log = file("a.log");
    EXPECT_TRUE(has(log, "(line 2) ->  " + std::string(45, 'B') + " : unrecognized Global Instruction")) << log;
    EXPECT_TRUE(has(log, "a.vs  : 2 lines parsed: 1 error(s), 0 warning(s)\n")) << log;
}

// Only the exact text "0.8" selects the names beginning with O. "0.80" and a null version behave
// like "1.0".
TEST_F(PvsDriver, TheVersionChoosesTheDestinationNames) {
    struct Case {
        const char* version;
        int opos_errors, position_errors;
    } cases[] = {{"0.8", 0, 1}, {"1.0", 1, 0}, {"0.80", 1, 0}, {nullptr, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version ? c.version : "none");
        // An empty listing name means no listing and is not an error, otherwise the accepted
        // spelling could not return 0.
        EXPECT_EQ(run("PVSI 0 MOV OPOS, R0\n", "a.log", "", 0x03, c.version), c.opos_errors);
        EXPECT_EQ(run("PVSI 0 MOV POSITION, R0\n", "a.log", "", 0x03, c.version), c.position_errors);
    }
}

// Directories stand where b.pvc and one listing should go, so opening those for writing fails.
// With base b the .pvc can never open, so the rows that name the source, the log or the listing
// also show that these are tried first. A directory given as source must be refused too, although
// Linux lets a directory be opened for reading.
TEST_F(PvsDriver, AFileThatDoesNotOpenEndsTheRunWithEverythingClosed) {
    fs::create_directories("dir");
    fs::create_directories("b.pvc");
    write("a.vs", "PVSI 0 MOV R0, V0\n");
    struct Case {
        const char *source, *log, *listing, *base, *named;
    } cases[] = {
        {"missing.vs", "a.log", "a.lst", "b", "missing.vs"},
        {"", "a.log", "a.lst", "b", ""},
        {nullptr, nullptr, nullptr, nullptr, ""},
        {"dir", nullptr, nullptr, nullptr, "dir"},
        {"a.vs", "no/a.log", "a.lst", "b", "no/a.log"},
        {"a.vs", "a.log", "dir", "b", "dir"},
        {"a.vs", "a.log", "a.lst", "no/b", "no/b.pvi"},
        {"a.vs", "a.log", "a.lst", "b", "b.pvc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        const size_t descriptors = open_descriptors(), before = traced().size();
        // The parser is still alive when the descriptors are counted, so the run itself must close
        // its files and cannot leave that to the destructor.
        PvsParser p;
        EXPECT_EQ(p.assemble_file(c.source, c.log, c.listing, 0x03, "0.8", c.base), 1);
        // The whole trace of the run is this one line, without a summary.
        EXPECT_EQ(traced().substr(before), "Cannot not open file = " + std::string(c.named) + "\n");
        EXPECT_EQ(open_descriptors(), descriptors);
    }
    EXPECT_TRUE(lib_.calls.empty());
}

// /dev/full opens normally and fails each write for lack of space. With buffered output that may
// show only at the flush or close, so those results matter as well. The source is correct, so the
// one error comes from the output alone.
TEST_F(PvsDriver, AnOutputThatDoesNotTakeItsWritesCountsAsAnError) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    EXPECT_EQ(run("PVSI 0 MOV R0, V0\n", "a.log", "/dev/full"), 1);
    const std::string trace = traced();
    EXPECT_TRUE(has(trace, "Cannot write file = /dev/full\n")) << trace;
    EXPECT_FALSE(has(trace, "output to file=")) << trace;
    EXPECT_EQ(run("PVSI 0 MOV R0, V0\n", "/dev/full", ""), 1);
}

// /dev/zero never ends and has no newline, so only the size limit stops the reading. The cut adds
// exactly one error.
TEST_F(PvsDriver, AnEndlessSourceIsCutAndCountsAsAnError) {
    PvsParser p;
    EXPECT_EQ(p.assemble_file("/dev/zero", "a.log", "", 0x03, "0.8", nullptr), 1);
    EXPECT_TRUE(has(file("a.log"), "/dev/zero : source longer than 16 MB, the rest is not read"));
}

// Only a dot after the last slash starts an extension: dir.v2/a stays whole, and a.b.vs loses just
// its last part.
TEST_F(PvsDriver, OutputFilesGoBesideTheSource) {
    struct Case {
        const char* source;
        const char* base;
    } cases[] = {
        {"./a.vs", "./a"},           {"dir.v2/a.vs", "dir.v2/a"}, {"dir.v2\\a.vs", "dir.v2\\a"},
        {"a.b.vs", "a.b"},           {"dir.v2/a", "dir.v2/a"},    {"a", "a"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(pvs_output_base(c.source), c.base) << c.source;

    fs::create_directories("dir.v2");
    write("dir.v2/a.vs", "PVSI 0 MOV R0, V0\n");
    PvsParser p;
    // Empty log and listing names are accepted, leaving the two files from the base as the output.
    // The temporary string behind c_str() lives until the call has returned.
    EXPECT_EQ(p.assemble_file("dir.v2/a.vs", "", "", 0x03, "0.8", pvs_output_base("dir.v2/a.vs").c_str()), 0);
    EXPECT_EQ(file("dir.v2/a.pvc"), "**constants\n");
    EXPECT_EQ(file("dir.v2/a.pvi").rfind("v.s.1.0\nmov r0, v0", 0), 0u);
    EXPECT_TRUE(has(traced(), "Output files dir.v2/a.pvi & dir.v2/a.pvc generated\n\n"));
}

}  // namespace
