// The identifier checks and the evaluation chain on described boards:
// which identifiers a board matches, which error ID a refusal leaves, and
// that ROM tables leading outside the image read as no data.
#include <cstring>

#include "b6xid/b6xid.h"
#include "tests/qrl/qrl_fixture.h"
#include "inc/zel_product.h"

namespace {
namespace zp = zel_product;

class B6xidChecks : public QrlTest {
  protected:
    // Detects and opens the adapter of the description and gathers what the
    // checks read, as the program does; a forced ROM address comes with the
    // stub ROM services, as `fromseg` with `norom` gives them.
    const B6xidData& board_with(const std::string& machine, u32 forced_rom = 0) {
        start(machine);
        if (forced_rom != 0) QRL_set_rom_services(1);
        if (forced_rom != 0) {
            QRL_set_forced_romseg(forced_rom);
            QRL_force_romseg_on();
        }
        EXPECT_EQ(detect(0), 1);
        EXPECT_EQ(QRL_openapp(0, 0), QRL_OPEN_OK);
        data_.cfg = QRL_get_cfgptr(0);
        b6xid_copy_pci_data(data_.cfg->rom_seg, data_.pci_data);
        agp_ = AGP_INFO{};
        data_.agp = &agp_;
        b6xid_connector_index = NO_CONNECTOR_MATCHED;
        return data_;
    }
    IdOutcome eval(const char* id) { return b6xid_evaluate(id, data_, error_id_); }

