// The shuttle bus and the DSP firmware download on the simulated board:
// command words, the firmware file's checks over generated files, the
// download of the fixture firmware in both forms, the CRC retries, the
// shuttle-bus wait of both programs, and the temporary segment files.
#include <sys/stat.h>

#include <fstream>
#include <vector>

#include "display/dualcrtc.h"
#include "videoin/dsp_download.h"
#include "videoin/dsp_host.h"
#include "tests/videoin/firmware_fixture.h"
#include "tests/scoped_override.h"
#include "videoin/shuttle.h"

namespace {
using namespace qrl_decoder;

// Only the segment list is set; the image's other fields keep their defaults, and a case that
// needs a truncated file changes file_bytes afterwards.
sim::FirmwareImage image_with(std::vector<sim::FirmwareSegment> segments) {
    sim::FirmwareImage f;
    f.segments = std::move(segments);
    return f;
}
// The default destination suits segments after the first; segment 1 has to go to 0, so cases pass
// that explicitly unless a wrong destination is what they test.
sim::FirmwareSegment segment(u32 bytes, u32 destination = 0x1000) { return {bytes, destination, {}}; }

// Drops the arguments so that a whole run of host commands can be compared with one list; tests
// that care about an argument look at the command itself.
std::vector<u32> words_of(const std::vector<sim::DecoderDsp::Command>& commands) {
    std::vector<u32> w;
    for (const auto& c : commands) w.push_back(c.word);
    return w;
}
}  // namespace

class DspDownloadTest : public FirmwareTest {};

