// The TV tuner: a channel becomes a frequency through the plan of its class
// and band; a tuner module takes the frequency as a divider in steps of
// 62.5 kHz with the control and band bytes of its tuner type, optionally
// followed by the automatic fine tuning; tuner types 29 and 30 hand it to
// the silicon tuner.  Every transfer goes through the current I2C routines
// and the engine wait.
#include "videoin/tuner.h"

#include <cstring>

#include "debugger/console.h"
#include "videoin/silicon_tuner.h"

namespace {
BoardMmContext& ctx() { return board_mm_context; }

constexpr u8 NO_CLASS = 0;
constexpr u8 SILICON_TYPES[] = {29, 30};

// --- Classes by tuner type -------------------------------------------------
// The types whose class argument 0..3 resolves to a class, as a bit per type.
struct ClassForTypes {
    u8 argument;
    u8 tuner_class;
    u32 types;
};
constexpr ClassForTypes CLASS_FOR_TYPE[] = {
    {0, 17, tuner_type_set({1, 6, 8, 12, 15, 18, 29})},
    {0, 18, tuner_type_set({2})},
    {0, 33, tuner_type_set({3, 9, 16, 30})},
    {0, 36, tuner_type_set({4, 10, 13, 14})},
    {0, 49, tuner_type_set({7})},
    {0, 51, tuner_type_set({5, 11})},
    {1, 17, tuner_type_set({1, 6, 8, 12, 15, 18, 29})},
    {1, 18, tuner_type_set({2})},
    {2, 33, tuner_type_set({3, 5, 16, 30})},
    {2, 36, tuner_type_set({4, 13, 14})},
    {3, 49, tuner_type_set({7})},
    {3, 51, tuner_type_set({5})},
};
constexpr u8 CLASS_ARGUMENTS = 4;

// --- Programming by tuner type ---------------------------------------------
// A frequency range, both ends included, and its band byte (or, for the
// types whose band bytes follow the class, the index 0..2 into the
// class's low, middle and high bytes).
struct BandRange {
    float low, high;
    u8 band;
};
constexpr int MAX_RANGES = 5;
struct BandTable {
    BandRange ranges[MAX_RANGES];
    // No lower limit and the upper limits excluded.
    bool below;
};
// The low, middle and high band bytes of a set of classes.
struct ClassBands {
    u8 classes[4];  // ended by 0
    u8 bytes[3];
};
constexpr int MAX_CLASS_SETS = 4;
struct TunerProgramming {
    u8 types[2];  // ended by 0
    u8 class_for_argument[CLASS_ARGUMENTS];  // 0: the argument is refused
    u8 control;
    BandTable bands;
    ClassBands by_class[MAX_CLASS_SETS];  // empty: the table's bytes are the band bytes
};
constexpr u8 L = 0, M = 1, H = 2;
constexpr u8 CONTROL = 0x8E;

constexpr BandTable TYPE1_BANDS = {
    {{54.00f, 157.25f, 0xA2}, {162.00f, 451.25f, 0x94}, {451.25f, 463.25f, 0x34}, {463.25f, 801.25f, 0x31}}, false};
constexpr BandTable TYPE3_BANDS = {{{45.75f, 140.25f, 0xA2},
                                    {140.25f, 168.25f, 0xA4},
                                    {168.25f, 447.25f, 0x94},
                                    {447.25f, 463.25f, 0x34},
                                    {463.25f, 855.25f, 0x31}},
                                   false};

constexpr TunerProgramming PROGRAMMING[] = {
    {{1, 2}, {17, 17, 0, 0}, CONTROL, TYPE1_BANDS, {}},
    {{3, 9}, {33, 0, 33, 0}, CONTROL, TYPE3_BANDS, {}},
    {{4, 10}, {36, 0, 36, 0}, CONTROL, TYPE3_BANDS, {}},
    {{5, 11},
     {51, 0, 33, 51},
     CONTROL,
     {{{45.00f, 168.25f, L}, {168.25f, 447.25f, M}, {447.25f, 855.25f, H}}, false},
     {{{51}, {0xA3, 0x93, 0x33}}, {{33, 34, 36}, {0xA1, 0x91, 0x31}}, {{52}, {0xA2, 0x92, 0x32}}}},
    {{6, 12},
     {17, 17, 0, 0},
     CONTROL,
     {{{55.25f, 160.00f, 0xA0}, {160.00f, 454.00f, 0x90}, {454.00f, 855.25f, 0x30}}, false},
     {}},
    {{7},
     {49, 0, 0, 49},
     CONTROL,
     {{{48.25f, 168.25f, 0xA0}, {175.25f, 455.25f, 0x90}, {463.25f, 863.25f, 0x30}}, false},
     {}},
    {{8},
     {17, 17, 0, 0},
     CONTROL,
     {{{55.25f, 127.25f, 0x01}, {133.25f, 361.25f, 0x02}, {367.25f, 801.25f, 0x08}}, false},
     {}},
    {{13},
     {36, 0, 36, 49},
     CONTROL,
     {{{45.00f, 168.25f, L}, {168.25f, 447.25f, M}, {455.25f, 855.25f, H}}, false},
     {{{33, 34, 36}, {0xA2, 0x94, 0x31}}, {{49, 50}, {0xA0, 0x90, 0x30}}}},
    {{14},
     {36, 0, 36, 49},
     CONTROL,
     {{{45.00f, 170.00f, L}, {170.00f, 450.00f, M}, {450.00f, 855.25f, H}}, false},
     {{{33, 34, 49, 50}, {0xA9, 0x99, 0x39}},
      {{36}, {0xA1, 0x91, 0x31}},
      {{51}, {0xAB, 0x9B, 0x3B}},
      {{52}, {0xAA, 0x9A, 0x3A}}}},
    {{15},
     {17, 17, 0, 0},
     CONTROL,
     {{{55.25f, 160.00f, 0x01}, {160.00f, 442.00f, 0x02}, {442.00f, 801.25f, 0x04}}, false},
     {}},
    {{16},
     {33, 0, 33, 0},
     CONTROL,
     {{{48.75f, 160.00f, 0x01}, {160.00f, 442.00f, 0x02}, {442.00f, 863.25f, 0x04}}, false},
     {}},
    {{18}, {17, 17, 0, 0}, 0x82, {{{0, 130.0f, 0x14}, {0, 364.0f, 0x12}, {0, 800.0f, 0x11}}, true}, {}},
};

// Type 8 on a board of multimedia type 3 with second code 3 is programmed
// as type 1.
constexpr u8 TYPE8_AS_TYPE1_BOARD = 3, TYPE8_AS_TYPE1_CODE = 3;

bool has(const u8* list, int n, u8 v) {
    for (int i = 0; i < n && list[i] != 0; ++i)
        if (list[i] == v) return true;
    return false;
}

const TunerProgramming* programming_for(u8 tuner_type) {
    if (tuner_type == 8 && ctx().board_type == TYPE8_AS_TYPE1_BOARD && ctx().audio_option == TYPE8_AS_TYPE1_CODE)
        tuner_type = 1;
    for (const TunerProgramming& p : PROGRAMMING)
        if (has(p.types, 2, tuner_type)) return &p;
    return nullptr;
}

bool in_range(const BandTable& t, const BandRange& r, float f) {
    if (t.below) return f < r.high;
    return f >= r.low && f <= r.high;
}

// The band byte of the type for the class and frequency, or -1.
int band_byte(const TunerProgramming& p, u8 tuner_class, float f) {
    const BandRange* found = nullptr;
    for (const BandRange& r : p.bands.ranges) {
        if (r.high == 0) break;
        if (in_range(p.bands, r, f)) {
            found = &r;
            break;
        }
    }
    if (found == nullptr) return -1;
    if (p.by_class[0].classes[0] == 0) return found->band;
    for (const ClassBands& c : p.by_class)
        if (has(c.classes, 4, tuner_class)) return c.bytes[found->band];
    return -1;  // a class outside the type's band-byte list is refused
}

// --- Transfers --------------------------------------------------------------
void print_no_ack() {
    if (ctx().i2c_no_ack) dbgPrintf(" no ack \n");
}

u8 read_status(u8 read_address) {
    u8 s = 0;
    i2c_read_wait(read_address, 1, &s, I2C_START_STOP);
    return s;
}

// --- Automatic fine tuning ----------------------------------------------------
struct AfcSearch {
    u16 nominal;
    u8 control, band;

