// The 3D register-shadow reset, the set-up of the 3D engine tests (rows 8
// to 12) and the steps the other 3D set-ups share.  The reset zeroes 389
// engine registers, in runs of consecutive offsets, together with their
// words in the 3D library's shadow, and leaves every one of them marked
// changed.
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "inc/primlib_3d.h"
#include "primlib/plb_3d.h"
#include "primlib/primlib.h"
#include "qrl/cfg.h"
#include "qrl/csregion.h"
#include "qrl/fifo.h"
#include "qrl/pm4.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"
#include "quibran/quibran.h"
#include "quibran/tests3d/setups3d.h"
#include "quibran/tests3d/utils.h"
#include "shell/runner.h"

namespace {

// Keeps a table of register runs, checks it at compile time, and walks it to clear the registers
// and their shadow words. The walk serves test_Init here and the set-ups that call
// reset_3d_register_shadow. The setup_ functions are steps for the other set-ups; the packet and
// ISYNC ones run them in the order command processor, 3D library, immediate-mode context. A change
// to the runs must be matched in the table of ends and in SHADOW_RESET_REGISTERS, or the build
// fails.
struct ShadowRun {
    u32 first, count;
};
// Runs stand in rising order of offset, four bytes a register. A gap in the offsets starts a new
// run, so the registers in the gap are not written.
constexpr ShadowRun SHADOW_RUNS[] = {
    {qrl_2d::DST_OFFSET, 2}, {qrl_2d::DST_HEIGHT, 5}, {qrl_2d::SRC_PITCH_OFFSET, 2}, {qrl_2d::SRC_Y_X, 2},
    {qrl_2d::BRUSH_Y_X, 67}, {qrl_2d::SRC_X_Y, 2}, {qrl_2d::DST_HEIGHT_Y, 1}, {qrl_2d::SRC_OFFSET, 2},
    {qrl_2d::CLR_CMP_CNTL, 8}, {qrl_2d::DST_LINE_START, 1}, {qrl_2d::DST_LINE_PATCOUNT, 1},
    {qrl_2d::SC_LEFT, 4}, {qrl_2d::SRC_SC_RIGHT, 1}, {qrl_2d::SRC_SC_BOTTOM, 1}, {qrl_2d::DEBUG0, 16},
    {qrl_2d::DP_DATATYPE, 3}, {qrl_2d::DEFAULT_PITCH_OFFSET, 1}, {qrl_2d::DEFAULT_SC_BOTTOM_RIGHT, 4},
    {qrl_2d::DST_TILE, 2}, {qrl_2d::SRC_CLUT_ADDRESS, 1}, {qrl_2d::DP_XOP, 1}, {qrl_idct::PP_SRC_OFFSET_0, 11},
    {qrl_3d::PP_SRC_OFFSET_11, 7}, {qrl_idct::SE_MC_SRC2_CNTL, 5}, {qrl_3d::PP_MISC, 19},
    {qrl_3d::PP_TFACTOR_0, 4}, {qrl_3d::PP_TFACTOR_1, 4}, {qrl_3d::PP_TFACTOR_2, 1}, {qrl_3d::RE_MISC, 3},
    {qrl_3d::RE_LINE_STATE, 7}, {qrl_3d::PP_TEX_SIZE_0, 6}, {qrl_3d::PP_CUBIC_FACES_0, 3},
    {qrl_3d::PP_CHROMA_COLOR, 5}, {qrl_3d::PP_FOG_TABLE_INDEX, 2}, {qrl_3d::RB3D_DEPTHXY_OFFSET, 10},
    {qrl_3d::SE_VPORT_XSCALE, 11}, {qrl_3d::SE_VTE_CNTL, 1}, {qrl_3d::SE_VTX_NUM_ARRAYS, 13},
    {qrl_3d::RE_POINTSIZE, 1}, {qrl_3d::RE_HIZOFFSET, 4}, {qrl_reg::RE_PERF_CNTL, 1}, {qrl_3d::RE_TOP_LEFT, 1},
    {qrl_2d::RE_AUX_SCISSOR_CNTL, 1}, {qrl_3d::RE_JITTER_TABLE0, 2}, {qrl_3d::PP_TXFORMAT_X_0, 1},
    {qrl_3d::PP_TXMULTI_CTL_0, 1}, {qrl_3d::PP_TXFORMAT_X_1, 1}, {qrl_3d::PP_TXMULTI_CTL_1, 1},
    {qrl_3d::PP_TXFORMAT_X_2, 1}, {qrl_3d::PP_TXMULTI_CTL_2, 25}, {qrl_3d::PP_CNTL_X, 1},
    {qrl_3d::PP_LUMI_MATRIX, 3}, {qrl_3d::PP_CUBIC_OFFSET_F1_0, 5}, {qrl_3d::PP_CUBIC_OFFSET_F1_1, 5},
    {qrl_3d::PP_CUBIC_OFFSET_F1_2, 23}, {qrl_3d::PP_TFACTOR_3, 69}, {qrl_3d::RB3D_BLENDCOLOR, 2},
    {qrl_3d::RB3D_PD0_DATA, 1}, {qrl_2d::RB2D_ROP, 1},
};

// The runs' last registers are named too: each run ends on its name, and
// the runs follow one another without touching.
struct RunEnd {
    u32 last;
};
// Entry i belongs to run i of SHADOW_RUNS, so a run added or removed there needs the same change
// at the same place here.
constexpr RunEnd RUN_ENDS[] = {
    {qrl_2d::DST_PITCH}, {qrl_2d::DST_Y}, {qrl_2d::DST_PITCH_OFFSET}, {qrl_2d::DST_Y_X}, {qrl_2d::BRUSH_DATA63},
    {qrl_2d::DST_X_Y}, {qrl_2d::DST_HEIGHT_Y}, {qrl_2d::SRC_PITCH}, {qrl_2d::DP_SRC_BKGD_CLR},
    {qrl_2d::DST_LINE_START}, {qrl_2d::DST_LINE_PATCOUNT}, {qrl_2d::SC_BOTTOM}, {qrl_2d::SRC_SC_RIGHT},
    {qrl_2d::SRC_SC_BOTTOM}, {qrl_2d::DEBUG15}, {qrl_2d::DP_WRITE_MSK}, {qrl_2d::DEFAULT_PITCH_OFFSET},
    {qrl_2d::SRC_SC_BOTTOM_RIGHT}, {qrl_2d::SRC_TILE}, {qrl_2d::SRC_CLUT_ADDRESS}, {qrl_2d::DP_XOP},
    {qrl_3d::PP_SRC_OFFSET_10}, {qrl_3d::PP_SRC_OFFSET_17}, {qrl_3d::SE_MC_BUF_BASE}, {qrl_3d::PP_TXOFFSET_0},
    {qrl_3d::PP_TXOFFSET_1}, {qrl_3d::PP_TXOFFSET_2}, {qrl_3d::PP_TFACTOR_2}, {qrl_3d::RE_STIPPLE_DATA},
    {qrl_2d::RE_SCISSOR_BR_2}, {qrl_3d::PP_TXPITCH_2}, {qrl_3d::PP_CUBIC_FACES_2}, {qrl_3d::PP_BORDER_COLOR_2},
    {qrl_3d::PP_FOG_TABLE_DATA}, {qrl_3d::RB3D_PLANEMASK}, {qrl_3d::RE_W_BIAS}, {qrl_3d::SE_VTE_CNTL},
    {qrl_3d::SE_VTX_AOS_ADDR7}, {qrl_3d::RE_POINTSIZE}, {qrl_3d::RE_HIZ_DWORD}, {qrl_reg::RE_PERF_CNTL},
    {qrl_3d::RE_TOP_LEFT}, {qrl_2d::RE_AUX_SCISSOR_CNTL}, {qrl_3d::RE_JITTER_TABLE1}, {qrl_3d::PP_TXFORMAT_X_0},
    {qrl_3d::PP_TXMULTI_CTL_0}, {qrl_3d::PP_TXFORMAT_X_1}, {qrl_3d::PP_TXMULTI_CTL_1}, {qrl_3d::PP_TXFORMAT_X_2},
    {qrl_3d::PP_TXMULTI_CTL_5}, {qrl_3d::PP_CNTL_X}, {qrl_3d::PP_ROT_MATRIX1}, {qrl_3d::PP_CUBIC_OFFSET_F5_0},
    {qrl_3d::PP_CUBIC_OFFSET_F5_1}, {qrl_3d::PP_CUBIC_OFFSET_F5_5}, {qrl_3d::PP_ADRSHADER_I7_A1},
    {qrl_3d::RB3D_ABLENDCNTL}, {qrl_3d::RB3D_PD0_DATA}, {qrl_2d::RB2D_ROP},
};
static_assert(std::size(RUN_ENDS) == std::size(SHADOW_RUNS));

constexpr bool runs_end_on_their_names() {
    for (size_t i = 0; i < std::size(SHADOW_RUNS); ++i) {
        // A run of 67 registers ends 4 * 66 = 264 bytes past its first, and a run of one ends on
        // itself. A wrong count thus fails the build instead of clearing a neighbour.
        if (SHADOW_RUNS[i].first + 4 * (SHADOW_RUNS[i].count - 1) != RUN_ENDS[i].last) return false;
        // A run that starts exactly at the previous last + 4 is refused too, since the two are
        // really one run; overlaps and wrong order fail the same test.
        if (i > 0 && SHADOW_RUNS[i].first <= RUN_ENDS[i - 1].last + 4) return false;
    }
    return true;
}
static_assert(runs_end_on_their_names());

constexpr u32 registers_reset() {
    u32 n = 0;
    for (const ShadowRun& r : SHADOW_RUNS) n += r.count;
    return n;
}
// Ties the header's count to the table: one more register in a run raises the sum, and the
// constant must follow.
static_assert(registers_reset() == SHADOW_RESET_REGISTERS);

}  // namespace

