// The 3D tests' common engine state, view set-ups, emit-path choice, Z
// buffer, checksum step and colour rules.  Registers go through the
// library's current 32-bit register write; where a routine keeps the 3D
// library's shadow in step it stores the value there and marks it changed.
#include "quibran/tests3d/utils.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <initializer_list>

#include "inc/primlib_3d.h"
#include "platform/platform.h"
#include "primlib/engine2d/engine2d.h"
#include "primlib/plb_3d.h"
#include "qrl/cfg.h"
#include "qrl/csregion.h"
#include "qrl/debug.h"
#include "qrl/engine.h"
#include "qrl/fifo.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"
#include "quibran/tests3d/matrixlib.h"
#include "quibran/tests3d/setups3d.h"
#include "shell/errors.h"
#include "shell/prompt.h"
#include "shell/runner.h"

using namespace qrl_3d;

namespace {

// Brings the 3D engine into known states for the tests. Helpers such as set_zbias change a
// register's shadow word and the chip together, while setup_idct_3d_engine writes its fixed values
// to the chip alone. tcl_default_state edits shadow words and leaves the writing to
// flush_tcl_state. The view set-ups build on set_depth_range and set_viewport, which takes the
// screen height from QRL_cfgptr, so the mode must be set first. The one piece of state kept here
// is g_z_buffer: setup_z_buffer fills it in, clear_z_buffer works from it and
// tests3d_utils_reset_state empties it.
constexpr const char* UTILS_FILE_NAME = "utils";
constexpr u8 DEPTH_FORMAT_Z32 = 44;
constexpr u32 Z_CLEAR = 0xFFFFFFFF;
constexpr u8 Z_FUNC_LEQUAL = 2;


// The value into the register's shadow, marked changed, and written.
void write_shadowed(u32 reg, u32 value) {
    Reg3dShadow& s = reg3d_shadow(reg);
    s.word = value;
    // The flag stays set although the chip gets the value on the next line, so a later pass over
    // changed registers can send the same value again.
    s.changed = 1;
    QRL_regw32(reg, value);
}
// Passes the float's bit pattern, not a converted integer: 0.5f goes out as 0x3F000000. With both
// overloads present a plain int argument is ambiguous, so callers need a u32 or a float.
void write_shadowed(u32 reg, float value) { write_shadowed(reg, std::bit_cast<u32>(value)); }

// One field of a shadow word, after the width check, marked changed.
struct ShadowField {
    u32 shift, width, value;
};
// The defaulted line argument takes the caller's line number, so a failed width check points at
// the call and not at this helper.
void set_shadow_fields(u32 reg, std::initializer_list<ShadowField> fields, int line = __builtin_LINE()) {
    Reg3dShadow& s = reg3d_shadow(reg);
    for (const ShadowField& f : fields) {
        // A value fits when nothing is left above its width: 63 in 6 bits passes, 64 >> 6 is 1 and
        // fails. Width 32 skips the test because shifting a u32 by 32 is undefined.
        if (f.width < 32 && (f.value >> f.width) != 0) QRL_width_check_failed(f.width, UTILS_FILE_NAME, line);
        reg_field_insert(&s.word, &s.changed, f.shift, f.width, f.value);
    }
}

// The texture registers that init_primlib_3d clears, in its order.
constexpr u32 CLEARED_TEXTURE_REGISTERS[] = {PP_TXFILTER_0,  PP_TXFILTER_1,  PP_TXFILTER_2,  PP_TEX_SIZE_0,
                                             PP_TEX_SIZE_1,  PP_TEX_SIZE_2,  PP_TXPITCH_0,   PP_TXPITCH_1,
                                             PP_TXPITCH_2,   PP_TXFORMAT_0,  PP_TXFORMAT_1,  PP_TXFORMAT_2};

// The TCL control registers that flush_tcl_state writes, in its order.
constexpr u32 FLUSHED_TCL_REGISTERS[] = {
    SE_TCL_OUTPUT_VTX_COMP_SEL, SE_TCL_MATRIX_SEL_0,       SE_TCL_MATRIX_SEL_1,       SE_TCL_MATRIX_SEL_2,
    SE_TCL_MATRIX_SEL_3,        SE_TCL_MATRIX_SEL_4,       SE_TCL_UCP_VTX_BLEND_CNTL, SE_TCL_TEX_PROC_CNTL_0,
    SE_TCL_TEX_PROC_CNTL_1,     SE_TCL_LIGHT_MODEL_CNTL_0, SE_TCL_LIGHT_MODEL_CNTL_1, SE_TCL_PER_LIGHT_CNTL_0,
    SE_TCL_PER_LIGHT_CNTL_1,    SE_TCL_PER_LIGHT_CNTL_2,   SE_TCL_PER_LIGHT_CNTL_3};

// The IDCT test's engine state, register by register.
struct RegWrite {
    u32 reg, value;
};
constexpr RegWrite IDCT_RENDER_STATE[] = {
    {SE_CNTL, 0x1E},
    {qrl_reg::RE_PERF_CNTL, 0x10},
    {RE_WIDTH_HEIGHT, 0x07FF07FF},
    {RB3D_BLENDCNTL, 0x02020000},
    {RB3D_PLANEMASK, 0xFFFFFFFF},
    {qrl_idct::RB3D_COLOROFFSET, 0},
};
constexpr u32 IDCT_COLOUR_CONTROL = 0x2001;
constexpr u32 IDCT_PIPE_CONTROL = 0x80000000;
constexpr u32 IDCT_TEX_SIZE = 0x07F007F0;
// Six size registers get the same value although IDCT_UNITS sets up three units, so the sizes have
// a list of their own.
constexpr u32 IDCT_TEX_SIZES[] = {PP_TEX_SIZE_0, PP_TEX_SIZE_1, PP_TEX_SIZE_2,
                                  PP_TEX_SIZE_3, PP_TEX_SIZE_4, PP_TEX_SIZE_5};
struct IdctTextureUnit {
    u32 filter, format, format_x, pitch, format_value;
};
// The units differ only in the format value, where unit 1 has one more bit set than units 0 and 2.
constexpr IdctTextureUnit IDCT_UNITS[] = {
    {PP_TXFILTER_0, PP_TXFORMAT_0, PP_TXFORMAT_X_0, PP_TXPITCH_0, 0x88},
    {PP_TXFILTER_1, PP_TXFORMAT_1, PP_TXFORMAT_X_1, PP_TXPITCH_1, 0x01000088},
    {PP_TXFILTER_2, PP_TXFORMAT_2, PP_TXFORMAT_X_2, PP_TXPITCH_2, 0x88},
};
constexpr u32 IDCT_FILTER = 3;
constexpr u32 IDCT_MC_SOURCE_1 = 0x10000000;

ZBufferRecord g_z_buffer{0, 0};

void fill_z_buffer() {
    if (setup_tracing()) {
        std::printf("Z buffer size = %d dwords\n", static_cast<int>(g_z_buffer.dwords));
        std::fflush(stdout);
    }
    // Without a recorded buffer there is no address to write to, so a clear before setup_z_buffer
    // changes no memory.
    if (g_z_buffer.linear == 0) return;
    u32* z = plat_lin_as<u32>(g_z_buffer.linear);
    // The CPU fills the buffer with the largest 32-bit depth, so under the "less or equal" test
    // the first pixel drawn at any spot passes.
    std::fill(z, z + g_z_buffer.dwords, Z_CLEAR);
}

}  // namespace

