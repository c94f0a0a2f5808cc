// The combiner expression language and the blend units: expressions compile
// into a unit's instruction and control words and enable the unit; what is
// wrong with an expression is traced and stops the program before any
// register is written; each field setter changes its fields of its unit's
// word and nothing else, also before the library is initialised.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/primlib3d/plb3d_fixture.h"
#include "qrl/regmap.h"

namespace {
using namespace qrl_3d;

// Byte offsets of a unit's four words, to be passed to word(): colour instruction and control,
// then alpha instruction and control.
constexpr u32 C0 = 0, C1 = 4, A0 = 8, A1 = 12;

// A unit's word: units 0-7 are the pixel-shader instructions, 8-15 the
// address-shader ones, 16 bytes apart.
u32 word(u32 unit, u32 at) {
    // For example, word(9, C1) is PP_ADRSHADER_I0_C0 + 16 + 4. The unit is not checked, so callers
    // must keep it below 16.
    return unit < 8 ? PP_PIXSHADER_I0_C0 + 16 * unit + at : PP_ADRSHADER_I0_C0 + 16 * (unit - 8) + at;
}

// Tests choose between writes_of(), which starts from fresh shadows, and record() with a direct
// call, which builds on what earlier calls or the test itself put there.
class Combiner3d : public Plb3dTest {
  protected:
    // The writes of one call on fresh shadows.
    std::vector<Write> writes_of(const std::function<void()>& call) {
        // Erases shadows that a test has seeded, but does not undo plb.setInitialized(), so one
        // call of that before a loop is enough.
        primlib3d_reset_state();
        record();
        call();
        return writes();
    }
};

// Arguments A, B and C take five bits each from bits 0, 5 and 10, and the operation sits at bit
// 28. BLEND(D,TF,Da) is 4 + (8 << 5) + (5 << 10) with operation 3, giving 0x30001504. A colour
// word codes D as 4 and Da as 5; an alpha word swaps the two, so the unit's own channel has the
// even code.
TEST_F(Combiner3d, ExpressionsCompileIntoTheUnitsWordsAndEnableIt) {
    // Each argument also has modifier bits, starting at bits 16, 20 and 24. A '~' sets the lowest,
    // and two cancel out. The constant 1 is code 0 with that bit set, so T0+T1 is built as
    // T0*1+T1: 0xA for A, bit 20 for B and 0xC for C make 0x0010300A. A minus sets bit 27, a '#'
    // bit 25.
    struct Case {
        const char* expression;
        bool alpha;
        u8 range, scale;
        u32 instruction, control;
    } cases[] = {
        {"BLEND(D,TF,Da)", false, 0, 1, 0x30001504, 0},
        {"DOT2_ADD(T1,TF,T0)", false, 0, 1, 0x7000290C, 0},
        {"TFa*T1+TF1a", false, 0, 1, 0x00006D89, 0},
        {"T0+T1", false, 0, 1, 0x0010300A, 0},
        {"T0-T1", false, 0, 1, 0x0810300A, 0},
        {"T0#T1", false, 0, 1, 0x0210300A, 0},
        {"T0*T1", false, 0, 1, 0x0000018A, 0},
        {"(T0*T1)", false, 0, 1, 0x0000018A, 0},
        {"T0*2", false, 0, 1, 0x0010000A, 0x100},
        {"T0*2", false, 0, 0, 0x0010000A, 0x500},
        {"(T0)*4", false, 0, 1, 0x0010000A, 0x200},
        {"T0*T1*8", false, 0, 0, 0x0000018A, 0x700},
        {"(T0+T1)*2", false, 0, 1, 0x0010300A, 0x100},
        {"(T0*T1-T2)*2", false, 0, 1, 0x0800398A, 0x100},
        {"~T0", false, 0, 1, 0x0011000A, 0},
        {"~~T0", false, 0, 1, 0x0010000A, 0},
        {"R2a", false, 0, 1, 0x0010000F, 0},
        {"T2a", false, 0, 1, 0x0010000F, 0},
        {" \tTF1", false, 0, 1, 0x0010001A, 0},
        {"D", false, 1, 1, 0x00100004, 0x1000},
        {"DOT(T0,T1)", false, 0, 1, 0x4000018A, 0},
        {"DOT4(T0,T1)*8", false, 0, 1, 0x5000018A, 0x300},
        {"COND(S,Sa,1)", false, 0, 1, 0x610000E6, 0},
        {"COND0(0,A,F)", false, 0, 1, 0x20001CA0, 0},
        {"(BLEND(D,TF,Da))*2", false, 0, 1, 0x30001504, 0x100},
        {"Da", true, 1, 1, 0x00100004, 0x1000},
        {"D", true, 0, 1, 0x00100005, 0},
        {"T1a*T0", true, 0, 1, 0x0000016C, 0},
        {"TF*TFa", true, 0, 1, 0x00000109, 0},
        {"1", true, 0, 1, 0x00110000, 0},
    };
    plb.setInitialized();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.expression) + (c.alpha ? " (alpha)" : " (colour)"));
        const std::vector<Write> w = writes_of([&] {
            if (c.alpha)
                plb.set_blend_unit_alpha(0, c.expression, c.range, c.scale);
            else
                plb.set_blend_unit_color(0, c.expression, c.range, c.scale);
        });
        // In the control word the range goes to bit 12. Bits 8-10 hold 1, 2 or 3 for *2, *4 or *8,
        // and a scale argument of 0 adds 4, so T0*T1*8 with scale 0 gives 7 << 8 = 0x700.
        const u32 instruction = c.alpha ? A0 : C0, control = c.alpha ? A1 : C1;
        EXPECT_EQ(w, (std::vector<Write>{
                         {word(0, instruction), c.instruction}, {word(0, control), c.control}, {PP_CNTL, 0x1000}}));
    }
}

