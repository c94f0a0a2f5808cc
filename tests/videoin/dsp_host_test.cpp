// DSP host commands on the simulated board: the mailbox writes in their
// order, the operator's periods, the firmware check, the table's check,
// listings and packing, running a command for a program and for the
// operator from a script, and the simulated firmware's answers.
#include <cstdio>
#include <string>
#include <vector>

#include "tests/assertion_ending.h"
#include "platform/sim/adapter/adapter.h"
#include "debugger/console.h"
#include "videoin/decoder.h"
#include "display/dualcrtc.h"
#include "videoin/dsp_host.h"
#include "tests/videoin/decoder_write_log.h"
#include "tests/qrl/qrl_fixture.h"
#include "decoder_regs/register_database.h"
#include "tests/scoped_override.h"
#include "videoin/videoin.h"
#include "videoin/vip.h"

namespace {
// The mailbox's offsets, from the register database.
const u16 INT_CNTL = static_cast<u16>(RegisterDatabase.INT_CNTL.offset);
const u16 FB_INT = static_cast<u16>(RegisterDatabase.FB_INT.offset);
// The mailbox uses the two scratch registers that the database lists as FB_SCRATCH0 and
// FB_SCRATCH1. The offsets are narrowed to u16 to match the pairs in the write log.
const u16 DSP_SCRATCH0 = static_cast<u16>(RegisterDatabase.FB_SCRATCH0.offset);
const u16 DSP_SCRATCH1 = static_cast<u16>(RegisterDatabase.FB_SCRATCH1.offset);
// Starts the board with firmware already running, so these tests need no download. Cases append
// their own faults and keys to it.
const char* const FIRMWARE = "board1.dsp_firmware = running\n";


// The search resumes one character after each match, so overlapping matches count separately.
size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Sends a command that is expected to be answered. It uses EXPECT because ASSERT cannot be used in
// a function that returns a value; should the send fail without an answer, the caller gets 0xDEAD,
// which no test expects.
u32 send(u32 command, u32 argument = 0) {
    u32 answer = 0xDEAD;
    EXPECT_EQ(dsphc_send(command, argument, &answer), 1) << std::hex << command;
    return answer;
}
}  // namespace

class DspHostTest : public QrlTest {
  protected:
    // Closes the script, which also deletes the temporary file, before the base class takes the
    // board down. A test that closes its script earlier has to set script_ to null.
    void TearDown() override {
        if (script_ != nullptr) std::fclose(script_);
        QrlTest::TearDown();
    }
    sim::Machine& open(const std::string& text = FIRMWARE) {
        EXPECT_EQ(detect_and_open(text), 1);
        videoin_install();
        // Comes last, so each board starts with an empty log that holds nothing from detection or
        // installation.
        log_decoder_writes();
        return sim::current();
    }
    // The operator's answers, as the command stream.
    void script(const std::string& lines) {
        // There is room for one stream only, so a test that needs a second script closes the first
        // one before calling this again.
        script_ = std::tmpfile();
        std::fputs(lines.c_str(), script_);
        // The writes leave the position at the end of the file; without going back the reader
        // would find no lines.
        std::rewind(script_);
        dbgCurrentStream = script_;
    }
    sim::Decoder2& chip() { return static_cast<sim::Decoder2&>(*board().blocks().vip.devices[0]); }
    FILE* script_ = nullptr;
};

