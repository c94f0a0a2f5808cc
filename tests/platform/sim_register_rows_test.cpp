// The simulated PC's register rows: sound as a table (one name an offset, a
// field inside its register, one row a name), and the owner each block of a
// board is held to when it declares a register.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/sim/adapter/adapter.h"
#include "platform/sim/adapter/block.h"
#include "platform/sim/chips/decoder2.h"
#include "platform/sim/pc/machine.h"
#include "platform/sim/regmap.h"
#include "platform/sim/sim_register_rows.h"
#include "tests/sim_fixture.h"

namespace {
using sim::FieldRow;
using sim::RegRow;
using sim::RegSpace;

TEST(SimRegisterRows, TheRowsHaveOneNameAnOffsetEveryFieldInsideItsRegisterAndOneRowAName) {
    EXPECT_EQ(sim::register_row_problems(sim::register_rows(), sim::field_rows()), std::vector<std::string>{});

    // A planted table with each fault once.  The same offset in two spaces
    // is no fault.
    const RegRow regs[] = {
        {RegSpace::Board, "CRTC_STATUS", 0x005C, 1, 4, "outputs", 0},
        {RegSpace::Board, "SURFACE0_INFO", 0x0B0C, 8, 0x10, "byte swap", 0},
        {RegSpace::Board, "TV_FCOUNT", 0x0B2C, 1, 4, "TV out", 0},      // SURFACE2_INFO's offset
        {RegSpace::Decoder2, "CRTC2_STATUS", 0x005C, 1, 4, "decoder", 0},
        {RegSpace::Board, "CRTC_STATUS", 0x03FC, 1, 4, "display", 0},  // a second block's row
    };
    const FieldRow fields[] = {
        {"CRTC_STATUS", "VBLANK", 0, 1},
        {"CRTC_STATUS", "TOO_HIGH", 28, 5},
        {"CRTC_STATUS", "EMPTY", 4, 0},
        {"NO_SUCH_REG", "LOST", 0, 1},
    };
    EXPECT_EQ(sim::register_row_problems(regs, fields),
              (std::vector<std::string>{
                  "0B2C has two names: SURFACE0_INFO and TV_FCOUNT",
                  "CRTC_STATUS has two rows (blocks outputs and display)",
                  "TOO_HIGH lies outside CRTC_STATUS: bits 28 to 32",
                  "EMPTY lies outside CRTC_STATUS: bits 4 to 3",
                  "LOST is a field of no register (NO_SUCH_REG)",
              }));
}

// A register is found by any of its offsets: a byte inside it, a later
// register of a strided row, a PLL index as it is.
TEST(SimRegisterRows, ARegisterIsFoundByItsOffsetInItsSpace) {
    u32 index = 0;
    const RegRow* surface = sim::register_row(RegSpace::Board, sim::mmio_reg::SURFACE0_INFO + 3 * 0x10 + 2, &index);
    ASSERT_NE(surface, nullptr);
    EXPECT_STREQ(surface->name, "SURFACE0_INFO");
    EXPECT_EQ(index, 3u);
    EXPECT_STREQ(sim::register_row(RegSpace::Pll, sim::pll_reg::MCLK_CNTL)->name, "MCLK_CNTL");
    EXPECT_STREQ(sim::register_row(RegSpace::Decoder2, sim::decoder_reg::ADC_CNTL0)->name, "ADC_CNTL0");
    EXPECT_EQ(sim::register_row(RegSpace::Board, 0xFFF0), nullptr);
    EXPECT_STREQ(sim::register_row(RegSpace::Decoder1, sim::decoder_reg::ADC_CNTL0)->name, "DECODER1_INPUT");
}

class SimRegisterOwners : public SimTest {};

// A block that declares a register its row gives another block, or one with
// no row, is refused while the board installs, with the register's name and
// its owner.
TEST_F(SimRegisterOwners, ABlockDeclaringARegisterItDoesNotOwnFailsAtInstall) {
    sim::Machine& m = boot();
    sim::Adapter& board = *m.boards()[0];
    const sim::BlockContext display{m, board, board.regs(), "display"};
    struct Case {
        u32 reg;
        const char* message;
    } cases[] = {
        {sim::mmio_reg::TMDS_CRC, "register 02A0 (TMDS_CRC) declared by display: it belongs to another block (owner: outputs)"},
        {sim::mmio_reg::DAC_CRC_SIG1 + 2,
         "register 0D18 (DAC_CRC_SIG1) declared by display: it belongs to another block (owner: outputs)"},
        {sim::mmio_reg::BIOS_0_SCRATCH,
         "register 0010 (BIOS_0_SCRATCH) declared by display: it belongs to another block (owner: configuration)"},
        {0xFFF0, "register FFF0 declared by display: it has no row"},
    };
    for (const Case& c : cases) {
        try {
            display.claim(c.reg);
            ADD_FAILURE() << c.message << ": taken";
        } catch (const sim::RegisterConflict& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // The owner of a plain register's row may take it.
    display.claim(sim::mmio_reg::CRTC_PITCH);
    EXPECT_STREQ(board.regs().owner(sim::mmio_reg::CRTC_PITCH), "display");
}

// The power-on values come from the rows: the board's, the PLL's and the
// second-generation decoder's.
TEST_F(SimRegisterOwners, ABoardAndTheDecoderStartAtTheirRowsPowerOnValues) {
    sim::Machine& m = boot();
    sim::RegisterFile& regs = m.boards()[0]->regs();
    EXPECT_EQ(regs.peek(sim::mmio_reg::DAC_CNTL), 0xFF000000u);
    EXPECT_EQ(regs.peek(sim::mmio_reg::TV_FTOTAL), 3u);
    regs.write(sim::mmio_reg::CLOCK_CNTL_INDEX, 4, sim::pll_reg::M_SPLL_REF_FB_DIV);
    EXPECT_EQ(regs.read(sim::mmio_reg::CLOCK_CNTL_DATA, 4), 90u << 16 | 110u << 8 | 12);

    size_t decoder_rows = 0;
    for (const RegRow& row : sim::register_rows()) decoder_rows += row.space == RegSpace::Decoder2 ? row.count : 0;
    const auto& values = sim::Decoder2::power_on_values();
    EXPECT_EQ(values.size(), decoder_rows);
    auto value_at = [&values](u32 offset) {
        for (const auto& [at, value] : values)
            if (at == offset) return value;
        return 0xDEADBEEFu;
    };
    EXPECT_EQ(value_at(sim::decoder_reg::ADC_CNTL0), 0x2211131u);
    EXPECT_EQ(value_at(sim::decoder_reg::FREQ_TRACK_CNTL), 0x10000001u);
}

}  // namespace
