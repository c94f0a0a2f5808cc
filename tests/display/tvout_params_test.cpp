// The 48 TV-out parameter sets against what is known of them: the telling
// rows, each group's constant fields and its own fields, the timing facts
// and the nine FIFO tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "display/tvout.h"
#include "display/tvout_params.h"

namespace {

const TvoutField& field(const std::string& name) {
    for (int i = 0; i < TVOUT_FIELD_COUNT; ++i)
        if (name == TVOUT_FIELDS[i].name) return TVOUT_FIELDS[i];
    // ADD_FAILURE does not stop the test. A reference has to be returned, so an unknown name falls
    // back to the first field, and comparisons after that say nothing about the name asked for.
    ADD_FAILURE() << "no field " << name;
    return TVOUT_FIELDS[0];
}

u32 get(const CRTC_PARAMETERS& p, const TvoutField& f) {
    u32 v = 0;
    // v starts at zero and at most four bytes are copied, so on a little-endian machine a shorter
    // field comes out zero-extended and a FIFO table yields just its first word. memcpy also works
    // for a field at an unaligned offset.
    std::memcpy(&v, reinterpret_cast<const u8*>(&p) + f.offset, std::min<size_t>(f.size, sizeof v));
    return v;
}
u32 get(const CRTC_PARAMETERS& p, const std::string& name) { return get(p, field(name)); }

bool is_fifo(const TvoutField& f) { return f.size > 4; }
bool same_bytes(const CRTC_PARAMETERS& a, const CRTC_PARAMETERS& b, const TvoutField& f) {
    return std::memcmp(reinterpret_cast<const u8*>(&a) + f.offset, reinterpret_cast<const u8*>(&b) + f.offset,
                       f.size) == 0;
}

// A set's record over a background of one byte value.
CRTC_PARAMETERS filled(const TvoutParamSet& s, u8 background = 0) {
    CRTC_PARAMETERS p;
    // The background has to go in first: tvout_params_fill then overwrites the set's own fields,
    // and the bytes it leaves still show the background.
    std::memset(&p, background, sizeof p);
    tvout_params_fill(s, &p);
    return p;
}

bool is_group_a(const TvoutParamSet& s) { return s.group == TVOUT_GROUP_A; }
std::vector<TvoutParamSet> group(TvoutGroup g) {
    std::vector<TvoutParamSet> v;
    for (const TvoutParamSet& s : TVOUT_PARAM_SETS)
        if (s.group == g) v.push_back(s);
    return v;
}
// Goes through tvout_params_for_mode instead of searching the table itself, so the timing test
// also exercises that lookup.
const TvoutParamSet& params_set_of(TvoutGroup g, TvoutStandard st, int w, int l) {
    const TvoutParamSet* s = tvout_params_for_mode(g, st, w, l);
    EXPECT_NE(s, nullptr) << w << "x" << l;
    return *s;
}

// The fields a group's sets write: from ppll_cntl to lvds_pll_cntl, then
// group a's output controls and tv_, crt_ and l54_ fields, or group b's
// chip_tv_ fields.
bool written_by(TvoutGroup g, const TvoutField& f) {
    const std::string n = f.name;
    // Rests on the record's layout: the fields up to lvds_pll_cntl are shared by both groups. A
    // field inserted before it counts as written by both, and the background test fails unless the
    // sets fill it.
    if (f.offset <= field("lvds_pll_cntl").offset) return true;
    // rfind with position 0 is a starts-with test, so chip_tv_fifo matches here but does not match
    // group a's tv_ prefix.
    if (g == TVOUT_GROUP_B) return n.rfind("chip_tv_", 0) == 0;
    return n == "disp_output_cntl" || n == "disp_tv_out_cntl" || n == "byte_clk_aux_cntl" || n.rfind("tv_", 0) == 0 ||
           n.rfind("crt_", 0) == 0 || n.rfind("l54_", 0) == 0;
}

TEST(TvoutParamSets, TheStatedSetsCarryTheirTellingRows) {
    // The values in each row below follow the order of these sets, so the two lists have to change
    // together.
    const TvoutParamSet sets[6] = {
        {TVOUT_GROUP_A, TVOUT_NTSC, 320, 200}, {TVOUT_GROUP_A, TVOUT_NTSC, 640, 480},
        {TVOUT_GROUP_A, TVOUT_PAL, 640, 480},  {TVOUT_GROUP_B, TVOUT_NTSC, 640, 480},
        {TVOUT_GROUP_B, TVOUT_PAL, 640, 480},  {TVOUT_GROUP_B, TVOUT_NTSC, 1024, 768},
    };
    // The rows agree with one another. For 640x480 NTSC the high half of crtc_v_total_disp is
    // 0x1DF = 479, one less than the displayed lines, and the low half is 0x257 = 599; the
    // encoder's vdisp and vtotal are the same two numbers. crtc_h_total_disp has 0x4F = 79, that
    // is 80 characters of 8 pixels, and hdisp has 0x27F = 639. The 320x200 column shows 0x18F =
    // 399 because its lines are scanned twice.
    struct Row {
        const char* field;  // "encoder ..." names tv_... in group a, chip_tv_... in group b
        u32 v[6];
    } rows[] = {
        {"ppll_cntl", {0xA400, 0xBC00, 0xBC00, 0xBC00, 0xBC00, 0xBC00}},
        {"ppll_ref_div", {0xD, 0x5B, 0x76, 0x16C005B, 0x16C0062, 0x1240049}},
        {"ppll_div", {0x4004A, 0x40248, 0x4028B, 0x60248, 0x60236, 0x40252}},
        {"vclk_cntl", {0x2, 0x2, 0x2, 0xC3, 0xC3, 0xC3}},
        {"htotal_cntl", {0x10000007, 0x10000003, 0x10000005, 0x10000003, 0x10000001, 0x10000002}},
        {"crtc_h_total_disp", {0x270031, 0x4F0063, 0x4F0062, 0x4F0063, 0x4F0067, 0x7F009E}},
        {"crtc_h_sync_strt_wid", {0x860140, 0x8C0288, 0x8C0288, 0x8C0298, 0x8C0298, 0x910410}},
        {"crtc_v_total_disp", {0x18F020C, 0x1DF0257, 0x1DF026E, 0x1DF0257, 0x1DF026F, 0x2FF03BE}},
        {"crtc_v_sync_strt_wid", {0x201D0, 0x820200, 0x820200, 0x820200, 0x820200, 0x860320}},
        {"crtc_gen_cntl", {0x3000501, 0x3000500, 0x3000500, 0x3000500, 0x3000500, 0x3000500}},
        {"crtc_ext_cntl", {0x8001, 0x8001, 0x8001, 0x0, 0x0, 0x0}},
        {"crtc_pitch", {0x28, 0x50, 0x50, 0x50, 0x50, 0x80}},
        {"encoder htotal", {0x196, 0x322, 0x31C, 0x322, 0x340, 0x4F9}},
        {"encoder hdisp", {0x13F, 0x27F, 0x27F, 0x27F, 0x27F, 0x3FF}},
        {"encoder vtotal", {0x20C, 0x257, 0x26E, 0x257, 0x26F, 0x3BE}},
        {"encoder vdisp", {0x18F, 0x1DF, 0x1DF, 0x1DF, 0x1DF, 0x2FF}},
        {"encoder ftotal", {0x1, 0x1, 0x3, 0x1, 0x3, 0x1}},
        {"encoder pll_cntl", {0x500AF16, 0x500AF16, 0x301D34F, 0x500AF16, 0x3209C71, 0x500AF16}},
    };
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(tvout_param_set_name(sets[i]));
        const CRTC_PARAMETERS p = filled(sets[i]);
        for (const Row& r : rows) {
            std::string name = r.field;
            // The prefix is eight characters long, so "encoder htotal" becomes tv_htotal for a
            // group a set and chip_tv_htotal for a group b set.
            if (name.rfind("encoder ", 0) == 0) name = (is_group_a(sets[i]) ? "tv_" : "chip_tv_") + name.substr(8);
            EXPECT_EQ(get(p, name), r.v[i]) << name;
        }
    }
}

