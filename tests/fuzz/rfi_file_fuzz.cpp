// Fuzz target: the input is an RFI register file, loaded into the register
// database over the simulated decoder of a PC booted once.  The load always
// succeeds; a read or write outside a buffer, a crash or a wait for a key
// that no line asked for is a finding.
#include "debugger/rfi_rv.h"
#include "tests/fuzz/register_file_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::load_register_file(data, size, loadRfiFile);
    return 0;
}
