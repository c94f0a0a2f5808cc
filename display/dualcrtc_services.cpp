// Display routing on adapters with two CRTCs: both mode sets of a request,
// the routing handlers of the chip group around them, the configuration
// snapshots of both CRTCs and the video BIOS's routing and panel services.
#include "display/dualcrtc_services.h"

#include <cstring>

#include "display/dualcrtc.h"
#include "display/dualcrtc_transfer.h"
#include "display/tvout.h"
#include "display/tvout_dump.h"
#include "platform/platform.h"
#include "qrl/cfg.h"
#include "qrl/fifo.h"
#include "qrl/openmode.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"

DUALCRTC_BLOCK dualcrtc_block{};
i16 dualcrtc_no_bios_routing = 1;
DualcrtcVariant dualcrtc_variant = DUALCRTC_VARIANT_STANDARD;
DUALCRTC_ROUTING dualcrtc_pending_routing{};
u8 dualcrtc_panel_selects[4] = {};
i16 dualcrtc_last_tv = 0, dualcrtc_last_exttv = 0;

namespace {
using namespace qrl_reg;

struct Snapshot {
    QRL_CFG cfg;
    u8 overlay_divider;  // bits 8-9 of VCLK_ECP_CNTL
};

using Handler = void (*)(const DUALCRTC_ROUTING&);

DUALCRTC_ROUTING routing_at_open{};
DUALCRTC_MODESET last_request{};
Snapshot crtc1_snapshot{}, crtc2_snapshot{};
Handler prepare_handler = dualcrtc_prepare_gen3;
Handler apply_handler = dualcrtc_apply_gen3;

constexpr u32 LOW_MEMORY_END = 0x100000;

DUALCRTC_BLOCK* block() { return QRL_cfgptr ? QRL_cfgptr->dualcrtc : nullptr; }

bool alt_group() {
    return QRL_cap(is_fen2) || QRL_cap(is_hesper_s2) || QRL_cap(is_ilmar_s2) || QRL_cap(is_kessik_lum_s2);
}
bool loopback() { return dualcrtc_variant == DUALCRTC_VARIANT_LOOPBACK; }

// One extended video-BIOS call; true when it answers AH = 0.
bool bios(u8 function, REGS& r) {
    r.h.ah = static_cast<u8>(0xA0 + (QRL_cfgptr->rom_instance & 0xF));
    r.h.al = function;
    REGS out = r;
    int386(0x10, &r, &out);
    r = out;
    return r.h.ah == 0;
}

void snapshot(Snapshot* s) {
    std::memcpy(&s->cfg, QRL_cfgptr, sizeof(QRL_CFG));
    s->overlay_divider = static_cast<u8>((QRL_pllr32(qrl_pll::VCLK_ECP_CNTL) >> 8) & 3);
}

void restore(const Snapshot& s) { std::memcpy(QRL_cfgptr, &s.cfg, sizeof(QRL_CFG)); }

// Device masks of the two services, per output.
struct Masks {
    u8 crt, tv, tv_dac2, tmds, lvds, exttmds;
};
constexpr Masks SERVICE_A{0x01, 0x02, 0x10, 0x04, 0x08, 0x40};
constexpr Masks SERVICE_B{0x02, 0x04, 0x20, 0x08, 0x01, 0x80};

u8 crtc_mask(const DUALCRTC_ROUTING& r, i16 crtc, const Masks& m) {
    u8 mask = 0;
    if (r.crt == crtc) mask |= m.crt;
    if (r.tv == crtc) mask |= m.tv;
    if (r.tv == crtc + 2) mask |= loopback() ? m.crt : m.tv_dac2;
    if (r.ext_tv == crtc) mask |= m.tv;
    if (r.tmds == crtc) mask |= m.tmds;
    if (r.lvds == crtc) mask |= m.lvds;
    if (r.ext_tmds == crtc) mask |= m.exttmds;
    return mask;
}

u16 first_call_cx(const DUALCRTC_ROUTING& r) {
    u16 cx = 0;
    if (r.crt == 1 || r.crt == 2 || r.tv == 3 || r.tv == 4) cx |= 0x41;
    if (r.tv == 1 || r.tv == 2) cx |= 0x82;
    return cx;
}

// The routing service's first call, which tells the BIOS which outputs
// are wanted; left out when none is, and on a loop-back board other than
// Ostra.
void announce_outputs(const DUALCRTC_ROUTING& r, u8 function) {
    const u16 cx = first_call_cx(r);
    if (cx == 0 || (loopback() && !QRL_cap(is_ostra))) return;
    REGS q{};
    q.w.cx = cx;
    bios(function, q);
}

bool panel_on(const DUALCRTC_ROUTING& r, i16 crtc) { return r.lvds == crtc || r.tmds == crtc || r.ext_tmds == crtc; }

void set_routing_a(const DUALCRTC_ROUTING& r, i16 crtc) {
    announce_outputs(r, 0x14);
    REGS q{};
    q.h.ch = 1;
    q.h.cl = crtc_mask(r, crtc, SERVICE_A);
    bios(0x15, q);
    if (!panel_on(r, crtc)) return;
    u8 b = QRL_regr8(BIOS_6_SCRATCH + 1);
    if (crtc == 1) {
        const u32 h = r.lcd_expansion[0] & 0xF, v = r.lcd_expansion[1] & 0xF;
        if (h == 0) b &= ~0x02;
        if (h == 1) b |= 0x02;
        if (v == 0) b &= ~0x08;
        if (v == 1) b |= 0x08;
    } else {
        b &= ~0x0A;
    }
    QRL_regw8(BIOS_6_SCRATCH + 1, b);
}

void set_routing_b(const DUALCRTC_ROUTING& r, i16 crtc) {
    announce_outputs(r, 0x83);
    REGS q{};
    q.h.bh = 1;
    q.h.cl = crtc_mask(r, crtc, SERVICE_B);
    bios(0x84, q);
    if (!panel_on(r, crtc)) return;
    REGS e{};
    e.w.bx = 0x0007;
    if (!bios(0x82, e)) return;
    u16 expansion = e.w.cx;
    if (crtc == 1) {
        const u32 h = r.lcd_expansion[0] & 0xF, v = r.lcd_expansion[1] & 0xF;
        if (h == 0) expansion &= ~0x02;
        if (h == 1) expansion |= 0x02;
        if (v == 0) expansion = 0x0000;
        if (v == 1) expansion = 0x0303;
    } else {
        expansion = 0;
    }
    REGS w{};
    w.w.bx = 0x0107;
    w.w.cx = expansion;
    bios(0x82, w);
}

void get_routing_a(DUALCRTC_ROUTING* out) {
    REGS q{};
    q.h.ch = 0;
    if (!bios(0x15, q)) return;
    const u8 cl = q.h.cl;
    out->crt = cl & 0x01 ? 1 : 0;
    out->tv = cl & 0x02 ? 1 : (cl & 0x10 ? 3 : 0);
    out->tmds = cl & 0x04 ? 1 : 0;
    out->lvds = cl & 0x08 ? 1 : 0;
    out->ext_tmds = cl & 0x40 ? 1 : 0;
    const u8 b = QRL_regr8(BIOS_6_SCRATCH + 1);
    out->lcd_expansion[0] = (b >> 1) & 1;
    out->lcd_expansion[1] = (b >> 3) & 1;
}

void get_routing_b(DUALCRTC_ROUTING* out) {
    REGS q{};
    q.h.bh = 0;
    if (!bios(0x84, q)) return;
    const u8 cl = q.h.cl;
    out->lvds = cl & 0x01 ? 1 : 0;
    out->crt = cl & 0x02 ? 1 : 0;
    out->tv = cl & 0x04 ? 1 : (cl & 0x20 ? 3 : 0);
    out->tmds = cl & 0x08 ? 1 : 0;
    out->ext_tmds = cl & 0x80 ? 1 : 0;
    REGS e{};
    e.w.bx = 0x0007;
    bios(0x82, e);
    out->lcd_expansion[0] = (e.h.cl >> 1) & 1;
    out->lcd_expansion[1] = (e.h.ch >> 1) & 1;
}

i16 openmode_half(DUALCRTC_MODE& m) {
    return QRL_openmode(m.xres, m.yres, m.bpp, m.variant, m.virtual_width, m.offset, m.flags | 1, m.bios_mode,
                        m.timing, static_cast<u32>(static_cast<i32>(m.arg1)), m.arg2);
}

u8 select_byte(u32 reg, u8 mask, u8 zero_when) {
    const u8 v = QRL_regr8(reg) & mask;
    return v == zero_when ? 0 : v;
}

bool same(const DUALCRTC_ROUTING& a, const DUALCRTC_ROUTING& b) {
    return a.crt == b.crt && a.tv == b.tv && a.ext_tv == b.ext_tv && a.tmds == b.tmds && a.ext_tmds == b.ext_tmds &&
           a.lvds == b.lvds && a.lcd_expansion[0] == b.lcd_expansion[0] && a.lcd_expansion[1] == b.lcd_expansion[1];
}

// Sets the changed routing of the last request; a refusal puts the old
// routing back and sets it once more.
i16 rerun(const DUALCRTC_ROUTING& old) {
    const i16 result = dualcrtc_openmode(&last_request);
    if (result != 1) {
        last_request.routing = old;
        dualcrtc_openmode(&last_request);
    }
    return result;
}

i16 set_field(i16 DUALCRTC_ROUTING::* field, i16 v) {
    DUALCRTC_BLOCK* b = block();
    if (!b || b->valid != 1) return 0;
    if (last_request.routing.*field == v) return 1;
    const DUALCRTC_ROUTING old = last_request.routing;
    last_request.routing.*field = v;
    return rerun(old);
}

i16 select(int crtc) {
    DUALCRTC_BLOCK* b = block();
    if (!b || !b->active) return 0;
    b->current_crtc = static_cast<i16>(crtc);
    restore(crtc == 1 ? crtc1_snapshot : crtc2_snapshot);
    return 1;
}
}  // namespace

