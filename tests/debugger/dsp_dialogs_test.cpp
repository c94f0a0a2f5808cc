// The decoder debugger's DSP dialogs answered from scripts: the shuttle-bus
// transfer with its type, port, address and channel questions and the
// simulated transfers it starts; FIFO injection and capture; DSP memory
// fill and dump; the end of input inside a dialog; and the DSP instruction
// tests with their fixture programs.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/assertion_ending.h"
#include "debugger/decoder_debugger.h"
#include "debugger/dsp_dialogs.h"
#include "tests/debugger/dialog_fixture.h"
#include "platform/sim/chips/dsp_firmware.h"
#include "videoin/shuttle.h"

namespace {
namespace fs = std::filesystem;
using qrl_decoder::TC_COMMAND, qrl_decoder::TC_DESTINATION, qrl_decoder::TC_SOURCE, qrl_decoder::TC_STATUS;
constexpr const char* ABORTED = "***ERROR: No input -- command aborted.\n";

bool has(const std::string& out, const std::string& what) { return out.find(what) != std::string::npos; }

// The ".hex" text of `words` words counting up from `first`.
std::string hex_words(u32 first, u32 words) {
    std::string s;
    char line[16];
    for (u32 i = 0; i < words; ++i) {
        std::snprintf(line, sizeof line, "%08x\n", first + i);
        s += line;
    }
    return s;
}
}  // namespace

class DspDialogTest : public DialogTest {
  protected:
    // The TC_SOURCE, TC_DESTINATION, TC_COMMAND triples the dialog wrote.
    static std::vector<std::vector<u32>> transfers() {
        std::vector<std::vector<u32>> t;
        for (const auto& [offset, value] : decoder_write_log()) {
            if (offset == TC_SOURCE) t.push_back({value});
            if ((offset == TC_DESTINATION || offset == TC_COMMAND) && !t.empty()) t.back().push_back(value);
        }
        return t;
    }
    std::vector<u8>& memory(sim::ShuttleBus::Memory m) { return chip().shuttle().memory(m); }
    // FIFO C holds that many bytes of that value, moved there from data
    // memory A by a transfer of the simulated shuttle bus.
    void fill_fifo_c(u32 bytes, u8 value) {
        std::fill_n(memory(sim::ShuttleBus::A).begin(), bytes, value);
        chip().shuttle().command(SB_MEMORY_A, SB_FIFO_B_C, sb_make_command(SB_NORMAL, 0, bytes, SB_MEMORY_A, SB_FIFO_B_C));
    }
    std::vector<u8> fifo(sim::Decoder2::Fifo f) { return {chip().fifo(f).begin(), chip().fifo(f).end()}; }
};

// A chained pair: the odd channel is refused, the size 0 asked again; the
// empty Source answer is data memory A at 0.  The second transfer runs on
// the next channel from its own source, and the simulated shuttle moves
// both pieces into FIFO C in order.
TEST_F(DspDialogTest, AChainedTransferTakesAnEvenChannelAndItsPartnerTheNext) {
    open();
    for (u32 i = 0; i < 0x100; ++i) memory(sim::ShuttleBus::A)[i] = static_cast<u8>(i);
    const std::string out = run("c\n\n\n3\n3\n2\n0\n40\n\n80\n\n20\n", shuttleBusTransferDialog);

    EXPECT_TRUE(has(out, "Shuttle Bus Transfer\nType: <n>ormal(/<c>hained/<f>ifo/<i>nfinite): "
                         "Source Port: <A>(P/A/B/2/3/5/6/7/8/9/10/?): Start Address in A Memory in DWs: <0x0>: "))
        << out;
    EXPECT_TRUE(has(out, "Channel Number [0..F]: For chained and fifo mode this number has to be even!\n"
                         "Channel Number [0..F]: Transfer Size in Bytes (hex): Transfer Size in Bytes (hex): "))
        << out;
    EXPECT_TRUE(has(out, "Second Source Port: <A>(P/A/B/2/3/5/6/7/8/9/10/?): Start Address in A Memory in DWs: "
                         "<0x0>: Second Destination Port: <3>"))
        << out;
    const u32 first = sb_make_command(SB_CHAINED, 2, 0x40, SB_MEMORY_A, SB_FIFO_B_C);
    const u32 second = sb_make_command(SB_CHAINED, 3, 0x20, SB_MEMORY_A | 0x80, SB_FIFO_B_C);
    EXPECT_EQ(transfers(), (std::vector<std::vector<u32>>{{SB_MEMORY_A, SB_FIFO_B_C, first},
                                                          {SB_MEMORY_A | 0x80, SB_FIFO_B_C, second}}));
    char echo[160];
    std::snprintf(echo, sizeof echo, "--- Write to TC_SRC: 0x10000080\n--- Write to TC_DST: 0x30000000\n"
                  "--- Write to TC_CMD: 0x%x\n", second);
    EXPECT_TRUE(has(out, echo)) << out;

    std::vector<u8> moved(memory(sim::ShuttleBus::A).begin(), memory(sim::ShuttleBus::A).begin() + 0x40);
    moved.insert(moved.end(), memory(sim::ShuttleBus::A).begin() + 0x200, memory(sim::ShuttleBus::A).begin() + 0x220);
    EXPECT_EQ(fifo(sim::Decoder2::FIFO_C), moved);
}

