// The functional host-command tests against the simulated firmware: the
// menu and its verdicts, the operator's 'N' and ESC, the audio test's
// standards and signal sets, the shuttle bus, the firmware start, a command
// missing from the table, the checked command's errors, set and confirm,
// the scaler arithmetic and the video status.
#include <sstream>
#include <string>
#include <vector>

#include "debugger/functional_run.h"
#include "qrl/regmap.h"
#include "videoin/decoder.h"
#include "videoin/video_standard.h"
#include "debugger/functional_tests.h"
#include "tests/debugger/decoder_dialog_fixture.h"

namespace {
const std::string FIRMWARE = "board1.dsp_firmware = running\n";

std::string keys(const std::vector<std::string>& k) {
    std::string s = "keys =";
    for (const std::string& key : k) s += " " + key;
    return s + "\n";
}
std::string repeated(const std::string& key, int n) { return keys(std::vector<std::string>(n, key)); }

// The lines of the output that hold `what`, in order.
std::vector<std::string> lines_with(const std::string& out, const std::string& what) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);)
        if (line.find(what) != std::string::npos) lines.push_back(line);
    return lines;
}
// The verdicts of the tests run, in order.
std::vector<std::string> verdict_lines(const std::string& out) {
    std::vector<std::string> v;
    for (const std::string& l : lines_with(out, " test "))
        if (l.find(" test PASS") != std::string::npos || l.find(" test FAIL. ") != std::string::npos) v.push_back(l);
    return v;
}
}  // namespace

class FunctionalTest : public DecoderDialogTest {};

