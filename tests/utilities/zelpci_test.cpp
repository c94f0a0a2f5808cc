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
        zelpci_reset_state();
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