// ---------------------------------------------------------------------------
// Engine state
// ---------------------------------------------------------------------------

void zero_shadowed(u32 reg, bool changed) {
    Reg3dShadow& s = reg3d_shadow(reg);
    s.word = 0;
    s.changed = changed ? 1 : 0;
    QRL_regw32(reg, 0);
}

void init_primlib_3d() {
    for (u32 reg : {SE_VTX_FMT_0, SE_VTX_FMT_1, PP_CNTL}) {
        // These three are cleared in the shadow only and marked changed, which leaves the chip's
        // registers to a later write; the texture registers below are written at once and marked
        // clean.
        reg3d_shadow(reg).word = 0;
        reg3d_shadow(reg).changed = 1;
    }
    for (u32 reg : CLEARED_TEXTURE_REGISTERS) zero_shadowed(reg, false);
    FIFO_waitforidle();
    Primlib_3d::init();
    set_front_face_dir(1);
    set_back_face_mode(3);
    set_front_face_mode(3);
    set_flat_shade_vertex(0);
    set_diffuse_shade(2);
    set_specular_shade(2);
    set_specular_enable(0);
    set_fog_enable(0);
    set_fog_shade(2);
    set_blend_enable(0);
    set_alpha_shade(2);
    FIFO_waitforidle();
}

