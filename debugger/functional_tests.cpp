// The functional test menu, the verdicts, the checked host command, what
// every test shares (operator answers, set and confirm, value lists, the
// firmware start) and the Miscellaneous test.
#include "debugger/functional_tests.h"

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "debugger/console.h"
#include "debugger/decoder_debugger.h"
#include "debugger/functional_run.h"
#include "platform/platform.h"
#include "videoin/dsp_download.h"
#include "videoin/dsp_host.h"

namespace functional {

namespace {
// A row of the menu: the name the verdict prints, and a test that returns 0 for a pass and
// anything else for a failure.
struct FunctionalTest {
    const char* name;
    u32 (*run)(const DSPHC_ROW* table);
};
// The order is the menu numbering: run_tests turns number n into index n - 1, and
// selectFunctionalTest prints the same numbers as fixed text, so a test added or moved here must
// be changed there too.
constexpr FunctionalTest TESTS[] = {
    {"Miscellaneous", test_miscellaneous},       {"Audio Settings", test_audio_settings},
    {"Shuttle Bus Transfer", test_shuttle_bus},  {"Video Standard", test_video_standard},
    {"Video Scaler", test_video_scaler},         {"Video Settings", test_video_settings},
    {"Video Status", test_video_status},
};
constexpr u32 TEST_COUNT = sizeof TESTS / sizeof TESTS[0];

u32 run_one(const FunctionalTest& t, const DSPHC_ROW* table) {
    const u32 result = t.run(table);
    if (result != 0) {
        // counted_command ORs the count of negatives into an error code, so only the low byte is
        // printed as the count; the caller still gets the whole result.
        dbgPrintf("%s test FAIL. Number of negative answers is %u.\n", t.name, result & 0xFF);
        TestRun::key_wait();
    } else {
        dbgPrintf("%s test PASS\n", t.name);
    }
    return result;
}

// The decimal number the answer begins with (after blanks); false when it
// holds none.  A number too large for a test number is no test.
bool decimal(const char* text, u32* number) {
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a stale ERANGE would
    // turn a good number into an invalid one.
    errno = 0;
    // The 64-bit type lets a negative or oversized answer be seen before narrowing: "-1" becomes
    // 0xFFFFFFFF, which run_tests ignores, while "3abc" gives 3.
    const long long v = std::strtoll(text, &end, 10);
    if (end == text) return false;
    *number = errno == ERANGE || v < 0 || v > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<u32>(v);
    return true;
}
}  // namespace

const DSPHC_ROW* TestRun::row(u32 id) const {
    // The table ends at a row with a null name; if an id occurs twice, the first row wins.
    for (const DSPHC_ROW* r = table_; r->name != nullptr; ++r)
        if (r->id == id) return r;
    return nullptr;
}

bool TestRun::has_commands(std::initializer_list<u32> ids) const {
    for (u32 id : ids)
        if (row(id) == nullptr) return false;
    return true;
}

const DSPHC_VALUE* TestRun::values(u32 id, u32 arg) {
    const DSPHC_ROW* r = row(id);
    // An unknown command, an argument index past arg_count and an argument without a list all give
    // null here, so callers must check for null before walking the list.
    const DSPHC_VALUE* list = r != nullptr && arg < r->arg_count ? r->args[arg].values : nullptr;
    if (list == nullptr) {
        dbgPrintf("***INTERNAL ERROR: Unable to test '%s'. (table is missing)\n", r != nullptr ? r->name : "?");
        negative_and_wait();
    }
    return list;
}

namespace {
// The question, formatted as the console would, and the operator's key.
int question_key(const char* format, va_list args) {
    // A question longer than 259 characters is cut, not overrun.
    char text[260];
    std::vsnprintf(text, sizeof text, format, args);
    dbgPrintf("%s", text);
    return plat_getch();
}
}  // namespace

bool TestRun::ask(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int key = question_key(format, args);
    va_end(args);
    // ESC returns false just as 'N' does, but counts nothing; a caller that must tell them apart
    // checks over() afterwards.
    if (key == ESC) {
        escape();
        return false;
    }
    if (key == 'N' || key == 'n') {
        ++negatives;
        return false;
    }
    return true;
}

int TestRun::choose(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int key = question_key(format, args);
    va_end(args);
    if (key == ESC) escape();
    return key;
}

bool TestRun::escape_key() { return plat_getch() == ESC; }
void TestRun::key_wait() { plat_getch(); }

void TestRun::negative_and_wait() {
    ++negatives;
    key_wait();
}

bool TestRun::command(u32 word, u32 argument, u32* answer) {
    const u32 error = dsphc_send_checked(word, argument, answer);
    if (error != 0) fail(error);
    return error == 0;
}

bool TestRun::counted_command(const char* failure, u32 word, u32 argument, u32* answer) {
    const u32 error = dsphc_send_checked(word, argument, answer);
    if (error == 0) return true;
    dbgPrintf("%s", failure);
    // The raised count goes only into the error, not into negatives, because result() prefers a
    // nonzero error. Error 0x100 after two negatives would end the run with 0x103.
    fail(error | (negatives + 1));
    return false;
}

bool TestRun::set_and_confirm(u32 set_word, u32 get_id) {
    u32 answer = 0;
    if (!command(set_word) || !command(get_id, 0, &answer)) return false;
    // The low byte holds the command id and differs between set and get, so only the bits above it
    // are compared: 0x3F3F16 is checked as 0x3F3F.
    if (answer >> 8 != set_word >> 8)
        dbgPrintf("***WARNING***: 'Get value' different than 'set value'! (%u!=%u)\n", answer >> 8, set_word >> 8);
    return true;
}

u32 start_firmware() {
    // Firmware that already answers is kept as it is; the second ping below proves that a download
    // really started.
    if (dsphc_ping()) return 0;
    dbgPrintf("Download Firmware...\n");
    if (!dsp_download_firmware(DSP_FIRMWARE_FILE)) {
        dbgPrintf("Failed to download %s\n", DSP_FIRMWARE_FILE);
        return FUNCTIONAL_NO_FIRMWARE;
    }
    if (!dsphc_ping()) {
        dbgPrintf("Failed to make firmware running.\n");
        return FUNCTIONAL_NO_FIRMWARE;
    }
    return 0;
}

const char* value_text(const DSPHC_VALUE* list, u32 value) {
    for (const DSPHC_VALUE* v = list; v != nullptr && v->text != nullptr; ++v)
        if (v->value == value) return v->text;
    return nullptr;
}

u32 test_miscellaneous(const DSPHC_ROW*) { return 0; }

u32 run_tests(u32 number, const DSPHC_ROW* table) {
    if (number > TEST_COUNT) return 0;
    // Number 0 spans indexes 0 to 6; number 3 gives 2 to 2, the shuttle bus test alone.
    const u32 first = number == 0 ? 0 : number - 1;
    const u32 last = number == 0 ? TEST_COUNT - 1 : number - 1;
    u32 sum = 0;
    // A failing test does not stop the later ones. Whole results are added, error bits included,
    // so the sum is zero-or-not rather than a plain count.
    for (u32 t = first; t <= last; ++t) sum += run_one(TESTS[t], table);
    return sum;
}

}  // namespace functional

