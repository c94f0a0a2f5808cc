// The machine description's tables: every row is documented, every
// documented row is read, and every fault line gives its kind's record.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <fstream>
#include <set>
#include <sstream>

#include "tests/test_paths.h"
#include "platform/sim/desc/desc_rows.h"

using namespace sim;

namespace {

// Reads the whole document afresh on each call, from a path relative to the test source directory.
// A file that can't be opened fails the expectation without stopping the test, and the empty list
// returned then makes the callers' own checks fail too.
std::vector<std::string> doc_lines() {
    const auto doc = std::filesystem::path(test_source_dir()) / "../docs/machine-description.md";
    std::ifstream in(doc);
    EXPECT_TRUE(in.good()) << doc;
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// The name in the first cell of a documentation table row ("| `name` |").
std::string first_cell_name(const std::string& line) {
    // The opening is three characters long, so the name starts at position 3. For "| `bad_rom` |"
    // the closing backtick is found at 10 and substr(3, 7) gives bad_rom. A line that doesn't open
    // this way, or has no closing backtick, gives an empty name, which the caller skips.
    if (line.rfind("| `", 0) != 0) return "";
    const size_t end = line.find('`', 3);
    return end == std::string::npos ? "" : line.substr(3, end - 3);
}

}  // namespace

TEST(DescriptionRows, EveryRowIsDocumentedWithItsArguments) {
    const std::vector<std::string> lines = doc_lines();
    // Whole lines are compared, so a row counts as documented only if the document holds the exact
    // text doc_line() builds for it; a difference in spacing or wording is reported as missing.
    const std::set<std::string> doc(lines.begin(), lines.end());
    for (const KeyRow& r : machine_key_rows()) EXPECT_TRUE(doc.count(doc_line(r))) << "missing: " << doc_line(r);
    for (const BoardKeyRow& r : board_key_rows()) EXPECT_TRUE(doc.count(doc_line(r))) << "missing: " << doc_line(r);
    for (const FaultRow& r : fault_rows()) EXPECT_TRUE(doc.count(doc_line(r))) << "missing: " << doc_line(r);
}

// The converse of the test above, by name only. Names of machine keys, board keys and faults go
// into one set, because a line of the document doesn't tell which table it belongs to.
TEST(DescriptionRows, EveryDocumentedRowIsReadByTheParser) {
    std::set<std::string> names;
    for (const KeyRow& r : machine_key_rows()) names.insert(r.name);
    for (const BoardKeyRow& r : board_key_rows()) names.insert(r.name);
    for (const FaultRow& r : fault_rows()) names.insert(r.name);
    int rows = 0;
    for (const std::string& line : doc_lines()) {
        const std::string name = first_cell_name(line);
        if (name.empty()) continue;
        ++rows;
        EXPECT_TRUE(names.count(name)) << "documented but not read: " << line;
    }
    // With each documented name already looked up in the set, equal counts also rule out a row
    // documented twice and a name shared by two of the tables, which the set would hold once. Any
    // table row in the document that opens with a backquoted name is counted, so another table
    // written in that form would fail here.
    EXPECT_EQ(rows, static_cast<int>(names.size()));
}

// Each fault line gives the record of its kind with the named fields set,
// defaults where the line leaves an argument out.
TEST(DescriptionRows, EachFaultLineGivesItsKindsRecord) {
    // Two boards are declared so that lines naming board2 are valid. The lambda returns the fault
    // by value, since the parsed description is gone when it returns; at(0) throws if the line
    // gave no fault.
    auto fault = [](const std::string& line) { return parse_description("boards = 2\nfault = " + line, "f").faults.at(0); };

    EXPECT_TRUE(fault("no_adapter").is<NoAdapter>());
    EXPECT_TRUE(fault("no_dos_memory").is<NoDosMemory>());
    const Fault rom = fault("bad_rom board2");
    EXPECT_TRUE(rom.is<BadRom>());
    // Boards are numbered from 1 in the text and from 0 in the record, so board2 is stored as 1.
    EXPECT_EQ(rom.board, 1);

    struct RegisterCase {
        const char* line;
        int board;
        u32 offset, mask;
    } registers[] = {
        {"stuck_register 0x10", 0, 0x10, 0xFFFFFFFF},
        {"stuck_register board2 0x10 0xF0", 1, 0x10, 0xF0},
    };
    // The first line leaves out both board and mask, and gets board 0 and a mask of all ones.
    for (const RegisterCase& c : registers) {
        const Fault f = fault(c.line);
        // Stops the test on a record of another kind, as the lines below dereference the pointer.
        ASSERT_NE(f.as<StuckRegister>(), nullptr) << c.line;
        EXPECT_EQ(f.board, c.board) << c.line;
        EXPECT_EQ(f.as<StuckRegister>()->offset, c.offset) << c.line;
        EXPECT_EQ(f.as<StuckRegister>()->mask, c.mask) << c.line;
    }

    const Fault vga = fault("stuck_vga 0xB8000 8 0x100 1");
    ASSERT_NE(vga.as<StuckVga>(), nullptr);
    EXPECT_EQ(vga.as<StuckVga>()->offset, 0xB8000u);
    EXPECT_EQ(vga.as<StuckVga>()->length, 8u);
    EXPECT_EQ(vga.as<StuckVga>()->mask, 0x100u);
    EXPECT_EQ(vga.as<StuckVga>()->value, 1u);
    EXPECT_EQ(vga.as<StuckVram>(), nullptr);  // the same fields, another kind

    EXPECT_EQ(std::get<EngineBusy>(fault("engine_busy board2 7").args).reads, 7u);
    // The record is copied out because the fault it comes from lives only to the end of the
    // statement. Without arguments the range covers all 32-bit addresses; a single argument moves
    // its start and leaves its end at the top.
    const auto all = std::get<DpmiMapFail>(fault("dpmi_map_fail").args);
    EXPECT_EQ(all.first, 0u);
    EXPECT_EQ(all.last, 0xFFFFFFFFu);
    const auto from = std::get<DpmiMapFail>(fault("dpmi_map_fail 0xE0000000").args);
    EXPECT_EQ(from.first, 0xE0000000u);
    EXPECT_EQ(from.last, 0xFFFFFFFFu);

    // The arguments are bus, device, function and an optional register. Device 13, function 1
    // packs into devfn as 13 * 8 + 1 = 105.
    const auto every = std::get<PciFail>(fault("pci_fail 0 13 1").args);
    EXPECT_EQ(every.devfn(), 13 << 3 | 1);
    EXPECT_EQ(every.reg, PciFail::EVERY_REGISTER);
    const auto one = std::get<PciFail>(fault("pci_fail 1 0 0 0x12").args);
    EXPECT_EQ(one.bus, 1u);
    EXPECT_EQ(one.reg, 0x12u);

    const auto busy = std::get<DspAnswer>(fault("dsp_answer board2 0x34 0x26").args);
    EXPECT_EQ(busy.id, 0x34u);
    EXPECT_EQ(busy.status, 0x26u);
    // The status may be a word in place of a number; here it is in upper case, while the table of
    // lines further down has it in lower case.
    EXPECT_EQ(std::get<DspAnswer>(fault("dsp_answer 9 NEVER").args).status, DspAnswer::NEVER);
    EXPECT_TRUE(fault("eeprom_checksum board2").is<EepromChecksum>());
}

// The registry finds a fault by its record and board.
TEST(DescriptionRows, TheRegistryFindsFaultsByRecordAndBoard) {
    // The board2 line comes first on purpose: a lookup for board 0 must pass over it to reach
    // 0x14, while a lookup without a board must stop at it and give 0x10.
    MachineDesc d = parse_description(
        "boards = 2\nfault = stuck_register board2 0x10\nfault = stuck_register 0x14 1\nfault = engine_busy board2\n",
        "f");
    ASSERT_NE(d.fault<StuckRegister>(0), nullptr);
    EXPECT_EQ(d.fault<StuckRegister>(0)->offset, 0x14u);
    EXPECT_EQ(d.fault<StuckRegister>()->offset, 0x10u);  // the first of any board
    EXPECT_EQ(d.faults_of<StuckRegister>().size(), 2u);
    EXPECT_EQ(d.faults_of<StuckRegister>(1).size(), 1u);
    EXPECT_EQ(d.fault<EngineBusy>(0), nullptr);
    EXPECT_NE(d.fault<EngineBusy>(1), nullptr);
    EXPECT_EQ(d.fault<BadRom>(), nullptr);
}

// Every fault line keeps the row that read it: the row's own checks act on
// it, whatever the place of the row in the table or of the record among
// the fault records.  One line per row; a row without a line here fails.
TEST(DescriptionRows, AFaultKeepsTheRowThatReadIt) {
    // Keyed by row name, each value being what follows "fault = ". These lines are parsed without
    // a boards line, so the ones that name a board use board1.
    const std::map<std::string, std::string> lines = {
        {"no_adapter", "no_adapter"},
        {"bad_rom", "bad_rom"},
        {"stuck_register", "stuck_register 0x10"},
        {"stuck_vram", "stuck_vram 0 4 1 1"},
        {"stuck_vga", "stuck_vga 0xB8000 4 1 1"},
        {"engine_busy", "engine_busy"},
        {"dpmi_map_fail", "dpmi_map_fail"},
        {"no_dos_memory", "no_dos_memory"},
        {"pci_fail", "pci_fail 0 1 0"},
        {"fifo_full", "fifo_full"},
        {"routing_fail", "routing_fail"},
        {"vip_busy", "vip_busy"},
        {"vip_timeout", "vip_timeout 1"},
        {"no_byte_swap", "no_byte_swap"},
        {"pci_write_fail", "pci_write_fail 0 1 0"},
        {"cp_frozen", "cp_frozen"},
        {"cp_no_writeback", "cp_no_writeback"},
        {"rop_wrong", "rop_wrong 0xCC"},
        {"blit_no_direction", "blit_no_direction"},
        {"engine_stuck_bit", "engine_stuck_bit 1 1"},
        {"engine3d_stuck_bit", "engine3d_stuck_bit 1 1"},
        {"idct_off_by_one", "idct_off_by_one 1 0"},
        {"idct_halfpel_rounding", "idct_halfpel_rounding"},
        {"bios_mode_missing", "bios_mode_missing 0x101"},
        {"flaky_vram", "flaky_vram 0 1 1 1"},
        {"i2c_no_ack", "i2c_no_ack 0x50"},
        {"i2c_stuck", "i2c_stuck"},
        {"vip_channel_stuck", "vip_channel_stuck 2"},
        {"dsp_no_answer", "dsp_no_answer"},
        {"dsp_answer", "dsp_answer 0x12 never"},
        {"tv_fifo_stuck", "tv_fifo_stuck chip"},
        {"slot_dead", "slot_dead"},
        {"eeprom_checksum", "eeprom_checksum"},
        {"decoder1_no_ack", "decoder1_no_ack"},
        {"dsp_crc_fail", "dsp_crc_fail board1 5"},
        {"shuttle_stuck", "shuttle_stuck"},
        {"dsp_loader_dead", "dsp_loader_dead"},
        {"dsp_instr_fail", "dsp_instr_fail board1 3"},
        {"crtc_frozen", "crtc_frozen 2"},
        {"display_signature", "display_signature dac2 0x02AA0155 0x003F03FF"},
        {"busy_bits", "busy_bits board1 0x0E40 0x80000000 5"},
        {"codec_loop_open", "codec_loop_open"},
        {"no_dpmi_memory", "no_dpmi_memory 0x1400000"},
        {"tv_no_signal", "tv_no_signal"},
        {"tv_unplugged", "tv_unplugged svideo"},
        {"tv_hue", "tv_hue board1 -12.5"},
        {"tv_saturation", "tv_saturation 0.5"},
        {"tv_luma", "tv_luma board1 0.8 -4"},
        {"stuck_3d_memory", "stuck_3d_memory board1 vector 376 0x1 1"},
        {"decoder_reg_value", "decoder_reg_value board1 0x80C 0x80001"},
        {"decoder_reg_unstable", "decoder_reg_unstable 0x5E8"},
        {"codec_stuck", "codec_stuck board1 0x10 1 1"},
        {"no_spdif_receiver", "no_spdif_receiver"},
        {"spdif_no_signal", "spdif_no_signal"},
        {"spdif_underflow", "spdif_underflow board1"},
    };
    std::set<size_t> records;
    for (const FaultRow& row : fault_rows()) {
        SCOPED_TRACE(row.name);
        const auto line = lines.find(row.name);
        // Ends the whole test at the first row without a line, since the iterator is dereferenced
        // next; the rows after it are then not checked.
        ASSERT_NE(line, lines.end()) << "no line for this row here";
        const Fault f = parse_description("fault = " + line->second, "f").faults.at(0);
        // Compares addresses, not names: the fault must point at the very element of fault_rows(),
        // so the table has to stay in one place between calls.
        EXPECT_EQ(f.row, &row);
        // index() tells which record type the arguments hold; insert() reports false when an
        // earlier row already gave that type, so each row needs a record type of its own.
        EXPECT_TRUE(records.insert(f.args.index()).second) << "another row gives the same record";
    }
}
