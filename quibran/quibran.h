// quibran, the main adapter test: its option record, test table, option
// callback, mode filter and exit routine.
#pragma once
#include "shell/shell.h"

// Program identity.
#define QUIBRAN_NAME "QUIBRAN"
#define QUIBRAN_VERSION "1.06"
#define QUIBRAN_LOG_NAME "QUIBRAN.LOG"
#define QUIBRAN_STATUS_NAME "ERRORID.TMP"
#define QUIBRAN_RDF_NAME "QUIBRAN.RDF"
#define QUIBRAN_GEN_NAME "QUIBRAN.GEN"
#define QUIBRAN_CHK_NAME "QUIBRAN.CHK"

// The program option record.
struct ProgramOptions {
    i16 swap_given;
    i16 refresh_given;
    i16 nobkgd;
    i16 tdebug;
    i16 fsetcrtc;
    i16 fsetpal;
    u16 crtc_under_test;
    u16 border_crtc;
    u8 no_icons;
    i16 longmodelist;
    i16 swap_value;
    i16 refresh_value;
    u32 mem_test_size;
    u32 mem_offset;
    i16 read_passes;
    u32 wincr;
    u32 offtmode;
    i32 rbd;
    u32 display_offset;
};

// Fills the option record that the shell record points to with its defaults.
void set_program_option_defaults(SHELL_CL* c);
// The option callback of the shell's parser: takes the option at `index` of
// the parser's argument list and sets *handled to 1 when it is one of ours.
void parse_program_option(SHELL_CL* c, i16 index, i16 count, i16* handled);
// The same for one option text (with its leading '-' or '/').
void parse_program_option_text(SHELL_CL* c, const char* option, i16* handled);

// The mode filter: *skip := 1 for a mode that is not to run.
void filter_test(SHELL_CL* c, TEST_ENTRY* tests, void* modes, i16 index, i32* keys, i32 key, i16 row, i16 slot,
                 u32 mem_size, u32 frame_bytes, u32 buffer_bytes, u32 free_bytes, QRL_CFG* cfg, i16* skip);

// The FIFO time-out handler the library's dispatcher calls when a wait ran
// out: reports the wait and the test that was running and ends the program
// with exit code 1.
[[noreturn]] void fifo_timeout_handler(i16 wait, u32 rbbm_status, u32 cp_stat);

// The exit routine: releases PM4, AGP, the installed-mode list and the
// library, closes the shell, asks for the '1' key after code 1 unless `nw`,
// and ends the program.
[[noreturn]] void quibran_exit(SHELL_CL* c, i16 code);
// The exit code of a run: 1 when a mode failed, else 2 when the run was
// stopped early, else 0.
i16 quibran_exit_code(const SHELL_CL* c);

// The test table, its reference checksum arrays and the help table.
constexpr int QUIBRAN_TEST_COUNT = 21;
extern TEST_ENTRY quibran_tests[QUIBRAN_TEST_COUNT];
extern QRL_UDWORD* quibran_reference_arrays[QUIBRAN_TEST_COUNT];
extern const char* const quibran_help[];
// Mode keys of the text pattern test with `longmodelist`.
extern i32 quibran_text_long_keys[];
constexpr int QUIBRAN_TEXT_ROW = 20;
// The table and the reference arrays as at load time.
void quibran_reset_state();

// The AGP memory that the library has allocated and mapped, as a linear
// address (installed with the AGP services; empty: variant 1 of the
// AGP/PCI test does not run).
struct QUIBRAN_AGP_SERVICES {
    u32 (*agp_memory)();
};
extern QUIBRAN_AGP_SERVICES quibran_agp_services;

// Set-up functions of the rows.
i16 setup_memory_tests(TEST* test, i16 phase);
i16 setup_byte_swap_test(TEST* test, i16 phase);
i16 setup_2d_tests(TEST* test, i16 phase);
i16 setup_idct_test(TEST* test, i16 phase);
i16 setup_display_tests(TEST* test, i16 phase);
i16 test_Init(TEST* test, i16 phase);
i16 tinitcp_init(TEST* test, i16 phase);
i16 tinitisy_init(TEST* test, i16 phase);
i16 tinittcl_init(TEST* test, i16 phase);
// The command processor was asked for and its ring is configured: the
// set-ups restart it, and the engine's registers go through its ring.
bool pm4_on(const TEST* test);
// The display set-up's two routines: the surfaces cleared with surface
// translation off, and the displayed surface put into a macro-tiled one.
void clear_surfaces();
// The set-ups' saved values back at zero, as at load time.
void quibran_setups_reset_state();
void tile_display_surface(QRL_CFG* cfg);

// The memory, byte-swap and AGP/PCI test bodies and their other entries.
i16 fill_memory_test(TEST* test, i16 variant);
i16 byte_swap_test(TEST* test, u32 mode);
i16 agp_pci_intermixed_test(TEST* test, i16 variant);
i16 test_tmemsized(TEST* test);
i16 test_swap_linear(TEST* test);
i16 test_swap_mode1(TEST* test);
i16 test_swap_mode2(TEST* test);
i16 test_swap_mode4(TEST* test);
i16 test_swap_mode5(TEST* test);
i16 test_agppci_full(TEST* test);
i16 test_agppci_mapped(TEST* test);
// The fill test's runs over [offset, offset + size) of the video memory at
// linear address fb_linear, with the progress lines when `progress`: the
// write run, and the read run that counts the dwords that differ and keeps
// the first of them (its offset from the start of video memory).
struct FILL_FAILURE {
    u32 count, offset, expected, actual;
};
void fill_write_run(u32 fb_linear, u32 offset, u32 size, bool progress);
void fill_read_run(u32 fb_linear, u32 offset, u32 size, bool progress, FILL_FAILURE* failure);
// The pattern generator of the fill and AGP/PCI tests: the next value of x.
inline u32 memory_pattern_next(u32& x) {
    x *= 0xF3F77D13u;
    x ^= x >> 24;
    return x;
}

// Test entries of the rows.
i16 test_tmemfull(TEST* test);
i16 test_agppcif16(TEST* test);
i16 test_SwapMiMaRd(TEST* test);
i16 test_VgaMaDr(TEST* test);
i16 test_sd_P(TEST* test);
i16 test_srfb_m2l(TEST* test);
i16 test_Winblt64(TEST* test);
i16 test_BIDCT(TEST* test);
i16 test_pp_fog_table(TEST* test);
i16 test_rb_z_compression_19(TEST* test);
i16 test_rb_stencilz_comp(TEST* test);
i16 test_comprehensive_aa_param_tris(TEST* test);
i16 test_re_multipass_4prim_tex0_enabled(TEST* test);
i16 test_allpacket(TEST* test);
i16 test_i_any2d_idle3d(TEST* test);
i16 test_tcl_lights(TEST* test);
i16 test_tcl2plcl(TEST* test);
i16 test_culling01(TEST* test);
i16 test_ComboApp(TEST* test);
i16 test_RMXComboApp(TEST* test);
i16 test_Text(TEST* test);
