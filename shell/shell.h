// The test shell: the shell record `cl` with its value block `var`, the
// test-table row, the shell's print routine, the banner, the text-mode
// services and the shell's close.
//
// Flag words are signed 16-bit words holding 0 or 1.  A field whose comment
// says "kept" is not touched by the parser's defaults: it keeps what the
// program or an earlier parse put there.  The flags and the fields with a
// default in their comment get it from shell_set_defaults (the parser's
// defaults step); fields written by the driver, the runners and the AGP and
// command-processor set-ups are left to them.
#pragma once
#include <climits>
#include <cstdarg>
#include <cstdio>

#include "inc/qrl_types.h"
#include "shell/textmode.h"

// ---------------------------------------------------------------------------
// Test table rows and per-mode results
// ---------------------------------------------------------------------------
struct TEST;  // the test context the runner builds for each mode

// Result of one test in one mode slot (460 per test, index = key % 1000).
struct MODE_RESULT {
    i16 status;             // 0 not executed ... 10 failure with buffered lines
    u16 flags;              // bits 0-3: visited by the runner; 0x200 dual-CRTC report
    char error_line[80];    // "    Error ID %s"
    char detail_line[100];  // "    %.95s" or the expected/read checksum line
};

// Mode-result status codes.
constexpr i16 MR_NOT_EXECUTED = 0;
constexpr i16 MR_PASSED = 1;
constexpr i16 MR_FAILURE = 2;
constexpr i16 MR_MODE_SET_ERROR = 3;
constexpr i16 MR_NOT_INSTALLED = 4;
constexpr i16 MR_NOT_READY = 5;
constexpr i16 MR_NOT_AVAILABLE = 6;
constexpr i16 MR_STOPPED = 7;
constexpr i16 MR_TIMEOUT = 8;
constexpr i16 MR_SKIPPED = 9;
constexpr i16 MR_FAILURE_BUFFERED = 10;

// Result records per test: one per mode slot of the mode table, a slot being
// resolution index x 10 + pixel-format index.
constexpr int TEST_NMODES = 46;  // resolutions
constexpr int TEST_NBPP = 10;    // pixel formats
constexpr int SHELL_NSLOTS = TEST_NMODES * TEST_NBPP;

typedef i16 (*TEST_FN)(TEST* test);
typedef i16 (*TEST_SETUP_FN)(TEST* test, i16 phase);

// One row of a program's static test table.
struct TEST_ENTRY {
    const char* description;  // 31 characters padded with blanks
    TEST_FN test;             // returns its status (1 passed, 2 failed, 7 stop)
    TEST_SETUP_FN setup;      // phase 0 before, 1 after the test; may be null
    i32* keys;                // mode keys ending with -1 (kind 0x200: MODE_PAIRS*)
    const char* error_id;     // six characters: bus digit, two letters, three digits
    const char* name;         // name on the command line and in the test list
    u16 flags;                // low byte 1 no mode set, 2 mode-set flags 2; 0x300 kind;
                              // 0x400 per-output reference arrays; 0x800 panel limit lifted
    i16 skip;                 // 1: excluded by a '^' selection
    MODE_RESULT* results;     // SHELL_NSLOTS records, carved from the work buffer
    QRL_UWORD** gui_crc;      // row 0 only: per test its GUI-CRC array or null
};

constexpr u16 TEST_FLAG_NO_MODE_SET = 0x0001;
constexpr u16 TEST_FLAG_MODESET_2 = 0x0002;
constexpr u16 TEST_KIND_MASK = 0x0300;
constexpr u16 TEST_KIND_ROUTED = 0x0100;  // keys through a routed key list
constexpr u16 TEST_KIND_PAIRS = 0x0200;   // keys are MODE_PAIRS
constexpr u16 TEST_FLAG_PER_OUTPUT = 0x0400;
constexpr u16 TEST_FLAG_PANEL_LIMIT = 0x0800;

// The program's option callback, called by the parser for an option that the
// shell does not know: (cl, token index, token count, *handled).
struct SHELL_CL;
typedef void (*SHELL_OPTION_FN)(SHELL_CL* cl, i16 index, i16 count, i16* handled);