// A FIFO pair: the FIFO memory must be a memory, the channel one of 4, 6, 8
// and A (each rule a channel breaks says so: 12 is hexadecimal); the data then runs from FIFO D through the memory into FIFO C once
// it arrives.
TEST_F(DspDialogTest, AFifoTransferRunsThroughItsMemoryOnChannelsFourToTen) {
    open();
    const std::string out = run("f\n9\n3\nA\n100\n3\n12\nC\n5\n4\n20\n", shuttleBusTransferDialog);
    EXPECT_TRUE(has(out, "Port must be A, B or P Memory!\nFIFO (Memory) Port: <A>")) << out;
    EXPECT_TRUE(has(out, "Start Address in A Memory in DWs: <0x0>: Destination Port")) << out;
    EXPECT_TRUE(has(out, "Channel Number [0..F]: Has to be smaller then 0xF!only 4,6,8,A are valid choices for FIFO "
                         "mode!\nChannel Number [0..F]: only 4,6,8,A are valid choices for FIFO mode!\n"
                         "Channel Number [0..F]: For chained and fifo mode this number has to be even!\n"
                         "Channel Number [0..F]: FIFO Size in Bytes (hex): "))
        << out;
    EXPECT_EQ(transfers(),
              (std::vector<std::vector<u32>>{
                  {SB_FIFO_D, 0x10000100, sb_make_command(SB_FIFO_MODE, 4, 0x20, SB_FIFO_D, 0x10000100)},
                  {0x10000100, SB_FIFO_B_C, sb_make_command(SB_FIFO_MODE, 5, 0x20, 0x10000100, SB_FIFO_B_C)}}));
    EXPECT_NE(chip().peek(TC_STATUS) & 0x30, 0u);  // both wait for FIFO D

    std::vector<u8> data(0x20);
    for (u32 i = 0; i < data.size(); ++i) data[i] = static_cast<u8>(0xA0 + i);
    chip().fifo_push(7, data.data(), static_cast<u32>(data.size()));
    EXPECT_EQ(fifo(sim::Decoder2::FIFO_C), data);
    EXPECT_EQ(chip().peek(TC_STATUS) & 0x30, 0u);
}

