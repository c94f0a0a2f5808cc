// zelpci and keywait in process: what only the simulated PC's state shows
// (access widths, the order of restore's writes, the integrated host's byte
// at exit, the key left in the keyboard) and the ROM runner's path.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "utilities/keywait/keywait_main.h"
#include "qrl/pcilib.h"
#include "qrl/regmap.h"
#include "platform/sim/adapter/adapter.h"
#include "platform/platform.h"
#include "platform/plat_process.h"
#include "tests/sim_fixture.h"
#include "utilities/zelpci/zelpci.h"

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
        reset_state();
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
        reset_state();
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

TEST(ZelpciRomRunner, PathIsTheProgramsDirectoryAndACutOneCountsAsMissing) {
    struct Case {
        std::string program, path;
        bool cut;
    } cases[] = {
        {"C:\\TOOLS\\ZELPCI.EXE", "C:\\TOOLS\\BIPOST.EXE", false},
        {"/opt/bench/zelpci", "/opt/bench/BIPOST.EXE", false},
        {"zelpci", "BIPOST.EXE", false},
        {std::string(65, 'd') + "/zelpci", std::string(65, 'd') + "/BIPOST.EXE", false},
        {std::string(66, 'd') + "/zelpci", std::string(66, 'd') + "BIPOST.EXE", true},
        {std::string(70, 'd') + "/zelpci", std::string(66, 'd') + "BIPOST.EXE", true},
        // Only the first 79 characters are the program's path: no directory in them.
        {std::string(120, 'd') + "/x", "BIPOST.EXE", true},
        {std::string(70, 'd') + "/" + std::string(5, 'e') + "\\zelpci.exe", std::string(66, 'd') + "BIPOST.EXE", true},
        // A long name behind a short directory keeps the directory whole.
        {"/opt/" + std::string(100, 'n'), "/opt/BIPOST.EXE", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.program);
        const RunnerPath r = zelpci_rom_runner_path(k.program);
        EXPECT_EQ(r.path, k.path);
        EXPECT_EQ(r.cut, k.cut);
    }
}

// -- activation and power-up ---------------------------------------------------

using namespace qrl_pcicfg;
constexpr u8 BOARD_DEVFN = 0x68;   // the default board at 0:13.0
constexpr u32 ROM_COPY = 0x10000;  // the first DOS block's linear address
constexpr u8 IO_BAR = BASE_ADDRESS_1;

// The DOS block of the ROM copy is given back: DOS memory is as at boot.
void expect_dos_memory_free() { EXPECT_EQ(sim::current().dpmi().conventional.size_of(ROM_COPY), 0u); }

std::vector<sim::AccessRecord> writes_to(const std::vector<sim::AccessRecord>& all, u8 devfn, u8 at) {
    std::vector<sim::AccessRecord> w;
    for (const sim::AccessRecord& a : all)
        if (a.write && (a.addr >> 8 & 0xFF) == devfn && (a.addr & 0xFF) == at) w.push_back(a);
    return w;
}

