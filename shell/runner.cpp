// The mode-list runners: the walk over a test's mode keys, with the way of
// setting a mode of each runner, and what is written after the list.
#include "shell/runner.h"

#include <cstring>
#include <initializer_list>
#include <utility>

#include "display/dualcrtc_services.h"
#include "shell/fonts.h"
#include "shell/idfile.h"
#include "platform/platform.h"
#include "qrl/cfg.h"
#include "qrl/clock.h"
#include "qrl/openapp.h"
#include "qrl/openmode.h"
#include "qrl/pixel.h"
#include "qrl/regaccess.h"
#include "shell/modes.h"
#include "shell/runner_steps.h"

SHELL_RUNNER_SERVICES shell_runner_services = {};

namespace runner_steps {
QRL_CFG snapshot_a, snapshot_b;
alignas(8) u8 work_area[SHELL_WORKBUF_BYTES];
}  // namespace runner_steps
using namespace runner_steps;

namespace {

constexpr int ESC = 27;
constexpr int PER_OUTPUT_ARRAYS = 22;
constexpr u32 MODESET_TILE_FILTER = 0x40000000u;
constexpr u32 MODESET_TILED = 0x80000000u;
constexpr i16 SKIP_TILE_BIT = 0x4000;

// Runner state outside the stack: the picked row per slot, the mode request
// and the work area handed to every test.
i16 picked_rows[SHELL_NSLOTS];
DUALCRTC_MODESET request;
}  // namespace

void runner_reset_state() {
    for (i16& r : picked_rows) r = 0;
    request = DUALCRTC_MODESET{};
    std::memset(work_area, 0, sizeof work_area);
    snapshot_a = snapshot_b = QRL_CFG{};
    shell_runner_services = SHELL_RUNNER_SERVICES{};
    pairs_runner_reset_state();
}

namespace runner_steps {

bool is_failure(i16 status) {
    return status == MR_FAILURE || status == MR_MODE_SET_ERROR || status == MR_TIMEOUT ||
           status == MR_FAILURE_BUFFERED;
}

// The sizes of a mode that the filter is told: the frame (the pitch times
// the height raised to a multiple of 32 lines times the bytes per pixel, 15
// bpp counted as 16), a buffer of two bytes per pixel over the same lines,
// and the adapter memory left after the frame (0 when it does not fit).
ModeSizes mode_sizes(const SHELL_CL* c, const MODE_ENTRY& row, u32 mem_size) {
    i16 pitch = 0, align = 0;
    QRL_calc_pitch(row.xres, row.bpp, c->tile ? MODESET_TILED : 0, &pitch, &align);
    const u32 lines = static_cast<u32>(pitch) * ((static_cast<u32>(row.yres) + 31) & ~31u);
    const u32 bytes_pp = static_cast<u32>(row.bpp == 15 ? 16 : row.bpp) / 8;
    ModeSizes s{lines * bytes_pp, lines * 2, 0};
    s.left = s.frame > mem_size ? 0 : mem_size - s.frame;
    return s;
}

// The surface offset of both CRTCs: the AGP region's start with
// `useagpasfb` plus the `ffboffset` value; `fcrtcoffset` and `fcrtc2offset`
// replace it for their CRTC.
u32 surface_offset(const SHELL_CL* c) {
    u32 offset = 0;
    if (c->useagpasfb) offset += (QRL_regr32(qrl_reg::MC_AGP_LOCATION) & 0xFFFF) << 16;
    if (c->ffboffset) offset += c->fb_offset;
    return offset;
}

u32 display_offset(const SHELL_CL* c) { return c->fcrtcoffset ? c->crtc1_offset : surface_offset(c); }

}  // namespace runner_steps

