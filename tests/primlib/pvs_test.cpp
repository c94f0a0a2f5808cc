// The vertex-shader assembler: instruction words in its image, the
// directives, labels, rules, macros, the log's reports and traces, the
// listing text and the .pvi lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "primlib/plb_3d.h"
#include "primlib/pvs/pvs_parser.h"
#include "tests/primlib/pvs_recorder.h"
#include "tests/state_fixture.h"

namespace {

// The flush and rewind are required between writing a stream and reading it. Reading goes to the
// end of the file, so later writes are added after the text already read.
std::string read_all(FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string s;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
    return s;
}

using Words = std::vector<u32>;
using Calls = std::vector<std::string>;

// Feeds the parser line by line without a source file. The parser writes to streams that the
// fixture owns and closes, and the recorder notes every load sent to the 3D library.
class Pvs : public StateTest {
  protected:
    // The recorder is made current before the first run starts, so it sees that run's loads.
    void SetUp() override {
        plb_3d_test_set_current(&lib_);
        start();
    }
    // pvi_ stays null unless the test called open_pvi().
    void TearDown() override {
        std::fclose(log_);
        if (pvi_) std::fclose(pvi_);
        StateTest::TearDown();
    }
    // A fresh parser and run, the log into the fixture's temporary file.
    void start(u8 flags = 0x03, const char* version = "0.8") {
        // The new parser knows nothing of an earlier .pvi stream, so open_pvi() has to come after
        // start(). The log file is not emptied here: a test that compares the whole log of each
        // case opens a new temporary file first.
        p_ = PvsParser{};
        lib_.calls.clear();
        p_.start_run(flags, version);
        p_.set_log(log_);
    }
    // The parser numbers the lines from 1 in each run, and the expected reports use those numbers.
    void lines(std::initializer_list<const char*> text) {
        for (const char* l : text) p_.take_line(l);
    }
    std::string log_text() { return read_all(log_); }
    std::string pvi_text() { return read_all(pvi_); }
    // TearDown closes one stream only, so a test calls this at most once.
    void open_pvi() {
        pvi_ = std::tmpfile();
        p_.set_pvi(pvi_);
    }
    // Word 0 holds the opcode, the destination and the write enables; words 1 to 3 hold the
    // sources.
    Words at(int address) const {
        const u32* e = p_.image().instructions[address];
        return {e[0], e[1], e[2], e[3]};
    }
    // Four zero words mean that nothing was written, since even a NOP has opcode 1.
    bool empty_at(int address) const { return at(address) == Words{0, 0, 0, 0}; }
    // The text is rebuilt from the image, so it shows what was encoded and not what was typed.
    std::string listing(int address) const { return p_.format_instruction(p_.image(), address); }