// The compiler keeps the control word's other fields and sets only the
// operation's flags it needs.
TEST_F(Combiner3d, CompilingKeepsTheFieldsItDoesNotSet) {
    plb.setInitialized();
    // Leaves two bits for the second compilation to clear: bit 27 of the instruction from the
    // minus, and bit 12 of the control word from range 1.
    plb.set_blend_unit_color(9, "T0-T1", 1, 1);
    plb.set_blend_c1_select(9, 2);
    // Recording is started by hand because writes_of() would reset the shadows that the second
    // compilation has to build on.
    record();
    // The new control word loses bit 12, as the range is now 0, and keeps the 2 << 16 of
    // set_blend_c1_select. The enable of unit 9 is bit 12 + 9 - 8 = 13 of PP_CNTL_X, 0x2000.
    plb.set_blend_unit_color(9, "T0*T1", 0, 1);
    EXPECT_EQ(writes(),
              (std::vector<Write>{{word(9, C0), 0x0000018A}, {word(9, C1), 0x00020000}, {PP_CNTL_X, 0x2000}}));
}

TEST_F(Combiner3d, UnitEnablesArePpCntlBits12To18And11ThenPpCntlXBits12To19) {
    // Units 0-6 use bit 12 + unit and units 8-15 bit 12 + unit - 8 of the other register. Unit 7
    // breaks the pattern with bit 11 where 19 would follow, so a plain shift by the unit number is
    // not enough.
    struct Case {
        u32 unit, reg, value;
    } cases[] = {{0, PP_CNTL, 1u << 12},
                 {6, PP_CNTL, 1u << 18},
                 {7, PP_CNTL, 1u << 11},
                 {8, PP_CNTL_X, 1u << 12},
                 {15, PP_CNTL_X, 1u << 19}};
    plb.setInitialized();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unit);
        EXPECT_EQ(writes_of([&] { plb.set_blend_unit_enable(c.unit, true); }), (std::vector<Write>{{c.reg, c.value}}));
        // Only the recording starts again. The shadow still has the enable bit, so the 0 expected
        // below shows it being cleared.
        record();
        plb.set_blend_unit_enable(c.unit, false);
        EXPECT_EQ(writes(), (std::vector<Write>{{c.reg, 0}}));
    }
}