    B6xidData data_{};
    AGP_INFO agp_{};
    char error_id_[8] = "";
};

// Each row: a board, identifiers in command-line order with the outcome
// each must get, and the error ID the walk leaves.
TEST_F(B6xidChecks, IdentifiersOnDescribedBoards) {
    struct Step {
        const char* id;
        IdOutcome outcome;
    };
    struct Case {
        const char* name;
        const char* machine;
        std::vector<Step> steps;
        const char* error_id;
    };
    using enum IdOutcome;
    const Case cases[] = {
        {"one DVI-I connector matches once", "board1.connectors = 3\n", {{"DVI-I", Match}, {"DVI-I", NoMatch}},
         "0TW008"},
        {"two DVI-I connectors match twice", "board1.connectors = 3,3\n", {{"DVI-I", Match}, {"DVI-I", Match}}, ""},
        {"BIOS- with nothing after it", "", {{"BIOS-", NoMatch}}, "0TW006"},
        {"the first letters of the chip signature text", "", {{"bios-b", Match}, {"BIOS-BA-CHIP", Match}}, ""},
        {"another chip signature", "", {{"BIOS-FEN", NoMatch}}, "0TW006"},
        {"lower case like upper case", "board1.memory_type = ddr\n",
         {{"crt", Match}, {"ddr", Match}, {"romid", Match}, {"sdr", NoMatch}}, "0TW003"},
        {"EMU_4P outside the Pardo family", "", {{"EMU_4P", Invalid}}, ""},
        {"EMU_4P by the 4-pipe strap on a Pardo", "board1.device = PA\nboard1.emu_straps = 4p\n",
         {{"EMU_4P", Match}, {"EMU_8P", NoMatch}}, "0TW011"},
        {"EMU_4P downgraded needs strap and ROM bit",
         "board1.device = PA\nboard1.emu_straps = downgraded\nboard1.emu_downgrade = yes\n",
         {{"EMU_8P", NoMatch}, {"EMU_4P", Match}}, "0TW011"},
        {"no multimedia table", "", {{"NO_TUNER", Match}, {"TUNER", NoMatch}}, "0TW012"},
        {"a multimedia table with a tuner", "board1.tuner = 5\n", {{"TUNER", Match}, {"NO_TUNER", NoMatch}},
         "0TW012"},
        {"a multimedia table without a tuner", "board1.tuner = 0\n", {{"NO_TUNER", Match}}, ""},
        {"no AGP capability", "board1.agp_cap = no\n", {{"PCI", Match}, {"AGP", NoMatch}}, "0TW005"},
        {"AGP capability", "", {{"AGP", Match}, {"PCI", NoMatch}}, "0TW005"},
        {"memory size", "board1.memory = 16M\n", {{"16MEG", Match}, {"8MEG", NoMatch}}, "0TW002"},
        {"a matching chip keeps the error ID", "board1.memory = 16M\n", {{"8MEG", NoMatch}, {"FAM_B", Match}},
         "0TW002"},
        {"chip rows with a flag group", "board1.device = PC\n",
         {{"PARDO_X", Match}, {"PC", Match}, {"PA", NoMatch}, {"HESPER_S1_A11", NoMatch}}, "0TW001"},
        {"clock source", "board1.clock_source = crystal\n", {{"CRYSTAL", Match}, {"OSCILLATOR", NoMatch}},
         "0TW009"},
        {"device type", "board1.functions = 2\nboard1.multi_function = 2\n",
         {{"MULTI_FUNCTION_AGP_PCI", Match}, {"SINGLE_FUNCTION", NoMatch}}, "0TW010"},
        {"EcoStride", "board1.ecostride = 1\n", {{"ECOSTRIDE", Match}, {"NO_ECOSTRIDE", NoMatch}}, "0TW013"},
        {"AGP chipset identifiers are case-sensitive", "", {{"INTEL_440BX", NoMatch}, {"intel_440bx", Invalid}},
         "0TW007"},
        {"a connector type without a name matches nothing", "board1.connectors = 7\n",
         {{"CRT", NoMatch}, {"NO_CONNECTOR", NoMatch}}, "0TW008"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        board_with(k.machine);
        std::strcpy(error_id_, "");
        for (const Step& s : k.steps) EXPECT_EQ(eval(s.id), s.outcome) << s.id;
        EXPECT_STREQ(error_id_, k.error_id);
    }
}

TEST_F(B6xidChecks, TheChipListHoldsEveryRowOnceWithFlagsInsideTheBlock) {
    EXPECT_EQ(chip_list_length(), 115);
    int groups_of_four = 0, groups_of_eight = 0;
    for (int i = 0; i < zp::CHIP_ID_ROWS; ++i) {
        const zp::ChipIdRow& r = zp::CHIP_IDS[i];
        EXPECT_LE(r.first + r.count, QRL_CAP_WORDS) << r.id;
        groups_of_four += r.count == 4;
        groups_of_eight += r.count == 8;
        for (int j = 0; j < i; ++j) EXPECT_STRNE(r.id, zp::CHIP_IDS[j].id);
    }
    EXPECT_EQ(groups_of_four, 4);
    EXPECT_EQ(groups_of_eight, 6);
}

TEST_F(B6xidChecks, TheReferenceClockComesFromThePllBlockOfTheRegisterRomSegment) {
    for (u16 word : {2705, 1432, 2700}) {
        board_with("board1.crystal = " + std::to_string(word) + "\n");
        EXPECT_EQ(b6xid_reference_word(), std::optional<u16>(word));
    }
}

// A ROM at the top of the ROM area whose information table would lie past
// 0xFFFFF: the checks that need the table find no match, the print-out's
// reads stop at the image, and nothing outside it is read.
TEST_F(B6xidChecks, TablesLeadingOutsideTheImageReadAsNoData) {
    // Detection passes over such a ROM; the segment is forced.
    const B6xidData& d = board_with("board1.rom = 0xF8000\nboard1.rom_info_table = 0xFFF0\n", 0xF8000);
    ASSERT_EQ(d.cfg->rom_seg, 0xF8000u);
    EXPECT_EQ(rom_info_table(0xF8000), std::optional<u32>(0xF8000 + 0xFFF0));
    EXPECT_EQ(rom_info_entry(0xF8000, 0x50), std::nullopt);
    const int conn = list_length(connector_list);
    EXPECT_EQ(check_conntype_id("CRT", 0xF8000, conn), CHECK_NO_MATCH);
    EXPECT_EQ(check_tuner("NO_TUNER", 0xF8000, list_length(tuner_list)), CHECK_NO_MATCH);
    EXPECT_EQ(check_ecostride_id("NO_ECOSTRIDE", 0xF8000, list_length(ecostride_list)), CHECK_NO_MATCH);
    EXPECT_EQ(check_BIOSchip_sig("BIOS-BA", 0xF8000), CHECK_NO_MATCH);
    EXPECT_EQ(find_rom_pll_table(), std::nullopt);
    // Reads that straddle or pass the end of the image.
    EXPECT_EQ(rom_word(0xFFFFF), std::nullopt);
    EXPECT_EQ(rom_byte(0x100000), std::nullopt);
    EXPECT_EQ(rom_byte(0xBFFFF), std::nullopt);
}

TEST_F(B6xidChecks, ARomSegmentAboveTheLowMegabyteGivesNoDowngradeByteAndAZeroPciCopy) {
    const B6xidData& d = board_with("board1.device = PA\n", 0x200000);
    ASSERT_EQ(d.cfg->rom_seg, 0x200000u);
    const u8 zero[24] = {};
    EXPECT_EQ(std::memcmp(d.pci_data, zero, 24), 0);
    EXPECT_EQ(b6xid_emu_downgrade(0x200000), std::nullopt);
    EXPECT_EQ(check_rom_id("ROMID", d.cfg, d.pci_data, 1), CHECK_NO_MATCH);
    EXPECT_EQ(check_emutype_id("EMU_8P", 0x200000, 2), CHECK_NO_MATCH);
    EXPECT_EQ(check_tuner("NO_TUNER", 0x200000, 2), CHECK_NO_MATCH);
}

TEST_F(B6xidChecks, TheRomIdNeedsTheMakersVendorAndTheAdaptersDevice) {
    const B6xidData& d = board_with("");
    EXPECT_EQ(check_rom_id("ROMID", d.cfg, d.pci_data, 1), CHECK_MATCH);
    u8 copy[24];
    std::memcpy(copy, d.pci_data, 24);
    copy[4] ^= 1;  // another vendor
    EXPECT_EQ(check_rom_id("romid", d.cfg, copy, 1), CHECK_NO_MATCH);
    std::memcpy(copy, d.pci_data, 24);
    copy[0] = 'X';  // the signature is not looked at
    EXPECT_EQ(check_rom_id("ROMID", d.cfg, copy, 1), CHECK_MATCH);
}
}  // namespace
