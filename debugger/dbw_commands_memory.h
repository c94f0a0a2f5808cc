// The register debugger's memory, display and pointer commands: dumps,
// fills, searches and copies of video and physical memory, the offset
// conversions, the window moves, the panning and its readings, and the two
// pointer modes (the offset under the pointer and the zoom).
#pragma once
#include "debugger/dbw_call.h"
#include "inc/qrl_types.h"

// d, dv, dvl; f, fv; s, sv; c, cv; xy2off, off2xy.
void dbw_dump_physical(DbwCall& call);
void dbw_dump_video(DbwCall& call);
void dbw_dump_video_lines(DbwCall& call);
void dbw_fill_physical(DbwCall& call);
void dbw_fill_video(DbwCall& call);
void dbw_search_physical(DbwCall& call);
void dbw_search_video(DbwCall& call);
void dbw_copy_physical(DbwCall& call);
void dbw_copy_video(DbwCall& call);
void dbw_xy_to_offset(DbwCall& call);
void dbw_offset_to_xy(DbwCall& call);

// move; movebase, movebasex, movembase; getmbase, getbase, getbasex, getmaxy.
void dbw_move_window(DbwCall& call);
void dbw_pan_line(DbwCall& call);
void dbw_pan_x(DbwCall& call);
void dbw_pan_surface(DbwCall& call);
void dbw_get_surface(DbwCall& call);
void dbw_get_line(DbwCall& call);
void dbw_get_x(DbwCall& call);
void dbw_get_maxy(DbwCall& call);

// getoff; zoom, zoomw.
void dbw_get_offset(DbwCall& call);
void dbw_zoom(DbwCall& call);
void dbw_zoom_white(DbwCall& call);

// The bytes of video memory the commands may reach: the screen description's
// memory, as far as the aperture mapping goes.
u32 dbw_video_bytes(const DbwCall& call);
// True when the whole screen at the view origin (x, line) and that surface
// start offset lies in video memory.
bool dbw_view_fits(const DbwCall& call, i64 x, i64 line, u64 surface_offset);
// The largest view line at x whose screen lies in video memory, -1 when none.
i64 dbw_last_view_line(const DbwCall& call, i64 x);
// Pans the display to a new line, x or surface start offset (-1, -1 and
// 0xFFFFFFFF leave one as it is) with the window kept at its place.
void dbw_pan(DbwCall& call, i32 line, i32 x, u32 surface_offset);