    void send(int n) const {
        const u8 bytes[] = {static_cast<u8>(n >> 8), static_cast<u8>(n), control, band};
        tuner_write_pll_bytes(bytes);
    }
    // Sends n, lets it settle and reads the status: bits 2..0 of the
    // tuner's status in mode 1, bit 0 of the AFC device's in mode 2.
    u8 probe(int n) const {
        send(n);
        int15_wait_us(ctx().afc.settle_us);
        const u8 s = read_status(ctx().afc.status_address);
        return ctx().afc_mode == 1 ? s & 7 : s & 1;
    }
    // Gives up with the nominal divider.
    int fail() const {
        send(nominal);
        return 1;
    }
    int run() const {
        const TunerAfcBlock& a = ctx().afc;
        const int low = nominal - a.range, high = nominal + a.step;
        int n = nominal - a.step;
        // Down while the status is on target.
        while (probe(n) == a.target) {
            n -= a.step;
            if (n < low) break;
        }
        if (n <= low) return fail();
        // Up until the status comes back to target (mode 1) or leaves the
        // second target (mode 2).
        for (;;) {
            const u8 s = probe(n);
            if (ctx().afc_mode == 1 ? s == a.target : s != a.target2) break;
            n += a.up_step;
            if (n > high) break;
        }
        if (n > high) return fail();
        if (ctx().afc_mode == 2) n -= a.up_step;
        send(n);
        return 0;
    }
};

constexpr TunerAfcBlock AFC_MODE1 = {0, 7, 1, 8, 48, 0, 0};
constexpr TunerAfcBlock AFC_MODE2 = {0, 1, 1, 8, 48, static_cast<u8>(AFC_DEVICE_I2C | 1), 50000};

// --- IF PLL ---------------------------------------------------------------------
struct IfPllSetting {
    u8 regs[3];
};
constexpr IfPllSetting IF_PLL_45_75 = {{0xD0, 0x30, 0x04}};
constexpr IfPllSetting IF_PLL_38_9_TYPE16 = {{0x16, 0x70, 0x49}};
constexpr IfPllSetting IF_PLL_38_9 = {{0xD6, 0x30, 0x09}};
constexpr u8 IF_PLL_TYPE16 = 16;
constexpr u8 IF_PLL_TYPES[] = {15, 16};
}  // namespace