const QRL_CFG* dualcrtc_snapshot(i16 crtc) { return crtc == 1 ? &crtc1_snapshot.cfg : &crtc2_snapshot.cfg; }

u32 dualcrtc_tv_dac_mask = 0xFFFFFFFFu;
void dualcrtc_set_tv_dac_mask(u32 mask) { dualcrtc_tv_dac_mask = mask; }

void dualcrtc_reset_state() {
    dualcrtc_block = DUALCRTC_BLOCK{};
    dualcrtc_no_bios_routing = 1;
    dualcrtc_variant = DUALCRTC_VARIANT_STANDARD;
}

void dualcrtc_services_reset_state() {
    dualcrtc_pending_routing = DUALCRTC_ROUTING{};
    std::memset(dualcrtc_panel_selects, 0, sizeof dualcrtc_panel_selects);
    dualcrtc_last_tv = dualcrtc_last_exttv = 0;
    dualcrtc_tv_dac_mask = 0xFFFFFFFFu;
    routing_at_open = DUALCRTC_ROUTING{};
    last_request = DUALCRTC_MODESET{};
    crtc1_snapshot = Snapshot{};
    crtc2_snapshot = Snapshot{};
    prepare_handler = dualcrtc_prepare_gen3;
    apply_handler = dualcrtc_apply_gen3;
}