// The two programs differ only in the text they print; the register writes and the answer must be
// the same for both.
TEST_F(DspHostTest, SendingWritesTheMailboxInOrderAndAcknowledgesTheAnswer) {
    for (DualcrtcVariant variant : {DUALCRTC_VARIANT_STANDARD, DUALCRTC_VARIANT_LOOPBACK}) {
        SCOPED_TRACE(variant);
        open();
        ScopedOverride<DualcrtcVariant> program(dualcrtc_variant, variant);
        testing::internal::CaptureStdout();
        u32 answer = 0;
        // The low byte is the command id, 0x34 = 52, and the byte above it its argument, 5. The
        // second word goes into the other scratch register unchanged.
        ASSERT_EQ(dsphc_send(0x0534, 0x1234, &answer), 1);
        EXPECT_EQ(answer, 0x21u);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out, variant == DUALCRTC_VARIANT_STANDARD ? "Waiting for DSP host command ID=52...\n"
                                                            : "Waiting for DSP to execute host command ID=52...\n");
        // INT_CNTL's power-on enables (0x200) are kept, its high bits dropped.
        EXPECT_EQ(decoder_write_log(), (DecoderWrites{{INT_CNTL, 0x02000200},
                                    {DSP_SCRATCH0, 0x0534},
                                    {DSP_SCRATCH1, 0x1234},
                                    {FB_INT, 0x80},
                                    {INT_CNTL, 0x02000200}}));
        // The last logged write has bit 25 set, yet the bit reads back as 0: writing a one clears
        // the pending answer.
        EXPECT_EQ(chip().peek(INT_CNTL) & 0x02000000, 0u) << "the answer is acknowledged";
        ASSERT_EQ(chip().dsp().commands.size(), 1u);
        EXPECT_EQ(chip().dsp().commands[0].argument, 0x1234u);
        sim::shutdown();
    }
}

