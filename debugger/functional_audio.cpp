// The audio functional tests: Audio Settings (every audio standard with the
// signal sets it can carry, the audio modes, the sampling rates, mute and
// volume) and Shuttle Bus Transfer (the activated transfers gather and a
// reset clears them).
#include <cstdio>

#include "debugger/console.h"
#include "debugger/functional_run.h"
#include "debugger/functional_tests.h"

namespace functional {

namespace {
// Host commands of the audio tests.
constexpr u32 AUDIO_DETECTION = 16, SET_AUDIO_STANDARD = 17, GET_AUDIO_STANDARD = 18;
constexpr u32 SET_AUDIO_MODE = 19, GET_AUDIO_MODE = 20, AUDIO_MUTE = 21;
constexpr u32 SET_AUDIO_VOLUME = 22, GET_AUDIO_VOLUME = 23;
constexpr u32 SET_SAMPLING_RATE = 24, GET_SAMPLING_RATE = 25;
constexpr u32 ACTIVATE_TRANSFER = 26, GET_TRANSFER_CONFIG = 28;
// Shuttle transfer 1, audio decoder to I2S, activated.
constexpr u32 AUDIO_DECODER_TO_I2S = 1u << 8 | ACTIVATE_TRANSFER;
// The ping with 2 in bits 15..8 deactivates every shuttle transfer.
constexpr u32 RESET_TRANSFERS = 2u << 8 | 9;
constexpr u32 ALL_TRANSFERS = 0x7E;

u32 field(u32 answer, u32 shift) { return answer >> shift & 0xFF; }

// The signal sets, as the audio standards' detection reports them.
struct SignalSet {
    u32 number;
    const char* text;
};
constexpr SignalSet SIGNAL_SETS[] = {
    {0, "Mono (Mono only)"},
    {1, "Stereo (BTSC Stereo without SAP or Dual FM Stereo)"},
    {2, "Mono, Second Language (BTSC Mono with SAP or Dual FM with Dual Language)"},
    {3, "Stereo, Second Language (Full BTSC with Stereo and SAP)"},
    {4, "MonoAnalog, Stereo (NICAM with MonoAnalog and Stereo from digital channel)"},
    {5, "MonoAnalog, Mono1, Mono2 (NICAM with MonoAnalog and two audio programs)"},
    {6, "MonoAnalog, Mono1, Data1 (NICAM with MonoAnalog and mono and data (data is ignored))"},
    {7, "MonoAnalog, Data1, Data2 (NICAM with MonoAnalog and mono and data (data is ignored))"},
    {8, "MonoAnalog (MonoAnalog from NICAM when digital is not available)"},
    {9, "Stereo (NICAM without MonoAnalog and stereo from digital channel)"},
    {10, "Mono1, Mono2 (NICAM without MonoAnalog and two mono audio programs)"},
    {11, "Mono1, Data1 (NICAM without MonoAnalog and one mono and one data programs)"},
    {12, "Data1, Data2 (NICAM without MonoAnalog and two data progams)"},
};

struct Setting {
    u32 value;
    const char* text;
};
constexpr Setting MUTE_SETTINGS[] = {
    {0x101, "L & R mute"}, {0x200, "R mute off (L unchanged)"}, {0x002, "L mute off (R unchanged)"}};
constexpr Setting VOLUME_SETTINGS[] = {{0x1FFFF, "Auto volume (max)"}, {0, "0"},      {0x3F3F, "63"},
                                       {0x8080, "128"},                {0xC0C0, "192"}, {0xFFFF, "255"}};

// One audio standard with one signal set under test.
struct Pair {
    u32 standard;
    const char* standard_text;
    const SignalSet& set;
};

// The standard and the signal set of an answer against the pair's.
void check_detected(TestRun& run, const Pair& p, u32 answer, u32 id, const char* verb) {
    const u32 standard = field(answer, 8), set = field(answer, 16);
    const bool standard_ok = standard == p.standard, set_ok = set == p.set.number;
    if (!standard_ok) {
        if (id == GET_AUDIO_STANDARD)
            dbgPrintf("FAILURE: ID=18 standard 'get value' different than 'set value'! (%u!=%u)\n", standard,
                      p.standard);
        else
            dbgPrintf("FAILURE: ID=16 standard 'detected value' different than 'expected value'! (%u!=%u)\n",
                      standard, p.standard);
        run.negative_and_wait();
    }
    if (!set_ok) {
        dbgPrintf("FAILURE: ID=%u signal 'detected value' different than 'expected value'! (%u!=%u)\n", id, set,
                  p.set.number);
        run.negative_and_wait();
    }
    if (standard_ok && set_ok) {
        dbgPrintf("PASS: ID=%u %s audio standard #%u '%s' with following signal set: #%u %s\n", id, verb, p.standard,
                  p.standard_text, p.set.number, p.set.text);
        TestRun::key_wait();
    }
}

// A query of the standard and signal set (18 or 16); its failure counts one.
void query_detected(TestRun& run, const Pair& p, u32 word, const char* verb) {
    const u32 id = word & 0xFF;
    u32 answer = 0;
    if (dsphc_send_checked(word, 0, &answer) != 0) {
        dbgPrintf("FAILURE: ID=%u\n", id);
        ++run.negatives;
        return;
    }
    check_detected(run, p, answer, id, verb);
}

// 'N' here asks for the part to run; it is no negative answer.
bool skip_asked(TestRun& run, const Pair& p, const char* what) {
    dbgPrintf("For #%u '%s' audio standard with following signal set: #%u %s\n", p.standard, p.standard_text,
              p.set.number, p.set.text);
    const int key = run.choose("Skip %s test? %s", what, YES_OR_NO);
    return key != 'N' && key != 'n';
}

// Every audio mode set, read back and shown to the operator.
void audio_modes(TestRun& run) {
    const DSPHC_VALUE* modes = run.values(SET_AUDIO_MODE);
    const char* name = run.row(SET_AUDIO_MODE)->args[0].name;
    for (const DSPHC_VALUE* m = modes; m != nullptr && m->text != nullptr && !run.over(); ++m) {
        u32 answer = 0;
        if (!run.counted_command("FAILURE: ID=19\n", m->value << 8 | SET_AUDIO_MODE) ||
            !run.counted_command("FAILURE: ID=20\n", GET_AUDIO_MODE, 0, &answer))
            return;
        if (field(answer, 8) == m->value) {
            dbgPrintf("PASS: ID=20 'dsp_get_audio_mode'\n");
        } else {
            dbgPrintf("FAILURE: ID=20 signal 'get value' different than 'set value'! (%u!=%u)\n", field(answer, 8),
                      m->value);
            ++run.negatives;
        }
        TestRun::key_wait();
        run.ask("%s is: %u (%s)? %s", name, m->value, m->text, YES_OR_NO);
    }
}

// Every sampling rate with every clock multiple.  The rate and the multiple
// come back together in bits 23..8 of the answer, as they were sent.
void sampling_rates(TestRun& run) {
    const DSPHC_ROW* set = run.row(SET_SAMPLING_RATE);
    const DSPHC_VALUE* rates = set->args[0].values;
    const DSPHC_VALUE* multiples = set->arg_count > 1 ? set->args[1].values : nullptr;
    if (rates == nullptr || multiples == nullptr) {
        dbgPrintf("***INTERNAL ERROR: Unable to test '%s'. (table is missing:%s%s)\n", set->name,
                  rates == nullptr ? " samp. rate," : "", multiples == nullptr ? " multipliers" : "");
        run.negative_and_wait();
        return;
    }
    for (const DSPHC_VALUE* r = rates; r->text != nullptr; ++r)
        for (const DSPHC_VALUE* k = multiples; k->text != nullptr; ++k) {
            const u32 sent = r->value | k->value << 8;
            u32 answer = 0;
            if (!run.counted_command("FAILURE: ID=24\n", sent << 8 | SET_SAMPLING_RATE) ||
                !run.counted_command("FAILURE: ID=25\n", GET_SAMPLING_RATE, 0, &answer))
                return;
            const u32 got = answer >> 8 & 0xFFFF;
            if (got == sent) {
                dbgPrintf("PASS: ID=25 'dsp_get_audio_sampling_rate'\n");
            } else {
                dbgPrintf("FAILURE: ID=25 'get value' different than 'set value'! (0x%X!=0x%X)\n", got, sent);
                ++run.negatives;
            }
            TestRun::key_wait();
            run.ask("ID=%u: Is sampling rate %s and clock on CLKOUT2_GPIO2: %s? %s", SET_SAMPLING_RATE, r->text,
                    k->text, YES_OR_NO);
            if (run.over()) return;
        }
}

// One audio standard with one signal set: the operator's verdict on the
// decoding, the read-back and detection, then on request the audio modes
// and the sampling rates.
void signal_set(TestRun& run, const Pair& p) {
    const bool decoded = run.ask(
        "Apply audio standard #%u '%s' with following signal set: #%u %s. Is it correctly decoded? %s", p.standard,
        p.standard_text, p.set.number, p.set.text, YES_OR_NO);
    if (!decoded && !run.over()) {
        dbgPrintf("FAILURE: ID=17 decoding audio standard #%u '%s' with following signal set: #%u %s\n", p.standard,
                  p.standard_text, p.set.number, p.set.text);
        return;
    }
    dbgPrintf("PASS: ID=17 decoding audio standard #%u '%s' with following signal set: #%u %s\n", p.standard,
              p.standard_text, p.set.number, p.set.text);
    TestRun::key_wait();
    if (run.over()) return;
    query_detected(run, p, GET_AUDIO_STANDARD, "get");
    query_detected(run, p, p.standard << 8 | AUDIO_DETECTION, "detect");
    if (!skip_asked(run, p, "Audio Mode")) audio_modes(run);
    if (run.over()) return;
    if (!skip_asked(run, p, "Sampling Rate")) sampling_rates(run);
}

// One audio standard set with the decoder's output on I2S, then its signal
// sets.
void audio_standard(TestRun& run, const DSPHC_VALUE& standard) {
    u32 answer = 0;
    if (!run.counted_command("FAILURE: ID=17\n", standard.value << 8 | SET_AUDIO_STANDARD) ||
        !run.counted_command("FAILURE: ID=26\n", AUDIO_DECODER_TO_I2S))
        return;
    if (dsphc_send_checked(GET_AUDIO_STANDARD, 0, &answer) != 0) {
        dbgPrintf("FAILURE: ID=18\n");
        ++run.negatives;
    } else if (field(answer, 8) != standard.value) {
        dbgPrintf("***WARNING***: 'Get value' different than 'set value'! (%u!=%u)\n", field(answer, 8),
                  standard.value);
    }
    for (const SignalSet& s : SIGNAL_SETS) {
        if (!audio_signal_set_offered(standard.value, s.number)) continue;
        signal_set(run, Pair{standard.value, standard.text, s});
        if (run.over()) return;
    }
}

// Mute and volume; a failed command ends the test with its error alone.
void mute_and_volume(TestRun& run) {
    for (const Setting& m : MUTE_SETTINGS) {
        if (!run.command(m.value << 8 | AUDIO_MUTE)) return;
        if (!run.ask("Mute setting is: %s? %s", m.text, YES_OR_NO) && run.over()) return;
    }
    for (const Setting& v : VOLUME_SETTINGS) {
        u32 answer = 0;
        if (!run.command(v.value << 8 | SET_AUDIO_VOLUME) || !run.command(GET_AUDIO_VOLUME, 0, &answer)) return;
        if (answer >> 8 != v.value)
            dbgPrintf("***WARNING***: 'Get value' different than 'set value'! (%u!=%u)\n", answer >> 8, v.value);
        if (!run.ask("Volume setting is: %s? %s", v.text, YES_OR_NO) && run.over()) return;
    }
}

// The configuration's transfers (bits 15..8) after a command, against what
// `expected` accepts.
void check_transfers(TestRun& run, const char* after, u32 expected, bool (*accepts)(u32 got, u32 expected)) {
    u32 answer = 0;
    if (!run.counted_command("FAILURE: ID=28\n", GET_TRANSFER_CONFIG, 0, &answer)) return;
    const u32 got = field(answer, 8);
    if (accepts(got, expected)) return;
    dbgPrintf("FAILURE: ID=28 (after %s) 'Get value' different than 'set value'! (%u!=%u)\n", after, got, expected);
    run.negative_and_wait();
}
// Active transfers gather, so after activating t its bit is set among the
// earlier ones.
bool has_bit(u32 got, u32 bit) { return (got & bit) != 0; }
bool equal(u32 got, u32 expected) { return got == expected; }
}  // namespace

// Standards 0 to 4 carry the BTSC and EIA-J signal sets 0 to 3, standards 5
// to 16 the dual-FM and NICAM sets 4 to 12; another standard any set.
bool audio_signal_set_offered(u32 standard, u32 signal_set) {
    if (standard <= 4 && signal_set >= 4 && signal_set <= 12) return false;
    if (standard >= 5 && standard <= 16 && signal_set <= 3) return false;
    return true;
}

u32 test_audio_settings(const DSPHC_ROW* table) {
    TestRun run(table);
    if (const u32 r = start_firmware(); r != 0) return r;
    if (!run.has_commands({AUDIO_DETECTION, SET_AUDIO_STANDARD, GET_AUDIO_STANDARD, SET_AUDIO_MODE, GET_AUDIO_MODE,
                           AUDIO_MUTE, SET_AUDIO_VOLUME, GET_AUDIO_VOLUME, SET_SAMPLING_RATE, GET_SAMPLING_RATE,
                           ACTIVATE_TRANSFER}))
        return FUNCTIONAL_MISSING_COMMAND;
    const DSPHC_VALUE* standards = run.values(SET_AUDIO_STANDARD);
    for (const DSPHC_VALUE* t = standards; t != nullptr && t->text != nullptr && !run.over(); ++t)
        audio_standard(run, *t);
    if (run.over()) return run.result();
    dbgPrintf("Press ESC to skip volume test\n");
    if (TestRun::escape_key()) return run.result();
    mute_and_volume(run);
    return run.result();
}

u32 test_shuttle_bus(const DSPHC_ROW* table) {
    TestRun run(table);
    if (const u32 r = start_firmware(); r != 0) return r;
    if (!run.has_commands({ACTIVATE_TRANSFER, GET_TRANSFER_CONFIG})) return FUNCTIONAL_MISSING_COMMAND;
    const DSPHC_VALUE* transfers = run.values(ACTIVATE_TRANSFER);
    for (const DSPHC_VALUE* t = transfers; t != nullptr && t->text != nullptr && !run.over(); ++t) {
        if (!run.counted_command("FAILURE: ID=26\n", t->value << 8 | ACTIVATE_TRANSFER)) break;
        check_transfers(run, "26", 1u << t->value, has_bit);
    }
    for (const DSPHC_VALUE* t = transfers; t != nullptr && t->text != nullptr && !run.over(); ++t)
        run.counted_command("FAILURE: ID=26 all transfers on\n", t->value << 8 | ACTIVATE_TRANSFER);
    if (!run.over()) check_transfers(run, "27", ALL_TRANSFERS, equal);
    if (!run.over() && run.counted_command("FAILURE: ID=9\n", RESET_TRANSFERS)) check_transfers(run, "9", 0, equal);
    return run.result();
}

}  // namespace functional