u32 selectFunctionalTest() {
    dbgPrintf("0. All                              1. Miscellaneous\n");
    dbgPrintf("2. Audio Settings                   3. Shuttle Bus\n");
    dbgPrintf("4. Video Standard                   5. Scaler\n");
    dbgPrintf("6. Video Settings                   7. Video Status\n");
    dbgPrintf("Test number: ");
    char answer[DBG_LINE_SIZE];
    if (!decoder_read_answer(answer, sizeof answer)) return FUNCTIONAL_NO_INPUT;
    u32 number = 0;
    if (!functional::decimal(answer, &number)) return FUNCTIONAL_NO_NUMBER;
    return runFunctionalTests(number);
}

u32 runFunctionalTests(u32 number) { return functional::run_tests(number, dsphc_table); }

u32 testMiscellaneous() { return functional::test_miscellaneous(dsphc_table); }
u32 testAudioSettings() { return functional::test_audio_settings(dsphc_table); }
u32 testShuttleBus() { return functional::test_shuttle_bus(dsphc_table); }
u32 testVideoStandard() { return functional::test_video_standard(dsphc_table); }
u32 testVideoScaler() { return functional::test_video_scaler(dsphc_table); }
u32 testVideoSettings() { return functional::test_video_settings(dsphc_table); }
u32 testVideoStatus() { return functional::test_video_status(dsphc_table); }
