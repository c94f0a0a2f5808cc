// The 48 TV-out parameter sets: two TV standards, two chip groups and twelve
// modes.  Group a (the Ostra family) programs the external TV encoder on the
// VIP bus, group b (every other chip) the chip's own encoder.  Each set is a
// routine that fills a CRTC_PARAMETERS record: its FIFO table, then one
// value per field; the values come from the model in tvout_params.cpp.
#pragma once
#include <array>
#include <string>

#include "display/tvout.h"

enum TvoutGroup : u8 { TVOUT_GROUP_A, TVOUT_GROUP_B };
enum TvoutStandard : u8 { TVOUT_NTSC, TVOUT_PAL };

struct TvoutParamSet {
    TvoutGroup group;
    TvoutStandard standard;
    u16 width, lines;
};

// In the order group a NTSC, group b NTSC, group a PAL, group b PAL, each
// from 320x200 to 1024x768.
constexpr int TVOUT_MODE_COUNT = 12;
constexpr int TVOUT_PARAM_SET_COUNT = 4 * TVOUT_MODE_COUNT;
extern const std::array<TvoutParamSet, TVOUT_PARAM_SET_COUNT> TVOUT_PARAM_SETS;

// The set's name, tvout_params_<group>_<standard>_<width>x<lines>.
std::string tvout_param_set_name(const TvoutParamSet& set);

// The set's routine.  A group a set writes its table into tv_fifo and every
// field from ppll_cntl to lvds_pll_cntl, disp_output_cntl, disp_tv_out_cntl,
// byte_clk_aux_cntl and every tv_, crt_ and l54_ field; a group b set writes
// its table into chip_tv_fifo and every field from ppll_cntl to
// lvds_pll_cntl and every chip_tv_ field.  Neither touches the other
// group's fields.
void tvout_params_fill(const TvoutParamSet& set, CRTC_PARAMETERS* params);

// The set of a mode: 320 wide with 200 or 240 as half its lines, 640 wide
// with 350, 400 or 480 lines, 720 wide with 480 or 576 lines, or 400, 512,
// 800, 848 or 1024 wide with any lines.  Null for any other mode.
const TvoutParamSet* tvout_params_for_mode(TvoutGroup group, TvoutStandard standard, int width, int lines);
