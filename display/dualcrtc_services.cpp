// Display routing on adapters with two CRTCs: both mode sets of a request,
// the routing handlers of the chip group around them, the configuration
// snapshots of both CRTCs and the video BIOS's routing and panel services.
#include "display/dualcrtc_services.h"

#include <cstring>
#include <optional>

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
bool services_loopback() { return dualcrtc_variant == DUALCRTC_VARIANT_LOOPBACK; }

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
    s->overlay_divider = static_cast<u8>(qrl_field::VCLK_ECP_CNTL_ECP_DIVIDER.get(QRL_pllr32(qrl_pll::VCLK_ECP_CNTL)));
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
    if (r.tv == crtc + 2) mask |= services_loopback() ? m.crt : m.tv_dac2;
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
    if (cx == 0 || (services_loopback() && !QRL_cap(is_ostra))) return;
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

// A CRTC1 source selection in its place in its byte; a selection of 1
// (CRTC2) reads as 0.
u8 select_byte(RegField f) {
    const u8 v = QRL_regr8(f.byte()) & f.byte_mask();
    return f.get_byte(v) == 1 ? 0 : v;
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
    constexpr RegField ON_CRTC2 = qrl_field::OV0_SCALE_CNTL_CRTC2;
    QRL_regw8(ON_CRTC2.byte(), ON_CRTC2.put_byte(QRL_regr8(ON_CRTC2.byte()), crtc == 1 ? 0 : 1));
    const u8 divider = (crtc == 1 ? crtc1_snapshot : crtc2_snapshot).overlay_divider;
    const u32 ecp = QRL_pllr32(qrl_pll::VCLK_ECP_CNTL);
    QRL_pllw32(qrl_pll::VCLK_ECP_CNTL, qrl_field::VCLK_ECP_CNTL_ECP_DIVIDER.put(ecp, divider));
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

namespace {
// A limit on the panel size in one direction; a direction with no known
// limit is not tested.
struct PanelLimit {
    u16 value = 0;
    bool known = false;
};

// What dualcrtc_openmode works out about its request as it goes.
struct ModeRequest {
    DUALCRTC_MODESET* request;
    DUALCRTC_BLOCK* block;
    DUALCRTC_ROUTING r;
    PanelLimit width{}, height{};
    bool query_panel = true;  // no limit came with the request: the BIOS is asked
    int outputs[2] = {};      // outputs on CRTC1 and CRTC2
    bool tv_too_wide = false, panel_too_big = false;
    u32 result = 0;  // CRTC2's mode-set result in bits 8-15, CRTC1's in bits 0-7
};

constexpr i16 TV_MAX_WIDTH = 1024;
constexpr i16 PANEL_TMDS = 1, PANEL_LVDS = 2;  // the panel types of dualcrtc_panel_limits

// Bit 4 of an LCD expansion word lifts the limit of its direction and a
// value in its high 16 bits is the limit; either keeps the BIOS unasked.
void take_requested_limit(ModeRequest& q, u32 expansion, PanelLimit& limit) {
    if (expansion & 0x10)
        limit = PanelLimit{0xFFFF, true};
    else if (expansion >> 16)
        limit = PanelLimit{static_cast<u16>(expansion >> 16), true};
    else
        return;
    q.query_panel = false;
}

void take_requested_limits(ModeRequest& q) {
    take_requested_limit(q, q.r.lcd_expansion[0], q.width);
    take_requested_limit(q, q.r.lcd_expansion[1], q.height);
}

// A request needs an open block.
std::optional<i16> block_refusal(const DUALCRTC_BLOCK* b) {
    if (!b) return DUALCRTC_NO_BLOCK;
    if (!b->active) return DUALCRTC_NOT_OPEN;
    return std::nullopt;
}

// A panel and a TV on CRTC2, or the TV and the external TV on one CRTC.
bool conflicting(const DUALCRTC_ROUTING& r) {
    const bool panel2 = r.tmds == 2 || r.ext_tmds == 2 || r.lvds == 2;
    return (panel2 && (r.tv == 2 || r.ext_tv == 2)) || (r.tv == 1 && r.ext_tv == 1) || (r.tv == 2 && r.ext_tv == 2);
}

const DUALCRTC_MODE& mode_of(const ModeRequest& q, i16 crtc) {
    return crtc == 1 ? q.request->crtc1 : q.request->crtc2;
}

// An output on CRTC `crtc`; any value other than 1 or 2 counts nowhere.
void count_output(ModeRequest& q, i16 crtc) {
    if (crtc == 1 || crtc == 2) ++q.outputs[crtc - 1];
}

void count_tv(ModeRequest& q, i16 crtc) {
    if (crtc != 1 && crtc != 2) return;
    count_output(q, crtc);
    q.tv_too_wide |= mode_of(q, crtc).xres > TV_MAX_WIDTH;
}

void count_panel(ModeRequest& q, i16 crtc) {
    if (crtc != 1 && crtc != 2) return;
    count_output(q, crtc);
    const DUALCRTC_MODE& m = mode_of(q, crtc);
    if (q.width.known && m.xres > static_cast<i32>(q.width.value)) q.panel_too_big = true;
    if (q.height.known && m.yres > static_cast<i32>(q.height.value)) q.panel_too_big = true;
}

// The panel's size from the BIOS, when the request gave no limit and the
// BIOS knows it.
void query_panel(ModeRequest& q, i16 type) {
    if (!q.query_panel) return;
    u16 w = 0, h = 0;
    if (!dualcrtc_panel_limits(&w, &h, type)) return;
    q.width = PanelLimit{w, true};
    q.height = PanelLimit{h, true};
}

// The outputs of each CRTC, with the TV width and panel size tested, field by
// field; the panel is asked for its size just before its outputs are counted.
void count_outputs(ModeRequest& q) {
    const DUALCRTC_ROUTING& r = q.r;
    count_output(q, r.crt);
    count_tv(q, r.tv);
    if (r.tv == 3 || r.tv == 4) count_output(q, static_cast<i16>(r.tv - 2));  // through the second DAC
    count_tv(q, r.ext_tv);
    if (r.lvds != 0) query_panel(q, PANEL_LVDS);
    count_panel(q, r.lvds);
    if (r.tmds != 0 || r.ext_tmds != 0) query_panel(q, PANEL_TMDS);
    count_panel(q, r.tmds);
    count_panel(q, r.ext_tmds);
}

std::optional<i16> limit_refusal(const ModeRequest& q) {
    if (q.tv_too_wide && q.panel_too_big) return DUALCRTC_TOO_BIG_BOTH;
    if (q.tv_too_wide) return DUALCRTC_TV_TOO_WIDE;
    if (q.panel_too_big) return DUALCRTC_PANEL_TOO_BIG;
    return std::nullopt;
}

// The chip group's routing set up for the request, whose routing the TV-out
// pixel clock reads while the modes are set.
void prepare_routing(const ModeRequest& q) {
    prepare_handler(q.r);
    dualcrtc_pending_routing = q.r;
}

// The routing given to the video BIOS for one CRTC before its mode set, and
// bit 5 of DAC_CNTL2 cleared.
void route_crtc(const DUALCRTC_ROUTING& r, i16 crtc) {
    dualcrtc_bios_write(r, crtc);
    constexpr RegField BIT_5 = qrl_field::DAC_CNTL2_BIT_5;
    QRL_regw8(BIT_5.byte(), BIT_5.put_byte(QRL_regr8(BIT_5.byte()), 0));
}

// CRTC2 first: the library's mode set aimed at CRTC2, its snapshot, and the
// mode just programmed carried over to CRTC2 (and, with gentvregs, written
// out as the TV-out register file).
void set_crtc2(ModeRequest& q) {
    if (q.outputs[1] == 0) return;
    route_crtc(q.r, 2);
    q.block->target_crtc = 2;
    q.result = static_cast<u32>(static_cast<u16>(openmode_half(q.request->crtc2))) << 8;
    q.block->target_crtc = 1;
    snapshot(&crtc2_snapshot);
    dualcrtc_capture_crtc_state(&q.r, &dualcrtc_crtc_state);
    dualcrtc_transfer_to_crtc2(&q.r, &dualcrtc_crtc_state);
    if (QRL_cfgptr->gentvregs == 1) tvout_dump_params(&dualcrtc_crtc_state, q.request);
    q.block->current_crtc = 2;
}

// The CRTC1 source selections that the chip group's apply routine reads,
// taken after the CRTC1 mode set.
void take_panel_selects() {
    dualcrtc_panel_selects[0] = select_byte(qrl_field::DISP_OUTPUT_CNTL_CRT_SOURCE);
    dualcrtc_panel_selects[1] = select_byte(qrl_field::FP_GEN_CNTL_SOURCE);
    dualcrtc_panel_selects[2] = select_byte(qrl_field::FP2_GEN_CNTL_SOURCE);
    if (QRL_cap(is_kessik_lum) && !services_loopback())
        dualcrtc_panel_selects[3] = select_byte(qrl_field::LVDS_PLL_CNTL_SOURCE);
}

// A panel on CRTC1 is driven without interlace.
void panel_without_interlace(const DUALCRTC_ROUTING& r) {
    constexpr RegField INTERLACE = qrl_field::CRTC_GEN_CNTL_INTERLACE;
    if ((r.tmds == 1 || r.ext_tmds == 1 || r.lvds == 1) && (QRL_regr8(INTERLACE.byte()) & INTERLACE.byte_mask()))
        QRL_regw8(INTERLACE.byte(), INTERLACE.put_byte(QRL_regr8(INTERLACE.byte()), 0));
}

// Then CRTC1: its mode set, the panel selections, its snapshot, and CRTC2's
// mode carried over once more after CRTC1's mode set; CRTC1 is left current.
void set_crtc1(ModeRequest& q) {
    std::memset(dualcrtc_panel_selects, 0, sizeof dualcrtc_panel_selects);
    if (q.outputs[0] == 0) return;
    QRL_wait_ticks(2);
    route_crtc(q.r, 1);
    q.result |= static_cast<u16>(openmode_half(q.request->crtc1));
    take_panel_selects();
    snapshot(&crtc1_snapshot);
    if (q.outputs[1] > 0) dualcrtc_transfer_to_crtc2(&q.r, &dualcrtc_crtc_state);
    panel_without_interlace(q.r);
    q.block->current_crtc = 1;
}

// A CRTC with no output gets its snapshot from the record as it now stands.
void snapshot_unused_crtc(const ModeRequest& q) {
    if (q.outputs[0] == 0)
        snapshot(&crtc1_snapshot);
    else if (q.outputs[1] == 0)
        snapshot(&crtc2_snapshot);
}

// The mode sets' results as one: CRTC1's alone; CRTC2's alone, 1 when it
// set its mode, else its result in bits 8-15; both: 1 when both set theirs.
i16 combined_result(const ModeRequest& q) {
    if (q.outputs[0] == 0) return q.result == 0x100 ? 1 : static_cast<i16>(q.result);
    if (q.outputs[1] == 0) return static_cast<i16>(q.result);
    return q.result == 0x101 ? 1 : 0;
}

// The request kept for the routing getters and setters, which the block
// now allows.
void keep_request(const ModeRequest& q) {
    last_request = *q.request;
    q.block->valid = 1;
}

// On Ostra the pixel PLL is corrected for a 1024-wide TV mode beside
// another output.
void adjust_tv_pixel_pll(const ModeRequest& q) {
    if (QRL_cap(is_ostra)) tvout_adjust_pixel_pll(q.request, q.outputs[0], q.outputs[1]);
}
}  // namespace

i16 dualcrtc_openmode(DUALCRTC_MODESET* request) {
    ModeRequest q{request, block(), request->routing};
    take_requested_limits(q);
    // Nothing is written before the block, the routing and the limits pass.
    if (const std::optional<i16> refused = block_refusal(q.block)) return *refused;
    if (conflicting(q.r)) return DUALCRTC_CONFLICT;
    count_outputs(q);
    if (const std::optional<i16> refused = limit_refusal(q)) return *refused;

    prepare_routing(q);
    set_crtc2(q);
    set_crtc1(q);
    apply_handler(q.r);
    snapshot_unused_crtc(q);
    const i16 result = combined_result(q);
    keep_request(q);
    adjust_tv_pixel_pll(q);
    return result;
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
