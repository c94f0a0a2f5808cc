// The register-name tables, their lookups, the operator's register
// expressions and the register dump.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "tests/qrl/qrl_fixture.h"
#include "platform/sim/adapter/adapter.h"
#include "qrl/regmap.h"
#include "qrl/regnames.h"
#include "shell/shell.h"
#include "inc/zel_product.h"

namespace {

// These tests cover the register-name tables of the chip families, the lookups in them, the parser
// for register expressions typed by the operator, and the text dump. The lookups take no table:
// they work on the one that QRL_select_regnames chose from the capability flags in QRL_cfgptr, so
// a test sets flags, selects, and only then looks up or dumps. RegNames needs no more than a
// started simulator, while RegDump also owns a temporary file and, in one test, a file size limit,
// and undoes both in TearDown.
const REG_NAME* const FAMILY_TABLES[] = {REGNAMES_DEFAULT, REGNAMES_HESPER_ILMAR, REGNAMES_PARDO, REGNAMES_KESSIK_LUM};

// A linear search for an exact, case-sensitive match. The result points into the table itself and
// is null when no row matches, so a caller has to test it before reading a row.
const REG_NAME* row_named(const REG_NAME* table, const char* name) {
    // A table carries no length; the row whose name is null ends it.
    for (const REG_NAME* r = table; r->name; ++r)
        if (std::string(r->name) == name) return r;
    return nullptr;
}

class RegNames : public QrlTest {
  protected:
    void SetUp() override { start(); }
};

// In the rows below 0xFFFF means that the register has no offset in that space: GENMO_WT can only
// be reached through I/O, DST_X_Y only through memory. Flags are 0 for a register that can be read
// and written, 1 for write-only and 2 for read-only.
TEST_F(RegNames, EveryTableHoldsTheKnownRowsWithUniqueNamesAndOffsets) {
    struct Row {
        const char* name;
        u16 mm, io, flags;
    } known[] = {
        {"MM_INDEX", 0x00, 0x00, 0},          {"MM_DATA", 0x04, 0x04, 0},
        {"CLOCK_CNTL_INDEX", 0x08, 0x08, 0},  {"BIOS_0_SCRATCH", 0x10, 0x10, 0},
        {"BUS_CNTL", 0x30, 0x30, 0},          {"CONFIG_CNTL", 0xE0, 0xE0, 0},
        {"CONFIG_MEMSIZE", 0xF8, 0xF8, 0},    {"CONFIG_APER_SIZE", 0x108, 0xFFFF, 2},
        {"GENMO_WT", 0xFFFF, 0x3C2, 1},       {"DST_X_Y", 0x1594, 0xFFFF, 1},
        {"MC_IND_INDEX", 0x1F8, 0xFFFF, 0},   {"OVR_CLR", 0x230, 0xFFFF, 0},
        {"OVR_WID_LEFT_RIGHT", 0x234, 0xFFFF, 0}, {"OVR_WID_TOP_BOTTOM", 0x238, 0xFFFF, 0},
        {"GRPH_BUFFER_CNTL", 0x2F0, 0xFFFF, 0},
    };
    for (const REG_NAME* table : FAMILY_TABLES) {
        const int rows = QRL_regname_rows(table);
        // Has to be an ASSERT: with no rows, table[rows - 1] below would read in front of the
        // table.
        ASSERT_GT(rows, 2);
        EXPECT_STREQ(table[0].name, "GENENB");
        EXPECT_EQ(table[0].io_offset, 0x3C3);
        EXPECT_EQ(table[0].flags, REG_READ_ONLY);
        EXPECT_STREQ(table[rows - 1].name, "VIPH_TIMEOUT_STAT");
        EXPECT_EQ(table[rows - 1].mm_offset, 0xC50);
        for (const Row& k : known) {
            const REG_NAME* r = row_named(table, k.name);
            ASSERT_NE(r, nullptr) << k.name;
            EXPECT_EQ(r->mm_offset, k.mm) << k.name;
            EXPECT_EQ(r->io_offset, k.io) << k.name;
            EXPECT_EQ(r->flags, k.flags) << k.name;
        }
        // A name or an offset twice would make one of the rows unreachable.
        std::set<std::string> names;
        // Holds memory offsets only. Rows without one share the value REG_NONE, so they are kept
        // out, or the second of them would count as a duplicate.
        std::set<u16> offsets;
        for (const REG_NAME* r = table; r->name; ++r) {
            EXPECT_TRUE(names.insert(r->name).second) << r->name;
            if (r->mm_offset != REG_NONE) {
                EXPECT_TRUE(offsets.insert(r->mm_offset).second) << r->name;
            }
            // REG_READ_ONLY, 2, is the highest flags value, so this also catches a row whose
            // columns have slipped.
            EXPECT_LE(r->flags, REG_READ_ONLY) << r->name;
        }
    }
}

// Hesper and Ilmar share one table, and a chip with no family flag gets the default one, as does
// Ostra.
TEST_F(RegNames, DetectionSelectsTheTableOfTheChipFamily) {
    struct Case {
        int cap;  // -1: none
        const REG_NAME* table;
    } cases[] = {
        {-1, REGNAMES_DEFAULT},       {is_ostra, REGNAMES_DEFAULT},        {is_pardo, REGNAMES_PARDO},
        {is_hesper, REGNAMES_HESPER_ILMAR}, {is_ilmar, REGNAMES_HESPER_ILMAR}, {is_kessik_lum, REGNAMES_KESSIK_LUM},
    };
    for (const Case& c : cases) {
        // All the flags are cleared before each case. A Pardo flag left from an earlier case would
        // win over the Hesper, Ilmar or Kessik/Lum flag under test.
        QRL_cfgptr->caps[is_pardo] = QRL_cfgptr->caps[is_hesper] = QRL_cfgptr->caps[is_ilmar] = 0;
        QRL_cfgptr->caps[is_kessik_lum] = QRL_cfgptr->caps[is_ostra] = 0;
        if (c.cap >= 0) QRL_cfgptr->caps[c.cap] = 1;
        QRL_select_regnames();
        EXPECT_EQ(QRL_current_regnames(), c.table) << c.cap;
    }
    // Pardo wins over the other flags.
    QRL_cfgptr->caps[is_kessik_lum] = QRL_cfgptr->caps[is_hesper] = QRL_cfgptr->caps[is_pardo] = 1;
    QRL_select_regnames();
    EXPECT_EQ(QRL_current_regnames(), REGNAMES_PARDO);

    // Through detection, with the shell's services installed.
    start();
    shell_install_debug_services();
    // The forced chip id has to be set and switched on before detect() runs. This part makes no
    // select call of its own, so the table has to be chosen on the way through detection.
    QRL_set_forced_chipid(0x02010000u | zel_product::PARDO[1]);
    QRL_force_chipid_on();
    ASSERT_EQ(detect(0), 1);
    EXPECT_EQ(QRL_current_regnames(), REGNAMES_PARDO);
}

// The second argument names the space: 0 looks in the memory offsets, 1 in the I/O offsets. That
// is why 0x3C2 is GENMO_WT with 1 and nothing with 0. Only the exact offset matches, so 0x31,
// inside the BUS_CNTL dword, has no name.
TEST_F(RegNames, LookupsByOffsetFlagsAndExactName) {
    EXPECT_STREQ(QRL_regname(0x30, 0), "BUS_CNTL");
    EXPECT_STREQ(QRL_regname(0x3C2, 1), "GENMO_WT");
    EXPECT_EQ(QRL_regname(0x3C2, 0), nullptr);
    EXPECT_EQ(QRL_regname(0x31, 0), nullptr);
    EXPECT_EQ(QRL_reg_flags(0x1594), REG_WRITE_ONLY);
    EXPECT_EQ(QRL_reg_flags(0x108), REG_READ_ONLY);
    // A miss is -1 and not 0, because 0 is a real flags value and also the real offset of
    // MM_INDEX.
    EXPECT_EQ(QRL_reg_flags(0x31), -1);
    EXPECT_EQ(QRL_reg_flags_ex(0x3C3, 1), REG_READ_ONLY);
    EXPECT_EQ(QRL_reg_offset("BUS_CNTL", 0), 0x30);
    EXPECT_EQ(QRL_reg_offset("BUS_CNTL", 1), 0x30);
    EXPECT_EQ(QRL_reg_offset("bus_cntl", 0), -1);  // case-sensitive
    EXPECT_EQ(QRL_reg_offset("MC_IND_INDEX", 1), -1);  // no I/O offset
    EXPECT_EQ(QRL_reg_offset("NOSUCHREG", 0), -1);
}

// Unlike QRL_reg_offset, the parser takes names in either case. Text that is no register name is
// read as a hexadecimal number and sets not_found, so "1F8-8" succeeds with 0x1F0 and not_found 1.
// An operator works on the base offset: BUS_CNTL is 0x30, so "+4" gives 0x34 and "*2" gives 0x60.
TEST_F(RegNames, ParseRegisterTakesNamesNumbersAndExpressions) {
    struct Case {
        std::string text;
        i16 io;
        int result;
        u16 mm, port;
        i16 not_found;
    } cases[] = {
        {"bus_cntl", 0, 0, 0x30, 0x30, 0},
        {"BUS_CNTL+4", 0, 0, 0x34, 0x34, 0},
        {"bus_cntl*2", 0, 0, 0x60, 0x60, 0},
        {"1F8", 0, 0, 0x1F8, 0x1F8, 1},
        {"1F8-8", 0, 0, 0x1F0, 0x1F0, 1},
        {"-4", 0, -1, 0, 0, 1},             // no operator in first place: not a number
        {"GENMO_WT+1", 1, 0, 0x3C3, 0x3C3, 0},  // the I/O offset is the base
        {"BUS_CNTL+", 0, -1, 0, 0, 1},       // an operator at the end is part of the name
        {"BUS_CNTL+zz", 0, -1, 0, 0, 0},
        {"NOSUCHREG", 0, -1, 0, 0, 1},
        {"", 0, -1, 0, 0, 0},
        // 79 characters: 1+1+...+1 (forty ones) is 0x28.
        {[] { std::string s; for (int i = 0; i < 39; ++i) s += "1+"; return s + "1"; }(), 0, 0, 0x28, 0x28, 1},
        // 81 characters: refused whole, never read as its first 79.
        {[] { std::string s; for (int i = 0; i < 40; ++i) s += "1+"; return s + "1"; }(), 0, -1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        u16 mm = 0, port = 0;
        i16 not_found = 0;
        EXPECT_EQ(QRL_parse_register(&mm, &port, c.text.c_str(), nullptr, &not_found, c.io), c.result) << c.text;
        // The outputs are compared only after a success; for a refused text the result code alone
        // counts.
        if (c.result != 0) continue;
        EXPECT_EQ(mm, c.mm) << c.text;
        EXPECT_EQ(port, c.port) << c.text;
        EXPECT_EQ(not_found, c.not_found) << c.text;
    }
    // "-4" goes whole to the number reader: with a 't' it is a decimal number.
    u16 mm = 0, port = 0;
    i16 not_found = 0;
    EXPECT_EQ(QRL_parse_register(&mm, &port, "-4t", nullptr, &not_found, 0), 0);
    // Decimal -4 wraps in the 16-bit offset: 0x10000 - 4 = 0xFFFC.
    EXPECT_EQ(mm, 0xFFFC);
    EXPECT_EQ(not_found, 1);
}

class RegDump : public QrlTest {
  private:
    rlimit saved_limit_{};
    void (*saved_xfsz_)(int) = SIG_DFL;
    // Tells TearDown that the two saved values above are real. Restoring the zeroed saved_limit_
    // without this check would set a file size limit of 0 for the rest of the process.
    bool limited_ = false;

  protected:
    // The process id keeps test processes that run side by side from writing to the same file.
    std::string file_ = ::testing::TempDir() + std::to_string(::getpid()) + "_regdump.txt";
    void TearDown() override {
        // The limit and the signal handler belong to the whole process, so they must be put back
        // or every later test would run under them.
        if (limited_) {
            ::setrlimit(RLIMIT_FSIZE, &saved_limit_);
            std::signal(SIGXFSZ, saved_xfsz_);
        }
        std::remove(file_.c_str());
        QrlTest::TearDown();
    }
    // Files of this process take at most `bytes`; a write past them fails
    // (EFBIG) instead of ending the process.
    void limit_file_size(rlim_t bytes) {
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved_limit_), 0);
        // Ignored before the limit is lowered, since the default action of SIGXFSZ ends the
        // process.
        saved_xfsz_ = std::signal(SIGXFSZ, SIG_IGN);
        // Set before setrlimit, so that the handler is restored even if that call fails.
        limited_ = true;
        // Only the soft limit drops. A process without privileges could not raise a lowered hard
        // limit again in TearDown.
        const rlimit small{bytes, saved_limit_.rlim_max};
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    }
    // A failed dump is reported here but does not stop the caller, which may get few lines or none
    // back.
    std::vector<std::string> dump() {
        EXPECT_EQ(QRL_dump_registers(file_.c_str(), QRL_cfgptr, 0, 0, 0, 0, 0, nullptr), 1);
        std::ifstream in(file_);
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
    }
};

