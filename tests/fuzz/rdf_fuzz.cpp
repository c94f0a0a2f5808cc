// Fuzz target: the reference data file, loaded over quibran's reference
// arrays as at start-up and then merged with a run's failed checksums as
// `updaterdf` does at the end.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "tests/fuzz/fuzz_support.h"
#include "quibran/quibran.h"
#include "shell/rdf.h"
#include "shell/shell.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::enter_scratch_dir();
    const char* text = size ? reinterpret_cast<const char*>(data) : "";  // an empty input has no data
    fuzz::write_file(QUIBRAN_RDF_NAME, std::string_view(text, size));

    static SHELL_CL c;
    c = SHELL_CL{};
    c.crfenable = 1;
    quibran_reset_state();
    // Every test ran its first two slots: one failed, one passed.
    static MODE_RESULT results[QUIBRAN_TEST_COUNT][SHELL_NSLOTS];
    std::memset(results, 0, sizeof results);
    for (int t = 0; t < QUIBRAN_TEST_COUNT; ++t) {
        results[t][0] = MODE_RESULT{MR_FAILURE, 1, "", ""};
        results[t][1] = MODE_RESULT{MR_PASSED, 1, "", ""};
        quibran_tests[t].results = results[t];
    }

    i16 nonnull = 0;
    i16 opened = 0;
    const i16 loaded = rdf_load(&c, quibran_tests, quibran_reference_arrays, QUIBRAN_TEST_COUNT, 1,
                                QUIBRAN_RDF_NAME, &nonnull, &opened);
    if (loaded != 0 && loaded != 1) std::abort();
    if (opened != 1 || nonnull != 14 || c.error_id_set) std::abort();  // quiet: no error ID

    opened = 0;
    if (rdf_update(&c, quibran_tests, quibran_reference_arrays, QUIBRAN_TEST_COUNT, 1, QUIBRAN_NAME,
                   QUIBRAN_RDF_NAME, QUIBRAN_GEN_NAME, &opened) != 1 ||
        opened != 1)
        std::abort();

    // A file the merge wrote holds every block again: it loads.
    if (loaded == 1 && rdf_load(&c, quibran_tests, quibran_reference_arrays, QUIBRAN_TEST_COUNT, 1,
                                QUIBRAN_RDF_NAME, &nonnull, &opened) != 1)
        std::abort();
    quibran_reset_state();
    fuzz::empty_scratch_dir();
    return 0;
}
