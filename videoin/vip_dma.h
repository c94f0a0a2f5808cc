// The VIP bus master: one transfer of up to four channels through
// descriptors in conventional memory, the channel status and wait; and the
// decoder FIFO file operations built on it: injecting a file's words into
// FIFO A, B or D, and capturing bytes from a FIFO into a file or onto the
// console.
#pragma once
#include "inc/qrl_types.h"

// Decoder FIFO (port) numbers and transfer directions.
constexpr u16 FIFO_A = 4, FIFO_B = 5, FIFO_C = 6, FIFO_D = 7;
constexpr u16 VIP_DMA_TO_DEVICE = 0x10;
constexpr u16 VIP_DMA_FROM_DEVICE = 0x30;

// One channel's request.
struct VipDmaRequest {
    u16 device;     // VIP device number of the decoder
    u16 port;       // decoder FIFO or port
    u16 direction;  // VIP_DMA_TO_DEVICE or VIP_DMA_FROM_DEVICE
    u8* buffer;     // host memory holding or receiving the data
    u32 size;       // byte count; 0: channel not used
};

// The distance between the channels' data areas in the bus-master block
// (1024 at start; the audio tests set their own and put 1024 back).
extern u32 vip_dma_spacing;

// 0..3: the channel's nibble of DMA_VIPH_STATUS; 4 and 5 the GUI and video
// DMA status; any other value as channel 0.
u32 vip_dma_status(i16 channel);
// 1 when the channel's status became non-zero within count polls (and
// about two seconds).
int vip_dma_wait(i16 channel, u32 count);
// Each request may be null.  1 on success; 0 when a requested channel was
// not ready, the port stayed busy, or no bus-master block is held.
int vip_dma_transfer(VipDmaRequest* ch0, VipDmaRequest* ch1, VipDmaRequest* ch2, VipDmaRequest* ch3);

// FIFO_RW_MODE of the decoder's HOSTINTF_PORT_CNTL: which FIFO the host
// port reads (1 A, 2 B, 3 D).
u32 fifo_get_capture_source();
void fifo_set_capture_source(u32 value);
u16 fifo_set_endianness(u16 port, u16 endianness);
// 0 text ("%08x" words), 1 binary (4 bytes a word); another value is kept
// and leaves the file modes as they were.
void fifo_set_file_format(i16 format);
// The files below are regular files: any other name (a FIFO, a device, a
// directory) does not open, so none makes the operation wait.
// FIFO bytes in the file (4 a word), 0 when it does not open.
u32 fifo_file_size(const char* path);
void fifo_inject_file(const char* path, u32 count, u16 fifo, u16 endianness);
// The same for a text file of our own (the firmware download's segment
// file): read as text whatever the file format, and refused when the name
// is a symbolic link ("Cannot open %s").
void fifo_inject_file_nofollow(const char* path, u32 count, u16 fifo, u16 endianness);
// path: a file, or "con" (any case) for the console.
void fifo_capture(const char* path, u32 count, u16 fifo, u16 endianness);

void vip_dma_reset_state();
