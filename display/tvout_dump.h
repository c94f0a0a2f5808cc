// The TV-out register file of -gentvregs: the CRTC state captured after a
// CRTC2 mode set, written as a C source file that defines the encoder's
// FIFO table and a function filling a CRTC_PARAMETERS record, the form in
// which TV-out parameter sets are made.
#pragma once
#include <string>

#include "display/tvout.h"

struct DUALCRTC_MODESET;

// The file's name, its function's name part and its text for a record, the
// CRTC2 mode of the request and the TV standard the video BIOS reports.
// Variant a (Ostra adapters, the external encoder's fields) or b (the
// others, the chip's encoder's fields).
enum TvoutDumpVariant { TVOUT_DUMP_A, TVOUT_DUMP_B };
std::string tvout_dump_file_name(TvoutDumpVariant variant, u8 standard, int xres, int yres);
std::string tvout_dump_text(TvoutDumpVariant variant, const CRTC_PARAMETERS& params, u8 standard, int xres,
                            int yres);

// Writes the file for the captured record and the request's CRTC2 mode in
// the current directory: variant a on Ostra adapters, else variant b.  A
// file that cannot be written is one warning line in the log; the mode set
// goes on.
void tvout_dump_params(const CRTC_PARAMETERS* params, const DUALCRTC_MODESET* request);
void tvout_dump_params_b(const CRTC_PARAMETERS* params, const DUALCRTC_MODESET* request);