// Port answers: 4 and 1 are no ports, '?' lists them, letters in either
// case; a normal transfer ends after its first write.
TEST_F(DspDialogTest, UnknownPortsAreRefusedWithTheListAndANormalTransferWritesOnce) {
    open();
    const std::string out = run("x\nn\n4\n1\n?\np\nzz\n10\n8\n7\n20\n", shuttleBusTransferDialog);
    const std::string list =
        "P:  Program Memory\nA:  Data Memory A\nB:  Data Memory B\n2:  Host (FIFO A(in)/E(out))\n"
        "3:  Host (FIFO B(in)/C(out))\n5:  SPDIF out\n6:  I2S in/out\n7:  Audio demod A\n8:  Video in\n"
        "9:  Host (FIFO D(in))\n10: Audio demod B\n";
    EXPECT_TRUE(has(out, "invalid choice\nType: ")) << out;
    EXPECT_TRUE(has(out, "(P/A/B/2/3/5/6/7/8/9/10/?): invalid choice!\n" + list + "Source Port: <A>(P/A/B/2/3/5/6/7/8/"
                         "9/10/?): invalid choice!\n" + list + "Source Port: <A>(P/A/B/2/3/5/6/7/8/9/10/?): " + list))
        << out;
    EXPECT_TRUE(has(out, "Start Address in p Memory in DWs: <0x0>: invalid address!\nStart Address in p Memory")) << out;
    EXPECT_EQ(transfers(), (std::vector<std::vector<u32>>{
                               {0x10, SB_VIDEO_IN, sb_make_command(SB_NORMAL, 7, 0x20, 0x10, SB_VIDEO_IN)}}));
}