TEST_F(ZelpciInProcess, ActivationCopiesTheRomThroughTheWindowAndBlanksOneLogo) {
    sim::Machine& m = boot("board1.rom_logos = 0x7000,0x9000,0xA000\n");
    sim::PciFunction& f = *m.pci().find(0, BOARD_DEVFN);
    m.log_accesses = true;
    ASSERT_EQ(run({"-zelactive", "-skiprominit", "activate"}), 0) << out_;
    EXPECT_NE(out_.find("\nZEL device (# 2 ) activated [BN=00/DN=68]\n"), std::string::npos) << out_;
    const std::vector<sim::AccessRecord> all = config_accesses();
    const std::vector<sim::AccessRecord> rom = writes_to(all, BOARD_DEVFN, ROM_BASE);
    ASSERT_EQ(rom.size(), 2u);
    EXPECT_EQ(rom[0].value, 0x000A0001u);
    EXPECT_EQ(rom[1].value, 0u);
    EXPECT_EQ(f.read32(ROM_BASE), 0u);
    // The copy is the image but for the first marker from 0x8000 on.
    std::vector<u8> expected = m.boards()[0]->rom_window_image();
    std::memcpy(&expected[0x9000], "    ", 4);
    EXPECT_EQ(std::memcmp(plat_lin(ROM_COPY), expected.data(), expected.size()), 0);
    EXPECT_EQ(std::memcmp(plat_lin(ROM_COPY + 0x7000), "LOGO", 4), 0);
    EXPECT_EQ(std::memcmp(plat_lin(ROM_COPY + 0xA000), "LOGO", 4), 0);
    EXPECT_EQ(f.read32(SUBSYSTEM_COPY), f.read32(SUBSYSTEM_IDS));
    EXPECT_EQ(writes_to(all, BOARD_DEVFN, SUBSYSTEM_COPY + 3).size(), 1u);  // a byte write each
    // The current device was the first enabled one: off, then on again, and
    // its own I/O base written back to it.
    const std::vector<sim::AccessRecord> command = writes_to(all, BOARD_DEVFN, COMMAND);
    ASSERT_EQ(command.size(), 2u);
    EXPECT_EQ(command[0].value, 0x0007u & 0x00FC);
    EXPECT_EQ(command[1].value, 0x0007u);
    const std::vector<sim::AccessRecord> io = writes_to(all, BOARD_DEVFN, IO_BAR);
    ASSERT_EQ(io.size(), 1u);
    EXPECT_EQ(io[0].value, f.read32(IO_BAR) & 0xFFFF);
    EXPECT_FALSE(m.boards()[0]->initialised());
    expect_dos_memory_free();
}

TEST_F(ZelpciInProcess, ADeviceThatIsNoMakerVgaIsNotTouched) {
    for (const char* op : {"activate", "powerup"}) {
        SCOPED_TRACE(op);
        sim::Machine& m = boot("keys = 1\n");
        m.log_accesses = true;
        EXPECT_EQ(run({"-bn0", "-dn0", op}), 1);
        for (const sim::AccessRecord& a : config_accesses()) EXPECT_FALSE(a.write) << std::hex << a.addr;
        EXPECT_TRUE(m.ports().parallel.writes.empty());
        expect_dos_memory_free();
    }
}

TEST_F(ZelpciInProcess, ActivationSwitchesThePrimaryOffAndTheCurrentDeviceOn) {
    sim::Machine& m = boot("boards = 2\nboard2.bus = 1\n");
    sim::PciFunction& primary = *m.pci().find(0, BOARD_DEVFN);
    sim::PciFunction& second = *m.pci().find(1, 0x08);
    second.write16(COMMAND, 0x0004);  // decoding off
    const u16 primary_io = primary.read16(IO_BAR);
    ASSERT_NE(primary_io, second.read16(IO_BAR));
    ASSERT_EQ(run({"-bn1", "-dn8", "-skiprominit", "activate"}), 0) << out_;
    EXPECT_EQ(primary.read16(COMMAND), 0x0007 & 0x00FC);
    EXPECT_EQ(second.read16(IO_BAR), primary_io);
    EXPECT_EQ(second.read16(COMMAND) & 0x3, 0x3);
    EXPECT_NE(out_.find("activated [BN=01/DN=08]"), std::string::npos) << out_;
    expect_dos_memory_free();
}

// The runner beside the unit tests' program is ours: it reaches this
// process's simulated PC, whose board reports the initialisation.
TEST_F(ZelpciInProcess, OurRunnerRunsTheRomOnThisMachine) {
    // The runner is found beside the test program only where its directory
    // is short enough to be taken whole (the end-to-end tests cover the rest).
    if (zelpci_rom_runner_path(plat_program_path()).cut)
        GTEST_SKIP() << "the test program's directory is longer than the runner's path allows";
    sim::Machine& m = boot();
    ASSERT_EQ(run({"-zelactive", "activate"}), 0) << out_;
    ASSERT_EQ(m.dpmi().rom_inits.size(), 1u);
    EXPECT_EQ(m.dpmi().rom_inits[0].segment, ROM_COPY >> 4);
    EXPECT_EQ(m.dpmi().rom_inits[0].bus, 0);
    EXPECT_EQ(m.dpmi().rom_inits[0].devfn, BOARD_DEVFN);
    EXPECT_TRUE(m.boards()[0]->initialised());
    expect_dos_memory_free();
}