TEST_F(RegDump, APardoDumpListsEveryReadableRowThenThePllAndMcRegisters) {
    ASSERT_EQ(detect_and_open(), 1);
    shell_install_debug_services();
    QRL_cfgptr->caps[is_pardo] = 1;
    QRL_select_regnames();
    set_reg(0x30, 0x12345678);   // BUS_CNTL, read through the I/O window
    set_reg(0x1F8, 0x00000000);  // MC_IND_INDEX
    const std::vector<std::string> lines = dump();
    ASSERT_GT(lines.size(), 3u);
    EXPECT_EQ(lines[0], "QRL Graphic Debugger Pardo Registers Dump");
    EXPECT_EQ(lines[1], std::string(42, '-'));
    int titles = 0;
    for (const std::string& l : lines) titles += l.find("Registers Dump") != std::string::npos;
    EXPECT_EQ(titles, 1);

    // The lines are joined again with their newlines so that an expected line can end in one,
    // which shows that nothing follows it.
    const std::string text = [&] { std::string t; for (auto& l : lines) t += l + "\n"; return t; }();
    char expect[128];
    std::snprintf(expect, sizeof expect, "%-32s: %08lX [IO Read]\n", "BUS_CNTL", 0x12345678ul);
    EXPECT_NE(text.find(expect), std::string::npos);
    std::snprintf(expect, sizeof expect, "%-32s: WRITE ONLY\n", "DST_X_Y");
    EXPECT_NE(text.find(expect), std::string::npos);
    // CONFIG_APER_SIZE has no I/O offset, so it is read through memory, while BUS_CNTL above has
    // one and is read through I/O.
    std::snprintf(expect, sizeof expect, "%-32s: %08lX [MM Read]\n", "CONFIG_APER_SIZE",
                  static_cast<unsigned long>(reg(0x108)));
    EXPECT_NE(text.find(expect), std::string::npos);
    for (const char* skipped : {"SE_TCL_VECTOR_INDX_REG", "SE_TCL_VECTOR_DATA_REG", "SE_TCL_SCALAR_INDX_REG",
                                "SE_TCL_SCALAR_DATA_REG"})
        EXPECT_EQ(text.find(skipped), std::string::npos) << skipped;

    // One line a named register of the table (less the skipped ones), then
    // the indirect registers in order.
    const int rows = QRL_regname_rows(REGNAMES_PARDO) - 4;
    const int pll = QRL_regname_rows(PLL_NAMES[FAMILY_PARDO]), mc = QRL_regname_rows(MC_NAMES[FAMILY_PARDO]);
    // Two heading lines come first. A write-only row still takes a line and so is counted. The
    // ASSERT guards the indexing below.
    ASSERT_EQ(static_cast<int>(lines.size()), 2 + rows + pll + mc);
    std::snprintf(expect, sizeof expect, "%-32s: %08lX [CLK IND = %02X]", "CLK_PIN_CNTL",
                  static_cast<unsigned long>(QRL_pllr32(1)), 1);
    EXPECT_EQ(lines[2 + rows], expect);
    std::snprintf(expect, sizeof expect, "%-32s: %08lX [MC IND = %02X]", "MC_PERF_CNTL",
                  static_cast<unsigned long>(QRL_mcr32(0)), 0);
    EXPECT_EQ(lines[2 + rows + pll], expect);
}