// The mode filter the runner asks before each mode, with the test's key list
// and current key, the key's mode-table row and slot, the adapter memory
// (`mem_size` of the snapshot), the mode's frame bytes (pitch x height raised
// to a multiple of 32 lines x bytes per pixel, 15 bpp counted as 16), its
// buffer bytes (pitch x that height x 2), the memory left after the frame (0
// when the frame does not fit) and the configuration snapshot taken before
// the mode set.  It sets *skip to 1 to skip the mode and leaves it alone
// otherwise; it may add 0x4000, which asks for the tiled mode-set flag.
struct QRL_CFG;
typedef void (*SHELL_FILTER_FN)(SHELL_CL* cl, TEST_ENTRY* tests, void* modes, i16 index, i32* keys, i32 key,
                                i16 row, i16 slot, u32 mem_size, u32 frame_bytes, u32 buffer_bytes,
                                u32 free_bytes, QRL_CFG* cfg, i16* skip);

// ---------------------------------------------------------------------------
// The value block `var`
// ---------------------------------------------------------------------------
// The runners' checksums of the mode just run and their per-test run arrays.
struct SHELL_CHECKSUMS {
    u32 main;             // current main checksum
    u32 crtc2_main;       // current CRTC2 main checksum of a mode pair
    u32 tv[4];            // current TV values a-d
    u32 tmds;
    u32 lvds;
    u32 ext_tmds;
    u16 gui_crc[24];      // current GUI CRCs
    u16 outputs;          // output flag word: which outputs the values belong to
    QRL_UDWORD run_main[SHELL_NSLOTS];
    QRL_UDWORD run_tv[4][SHELL_NSLOTS];
    QRL_UDWORD run_tmds[SHELL_NSLOTS];
    QRL_UDWORD run_lvds[SHELL_NSLOTS];
    QRL_UDWORD run_ext_tmds[SHELL_NSLOTS];
    u16 run_gui_crc[24];
};

// A host path (the program's directory and the names made from it, the
// log, status, track and pass-status files): as long as the host allows.
constexpr int SHELL_PATH_CHARS = PATH_MAX;

struct SHELL_VAR {
    FILE* log;            // the log file, open while logging is on
    FILE* status_file;    // the production status file, open only while written
    FILE* pcd;            // the status-report file of `pcdr`
    u8 agp_rate;          // 0 (maximum), 1, 2, 4 or 8
    u8 agp_max_rate;      // kept; 1, 2, 4 or 8 from `agpmax`
    u8 agp_target_rate;   // 0, 1, 2, 4 or 8 from `tagp1x` ... `tagp8x`
    u8 forced_bus;        // kept; `fbndn`
    u8 forced_dev;        // kept; `fbndn`
    u8 hb_bus;            // `fhb`
    u8 hb_dev;            // `fhb`
    char program_dir[SHELL_PATH_CHARS];  // directory of argv[0], ending in a backslash
    char rdf_dir[SHELL_PATH_CHARS];      // where reference data files are read and written
    char rdf_name[18];     // kept; `rdfname`
    char log_path[SHELL_PATH_CHARS];     // ".\" plus the log name unless `logpath`/`lp` gave one
    char status_name[SHELL_PATH_CHARS];  // production status file name ("" until `ps`)
    char open_mode[8];     // "w+", or "a+" with `logappend`
    i16 agp_rq;            // `agprq` value
    i16 agp_window_code;   // kept; `agpsize` in the aperture-size encoding
    i16 agp_aper_code;        // 0x3F
    i16 agp_aper_code_saved;  // 0x3F
    i16 reg_aperture;      // 0 automatic, 1 `ar0`, 2 `ar1`
    i16 mem_aperture;      // 0 automatic, 1 `am0`, 2 `am1`
    i16 current_test;      // set by the driver
    i16 instance;          // `i`
    i16 rom_instance;      // kept; `frominst`
    i16 pitch_align;       // kept; `fpalign`
    i16 hb_chipset;        // third value of `fhb`
    i16 pcd_line;          // last line number written to the status-report file
    u16 forced_iobase;     // kept; `fiobase`
    u16 gui_crc_run[24];   // written by the runners
    i32 suite_passes;      // passes done, counted by the driver
    i32 suite_repeat;      // 1; `r`; 0x3FFFFFFF means forever
    i32 subtest_current;   // cleared by the runners for each mode
    i32 subtest_repeat;    // 1; `rs`; 0x3FFFFFFF means forever
    u32 agp_size;          // 0x400000: AGP memory size in bytes
    // Written by the AGP configuration.
    u32 agp_detected;
    u32 agp_window_configured;
    u32 agp_mem_allocated;
    u32 agp_mem_linear;
    u32 agp_mem_handle;
    u32 agp_saved_cntl;
    u32 agp_saved_base;
    u32 agp_saved_pad_strength;
    // Written by the command-processor set-up: saved CP_RB_RPTR_ADDR and AIC_PT_BASE.
    u32 pm4_saved_rptr_addr;
    u32 pm4_saved_pt_base;
    // Written by the runners.
    QRL_UDWORD* first_run_checksums;
    u32 current_checksum;
    u16 current_gui_crc[24];
    i16 first_slot;        // slot of the first mode the current test ran in
    // Forced values (all kept).
    u32 forced_chip_id;      // `fid`
    u32 forced_mem_base;     // `fmembase`
    u32 forced_reg_base;     // `fregbase`
    u32 forced_rom_seg;      // `fromseg`
    u32 forced_mem_size;     // `fmemsize`
    u32 forced_reg_ap_size;  // `fregapsize`
    u32 forced_mem_ap_size;  // `fmemapsize`
    u32 forced_agp_ap_off;   // `fagpapoff`
    // The work buffer of the per-test result records.
    u32 workbuf_handle;
    u32 workbuf_size;
    u32 workbuf_addr;      // linear address
    u32 pm4memsize;        // 0x100000: command-processor ring size in bytes
    i32 pm4mode;           // 1: one of 1, 2, 3, 4, 15, 17, 18, 19, 20, 31
    // Pixel thresholds and counters.
    i32 multipix_thres;
    i32 multipix_count;
    i32 multipix_max;
    i32 pix_thres;
    i32 vbpix_thres;
    i32 pix_count;
    i32 pix_max;
    i32 vbpix_count;
    i32 vbpix_max;
    u32 thres_delta;       // low 8 bits used
    u32 comp_delta;        // low 8 bits used
    u32 chksum_mask;       // low 8 bits used
    u32 ovl_marker_color;  // 0xFFFFFFFF
    char track_name[SHELL_PATH_CHARS];   // kept; `track:`
    char dump_ext[4];      // kept; `dumpext:`
    u32 vtxbuf_size;       // 0x100000
    u32 vtxbuf_loc;        // 1 PCI system memory, 2 AGP, 3 frame buffer
    u32 pipe_conf;         // 3
    u32 pipe_class;        // 2
    void* installed_modes;  // built by the installed-mode query, freed at exit
    // Routing values (kept): CRT, TV, TMDS, LVDS, external TMDS, external TV,
    // LCD expansion.
    i16 routing[7];
    SHELL_CHECKSUMS checksums;
    // The multi-run status files.
    FILE* aux;
    FILE* out;
    char chk_base[SHELL_PATH_CHARS];
};

