// The 3D register-state frame: the shared shadow, the setter pattern with
// its family switch, the integer helpers and the records' layouts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/assertion_ending.h"
#include "tests/primlib/engine2d_fixture.h"
#include "primlib/primlib.h"
#include "inc/primlib_3d.h"
#include "qrl/engine.h"
#include "qrl/regmap.h"

namespace {

// A bare object of the class whose setters are two fields of one register.
class TestLib : public Primlib_3d {
  public:
    // Both fields and the family bit live in this one register, so a write of one field shows
    // whether the others survive in the shadow.
    static constexpr u32 REG = qrl_3d::SE_CNTL;
    static constexpr RegField LOW = qrl_field::SE_CNTL_BACK_FACE_MODE, HIGH = qrl_field::SE_CNTL_DIFFUSE_SHADE,
                              BIT = qrl_field::SE_CNTL_FRONT_FACE_DIR;
    bool low(u32 v) { return set_fields(REG, {{LOW, v}}); }
    // The last argument pairs a condition with its text; when the condition is false, that text is
    // what the assertion prints.
    bool high(u32 v) { return set_fields(REG, {{HIGH, v}}, Family3d::all, {{v < 200, "v < 200"}}); }
    // The two family setters return whether the write took place: false means the board's family
    // was passed over and no register was touched.
    bool skip_family(u32 v) { return set_fields(REG, {{BIT, v}}, Family3d::not_on_hesper_ilmar); }
    bool only_family(u32 v) { return set_fields(REG, {{BIT, v}}, Family3d::only_on_hesper_ilmar); }
};

class Frame3d : public Engine2d {
  protected:
    void SetUp() override {
        Engine2d::SetUp();
        primlib_test_set_3d_type(PRIMLIB_3D_STD);
    }
};

TEST_F(Frame3d, GuardedSetterBeforeInitialisationIsAnAssertion) {
    TestLib lib;
    EXPECT_FALSE(lib.getInitialized());
    EXPECT_ASSERTION(lib.low(1), "Assertion failed: this->getInitialized\\(\\), file plb3d");
    lib.setInitialized();
    EXPECT_TRUE(lib.getInitialized());
    record();
    EXPECT_TRUE(lib.low(1));
    EXPECT_EQ(writes(), (std::vector<Write>{{TestLib::REG, 0x2}}));
    // 200 is the first value that `v < 200` refuses. The object is initialised by now, so it is
    // the range check that fires and not the initialisation check.
    EXPECT_ASSERTION(lib.high(200), "Assertion failed: v < 200, file plb3d");
}

TEST_F(Frame3d, SecondFieldWriteCarriesTheFirstAndTheShadowIsShared) {
    TestLib a, b;
    a.setInitialized();
    b.setInitialized();
    record();
    a.low(0x1F);  // cut to two bits, 2-1
    b.high(0x12);  // 9-8
    // 0x1F keeps 3, which shifted by 1 is 0x006; 0x12 keeps 2, which shifted by 8 is 0x200. The
    // second word holds 0x006 as well although another object wrote it, so the shadow cannot
    // belong to a single object.
    EXPECT_EQ(writes(), (std::vector<Write>{{TestLib::REG, 0x006}, {TestLib::REG, 0x206}}));
    EXPECT_EQ(reg3d_shadow(TestLib::REG).word, 0x206u);
    EXPECT_EQ(reg3d_shadow(TestLib::REG).changed, 1);
    primlib_reset_state();
    EXPECT_EQ(reg3d_shadow(TestLib::REG).word, 0u);
    EXPECT_EQ(reg3d_shadow(TestLib::REG).changed, 0);
}

TEST_F(Frame3d, FamilyOptionsWriteOnTheirFamiliesOnly) {
    struct Case {
        const char* device;
        bool hesper_ilmar;
    } cases[] = {{"HA", true}, {"IA", true}, {"BA", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        open(std::string("board1.device = ") + c.device + "\n");
        // The choice made in SetUp was for the board opened there, so it is made again after each
        // open.
        primlib_test_set_3d_type(PRIMLIB_3D_STD);
        TestLib lib;
        lib.setInitialized();
        record();
        EXPECT_EQ(lib.skip_family(1), !c.hesper_ilmar);
        EXPECT_EQ(writes().size(), c.hesper_ilmar ? 0u : 1u);
        // The log is restarted so that the write of `skip_family` is not counted for
        // `only_family`; on BA the second count must be 0 after a first count of 1.
        record();
        EXPECT_EQ(lib.only_family(1), c.hesper_ilmar);
        EXPECT_EQ(writes().size(), c.hesper_ilmar ? 1u : 0u);
    }
}

TEST(Frame3dHelpers, IntegerHelpers) {
    // Zero counts as a power of two here, so a caller that cannot take 0 has to test for it
    // separately.
    EXPECT_TRUE(is_pow2(0));
    EXPECT_TRUE(is_pow2(2048));
    EXPECT_FALSE(is_pow2(6));
    // Pairs of argument and result, rounded up: 5 lies between 4 and 8 and gives 3, and 2049 is
    // just past 2^11 and gives 12. Zero gives 0, the same as 1.
    const u32 ceil_cases[][2] = {{0, 0}, {1, 0}, {3, 2}, {5, 3}, {2048, 11}, {2049, 12}};
    for (const auto& c : ceil_cases) EXPECT_EQ(log2_ceil(c[0]), c[1]) << c[0];
    EXPECT_EQ(log2_floor(0), 0u);
    EXPECT_EQ(log2_floor(1), 0u);
    EXPECT_EQ(log2_floor(2049), 11u);
}

TEST(Frame3dHelpers, FieldInsertCutsToWidthAndMarks) {
    u32 word = 0xFFFFFFFF;
    i32 changed = 0;
    // Position 4 and width 3 cover bits 4-6. The value 8 has only bit 3 set, which the width cuts
    // off, so the field becomes 0 and the bits around it stay 1.
    reg_field_insert(&word, &changed, 4, 3, 0x8);
    EXPECT_EQ(word, 0xFFFFFF8Fu);
    EXPECT_EQ(changed, 1);
    // Width 32 is the edge case for the mask, because shifting a 32-bit one by 32 is undefined in
    // C++; the whole word must be replaced.
    reg_field_insert(&word, &changed, 0, 32, 0x12345678);
    EXPECT_EQ(word, 0x12345678u);
}

TEST(Frame3dRecords, StartValuesAndSizes) {
    static_assert(sizeof(ZEL_Color) == 20 && sizeof(ZEL_Vertex) == 380);
    ZEL_Vertex v;
    u32 words[95];
    std::memcpy(words, &v, sizeof words);
    for (int i = 0; i < 95; ++i) {
        // Words 3 and 91 start as 1.0f, whose bits are 0x3F800000; all the others start at zero.
        const bool w = i == 3 || i == 91;
        EXPECT_EQ(words[i], w ? 0x3F800000u : 0u) << i;
    }
    ZEL_Color c;
    u32 cw[5];
    std::memcpy(cw, &c, sizeof cw);
    for (u32 x : cw) EXPECT_EQ(x, 0u);
    ProgStreamCntl p;
    EXPECT_EQ(static_cast<u8>(p.type), 0xFF);
    EXPECT_EQ(p.skip_dst & 0xF, 0u);
    EXPECT_EQ(p.aos_id, 0);
}

}  // namespace

namespace {

TEST(Frame3dSlots, NamesOfTheSlotTable) {
    const std::pair<int, const char*> spots[] = {
        {0, "set_input_vertex_format"}, {40, "draw_primitive"}, {44, "init_3d_defaults"},
        {154, "set_blend_enable"},      {274, "send_packet_opcode32"}, {393, "set_vap_cntl_b16"},
        {441, "set_pvs_instruction"},   {526, "set_random_seed"}};
    for (const auto& [slot, name] : spots) EXPECT_STREQ(primlib3d_slot_names[slot], name) << slot;
}

// It overrides nothing, so a call reaches the base class's own version of the slot.
class Bare : public Primlib_3d {};

class Frame3dStubs : public StateTest {};

TEST_F(Frame3dStubs, AStubSlotFailsNotBuilt) {
    Bare lib;
    // The object is never initialised, yet the message is the stub's own and not the one about
    // `getInitialized`.
    EXPECT_ASSERTION(lib.set_input_vertex_format(0, 0),
                "Assertion failed: set_input_vertex_format: not built, file plb3d");
}

TEST(Frame3dRecords, VertexRecords) {
    VertexF1 f(1, 2, 3, 4, 1.0f, 0.5f, 0.25f, 1.0f, 0, 0, 0, 0, 7, 8);
    // The colour arguments are 1.0, 0.5, 0.25 and 1.0, but the third is stored first, so the first
    // three are in reverse order in memory.
    EXPECT_EQ(f.c0[0], 0.25f);
    EXPECT_EQ(f.c0[1], 0.5f);
    EXPECT_EQ(f.c0[2], 1.0f);
    EXPECT_EQ(f.c0[3], 1.0f);
    EXPECT_EQ(f.t, 8.0f);
    VertexT1 v(0, 0, 0, 0, 0, 0, 0, 0, 0);
    v.set(1, 2, 3, 4, 5, 6, 7, 8, 9);
    u32 w[9];
    // The same bytes are read as integers and as floats because the record mixes both: words 4 and
    // 5 hold the plain integers 5 and 6, the others checked hold float bits.
    std::memcpy(w, &v, sizeof w);
    float fl[9];
    std::memcpy(fl, &v, sizeof fl);
    EXPECT_EQ(fl[0], 1.0f);
    EXPECT_EQ(fl[3], 4.0f);
    EXPECT_EQ(w[4], 5u);
    EXPECT_EQ(w[5], 6u);
    EXPECT_EQ(fl[6], 7.0f);
    EXPECT_EQ(fl[8], 9.0f);
    VertexT3 t3(0, 0, 0, 0, 0, 0, 0, 0, 0, {{1, 2, 3}, {4, 5, 6}});
    // The extra coordinates follow the nine dwords of the basic record, so the first one is at
    // byte 36.
    std::memcpy(fl, reinterpret_cast<const char*>(&t3) + 9 * 4, 4);
    EXPECT_EQ(fl[0], 1.0f);
}

}  // namespace