// Each field setter writes its unit's word once, with its fields in place,
// and makes no initialised check.
TEST_F(Combiner3d, FieldSettersWriteTheirFieldsBeforeInitialisation) {
    // The arg_mods setters work the other way round from the mod_bit ones: each of their four
    // arguments sets its bit when it is zero. So 0, 1, 0, 2 gives bits 0 and 2, a 5, and four
    // zeros give 0xF, whereas set_blend_c0_mod_bit1 with 1, 0, 1 sets bits 17 and 25 for its
    // nonzero arguments.
    struct Case {
        const char* name;
        // The unit in the call can also decide a field's width: set_blend_c1_b0 has three bits on
        // a pixel-shader unit and four on an address-shader one, so 9 goes in as 1 on unit 2 and
        // as 9 on unit 10.
        std::function<void(Primlib_3d&)> call;
        // The texture setters store the texture plus 1, or 0 when disabled, so texture 2 gives 3
        // and texture 5 gives 6. The select setters store the number as given, and -1 fills the
        // three bits with 7.
        u32 reg, value;
    } cases[] = {
        {"114 texture 2 enabled", [](Primlib_3d& p) { p.set_blend_c1_texture(3, 2, 1); }, word(3, C1), 3u << 16},
        {"114 texture 2 disabled", [](Primlib_3d& p) { p.set_blend_c1_texture(3, 2, 0); }, word(3, C1), 0},
        {"115", [](Primlib_3d& p) { p.set_blend_c1_select(2, 6); }, word(2, C1), 6u << 16},
        {"116 low two bits", [](Primlib_3d& p) { p.set_blend_c1_rotate(2, 6); }, word(2, C1), 2u << 24},
        {"117 unit 15", [](Primlib_3d& p) { p.set_blend_c1_b20(15, 5); }, PP_ADRSHADER_I7_C1, 5u << 20},
        {"118 a negative select", [](Primlib_3d& p) { p.set_blend_a1_select(1, -1); }, word(1, A1), 7u << 16},
        {"119", [](Primlib_3d& p) { p.set_blend_a1_texture(9, 5, 2); }, word(9, A1), 6u << 16},
        {"120 cut", [](Primlib_3d& p) { p.set_blend_c1_b12(0, 7); }, word(0, C1), 3u << 12},
        {"121", [](Primlib_3d& p) { p.set_blend_a1_b12(0, 2); }, word(0, A1), 2u << 12},
        {"122 cut", [](Primlib_3d& p) { p.set_blend_c1_scale(0, 0xF); }, word(0, C1), 7u << 8},
        {"123", [](Primlib_3d& p) { p.set_blend_a1_scale(4, 5); }, word(4, A1), 5u << 8},
        {"126", [](Primlib_3d& p) { p.set_blend_a1_b20(0, true); }, word(0, A1), 1u << 20},
        {"127 pixel unit", [](Primlib_3d& p) { p.set_blend_c1_b0(2, -1); }, word(2, C1), 0x7},
        {"127 address unit", [](Primlib_3d& p) { p.set_blend_c1_b0(10, -1); }, word(10, C1), 0xF},
        {"127 9 on a pixel unit", [](Primlib_3d& p) { p.set_blend_c1_b0(2, 9); }, word(2, C1), 1},
        {"127 9 on an address unit", [](Primlib_3d& p) { p.set_blend_c1_b0(10, 9); }, word(10, C1), 9},
        {"128 pixel unit", [](Primlib_3d& p) { p.set_blend_c1_b4(2, -1); }, word(2, C1), 0x70},
        {"128 address unit", [](Primlib_3d& p) { p.set_blend_c1_b4(10, -1); }, word(10, C1), 0xF0},
        {"129", [](Primlib_3d& p) { p.set_blend_a1_b0(3, -1); }, word(3, A1), 0x7},
        {"130", [](Primlib_3d& p) { p.set_blend_a1_b4(11, -1); }, word(11, A1), 0xF0},
        {"131", [](Primlib_3d& p) { p.set_blend_c0_mod_bit1(0, 1, 0, 1); }, word(0, C0), 0x02020000},
        {"132", [](Primlib_3d& p) { p.set_blend_c0_mod_bit2(0, 0, 1, 0); }, word(0, C0), 0x00400000},
        {"133", [](Primlib_3d& p) { p.set_blend_c0_mod_bit3(0, 1, 1, 1); }, word(0, C0), 0x08880000},
        {"134", [](Primlib_3d& p) { p.set_blend_c0_mod_bit0(0, 1, 0, 0); }, word(0, C0), 0x00010000},
        {"135", [](Primlib_3d& p) { p.set_blend_c1_b26(0, 1, 2, -1); }, word(0, C1), 0xE4000000},
        {"136", [](Primlib_3d& p) { p.set_blend_a1_b26(0, 3, 0, 1); }, word(0, A1), 0x4C000000},
        {"137", [](Primlib_3d& p) { p.set_blend_a0_mod_bit1(0, 0, 0, 1); }, word(0, A0), 0x02000000},
        {"138", [](Primlib_3d& p) { p.set_blend_a0_mod_bit2(0, 1, 0, 0); }, word(0, A0), 0x00040000},
        {"139", [](Primlib_3d& p) { p.set_blend_a0_mod_bit3(0, 0, 1, 0); }, word(0, A0), 0x00800000},
        {"140", [](Primlib_3d& p) { p.set_blend_a0_mod_bit0(0, 0, 0, 1); }, word(0, A0), 0x01000000},
        {"141 unit 15", [](Primlib_3d& p) { p.set_blend_a0_arg_a_mods(15, 0, 1, 0, 2); }, word(15, A0), 0x00050000},
        {"142", [](Primlib_3d& p) { p.set_blend_a0_arg_b_mods(0, 0, 0, 0, 0); }, word(0, A0), 0x00F00000},
        {"143", [](Primlib_3d& p) { p.set_blend_a0_arg_c_mods(0, 1, 1, 1, 0); }, word(0, A0), 0x08000000},
        {"144", [](Primlib_3d& p) { p.set_blend_c0_arg_a_mods(0, 0, 0, 1, 1); }, word(0, C0), 0x00030000},
        {"145", [](Primlib_3d& p) { p.set_blend_c0_arg_b_mods(0, 1, 0, 1, 0); }, word(0, C0), 0x00A00000},
        {"146", [](Primlib_3d& p) { p.set_blend_c0_arg_c_mods(0, 0, 1, 1, 1); }, word(0, C0), 0x01000000},
        {"147", [](Primlib_3d& p) { p.set_pixel_alpha_args(5, 3, 4, 6); }, word(5, A0), 0x1883},
        {"148", [](Primlib_3d& p) { p.set_pixel_color_args(5, -1, 1, 2); }, word(5, C0), 0x083F},
        {"149 unit 8", [](Primlib_3d& p) { p.set_address_alpha_args(8, 1, 2, 3); }, word(8, A0), 0x0C41},
        {"150 unit 15", [](Primlib_3d& p) { p.set_address_color_args(15, 4, 5, 6); }, word(15, C0), 0x18A4},
        {"151", [](Primlib_3d& p) { p.set_blend_c0_op(0, 3); }, word(0, C0), 0x30000000},
        {"152 cut", [](Primlib_3d& p) { p.set_blend_a0_op(0, 13); }, word(0, A0), 0x50000000},
    };
    ASSERT_FALSE(plb.getInitialized());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A single write also means that these setters, unlike the expression compiler, do not
        // enable the unit; that takes set_blend_unit_enable.
        EXPECT_EQ(writes_of([&] { c.call(plb); }), (std::vector<Write>{{c.reg, c.value}}));
    }
}

