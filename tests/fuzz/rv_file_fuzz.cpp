// Fuzz target: the input is an RV register file, its register and field
// lines written through the register database to the simulated decoder of
// a PC booted once.  The load always succeeds; a read or write outside a
// buffer, a crash, an undefined shift or a wait for a key that no line
// asked for is a finding.
#include "debugger/rfi_rv.h"
#include "tests/fuzz/register_file_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::load_register_file(data, size, loadRvFile);
    return 0;
}
