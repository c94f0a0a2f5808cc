// The mode-pair runner: a test of kind 0x200 runs over pairs of modes, one
// on each CRTC at the same time, with one routing word per pair.  Each CRTC
// keeps its own result record, and the pair's outcome is ORed into the
// result nibble of its routing word for the pass status files.  The steps it
// shares with the mode-list runners are theirs (runner_steps).
#include <cstring>
#include <initializer_list>
#include <utility>

#include "display/dualcrtc_services.h"
#include "shell/fonts.h"
#include "shell/idfile.h"
#include "qrl/cfg.h"
#include "qrl/openapp.h"
#include "qrl/openmode.h"
#include "qrl/regaccess.h"
#include "shell/runner_steps.h"

using namespace runner_steps;

namespace {

constexpr u32 MODESET_DUAL_FLAGS = 0x20;

// The picked-mode lists of both CRTCs (the row last run per slot) and the
// mode request of the pair.
i16 picked_crtc1[SHELL_NSLOTS];
i16 picked_crtc2[SHELL_NSLOTS];
DUALCRTC_MODESET request;

// One CRTC's side of a pair.
struct Side {
    i32 key;
    i32 row;
    i16 slot;
    MODE_RESULT* result;
    const FONT_DESC* font;
    ModeSizes sizes;
    u32 memory;  // its share of video memory
    u32 start;   // where its screen starts
};

// One call of the runner and what carries over from pair to pair.
struct PairRun {
    SHELL_CL* c;
    TEST_ENTRY* tests;
    MODE_ENTRY* modes;
    const FONT_DESC* font;
    i16 index;
    QRL_UDWORD** refs;
    SHELL_FILTER_FN filter;
    TEST_ENTRY& t;
    MODE_PAIRS& pairs;
    QRL_UDWORD* ref_entry;
    bool no_mode_set;
    bool per_output;
    bool gen;
    i16 run = RUN_GO_ON;
    bool first_mode = true;
};

void or_nibble(PairRun& r, int p, i16 status) { r.pairs.routing[p] |= static_cast<i32>(status & 0xF) << 12; }

void set_status(PairRun& r, int p, MODE_RESULT* result, i16 status) {
    result->status = status;
    or_nibble(r, p, status);
}

// The row of a key, replaced by its picked row with the CRTC's pick option;
// rows picked with `crtc` are recorded in the CRTC's list.  True when the
// row is the one already recorded for its slot.
bool pick_row(const PairRun& r, bool pick, i16* picked, Side* s) {
    if (!pick) return false;
    s->row = modelist_find_picked(r.modes, s->row);
    const bool same = picked[s->slot] == s->row;
    if (r.modes[s->row].pick_crtc) picked[s->slot] = static_cast<i16>(s->row);
    return same;
}

// A key's row and slot; its result record is taken once the slot is known.
Side side_of(i32 key) {
    Side s{};
    s.key = key;
    s.row = modelist_find_key(key);
    s.slot = static_cast<i16>(key % 1000);
    return s;
}

// A row the adapter does not have: status 4 for a BIOS key, 6 for a key
// with a refresh rate.
i16 missing_status(const Side& s) { return s.key / 1000 == 0 ? MR_NOT_INSTALLED : MR_NOT_AVAILABLE; }

// The start of the AGP location and its middle, as byte addresses.
u32 agp_start() { return (QRL_regr32(qrl_reg::MC_AGP_LOCATION) & 0xFFFF) << 16; }
u32 agp_middle() {
    const u32 location = QRL_regr32(qrl_reg::MC_AGP_LOCATION);
    const u32 end = location & 0xFFFF0000u;
    return (agp_start() + end + 1) / 2;
}

// The display offsets of both halves: each CRTC's screen start, the AGP
// location with `useagpasfb`, the `ffboffset` value; `fcrtcoffset` and
// `fcrtc2offset` replace them.
void set_offsets(const SHELL_CL* c, const Side& s1, const Side& s2) {
    u32 o1 = s1.start, o2 = s2.start;
    if (c->useagpasfb) {
        o1 += agp_start();
        o2 += agp_middle();
    }
    if (c->ffboffset) {
        o1 += c->fb_offset;
        o2 += c->fb_offset;
    }
    request.crtc1.offset = c->fcrtcoffset ? c->crtc1_offset : o1;
    request.crtc2.offset = c->fcrtc2offset ? c->crtc2_offset : o2;
}

// Each CRTC's share of video memory: all of it when only one carries
// outputs, else half each with the CRTC2 screen in the upper half.
void share_memory(const TEST_DISPLAY& d, u32 mem_size, Side* s1, Side* s2) {
    const bool both = d.crtc1_outputs > 0 && d.crtc2_outputs > 0;
    s1->memory = s2->memory = both ? mem_size / 2 : mem_size;
    s1->start = 0;
    s2->start = both ? mem_size / 2 : 0;
}

// The display record of the pair.
TEST_DISPLAY pair_display(const PairRun& r, int p, const Side& s2, const TEST_DISPLAY& counts) {
    TEST_DISPLAY d{};
    d.crtc1_outputs = counts.crtc1_outputs;
    d.crtc2_outputs = counts.crtc2_outputs;
    d.kind = r.t.flags & TEST_KIND_MASK;
    d.per_output = r.t.flags & TEST_FLAG_PER_OUTPUT;
    d.keys = &r.pairs;
    d.crtc2_mode_index = static_cast<i16>(s2.row);
    d.crtc2_key = s2.key;
    d.crtc2_slot = s2.slot;
    d.crtc2_slot16 = s2.slot;
    d.crtc2_screen_bytes = s2.sizes.frame;
    d.crtc2_free_bytes = s2.sizes.frame > s2.memory ? 0 : s2.memory - s2.sizes.frame;
    d.crtc2_buffer_bytes = s2.sizes.buffer;
    d.crtc2_font = s2.font;
    d.crtc2_result = s2.result;
    d.crtc2_cfg = &snapshot_b;
    d.mode_refresh = r.modes[s2.row].refresh;
    if (r.per_output && r.ref_entry) {
        QRL_UDWORD** po = reinterpret_cast<QRL_UDWORD**>(r.ref_entry);
        for (int i = 0; i < 22; ++i) d.outputs[i] = po[i];
    }
    d.routing = &request.routing;
    d.pair = static_cast<i16>(p);
    d.aux = r.c->aux_files ? r.c->var.aux : nullptr;
    return d;
}

// Both CRTCs' modes with the pair's routing; 1 when every CRTC in use was
// set, else the mode set's result (low byte CRTC1, high byte CRTC2).
i16 set_pair_modes(const PairRun& r, const Side& s1, const Side& s2, bool tile_filter) {
    if (r.no_mode_set) return 1;
    const u32 flags = mode_set_flags(r.c, r.t, MODESET_DUAL_FLAGS, tile_filter);
    dualcrtc_open();
    const MODE_ENTRY& m1 = r.modes[s1.row];
    const MODE_ENTRY& m2 = r.modes[s2.row];
    fill_half(&request.crtc1, m1, flags);
    fill_half(&request.crtc2, m2, flags);
    if (request.routing.tv == 1) request.crtc1.bios_mode = shell_bios_mode_number(m1.xres, m1.yres);
    if (request.routing.tv == 2) request.crtc2.bios_mode = shell_bios_mode_number(m2.xres, m2.yres);
    set_offsets(r.c, s1, s2);
    return dualcrtc_openmode(&request);
}

// A pair whose mode set failed: under `nomserr` each CRTC not set is not
// available; otherwise the run fails with a mode-set error on each.
void pair_set_failed(PairRun& r, int p, i16 set, const Side& s1, const Side& s2) {
    dualcrtc_close();
    const bool crtc1_failed = (set & 0xFF) != 1;
    const bool crtc2_failed = ((set >> 8) & 0xFF) != 1;
    const i16 status = r.c->nomserr ? MR_NOT_AVAILABLE : MR_MODE_SET_ERROR;
    if (!r.c->nomserr) r.c->failure = 1;
    if (crtc1_failed) set_status(r, p, s1.result, status);
    if (crtc2_failed) set_status(r, p, s2.result, status);
}

// The status each CRTC's result was left with.
void take_pair_status(PairRun& r, int p, MODE_RESULT* result) {
    if (result->status == MR_MODE_SET_ERROR && r.c->nomserr)
        set_status(r, p, result, MR_NOT_AVAILABLE);
    else if (is_failure(result->status))
        r.c->failure = 1;
}

// The checksums of the pair into the run arrays, or with per-output arrays
// straight into the reference arrays.
void store_pair_checksums(PairRun& r, const TEST_DISPLAY& d, const Side& s1, const Side& s2) {
    SHELL_CHECKSUMS& k = r.c->var.checksums;
    if (r.per_output) {
        shell_store_run_checksums(r.c, r.refs, r.index, s1.slot, s2.slot);
    } else {
        if (d.crtc1_outputs > 0) k.run_main[s1.slot] = k.main;
        if (d.crtc2_outputs > 0) k.run_main[s2.slot] = k.crtc2_main;
    }
    if (r.c->crfenable && gui_crc_array(r.tests, r.index))
        std::memcpy(k.run_gui_crc, k.gui_crc, sizeof k.run_gui_crc);
}

// The test in the pair's modes.
void run_test_in_pair(PairRun& r, int p, const Side& s1, const Side& s2, TEST_DISPLAY* d) {
    SHELL_VAR& var = r.c->var;
    QRL_copy_cfg(&snapshot_a);
    dualcrtc_select_crtc2();
    QRL_copy_cfg(&snapshot_b);
    dualcrtc_select_crtc1();
    if (r.gen) {
        var.checksums.main = var.checksums.crtc2_main = 0;
        var.checksums.outputs = 0;
        var.current_checksum = 0;
    }
    TEST test = test_context(r.c, r.tests, r.index, r.ref_entry, r.modes[s1.row], s1.slot, s1.result, s1.font, d);
    if (r.first_mode) {
        var.first_slot = s1.slot;
        r.first_mode = false;
    }
    var.subtest_current = 0;
    var.multipix_count = var.pix_count = var.vbpix_count = 0;

    shell_run_setup(r.t.setup, &test, 0);
    const i16 returned = r.t.test ? r.t.test(&test) : MR_NOT_EXECUTED;
    shell_run_setup(r.t.setup, &test, 1);

    take_pair_status(r, p, s1.result);
    take_pair_status(r, p, s2.result);
    if (returned == RUN_STOP || (r.c->failure && r.c->eofe)) r.run = RUN_STOP;
    if (r.gen) store_pair_checksums(r, *d, s1, s2);
}

// One pair of the list.
void run_pair(PairRun& r, int p) {
    Side s1 = side_of(r.pairs.crtc1_keys[p]);
    Side s2 = side_of(r.pairs.crtc2_keys[p]);
    if (s1.slot < 0 || s1.slot >= SHELL_NSLOTS || s2.slot < 0 || s2.slot >= SHELL_NSLOTS) return;
    s1.result = &r.t.results[s1.slot];
    s2.result = &r.t.results[s2.slot];
    const bool same1 = pick_row(r, r.c->pcrtc != 0, picked_crtc1, &s1);
    const bool same2 = pick_row(r, r.c->scrtc != 0, picked_crtc2, &s2);
    if (r.c->pcrtc && r.c->scrtc && same1 && same2) return;  // the same pair does not run twice

    for (MODE_RESULT* m : {s1.result, s2.result}) m->flags = static_cast<u16>((m->flags & ~0xFu) | 1u);
    if (!r.modes[s1.row].available) return set_status(r, p, s1.result, missing_status(s1));
    if (!r.modes[s2.row].available) return set_status(r, p, s2.result, missing_status(s2));

    QRL_copy_cfg(&snapshot_a);
    const MODE_ENTRY& m1 = r.modes[s1.row];
    const MODE_ENTRY& m2 = r.modes[s2.row];
    s1.font = shell_mode_font(m1.xres, r.font);
    s2.font = shell_mode_font(m2.xres, r.font);
    i16 skip = r.c->idf_skip ? 1 : 0;
    const u32 mem_size = snapshot_a.mem_size;

    dualcrtc_read_routing(&request.routing);
    shell_route_outputs(r.c, r.t.flags, &r.pairs.routing[p], &request.routing);
    TEST_DISPLAY counts{};
    count_outputs(request.routing, &counts);
    share_memory(counts, mem_size, &s1, &s2);
    s1.sizes = mode_sizes(r.c, m1, s1.memory);
    s2.sizes = mode_sizes(r.c, m2, s2.memory);
    if (s1.sizes.frame > s1.memory) skip = 1;  // CRTC2's size never skips the pair
    if ((r.c->pmode && !m1.pick_mode) || (r.c->smode && !m2.pick_mode)) skip = 1;

    QRL_copy_cfg(&snapshot_b);
    TEST_DISPLAY display = pair_display(r, p, s2, counts);
    bool tile_filter = false;
    const FilterCall f{r.filter, r.c, r.tests, r.modes, r.index, r.pairs.crtc1_keys};
    skip = filtered_skip(f, s1.key, s1.row, s1.slot, s1.sizes, skip, &tile_filter);
    const i16 skipped = skip == 1 ? MR_SKIPPED : MR_NOT_EXECUTED;
    const i16 stopped = r.run == RUN_STOP ? MR_STOPPED : MR_NOT_EXECUTED;
    for (const i16 status : {skipped, stopped})
        if (status != MR_NOT_EXECUTED) {
            s1.result->status = s2.result->status = status;
            or_nibble(r, p, status);
        }
    if (skip != 0 || r.run == RUN_STOP) return;

    const i16 set = set_pair_modes(r, s1, s2, tile_filter);
    if (set != 1) return pair_set_failed(r, p, set, s1, s2);
    run_test_in_pair(r, p, s1, s2, &display);
    dualcrtc_close();
    if (!r.no_mode_set) close_mode(r.c);
}

// The pairs run up to the first -1 in either key list.
bool pair_listed(const MODE_PAIRS& pairs, int p) {
    return pairs.crtc1_keys[p] != MODE_KEY_END && pairs.crtc2_keys[p] != MODE_KEY_END;
}

// The per-output array of the first output flag set among `choices`, at the
// slot of the CRTC that output belongs to.
struct OutputChoice {
    u16 bit;
    int array;
    bool crtc2;
};

void store_first(QRL_UDWORD** po, u16 outputs, std::initializer_list<OutputChoice> choices, i16 slot1, i16 slot2,
                 u32 value) {
    for (const OutputChoice& o : choices)
        if (outputs & o.bit) {
            if (po[o.array]) po[o.array][o.crtc2 ? slot2 : slot1] = value;
            return;
        }
}

}  // namespace