void setup_idct_3d_engine(i16 pitch) {
    const u32 pixels = static_cast<u32>(pitch);
    // This has to come first: it sets culling, shading and blending through the 3D library, and
    // the fixed values below must be the last ones to reach the chip.
    init_primlib_3d();
    FIFO_waitforidle();
    // The shadow does not learn of these writes. A later shadow-based write, such as the one in
    // enable_zbias, would replace the 0x1E in SE_CNTL with the shadow's own word.
    for (const RegWrite& w : IDCT_RENDER_STATE) QRL_regw32(w.reg, w.value);
    QRL_regw32(qrl_idct::RB3D_COLORPITCH, pixels);
    QRL_regw32(RB3D_CNTL, IDCT_COLOUR_CONTROL);
    FIFO_waitforidle();
    QRL_regw32(PP_CNTL, IDCT_PIPE_CONTROL);
    FIFO_waitforidle();
    for (u32 reg : IDCT_TEX_SIZES) QRL_regw32(reg, IDCT_TEX_SIZE);
    for (const IdctTextureUnit& u : IDCT_UNITS) {
        QRL_regw32(u.filter, IDCT_FILTER);
        QRL_regw32(u.format, u.format_value);
        QRL_regw32(u.format_x, 0);
        // The texture pitch is the line length less 32: a pitch of 1024 gives 992. The subtraction
        // is unsigned, so the mode's pitch must be at least 32.
        QRL_regw32(u.pitch, pixels - 32);
    }
    QRL_regw32(qrl_idct::PP_SRC_OFFSET_0, 0);
    QRL_regw32(SE_MC_BUF_BASE, 0);
    QRL_regw32(qrl_idct::SE_MC_SRC1_CNTL, IDCT_MC_SOURCE_1);
    FIFO_waitforidle();
}

void set_tcl_bypass(u8 bypass) {
    QRL_assert((bypass >> 1) == 0, "(((bypass)) >> ((1))) == 0", UTILS_FILE_NAME, __LINE__);
    Reg3dShadow& s = reg3d_shadow(SE_VAP_CNTL_STATUS);
    // The word is taken from the chip and not from the shadow, so the other bits of the register
    // go back as they were read and only bit 8 changes.
    s.word = QRL_regr32(SE_VAP_CNTL_STATUS);
    reg_field_insert(&s.word, &s.changed, 8, 1, bypass);
    QRL_regw32(SE_VAP_CNTL_STATUS, s.word);
}

void enable_zbias(u8 kind) {
    // The bit is only ever set here, so calls add up: kind 0 and then kind 2 leave both bit 18 and
    // bit 16 set, 0x50000. The range test also keeps 18 - kind within the three bits meant.
    if (kind <= 2) set_shadow_fields(SE_CNTL, {{18u - kind, 1, 1}});
    QRL_regw32(SE_CNTL, reg3d_shadow(SE_CNTL).word);
}

void set_zbias(float factor, float constant) {
    write_shadowed(SE_ZBIAS_FACTOR, factor);
    write_shadowed(SE_ZBIAS_CONSTANT, constant);
}

