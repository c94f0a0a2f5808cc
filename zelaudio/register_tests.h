// zelaudio's decoder register read-back (test 1), DSP host-command queries
// (test 2) and codec register patterns (test 6), with the firmware guard and
// the test frame they share with the SPDIF and streaming tests.
#pragma once
#include "inc/qrl_types.h"

struct TEST;

// A test's shell flags: the begin and end hooks and the failure report.
struct ZelaudioRun {
    TEST* t;
    i16 saved = 0, pass = 0, status = 0, stop = 0;
    explicit ZelaudioRun(TEST* test);
    void begin();
    i16 end();
    // The text as the mode's error; with `logext` also "Test #%3d: %s" in
    // the log.
    void report(const char* text);
    // "Test #%3d: %s" in the log when `logext` is on.
    void log(const char* text) const;
    bool logext() const;
    // After a round: the pass flag and 0 in the sub-mode field.
    void round_done();
};

// 1 when the DSP answers its alive check or the firmware file could be
// downloaded.
int dsp_firmware_guard();

// The codec registers and masks of test 6, and its patterns.
struct CodecRwReg {
    u8 reg;
    u16 mask, mask2;
};
constexpr int CODEC_RW_REG_COUNT = 14;
constexpr int CODEC_RW_PATTERN_COUNT = 16;
extern const CodecRwReg codec_rw_regs[CODEC_RW_REG_COUNT];
extern const u16 codec_rw_patterns[CODEC_RW_PATTERN_COUNT];

// The DSP queries of test 2: the command and its argument.
struct DspQuery {
    u8 command;
    u16 argument;
};
constexpr int DSP_QUERY_COUNT = 22;
extern const DspQuery dsp_query_commands[DSP_QUERY_COUNT];

i16 test_vip_registers_read(TEST* t);
i16 test_bk2_dsp_host_command(TEST* t);
i16 test_uda1380_registers_rw(TEST* t);
