// The functional test menu and the PLL, tuner and mixer dialogs as the
// decoder debugger runs them from a script that answers their questions:
// their echoes, the menu's verdict, and a script that ends inside a dialog.
#include <string>

#include "debugger/decoder_debugger.h"
#include "decoder_regs/register_names.h"
#include "tests/debugger/decoder_dialog_fixture.h"
#include "videoin/decoder.h"
#include "videoin/i2c_bus.h"

class DecoderTestCommandsTest : public DecoderDialogTest {
  protected:
    // The script as the console's input: its end ends the interpreter.
    std::string run(const std::string& lines) {
        script(lines);
        dbgStandardInput = dbgCurrentStream;
        u16 chip_id = 0;
        EXPECT_EQ(decoder_detect(&chip_id), 1);
        return output_of(decoderDebugger);
    }
};

TEST_F(DecoderTestCommandsTest, AScriptAnswersTheDialogsAndTheMenu) {
    // The decoder's detection resets its DSP: the first command that needs
    // the firmware downloads it.
    open("board1.i2c_board_devices = tuner\n");
    copy_firmware();
    const std::string out = run(
        "setmnp\n66\n840\n6\n2\n"
        "settuner\n3\n"
        "CLOCKINFO\n"
        "tw\nc6 12 34 8e 01\n"
        "mixerfreq\n300\n5\n"
        "dsphcQA\n3\n"
        "dsphcQA\nthree\n"
        "setfreq\n1\n200\n");
    for (const char* line : {"Register Value (hex): 61a4042", "Command: settuner", "Command: CLOCKINFO",
                             "Command: tw", "8e", "Command: mixerfreq", "Command: dsphcQA",
                             "Shuttle Bus Transfer test PASS\nPASS", "Test number: FAIL",
                             "Crystal Freq is 27.000000 MHz",
                             "***ERROR: No input -- command aborted."})
        EXPECT_TRUE(has_line(out, line)) << line << "\n" << out;
    EXPECT_EQ(out.find("Command: setmnp"), std::string::npos);
    EXPECT_EQ(out.find("Command: setfreq"), std::string::npos);
    // setmnp programmed the DSP PLL; the aborted setfreq programmed none.
    size_t dsp_pll = 0;
    for (const auto& [offset, value] : decoder_write_log())
        if (offset == qrl_decoder::DSP_PLL_CNTL) ++dsp_pll;
    EXPECT_EQ(dsp_pll, 1u);
    EXPECT_EQ(board_mm_context.tuner_type, 20);
}