TEST(TvoutParamSets, EachGroupWritesItsOwnFieldsAndLeavesTheOthers) {
    for (const TvoutParamSet& s : TVOUT_PARAM_SETS) {
        SCOPED_TRACE(tvout_param_set_name(s));
        // A field the set writes comes out the same over any background; one
        // it leaves keeps the background.
        const CRTC_PARAMETERS a = filled(s, 0xA5), b = filled(s, 0x5A);
        CRTC_PARAMETERS background;
        std::memset(&background, 0xA5, sizeof background);
        int scalars = 0;
        for (int i = 0; i < TVOUT_FIELD_COUNT; ++i) {
            const TvoutField& f = TVOUT_FIELDS[i];
            const bool written = same_bytes(a, b, f);
            EXPECT_EQ(written, written_by(s.group, f)) << f.name;
            if (!written) {
                EXPECT_TRUE(same_bytes(a, background, f)) << f.name << " touched";
            }
            // The bool counts as 0 or 1. FIFO tables are left out, so the totals of 111 and 73 are
            // for scalars and change when a set gains or loses a field.
            scalars += written && !is_fifo(f);
        }
        EXPECT_EQ(scalars, is_group_a(s) ? 111 : 73);
    }
    EXPECT_EQ(tvout_param_set_name(TVOUT_PARAM_SETS[0]), "tvout_params_a_ntsc_320x200");
    // 2 groups x 2 standards x 12 modes give 48 sets, so 47 is the last index. The two names pin
    // the table's order: group a NTSC first, group b PAL last.
    EXPECT_EQ(tvout_param_set_name(TVOUT_PARAM_SETS[47]), "tvout_params_b_pal_1024x768");
}

