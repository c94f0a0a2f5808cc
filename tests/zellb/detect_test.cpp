// zellb's own detection on simulated PCs of one to three boards: the adapter
// whose ROM is found first, the functions the table takes, and the capture
// board numbered by its device id behind the VGA adapter.
#include <string>

#include "qrl/openapp.h"
#include "tests/qrl/qrl_fixture.h"
#include "inc/zel_product.h"
#include "zellb/zellb.h"

namespace {
// Two boards of the maker: board 2, another display controller, is
// instance 1.
constexpr char TWO_BOARDS[] = "boards = 2\nboard2.vga = no\n";
// A VGA adapter and two capture boards.
const std::string CAPTURE_BOARDS =
    "boards = 3\n"
    "board2.device = QE\nboard2.class = multimedia\nboard2.vip0 = decoder1\nboard2.rom = none\n"
    "board3.device = QE\nboard3.class = multimedia\nboard3.vip0 = decoder1\nboard3.rom = none\n";
}  // namespace

using ZellbDetect = QrlTest;

// The ROM scan picks the adapter: the first ROM found that belongs to a
// function of the table, whatever instance was asked for; its instance is
// the argument, one more when the first ROM found is not at 0xC0000.
TEST_F(ZellbDetect, TheAdapterIsTheOneWhoseRomIsFoundFirst) {
    struct Case {
        const char* name;
        std::string machine;
        i16 instance;
        int board;  // the board taken
        i16 rom_instance;
    } cases[] = {
        {"two ROMs, instance 0", TWO_BOARDS, 0, 0, 0},
        {"two ROMs, instance 1", TWO_BOARDS, 1, 0, 1},
        {"ROM only at 0xC8000", "board1.rom = 0xC8000\n", 0, 0, 1},
        {"the first ROM is another board's", "boards = 2\nboard2.vga = no\nboard1.rom = 0xC8000\nboard2.rom = 0xC0000\n", 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start(c.machine);
        ASSERT_EQ(zellb_detect(c.instance), 1);
        EXPECT_EQ(qrl_cfg.bn, board(c.board).bus());
        EXPECT_EQ(qrl_cfg.dn, board(c.board).devfn());
        EXPECT_EQ(qrl_cfg.rom_instance, c.rom_instance);
        sim::shutdown();
    }
}

// A function with its I/O or memory decoding off, or with a device id
// outside the list, is not entered in the table.
TEST_F(ZellbDetect, OnlyDecodingFunctionsOfTheListEnterTheTable) {
    for (const std::string second : {"board2.io_space = no\n", "board2.memory_space = no\n", "board2.device = 0x1234\n"}) {
        SCOPED_TRACE(second);
        start(TWO_BOARDS + second);
        ASSERT_EQ(zellb_detect(0), 1);
        EXPECT_EQ(qrl_cfg.pcidevices, 1);
        sim::shutdown();
    }
    start(TWO_BOARDS);
    ASSERT_EQ(zellb_detect(0), 1);
    EXPECT_EQ(qrl_cfg.pcidevices, 2);
}

// The capture board's record is the current one while it is searched; the
// adapter under test's record is left alone.
TEST_F(ZellbDetect, TheCaptureBoardIsTheFirstBehindTheVgaAdapter) {
    start(CAPTURE_BOARDS);
    ASSERT_EQ(zellb_detect(0), 1);
    const QRL_CFG adapter = qrl_cfg;
    select_capture_adapter();
    QRL_set_forced_chipid(zel_product::CAPTURE_BOARD_DEVICE);
    QRL_force_chipid_on();
    QRL_set_forced_romseg(0xC000);
    EXPECT_EQ(detect_capture_board(1), 1);
    const QRL_CFG capture = *QRL_cfgptr;
    select_test_adapter();
    EXPECT_EQ(QRL_cfgptr, &qrl_cfg);
    EXPECT_EQ(capture.bn, board(1).bus());
    EXPECT_EQ(capture.dn, board(1).devfn());
    EXPECT_EQ(capture.pcidevices, 3);
    EXPECT_EQ(capture.rom_seg, 0xC000u);
    EXPECT_EQ(capture.io_base, board(1).io_base());
    EXPECT_EQ(qrl_cfg.dn, adapter.dn);
    EXPECT_EQ(qrl_cfg.io_base, adapter.io_base);
}

TEST_F(ZellbDetect, WithDebugAMissingCaptureBoardListsTheTable) {
    start();
    ASSERT_EQ(zellb_detect(0), 1);
    debug_on() = true;
    select_capture_adapter();
    QRL_set_forced_chipid(zel_product::CAPTURE_BOARD_DEVICE);
    QRL_force_chipid_on();
    EXPECT_EQ(detect_capture_board(1), 0);
    select_test_adapter();
    char device[32];
    std::snprintf(device, sizeof device, "DEVICE[0]= %x\n", zel_product::DEFAULT_DEVICE);
    char dn[32];
    std::snprintf(dn, sizeof dn, "DN[0]= %d\n", board().devfn());
    EXPECT_EQ(messages(), (std::vector<std::string>{"INS[0]= 0\n", device, "BN[0]= 0\n", dn,
                                                     "detect(): Step 1 failed.\n",
                                                     "detect(): matching instance 1 not found.\n"}));
}

// A third board has its own ROM place, I/O window and apertures.
TEST_F(ZellbDetect, AThirdBoardHasItsOwnPlaces) {
    start("boards = 3\nboard3.vga = no\n");
    EXPECT_EQ(sim::current().desc().boards[2].rom_addr, 0xD0000u);
    EXPECT_NE(board(2).io_base(), board(1).io_base());
    ASSERT_EQ(zellb_detect(1), 1);
    EXPECT_EQ(qrl_cfg.pcidevices, 3);
    EXPECT_EQ(qrl_cfg.dn, board(0).devfn());  // the first ROM found is board 1's
    ASSERT_EQ(detect(1), 1);  // board 3, the other display controller
    EXPECT_EQ(qrl_cfg.dn, board(2).devfn());
    EXPECT_EQ(QRL_openapp(0, 0), QRL_OPEN_OK);
    QRL_regw32(qrl_reg::BIOS_0_SCRATCH, 0x5A5A5A5A);
    EXPECT_EQ(reg(qrl_reg::BIOS_0_SCRATCH, 2), 0x5A5A5A5Au);
}