// The byte count goes in as size minus one from bit 7 and the channel into the top four bits. For
// channel 14 and 64 bytes that is 0xE0000000 | 63 << 7 = 0xE0001F80, and the type and the two
// address spaces add the rest. With 15136 bytes, 15135 << 7 gives 0x1D8F80, hence 0xE01D8FC4. The
// largest size here, 16384, becomes 0x3FFF and just fills 14 bits.
TEST_F(DspDownloadTest, CommandWordsTakeWidthAndFlagsFromTheAddressSpaces) {
    struct Case {
        const char* what;
        u32 type, channel, size, source, destination, word;
    } cases[] = {
        {"FIFO D to program memory", SB_NORMAL, 14, 64, SB_FIFO_D, SB_PROGRAM_MEMORY, 0xE0001FC4},
        {"FIFO D to data memory A", SB_NORMAL, 14, 64, SB_FIFO_D, SB_MEMORY_A, 0xE0001FC4},
        {"data memory A to I2S", SB_NORMAL, 14, 64, SB_MEMORY_A, SB_I2S, 0xE0001F84 | 0x2 | 0x2000022 | 1u << 21},
        {"program memory to data memory A", SB_NORMAL, 14, 64, SB_PROGRAM_MEMORY, SB_MEMORY_A,
         0xE0001F84 | 0x2 | 2u << 21},
        {"the fixture's last segment", SB_NORMAL, 14, 15136, SB_FIFO_D, SB_MEMORY_A, 0xE01D8FC4},
        {"a space without codes", SB_CHAINED, 3, 16384, 0x40000000, 0xB8000000, 0x34000008 | 0x3FFFu << 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sb_make_command(c.type, c.channel, c.size, c.source, c.destination), c.word) << c.what;
}

// Each file is refused by its first fault, before anything reaches the
// chip where the fault lies in the headers.
TEST_F(DspDownloadTest, TheFileIsCheckedBeforeItsSegmentsAreSent) {
    // Builds n valid segments, so that only their number can be at fault. Each later segment has
    // 32 bytes, which is 8 words, and destinations count words, so steps of 8 place them end to
    // end: the 16th has i = 15 and lands at 0x1000 + 120 = 0x1078, the value its case expects.
    auto many = [](u32 n) {
        std::vector<sim::FirmwareSegment> s = {segment(256, 0)};
        for (u32 i = 1; i < n; ++i) s.push_back(segment(32, 0x1000 + 8 * i));
        return image_with(s);
    };
    sim::FirmwareImage none = image_with({});
    sim::FirmwareImage short_header = sim::fixture_firmware();
    // The file header takes 16 bytes, so 10 bytes end inside it and no segment header can be read.
    short_header.file_bytes = 10;
    sim::FirmwareImage cut = sim::fixture_firmware();
    // The sum is the file header, three segment headers of 12 bytes, segment 1 whole and then 100
    // bytes. The error line reports this as 0x1000 wanted against 0x64 read.
    cut.file_bytes = 16 + 3 * 12 + 256 + 100;  // 100 bytes of segment 2
    sim::FirmwareImage hex_cut = sim::fixture_firmware();
    // Segments 1 and 2 are complete here and the end falls 64 bytes into segment 3, so the fault
    // shows up only after transfers have started.
    hex_cut.file_bytes = 16 + 3 * 12 + 256 + 4096 + 64;
    // The sizes sit right at the limits: 16 segments pass and 17 fail, 16416 is 16384 + 32 and so
    // breaks the size limit while still divisible by 32, and 40 is small enough but no multiple of
    // 32.
    struct Case {
        const char* name;  // the file's name, its extension picking the form
        sim::FirmwareImage image;
        int result;
        // Each of these must occur somewhere in the output; other text around them is accepted.
        std::vector<std::string> lines;
        bool sent;  // TC_COMMAND was written
    } cases[] = {
        {"17.bin", many(17), 0, {"***ERROR: Too many segments (17)"}, false},
        {"16.bin", many(16), 1, {"- Segment-16 nBytes = 0x00000020 dlDest = 0x00001078 CRC = 0x"}, true},
        {"big.bin", image_with({segment(256, 0), segment(16416)}), 0, {"***ERROR: Segment-2 bigger than 16KB."}, false},
        {"dest.bin", image_with({segment(256, 4), segment(64)}), 0,
         {"***ERROR: Segment-1 destination different than 0."}, false},
        {"odd.bin", image_with({segment(40, 0)}), 0, {"***ERROR: Segment-1 size not divisible by 32."}, false},
        {"fw.txt", sim::fixture_firmware(), 0, {"***ERROR: Unknown DSP Firmware Download file extension (.bin .hex)"},
         false},
        {"empty.bin", image_with({segment(256, 0), segment(0)}), 0, {"***ERROR: Segment-2 size is 0."}, false},
        {"none.bin", none, 0, {"***ERROR: No segments in file."}, false},
        {"none.hex", none, 0, {"***ERROR: No segments in file."}, false},
        {"short.bin", short_header, 0, {"***ERROR: Cannot read complete File Header"}, false},
        {"cut.bin", cut, 0, {"***ERROR: Cannot read Segment-2 (0x1000 != 0x64)", "Reason: End of File!"}, true},
        {"cut.hex", hex_cut, 0, {"***ERROR: Unexpected end of (.hex) file"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open();
        const std::string name = c.name;
        // The form follows the extension, so fw.txt holds a valid binary image and can be refused
        // for its name alone.
        write_image(c.name, c.image, name.ends_with(".hex"));
        testing::internal::CaptureStdout();
        EXPECT_EQ(dsp_download_firmware(c.name), c.result);
        const std::string out = testing::internal::GetCapturedStdout();
        for (const std::string& line : c.lines) EXPECT_NE(out.find(line), std::string::npos) << out.substr(0, 2000);
        // Separates the faults found in the headers, which must leave the shuttle bus untouched,
        // from the two cut files, whose earlier segments have gone out before the end of the file
        // is met.
        EXPECT_EQ(command_writes() != 0, c.sent);
        // Ends this board before the next open(), so register contents and DSP state do not carry
        // over from one case to the next.
        sim::shutdown();
    }
}

// Follows one good download from the file to the memories: the host commands with their arguments,
// the printed lines, the register writes, the final memory contents and the cleanup. Both forms of
// the file must give the same results.
TEST_F(DspDownloadTest, TheFixtureFirmwareDownloadsAndRunsInBothForms) {
    for (const char* name : {"bk2_pmem.bin", "bk2_pmem.hex"}) {
        SCOPED_TRACE(name);
        open();
        copy_fixture(name);
        EXPECT_EQ(dsphc_ping(), 0) << "no firmware yet";
        // Drops what the ping wrote, so that the log holds the download's writes only.
        decoder_write_log().clear();
        testing::internal::CaptureStdout();
        ASSERT_EQ(dsp_download_firmware(name), 1);
        const std::string out = testing::internal::GetCapturedStdout();

        const sim::FirmwareImage f = sim::fixture_firmware();
        std::vector<u32> crc;
        for (u32 s = 0; s < 3; ++s) {
            // Segments are numbered from 1 here but indexed from 0 in the image, hence s + 1. The
            // CRCs are computed from the data itself and not taken from the file's headers.
            const std::vector<u8> d = sim::firmware_segment_data(s + 1, f.segments[s].bytes);
            crc.push_back(sim::crc32_ieee(d.data(), d.size()));
        }
        const auto& commands = chip().dsp().commands;
        // In the segment commands the low byte is the id, the next byte the segment and the upper
        // half the byte count: 0x3B2003C1 is a CRC check (0xC1) of segment 3 with 0x3B20 = 15136
        // bytes. Segments 2 and 3 have a 0xC2 code transfer after their check; segment 1 has none.
        EXPECT_EQ(words_of(commands),
                  (std::vector<u32>{0x010001C1, 0x100002C1, 0x100002C2, 0x3B2003C1, 0x3B2003C2, 0xA5C1, 0x152}));
        EXPECT_EQ(commands[0].argument, crc[0]);
        EXPECT_EQ(commands[2].argument, 0x1000u) << "the code transfer takes dlDest";
        EXPECT_EQ(commands[3].argument, crc[2]);
        // An answer has the status in its low byte and the information above it: 0x121 is status
        // 0x21 = 33 with 0x100 = 256, which is segment 1 in the second byte.
        EXPECT_TRUE(has_line(out, "Host Command 'check_CRC': 0x121 (status:33=DSP_OK, info:256)")) << out;
        EXPECT_TRUE(has_line(out, "Host Command 'code_transfer': 0x321 (status:33=DSP_OK, info:768)")) << out;
        EXPECT_TRUE(has_line(out, "Host Command \"download completed\": 0xA521 (status:33=DSP_OK, info:42240)"));
        EXPECT_TRUE(has_line(out, "SRC=0x90000000 DST=0x00000000 CMND=0xE0007FC4")) << "segment 1 into P memory";
        EXPECT_TRUE(has_line(out, "SRC=0x00000000 DST=0x10000000 CMND=0xE0407F86")) << "and on into data memory A";

        // Segment 1 with the DSP held, then released once.
        std::vector<u32> download;
        for (const auto& [off, v] : decoder_write_log())
            if (off == qrl_decoder::TC_DOWNLOAD) download.push_back(v);
        // Comparing the whole list also shows that segments 2 and 3 do not hold the DSP again;
        // they need the loader running to answer their commands.
        EXPECT_EQ(download, (std::vector<u32>{0x40000, 0}));
        // These three registers still hold the last transfer, segment 3 from FIFO D into data
        // memory A, with 15136 bytes in the command word.
        EXPECT_EQ(chip().peek(qrl_decoder::TC_SOURCE), 0x90000000u);
        EXPECT_EQ(chip().peek(qrl_decoder::TC_DESTINATION), 0x10000000u);
        EXPECT_EQ(chip().peek(qrl_decoder::TC_COMMAND), 0xE01D8FC4u);
        EXPECT_EQ(chip().peek(CLOCK_SEL_CNTL) & 0x20, 0x20u);
        EXPECT_EQ(chip().peek(PLL_CNTL1) & 0x30003, 0u);
        // The code segments sit where the code transfers put them.
        const std::vector<u8>& p = chip().shuttle().memory(sim::ShuttleBus::P);
        // The vector is indexed in bytes while P memory addresses count 4-byte words, so byte
        // 0x8000 is word 0x2000.
        EXPECT_TRUE(std::equal(p.begin() + 0x8000, p.begin() + 0x8000 + 15136,
                               sim::firmware_segment_data(3, 15136).begin()));
        EXPECT_FALSE(std::filesystem::exists("_~K2DIAG.000")) << "the temporary file is gone";
        testing::internal::CaptureStdout();
        EXPECT_EQ(dsphc_ping(), 1) << "the firmware answers";
        testing::internal::GetCapturedStdout();
        sim::shutdown();
    }
}

// The loader checks what arrived: a payload byte changed on the way (here
// one of segment 2 in the file, whose header keeps the CRC of the original)
// fails every try of that segment.
TEST_F(DspDownloadTest, ACrcCheckIsTriedFiveTimes) {
    // Segment 2's data starts after the file header, three segment headers
    // and segment 1's 256 bytes.
    constexpr long SEGMENT_2_BYTE = 16 + 3 * 12 + 256 + 100;
    struct Case {
        const char* machine;
        int result;
        // Also the number of times segment 1 is sent, since a failed check repeats the transfer
        // too. Four failures leave the fifth try to succeed; a fifth failure ends the download.
        u32 crc_commands;  // 0xC1 commands for segment 1
        const char* line;
        long damaged_byte = -1;  // the file's byte changed, if any
        // The default of 1 is for a download that gets past segment 1 and finds segment 2 intact.
        // It is 0 where segment 1 already ends the download.
        u32 segment_2_crc_commands = 1;
    } cases[] = {
        {"fault = dsp_crc_fail board1 4\n", 1, 5, "Host Command 'check_CRC': 0x129 (status:41=DSP_CRC_ERROR, info:256)"},
        {"fault = dsp_crc_fail board1 5\n", 0, 5, "***ERROR***: Inject and CRC check for Segment-1 5 times failed!", -1,
         0},
        {"fault = dsp_loader_dead\nkeys = ESC\n", 0, 0, "***ERROR***: Host Command 'check_CRC' failed!", -1, 0},
        {"", 0, 1, "***ERROR***: Inject and CRC check for Segment-2 5 times failed!", SEGMENT_2_BYTE, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        sim::Machine& m = open(c.machine);
        copy_fixture("bk2_pmem.bin");
        if (c.damaged_byte >= 0) {
            // The stream closes at the end of this block, which flushes the changed byte before
            // the download opens the file.
            std::fstream f("bk2_pmem.bin", std::ios::in | std::ios::out | std::ios::binary);
            f.seekg(c.damaged_byte);
            // Flipping one bit guarantees a byte different from the original, whatever its value
            // was.
            const char b = static_cast<char>(f.get() ^ 0x01);
            // Needed twice over: get() has moved the position one byte on, and a file stream needs
            // a seek between reading and writing.
            f.seekp(c.damaged_byte);
            f.put(b);
        }
        testing::internal::CaptureStdout();
        EXPECT_EQ(dsp_download_firmware("bk2_pmem.bin"), c.result);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(has_line(out, c.line)) << out;
        const std::vector<u32> words = words_of(chip().dsp().commands);
        EXPECT_EQ(static_cast<u32>(std::count(words.begin(), words.end(), 0x010001C1u)), c.crc_commands);
        EXPECT_EQ(static_cast<u32>(std::count(words.begin(), words.end(), 0x100002C1u)), c.segment_2_crc_commands);
        // The loader that does not answer still had segment 1 sent to it once, though no CRC
        // command was recorded, so that case expects one transfer instead of zero.
        EXPECT_EQ(count_of(out, "SRC=0x90000000 DST=0x00000000"), c.crc_commands == 0 ? 1u : c.crc_commands);
        // The ESC of the silent loader's case must have been read; the other cases supply no keys,
        // so this holds for them from the start.
        EXPECT_TRUE(m.keyboard().exhausted());
        testing::internal::CaptureStdout();
        // The firmware answers a ping only after a complete download, so the ping's result equals
        // the download's.
        EXPECT_EQ(dsphc_ping(), c.result);
        testing::internal::GetCapturedStdout();
        sim::shutdown();
    }
}

// zelaudio asks the operator after each second; the loopback program prints
// the same lines ten times without reading a key, and then gives up.
TEST_F(DspDownloadTest, AStuckTransferEndsTheDownloadInEitherProgram) {
    struct Case {
        DualcrtcVariant variant;
        const char* keys;
        // Seconds waited before giving up, and so also the number of times the status line and the
        // prompt are printed.
        size_t periods;
        bool keys_left;
    } cases[] = {
        {DUALCRTC_VARIANT_STANDARD, "keys = x ESC\n", 2, false},
        {DUALCRTC_VARIANT_LOOPBACK, "keys = x\n", 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        // For the standard program x buys a second period and ESC ends the wait after it. The
        // loopback program gets an x that must still be there at the end.
        sim::Machine& m = open(std::string("fault = shuttle_stuck\n") + c.keys);
        ScopedOverride<DualcrtcVariant> program(dualcrtc_variant, c.variant);
        copy_fixture("bk2_pmem.bin");
        testing::internal::CaptureStdout();
        const u64 start = m.clock().now_ns();
        EXPECT_EQ(dsp_download_firmware("bk2_pmem.bin"), 0);
        const u64 passed = m.clock().now_ns() - start;
        const std::string out = testing::internal::GetCapturedStdout();
        // The status has one bit for each channel. The download uses channel 14, so its mask is 1
        // << 14 = 0x4000, and that bit staying set means the transfer is still pending.
        EXPECT_EQ(count_of(out, "30c=0x3C3C4000 & mask=0x4000 = 0x4000\n"), c.periods) << out;
        EXPECT_EQ(count_of(out, "After 1 s SB transfer is not completed. Press any key (ESC to quit)...\n"), c.periods);
        EXPECT_GE(passed, c.periods * 1'000'000'000u);
        // The time is the simulated clock's. The three extra seconds leave room for the work
        // around the waits, yet a loopback run of 10 periods still has to end before 13 s.
        EXPECT_LT(passed, (c.periods + 3) * 1'000'000'000u);
        EXPECT_EQ(m.keyboard().exhausted(), !c.keys_left);
        // The first transfer never finishes, so the download must stop before it sends the loader
        // a host command.
        EXPECT_TRUE(chip().dsp().commands.empty());
        sim::shutdown();
    }
}

TEST_F(DspDownloadTest, TemporaryFilesAreCreatedAfreshAndNeverThroughALink) {
    open();
    copy_fixture("bk2_pmem.bin");
    const std::filesystem::path outside = dir_ / "outside";
    std::filesystem::create_directory(outside);
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; the directory
        // for the link's target comes in as the argument.
        void (*prepare)(const std::filesystem::path& outside);
    } cases[] = {
        {"a file of that name", [](const std::filesystem::path&) { std::ofstream("_~K2DIAG.000") << "keep\n"; }},
        {"a dangling link",
         [](const std::filesystem::path& o) { std::filesystem::create_symlink(o / "target", "_~K2DIAG.000"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file number carries on from call to call, so it is set back here to make
        // _~K2DIAG.000, the name just about to be taken, the first one tried.
        dsp_download_reset_state();
        c.prepare(outside);
        testing::internal::CaptureStdout();
        EXPECT_EQ(dsp_download_firmware("bk2_pmem.bin"), 1);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("bytes of File _~K2DIAG.001, to FIFO# 7"), std::string::npos) << out.substr(0, 2000);
        EXPECT_FALSE(std::filesystem::exists("_~K2DIAG.001"));
        // exists() follows links and is false for a dangling one, so the link needs its own test.
        // Either way the entry that was there first must survive the download.
        EXPECT_TRUE(std::filesystem::is_symlink("_~K2DIAG.000") || std::filesystem::exists("_~K2DIAG.000"));
        // Creating a file through the dangling link would have made this target appear.
        EXPECT_FALSE(std::filesystem::exists(outside / "target"));
        // Removes the link itself, not its target, and frees the name for the next case.
        std::filesystem::remove("_~K2DIAG.000");
    }

    // Every name taken.
    for (int i = 0; i < 1000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "_~K2DIAG.%03d", i);
        // The unnamed stream creates an empty file and closes it at once, so the loop does not
        // hold a thousand files open.
        std::ofstream{name};
    }
    testing::internal::CaptureStdout();
    // The number is not set back first, and need not be: all names from 000 to 999 exist, so the
    // search fails wherever it starts.
    EXPECT_EQ(dsp_download_firmware("bk2_pmem.bin"), 0);
    EXPECT_TRUE(has_line(testing::internal::GetCapturedStdout(), "***ERROR: Unable to create temporary file name"));
}

// A segment file the download created is only its user's.
TEST_F(DspDownloadTest, ATemporaryFileIsTheUsersOnly) {
    open();
    std::FILE* f = nullptr;
    char name[16];
    ASSERT_NE(dl_temp_file_name(name, &f), nullptr);
    EXPECT_STREQ(name, "_~K2DIAG.000");
    struct stat st {};
    ASSERT_EQ(::stat(name, &st), 0);
    // Masking with 0777 leaves out the file type bits, so only the permissions are compared: read
    // and write for the owner, nothing for group and others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::fclose(f);
    // The name buffer is optional. The first file has not been deleted, so this call has to create
    // a second one.
    ASSERT_NE(dl_temp_file_name(nullptr, &f), nullptr);
    std::fclose(f);
    EXPECT_TRUE(std::filesystem::exists("_~K2DIAG.001")) << "the next call takes the next number";
}

TEST_F(DspDownloadTest, TheShuttleBusFillsFifosCAndEAndAResetFreesAStuckChannel) {
    open();
    std::vector<u8>& p = chip().shuttle().memory(sim::ShuttleBus::P);
    // Sixteen distinct bytes are laid down but only eight are transferred, so a wrong start
    // address or a wrong length shows in the FIFO's contents.
    for (u32 i = 0; i < 16; ++i) p[0x40 + i] = static_cast<u8>(0xA0 + i);
    struct Case {
        u32 destination;
        sim::Decoder2::Fifo fifo;
    } cases[] = {{SB_FIFO_B_C, sim::Decoder2::FIFO_C}, {SB_FIFO_A_E, sim::Decoder2::FIFO_E}};
    for (const Case& c : cases) {
        decoder_write_reg(qrl_decoder::TC_SOURCE, SB_PROGRAM_MEMORY | 0x10);  // word 0x10, byte 0x40
        decoder_write_reg(qrl_decoder::TC_DESTINATION, c.destination);
        decoder_write_reg(qrl_decoder::TC_COMMAND, sb_make_command(SB_NORMAL, 3, 8, SB_PROGRAM_MEMORY, c.destination));
        // The wait takes a mask of channels, not a channel number: channel 3 is bit 3.
        EXPECT_EQ(sb_wait_done(1u << 3, 1000), 1);
        const std::deque<u8>& q = chip().fifo(c.fifo);
        EXPECT_EQ(std::vector<u8>(q.begin(), q.end()), (std::vector<u8>{0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7}));
    }
    sim::shutdown();

    // Channels 5 and 6 wait on FIFO D's bytes; a reset of channel 5 ends
    // its transfer alone, and the reset of all channels resets each, 0 to
    // 15, in order.
    open("fault = shuttle_stuck\n");
    decoder_write_reg(qrl_decoder::TC_SOURCE, SB_FIFO_D);
    decoder_write_reg(qrl_decoder::TC_DESTINATION, SB_MEMORY_A);
    // Source and destination were written once above; writing the command register is what starts
    // each channel.
    for (u32 channel : {5u, 6u})
        decoder_write_reg(qrl_decoder::TC_COMMAND, sb_make_command(SB_NORMAL, channel, 64, SB_FIFO_D, SB_MEMORY_A));
    u32 status = 0;
    decoder_read_reg(qrl_decoder::TC_STATUS, &status);
    // 0x3C3C0000 is the value with no channel busy; channels 5 and 6 add 0x20 and 0x40.
    EXPECT_EQ(status, 0x3C3C0060u);
    sb_reset_channel(5);
    decoder_read_reg(qrl_decoder::TC_STATUS, &status);
    EXPECT_EQ(status, 0x3C3C0040u);
    decoder_write_log().clear();
    sb_reset_all();
    decoder_read_reg(qrl_decoder::TC_STATUS, &status);
    EXPECT_EQ(status, 0x3C3C0000u);
    DecoderWrites resets;
    // A reset is a command word that is zero apart from the channel in its top four bits, so
    // channel 15 is reset by 0xF0000000. Idle channels are written as well.
    for (u32 c = 0; c < 16; ++c) resets.emplace_back(qrl_decoder::TC_COMMAND, c << 28);
    EXPECT_EQ(decoder_write_log(), resets);
}