// The Z mask's data register is listed but never read: a read would find
// nothing, and the mask and its write index stay as they were.
TEST_F(RegDump, TheZMaskDwordIsListedAsWriteOnlyAndLeftAlone) {
    ASSERT_EQ(detect_and_open(), 1);
    shell_install_debug_services();
    QRL_select_regnames();
    // The index field starts at bit 4, so this selects entry 7. The data write that follows moves
    // it on to 8, the value expected after the dump.
    QRL_regw32(qrl_3d::RB3D_ZMASK_WRINDEX, 7u << 4);
    QRL_regw32(qrl_3d::RB3D_ZMASK_DWORD, 0xCAFEF00D);
    const std::vector<std::string> lines = dump();
    char expect[64];
    std::snprintf(expect, sizeof expect, "%-32s: WRITE ONLY", "RB3D_ZMASK_DWORD");
    EXPECT_NE(std::find(lines.begin(), lines.end(), expect), lines.end());
    EXPECT_EQ(QRL_regr32(qrl_3d::RB3D_ZMASK_WRINDEX), 8u << 4);
    const sim::Memories3dState& m = sim::current().boards()[0]->blocks().memories3d;
    EXPECT_EQ(sim::memory3d_read(m, sim::Memory3d::Zmask, 7), 0xCAFEF00Du);
    EXPECT_EQ(sim::memory3d_read(m, sim::Memory3d::Zmask, 8), 0u);
}