// The end of the answers inside a dialog ends it at once, writing nothing
// more; a chained transfer keeps its first write, which waits, busy, for a
// partner that never comes.
TEST_F(DspDialogTest, InputEndingInsideADialogAbortsIt) {
    struct Case {
        const char* name;
        const char* answers;
        void (*dialog)();
        size_t transfers;
        u32 busy;  // TC_STATUS's channel bits afterwards
        const char* last_question;
    } cases[] = {
        {"sbt at the channel", "n\n\n\n3\n", shuttleBusTransferDialog, 0, 0, "Channel Number [0..F]: "},
        {"sbt at the type", "", shuttleBusTransferDialog, 0, 0, "Type: <n>ormal(/<c>hained/<f>ifo/<i>nfinite): "},
        {"sbt at a start address", "n\n\n", shuttleBusTransferDialog, 0, 0, "Start Address in A Memory in DWs: <0x0>: "},
        {"chained, second transfer", "c\n\n\n3\n2\n20\n", shuttleBusTransferDialog, 1, 1u << 2,
         "Second Source Port: <A>(P/A/B/2/3/5/6/7/8/9/10/?): "},
        {"inject at the length", "in.hex\n", [] { captureInjectDialog(DO_INJECT); }, 0, 0,
         "(0 for whole file): 0x"},
        {"capture at the FIFO", "out.hex\n20\n", [] { captureInjectDialog(DO_CAPTURE); }, 0, 0,
         "(Note: A, B and D go via E): "},
        {"fm at the memory", "in.hex\n0\n", [] { fillDumpDialog(DO_FM); }, 0, 0,
         "To Memory Port: <A>(P/A/B/2/3/5/6/7/8/9/10/?): "},
        {"dm at the channel", "out.hex\n20\n\n\n", [] { fillDumpDialog(DO_DM); }, 0, 0, "Channel Number [0..F]: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        write("in.hex", hex_words(0, 8));
        const std::string out = run(c.answers, c.dialog);
        EXPECT_TRUE(out.size() >= std::string(ABORTED).size() &&
                    out.compare(out.size() - std::string(ABORTED).size(), std::string::npos, ABORTED) == 0)
            << out;
        EXPECT_TRUE(has(out, std::string(c.last_question) + ABORTED)) << out;
        EXPECT_EQ(transfers().size(), c.transfers);
        EXPECT_EQ(chip().peek(TC_STATUS) & 0x7FFF, c.busy);
        EXPECT_TRUE(chip().fifo(sim::Decoder2::FIFO_C).empty());
        EXPECT_TRUE(chip().fifo(sim::Decoder2::FIFO_D).empty());
        EXPECT_FALSE(fs::exists("out.hex"));
    }
}

TEST_F(DspDialogTest, InjectionTakesTheWholeFileForLengthZeroAndCaptureWholeBlocks) {
    struct Case {
        const char* name;
        int action;
        const char* answers;
        size_t fifo_d_bytes;     // in FIFO D afterwards
        size_t captured_words;   // lines in out.hex
        const char* message;
    } cases[] = {
        {"inject the whole file", DO_INJECT, "IN.HEX\n0\n\n", 64, 0, "Endianness Temporarily Disabled!\n"},
        {"inject a part", DO_INJECT, "in.hex\n20\nd\n", 32, 0, "Endianness Temporarily Disabled!\n"},
        {"inject beyond the file", DO_INJECT, "in.hex\n60\n", 0, 0,
         "***ERROR: Cannot inject 96 bytes -- file contains 64 bytes only! Press any key...\n"},
        {"inject part of a block", DO_INJECT, "in.hex\n24\n", 0, 0,
         "***ERROR: Size must be divisible by 32 (==8DWORDS)! Press any key...\n"},
        {"capture 0x40 bytes", DO_CAPTURE, "out.hex\n40\nq\nC\n", 0, 16,
         "invalid choice\nFIFO: (A/B)/C/(D) (Note: A, B and D go via E): Endianness Temporarily Disabled!\n"},
        {"capture 0x30 bytes", DO_CAPTURE, "out.hex\n30\n", 0, 0,
         "***ERROR: Size must be divisible by 32 (==8DWORDS)! Press any key...\n"},
        {"capture 0 bytes", DO_CAPTURE, "out.hex\n0\n20\n\n", 0, 8, "***ERROR: Size must not be 0x0! Press any key...\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open("keys = x\n");
        fs::remove("out.hex");
        write("in.hex", hex_words(0x100, 16));
        fill_fifo_c(64, 0x5A);
        const std::string out = run(c.answers, [&c] { captureInjectDialog(c.action); });
        EXPECT_TRUE(has(out, c.message)) << out;
        EXPECT_EQ(chip().fifo(sim::Decoder2::FIFO_D).size(), c.fifo_d_bytes);
        std::string expected;
        for (size_t i = 0; i < c.captured_words; ++i) expected += "5a5a5a5a\n";
        EXPECT_EQ(fs::exists("out.hex"), c.captured_words != 0);
        if (c.captured_words != 0) {
            EXPECT_EQ(read("out.hex"), expected);
        }
    }
}

// The decoder debugger's commands open the dialogs, and a dialog cut short
// by the end of the input leaves the interpreter to read on.
TEST_F(DspDialogTest, TheDebuggersCommandsRunTheDialogs) {
    open();
    u16 id = 0;
    ASSERT_EQ(decoder_detect(&id), 1);
    write("rv.txt", "SPDIF_PORT_CNTL 77\n");
    const std::string out = run("sbt\nn\n\n\n3\n0\n20\nloadRV\nRV.TXT\nTEST\ndspit 21\ninject\n", [this] {
        dbgStandardInput = answers_;
        decoderDebugger();
    });
    for (const char* piece :
         {"~Command: sbt\nShuttle Bus Transfer\nType: ", "--- Write to TC_SRC: 0x10000000\n--- Write to TC_DST: 0x30000000\n",
          "~Command: loadRV\nEnter RV file name: --------------- Initialization from RV.TXT",
          "Loaded successfully: RV.TXT\n~Command: TEST -> under construction\n- Value of DTO_MIXER_1 [VIPI2C:0x708]",
          "~01 -- abs_00\n", "20 -- shft_06\n~Command: inject\nFile name (e.g. 'ftest_~1.hex'): ***ERROR: No input -- "
          "command aborted.\n~"})
        EXPECT_TRUE(has(out, piece)) << piece << "\n" << out;
    EXPECT_EQ(chip().peek(0x80C), 0x77u);
}

// fm moves at most 16 K from FIFO D into a memory; dm brings it back through
// FIFO C into a file of the name as given, never into one differing in case.
TEST_F(DspDialogTest, MemoryFilledFromAFileDumpsBackToTheSameWords) {
    open("keys = x\n");
    write("data.hex", hex_words(0x1000, 0x1400));
    write("out.hex", "keep\n");
    std::string out = run("DATA.HEX\n5000\n3\n\n\n0\n", [] { fillDumpDialog(DO_FM); });
    EXPECT_TRUE(has(out, "**** Warning: Size is truncated to 16K for now! Press any key...\n")) << out;
    EXPECT_TRUE(has(out, "Port must be A, B or P Memory! not 30000000\n")) << out;
    EXPECT_EQ(transfers(), (std::vector<std::vector<u32>>{
                               {SB_FIFO_D, SB_MEMORY_A, sb_make_command(SB_NORMAL, 0, 0x4000, SB_FIFO_D, SB_MEMORY_A)}}));
    EXPECT_TRUE(chip().fifo(sim::Decoder2::FIFO_D).empty());
    EXPECT_EQ(memory(sim::ShuttleBus::A)[0x3FFC], 0xFF);  // the last word moved, 0x1FFF
    EXPECT_EQ(memory(sim::ShuttleBus::A)[0x4000], 0x00);  // and not one more

    out = run("OUT.HEX\n4000\n\n\n1\n", [] { fillDumpDialog(DO_DM); });
    EXPECT_EQ(read("OUT.HEX"), hex_words(0x1000, 0x1000));
    EXPECT_EQ(read("out.hex"), "keep\n");
}

// An action that is neither of the dialog's ends the program.
TEST_F(DspDialogTest, AnUnknownActionIsAProgrammingError) {
    open();
    EXPECT_ASSERTION(captureInjectDialog(2), "file k2dbwext, line [0-9]+");
    EXPECT_ASSERTION(fillDumpDialog(-1), "file k2dbwext, line [0-9]+");
}

namespace {
constexpr const char* DSP_INSTR_TESTS[] = {
    "abs_00",   "add_00",   "flow_00", "flow_01", "flow_02", "flow_03", "flow_05", "logic_00", "logic_01", "logic_02",
    "logic_03", "logic_04", "mult_00", "shft_00", "shft_01", "shft_02", "shft_03", "shft_04",  "shft_05",  "shft_06",
};
}  // namespace

class DspInstrTest : public DspDialogTest {
  protected:
    // Every test's programs: pmem0 carries the signature and the test's
    // number, pmem1 and pmem3 words of their own.
    static void write_fixtures() {
        for (u32 i = 0; i < 20; ++i) {
            const fs::path dir = fs::path("dspinstr") / DSP_INSTR_TESTS[i];
            fs::create_directories(dir);
            write((dir / "pmem0.hex").string(), sim::dsp_instr_test_hex(i + 1, 64));
            write((dir / "pmem1.hex").string(), hex_words(0x11110000, 16));
            write((dir / "pmem3.hex").string(), hex_words(0x33330000, 8));
        }
    }
    // What dspit printed, without the injection's progress lines.
    std::string dspit(const char* argument) {
        testing::internal::CaptureStdout();
        dspInstrTestCommand("dspit", argument);
        std::istringstream out(testing::internal::GetCapturedStdout());
        std::string kept;
        for (std::string line; std::getline(out, line);) {
            const bool progress = line.rfind("Inject: ", 0) == 0 || line.rfind("Allocated ", 0) == 0 ||
                                  line == "Injecting over VIP in progress..." || line == " Done!";
            if (!progress) kept += line + "\n";
        }
        return kept;
    }
    u32 p_word(u32 dword) {
        const std::vector<u8>& p = memory(sim::ShuttleBus::P);
        return u32(p[4 * dword]) | u32(p[4 * dword + 1]) << 8 | u32(p[4 * dword + 2]) << 16 |
               u32(p[4 * dword + 3]) << 24;
    }
};

TEST_F(DspInstrTest, AnythingButATestNumberListsTheTests) {
    open();
    std::string list;
    for (u32 i = 0; i < 20; ++i) list += (i < 9 ? "0" : "") + std::to_string(i + 1) + " -- " + DSP_INSTR_TESTS[i] + "\n";
    for (const char* argument : {"21", "0", "x", static_cast<const char*>(nullptr)})
        EXPECT_EQ(dspit(argument), list) << (argument ? argument : "none");
    EXPECT_EQ(dspInstrTestCount(), 20u);
    EXPECT_EQ(runDspInstrTest(20), 0x1000u);
}

TEST_F(DspInstrTest, ATestLoadsItsProgramsRunsThemAndReadsTheVerdict) {
    open();
    write_fixtures();
    EXPECT_EQ(dspit("1"), "Command: dspit 01\nTest PASSED\n");
    EXPECT_EQ(p_word(0), sim::DSP_INSTR_TEST_SIGNATURE);
    EXPECT_EQ(p_word(1), 1u);
    EXPECT_EQ(p_word(0x3000), 0x33330000u);
    EXPECT_EQ(p_word(0x3007), 0x33330007u);
    EXPECT_EQ(p_word(0x1000), 0u);  // abs_00 has no pmem1

    EXPECT_EQ(dspit("10"), "Command: dspit 10\nTest PASSED\n");
    EXPECT_EQ(p_word(1), 10u);
    EXPECT_EQ(p_word(0x100F), 0x1111000Fu);  // logic_02 loads pmem1 at 0x1000
}

TEST_F(DspInstrTest, AFailingProgramATimeOutOrABadFileFailsTheTest) {
    struct Case {
        const char* name;
        const char* description;
        const char* pmem0;  // replaces abs_00's; nullptr keeps it
        const char* pmem3;
        const char* expected;
    } cases[] = {
        {"the program fails", "fault = dsp_instr_fail board1 1\n", nullptr, nullptr,
         "Command: dspit 01\nTest FAILED (Error Code: 0xC0DEDDDD)\n"},
        {"another test fails", "fault = dsp_instr_fail board1 2\n", nullptr, nullptr,
         "Command: dspit 01\nTest PASSED\n"},
        {"no signature", "", "unsigned", nullptr,
         "Command: dspit 01\n0x318 = 0xDEADBEEF ***ERROR time out: After 5 s DSP program is not completed.\n"
         "Test FAILED (Error Code: 0x00009999)\n"},
        {"40 bytes of program", "", nullptr, "short",
         "Command: dspit 01\n***INTERNAL ERROR: Size must be divisible by 32 (==8DWORDS)!\n"
         "Test FAILED (Error Code: 0x00001114)\n"},
        {"the shuttle never ends", "fault = shuttle_stuck\n", nullptr, nullptr,
         "Command: dspit 01\n30c = 0x3C3C4000 ***ERROR time out: After 5 s SB transfer is not completed.\n"
         "Test FAILED (Error Code: 0x00009999)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.description);
        write_fixtures();
        if (c.pmem0) write("dspinstr/abs_00/pmem0.hex", sim::dsp_instr_test_hex(1, 64, false));
        if (c.pmem3) write("dspinstr/abs_00/pmem3.hex", hex_words(0, 10));
        EXPECT_EQ(dspit("1"), c.expected);
    }
}

// fillDspMemoryFromFile's own refusals.
TEST_F(DspInstrTest, AProgrammedFillRefusesWhatDoesNotFit) {
    open();
    write("p.hex", hex_words(0, 16));
    testing::internal::CaptureStdout();
    EXPECT_EQ(fillDspMemoryFromFile("p.hex", 0x80, 'p', 0, 14), 10u);
    EXPECT_EQ(fillDspMemoryFromFile("p.hex", 0x24, 'a', 0, 14), 20u);
    EXPECT_EQ(fillDspMemoryFromFile("p.hex", 0, 'x', 0, 14), 30u);
    EXPECT_EQ(fillDspMemoryFromFile("P.HEX", 0x20, 'B', 0x8000004, 14), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStdout().substr(0, 160),
              std::string("***INTERNAL ERROR: Cannot fill memory with 128 bytes -- file contains 64 bytes only!\n"
                          "***INTERNAL ERROR: Size must be divisible by 32 (==8DWORDS)!\n"
                          "***INTERNAL ERROR: Wrong memory name: x!\n")
                  .substr(0, 160));
    // The address's low 27 bits: word 1 of the file lands at DWORD 5.
    EXPECT_EQ(memory(sim::ShuttleBus::B)[0x14], 0x01);
}