TEST_F(Combiner3d, AFieldSetterLeavesTheWordsOtherBitsAsTheShadowHoldsThem) {
    // The modifiers of argument A are bits 16-19, here 0xA. The call below turns them into 5, so
    // each of the four bits flips while the rest of the word must stay.
    reg3d_shadow(word(0, A0)).word = 0xA5AAA5A5;
    reg3d_shadow(word(12, C1)).word = 0xFFFFFFF0;
    record();
    plb.set_blend_a0_arg_a_mods(0, 0, 1, 0, 2);
    plb.set_blend_c1_b0(12, 5);
    // Replaces bits 8-10 only, so the nibble 0xF becomes 0xA with bit 11 kept. The low nibble 5
    // comes from the call before, as the shadow follows each write.
    plb.set_blend_c1_scale(12, 2);
    EXPECT_EQ(writes(),
              (std::vector<Write>{{word(0, A0), 0xA5A5A5A5}, {word(12, C1), 0xFFFFFFF5}, {word(12, C1), 0xFFFFFAF5}}));
}

// A DOT4 colour operation ties argument C of the unit's alpha word to 0.
TEST_F(Combiner3d, Dot4TakesArgumentCOfTheAlphaWord) {
    // Fills the three argument fields with ones, so that clearing argument C, bits 10-14, shows as
    // 0x7FFF turning into 0x3FF.
    reg3d_shadow(word(4, A0)).word = 0x7FFF;
    record();
    plb.set_blend_c0_op(4, 5);
    // With DOT4 as the colour operation the 6 for argument C is dropped, which gives 0x83 in place
    // of 0x1883.
    plb.set_pixel_alpha_args(4, 3, 4, 6);
    // Leaving DOT4 writes the colour word alone, so a caller that needs argument C has to set the
    // alpha arguments again afterwards.
    plb.set_blend_c0_op(4, 4);  // the old argument C does not come back
    plb.set_pixel_alpha_args(4, 3, 4, 6);
    // DOT4 is recognised by the value before it is cut to three bits: 13 & 7 is 5, yet no write to
    // the alpha word follows.
    plb.set_blend_c0_op(4, 13);  // 5 in the field, but not DOT4 as given
    plb.set_blend_c0_op(12, 5);
    plb.set_address_alpha_args(12, 1, 2, 3);
    EXPECT_EQ(writes(), (std::vector<Write>{{word(4, C0), 0x50000000},
                                            {word(4, A0), 0x000003FF},
                                            {word(4, A0), 0x00000083},
                                            {word(4, C0), 0x40000000},
                                            {word(4, A0), 0x00001883},
                                            {word(4, C0), 0x50000000},
                                            {word(12, C0), 0x50000000},
                                            {word(12, A0), 0},
                                            {word(12, A0), 0x00000041}}));
}

