// The host-command table: every command the DSP firmware takes, with its
// argument fields and the value descriptions the operator can list.
#include "videoin/dsp_host.h"

namespace {
// Ends a value list. A walk must stop on the null text and not on the value 0 beside it, because 0
// is also a real entry in many lists, such as "Mono" in AUDIO_MODES.
constexpr const char* END = nullptr;

// The generic row's note on the command ids.
constexpr DSPHC_VALUE ID_RANGES[] = {
    {8, "DWORD commands: ID 8 to 63"}, {193, "LONG commands: ID 193 to 255"}, {0, END}};
// Each entry is a single bit, so several resets fit in one mask. Audio detection and DSP together
// are 1 | 4 = 5, which lands at bit 8 and gives the command word 0x508 with the id 0x08.
constexpr DSPHC_VALUE RESET_MASK[] = {
    {1, "Reset Audio Detection"}, {2, "Reset Activated Shuttle Transfer"}, {4, "Reset DSP"}, {0, END}};
// Both dsp_audio_detection and dsp_set_audio_standard point here, so an edit changes what the
// operator sees for both. The number in the entry goes into the command, not its position in the
// list, so the two need not stay equal.
constexpr DSPHC_VALUE AUDIO_STANDARDS[] = {
    {0, "BTSC AF 4.5 n/a North America"},
    {1, "BTSC 4.5 n/a North America"},
    {2, "BTSC 4.5 n/a Argentina"},
    {3, "BTSC 4.5 n/a Brazil"},
    {4, "EIA-J 4.5 n/a Japan"},
    {5, "Dual FM 4.5 4.724 Korea"},
    {6, "Dual FM 5.5 5.74219 Germany, Slovakia"},
    {7, "Dual FM 6.5 6.25781 Czech"},
    {8, "Dual FM 6.5 n/a Poland, Romania, Russia"},
    {9, "Dual FM 5.5 n/a Greece"},
    {10, "Dual FM 6.5 n/a Central Africa"},
    {11, "FM Mono/NICAM 5.5 5.85 Scandinavia, Spain"},
    {12, "FM Mono/NICAM 6 6.552 UK, Hong Kong"},
    {13, "FM Mono/NICAM 6.5 6.875 China 1"},
    {14, "FM Mono/NICAM 6.5 5.85 China 2"},
    {15, "FM Mono/NICAM 6.5 5.85 Hungary"},
    {16, "AM Mono/NICAM 6.5 5.85 France"},
    {0, END}};
constexpr DSPHC_VALUE AUDIO_MODES[] = {
    {0, "Mono"}, {1, "Second Language"}, {2, "Dual Language"}, {3, "Stereo"}, {0, END}};
// The value 0 lets a command change one side and leave the other alone. Left ON with right "Don't
// touch" packs to 0x115: the id 0x15 plus 1 at bit 8, with 0 at bit 16.
constexpr DSPHC_VALUE MUTE_SETTINGS[] = {{0, "Don't touch"}, {1, "ON"}, {2, "OFF"}, {0, END}};
// These are marks on a scale and not the full set of choices. The field is eight bits wide, so
// values between 0, 64 and 255 can be sent too, and code must not refuse a volume because it has
// no entry.
constexpr DSPHC_VALUE VOLUMES[] = {{0, "min"}, {64, "(default)"}, {255, "max"}, {0, END}};
constexpr DSPHC_VALUE AUTO_VOLUME[] = {
    {0, "auto volume control off"}, {1, "auto volume control on"}, {0, END}};
// The codes start at 1, so a field left at 0 matches no listed rate.
constexpr DSPHC_VALUE SAMPLING_RATES[] = {
    {1, "22.05 kHz (only for VIP-> HW SPDIF or I2S)"}, {2, "32 kHz"}, {3, "44.1 kHz"}, {4, "48 kHz"}, {5, "96 kHz"},
    {0, END}};
// Apart from 0, which turns the clock off, the multiple is 64 times the code: 3 gives 192 and 8
// gives 512. At 48 kHz, code 4 stands for 256 * 48000 = 12.288 MHz. Codes 5 and 7 have no entry.
constexpr DSPHC_VALUE CLOCK_MULTIPLES[] = {
    {0, "Turn off system clock on CLKOUT2_GPIO2"},
    {1, "64 * <sampling rate>"},
    {2, "128 * <sampling rate>"},
    {3, "192 * <sampling rate>"},
    {4, "256 * <sampling rate>"},
    {6, "384 * <sampling rate>"},
    {8, "512 * <sampling rate>"},
    {0, END}};
// Only the activate row uses this list. The deactivate row has a field with the same name and bits
// but a null list, so its values have no descriptions to show.
constexpr DSPHC_VALUE SHUTTLE_TRANSFERS[] = {
    {1, "Audio Deco --> I2S"},         {2, "Audio Deco --> VIP"},        {3, "VIP --> SPDIF (FIFO mode)"},
    {4, "I2S --> VIP (FIFO mode)"},    {5, "VIP --> I2S (FIFO mode)"},   {6, "I2S --> I2S (FIFO mode)"},
    {0, END}};
// The listed codes follow a bit pattern: bit 0 is set in every active mode, bit 1 marks packed
// data, and bits 3..2 step through 16, 18, 20 and 24 bits per channel. For example 13 is binary
// 1101, active and unpacked with step 3, hence 24 bits.
constexpr DSPHC_VALUE I2S_TX_MODES[] = {
    {0, "Disable I2S out (Transmitter)"},
    {1, "Activate I2S out with 16 bit/channel unpacked"},
    {3, "Activate I2S out with 16 bit/channel packed"},
    {5, "Activate I2S out with 18 bit/channel unpacked"},
    {9, "Activate I2S out with 20 bit/channel unpacked"},
    {13, "Activate I2S out with 24 bit/channel unpacked"},
    {0, END}};
// The codes match those of I2S_TX_MODES and only the texts differ, so a change to one list usually
// belongs in the other as well.
constexpr DSPHC_VALUE I2S_RX_MODES[] = {
    {0, "Disable I2S in (Receiver)"},
    {1, "Activate I2S in with 16 bit/channel unpacked"},
    {3, "Activate I2S in with 16 bit/channel packed"},
    {5, "Activate I2S in with 18 bit/channel unpacked"},
    {9, "Activate I2S in with 20 bit/channel unpacked"},
    {13, "Activate I2S in with 24 bit/channel unpacked"},
    {0, END}};
// A nonzero value is itself the number of bit clocks per channel, and 0 selects slave mode. With
// 16-bit unpacked data both ways and 32 clocks, dsp_configure_i2s_port packs to 0x20010128: clock
// 0x20, rx 1, tx 1, id 0x28.
constexpr DSPHC_VALUE I2S_CLOCK_MODES[] = {
    {0, "Slave Mode: BITCLK and WS are taken from external chip pins"},
    {16, "Master Mode: 16 clocks (BITCLK) per channel"},
    {18, "Master Mode: 18 clocks (BITCLK) per channel.(Not available)"},
    {20, "Master Mode: 20 clocks (BITCLK) per channel.(Not available)"},
    {24, "Master Mode: 24 clocks (BITCLK) per channel"},
    {32, "Master Mode: 32 clocks (BITCLK) per channel"},
    {0, END}};
constexpr DSPHC_VALUE SPDIF_STATES[] = {{0, "Disable SPDIF port"}, {1, "Enable SPDIF port"}, {0, END}};
// The detection's list starts with "Don't care"; setting a standard takes
// the list from its second entry.
constexpr DSPHC_VALUE VIDEO_STANDARDS[] = {
    {0, "Don't care"}, {1, "NTSC-M"},    {2, "NTSC-N"},    {3, "NTSC-433"},          {4, "NTSC-J"},
    {5, "PAL-B"},      {6, "PAL-D"},     {7, "PAL-G"},     {8, "PAL-H"},             {9, "PAL-I"},
    {10, "PAL-N"},     {11, "PAL-Ncombination"},            {12, "PAL-M"},           {13, "PAL-60"},
    {14, "SECAM"},     {15, "SECAM-B"},  {16, "SECAM-D"},  {17, "SECAM-G"},          {18, "SECAM-H"},
    {19, "SECAM-K"},   {20, "SECAM-K1"}, {21, "SECAM-L"},  {22, "SECAM-L1"},         {23, "480i"},
    {24, "480p"},      {25, "540p"},     {26, "720p"},     {27, "1080i"},            {0, END}};
// Points into VIDEO_STANDARDS and copies nothing, so both views share their entries and their end
// mark. The first entry seen here is NTSC-M with value 1, one more than its index. "Don't care"
// must stay the first entry of the full list, or this view would offer it and lose a real
// standard.
constexpr const DSPHC_VALUE* SET_VIDEO_STANDARDS = VIDEO_STANDARDS + 1;
constexpr DSPHC_VALUE DETECTION_MODES[] = {
    {1, "Periodic Detection - ON"},       {2, "Periodic Detection - OFF"},      {3, "One time Detection"},
    {4, "Periodic Detection & SET - ON"}, {5, "Periodic Detection & SET - OFF"}, {0, END}};
// The period goes in the top byte of the detection command. No preferred standard (0), periodic
// detection on (1) and 5 seconds pack to 0x05010036.
constexpr DSPHC_VALUE DETECTION_PERIODS[] = {
    {1, "1 second"}, {2, "2 s"}, {3, "3 s"}, {4, "4 s"}, {5, "5 s"}, {0, END}};
constexpr DSPHC_VALUE INPUT_CONNECTORS[] = {
    {0, "Not selected"}, {1, "COMP0"},    {2, "COMP1"},   {3, "COMP2"}, {4, "COMP3"},
    {5, "COMP4"},        {6, "Front_YC"}, {7, "Rear_YC"}, {8, "YPrPb"}, {0, END}};
// The gaps are deliberate in effect: the four select lists share one numbering, in which 2 and 3
// are the horizontal start and end, and 5 and 6 the first and last line. Codes 0 and 4 ask for an
// output size, which only the two scaler lists have.
constexpr DSPHC_VALUE VIDEO_ACTIVE_SELECTS[] = {
    {2, "Return the active video horizontal start time in nanoseconds"},
    {3, "Return the active video horizontal end time in nanoseconds"},
    {5, "Return the active video start line"},
    {6, "Return the active video end line"},
    {0, END}};
// The unit of the answer depends on the select: a width for 0, nanoseconds for 2 and 3, and line
// numbers or counts for 4 to 6. For an interlaced source the height is per field, so a caller must
// not take it for the frame height.
constexpr DSPHC_VALUE VIDEO_SCALER_SELECTS[] = {
    {0, "Return horizontal scaler output width"},
    {2, "Return horizontal scaler input start time in nanoseconds"},
    {3, "Return horizontal scaler input end time in nanoseconds"},
    {4, "Return vertical scaler output height in lines per field for interlaced sources or in lines per frame in "
        "progressive sources"},
    {5, "Return vertical scaler input start line"},
    {6, "Return vertical scaler input end line"},
    {0, END}};
constexpr DSPHC_VALUE VBI_ACTIVE_SELECTS[] = {
    {2, "Return the active VBI horizontal start time in nanoseconds"},
    {3, "Return the active VBI horizontal end time in nanoseconds"},
    {5, "Return the active VBI start line"},
    {6, "Return the active VBI end line"},
    {0, END}};
constexpr DSPHC_VALUE VBI_SCALER_SELECTS[] = {
    {0, "Return horizontal VBI output width"},
    {2, "Return horizontal VBI input start time in nanoseconds"},
    {3, "Return horizontal VBI input end time in nanoseconds"},
    {4, "Return vertical VBI output height in lines per field for interlaced sources or in lines per frame in "
        "progressive sources"},
    {5, "Return vertical VBI input start line"},
    {6, "Return vertical VBI input end line"},
    {0, END}};
constexpr DSPHC_VALUE STREAM_FORMATS[] = {
    {0, "Disable the video stream port (tri-state the data and clock pins)"},
    {1, "Enable ITU-656 (8-bit)"},
    {2, "Enable ITU-656 (10-bit)"},
    {0, END}};
constexpr DSPHC_VALUE SHARPNESS_FILTERS[] = {
    {0, "3-tap LP + notch/boost Filter"}, {1, "5-tap notch Filter"}, {0, END}};
constexpr DSPHC_VALUE SCRAMBLE_MODES[] = {{0, "SCRAMBLE_OFF"}, {1, "SCRAMBLE_ON"}, {0, END}};
// The codes are not consecutive: power down is 15, and 0 has no entry.
constexpr DSPHC_VALUE POWER_STATES[] = {{1, "Normal"}, {2, "Low Power"}, {15, "Power Down"}, {0, END}};
constexpr DSPHC_VALUE PWM_ENABLE[] = {
    {0, "PWM signal is disabled"}, {1, "PWM signal is output enabled on the GPIO4 pin"}, {0, END}};
// The period is 512 shifted left by the code, so code 3 gives 4096 and code 7 gives 65536. With
// the output enabled and a limit of 2048, dsp_set_pwm packs to 0x08003154: limit 0x0800, period 3,
// enable 1, id 0x54.
constexpr DSPHC_VALUE PWM_PERIODS[] = {
    {0, "512"},   {1, "1024"},  {2, "2048"},  {3, "4096"}, {4, "8192"},
    {5, "16384"}, {6, "32768"}, {7, "65536"}, {0, END}};
constexpr DSPHC_VALUE LFSR_ENABLE[] = {
    {0, "LFSR signal is disabled"}, {1, "LFSR signal is output enabled on the GPIO3 pin"}, {0, END}};
constexpr DSPHC_VALUE SEGMENT_IDS[] = {{1, "1st segment"}, {2, "2nd segment"}, {3, "3rd segment"}, {0, END}};
// The single entry is a note that gives the upper bound, not the one legal size. The field has 16
// bits and could hold 65535, so its width alone does not keep a size within 4096.
constexpr DSPHC_VALUE SEGMENT_SIZES[] = {{4096, "Segment size in bytes: above 0 and up to 4096"}, {0, END}};
// Here the listed 0 is the value that must not be sent, the reverse of the other lists. Code that
// treated every list as the set of legal values would go wrong on this one.
constexpr DSPHC_VALUE SEGMENT_CRCS[] = {{0, "Segment CRC: any value other than 0"}, {0, END}};

// Fills the unused argument slots of a row. Its msb and lsb of 0 would read as a one-bit field
// inside the command id, so a walk over the arguments must be bounded by arg_count.
constexpr DSPHC_ARG NONE = {nullptr, 0, 0, nullptr};
// The high bit comes before the low one, and lsb is the distance a value is shifted. Bits are
// numbered across both words, so lsb 32 is bit 0 of the high word. Leaving out the list means a
// plain number with no descriptions.
constexpr DSPHC_ARG arg(const char* name, u32 msb, u32 lsb, const DSPHC_VALUE* values = nullptr) {
    return {name, msb, lsb, values};
}
// The count is written by hand and the compiler does not compare it with the arguments given. Too
// low a count hides a field, and too high a count exposes an empty slot with a null name. At most
// three fields fit, since the fourth slot is filled with NONE.
constexpr DSPHC_ROW dword(const char* name, u32 id, u8 ret_info, u32 count = 0, DSPHC_ARG a0 = NONE,
                          DSPHC_ARG a1 = NONE, DSPHC_ARG a2 = NONE) {
    return {name, DSPHC_DWORD, id, count, ret_info, {a0, a1, a2, NONE}};
}
// Takes at least two fields, unlike dword. For an output width of 720 (0x2D0), the horizontal
// scaler's low word is 0x2D0C3; the start and end fill the low and high halves of the second word.
constexpr DSPHC_ROW long_row(const char* name, u32 id, u8 ret_info, u32 count, DSPHC_ARG a0, DSPHC_ARG a1,
                             DSPHC_ARG a2 = NONE) {
    return {name, DSPHC_LONG, id, count, ret_info, {a0, a1, a2, NONE}};
}
// Values for ret_info. NO means only that bits 31..8 of the answer carry nothing; the command is
// still answered, with its status in bits 7..0.
constexpr u8 YES = 1, NO = 0;
}  // namespace

