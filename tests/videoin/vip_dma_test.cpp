// The VIP bus master and the decoder FIFO file operations on the simulated
// board: the transfer's descriptors and register order, the two data-area
// layouts, injection and capture in their pieces, the console dump, the
// file formats, their errors and a channel that never becomes ready.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sim/adapter/adapter.h"
#include "videoin/decoder.h"
#include "display/dualcrtc.h"
#include "videoin/i2c_bus.h"
#include "qrl/dpmi.h"
#include "tests/videoin/decoder_write_log.h"
#include "tests/qrl/qrl_fixture.h"
#include "tests/scoped_override.h"
#include "videoin/vip.h"
#include "videoin/vip_dma.h"

namespace {
using namespace qrl_viph;
namespace fs = std::filesystem;


// Byte i is i * 7 + i / 251, cut to 8 bits, so the data starts 0, 7, 14, 21. The i * 7 part
// repeats after 256 bytes; the quotient breaks that. Byte 1024 is 4 and byte 3072 is 12, not the 0
// of byte 0, so a piece taken from the wrong offset of a transfer shows up in a comparison.
std::vector<u8> pattern(size_t n) {
    std::vector<u8> b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<u8>(i * 7 + i / 251);
    return b;
}

// The search goes on one character after the start of the last match, so overlapping matches
// count: "aa" is found twice in "aaa".
size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}
}  // namespace

