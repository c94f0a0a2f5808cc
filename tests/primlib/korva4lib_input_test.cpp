// Packet lists of the packet library on a simulated board: a file's words
// in the ring with the verbose trace, the data-file directory, word forms,
// the files and arrays that end the run, and the array form's result.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "tests/assertion_ending.h"
#include "platform/sim/adapter/adapter.h"
#include "tests/primlib/packet_fixture.h"

namespace {

constexpr const char* DATA_DIRECTORY = "BRIX5_DATA_FILES";
const std::vector<u32> EXAMPLE = {0x00010500, 0x11111111, 0x22222222, 0x80000000, 0xC0011000, 1, 2};

class PacketLists : public PacketTest {
  protected:
    void SetUp() override {
        start_cp();
        lib();
        trace_on();
        ::unsetenv(DATA_DIRECTORY);
    }
    void TearDown() override {
        ::unsetenv(DATA_DIRECTORY);
        PacketTest::TearDown();
    }
    static void write(const std::string& path, const std::string& body) { std::ofstream(path) << body; }
    // The words the ring took from `from` on.
    std::vector<u32> sent(u32 from) const { return ring_words(from, FIFO_cfgptr->write_index); }
};

TEST_F(PacketLists, AFileOfThreePacketsPutsItsWordsIntoTheRing) {
    write("p.txt", "00010500 11111111\t22222222\r\n80000000\n\n  C0011000 00000001 00000002");
    const u32 from = FIFO_cfgptr->write_index;
    const size_t traced = trace().size();
    lib().input_file_packets("p.txt", true);
    EXPECT_EQ(sent(from), EXAMPLE);
    EXPECT_EQ(reg(0x1404), 0x22222222u);
    EXPECT_EQ(trace().substr(traced),
              "Korva4Lib::input_file_packets: filePathName<p.txt>\n"
              "\nInput word = 10500 \nLoading a packet of type 0 from file.\nSending Packet Type 0 of 3 words.\n"
              "\nInput word = 80000000 \nLoading a packet of type 2 from file.\n"
              "\nInput word = C0011000 \nLoading a packet of type 3 from file.\nSending Packet Type 3 of 3 words.\n");
}

// Words with or without "0x", in either case; a type-0 header of count 0
// takes one word.
TEST_F(PacketLists, WordsMayCarryAPrefixInEitherCase) {
    write("p.txt", "c0011000 1 2 0xC0011000 3 4 0Xc0011000 5 6 00000500 7");
    const u32 from = FIFO_cfgptr->write_index;
    lib().input_file_packets("p.txt", false);
    EXPECT_EQ(sent(from), (std::vector<u32>{0xC0011000, 1, 2, 0xC0011000, 3, 4, 0xC0011000, 5, 6, 0x500, 7}));
}

TEST_F(PacketLists, TheFileIsLookedUpInTheDataFileDirectory) {
    const std::string here = std::filesystem::current_path().string();
    const std::string deep = here + "/" + std::string(200, 'a') + "/" + std::string(200, 'b');
    std::filesystem::create_directories(deep);
    struct Case {
        const char* name;
        const char* body;
        std::string directory;  // empty: unset
        std::string path;
        size_t words;
    } cases[] = {
        {"empty", "", "", "p.txt", 0},
        {"white space only", " \n\t\r\n ", "", "p.txt", 0},
        {"in the directory", "80000000", here, here + "/p.txt", 1},
        {"a path past 255 characters", "80000000", deep, deep + "/p.txt", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.directory.empty())
            ::unsetenv(DATA_DIRECTORY);
        else
            ::setenv(DATA_DIRECTORY, c.directory.c_str(), 1);
        write(c.path, c.body);
        const u32 from = FIFO_cfgptr->write_index;
        const size_t traced = trace().size();
        lib().input_file_packets("p.txt", true);
        EXPECT_EQ(sent(from).size(), c.words);
        const std::string text = trace().substr(traced);
        EXPECT_EQ(text.substr(0, text.find('\n') + 1), "Korva4Lib::input_file_packets: filePathName<" + c.path + ">\n");
        if (c.words == 0) {
            EXPECT_EQ(text.find('\n') + 1, text.size()) << text;
        }
    }
}

// Each ends the run with its assertion; the packets before the bad one
// stay in the ring.
TEST_F(PacketLists, BadFilesAndArraysEndTheRun) {
    static const u32 truncated[] = {0x00020500, 1, 2};
    static const u32 type1[] = {0x40000000, 1, 2};
    struct Case {
        const char* name;
        const char* body;  // the file "p.txt", or null: none
        std::function<void(Korva4Lib&)> load;
        const char* expression;
    } cases[] = {
        {"missing file", nullptr, [](Korva4Lib& k) { k.input_file_packets("none.txt", false); }, "inf"},
        {"directory", nullptr, [](Korva4Lib& k) { k.input_file_packets(".", false); }, "inf"},
        {"type-1 header", "80000000 40000000 1 2", [](Korva4Lib& k) { k.input_file_packets("p.txt", false); }, "0"},
        {"file ends inside a packet", "00010500 1", [](Korva4Lib& k) { k.input_file_packets("p.txt", false); },
         "0"},
        {"array ends inside a packet", nullptr, [](Korva4Lib& k) { k.input_packets(truncated, 3, false); },
         "(ind + i) < length"},
        {"type-1 header in an array", nullptr, [](Korva4Lib& k) { k.input_packets(type1, 3, false); }, "0"},
        {"packet as large as the ring", "3fff0500", [](Korva4Lib& k) { k.input_file_packets("p.txt", false); },
         "(wordCnt+1) < RB_BUF_SIZE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RESTART_FIXTURE();
        if (c.body != nullptr) write("p.txt", c.body);
        EXPECT_ASSERTION(c.load(lib()),
                    literal(std::string("Assertion failed: ") + c.expression + ", file pm4lib"));
    }
}

// A token that is not a number is said once, with the path, and ends the
// run; it is never read again.
TEST_F(PacketLists, ATokenThatIsNotANumberIsTracedAndEndsTheRun) {
    struct Case {
        const char* body;
        const char* token;
    } cases[] = {{"00010500 zz 1", "zz"}, {"0xg0", "0xg0"}, {"80000000 -1", "-1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        RESTART_FIXTURE();
        write("p.txt", c.body);
        const size_t traced = trace().size();
        EXPECT_ASSERTION(lib().input_file_packets("p.txt", false), literal("Assertion failed: 0, file pm4lib"));
        const std::string text = trace().substr(traced);
        const std::string line =
            std::string("Korva4Lib::input_file_packets: not a hexadecimal word <") + c.token + "> in <p.txt>\n";
        // The path line and this line once; the trace's end follows as the
        // program ends.
        EXPECT_EQ(text.substr(text.find('\n') + 1), line);
    }
}

TEST_F(PacketLists, AnArrayIsSentPacketByPacket) {
    const u32 from = FIFO_cfgptr->write_index;
    EXPECT_EQ(lib().input_packets(EXAMPLE.data(), static_cast<u32>(EXAMPLE.size()), false), EXAMPLE.size());
    EXPECT_EQ(sent(from), EXAMPLE);
    EXPECT_EQ(lib().input_packets(EXAMPLE.data(), 0, false), 0u);
}
}  // namespace
