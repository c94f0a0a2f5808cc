// The video functional tests: Video Standard (every standard, input
// connector and stream format set and shown), Video Scaler (the active
// window and scaler read, the picture and the VBI scaled, cropped, zoomed
// and restored), Video Settings (brightness, saturation, contrast,
// sharpness and tint over six values) and Video Status (lock, line count,
// macrovision and scrambling).
#include <utility>

#include "debugger/console.h"
#include "debugger/functional_run.h"
#include "debugger/functional_tests.h"

namespace functional {

namespace {
// Host commands of the video tests.
constexpr u32 SET_VIDEO_STANDARD = 52, GET_VIDEO_STANDARD = 53;
constexpr u32 SET_INPUT_CONNECTOR = 55, GET_INPUT_CONNECTOR = 56;
constexpr u32 GET_VIDEO_ACTIVE = 57, GET_VIDEO_SCALER = 58, GET_VBI_ACTIVE = 59, GET_VBI_SCALER = 60;
constexpr u32 SET_STREAM_FORMAT = 65, GET_STREAM_FORMAT = 66;
constexpr u32 SET_SCALER_HORIZONTAL = 195, SET_SCALER_VERTICAL = 196;
constexpr u32 SET_VBI_HORIZONTAL = 197, SET_VBI_VERTICAL = 198;
constexpr u32 GET_SIGNAL_LOCK = 77, GET_LINE_NUMBER = 78, GET_MACROVISION = 79;
constexpr u32 SET_SCRAMBLING = 80, GET_SCRAMBLING = 81;
// ITU-656 8-bit on the video stream port.
constexpr u32 STREAM_ITU656_8BIT = 1u << 8 | SET_STREAM_FORMAT;

// The id takes the low 8 bits and the value starts at bit 8, so an id must stay below 256 and a
// value within 24 bits. Setting brightness (67) to 128 gives 128 << 8 | 67 = 0x8043.
u32 word(u32 id, u32 value) { return value << 8 | id; }

// The scaler and status tests offered for the standard just set; they
// report on their own.
void offer_nested_tests(const DSPHC_ROW* table) {
    // Each nested test builds its own TestRun and its return value is dropped here, so neither its
    // negative answers nor its errors enter the caller's result.
    dbgPrintf("To skip scaler test for current Video Standard press ESC -- any other key to continue...\n");
    if (!TestRun::escape_key()) test_video_scaler(table);
    dbgPrintf("To skip status test for current Video Standard press ESC -- any other key to continue...\n");
    if (!TestRun::escape_key()) test_video_status(table);
}

// Every value of a command's list set and confirmed, each asked about (and
// followed by `after_each` when one is given); then one of the list's
// values set again.  `back` is the position of that value in the list.
void walk_and_switch_back(TestRun& run, u32 set_id, u32 get_id, u32 back,
                          void (*after_each)(const DSPHC_ROW* table) = nullptr) {
    const DSPHC_VALUE* list = run.values(set_id);
    if (list == nullptr) return;
    const char* name = run.row(set_id)->args[0].name;
    // The list ends at the entry whose text is null; that entry's value is not sent.
    for (const DSPHC_VALUE* v = list; v->text != nullptr; ++v) {
        if (!run.set_and_confirm(word(set_id, v->value), get_id)) return;
        // A false answer alone does not stop the walk; the run must also be over. Leaving here
        // skips the switch back, so the value just set stays in force.
        if (!run.ask("%s is: %u (%s)? %s", name, v->value, v->text, YES_OR_NO) && run.over()) return;
        if (after_each != nullptr) after_each(run.table());
    }
    // The count stops at the terminator, so a `back` past the end cannot read beyond the list.
    // With back = 1 and a single entry, n stops at 1, the text there is null and nothing is set
    // again.
    u32 n = 0;
    while (n < back && list[n].text != nullptr) ++n;
    if (list[n].text == nullptr) return;
    if (!run.command(word(set_id, list[n].value))) return;
    dbgPrintf("%s switched back to: %u (%s)\n", name, list[n].value, list[n].text);
    TestRun::key_wait();
}

// The window a scaler query describes: output width and height, input
// start and end, horizontally and vertically.
struct Window {
    // A parameter that the query's list does not offer leaves its member at 0.
    u32 width = 0, h_start = 0, h_end = 0, height = 0, v_start = 0, v_end = 0;
    // Maps a parameter number of the scaler query to its place here. Parameter 1 and numbers above
    // 6 have none; they give null, and the reader then shows the value without keeping it.
    u32* of(u32 parameter) {
        switch (parameter) {
            case 0: return &width;
            case 2: return &h_start;
            case 3: return &h_end;
            case 4: return &height;
            case 5: return &v_start;
            case 6: return &v_end;
            default: return nullptr;
        }
    }
    // A quarter of the input in from each side, as start | end << 16.
    u32 h_crop() const { return (h_end - ((h_end - h_start) >> 2)) << 16 | (h_start + ((h_end - h_start) >> 2)); }
    u32 v_crop() const { return (v_end - ((v_end - v_start) >> 2)) << 16 | (v_start + ((v_end - v_start) >> 2)); }
};

// Every parameter of a query, each value shown to the operator; the values
// kept in `window` when one is given.
void read_parameters(TestRun& run, u32 id, Window* window) {
    // The row is used without a null check, so a caller must have passed has_commands with this id
    // first.
    const DSPHC_ROW* r = run.row(id);
    dbgPrintf("%s returns:\n", r->name);
    const DSPHC_VALUE* list = run.values(id);
    for (const DSPHC_VALUE* p = list; p != nullptr && p->text != nullptr; ++p) {
        u32 answer = 0;
        if (!run.command(word(id, p->value), 0, &answer)) return;
        // The value is stored before the question is asked, so a negative answer does not keep it
        // from the scaling steps that follow.
        if (window != nullptr)
            if (u32* kept = window->of(p->value)) *kept = answer >> 8;
        if (!run.ask("%u -> %s is %u? %s", p->value, p->text, answer >> 8, YES_OR_NO) && run.over()) return;
    }
}

// The scaler's width (parameter 0) and height (parameter 4) read back
// against what was set; a difference is only a warning.
void confirm_scaled(TestRun& run, u32 query, u32 width, u32 height) {
    // The numbers 0 and 4 are the ones Window::of maps to width and height; the two must stay in
    // step.
    for (const auto& [parameter, expected] : {std::pair{0u, width}, std::pair{4u, height}}) {
        u32 answer = 0;
        if (!run.command(word(query, parameter), 0, &answer)) return;
        if (answer >> 8 != expected)
            dbgPrintf("***WARNING***: 'Get value' different than 'set value'! (%u!=%u)\n", answer >> 8, expected);
    }
}

// Both scaler commands, then the operator's verdict.
void scale(TestRun& run, u32 horizontal, u32 h_argument, u32 vertical, u32 v_argument, const char* question) {
    // The vertical command is sent only after the horizontal one succeeded, and the question is
    // asked only when both did, so the operator does not judge a half-applied scaling.
    if (!run.command(horizontal, h_argument) || !run.command(vertical, v_argument)) return;
    run.ask("%s %s", question, YES_OR_NO);
}

// Works in three steps from the window read beforehand: the whole input at half size, the middle
// of the input at that same size, then the default. For 720 x 480 the first step sets 360 x 240, a
// quarter of the area. A run that ends early returns before the restoring step.
void picture_scaling(TestRun& run, const Window& w) {
    if (!run.command(word(SET_SCALER_HORIZONTAL, w.width / 2)) ||
        !run.command(word(SET_SCALER_VERTICAL, w.height / 2)))
        return;
    confirm_scaled(run, GET_VIDEO_SCALER, w.width / 2, w.height / 2);
    if (run.over()) return;
    run.ask("Is the image Scaled down to a 1/4 of the original size? %s", YES_OR_NO);
    if (run.over()) return;
    // The output size is the one already set; only the input window changes. Half the input into
    // half the output has the same ratio as the full input at full size, so the picture is cropped
    // rather than shrunk.
    scale(run, word(SET_SCALER_HORIZONTAL, w.width / 2), w.h_crop(), word(SET_SCALER_VERTICAL, w.height / 2),
          w.v_crop(), "Is 1/4 of image cropped on each side?");
    if (run.over()) return;
    // A bare id equals word(id, 0), so this sends size 0 and crop 0 for both directions.
    scale(run, SET_SCALER_HORIZONTAL, 0, SET_SCALER_VERTICAL, 0, "Is the scaling restored to default?");
}

void vbi_scaling(TestRun& run, const Window& w) {
    // Integer division drops the odd pixel or line: a height of 15 is set as 7, and confirm_scaled
    // is given the same rounded figure.
    if (!run.command(word(SET_VBI_HORIZONTAL, w.width / 2)) || !run.command(word(SET_VBI_VERTICAL, w.height / 2)))
        return;
    confirm_scaled(run, GET_VBI_SCALER, w.width / 2, w.height / 2);
    if (run.over()) return;
    run.ask("Is the VBI Scaled down to a 1/4 of the original size? %s", YES_OR_NO);
    if (run.over()) return;
    scale(run, SET_SCALER_HORIZONTAL, w.h_start + ((w.h_end - w.h_start) >> 2), SET_SCALER_VERTICAL,
          w.v_start + ((w.v_end - w.v_start) >> 2), "Is the center of default VBI Zoomed in 2x?");
    if (run.over()) return;
    scale(run, SET_VBI_HORIZONTAL, 0, SET_VBI_VERTICAL, 0, "Is the VBI scaling restored to default?");
}

// A picture setting over its six values, set, confirmed and asked about.
struct PictureSetting {
    u32 set, get;
    const char* name;
};
// The last value is what a setting keeps after a full walk, hence the second 128. The values must
// stay within 8 bits, since sharpness() places the filter number directly above them.
constexpr u32 PICTURE_VALUES[] = {0, 63, 128, 192, 255, 128};
constexpr PictureSetting BRIGHTNESS = {67, 68, "Brightness"};
constexpr PictureSetting SATURATION = {69, 70, "Saturation"};
constexpr PictureSetting CONTRAST = {71, 72, "Contrast"};
constexpr PictureSetting TINT = {75, 76, "Tint"};
constexpr u32 SET_SHARPNESS = 73, GET_SHARPNESS = 74;
// Indexed by the filter number that is also sent to the DSP, so the order matters and only 0 and 1
// are valid.
constexpr const char* SHARPNESS_FILTERS[] = {"3-tap", "5-tap"};

void picture_setting(TestRun& run, const PictureSetting& s) {
    for (u32 v : PICTURE_VALUES) {
        if (!run.set_and_confirm(word(s.set, v), s.get)) return;
        if (!run.ask("%s is %u? %s", s.name, v, YES_OR_NO) && run.over()) return;
    }
}

void sharpness(TestRun& run, u32 filter) {
    for (u32 v : PICTURE_VALUES) {
        // The filter ends up at bit 16 and the value at bits 8 to 15 of the command word. Filter 1
        // with value 63 makes 0x13F, and with the id 73 the word 0x13F49.
        if (!run.set_and_confirm(word(SET_SHARPNESS, filter << 8 | v), GET_SHARPNESS)) return;
        if (!run.ask("Sharpness is %u? (%s filter) %s", v, SHARPNESS_FILTERS[filter], YES_OR_NO) && run.over())
            return;
    }
}

// The key of a question that the operator may answer 'R' to see the step
// again: true for 'R'; 'N' counts one (ESC has ended the run).
bool repeat(TestRun& run, int key) {
    // Asking for a repeat counts nothing. A false result ends the caller's loop for a pass and a
    // fail alike; only the count of negatives tells them apart.
    if (key == 'R' || key == 'r') return true;
    if (key == 'N' || key == 'n') ++run.negatives;
    return false;
}

const char* h_lock_text(u32 h) {
    return h == 0 ? "No signal, and not locked" : h == 1 ? "Found signal, but not locked" : "Locked";
}
// Unlike the horizontal state, the vertical one has a range in the middle: 1 to 14 is a signal
// without lock, and 15 is the first value shown as locked.
const char* v_lock_text(u32 v) {
    return v == 0 ? "No signal, and not locked" : v <= 14 ? "Found signal, but not locked" : "Locked";
}

void lock_status(TestRun& run) {
    for (;;) {
        u32 answer = 0;
        if (!run.command(GET_SIGNAL_LOCK, 0, &answer)) return;
        // The low byte of the answer is dropped. An answer of 0xF0100 gives h = 1, found but not
        // locked, and v = 15, locked.
        const u32 h = answer >> 8 & 0xFF, v = answer >> 16 & 0xFF;
        dbgPrintf("H-PLL lock = %u (%s)\n", h, h_lock_text(h));
        dbgPrintf("V-PLL lock = %u (%s)\n", v, v_lock_text(v));
        if (!repeat(run, run.choose("Press any key to PASS test or 'N' to FAIL or 'R' to REPEAT)\n"))) return;
    }
}

void line_count(TestRun& run) {
    u32 standard = 0, lines = 0;
    if (!run.command(GET_VIDEO_STANDARD, 0, &standard) || !run.command(GET_LINE_NUMBER, 0, &lines)) return;
    // The names of the standards hang on the set command's argument, so the number returned by the
    // get command is looked up there. A row without arguments, or a number without a name, makes
    // the question say "current".
    const DSPHC_ROW* set = run.row(SET_VIDEO_STANDARD);
    const char* name = value_text(set->arg_count > 0 ? set->args[0].values : nullptr, standard >> 8 & 0xFF);
    run.ask("Is for '%s' video standard number of lines %u? %s", name != nullptr ? name : "current", lines >> 8,
            YES_OR_NO);
}

constexpr const char* MACROVISION[] = {"No macrovision detected", "Macrovision level-1", "Macrovision level-2",
                                       "Macrovision level-3", "Macrovision level is not determined, try again"};
// Taken from the array, so a text added there widens the range check below by itself.
constexpr u32 MACROVISION_STATES = sizeof MACROVISION / sizeof MACROVISION[0];

void macrovision(TestRun& run) {
    for (;;) {
        u32 answer = 0;
        if (!run.command(GET_MACROVISION, 0, &answer)) return;
        const u32 status = answer >> 8;
        // Checked before the status indexes the texts: 4 is the last valid one. An undefined
        // status goes to negative_and_wait and ends the step with no offer to repeat it.
        if (status >= MACROVISION_STATES) {
            dbgPrintf("ERROR: 'dsp_get_macrovisionstatus' returned undefined value %u as <macrovision status>\n",
                      status);
            run.negative_and_wait();
            return;
        }
        const int key = run.choose(
            "Macrovision status is %u = '%s'. Press any key to PASS test or 'N' to FAIL or 'R' to REPEAT)\n", status,
            MACROVISION[status]);
        if (!repeat(run, key)) return;
    }
}

void scrambling(TestRun& run) {
    const DSPHC_ROW* set = run.row(SET_SCRAMBLING);
    dbgPrintf("%s returns:\n", set->name);
    const DSPHC_VALUE* list = run.values(SET_SCRAMBLING);
    if (list == nullptr) return;
    for (const DSPHC_VALUE* v = list; v->text != nullptr; ++v) {
        if (!run.set_and_confirm(word(SET_SCRAMBLING, v->value), GET_SCRAMBLING)) return;
        if (!run.ask("Scramble is %u (%s)? %s", v->value, v->text, YES_OR_NO) && run.over()) return;
    }
    // Goes back to the first listed value, not to whatever was set before the test, which is not
    // read. The null check covers an empty list, for which the loop above did nothing.
    if (list[0].text == nullptr || !run.command(word(SET_SCRAMBLING, list[0].value))) return;
    dbgPrintf("%s switched back to: %u (%s)\n", set->args[0].name, list[0].value, list[0].text);
    TestRun::key_wait();
}
}  // namespace

u32 test_video_standard(const DSPHC_ROW* table) {
    TestRun run(table);
    if (const u32 r = start_firmware(); r != 0) return r;
    // Checked before the first command is sent, so a table lacking one of them changes no setting,
    // and the helpers can rely on the rows.
    if (!run.has_commands({SET_VIDEO_STANDARD, GET_VIDEO_STANDARD, SET_INPUT_CONNECTOR, GET_INPUT_CONNECTOR,
                           SET_STREAM_FORMAT, GET_STREAM_FORMAT}))
        return FUNCTIONAL_MISSING_COMMAND;
    // The constant already contains the command id, so it is sent without word().
    if (!run.command(STREAM_ITU656_8BIT)) return run.result();
    // Only this walk offers the nested tests, once for each standard; it then returns to the first
    // standard in the list, while the two walks below return to the second entry of theirs.
    walk_and_switch_back(run, SET_VIDEO_STANDARD, GET_VIDEO_STANDARD, 0, offer_nested_tests);
    if (!run.over()) walk_and_switch_back(run, SET_INPUT_CONNECTOR, GET_INPUT_CONNECTOR, 1);
    if (!run.over()) walk_and_switch_back(run, SET_STREAM_FORMAT, GET_STREAM_FORMAT, 1);
    return run.result();
}

u32 test_video_scaler(const DSPHC_ROW* table) {
    TestRun run(table);
    if (const u32 r = start_firmware(); r != 0) return r;
    if (!run.has_commands({GET_VIDEO_ACTIVE, GET_VIDEO_SCALER, GET_VBI_ACTIVE, GET_VBI_SCALER, SET_SCALER_HORIZONTAL,
                           SET_SCALER_VERTICAL, SET_VBI_HORIZONTAL, SET_VBI_VERTICAL}))
        return FUNCTIONAL_MISSING_COMMAND;
    Window picture, vbi;
    read_parameters(run, GET_VIDEO_ACTIVE, nullptr);
    // Must come before picture_scaling, which computes its sizes and crops from this window. The
    // active-window query above is only shown to the operator, so it gets no window.
    if (!run.over()) read_parameters(run, GET_VIDEO_SCALER, &picture);
    if (!run.over()) picture_scaling(run, picture);
    if (run.over()) return run.result();
    dbgPrintf("Press ESC key to skip VBI test\n");
    // Skipping the VBI part is not a failure: the result covers the picture steps already done.
    if (TestRun::escape_key()) return run.result();
    read_parameters(run, GET_VBI_ACTIVE, nullptr);
    if (!run.over()) read_parameters(run, GET_VBI_SCALER, &vbi);
    if (!run.over()) vbi_scaling(run, vbi);
    return run.result();
}

u32 test_video_settings(const DSPHC_ROW* table) {
    TestRun run(table);
    if (const u32 r = start_firmware(); r != 0) return r;
    if (!run.has_commands({BRIGHTNESS.set, BRIGHTNESS.get, SATURATION.set, SATURATION.get, CONTRAST.set, CONTRAST.get,
                           SET_SHARPNESS, GET_SHARPNESS, TINT.set, TINT.get}))
        return FUNCTIONAL_MISSING_COMMAND;
    picture_setting(run, BRIGHTNESS);
    if (!run.over()) picture_setting(run, SATURATION);
    if (!run.over()) picture_setting(run, CONTRAST);
    // Both filters are walked through all the values, so a complete run leaves sharpness at 128
    // with filter 1.
    if (!run.over()) sharpness(run, 0);
    if (!run.over()) sharpness(run, 1);
    if (!run.over()) picture_setting(run, TINT);
    return run.result();
}

u32 test_video_status(const DSPHC_ROW* table) {
    TestRun run(table);
    if (const u32 r = start_firmware(); r != 0) return r;
    // SET_VIDEO_STANDARD is required although this test does not send it: line_count reads the
    // standard's name from its row.
    if (!run.has_commands({GET_SIGNAL_LOCK, GET_VIDEO_STANDARD, SET_VIDEO_STANDARD, GET_LINE_NUMBER, GET_MACROVISION,
                           SET_SCRAMBLING, GET_SCRAMBLING}))
        return FUNCTIONAL_MISSING_COMMAND;
    lock_status(run);
    if (!run.over()) line_count(run);
    if (!run.over()) macrovision(run);
    if (!run.over()) scrambling(run);
    return run.result();
}

}  // namespace functional