namespace {
// The routing fields in the order of the command-line routing options.
constexpr i16 DUALCRTC_ROUTING::* const ROUTING_FIELDS[5] = {&DUALCRTC_ROUTING::crt, &DUALCRTC_ROUTING::tv,
                                                             &DUALCRTC_ROUTING::tmds, &DUALCRTC_ROUTING::lvds,
                                                             &DUALCRTC_ROUTING::ext_tmds};
constexpr u32 WORD_LEAVE = 3;      // a two-bit field of 3 leaves the BIOS's routing
constexpr u32 WORD_LCD_LEAVE = 2;  // an LCD field of 2 leaves the BIOS's expansion

// TV through the second DAC: 3 on CRTC1, 4 on CRTC2.
bool tv_on_crtc(i16 tv, i16 crtc) { return tv == crtc || tv == crtc + 2; }

// The routing word's fields over the routing: each two-bit field unless it
// is 3, TV through the second DAC taking the place of the TV field, and the
// LCD field's bit 8 into both expansion words unless the field is 2.
void apply_routing_word(u32 word, DUALCRTC_ROUTING* r) {
    auto take = [](i16* field, u32 value) {
        if (value != WORD_LEAVE) *field = static_cast<i16>(value);
    };
    take(&r->crt, word & 3);
    const u32 second_dac = (word >> 10) & 3;
    if (second_dac != 0)
        r->tv = static_cast<i16>(second_dac + 2);
    else
        take(&r->tv, (word >> 2) & 3);
    take(&r->tmds, (word >> 4) & 3);
    take(&r->ext_tmds, (word >> 16) & 3);
    take(&r->lvds, (word >> 6) & 3);
    if (((word >> 8) & 3) != WORD_LCD_LEAVE) r->lcd_expansion[0] = r->lcd_expansion[1] = (word >> 8) & 1;
}
}  // namespace

void shell_route_outputs(const SHELL_CL* c, u16 test_flags, const i32* word, DUALCRTC_ROUTING* r) {
    const u32 w = word != nullptr ? static_cast<u32>(*word) : 0;
    if (c->USECRTC2ONLY)
        for (auto f : ROUTING_FIELDS)
            if (r->*f) r->*f = (f == &DUALCRTC_ROUTING::tv && word != nullptr && (w & 0xC00)) ? 4 : 2;
    if (word != nullptr) apply_routing_word(w, r);
    for (int i = 0; i < 5; ++i)
        if (c->routing_given[i]) r->*ROUTING_FIELDS[i] = c->var.routing[i];
    if (c->LCDEXPANDED || c->LCDNONEXPANDED) r->lcd_expansion[0] = r->lcd_expansion[1] = static_cast<u32>(c->var.routing[6]);
    // A routed word keeps TV through the second DAC on the CRTC kept.
    const i16 kept = c->USECRTC2ONLY ? 2 : c->USECRTC1ONLY ? 1 : 0;
    if (kept != 0)
        for (auto f : ROUTING_FIELDS) {
            const bool stays = f == &DUALCRTC_ROUTING::tv && word != nullptr ? tv_on_crtc(r->*f, kept) : r->*f == kept;
            if (!stays) r->*f = 0;
        }
    if (test_flags & TEST_FLAG_PANEL_LIMIT) {
        r->lcd_expansion[0] |= 0x10;
        r->lcd_expansion[1] |= 0x10;
    }
}