void dualcrtc_detect() {
    if (QRL_cfgptr->norom) {
        dualcrtc_no_bios_routing = 1;
        return;
    }
    REGS q{};
    const bool ok = alt_group() ? (q.h.bh = 0, bios(0x84, q)) : (q.h.ch = 0, bios(0x15, q));
    dualcrtc_no_bios_routing = ok ? 0 : 1;
}

bool dualcrtc_low_read(u32 linear, u32 bytes, void* out) {
    if (linear >= LOW_MEMORY_END || bytes > LOW_MEMORY_END - linear) return false;
    std::memcpy(out, plat_lin(linear), bytes);
    return true;
}

bool dualcrtc_rom_read(u32 rom_offset, u32 bytes, void* out) {
    const u32 base = QRL_cfgptr->rom_seg;
    u8 blocks = 0;
    if (base >= LOW_MEMORY_END || !dualcrtc_low_read(base + 2, 1, &blocks)) return false;
    const u32 size = blocks * 512u;
    if (rom_offset >= size || bytes > size - rom_offset) return false;
    return dualcrtc_low_read(base + rom_offset, bytes, out);
}

i16 dualcrtc_present() { return block() ? 1 : 0; }

void dualcrtc_run_prepare(const DUALCRTC_ROUTING& r) { prepare_handler(r); }

