// Fuzz target: the simulated PC's machine description (SIMPC_MACHINE files).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/sim/desc/desc.h"

namespace {
const std::string NAME = "fuzz.txt";

// A bad description is reported with its line, as the operator reads it:
// "<file>, line <n>: <problem>".
void check_message(const char* what) {
    const std::string m = what;
    const std::string lead = NAME + ", line ";
    if (m.compare(0, lead.size(), lead) == 0 && m.size() > lead.size() && m[lead.size()] >= '1' &&
        m[lead.size()] <= '9' && m.find(": ", lead.size()) != std::string::npos)
        return;
    std::fprintf(stderr, "description error without its line: \"%s\"\n", what);
    std::abort();
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const sim::MachineDesc d = sim::parse_description(text, NAME);
        // No more adapters than the parser's bound.
        if (d.boards.size() > sim::MAX_BOARDS) std::abort();
    } catch (const sim::DescError& e) {
        check_message(e.what());
    }
    return 0;
}
