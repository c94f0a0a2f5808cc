// The adapter configuration record, adapter detection, the chip capability
// words and the forced-detection setters.
#pragma once
#include "inc/qrl_types.h"

// The dual-CRTC display block that detection hangs on the configuration
// record of a chip with display routing.  The display code owns the block
// and offers it through qrl_hooks.routing_block; the library's mode set
// reads the CRTC it programs.
struct DUALCRTC_BLOCK {
    i16 active;        // 1 between dualcrtc_open and dualcrtc_close
    i16 valid;         // 1 once a mode request has run since open (routing known)
    i16 target_crtc;   // the CRTC the library's mode set programs (2 only while CRTC2 is set)
    i16 current_crtc;  // the CRTC whose snapshot is in the configuration record
};

// Capability block: named indices into QRL_CFG::caps.  Words without a name
// of their own are reached from the group's first word.
enum QRL_CAP_INDEX : int {
    // family A: family word, then 5 x (step word + 4 device-step words)
    is_fam_a = 0,
    fam_a_step1 = 1,
    // Fen group: member word; per step: step word, device-step word, unused word
    is_fen1 = 26,
    is_fen2 = 33,
    // Ostra: family word, 9 device words, 3 x (step word + 9 device-step words)
    is_ostra = 40,
    ostra_dev1 = 41,
    ostra_step1 = 50,
    ostra_step2 = 60,
    ostra_step3 = 70,
    // integrated combination 1 (19 words)
    is_igp1 = 80,
    igp1_x = 81,
    igp1_y = 84,
    igp1_h1 = 87,
    igp1_h2 = 93,
    // family B and its twin C (14 words)
    is_fam_b = 99,
    fam_b_step1 = 100,
    is_fam_c = 103,
    fam_c_step1 = 104,
    fam_b_step2 = 107,
    fam_c_step2 = 110,
    // Pardo: family word, 8 device words, 3 x (step word + 8 device-step words)
    is_pardo = 113,
    pardo_dev1 = 114,
    pardo_step1 = 122,
    // integrated combination 2 (11 words)
    is_igp2 = 149,
    igp2_x = 150,
    igp2_y = 152,
    igp2_h3 = 154,
    igp2_h4 = 158,
    // Hesper (57 words)
    is_hesper = 160,
    is_hesper_s1 = 161,
    is_hesper_s2 = 170,
    hesper_step1 = 179,
    hesper_s1_step1 = 180,
    hesper_s2_step1 = 189,
    hesper_step2 = 198,
    hesper_s1_step2 = 199,
    hesper_s2_step2 = 208,
    // board strap (set by QRL_openapp on Hesper series 1)
    lcdpad_strap = 217,
    // Ilmar sub-series: device id bit 2 clear / set
    ilmar_sub_a = 218,
    ilmar_sub_b = 219,
    // Ilmar (105 words): family, series 1 + 16, series 2 + 16, two step blocks
    is_ilmar = 220,
    is_ilmar_s1 = 221,
    is_ilmar_s2 = 238,
    ilmar_blk1 = 255,
    ilmar_blk2 = 290,
    // Kessik/Lum host flags
    kl_host_a = 325,
    kl_host_b = 326,
    // Kessik/Lum (105 words), same shape as Ilmar
    is_kessik_lum = 327,
    is_kessik_lum_s1 = 328,
    is_kessik_lum_s2 = 345,
    kl_blk1 = 362,
    kl_blk2 = 397,
    cap_spare = 432,
    // integrated combination 3 (32 words)
    is_igp3 = 433,
    is_igp3_a = 434,
    igp3_host = 435,
    is_igp3_b = 436,
    QRL_CAP_WORDS = 465
};
// Within an Ilmar/Kessik-Lum step block: block word, then per series a
// series-step word + 16 device-step words.
constexpr int QRL_CAP_BLOCK_S1 = 1;
constexpr int QRL_CAP_BLOCK_S2 = 18;

