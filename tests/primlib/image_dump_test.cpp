// Image dumps: the "._r" files of a rectangle of video or AGP memory, named
// after the running test and the dump counter, written only while the
// environment asks for them; and reading a dump back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/assertion_ending.h"
#include "platform/platform.h"
#include "primlib/data_files.h"
#include "primlib/primlib.h"
#include "qrl/cfg.h"
#include "shell/shell.h"
#include "tests/primlib/packet_fixture.h"
#include "tests/shell/agp_memory.h"

namespace {

constexpr u32 BASE = 0x2000;  // the rectangles' base in video memory

// Every test here starts with open(), since the expected file names and bytes rest on the test
// index, dump counter and memory fill it sets up.
class ImageDump : public PacketTest {
  protected:
    // The variable belongs to the whole process, so it is removed here; left set, it could turn
    // dumping on for tests that run later.
    void TearDown() override {
        ::unsetenv("dump_image");
        PacketTest::TearDown();
    }
    // The board opened (with AGP memory), tracing on in a directory of the
    // test's own, dumping on as at a program start with the variable set,
    // and the test of index 5 running; video memory from BASE on holds
    // each byte's offset.
    void open(bool agp = false) {
        ASSERT_EQ(detect_and_open(agp ? AGP_MACHINE : ""), QRL_OPEN_OK);
        if (agp) configure_agp_memory();
        trace_on();
        ::setenv("dump_image", "", 1);
        // Has to follow the setenv: the dump state is taken afresh from the environment here, and
        // the file counter starts again at 000.
        image_dump_reset_state();
        // File names carry the index plus one, so index 5 gives the prefix 006_, followed by the
        // three-digit counter.
        cl.var.current_test = 5;
        // 0x100 bytes is as far as the fill can go with a distinct value in each byte. A dumped
        // byte therefore tells its own address: 0A can only come from BASE + 0x0A.
        for (u32 i = 0; i < 0x100; ++i) plat_poke8(QRL_cfgptr->fb_pointer + BASE + i, static_cast<u8>(i));
    }
    // A file that cannot be opened gives an empty string, so a missing dump shows up as a failed
    // comparison. Binary mode keeps the line ends as written.
    static std::string file(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The numbers are passed as eight-digit hexadecimal text. Height 2 and pitch 8 are fixed, so
    // only dumps of that shape can be compared with it. A null pixel_type leaves the PIXELTYPE
    // line out.
    static std::string header(const std::string& addr, const std::string& width, const std::string& bps,
                              const char* pixel_type) {
        // The FILENAME line reads out_000._r whatever the dump's real name is, so it does not
        // follow the counter.
        return "#header begin\n\n"
               "//  FILENAME: out_000._r\n"
               "//  MEMNAME : FRAMEBUF\n"
               "//  NOTES   : All values are in Hexadecimal\n\n"
               "#define MEM_FLAG 00000000\n"
               "#define MEM_ADDR " + addr + "\n"
               "#define WIDTH    " + width + "\n"
               "#define HEIGHT   00000002\n"
               "#define PITCH    00000008\n"
               "#define BPS      " + bps + "\n"
               "#define ENDIAN little\n" +
               (pixel_type ? std::string("#define PIXELTYPE ") + pixel_type + "\n" : std::string()) +
               "#header end\n\n";
    }
};

// Two rows of six 8-bit pixels at x 2, y 1 of a pitch of 8: per row one
// group of four bytes and two single bytes.
const std::string EIGHT_BIT_ROWS = "0A 0B 0C 0D 0E 0F \n12 13 14 15 16 17 \n\n#eof\n";

TEST_F(ImageDump, ARectangleBecomesTheNextFileOfTheTest) {
    open();
    // The first byte lies at 0x2000 + 1 * 8 + 2 = 0x200A and the second row starts 8 further on,
    // at 0x2012.
    Primlib::dump_image_fb(BASE, 8, 2u, 1u, 6, 2, 2);  // RGB332
    EXPECT_EQ(file("006_000._r"), header("0000200A", "00000006", "00000008", "RGB332") + EIGHT_BIT_ROWS);
    Primlib::dump_image_fb(BASE, 8, 2u, 1u, 6, 2, 3);  // GRAY8: no pixel type line
    EXPECT_EQ(file("006_001._r"), header("0000200A", "00000006", "00000008", nullptr) + EIGHT_BIT_ROWS);
    // 32-bit pixels at x = -2: the base moves back by two pixels.
    Primlib::dump_image_fb(BASE, 8, -2, 1, 1, 2, 8);
    // The pitch counts pixels, the width line bytes. A row is 8 * 4 = 0x20 bytes, so the start is
    // 0x2000 + 0x20 - 2 * 4 = 0x2018 and the next row is at 0x2038. One pixel makes a width of 4.
    EXPECT_EQ(file("006_002._r"),
              header("00002018", "00000004", "00000020", "ARGB8888") + "18 19 1A 1B \n38 39 3A 3B \n\n#eof\n");
}

TEST_F(ImageDump, NothingIsWrittenWhileDumpingIsOff) {
    open();
    ::unsetenv("dump_image");
    // open() has already switched dumping on, so unsetting the variable needs this second reset to
    // take effect.
    image_dump_reset_state();
    Primlib::dump_image_fb(BASE, 8, 2u, 1u, 6, 2, 2);
    std::vector<std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(".")) files.push_back(e.path().filename().string());
    // The trace file comes from open(). Listing the whole directory catches a dump under any name.
    EXPECT_EQ(files, std::vector<std::string>{"logtrace.ic"});
}

TEST_F(ImageDump, AFileThatCannotBeCreatedIsTracedAndStillCounted) {
    open();
    // A directory already holding the name of the next dump makes creating the file fail.
    std::filesystem::create_directory("006_000._r");
    // Remembers the length of the trace so that only text added by the next call is compared.
    const size_t traced = trace().size();
    Primlib::dump_image_fb(BASE, 8, 2u, 1u, 6, 2, 2);
    EXPECT_EQ(trace().substr(traced), "[dump_image] Unable to open output file..\n");
    Primlib::dump_image_fb(BASE, 8, 2u, 1u, 6, 2, 2);
    // The failed dump used up number 000, so this one is 001.
    EXPECT_EQ(file("006_001._r"), header("0000200A", "00000006", "00000008", "RGB332") + EIGHT_BIT_ROWS);
}

TEST_F(ImageDump, AgpMemoryIsReadThroughItsApertureAndPciMemoryNotAtAll) {
    open(true);
    const u8 bytes[6] = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6};
    ASSERT_EQ(AGP_writeblock(bytes, 0x100, sizeof bytes), 1);
    Primlib::dump_image(MEMS_AGP, 0x100, 6, 0u, 0u, 6, 1, 2);
    // header() names the memory FRAMEBUF and has two rows, so only the header's end and the data
    // are looked for here.
    EXPECT_NE(file("006_000._r").find("#header end\n\nA1 A2 A3 A4 A5 A6 \n\n#eof\n"), std::string::npos);