// The header's extern declaration gives this const array external linkage, so the include must
// stay. The generic row has to remain at index 0: its id 0 is a placeholder, and its two fields
// cover both whole words, id bits included, so the operator enters them raw. The other rows run in
// ascending id order, and the null name at the end stops a walk over the table.
const DSPHC_ROW dsphc_table[] = {
    long_row("<generic>", 0x00, YES, 2, arg("FB_SCRATCH0", 31, 0, ID_RANGES), arg("FB_SCRATCH1", 63, 32)),
    dword("dsp_reset", 0x08, NO, 1, arg("reset mask", 31, 8, RESET_MASK)),
    dword("dsp_audio_detection", 0x10, YES, 1, arg("audio standard", 15, 8, AUDIO_STANDARDS)),
    dword("dsp_set_audio_standard", 0x11, YES, 1, arg("audio standard", 15, 8, AUDIO_STANDARDS)),
    dword("dsp_get_audio_standard", 0x12, YES),
    dword("dsp_set_audio_mode", 0x13, NO, 1, arg("audio mode", 15, 8, AUDIO_MODES)),
    dword("dsp_get_audio_mode", 0x14, YES),
    dword("dsp_audio_mute", 0x15, NO, 2, arg("left setting", 15, 8, MUTE_SETTINGS),
          arg("right setting", 23, 16, MUTE_SETTINGS)),
    dword("dsp_set_audio_volume", 0x16, NO, 3, arg("left volume", 15, 8, VOLUMES), arg("right volume", 23, 16, VOLUMES),
          arg("auto volume", 31, 24, AUTO_VOLUME)),
    dword("dsp_get_audio_volume", 0x17, YES),
    dword("dsp_set_audio_sampling_rate", 0x18, NO, 2, arg("sampling rate", 15, 8, SAMPLING_RATES),
          arg("system clock multiple", 23, 16, CLOCK_MULTIPLES)),
    dword("dsp_get_audio_sampling_rate", 0x19, YES),
    dword("dsp_activate_shuttle_transfer", 0x1A, NO, 1, arg("transfer", 15, 8, SHUTTLE_TRANSFERS)),
    dword("dsp_deactivate_shuttle_transfer", 0x1B, NO, 1, arg("transfer", 15, 8)),
    dword("dsp_get_shuttle_transfer_config", 0x1C, YES),
    dword("dsp_configure_i2s_port", 0x28, NO, 3, arg("tx mode", 15, 8, I2S_TX_MODES),
          arg("rx mode", 23, 16, I2S_RX_MODES), arg("clk mode", 31, 24, I2S_CLOCK_MODES)),
    dword("dsp_configure_spdif_port", 0x29, NO, 1, arg("state", 15, 8, SPDIF_STATES)),
    dword("dsp_set_video_standard", 0x34, YES, 1, arg("video standard", 15, 8, SET_VIDEO_STANDARDS)),
    dword("dsp_get_video_standard", 0x35, YES),
    dword("dsp_video_standard_detection", 0x36, YES, 3, arg("prefer video standard", 15, 8, VIDEO_STANDARDS),
          arg("operation mode", 23, 16, DETECTION_MODES), arg("detection period", 31, 24, DETECTION_PERIODS)),
    dword("dsp_set_video_input_connector", 0x37, NO, 1, arg("input connector", 15, 8, INPUT_CONNECTORS)),
    dword("dsp_get_video_input_connector", 0x38, YES),
    dword("dsp_get_video_active", 0x39, YES, 1, arg("parameter select", 15, 8, VIDEO_ACTIVE_SELECTS)),
    dword("dsp_get_video_scaler", 0x3A, YES, 1, arg("parameter select", 15, 8, VIDEO_SCALER_SELECTS)),
    dword("dsp_get_vbi_active", 0x3B, YES, 1, arg("parameter select", 15, 8, VBI_ACTIVE_SELECTS)),
    dword("dsp_get_vbi_scaler", 0x3C, YES, 1, arg("parameter select", 15, 8, VBI_SCALER_SELECTS)),
    dword("dsp_set_videostreamformat", 0x41, NO, 1, arg("Video Stream Format", 15, 8, STREAM_FORMATS)),
    dword("dsp_get_videostreamformat", 0x42, YES),
    dword("dsp_set_brightness", 0x43, NO, 1, arg("Brightness", 15, 8)),
    dword("dsp_get_brightness", 0x44, YES),
    dword("dsp_set_saturation", 0x45, NO, 1, arg("Saturation", 15, 8)),
    dword("dsp_get_saturation", 0x46, YES),
    dword("dsp_set_contrast", 0x47, NO, 1, arg("Contrast", 15, 8)),
    dword("dsp_get_contrast", 0x48, YES),
    dword("dsp_set_sharpness", 0x49, NO, 2, arg("Sharpness", 15, 8), arg("Filter", 23, 16, SHARPNESS_FILTERS)),
    dword("dsp_get_sharpness", 0x4A, YES),
    dword("dsp_set_tint", 0x4B, NO, 1, arg("Tint", 15, 8)),
    dword("dsp_get_tint", 0x4C, YES),
    dword("dsp_get_signallockstatus", 0x4D, YES),
    dword("dsp_get_signallinenumber", 0x4E, YES),
    dword("dsp_get_macrovisionstatus", 0x4F, YES),
    dword("dsp_set_scramblingmode", 0x50, NO, 1, arg("Scramble", 15, 8, SCRAMBLE_MODES)),
    dword("dsp_get_scramblingmode", 0x51, YES),
    dword("dsp_set_lowpowerstate", 0x52, NO, 1, arg("power state", 15, 8, POWER_STATES)),
    dword("dsp_get_lowpowerstate", 0x53, YES),
    dword("dsp_set_pwm", 0x54, NO, 3, arg("enable", 11, 8, PWM_ENABLE), arg("period sel", 15, 12, PWM_PERIODS),
          arg("limit", 31, 16)),
    dword("dsp_get_pwm", 0x55, YES),
    dword("dsp_set_lfsr", 0x56, NO, 1, arg("enable", 15, 8, LFSR_ENABLE)),
    dword("dsp_get_lfsr", 0x57, YES),
    long_row("dsp_download_check_CRC", 0xC1, NO, 3, arg("segment ID", 15, 8, SEGMENT_IDS),
             arg("segment size", 31, 16, SEGMENT_SIZES), arg("segment crc", 63, 32, SEGMENT_CRCS)),
    long_row("dsp_download_code_transfer", 0xC2, NO, 3, arg("segment ID", 15, 8, SEGMENT_IDS),
             arg("segment size", 31, 16, SEGMENT_SIZES), arg("segment crc", 63, 32, SEGMENT_CRCS)),
    long_row("dsp_set_video_scaler_horizontal", 0xC3, YES, 3, arg("output width", 19, 8), arg("horz start", 47, 32),
             arg("horz end", 63, 48)),
    long_row("dsp_set_video_scaler_vertical", 0xC4, YES, 3, arg("output height", 19, 8), arg("vert start", 47, 32),
             arg("vert end", 63, 48)),
    long_row("dsp_set_vbi_horizontal", 0xC5, YES, 2, arg("output width", 19, 8), arg("horz start", 47, 32)),
    long_row("dsp_set_vbi_vertical", 0xC6, YES, 2, arg("output height", 19, 8), arg("vert start", 47, 32)),
    {nullptr, DSPHC_DWORD, 0, 0, 0, {NONE, NONE, NONE, NONE}},
};
// Adding or removing a row means changing the number and the text here. The 55 include the generic
// row, which leaves 54 named commands. The check counts elements only, so it would not notice an
// ordinary row put in place of the end row.
static_assert(sizeof dsphc_table / sizeof dsphc_table[0] == 56, "55 rows and the end row");