u8 tuner_class_for_type(u8 class_argument) {
    if (class_argument >= CLASS_ARGUMENTS) return class_argument;
    const u8 t = ctx().tuner_type;
    for (const ClassForTypes& c : CLASS_FOR_TYPE)
        if (c.argument == class_argument && tuner_type_in(c.types, t)) return c.tuner_class;
    return NO_CLASS;
}

int tuner_channel_range(u8 class_argument, u8 band, u8* range) {
    const u8 tuner_class = tuner_class_for_type(class_argument);
    if (tuner_class == NO_CLASS) return 1;
    const TunerChannelRow* plan = tuner_builtin_plan(tuner_class, band, ctx().channel_plan_index);
    if (plan == nullptr) return 1;
    range[0] = plan[0].first;
    for (const TunerChannelRow* r = plan; r->step != 0; ++r) range[1] = r->last;
    return 0;
}

int tuner_set_channel(u8 class_argument, u8 band, u8 channel) {
    const u8 tuner_class = tuner_class_for_type(class_argument);
    const TunerChannelRow* plan = nullptr;
    if (ctx().channel_table_mode == 1)
        plan = ctx().channel_table;
    else if (ctx().channel_table_mode == 0)
        plan = tuner_builtin_plan(tuner_class, band, ctx().channel_plan_index);
    if (plan == nullptr) return 1;
    float f = 0.0f;
    for (const TunerChannelRow* r = plan; r->step != 0; ++r)
        if (channel >= r->first && channel <= r->last)
            f = static_cast<float>(r->step * (channel - r->first) + static_cast<double>(r->base));
    if (f == 0.0f) return 1;
    if (has(SILICON_TYPES, 2, ctx().tuner_type)) return silicon_tuner_tune(tuner_class, f);
    return tuner_program_pll(tuner_class, f);
}

