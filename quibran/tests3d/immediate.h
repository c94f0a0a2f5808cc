// The immediate-mode vertex layer of the 3D tests: the caller chooses the
// vertex formats and how many vertices a primitive may hold, opens a
// primitive with a type and a walk, sets the current colour, normal, blend
// weights and texture coordinates, gives vertices and closes the primitive.
// On close the layer uploads the vertices into the command processor's
// vertex area, loads the transform-and-lighting matrices and starts the draw
// by packets (ring, IB or IB2) or by register writes.  One primitive is open
// at a time; all state is the module's.
#pragma once
#include "inc/qrl_types.h"

// Two vertex-format words: SE_VTX_FMT_0 and SE_VTX_FMT_1 for the input
// format, SE_TCL_OUTPUT_VTX_FMT_0 and _1 for the output format.
struct ImmFormatPair {
    u32 fmt0;
    u32 fmt1;
};

// Transform modes: vertices as given, multiplied in software by projection ×
// model-view, or transformed by the engine's TCL unit.
constexpr u8 IMM_XFORM_NONE = 0, IMM_XFORM_SOFTWARE = 1, IMM_XFORM_TCL = 2;
// Emit paths: packets of the packet library; any other value register writes.
constexpr u8 IMM_EMIT_PACKETS = 1, IMM_EMIT_REGISTERS = 2;
// Packet buffers of the packet path.
constexpr u8 IMM_BUFFER_RING = 0, IMM_BUFFER_IB = 1, IMM_BUFFER_IB2 = 2;
// Walks: indexed, vertex list, vertex data in the command stream.
constexpr u8 IMM_WALK_INDEXED = 1, IMM_WALK_LIST = 2, IMM_WALK_DATA = 3;
constexpr u32 IMM_MAX_ARRAYS = 12;
// The address of an unset vertex-area allocator.
constexpr u32 IMM_UNSET = 0xFFFFFFFF;

// The layer's state, for reading.
struct ImmState {
    u8 transform_mode = IMM_XFORM_SOFTWARE;
    u8 emit_path = IMM_EMIT_PACKETS;
    u8 packet_buffer = IMM_BUFFER_RING;
    i32 vertex_capacity = 128;
    ImmFormatPair input{0, 0};
    ImmFormatPair output{0, 0};
    bool interleaved = false;
    u32 draw_control = 0;  // the SE_VF_CNTL image of the open primitive
    u8 walk = 0;
    u32* host = nullptr;   // the open primitive's vertices
    i32 vertex_count = 0;
    u32* indices = nullptr;
    bool betweenBeginEnd = false;
    // The vertex area: where the primitive's data lives and the end of it.
    u32 alloc_current = IMM_UNSET;
    u32 alloc_end = IMM_UNSET;
    // The arrays: their number, each one's dwords per vertex and host data.
    u32 num_arrays = 0;
    u32 array_dwords[IMM_MAX_ARRAYS] = {};
    u32* array_host[IMM_MAX_ARRAYS] = {};
    // The current attributes.
    float blend_weights[4] = {};
    float normal[3] = {};
    float color[2][4] = {};
    float tex[6][4] = {};
    u8 tex_mode[6] = {};
};
const ImmState& imm_state();

// Mode 2 also enables the TCL unit; 0 and 1 disable it.
void imm_set_transform_mode(u8 mode);
u8 imm_get_transform_mode();
void imm_set_vertex_format(const ImmFormatPair* pair);
ImmFormatPair* imm_get_vertex_format();
// Stores the pair and writes both output-format registers at once.
void imm_set_output_format(const ImmFormatPair* pair);
ImmFormatPair* imm_get_output_format();
// Path 1 sets the packet library up when it is not yet.
void imm_set_emit_path(u8 path);
u8 imm_get_emit_path();
// IB or IB2 only when the FIFO record has indirect-buffer memory, else the ring.
void imm_set_packet_buffer(u8 which);
u8 imm_get_packet_buffer();
void imm_set_vertex_capacity(i32 n);
i32 imm_get_vertex_capacity();
void imm_set_interleaved(bool on);

// The current attributes.
void imm_blend_weights(float w0, float w1, float w2, float w3);
void imm_normal(float x, float y, float z);
// which 0 sets colour 0, any other colour 1.
void imm_color(u8 which, float r, float g, float b, float a);
// Stored by the unit's mode: 0 (s, t, q, r), 1 (s, t, r, q), 2 and 3 (s, r, 0, 0).
void imm_tex_coord(u8 unit, float s, float t, float r, float q);
// For units 0 to 5: the mode (below 4) and RE_CNTL bits 16 + 2·unit, 17 + 2·unit.
void imm_tex_coord_mode(u8 unit, u8 mode);

// The primitive.
void imm_begin(u8 type, u8 walk);
void imm_vertex(float x, float y, float z, float w);
void imm_end();
// The index list of capacity entries: from the list, or 0, 1, 2, ... for null.
void imm_set_indices(const u32* list);
// Dwords per vertex of the input format.
u32 imm_vertex_dwords();
// The chip address of `bytes` in the vertex area, behind the last primitive
// or, when that does not fit, at the area's start after an idle wait.
u32 imm_alloc_vertex_buffer(u32 vertBufSizeBytes);
// The arrays, the TCL matrices and the draw of the closed primitive.
void imm_emit_draw();

// The layer as at load time: modes, formats, capacity, allocator and
// current attributes; no primitive open.
void immediate_reset_state();
