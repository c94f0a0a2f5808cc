// The register read-back, DSP query and codec pattern tests, the firmware
// guard and the tests' shared frame.
#include "zelaudio/register_tests.h"

#include <cstdio>

#include "debugger/console.h"
#include "decoder_regs/reset_values.h"
#include "videoin/dsp_host.h"
#include "videoin/vip.h"
#include "shell/errors.h"
#include "shell/hooks.h"
#include "shell/runner.h"
#include "zelaudio/audio_path.h"
#include "zelaudio/codec.h"
#include "zelaudio/zelaudio.h"

namespace {
// Runs three repeated hardware checks inside one common frame: decoder registers read twice, DSP
// commands queried for an acknowledge, and codec registers written with patterns and read back.
// Each test makes a ZelaudioRun, calls begin, passes the firmware guard, loops over the shell's
// repeat count and returns the status from end. Failures go through report, which updates the pass
// and status values that round_done and end hand on. Without the logext option the register checks
// stop early at a mismatch.
constexpr size_t TEXT_BYTES = 128;

const ZelaudioOptions& register_options_of(const TEST* t) { return *static_cast<const ZelaudioOptions*>(t->options); }

// The guard of tests 1, 2 and 6: a firmware that cannot be had fails the
// mode through the end hook.
bool guarded(ZelaudioRun& run) {
    // Callers skip their rounds on false but still call end, so the failure reported here reaches
    // the returned status.
    if (dsp_firmware_guard()) return true;
    char text[TEXT_BYTES];
    std::snprintf(text, sizeof text, "Failed to download %s", ZELAUDIO_DSP_FIRMWARE);
    dbgPrintf("%s\n", text);
    run.report(text);
    return false;
}

// Step 1: the first read against the reset values; true when nothing
// differed.
bool first_pass(ZelaudioRun& run) {
    bool clean = true;
    for (VIP_REGISTER_DEFAULT& row : vip_register_defaults) {
        // Stored before the skip below, because second_pass compares every row, including those
        // without a reset value to check.
        row.value_read = vip_auto_read32(row.offset);
        if (row.not_compared || row.value_read == row.reset_value) continue;
        char text[TEXT_BYTES];
        std::snprintf(text, sizeof text, "Register %xh, Default %X: Read[%Xh]", row.offset, row.reset_value,
                      row.value_read);
        run.report(text);
        clean = false;
        // Stopping here leaves later rows with an old value_read. That does no harm, since the
        // false result keeps second_pass from running.
        if (!run.logext()) break;
    }
    return clean;
}

// Step 2: every register again against its first read.
void second_pass(ZelaudioRun& run) {
    for (const VIP_REGISTER_DEFAULT& row : vip_register_defaults) {
        const u32 again = vip_auto_read32(row.offset);
        // Looks for registers that change between reads, so the reset value plays no part.
        if (again == row.value_read) continue;
        char text[TEXT_BYTES];
        std::snprintf(text, sizeof text, "Register %xh: First Read[%Xh], Second Read[%Xh]", row.offset,
                      row.value_read, again);
        run.report(text);
        if (!run.logext()) break;
    }
}

void query_round(ZelaudioRun& run) {
    for (const DspQuery& q : dsp_query_commands) {
        DSPHC_REQUEST r = {q.command, {q.argument, 0, 0, 0}};
        const int ok = dsphc_run(&r);
        // The reply comes back in the first argument: 0x1234 is logged as Return 0x34 and Info
        // 0x12. It is logged before the acknowledge is checked, so failed commands appear too.
        const u32 answer = r.args[0];
        if (run.logext())
            shell_log_printf(run.t->var->log, LOG_FILE, "DSP CMD [%d] Return:0x%x, Info:0x%x\n", q.command,
                             answer & 0xFF, answer >> 8);
        if (ok) continue;
        char text[TEXT_BYTES];
        std::snprintf(text, sizeof text, "DSP Command [%d] returns no ACK", q.command);
        run.report(text);
    }
}

// One codec register through the patterns; its value is put back.
void codec_row(ZelaudioRun& run, const CodecRwReg& row) {
    // Must be read before the first pattern, or the original setting would be lost.
    u16 kept = 0;
    uda1380_read_reg(row.reg, &kept);
    bool reported = false;
    for (u16 pattern : codec_rw_patterns) {
        // Bits outside the mask are written as 0 and ignored in the comparison. With mask 0x070D,
        // pattern 0x5555 writes and expects 0x0505.
        const u16 written = static_cast<u16>(pattern & row.mask);
        uda1380_write_reg(row.reg, written);
        u16 read = 0;
        uda1380_read_reg(row.reg, &read);
        if ((read & row.mask) == written) continue;
        char text[TEXT_BYTES];
        std::snprintf(text, sizeof text, "Pat %X, Register %xh: Read [%Xh], Expected [%Xh]", written, row.reg, read,
                      written);
        // Set for every mismatch, while the shell's error report is made once per register;
        // further mismatches only reach the log.
        run.t->cl->failure = 1;
        if (!reported) {
            shell_report_test_error(&run.pass, &run.status, run.saved, run.t, 0, 0, text);
            reported = true;
        }
        run.log(text);
        if (!run.logext()) break;
    }
    // The early stop leaves only the loop, so the kept value is written back on that path as well.
    uda1380_write_reg(row.reg, kept);
}
}  // namespace

