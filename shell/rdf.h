// Reference data files (RDF): the text file of expected checksums that a
// program loads over its compiled-in reference arrays at start-up, writes
// whole, appends one test at a time to (`genchksum`) and merges the checksums
// of a failed run into (`updaterdf`).
//
// Each operation has a single-output form (one array per test) and a
// dual-CRTC form (a test flagged TEST_FLAG_PER_OUTPUT has a table of 30
// output arrays); the dispatchers pick the dual-CRTC form when the adapter
// has the dual-CRTC display block.
#pragma once
#include <cstdio>

#include "shell/shell.h"

constexpr int RDF_NAME_CHARS = 13;   // a file name without directory
constexpr int RDF_OUTPUTS = 30;      // arrays of a per-output test
constexpr int RDF_WRITTEN_OUTPUTS = 22;  // the external TV outputs are never written
constexpr int RDF_GUI_CRC_VALUES = 24;

// The file name without directory: the `rdfname` name as given; else the
// default name with its extension chosen by chip family ("FEN", "DOV" or
// "RDF") unless `noautordf`.  out holds RDF_NAME_CHARS + 1 characters.
void rdf_file_name(SHELL_CL* c, const char* default_name, char* out);

// Loads every reference array (and with `crfenable` the GUI-CRC arrays) from
// the file.  1 when all were loaded or there was nothing to load, else 0;
// *opened is 1 when the file was opened.  quiet: no message, no error ID.
i16 rdf_load(SHELL_CL* c, TEST_ENTRY* tests, QRL_UDWORD** refs, i16 count, i16 quiet, const char* default_name,
             i16* nonnull, i16* opened);
i16 rdf_load_single(SHELL_CL* c, TEST_ENTRY* tests, QRL_UDWORD** refs, i16 count, i16 quiet,
                    const char* default_name, i16* nonnull, i16* opened);
i16 rdf_load_dualcrtc(SHELL_CL* c, TEST_ENTRY* tests, QRL_UDWORD** refs, i16 count, i16 quiet,
                      const char* default_name, i16* nonnull, i16* opened);

// The checksum blocks of one test onto f; 1 when a block was written.
i16 rdf_write_test(QRL_UDWORD** refs, TEST_ENTRY* tests, i16 index, i16 count, FILE* f);
i16 rdf_write_test_single(QRL_UDWORD** refs, TEST_ENTRY* tests, i16 index, i16 count, FILE* f);
i16 rdf_write_test_dualcrtc(QRL_UDWORD** refs, TEST_ENTRY* tests, i16 index, i16 count, FILE* f);

// The GUI-CRC block of one test, written only on the Hesper and Ilmar
// families; 1 when written.
i16 rdf_write_gui_crc(QRL_UWORD** gui, TEST_ENTRY* tests, i16 index, i16 count, FILE* f);
i16 rdf_write_gui_crc_array(QRL_UWORD** gui, TEST_ENTRY* tests, i16 index, i16 count, FILE* f);

// A whole new file in the program directory; 1 when every test with
// reference data (and GUI-CRC data, where written) produced its blocks.
i16 rdf_write_file(SHELL_CL* c, TEST_ENTRY* tests, QRL_UDWORD** refs, i16 count, const char* default_name,
                   const char* program);
i16 rdf_write_file_single(SHELL_CL* c, TEST_ENTRY* tests, QRL_UDWORD** refs, i16 count,
                          const char* default_name, const char* program);
i16 rdf_write_file_dualcrtc(SHELL_CL* c, TEST_ENTRY* tests, QRL_UDWORD** refs, i16 count,
                            const char* default_name, const char* program);

// `updaterdf`: creates the file when there is none, else merges the failed
// checksums of this run into it through the generated file and replaces it
// (after the operator's 'y' with the '!' form).  1 on success.
i16 rdf_update(SHELL_CL* c, TEST_ENTRY* tests, QRL_UDWORD** refs, i16 count, i16 quiet, const char* program,
               const char* default_name, const char* generated_name, i16* opened);
i16 rdf_update_single(SHELL_CL* c, TEST_ENTRY* tests, QRL_UDWORD** refs, i16 count, i16 quiet,
                      const char* program, const char* default_name, const char* generated_name, i16* opened);
i16 rdf_update_dualcrtc(SHELL_CL* c, TEST_ENTRY* tests, QRL_UDWORD** refs, i16 count, i16 quiet,
                        const char* program, const char* default_name, const char* generated_name, i16* opened);

// Counters.
i16 rdf_count_nonnull(QRL_UDWORD** table, i16 count);
i16 rdf_count_arrays(TEST_ENTRY* tests, QRL_UDWORD** refs, i16 count);
i16 rdf_count_run_modes(const MODE_RESULT* results);
i16 rdf_first_run_mode(const MODE_RESULT* results);

// The runners' `genchksum` hooks: the test's block (and its GUI-CRC block)
// from this run's arrays, appended to <program directory><chk_file>.
void shell_rdf_write_test_fn(SHELL_CL* c, const char* chk_file, TEST_ENTRY* tests, i16 index,
                             QRL_UDWORD* run_array);
void shell_rdf_write_gui_crc_fn(SHELL_CL* c, const char* chk_file, TEST_ENTRY* tests, i16 index,
                                const u16* run_gui_crc);
// Puts the two hooks into the runners' services.
void shell_install_rdf();

// Services of the reference-data code:
//   wait_key: the operator's key for the replace question (null: the
//     shell's key wait, which also gets past a WAIT of the key script);
//   before_replace: called with the finished file and the name it is about to
//     take, just before the rename (null: nothing; a test stands in for a
//     run killed there).
struct SHELL_RDF_SERVICES {
    int (*wait_key)();
    void (*before_replace)(const char* from, const char* to);
};
extern SHELL_RDF_SERVICES shell_rdf_services;
void rdf_reset_state();