i16 dualcrtc_open() {
    DUALCRTC_BLOCK* b = block();
    if (!b) return 0;
    b->active = 1;
    b->valid = 0;
    dualcrtc_read_routing(&routing_at_open);
    if (QRL_cap(is_pardo) || QRL_cap(is_kessik_lum)) {
        prepare_handler = dualcrtc_prepare_gen3;
        apply_handler = dualcrtc_apply_gen3;
    } else if (QRL_cap(is_hesper) || QRL_cap(is_ilmar)) {
        prepare_handler = dualcrtc_prepare_gen2;
        apply_handler = dualcrtc_apply_gen2;
    } else {
        prepare_handler = dualcrtc_prepare_gen1;
        apply_handler = dualcrtc_apply_gen1;
    }
    return 1;
}

i16 dualcrtc_close() {
    DUALCRTC_BLOCK* b = block();
    if (!b || !b->active) return 0;
    b->valid = 0;
    b->active = 0;
    prepare_handler(routing_at_open);
    dualcrtc_bios_write(routing_at_open, 1);
    prepare_handler(routing_at_open);
    return 1;
}

i16 dualcrtc_current_crtc() { return block() ? block()->current_crtc : 1; }
i16 dualcrtc_select_crtc1() { return select(1); }
i16 dualcrtc_select_crtc2() { return select(2); }

i16 dualcrtc_set_overlay_crtc(i16 crtc) {
    DUALCRTC_BLOCK* b = block();
    if (!b || !b->active) return 0;
    if (crtc != 1 && crtc != 2) return 1;
    const u8 scale = QRL_regr8(OV0_SCALE_CNTL + 1);
    QRL_regw8(OV0_SCALE_CNTL + 1, crtc == 1 ? static_cast<u8>(scale & ~0x40) : static_cast<u8>(scale | 0x40));
    const u8 divider = (crtc == 1 ? crtc1_snapshot : crtc2_snapshot).overlay_divider;
    const u32 ecp = QRL_pllr32(qrl_pll::VCLK_ECP_CNTL);
    QRL_pllw32(qrl_pll::VCLK_ECP_CNTL, (ecp & ~0x300u) | (static_cast<u32>(divider & 3) << 8));
    return 1;
}

void dualcrtc_bios_read(DUALCRTC_ROUTING* out) {
    if (dualcrtc_no_bios_routing == 1) {
        *out = DUALCRTC_ROUTING{};
        out->crt = 1;
    } else if (alt_group()) {
        get_routing_b(out);
    } else {
        get_routing_a(out);
    }
    dualcrtc_last_tv = out->tv;
    dualcrtc_last_exttv = out->ext_tv;
}

void dualcrtc_bios_write(const DUALCRTC_ROUTING& r, i16 crtc) {
    if (dualcrtc_no_bios_routing == 1) return;
    if (alt_group())
        set_routing_b(r, crtc);
    else
        set_routing_a(r, crtc);
    dualcrtc_last_tv = r.tv;
    dualcrtc_last_exttv = r.ext_tv;
}

void dualcrtc_read_routing(DUALCRTC_ROUTING* routing) { dualcrtc_bios_read(routing); }
void dualcrtc_write_routing(DUALCRTC_ROUTING* routing) { dualcrtc_bios_write(*routing, 1); }

i16 dualcrtc_panel_limits(u16* width, u16* height, i16 type) {
    if (dualcrtc_no_bios_routing == 1) return 0;
    if (type == 2) {
        REGS q{};
        if (!bios(0x80, q)) return 0;
        const u32 segment = static_cast<u32>(q.w.dx) << 4;
        const u32 table = segment + q.w.di;
        const u8 index = QRL_regr8(BIOS_3_SCRATCH + 2);
        u16 record = 0, w = 0, h = 0;
        if (!dualcrtc_low_read(table + 0x14 + 2u * index, 2, &record)) return 0;
        if (!dualcrtc_low_read(segment + record + 0x19, 2, &w) || !dualcrtc_low_read(segment + record + 0x1B, 2, &h))
            return 0;
        *width = w;
        *height = h;
        return 1;
    }
    if (type == 1) {
        struct Size {
            u8 code;
            u16 w, h;
        };
        static constexpr Size SIZES[] = {
            {0x01, 640, 480}, {0x02, 800, 600}, {0x04, 1024, 768}, {0x08, 1280, 1024}, {0x10, 1600, 1200}};
        const u8 code = QRL_regr8(BIOS_0_SCRATCH + 1);
        *width = *height = 2048;
        for (const Size& s : SIZES)
            if (s.code == code) {
                *width = s.w;
                *height = s.h;
            }
        return 1;
    }
    return 0;
}