const CodecRwReg codec_rw_regs[CODEC_RW_REG_COUNT] = {
    {0x00, 0x0F3F, 0x0F3F}, {0x01, 0x0757, 0x0757}, {0x02, 0xA5DF, 0xA5DF}, {0x03, 0x3F3F, 0x3F3F},
    {0x04, 0x0707, 0x0707}, {0x10, 0xFFFF, 0xFFFF}, {0x11, 0xFFFF, 0xFFFF}, {0x12, 0xFF3F, 0xFF3F},
    {0x13, 0x4F0F, 0x4F0F}, {0x14, 0xF0F3, 0xF0F3}, {0x20, 0xFFFF, 0xFFFF}, {0x21, 0x8F0F, 0x8F0F},
    {0x22, 0x1F0F, 0x1F0F}, {0x23, 0x070D, 0x070D},
};

// The values form complementary pairs, such as 0x1234 with 0xEDCB, so each masked bit is tested as
// both 0 and 1.
const u16 codec_rw_patterns[CODEC_RW_PATTERN_COUNT] = {0x0000, 0xFFFF, 0x5555, 0xAAAA, 0x3333, 0xCCCC,
                                                       0x0F0F, 0xF0F0, 0x5A5A, 0xA5A5, 0x3C3C, 0xC3C3,
                                                       0x1234, 0x5678, 0xEDCB, 0xA987};

// Each row is a command and its first argument; the other three arguments are sent as 0.
const DspQuery dsp_query_commands[DSP_QUERY_COUNT] = {
    {20, 0}, {23, 0}, {25, 0}, {28, 0}, {53, 0}, {56, 0}, {58, 0}, {59, 2}, {60, 0}, {66, 0}, {68, 0},
    {70, 0}, {72, 0}, {74, 0}, {76, 0}, {77, 0}, {78, 0}, {79, 0}, {81, 0}, {83, 0}, {85, 0}, {87, 0},
};

ZelaudioRun::ZelaudioRun(TEST* test) : t(test) {}
// Has to come before any report, which passes on the saved, pass and status values filled in here.
void ZelaudioRun::begin() { shell_test_begin(&saved, &pass, &status, &stop, t); }
i16 ZelaudioRun::end() {
    shell_test_end(saved, stop, &status, t);
    return status;
}
bool ZelaudioRun::logext() const { return t->cl->logext != 0; }
void ZelaudioRun::log(const char* text) const {
    // index counts from 0, the printed test number from 1.
    if (logext()) shell_log_printf(t->var->log, LOG_FILE, "Test #%3d: %s\n", t->index + 1, text);
}
void ZelaudioRun::report(const char* text) {
    shell_report_test_error(&pass, &status, saved, t, 0, 0, text);
    log(text);
}
void ZelaudioRun::round_done() {
    t->subtest_state = pass;
    t->screen_map = 0;
}

int dsp_firmware_guard() {
    // A DSP that answers the ping keeps its firmware; the download runs only when there is no
    // answer.
    if (dsphc_ping()) return 1;
    return dsp_download_firmware(ZELAUDIO_DSP_FIRMWARE);
}

i16 test_vip_registers_read(TEST* t) {
    ZelaudioRun run(t);
    run.begin();
    if (guarded(run)) {
        SHELL_VAR& v = *t->var;
        for (v.subtest_current = 0; v.subtest_current < v.subtest_repeat; ++v.subtest_current) {
            // The second read is meaningful only if the first found every compared register at its
            // reset value.
            if (first_pass(run)) second_pass(run);
            run.round_done();
        }
    }
    return run.end();
}

i16 test_bk2_dsp_host_command(TEST* t) {
    ZelaudioRun run(t);
    run.begin();
    if (guarded(run)) {
        // Done once, after the guard has made sure of the firmware and before the first query.
        dsp_audio_setup();
        SHELL_VAR& v = *t->var;
        for (v.subtest_current = 0; v.subtest_current < v.subtest_repeat; ++v.subtest_current) {
            query_round(run);
            run.round_done();
        }
    }
    return run.end();
}

i16 test_uda1380_registers_rw(TEST* t) {
    ZelaudioRun run(t);
    run.begin();
    if (guarded(run)) {
        // Pulsed once ahead of all rounds, so values are not disturbed between a register's save
        // and its write-back.
        codec_gpio_pulse(register_options_of(t).chip_id);
        SHELL_VAR& v = *t->var;
        for (v.subtest_current = 0; v.subtest_current < v.subtest_repeat; ++v.subtest_current) {
            for (const CodecRwReg& row : codec_rw_regs) {
                codec_row(run, row);
                // Called after every register, not once per round, so the pass state is published
                // as the table is worked through.
                run.round_done();
            }
        }
    }
    return run.end();
}