TEST(TvoutParamSets, ConstantFieldsHoldInEveryGroupSetAndNoOtherFieldDoes) {
    const std::map<std::string, u32> constant_a = {
        {"crtc_more_cntl", 0}, {"fp_horz_vert_active", 0}, {"ovr_clr", 0}, {"ovr_wid_left_right", 0},
        {"ovr_wid_top_bottom", 0}, {"fp_gen_cntl", 0}, {"tmds_cntl", 0}, {"tmds_sync_char_seta", 0},
        {"tmds_sync_char_setb", 0}, {"tmds_transmitter_cntl", 0}, {"tmds_pll_cntl", 0}, {"lvds_gen_cntl", 0},
        {"lvds_pll_cntl", 0}, {"disp_tv_out_cntl", 0}, {"byte_clk_aux_cntl", 0}, {"tv_frestart", 0},
        {"tv_vsync_diff_cntl", 0}, {"tv_vsync_diff_limits", 0}, {"tv_vbi_cc_cntl", 0}, {"tv_vbi_eds_cntl", 0},
        {"tv_vbi_20bit_cntl", 0}, {"tv_tvo_sync_pat_accum", 0}, {"tv_delay_one_map_a", 0},
        {"tv_delay_one_map_b", 0}, {"tv_delay_zero_map_a", 0}, {"tv_delay_zero_map_b", 0},
        {"tv_dto_increments", 0}, {"crt_dto_increments", 0}, {"l54_dto_increments", 0},
        {"tv_master_cntl", 0x600}, {"tv_clkout_cntl", 0x29}, {"tv_sync_cntl", 0x28},
        {"tv_vscaler_cntl2", 0x10000000}, {"tv_gain_limit_settings", 0x017F05FF},
        {"tv_linear_gain_settings", 0x01000100}, {"tv_y_fall_cntl", 0x80030400}, {"tv_pre_dac_mux_cntl", 0x0F},
        {"tv_uv_adr", 0xC8}, {"tv_upsamp_and_gain_cntl", 5}, {"tv_mv_mode_cntl", 0x1C},
        {"tv_mv_stripe_cntl", 0x3FF}, {"tv_mv_level_cntl", 0x3F7F382D}, {"tv_mv_level_cntl2", 0xB7CF},
        {"tv_vbi_dto_cntl", 0x155C1802}, {"tv_vbi_level_cntl", 0x010F593F}, {"tv_sync_lock_cntl", 0x01000000},
        {"tv_tvo_sync_pat_expect", 1}, {"tv_pll_fine_cntl", 0x15000000}, {"crt_pll_fine_cntl", 0x15000000},
        {"l54_pll_fine_cntl", 0x15000000}, {"tv_pll_cntl1", 0xACACAC7E}, {"tv_pll_cntl0", 0x00ACAC18},
    };
    const std::map<std::string, u32> constant_b = {
        {"crtc_more_cntl", 0}, {"fp_horz_vert_active", 0}, {"fp_gen_cntl", 0}, {"tmds_cntl", 0},
        {"tmds_sync_char_seta", 0}, {"tmds_sync_char_setb", 0}, {"tmds_transmitter_cntl", 0}, {"tmds_pll_cntl", 0},
        {"lvds_gen_cntl", 0}, {"lvds_pll_cntl", 0}, {"chip_tv_vsync_diff_cntl", 0},
        {"chip_tv_vsync_diff_limits", 0}, {"chip_tv_vbi_cc_cntl", 0}, {"chip_tv_vbi_eds_cntl", 0},
        {"chip_tv_vbi_20bit_cntl", 0}, {"chip_tv_dto_increments", 0}, {"chip_tv_master_cntl", 0x80000600},
        {"chip_tv_sync_cntl", 0x28}, {"chip_tv_vscaler_cntl2", 0x10000000}, {"chip_tv_pre_dac_mux_cntl", 0x0F},
        {"chip_tv_uv_adr", 0xC8},
    };
    // The fifteen up-sampling coefficients are constant in group a too, at
    // values of our own.
    std::set<std::string> coefficients;
    for (int i = 0; i < TVOUT_FIELD_COUNT; ++i)
        if (std::string(TVOUT_FIELDS[i].name).rfind("tv_upsamp_coeff", 0) == 0) coefficients.insert(TVOUT_FIELDS[i].name);
    // A coefficient renamed or added stops the test here, before the group loop relies on the
    // names.
    ASSERT_EQ(coefficients.size(), 15u);

    for (TvoutGroup g : {TVOUT_GROUP_A, TVOUT_GROUP_B}) {
        SCOPED_TRACE(g == TVOUT_GROUP_A ? "group a" : "group b");
        const std::map<std::string, u32>& constant = g == TVOUT_GROUP_A ? constant_a : constant_b;
        std::vector<CRTC_PARAMETERS> records;
        for (const TvoutParamSet& s : group(g)) records.push_back(filled(s));
        for (int i = 0; i < TVOUT_FIELD_COUNT; ++i) {
            const TvoutField& f = TVOUT_FIELDS[i];
            // Fields outside the group hold the zero background and would look constant, so they
            // are skipped. FIFO tables are skipped because get reads just their first word.
            if (!written_by(g, f) || is_fifo(f)) continue;
            // The distinct values of one field across the group's sets. A listed field must give
            // the listed value alone, a group a coefficient one value of whatever size, and the
            // remaining fields at least two. A new field that is constant therefore fails until it
            // is entered in the map.
            std::set<u32> values;
            for (const CRTC_PARAMETERS& p : records) values.insert(get(p, f));
            const auto c = constant.find(f.name);
            if (c != constant.end()) {
                EXPECT_EQ(values, std::set<u32>{c->second}) << f.name;
            } else if (g == TVOUT_GROUP_A && coefficients.count(f.name)) {
                EXPECT_EQ(values.size(), 1u) << f.name;
            } else {
                EXPECT_GT(values.size(), 1u) << f.name << " is the same in every set of the group";
            }
        }
    }
}