void tcl_default_state(u8 flush) {
    set_shadow_fields(SE_TCL_OUTPUT_VTX_COMP_SEL, {{0, 1, 0}, {8, 1, 0}, {9, 1, 0}, {16, 6, 0}});
    set_shadow_fields(SE_TCL_UCP_VTX_BLEND_CNTL,
                      {{0, 8, 0}, {16, 7, 0}, {25, 1, 0}, {26, 2, 0}, {28, 1, 1}, {29, 1, 0}, {30, 1, 0}});
    set_shadow_fields(SE_VAP_CNTL, {{16, 1, 0}});
    set_shadow_fields(SE_TCL_TEX_PROC_CNTL_0, {{0, 6, 0}, {8, 6, 0}});
    // Six 4-bit fields, at shifts 0, 4 and so on to 20, cover bits 0 to 23 and leave the top byte
    // alone.
    for (u32 f = 0; f < 6; ++f) set_shadow_fields(SE_TCL_TEX_PROC_CNTL_1, {{4 * f, 4, 0}});
    set_shadow_fields(SE_TCL_LIGHT_MODEL_CNTL_0, {{0, 10, 0}});
    for (u32 f = 0; f < 8; ++f) set_shadow_fields(SE_TCL_LIGHT_MODEL_CNTL_1, {{4 * f, 4, 0}});
    for (u32 reg : {SE_TCL_PER_LIGHT_CNTL_0, SE_TCL_PER_LIGHT_CNTL_1, SE_TCL_PER_LIGHT_CNTL_2, SE_TCL_PER_LIGHT_CNTL_3})
        set_shadow_fields(reg, {{0, 8, 0}, {16, 8, 0}});
    const u32 selects[] = {SE_TCL_MATRIX_SEL_0, SE_TCL_MATRIX_SEL_1, SE_TCL_MATRIX_SEL_2, SE_TCL_MATRIX_SEL_3};
    for (u32 n = 0; n < 4; ++n)
        for (u32 b = 0; b < 4; ++b) set_shadow_fields(selects[n], {{8 * b, 8, 4 * n + b}});
    set_shadow_fields(SE_TCL_MATRIX_SEL_4, {{0, 8, 16}, {8, 8, 17}});
    // Only the value 1 flushes; with any other value the defaults wait in the shadow for a later
    // flush_tcl_state.
    if (flush == 1) flush_tcl_state();
}

void flush_tcl_state() {
    for (u32 reg : FLUSHED_TCL_REGISTERS) {
        Reg3dShadow& s = reg3d_shadow(reg);
        // Unchanged words are skipped, so a second flush with no edit in between writes nothing.
        if (s.changed == 0) continue;
        QRL_regw32(reg, s.word);
        s.changed = 0;
    }
}

// ---------------------------------------------------------------------------
// View set-ups
// ---------------------------------------------------------------------------

void set_viewport(float x, float y, float w, float h) {
    const float screen_height = static_cast<float>(QRL_cfgptr->yres);
    write_shadowed(SE_VPORT_XSCALE, w * 0.5f);
    write_shadowed(SE_VPORT_XOFFSET, x + w * 0.5f);
    // The scale is negative because screen lines count downwards while y here counts up from the
    // bottom edge.
    write_shadowed(SE_VPORT_YSCALE, -(h * 0.5f));
    write_shadowed(SE_VPORT_YOFFSET, screen_height - (h * 0.5f + y));
}

void set_depth_range(float near_value, float far_value) {
    const float n = std::clamp(near_value, 0.0f, 1.0f), f = std::clamp(far_value, 0.0f, 1.0f);
    write_shadowed(SE_VPORT_ZSCALE, (n + f) * 0.5f);
    write_shadowed(SE_VPORT_ZOFFSET, (f - n) * 0.5f);
}

void setup_3d_projection(float width, float height) {
    set_depth_range(0, 1);
    set_viewport(0, 0, width, height);
    matrix_mode(1);
    load_identity();
    // The aspect ratio is a plain float division, so height must not be 0.
    perspective(60, width / height, 5, 1000);
}

float setup_3d_viewport(float width, float height, u8 no_vte) {
    set_depth_range(0, 1);
    set_viewport(0, 0, width, height);
    set_viewport_xy_enable(no_vte == 0 ? 1 : 0);
    set_viewport_z_enable(no_vte == 0 ? 1 : 0);
    FIFO_waitforidle();
    return width / height;
}

void setup_3d_view(float width, float height, const ImmFormatPair* input, const ImmFormatPair* output,
                   u8 transform_mode, u8 emit_path) {
    imm_set_transform_mode(transform_mode);
    imm_set_emit_path(emit_path);
    setup_3d_projection(width, height);
    imm_set_vertex_format(input);
    if (output != nullptr) imm_set_output_format(output);
}

void setup_3d_view_formats(float width, float height, u32 input0, u32 input1, u8 transform_mode, u8 emit_path) {
    const ImmFormatPair input{input0, input1};
    setup_3d_view(width, height, &input, nullptr, transform_mode, emit_path);
}

float setup_3d_tcl_view(float width, float height, const ImmFormatPair* input, u8 transform_mode, u8 emit_path,
                        u8 no_vte, const ImmFormatPair* output) {
    imm_set_transform_mode(transform_mode);
    imm_set_emit_path(emit_path);
    // Unlike setup_3d_view, this loads no projection; the aspect ratio is returned for a caller
    // that builds its own.
    const float aspect = setup_3d_viewport(width, height, no_vte);
    imm_set_vertex_format(input);
    if (output != nullptr) imm_set_output_format(output);
    return aspect;
}

