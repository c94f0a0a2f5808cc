// The routing a routed or mode-pair test sets its modes with: the routing
// word over the video BIOS's routing, the command-line options and the
// one-CRTC options; and the pair checksums stored into per-output arrays.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "display/dualcrtc_services.h"
#include "shell/runner.h"
#include "tests/state_fixture.h"

namespace {

struct Routing {
    i16 crt, tv, tmds, lvds, ext_tmds;
    u32 lcd;  // both expansion words
};

DUALCRTC_ROUTING record(const Routing& r) {
    DUALCRTC_ROUTING d{};
    d.crt = r.crt;
    d.tv = r.tv;
    d.tmds = r.tmds;
    d.lvds = r.lvds;
    d.ext_tmds = r.ext_tmds;
    d.lcd_expansion[0] = d.lcd_expansion[1] = r.lcd;
    return d;
}

std::string show(const DUALCRTC_ROUTING& r) {
    return "crt " + std::to_string(r.crt) + " tv " + std::to_string(r.tv) + " tmds " + std::to_string(r.tmds) +
           " lvds " + std::to_string(r.lvds) + " exttmds " + std::to_string(r.ext_tmds) + " lcd " +
           std::to_string(r.lcd_expansion[0]) + " " + std::to_string(r.lcd_expansion[1]);
}

enum Option { NONE, CRTC1_ONLY, CRTC2_ONLY, CRT2_AND_LCD_EXPANDED };

struct Case {
    const char* name;
    Routing bios;
    i32 word;  // -1: a kind-0 test, no word
    Option option;
    u16 flags;
    Routing expected;
};

// The BIOS has every output on CRTC1 and the LCD not expanded.
constexpr Routing ALL_ON_1{1, 1, 1, 1, 1, 0};

const Case CASES[] = {
    {"CrtLeftAsTheBiosHasItTheRestOffLcdFromBit8", ALL_ON_1, 0x303, NONE, 0, {1, 0, 0, 0, 0, 1}},
    {"FieldsOf3AndLcdField2LeaveTheBiosRouting", {2, 1, 0, 2, 1, 1}, 0x302FF, NONE, 0, {2, 1, 0, 2, 1, 1}},
    {"EachTwoBitFieldSetsItsOutput", ALL_ON_1, 0x20000 | 0x80 | 0x20 | 0x8 | 0x1 | 0x200, NONE, 0,
     {1, 2, 2, 2, 2, 0}},
    {"LcdField0ClearsTheExpansion", {1, 0, 0, 0, 0, 1}, 0x3, NONE, 0, {1, 0, 0, 0, 0, 0}},
    {"TvThroughTheSecondDacOnCrtc1TakesThePlaceOfTheTvField", ALL_ON_1, 0x400 | 0x8 | 0x200, NONE, 0,
     {0, 3, 0, 0, 0, 0}},
    {"TvThroughTheSecondDacOnCrtc2", ALL_ON_1, 0x800 | 0x4 | 0x200, NONE, 0, {0, 4, 0, 0, 0, 0}},
    {"ExternalTmdsFromBits16And17", ALL_ON_1, 0x10000 | 0x200, NONE, 0, {0, 0, 0, 0, 1, 0}},
    {"Crtc1OnlyKeepsTvThroughTheSecondDacOnCrtc1", ALL_ON_1, 0x400 | 0x20 | 0x1 | 0x200, CRTC1_ONLY, 0,
     {1, 3, 0, 0, 0, 0}},
    {"Crtc1OnlyTurnsCrtc2OutputsOff", ALL_ON_1, 0x800 | 0x20 | 0x1 | 0x200, CRTC1_ONLY, 0, {1, 0, 0, 0, 0, 0}},
    {"Crtc2OnlyMovesTheBiosOutputsToCrtc2", {1, 1, 1, 0, 0, 0}, 0x302FF, CRTC2_ONLY, 0, {2, 2, 2, 0, 0, 0}},
    {"Crtc2OnlyKeepsTvThroughTheSecondDacOnCrtc2", ALL_ON_1, 0x800 | 0x1 | 0x200, CRTC2_ONLY, 0,
     {0, 4, 0, 0, 0, 0}},
    {"CommandLineOptionsOverrideTheWord", ALL_ON_1, 0x1, CRT2_AND_LCD_EXPANDED, 0, {2, 0, 0, 0, 0, 1}},
    {"TestFlag800LiftsThePanelLimit", ALL_ON_1, 0x303, NONE, TEST_FLAG_PANEL_LIMIT, {1, 0, 0, 0, 0, 0x11}},
    {"WithoutAWordTheBiosRoutingStays", {1, 3, 2, 0, 1, 0}, -1, NONE, 0, {1, 3, 2, 0, 1, 0}},
    {"WithoutAWordCrtc1OnlyTurnsTvThroughTheSecondDacOff", {1, 3, 2, 0, 1, 0}, -1, CRTC1_ONLY, 0,
     {1, 0, 0, 0, 1, 0}},
};

class RoutingWord : public StateTest, public ::testing::WithParamInterface<Case> {
  protected:
    std::unique_ptr<SHELL_CL> shell = std::make_unique<SHELL_CL>();
};

TEST_P(RoutingWord, GivesTheRouting) {
    const Case& c = GetParam();
    if (c.option == CRTC1_ONLY) shell->USECRTC1ONLY = 1;
    if (c.option == CRTC2_ONLY) shell->USECRTC2ONLY = 1;
    if (c.option == CRT2_AND_LCD_EXPANDED) {
        shell->routing_given[0] = 1;
        shell->var.routing[0] = 2;
        shell->LCDEXPANDED = 1;
        shell->var.routing[6] = 1;
    }
    DUALCRTC_ROUTING r = record(c.bios);
    shell_route_outputs(shell.get(), c.flags, c.word == -1 ? nullptr : &c.word, &r);
    EXPECT_EQ(show(r), show(record(c.expected)));
}

INSTANTIATE_TEST_SUITE_P(Cases, RoutingWord, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// A pair's checksums go into the per-output arrays of the first output of
// each group, at the slot of the CRTC that output is on.
class PairChecksums : public StateTest {
  protected:
    std::unique_ptr<SHELL_CL> shell = std::make_unique<SHELL_CL>();
    QRL_UDWORD arrays[22][SHELL_NSLOTS] = {};
    QRL_UDWORD* per_output[22];
    QRL_UDWORD* refs[2] = {nullptr, reinterpret_cast<QRL_UDWORD*>(per_output)};

    void SetUp() override {
        for (int i = 0; i < 22; ++i) per_output[i] = arrays[i];
        SHELL_CHECKSUMS& k = shell->var.checksums;
        k.main = 0x11;
        k.crtc2_main = 0x22;
        for (int i = 0; i < 4; ++i) k.tv[i] = 0x30 + static_cast<u32>(i);
        k.tmds = 0x44;
        k.lvds = 0x55;
        k.ext_tmds = 0x66;
    }
};

TEST_F(PairChecksums, Crtc1OutputsGoToTheCrtc1SlotAndCrtc2OutputsToTheCrtc2Slot) {
    // CRT on CRTC1, TV a-d on CRTC2, TMDS on CRTC2 before its aux form,
    // external TMDS on CRTC1 through its aux form, LVDS aux on CRTC2.
    shell->var.checksums.outputs = 0x0001 | 0x0080 | 0x0100 | 0x0010 | 0x4000 | 0x0800;
    shell_store_run_checksums(shell.get(), refs, 1, 53, 55);
    EXPECT_EQ(arrays[0][53], 0x11u);    // ""
    EXPECT_EQ(arrays[9][55], 0u);       // crt2: the main group took CRT1
    for (int i = 0; i < 4; ++i) EXPECT_EQ(arrays[10 + i][55], 0x30u + static_cast<u32>(i));  // tv2a-d
    EXPECT_EQ(arrays[14][55], 0x44u);   // tmds2
    EXPECT_EQ(arrays[7][53], 0u);       // auxtmds1 comes after tmds2
    EXPECT_EQ(arrays[19][53], 0x66u);   // auxexttmds1
    EXPECT_EQ(arrays[17][55], 0x55u);   // auxlvds2
    EXPECT_EQ(arrays[0][55] | arrays[14][53] | arrays[19][55], 0u);
}

TEST_F(PairChecksums, TheCrtc2MainValueGoesToCrt2WithoutACrt1Output) {
    shell->var.checksums.outputs = 0x0040;
    shell_store_run_checksums(shell.get(), refs, 1, 53, 55);
    EXPECT_EQ(arrays[9][55], 0x22u);
    EXPECT_EQ(arrays[0][53], 0u);
}

TEST_F(PairChecksums, ATestWithoutReferenceArraysStoresNothing) {
    shell->var.checksums.outputs = 0xFFFF;
    shell_store_run_checksums(shell.get(), refs, 0, 53, 55);
    for (const auto& a : arrays)
        for (QRL_UDWORD v : a) ASSERT_EQ(v, 0u);
}

}  // namespace
