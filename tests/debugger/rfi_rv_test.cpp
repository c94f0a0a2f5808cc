// The decoder debugger's register files: RFI lines naming audio-decoder
// fields and the commit of its registers, RV register and field lines with
// their complaints, and the commands loadRFI, loadRV and test.
#include <bit>
#include <cstdio>
#include <string>
#include <utility>

#include "debugger/rfi_rv.h"
#include "decoder_regs/register_database.h"
#include "tests/debugger/dialog_fixture.h"

namespace {
// Writes a small register file, loads it into the global register database and compares the
// simulated chip, the write log and the printed text with fixed values. An RFI load first collects
// field values in the database and then commits the audio decoder's registers, whereas an RV line
// acts on the register it names. Both loaders return 0 even when lines are refused, so bad lines
// can be told only by their messages. Most tests open a fresh board for each row and queue key
// presses, because the complaints wait for a key.
constexpr u32 RESET_AUDIO_DECOD = 0x700, DTO_MIXER_1 = 0x708, LAST_RESORT = 0x798, SPDIF_PORT_CNTL = 0x80C;
constexpr const char* KEYS = "keys = x x x x\n";
}  // namespace

using RegisterFileTest = DialogTest;

// A name needs white space after it to be recognised: "RESET_FIR_1=1" is dropped without a word,
// while "   RESET_FIR_1   ===   1" works. A leading Q_ is removed before the lookup, which is
// case-sensitive, so the warning for "Q_reset_fir_1" names 'reset_fir_1'.
TEST_F(RegisterFileTest, RfiLinesSetFieldsThatTheCommitWrites) {
    struct Case {
        const char* line;
        // Values follow C notation: 0x10 and 16 are the same, 010 is octal 8, 12abc stops at 12
        // and nothing at all is 0. They are held to the signed 32-bit range, so 0xFFFFFFFF becomes
        // 0x7FFFFFFF and -99999999999 becomes 0x80000000, while -1 sets all 32 bits.
        u32 offset, value;
        const char* message;  // "" when the line says nothing
    } cases[] = {
        {"Q_RESET_FIR_1 = 1", RESET_AUDIO_DECOD, 0x10, ""},
        {"RESET_FIR_1=1", RESET_AUDIO_DECOD, 0, ""},
        {"   RESET_FIR_1   ===   1 trailing words", RESET_AUDIO_DECOD, 0x10, ""},
        {"DTO_MIXER_1 = 0x10", DTO_MIXER_1, 0x10, ""},
        {"DTO_MIXER_1 = 16", DTO_MIXER_1, 0x10, ""},
        {"DTO_MIXER_1 = 010", DTO_MIXER_1, 8, ""},
        {"DTO_MIXER_1 = 12abc", DTO_MIXER_1, 12, ""},
        {"DTO_MIXER_1 = ", DTO_MIXER_1, 0, ""},
        {"LAST_RESORT = 0xFFFFFFFF", LAST_RESORT, 0x7FFFFFFF, ""},
        {"LAST_RESORT = -1", LAST_RESORT, 0xFFFFFFFF, ""},
        {"LAST_RESORT = -99999999999", LAST_RESORT, 0x80000000, ""},
        {"Q_reset_fir_1 = 1", RESET_AUDIO_DECOD, 0,
         "***WARNING: No 'reset_fir_1' field in reg. spec. (Press any key to continue...)\n"},
        {"SPDIF_OE = 1", RESET_AUDIO_DECOD, 0,
         "***WARNING: No 'SPDIF_OE' field in reg. spec. (Press any key to continue...)\n"},
        {"RM_AF_MACRO = 1", RESET_AUDIO_DECOD, 0,
         "***WARNING: (field: RM_AF_MACRO) Access to shared registers disabled! Press any key to continue...\n"},
    };
    for (const Case& c : cases) {
        open(KEYS);
        // The rows share one database, and a commit writes whatever it holds. A 0x10 left over
        // from the first row would reach the chip again in the second, which expects 0.
        register_database_reset_state();
        // The line ends in CR LF, so the carriage return must not disturb the value, not even in
        // the row where no value follows the equals sign.
        write("a.rfi", std::string(c.line) + "\r\n");
        testing::internal::CaptureStdout();
        EXPECT_EQ(loadRfiFile(RegisterDatabase, "a.rfi"), 0) << c.line;
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(chip().peek(c.offset), c.value) << c.line;
        EXPECT_EQ(out, std::string("--------------- Initialization from a.rfi ----------------\n") + c.message)
            << c.line;
    }
}

