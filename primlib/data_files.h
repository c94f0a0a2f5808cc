// The data files that the tests read (dumps, images, packet lists) are
// looked up in the directory that BRIX5_DATA_FILES names, or in the current
// directory when it is not set; an image dump ("._r" file) reads back into
// memory.
#pragma once
#include <string>

#include "inc/qrl_types.h"

// The directory, "/" and the name, or the name alone.
std::string data_file_path(const char* name);
// The destination becomes data_file_path(name); true when the directory
// variable was set.  The result is traced.
bool appendPath(std::string& destination, const char* name);

// The header of the last dump file read; all 0 until one is read.
struct DumpFileHeader {
    u32 size;            // width * height: the data bytes
    u32 bits_per_pixel;  // BPS
    u32 width;           // WIDTH: bytes per row
    u32 height;          // HEIGHT: rows
    u32 pitch;           // PITCH, in pixels
    u8 pixel_type;       // the format code of PIXELTYPE, 61 for an unknown name
};

// Reads the dump file of that name in the data-file directory into the
// buffer of `capacity` bytes: false when the file has no header line
// ("#... BEGIN"), or its data would not fit; a file that does not start
// with '#' has no header and no data (true, size 0).  A file that cannot be
// opened ends the program (exit status 255).
bool ReadDumpFile(const char* name, u8* buffer, u32 capacity);
const DumpFileHeader& dump_file_header();
// The header record at 0.
void data_files_reset_state();
