// The tuner's built-in channel plans, per class and band, and the
// intermediate frequency of each class.  Plans may overlap; the tuning takes
// the last row that holds a channel.
#include "videoin/tuner.h"

namespace {
// Constant tables turn a class, band and channel into a frequency, and a class into its IF.
// tuner_builtin_plan picks a table through air_plan or cable_plan and returns a pointer to its
// first row; the callers walk the rows until they meet step 0. This row is that stop mark, so a
// plan without it would be read past its end. The tables have static storage, so a returned
// pointer stays valid and is not to be freed.
constexpr TunerChannelRow END = {0, 0, 0.0f, 0};

// A new row starts where the even spacing breaks: channel 4 lies at 55.25 + 2 * 6 = 67.25 MHz, but
// channel 5 at 77.25 instead of 73.25.
constexpr TunerChannelRow A17[] = {{2, 4, 55.25f, 6}, {5, 6, 77.25f, 6}, {7, 13, 175.25f, 6}, {14, 83, 471.25f, 6}, END};
constexpr TunerChannelRow A18[] = {{1, 3, 91.25f, 6}, {4, 7, 171.25f, 6}, {8, 12, 193.25f, 6}, {13, 62, 471.25f, 6}, END};
// Channels 81 and 82 are in no row, so tuning to them finds no frequency and is refused.
// Frequencies need not rise with the channel number: channel 12 lies below channel 4.
constexpr TunerChannelRow A33_0[] = {{1, 3, 48.25f, 7},   {4, 11, 175.25f, 7},  {12, 21, 105.25f, 7},
                                     {22, 31, 231.25f, 7}, {32, 80, 471.25f, 8}, {83, 85, 303.25f, 8}, END};
// Channel 0 is a real channel here, and tuner_channel_range reports it as the first.
constexpr TunerChannelRow A33_1[] = {{0, 0, 46.25f, 7},   {1, 2, 57.25f, 7},   {3, 4, 86.25f, 9},  {5, 5, 102.25f, 9},
                                     {6, 9, 175.25f, 7},  {10, 11, 209.25f, 7}, {21, 69, 471.25f, 8}, END};
// The reported range is 4 to 69 although 11 to 20 are missing, so a channel within the range can
// still be refused.
constexpr TunerChannelRow A33_2[] = {{4, 10, 163.25f, 8}, {21, 69, 471.25f, 8}, END};
constexpr TunerChannelRow A33_3[] = {{1, 2, 45.25f, 10}, {3, 3, 62.25f, 10}, {4, 10, 175.25f, 7}, {21, 69, 471.25f, 8},
                                     END};
// One channel a row.
constexpr float A33_4_BASES[64] = {
    48.25f,  55.75f,  63.25f,  147.25f, 175.25f, 182.25f, 189.25f, 196.25f, 203.25f, 210.25f, 217.25f,
    224.25f, 231.25f, 271.25f, 287.25f, 306.25f, 361.25f, 409.25f, 471.25f, 481.25f, 487.25f, 492.25f,
    501.25f, 512.25f, 523.75f, 529.0f,  534.25f, 541.25f, 545.75f, 556.6f,  565.75f, 571.0f,  591.25f,
    598.75f, 607.25f, 620.25f, 627.0f,  641.13f, 651.5f,  662.25f, 670.83f, 682.25f, 691.75f, 698.38f,
    702.25f, 705.25f, 712.0f,  715.75f, 721.5f,  733.75f, 739.0f,  744.25f, 751.25f, 766.25f, 775.25f,
    781.0f,  786.25f, 791.25f, 809.25f, 817.25f, 821.25f, 828.25f, 837.9f,  851.0f};
// The struct is there because a function cannot return a bare array; 65 rows are the 64 channels
// and the end row.
struct OneChannelRows {
    TunerChannelRow rows[65];
};
constexpr OneChannelRows make_a33_4() {
    OneChannelRows p{};
    // With first equal to last the step never adds to the frequency, but it must not be 0, which
    // would end the plan at this row.
    for (int i = 0; i < 64; ++i) p.rows[i] = {static_cast<u8>(i + 1), static_cast<u8>(i + 1), A33_4_BASES[i], 8};
    p.rows[64] = END;
    return p;
}
constexpr OneChannelRows A33_4 = make_a33_4();
// Steps are whole MHz; a fractional offset can only come from a row's base, as in 51.75, 56.75,
// 61.75 and 66.75 for channels 2 to 5.
constexpr TunerChannelRow A36_0[] = {{1, 1, 45.0f, 8}, {2, 5, 51.75f, 5}, {6, 14, 179.75f, 5}, {21, 69, 471.25f, 8}, END};
constexpr TunerChannelRow A36_1[] = {{1, 3, 45.75f, 8}, {4, 8, 175.25f, 8}, {10, 10, 215.25f, 8}, {21, 69, 471.25f, 8},
                                     END};
constexpr TunerChannelRow A36_2[] = {{1, 1, 53.75f, 8},  {2, 3, 62.25f, 10},  {4, 5, 175.25f, 8},
                                     {6, 7, 197.25f, 4}, {8, 10, 210.25f, 7}, {21, 69, 471.25f, 8}, END};
constexpr TunerChannelRow A36_3[] = {{4, 11, 175.25f, 8}, {13, 13, 247.43f, 8}, {21, 69, 471.25f, 8}, END};
constexpr TunerChannelRow A37[] = {{1, 3, 49.75f, 8},    {4, 5, 77.25f, 8},    {6, 12, 168.25f, 8},
                                   {13, 24, 471.25f, 8}, {25, 68, 607.25f, 8}, END};
constexpr TunerChannelRow A49[] = {{1, 1, 49.75f, 8},  {2, 2, 59.25f, 8},    {3, 5, 77.25f, 8},
                                   {6, 12, 175.25f, 8}, {21, 75, 471.25f, 8}, END};
constexpr TunerChannelRow A51[] = {{2, 2, 55.75f, 8},   {3, 3, 60.5f, 8},     {4, 4, 63.75f, 8},   {5, 10, 176.0f, 8},
                                   {11, 20, 105.25f, 7}, {21, 30, 231.25f, 7}, {31, 79, 471.25f, 8}, END};
constexpr TunerChannelRow A52[] = {{1, 2, 47.75f, 8},  {3, 3, 60.5f, 8},     {4, 4, 63.75f, 8},
                                   {5, 10, 176.0f, 8}, {21, 69, 471.25f, 8}, END};
// Channels 95 to 99 fill the gap from 91.25 to 115.25 MHz, between channels 6 and 14. Rows follow
// the channel number because the range is taken from the first row's first and the last row's last
// channel.
constexpr TunerChannelRow C17[] = {{1, 1, 73.25f, 6},    {2, 4, 55.25f, 6},     {5, 6, 77.25f, 6},
                                   {7, 13, 175.25f, 6},  {14, 22, 121.25f, 6},  {23, 94, 217.25f, 6},
                                   {95, 99, 91.25f, 6},  {100, 125, 649.25f, 6}, END};
constexpr TunerChannelRow C18[] = {{1, 3, 91.25f, 6},    {4, 7, 171.25f, 6},   {8, 12, 193.25f, 6},
                                   {13, 21, 109.25f, 6}, {22, 22, 165.25f, 6}, {23, 23, 223.25f, 6},
                                   {24, 27, 231.25f, 6}, {28, 63, 253.25f, 6}, END};
// Channels 37 and 38 are in two rows and the later one wins: 37 is tuned to 303.25 MHz, not to
// 105.25 + 28 * 7 = 301.25. Swapping the rows would change both channels.
constexpr TunerChannelRow C33[] = {{1, 8, 48.25f, 7}, {9, 38, 105.25f, 7}, {37, 106, 303.25f, 8}, END};
constexpr TunerChannelRow C36[] = {{1, 10, 105.25f, 7}, {11, 20, 231.25f, 7}, {21, 41, 303.25f, 8}, {42, 44, 69.25f, 7},
                                   END};
// Two tables with the same rows.
constexpr TunerChannelRow C49[] = {{1, 8, 48.25f, 7}, {9, 36, 105.25f, 7}, {37, 106, 303.25f, 8}, END};
constexpr TunerChannelRow C51[] = {{1, 8, 48.25f, 7}, {9, 36, 105.25f, 7}, {37, 106, 303.25f, 8}, END};

// The position in these lists is the plan index, so reordering them changes what a stored index
// selects. The bounds 5 and 4 in air_plan must follow their lengths.
constexpr const TunerChannelRow* A33_PLANS[] = {A33_0, A33_1, A33_2, A33_3, A33_4.rows};
constexpr const TunerChannelRow* A36_PLANS[] = {A36_0, A36_1, A36_2, A36_3};

struct ClassIf {
    u8 first, last;
    float mhz;
};
// Both ends of a range are included. if_pll_configure compares for exact equality with 45.75f and
// 38.9f, so a changed value here would leave the IF PLL unset, as 39.15 and 33.95 do already.
constexpr ClassIf CLASS_IFS[] = {{17, 18, 45.75f}, {33, 38, 38.9f}, {51, 51, 38.9f}, {49, 50, 39.15f}, {52, 52, 33.95f}};

// The plan index counts only for classes 33 to 36, where one beyond the list gives null; the other
// classes ignore it.
const TunerChannelRow* air_plan(u8 tuner_class, u8 plan_index) {
    switch (tuner_class) {
        case 17: return A17;
        case 18: return A18;
        case 33:
        case 34:
        case 35: return plan_index < 5 ? A33_PLANS[plan_index] : nullptr;
        case 36: return plan_index < 4 ? A36_PLANS[plan_index] : nullptr;
        case 37:
        case 38: return A37;
        case 49:
        case 50: return A49;
        case 51: return A51;
        case 52: return A52;
        default: return nullptr;
    }
}

// Cable has one plan per class and takes no index. Classes 37, 38 and 52 return their air tables.
const TunerChannelRow* cable_plan(u8 tuner_class) {
    switch (tuner_class) {
        case 17: return C17;
        case 18: return C18;
        case 33:
        case 34:
        case 35: return C33;
        case 36: return C36;
        case 37:
        case 38: return A37;
        case 49:
        case 50: return C49;
        case 51: return C51;
        case 52: return A52;
        default: return nullptr;
    }
}
}  // namespace

// A band other than air or cable gives null, as does an unknown class, including the 0 that
// tuner_class_for_type returns when nothing matches. Callers must test for null before reading a
// row.
const TunerChannelRow* tuner_builtin_plan(u8 tuner_class, u8 band, u8 plan_index) {
    if (band == TUNER_BAND_AIR) return air_plan(tuner_class, plan_index);
    if (band == TUNER_BAND_CABLE) return cable_plan(tuner_class);
    return nullptr;
}

// The 0 for an unlisted class is a refusal: silicon_tuner_tune and tuner_program_pll both test for
// it and return 1 without programming the tuner.
float tuner_class_if(u8 tuner_class) {
    for (const ClassIf& c : CLASS_IFS)
        if (tuner_class >= c.first && tuner_class <= c.last) return c.mhz;
    return 0.0f;
}