TEST(TvoutParamSets, TimingFacts) {
    std::set<u32> vclk_a, vclk_b;
    for (const TvoutParamSet& s : TVOUT_PARAM_SETS) {
        SCOPED_TRACE(tvout_param_set_name(s));
        const CRTC_PARAMETERS p = filled(s);
        (is_group_a(s) ? vclk_a : vclk_b).insert(p.vclk_cntl);
        // One unit of pitch is eight pixels: 640 / 8 = 80 = 0x50.
        EXPECT_EQ(get(p, "crtc_pitch"), s.width / 8u);
        // The 320- and 400-wide sets scan each line twice.
        const bool doubled = s.width == 320 || s.width == 400;
        EXPECT_EQ(get(p, "crtc_gen_cntl") & 1, doubled ? 1u : 0u);
        // The high half is the last displayed line, counted from zero: 640x480 gives 480 - 1 =
        // 479, and 320x200 gives 200 * 2 - 1 = 399.
        EXPECT_EQ(get(p, "crtc_v_total_disp") >> 16, s.lines * (doubled ? 2u : 1u) - 1);
    }
    EXPECT_EQ(vclk_a, (std::set<u32>{0x02, 0x03}));
    EXPECT_EQ(vclk_b, (std::set<u32>{0xC3, 0x03}));

    // Group a's NTSC 720x576 and 1024x768 drive the CRTC and the pixel PLL as
    // their PAL sets do.
    const char* crtc_and_pll[] = {"ppll_cntl",       "ppll_ref_div",         "ppll_div",          "vclk_cntl",
                                  "htotal_cntl",     "crtc_h_total_disp",    "crtc_h_sync_strt_wid",
                                  "crtc_v_total_disp", "crtc_v_sync_strt_wid", "crtc_gen_cntl",   "crtc_ext_cntl",
                                  "crtc_more_cntl",  "crtc_offset",          "crtc_offset_cntl",  "crtc_pitch"};
    // Both standards are looked up for the same size, and just the CRTC and pixel-PLL fields are
    // compared; the encoder's fields are not part of the claim.
    for (auto [w, l] : {std::pair{720, 576}, std::pair{1024, 768}}) {
        SCOPED_TRACE(w);
        const CRTC_PARAMETERS ntsc = filled(params_set_of(TVOUT_GROUP_A, TVOUT_NTSC, w, l));
        const CRTC_PARAMETERS pal = filled(params_set_of(TVOUT_GROUP_A, TVOUT_PAL, w, l));
        for (const char* name : crtc_and_pll) EXPECT_EQ(get(ntsc, name), get(pal, name)) << name;
    }
}

