// Fuzz target: test selections (numbers, names, ranges, '^' exclusions) as
// the parser hands its argument list to them, over quibran's test table.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "quibran/quibran.h"
#include "shell/select.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Words separated by blanks and line ends, as argv and response files
    // give them; the parser's list holds at most 79 characters a word.
    std::vector<std::string> words;
    std::string w;
    for (size_t i = 0; i <= size; ++i) {
        const char ch = i < size ? static_cast<char>(data[i]) : ' ';
        if (ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\0') {
            if (!w.empty()) words.push_back(w.substr(0, 79));
            w.clear();
        } else {
            w += ch;
        }
    }
    if (words.size() > 0x7FFF) return -1;

    TEST_ENTRY tests[QUIBRAN_TEST_COUNT];
    for (int i = 0; i < QUIBRAN_TEST_COUNT; ++i) tests[i] = quibran_tests[i];
    std::vector<char*> list;
    for (auto& word : words) list.push_back(word.data());
    for (char* tok : list)
        if (tok[0] == '^') shell_apply_exclusion(tok, tests, QUIBRAN_TEST_COUNT);

    char msg[256];
    const i16 ok = shell_check_selections(list.data(), 0, static_cast<i16>(list.size()), tests, QUIBRAN_TEST_COUNT,
                                          msg, sizeof msg);
    if (!ok && std::memchr(msg, 0, sizeof msg) == nullptr) std::abort();
    return 0;
}