namespace runner_steps {

void count_outputs(const DUALCRTC_ROUTING& r, TEST_DISPLAY* d) {
    d->crtc1_outputs = d->crtc2_outputs = 0;
    for (i16 v : {r.crt, r.lvds, r.tmds, r.ext_tmds}) {
        if (v == 1) ++d->crtc1_outputs;
        if (v == 2) ++d->crtc2_outputs;
    }
    if (r.tv == 1 || r.tv == 3) ++d->crtc1_outputs;
    if (r.tv == 2 || r.tv == 4) ++d->crtc2_outputs;
}

void fill_half(DUALCRTC_MODE* h, const MODE_ENTRY& row, u32 flags) {
    std::memset(h, 0, sizeof *h);
    h->xres = row.xres;
    h->yres = row.yres;
    h->bpp = row.bpp;
    h->variant = row.variant;
    h->virtual_width = row.xres;
    h->offset = 0;
    h->flags = flags;
    h->bios_mode = row.bios_mode;
    h->timing = row.timing;
    h->arg1 = static_cast<i16>(0xFFFF);
    h->arg2 = 0;
}

// The checksums of the mode just run go into the run arrays.
void store_run_checksums(SHELL_CL* c, bool per_output, i16 slot) {
    SHELL_CHECKSUMS& k = c->var.checksums;
    const u16 o = k.outputs;
    if (!per_output) {
        k.run_main[slot] = k.main;
        return;
    }
    if (o & 0x0041) k.run_main[slot] = k.main;
    if (o & 0x0082)
        for (int i = 0; i < 4; ++i) k.run_tv[i][slot] = k.tv[i];
    if (o & 0x0514) k.run_tmds[slot] = k.tmds;
    if (o & 0x0A28) k.run_lvds[slot] = k.lvds;
    if (o & 0xF000) k.run_ext_tmds[slot] = k.ext_tmds;
}

QRL_UWORD* gui_crc_array(const TEST_ENTRY* tests, i16 index) {
    return tests[0].gui_crc ? tests[0].gui_crc[index] : nullptr;
}

void copy_array(QRL_UDWORD* to, const QRL_UDWORD* from) {
    if (to) std::memcpy(to, from, sizeof(QRL_UDWORD) * SHELL_NSLOTS);
}

// updaterdf: the run arrays go into the reference arrays.
void update_reference(SHELL_CL* c, const TEST_ENTRY* tests, i16 index, QRL_UDWORD** refs, bool per_output) {
    SHELL_CHECKSUMS& k = c->var.checksums;
    if (!per_output) {
        copy_array(refs[index], k.run_main);
    } else {
        QRL_UDWORD** po = reinterpret_cast<QRL_UDWORD**>(refs[index]);
        const u16 o = k.outputs;
        auto first = [&](std::initializer_list<std::pair<u16, int>> choices, const QRL_UDWORD* from) {
            for (auto [bit, at] : choices)
                if (o & bit) {
                    copy_array(po[at], from);
                    return;
                }
        };
        first({{0x0001, PO_CRT1}, {0x0040, PO_CRT2}}, k.run_main);
        if (o & 0x0002) {
            for (int i = 0; i < 4; ++i) copy_array(po[PO_TV1 + i], k.run_tv[i]);
        } else if (o & 0x0080) {
            for (int i = 0; i < 4; ++i) copy_array(po[PO_TV2 + i], k.run_tv[i]);
        }
        first({{0x0004, PO_TMDS1}, {0x0100, PO_TMDS2}, {0x0010, PO_AUXTMDS1}, {0x0400, PO_AUXTMDS2}}, k.run_tmds);
        first({{0x1000, PO_EXTTMDS1}, {0x2000, PO_EXTTMDS2}, {0x4000, PO_AUXEXTTMDS1}, {0x8000, PO_AUXEXTTMDS2}},
              k.run_ext_tmds);
        first({{0x0008, PO_LVDS1}, {0x0200, PO_LVDS2}, {0x0020, PO_AUXLVDS1}, {0x0800, PO_AUXLVDS2}}, k.run_lvds);
    }
    QRL_UWORD* gui = gui_crc_array(tests, index);
    if (c->crfenable && gui) std::memcpy(gui, k.run_gui_crc, sizeof k.run_gui_crc);
}

// The mode close after a test that set a mode.
void close_mode(SHELL_CL* c) {
    const i16 mono = shell_runner_services.detect_mono ? shell_runner_services.detect_mono() : 0;
    if (c->noclosemode && mono)
        shell_set_text_mode(7);
    else
        QRL_closemode();
}

// The program's filter may skip the mode (1) and add the tile bit, which is
// taken out of the skip word and handed back in `tile_filter`.
i16 filtered_skip(const FilterCall& f, i32 key, i32 row, i16 slot, const ModeSizes& sizes, i16 skip,
                  bool* tile_filter) {
    if (f.filter)
        f.filter(f.c, f.tests, f.modes, f.index, f.keys, key, static_cast<i16>(row), slot, snapshot_a.mem_size,
                 sizes.frame, sizes.buffer, sizes.left, &snapshot_a, &skip);
    *tile_filter = (skip & SKIP_TILE_BIT) != 0;
    return static_cast<i16>(skip & ~SKIP_TILE_BIT);
}

// The mode-set flags of the test, with the tiling of `tile`.
u32 mode_set_flags(const SHELL_CL* c, const TEST_ENTRY& t, u32 path_flags, bool tile_filter) {
    u32 flags = (t.flags & 0xFF) == TEST_FLAG_MODESET_2 ? 2 : path_flags;
    if (c->tile) flags |= (tile_filter ? MODESET_TILE_FILTER : 0) | MODESET_TILED;
    return flags;
}

// The context the test sees in the mode just set.
TEST test_context(SHELL_CL* c, TEST_ENTRY* tests, i16 index, QRL_UDWORD* ref_entry, const MODE_ENTRY& m, i16 slot,
                  MODE_RESULT* result, const FONT_DESC* font, TEST_DISPLAY* display) {
    TEST test{};
    test.result = result;
    test.cfg = &snapshot_a;
    test.font = font;
    test.workbuf = work_area;
    test.description = tests[index].description;
    test.errid = tests[index].error_id;
    test.checksums = ref_entry;
    test.gui_crc = gui_crc_array(tests, index);
    test.mode_refresh = m.refresh;
    test.index = index;
    test.slot = slot;
    test.color15 = QRL_get_color(15);
    test.color9 = QRL_get_color(9);
    test.cl = c;
    test.var = &c->var;
    test.options = c->program_options;
    test.display = display;
    return test;
}

// End of a key: ESC stops the run (any other key is dropped), as does a
// failure under exit-on-first-error.
i16 check_stop(const SHELL_CL* c, i16 run) {
    if (plat_kbhit()) {
        int k = plat_getch();
        if (k == 0)
            plat_getch();
        else if (k == ESC)
            run = RUN_STOP;
    }
    if (c->failure && c->eofe) run = RUN_STOP;
    return run;
}

// After the list: the track line, the generated checksums, the updated
// reference arrays (unless they were stored mode by mode) and the
// IDFILE.LOG line.
void write_after_list(SHELL_CL* c, TEST_ENTRY* tests, i16 index, QRL_UDWORD** refs, const char* chk_file,
                      u16 start_tick, bool update, bool per_output) {
    SHELL_VAR& var = c->var;
    const TEST_ENTRY& t = tests[index];
    QRL_UDWORD* ref_entry = refs ? refs[index] : nullptr;
    if (c->track && !c->genchksum) shell_write_track_line(c, chk_file, t.error_id, index + 1);
    if (c->genchksum && ref_entry) {
        if (shell_runner_services.rdf_write_test)
            shell_runner_services.rdf_write_test(c, chk_file, tests, index, var.checksums.run_main);
        if (shell_runner_services.rdf_write_gui_crc && gui_crc_array(tests, index))
            shell_runner_services.rdf_write_gui_crc(c, chk_file, tests, index, var.checksums.run_gui_crc);
    }
    if (c->updaterdf && ref_entry && update) update_reference(c, tests, index, refs, per_output);
    if (c->idf) shell_write_idfile_line(c, t.error_id, t.description, start_tick);
}

void clear_main_run_array(SHELL_CHECKSUMS& k) { std::memset(k.run_main, 0, sizeof k.run_main); }

void clear_every_run_array(SHELL_CHECKSUMS& k) {
    clear_main_run_array(k);
    std::memset(k.run_tv, 0, sizeof k.run_tv);
    std::memset(k.run_tmds, 0, sizeof k.run_tmds);
    std::memset(k.run_lvds, 0, sizeof k.run_lvds);
    std::memset(k.run_ext_tmds, 0, sizeof k.run_ext_tmds);
}

}  // namespace runner_steps