void reset_3d_register_shadow() {
    // The inner loop stops before first + 4 * count, so a run of 2 writes first and first + 4.
    for (const ShadowRun& run : SHADOW_RUNS)
        for (u32 reg = run.first; reg < run.first + 4 * run.count; reg += 4) zero_shadowed(reg, true);
}

// Both phases start from zeroed engine registers; phase 0 restarts the
// command processor in the mode asked for.
i16 test_Init(TEST* t, i16 phase) {
    Primlib::print("test_Init()\n");
    reset_3d_register_shadow();
    if (phase == 1) set_unused_flag(0);
    else if (pm4_on(t))
        pm4_init(static_cast<u32>(t->var->pm4mode), FIFO_get_cfgptr(0)->main_memsize, PM4_RB_NO_UPDATE);
    return 1;
}

void setup_say(const char* line) {
    std::fputs(line, stdout);
    // The flush puts the line out before the next step begins, so the last line shown tells how
    // far a set-up got if it hangs.
    std::fflush(stdout);
}

// Only the variable's presence counts, so TRACE_ENABLE=0 traces as well.
bool setup_tracing() { return std::getenv("TRACE_ENABLE") != nullptr; }

void setup_trace(const char* line) {
    if (setup_tracing()) setup_say(line);
}

// Does not ask pm4_on itself; the set-ups test it before they call.
void setup_start_pm4(const TEST* t) {
    pm4_init(static_cast<u32>(t->var->pm4mode), FIFO_get_cfgptr(0)->main_memsize,
             t->cl->pm4userptr != 0 ? 0 : PM4_RB_NO_UPDATE);
}

void setup_stop_pm4() {
    // Register writes leave the processor's path before it goes to mode 0, so that none is routed
    // to it afterwards.
    pm4_route_regw(0);
    pm4_init(0, 8, PM4_RB_NO_UPDATE);
}

void setup_3d_library(const TEST* t) {
    init_primlib_3d();
    set_color_buffer(QRL_fb_rgn_start(), static_cast<u32>(t->cfg->xres),
                     color_format_for_bpp(static_cast<u32>(t->cfg->depth)));
}

void setup_gl_context(const TEST* t, u8 emit_path) {
    // Together these make the format word 1 + (2 << 11) = 0x1001: bit 0 for z, and the value 2 in
    // the field at bit 11 for the colour.
    constexpr u32 Z = 1u << 0, COLOR0_FLOAT_RGB = 2u << 11;
    const ImmFormatPair input{Z | COLOR0_FLOAT_RGB, 0};
    constexpr u8 VIEWPORT_TRANSFORM_ON = 0;
    setup_3d_tcl_view(static_cast<float>(t->cfg->xres), static_cast<float>(t->cfg->yres), &input, IMM_XFORM_SOFTWARE,
                      emit_path, VIEWPORT_TRANSFORM_ON, nullptr);
}