TEST_F(FunctionalTest, TheMenuRunsTheChosenTestOrNothing) {
    const std::string menu =
        "0. All                              1. Miscellaneous\n"
        "2. Audio Settings                   3. Shuttle Bus\n"
        "4. Video Standard                   5. Scaler\n"
        "6. Video Settings                   7. Video Status\n"
        "Test number: ";
    struct Case {
        const char* answer;
        u32 result;
        const char* verdict;  // or null: no test ran
    } cases[] = {
        {"8\n", 0, nullptr},
        {"-1\n", 0, nullptr},
        {"99999999999999999999\n", 0, nullptr},
        {"abc\n", FUNCTIONAL_NO_NUMBER, nullptr},
        {"", FUNCTIONAL_NO_INPUT, nullptr},
        {"1\n", 0, "Miscellaneous test PASS"},
        {" 3 \n", 0, "Shuttle Bus Transfer test PASS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        open(FIRMWARE);
        script(c.answer);
        u32 result = 1;
        const std::string out = output_of([&] { result = selectFunctionalTest(); });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(out.rfind(menu, 0), 0u) << out;
        if (c.verdict == nullptr)
            EXPECT_EQ(out, menu);
        else
            EXPECT_TRUE(has_line(out, c.verdict)) << out;
    }
}

// Test 0 runs the seven tests in order; an 'N' counts one and ESC ends the
// running test with its count, after which the next test runs.
TEST_F(FunctionalTest, AllRunsEveryTestInOrderAndEscapeEndsOnlyTheRunningOne) {
    open(FIRMWARE +
         keys({"N", "ESC", "x", "x",  // Audio Settings: one 'N', ESC with its key wait, the verdict's key
               "ESC",                  // Video Standard
               "N", "N", "ESC", "x",   // Video Scaler: two 'N', the verdict's key
               "ESC", "ESC"}));        // Video Settings, Video Status
    u32 result = 0;
    const std::string out = output_of([&] { result = runFunctionalTests(0); });
    EXPECT_EQ(verdict_lines(out), (std::vector<std::string>{
                                      "Miscellaneous test PASS",
                                      "Audio Settings test FAIL. Number of negative answers is 1.",
                                      "Shuttle Bus Transfer test PASS",
                                      "Video Standard test PASS",
                                      "Video Scaler test FAIL. Number of negative answers is 2.",
                                      "Video Settings test PASS",
                                      "Video Status test PASS",
                                  }))
        << out;
    EXPECT_EQ(result, 3u);
}

// Every question answered with a key other than 'N', but one volume: the
// count is the signal sets the simulated detection does not find (it always
// reports set 0) at both queries, and that 'N'.
TEST_F(FunctionalTest, AudioSettingsOffersEachStandardItsSignalSetsAndCountsEveryNegative) {
    // Six keys for each of the 128 standard and signal-set pairs; then the
    // volume test's key, three mutes and six volumes; the verdict's key.
    std::vector<std::string> k(768 + 1 + 3, "Y");
    k.push_back("N");
    k.insert(k.end(), 5, "Y");
    k.push_back("x");
    open(FIRMWARE + keys(k));
    u32 result = 0;
    const std::string out = output_of([&] { result = runFunctionalTests(2); });
    EXPECT_EQ(result, 123u * 2 + 1);
    EXPECT_TRUE(has_line(out, "Audio Settings test FAIL. Number of negative answers is 247.")) << out;
    const auto offered = [&out](u32 standard) {
        std::vector<u32> sets;
        for (const std::string& l : lines_with(out, "Apply audio standard #" + std::to_string(standard) + " '"))
            sets.push_back(static_cast<u32>(std::stoul(l.substr(l.find("signal set: #") + 13))));
        return sets;
    };
    EXPECT_EQ(offered(2), (std::vector<u32>{0, 1, 2, 3}));
    EXPECT_EQ(offered(10), (std::vector<u32>{4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_TRUE(has_line(out, "Apply audio standard #2 'BTSC 4.5 n/a Argentina' with following signal set: #3 "
                              "Stereo, Second Language (Full BTSC with Stereo and SAP). Is it correctly decoded? "
                              "(Press any key for YES or 'N' for NO)"));
    EXPECT_TRUE(has_line(out, "FAILURE: ID=16 signal 'detected value' different than 'expected value'! (0!=3)"));
    EXPECT_FALSE(has_line(out, "PASS: ID=18 get audio standard #5 'Dual FM 4.5 4.724 Korea' with following signal "
                               "set: #4 MonoAnalog, Stereo (NICAM with MonoAnalog and Stereo from digital channel)"));
    EXPECT_TRUE(has_line(out, "Volume setting is: 0? (Press any key for YES or 'N' for NO)"));
    // The pair filter: standard 20 is in neither group.
    for (u32 s = 0; s <= 12; ++s) EXPECT_TRUE(functional::audio_signal_set_offered(20, s)) << s;
}

// The audio modes and every sampling rate with every clock multiple for the
// first pair; the rate and multiple come back as they were set.
TEST_F(FunctionalTest, AudioModesAndSamplingRatesAreSetReadBackAndAsked) {
    std::vector<std::string> k = {"Y", "x", "x", "x", "N"};  // decoded, three waits, run the audio modes
    k.insert(k.end(), 4 * 2, "Y");                           // each mode: its wait and its question
    k.push_back("N");                                         // run the sampling rates
    k.insert(k.end(), 5 * 7 * 2, "Y");                       // each rate and multiple: wait and question
    k.insert(k.end(), {"ESC", "x"});                          // the next pair: ESC with its wait
    open(FIRMWARE + keys(k));
    u32 result = 1;
    const std::string out = output_of([&] { result = testAudioSettings(); });
    EXPECT_EQ(result, 0u) << out;
    EXPECT_EQ(lines_with(out, "PASS: ID=20 'dsp_get_audio_mode'").size(), 4u);
    EXPECT_EQ(lines_with(out, "PASS: ID=25 'dsp_get_audio_sampling_rate'").size(), 35u);
    EXPECT_TRUE(lines_with(out, "FAILURE: ID=2").empty()) << out;
    EXPECT_TRUE(has_line(out, "audio mode is: 3 (Stereo)? (Press any key for YES or 'N' for NO)"));
    EXPECT_TRUE(has_line(out, "ID=24: Is sampling rate 48 kHz and clock on CLKOUT2_GPIO2: 256 * <sampling rate>? "
                              "(Press any key for YES or 'N' for NO)"));
    EXPECT_EQ(count_of(out, "Apply audio standard #0 "), 2u);
}

// With the firmware's accumulating transfers the test passes; a DSP whose
// configuration query loses them is counted at every check.
TEST_F(FunctionalTest, ShuttleBusTransfersGatherAndAResetClearsThem) {
    open(FIRMWARE + repeated("x", 8));  // keys for the failures a faulty check would count
    u32 result = 1;
    std::string out = output_of([&] { result = testShuttleBus(); });
    EXPECT_EQ(result, 0u) << out;
    EXPECT_TRUE(has_line(out, "Host Command ret: 0x7E21 (status:33=DSP_OK, info:126)")) << out;
    EXPECT_EQ(dsp_commands().back().word, 0x1Cu);
    EXPECT_EQ(dsp_commands()[dsp_commands().size() - 2].word, 0x209u);

    open(FIRMWARE + repeated("x", 8));
    override_answers([](u32 command, u32 answer) { return (command & 0xFF) == 0x1C ? 0x21 : answer; });
    out = output_of([&] { result = testShuttleBus(); });
    EXPECT_EQ(result, 7u);
    EXPECT_TRUE(has_line(out, "FAILURE: ID=28 (after 26) 'Get value' different than 'set value'! (0!=64)")) << out;
    EXPECT_TRUE(has_line(out, "FAILURE: ID=28 (after 27) 'Get value' different than 'set value'! (0!=126)"));
}

TEST_F(FunctionalTest, TestsStartTheFirmwareOrFailWithItsResult) {
    struct Case {
        const char* what;
        std::string machine;
        bool file;
        u32 result;
        std::vector<std::string> lines;
    } cases[] = {
        {"running", FIRMWARE, false, 0, {"Shuttle Bus Transfer test PASS"}},
        {"downloaded", "", true, 0, {"Download Firmware...", "Shuttle Bus Transfer test PASS"}},
        {"no file", "", false, FUNCTIONAL_NO_FIRMWARE,
         {"Download Firmware...", "Failed to download bk2_pmem.bin",
          "Shuttle Bus Transfer test FAIL. Number of negative answers is 0."}},
        {"loader answers, firmware silent", "fault = dsp_answer board1 9 never\n", true, FUNCTIONAL_NO_FIRMWARE,
         {"Download Firmware...", "Failed to make firmware running.",
          "Shuttle Bus Transfer test FAIL. Number of negative answers is 0."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(c.machine + keys({"x"}));
        if (c.file) copy_firmware();
        u32 result = 1;
        const std::string out = output_of([&] { result = runFunctionalTests(3); });
        EXPECT_EQ(result, c.result);
        for (const std::string& l : c.lines) EXPECT_TRUE(has_line(out, l)) << l << "\n" << out;
        std::filesystem::remove("bk2_pmem.bin");
    }
}

// A command that a test sends missing from the host-command table.
TEST_F(FunctionalTest, ACommandMissingFromTheTableFailsTheTest) {
    struct Case {
        const char* what;
        u32 (*test)(const DSPHC_ROW*);
        u32 missing;
    } cases[] = {
        {"Audio Settings", functional::test_audio_settings, 0x19},
        {"Shuttle Bus", functional::test_shuttle_bus, 0x1C},
        {"Video Standard", functional::test_video_standard, 0x42},
        {"Video Scaler", functional::test_video_scaler, 0xC6},
        {"Video Settings", functional::test_video_settings, 0x4C},
        {"Video Status", functional::test_video_status, 0x4F},
    };
    open(FIRMWARE);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<DSPHC_ROW> rows;
        for (const DSPHC_ROW* r = dsphc_table; r->name != nullptr; ++r)
            if (r->id != c.missing) rows.push_back(*r);
        rows.push_back(DSPHC_ROW{});
        const size_t sent = dsp_commands().size();
        EXPECT_EQ(c.test(rows.data()), FUNCTIONAL_MISSING_COMMAND);
        EXPECT_EQ(dsp_commands().size(), sent + 1) << "the firmware's ping only";
    }
}

TEST_F(FunctionalTest, ACheckedCommandReportsItsAnswerAndItsError) {
    struct Case {
        const char* what;
        std::string machine;
        u32 result;
        std::vector<std::string> lines;
    } cases[] = {
        {"DSP_OK", FIRMWARE, 0, {"Host Command ret: 0x21 (status:33=DSP_OK, info:0)"}},
        {"busy", FIRMWARE + "fault = dsp_answer board1 0x44 0x26\n", FUNCTIONAL_NOT_OK,
         {"Host Command ret: 0x26 (status:38=DSP_BUSY, info:0)",
          "***ERROR***: Host Command has not returned DSP_OK status!"}},
        {"no answer, the operator gives up", FIRMWARE + "fault = dsp_answer board1 0x44 never\n" + keys({"ESC"}),
         FUNCTIONAL_NO_ANSWER, {"After 5 s DSP has not finished. Press ESC to quit, any key for next 5 s..."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(c.machine);
        u32 answer = 0xDEAD, result = 1;
        const std::string out = output_of([&] { result = dsphc_send_checked(0x44, 0, &answer); });
        EXPECT_EQ(result, c.result);
        for (const std::string& l : c.lines) EXPECT_TRUE(has_line(out, l)) << l << "\n" << out;
    }
}

// A read-back that differs from the set value is a warning and counts
// nothing; a command that fails ends the test with its error.
TEST_F(FunctionalTest, VideoSettingsWarnOnAReadBackAndEndOnAFailedCommand) {
    open(FIRMWARE + repeated("Y", 36));
    override_answers([](u32 command, u32 answer) { return (command & 0xFF) == 0x44 ? 99u << 8 | 0x21 : answer; });
    u32 result = 1;
    std::string out = output_of([&] { result = testVideoSettings(); });
    EXPECT_EQ(result, 0u);
    EXPECT_EQ(count_of(out, "***WARNING***: 'Get value' different than 'set value'! (99!="), 6u) << out;
    EXPECT_TRUE(has_line(out, "***WARNING***: 'Get value' different than 'set value'! (99!=255)"));
    EXPECT_TRUE(has_line(out, "Sharpness is 192? (5-tap filter) (Press any key for YES or 'N' for NO)"));
    EXPECT_TRUE(has_line(out, "Tint is 128? (Press any key for YES or 'N' for NO)"));

    std::vector<std::string> k(12, "Y");  // brightness and saturation
    k.push_back("x");                     // the verdict's key
    open(FIRMWARE + "fault = dsp_answer board1 0x47 0x26\n" + keys(k));
    out = output_of([&] { result = runFunctionalTests(6); });
    EXPECT_EQ(result, FUNCTIONAL_NOT_OK);
    EXPECT_TRUE(has_line(out, "Video Settings test FAIL. Number of negative answers is 0.")) << out;
    EXPECT_EQ(count_of(out, "Contrast is"), 0u);
}

TEST_F(FunctionalTest, VideoScalerScalesAndCropsFromTheScalersWindow) {
    std::vector<std::string> k(13, "Y");  // the window's ten values and three verdicts
    k.push_back("ESC");                   // no VBI test
    open(FIRMWARE + keys(k));
    override_answers([](u32 command, u32 answer) {
        if ((command & 0xFF) != 0x3A) return answer;
        const u32 window[] = {0x2D0, 0, 0x10, 0x2D0, 0x1E0, 0x10, 0x1F0};
        return window[command >> 8 & 7] << 8 | 0x21;
    });
    u32 result = 1;
    const std::string out = output_of([&] { result = testVideoScaler(); });
    EXPECT_EQ(result, 0u);
    std::vector<std::pair<u32, u32>> scaler;
    for (const sim::DecoderDsp::Command& c : dsp_commands())
        if ((c.word & 0xFF) == 0xC3 || (c.word & 0xFF) == 0xC4) scaler.emplace_back(c.word, c.argument);
    EXPECT_EQ(scaler, (std::vector<std::pair<u32, u32>>{{0x168C3, 0},
                                                        {0xF0C4, 0},
                                                        {0x168C3, 0x022000C0},
                                                        {0xF0C4, 0x01780088},
                                                        {0xC3, 0},
                                                        {0xC4, 0}}));
    EXPECT_TRUE(has_line(out, "***WARNING***: 'Get value' different than 'set value'! (720!=360)")) << out;
    EXPECT_TRUE(has_line(out, "dsp_get_video_scaler returns:"));
    EXPECT_TRUE(has_line(out, "4 -> Return vertical scaler output height in lines per field for interlaced sources "
                              "or in lines per frame in progressive sources is 480? (Press any key for YES or 'N' "
                              "for NO)"));
}

// The decoder locks to the signal at its input once a video standard is
// set; the line count names the standard, "current" while none is set.
TEST_F(FunctionalTest, VideoStatusShowsTheLockOfTheSignalAtTheInput) {
    const char* const locked[] = {"H-PLL lock = 2 (Locked)", "V-PLL lock = 15 (Locked)"};
    const char* const unlocked[] = {"H-PLL lock = 0 (No signal, and not locked)",
                                    "V-PLL lock = 0 (No signal, and not locked)"};
    struct Case {
        const char* what;
        std::string machine;
        bool ntsc;  // selected before the test
        const char* const* lock;
    } cases[] = {
        {"cabled", "board1.tv_cables = decoder2\n", true, locked},
        {"cabled, no standard set", "board1.tv_cables = decoder2\n", false, unlocked},
        {"forced", "board1.tv_signal = yes\n", false, locked},
        {"no signal on the cable", "board1.tv_cables = decoder2\nfault = tv_no_signal board1\n", true, unlocked},
        {"forced off", "board1.tv_cables = decoder2\nboard1.tv_signal = no\n", true, unlocked},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 'R' shows the lock again; then the line count, the macrovision
        // status, both scramble modes and the switched-back key.
        open(FIRMWARE + c.machine + keys({"R", "Y", "Y", "Y", "Y", "Y", "x"}));
        // The decoder takes the composite input, and the adapter's TV output
        // is set as the loopback sets it.
        decoder_write_reg(RegisterDatabase.ADC_CNTL0.offset, 0x32);
        decoder_write_reg(RegisterDatabase.STANDARD_SELECT.offset, 0);
        set_reg(qrl_reg::TV_MODULATOR_CNTL1, 0x40000000);
        if (c.ntsc) output_of([] { EXPECT_EQ(decoder_setup_ntsc(), 0u); });
        u32 result = 1;
        const std::string out = output_of([&] { result = testVideoStatus(); });
        EXPECT_EQ(result, 0u);
        EXPECT_EQ(count_of(out, std::string(c.lock[0]) + "\n"), 2u) << out;
        EXPECT_EQ(count_of(out, std::string(c.lock[1]) + "\n"), 2u);
        EXPECT_TRUE(has_line(out, std::string("Is for '") + (c.ntsc ? "NTSC-M" : "current") +
                                      "' video standard number of lines 525? (Press any key for YES or 'N' for NO)"))
            << out;
        EXPECT_TRUE(has_line(out, "Macrovision status is 0 = 'No macrovision detected'. Press any key to PASS test "
                                  "or 'N' to FAIL or 'R' to REPEAT)"));
        EXPECT_TRUE(has_line(out, "Scramble switched back to: 0 (SCRAMBLE_OFF)"));
    }
}

TEST_F(FunctionalTest, VideoStandardWalksItsListsAndRunsTheScalerAndStatusTestsOnRequest) {
    // Every standard asked, the nested tests skipped; the connectors and
    // stream formats asked, with a key after each switch back.
    std::vector<std::string> k;
    for (int s = 0; s < 27; ++s) k.insert(k.end(), {"Y", "ESC", "ESC"});
    k.push_back("x");
    k.insert(k.end(), 9, "Y");
    k.push_back("x");
    k.insert(k.end(), 3, "Y");
    k.push_back("x");
    open(FIRMWARE + keys(k));
    u32 result = 1;
    std::string out = output_of([&] { result = testVideoStandard(); });
    EXPECT_EQ(result, 0u);
    EXPECT_TRUE(has_line(out, "video standard is: 27 (1080i)? (Press any key for YES or 'N' for NO)")) << out;
    EXPECT_TRUE(has_line(out, "video standard switched back to: 1 (NTSC-M)"));
    EXPECT_TRUE(has_line(out, "input connector switched back to: 1 (COMP0)"));
    EXPECT_TRUE(has_line(out, "Video Stream Format switched back to: 1 (Enable ITU-656 (8-bit))"));
    EXPECT_EQ(count_of(out, "returns:"), 0u);

    // The first standard runs both nested tests, each with one 'N'; their
    // counts are not Video Standard's.
    open(FIRMWARE + keys({"Y", "x", "N", "ESC", "x", "N", "ESC", "ESC"}));
    out = output_of([&] { result = runFunctionalTests(4); });
    EXPECT_EQ(result, 0u);
    EXPECT_TRUE(has_line(out, "dsp_get_video_active returns:")) << out;
    EXPECT_TRUE(has_line(out, "H-PLL lock = 0 (No signal, and not locked)"));
    EXPECT_TRUE(has_line(out, "Video Standard test PASS"));
}