// ---------------------------------------------------------------------------
// The shell record `cl`
// ---------------------------------------------------------------------------
struct SHELL_CL {
    i16 stopped;          // the run was stopped early (owned by the driver)
    i16 agp;              // AGP use requested
    i16 agpsize;
    i16 agprq;
    i16 agpmin;
    i16 skipagpdisable;   // 1: AGP left enabled at exit; `agpdisable` sets 0
    i16 agpmax;
    i16 bmchkskip;
    i16 chkemm;
    i16 crfenable;
    i16 debug;
    i16 eofe;
    i16 e;
    i16 failure;          // at least one mode failed: exit code 1
    i16 timeout_terminate;  // `t`, `timeout:`, `tdbw`
    i16 agp_rate_force;     // '!' of `agp1x` ... `agp8x`
    i16 tagp_rate_force;    // '!' of `tagp1x` ... `tagp8x`
    // Force flags.
    i16 fbndn;
    i16 fid;
    i16 fiobase;
    i16 fmembase;
    i16 fregbase;
    i16 fregtest;
    i16 fromseg;
    i16 frominst;
    i16 fmemsize;
    i16 fregapsize;
    i16 fmemapsize;
    i16 fagpapoff;
    i16 fpalign;
    i16 fhb;
    i16 genchksum;
    i16 gencmp;
    i16 genguicrc;
    i16 genref;
    i16 dumpext;
    i16 genref_mode;      // 0 plain, 1 '*', 2 '#'
    i16 expanded_status;  // kept; 1 at the end of the parse when `e` was given
    i16 idf;
    i16 idf_skip;         // the '!' form: every test is skipped
    i16 log_on;           // log file wanted
    i16 logext;
    i16 log_path_given;   // `logpath`/`lp` named the log
    i32 ml;               // print the mode list and exit
    i16 nl;
    i16 noagpdbi;
    i16 noautordf;
    i16 updaterdf_confirm;  // kept; '!' of `updaterdf`
    i16 noclosemode;
    i16 noinstmodes;
    i16 nomono;
    i16 nomserr;
    i16 nopcidbi;
    i16 nopickchk;
    i16 nordfload;        // 1 when `no_reference_data`, else 0; `nordfload` sets 1
    i16 noreset;
    i16 norbreset;
    i16 norom;
    i16 nw;
    i16 nowindetect;
    i16 p;
    i16 pcdr;
    i16 crtc_pick;
    i16 mode_pick;
    i16 pm4;              // command processor wanted
    i16 pm4_configured;   // set and cleared by the command-processor set-up
    i16 pm4memsize_given;
    i16 pm4mode_given;
    i16 pm4userptr;
    i16 pm4onpci;
    i16 pm4infb;
    i16 pipeconf_given;   // kept
    i16 pipeclass_given;  // kept
    i16 ps;
    i16 q;
    i16 rdfname;
    i16 roomtemp;
    i16 bproms;
    i16 run_all;          // selection "*"
    i16 s;
    i16 rs_given;
    i16 tdbw;
    i16 r_given;
    i16 tile;
    i16 multipixthres;
    i16 thres_given;
    i16 image_error_seen;
    i16 vbpixthres;
    i16 thresdelta;
    i16 compdelta;
    i16 chksummask;
    i16 track;
    i16 track_named;
    i16 no_reference_data;  // kept; set by the program before the parse
    i16 updaterdf;
    i16 visualerr;
    i16 ovlmarker;
    i16 vtxbufsize_given;
    i16 vtxbufloc_given;
    i16 wc;
    i16 pmode;
    i16 smode;
    i16 pcrtc;
    i16 scrtc;
    // Routing given: CRT, TV, TMDS, LVDS, external TMDS, external TV.
    i16 routing_given[6];
    i16 LCDEXPANDED;
    i16 LCDNONEXPANDED;
    i16 USECRTC1ONLY;
    i16 USECRTC2ONLY;
    i16 fcrtcoffset;
    i16 fcrtc2offset;
    i16 ffboffset;
    i16 useagpasfb;
    i16 fw;
    i16 agp_option_seen;  // an option beginning "agp" other than `agpmax`
    i16 fw_force;         // '!' of `fw`
    i16 hang_tracking;    // the hang-ID file was read
    i16 aux_files;        // 1; `noauxfile` sets 0
    i16 fullreport;
    i16 agp_mic_set;
    i16 agp_mic_auto;
    i16 chkauxfiles;
    i16 mf_agp_align;     // 1; `nomfagp` sets 0
    i16 nd4g_use;         // 1; `skipnd4g` sets 0
    i16 fclks;
    i16 error_id_set;     // a shell or start-up error id is stored in error_id
    i16 status_test_error;  // the summary wrote a failed test's error ID to the status file
    i16 status_unwritable;  // a write of the production status file failed this run
    i16 tested_nothing;     // the driver ran no mode of any test: all excluded, skipped or never reached
    i16 log_unwritable;     // a write of the log failed this run
    i16 allow_pm4infbrealloc;
    i16 loadfbmem;
    SHELL_VAR var;
    u32 crtc1_offset;     // kept; `fcrtcoffset`
    u32 crtc2_offset;     // kept; `fcrtc2offset`
    u32 fb_offset;        // kept; `ffboffset`
    i16 hangid_count;     // entries read from the hang-ID file
    u32 post_port;        // 0x80; `fpcaddr`
    i16 agp_mic;          // AGP maximum idle clock value
    char error_id[10];    // program prefix, then the three-character shell code
    u32 loadfbmem_value;  // kept
    void* program_options;  // the program's own option record
};

