#include "runner.h"

#include <cstring>
#include <initializer_list>
#include <utility>

#include "display/dualcrtc_runner.h"
#include "fonts.h"
#include "idfile.h"
#include "platform.h"
#include "qrl/cfg.h"
#include "qrl/clock.h"
#include "qrl/openapp.h"
#include "qrl/openmode.h"
#include "qrl/pixel.h"
#include "qrl/regaccess.h"
#include "shell/modes.h"

SHELL_RUNNER_SERVICES shell_runner_services = {};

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
alignas(8) u8 work_area[SHELL_WORKBUF_BYTES];
QRL_CFG snapshot_a, snapshot_b;
}  // namespace

void runner_reset_state() {
    for (i16& r : picked_rows) r = 0;
    request = DUALCRTC_MODESET{};
    std::memset(work_area, 0, sizeof work_area);
    snapshot_a = snapshot_b = QRL_CFG{};
    shell_runner_services = SHELL_RUNNER_SERVICES{};
}

namespace {

bool is_failure(i16 status) {
    return status == MR_FAILURE || status == MR_MODE_SET_ERROR || status == MR_TIMEOUT ||
           status == MR_FAILURE_BUFFERED;
}

// The sizes of a mode that the filter is told: the frame (the pitch times
// the height raised to a multiple of 32 lines times the bytes per pixel, 15
// bpp counted as 16), a buffer of two bytes per pixel over the same lines,
// and the adapter memory left after the frame (0 when it does not fit).
struct ModeSizes {
    u32 frame;
    u32 buffer;
    u32 left;
};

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

// The routing of the request: BIOS routing, command-line overrides, the
// one-CRTC options and the panel-limit flag of the test.
void route_request(const SHELL_CL* c, const TEST_ENTRY& t, DUALCRTC_ROUTING* r) {
    dualcrtc_read_routing(r);
    i16* fields[5] = {&r->crt, &r->tv, &r->tmds, &r->lvds, &r->ext_tmds};
    if (c->USECRTC2ONLY)
        for (i16* f : fields)
            if (*f) *f = 2;
    for (int i = 0; i < 5; ++i)
        if (c->routing_given[i]) *fields[i] = c->var.routing[i];
    if (c->LCDEXPANDED || c->LCDNONEXPANDED) r->lcd_expansion[0] = r->lcd_expansion[1] = static_cast<u32>(c->var.routing[6]);
    if (c->USECRTC2ONLY) {
        for (i16* f : fields)
            if (*f != 2) *f = 0;
    } else if (c->USECRTC1ONLY) {
        for (i16* f : fields)
            if (*f != 1) *f = 0;
    }
    if (t.flags & TEST_FLAG_PANEL_LIMIT) {
        r->lcd_expansion[0] |= 0x10;
        r->lcd_expansion[1] |= 0x10;
    }
}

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

// The per-output arrays in the order of the reference data file:
// "", tv1a..tv1d, tmds1, lvds1, auxtmds1, auxlvds1, crt2, tv2a..tv2d, tmds2,
// lvds2, auxtmds2, auxlvds2, exttmds1, auxexttmds1, exttmds2, auxexttmds2.
enum : int {
    PO_CRT1 = 0, PO_TV1 = 1, PO_TMDS1 = 5, PO_LVDS1 = 6, PO_AUXTMDS1 = 7, PO_AUXLVDS1 = 8, PO_CRT2 = 9, PO_TV2 = 10,
    PO_TMDS2 = 14, PO_LVDS2 = 15, PO_AUXTMDS2 = 16, PO_AUXLVDS2 = 17, PO_EXTTMDS1 = 18, PO_AUXEXTTMDS1 = 19,
    PO_EXTTMDS2 = 20, PO_AUXEXTTMDS2 = 21,
};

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

// The walk over the key list that both runners share; `dual` is the
// runner of adapters with the dual-CRTC display block.
i16 run_mode_list(bool dual, SHELL_CL* c, TEST_ENTRY* tests, MODE_ENTRY* modes, const FONT_DESC* font, i16 index,
                  QRL_UDWORD** refs, const char* chk_file, SHELL_FILTER_FN filter) {
    TEST_ENTRY& t = tests[index];
    SHELL_VAR& var = c->var;
    const bool no_mode_set = (t.flags & 0xFF) == TEST_FLAG_NO_MODE_SET;
    const bool per_output = dual && (t.flags & TEST_FLAG_PER_OUTPUT);
    const bool gen = c->genchksum || c->updaterdf;
    QRL_UDWORD* ref_entry = refs ? refs[index] : nullptr;

    const u16 start_tick = (c->idf && !c->idf_skip) ? shell_tick_word() : 0;
    if (gen) {
        std::memset(var.checksums.run_main, 0, sizeof var.checksums.run_main);
        if (dual) {
            std::memset(var.checksums.run_tv, 0, sizeof var.checksums.run_tv);
            std::memset(var.checksums.run_tmds, 0, sizeof var.checksums.run_tmds);
            std::memset(var.checksums.run_lvds, 0, sizeof var.checksums.run_lvds);
            std::memset(var.checksums.run_ext_tmds, 0, sizeof var.checksums.run_ext_tmds);
        }
    }
    for (i16& p : picked_rows) p = -1;
    i16 run = RUN_GO_ON;
    bool first_mode = true;

    for (const i32* key = t.keys; key && *key != MODE_KEY_END; ++key) {
        i32 row = modelist_find_key(*key);
        const i16 slot = static_cast<i16>(*key % 1000);
        bool visit = t.results && slot >= 0 && slot < SHELL_NSLOTS;
        if (visit && c->crtc_pick) {
            row = modelist_find_picked(modes, row);
            if (picked_rows[slot] == row)
                visit = false;  // the same mode does not run twice
            else if (modes[row].pick_crtc)
                picked_rows[slot] = static_cast<i16>(row);
        }
        if (visit) {
            MODE_RESULT* result = &t.results[slot];
            const MODE_ENTRY& m = modes[row];
            result->flags = static_cast<u16>((result->flags & ~0xFu) | 1u);
            if (!m.available) {
                result->status = *key / 1000 == 0 ? MR_NOT_INSTALLED : MR_NOT_AVAILABLE;
            } else {
                QRL_copy_cfg(&snapshot_a);
                const FONT_DESC* mode_font = shell_mode_font(m.xres, font);
                i16 skip = c->idf_skip ? 1 : 0;
                const ModeSizes sizes = mode_sizes(c, m, snapshot_a.mem_size);
                if (dual && sizes.frame > snapshot_a.mem_size) skip = 1;
                if (c->mode_pick && !m.pick_mode) skip = 1;

                TEST_DISPLAY display{};
                display.kind = t.flags & TEST_KIND_MASK;
                display.per_output = t.flags & TEST_FLAG_PER_OUTPUT;
                display.keys = t.keys;
                display.mode_refresh = m.refresh;
                display.pair = -1;
                if (dual) {
                    QRL_copy_cfg(&snapshot_b);
                    display.crtc2_cfg = &snapshot_b;
                    if (per_output && ref_entry) {
                        QRL_UDWORD** po = reinterpret_cast<QRL_UDWORD**>(ref_entry);
                        for (int i = 0; i < PER_OUTPUT_ARRAYS; ++i) display.outputs[i] = po[i];
                    }
                    display.routing = &request.routing;
                }

                if (filter)
                    filter(c, tests, modes, index, t.keys, *key, static_cast<i16>(row), slot, snapshot_a.mem_size,
                           sizes.frame, sizes.buffer, sizes.left, &snapshot_a, &skip);
                const bool tile_filter = (skip & SKIP_TILE_BIT) != 0;
                skip = static_cast<i16>(skip & ~SKIP_TILE_BIT);
                if (skip == 1) result->status = MR_SKIPPED;
                if (run == RUN_STOP) result->status = MR_STOPPED;

                if (skip == 0 && run != RUN_STOP) {
                    i16 set = 1;
                    if (!no_mode_set) {
                        u32 flags;
                        if (dual)
                            flags = (t.flags & 0xFF) == TEST_FLAG_MODESET_2 ? 2 : 0x20;
                        else
                            flags = (t.flags & 0xFF) == TEST_FLAG_MODESET_2 ? 2 : 0;
                        if (c->tile) flags |= (tile_filter ? MODESET_TILE_FILTER : 0) | MODESET_TILED;
                        if (dual) {
                            dualcrtc_open();
                            fill_half(&request.crtc1, m, flags);
                            fill_half(&request.crtc2, m, flags);
                            route_request(c, t, &request.routing);
                            count_outputs(request.routing, &display);
                            if (request.routing.tv == 1)
                                request.crtc1.bios_mode = shell_bios_mode_number(m.xres, m.yres);
                            if (request.routing.tv == 2)
                                request.crtc2.bios_mode = shell_bios_mode_number(m.xres, m.yres);
                            request.crtc1.offset = display_offset(c);
                            request.crtc2.offset = c->fcrtc2offset ? c->crtc2_offset : surface_offset(c);
                            set = dualcrtc_openmode(&request);
                        } else {
                            set = QRL_openmode(m.xres, m.yres, m.bpp, m.variant, m.xres, display_offset(c), flags,
                                               m.bios_mode, m.timing, 0xFFFFFFFFu, 0);
                        }
                    }
                    if (set == 1) {
                        QRL_copy_cfg(&snapshot_a);
                        if (dual) {
                            dualcrtc_select_crtc2();
                            QRL_copy_cfg(&snapshot_b);
                            dualcrtc_select_crtc1();
                        }
                        if (gen) {
                            var.checksums.main = 0;
                            var.current_checksum = 0;
                            if (dual) var.checksums.outputs = 0;
                        }
                        TEST test{};
                        test.result = result;
                        test.cfg = &snapshot_a;
                        test.font = mode_font;
                        test.workbuf = work_area;
                        test.description = t.description;
                        test.errid = t.error_id;
                        test.checksums = ref_entry;
                        test.gui_crc = gui_crc_array(tests, index);
                        test.mode_refresh = m.refresh;
                        test.index = index;
                        test.slot = slot;
                        test.color15 = QRL_get_color(15);
                        test.color9 = QRL_get_color(9);
                        test.cl = c;
                        test.var = &var;
                        test.options = c->program_options;
                        test.display = &display;
                        if (first_mode) {
                            var.first_slot = slot;
                            first_mode = false;
                        }
                        var.subtest_current = 0;
                        var.multipix_count = var.pix_count = var.vbpix_count = 0;

                        if (t.setup) t.setup(&test, 0);
                        const i16 returned = t.test ? t.test(&test) : MR_NOT_EXECUTED;
                        if (t.setup) t.setup(&test, 1);

                        if (result->status == MR_MODE_SET_ERROR && c->nomserr)
                            result->status = MR_NOT_AVAILABLE;
                        else if (is_failure(result->status))
                            c->failure = 1;
                        if (returned == RUN_STOP || (c->failure && c->eofe)) run = RUN_STOP;
                        if (gen) {
                            store_run_checksums(c, per_output, slot);
                            if (c->crfenable && test.gui_crc)
                                std::memcpy(var.checksums.run_gui_crc, var.checksums.gui_crc,
                                            sizeof var.checksums.run_gui_crc);
                        }
                        if (dual) dualcrtc_close();
                        if (!no_mode_set) close_mode(c);
                    } else {
                        if (dual) dualcrtc_close();
                        if (c->nomserr) {
                            result->status = MR_NOT_AVAILABLE;
                        } else {
                            c->failure = 1;
                            result->status = MR_MODE_SET_ERROR;
                        }
                    }
                }
            }
        }
        // End of the key: ESC stops the run (any other key is dropped), as
        // does a failure under exit-on-first-error.
        if (plat_kbhit()) {
            int k = plat_getch();
            if (k == 0)
                plat_getch();
            else if (k == ESC)
                run = RUN_STOP;
        }
        if (c->failure && c->eofe) run = RUN_STOP;
    }

    if (c->track && !c->genchksum) shell_write_track_line(c, chk_file, t.error_id, index + 1);
    if (c->genchksum && ref_entry) {
        if (shell_runner_services.rdf_write_test)
            shell_runner_services.rdf_write_test(c, chk_file, tests, index, var.checksums.run_main);
        if (shell_runner_services.rdf_write_gui_crc && gui_crc_array(tests, index))
            shell_runner_services.rdf_write_gui_crc(c, chk_file, tests, index, var.checksums.run_gui_crc);
    }
    if (c->updaterdf && ref_entry) update_reference(c, tests, index, refs, per_output);
    if (c->idf) shell_write_idfile_line(c, t.error_id, t.description, start_tick);
    return run;
}

}  // namespace

i16 shell_run_mode_list_test(SHELL_CL* c, TEST_ENTRY* tests, MODE_ENTRY* modes, const FONT_DESC* font, i16 index,
                             i16, QRL_UDWORD** refs, const char* chk_file, SHELL_FILTER_FN filter) {
    return run_mode_list(true, c, tests, modes, font, index, refs, chk_file, filter);
}

i16 shell_run_mode_list_test_single(SHELL_CL* c, TEST_ENTRY* tests, MODE_ENTRY* modes, const FONT_DESC* font,
                                    i16 index, i16, QRL_UDWORD** refs, const char* chk_file,
                                    SHELL_FILTER_FN filter) {
    return run_mode_list(false, c, tests, modes, font, index, refs, chk_file, filter);
}

void shell_install_runners() {
    shell_runners.single = shell_run_mode_list_test_single;
    shell_runners.mode_list = shell_run_mode_list_test;
}
