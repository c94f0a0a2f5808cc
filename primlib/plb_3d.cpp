// The 3D library facade, with the selection of the current library.
#include "primlib/plb_3d.h"

#include "primlib/backends/primlib3d_pm4.h"
#include "primlib/backends/primlib3d_std.h"
#include "primlib/plb_gui.h"
#include "primlib/primlib.h"
#include "qrl/debug.h"

namespace {
// The packet back end for the packet-only operations while another is current.
Primlib_3d* g_packet_object = nullptr;
// Added to the arguments of set_biased_viewport_offset; zeros pass an offset on unchanged. The
// bias and the factors live here, not in a library object, so they outlast a change of library.
float g_bias[3] = {0, 0, 0};
// Multiplied into the arguments of set_scaled_viewport_scale: with these start values a scale of
// (8, 8, 1) reaches the library as (2, 2, 1).
float g_factors[3] = {0.25f, 0.25f, 1.0f};

// Dereferences the current object without a test, so a library must be selected before any
// forwarding function is called.
Primlib_3d& lib() { return *plb_3d_current(); }
bool as_bool(u8 v) { return v != 0; }
}  // namespace

// The facade column of a row picks the macro: FWD rows get a forwarding body here, while OWN, VA
// and NONE rows expand to nothing.
#define PLB3D_SLOT(slot, body, facade, result, name, ...) PLB3D_CAT(PLB3D_FACADE_DEF_, facade)(result, name, __VA_ARGS__)
#define PLB3D_FACADE_DEF_FWD(result, name, ...)                                                     \
    result name(PLB3D_MAP(PLB3D_FACADE_PARAM, __VA_ARGS__)) {                                      \
        return lib().name(PLB3D_MAP(PLB3D_FACADE_PASS, __VA_ARGS__));                              \
    }
// Takes a facade byte back to the operation's own type; for a bool, a byte of 2 becomes true, not
// its low bit.
#define PLB3D_FACADE_PASS(type, name) static_cast<type>(name)
#define PLB3D_FACADE_DEF_OWN(...)
#define PLB3D_FACADE_DEF_VA(...)
#define PLB3D_FACADE_DEF_NONE(...)
#include "inc/primlib_3d_slots.inc"

// Changes the object only. The library type stays as it was, and the two packet functions below
// still choose their path by that type.
void plb_3d_test_set_current(Primlib_3d* lib) { plb_3d_set_current(lib); }

// Repeats the initial values above by hand, so a changed default has to be changed in both places.
// Dropping the packet object makes the next packet_object call fetch it again.
void plb_3d_reset_state() {
    plb_3d_current_reset_state();
    g_packet_object = nullptr;
    g_bias[0] = g_bias[1] = g_bias[2] = 0;
    g_factors[0] = g_factors[1] = 0.25f;
    g_factors[2] = 1.0f;
}

void set_unused_flag(u8) {}

// Only stores the values: the library sees them at the next set_biased_viewport_offset, and plain
// set_viewport_offset ignores them.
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
// The list must hold as many image pointers as count says. The result is kept in a local so that
// va_end runs before the return.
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

// Sets both the current object and the recorded type. They have to agree, because
// send_packet_opcode37 and send_packet_opcode32 test the type and then use the current object.
void select_primlib_3d(u8 type) {
    switch (type) {
        case PRIMLIB_3D_STD: plb_3d_set_current(PrimLib3D_std::instance()); break;
        case PRIMLIB_3D_PM4: plb_3d_set_current(PrimLib3D_pm4::instance()); break;
        default: QRL_assert_failed("0", "plb_3d", __LINE__);
    }
    primlib_set_3d_type(type);
}

// Keeps a library that was selected beforehand and falls back to the standard one only when the
// type is still NONE. The else branch selects nothing, so the current object must already be set
// there.
void Primlib_3d::init() {
    if (primlib_3d_type() == PRIMLIB_3D_NONE) {
        Primlib::print("\nPrimlib_3d::init is Selecting the Standard Primlib Libraries:\n");
        select_primlib_3d(PRIMLIB_3D_STD);
    } else {
        Primlib::print("\nIgnoring \"Korva4Select\" registry and using the test selected 3D library type.\n");
        if (primlib_3d_type() == PRIMLIB_3D_PM4) Primlib::print("Primlib_3d::init is using the KORVA4 Primlib Libraries:\n");
        else Primlib::print("Primlib_3d::init is using the Standard Primlib Libraries:\n");
    }
    lib().init_3d_defaults();
}

// Unlike init(), this replaces any earlier selection.
void Primlib_3d::init(bool use_packets) {
    if (use_packets) {
        Primlib::print("\nPrimlib_3d::init is Selecting the KORVA4 Primlib Libraries:\n");
        select_primlib_3d(PRIMLIB_3D_PM4);
    } else {
        Primlib::print("\nPrimlib_3d::init is Selecting the Standard Primlib Libraries:\n");
        select_primlib_3d(PRIMLIB_3D_STD);
    }
    lib().init_3d_defaults();
}

namespace {
// The packet object, fetched on first use; marked initialised then when asked.
Primlib_3d& packet_object(bool mark) {
    // The mark counts only on the call that finds the pointer null; later calls return the same
    // object untouched.
    if (g_packet_object == nullptr) {
        g_packet_object = PrimLib3D_pm4::instance();
        if (mark) g_packet_object->setInitialized();
    }
    return *g_packet_object;
}
}  // namespace

// With another library current, the packet goes out through the packet object and the current
// library stays selected.
void send_packet_opcode37(u32 dword0, u32 dword1, u32 dword2) {
    if (primlib_3d_type() == PRIMLIB_3D_PM4) {
        lib().send_packet_opcode37(dword0, dword1, dword2);
        return;
    }
    packet_object(true).send_packet_opcode37(dword0, dword1, dword2);
    // The result needs no test: a time-out ends in an assertion inside wait_cp_idle, and otherwise
    // it returns false.
    wait_cp_idle();
}

// Takes the same two paths as send_packet_opcode37, but neither marks the packet object nor waits
// after the packet.
void send_packet_opcode32(u32 dword0, u32 dword1, u32 dword2) {
    if (primlib_3d_type() == PRIMLIB_3D_PM4) {
        lib().send_packet_opcode32(dword0, dword1, dword2);
        return;
    }
    packet_object(false).send_packet_opcode32(dword0, dword1, dword2);
}

// The face as a boolean: a face of 2 is face 1 here.
void set_tcl_light_model_b11(u8 value, u8 face) { lib().set_tcl_light_model_b11(value, as_bool(face) ? 1 : 0); }
void set_tcl_light_model_b11_13(u8 value, u8 face) { set_tcl_light_model_b11(value, face); }
// Other integer types pick the header's template, which reduces the face to 0 or 1 before calling
// this byte form. A face of 256 therefore counts as set instead of being cut to a zero byte.
void set_tcl_emissive_source(u8 source, u8 back) { lib().set_tcl_emissive_source(source, as_bool(back)); }
void set_tcl_ambient_source(u8 source, u8 back) { lib().set_tcl_ambient_source(source, as_bool(back)); }
void set_tcl_diffuse_source(u8 source, u8 back) { lib().set_tcl_diffuse_source(source, as_bool(back)); }
void set_tcl_specular_source(u8 source, u8 back) { lib().set_tcl_specular_source(source, as_bool(back)); }
