// The standard 3D back end: the 3D library object that writes the setup
// engine's registers directly, each after one free command-FIFO entry, and
// keeps the shared register shadow in step.  It overrides the vertex-format
// and drawing operations; every other operation is the base's.
#pragma once
#include "inc/primlib_3d.h"
#include "primlib/backends/backend3d.h"

class PrimLib3D_std : public Primlib_3d {
  public:
    // The program's one object, made on first use and never destroyed.
    static PrimLib3D_std* instance();

    PLB3D_BACKEND_OVERRIDES

    // The vertex dword count of the last set_input_vertex_format.
    u32 vertex_dwords() const { return vertex_dwords_; }

  private:
    friend void primlib3d_std_reset_state();
    PrimLib3D_std();

    // Slots 2 to 5: formats, SE_VF_CNTL and the vertices through the data port.
    struct Draw;
    void draw_explicit(const Draw& d, const u32* const* vertices);
    void draw_three(u32 type, u32 format, u32 vte, const u32* pV0, const u32* pV1, const u32* pV2, u32 out_format);

    // The walks of draw_primitive.
    void draw_immediate_primitive(const ZEL_Primitive& prim);
    void emit_state_registers(const ZEL_Primitive& prim);
    void emit_state_index_list(const ZEL_Primitive& prim);
    void draw_indexed_primitive(const ZEL_Primitive& prim);
    void draw_vertex_list_primitive(const ZEL_Primitive& prim);
    void draw_explicit_primitive(const ZEL_Primitive& prim);
    // Their shared steps.
    void primitive_formats(const ZEL_Primitive& prim);
    void walk0_formats(const ZEL_Primitive& prim);
    void vte_bits(u8 vte);
    u32 primitive_vf_cntl(const ZEL_Primitive& prim);
    void send_indices(const ZEL_Primitive& prim);

    u32 vertex_dwords_ = 0;
};

// The object back to its constructed state, uninitialised.
void primlib3d_std_reset_state();
