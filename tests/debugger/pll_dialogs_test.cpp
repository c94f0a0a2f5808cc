// The PLL, tuner and mixer dialogs answered by a script: the PLL search
// and programming, dividers given by hand, the PLL frequencies, the mixer
// frequency words and their range, the tuner standards, the tuner bytes,
// and every dialog ending without a write when its script ends.
#include <cmath>
#include <string>
#include <vector>

#include "debugger/pll_dialogs.h"
#include "decoder_regs/register_names.h"
#include "tests/debugger/decoder_dialog_fixture.h"
#include "tests/videoin/board_i2c_fixture.h"
#include "videoin/i2c_bus.h"

namespace {
// Runs each debugger command as a whole dialog: open() sets up a fresh board, script() queues the
// typed answers, and output_of() runs the command and returns what it printed. The checks then
// compare that text with what reached the hardware, read from the decoder write log, the DSP
// command list or the I2C log. The order open, script, run matters, because the per-row
// expectations count writes from an empty log. Several commands may share one script, each taking
// up the answers where the previous one stopped.
constexpr u32 DTO_MIXER_1_OFFSET = decoder_register_offset("DTO_MIXER_1");
constexpr u32 DTO_1_MIXER_3 = decoder_register_offset("DTO_1_MIXER_3");
constexpr const char* ABORTED_LINE = "***ERROR: No input -- command aborted.";

// The values written to one decoder register.
std::vector<u32> writes_to(u32 offset) {
    // Keeps order and repeats, so comparing the result with a one-element vector also proves that
    // the register was written exactly once.
    std::vector<u32> v;
    for (const auto& [off, value] : decoder_write_log())
        if (off == offset) v.push_back(value);
    return v;
}
}  // namespace

class PllDialogTest : public DecoderDialogTest {};

// The register word is P << 24 | N << 11 | M. With M 66, N 840 and P 6 that is 0x6000000 +
// 0x1A4000 + 0x42 = 0x61A4042.
TEST_F(PllDialogTest, SetMnpProgramsTheChosenPllWithTheDividersGiven) {
    open();
    // Answers that are no number, or no PLL, are asked again.
    script("x\n66\n840\n\n6\n4\nDSP\n2\n");
    // The doubled "M = " and "P = " come from the refused "x" and the empty line. The PLL question
    // is printed once only, although "4" and "DSP" are refused before "2" picks the DSP PLL.
    const std::string out = output_of(cmdSetMnp);
    EXPECT_EQ(out,
              "Enter M, N, P value in base 10\nM = M = N = P = P = Register Value (hex): 61a4042\n"
              "To which PLL ? 1/2/3 (Audio/DSP/Video): ");
    EXPECT_EQ(writes_to(qrl_decoder::DSP_PLL_CNTL), std::vector<u32>{0x61A4042});
}

TEST_F(PllDialogTest, SetTunerWritesTheTunerTypeSetsTheStandardUpAndProgramsTheVideoPll) {
    struct Case {
        const char* answer;
        // The menu number is not the tuner type: answer 3 stores type 20, and the refused "7" and
        // "x" before it leave no trace.
        u8 tuner_type;
        u32 standard;  // the video standard the firmware was given
        // Only answer 1 gets the dividers 66, 840, 6. The others get 0x423786C, which is P 4, N
        // 1135, M 108.
        u32 video_pll;
    } cases[] = {
        {"1\n", 6, 1, 0x61A4042},  {"2\n", 19, 5, 0x423786C},  {"7\nx\n3\n", 20, 5, 0x423786C},
        {"4\n", 21, 15, 0x423786C}, {"5\n", 22, 15, 0x423786C}, {"6\n", 23, 15, 0x423786C},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        open("board1.dsp_firmware = running\n");
        script(c.answer);
        output_of(cmdSetTuner);
        EXPECT_EQ(board_mm_context.tuner_type, c.tuner_type);
        // The standard sits above the command byte 0x34, so standard 5 gives 0x534 and standard 15
        // gives 0xF34. It is the second command sent, hence index 1.
        EXPECT_EQ(dsp_commands().at(1).word, c.standard << 8 | 0x34);
        EXPECT_EQ(writes_to(qrl_decoder::VIN_PLL_CNTL), std::vector<u32>{c.video_pll});
    }
}