#pragma pack(push, 1)
// ROM information records (filled through the video-BIOS services).
struct ROM_INFO_A {  // 14 bytes
    u16 ch_low;      // CH bits 3-0
    u16 ch_bit7, ch_bit6, ch_bit5, ch_bit4;
    u8 cl;
    u8 dl_low, bl_low, bh_low;  // bits 3-0 of DL, BL, BH
};
struct ROM_INFO_B {  // 7 bytes
    u8 cl_low;       // CL bits 3-0
    u16 dx;
    u16 di;
    u8 si_high, si_low;
};
struct ROM_INFO_C {  // 11 bytes
    u8 al;
    u16 bx;
    u8 cl, ch;
    u16 dx;
    u32 di_si;  // (DI << 16) | SI
};
#pragma pack(pop)
static_assert(sizeof(ROM_INFO_A) == 14 && sizeof(ROM_INFO_B) == 7 && sizeof(ROM_INFO_C) == 11);

struct QRL_CFG {
    i16 xres, yres;
    i16 depth;
    i16 pixel_format;
    i16 pitch;
    i16 mode_number;
    i16 mode_flags;
    i16 disp_width, disp_height;
    u32 max_lines;
    u32 end_offset;
    i16 surface_height;
    i16 reg_aper_request;
    i16 reg_aper_used;  // 1 or 2 while mapped, 0 otherwise
    u32 reg_aper_size;
    u32 reg_0_base, reg_1_base;
    u32 reg_aper_base;
    u32 reg_mapping;  // linear address of the mapping, 0 = not mapped
    u32 reg_pointer;  // linear address registers are reached through
    i16 mem_aper_request;
    i16 mem_aper_used;
    u32 mem_aper_size;
    u32 surface_offset;
    u32 mem_size;
    u32 mem_0_base, mem_1_base;
    u32 mem_aper_base;
    u32 mem_mapping;
    u32 fb_pointer;  // linear address of video memory offset 0
    u32 agp_aper_offset;
    u16 io_base;
    i16 instance;
    i16 board_index;
    i16 rom_instance;
    u32 rom_seg;
    u8 pcidevices;
    // chip identity
    u16 chip_type, chip_version, chip_foundary, chip_minor, chip_rev_id, chip_unused;
    // host identity (bus 0, device 0, function 0 when it is the maker's)
    u16 host_type, host_version, host_foundary, host_minor, host_rev_id, host_unused;
    u16 clear_word;
    i16 dac8;
    i16 double_scan;
    i16 vga_class;
    i16 bm_flag;
    u8 bn, dn;
    i16 pitch_adjusted, pitch_alignment;
    u16 caps[QRL_CAP_WORDS];
    i16 dac_saved, saved_dac8;
    i16 mode_open, cursor_colors_saved;
    i16 saved_text_mode;
    i16 windetect_off;
    i16 WinDetectFlag;
    // forced detection values, each flag before its value
    i16 force_bndn;
    u8 forced_bn, forced_dn;
    i16 force_chipid;
    u32 forced_chipid;
    i16 force_iobase;
    u16 forced_iobase;
    i16 force_membase;
    u32 forced_membase;
    i16 force_regbase;
    u32 forced_regbase;
    i16 force_regtest_skip;
    i16 force_romseg;
    u32 forced_romseg;
    i16 force_rominst;
    i16 forced_rominst;
    i16 force_memsize;
    u32 forced_memsize;
    i16 force_regapsize;
    u32 forced_regapsize;
    i16 force_memapsize;
    u32 forced_memapsize;
    i16 force_agpapoff;
    u32 forced_agpapoff;
    i16 agp_flag;
    i16 force_pitch_align;
    i16 forced_pitch_align;
    // registers saved by detect, restored by QRL_close
    u8 saved_state_valid;
    u8 saved_bus_cntl;
    u32 saved_dma_viph_chunk_0, saved_dma_viph_chunk_1_val;
    i16 norom;
    i16 rom_info_valid;
    ROM_INFO_A rom_info_a;
    ROM_INFO_B rom_info_b;
    ROM_INFO_C rom_info_c;
    DUALCRTC_BLOCK* dualcrtc;  // null, or the library's dual-CRTC display block
    i16 tv_standard;           // 1 NTSC, 2 PAL, 0 none
    i16 gentvregs;
    i16 ikos;
};