void pairs_runner_reset_state() {
    for (i16& v : picked_crtc1) v = 0;
    for (i16& v : picked_crtc2) v = 0;
    request = DUALCRTC_MODESET{};
}

void shell_store_run_checksums(SHELL_CL* c, QRL_UDWORD** refs, i16 index, i16 slot1, i16 slot2) {
    if (refs == nullptr || refs[index] == nullptr) return;
    QRL_UDWORD** po = reinterpret_cast<QRL_UDWORD**>(refs[index]);
    const SHELL_CHECKSUMS& k = c->var.checksums;
    const u16 o = k.outputs;
    if (o & 0x0001)
        store_first(po, o, {{0x0001, PO_CRT1, false}}, slot1, slot2, k.main);
    else
        store_first(po, o, {{0x0040, PO_CRT2, true}}, slot1, slot2, k.crtc2_main);
    for (int i = 0; i < 4; ++i)
        store_first(po, o, {{0x0002, PO_TV1 + i, false}, {0x0080, PO_TV2 + i, true}}, slot1, slot2, k.tv[i]);
    store_first(po, o,
                {{0x0004, PO_TMDS1, false}, {0x0100, PO_TMDS2, true}, {0x0010, PO_AUXTMDS1, false},
                 {0x0400, PO_AUXTMDS2, true}},
                slot1, slot2, k.tmds);
    store_first(po, o,
                {{0x1000, PO_EXTTMDS1, false}, {0x2000, PO_EXTTMDS2, true}, {0x4000, PO_AUXEXTTMDS1, false},
                 {0x8000, PO_AUXEXTTMDS2, true}},
                slot1, slot2, k.ext_tmds);
    store_first(po, o,
                {{0x0008, PO_LVDS1, false}, {0x0200, PO_LVDS2, true}, {0x0020, PO_AUXLVDS1, false},
                 {0x0800, PO_AUXLVDS2, true}},
                slot1, slot2, k.lvds);
}