TEST_F(PllDialogTest, SetFreqSearchesTheDividersAndProgramsThePllOnRequest) {
    struct Case {
        const char* what;
        // In the first row "5" is refused as a reference, "fast" and "0" as frequencies and
        // "maybe" as a yes or no, so every question has to survive a bad answer before the good
        // one.
        const char* script;
        std::vector<std::string> lines;
        bool programmed;
    } cases[] = {
        {"programmed", "5\n1\nfast\n0\n200\nmaybe\ny\n2\n", {"Crystal Freq is 27.000000 MHz"}, true},
        {"not programmed", "2\n200\nN\n", {"Crystal Freq is 29.498928 MHz", "done"}, false},
        {"script ends", "1\n200\n", {ABORTED_LINE}, false},
        {"script ends at the frequency", "1\n", {ABORTED_LINE}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        script(c.script);
        const std::string out = output_of(cmdSetFreq);
        for (const std::string& l : c.lines) EXPECT_TRUE(has_line(out, l)) << l << "\n" << out;
        // The frequency is asked again after an answer that is no positive
        // number.
        if (c.programmed) {
            // One prompt each for "fast", "0" and "200".
            EXPECT_EQ(count_of(out, "Freq(MHz) required = "), 3u);
        }
        const size_t at = out.find("Register Value (hex): ");
        // The search result is printed before the question whether to program it, so it shows even
        // when the script ends there. Only the row without a frequency has none.
        EXPECT_EQ(at != std::string::npos, std::string(c.what) != "script ends at the frequency") << out;
        if (c.programmed) {
            // The label is 22 characters long, and stoul stops at the first character that is no
            // hex digit. Comparing the write with the printed value leaves the choice of dividers
            // to the search.
            const u32 value = static_cast<u32>(std::stoul(out.substr(at + 22), nullptr, 16));
            EXPECT_EQ(writes_to(qrl_decoder::DSP_PLL_CNTL), std::vector<u32>{value});
            // Each question printed once, whatever answers it takes.
            EXPECT_NE(out.find("Program PLL new setting ? (y/n): To which PLL ? 1/2/3 (Audio/DSP/Video): "),
                      std::string::npos)
                << out;
        } else {
            EXPECT_TRUE(writes_to(qrl_decoder::DSP_PLL_CNTL).empty());
        }
    }
}

// The reference is the adapter's crystal; a PLL with M or P left open
// shows 0, and the mixer word then cannot be computed.
TEST_F(PllDialogTest, ClockInfoAndMixerFreqFollowThePllRegisters) {
    open();
    decoder_write_reg(qrl_decoder::AUD_PLL_CNTL, 0x61A4042);
    decoder_write_reg(qrl_decoder::DSP_PLL_CNTL, 0x423786C);
    decoder_write_reg(qrl_decoder::VIN_PLL_CNTL, 0x61A4042);
    const double xtal = QRL_xtal_freq();
    char expected[200];
    // Each frequency is crystal * N / (M * P): 396 is 66 * 6 and 432 is 108 * 4. The sums are done
    // in float, since double arithmetic could differ in the six printed decimals.
    std::snprintf(expected, sizeof expected, "Audio PLL freq = %f MHz \nDSP PLL freq = %f MHz \nVideo PLL freq = %f MHz \n",
                  static_cast<double>(840.0f * static_cast<float>(xtal) / 396.0f / 1e6f),
                  static_cast<double>(1135.0f * static_cast<float>(xtal) / 432.0f / 1e6f),
                  static_cast<double>(840.0f * static_cast<float>(xtal) / 396.0f / 1e6f));
    EXPECT_EQ(output_of(cmdClockInfo), expected);

    // Drops what was logged so far, so that the count of two further down covers the mixer dialogs
    // alone.
    decoder_write_log().clear();
    // Four dialogs share this script, two answers each: 300 on mixer 1, 2500.5 on mixer 3, 1e30 on
    // mixer 1, and 300 on the mixer number 5.
    script("300\n1\n2500.5\n3\n1e30\n1\n300\n5\n");
    output_of(cmdMixerFreq);
    output_of(cmdMixerFreq);
    const std::string big = output_of(cmdMixerFreq);
    const std::string none = output_of(cmdMixerFreq);
    // The video PLL in kHz, the unit in which the mixer frequency is typed.
    const double v = 840 * xtal / (66 * 6) / 1000;
    // The word is the frequency times 2 * 2^21 over the PLL frequency, with the fraction cut off.
    // With a 27 MHz crystal v would be about 57272.7 and 300 kHz would give 21970. Mixer 3 uses a
    // factor of 64 in place of 2.
    EXPECT_EQ(writes_to(DTO_MIXER_1_OFFSET), std::vector<u32>{static_cast<u32>(std::trunc(300 * 2 * 2097152.0 / v))});
    EXPECT_EQ(writes_to(DTO_1_MIXER_3), std::vector<u32>{static_cast<u32>(std::trunc(2500.5 * 64 * 2097152.0 / v))});
    EXPECT_TRUE(has_line(big, "***ERROR: Mixer frequency word out of range")) << big;
    // A mixer number outside 1 to 4 ends the dialog without a message; it is not asked again.
    EXPECT_EQ(none, "Freq(KHz) required = \nWhich mixer: 1/2/3/4 (mixer1/mixer2/mixer3_1/mixer3_2): ");
    EXPECT_EQ(decoder_write_log().size(), 2u);

    // N 840 and P 6 stay, but M * P is now 0. The dialogs must catch this before dividing: the
    // frequency shows as 0 and the mixer word is refused.
    decoder_write_reg(qrl_decoder::VIN_PLL_CNTL, 0x61A4000);  // M 0
    decoder_write_log().clear();
    EXPECT_TRUE(has_line(output_of(cmdClockInfo), "Video PLL freq = 0.000000 MHz "));
    script("300\n1\n");
    EXPECT_TRUE(has_line(output_of(cmdMixerFreq), "***ERROR: Mixer frequency word out of range"));
    EXPECT_TRUE(decoder_write_log().empty());
}

class TunerWriteTest : public DecoderDialogTest {
  protected:
    // Gives one entry per write transfer, with the address put in front of the data because the
    // log keeps it apart. Five bytes split over two transfers would show as two entries and fail
    // the comparison.
    I2cWrites tuner_writes() {
        I2cWrites w;
        for (const sim::I2cTransaction& t : board().blocks().i2c.log) {
            if (t.read) continue;
            std::vector<u8> bytes = {t.address};
            bytes.insert(bytes.end(), t.bytes.begin(), t.bytes.end());
            w.push_back(bytes);
        }
        return w;
    }
};

TEST_F(TunerWriteTest, FiveBytesGoToTheTunerInOneTransferAndAZeroByteSendsNothing) {
    const std::string usage = "Invalid data or missing parameters\nUsage: <address> <data1> <data2> <data3> <data4>\n";
    struct Case {
        // The bytes are read as hex. A missing byte, "zz" and the too large "1ff" all count as 0,
        // and the echo stops at the first 0, so "c6 1ff 34 8e 01" prints only c6 and 0 before the
        // usage text.
        const char* answer;
        std::string out;
        I2cWrites sent;
    } cases[] = {
        {"c6 12 34 8e 01\n", "c6\n12\n34\n8e\n1\n", {{0xC6, 0x12, 0x34, 0x8E, 0x01}}},
        {"c6 12 00 8e 01\n", "c6\n12\n0\n" + usage, {}},
        {"c6 12\n", "c6\n12\n0\n" + usage, {}},
        {"c6 1ff 34 8e 01\n", "c6\n0\n" + usage, {}},
        {"c6 12 zz 8e 01\n", "c6\n12\n0\n" + usage, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        open("board1.i2c_board_devices = tuner\n");
        script(c.answer);
        EXPECT_EQ(output_of(cmdTunerWrite), "Enter 5 bytes of data separate by space\n" + c.out);
        EXPECT_EQ(tuner_writes(), c.sent);
    }
}

// A script that ends inside a dialog ends the dialog at once: the message,
// and nothing written to the decoder or the tuner.
TEST_F(TunerWriteTest, EveryDialogEndsWithoutAWriteWhenItsScriptEnds) {
    struct Case {
        const char* what;
        void (*dialog)();
        // Each script stops at a different question. Some end on a refused answer, such as "9" for
        // the tuner or "x" for the PLL, so that the repeated question is the one that finds no
        // input.
        const char* script;
    } cases[] = {
        {"setfreq, reference", cmdSetFreq, ""},
        {"setfreq, which PLL", cmdSetFreq, "1\n200\ny\n"},
        {"setmnp, P", cmdSetMnp, "66\n840\n"},
        {"setmnp, which PLL", cmdSetMnp, "66\n840\n6\nx\n"},
        {"settuner", cmdSetTuner, "9\n"},
        {"mixerfreq, frequency", cmdMixerFreq, "abc\n"},
        {"mixerfreq, mixer", cmdMixerFreq, "300\n"},
        {"tw", cmdTunerWrite, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open("board1.i2c_board_devices = tuner\n");
        script(c.script);
        const std::string out = output_of(c.dialog);
        EXPECT_TRUE(has_line(out, ABORTED_LINE)) << out;
        // Exactly one message: the dialog must return at the first missing answer, since going on
        // to its next question would report the end of input again.
        EXPECT_EQ(count_of(out, ABORTED_LINE), 1u);
        EXPECT_TRUE(decoder_write_log().empty());
        EXPECT_TRUE(tuner_writes().empty());
    }
}