namespace {

// ---------------------------------------------------------------------------
// The two ways of setting a mode.  The runner of adapters with the dual-CRTC
// display block sets both CRTCs with the routing of the outputs and keeps
// per-output checksums; the single-output runner sets the mode directly.
// ---------------------------------------------------------------------------

struct ListRun;

// What differs between the runners, chosen once per call.
struct ModeSetPath {
    u32 flags;                 // mode-set flags unless the test asks for TEST_FLAG_MODESET_2
    bool checks_memory;        // a mode larger than video memory is skipped
    bool per_output;           // tests with TEST_FLAG_PER_OUTPUT keep per-output checksums
    // The run arrays cleared before the list (with `genchksum`/`updaterdf`).
    void (*clear_run_arrays)(SHELL_CHECKSUMS& k);
    // The display sub-record's CRTC2 part, before the filter.
    void (*fill_display)(const ListRun& r, TEST_DISPLAY* d);
    // The mode set; 1 when the mode is set.
    i16 (*set_mode)(const ListRun& r, const MODE_ENTRY& m, u32 flags, TEST_DISPLAY* d);
    // The CRTC2 snapshot after the mode set.
    void (*take_crtc2_snapshot)();
    // The current checksums cleared before the test.
    void (*clear_current_checksums)(SHELL_CHECKSUMS& k);
    // After the test, or after a mode set that failed.
    void (*close)();
};

// One call of a runner: its arguments and what carries over from mode to
// mode.
struct ListRun {
    const ModeSetPath& path;
    SHELL_CL* c;
    TEST_ENTRY* tests;
    MODE_ENTRY* modes;
    const FONT_DESC* font;
    i16 index;
    QRL_UDWORD** refs;
    SHELL_FILTER_FN filter;
    TEST_ENTRY& t;
    QRL_UDWORD* ref_entry;     // the test's reference-table entry or null
    bool no_mode_set;          // the test sets no mode
    bool per_output;           // per-output checksums and reference arrays
    bool gen;                  // `genchksum` or `updaterdf`: the run arrays are filled
    const i32* key_list;       // the keys walked
    const i32* words;          // a routed test's routing word per key, else null
    const i32* word = nullptr;  // the routing word of the key being run, else null
    i16 run = RUN_GO_ON;
    bool first_mode = true;