TEST_F(RegDump, TitlesFollowTheFamilyAndAFileThatCannotBeMadeGivesZero) {
    ASSERT_EQ(detect_and_open(), 1);
    struct Case {
        int cap;
        const char* title;
    } cases[] = {
        {is_hesper_s1, "QRL Graphic Debugger Hesper Registers Dump"},
        {is_ilmar_s2, "QRL Graphic Debugger Ilmar Registers Dump"},
        {is_kessik_lum, "QRL Graphic Debugger Kessik/Lum Registers Dump"},
        {is_ostra, "QRL Graphic Debugger Ostra Registers Dump"},
        {-1, "QRL Graphic Debugger Welkan Registers Dump"},
    };
    for (const Case& c : cases) {
        for (int cap : {is_pardo, is_hesper_s1, is_hesper_s2, is_ilmar_s1, is_ilmar_s2, is_kessik_lum, is_ostra})
            QRL_cfgptr->caps[cap] = 0;
        if (c.cap >= 0) QRL_cfgptr->caps[c.cap] = 1;
        // Each pass expects a new first line from the same file name, so a dump has to replace the
        // file and not add to it.
        EXPECT_EQ(dump()[0], c.title);
    }
    EXPECT_EQ(QRL_dump_registers("/nonexistent-dir/dump.txt", QRL_cfgptr, 0, 0, 0, 0, 0, nullptr), 0);
}

