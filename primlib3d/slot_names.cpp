// The names of the 3D library's virtual operations, in slot order, for the
// reports of operations that are not built yet.  The compiler holds them
// against the rows of the declared operations.
#include "inc/primlib_3d.h"

// The position in this list is the slot number: "set_input_vertex_format" is slot 0 and
// "draw_rect_t1" slot 7. Adding or removing a name therefore moves every later one. A forgotten
// comma does the same, because C++ joins neighbouring string literals into one. Too many names
// fail to compile, but too few leave null pointers at the end, which Primlib_3d::not_built would
// pass to snprintf. That function reads the table from another source file, so the header's
// declaration has to give it external linkage; constexpr alone would keep it local to this one.
constexpr const char* primlib3d_slot_names[PRIMLIB3D_SLOTS] = {
    "set_input_vertex_format", "set_output_vertex_format", "draw_rect", "draw_triangle", "draw_line",
    "draw_point", "draw_vertices", "draw_rect_t1", "draw_triangle_t1", "draw_line_t1", "draw_point_t1",
    "draw_rect_t2", "draw_triangle_t2", "draw_line_t2", "draw_point_t2", "draw_rect_t3", "draw_triangle_t3",
    "draw_line_t3", "draw_point_t3", "draw_rect_t4", "draw_triangle_t4", "draw_line_t4", "draw_point_t4",
    "draw_rect_t5", "draw_triangle_t5", "draw_line_t5", "draw_point_t5", "draw_rect_t6", "draw_triangle_t6",
    "draw_line_t6", "draw_point_t6", "draw_rect_f1", "draw_triangle_f1", "draw_line_f1", "draw_point_f1",
    "draw_vertices_t1", "set_vertex_format", "set_vertex_format_1", "set_output_vertex_format_0",
    "set_output_vertex_format_1", "draw_primitive", "draw_aos_primitive", "getInitialized", "setInitialized",
    "init_3d_defaults", "set_stipple_pattern", "set_stipple_offset", "set_color_buffer",
    "set_texture_stroute", "send_packet_opcode37", "set_hiz_offset", "set_hiz_read_index",
    "set_hiz_write_index", "write_hiz_dword", "set_line_pattern", "set_line_pattern_flags", "set_line_state",
    "set_re_cntl_b5", "set_jitter_table", "set_re_cntl_b4", "set_re_cntl_texture_flag", "set_re_cntl_pair",
    "set_re_cntl_b16", "set_re_cntl_b18", "set_re_cntl_b20", "set_re_cntl_b22", "set_re_cntl_b24",
    "set_re_cntl_b26", "set_re_cntl_b3", "set_front_face_dir", "set_vertex_pixel_center", "set_round_mode",
    "set_se_cntl_b30", "set_back_face_mode", "set_front_face_mode", "set_txfilter_b30", "set_txformat_b27",
    "set_txmulti_ctl_b0", "set_txformat_x_bits16_18", "set_txmulti_ctl_b0_dup", "set_txmulti_ctl_b1",
    "set_txmulti_stroute", "set_txmulti_ctl_b24", "set_flat_shade_vertex", "set_diffuse_shade",
    "set_alpha_shade", "set_specular_shade", "set_viewport_xy_enable", "set_viewport_x_enable",
    "set_viewport_y_enable", "set_viewport_z_enable", "set_fog_color_rgb", "set_fog_shade", "set_se_cntl_b24",
    "set_fog_color", "set_fog_enable", "set_specular_enable", "set_texture_lod_bias", "set_tex_size_b30",
    "set_tex_size_b31", "set_texture_filter", "set_texture_clamp", "set_texture_clamp_str", "set_texture",
    "set_txformat_b5", "set_blend_unit_enable", "set_pp_cntl_x_b31", "set_texture_enable",
    "set_texture_offset", "set_txpitch_b30", "set_texture_border_color", "set_txfilter_b5",
    "set_texture_factor", "set_texture_factor_sign", "set_blend_c1_texture", "set_blend_c1_select",
    "set_blend_c1_rotate", "set_blend_c1_b20", "set_blend_a1_select", "set_blend_a1_texture",
    "set_blend_c1_b12", "set_blend_a1_b12", "set_blend_c1_scale", "set_blend_a1_scale",
    "set_blend_unit_color", "set_blend_unit_alpha", "set_blend_a1_b20", "set_blend_c1_b0", "set_blend_c1_b4",
    "set_blend_a1_b0", "set_blend_a1_b4", "set_blend_c0_mod_bit1", "set_blend_c0_mod_bit2",
    "set_blend_c0_mod_bit3", "set_blend_c0_mod_bit0", "set_blend_c1_b26", "set_blend_a1_b26",
    "set_blend_a0_mod_bit1", "set_blend_a0_mod_bit2", "set_blend_a0_mod_bit3", "set_blend_a0_mod_bit0",
    "set_blend_a0_arg_a_mods", "set_blend_a0_arg_b_mods", "set_blend_a0_arg_c_mods",
    "set_blend_c0_arg_a_mods", "set_blend_c0_arg_b_mods", "set_blend_c0_arg_c_mods", "set_pixel_alpha_args",
    "set_pixel_color_args", "set_address_alpha_args", "set_address_color_args", "set_blend_c0_op",
    "set_blend_a0_op", "set_blend_color", "set_blend_enable", "set_alpha_blend_func", "set_blend_func",
    "set_alpha_blend_func_int", "set_blend_func_int", "set_zstencil_b27", "set_z_enable", "set_z_func",
    "set_depth_buffer", "set_stencil_enable", "set_stencil_ops", "set_stencil_mask", "set_stencil_ref",
    "set_stencil_write_mask", "set_z_write_enable", "set_colorpitch_b17", "set_colorpitch_b16",
    "set_colorpitch_b18", "set_depthpitch_b18", "set_dstcache_mode_b8", "set_rb3d_cntl_b6", "set_rop",
    "set_zcache_flush", "set_z_compression_enable", "set_zcache_mode_b24", "set_zcache_mode_b25",
    "set_zcache_mode_b27", "set_zcache_free", "set_zcache_ctlstat_b31", "set_force_z_dirty",
    "set_z_decompression_enable", "set_zpass_addr", "set_zpass_data", "set_isync_cntl_b0",
    "set_isync_cntl_b1", "set_isync_cntl_b2", "set_isync_cntl_b3", "set_txfilter0_b21", "set_txfilter_b21",
    "upload_texture", "upload_texture_va", "upload_tiled_texture", "set_pp_cntl_b10", "set_noop_flag197",
    "set_noop_flag198", "check_id", "set_noop_flag200", "set_noop_flag201", "set_txformat_b29",
    "set_pp_misc_b16", "set_chroma_color", "set_chroma_mask", "set_txoffset_b0", "set_txoffset_b3",
    "set_txoffset_b2", "set_fog_mode", "set_fog_table_index", "write_fog_table_data", "set_pp_misc_b0",
    "set_pp_cntl_b23", "set_txformat_b28", "set_txformat_x_b16", "set_cube_face_size", "set_pp_misc_b24",
    "set_cube_face_offset", "set_cube_face_offset_b0", "set_cube_face_offset_b3", "set_cube_face_offset_b2",
    "set_plane_mask", "set_rb3d_cntl_b2", "set_dstcache_mode_b0", "set_dstcache_mode_b16",
    "set_dstcache_ctlstat_b0", "set_dstcache_ctlstat_b2", "set_antialias_mode", "set_pp_cntl_b19",
    "set_color_compare", "set_color_compare_flip", "set_scissor", "set_re_cntl_b1", "set_top_left",
    "set_aux_scissor", "set_aux_scissor_b20", "set_depth_xy_offset", "set_wide_line_enable", "set_vf_cntl",
    "set_vf_cntl_b6", "set_vf_cntl_b11", "set_vf_cntl_b9", "set_min_vertex_index", "set_max_vertex_index",
    "set_vtx_state_cntl_b18", "set_vtx_color_flag", "set_vtx_color_mode", "write_vertex_state",
    "set_vertex_state_indices", "begin_primitive", "end_primitive", "set_immediate_flag", "emit_position2",
    "emit_position3", "emit_position4", "emit_normal", "emit_matrix_select", "emit_color3", "emit_color4",
    "emit_color_packed", "emit_texcoord1", "emit_texcoord2", "emit_texcoord3", "emit_texcoord4",
    "emit_point_size", "emit_fog", "emit_shininess", "emit_blend_weight", "set_num_arrays",
    "set_num_arrays_b4", "set_num_arrays_b14", "set_aos_attr", "set_aos_addr", "send_packet_opcode32",
    "set_zmask_offset", "set_zmask_write_index", "write_zmask_dword", "set_depth_clear_value",
    "set_perf_cntl_b2", "set_perf_cntl_b3", "set_perf_counter_sel", "set_perf_counter_sel2",
    "set_perf_counter_sel3", "set_pp_cntl_b31_perf_on", "set_pp_cntl_b31_perf_off", "set_pp_src_offset",
    "set_mc_buf_offset", "set_mc_buf_base", "set_mc_src_indices", "set_mc_flags", "set_mc_cntl_b29",
    "set_mc_src1", "set_mc_src2", "set_mc_dst", "start_mc", "set_solid_color", "set_texture_cyl_wrap",
    "set_noop_flag298", "set_viewport_offset", "set_viewport_scale", "set_w0_range", "set_tcl_enable",
    "set_vap_cntl_b1", "set_vap_cntl_b2", "set_vap_cntl_b3", "set_vap_cntl_b4", "set_vap_cntl_b17",
    "set_vap_cntl_num", "set_vap_cntl_b22", "reset_tcl_state", "fill_tcl_memory", "fill_tcl_scalar_memory",
    "set_tcl_material_all", "set_tcl_vector_index", "write_tcl_vector", "write_tcl_vector_ptr",
    "read_tcl_vector", "read_tcl_vector_ptr", "load_tcl_matrix", "set_tcl_light_ambient",
    "set_tcl_light_ambient_ptr", "set_tcl_light_diffuse", "set_tcl_light_diffuse_ptr",
    "set_tcl_light_specular", "set_tcl_light_specular_ptr", "set_tcl_light_position",
    "set_tcl_light_direction", "set_tcl_light_attenuation", "load_tcl_matrix184", "set_tcl_user_clip_plane",
    "set_tcl_global_ambient", "set_tcl_global_ambient_ptr", "set_tcl_eye_vector_w", "set_tcl_eye_vector",
    "set_tcl_material_emissive", "set_tcl_material_emissive_ptr", "set_tcl_material_ambient",
    "set_tcl_material_ambient_ptr", "set_tcl_material_diffuse", "set_tcl_material_diffuse_ptr",
    "set_tcl_material_specular", "set_tcl_material_specular_ptr", "set_tcl_material_shininess",
    "set_tcl_scalar_index", "write_tcl_scalar", "read_tcl_scalar", "set_tcl_light_scalar16",
    "set_tcl_light_scalar0", "set_tcl_light_scalar24", "set_tcl_light_scalar32", "set_tcl_light_scalar40",
    "set_tcl_light_scalar48", "set_tcl_light_scalar8", "set_tcl_scalar_128", "set_tcl_scalar_129",
    "set_tcl_scalar_130", "set_tcl_scalar_131", "set_tcl_output_comp_b0", "set_tcl_output_comp_b8",
    "set_tcl_output_comp_b31", "set_tcl_output_comp_b9", "set_tcl_input_vector_select",
    "set_tcl_output_comp_b24", "set_tcl_output_comp_b25", "set_tcl_matrix_select0", "set_tcl_matrix_select1",
    "set_tcl_matrix_select2", "set_tcl_matrix_select3", "set_tcl_ucp_blend_b0_b1", "set_tcl_ucp_blend_b0",
    "set_tcl_ucp_blend_b1", "set_tcl_user_clip_plane_enable", "set_tcl_blend_mode0", "set_tcl_blend_mode1",
    "set_tcl_blend_mode2", "set_tcl_blend_mode3", "set_tcl_ucp_blend_b11", "set_tcl_light_model_b16",
    "set_tcl_light_model_b10", "set_tcl_blend_op_count", "set_tcl_ucp_blend_b15", "set_tcl_ucp_blend_b16",
    "set_tcl_ucp_blend_b17", "set_tcl_ucp_blend_b18", "set_tcl_ucp_blend_b22", "set_tcl_ucp_blend_b23",
    "set_tcl_ucp_blend_b24", "set_tcl_ucp_blend_b25", "set_tcl_cull_method", "set_tcl_ucp_blend_b28",
    "set_tcl_ucp_blend_b29", "set_tcl_ucp_blend_b30", "set_vap_cntl_b16", "set_tcl_tex_proc_0a",
    "set_tcl_tex_proc_0b", "set_tcl_tex_proc_0_b16", "set_tcl_tex_proc_1", "set_tcl_tex_proc_2",
    "set_tcl_tex_proc_3", "set_tcl_lighting_enable", "set_tcl_light_model_b1", "set_tcl_light_model_b2",
    "set_tcl_light_model_b3", "set_tcl_light_model_b4", "set_tcl_light_model_b5", "set_tcl_light_model_b6",
    "set_tcl_light_model_b7", "set_tcl_light_model_b8", "set_tcl_light_model_b9", "set_tcl_light_model_b11",
    "set_tcl_light_model_b15", "set_tcl_emissive_source", "set_tcl_ambient_source", "set_tcl_diffuse_source",
    "set_tcl_specular_source", "set_tcl_light_enable", "set_tcl_light_flag1", "set_tcl_light_flag2",
    "set_tcl_light_flag3", "set_tcl_light_flag4", "set_tcl_light_flag5", "set_tcl_light_flag6",
    "set_tcl_light_flag7", "set_hos_control", "set_hos_cntl_1_low", "set_hos_level_16", "set_hos_level_20",
    "set_hos_interp_order", "set_tcl_vector_429", "set_tcl_vector_430", "set_tcl_vector_431",
    "set_tcl_vector_432", "set_tcl_vector_433", "set_pvs_first_instruction",
    "set_pvs_xform_valid_instruction", "set_pvs_last_instruction", "set_pvs_const_start", "set_pvs_const_end",
    "load_vertex_shader_file", "set_pvs_constant", "set_pvs_instruction", "dump_pvs_draw",
    "set_per_vtx_mtx_0", "set_per_vtx_mtx_1", "set_per_vtx_mtx_2", "set_input_vector_addr_0_0",
    "set_input_vector_addr_1_0", "set_input_vector_addr_1_8", "set_input_vector_addr_2_0",
    "set_input_vector_addr_2_8", "set_input_vector_addr_2_16", "set_input_vector_addr_2_24",
    "set_input_vector_addr_3_0", "set_input_vector_addr_3_8", "set_point_sprite_mode",
    "set_point_sprite_flags", "set_point_sprite_b17", "set_tcl_vector_458", "set_tcl_vector_459",
    "set_tcl_vector_460", "set_tcl_vector_461", "set_point_size", "set_point_size_max", "set_line_width",
    "set_prog_stream_enable", "set_prog_stream", "flush_tcl_state", "preset_dot2_add", "set_rot_matrix",
    "set_lumi_matrix", "preset_t0_plus_t1", "preset_tfa_t1_tf1a", "preset_t0_times_t1",
    "set_txformat_x_coordinate", "set_txmulti_ctl_b1_all", "set_zstencil_b8", "set_perf_cntl_b6",
    "set_perf_cntl_b4", "set_texture_depth", "set_txformat_x_b8", "set_txformat_x_b9", "set_txformat_x_b4",
    "set_txformat_x_level", "set_txformat_x_pass", "set_pp_cntl_x_texture_flag", "set_pp_cntl_x_b6",
    "set_shadow_only_a", "set_shadow_float_a", "set_shadow_float_b", "set_se_cntl_b17_shadow",
    "set_se_cntl_b16_shadow", "set_se_cntl_b18_shadow", "set_w_bias", "floor_log2", "set_dstperf_b0",
    "set_dstperf_b4", "set_dstperf_b5", "set_dstperf_b8", "set_dstperf_b12", "set_dstperf_b13",
    "set_zperf_b0", "set_zperf_b4", "set_zperf_b5", "set_zperf_b8", "set_zperf_b12", "set_zperf_b13",
    "set_pd1_data_b0", "set_crc_cntl", "read_crc", "compare_crc", "call_slot0", "tile_offset_32",
    "tile_offset_8", "tile_offset_32b", "blocks_of_256", "blocks_of_64", "octets_needed", "generate_texture",
    "replicate_six", "draw_textured_quad_t1", "draw_textured_quad_t2", "make_gradient_image",
    "fill_pattern_table", "random_below", "random_below2", "set_random_seed",
};