i16 choose_emit_path(i16 pm4, i32 pm4mode, i16 vtxbufloc, u8* emit_path) {
    // Packets win when both ways are open. With pm4mode 5 the request for packets is passed over
    // and vtxbufloc decides.
    if (pm4 != 0 && pm4mode >= 6) {
        *emit_path = IMM_EMIT_PACKETS;
        return 1;
    }
    if (vtxbufloc != 0) {
        *emit_path = IMM_EMIT_REGISTERS;
        return 1;
    }
    // *emit_path is left unwritten here, so the caller must look at the result before using it.
    return 9;
}

// ---------------------------------------------------------------------------
// Z buffer and checksum
// ---------------------------------------------------------------------------

// The depth buffer's chip offset counts from the frame buffer's start in the
// chip's address space; its linear address from video memory's start.
void setup_z_buffer(u32 width, u32 height, u32 bits_per_pixel) {
    // Bits round up to whole bytes, so 15 bits take 2. A 640 x 480 buffer at 32 bits is 1,228,800
    // bytes, or 307,200 dwords.
    const u32 size = width * height * ((bits_per_pixel + 7) / 8);
    // Colour and Z buffer together take twice the size; the doubling is done in 64 bits so that it
    // cannot wrap and slip past the check.
    QRL_assert(u64{size} * 2 <= QRL_cfgptr->mem_size, "Z buffer fits video memory", UTILS_FILE_NAME, __LINE__);
    const u32 offset = QRL_fb_rgn_start() + size;
    // The record must be in place before fill_z_buffer, which takes both address and length from
    // it.
    g_z_buffer = {QRL_cfgptr->fb_pointer + size, size / 4};
    fill_z_buffer();
    set_depth_buffer(offset, width, width, DEPTH_FORMAT_Z32);
    set_z_func(Z_FUNC_LEQUAL);
    set_z_enable(1);
    set_force_z_dirty(0);
}

void clear_z_buffer() { fill_z_buffer(); }

// The reference is to the live record, so what a caller sees through it changes with the next
// set-up or reset.
const ZBufferRecord& z_buffer_record() { return g_z_buffer; }

// A difference fails the mode whatever the sub-test's number: the number is
// not handed on as the saved status, where a 2 would keep the result at pass.
i32 check_subtest_checksum(i32 subtest, i16* status, i16* result, i16* prompt, TEST* test) {
    (void)subtest;
    // The area is given the pitch, not the visible width.
    const CHKSUM_AREA area{test->cfg->pitch, test->cfg->yres, test->cfg};
    const u32 read = QRL_checksum_crc(&area);
    const u32 expected = QRL_expected_checksum(test);
    if (read != expected) shell_report_test_error(status, result, 0, test, expected, read, nullptr);
    test->var->subtest_current = 0;
    test->subtest_state = *status;
    *prompt = shell_subtest_prompt(test);
    return *prompt == 1 ? test->var->subtest_repeat : 0;
}

// ---------------------------------------------------------------------------
// Colours
// ---------------------------------------------------------------------------

Rgb cycle_color(i32 k) {
    // From index 1 on, the index bits are the colour: bit 2 red, bit 1 green, bit 0 blue. Index 0
    // would be black and is grey instead. For k = 13 the index is 5, binary 101, which is magenta.
    static constexpr Rgb COLORS[8] = {{0.3f, 0.3f, 0.3f}, {0, 0, 1}, {0, 1, 0}, {0, 1, 1},
                                      {1, 0, 0},          {1, 0, 1}, {1, 1, 0}, {1, 1, 1}};
    // In C++ the remainder of a negative number is negative, so -1 would index before the table.
    QRL_assert(k >= 0, "0", UTILS_FILE_NAME, __LINE__);
    return COLORS[k % 8];
}

u8 color_format_for_bpp(u32 bits_per_pixel) {
    switch (bits_per_pixel) {
    case 8:
        return 2;
    case 15:
    case 16:
        return 5;
    case 24:
        return 7;
    case 32:
        return 8;
    default:
        return 0x3D;
    }
}

// Only the record is emptied; the chip's depth settings stay as they are.
void tests3d_utils_reset_state() { g_z_buffer = {0, 0}; }
