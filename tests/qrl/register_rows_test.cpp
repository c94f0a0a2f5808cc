// The register rows against every listing made from them: each row of a
// register-name table is a named row of its block with the same offsets and
// access, each named row is in every table, in the rows' order, and the
// named fields lie inside their registers without overlapping.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "qrl/register_rows.h"
#include "qrl/regnames.h"

namespace {

struct Table {
    std::string name;
    const REG_NAME* rows;
    RegBlock block;
};

std::vector<Table> tables() {
    std::vector<Table> t = {{"default", REGNAMES_DEFAULT, RegBlock::aperture},
                            {"Hesper/Ilmar", REGNAMES_HESPER_ILMAR, RegBlock::aperture},
                            {"Pardo", REGNAMES_PARDO, RegBlock::aperture},
                            {"Kessik/Lum", REGNAMES_KESSIK_LUM, RegBlock::aperture}};
    for (int f = 0; f < FAMILY_COUNT; ++f) {
        t.push_back({"PLL " + std::to_string(f), PLL_NAMES[f], RegBlock::pll});
        t.push_back({"MC " + std::to_string(f), MC_NAMES[f], RegBlock::mc});
    }
    return t;
}

std::string line(const char* name, u32 mm, u32 io, u32 flags) {
    char text[96];
    std::snprintf(text, sizeof text, "{\"%s\", 0x%04X, 0x%04X, %u}", name, mm, io, flags);
    return text;
}

// The named rows of a block as table lines, in the rows' order.
std::vector<std::string> named_lines(RegBlock block) {
    std::vector<std::string> lines;
    for (const RegisterRow& r : REGISTER_ROWS)
        if (r.block == block && r.named) lines.push_back(line(r.name, r.offset, r.io, r.access));
    return lines;
}

}  // namespace

TEST(RegisterRows, EveryNameTableRowIsANamedRowOfItsBlock) {
    for (const Table& t : tables()) {
        std::map<std::string, int> rows;
        for (const std::string& l : named_lines(t.block)) ++rows[l];
        for (const REG_NAME* r = t.rows; r->name; ++r) {
            const std::string l = line(r->name, r->mm_offset, r->io_offset, r->flags);
            EXPECT_TRUE(rows.count(l)) << t.name << " table row that the register rows do not hold: " << l;
        }
    }
}

TEST(RegisterRows, EveryNamedRowIsInEveryTableOfItsBlockInOrder) {
    for (const Table& t : tables()) {
        std::vector<std::string> table;
        for (const REG_NAME* r = t.rows; r->name; ++r) table.push_back(line(r->name, r->mm_offset, r->io_offset, r->flags));
        size_t at = 0;
        for (const std::string& l : named_lines(t.block)) {
            size_t found = at;
            while (found < table.size() && table[found] != l) ++found;
            EXPECT_LT(found, table.size()) << t.name << " table lacks the row (or holds it out of order): " << l;
            if (found < table.size()) at = found + 1;
        }
    }
}

// A field that overlaps another of its register, or reaches past bit 31,
// would let one setter change another's bits.
TEST(RegisterRows, FieldsLieInsideTheirRegisterWithoutOverlapping) {
    std::map<std::string, u32> used;
    for (const FieldRow& f : FIELD_ROWS) {
        const std::string reg = std::string(f.group) + "::" + f.reg, name = reg + "_" + f.name;
        EXPECT_GE(f.field.width, 1) << name;
        EXPECT_LE(f.field.shift + f.field.width, 32) << name;
        bool known = false;
        for (const RegisterRow& r : REGISTER_ROWS)
            known |= r.group + std::string("::") + r.name == reg && r.offset == f.field.reg;
        EXPECT_TRUE(known) << name << ": not a register of the rows";
        EXPECT_EQ(used[reg] & f.field.mask(), 0u) << name << " overlaps another field of " << reg;
        used[reg] |= f.field.mask();
    }
}
