// Test entries of the table whose bodies are not built yet.  Each test
// fails its mode with "Test not available in this version", so a run of it
// never ends in a pass.  A test that gets its body moves out of this file.
#include "shell/hooks.h"
#include "quibran/quibran.h"

namespace {
i16 not_available(TEST* t) { return shell_test_not_available(t); }
}  // namespace

// 3D, transform-and-lighting and command-processor tests.
i16 test_pp_fog_table(TEST* t) { return not_available(t); }
i16 test_rb_z_compression_19(TEST* t) { return not_available(t); }
i16 test_rb_stencilz_comp(TEST* t) { return not_available(t); }
i16 test_comprehensive_aa_param_tris(TEST* t) { return not_available(t); }
i16 test_re_multipass_4prim_tex0_enabled(TEST* t) { return not_available(t); }
i16 test_allpacket(TEST* t) { return not_available(t); }
i16 test_i_any2d_idle3d(TEST* t) { return not_available(t); }
i16 test_tcl_lights(TEST* t) { return not_available(t); }
i16 test_tcl2plcl(TEST* t) { return not_available(t); }
i16 test_culling01(TEST* t) { return not_available(t); }

// Display tests.
i16 test_ComboApp(TEST* t) { return not_available(t); }
i16 test_RMXComboApp(TEST* t) { return not_available(t); }