    const size_t traced = trace().size();
    Primlib::dump_image(MEMS_PCI, 0, 6, 0u, 0u, 6, 1, 2);
    // The dump is still written and takes the next number, with zeros in place of the data that
    // was not read.
    EXPECT_NE(file("006_001._r").find("#header end\n\n00 00 00 00 00 00 \n\n#eof\n"), std::string::npos);
    std::string lines;
    for (int i = 0; i < 3; ++i) lines += "fill_data MEMS_PCI - not supported\n";  // one word, two bytes
    EXPECT_EQ(trace().substr(traced), lines);
}

TEST_F(ImageDump, AnUnknownSpaceOrARectanglePastMemoryEndsTheRun) {
    open();
    EXPECT_ASSERTION(Primlib::dump_image(7, BASE, 8, 2u, 1u, 6, 2, 2),
                literal("Assertion failed: 0, file primlib"));
    EXPECT_NE(trace().find("fill_data error\n"), std::string::npos);
    // Eight bytes starting four before the end of memory reach four bytes past it.
    EXPECT_ASSERTION(Primlib::dump_image_fb(QRL_cfgptr->mem_size - 4, 8, 0u, 0u, 8, 1, 2),
                literal("Assertion failed: block fits its memory space"));
}

// ---------------------------------------------------------------------------
// Reading a dump back
// ---------------------------------------------------------------------------

class ReadDump : public ImageDump {
  protected:
    void TearDown() override {
        ::unsetenv("BRIX5_DATA_FILES");
        ImageDump::TearDown();
    }
    // The temporary stream is closed at the end of the statement, so the file is complete before a
    // test reads it. Binary mode keeps the CRLF cases intact.
    static void write(const std::string& name, const std::string& text) {
        std::ofstream(name, std::ios::binary) << text;
    }
};

TEST_F(ReadDump, ADumpReadsBackToTheSameBytes) {
    open();
    Primlib::dump_image_fb(BASE, 8, 2u, 1u, 6, 2, 2);
    std::vector<u8> buffer(64, 0xEE);
    // The limit of 12 is exactly 6 * 2, the least that this dump needs.
    ASSERT_TRUE(ReadDumpFile("006_000._r", buffer.data(), 12));
    const DumpFileHeader& h = dump_file_header();
    EXPECT_EQ(h.size, 12u);
    EXPECT_EQ(h.width, 6u);
    EXPECT_EQ(h.height, 2u);
    EXPECT_EQ(h.pitch, 8u);
    EXPECT_EQ(h.bits_per_pixel, 8u);
    EXPECT_EQ(h.pixel_type, 2);
    // Rows are stored without the gap of the pitch: 0x0F is followed directly by 0x12. The
    // thirteenth byte shows that nothing is written past the size.
    EXPECT_EQ(std::vector<u8>(buffer.begin(), buffer.begin() + 13),
              (std::vector<u8>{0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0xEE}));
}

