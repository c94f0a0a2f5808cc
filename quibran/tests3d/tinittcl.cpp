// The set-up of the transform-and-lighting tests (rows 15 to 17): phase 0
// starts from zeroed engine registers, the library's defaults and the
// default TCL state with the unit in use, then restarts the command
// processor as the run asks; phase 1 puts register writes back on the
// direct path whatever the run asked.  Both leave the draws marked for the
// TCL unit (SE_VF_CNTL bit 9) in the shadow.
#include "inc/primlib_3d.h"
#include "primlib/plb_3d.h"
#include "qrl/fifo.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"
#include "quibran/quibran.h"
#include "quibran/tests3d/setups3d.h"
#include "quibran/tests3d/utils.h"

using namespace qrl_3d;

namespace {

// Written 0 and left clean: the library's set-up writes them again.
constexpr u32 CLEAN_TEXTURE_REGISTERS[] = {PP_TXFILTER_0, PP_TXFILTER_1, PP_TXFILTER_2,
                                           PP_TXOFFSET_0, PP_TXOFFSET_1, PP_TXOFFSET_2,
                                           PP_TXFORMAT_0, PP_TXFORMAT_1, PP_TXFORMAT_2};
constexpr u32 TCL_VERTEX_FETCH_BIT = 1u << 9;

void reset_engine() {
    FIFO_waitforidle();
    reset_3d_register_shadow();
    Primlib_3d::init();
    reset_tcl_state();
}

void clear_texture_state() {
    for (u32 reg : CLEAN_TEXTURE_REGISTERS) zero_shadowed(reg, false);
    zero_shadowed(RE_CNTL, true);
}

void clear_vertex_formats() {
    set_tcl_light_model_b10(0);
    set_tcl_ucp_blend_b23(0);
    QRL_regw32(SE_VTX_FMT_0, 0);
    QRL_regw32(SE_VTX_FMT_1, 0);
}

void start_tcl(TEST* t) {
    reset_engine();
    clear_texture_state();
    clear_vertex_formats();
    set_tcl_bypass(0);
    tcl_default_state(1);
    if (pm4_on(t)) setup_start_pm4(t);
    init_primlib_3d();
    FIFO_waitforidle();
}

}  // namespace

i16 tinittcl_init(TEST* t, i16 phase) {
    if (phase != 1) start_tcl(t);
    else setup_stop_pm4();
    Reg3dShadow& vf = reg3d_shadow(SE_VF_CNTL);
    vf.word |= TCL_VERTEX_FETCH_BIT;
    vf.changed = 1;
    return 1;
}
