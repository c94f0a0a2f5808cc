// The video-standard set-up of the decoder: the host commands, and the
// register list of the direct-register mode with a column per standard.
#include "videoin/video_standard.h"

#include "debugger/console.h"
#include "videoin/decoder.h"
#include "videoin/dsp_download.h"
#include "videoin/dsp_host.h"

namespace {
// Sets the decoder up for NTSC, PAL or SECAM by one of two routes, chosen on each call by
// decoder_device.direct_mode. When it is 0, the standard picks a pair of numbers that are sent to
// the DSP as host commands, after a ping and, if that goes unanswered, a firmware download.
// Otherwise the standard picks a column of the register table, which is written row by row and
// followed by the clock, scaler and, for NTSC, PLL settings. The three public set-up calls differ
// only in the standard they pass, while dsphc_select_video can also be called directly with other
// numbers.
constexpr u32 SET_VIDEO_STANDARD = 0x34, SET_VIDEO_INPUT_CONNECTOR = 0x37;
// This word already holds its argument, 1 in bits 8 and up over command 0x41, so it is sent as it
// stands, while the two commands above get their argument shifted in when they are sent.
constexpr u32 SET_ITU656_STREAM = 0x141;  // dsp_set_videostreamformat, 1: ITU-656 8-bit
constexpr u8 VIDEO_IN_BLOCK = 3;
constexpr u8 VIDEO_IN_PLL = 3;
// The word packs M in the lowest bits, N from bit 11 and P from bit 24: 66 is 0x42, 840 << 11 is
// 0x1A4000 and 6 << 24 is 0x6000000, which add up to 0x061A4042.
constexpr u32 NTSC_VIDEO_IN_PLL = 0x061A4042;  // M 66, N 840, P 6
constexpr u32 VIN_CLOCK_SELECT = 0x20;        // CLOCK_SEL_CNTL
constexpr u32 REV0_ADC_SETTING = 0x11115;

// The values index HOST_SELECTIONS, the columns of REGISTERS and SCALER_OUT, so all three must
// keep this order; STANDARDS is their size and not a standard to pass on.
enum Standard { NTSC, PAL, SECAM, STANDARDS };

// What the host commands select for each standard.
struct HostSelection {
    u32 standard, connector;
};
constexpr HostSelection HOST_SELECTIONS[STANDARDS] = {
    {1, 1},   // NTSC-M on COMP0
    {5, 1},   // PAL-B on COMP0
    {15, 2},  // SECAM-B on COMP1
};

// One register with its value for each standard, in the order of the enum.
struct StandardRow {
    u16 offset;
    u32 value[STANDARDS];
};
// The register is given by its bare name, which the macro turns into a string for the offset
// lookup. Because REGISTERS is constexpr, that lookup runs while compiling and costs nothing at
// run time.
#define ROW(name, ntsc, pal, secam) {decoder_register_offset(#name), {ntsc, pal, secam}}
// NTSC's ADC_CNTL1 is 0x11115 on a chip of revision word 0.
constexpr StandardRow REGISTERS[] = {
    ROW(ADC_CNTL0, 0x2211131, 0x2211131, 0x2211132),
    ROW(ADC_CNTL1, 0x6611115, 0x11115, 0x6611115),
    ROW(ADC_CNTL2, 0xA0050, 0xA0050, 0x3350),
    ROW(ADC_CNTL3, 0x0, 0x0, 0x0),
    ROW(STANDARD_SELECT, 0x4000, 0x4001, 0x4002),
    ROW(DIGITAL_GAIN_CNTL0, 0x10000000, 0x10000000, 0x10000000),
    ROW(DIGITAL_GAIN_CNTL1, 0x1FFF, 0x1FFF, 0x1FFF),
    ROW(ANALOG_GAIN_CNTL, 0x0, 0x0, 0x0),
    ROW(LUMA_GAIN_CLAMP_CNTL0, 0xFF10018F, 0xFFC001FF, 0xFF40021F),
    ROW(LUMA_GAIN_CLAMP_CNTL1, 0x821A98, 0x421000, 0xC21000),
    ROW(LUMA_GAIN_CLAMP_CNTL2, 0x7FF, 0x7FF, 0x7FF),
    ROW(LUMA_GAIN_CLAMP_CNTL3, 0x38D0575, 0x38D0575, 0x38D0575),
    ROW(LUMA_GAIN_CLAMP_CNTL4, 0x9600C9, 0xA000C9, 0xA000C9),
    ROW(LUMA_GAIN_CLAMP_CNTL5, 0x14D0115, 0x14D0115, 0x14D0115),
    ROW(LUMA_GAIN_CLAMP_CNTL6, 0x6020C, 0x2C026B, 0x2C026B),
    ROW(UP_GAIN_SEGMENT3_0, 0xC8C1B5A3, 0xC8C1B5A3, 0xC8C1B5A3),
    ROW(UP_GAIN_SEGMENT6_4, 0xC0B4A1, 0xC0B4A1, 0xC0B4A1),
    ROW(DOWN_GAIN_SEGMENT4_1, 0xAFA69783, 0xAFA69783, 0xAFA69783),
    ROW(DOWN_GAIN_SEGMENT7_5, 0xA59682, 0xA59682, 0xA59682),
    ROW(PrPb_CLAMP_CNTL, 0x7FF0164, 0x7FF0164, 0x7FF0164),
    ROW(COMB_CNTL0, 0xFB291F, 0x2D1F, 0x3F00380),
    ROW(COMB_CNTL1, 0x407F619, 0x407F014, 0x0),
    ROW(COMB_CNTL2, 0x407EC14, 0x407CE28, 0x0),
    ROW(COMB_CNTL3, 0xE1E44, 0x57F71, 0x0),
    ROW(COMB_CNTL4, 0x400008, 0x200010, 0x0),
    ROW(COMB_LINE_LENGTH, 0x718038A, 0x8DA046B, 0x8D8046A),
    ROW(HS_LINE_TOTAL, 0x38E, 0x46F, 0x46F),
    ROW(HS_DTOINC, 0x40000, 0x40000, 0x40000),
    ROW(HS_MINMAXWIDTH, 0x5533, 0x673E, 0x673E),
    ROW(HS_WINDOW_LIMIT, 0x1B70048, 0x227007A, 0x2270071),
    ROW(HS_WINDOW_OC_SPEED, 0x1F, 0x1F, 0x18),
    ROW(HS_LOOP_FLT_CNTL0, 0x7E1F918F, 0x7E1F918F, 0x7E1F918F),
    ROW(HS_LOOP_FLT_CNTL1, 0x81032322, 0x81032322, 0x81032322),
    ROW(PSEUDO_SYNC_DETECTION, 0x30E2A0E, 0x30E3511, 0x30E3511),
    ROW(PSEUDO_SYNC_WINDOW, 0x18000C, 0x18000C, 0x18000C),
    ROW(SG_BLACK_GATE, 0xF2A, 0xF3D, 0xF3D),
    ROW(SG_SYNCTIP_GATE, 0xF37A, 0xF45B, 0x145B),
    ROW(SG_UVGATE_GATE, 0xFF44, 0xFF5F, 0xFF88),
    ROW(VBI_LOCKOUT, 0x200206, 0x200269, 0x200269),
    ROW(HS_VERT_LOCKOUT, 0xC0202, 0xE0269, 0xE0269),
    ROW(LP_BRIGHTNESS, 0x80808FF2, 0x80808080, 0x8FF24080),
    ROW(LP_CONTRAST, 0x6F90789, 0x77F077F, 0xC789077F),
    ROW(LP_SLICE_LIMIT_HI_LO, 0x103FF, 0x103FF, 0x103FF),
    ROW(LP_SLICE_LIMIT, 0x800115, 0x800115, 0x800115),
    ROW(VS_DETECTOR_CNTL, 0x1D02AA, 0x1F0353, 0x1F0353),
    ROW(VS_BLANKING_CNTL, 0xB0206, 0x20026B, 0x2C026B),
    ROW(VS_FIELD_ID_CNTL, 0x105, 0x137, 0x137),
    ROW(VS_COUNTER_CNTL0, 0x3, 0x3, 0x3),
    ROW(VS_COUNTER_CNTL1, 0x217, 0x27B, 0x27B),
    ROW(VS_PLL_CNTL0, 0x320D1000, 0x32711000, 0x22711000),
    ROW(VS_PLL_CNTL1, 0x5235, 0x5235, 0x5235),
    ROW(CP_GAIN_CNTL, 0x11910236, 0x118F0232, 0x1E5018F),
    ROW(CP_HUE_ADJ_CNTL, 0x0, 0x0, 0x0),
    ROW(CP_COLOUR_KILL_CNTL, 0x200010, 0x200010, 0x300020),
    ROW(CP_AGC_CNTL0, 0x10C9, 0x508E, 0xC9),
    ROW(CP_AGC_CNTL1, 0x10005FF, 0x10005FF, 0x10006FF),
    ROW(CP_AGC_CNTL2, 0x51FF4028, 0x51FF4028, 0x51FF4028),
    ROW(CP_AGC_CNTL3, 0xB7540543, 0xB7540543, 0xB7540543),
    ROW(CP_PLL_CNTL0, 0x4000000, 0x4000000, 0x3E7A288),
    ROW(CP_PLL_CNTL1, 0x1009277, 0x1007640, 0x17A7CF),
    ROW(CP_PLL_CNTL2, 0x53FF40C8, 0x18FF4058, 0x53FF40C8),
    ROW(CP_PLL_CNTL3, 0x898763, 0x898763, 0x4D1222),
    ROW(CP_VERT_LOCKOUT, 0x100202, 0x160266, 0x240266),
    ROW(H_ACTIVE_WINDOW, 0x3630070, 0x439009A, 0x439009A),
    ROW(V_ACTIVE_WINDOW, 0x2070027, 0x2620023, 0x2620023),
    ROW(H_VBI_WINDOW, 0x3660064, 0x41F0084, 0x41F0084),
    ROW(V_VBI_WINDOW, 0x21000D, 0x22000B, 0x22000B),
    ROW(VBI_CONTROL, 0x1, 0x1, 0x1),
    ROW(SCALER_IN_WINDOW, 0x210070, 0x270090, 0x270090),
    ROW(VBI_SCALER_IN_WINDOW, 0x91, 0x91, 0x91),
    ROW(PWM_CNTL, 0x0, 0x0, 0x0),
    ROW(FORCE_FAST_CNTL, 0x51, 0x51, 0x51),
    ROW(ADC_CNTL4, 0x18000, 0x18000, 0x18000),
    ROW(H_SCALER_CONTROL, 0x10FC6, 0x1504C, 0x1504C),
    ROW(VBI_SCALER_CONTROL, 0x10FC6, 0x1504C, 0x1504C),
    ROW(DVS_PORT_CTRL, 0x70700B5, 0x70700B5, 0x70700B5),
};
#undef ROW
constexpr u32 SCALER_OUT[STANDARDS] = {0xF002D0, 0x12002D0, 0x12002D0};

// Only NTSC resets the video-input block first, and only there does the
// chip's revision word pick ADC_CNTL1.
void write_registers(Standard s) {
    // Any value but 0 would do here: it keeps the revision 0 case off for PAL and SECAM, whose
    // revision is not read.
    u16 revision = 1;
    if (s == NTSC) {
        decoder_reset_block(VIDEO_IN_BLOCK);
        // The cast keeps the low 16 bits, so whatever the upper half of the register holds has no
        // part in the comparison with 0.
        revision = static_cast<u16>(decoder_reg(qrl_decoder::VIP_REVISION_ID));
    }
    // Rows are written from top to bottom, so moving a row in the table also changes the order in
    // which the chip sees the writes.
    for (const StandardRow& r : REGISTERS) {
        const bool rev0 = s == NTSC && r.offset == qrl_decoder::ADC_CNTL1 && revision == 0;
        decoder_write_reg(r.offset, rev0 ? REV0_ADC_SETTING : r.value[s]);
    }
    // Only the one select bit is cleared; the register is read first so that its other clock
    // selections survive.
    decoder_write_reg(qrl_decoder::CLOCK_SEL_CNTL, decoder_reg(qrl_decoder::CLOCK_SEL_CNTL) & ~VIN_CLOCK_SELECT);
    decoder_write_reg(qrl_decoder::SCALER_OUT_WINDOW, SCALER_OUT[s]);
    if (s == NTSC) decoder_set_pll(NTSC_VIDEO_IN_PLL, VIDEO_IN_PLL);
}

u32 setup(Standard s) {
    // The same enum value picks a row of host numbers here and a table column below. PAL, for
    // example, sends standard 5 and connector 1.
    if (decoder_device.direct_mode == 0) return dsphc_select_video(HOST_SELECTIONS[s].standard, HOST_SELECTIONS[s].connector);
    write_registers(s);
    return 0;
}
}  // namespace

u32 dsphc_select_video(u32 standard, u32 connector) {
    // The download is tried only when the ping fails, so a DSP that already answers keeps its
    // running firmware.
    if (!dsphc_ping() && !dsp_download_firmware(DSP_FIRMWARE_FILE)) {
        dbgPrintf("Failed to download %s\n", DSP_FIRMWARE_FILE);
        return SELECT_VIDEO_NO_FIRMWARE;
    }
    // The argument goes above the 8-bit command number: standard 1 gives 0x134 and connector 1
    // gives 0x137. The commands go out in the order listed, and the first that does not return
    // SELECT_VIDEO_OK ends the sequence with its own result, leaving the later ones unsent.
    for (const u32 command : {standard << 8 | SET_VIDEO_STANDARD, connector << 8 | SET_VIDEO_INPUT_CONNECTOR,
                              SET_ITU656_STREAM})
        if (const u32 r = dsphc_send_checked(command, 0, nullptr); r != SELECT_VIDEO_OK) return r;
    return SELECT_VIDEO_OK;
}

u32 decoder_setup_ntsc() { return setup(NTSC); }
u32 decoder_setup_pal() { return setup(PAL); }
u32 decoder_setup_secam() { return setup(SECAM); }
