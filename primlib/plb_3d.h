// The 3D library facade: the current 3D library object and one free function
// per operation of Primlib_3d that calls it on the current object.
#pragma once
#include <type_traits>

#include "inc/primlib_3d.h"
#include "inc/qrl_types.h"

// The current object (plb_3d_current(), inc/primlib_3d.h) is null until a
// library is selected.
// Makes a test's object the current one.
void plb_3d_test_set_current(Primlib_3d* lib);
void plb_3d_reset_state();

// A bool of an operation is any byte at the facade, passed on as 0 or 1.
template <class T>
using Plb3dArg = std::conditional_t<std::is_same_v<T, bool>, u8, T>;
#define PLB3D_FACADE_PARAM(type, name) Plb3dArg<type> name

// The forwarding functions, from the rows of the operations.
#define PLB3D_SLOT(slot, body, facade, result, name, ...) PLB3D_CAT(PLB3D_FACADE_DECL_, facade)(result, name, __VA_ARGS__)
#define PLB3D_FACADE_DECL_FWD(result, name, ...) result name(PLB3D_MAP(PLB3D_FACADE_PARAM, __VA_ARGS__));
#define PLB3D_FACADE_DECL_OWN(...)
#define PLB3D_FACADE_DECL_VA(...)
#define PLB3D_FACADE_DECL_NONE(...)
#include "inc/primlib_3d_slots.inc"

// The second names of renamed slots (inc/primlib_3d_renamed.inc): each
// forwards to the slot's operation on the current object, its arguments
// taken as the slot's facade function takes them.
template <auto Method>
struct Plb3dForward;
template <class R, class... P, R (Primlib_3d::*Method)(P...)>
struct Plb3dForward<Method> {
    static R call(Plb3dArg<P>... a) { return (plb_3d_current()->*Method)(static_cast<P>(a)...); }
};
#define PLB3D_RENAMED(slot, name, second_name, facade) PLB3D_CAT(PLB3D_RENAMED_, facade)(name, second_name)
#define PLB3D_RENAMED_FWD(name, second_name) \
    inline constexpr auto& second_name = Plb3dForward<&Primlib_3d::name>::call;
#define PLB3D_RENAMED_ONLY PLB3D_RENAMED_FWD
#define PLB3D_RENAMED_OWN(...)
#include "inc/primlib_3d_renamed.inc"

// The light model's two-sided field and the colour sources, each in two
// argument forms that behave alike: bytes, or any integers; the face goes
// on as a boolean.
template <class Value, class Face>
concept Plb3dOtherForm = std::is_integral_v<Value> && std::is_integral_v<Face> &&
                         !(std::is_same_v<Value, u8> && std::is_same_v<Face, u8>);
#define PLB3D_TWO_FORMS(name, method)                             \
    void name(u8 value, u8 face);                                 \
    template <class Value, class Face>                            \
        requires Plb3dOtherForm<Value, Face>                      \
    void name(Value value, Face face) {                           \
        method(static_cast<u8>(value), static_cast<u8>(face != 0)); \
    }
PLB3D_TWO_FORMS(set_tcl_light_model_b11, set_tcl_light_model_b11)
PLB3D_TWO_FORMS(set_tcl_light_model_b11_13, set_tcl_light_model_b11)
PLB3D_TWO_FORMS(set_tcl_emissive_source, set_tcl_emissive_source)
PLB3D_TWO_FORMS(set_tcl_ambient_source, set_tcl_ambient_source)
PLB3D_TWO_FORMS(set_tcl_diffuse_source, set_tcl_diffuse_source)
PLB3D_TWO_FORMS(set_tcl_specular_source, set_tcl_specular_source)
#undef PLB3D_TWO_FORMS

// The functions of their own.
// Makes the standard (1) or packet (2) back end the current object and sets
// the library type; any other type fails "0".
void select_primlib_3d(u8 type);
// The two packets only the packet back end sends: through the current
// object when it is the packet one, otherwise through the packet object
// (made on first use; 0x37 marks it initialised once and waits for the
// command processor after each packet).
void send_packet_opcode37(u32 dword0, u32 dword1, u32 dword2);
void send_packet_opcode32(u32 dword0, u32 dword1, u32 dword2);
// The library's operation that takes a flag and does nothing with it.
void set_unused_flag(u8 flag);
void set_viewport_offset_bias(float x, float y, float z);
void set_viewport_scale_factors(float x, float y, float z);

void set_re_cntl_b3(u8 on);
void set_re_cntl_b3_ex(u32 ignored, u8 on);
void set_blend_enable(u8 on);
// address, format, width, height, count, then count image pointers.
u32 upload_texture(u32 address, u8 format, u32 width, u32 height, u32 count, ...);
void set_viewport_offset(float x, float y, float z);
void set_biased_viewport_offset(float x, float y, float z);
void set_viewport_scale(float x, float y, float z);
void set_scaled_viewport_scale(float x, float y, float z);