// Each file holds two rows of two bytes unless its header says otherwise.
TEST_F(ReadDump, TheHeaderAndTheDataLinesAreReadAsTheWriterWritesThem) {
    open();
    struct Case {
        const char* name;
        std::string text;
        bool accepted;
        // The fifth byte lies beyond the limit of 4 given to the reader, so it must stay 0xEE in
        // every case.
        std::vector<u8> buffer;  // its first 5 bytes afterwards (0xEE before)
        u8 pixel_type;
    } cases[] = {
        {"written as the writer does", "#header begin\n#define WIDTH 2\n#define HEIGHT 2\n#header end\n01 02\n03 04\n",
         true, {1, 2, 3, 4, 0xEE}, 0},
        {"CRLF line ends", "#header begin\r\n#define WIDTH 2\r\n#define HEIGHT 2\r\n#header end\r\n01 02\r\n03 04\r\n",
         true, {1, 2, 3, 4, 0xEE}, 0},
        {"ENDIAN is not END",
         "#header begin\n#define ENDIAN little\n#define WIDTH 2\n#define HEIGHT 2\n#header end\n01 02\n03 04\n", true,
         {1, 2, 3, 4, 0xEE}, 0},
        // After END a '#' line is data: "#DEFINE HEIGHT 1" gives EF and 0E.
        {"the header ends at END",
         "#header begin\n#define WIDTH 2\n#define HEIGHT 2\n#header end\n#define HEIGHT 1\n01 02\n03 04\n", true,
         {0xEF, 0x0E, 1, 2, 0xEE}, 0},
        {"lower case, a long line cut at the width, a short one",
         "#header begin\n#define width 2\n#define height 2\n#header end\nab cd ef\n0f\n10 11\n", true,
         {0xAB, 0xCD, 0x0F, 0x10, 0xEE}, 0},
        {"the data ends with the file", "#header begin\n#define WIDTH 2\n#define HEIGHT 2\n#header end\n01 02\n", true,
         {1, 2, 0, 0, 0xEE}, 0},
        {"a known pixel type", "#header begin\n#define PIXELTYPE RGB565\n#header end\n", true,
         {0xEE, 0xEE, 0xEE, 0xEE, 0xEE}, 5},
        {"an unknown pixel type", "#header begin\n#define PIXELTYPE RGB999\n#header end\n", true,
         {0xEE, 0xEE, 0xEE, 0xEE, 0xEE}, 61},
        {"no header: nothing stored", "01 02\n03 04\n", true, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE}, 0},
        {"a header line without BEGIN", "#header\n#define WIDTH 2\n#define HEIGHT 2\n#header end\n01 02\n03 04\n",
         false, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE}, 0},
        {"an empty file", "", false, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE}, 0},
        {"more data than the buffer holds",
         "#header begin\n#define WIDTH 3\n#define HEIGHT 2\n#header end\n01 02 03\n04 05 06\n", false,
         {0xEE, 0xEE, 0xEE, 0xEE, 0xEE}, 0},
        {"a size past 32 bits", "#header begin\n#define WIDTH 10000\n#define HEIGHT 10000\n#header end\n01\n", false,
         {0xEE, 0xEE, 0xEE, 0xEE, 0xEE}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        write("in._r", k.text);
        std::vector<u8> buffer(5, 0xEE);
        // Header numbers are hexadecimal: 10000 by 10000 is 2^32, which would wrap to 0 in 32 bits
        // and seem to fit. Refused files leave the buffer untouched, while data that stops early
        // is filled up with zeros.
        EXPECT_EQ(ReadDumpFile("in._r", buffer.data(), 4), k.accepted);
        EXPECT_EQ(buffer, k.buffer);
        if (k.accepted) {
            // The case without a header comes right after the one giving 61 and expects 0, so a
            // pixel type must not carry over from the file read before.
            EXPECT_EQ(dump_file_header().pixel_type, k.pixel_type);
        }
    }
}

TEST_F(ReadDump, TheDataDirectoryIsTracedAndAMissingFileEndsTheRun) {
    open();
    std::filesystem::create_directory("data");
    write("data/in._r", "#header begin\n#define WIDTH 1\n#define HEIGHT 1\n#header end\n5A\n");
    ::setenv("BRIX5_DATA_FILES", "data", 1);
    u8 byte = 0;
    const size_t traced = trace().size();
    // The name is taken relative to the data directory; this file exists only there.
    EXPECT_TRUE(ReadDumpFile("in._r", &byte, 1));
    EXPECT_EQ(byte, 0x5A);
    EXPECT_EQ(trace().substr(traced), "ReadDumpFile: filePathName<data/>\n");
    // A missing file ends the process, unlike a malformed one, which returns false. EXPECT_EXIT
    // runs the call in a child process, so the test itself goes on.
    EXPECT_EXIT(ReadDumpFile("missing._r", &byte, 1), testing::ExitedWithCode(255), "");
    EXPECT_EXIT(ReadDumpFile("", &byte, 1), testing::ExitedWithCode(255), "");  // the directory itself
}

}  // namespace