// The program's one shell record (zero at load).
extern SHELL_CL cl;
void shellrec_reset_state();  // `cl` cleared, as at load time

// The parser's defaults step: every field that has a default gets it; the
// "kept" fields are left alone.
void shell_set_defaults(SHELL_CL* c);

// Stores a shell or start-up error: appends the three-character code to the
// program prefix in error_id (never past its buffer) and sets error_id_set.
void shell_set_error_id(SHELL_CL* c, const char* code);
// A shell error: the message at level 2 (screen, and the log when it is
// open; cut at SHELL_MESSAGE_MAX characters), then its code as above.
void shell_report_error(SHELL_CL* c, const char* code, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
void shell_report_errorv(SHELL_CL* c, const char* code, const char* fmt, va_list ap);
// An output the run was asked to make could not be opened, written or
// closed: "Unable to create file <name>." at level 2, and the run fails (the
// failure flag; exit code 1, no "PASS").
void shell_output_failed(SHELL_CL* c, const char* name);
// The program prefix of an error ID: its leading part up to, not including,
// the first digit that follows a letter ("0TB021" gives "0TB").
void shell_error_prefix(const char* test_error_id, char* out, int out_size);

// The program's own option record that the shell record points to.
void* get_program_options(SHELL_CL* c);
// A set-up that does nothing and returns 1.
i16 test_always_available(TEST* test, i16 phase);

// ---------------------------------------------------------------------------
// Printing
// ---------------------------------------------------------------------------
constexpr int SHELL_MESSAGE_MAX = 255;  // longer messages are cut
constexpr int SHELL_BANNER_MAX = 99;    // longer banners are cut

// Levels of shell_log_printf.
constexpr i16 LOG_SCREEN = 0;
constexpr i16 LOG_FILE = 1;
constexpr i16 LOG_BOTH = 2;

// "%s version %s" followed by a line end, at the given level on cl's log.
void shell_print_banner(SHELL_CL* c, const char* program, const char* version, i16 level);
// The shell's one print routine: level 0 screen (or the status-report file
// with `pcdr`), 1 log, 2 both, others nothing; the log is flushed every time.
int shell_log_printf(FILE* log, i16 level, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
// The log lost a write or its close: "Unable to create file <log path>." on
// the screen, once, and the run fails as for any output it was asked to make
// (the failure flag; exit code 1, no "PASS").  shell_log_printf calls it
// when a write to cl's log fails.
void shell_log_failed(SHELL_CL* c);
// Closes the log when it is open (log flag 1), its last write and the close
// checked; false when the log lost a write at any time of the run.
bool shell_close_log(SHELL_CL* c);

// ---------------------------------------------------------------------------
// The operator's '1' key
// ---------------------------------------------------------------------------
// Nothing unless flag is 1.  Outside status-report mode (`pcdr`) prints
// "Press '1' key to continue ...\n" and reads keys until '1' (an extended
// key's code is read with it and never counts); in status-report mode without
// its file open, the mode is switched off.  Returns '1' after a wait, else
// the flag.
i16 shell_wait_key_1(i16 flag);

// ---------------------------------------------------------------------------
// Text mode
// ---------------------------------------------------------------------------
// In shell/textmode.h: shell_get_text_mode, shell_set_text_mode,
// shell_save_text_mode, shell_restore_text_mode.


// ---------------------------------------------------------------------------
// Close
// ---------------------------------------------------------------------------
// Writes the production status file (status_file.h) for a run that ends
// with `code`, closes the log and status-report files and frees the shell's
// buffers.  Returns the code to end with: 1 when the status file could not
// be written, else `code`.
i16 shell_close(SHELL_CL* c, i16 code);
// The parser's close after an error it reported (code 1, the error ID stands)
// or a help page (code 0).
void shell_close(SHELL_CL* c);

// Services that shell_close calls (the work buffer goes back through the
// parser's workbuf_free):
//   error_buffer_free: the error-report buffer free, the error report's own
//     by default (null: the buffer is kept).
struct SHELL_CLOSE_SERVICES {
    void (*error_buffer_free)();
    // The register trace's file when a write to it failed, else null (null
    // slot: no trace).
    const char* (*trace_failed_file)();
};
extern SHELL_CLOSE_SERVICES shell_close_services;
void close_reset_state();  // the error report's own free, as at load time

// Flushes the log and the status-report file (run at program end).
void shell_flush_log();

// Installs the shell's services in the platform and the library: the log
// flush at program end, the assertion's text-mode set and the text-mode save
// of the adapter detection.  Part of shell_install.
void shell_install_hooks();

// The library's contiguous memory, expanded-memory check, FIFO settings and
// write combining in the parser's, the options' and the driver's slots.
// Part of shell_install.
void shell_install_library_services();

// The register-name selection, the register-access trace and the monochrome
// check in the library's, the options' and the runners' slots.  Part of
// shell_install.
void shell_install_debug_services();
// The display routing behind the installed-mode query and the TV DAC mask
// option.  Part of shell_install.
void shell_install_routing_services();

// The one install call every program makes first in main: the display
// code's services to the library (display_install), then every service the
// shell provides goes into its consumer's slot (the platform, the library's
// hooks, the driver's runner table, the options' mode pick).
void shell_install();

// Every piece of process-wide shell state back to its load-time value, the
// service slots with their defaults; shell_install is needed again after it.
void shell_reset_state();
