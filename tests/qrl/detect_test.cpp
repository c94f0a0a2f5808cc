// Adapter detection: the device table, the video ROM, the register test,
// the chip identity and capability words, the register saves.
#include <algorithm>

#include "tests/qrl/qrl_fixture.h"
#include "inc/zel_product.h"

namespace zp = zel_product;
using namespace qrl_reg;

namespace {
// Runs adapter detection on simulated machines and checks the record it fills, qrl_cfg. A case
// describes its machine to start(), then sets force switches, registers or hooks, and then calls
// detect(), in that order, so that the changes apply to the machine under test. Detection goes
// through the device table, the video ROM, the register test and the chip identity, and a failing
// step shows in the result and the debug messages. The capability cases at the end skip detect()
// and write the identity fields themselves before they call QRL_chip_caps().
class Detect : public QrlTest {};

TEST_F(Detect, DefaultBoardFillsTheRecord) {
    start();
    ASSERT_EQ(detect(0), 1);
    const QRL_CFG& c = qrl_cfg;
    EXPECT_EQ(c.pcidevices, 1);
    EXPECT_EQ(c.bn, 0);
    EXPECT_EQ(c.dn, board().devfn());
    EXPECT_EQ(c.board_index, 0);
    EXPECT_EQ(c.rom_seg, 0xC0000u);
    EXPECT_EQ(c.rom_instance, 0);
    EXPECT_EQ(c.io_base, board().io_base());
    EXPECT_EQ(c.chip_type, zp::DEFAULT_DEVICE);
    EXPECT_EQ(c.vga_class, 1);
    EXPECT_EQ(c.bm_flag, 1);
    EXPECT_EQ(c.caps[is_fam_b], 1);
    EXPECT_EQ(c.caps[fam_b_step1], 1);
    EXPECT_EQ(c.caps[is_kessik_lum], 0);
    EXPECT_EQ(c.dualcrtc, nullptr);  // family B has no display routing
}

// Device table, instance numbering, board index and ROM instance.
TEST_F(Detect, TopologyTable) {
    // pcidevices counts the display functions found, board_index tells which board the chosen one
    // sits on, and rom_instance is numbered separately. A first ROM away from 0xC0000 moves the
    // ROM number up by one, so the second board has index 1 but ROM instance 2.
    struct Case {
        const char* name;
        const char* machine;
        i16 instance;
        i16 result;
        u8 bus;
        int board, fn;  // where the chosen function lives
        i16 board_index, rom_instance;
        u8 pcidevices;
    } cases[] = {
        {"VGA function of a two-function board", "board1.functions = 2\nboard1.second_function_id = board\n", 0, 1, 0, 0, 0, 0, 0, 2},
        {"secondary function shares the board index", "board1.functions = 2\nboard1.second_function_id = board\n", 1, 1, 0, 0, 1, 0, 0, 2},
        {"no VGA function: the other display controller is instance 0", "board1.vga = no\n", 0, 1, 0, 0, 0, 0,
         0, 1},
        {"first ROM not at 0xC0000 shifts the BIOS instance", "board1.rom = 0xC8000\n", 0, 1, 0, 0, 0, 0, 1, 1},
        {"second board behind a first board's ROM that is not at 0xC0000",
         "boards = 2\nboard1.rom = 0xC8000\nboard2.vga = no\nboard2.rom = 0xD0000\n", 1, 1, 0, 1, 0, 1, 2, 2},
        {"second board, first ROM at 0xC0000",
         "boards = 2\nboard2.vga = no\n", 1, 1, 0, 1, 0, 1, 1, 2},
        {"adapter behind a PCI-to-PCI bridge", "board1.bus = 1\n", 0, 1, 1, 0, 0, 0, 0, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        start(k.machine);
        ASSERT_EQ(detect(k.instance), k.result);
        EXPECT_EQ(qrl_cfg.pcidevices, k.pcidevices);
        EXPECT_EQ(qrl_cfg.bn, k.bus);
        // A PCI device and function byte keeps the function in its low three bits, so OR-ing in fn
        // turns the board's function 0 into the chosen one.
        EXPECT_EQ(qrl_cfg.dn, board(k.board).devfn() | k.fn);
        EXPECT_EQ(qrl_cfg.board_index, k.board_index);
        EXPECT_EQ(qrl_cfg.rom_instance, k.rom_instance);
        EXPECT_EQ(qrl_cfg.rom_seg, board(k.board).desc().rom_addr);
        // The record's instance field stays 0 even in the rows that ask for instance 1.
        EXPECT_EQ(qrl_cfg.instance, 0);
    }
}

TEST_F(Detect, FailuresAndTheirDebugMessages) {
    struct Case {
        const char* name;
        const char* machine;
        i16 instance;
        // The expected messages in order: the step that failed, then the reason.
        std::vector<std::string> lines;
    } cases[] = {
        {"no display function of the maker", "fault = no_adapter\n", 0,
         {"detect(): Step 1 failed.\n", "detect(): Valid ZEL devices not found.\n"}},
        {"no such instance", "", 3, {"detect(): Step 1 failed.\n", "detect(): matching instance 3 not found.\n"}},
        {"no video ROM", "board1.rom = none\n", 0,
         {"detect(): Step 2 failed.\n", "detect(): Valid ROM segment not found.\n"}},
        {"damaged ROM signature", "fault = bad_rom\n", 0,
         {"detect(): Step 2 failed.\n", "detect(): Valid ROM segment not found.\n"}},
        {"stuck scratch register", "fault = stuck_register board1 0x10\n", 0,
         {"detect(): Step 4 failed.\n", "detect(): Register test failed.\n"}},
        {"one stuck bit of the scratch register", "fault = stuck_register board1 0x10 0x00010000\n", 0,
         {"detect(): Step 4 failed.\n", "detect(): Register test failed.\n"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        start(k.machine);
        EXPECT_EQ(detect(k.instance), 0);
        EXPECT_TRUE(messages().empty()) << "printed without debug";
        // A fresh machine for the second run, which differs from the first in the debug switch
        // alone. The return value must be the same with and without messages.
        start(k.machine);
        debug_on() = true;
        EXPECT_EQ(detect(k.instance), 0);
        EXPECT_EQ(messages(), k.lines);
    }
}

TEST_F(Detect, FailedRegisterTestLeavesIdentityClearButRunsTheLastStep) {
    // The HI device would get a chip type and capability words if it passed, so the zeros below
    // show that the identity step was left out.
    start("board1.device = HI\nfault = stuck_register board1 0x10\n");
    EXPECT_EQ(detect(0), 0);
    EXPECT_EQ(qrl_cfg.chip_type, 0);
    EXPECT_TRUE(std::all_of(std::begin(qrl_cfg.caps), std::end(qrl_cfg.caps), [](u16 w) { return w == 0; }));
    // A 0 here means that the routing service answered; when it is not probed, the flag is 1.
    EXPECT_EQ(dualcrtc_no_bios_routing, 0);  // routing detection still ran: the BIOS answered its query
    EXPECT_EQ(qrl_cfg.saved_state_valid, 0);
}

TEST_F(Detect, RegisterTestSkipAndScratchValueKept) {
    start("fault = stuck_register board1 0x10\n");
    // The register is still stuck, so detection can succeed here only because the register test is
    // left out.
    QRL_force_regtest_skip_on();
    EXPECT_EQ(detect(0), 1);
    EXPECT_EQ(qrl_cfg.chip_type, zp::DEFAULT_DEVICE);

    start();
    set_reg(BIOS_0_SCRATCH, 0xCAFE0001);
    ASSERT_EQ(detect(0), 1);
    // The register test uses this scratch register, so it has to put back what it found there.
    EXPECT_EQ(reg(BIOS_0_SCRATCH), 0xCAFE0001u);
}

TEST_F(Detect, NoromSkipsTheRomAndForcedValuesWin) {
    start("board1.rom = none\n");
    // 3 & 1 = 1, so the stored flag is 1 and not the 3 passed in.
    QRL_set_norom(3);  // stores flag & 1
    EXPECT_EQ(qrl_cfg.norom, 1);
    EXPECT_EQ(detect(0), 1);
    EXPECT_EQ(qrl_cfg.rom_seg, 0u);

    start();
    // Each override has two parts, the value and the switch that turns it on. All three values
    // differ from what detection finds on the default board.
    QRL_set_forced_romseg(0xD8000);
    QRL_force_romseg_on();
    QRL_set_forced_rominst(5);
    QRL_force_rominst_on();
    QRL_set_forced_iobase(0xC000);
    QRL_force_iobase_on();
    ASSERT_EQ(detect(0), 1);
    EXPECT_EQ(qrl_cfg.rom_seg, 0xD8000u);
    EXPECT_EQ(qrl_cfg.rom_instance, 5);
    EXPECT_EQ(qrl_cfg.io_base, 0xC000);
}

TEST_F(Detect, ForcedBusDeviceAcceptsOnlyADisplayFunction) {
    start();
    QRL_set_forced_bndn(0, board().devfn());
    QRL_force_bndn_on();
    EXPECT_EQ(detect(0), 1);
    // With a forced address the table holds that one function, or none at all when the function
    // there is not a display, as with the host bridge below.
    EXPECT_EQ(qrl_cfg.pcidevices, 1);
    EXPECT_EQ(qrl_cfg.dn, board().devfn());

    start();
    QRL_set_forced_bndn(0, 0);  // the host bridge
    QRL_force_bndn_on();
    EXPECT_EQ(detect(0), 0);
    EXPECT_EQ(qrl_cfg.pcidevices, 0);
}

// The ROM area is probed in 2 KB steps from 0xC0000 up to, not including,
// 0xFF000.
std::vector<u32> probed;
// Answers that no ROM is present at any address, so the scan runs to its end and the list shows
// its full path.
i16 record_probe(u32 address) {
    probed.push_back(address);
    return 0;
}

TEST_F(Detect, RomScanProbesEvery2KBelow0xFF000) {
    start();
    // The list is a global that outlives a case, so it is emptied before the scan.
    probed.clear();
    rom_services.check = record_probe;
    EXPECT_EQ(detect(0), 0);
    // 0x3F000 / 0x800 = 126 probes, the last at 0xC0000 + 125 * 0x800 = 0xFE800.
    ASSERT_EQ(probed.size(), (0xFF000u - 0xC0000u) / 0x800u);
    EXPECT_EQ(probed.front(), 0xC0000u);
    EXPECT_EQ(probed.back(), 0xFE800u);
    EXPECT_EQ(std::count(probed.begin(), probed.end(), 0xFF000u), 0);
}

TEST_F(Detect, ChipIdentityFromRevisionAndConfigCntl) {
    start("board1.device = OC\nboard1.revision = 0x21\nboard1.config_rev = 3\n");
    ASSERT_EQ(detect(0), 1);
    EXPECT_EQ(qrl_cfg.chip_type, zp::OSTRA[2]);
    // The revision byte 0x21 splits into version 2 from its high four bits and minor 1 from its
    // low four. The revision id comes from the separate config_rev setting.
    EXPECT_EQ(qrl_cfg.chip_version, 2);
    EXPECT_EQ(qrl_cfg.chip_minor, 1);
    EXPECT_EQ(qrl_cfg.chip_rev_id, 3);
    EXPECT_EQ(qrl_cfg.chip_foundary, 0);

    start();
    // The low 16 bits are the device id, the next byte is split like the revision byte, and the
    // top byte carries the revision id.
    QRL_set_forced_chipid(0x02010000u | zp::PARDO[1]);  // revision id 2, version 0, minor 1
    QRL_force_chipid_on();
    ASSERT_EQ(detect(0), 1);
    EXPECT_EQ(qrl_cfg.chip_type, zp::PARDO[1]);
    EXPECT_EQ(qrl_cfg.chip_minor, 1);
    EXPECT_EQ(qrl_cfg.chip_rev_id, 2);
    EXPECT_EQ(qrl_cfg.caps[is_pardo], 1);
}

TEST_F(Detect, HostIdentityOnlyFromTheMakersHostBridge) {
    start("host = XA\nhost_revision = 0x12\nboard1.device = GA\n");
    ASSERT_EQ(detect(0), 1);
    EXPECT_EQ(qrl_cfg.host_type, zp::IGP1_H1);
    // The host revision 0x12 is split in the same way as the chip's: version 1, minor 2.
    EXPECT_EQ(qrl_cfg.host_version, 1);
    EXPECT_EQ(qrl_cfg.host_minor, 2);
    EXPECT_EQ(qrl_cfg.caps[is_igp1], 1);

    start();
    ASSERT_EQ(detect(0), 1);
    // The default machine's host bridge is not the maker's, so the type stays 0.
    EXPECT_EQ(qrl_cfg.host_type, 0);
}

TEST_F(Detect, WindowsBoxSwitchesPciToWordAccess) {
    start("windows = yes\n");
    ASSERT_EQ(detect(0), 1);
    EXPECT_EQ(qrl_cfg.WinDetectFlag, 1);
    EXPECT_EQ(pci_get_word_access(), 1);

    start("windows = yes\n");
    // Turns off the check while the machine still reports Windows, so PCI access stays as it was.
    QRL_windetect_off();
    ASSERT_EQ(detect(0), 1);
    EXPECT_EQ(qrl_cfg.WinDetectFlag, 0);
    EXPECT_EQ(pci_get_word_access(), 0);
}

TEST_F(Detect, BusMasterSavesAndStopsTheVipChunksOncePerRun) {
    start();
    set_reg(BUS_CNTL, 0x000000C5);
    set_reg(DMA_VIPH_CHUNK_0, 0x11223344);
    set_reg(DMA_VIPH_CHUNK_1_VAL, 0x55667788);
    ASSERT_EQ(detect(0), 1);
    EXPECT_EQ(qrl_cfg.saved_state_valid, 1);
    EXPECT_EQ(qrl_cfg.saved_bus_cntl, 0xC5);
    // Detection clears bit 6: 0xC5 is 1100 0101 and 0x85 is 1000 0101. The saved copy above keeps
    // the value from before the change.
    EXPECT_EQ(reg(BUS_CNTL), 0x00000085u);
    EXPECT_EQ(reg(DMA_VIPH_CHUNK_0), 0u);
    EXPECT_EQ(reg(DMA_VIPH_CHUNK_1_VAL), 0x0F0F0F0Fu);

    // A second detect in the same run saves nothing new.
    set_reg(BUS_CNTL, 0x000000FF);
    ASSERT_EQ(detect(0), 1);
    // Had the second call saved again, this would be 0xFF. Keeping the first values matters
    // because the registers have been changed by detection since then.
    EXPECT_EQ(qrl_cfg.saved_bus_cntl, 0xC5);
    EXPECT_EQ(qrl_cfg.saved_dma_viph_chunk_0, 0x11223344u);

    start("board1.bus_master = no\n");
    set_reg(DMA_VIPH_CHUNK_0, 0x11223344);
    ASSERT_EQ(detect(0), 1);
    EXPECT_EQ(qrl_cfg.bm_flag, 0);
    // Without bus mastering nothing is saved, and the chunk register keeps its value.
    EXPECT_EQ(qrl_cfg.saved_state_valid, 0);
    EXPECT_EQ(reg(DMA_VIPH_CHUNK_0), 0x11223344u);
}

TEST_F(Detect, DisplayRoutingAndSenseRoutinesFollowTheChipGroup) {
    // The two columns are independent: BA has neither, while OA and ME have routing without the
    // mm_sense routines.
    struct Case {
        const char* device;
        bool routing;
        bool mm_sense;
    } cases[] = {
        {"BA", false, false}, {"OA", true, false}, {"PA", true, true}, {"HI", true, true},
        {"FB", true, true},   {"JA", true, true},  {"ME", true, false}, {"QA", true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.device);
        start(std::string("board1.device = ") + k.device + "\n");
        ASSERT_EQ(detect(0), 1);
        EXPECT_EQ(qrl_cfg.dualcrtc != nullptr, k.routing);
        if (k.routing) {
            // Read just for chips with routing, where detection starts with the first CRTC as the
            // target.
            EXPECT_EQ(dualcrtc_block.target_crtc, 1);
        }
        // Compares function pointers, so this shows which set of routines was installed without
        // calling them.
        EXPECT_EQ(sense_access.wait_reg_bits == wait_reg_bits, k.mm_sense);
        EXPECT_EQ(sense_access.tv_signature == tv_signature, k.mm_sense);
    }
}

// Detection reaches the display code only through the hooks that
// display_install sets: without them a routing chip gets no routing block
// and the video BIOS's routing service is not probed.
TEST_F(Detect, TheRoutingBlockAndItsProbeComeThroughTheDisplayServices) {
    struct Case {
        const char* name;
        bool installed;
    } cases[] = {{"installed", true}, {"not installed", false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        start("board1.device = OA\n");
        // Both hooks go together: the first supplies the block that the record points to, the
        // second asks the video BIOS. With neither, the pointer stays null and the flag reports no
        // BIOS routing.
        if (!k.installed) qrl_hooks.routing_block = nullptr, qrl_hooks.routing_detect = nullptr;
        ASSERT_EQ(detect(0), 1);
        EXPECT_EQ(qrl_cfg.dualcrtc, k.installed ? &dualcrtc_block : nullptr);
        EXPECT_EQ(dualcrtc_no_bios_routing, k.installed ? 0 : 1);
    }
}

TEST_F(Detect, NoromMarksRoutingUnavailable) {
    start();
    QRL_set_norom(1);
    ASSERT_EQ(detect(0), 1);
    // Without a ROM there is no video BIOS to ask, so the flag is set although the display hooks
    // are in place.
    EXPECT_EQ(dualcrtc_no_bios_routing, 1);
}

TEST_F(Detect, VersionAndForceTwins) {
    EXPECT_EQ(QRL_version(), 0x103);
    start();
    QRL_force_memsize_on();
    EXPECT_EQ(qrl_cfg.force_memsize, 1);
    QRL_force_memsize_off();
    EXPECT_EQ(qrl_cfg.force_memsize, 0);
}
}  // namespace

// Capability words from the chip and host identity, set directly.
namespace {
class ChipCaps : public QrlTest {
  protected:
    // Fills the fields that detection would otherwise derive from the device id and revision.
    // Nothing here touches the host fields, so a case that needs a host sets them itself.
    void identity(u16 type, u16 version, u16 minor, u16 rev_id) {
        qrl_cfg.chip_type = type;
        qrl_cfg.chip_version = version;
        qrl_cfg.chip_minor = minor;
        qrl_cfg.chip_rev_id = rev_id;
    }
    // Gives the indices of the nonzero words in ascending order, so a comparison also catches a
    // word that was set but not expected.
    std::vector<int> set_words() const {
        std::vector<int> v;
        for (int i = 0; i < QRL_CAP_WORDS; ++i)
            if (qrl_cfg.caps[i]) v.push_back(i);
        return v;
    }
};

// The words of the Kessik/Lum group, series 1, first device, in the first step block. Devices that
// match no rule get these, and so does family A with an unlisted revision.
constexpr int KL_DEFAULT[] = {is_kessik_lum, is_kessik_lum_s1, is_kessik_lum_s1 + 1, kl_blk1 + QRL_CAP_BLOCK_S1};

TEST_F(ChipCaps, GroupRulesTable) {
    struct Case {
        const char* name;
        u16 type, version, minor, rev_id;
        // Device offsets mostly count from 1 after a base word, so series 2 device [3] gives
        // is_hesper_s2 + 4. Family A has five words to a step: step 3 starts at fam_a_step1 + 10
        // and step 5 at + 20. In the KL_DEFAULT rows the two pointers are a begin and end pair,
        // which copies the four entries.
        std::vector<int> words;  // exactly the words set
    } cases[] = {
        {"family A, step 3 of its second device", zp::FAM_A[1], 0, 0, 2,
         {is_fam_a, fam_a_step1 + 10, fam_a_step1 + 10 + 2}},
        {"family A, step 5", zp::FAM_A[0], 1, 0, 0, {is_fam_a, fam_a_step1 + 20, fam_a_step1 + 21}},
        {"Fen first member, second step", zp::FEN1, 0, 0, 1, {is_fen1, is_fen1 + 4, is_fen1 + 5}},
        {"Fen second member, unlisted revision", zp::FEN2, 0, 3, 0, {is_fen2}},
        {"Ostra third device, second step", zp::OSTRA[2], 0, 0, 1,
         {is_ostra, ostra_dev1 + 2, ostra_step2, ostra_step2 + 3}},
        {"family B second device, second step", zp::FAM_B[1], 0, 0, 1, {is_fam_b, fam_b_step2, fam_b_step2 + 2}},
        {"family C first device, first step", zp::FAM_C[0], 0, 0, 0, {is_fam_c, fam_c_step1, fam_c_step1 + 1}},
        {"Pardo last device, first step", zp::PARDO[7], 0, 0, 0,
         {is_pardo, pardo_dev1 + 7, pardo_step1, pardo_step1 + 8}},
        {"Hesper series 2, step 2", zp::HESPER_S2[3], 0, 1, 0,
         {is_hesper, is_hesper_s2, is_hesper_s2 + 4, hesper_step2, hesper_s2_step2, hesper_s2_step2 + 4}},
        {"Hesper series 1, step 1", zp::HESPER_S1[0], 0, 0, 0,
         {is_hesper, is_hesper_s1, is_hesper_s1 + 1, hesper_step1, hesper_s1_step1, hesper_s1_step1 + 1}},
        {"Ilmar with chip_minor 2: device and series words, no steps", zp::ILMAR_S1[5], 0, 2, 0,
         {ilmar_sub_b, is_ilmar, is_ilmar_s1, is_ilmar_s1 + 6}},
        {"Ilmar series 2, minor 1: second step block", zp::ILMAR_S2[0], 0, 1, 0,
         {ilmar_sub_a, is_ilmar, is_ilmar_s2, is_ilmar_s2 + 1, ilmar_blk2, ilmar_blk2 + QRL_CAP_BLOCK_S2,
          ilmar_blk2 + QRL_CAP_BLOCK_S2 + 1}},
        {"Kessik/Lum with chip_minor 2", zp::KL_S2[1], 0, 2, 0, {is_kessik_lum, is_kessik_lum_s2, is_kessik_lum_s2 + 2}},
        {"Kessik/Lum series 1, minor 0", zp::KL_S1[3], 0, 0, 0,
         {is_kessik_lum, is_kessik_lum_s1, is_kessik_lum_s1 + 4, kl_blk2, kl_blk2 + QRL_CAP_BLOCK_S1,
          kl_blk2 + QRL_CAP_BLOCK_S1 + 4}},
        {"integrated 3 group B without its host", zp::IGP3_B[2], 0, 1, 0,
         {is_igp3_b, is_igp3 + 27}},
        {"unknown device: Kessik/Lum default", zp::OTHER[0], 0, 0, 0, {KL_DEFAULT, KL_DEFAULT + 4}},
        {"family A, unlisted revision: Kessik/Lum default", zp::FAM_A[2], 0, 0, 7, {KL_DEFAULT, KL_DEFAULT + 4}},
    };
    for (Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Start again for each row; a word left from the row before would break the exact
        // comparison.
        start();
        identity(k.type, k.version, k.minor, k.rev_id);
        QRL_chip_caps();
        // The rows list their words by rule, while set_words() returns them by index.
        std::sort(k.words.begin(), k.words.end());
        EXPECT_EQ(set_words(), k.words);
    }
}

TEST_F(ChipCaps, IntegratedCombinationsNeedTheirHost) {
    struct Case {
        const char* name;
        u16 type, host, host_version, host_minor;
        // The word that marks the complete pair of chip and host; the words in also describe the
        // two halves.
        int combination;
        std::vector<int> also;
    } cases[] = {
        {"combination 1, host H2 step (2, 1)", zp::IGP1_Y, zp::IGP1_H2, 2, 1, is_igp1,
         {igp1_y, igp1_y + 1, igp1_h2, igp1_h2 + 5}},
        {"combination 2, host H3 step 3", zp::IGP2_X, zp::IGP2_H3, 0, 2, is_igp2,
         {igp2_x, igp2_x + 1, igp2_h3, igp2_h3 + 3}},
        {"combination 3, group A, first host", zp::IGP3_A[1], zp::IGP3_HOSTS[0], 0, 0, is_igp3,
         {is_igp3_a, igp3_host, is_igp3 + 4, is_igp3 + 8, is_igp3 + 15}},
    };
    for (Case& k : cases) {
        SCOPED_TRACE(k.name);
        start();
        identity(k.type, 0, 0, 0);
        qrl_cfg.host_type = k.host;
        qrl_cfg.host_version = k.host_version;
        qrl_cfg.host_minor = k.host_minor;
        QRL_chip_caps();
        std::vector<int> expect = k.also;
        // The combination word is kept apart in the table and joined here, so the comparison is
        // again of the exact set.
        expect.push_back(k.combination);
        std::sort(expect.begin(), expect.end());
        EXPECT_EQ(set_words(), expect);
    }
    // Combination 3 with a second host type: no host word, no combination.
    start();
    identity(zp::IGP3_A[0], 0, 0, 0);
    // The chip half still earns its group word below; the combination word needs the first host
    // type as well.
    qrl_cfg.host_type = zp::IGP3_HOSTS[1];
    QRL_chip_caps();
    EXPECT_EQ(qrl_cfg.caps[is_igp3], 0);
    EXPECT_EQ(qrl_cfg.caps[is_igp3_a], 1);
}

TEST_F(ChipCaps, KessikLumHostFlagsFromTheHostRevisionBit7) {
    struct Case {
        const char* machine;
        u16 type;
        // Flag b needs a Kessik/Lum chip and bit 7 of the host revision. Flag a also needs bit 2
        // of the device id clear, so a is never set without b in these rows.
        bool a, b;
    } cases[] = {
        {"host_revision = 0x80\n", zp::KL_S1[0], true, true},   // device id bit 2 clear
        {"host_revision = 0x80\n", zp::KL_S1[4], false, true},  // 'KE': bit 2 set
        {"host_revision = 0x7F\n", zp::KL_S1[0], false, false},
        {"host_revision = 0x80\n", zp::PARDO[0], false, false},
    };
    for (const Case& k : cases) {
        // detect() is not called, so the host revision has to come from the machine described here
        // and not from the record.
        start(k.machine);
        identity(k.type, 0, 0, 0);
        QRL_chip_caps();
        EXPECT_EQ(qrl_cfg.caps[kl_host_a] == 1, k.a) << k.machine << k.type;
        EXPECT_EQ(qrl_cfg.caps[kl_host_b] == 1, k.b) << k.machine << k.type;
    }
}
}  // namespace