namespace {
// Compares two texts while compiling, so that the assertions below can use it; the standard strcmp
// is not constexpr. Case and length both count, and neither pointer may be null. If a declared
// slot lay in a part of the table left without a name, reading through the null pointer would not
// be a constant expression, and the build would stop there instead of accepting the row.
constexpr bool same_text(const char* a, const char* b) {
    // Testing only a for its end is enough. If b ends first, its zero differs from the character
    // still standing in a, and the second condition stops the loop. If both end together, the
    // first condition stops it before either pointer moves past its terminator.
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    // True only if both stopped on the terminator. For "draw_line" against "draw_line_t1" the loop
    // halts with zero in a and an underscore in b, so a name that is merely the beginning of
    // another is refused. This matters here, as many names differ from a neighbour by their suffix
    // alone.
    return *a == *b;
}

// The declared operations stand in slot order, each under its own name.
constexpr int declared_slots[] = {
#define PLB3D_SLOT(slot, ...) slot,
#define PLB3D_SLOT_VA(slot, ...) slot,
#include "inc/primlib_3d_slots.inc"
};
// Checks that the slot numbers of the declared rows strictly increase. It looks at the numbers
// alone; whether each number carries the right name is settled by the assertions further down. The
// two checks complement each other: two rows swapped together with their numbers would still match
// their names and only fail here, while a row with a wrong name but a fitting number passes here
// and fails there.
constexpr bool in_slot_order() {
    // Starts at 1 because each entry is compared with the one before it, so a single row passes
    // without a comparison. The count comes from the array itself and follows the rows in the
    // include file, with no constant to keep in step.
    for (unsigned i = 1; i < sizeof declared_slots / sizeof declared_slots[0]; ++i)
        if (declared_slots[i] <= declared_slots[i - 1]) return false;
    // Gaps are accepted: 0, 1, 3 passes, while 0, 1, 1 fails at i = 2 because equal numbers are
    // refused as well. A slot without a row is thus no error, but its name in the table is then
    // not compared by the row assertions.
    return true;
}
// Evaluated during compilation, so it costs nothing at run time. It carries no message of its own
// and does not say which row is at fault; look for the first number in the rows that is not above
// its predecessor.
static_assert(in_slot_order());
}  // namespace