i16 dualcrtc_openmode(DUALCRTC_MODESET* request) {
    DUALCRTC_MODE& m1 = request->crtc1;
    DUALCRTC_MODE& m2 = request->crtc2;
    const DUALCRTC_ROUTING r = request->routing;

    // 1: limits the request gives itself.
    bool width_known = false, height_known = false, query = true;
    u16 width_limit = 0, height_limit = 0;
    if (r.lcd_expansion[0] & 0x10) {
        width_limit = 0xFFFF, width_known = true, query = false;
    } else if (r.lcd_expansion[0] >> 16) {
        width_limit = static_cast<u16>(r.lcd_expansion[0] >> 16), width_known = true, query = false;
    }
    if (r.lcd_expansion[1] & 0x10) {
        height_limit = 0xFFFF, height_known = true, query = false;
    } else if (r.lcd_expansion[1] >> 16) {
        height_limit = static_cast<u16>(r.lcd_expansion[1] >> 16), height_known = true, query = false;
    }

    // 2-3.
    DUALCRTC_BLOCK* b = block();
    if (!b) return DUALCRTC_NO_BLOCK;
    if (!b->active) return DUALCRTC_NOT_OPEN;
    const bool panel2 = r.tmds == 2 || r.ext_tmds == 2 || r.lvds == 2;
    if ((panel2 && (r.tv == 2 || r.ext_tv == 2)) || (r.tv == 1 && r.ext_tv == 1) || (r.tv == 2 && r.ext_tv == 2))
        return DUALCRTC_CONFLICT;

    // 4: outputs per CRTC and the limits.
    int count1 = 0, count2 = 0;
    bool tv_wide = false, panel_big = false;
    auto tv_field = [&](i16 v) {
        if (v == 1) ++count1, tv_wide |= m1.xres > 1024;
        if (v == 2) ++count2, tv_wide |= m2.xres > 1024;
    };
    auto panel_field = [&](i16 v) {
        const DUALCRTC_MODE* m = v == 1 ? &m1 : v == 2 ? &m2 : nullptr;
        if (!m) return;
        ++(v == 1 ? count1 : count2);
        if (width_known && m->xres > static_cast<i32>(width_limit)) panel_big = true;
        if (height_known && m->yres > static_cast<i32>(height_limit)) panel_big = true;
    };
    // Without a limit from the request or the BIOS a direction is not tested.
    auto query_panel = [&](i16 type) {
        u16 w = 0, h = 0;
        if (dualcrtc_panel_limits(&w, &h, type))
            width_limit = w, height_limit = h, width_known = height_known = true;
    };
    if (r.crt == 1) ++count1;
    if (r.crt == 2) ++count2;
    tv_field(r.tv);
    if (r.tv == 3) ++count1;
    if (r.tv == 4) ++count2;
    tv_field(r.ext_tv);
    if (r.lvds != 0 && query) query_panel(2);
    panel_field(r.lvds);
    if ((r.tmds != 0 || r.ext_tmds != 0) && query) query_panel(1);
    panel_field(r.tmds);
    panel_field(r.ext_tmds);

    // 5.
    if (tv_wide && panel_big) return DUALCRTC_TOO_BIG_BOTH;
    if (tv_wide) return DUALCRTC_TV_TOO_WIDE;
    if (panel_big) return DUALCRTC_PANEL_TOO_BIG;

    // 6.
    prepare_handler(r);
    dualcrtc_pending_routing = r;

    // 7: CRTC2.
    u32 result = 0;
    if (count2 > 0) {
        dualcrtc_bios_write(r, 2);
        QRL_regw8(DAC_CNTL2, QRL_regr8(DAC_CNTL2) & ~0x20);
        b->target_crtc = 2;
        result = static_cast<u32>(static_cast<u16>(openmode_half(m2))) << 8;
        b->target_crtc = 1;
        snapshot(&crtc2_snapshot);
        dualcrtc_capture_crtc_state(&r, &dualcrtc_crtc_state);
        dualcrtc_transfer_to_crtc2(&r, &dualcrtc_crtc_state);
        if (QRL_cfgptr->gentvregs == 1) tvout_dump_params(&dualcrtc_crtc_state, request);
        b->current_crtc = 2;
    }

    // 8-11: CRTC1.
    std::memset(dualcrtc_panel_selects, 0, sizeof dualcrtc_panel_selects);
    if (count1 > 0) {
        QRL_wait_ticks(2);
        dualcrtc_bios_write(r, 1);
        QRL_regw8(DAC_CNTL2, QRL_regr8(DAC_CNTL2) & ~0x20);
        result |= static_cast<u16>(openmode_half(m1));
        dualcrtc_panel_selects[0] = select_byte(DISP_OUTPUT_CNTL, 0x03, 0x01);
        dualcrtc_panel_selects[1] = select_byte(FP_GEN_CNTL + 1, 0x0C, 0x04);
        dualcrtc_panel_selects[2] = select_byte(FP2_GEN_CNTL + 1, 0x0C, 0x04);
        if (QRL_cap(is_kessik_lum) && !loopback()) dualcrtc_panel_selects[3] = select_byte(LVDS_PLL_CNTL + 2, 0x0C, 0x04);
        snapshot(&crtc1_snapshot);
        if (count2 > 0) dualcrtc_transfer_to_crtc2(&r, &dualcrtc_crtc_state);
        if ((r.tmds == 1 || r.ext_tmds == 1 || r.lvds == 1) && (QRL_regr8(CRTC_GEN_CNTL) & 0x02))
            QRL_regw8(CRTC_GEN_CNTL, QRL_regr8(CRTC_GEN_CNTL) & ~0x02);
        b->current_crtc = 1;
    }

    // 12.
    apply_handler(r);

    // 13.
    i16 final_result;
    if (count1 == 0) {
        final_result = result == 0x100 ? 1 : static_cast<i16>(result);
        snapshot(&crtc1_snapshot);
    } else if (count2 == 0) {
        snapshot(&crtc2_snapshot);
        final_result = static_cast<i16>(result);
    } else {
        final_result = result == 0x101 ? 1 : 0;
    }

    // 14-16: the request kept, the block valid, and on Ostra the pixel PLL
    // corrected for a 1024-wide TV mode beside another output.
    last_request = *request;
    b->valid = 1;
    if (QRL_cap(is_ostra)) tvout_adjust_pixel_pll(request, count1, count2);
    return final_result;
}

