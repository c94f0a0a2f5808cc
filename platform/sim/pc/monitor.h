// The monitor of the simulated PC.  On the real bench the operator answers a
// visual test by looking at the monitor; here the machine description may
// name a directory (key `monitor`), and each operator verdict prompt leaves
// there a PNG picture of what the board's active CRTC shows, read from the
// board's own state: its CRTC registers, its video memory and, for the
// palette depths, the DAC and the CRTC's palette.
#pragma once
#include <string>
#include <vector>

#include "inc/qrl_types.h"

namespace sim {

class Adapter;
class Machine;

// What a CRTC shows: 8-bit red, green, blue per pixel, rows top down.
struct MonitorPicture {
    u32 width = 0, height = 0;
    std::vector<u8> rgb;
};

// What the monitor has done in this run (tests read it).
struct MonitorState {
    u32 prompts = 0;                  // verdict prompts seen with a monitor
    std::vector<std::string> files;   // pictures written, in order
    u32 failures = 0;                 // pictures that could not be written
    std::string unannounced;          // the picture no key wait has named yet
};

// How a CRTC scans video memory, as the monitor and the outputs' signatures
// read it: the displayed size, the first byte and the bytes of a memory
// line, the pixel-width code and its bits, the CRTC's control word and
// palette, DAC_CNTL.
struct CrtcScan {
    u32 width, height;
    u32 start, line_bytes;
    u32 code, bits, gen_cntl;
    const u32* palette;  // the CRTC's 256 entries, 30-bit form
    u32 dac_cntl;
};
// What CRTC 1 or 2 scans; false when it shows no graphics mode (display
// off, or no pixel width a CRTC scans).
bool crtc_scan(Adapter& b, int crtc, CrtcScan* out);

// The CRTC a board's output comes from: 2 when CRTC2 is enabled and CRTC1
// is not, 1 otherwise.
int monitor_crtc(Adapter& b);
// What the board's active CRTC shows; false when it shows no graphics mode
// (display off, or no pixel width a CRTC scans).
bool monitor_picture(Adapter& b, MonitorPicture* out);
// The same picture sampled to columns x lines pixels (pixel x = c x width /
// columns, y = l x height / lines), into `rgb` (reused, resized).
bool monitor_sample(Adapter& b, u32 columns, u32 lines, std::vector<u8>* rgb);
// The picture's file name: the test name made file-name safe, the mode and
// a sequence number, "Text-800x600x24-001.png".
std::string monitor_file_name(const char* test, i32 xres, i32 yres, i32 bpp, u32 sequence);
// A verdict prompt: with a monitor, writes the picture of the first board
// that shows a graphics mode.  Nothing goes to standard output; a picture
// that cannot be taken or written is one line on standard error.
void monitor_verdict(Machine& m, const char* test, i32 xres, i32 yres, i32 bpp);
// A program waits for a key from the terminal.  While a board shows a
// graphics mode (a CRTC scans a mode programmed since the last text mode of
// the video BIOS) its prompt is drawn on the simulated screen alone, so one
// line on standard error says that the screen waits for a key, naming the
// picture the verdict prompt just left when a monitor directory is set.
// When standard output is the same terminal, the line starts a line of its
// own.
void monitor_key_wait(Machine& m);

}  // namespace sim