    FilterCall filter_call() const { return FilterCall{filter, c, tests, modes, index, const_cast<i32*>(key_list)}; }
};

void clear_main_checksum(SHELL_CHECKSUMS& k) { k.main = 0; }

void clear_main_checksum_and_outputs(SHELL_CHECKSUMS& k) {
    k.main = 0;
    k.outputs = 0;
}

// The single-output runner has no CRTC2 to snapshot and no block to close.
void no_step() {}

// The CRTC2 snapshot, the per-output arrays of the test and the routing of
// the mode request.
void fill_dual_display(const ListRun& r, TEST_DISPLAY* d) {
    QRL_copy_cfg(&snapshot_b);
    d->crtc2_cfg = &snapshot_b;
    if (r.per_output && r.ref_entry) {
        QRL_UDWORD** po = reinterpret_cast<QRL_UDWORD**>(r.ref_entry);
        for (int i = 0; i < PER_OUTPUT_ARRAYS; ++i) d->outputs[i] = po[i];
    }
    d->routing = &request.routing;
}

void fill_single_display(const ListRun&, TEST_DISPLAY*) {}

// Both CRTCs get the same mode, routed to the outputs; TV takes the BIOS
// mode number of the resolution on its CRTC.
i16 set_dual_mode(const ListRun& r, const MODE_ENTRY& m, u32 flags, TEST_DISPLAY* d) {
    dualcrtc_open();
    fill_half(&request.crtc1, m, flags);
    fill_half(&request.crtc2, m, flags);
    dualcrtc_read_routing(&request.routing);
    shell_route_outputs(r.c, r.t.flags, r.word, &request.routing);
    count_outputs(request.routing, d);
    if (request.routing.tv == 1) request.crtc1.bios_mode = shell_bios_mode_number(m.xres, m.yres);
    if (request.routing.tv == 2) request.crtc2.bios_mode = shell_bios_mode_number(m.xres, m.yres);
    request.crtc1.offset = display_offset(r.c);
    request.crtc2.offset = r.c->fcrtc2offset ? r.c->crtc2_offset : surface_offset(r.c);
    return dualcrtc_openmode(&request);
}

i16 set_single_mode(const ListRun& r, const MODE_ENTRY& m, u32 flags, TEST_DISPLAY*) {
    return QRL_openmode(m.xres, m.yres, m.bpp, m.variant, m.xres, display_offset(r.c), flags, m.bios_mode, m.timing,
                        0xFFFFFFFFu, 0);
}

void close_dual() { dualcrtc_close(); }

void take_dual_crtc2_snapshot() {
    dualcrtc_select_crtc2();
    QRL_copy_cfg(&snapshot_b);
    dualcrtc_select_crtc1();
}

constexpr ModeSetPath DUAL_PATH{
    .flags = 0x20,
    .checks_memory = true,
    .per_output = true,
    .clear_run_arrays = clear_every_run_array,
    .fill_display = fill_dual_display,
    .set_mode = set_dual_mode,
    .take_crtc2_snapshot = take_dual_crtc2_snapshot,
    .clear_current_checksums = clear_main_checksum_and_outputs,
    .close = close_dual,
};

constexpr ModeSetPath SINGLE_PATH{
    .flags = 0,
    .checks_memory = false,
    .per_output = false,
    .clear_run_arrays = clear_main_run_array,
    .fill_display = fill_single_display,
    .set_mode = set_single_mode,
    .take_crtc2_snapshot = no_step,
    .clear_current_checksums = clear_main_checksum,
    .close = no_step,
};

// ---------------------------------------------------------------------------
// One mode of the list.
// ---------------------------------------------------------------------------

// The mode-table row of a key, or -1 when the runner does not visit it: its
// slot has no result record, or a crtc pick already ran the same row in it.
i32 visited_row(ListRun& r, i32 key, i16 slot) {
    i32 row = modelist_find_key(key);
    if (!r.t.results || slot < 0 || slot >= SHELL_NSLOTS) return -1;
    if (!r.c->crtc_pick) return row;
    row = modelist_find_picked(r.modes, row);
    if (picked_rows[slot] == row) return -1;  // the same mode does not run twice
    if (r.modes[row].pick_crtc) picked_rows[slot] = static_cast<i16>(row);
    return row;
}

// The display sub-record before the mode set.
TEST_DISPLAY base_display(const ListRun& r, const MODE_ENTRY& m) {
    TEST_DISPLAY d{};
    d.kind = r.t.flags & TEST_KIND_MASK;
    d.per_output = r.t.flags & TEST_FLAG_PER_OUTPUT;
    d.keys = r.t.keys;
    d.mode_refresh = m.refresh;
    d.pair = -1;
    r.path.fill_display(r, &d);
    return d;
}

// The runner's own skip word of a mode: the no-run form of `idf`, a mode
// larger than video memory on the path that checks it, and the mode pick.
i16 own_skip(const ListRun& r, const MODE_ENTRY& m, const ModeSizes& sizes) {
    i16 skip = r.c->idf_skip ? 1 : 0;
    if (r.path.checks_memory && sizes.frame > snapshot_a.mem_size) skip = 1;
    if (r.c->mode_pick && !m.pick_mode) skip = 1;
    return skip;
}

// The status the test left: a mode-set error under `nomserr` counts as not
// available, any other failure marks the run failed.  A stop request or a
// failure under `eofe` stops the run.
void take_test_status(ListRun& r, MODE_RESULT* result, i16 returned) {
    SHELL_CL* c = r.c;
    if (result->status == MR_MODE_SET_ERROR && c->nomserr)
        result->status = MR_NOT_AVAILABLE;
    else if (is_failure(result->status))
        c->failure = 1;
    if (returned == RUN_STOP || (c->failure && c->eofe)) r.run = RUN_STOP;
}

// The test in the mode just set: fresh snapshots, the set-up around the
// test, its status and the checksums it made.
void run_test_in_mode(ListRun& r, const MODE_ENTRY& m, i16 slot, MODE_RESULT* result, const FONT_DESC* font,
                      TEST_DISPLAY* display) {
    SHELL_VAR& var = r.c->var;
    QRL_copy_cfg(&snapshot_a);
    r.path.take_crtc2_snapshot();
    if (r.gen) {
        r.path.clear_current_checksums(var.checksums);
        var.current_checksum = 0;
    }
    TEST test = test_context(r.c, r.tests, r.index, r.ref_entry, m, slot, result, font, display);
    if (r.first_mode) {
        var.first_slot = slot;
        r.first_mode = false;
    }
    var.subtest_current = 0;
    var.multipix_count = var.pix_count = var.vbpix_count = 0;

    shell_run_setup(r.t.setup, &test, 0);
    const i16 returned = r.t.test ? r.t.test(&test) : MR_NOT_EXECUTED;
    shell_run_setup(r.t.setup, &test, 1);

    take_test_status(r, result, returned);
    if (r.gen) {
        store_run_checksums(r.c, r.per_output, slot);
        if (r.c->crfenable && test.gui_crc)
            std::memcpy(var.checksums.run_gui_crc, var.checksums.gui_crc, sizeof var.checksums.run_gui_crc);
    }
}

// A mode that could not be set: not available under `nomserr`, else a
// mode-set error that fails the run.
void mode_set_failed(SHELL_CL* c, MODE_RESULT* result) {
    if (c->nomserr) {
        result->status = MR_NOT_AVAILABLE;
    } else {
        c->failure = 1;
        result->status = MR_MODE_SET_ERROR;
    }
}

// An available mode: the skip checks and the filter, the mode set, the test
// and the mode close.
void run_mode(ListRun& r, i32 key, i32 row, i16 slot, MODE_RESULT* result) {
    const MODE_ENTRY& m = r.modes[row];
    QRL_copy_cfg(&snapshot_a);
    const FONT_DESC* mode_font = shell_mode_font(m.xres, r.font);
    const ModeSizes sizes = mode_sizes(r.c, m, snapshot_a.mem_size);
    const i16 own = own_skip(r, m, sizes);
    TEST_DISPLAY display = base_display(r, m);
    bool tile_filter = false;
    const i16 skip = filtered_skip(r.filter_call(), key, row, slot, sizes, own, &tile_filter);
    if (skip == 1) result->status = MR_SKIPPED;
    if (r.run == RUN_STOP) result->status = MR_STOPPED;
    if (skip != 0 || r.run == RUN_STOP) return;

    const u32 flags = mode_set_flags(r.c, r.t, r.path.flags, tile_filter);
    const i16 set = r.no_mode_set ? 1 : r.path.set_mode(r, m, flags, &display);
    if (set != 1) {
        r.path.close();
        mode_set_failed(r.c, result);
        return;
    }
    run_test_in_mode(r, m, slot, result, mode_font, &display);
    r.path.close();
    if (!r.no_mode_set) close_mode(r.c);
}

// One key of the list: its slot marked visited, then the mode run unless
// the row is not there (a BIOS mode not installed, or not available).
void run_key(ListRun& r, i32 key) {
    const i16 slot = static_cast<i16>(key % 1000);
    const i32 row = visited_row(r, key, slot);
    if (row < 0) return;
    MODE_RESULT* result = &r.t.results[slot];
    result->flags = static_cast<u16>((result->flags & ~0xFu) | 1u);
    if (!r.modes[row].available) {
        result->status = key / 1000 == 0 ? MR_NOT_INSTALLED : MR_NOT_AVAILABLE;
        return;
    }
    run_mode(r, key, row, slot, result);
}

// The walk over the key list that the runners share, along the path of
// their way of setting a mode.  A routed test's keys and routing words come
// from its ROUTED_KEYS record, key i set with routing word i (the single
// path has no routing and walks the keys alone).
i16 run_mode_list(const ModeSetPath& path, SHELL_CL* c, TEST_ENTRY* tests, MODE_ENTRY* modes, const FONT_DESC* font,
                  i16 index, QRL_UDWORD** refs, const char* chk_file, SHELL_FILTER_FN filter) {
    TEST_ENTRY& t = tests[index];
    ListRun r{path,
              c,
              tests,
              modes,
              font,
              index,
              refs,
              filter,
              t,
              refs ? refs[index] : nullptr,
              (t.flags & 0xFF) == TEST_FLAG_NO_MODE_SET,
              path.per_output && (t.flags & TEST_FLAG_PER_OUTPUT),
              c->genchksum || c->updaterdf,
              t.keys,
              nullptr};
    if ((t.flags & TEST_KIND_MASK) == TEST_KIND_ROUTED) {
        const ROUTED_KEYS* routed = reinterpret_cast<const ROUTED_KEYS*>(t.keys);
        r.key_list = routed ? routed->keys : nullptr;
        r.words = routed ? routed->routing : nullptr;
    }
    // Mode pairs reach this walk only on an adapter without the dual-CRTC
    // block, where they run in their CRTC1 modes.
    if ((t.flags & TEST_KIND_MASK) == TEST_KIND_PAIRS)
        r.key_list = t.keys ? reinterpret_cast<const MODE_PAIRS*>(t.keys)->crtc1_keys : nullptr;

    const u16 start_tick = (c->idf && !c->idf_skip) ? shell_tick_word() : 0;
    if (r.gen) path.clear_run_arrays(c->var.checksums);
    for (i16& p : picked_rows) p = -1;
    for (int i = 0; r.key_list && r.key_list[i] != MODE_KEY_END; ++i) {
        r.word = r.words ? &r.words[i] : nullptr;
        run_key(r, r.key_list[i]);
        r.run = check_stop(c, r.run);
    }
    write_after_list(c, tests, index, refs, chk_file, start_tick, true, r.per_output);
    return r.run;
}

}  // namespace

