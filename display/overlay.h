// The overlay driver: the interface through which the test programs show a
// video surface with overlay scaler 0.  A caller fills a request with
// ovl_set_defaults, sets the image, window and destination fields, and calls
// ovl_configure, which runs the overlay model (display/overlay/) on it,
// writes the scaler's registers, switches the overlay on and returns where
// the surface lies in video memory; the caller draws its image there.  Gamma,
// colour conversion (display/overlay/csc.h) and colour keys are separate
// settings; ovl_disable switches the overlay off.
#pragma once
#include "display/overlay/csc.h"
#include "inc/qrl_types.h"

#pragma pack(push, 1)
// The overlay request.  ovl_set_defaults fills fields 23 to 59 but
// RepeatCount; the caller sets the image, clip, zoom, destination, base and
// buffer fields (1 to 22) and any default it wants otherwise.
struct OVERLAY_REQUEST {
    u16 Format;       // surface format: 3, 4, 6, 9, 10, 11, 12 or 13
    u16 ImageWidth;   // pixels
    u16 ImageHeight;  // lines
    // The clip window, inclusive: the whole image is 0 to width - 1 and
    // 0 to height - 1.
    u16 ClipLeft, ClipRight, ClipTop, ClipBottom;
    // The zoom window in the clip window, right and bottom exclusive: the
    // whole window is 0 to its width and 0 to its height.
    double ZoomLeft, ZoomRight, ZoomTop, ZoomBottom;
    u16 DstLeft, DstRight, DstTop, DstBottom;  // on the display, inclusive
    u32 BaseAddress;       // frame-buffer offset of the surface, a multiple of 16
    u32 BufferAddress[6];  // video buffers 0 to 5; 0: derived from the surface
    u16 Reserved16;
    u16 VertOutputDouble;    // the display is interlaced: lines counted in pairs
    u16 HorzOutputDouble;    // the overlay clock is divided: pixels counted in pairs
    u16 DisallowFourTap;     // no four-tap vertical filtering
    u16 AllowPreDecimation;  // the horizontal input may be halved
    u16 HorzMode;            // bit 2 of OV0_SCALE_CNTL; also no horizontal filtering
    u16 VertMode;            // bit 3; also no vertical filtering
    u16 HorzYFilterOff, HorzUVFilterOff, VertYFilterOff, VertUVFilterOff;
    u32 ScaleBit5;   // bit 5 of OV0_SCALE_CNTL
    u32 ScaleBit6;   // bit 6
    u32 CrtcSelect;  // 0 the first CRTC (with the flat panel's stretch), 1 the second
    u8 HwAutoFlip;   // 1: the hardware auto-flip drives the video buffers
    u8 VideoImageType;  // kind of picture, 0 to 6
    u16 Reserved0;
    u16 FlipBit5;     // bit 5 of OV0_AUTO_FLIP_CNTRL with the hardware auto-flip
    u8 DeintPreset;   // 0: DeintPattern and DeintLength; 1 to 5 fixed patterns
    u32 DeintPattern;
    u16 DeintLength;
    u8 FieldSelect;       // bits 18 and 19 of OV0_AUTO_FLIP_CNTRL
    u16 FieldPolarity;    // bit 16 of OV0_AUTO_FLIP_CNTRL for picture types 1 and 2
    u16 TimingEnable;     // bit 12 of OV0_SCALE_CNTL: flip timing on
    u16 AdaptiveA, AdaptiveB, AdaptiveC;
    u8 TimingMode;        // 1: flip rate from the periods; 2: fixed flip mode
    u16 ScaleBit15;       // bit 15 of OV0_SCALE_CNTL
    double SourcePeriod;  // the flip rate's ratio
    double DisplayPeriod;
    u16 RepeatCount;      // frames per flip minus one
    u8 TemporalBits8_9;   // fields of OV0_TEMPORAL_DEINT_CNTL
    u32 DtoAccum;         // OV0_DTO_ACCUM_1, 20 bits
    u16 TemporalBits12_13;
    u16 TemporalBit14;
    u32 TemporalBits16_20;
};
#pragma pack(pop)
static_assert(sizeof(OVERLAY_REQUEST) == 174, "the request is byte-packed");

// Where the configured surface lies: the model's surface words, plane 1
// first; the chroma planes' words are 0 for one-plane formats and plane 3
// is plane 2 for format 13.
struct OvlBufferDesc {
    u32 BaseAddress, SurfacePitch, SurfaceLines, UBaseAddress, VBaseAddress, UVPitch, UVLines;
    u32 SurfaceSize;  // bytes of one frame
};

// The model's trace log "ovlhwlib.log" on and off.
void ovl_log_on();
void ovl_log_off();

// The defaults of fields 23 to 59 but RepeatCount, the interlace flag and
// the clock divider read from the adapter; also points OV0_BASE_ADDR at the
// frame buffer's start in the card's address space and clears the soft-flip
// bit 6 of OV0_AUTO_FLIP_CNTRL.
void ovl_set_defaults(OVERLAY_REQUEST* request);
// Programs overlay 0 from the request, switches it on and shows the surface.
// On the Pardo and Kessik families with software flipping the registers are
// programmed a second time (ovl_reconfigure); the first pass's surface is
// returned.  An invalid request ends in the model's report.
OvlBufferDesc ovl_configure(const OVERLAY_REQUEST* request);
// The second pass: the windows, base, picture type and deinterlace fields
// copied into the model as the last configuration left it, the scaler
// registers written again and one software flip.
OvlBufferDesc ovl_reconfigure(const OVERLAY_REQUEST* request);

// One of the gamma curves 0 to 7; on the Hesper and Ilmar families in the
// short form.  Another curve number ends in the library's assertion.
void ovl_set_gamma(i8 curve);
void ovl_set_gamma_short(i8 curve);

// OV0_KEY_CNTL := graphics | mix << 4 | video << 8.
void ovl_set_key_control(i8 video, i8 graphics, i8 mix);
// Graphics key function 1 combined with 1, no video key: 0x11.
void ovl_key_default();
// The colour-key ranges, low and high limit of each component as a pair.
void ovl_set_graphics_key(u8 low0, u8 high0, u8 low1, u8 high1, u8 low2, u8 high2, u8 low3, u8 high3);
void ovl_set_video_key(u8 low0, u8 high0, u8 low1, u8 high1, u8 low2, u8 high2);

// Overlay on and out of reset.
void ovl_enable();
// The windows collapsed, the overlay off and in reset, and one frame of
// each running CRTC waited for.
void ovl_disable();
