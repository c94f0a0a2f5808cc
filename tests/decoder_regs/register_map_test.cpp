// The decoder register database holds the chip's register map: its counts
// per block, unique names and places, register objects that agree with the
// generated rows, the library's decoder names and reset lists inside it, and
// the search by exact name.
#include "decoder_regs/register_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "platform/sim/adapter/adapter.h"
#include "decoder_regs/register_names.h"
#include "qrl/regmap.h"
#include "decoder_regs/register_database.h"
#include "decoder_regs/reset_values.h"
#include "tests/state_fixture.h"

namespace {

class DecoderRegisterMap : public StateTest {
  protected:
    static const ChipRegister& row(u32 i) { return *RegisterDatabase.register_list[i]; }
    // The register at that offset in that block, or nullptr.
    static const ChipRegister* at(const std::string& block, u32 offset) {
        for (const ChipRegister* r : RegisterDatabase.register_list)
            if (r->block == block && r->offset == offset) return r;
        return nullptr;
    }
};

TEST_F(DecoderRegisterMap, HoldsTheChipsRegistersAndFieldsPerBlock) {
    ASSERT_EQ(RegisterDatabase.register_count, 251u);
    EXPECT_STREQ(row(0).name, "RESET_AUDIO_DECOD");
    EXPECT_STREQ(row(250).name, "MEMORY_RM_CNTL");

    std::map<std::string, std::pair<u32, u32>> blocks;  // registers, fields
    u32 fields = 0, most = 0;
    for (const ChipRegister* r : RegisterDatabase.register_list) {
        blocks[r->block].first++;
        blocks[r->block].second += r->field_count;
        fields += r->field_count;
        most = std::max(most, r->field_count);
    }
    EXPECT_EQ(fields, 1009u);
    const std::map<std::string, std::pair<u32, u32>> chip = {
        {"VIPI2C", {187, 753}}, {"FIFOPORT_INTF", {2, 18}}, {"VIPBK1_INTERFACE", {1, 14}},
        {"VIPBK1", {12, 69}},   {"PCICFG", {28, 71}},       {"HOSTDEC", {21, 84}},
    };
    EXPECT_EQ(blocks, chip);
    EXPECT_EQ(RegisterDatabase.INT_CNTL.field_count, 39u);
    EXPECT_EQ(most, 39u);
}

TEST_F(DecoderRegisterMap, NamesAreUniqueAndNoTwoRegistersShareBlockAndOffset) {
    std::set<std::string> names;
    std::set<std::pair<std::string, u32>> places;
    for (const ChipRegister* r : RegisterDatabase.register_list) {
        SCOPED_TRACE(r->name);
        EXPECT_TRUE(names.insert(r->name).second);
        EXPECT_TRUE(places.insert({r->block, r->offset}).second);
        EXPECT_LE(r->offset, 0xFFFFu);
        std::set<std::string> field_names;
        for (u32 i = 0; i < r->field_count; ++i) EXPECT_TRUE(field_names.insert(r->fields[i]->name).second);
    }
}

// Each object is built from its row: the same name, block, offset and field
// list, every field a member of its own register, all at 0 before use.
TEST_F(DecoderRegisterMap, EveryRegisterObjectIsItsRow) {
    for (u32 i = 0; i < DECODER_REGISTER_COUNT; ++i) {
        const ChipRegister& r = row(i);
        const DecoderRegisterRow& want = DECODER_REGISTER_ROWS[i];
        SCOPED_TRACE(want.name);
        EXPECT_STREQ(r.name, want.name);
        EXPECT_STREQ(r.block, want.block);
        EXPECT_EQ(r.offset, want.offset);
        ASSERT_EQ(r.field_count, want.field_count);
        const auto* next = reinterpret_cast<const char*>(i + 1 < DECODER_REGISTER_COUNT ? &row(i + 1) : nullptr);
        for (u32 j = 0; j < REGISTER_MAX_FIELDS; ++j) {
            const RegisterField* f = r.fields[j];
            if (j >= r.field_count) {
                EXPECT_EQ(f, nullptr);
                continue;
            }
            const DecoderFieldRow& field = DECODER_FIELD_ROWS[want.first_field + j];
            ASSERT_NE(f, nullptr);
            EXPECT_STREQ(f->name, field.name);
            EXPECT_EQ(f->msb, field.msb);
            EXPECT_EQ(f->lsb, field.lsb);
            EXPECT_EQ(f->value, 0u);
            const auto* p = reinterpret_cast<const char*>(f);
            EXPECT_GT(p, reinterpret_cast<const char*>(&r));
            if (next != nullptr) {
                EXPECT_LT(p, next);
            }
        }
    }
}

// The library names a few decoder registers; each is the map's register of
// that name (the offset look-up does not compile for a name not in the map),
// and the reset lists hold only registers of the chip's own block.
TEST_F(DecoderRegisterMap, TheLibrarysDecoderNamesAndResetListsAreRegistersOfTheMap) {
#define NAMED(n) {#n, qrl_decoder::n, decoder_register_offset(#n)}
    const struct {
        const char* name;
        u32 library, map;
    } named[] = {
        NAMED(VIP_VENDOR_DEVICE_ID),
        NAMED(VIP_REVISION_ID),
        NAMED(I2C_SLVCNTL),
        NAMED(GPIO_CNTL),
        NAMED(CLKOUT_GPIO_CNTL0),
        NAMED(MASTER_CNTL),
        NAMED(DSP_PLL_CNTL),
        NAMED(DSP_CLK_CONTROL),
        NAMED(PLL_CNTL0),
        NAMED(CLOCK_SEL_CNTL),
        NAMED(VIN_PLL_CNTL),
        NAMED(AUD_PLL_CNTL),
        NAMED(AUD_CLK_DIVIDERS),
        NAMED(PLL_CNTL1),
        NAMED(ADC_CNTL1),
        NAMED(FORCE_FAST_CNTL),
    };
#undef NAMED
    for (const auto& n : named) EXPECT_EQ(n.library, n.map) << n.name;

    for (const VIP_REGISTER_DEFAULT& d : vip_register_defaults)
        EXPECT_NE(at("VIPI2C", d.offset), nullptr) << "reset list offset 0x" << std::hex << d.offset;
    for (const auto& [offset, value] : sim::Decoder2::power_on_values())
        EXPECT_NE(at("VIPI2C", offset), nullptr) << "power-on offset 0x" << std::hex << offset;
}

// The search compares whole names byte for byte: no case folding, no
// prefixes; a field is searched within the one register asked for.
TEST_F(DecoderRegisterMap, SearchFindsOnlyTheExactName) {
    const struct {
        const char* name;
        int row;  // -1: not found
    } registers[] = {
        {"INT_CNTL", 81},
        {"int_cntl", -1},
        {"INT_CNTL_BK1", 94},
        {"INT_CNT", -1},
        {"INT_CNTL ", -1},
        {"PrPb_CLAMP_CNTL", 116},
        {"PRPB_CLAMP_CNTL", -1},
        {"DQPSK_LPF", 23},
        {"DQPSK_LPF1", 24},
        {"I2C_CNTL", 90},
        {"I2C_CNTL_0", 91},
        {"I2C_CNTL_1", 92},
        {"VIP_VENDOR_DEVICE_ID", 73},
        {"VIP_VENDOR_DEVICE_ID_BK1", 84},
        {"", -1},
    };
    for (const auto& c : registers)
        EXPECT_EQ(RegisterDatabase.find_register(c.name), c.row < 0 ? nullptr : RegisterDatabase.register_list[c.row])
            << '"' << c.name << '"';

    cChip_Fizz& db = RegisterDatabase;
    const struct {
        const ChipRegister& in;
        const char* name;
        const RegisterField* found;
    } fields[] = {
        {db.FB_SCRATCH2, "FB_SCR", &db.FB_SCRATCH2.FB_SCR},
        {db.FB_SCRATCH0, "FB_SCR", &db.FB_SCRATCH0.FB_SCR},
        {db.INT_CNTL, "FB_SCR", nullptr},
        {db.FB_SCRATCH2, "fb_scr", nullptr},
        {db.INT_CNTL, "SPDIF_UF_INT", &db.INT_CNTL.SPDIF_UF_INT},
        {db.INT_CNTL, "SPDIF_UF_INT_AK", &db.INT_CNTL.SPDIF_UF_INT_AK},
        {db.DTO_MIXER_1, "DTO_MIXER_1", &db.DTO_MIXER_1.DTO_MIXER_1},
        {db.LUMA_GAIN_CLAMP_CNTL0, "GainErrorTriggerPoint", &db.LUMA_GAIN_CLAMP_CNTL0.GainErrorTriggerPoint},
        {db.LUMA_GAIN_CLAMP_CNTL0, "GAINERRORTRIGGERPOINT", nullptr},
    };
    for (const auto& c : fields) EXPECT_EQ(c.in.find_field(c.name), c.found) << c.in.name << "." << c.name;
}

}  // namespace