i16 dualcrtc_get_routing(DUALCRTC_ROUTING* routing) {
    DUALCRTC_BLOCK* b = block();
    if (!b || b->valid != 1) return 0;
    *routing = last_request.routing;
    return 1;
}

i16 dualcrtc_set_routing(const DUALCRTC_ROUTING* routing) {
    DUALCRTC_BLOCK* b = block();
    if (!b || b->valid != 1) return 0;
    if (same(*routing, last_request.routing)) return 1;
    const DUALCRTC_ROUTING old = last_request.routing;
    last_request.routing = *routing;
    return rerun(old);
}

i16 dualcrtc_set_crt(i16 v) { return set_field(&DUALCRTC_ROUTING::crt, v); }
i16 dualcrtc_set_tv(i16 v) { return set_field(&DUALCRTC_ROUTING::tv, v); }
i16 dualcrtc_set_exttv(i16 v) { return set_field(&DUALCRTC_ROUTING::ext_tv, v); }
i16 dualcrtc_set_tmds(i16 v) { return set_field(&DUALCRTC_ROUTING::tmds, v); }
i16 dualcrtc_set_exttmds(i16 v) { return set_field(&DUALCRTC_ROUTING::ext_tmds, v); }
i16 dualcrtc_set_lvds(i16 v) { return set_field(&DUALCRTC_ROUTING::lvds, v); }

i16 dualcrtc_set_lcd_expansion(i16 h, i16 v) {
    DUALCRTC_BLOCK* b = block();
    if (!b || b->valid != 1) return 0;
    const u32 hh = static_cast<u32>(static_cast<i32>(h)), vv = static_cast<u32>(static_cast<i32>(v));
    if (last_request.routing.lcd_expansion[0] == hh && last_request.routing.lcd_expansion[1] == vv) return 1;
    const DUALCRTC_ROUTING old = last_request.routing;
    last_request.routing.lcd_expansion[0] = hh;
    last_request.routing.lcd_expansion[1] = vv;
    return rerun(old);
}