// The key a buys another five seconds and ESC ends the wait after them, so the prompt appears
// twice and about ten simulated seconds pass.
TEST_F(DspHostTest, AnUnansweredCommandAsksTheOperatorEveryFiveSeconds) {
    sim::Machine& m = open(std::string(FIRMWARE) + "fault = dsp_no_answer\nkeys = a ESC\n");
    testing::internal::CaptureStdout();
    const u64 start = m.clock().now_ns();
    u32 answer = 0xDEAD;
    EXPECT_EQ(dsphc_send(0x35, 0, &answer), 0);
    const u64 passed = m.clock().now_ns() - start;
    const std::string prompt = "After 5 s DSP has not finished. Press ESC to quit, any key for next 5 s...\n";
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Waiting for DSP host command ID=53...\n" + prompt + prompt);
    EXPECT_GE(passed, 10'000'000'000u);
    EXPECT_LT(passed, 15'000'000'000u) << "two periods and the polls that end them";
    // A send that is given up must leave the caller's variable as it was.
    EXPECT_EQ(answer, 0xDEADu);
    EXPECT_TRUE(m.keyboard().exhausted());
}

// The key x is there only to be left over: a ping that asked the operator would use it up. The
// second case has no firmware running and so tests the time limit.
TEST_F(DspHostTest, ThePingSendsCommand9AndGivesUpAfterASecondWithoutAsking) {
    struct Case {
        const char* machine;
        int result;
    } cases[] = {
        {"board1.dsp_firmware = running\nkeys = x\n", 1},
        {"keys = x\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        sim::Machine& m = open(c.machine);
        testing::internal::CaptureStdout();
        const u64 start = m.clock().now_ns();
        EXPECT_EQ(dsphc_ping(), c.result);
        const u64 passed = m.clock().now_ns() - start;
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_FALSE(m.keyboard().exhausted()) << "no key is read";
        if (c.result == 0) {
            EXPECT_GE(passed, 1'000'000'000u);
            EXPECT_LT(passed, 2'000'000'000u);
            // Without an answer there is nothing to acknowledge, so the last INT_CNTL write of the
            // answered case is missing. The ping has no argument and leaves the second scratch
            // register alone in both cases.
            EXPECT_EQ(decoder_write_log(), (DecoderWrites{{INT_CNTL, 0x02000200}, {DSP_SCRATCH0, 9}, {FB_INT, 0x80}}));
        } else {
            EXPECT_EQ(decoder_write_log(),
                      (DecoderWrites{{INT_CNTL, 0x02000200}, {DSP_SCRATCH0, 9}, {FB_INT, 0x80}, {INT_CNTL, 0x02000200}}));
        }
        sim::shutdown();
    }
}

// Values are shifted to their field's lowest bit and joined with the id. Volume 64, 64, 1 gives
// 0x40 << 8 | 0x40 << 16 | 1 << 24 | 0x16 = 0x01404016. Fields from bit 32 up go into the high
// word: for the scaler, 100 lands at its bit 0 and 820 = 0x334 at its bit 16. In the PWM case 0x1F
// covers bits 8 to 12 and the period starts at bit 12, so the period of 2 reads back as 3.
TEST_F(DspHostTest, ArgumentsArePackedIntoTheirFieldsUnmasked) {
    struct Case {
        const char* name;
        std::vector<u32> values;
        u32 low, high;
    } cases[] = {
        {"dsp_set_audio_volume", {64, 64, 1}, 0x01404016, 0},
        {"dsp_set_video_scaler_horizontal", {720, 100, 820}, 0x0002D0C3, 0x03340064},
        {"dsp_set_pwm", {0x1F, 2, 0x1234}, 0x12343F54, 0},  // enable 0x1F reaches into the period's bits
        {"dsp_download_check_CRC", {2, 4096, 0xCAFEF00D}, 0x100002C1, 0xCAFEF00D},
        {"<generic>", {0x00000521, 0x89ABCDEF}, 0x00000521, 0x89ABCDEF},
        {"dsp_get_video_standard", {}, 0x35, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int row = -1;
        // Rows are looked up by name, not by position. A null name ends the table, and a name that
        // is not found leaves row at -1, which stops the test before the table is indexed.
        for (int i = 0; dsphc_table[i].name != nullptr; ++i)
            if (std::string(dsphc_table[i].name) == c.name) row = i;
        ASSERT_GE(row, 0);
        // Zeros fill the places the case does not supply, so a command with fewer arguments adds
        // no stray bits.
        u32 values[4] = {};
        std::copy(c.values.begin(), c.values.end(), values);
        u32 low = 0, high = 0;
        dsphc_pack(dsphc_table[row], values, &low, &high);
        EXPECT_EQ(low, c.low);
        EXPECT_EQ(high, c.high);
    }

    // A field across bit 32 has no packing: the assertion ends the program.
    DSPHC_ROW straddling = dsphc_table[51];
    // Works on a copy of the row, so the shared table stays intact for the other tests. The field
    // runs from bit 28 to bit 35, over the border between the two words.
    straddling.args[0] = {"across", 35, 28, nullptr};
    u32 values[4] = {1, 2, 3, 0}, low = 0, high = 0;
    EXPECT_ASSERTION(dsphc_pack(straddling, values, &low, &high), "lsb >= 32");
}

TEST_F(DspHostTest, StatusCodesHaveTheirNames) {
    const char* names[] = {"DSP_OK",
                           "DSP_INVALID_PARAMETER",
                           "DSP_MISSING_PARAMETER",
                           "DSP_UNKNOWN_COMMAND",
                           "DSP_UNSUCCESS",
                           "DSP_BUSY",
                           "DSP_RESET_REQUIRED",
                           "DSP_UNKNOWN_RESULT",
                           "DSP_CRC_ERROR",
                           "DSP_AUDIO_GAIN_ADJ_FAIL",
                           "DSP_AUDIO_GAIN_CHK_ERROR",
                           "DSP_WARNING"};
    // The codes are consecutive from 0x21, so the code minus 0x21 is the index: 0x29 gives
    // names[8], DSP_CRC_ERROR.
    for (u8 s = 0x21; s <= 0x2C; ++s) EXPECT_STREQ(dsphc_status_name(s), names[s - 0x21]);
    // 0x20 and 0x2D lie directly outside the named range, which catches a bound that is off by
    // one.
    for (u8 s : {0x00, 0x20, 0x2D, 0xFF}) EXPECT_STREQ(dsphc_status_name(s), "Unknown Status Code") << int(s);
}

TEST_F(DspHostTest, TheTableCheckCountsTheCommandsAndNamesAFieldOutOfPlace) {
    // The key is meant for the page pause at the end of this test; the checks before that must not
    // read it.
    open("keys = x\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(dsphc_check_table(), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "# Of Host Commands: 54\n");

    struct Case {
        const char* what;
        // Damages one row of a private copy. The row's index is the number in parentheses at the
        // end of the expected error line.
        void (*spoil)(DSPHC_ROW* rows);
        std::string out;
    } cases[] = {
        {"msb below lsb", [](DSPHC_ROW* rows) { rows[17].args[0] = {"video standard", 20, 24, nullptr}; },
         "INTERNAL ERROR: Wrong field position [MSB<LSB]: dsp_set_video_standard DWORD ID=52 nArg=1 RetInfo=yes (17)\n"
         "  --- video standard [20:24]\n"},
        {"past bit 31 of a DWORD", [](DSPHC_ROW* rows) { rows[1].args[0].msb = 32; },
         "INTERNAL ERROR: Field position overflow: dsp_reset DWORD ID=8 nArg=1 RetInfo=no (1)\n"
         "  --- reset mask [32:8]\n"},
        {"into the id byte", [](DSPHC_ROW* rows) { rows[51].args[0].lsb = 7; },
         "INTERNAL ERROR: Field position overflow: dsp_set_video_scaler_horizontal LONG ID=195 nArg=3 RetInfo=yes "
         "(51)\n  --- output width [19:7]\n"},
        {"five arguments",
         [](DSPHC_ROW* rows) {
             // The excess is in the count, so the report names the row but prints no field line
             // below it.
             rows[15].arg_count = 5;
             rows[15].args[3] = {"extra", 31, 24, nullptr};
         },
         "INTERNAL ERROR: Too many arguments: dsp_configure_i2s_port DWORD ID=40 nArg=5 RetInfo=no (15)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The 56 rows are the generic one, the 54 commands that are counted, and the closing row
        // with the null name. Without that last one the check would run past the end of the copy.
        std::vector<DSPHC_ROW> rows(dsphc_table, dsphc_table + 56);
        c.spoil(rows.data());
        testing::internal::CaptureStdout();
        // An error makes the result 0 but does not end the check: the count after it still covers
        // the whole table.
        EXPECT_EQ(dsphc_check_rows(rows.data()), 0);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out + "# Of Host Commands: 54\n");
    }

    // Ten errors of two lines each fill a page.
    std::vector<DSPHC_ROW> rows(dsphc_table, dsphc_table + 56);
    // Starts after the generic row and passes over rows without arguments, which have no field to
    // spoil. Bit 9 as the top and bit 10 as the bottom put the field the wrong way round.
    for (int r = 1, spoilt = 0; spoilt < 10; ++r)
        if (rows[r].arg_count > 0) rows[r].args[0] = {"x", 9, 10, nullptr}, ++spoilt;
    testing::internal::CaptureStdout();
    EXPECT_EQ(dsphc_check_rows(rows.data()), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(count_of(out, "--- More ---\n"), 1u);
    // The tenth error completes the page of 20 lines, so the pause falls right before the closing
    // count and no further error may follow it.
    EXPECT_EQ(out.substr(out.find("--- More ---")), "--- More ---\n# Of Host Commands: 54\n");
    EXPECT_TRUE(sim::current().keyboard().exhausted());
}

// The list has 55 rows, the generic one and 54 commands, so it pauses after rows 24 and 48 and
// uses both keys.
TEST_F(DspHostTest, TheCommandListPausesAfterEvery24Rows) {
    open("keys = 1 2\n");
    testing::internal::CaptureStdout();
    dsphc_list_commands();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string dashes = "----------------------------\n";
    // 45 characters are the 40 of the generic row with its line end and the five of the next row's
    // start, which shows that the ids jump from 0 to 8.
    EXPECT_EQ(out.substr(0, dashes.size() + 45), dashes + "ID=0\t<generic>\tLONG  nArg=2 RetInfo=yes\n"
                                                          "ID=8\t");
    EXPECT_NE(out.find("ID=52\tdsp_set_video_standard\tDWORD nArg=1 RetInfo=yes\n"), std::string::npos);
    EXPECT_EQ(count_of(out, "\nID="), 55u);
    EXPECT_EQ(count_of(out, "--- More ---\n"), 2u);
    const std::string last = "ID=198\tdsp_set_vbi_vertical\tLONG  nArg=2 RetInfo=yes\n" + dashes;
    EXPECT_EQ(out.substr(out.size() - last.size()), last);
    EXPECT_TRUE(sim::current().keyboard().exhausted());
}

TEST_F(DspHostTest, AProgramsRequestGetsItsAnswerInTheFirstSlot) {
    // Makes the firmware answer command 0x34 with 0x26, DSP_BUSY, for the case further down; the
    // other commands answer normally.
    open(std::string(FIRMWARE) + "fault = dsp_answer 0x34 0x26\n");
    // Clears the enables so that the write which sets the answer interrupt can be seen, then drops
    // this write from the log.
    decoder_write_reg(INT_CNTL, 0);
    decoder_write_log().clear();
    testing::internal::CaptureStdout();
    // A command without arguments: the record's one answer slot is its own.
    auto* request = new DSPHC_REQUEST{0x35, {7, 7, 7, 7}};
    EXPECT_EQ(dsphc_run(request), 1);
    // The sevens are ignored as arguments, because this command takes none, and the first of them
    // is replaced by the answer.
    EXPECT_EQ(request->args[0], 0x21u);
    delete request;
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "# Of Host Commands: 54\nWaiting for DSP host command ID=53...\n");
    // The answer interrupt is enabled before the send; a direct send does not.
    ASSERT_GE(decoder_write_log().size(), 2u);
    // The run first writes the enable, 0x200, by itself; the send then writes the same value
    // together with bit 25.
    EXPECT_EQ(decoder_write_log()[0], (std::pair<u16, u32>{INT_CNTL, 0x200}));
    EXPECT_EQ(decoder_write_log()[1], (std::pair<u16, u32>{INT_CNTL, 0x02000200}));
    decoder_write_reg(INT_CNTL, 0);
    decoder_write_log().clear();
    testing::internal::CaptureStdout();
    send(0x35);
    testing::internal::GetCapturedStdout();
    // With the enables at 0 a direct send writes bit 25 alone, so a caller that wants the
    // interrupt enabled has to do that first.
    EXPECT_EQ(decoder_write_log()[0], (std::pair<u16, u32>{INT_CNTL, 0x02000000}));

    struct Case {
        DSPHC_REQUEST request;
        // An answer alone is not success: 0x26 is returned in the slot but the result is 0. An
        // unknown id is not sent at all, and the slot keeps the 1 it came with.
        int result;
        u32 answer;
        const char* out;
    } cases[] = {
        {{0x34, {5}}, 0, 0x26, "# Of Host Commands: 54\nWaiting for DSP host command ID=52...\n"},
        {{0x99, {1}}, 0, 1, "# Of Host Commands: 54\nUnknown Host Command ID\n"},
        {{0x16, {64, 64, 1}}, 1, 0x21, "# Of Host Commands: 54\nWaiting for DSP host command ID=22...\n"},
    };
    // The reference is not const because the run writes the answer into the case's own request.
    for (Case& c : cases) {
        SCOPED_TRACE(c.request.id);
        testing::internal::CaptureStdout();
        EXPECT_EQ(dsphc_run(&c.request), c.result);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
        EXPECT_EQ(c.request.args[0], c.answer);
    }
    // The volume command was the last one sent, so its packed word is at the back of the list.
    EXPECT_EQ(chip().dsp().commands.back().word, 0x01404016u);
}

TEST_F(DspHostTest, TheOperatorChoosesTheCommandAndEachArgumentFromTheStream) {
    // Keys and typed lines come from different sources: the three keys answer the pauses in the
    // lists, while the answers to the prompts come from the script.
    open(std::string(FIRMWARE) + "keys = 1 2 3\n");
    // The first run reads a question mark, an empty line for the generic command, 0x09 and 0. The
    // second reads 999, which is refused, then 52, a question mark, abc, which is refused, and
    // 0x10. The third reads only 53.
    script("?\n\n0x09\n0\n999\n52\n?\nabc\n0x10\n53\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(dsphc_run(nullptr), 1);
    EXPECT_EQ(dsphc_run(nullptr), 1);
    EXPECT_EQ(dsphc_run(nullptr), 1);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string dashes = "----------------------------\n";
    // The generic row, picked by an empty line after the list.
    const std::string generic =
        "# Of Host Commands: 54\nCommand ID <generic>/(?/decimal ID#): ?\n" + dashes;
    EXPECT_EQ(out.substr(0, generic.size()), generic);
    EXPECT_EQ(count_of(out, "--- More ---\n"), 3u) << "two in the list, one in the values";
    const std::string run_generic =
        "Command ID <generic>/(?/decimal ID#): \n"
        "<FB_SCRATCH0> [31:0] (?/<0x hex, 0 octal, else decimal>):0x09\nDec=9 Hex=0x9\n"
        "<FB_SCRATCH1> [63:32] (?/<0x hex, 0 octal, else decimal>):0\nDec=0 Hex=0x0\n"
        "FB_SCRATCH0 = 0x9\nFB_SCRATCH1 = 0x0\nWaiting for DSP host command ID=9...\n"
        "Return: 0x00000021\n(status:33=DSP_OK, info:0)\n";
    EXPECT_NE(out.find(dashes + run_generic), std::string::npos) << out;
    // An unknown id asks again; '?' lists the standards from 1; text that is
    // no number asks again.
    std::string values = "Value---Description---------\n";
    // The values count from 1, so the 0x10 typed later is the 16th entry, SECAM-D.
    const char* standards[] = {"NTSC-M",  "NTSC-N",  "NTSC-433", "NTSC-J",  "PAL-B",   "PAL-D",   "PAL-G",
                               "PAL-H",   "PAL-I",   "PAL-N",    "PAL-Ncombination",   "PAL-M",   "PAL-60",
                               "SECAM",   "SECAM-B", "SECAM-D",  "SECAM-G", "SECAM-H", "SECAM-K", "SECAM-K1",
                               "SECAM-L", "SECAM-L1", "480i",    "480p",    "540p",    "720p",    "1080i"};
    for (int i = 0; i < 27; ++i) {
        values += std::to_string(i + 1) + "\t" + standards[i] + "\n";
        // The pause comes after 24 values, as in the command list, and takes the third key.
        if (i == 23) values += "--- More ---\n";
    }
    const std::string prompt = "<video standard> [15:8] (?/<0x hex, 0 octal, else decimal>):";
    // 0x10 goes into bits 8 to 15 above the id 0x34, so the first word sent is 0x1034. A refused
    // entry repeats only its own prompt, and the command chosen before it is kept.
    const std::string run_standard = "# Of Host Commands: 54\nCommand ID <generic>/(?/decimal ID#): 999\n"
                                     "Unknown Host Command ID\nCommand ID <generic>/(?/decimal ID#): 52\n" +
                                     prompt + "?\n" + values + dashes + prompt + "abc\n" + prompt +
                                     "0x10\nDec=16 Hex=0x10\nFB_SCRATCH0 = 0x1034\nFB_SCRATCH1 = 0x0\n"
                                     "Waiting for DSP host command ID=52...\nReturn: 0x00000021\n"
                                     "(status:33=DSP_OK, info:0)\n";
    EXPECT_NE(out.find(run_standard), std::string::npos) << out;
    // The get answers the standard as information.
    EXPECT_EQ(out.substr(out.find("Command ID <generic>/(?/decimal ID#): 53\n")),
              "Command ID <generic>/(?/decimal ID#): 53\nFB_SCRATCH0 = 0x35\nFB_SCRATCH1 = 0x0\n"
              "Waiting for DSP host command ID=53...\nReturn: 0x00001021\n(status:33=DSP_OK, info:16)\n");
    EXPECT_TRUE(sim::current().keyboard().exhausted());
}

// The same busy answer that gives a program the result 0 is reported on the screen here, and the
// run still returns 1.
TEST_F(DspHostTest, TheOperatorIsToldWhenTheAnswerIsNotOk) {
    struct Case {
        const char* machine;
        std::string tail;
    } cases[] = {
        {"fault = dsp_answer 0x34 0x26\nkeys = x\n",
         "Return: 0x00000026\n(status:38=DSP_BUSY, info:0)\nERROR: Host Command has no DSP_OK!\nPress any key...\n"},
        {"fault = dsp_answer 0x34 never\nkeys = ESC x\n",
         "After 5 s DSP has not finished. Press ESC to quit, any key for next 5 s...\n"
         "ERROR: Host Command failed!\nPress any key...\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        sim::Machine& m = open(std::string(FIRMWARE) + c.machine);
        script("52\n5\n");
        testing::internal::CaptureStdout();
        EXPECT_EQ(dsphc_run(nullptr), 1);
        const std::string out = testing::internal::GetCapturedStdout();
        // Only the end of the output is compared; the prompts before it belong to the test of the
        // operator's dialogue.
        EXPECT_EQ(out.substr(out.size() - c.tail.size()), c.tail);
        EXPECT_TRUE(m.keyboard().exhausted());
        sim::shutdown();
        std::fclose(script_);
        // Without this TearDown would close the same stream a second time.
        script_ = nullptr;
        reset_state();
    }
}

TEST_F(DspHostTest, TheFirmwareKeepsSettingsAndAnswersTheQueries) {
    struct Case {
        const char* what;
        const char* machine;
        // Sent in order on the fresh board of the case, each expected to be answered, to bring the
        // firmware into the state that the last command queries.
        std::vector<u32> before;  // commands sent first
        // Settings come back above the status byte 0x21. Active transfers are one bit each from
        // bit 8, so 1 to 6 give 0x7E00, and with 1 switched off again 2 alone gives 0x400. The
        // volume word 0x01404016 returns as 0x01404021, its id replaced by the status. The unknown
        // id 0x60 gets 0x24, DSP_UNKNOWN_COMMAND.
        u32 command, answer;
    } cases[] = {
        {"transfers 1 to 6", "", {0x11A, 0x21A, 0x31A, 0x41A, 0x51A, 0x61A}, 0x1C, 0x7E21},
        {"ping 0x209 clears them", "", {0x11A, 0x61A, 0x209}, 0x1C, 0x21},
        {"reset mask 2 clears them", "", {0x11A, 0x208}, 0x1C, 0x21},
        {"deactivating one", "", {0x11A, 0x21A, 0x11B}, 0x1C, 0x421},
        {"video standard 5", "", {0x534}, 0x35, 0x521},
        {"volume", "", {0x01404016}, 0x17, 0x01404021},
        {"PWM fields as set", "", {0x12343F54}, 0x55, 0x12343F21},
        {"audio standard and the detected signals", "board1.audio_signals = 0x03\n", {0x711}, 0x12, 0x030721},
        {"locked to a TV signal", "board1.tv_signal = yes\n", {}, 0x4D, 0x0F0221},
        {"no TV signal", "board1.tv_signal = no\n", {}, 0x4D, 0x21},
        {"625 lines for PAL-B", "", {0x534}, 0x4E, 625u << 8 | 0x21},
        {"an unknown id", "", {}, 0x60, 0x24},
        {"a table command without a model", "", {}, 0x29, 0x21},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(std::string(FIRMWARE) + c.machine);
        testing::internal::CaptureStdout();
        for (u32 command : c.before) send(command);
        EXPECT_EQ(send(c.command), c.answer);
        testing::internal::GetCapturedStdout();
        sim::shutdown();
    }

    // A DSP block reset stops the firmware.
    open();
    // Shows the firmware alive first, so that the failing ping below can be put down to the reset.
    EXPECT_EQ(dsphc_ping(), 1);
    decoder_reset_block(2);
    EXPECT_EQ(dsphc_ping(), 0);
}