// Turns each row into one assertion that the table's entry at that slot spells the row's operation
// name. A row of slot 2 named draw_line would stop the build with "slot 2 is not draw_line", since
// the table has "draw_rect" there. A slot number outside the table also fails, as reading past an
// array is not allowed in a constant expression. The rows were expanded above with another meaning
// of this macro; that definition must be gone by now, because C++ forbids redefining a macro with
// a different body.
#define PLB3D_SLOT(slot, body, facade, result, name, ...) \
    static_assert(same_text(primlib3d_slot_names[slot], #name), "slot " #slot " is not " #name);
// Rows of operations with variable arguments get the same name check, as the extra arguments play
// no part in it. The alias has no parameter list on purpose: the row's arguments go straight to
// PLB3D_SLOT, where # turns them into text exactly as written. Passed through a macro with
// parameters, a name that happened to be a macro itself would be expanded first and compared in
// its expanded form.
#define PLB3D_SLOT_VA PLB3D_SLOT
#include "inc/primlib_3d_slots.inc"

// Each second name's row names its slot by the slot's first name.
#define PLB3D_RENAMED(slot, name, second_name, facade) \
    static_assert(same_text(primlib3d_slot_names[slot], #name), "slot " #slot " is not " #name);
#include "inc/primlib_3d_renamed.inc"