// Each test gets its own temporary directory for the files it injects and captures. A test calls
// open() for a machine, runs the FIFO or DMA functions, then compares three things: the console
// text, the transfers the simulated VIP recorded, and the bytes in the decoder's FIFOs or in the
// captured file.
class VipDmaTest : public QrlTest {
  public:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so the template has to be a writable string,
        // and dir_ is taken from it after the call.
        std::string tmpl = (fs::temp_directory_path() / "vipdma-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        // The FIFOs' descriptors are kept open for the whole test and closed here, before the
        // directory that holds the FIFOs is deleted.
        for (int fd : held_) ::close(fd);
        fs::remove_all(dir_);
        QrlTest::TearDown();
    }
    sim::Machine& open(const std::string& text = "") {
        // An EXPECT and not an ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. The decoder write log is requested for each machine opened, since tests
        // with a table of cases open a new one per case.
        EXPECT_EQ(detect_and_open(text), 1);
        log_decoder_writes();
        return sim::current();
    }
    std::string path(const std::string& name) const { return (fs::path(dir_) / name).string(); }
    std::string write_file(const std::string& name, const std::vector<u8>& bytes) {
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // file is complete on disk before its path is returned.
        std::ofstream(path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          static_cast<std::streamsize>(bytes.size()));
        return path(name);
    }
    std::string write_text(const std::string& name, const std::string& text) {
        // As in write_file, the temporary stream closes the file before the path is handed out.
        std::ofstream(path(name)) << text;
        return path(name);
    }
    // A FIFO that the test holds open for reading and writing, with one word
    // in it: an open of it never waits, so an operation that took it for
    // its file would read that word or write beside it, and not hang.
    std::string held_fifo(const std::string& name) {
        EXPECT_EQ(::mkfifo(path(name).c_str(), 0600), 0);
        const int fd = ::open(path(name).c_str(), O_RDWR | O_NONBLOCK);
        EXPECT_EQ(::write(fd, "1\n", 2), 2);
        // The descriptor must stay open: once the last one is closed, the word waiting in the FIFO
        // is dropped and a later open could block.
        held_.push_back(fd);
        return path(name);
    }
    // A file that is missing gives an empty string, so the test fails in its comparison, with both
    // texts shown.
    std::string read_file(const std::string& name) const {
        std::ifstream in(path(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The cast is not checked. It holds only while slot 0 of the board has a decoder of this type,
    // so a test with "board1.vip0 = none" must not call it.
    sim::Decoder2& chip() { return static_cast<sim::Decoder2&>(*board().blocks().vip.devices[0]); }
    // A copy as a vector, so that a FIFO's content can be compared with the injected data in one
    // step.
    std::vector<u8> fifo(sim::Decoder2::Fifo f) { return {chip().fifo(f).begin(), chip().fifo(f).end()}; }
    // The byte counts of the transfers the board recorded, in order. This is how the tests see the
    // way a long operation was cut up.
    std::vector<u32> piece_sizes() {
        std::vector<u32> s;
        for (const auto& t : board().blocks().vip.transfers) s.push_back(t.count);
        return s;
    }
    // A bus-master block of our own for direct transfers.
    void take_block() {
        // vip_dma_transfer needs a block in board_mm_context, which fifo_inject_file and
        // fifo_capture provide for themselves. A real-mode segment becomes a linear address by a
        // shift of 4: segment 0x2000 is address 0x20000. The selector is kept because QRL_dos_free
        // takes it. A failing ASSERT leaves just this helper, not the test that called it.
        u16 segment = 0, selector = 0;
        ASSERT_EQ(QRL_dos_alloc(4096, &segment, &selector), 1);
        board_mm_context.bm_block = board_mm_context.bm_descriptors = u32(segment) << 4;
        board_mm_context.bm_selector = selector;
    }
    std::string dir_;
    std::vector<int> held_;
};

TEST_F(VipDmaTest, InjectionMovesTheFileInPiecesOf3072IntoItsFifo) {
    // 7000 bytes are 3072 + 3072 + 856, with a short last piece. 6144 is exactly two pieces, and
    // the list proves that no empty third one follows.
    struct Case {
        u32 count;
        std::vector<u32> pieces;
    } cases[] = {
        {7000, {3072, 3072, 856}},
        {6144, {3072, 3072}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        open("");
        const std::vector<u8> data = pattern(c.count);
        const std::string file = write_file("in.bin", data);
        // Format 1 takes the file as raw bytes. In the text format, which the tests use when they
        // set none, the pattern would be parsed as numbers.
        fifo_set_file_format(1);
        testing::internal::CaptureStdout();
        fifo_inject_file(file.c_str(), c.count, FIFO_D, 0);
        const std::string out = testing::internal::GetCapturedStdout();
        char head[64];
        // The expected console text is built from the count: for 7000 it starts "Inject: 7000
        // (0x1B58) bytes of File ". The whole output is compared, so an additional message fails
        // the test too.
        std::snprintf(head, sizeof head, "Inject: %u (0x%X) bytes of File ", c.count, c.count);
        char allocated[64];
        std::snprintf(allocated, sizeof allocated, "Allocated 0x%X B buffer\n", c.count);
        EXPECT_EQ(out, head + file + ", to FIFO# 7\n" + allocated + "Injecting over VIP in progress...\n Done!\n");
        EXPECT_EQ(piece_sizes(), c.pieces);
        // Each piece has to name the same target, not just the first. Port 7 is FIFO D, and 0x10
        // is the bit that the descriptor test below finds beside the FIFO number in VIPH_CH1_ADDR.
        for (const auto& t : board().blocks().vip.transfers) {
            EXPECT_EQ(t.channel, 0u);
            EXPECT_EQ(t.direction, 0x10u);
            EXPECT_EQ(t.port, 7u);
        }
        // The FIFO holds the pieces in the order they arrived, so equality with the file shows
        // that none was lost, repeated or swapped.
        EXPECT_EQ(fifo(sim::Decoder2::FIFO_D), data);
        EXPECT_EQ(board_mm_context.bm_descriptors, 0u) << "the block is given back";
        sim::shutdown();
    }
}

TEST_F(VipDmaTest, CaptureReadsItsFifoThroughTheHostPortAndPutsTheModeBack) {
    struct Case {
        u16 fifo;
        // The value expected from bit 20 up in HOSTINTF_PORT_CNTL during the capture. With the
        // resting value 0x7, FIFO A gives 0x100007, B 0x200007 and D 0x300007.
        u32 mode;  // 0: left alone
        sim::Decoder2::Fifo source;
    } cases[] = {
        {FIFO_A, 1, sim::Decoder2::FIFO_A},
        {FIFO_B, 2, sim::Decoder2::FIFO_B},
        {FIFO_D, 3, sim::Decoder2::FIFO_D},
        {FIFO_C, 0, sim::Decoder2::FIFO_C},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fifo);
        open("");
        const std::vector<u8> data = pattern(2048);
        // For FIFO C the data goes into FIFO 4, which is A. If the capture read A by mistake, the
        // pattern would appear in the file in place of the zeros expected below.
        chip().fifo_push(c.source == sim::Decoder2::FIFO_C ? 4 : c.fifo, data.data(), 2048);
        testing::internal::CaptureStdout();
        fifo_capture(path("out.txt").c_str(), 2048, c.fifo, 0);
        const std::string out = testing::internal::GetCapturedStdout();
        // A capture moves at most 1024 bytes in a piece here, where an injection moves 3072.
        EXPECT_EQ(piece_sizes(), (std::vector<u32>{1024, 1024}));
        const std::string text = read_file("out.txt");
        // The text format writes one 32-bit word a line: 2048 / 4 = 512 lines.
        EXPECT_EQ(count_of(text, "\n"), 512u);
        std::vector<std::pair<u16, u32>> mode_writes;
        // The log holds the writes to other decoder registers as well, so those to the port
        // control are picked out, in their order.
        for (const auto& w : decoder_write_log())
            if (w.first == qrl_decoder::HOSTINTF_PORT_CNTL) mode_writes.push_back(w);
        if (c.mode == 0) {
            // The loop accepts no write at all, or writes that leave the register at its resting
            // 0x7.
            for (const auto& w : mode_writes) EXPECT_EQ(w.second, 0x7u) << "the mode is put back as it was";
            EXPECT_EQ(text.substr(0, 9), "00000000\n") << "FIFO C is empty";
        } else {
            // Exactly two writes, in this order: the mode is set for the capture and then 0x7 is
            // restored. A capture that left the mode set would lack the second entry.
            EXPECT_EQ(mode_writes, (std::vector<std::pair<u16, u32>>{
                                       {qrl_decoder::HOSTINTF_PORT_CNTL, 0x7 | c.mode << 20},
                                       {qrl_decoder::HOSTINTF_PORT_CNTL, 0x7}}));
            char first[16];
            // The first four bytes form a little-endian word: 0, 7, 14, 21 become 0x150E0700, and
            // the first line is "150e0700". Eight digits and the line end make the 9 characters
            // compared.
            std::snprintf(first, sizeof first, "%08x\n", data[0] | data[1] << 8 | data[2] << 16 | u32(data[3]) << 24);
            EXPECT_EQ(text.substr(0, 9), first);
        }
        EXPECT_EQ(out.substr(out.size() - 7), " Done!\n");
        sim::shutdown();
    }
}

TEST_F(VipDmaTest, TextInjectedIntoFifoAComesBackAsTheSameText) {
    open("");
    std::string text;
    for (u32 i = 0; i < 300; ++i) {
        char line[16];
        std::snprintf(line, sizeof line, "%08x\n", i * 0x01010101u + 0xA5);
        text += line;
    }
    const std::string in = write_text("in.txt", text);
    testing::internal::CaptureStdout();
    const u32 size = fifo_file_size(in.c_str());
    // The size is that of the data, not of the file: 300 words of 4 bytes are 1200, though the
    // text has 2700 characters. This size is what the injection and the capture then take as their
    // count.
    EXPECT_EQ(size, 1200u);
    fifo_inject_file(in.c_str(), size, FIFO_A, 0);
    fifo_capture(path("back.txt").c_str(), size, FIFO_A, 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(read_file("back.txt"), text);
}

TEST_F(VipDmaTest, AConsoleCaptureDumpsRowsOf16BytesAndWaitsEvery256) {
    // The console's name is recognised in lower and in upper case; another name would be opened as
    // a file.
    for (const char* con : {"con", "CON"}) {
        SCOPED_TRACE(con);
        // 0x800 bytes with a pause after each 256 make 8 pauses, so the machine gets 8 keys. The
        // checks below count the prompts and see that no key is left over.
        sim::Machine& m = open("keys = 1 2 3 4 5 6 7 8\n");
        // The bytes are dumped as little-endian words but as text in memory order: 57 65 6c 6b
        // prints as 6b6c6557 beside "Welk". 0x00 and 0x7F are there because they cannot be printed
        // and must appear as dots.
        const std::vector<u8> data = {'W', 'e', 'l', 'k', 0x00, 0x7F, 'a', 'n'};
        chip().fifo_push(4, data.data(), 8);
        testing::internal::CaptureStdout();
        fifo_capture(con, 0x800, FIFO_A, 0);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.substr(0, out.find("Capturing")),
                  "Capture: FIFO# 4, to console (size = 0x800, endianness = 0)\n");
        // Eight bytes were pushed, so the second half of the row reads as zeros. The next row's
        // address, 00000010, shows that a row covers 16 bytes.
        EXPECT_NE(out.find("Capturing to memory...\n\n00000000: 6b6c6557  Welk | 6e617f00  ..an | 00000000  .... | "
                           "00000000  ....\n00000010: "),
                  std::string::npos)
            << out.substr(0, 300);
        EXPECT_EQ(count_of(out, "\nPress any key...\n"), 8u);
        EXPECT_TRUE(m.keyboard().exhausted());
        sim::shutdown();
    }
}

TEST_F(VipDmaTest, TheFirstSiliconChangesTheDataLatencyForACapture) {
    struct Case {
        const char* machine;
        bool changed;
    } cases[] = {
        {"board1.decoder_revision = 0\n", true},
        {"board1.decoder_revision = 1\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        sim::Machine& m = open(c.machine);
        // The log is switched on after the machine is open, so a write of VIPH_DV_LAT found in it
        // comes from the capture and not from the set-up.
        m.log_accesses = true;
        testing::internal::CaptureStdout();
        fifo_capture(path("out.txt").c_str(), 16, FIFO_A, 0);
        const std::string out = testing::internal::GetCapturedStdout();
        // The message and the register write are checked separately, so that neither can appear
        // without the other: both for revision 0, neither for revision 1.
        const bool message =
            out.find("A11 detected: VIPH_DV_LAT will be changed to work around A11 bug.\n") != std::string::npos;
        bool written = false;
        for (const sim::AccessRecord& r : m.access_log)
            written |= r.kind == sim::AccessRecord::Mmio && r.write && r.addr == VIPH_DV_LAT && r.value == 0x80002;
        EXPECT_EQ(message, c.changed);
        EXPECT_EQ(written, c.changed);
        sim::shutdown();
    }
}

TEST_F(VipDmaTest, FileSizesCountWholeWordsOfTheFormat) {
    // One key is supplied, for the wait after the error about the missing file at the end of the
    // test.
    open("keys = x\n");
    // Five words, parted by a blank, a line end, tabs and a carriage return with line feed, the
    // last one with a 0x prefix. Each counts as 4 bytes whatever its length, hence 20.
    const std::string text = write_text("five.txt", "1 2\n3\t\t4\r\n 0x5\n");
    const std::string binary = write_file("seven.bin", pattern(7));
    testing::internal::CaptureStdout();
    EXPECT_EQ(fifo_file_size(text.c_str()), 20u);
    fifo_set_file_format(1);
    // The binary size is rounded down to whole words: 7 bytes hold one complete word, so the
    // result is 4.
    EXPECT_EQ(fifo_file_size(binary.c_str()), 4u);
    fifo_set_file_format(2);  // kept, the modes stay binary
    EXPECT_EQ(fifo_file_size(binary.c_str()), 4u);
    // A file that cannot be opened has size 0, after a message and a wait for a key.
    EXPECT_EQ(fifo_file_size(path("missing").c_str()), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "***ERROR: Cannot open \"" + path("missing") + "\"! Press any key...\n");
    EXPECT_TRUE(sim::current().keyboard().exhausted());
}

TEST_F(VipDmaTest, ACountThatIsNotAWholeWordMovesExactlyTheCount) {
    open("");
    const std::vector<u8> data = pattern(8);
    fifo_set_file_format(1);
    testing::internal::CaptureStdout();
    // The file has 8 bytes and 7 are asked for. The eighth is 49, not 0, so it would be noticed if
    // it were moved as well.
    fifo_inject_file(write_file("eight.bin", data).c_str(), 7, FIFO_B, 0);
    fifo_capture(path("back.bin").c_str(), 7, FIFO_B, 0);
    testing::internal::GetCapturedStdout();
    // One transfer each way, with the count as given: it is not rounded to 4 or 8 for the bus.
    EXPECT_EQ(piece_sizes(), (std::vector<u32>{7, 7}));
    std::vector<u8> back = data;
    back[7] = 0;  // a whole word is written, the byte past the count is 0
    EXPECT_EQ(read_file("back.bin"), std::string(back.begin(), back.end()));
}

TEST_F(VipDmaTest, ErrorsAreReportedAndNothingMoves) {
    struct Case {
        const char* what;
        const char* machine;
        // A plain function pointer, which a lambda without captures converts to, so the fixture is
        // passed in. The helpers have to be public for this: a test class derived from the fixture
        // may not reach protected members through a VipDmaTest reference.
        void (*run)(VipDmaTest& t);
        std::string out;
    } cases[] = {
        {"FIFO C cannot be injected", "",
         [](VipDmaTest& t) { fifo_inject_file(t.write_text("w.txt", "1\n").c_str(), 4, FIFO_C, 0); },
         "ERROR: Cannot inject in FIFO# 0x6 (A=4, B=5 and D=7 available only)\n"},
        {"no VIP device", "board1.vip0 = none\nkeys = x\n",
         [](VipDmaTest& t) {
             // Detection is run with slot 0 empty before the operation is tried, and the operation
             // then finds no VIP device.
             decoder_detect(nullptr);
             fifo_inject_file(t.write_text("w.txt", "1\n").c_str(), 4, FIFO_A, 0);
         },
         "Inject: 4 (0x4) bytes of File @w.txt, to FIFO# 4\nERROR: No VIP device present!\n"},
        {"a text file that ends early", "keys = x y\n",
         [](VipDmaTest& t) { fifo_inject_file(t.write_text("w.txt", "1 2 3\n").c_str(), 20, FIFO_A, 0); },
         "Inject: 20 (0x14) bytes of File @w.txt, to FIFO# 4\nAllocated 0x14 B buffer\n"
         "***ERROR: Unexpected end of file - after 0xCB read\n***ERROR: Failed to read input file (0xCB)\n"},
        {"a word that is no number", "keys = x\n",
         [](VipDmaTest& t) { fifo_inject_file(t.write_text("w.txt", "1 zz 3\n").c_str(), 12, FIFO_A, 0); },
         "Inject: 12 (0xC) bytes of File @w.txt, to FIFO# 4\nAllocated 0xC B buffer\n"
         "***ERROR: Failed to read input file (0x4B)\n"},
        {"a missing file", "", [](VipDmaTest& t) { fifo_inject_file(t.path("none").c_str(), 4, FIFO_A, 0); },
         "Inject: 4 (0x4) bytes of File @none, to FIFO# 4\nCannot open @none\n"},
        {"a FIFO to inject", "", [](VipDmaTest& t) { fifo_inject_file(t.held_fifo("in").c_str(), 4, FIFO_A, 0); },
         "Inject: 4 (0x4) bytes of File @in, to FIFO# 4\nCannot open @in\n"},
        {"a FIFO to capture into", "", [](VipDmaTest& t) { fifo_capture(t.held_fifo("out").c_str(), 4, FIFO_A, 0); },
         "Capture: FIFO# 4, to file @out (size = 0x4, endianness = 0)\nCannot open @out\n"},
        {"no DOS memory to inject", "fault = no_dos_memory\nkeys = x\n",
         [](VipDmaTest& t) { fifo_inject_file(t.write_text("w.txt", "1\n").c_str(), 4, FIFO_A, 0); },
         "Inject: 4 (0x4) bytes of File @w.txt, to FIFO# 4\n"
         "***ERROR: Failed to allocate 0x2000 B buffer (not enough memory!)\n"},
        {"no DOS memory to capture", "fault = no_dos_memory\nkeys = x\n",
         [](VipDmaTest& t) { fifo_capture(t.path("out.txt").c_str(), 4, FIFO_A, 0); },
         "Capture: FIFO# 4, to file @out.txt (size = 0x4, endianness = 0)\n"
         "***ERROR: Failed to allocate 0x10000 B buffer (not enough memory!)\n"},
        {"no VIP device to capture from", "board1.vip0 = none\nkeys = x\n",
         [](VipDmaTest& t) {
             decoder_detect(nullptr);
             fifo_capture(t.path("out.txt").c_str(), 4, FIFO_A, 0);
         },
         "Capture: FIFO# 4, to file @out.txt (size = 0x4, endianness = 0)\nERROR: No VIP device present!\n"},
    };
    // A case passes when its messages match to the letter, no transfer was recorded, the supplied
    // keys were used up and no block remains. The keys in the machine text have to match the
    // waits: the text file that ends early causes two errors, so it gets x and y.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // State left by the case before, such as the result of a detection without a device, must
        // not decide the outcome of this one.
        reset_state();
        sim::Machine& m = open(c.machine);
        testing::internal::CaptureStdout();
        c.run(*this);
        std::string expected = c.out;
        // '@' stands for the temporary directory, whose name is not known until the test runs.
        // After each replacement the search starts again from the beginning, so the loop relies on
        // dir_ having no '@' in it.
        for (size_t at; (at = expected.find('@')) != std::string::npos;) expected.replace(at, 1, dir_ + "/");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);
        EXPECT_TRUE(board().blocks().vip.transfers.empty());
        EXPECT_TRUE(m.keyboard().exhausted()) << "every key wait took its key";
        // Zero means that no block is held, also on the paths that fail after the buffer was
        // allocated.
        EXPECT_EQ(board_mm_context.bm_descriptors, 0u);
        sim::shutdown();
    }
}

TEST_F(VipDmaTest, ATransferWritesItsDescriptorThenStartsTheChannel) {
    struct Case {
        const char* what;
        DualcrtcVariant variant;
        u32 spacing;
        // The offset of channel 1's data area. In the standard layout it is 0x400 plus twice the
        // spacing: 3072 for 1024 and 9216 for 0x1000. The loopback variant has a fixed 2048,
        // although its case sets the spacing to 0x1000 as well.
        u32 area;  // channel 1's, from the block
        int flush_reads;
    } cases[] = {
        {"spacing 1024", DUALCRTC_VARIANT_STANDARD, 1024, 0x400 + 2 * 1024, 11},
        {"spacing 0x1000", DUALCRTC_VARIANT_STANDARD, 0x1000, 0x400 + 2 * 0x1000, 11},
        {"loopback", DUALCRTC_VARIANT_LOOPBACK, 0x1000, 2048, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::Machine& m = open("");
        // The override ends with the loop body, so the variant of one case does not reach the
        // next.
        ScopedOverride<DualcrtcVariant> variant(dualcrtc_variant, c.variant);
        vip_dma_spacing = c.spacing;
        take_block();
        const u32 block = board_mm_context.bm_block;
        std::vector<u8> data = pattern(100);
        VipDmaRequest req = {0, FIFO_B, VIP_DMA_TO_DEVICE, data.data(), 100};
        m.log_accesses = true;
        // The place of the request picks the channel: the second argument is channel 1, which is
        // why the descriptor is looked for at 16 and the VIPH_CH1 registers are examined. The
        // other places may be null.
        ASSERT_EQ(vip_dma_transfer(nullptr, &req, nullptr, nullptr), 1);
        const u32 area = block + c.area;
        // A descriptor has four 32-bit words, so channel 1's starts 16 bytes into the block. The
        // first two words both hold the address of the data area, the third holds the count with
        // fixed upper bits, here 0xCC000064, and the last is 0.
        EXPECT_EQ(plat_peek32(block + 16), area);
        EXPECT_EQ(plat_peek32(block + 20), area);
        EXPECT_EQ(plat_peek32(block + 24), 100u | 0xCC000000u);
        EXPECT_EQ(plat_peek32(block + 28), 0u);
        std::vector<std::pair<u32, u32>> order;
        int register0_reads = 0;
        // Of the logged accesses, just the writes to three registers are kept, as their order is
        // the point. Reads of register 0 are counted apart, because their number differs between
        // the variants.
        for (const sim::AccessRecord& r : m.access_log) {
            if (r.kind != sim::AccessRecord::Mmio) continue;
            if (!r.write && r.addr == 0) ++register0_reads;
            if (r.write && (r.addr == VIPH_CH1_ADDR || r.addr == DMA_VIP1_TABLE_ADDR || r.addr == VIPH_CH1_SBCNT))
                order.emplace_back(r.addr, r.value);
        }
        // The order matters: the target (0x10 | 5 = 0x15, FIFO B of device 0) and the descriptor's
        // address have to be in place before the byte count, the last of the three, is written.
        EXPECT_EQ(order, (std::vector<std::pair<u32, u32>>{{VIPH_CH1_ADDR, 0u << 6 | 0x10 | 5},
                                                           {DMA_VIP1_TABLE_ADDR, block + 16},
                                                           {VIPH_CH1_SBCNT, 100}}));
        EXPECT_EQ(register0_reads, c.flush_reads) << "reads after the channel wait's cache flush";
        EXPECT_EQ(fifo(sim::Decoder2::FIFO_B), data);
        sim::shutdown();
        // The block and the spacing set by hand belong to one machine. Without the reset the call
        // after the loop would still find a block and would not be refused.
        reset_state();
    }

    // Without a block nothing is written.
    sim::Machine& m = open("");
    m.log_accesses = true;
    u8 byte = 0;
    VipDmaRequest req = {0, FIFO_A, VIP_DMA_TO_DEVICE, &byte, 1};
    // The transfer is refused with 0 before a register is touched. Reads are allowed, so the loop
    // below looks at writes alone.
    EXPECT_EQ(vip_dma_transfer(&req, nullptr, nullptr, nullptr), 0);
    for (const sim::AccessRecord& r : m.access_log) EXPECT_FALSE(r.write) << std::hex << r.addr;
}

TEST_F(VipDmaTest, AChannelThatNeverBecomesReadyFailsEachPieceAfterAboutTwoSeconds) {
    sim::Machine& m = open("fault = vip_channel_stuck board1 0\n");
    take_block();
    u8 byte = 0;
    VipDmaRequest req = {0, FIFO_A, VIP_DMA_TO_DEVICE, &byte, 1};
    // The time is the simulated clock's, so the test does not itself have to last two seconds.
    const u64 start = m.clock().now_ns();
    EXPECT_EQ(vip_dma_transfer(&req, nullptr, nullptr, nullptr), 0);
    const double seconds = (m.clock().now_ns() - start) / 1e9;
    // The bounds are wide on purpose of the check: about two seconds is expected, and both an
    // immediate failure and a much longer wait are caught.
    EXPECT_GE(seconds, 1.0);
    EXPECT_LE(seconds, 3.0);
    // The block taken by hand is freed and the context cleared, so that fifo_inject_file starts
    // without one and allocates its own.
    QRL_dos_free(board_mm_context.bm_selector);
    board_mm_context = {};

    fifo_set_file_format(1);
    const std::string file = write_file("in.bin", pattern(7000));
    testing::internal::CaptureStdout();
    fifo_inject_file(file.c_str(), 7000, FIFO_D, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    // 7000 bytes make three pieces. A failed piece does not end the operation: the others are
    // still tried, the failures are counted in one message, and " Done!" follows as after a
    // success.
    EXPECT_NE(out.find("Injecting over VIP in progress...\n***ERROR: 3 of 3 VIP transfers failed!\n Done!\n"),
              std::string::npos)
        << out;
    EXPECT_TRUE(board().blocks().vip.transfers.empty());
}