// A FIFO at the name is a file that cannot be created: the dump does not
// wait for a reader, and one that holds it open gets nothing.  A file that
// takes only the start of the dump is not a dump either.
TEST_F(RegDump, ANameThatIsNoFileOrAWriteThatFailsGivesNoDump) {
    ASSERT_EQ(detect_and_open(), 1);
    shell_install_debug_services();
    QRL_select_regnames();
    ASSERT_EQ(::mkfifo(file_.c_str(), 0600), 0);
    // With O_NONBLOCK this open returns without waiting for a writer. Since a reader is now there,
    // a writer's open would succeed too, so the dump has to refuse the FIFO for what it is.
    const int reader = ::open(file_.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    EXPECT_EQ(QRL_dump_registers(file_.c_str(), QRL_cfgptr, 0, 0, 0, 0, 0, nullptr), 0);
    char got[16];
    // Zero means that no writer is there, -1 that there is no data; a positive count would be dump
    // text that got through.
    EXPECT_LE(::read(reader, got, sizeof got), 0);
    ::close(reader);
    // The FIFO has to go, or the next dump would be refused for the same reason as this one and
    // never reach the size limit.
    std::remove(file_.c_str());

    limit_file_size(1024);
    EXPECT_EQ(QRL_dump_registers(file_.c_str(), QRL_cfgptr, 0, 0, 0, 0, 0, nullptr), 0);
}

}  // namespace
