// zelpci and keywait in process: what only the simulated PC's state shows
// (access widths, the order of restore's writes, the integrated host's byte
// at exit, the key left in the keyboard) and the ROM runner's path.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "keywait_main.h"
#include "pcilib.h"
#include "sim_fixture.h"
#include "zelpci.h"

namespace {
class ZelpciInProcess : public SimTest {
  protected:
    // Each test works in a directory of its own: the tests run side by side
    // as separate processes.
    void SetUp() override {
        char tmpl[] = "/tmp/zelpci.XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
        SimTest::TearDown();
    }
    std::filesystem::path dir_, old_;
    // Runs zelpci_main with these arguments; its screen is dropped.
    int run(std::vector<std::string> args) {
        args.insert(args.begin(), "zelpci");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        testing::internal::CaptureStdout();
        const int code = zelpci_main(static_cast<int>(argv.size()), argv.data());
        out_ = testing::internal::GetCapturedStdout();
        return code;
    }
    // The configuration accesses logged since the last call.
    std::vector<sim::AccessRecord> config_accesses() {
        std::vector<sim::AccessRecord> c;
        for (const sim::AccessRecord& a : sim::current().access_log)
            if (a.kind == sim::AccessRecord::Config) c.push_back(a);
        sim::current().access_log.clear();
        return c;
    }
    std::string out_;
};

TEST_F(ZelpciInProcess, DwordReadsAreTwoWordReadsInAWindowsDosBox) {
    struct Case {
        std::vector<std::string> args;
        std::vector<int> widths;
    } cases[] = {
        {{"rd", "8"}, {2, 2}},
        {{"-skipwindetect", "rd", "8"}, {4}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.args[0]);
        boot("windows = yes\n");
        sim::current().log_accesses = true;
        // The scan's accesses end with the board's last byte; what follows is the read.
        EXPECT_EQ(run(k.args), 0);
        std::vector<sim::AccessRecord> all = config_accesses();
        std::vector<int> widths;
        for (size_t i = all.size() - k.widths.size(); i < all.size(); ++i) widths.push_back(all[i].width);
        EXPECT_EQ(widths, k.widths);
        EXPECT_NE(out_.find("Read DWORD at [08] = 06000000"), std::string::npos) << out_;
        pcilib_reset_state();
    }
}

TEST_F(ZelpciInProcess, RestoreWritesEveryByteInOrderAfterNoOtherAccess) {
    boot();
    std::string bytes(256, '\0');
    for (int i = 0; i < 256; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(i);
    FILE* f = std::fopen("cfg.bin", "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    sim::current().log_accesses = true;
    ASSERT_EQ(run({"-bn0", "-dn0", "restore", "cfg.bin"}), 0) << out_;
    std::vector<sim::AccessRecord> all = config_accesses();
    std::vector<sim::AccessRecord> writes;
    for (const sim::AccessRecord& a : all)
        if (a.write) writes.push_back(a);
    ASSERT_EQ(writes.size(), 256u);
    for (u32 i = 0; i < 256; ++i) {
        EXPECT_EQ(writes[i].addr & 0xFF, i);
        EXPECT_EQ(writes[i].value & 0xFF, i);
    }
    EXPECT_TRUE(all.back().write);  // nothing after the last write
}

// A write on the command line is one configuration write at the index and
// width named, and reads back; an unaligned word or dword is refused by the
// PCI BIOS, writes nothing and fails the run.
TEST_F(ZelpciInProcess, CommandLineWritesReachTheirIndexAtTheirWidth) {
    struct Case {
        std::vector<std::string> args;
        int exit_code;
        u32 at;
        int width;  // 0: no write reaches the function
        u32 value;
    } cases[] = {
        {{"wb", "41", "AB"}, 0, 0x41, 1, 0xAB},
        {{"ww", "44", "1234"}, 0, 0x44, 2, 0x1234},
        {{"wd", "48", "89ABCDEF"}, 0, 0x48, 4, 0x89ABCDEF},
        {{"ww", "45", "1234"}, 1, 0x45, 0, 0},
        {{"wd", "4A", "89ABCDEF"}, 1, 0x4A, 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.args[0] + " " + k.args[1]);
        zelpci_reset_state();
        boot("pci_device = 0 2 0 0x1111 0x2222 0x030000\n");
        sim::PciFunction& fn = *sim::current().pci().find(0, 0x10);
        for (u8 at = 0x40; at < 0x50; at += 4) fn.writable(at, 4, 0xFFFFFFFF);
        sim::current().log_accesses = true;
        std::vector<std::string> args{"-bn0", "-dn10"};
        args.insert(args.end(), k.args.begin(), k.args.end());
        EXPECT_EQ(run(args), k.exit_code) << out_;
        std::vector<sim::AccessRecord> writes;
        for (const sim::AccessRecord& a : config_accesses())
            if (a.write) writes.push_back(a);
        if (k.width == 0) {
            EXPECT_TRUE(writes.empty());
            EXPECT_NE(out_.find("Error: Can't write "), std::string::npos) << out_;
            for (u8 at = 0x40; at < 0x50; ++at) EXPECT_EQ(fn.read8(at), 0) << std::hex << at;
            continue;
        }
        ASSERT_EQ(writes.size(), 1u);
        EXPECT_EQ(writes[0].addr, 0x1000u | k.at);
        EXPECT_EQ(writes[0].width, k.width);
        const u32 back = k.width == 1 ? fn.read8(static_cast<u8>(k.at))
                         : k.width == 2 ? fn.read16(static_cast<u8>(k.at))
                                        : fn.read32(static_cast<u8>(k.at));
        EXPECT_EQ(back, k.value);
    }
}

// A saved space is the function's 256 bytes, each as it is: a space whose
// bytes all differ, 0xFF among them, compares whole.
TEST_F(ZelpciInProcess, SaveWritesEveryByteOfTheSpaceAsItIs) {
    boot("pci_device = 0 2 0 0x1111 0x2222 0x030000\n");
    sim::PciFunction& fn = *sim::current().pci().find(0, 0x10);
    for (int at = 0x40; at < 0x100; ++at) fn.set8(static_cast<u8>(at), static_cast<u8>(at ^ 0xBF));
    ASSERT_EQ(run({"-bn0", "-dn10", "save", "space.bin"}), 0) << out_;
    FILE* f = std::fopen("space.bin", "rb");
    ASSERT_NE(f, nullptr);
    u8 saved[257];
    ASSERT_EQ(std::fread(saved, 1, sizeof saved, f), 256u);
    std::fclose(f);
    EXPECT_EQ(std::memcmp(saved, fn.cfg, 256), 0);
    EXPECT_EQ(saved[0x40], 0xFF);
}

TEST_F(ZelpciInProcess, BadParametersMakeNoConfigurationAccessAfterTheScan) {
    boot();
    sim::current().log_accesses = true;
    testing::internal::CaptureStdout();
    char a0[] = "zelpci", a1[] = "rb";
    char* argv[] = {a0, a1};
    const size_t scan_only = [&] {
        const int code = zelpci_main(2, argv);
        EXPECT_EQ(code, 1);
        return sim::current().access_log.size();
    }();
    testing::internal::GetCapturedStdout();
    // A run with a good parameter makes exactly one access more.
    sim::current().access_log.clear();
    EXPECT_EQ(run({"rb", "3C"}), 0);
    EXPECT_EQ(sim::current().access_log.size(), scan_only + 1);
}

TEST_F(ZelpciInProcess, IntegratedHostByteGetsItsOldValueBackAtExit) {
    boot("boards = 0\nhost = XE\npci_byte = 0 0 0 0x4C 0xF0\n");
    sim::PciFunction* host = sim::current().pci().find(0, 0);
    EXPECT_EQ(run({"-zeligp", "list"}), 0);
    EXPECT_NE(out_.find("ZEL IGP second display YE"), std::string::npos);
    EXPECT_EQ(host->read8(0x4C), 0xF0);
    EXPECT_EQ(run({"-zeligp", "-zelactive", "list"}), 1);  // also on a failing exit
    EXPECT_EQ(host->read8(0x4C), 0xF0);
    EXPECT_EQ(run({"list"}), 0);
    EXPECT_EQ(out_.find("ZEL IGP second display"), std::string::npos);
}

TEST(ZelpciRomRunner, PathIsTheProgramsDirectoryCutToFit) {
    struct Case {
        std::string program, path;
    } cases[] = {
        {"C:\\TOOLS\\ZELPCI.EXE", "C:\\TOOLS\\BIPOST.EXE"},
        {"/opt/bench/zelpci", "/opt/bench/BIPOST.EXE"},
        {"zelpci", "BIPOST.EXE"},
        {std::string(70, 'd') + "/zelpci", std::string(66, 'd') + "BIPOST.EXE"},
        // Only the first 79 characters are the program's path: no directory in them.
        {std::string(120, 'd') + "/x", "BIPOST.EXE"},
        {std::string(70, 'd') + "/" + std::string(5, 'e') + "\\zelpci.exe", std::string(66, 'd') + "BIPOST.EXE"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.program);
        char out[80 + 8];
        std::memset(out, 'Z', sizeof out);
        zelpci_rom_runner_path(k.program.c_str(), out);
        EXPECT_EQ(std::string(out), k.path);
        for (size_t i = 80; i < sizeof out; ++i) EXPECT_EQ(out[i], 'Z');
    }
}

using KeywaitInProcess = SimTest;

TEST_F(KeywaitInProcess, AKeyWaitingAtTheStartStaysInTheKeyboard) {
    boot("keys = k\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(keywait_main(0, nullptr), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout().find('.'), std::string::npos);
    EXPECT_TRUE(sim::current().keyboard().waiting());
    EXPECT_EQ(sim::current().keyboard().get(), 'k');
}
}  // namespace