int tuner_program_pll(u8 class_argument, float mhz) {
    bool refused = false;
    u8 tuner_class = class_argument;
    int band = -1;
    const TunerProgramming* p = programming_for(ctx().tuner_type);
    if (p == nullptr) {
        refused = true;
    } else {
        if (class_argument < CLASS_ARGUMENTS) tuner_class = p->class_for_argument[class_argument];
        band = band_byte(*p, tuner_class, mhz);
        refused = tuner_class == NO_CLASS || band < 0;
    }
    const float if_mhz = tuner_class_if(tuner_class);
    if (if_mhz == 0.0f) refused = true;
    if (has(IF_PLL_TYPES, 2, ctx().tuner_type)) if_pll_configure(if_mhz);
    // The oscillator in steps of 62.5 kHz, on the single-precision values.
    const u16 divider = static_cast<u16>((static_cast<double>(mhz) + static_cast<double>(if_mhz)) * 16.0);
    if (refused) return 1;
    const AfcSearch search = {divider, p->control, static_cast<u8>(band)};
    if (ctx().afc_mode == 1 || ctx().afc_mode == 2) return search.run();
    search.send(divider);
    return 0;
}

void tuner_write_pll_bytes(const u8* bytes) {
    ctx().i2c_no_ack = 0;
    const u8 message[] = {ctx().tuner_address, bytes[0], bytes[1], bytes[2], bytes[3]};
    i2c_write_wait(5, message, I2C_START_STOP);
}

void if_pll_configure(float if_mhz) {
    const IfPllSetting* s = nullptr;
    if (if_mhz == 45.75f)
        s = &IF_PLL_45_75;
    else if (if_mhz == 38.9f)
        s = ctx().tuner_type == IF_PLL_TYPE16 ? &IF_PLL_38_9_TYPE16 : &IF_PLL_38_9;
    if (s == nullptr) return;
    for (u8 r = 0; r < 3; ++r) tuner_i2c_write_reg(IF_PLL_I2C, r, s->regs[r]);
}

void if_pll_print() {
    u8 v = 0;
    tuner_i2c_read_reg(IF_PLL_I2C, 0x00, &v);
    dbgPrintf(" IF PLL  0x00 config data, %04x \n", v);
}

void tuner_i2c_write_reg(u8 device, u8 reg, u8 value) {
    ctx().i2c_no_ack = 0;
    const u8 bytes[] = {device, reg, value};
    i2c_write_wait(3, bytes, I2C_START_STOP);
    print_no_ack();
}

// The register's address without a stop, then one byte.
void tuner_i2c_read_reg(u8 device, u8 reg, u8* value) {
    ctx().i2c_no_ack = 0;
    const u8 bytes[] = {device, reg};
    i2c_write_wait(2, bytes, I2C_START_ONLY);
    i2c_read_wait(static_cast<u8>(device + 1), 1, value, I2C_START_STOP);
    print_no_ack();
}

void tuner_i2c_read_byte(u8 device, u8 /*reg*/, u8* value) {
    ctx().i2c_no_ack = 0;
    i2c_read_wait(static_cast<u8>(device + 1), 1, value, I2C_START_STOP);
    print_no_ack();
}

void audio_switch_write(const u8* bytes) {
    ctx().i2c_no_ack = 0;
    const u8 message[] = {AUDIO_SWITCH_I2C, bytes[0], bytes[1], bytes[2]};
    i2c_write_wait(4, message, I2C_START_STOP);
}

void tuner_set_channel_table(u8 mode, const TunerChannelRow* table) {
    if (mode == 0) {
        ctx().channel_table_mode = 0;
    } else if (mode == 1 && table != nullptr) {
        ctx().channel_table_mode = 1;
        ctx().channel_table = table;
    }
}

void tuner_set_afc_mode(u8 mode) {
    if (mode > 2) return;
    if (mode == 1) {
        ctx().afc = AFC_MODE1;
        ctx().afc.status_address = static_cast<u8>(ctx().tuner_address | 1);
    } else if (mode == 2) {
        ctx().afc = AFC_MODE2;
    }
    ctx().afc_mode = mode;
}

void tuner_set_afc_params(const TunerAfcBlock* block) { std::memcpy(&ctx().afc, block, sizeof ctx().afc); }
void tuner_get_afc_params(TunerAfcBlock* block) { std::memcpy(block, &ctx().afc, sizeof ctx().afc); }