TEST_F(Combiner3d, OutOfRangeValuesAreAssertionsBeforeAnyWrite) {
    // The text is the condition as each setter spells it, so even the spacing counts: "blendunit
    // <16" and "blendunit < 16" come from different setters. A unit of -1 wraps to the largest u32
    // and fails the same upper limit.
    struct Case {
        const char* text;
        // The last two rows initialise the library inside the call, because these setters check
        // that before the unit number. They stand after the rows that need it uninitialised.
        std::function<void(Primlib_3d&)> call;
    } cases[] = {
        {"select < 7", [](Primlib_3d& p) { p.set_blend_c1_select(0, 7); }},
        {"select < 7", [](Primlib_3d& p) { p.set_blend_a1_select(0, 7); }},
        {"rotate < 7", [](Primlib_3d& p) { p.set_blend_c1_rotate(0, 7); }},
        {"texture < 6", [](Primlib_3d& p) { p.set_blend_a1_texture(0, 6, 1); }},
        {"blendunit <16", [](Primlib_3d& p) { p.set_blend_c1_select(16, 0); }},
        {"blendunit < 16", [](Primlib_3d& p) { p.set_blend_c1_texture(16, 0, 1); }},
        {"blendunit < 16", [](Primlib_3d& p) { p.set_blend_c0_op(static_cast<u32>(-1), 0); }},
        {"blendunit < 8", [](Primlib_3d& p) { p.set_pixel_alpha_args(8, 0, 0, 0); }},
        {"blendunit > 7", [](Primlib_3d& p) { p.set_address_alpha_args(7, 0, 0, 0); }},
        {"blendunit < 16", [](Primlib_3d& p) { p.set_address_alpha_args(16, 0, 0, 0); }},
        {"blendunit > 7", [](Primlib_3d& p) { p.set_address_color_args(7, 0, 0, 0); }},
        {"this->getInitialized()", [](Primlib_3d& p) { p.set_blend_unit_enable(0, true); }},
        {"this->getInitialized()", [](Primlib_3d& p) { p.set_blend_unit_color(0, "D", 1, 1); }},
        {"blender<16", [](Primlib_3d& p) { p.setInitialized(), p.set_blend_unit_enable(16, true); }},
        {"blendunit < 16", [](Primlib_3d& p) { p.setInitialized(), p.set_blend_unit_alpha(16, "D", 1, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_PLB3D_ASSERTION(c.call(plb), c.text);
    }
}

TEST_F(Combiner3d, PpCntlXBit31OnlyOnTheHesperAndIlmarFamilies) {
    // With the empty machine text the setter is expected to do nothing: it writes no register and
    // does not stop the program either.
    struct Case {
        const char* machine;
        std::vector<Write> writes;
    } cases[] = {{"board1.device = HA\n", {{PP_CNTL_X, 0x80000000}}},
                 {"board1.device = IA\n", {{PP_CNTL_X, 0x80000000}}},
                 {"", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        open(c.machine);
        EXPECT_EQ(writes_of([&] { plb.set_pp_cntl_x_b31(true); }), c.writes);
    }
}

// Messages of the language, in the register-access trace.
class CombinerMessages : public Combiner3d {
  protected:
    // The unit setters check for initialisation before they read the expression, so without
    // setInitialized() no message of the language would be reached. The messages are read from the
    // trace, which therefore has to be on.
    void SetUp() override {
        Combiner3d::SetUp();
        plb.setInitialized();
        trace_on();
    }
    // The trace written since `at`, up to the line the end of a run adds.
    static std::string traced_since(size_t at) {
        const std::string t = trace().substr(at);
        // If the closing line is absent, find() returns npos and substr() keeps the whole tail, so
        // the helper also serves calls that do not stop the program.
        return t.substr(0, t.find("\n//This is the end of the trace file."));
    }
};

TEST_F(CombinerMessages, AnExpressionInErrorIsTracedAndStopsTheProgram) {
    // In the messages A, B and C stand for arguments and S for a scale, with the expression in
    // brackets after them. The messages of next_tok() show instead what was left of the input,
    // after a '^': T0$T1 fails at the '$' and gives (^$T1).
    struct Case {
        const char* expression;
        // Empty where the form stops the program without a message. The comparison covers all that
        // was traced, so an additional line fails the row too.
        std::string traced;
        // For a simple form the index is the token where a '*' was needed: T0+2 reads as T0, + and
        // 2, so vTok[1] is tested, and (T0+T1)+2 has its last operator at vTok[5].
        const char* assertion;
    } cases[] = {
        {"T0+2", "PrimLib3D::parse_blending(): form A+S invalid. (T0+2)\n", "vTok[1] == '*'"},
        {"(T0)#2", "PrimLib3D::parse_blending(): form (A)#S invalid. ((T0)#2)\n", "vTok[3] == '*'"},
        {"(T0+T1)+2", "PrimLib3D::parse_blending(): form (A+B)+S invalid. ((T0+T1)+2)\n", "vTok[5] == '*'"},
        {"T0+T1*T2", "PrimLib3D::parse_blending(): form A+B*C invalid. (T0+T1*T2)\n", "vTok[1] == '*'"},
        {"T0*T1*T2", "PrimLib3D::parse_blending(): form A*B*C invalid. (T0*T1*T2)\n", "vTok[3] != '*'"},
        {"(T0*T1+T2)-4", "PrimLib3D::parse_blending(): form (A*B+C)-S invalid. ((T0*T1+T2)-4)\n", "vTok[7] == '*'"},
        {"BLEND(D,S,T0)+2", "PrimLib3D::parse_blending(): form BLEND(A, B, C)+S invalid. (BLEND(D,S,T0)+2)\n",
         "vTok[8] == '*'"},
        {"(BLEND(D,S,T0))-2", "PrimLib3D::parse_blending(): form (BLEND(A, B, C))-S invalid. ((BLEND(D,S,T0))-2)\n",
         "vTok[9] == '*'"},
        {"DOT4(T0,T1)#4", "PrimLib3D::parse_blending(): form DOT(A, B)#S invalid. (DOT4(T0,T1)#4)\n", "vTok[6] == '*'"},
        {"DOT2_ADD(T0,T1,T2)+2", "PrimLib3D::parse_blending(): form DOT(A, B)+S invalid. (DOT2_ADD(T0,T1,T2)+2)\n",
         "vTok[8] == '*'"},
        {"COND(T0,T1,T2)+2", "", "vTok[8] == '*'"},
        {"(COND0(T0,T1,T2))+2", "", "vTok[9] == '*'"},
        {"T", "PrimLib3D::next_tok(): missing qualifier after 'T' (^T)\n", "aTok[nTok] != TOK_ERROR"},
        {"T0*R", "PrimLib3D::next_tok(): missing qualifier after 'R' (^R)\n", "aTok[nTok] != TOK_ERROR"},
        {"RF", "PrimLib3D::next_tok(): expecting '0' to '5' or 'F' after 'R' argument. (^F)\n",
         "aTok[nTok] != TOK_ERROR"},
        {"T6", "PrimLib3D::next_tok(): expecting '0' to '5' or 'F' after 'T' argument. (^6)\n",
         "aTok[nTok] != TOK_ERROR"},
        {"~(T0)", "PrimLib3D::next_tok(): '~' only valid before an argument. (^(T0))\n", "aTok[nTok] != TOK_ERROR"},
        {"T0$T1", "PrimLib3D::next_tok(): Unexpected character '$' in input. (^$T1)\n", "aTok[nTok] != TOK_ERROR"},
        // The terminating zero is the unexpected character: the line ends at it.
        {"T0 ", "PrimLib3D::next_tok(): Unexpected character '", "aTok[nTok] != TOK_ERROR"},
        {"D*D*D*D*D*D*D*D", "PrimLib3D::parse_blending(): Maximum number of tokens exceeded. (D*D*D*D*D*D*D*D)\n",
         "nTok < 15"},
        {"(T0)*(T1)", "PrimLib3D::parse_blending(): unrecognized form. ((T0)*(T1))\n", "0"},
        {"", "PrimLib3D::parse_blending(): unrecognized form. ()\n", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        // The trace keeps growing from row to row, so the place where this row's text starts is
        // taken before the call.
        const size_t at = trace().size();
        EXPECT_PLB3D_ASSERTION(plb.set_blend_unit_color(0, c.expression, 1, 1), c.assertion);
        EXPECT_EQ(traced_since(at), c.traced);
    }
}

// Fourteen tokens are the most an expression may have.
TEST_F(CombinerMessages, FourteenTokensAreRead) {
    const size_t at = trace().size();
    // The bracket, seven D and six '*' make fourteen tokens. Without a closing bracket they match
    // no form, so the program stops at the parser's last assertion, "0", and not at "nTok < 15".
    EXPECT_PLB3D_ASSERTION(plb.set_blend_unit_color(0, "(D*D*D*D*D*D*D", 1, 1), "0");
    EXPECT_EQ(traced_since(at), "PrimLib3D::parse_blending(): unrecognized form. ((D*D*D*D*D*D*D)\n");
}

// A message whose assertion holds lets the form's results stand.
TEST_F(CombinerMessages, AProductWithAScaleAddedIsTracedAndCompiles) {
    const size_t at = trace().size();
    record();
    // The words are those of T0*T1*2: the instruction is the plain product, 0x18A, and the 2 still
    // becomes 1 << 8 in the control word although a '+' stands before it.
    plb.set_blend_unit_color(0, "T0*T1+2", 0, 1);
    EXPECT_EQ(traced_since(at), "PrimLib3D::parse_blending(): form A*B+S invalid. (T0*T1+2)\n");
    EXPECT_EQ(writes(), (std::vector<Write>{{word(0, C0), 0x0000018A}, {word(0, C1), 0x100}, {PP_CNTL, 0x1000}}));
}

}  // namespace