i16 shell_run_mode_list_test(SHELL_CL* c, TEST_ENTRY* tests, MODE_ENTRY* modes, const FONT_DESC* font, i16 index,
                             i16, QRL_UDWORD** refs, const char* chk_file, SHELL_FILTER_FN filter) {
    return run_mode_list(DUAL_PATH, c, tests, modes, font, index, refs, chk_file, filter);
}

i16 shell_run_routed_mode_list_test(SHELL_CL* c, TEST_ENTRY* tests, MODE_ENTRY* modes, const FONT_DESC* font,
                                    i16 index, i16, QRL_UDWORD** refs, const char* chk_file,
                                    SHELL_FILTER_FN filter) {
    return run_mode_list(DUAL_PATH, c, tests, modes, font, index, refs, chk_file, filter);
}

i16 shell_run_mode_list_test_single(SHELL_CL* c, TEST_ENTRY* tests, MODE_ENTRY* modes, const FONT_DESC* font,
                                    i16 index, i16, QRL_UDWORD** refs, const char* chk_file,
                                    SHELL_FILTER_FN filter) {
    return run_mode_list(SINGLE_PATH, c, tests, modes, font, index, refs, chk_file, filter);
}

void shell_run_setup(TEST_SETUP_FN setup, TEST* test, i16 phase) {
    if (setup == nullptr) return;
    const i16 before = test->result->status;
    test->result->status = MR_TIMEOUT;
    setup(test, phase);
    test->result->status = before;
}

void shell_install_runners() {
    shell_runners.single = shell_run_mode_list_test_single;
    shell_runners.mode_list = shell_run_mode_list_test;
    shell_runners.routed = shell_run_routed_mode_list_test;
    shell_runners.dualcrtc = shell_run_dualcrtc_test;
}