// The commit cuts a value to its field's 21 bits; a line longer than 255
// characters is skipped.
TEST_F(RegisterFileTest, RfiValuesAreCutToTheirFieldAndLongLinesAreSkipped) {
    open(KEYS);
    // The second line is 17 + 240 = 257 characters long. Had it been read, RESET_AUDIO_DECOD would
    // be 0x10 rather than 0.
    write("a.rfi", "DTO_MIXER_1 = 0x7FFFFFFF\nQ_RESET_FIR_1 = 1" + std::string(240, ' ') + "\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(loadRfiFile(RegisterDatabase, "a.rfi"), 0);
    testing::internal::GetCapturedStdout();
    // 0x7FFFFFFF cut to bits 20..0 leaves 0x1FFFFF.
    EXPECT_EQ(chip().peek(DTO_MIXER_1), 0x1FFFFFu);
    EXPECT_EQ(chip().peek(RESET_AUDIO_DECOD), 0u);
}

// Every line refused: the 34 registers of the audio decoder are still
// written, in the order of the map, with what the database held.
TEST_F(RegisterFileTest, RfiCommitsAllAudioRegistersInOrderEvenWhenEveryLineWasRefused) {
    open(KEYS);
    u32 dto = 0x1234;
    // Changes the database only. The value can reach the chip in no other way than through the
    // commit, which the last check relies on.
    RegisterDatabase.DTO_MIXER_1.DTO_MIXER_1.set(&dto);
    write("a.rfi", "# a heading\nNOSUCH = 1\n\nRESET_FIR_1=1\n");
    decoder_write_log().clear();
    testing::internal::CaptureStdout();
    EXPECT_EQ(loadRfiFile(RegisterDatabase, "a.rfi"), 0);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(decoder_write_log().size(), 34u);
    EXPECT_EQ(decoder_write_log().front().first, RESET_AUDIO_DECOD);
    EXPECT_EQ(decoder_write_log().back().first, LAST_RESORT);
    // Strictly rising offsets rule out a register written twice. Together with the count and the
    // two ends, this fixes the order of the whole commit.
    for (size_t i = 1; i < decoder_write_log().size(); ++i)
        EXPECT_GT(decoder_write_log()[i].first, decoder_write_log()[i - 1].first);
    EXPECT_EQ(chip().peek(DTO_MIXER_1), 0x1234u);
}

TEST_F(RegisterFileTest, RvLinesWriteRegistersAndFieldsOrSayWhatIsWrong) {
    struct Case {
        const char* text;
        // A field line keeps the register's other bits: SPDIF_OE is bit 16, so 0x5 becomes
        // 0x10005. An overflowing value is reported but still written, cut to its field: 7 in bits
        // 5..4 becomes 3, giving 0x30 | 0x5 = 0x35. The other complaints leave the register at
        // 0x5.
        u32 value;            // SPDIF_PORT_CNTL afterwards (0x5 before), or LAST_RESORT for its row
        const char* message;  // after the heading
    } cases[] = {
        {"SPDIF_PORT_CNTL.SPDIF_OE = 1", 0x10005, ""},
        {"SPDIF_PORT_CNTL 12345 // comment", 0x12345, ""},
        {"SPDIF_PORT_CNTL = 0x12345 # comment", 0x12345, ""},
        {"SPDIF_PORT_CNTL.SPDIF_UNDERFLOW_MODE 7", 0x35,
         "ERROR: Field Overflow SPDIF_PORT_CNTL.SPDIF_UNDERFLOW_MODE [5:4] = 0x7 in rv.txt Line: 1. Press any "
         "key...\n"},
        {"spdif_port_cntl 1", 0x5, "ERROR: Unknown register spdif_port_cntl in rv.txt Line: 1. Press any key...\n"},
        {"NOSUCH.SPDIF_OE 1", 0x5, "ERROR: Unknown register NOSUCH in rv.txt Line: 1. Press any key...\n"},
        {"SPDIF_PORT_CNTL.SPDIF_OE", 0x5, "ERROR : rv.txt Line: 1. Press any key...\n"},
        {"SPDIF_PORT_CNTL", 0x5, "ERROR: rv.txt Line: 1. Press any key...\n"},
        {"SPDIF_PORT_CNTL zz", 0x5, "ERROR: rv.txt Line: 1. Press any key...\n"},
        {"SPDIF_PORT_CNTL.NOSUCH 1", 0x5,
         "ERROR: Unknown field SPDIF_PORT_CNTL.NOSUCH in rv.txt Line: 1. Press any key...\n"},
        {"// only a comment\n\nspdif_port_cntl 1", 0x5,
         "ERROR: Unknown register spdif_port_cntl in rv.txt Line: 3. Press any key...\n"},
    };
    for (const Case& c : cases) {
        open(KEYS);
        // The non-zero start value shows whether a field line merges with what the chip holds and
        // whether a refused line leaves it alone.
        chip().poke(SPDIF_PORT_CNTL, 0x5);
        write("rv.txt", std::string(c.text) + "\n");
        testing::internal::CaptureStdout();
        EXPECT_EQ(loadRvFile(RegisterDatabase, "rv.txt"), 0) << c.text;
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(chip().peek(SPDIF_PORT_CNTL), c.value) << c.text;
        EXPECT_EQ(out, std::string("--------------- Initialization from rv.txt ----------------\n") + c.message)
            << c.text;
    }
}

// Each field written all-ones by an RV line over a register of zeros gives
// its bits, and only them, at the place the chip's register map gives it.
// The masks are the chip's, typed here, not taken from the generated rows.
TEST_F(RegisterFileTest, AnRvFieldLineSetsExactlyTheFieldsBits) {
    struct Case {
        const char* field;
        // The mask serves twice: shifted down it is the value to type, and unshifted it is the
        // register value expected.
        u32 offset, bits;
    } cases[] = {
        {"ADC_CNTL0.Y_INPUT_SEL", 0x400, 0x00000007},
        {"ADC_CNTL0.C_INPUT_SEL", 0x400, 0x00000070},
        {"ADC_CNTL0.Y_TUNE_START", 0x400, 0x80000000},
        {"STANDARD_SELECT.YC_MODE", 0x414, 0x00000004},
        {"STANDARD_SELECT.STANDARD_SEL", 0x414, 0x00000003},
        {"HS_PULSE_WIDTH.HS_GENLOCKED", 0x49C, 0x00000100},
        {"HS_PULSE_WIDTH.HS_SYNC_IN_WIN", 0x49C, 0x00000200},
        {"HOSTINTF_PORT_CNTL.FIFO_RW_MODE", 0x03C, 0x00300000},
        {"INT_CNTL.FB_INT0_EN", 0x02C, 0x00000200},
        {"BYPASS_AUDIO_DECOD.BYPASS_DEMOD_1", 0x704, 0x0000FE00},
        {"LAST_RESORT.LAST_RESORT", 0x798, 0xFFFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        open(KEYS);
        // A field line carries the register's other bits over, so any bit left set here would
        // appear in the written value next to the field's own.
        chip().poke(c.offset, 0);
        char line[80];  // the field's all-ones value, in hexadecimal as RV files write it
        // Shifting out the trailing zeros turns a mask into the field's largest value: 0xFE00 has
        // nine of them and gives 7F, and 0x00300000 gives 3.
        std::snprintf(line, sizeof line, "%s %X\n", c.field, c.bits >> std::countr_zero(c.bits));
        write("rv.txt", line);
        // Leaves only the load's own writes in the log, so the check for a non-empty log means
        // that the line itself wrote something.
        decoder_write_log().clear();
        testing::internal::CaptureStdout();
        EXPECT_EQ(loadRvFile(RegisterDatabase, "rv.txt"), 0);
        testing::internal::GetCapturedStdout();
        // Must stop the test here, because back() on an empty log is undefined.
        ASSERT_FALSE(decoder_write_log().empty());
        // Compares what was sent, offset and value together, rather than reading the register back
        // from the chip.
        EXPECT_EQ(decoder_write_log().back(), (std::pair<u16, u32>(static_cast<u16>(c.offset), c.bits)));
    }
}

// A field of all 32 bits takes any value; a line beyond 258 characters is
// reported with its number and skipped, and the load goes on.
TEST_F(RegisterFileTest, RvTakesAWholeRegisterFieldAndReportsLongLines) {
    open(KEYS);
    // The second line is 20 + 250 = 270 characters long, though its excess is all comment. The
    // third line must still be read as a line of its own and not as the tail of the second.
    write("rv.txt", "LAST_RESORT.LAST_RESORT FFFFFFFF\nSPDIF_PORT_CNTL 1 //" + std::string(250, 'x') +
                        "\nSPDIF_PORT_CNTL 2\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(loadRvFile(RegisterDatabase, "rv.txt"), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(chip().peek(LAST_RESORT), 0xFFFFFFFFu);
    EXPECT_EQ(chip().peek(SPDIF_PORT_CNTL), 2u);
    // For a field of 32 bits the limit 1 << 32 does not fit in a u32, so a plain comparison
    // against it could report an overflow where none is possible.
    EXPECT_EQ(out.find("Overflow"), std::string::npos);
    EXPECT_NE(out.find("ERROR: rv.txt Line: 2. Press any key...\n"), std::string::npos) << out;
}

TEST_F(RegisterFileTest, CommandsAskForTheFileAndReportTheLoad) {
    struct Case {
        // The commands take no arguments: the file name comes from the answer typed at the prompt.
        // Only its first word counts, so "RV.TXT extra" opens the file written below as rv.txt,
        // and the messages repeat the name as it was typed.
        void (*command)();
        const char* answer;
        const char* expected;
        bool loads;
    } cases[] = {
        {cmdLoadRv, "RV.TXT extra\n",
         "Enter RV file name: --------------- Initialization from RV.TXT ----------------\nLoaded successfully: "
         "RV.TXT\n", true},
        {cmdLoadRv, "nothing.txt\n",
         "Enter RV file name: ***ERROR 1: Cannot open nothing.txt\n***ERROR: during loadRV: nothing.txt ---> Press "
         "any key to continue...\n", false},
        {cmdLoadRfi, "x\n",
         "Enter RFI file name: ***ERROR 1: Cannot open x\n***ERROR: during loadRFI: x ---> Press any key to "
         "continue...\n", false},
    };
    for (const Case& c : cases) {
        // A single key press is queued, enough for the one prompt that a failed load shows.
        open("keys = x\n");
        write("rv.txt", "SPDIF_PORT_CNTL 77\n");
        EXPECT_EQ(run(c.answer, c.command), c.expected);
        // The key must be used up exactly when the expected text asks for one: a failed load waits
        // for it, while a successful load must leave it in the queue.
        EXPECT_TRUE(sim::current().keyboard().exhausted() == (std::string(c.expected).find("any key") != std::string::npos))
            << c.answer;
        // The 77 in the file is hex. In the rows whose file cannot be opened the register must not
        // hold it.
        EXPECT_EQ(chip().peek(SPDIF_PORT_CNTL) == 0x77, c.loads) << c.answer;
    }
}

// test dumps the database's register, not the chip's.
TEST_F(RegisterFileTest, TestDumpsTheDatabaseValueWithoutReadingTheChip) {
    open();
    // The chip and the database get different values, so the printed 0x1234 shows which of the two
    // was dumped.
    chip().poke(DTO_MIXER_1, 0x55);
    u32 v = 0x1234;
    RegisterDatabase.DTO_MIXER_1.DTO_MIXER_1.set(&v);
    testing::internal::CaptureStdout();
    cmdTestRegisterDump();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "- Value of DTO_MIXER_1 [VIPI2C:0x708] = 0x1234\n--- DTO_MIXER_1 = 0x1234\t\t[20:0] = 0x1234\n");
}
