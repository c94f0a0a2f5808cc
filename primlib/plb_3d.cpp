// The 3D library facade.
#include "primlib/plb_3d.h"

namespace {
Primlib_3d* g_current = nullptr;
float g_bias[3] = {0, 0, 0};
float g_factors[3] = {0.25f, 0.25f, 1.0f};

Primlib_3d& lib() { return *g_current; }
bool as_bool(u8 v) { return v != 0; }
}  // namespace

#define PLB3D_SLOT(slot, body, facade, result, name, ...) PLB3D_CAT(PLB3D_FACADE_DEF_, facade)(result, name, __VA_ARGS__)
#define PLB3D_FACADE_DEF_FWD(result, name, ...)                                                     \
    result name(PLB3D_MAP(PLB3D_FACADE_PARAM, __VA_ARGS__)) {                                      \
        return lib().name(PLB3D_MAP(PLB3D_FACADE_PASS, __VA_ARGS__));                              \
    }
#define PLB3D_FACADE_PASS(type, name) static_cast<type>(name)
#define PLB3D_FACADE_DEF_OWN(...)
#define PLB3D_FACADE_DEF_VA(...)
#define PLB3D_FACADE_DEF_NONE(...)
#include "inc/primlib_3d_slots.inc"

Primlib_3d* plb_3d_current() { return g_current; }
void plb_3d_test_set_current(Primlib_3d* lib) { g_current = lib; }

void plb_3d_reset_state() {
    g_current = nullptr;
    g_bias[0] = g_bias[1] = g_bias[2] = 0;
    g_factors[0] = g_factors[1] = 0.25f;
    g_factors[2] = 1.0f;
}

void set_viewport_offset_bias(float x, float y, float z) {
    g_bias[0] = x;
    g_bias[1] = y;
    g_bias[2] = z;
}
void set_viewport_scale_factors(float x, float y, float z) {
    g_factors[0] = x;
    g_factors[1] = y;
    g_factors[2] = z;
}

void set_re_cntl_b3(u8 on) { lib().set_re_cntl_b3(as_bool(on)); }
void set_re_cntl_b3_ex(u32, u8 on) { lib().set_re_cntl_b3(as_bool(on)); }
// Only 1 enables blending here: other values, non-zero ones too, pass false.
void set_blend_enable(u8 on) { lib().set_blend_enable(on == 1); }
u32 upload_texture(u32 address, u8 format, u32 width, u32 height, u32 count, ...) {
    va_list images;
    va_start(images, count);
    const u32 next = lib().upload_texture_va(address, format, width, height, count, images);
    va_end(images);
    return next;
}
void set_viewport_offset(float x, float y, float z) { lib().set_viewport_offset(x, y, z); }
void set_biased_viewport_offset(float x, float y, float z) {
    lib().set_viewport_offset(x + g_bias[0], y + g_bias[1], z + g_bias[2]);
}
void set_viewport_scale(float x, float y, float z) { lib().set_viewport_scale(x, y, z); }
void set_scaled_viewport_scale(float x, float y, float z) {
    lib().set_viewport_scale(x * g_factors[0], y * g_factors[1], z * g_factors[2]);
}

// The face as a boolean: a face of 2 is face 1 here.
void set_tcl_light_model_b11(u8 value, u8 face) { lib().set_tcl_light_model_b11(value, as_bool(face) ? 1 : 0); }
void set_tcl_light_model_b11_13(u8 value, u8 face) { set_tcl_light_model_b11(value, face); }
void set_tcl_emissive_source(u8 source, u8 back) { lib().set_tcl_emissive_source(source, as_bool(back)); }
void set_tcl_ambient_source(u8 source, u8 back) { lib().set_tcl_ambient_source(source, as_bool(back)); }
void set_tcl_diffuse_source(u8 source, u8 back) { lib().set_tcl_diffuse_source(source, as_bool(back)); }
void set_tcl_specular_source(u8 source, u8 back) { lib().set_tcl_specular_source(source, as_bool(back)); }