    PvsRecorder lib_;
    PvsParser p_;
    // Opened as a member initializer, so the file exists before SetUp hands it to the parser.
    FILE* log_ = std::tmpfile();
    FILE* pvi_ = nullptr;
};

// A report starts with a newline and ends with one. The spaces around the message belong to the
// message, because its forms differ in them.
std::string error_line(int line, const std::string& message) {
    return "\n      ***PVS_ERROR... (line " + std::to_string(line) + ") -> " + message + "\n";
}
std::string warning_line(int line, const std::string& message) {
    return "\n      ***PVS_WARNING... (line " + std::to_string(line) + ") -> " + message + "\n";
}

// Opcode 2 in the low byte, register type 0 from bit 8, offset 0 from bit 13 and all four write
// enables from bit 20.
constexpr u32 MOV_R0_V0 = 0x00F00002;
// Register type 1 in the low bits and offset 0 from bit 5. 0x00D10000 is the plain xyzw swizzle:
// selects 0, 1, 2 and 3, three bits each, from bit 13 up.
constexpr u32 V0 = 0x00D10001;

// MOV repeats its one source in words 2 and 3, ADD repeats its second in word 3. C1 is type 2 with
// offset 1 shifted by 5, so its low byte is 0x22. Each instruction is loaded as soon as its line
// is taken.
TEST_F(Pvs, AnInstructionBecomesItsWordsWithUnusedSourcesRepeatingTheLastOne) {
    lines({"PVSI 0 MOV R0, V0", "PVSI 1 ADD R0, V0, C1"});
    EXPECT_EQ(at(0), (Words{MOV_R0_V0, V0, V0, V0}));
    EXPECT_EQ(at(1), (Words{0x00F00003, V0, 0x00D10022, 0x00D10022}));
    EXPECT_EQ(lib_.calls, (Calls{"441 0 00F00002 00D10001 00D10001 00D10001", "441 1 00F00003 00D10001 00D10022 00D10022"}));
    EXPECT_EQ(p_.errors(), 0);
    EXPECT_EQ(p_.warnings(), 0);
}

TEST_F(Pvs, CaseTabsAndRunsOfSpacesDoNotChangeTheWords) {
    lines({"pvsi\t1   add r0 ,\tv0,  c1  ", "PVSI 2 ADD R0, V0, C1"});
    EXPECT_EQ(at(1), at(2));
    // Two addresses that were never written would also compare equal, so one word is checked by
    // value.
    EXPECT_EQ(at(1)[3], 0x00D10022u);
    EXPECT_EQ(p_.errors(), 0);
}

// The swizzle codes are 0 to 3 for x to w, 4 for the constant 0 and 5 for the constant 1. Negation
// takes bits 25 to 28, one for each component. A relative constant sets bit 4 and puts the address
// component at bit 29, with x as the default, and the offset may stand on either side of the plus.
// R11, V15 and C191 are the highest registers.
TEST_F(Pvs, ComponentSelectsNegationsAndRelativeConstantsEncode) {
    struct Case {
        const char* source;
        u32 word;  // source word 1 of PVSI 0 MOV R0, <source>
    } cases[] = {
        {"-R0.X", 0x1E000000},                            // all four negated, x selected four times
        {"+-+-R0", 0x14000000 | 0x00D10000},              // y and w negated
        {"+R3", 0x00D10000 | 3 << 5},                     // one '+' changes nothing
        {"V2.WZY1", 0x1 | 2 << 5 | 3 << 13 | 2 << 16 | 1 << 19 | 5 << 22},
        {"C[A0.Y+3]", 0x2 | 1 << 4 | 3 << 5 | 0x00D10000 | 1u << 29},
        {"C[3+A0.Y]", 0x2 | 1 << 4 | 3 << 5 | 0x00D10000 | 1u << 29},
        {"C[A0]", 0x2 | 1 << 4 | 0x00D10000},
        {"C[A0.W+191].0", 0x2 | 1 << 4 | 191 << 5 | 4 << 13 | 4 << 16 | 4 << 19 | 4 << 22 | 3u << 29},
        {"R11", 0x00D10000 | 11 << 5},
        {"V15", 0x00D10001 | 15 << 5},
        {"C191", 0x00D10002 | 191 << 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        start();
        p_.take_line(("PVSI 0 MOV R0, " + std::string(c.source)).c_str());
        EXPECT_EQ(p_.errors(), 0);
        EXPECT_EQ(at(0)[1], c.word);
    }
}

// The write enables are x 1, y 2, z 4 and w 8 from bit 20, whatever order they are typed in. Fog
// and point size have only x: OFOG and PSIZE without a mask enable just that bit, and OPTS.YZ is
// accepted with no enable at all. Both spellings of an output give the same type, such as 4 for
// OPOS and POSITION.
TEST_F(Pvs, DestinationRegistersOffsetsAndWriteMasksEncode) {
    struct Case {
        const char* dest;
        const char* version;
        u32 word0;
    } cases[] = {
        {"R11.XW", "0.8", 0x2 | 11 << 13 | 0x9 << 20},
        {"A0.X", "0.8", 0x2 | 3 << 8 | 1 << 20},
        {"OPOS", "0.8", 0x2 | 4 << 8 | 0xF << 20},
        {"OD1.ZYX", "0.8", 0x2 | 5 << 8 | 1 << 13 | 0x7 << 20},
        {"OT5", "0.8", 0x2 | 6 << 8 | 5 << 13 | 0xF << 20},
        {"OFOG", "0.8", 0x2 | 7 << 8 | 1 << 20},
        {"OPTS.YZ", "0.8", 0x2 | 8 << 8},
        {"POSITION.Y", "1.0", 0x2 | 4 << 8 | 2 << 20},
        {"COLOR[1]", "1.0", 0x2 | 5 << 8 | 1 << 13 | 0xF << 20},
        {"TEXTURE3", "1.0", 0x2 | 6 << 8 | 3 << 13 | 0xF << 20},
        {"FOG.X", "1.0", 0x2 | 7 << 8 | 1 << 20},
        {"PSIZE", "1.0", 0x2 | 8 << 8 | 1 << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dest);
        start(0x03, c.version);
        p_.take_line(("PVSI 0 MOV " + std::string(c.dest) + ", V0").c_str());
        EXPECT_EQ(p_.errors(), 0);
        EXPECT_EQ(at(0)[0], c.word0);
    }
}

// Each bad line, alone in a run, gives exactly its one report; the
// instruction it holds is neither written nor counted as placed.
TEST_F(Pvs, BadOperandsAreReportedAndNotWritten) {
    // Numbers wider than 32 bits must not wrap into range: R4294967296 is 2 to the power 32 and
    // would otherwise be taken for R0. The other range rows are one past the last register, such
    // as R12, V16, C192 and OD2.
    struct Case {
        const char* line;
        const char* message;
    } cases[] = {
        {"PVSI 0 MOV R0, --R0", "token ' --R0 ' : Must have either 0, 1, or 4 source modifiers (-/+)"},
        {"PVSI 0 MOV R0, +-+R0", "token ' +-+R0 ' : Must have either 0, 1, or 4 source modifiers (-/+)"},
        {"PVSI 0 MOV R0, C[A1+3]", " C[A1+3] : Address Offset register # out of range"},
        {"PVSI 0 MOV R0, C[A0.Q+3]", " C[A0.Q+3] : illegal Address offset swizzle"},
        {"PVSI 0 MOV R0, C[A0.XY+3]", " C[A0.XY+3] : illegal Address offset swizzle"},
        {"PVSI 0 MOV R0, C[AB+3]", " C[AB+3] : illegal Address offset"},
        {"PVSI 0 MOV R0, C[1+2]", " C[1+2] : illegal Address offset syntax"},
        {"PVSI 0 MOV R0, C[LIGHT]", " C[LIGHT] : illegal Address offset syntax"},
        {"PVSI 0 MOV R0, C[+]", "token ' C[+] ': non-numeric offset"},
        {"PVSI 0 MOV R0, C[A0.X+", "token ' C[A0.X+ ' : non-matching braces"},
        {"PVSI 0 MOV R0, R12", "token ' R12 ': source offset out of range"},
        {"PVSI 0 MOV R0, V16", "token ' V16 ': source offset out of range"},
        {"PVSI 0 MOV R0, C192", "token ' C192 ': source offset out of range"},
        {"PVSI 0 MOV R0, V99999999999", "token ' V99999999999 ': source offset out of range"},
        {"PVSI 0 MOV R0, V", "token ' V ': offset required"},
        {"PVSI 0 MOV R0, VX", "token ' VX ': non-numeric offset"},
        {"PVSI 0 MOV R0, X0", "token ' X0 ': valid source register (R,C,V) type NOT found"},
        {"PVSI 0 MOV R0, A0", " A0 : syntax error in source operand"},
        {"PVSI 0 MOV R0, R0.XY", "token ' R0.XY ' : 0,1,or 4 swizzle operators may be specified"},
        {"PVSI 0 MOV R0, R0.", "token ' R0. ' : 0,1,or 4 swizzle operators may be specified"},
        {"PVSI 0 MOV R0, R0.XYZQ", "token ' R0.XYZQ ': illegal swizzle character(s) "},
        {"PVSI 0 MOV R4294967296, V0", "token ' R4294967296 ': destination offset out of range "},
        {"PVSI 0 MOV R12, V0", "token ' R12 ': destination offset out of range "},
        {"PVSI 0 MOV A1, V0", "token ' A1 ': destination offset out of range "},
        {"PVSI 0 MOV OD2, V0", "token ' OD2 ': destination offset out of range "},
        {"PVSI 0 MOV Q0, V0", "token ' Q0 ': Valid Destination register type NOT found"},
        {"PVSI 0 MOV R[0, V0", "token ' R[0 ' : non-matching braces"},
        {"PVSI 0 MOV R0., V0", " R0. : write enable's expected after '.'"},
        {"PVSI 0 MOV R0.XX, V0", "token ' R0.XX ': extra/non-valid write enable(s) "},
        {"PVSI 0 MOV R0.X1, V0", "token ' R0.X1 ': extra/non-valid write enable(s) "},
        {"PVSI 0 MOV OFOG.Y, R0", " ' OFOG.Y ': non-valid dest write enable"},
        {"PVSI 0 MOV R0 V0", " ' MOV R0 V0 ' : missing or non-comma-separated operand(s)"},
        {"PVSI 0 EXPP2 R0, V0", " ' EXPP2 ' : unrecognized PVS Opcode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A new log file for each case lets the comparison prove that there is one report and no
        // more.
        std::fclose(log_);
        log_ = std::tmpfile();
        start();
        p_.take_line(c.line);
        EXPECT_EQ(log_text(), error_line(1, c.message));
        EXPECT_EQ(p_.errors(), 1);
        EXPECT_TRUE(empty_at(0));
    }
}

// A single swizzle letter stands for all four components, so it is checked and reported four
// times. In R0.XYZQ the same letter gives one report.
TEST_F(Pvs, AOneCharacterBadSwizzleIsReportedForEachComponent) {
    p_.take_line("PVSI 0 MOV R0, R0.Q");
    EXPECT_EQ(p_.errors(), 4);
}

// OFOG.XY loses the y with a warning because x is left, whereas OFOG.Y has no valid enable and is
// an error. Warnings do not stop the instruction from being written.
TEST_F(Pvs, ExtraTokensAndExtraFogEnablesWarnAndTheInstructionStands) {
    lines({"PVSI 0 ADD R0, R1, R2, R3", "PVSI 1 MOV OFOG.XY, R0"});
    EXPECT_EQ(log_text(), warning_line(1, "extra token 'R3' ignored") +
                              warning_line(2, " ' OFOG.XY ': extra dest write enable's ignored"));
    EXPECT_EQ(p_.warnings(), 2);
    EXPECT_EQ(p_.errors(), 0);
    EXPECT_EQ(listing(0), "add r0, r1, r2");
    EXPECT_EQ(at(1)[0], 0x2u | 7 << 8 | 1 << 20);
}

// Code 4 is the plain MAD and 27 its macro form. A MAD becomes 27 when it reads three different
// temporaries, or when its third source clashes with an earlier constant or input. A clash between
// the first two sources is still rejected: C1, C2, R3 fails while R1, C1, C2 is converted.
// Constants count as the same only if offset and addressing agree, so C[A0.X+5] clashes with C5
// and with C[A0.Y+5].
TEST_F(Pvs, OneConstantAndOneInputPerInstructionWithTheMadExceptions) {
    struct Case {
        const char* instruction;
        u8 code;  // 0: rejected
        const char* message;
    } cases[] = {
        {"MAD R0, R1, R2, R3", 27, nullptr},
        {"MAD R0, R1, R1, R2", 4, nullptr},
        {"MAD R0, C1, C2, R3", 0, " PVSI 0 MAD R0, C1, C2, R3 : Only one unique Source Constant Mem Address Allowed per instr"},
        {"MAD R0, R1, C1, C2", 27, nullptr},
        {"MAD R0, V1, R1, V2", 27, nullptr},
        {"ADD R0, V1, V2", 0, " PVSI 0 ADD R0, V1, V2 : Only one unique Vector Input Register Allowed"},
        {"MUL R0, C5, C5", 5, nullptr},
        {"MUL R0, C[A0.X+5], C5", 0,
         " PVSI 0 MUL R0, C[A0.X+5], C5 : Only one unique Source Constant Mem Address Allowed per instr"},
        {"MUL R0, C[A0.X+5], C[A0.Y+5]", 0,
         " PVSI 0 MUL R0, C[A0.X+5], C[A0.Y+5] : Only one unique Source Constant Mem Address Allowed per instr"},
        {"MOV A0.X, V0", 2, nullptr},
        {"MVR A0, R1", 21, nullptr},
        {"ADD A0, R1, R2", 0, " PVSI 0 ADD A0, R1, R2 :A0 can only be written with MOV instruction"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.instruction);
        std::fclose(log_);
        log_ = std::tmpfile();
        start();
        p_.take_line(("PVSI 0 " + std::string(c.instruction)).c_str());
        // The low byte is the opcode. A rejected line leaves the image at zero, which no accepted
        // instruction here produces.
        EXPECT_EQ(at(0)[0] & 0xFF, c.code);
        // Cases without a message must leave the log empty, so the conversion to 27 is silent
        // under the default flags.
        EXPECT_EQ(log_text(), c.message ? error_line(1, c.message) : "");
    }
}

// Flag 4 is added to the usual 3. Echoed entries begin with a newline and do not end with one, so
// the log stops in the middle of a line.
TEST_F(Pvs, AMadConversionIsEchoedWithFlag4) {
    start(0x07);
    p_.take_line("PVSI 0 MAD R0, R1, R2, R3");
    EXPECT_EQ(log_text(), "\nGlobal Opcode =  PVSI  0  MAD R0, R1, R2, R3"
                          "\n       MAD instruction converted to MMAD (macro MAD)...   "
                          "\n       Macro expanded to...   \n         <adrs 0> mmad r0, r1, r2, r3");
}

// The four rows fill 124 to 127, the last addresses there are. Row i enables component i through
// bit 20 + i and reads constant 4 + i. For i = 1 the constant word is 0x00D10002 with 5 shifted by
// 5, which gives 0x00D100A2.
TEST_F(Pvs, M44ExpandsToFourDotProductsOverConsecutiveConstants) {
    lines({"LMSF 124", "M44 R0, V0, C4"});
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const u32 c = 0x00D10002 | (4u + i) << 5;
        EXPECT_EQ(at(124 + i), (Words{0x9u | 1u << (20 + i), V0, c, c}));
    }
    EXPECT_EQ(lib_.calls, (Calls{"434 124", "441 124 00100009 00D10001 00D10082 00D10082",
                                 "441 125 00200009 00D10001 00D100A2 00D100A2",
                                 "441 126 00400009 00D10001 00D100C2 00D100C2",
                                 "441 127 00800009 00D10001 00D100E2 00D100E2"}));
    EXPECT_EQ(p_.errors(), 0);
    EXPECT_EQ(p_.warnings(), 0);
}

// The macro replaces the .Z of the destination with one component for each row. The NOP after it
// shows how many addresses were used: it lands at 13 after three rows and at 12 after the two rows
// of M32, where 13 stays empty.
TEST_F(Pvs, EachMacroWritesItsRowsAndComponents) {
    struct Case {
        const char* macro;
        const char* rows;
    } cases[] = {
        {"M44", "dp4 r2.x, v1, c8|dp4 r2.y, v1, c9|dp4 r2.z, v1, c10|dp4 r2.w, v1, c11|"},
        {"M43", "dp4 r2.x, v1, c8|dp4 r2.y, v1, c9|dp4 r2.z, v1, c10|nop r0|"},
        {"M34", "dp3 r2.x, v1, c8|dp3 r2.y, v1, c9|dp3 r2.z, v1, c10|dp3 r2.w, v1, c11|"},
        {"M33", "dp3 r2.x, v1, c8|dp3 r2.y, v1, c9|dp3 r2.z, v1, c10|nop r0|"},
        {"M32", "dp3 r2.x, v1, c8|dp3 r2.y, v1, c9|nop r0|no_pvsi r0|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.macro);
        start();
        lines({"LMSF 10", (std::string(c.macro) + " R2.Z, V1, C8").c_str(), "NOP"});
        std::string rows;
        for (int a = 10; a < 14; ++a) rows += listing(a) + "|";
        EXPECT_EQ(rows, c.rows);
    }
}

// The .pvi file keeps the macro as one line, 14 characters padded to 45, while the log shows each
// row with its address.
TEST_F(Pvs, AMacroIsListedAsWrittenAndItsExpansionEchoed) {
    start(0x07);
    open_pvi();
    lines({"LMSF 124", "M44 R0, V0, C4"});
    EXPECT_EQ(pvi_text(), std::string("m44 r0, v0, c4") + std::string(45 - 14, ' ') + "   \n");
    EXPECT_EQ(log_text(), "\nGlobal Opcode =  LMSF  124"
                          "\nLMSF Instruction <adrs 124> =  M44 R0, V0, C4"
                          "\n       Macro expanded to...   "
                          "\n         <adrs 124> dp4 r0.x, v0, c4"
                          "\n         <adrs 125> dp4 r0.y, v0, c5"
                          "\n         <adrs 126> dp4 r0.z, v0, c6"
                          "\n         <adrs 127> dp4 r0.w, v0, c7");
}

// Four rows from 126 would end at 129, so nothing is written, not even the two rows that would
// fit. The load of the start address by LMSF has already happened and stands.
TEST_F(Pvs, AMacroThatDoesNotFitLoadsNothingAndOneThatOverrunsTheConstantsWarns) {
    lines({"LMSF 126", "M44 R0, V0, C4"});
    EXPECT_EQ(log_text(), error_line(2, " M44 R0, V0, C4 : instruction mem address out-of-range"));
    EXPECT_TRUE(empty_at(126));
    EXPECT_TRUE(empty_at(127));
    EXPECT_EQ(lib_.calls, (Calls{"434 126"}));

    std::fclose(log_);
    log_ = std::tmpfile();
    start();
    // The constants run from 190 to 193, past the last one at 191. That gives one warning and all
    // four rows are still loaded, so the five calls are the start address and the rows.
    lines({"LMSF 0", "M44 R0, V0, C190"});
    EXPECT_EQ(log_text(), warning_line(2, "Const adrs overflow during Macro expansion"));
    EXPECT_EQ(listing(3), "dp4 r0.w, v0, c193");
    EXPECT_EQ(lib_.calls.size(), 5u);
    EXPECT_EQ(p_.errors(), 0);
}

// 127 is the last valid address. A negative or a huge number gets the same report as 128, and the
// rejected lines leave nothing in the .pvi file.
TEST_F(Pvs, APvsiInstructionThatDoesNotFitIsReportedAndNotWritten) {
    open_pvi();
    lines({"PVSI 128 MOV R0, V0", "PVSI -1 MOV R0, V0", "PVSI 99999999999 MOV R0, V0", "PVSI 127 MOV R0, V0"});
    EXPECT_EQ(p_.errors(), 3);
    EXPECT_EQ(log_text(), error_line(1, " PVSI 128 MOV R0, V0 : instruction mem address out-of-range") +
                              error_line(2, " PVSI -1 MOV R0, V0 : instruction mem address out-of-range") +
                              error_line(3, " PVSI 99999999999 MOV R0, V0 : instruction mem address out-of-range"));
    EXPECT_EQ(pvi_text(), "mov r0, v0" + std::string(35, ' ') + "   \n");
    EXPECT_EQ(lib_.calls, (Calls{"441 127 00F00002 00D10001 00D10001 00D10001"}));
}

// Set up by the directives, then taken by the three instructions, the
// rejected ones, and the directives that follow.
TEST_F(Pvs, LmsfPlacesInstructionsAtConsecutiveAddresses) {
    // A rejected line may still use up addresses. The unknown FOO takes 10, so the next MOV goes
    // to 11. The M44 with a bad source takes all four of its addresses, 20 to 23, so MOV goes to
    // 24. The MUL that breaks the constant rule takes none, and MOV goes to 30.
    lines({"LMSF 10", "FOO R0", "MOV R0, V0", "LMSF 20", "M44 R0, X0, C0", "MOV R1, V0", "LMSF 30", "MUL R0, C1, C2",
           "MOV R2, V0"});
    EXPECT_EQ(listing(11), "mov r0, v0");
    EXPECT_EQ(listing(24), "mov r1, v0");
    EXPECT_EQ(listing(30), "mov r2, v0");
    EXPECT_EQ(p_.errors(), 3);
    EXPECT_EQ(lib_.calls, (Calls{"434 10", "441 11 00F00002 00D10001 00D10001 00D10001", "434 20",
                                 "441 24 00F02002 00D10001 00D10001 00D10001", "434 30",
                                 "441 30 00F04002 00D10001 00D10001 00D10001"}));
}

// In LMSF mode SEI and SXFI take no operand and use the address of the last instruction placed.
// Three MOVs from 10 end at 12. The six calls are the start, three instructions, then 436 and 435
// in the order of the directives.
TEST_F(Pvs, DirectivesSetTheInstructionRange) {
    lines({"LMSF 10", "MOV R0, V0", "MOV R1, V0", "MOV R2, V0", "SEI", "SXFI"});
    EXPECT_EQ(p_.image().first_instruction, 10u);
    EXPECT_EQ(p_.image().last_instruction, 12u);
    EXPECT_EQ(p_.image().xform_valid_instruction, 12u);
    EXPECT_EQ(p_.errors(), 0);
    EXPECT_EQ(lib_.calls.size(), 6u);
    EXPECT_EQ(lib_.calls.back(), "435 12");
    EXPECT_EQ(lib_.calls[4], "436 12");

    // Outside LMSF mode the same directives need their address and load it as given.
    start();
    lines({"SSI 3", "SEI 9", "SXFI 7"});
    EXPECT_EQ(p_.image().first_instruction, 3u);
    EXPECT_EQ(p_.image().last_instruction, 9u);
    EXPECT_EQ(p_.image().xform_valid_instruction, 7u);
    EXPECT_EQ(lib_.calls, (Calls{"434 3", "436 9", "435 7"}));
}

// 2147483776 is 2 to the power 31 plus 128 and must be refused without wrapping. SEI straight
// after LMSF 0 fails because no instruction has been placed yet. A PVSI line ends LMSF mode, so
// the bare MOV after it is no longer understood.
TEST_F(Pvs, BadDirectivesAreReported) {
    struct Case {
        std::vector<const char*> lines;
        const char* message;  // on the last line
    } cases[] = {
        {{"SSI 200"}, " SSI 200 : SSI invalid or out-of-range address"},
        {{"SSI -1"}, " SSI -1 : SSI invalid or out-of-range address"},
        {{"SSI X"}, " SSI X : SSI invalid or out-of-range address"},
        {{"SSI 2147483776"}, " SSI 2147483776 : SSI invalid or out-of-range address"},
        {{"SSI 5 6"}, "' SSI 5 6 ' extra operand(s)"},
        {{"SEI"}, "' SEI ' missing operand(s)"},
        {{"SEI 128"}, " SEI 128 : SEI invalid or out-of-range address"},
        {{"SXFI 128"}, " SXFI 128 : SXFI invalid or out-or-range address"},
        {{"LMSF 128"}, " LMSF 128 : LMSF invalid or out-or-range address"},
        {{"LMSF 0", "SEI"}, " SEI : SEI invalid or out-of-range address"},
        {{"LMSF 5", "SEI 7"}, "' SEI 7 ' Address not required in LMSF mode"},
        {{"LMSF 5", "SXFI 7"}, "' SXFI 7 ' Address not required in LMSF mode"},
        {{"MOV R0, V0"}, " MOV : unrecognized Global Instruction"},
        {{"LMSF 5", "PVSI 5 MOV R0, V0", "MOV R0, V0"}, " MOV : unrecognized Global Instruction"},
        {{"PVSI X MOV R0, V0"}, " PVSI X MOV R0, V0 : invalid address"},
        {{"PVSI"}, " PVSI : invalid address"},
        {{"LCV 3 1.0 2.0"}, " LCV 3 1.0 2.0 : inproper LCV format"},
        {{"LCV 3 1 2 3 4 X: 5"}, "' LCV 3 1 2 3 4 X: 5 ' extra operand(s)"},
        {{"LCV"}, " LCV : invalid LCV address or LABEL value"},
        {{"LCV Q 1 2 3 4"}, " LCV Q 1 2 3 4 : invalid LCV address or LABEL value"},
        {{"LCV 3 1 2 Z 4"}, " LCV 3 1 2 Z 4 : invalid LCV data format"},
        {{"LCV 3 1 2 0XG 4"}, " LCV 3 1 2 0XG 4 : invalid LCV data format"},
        {{"LCV 7 X"}, " LCV 7 X : Labels must end with ':'"},
        {{"LABEL 5"}, "' LABEL 5 ' missing operand(s)"},
        {{"LABEL Q X:"}, " LABEL Q X: : invalid LCV address or LABEL value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.back());
        std::fclose(log_);
        log_ = std::tmpfile();
        start();
        for (const char* l : c.lines) p_.take_line(l);
        // The line number equals the number of lines in the case, so the lines before the last
        // must pass without a report.
        EXPECT_EQ(log_text(), error_line(static_cast<int>(c.lines.size()), c.message));
        EXPECT_EQ(p_.errors(), 1);
    }
}

// The range check reports a bad address but the image keeps it, and nothing is sent to the
// library. LMSF 500 switches the mode on as well, so the MOV is tried at 500 and makes the fourth
// error.
TEST_F(Pvs, ARejectedNumberStaysInTheImage) {
    p_.take_line("SSI 200");
    EXPECT_EQ(p_.image().first_instruction, 200u);
    lines({"SEI 300", "LMSF 500"});
    EXPECT_EQ(p_.image().first_instruction, 500u);
    EXPECT_EQ(p_.image().last_instruction, 300u);
    p_.take_line("MOV R0, V0");  // LMSF mode is on, at 500
    EXPECT_EQ(p_.errors(), 4);
    EXPECT_EQ(lib_.calls, Calls{});
}

// A value with 0x is stored as raw bits, any other as a float: 0x1 gives 1 and 1e2 gives
// 0x42C80000. Only the first eight hexadecimal digits count, so 0x123456789 is cut to 0x12345678.
// The refused address 200 still widens the range, and so does LCV 1, which has no data and loads
// nothing.
TEST_F(Pvs, ConstantsStoreRawWordsAndFloatsAndWidenTheRange) {
    lines({"LCV 3 0x3f800000 0 0 1.5", "LCV 200 1 2 3 4", "LCV 0x0A 0x123456789 -2 1e2 0x1", "LCV 1"});
    const u32* c3 = p_.image().constants[3];
    EXPECT_EQ((Words{c3[0], c3[1], c3[2], c3[3]}), (Words{0x3F800000, 0, 0, 0x3FC00000}));
    const u32* c10 = p_.image().constants[10];
    EXPECT_EQ((Words{c10[0], c10[1], c10[2], c10[3]}), (Words{0x12345678, 0xC0000000, 0x42C80000, 1}));
    EXPECT_EQ(p_.image().first_constant, 1u);
    EXPECT_EQ(p_.image().last_constant, 200u);
    EXPECT_EQ(log_text(), error_line(2, " LCV 200 1 2 3 4 : constant mem invalid or out-or-range address"));
    EXPECT_EQ(lib_.calls, (Calls{"440 3 3F800000 00000000 00000000 3FC00000", "440 10 12345678 C0000000 42C80000 00000001"}));
}

// Before the first label is defined a name is just a non-numeric offset; afterwards an unknown
// name gets the label report. A label is only a number, so LIGHT serves V, C, R and a relative
// offset alike. The line with two colons adds no label but widens the range to 8.
TEST_F(Pvs, LabelsNameOffsetsFromTheirDefinitionOn) {
    lines({"PVSI 0 MOV R0, V[LIGHT]", "LABEL 5 LIGHT:", "PVSI 1 MOV R0, V[LIGHT]", "PVSI 2 MOV R0, C[LIGHT]",
           "PVSI 3 MOV R[LIGHT], C[A0.X+LIGHT]", "PVSI 4 MOV R0, V[FOO]", "LCV 7 1 2 3 4 C7:", "LCV 8 ::",
           "PVSI 5 MOV R0, C[C7]"});
    EXPECT_EQ(log_text(), error_line(1, "token ' V[LIGHT] ': non-numeric offset") +
                              error_line(6, "  Label 'FOO' in token 'V[FOO]' not found in Label List"));
    EXPECT_EQ(listing(1), "mov r0, v5");
    EXPECT_EQ(listing(2), "mov r0, c5");
    EXPECT_EQ(listing(3), "mov r5, c[a0.x+5]");
    EXPECT_EQ(listing(5), "mov r0, c7");
    ASSERT_EQ(p_.labels().size(), 2u);
    EXPECT_EQ(p_.image().first_constant, 5u);
    EXPECT_EQ(p_.image().last_constant, 8u);
}

// Names are cut to 63 characters. The version keeps 252 characters after its "vs." prefix, 255 in
// all, and a later VS line replaces it. Neither cut is reported as an error.
TEST_F(Pvs, LongLabelNamesAndVersionTextsAreCut) {
    const std::string name(70, 'N');
    const std::string text(300, '1');
    lines({("LABEL 3 " + name + ":").c_str(), ("VS " + text).c_str()});
    ASSERT_EQ(p_.labels().size(), 1u);
    EXPECT_EQ(p_.labels()[0].name, name.substr(0, 63));
    EXPECT_EQ(p_.version(), "vs." + text.substr(0, 252));
    EXPECT_EQ(p_.errors(), 0);
    p_.take_line("VS 1.1");
    EXPECT_EQ(p_.version(), "vs.1.1");
}

// Code 14 is written EXP in version 1.0 and EXPP in 0.8, where EXP means code 19 instead. The
// listing has to use the names of the run's version, or the same word would be shown under the
// wrong one.
TEST_F(Pvs, TheOpcodeSetFollowsTheVersion) {
    start(0x03, "1.0");
    lines({"PVSI 0 EXP R0, V0", "PVSI 1 EXPP R0, V0", "PVSI 2 LOG R0, V0", "PVSI 3 MOV OPOS, V0"});
    EXPECT_EQ(at(0)[0] & 0xFF, 14u);
    EXPECT_EQ(at(2)[0] & 0xFF, 15u);
    EXPECT_EQ(listing(0), "exp r0, v0");
    EXPECT_EQ(log_text(), error_line(2, " ' EXPP ' : unrecognized PVS Opcode") +
                              error_line(4, "token ' OPOS ': Valid Destination register type NOT found"));

    start(0x03, "0.8");
    lines({"PVSI 0 EXP R0, V0", "PVSI 1 EXPP R0, V0", "PVSI 2 LOG R0, V0"});
    EXPECT_EQ(at(0)[0] & 0xFF, 19u);
    EXPECT_EQ(at(1)[0] & 0xFF, 14u);
    EXPECT_EQ(at(2)[0] & 0xFF, 20u);
    EXPECT_EQ(listing(1), "expp r0, v0");
}

// Flag 1 prints errors and flag 2 prints warnings, while both counters run regardless. The second
// run can use the same log file because the first one wrote nothing to it.
TEST_F(Pvs, ReportsAreCountedWhateverTheFlagsSay) {
    start(0x00);
    lines({"PVSI 0 ADD R0, R1, R2, R3", "SSI 200"});
    EXPECT_EQ(p_.errors(), 1);
    EXPECT_EQ(p_.warnings(), 1);
    EXPECT_EQ(log_text(), "");

    start(0x02);
    lines({"PVSI 0 ADD R0, R1, R2, R3", "SSI 200"});
    EXPECT_EQ(log_text(), warning_line(1, "extra token 'R3' ignored"));
}

// Calls start_run() on the used parser, since start() would put a new one in its place and prove
// nothing. The constant range goes back to PVS_NOT_SET because 0 is a valid constant address; the
// instruction range goes back to 0.
TEST_F(Pvs, ARunStartsFromAnEmptyImage) {
    lines({"LMSF 3", "MOV R0, V0", "SEI", "LCV 1 1 1 1 1", "PVSI 0 ADD R0, R1, R2, R3"});
    p_.start_run(0x03, "1.0");
    const PvsImage& im = p_.image();
    EXPECT_EQ(im.first_constant, PVS_NOT_SET);
    EXPECT_EQ(im.last_constant, PVS_NOT_SET);
    EXPECT_EQ(im.first_instruction, 0u);
    EXPECT_EQ(im.last_instruction, 0u);
    EXPECT_EQ(im.xform_valid_instruction, 0u);
    EXPECT_TRUE(empty_at(3));
    EXPECT_EQ(im.constants[1][0], 0u);
    EXPECT_EQ(p_.errors() + p_.warnings() + p_.lines(), 0);
}

// The text is a normal form of the source: lower case, a single swizzle letter written four times,
// the plain xyzw left out and the address register put before the offset. Mixed signs stay as four
// characters, and fog shows its .x even when none was typed.
TEST_F(Pvs, TheListingTextOfAnInstruction) {
    struct Case {
        const char* source;
        const char* text;
    } cases[] = {
        {"MOV R0, V0", "mov r0, v0"},
        {"DP4 R1.X, -V0.XXYY, C[A0.X+4]", "dp4 r1.x, -v0.xxyy, c[a0.x+4]"},
        {"MAD R2.XYZ, R1, +-++C3.W, R0.YZWX", "mad r2.xyz, r1, +-++c3.wwww, r0.yzwx"},
        {"NOP", "nop r0"},
        {"MOV OT5.W, C[3+A0.Z].01XY", "mov oT5.w, c[a0.z+3].01xy"},
        {"MOV OFOG.X, V1", "mov oFog.x, v1"},
        {"MOV OFOG, V1", "mov oFog.x, v1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        start();
        p_.take_line(("PVSI 0 " + std::string(c.source)).c_str());
        EXPECT_EQ(listing(0), c.text);
    }
}

// 0x38 joins three flags: the line echo, the destination and the sources. With 0x10 alone the
// source operand is still traced.
TEST_F(Pvs, TheLineEchoAndOperandTraces) {
    start(0x38);
    p_.take_line("PVSI 0 MOV R1.X, -V0.Y");
    EXPECT_EQ(log_text(), "\n  1 = PVSI 0 MOV R1.X, -V0.Y"
                          "\n       dest op   <R>  <offset=1>  <we's=x>"
                          "\n       src op #0 <---->  <V>  <offset=0>  <swizzle=yyyy>");
    start(0x10);
    p_.take_line("PVSI 0 MOV R1, C[A0.W+2]");
    // The log still holds the first run's text, so the new line is searched for instead of
    // comparing the whole.
    EXPECT_NE(log_text().find("\n       src op #0 <++++>  <C>  <A0.W>  <offset=2>  <swizzle=xyzw>"), std::string::npos);
}

// The first MOV comes before LMSF and is refused, so its comment is lost with it. The line of
// blanks becomes an empty line, and the slash inside a/b comes out as a semicolon.
TEST_F(Pvs, ThePviFileGetsCommentLinesAndPlacedInstructions) {
    open_pvi();
    lines({"; head", "", "MOV R0, V0 // note", "LMSF 4", "mov r1, v0 ; a/b", "SSI 200 ; x", "  \t", "BAD R0"});
    // Comments are upper case like the rest of the line; directives and
    // rejected lines leave nothing.
    EXPECT_EQ(pvi_text(), "; HEAD\n\nmov r1, v0" + std::string(35, ' ') + "   ; A;B\n\n");
}

}  // namespace