TEST_F(ZelpciInProcess, PowerUpTimesTheSlotAndRestoresTheNewCard) {
    sim::Machine& m = boot("keys = 1\n");
    sim::PciFunction& f = *m.pci().find(0, BOARD_DEVFN);
    f.write8(0x3C, 0x0B);  // set by the operator's PC: the restore must bring it back
    const std::vector<u8> saved(f.cfg, f.cfg + 256);
    const u32 start = plat_ticks();
    ASSERT_EQ(run({"-zelactive", "-skiprominit", "powerup"}), 0) << out_;
    const auto& writes = m.ports().parallel.writes;
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].first, 0x11);
    EXPECT_EQ(writes[1].first, 0x01);
    EXPECT_GE(writes[0].second - start, 4u);
    // 18 ticks, the key (at most one tick on the virtual clock), 9 ticks.
    EXPECT_GE(writes[1].second - writes[0].second, 18u + 9u);
    EXPECT_LE(writes[1].second - writes[0].second, 18u + 1u + 9u);
    EXPECT_EQ(plat_ticks() - writes[1].second, 9u + 9u);
    std::vector<u8> expected = saved;
    std::memcpy(&expected[SUBSYSTEM_COPY], &saved[SUBSYSTEM_IDS], 4);
    EXPECT_EQ(std::vector<u8>(f.cfg, f.cfg + 256), expected);
    EXPECT_NE(out_.find("\nPowerup sequence completed.\n"), std::string::npos) << out_;
    expect_dos_memory_free();
}

TEST_F(ZelpciInProcess, PowerUpStopsWhereItCannotGoOn) {
    struct Case {
        const char* name;
        std::string machine;
        bool fail_second_read;
        std::string line;
        size_t port_writes;
    } cases[] = {
        {"a dead slot", "keys = 1\nfault = slot_dead\n", false,
         "Error: Can't restore the config space of the new card [BN=00/DN=68].", 2},
        {"the second read fails", "keys = 1\n", true, "Error: PCI read CS call failed.", 0},
        {"no DOS memory", "fault = no_dos_memory\n", false, "Error: Unable to allocate 64K of DOS memory.", 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        sim::Machine& m = boot(k.machine);
        if (k.fail_second_read) {
            // The PCI BIOS fails the board's byte 0xFF from its third read on:
            // the scan and the saved copy read it, the second full read fails.
            sim::InterruptService bios = m.interrupts().vectors[0x1A];
            auto reads = std::make_shared<int>(0);
            m.interrupts().vectors[0x1A] = [bios, reads](REGS& r, SREGS& s) {
                if (r.w.ax == 0xB108 && r.h.bl == BOARD_DEVFN && r.w.di == 0xFF && ++*reads >= 3) {
                    r.h.ah = 0x87;
                    r.x.cflag |= PLAT_CARRY;
                    return;
                }
                bios(r, s);
            };
        }
        m.log_accesses = true;
        EXPECT_EQ(run({"-zelactive", "powerup"}), 1);
        EXPECT_NE(out_.find("\n" + k.line + "\n"), std::string::npos) << out_;
        EXPECT_EQ(out_.find("Powerup sequence completed."), std::string::npos);
        EXPECT_EQ(m.ports().parallel.writes.size(), k.port_writes);
        for (const sim::AccessRecord& a : writes_to(config_accesses(), BOARD_DEVFN, ROM_BASE))
            EXPECT_NE(a.value, 0x000A0001u);  // no ROM copied
        expect_dos_memory_free();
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
