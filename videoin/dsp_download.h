// The DSP firmware download: a firmware file ("bk2_pmem.bin", or its text
// form ".hex") goes segment by segment through a temporary file into FIFO
// D, over the shuttle bus into the DSP's memories, is checked by a CRC
// host command and placed by a code-transfer one; then the firmware is
// started.
#pragma once
#include <cstdio>

#include "inc/qrl_types.h"

#define DSP_FIRMWARE_FILE "bk2_pmem.bin"

constexpr u32 DSP_SEGMENT_BYTES = 16384;
constexpr u32 DSP_MAX_SEGMENTS = 16;

// What the download takes from the program: how a segment file is injected
// into a decoder FIFO.  Null: by the library's bus master, the file opened
// without following a symbolic link (fifo_inject_file_nofollow).
struct DSP_DOWNLOAD_SERVICES {
    void (*inject)(const char* path, u32 count, u16 fifo, u16 endianness);
};
extern DSP_DOWNLOAD_SERVICES dsp_download_services;

// Creates the next free temporary file "_~K2DIAG.%03u" (exclusively, only
// the user's, never through a symbolic link) and gives its name (copied into
// `buffer` when one is given, at least 16 bytes) and the file, open for
// writing; null when none of the 1000 names can be created.
const char* dl_temp_file_name(char* buffer, std::FILE** created);
// 1 when the firmware was downloaded and started, 0 on any failure.
int dsp_download_firmware(const char* path);
// type 1 binary, 0 text; `temp` the open temporary file of that name.
int dsp_download_image(int type, std::FILE* file, u8* segment, const char* temp_name, std::FILE* temp);

void dsp_download_reset_state();