i16 shell_run_dualcrtc_test(SHELL_CL* c, TEST_ENTRY* tests, MODE_ENTRY* modes, const FONT_DESC* font, i16 index,
                            i16, QRL_UDWORD** refs, const char* chk_file, SHELL_FILTER_FN filter) {
    TEST_ENTRY& t = tests[index];
    if (t.keys == nullptr || t.results == nullptr) return RUN_GO_ON;
    PairRun r{c,
              tests,
              modes,
              font,
              index,
              refs,
              filter,
              t,
              *reinterpret_cast<MODE_PAIRS*>(t.keys),
              refs ? refs[index] : nullptr,
              (t.flags & 0xFF) == TEST_FLAG_NO_MODE_SET,
              (t.flags & TEST_FLAG_PER_OUTPUT) != 0,
              c->genchksum || c->updaterdf};

    const u16 start_tick = (c->idf && !c->idf_skip) ? shell_tick_word() : 0;
    if (r.gen) clear_every_run_array(c->var.checksums);
    for (i16& v : picked_crtc1) v = -1;
    for (i16& v : picked_crtc2) v = -1;
    for (int p = 0; pair_listed(r.pairs, p); ++p) {
        run_pair(r, p);
        r.run = check_stop(c, r.run);
    }
    write_after_list(c, tests, index, refs, chk_file, start_tick, !r.per_output, false);
    return r.run;
}
