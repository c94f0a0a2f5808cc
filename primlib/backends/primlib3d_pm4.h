// The packet 3D back end: the 3D library object that computes the standard
// back end's register values and sends them to the chip as PM4 packets of
// the packet library (vertex data inside type-3 draw packets, runs of
// registers as type-0 packets, single registers through the register-write
// path).  It also sends the two packets that only it carries.
#pragma once
#include "inc/primlib_3d.h"
#include "primlib/backends/backend3d.h"

class Korva4Lib;

class PrimLib3D_pm4 : public Primlib_3d {
  public:
    // The program's one object, made on first use and never destroyed; the
    // packet library is set up on creation when it is not yet.
    static PrimLib3D_pm4* instance();

    PLB3D_BACKEND_OVERRIDES

    // The vertex dword count of the last set_input_vertex_format.
    u32 vertex_dwords() const { return vertex_dwords_; }

  private:
    friend void primlib3d_pm4_reset_state();
    PrimLib3D_pm4();

    // Slots 2 to 5: formats, then one draw packet of the vertices.
    void draw_explicit(u32 type, const u32* const* vertices, u32 count);
    void draw_three(u32 type, u32 format, u32 vte, const u32* pV0, const u32* pV1, const u32* pV2, u32 out_format);

    // The walks of draw_primitive.
    void emit_state_registers(const ZEL_Primitive& prim);
    void emit_state_index_list(const ZEL_Primitive& prim);
    void draw_indexed_primitive(const ZEL_Primitive& prim);
    void draw_vertex_list_primitive(const ZEL_Primitive& prim);
    void draw_explicit_primitive(const ZEL_Primitive& prim);
    // Their shared steps.
    void walk_start(const ZEL_Primitive& prim);
    void walk0_start(const ZEL_Primitive& prim, bool index_form);
    void primitive_formats(const ZEL_Primitive& prim);
    void vte_bits(u8 vte);
    void compose_vf_cntl(const ZEL_Primitive& prim, bool with_streams);

    Korva4Lib* theKorva4Lib = nullptr;
    u32 vertex_dwords_ = 0;
};

// No object: the next instance() makes one on the packet library of the day.
void primlib3d_pm4_reset_state();