extern QRL_CFG qrl_cfg;      // the library's own instance
extern QRL_CFG* QRL_cfgptr;  // the current record

// 1 when the capability word is set in the current record.
inline bool QRL_cap(int index) { return QRL_cfgptr->caps[index] != 0; }

constexpr u16 QRL_VERSION = 0x103;
u16 QRL_version();

// 1 when found and its register test passed, 0 otherwise.
i16 detect(i16 instance);

// How a program's own detection differs from the library's; detect() is
// detect_as with DETECT_LIBRARY.
struct DetectVariant {
    // A function decoding memory alone (not I/O) is taken when it is not
    // function 0.
    bool memory_only_secondary;
    // Base class 4 (multimedia device) is taken beside 3 (display).
    bool multimedia;
    // Instances after the VGA function's 0 go to the functions whose device
    // id is the forced chip id, instead of the other display controllers.
    bool number_by_forced_id;
    // The ROM area is scanned; else the forced ROM address is taken.
    bool rom_scan;
    // The first ROM that belongs to any function of the table picks the
    // adapter, with ROM instance = the argument (+1 when the first ROM found
    // is not at 0xC0000); else only the chosen function's ROM is taken, with
    // ROM instance = its board's number (+1 likewise).
    bool rom_picks_adapter;
    // The failure messages of the function search list the table first.
    bool list_table;
};
constexpr DetectVariant DETECT_LIBRARY{true, false, false, true, false, false};
i16 detect_as(i16 instance, const DetectVariant& v);

// CONFIG_MEMSIZE of the current adapter (through the I/O window's
// index/data pair), and with update 1 the record's memory size too.
void QRL_set_memsize(u32 bytes, i16 update);
// The record's memory size (from_register 0), else CONFIG_MEMSIZE.
u32 QRL_get_memsize(i16 from_register);
void QRL_chip_caps();

// Force setters (the shell's option handling, before detect).
void QRL_set_forced_bndn(u8 bus, u8 devfn);
void QRL_force_bndn_on();
void QRL_force_bndn_off();
void QRL_set_forced_chipid(u32 id);
void QRL_force_chipid_on();
void QRL_force_chipid_off();
void QRL_set_forced_iobase(u16 port);
void QRL_force_iobase_on();
void QRL_force_iobase_off();
void QRL_force_regtest_skip_on();
void QRL_force_regtest_skip_off();
void QRL_set_forced_romseg(u32 linear);
void QRL_force_romseg_on();
void QRL_force_romseg_off();
void QRL_set_forced_rominst(i16 instance);
void QRL_force_rominst_on();
void QRL_force_rominst_off();
void QRL_set_forced_membase(u32 base);
void QRL_force_membase_on();
void QRL_force_membase_off();
void QRL_set_forced_regbase(u32 base);
void QRL_force_regbase_on();
void QRL_force_regbase_off();
void QRL_set_forced_memsize(u32 bytes);
void QRL_force_memsize_on();
void QRL_force_memsize_off();
void QRL_set_forced_regapsize(u32 bytes);
void QRL_force_regapsize_on();
void QRL_force_regapsize_off();
void QRL_set_forced_memapsize(u32 bytes);
void QRL_force_memapsize_on();
void QRL_force_memapsize_off();
void QRL_set_forced_agpapoff(u32 offset);
void QRL_force_agpapoff_on();
void QRL_force_agpapoff_off();
void QRL_set_forced_pitch_align(i16 align);
void QRL_force_pitch_align_on();
void QRL_force_pitch_align_off();
void QRL_windetect_off();  // Windows check off := 1
void QRL_windetect_on();
void QRL_set_agp_flag();
void QRL_clear_agp_flag();
void QRL_set_norom(i16 flag);  // stores flag & 1