TEST(TvoutParamSets, NineFifoTablesWithTheirZeroRunsTailsAndEndWords) {
    using Table = std::vector<u32>;
    auto table_of = [](const TvoutParamSet& s) {
        const CRTC_PARAMETERS p = filled(s);
        const TvoutField& f = field(is_group_a(s) ? "tv_fifo" : "chip_tv_fifo");
        // The words go into a vector so that a whole table can serve as a map key; it needs room
        // for f.size bytes.
        Table out(TVO_FIFO_SIZE);
        std::memcpy(out.data(), reinterpret_cast<const u8*>(&p) + f.offset, f.size);
        return out;
    };
    auto first_nonzero = [](const Table& t) {
        // Gives TVO_FIFO_SIZE for a table of zeros, as find_if then returns the end.
        return static_cast<int>(std::find_if(t.begin(), t.end(), [](u32 v) { return v != 0; }) - t.begin());
    };
    auto nonzero_from = [](const Table& t, int from) {
        return static_cast<int>(std::count_if(t.begin() + from, t.end(), [](u32 v) { return v != 0; }));
    };

    // Which sets share a table: group a by standard, the two wide modes apart;
    // group b NTSC in four tables; group b PAL in one.
    std::map<Table, std::set<std::string>> sharing;
    // Sets with equal tables land on one key, so the number of keys is the number of distinct
    // tables, and each value lists the sets that share one.
    for (const TvoutParamSet& s : TVOUT_PARAM_SETS) sharing[table_of(s)].insert(tvout_param_set_name(s));
    EXPECT_EQ(sharing.size(), 9u);
    auto names = [](TvoutGroup g, TvoutStandard st, std::vector<std::pair<int, int>> modes) {
        std::set<std::string> n;
        for (auto [w, l] : modes) n.insert(tvout_param_set_name({g, st, static_cast<u16>(w), static_cast<u16>(l)}));
        return n;
    };
    // These ten modes and the two wide ones added to all are the twelve of each group and
    // standard. The lists below split them without a gap: for group b NTSC, 8 + 2 + 1 + 1 = 12.
    const std::vector<std::pair<int, int>> narrow = {{320, 200}, {320, 240}, {400, 300}, {512, 384}, {640, 350},
                                                     {640, 400}, {640, 480}, {720, 480}, {720, 576}, {800, 600}};
    std::vector<std::pair<int, int>> all = narrow;
    all.insert(all.end(), {{848, 480}, {1024, 768}});
    struct Shared {
        std::set<std::string> sets;
        int first;     // first non-zero entry
        int nonzero;   // non-zero entries from there on (-1: all of them up to the tail)
        bool tail;     // 0FFFFFFFh in the last 88 entries
        bool pal_end;  // the PAL end words, else the NTSC ones (group b)
    } shared[] = {
        {names(TVOUT_GROUP_A, TVOUT_NTSC, narrow), 200, -1, true, false},
        {names(TVOUT_GROUP_A, TVOUT_NTSC, {{848, 480}, {1024, 768}}), 212, -1, true, false},
        {names(TVOUT_GROUP_A, TVOUT_PAL, narrow), 200, -1, true, false},
        {names(TVOUT_GROUP_A, TVOUT_PAL, {{848, 480}, {1024, 768}}), 212, -1, true, false},
        {names(TVOUT_GROUP_B, TVOUT_NTSC,
               {{320, 200}, {320, 240}, {400, 300}, {512, 384}, {640, 400}, {640, 480}, {800, 600}, {1024, 768}}),
         401, 16, false, false},
        {names(TVOUT_GROUP_B, TVOUT_NTSC, {{640, 350}, {720, 576}}), 200, -1, false, false},
        {names(TVOUT_GROUP_B, TVOUT_NTSC, {{720, 480}}), 180, -1, false, false},
        {names(TVOUT_GROUP_B, TVOUT_NTSC, {{848, 480}}), 212, -1, false, false},
        {names(TVOUT_GROUP_B, TVOUT_PAL, all), 401, 17, false, true},
    };
    const u32 ntsc_end[] = {0x0A9ACA36, 0x0098CA24, 0x0001C03F}, pal_end[] = {0x0A9DCA95, 0x009F0A31, 0x0001C058};
    for (const Shared& sh : shared) {
        SCOPED_TRACE(*sh.sets.begin());
        // The search is by the exact list of names, so one set moving to another table breaks the
        // match. The ASSERT then stops the test before the end iterator is dereferenced.
        const auto it = std::find_if(sharing.begin(), sharing.end(), [&](auto& e) { return e.second == sh.sets; });
        ASSERT_NE(it, sharing.end()) << "these sets do not share one table";
        const Table& t = it->first;
        if (sh.nonzero < 0) {
            EXPECT_EQ(first_nonzero(t), sh.first);
            // No zero may follow the first non-zero entry, and the tail's words count too: from
            // entry 200 of 512 that is 312 words.
            EXPECT_EQ(nonzero_from(t, sh.first), TVO_FIFO_SIZE - sh.first) << "a zero after the first word";
        } else {
            // Here first is a bound and not a position: nothing is non-zero before entry 401, and
            // 16 words for NTSC or 17 for PAL are non-zero among the 111 entries left.
            EXPECT_GE(first_nonzero(t), sh.first) << "zero up to entry 400";
            EXPECT_EQ(nonzero_from(t, sh.first), sh.nonzero);
        }
        if (sh.tail) {
            EXPECT_TRUE(std::all_of(t.end() - 88, t.end(), [](u32 v) { return v == 0x0FFFFFFF; }));
            // Entry 512 - 89 = 423 lies just before the tail, which covers 424 to 511. It must
            // differ, so the tail is 88 entries long and not more.
            EXPECT_NE(t[TVO_FIFO_SIZE - 89], 0x0FFFFFFFu);
        } else {
            // Group b tables end in three fixed words in place of the tail, and the standard
            // decides which three.
            EXPECT_TRUE(std::equal(t.end() - 3, t.end(), sh.pal_end ? pal_end : ntsc_end));
        }
    }
}

}  // namespace