struct CRTC_TIMING;

// Services that the library calls and that are built in the shell and the
// display-output code.  Each is installed by its module from the program's
// install call; an empty (null) slot means the service is not there:
//   debug_flag: the shell's debug flag (null: debugging is off);
//   log_print: the shell's log print at level 2, screen and log (null: the
//     library's debug and clock lines are not printed);
//   save_text_mode: the shell's text-mode save during detection (null: the
//     saved text mode stays as it is);
//   regname_select: the register-name table selection after detection
//     (null: no table is selected);
//   tvout_pixel_clock: the TV-out programming; it answers whether the mode
//     goes to the TV encoder and, when it does, whether it programmed the
//     whole mode; QRL_set_pixel_clock then writes nothing itself (null: the
//     pixel clock is always written);
//   assert_text_mode: the text-mode set an assertion uses when a restore was
//     asked for (null: the text mode is left as it is);
//   restore_text_mode: the shell's text-mode restore at close (null: the
//     close sets the saved text mode, 3 when none was saved, through the BIOS).
// The display code's services, installed by display_install():
//   routing_block: the dual-CRTC block that detection hangs on the record
//     of a chip with display routing (null: no record gets one);
//   routing_detect: the probe of the video BIOS's routing service at the
//     end of detection (null: nothing is probed);
//   tv_or_panel_routed: reads the routing from the video BIOS and answers
//     whether a TV or flat-panel output is on (null: none is, and the BIOS
//     mode set keeps the caller's mode and timing);
//   cursors: the hardware cursors of CRTC 1 and CRTC 2 that the debugger's
//     mouse moves (null: the CRTC has no cursor; the calls do nothing).
// What the TV-out programming did with a mode (and QRL_set_pixel_clock's
// result): not a TV mode (the library programs it), programmed, or failed
// with nothing written.
enum QrlTvClock : int { QRL_TV_NOT_TV_MODE = 0, QRL_TV_PROGRAMMED = 1, QRL_TV_FAILED = 2 };

// One CRTC's hardware cursor as the display code offers it.
struct QRL_HWCURSOR {
    void (*set_colors)(u32 color0, u32 color1);
    int (*define)(u32 offset, i16 width, i16 height, i16 hot_x, i16 hot_y, u32 color0, u32 color1,
                  const u8* image);
    void (*enable)();
    void (*disable)();
    void (*set_position)(i32 x, i32 y);
};

struct QRL_HOOKS {
    int (*debug_flag)();
    void (*log_print)(const char* text);
    void (*save_text_mode)();
    void (*regname_select)();
    QrlTvClock (*tvout_pixel_clock)(const CRTC_TIMING* timing, i16 pixel_width);
    void (*assert_text_mode)(int mode);
    void (*restore_text_mode)();
    DUALCRTC_BLOCK* routing_block;
    void (*routing_detect)();
    bool (*tv_or_panel_routed)();
    const QRL_HWCURSOR* cursors[2];
};
extern QRL_HOOKS qrl_hooks;

// Puts the record, its pointer, the device table and the hooks back to their
// load-time values.
void cfg_reset_state();

// Every piece of process-wide library state back to its load-time value,
// as when the program starts: the record and hooks, the access routines,
// the ROM services, the windows and the saved text and palette state.
void qrl_reset_state();

// The scratch-register test of detection (through the I/O window) and of
// aperture opening (through the current access routines): true when two
// patterns read back; the register keeps its value.
bool qrl_scratch_test_io();
bool qrl_scratch_test_mm();

// Device table of the last detect (16 entries).
struct QRL_DEVICE_ENTRY {
    u8 bus, devfn;
    u16 device_id;
    u8 subclass;
    i16 instance;  // -1 until numbered
    i16 board_index;
};
constexpr int QRL_MAX_DEVICES = 16;
extern QRL_DEVICE_ENTRY qrl_device_table[QRL_MAX_DEVICES];
