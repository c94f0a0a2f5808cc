// Display routing on a simulated two-CRTC board: the refusals of a mode
// request, both mode sets, the getters and setters, the video BIOS's routing
// and panel services, and the chip-group routines' register work.
#include <algorithm>
#include <string>
#include <vector>

#include "display/dualcrtc.h"
#include "display/dualcrtc_services.h"
#include "tests/qrl/display_fixture.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"
#include "qrl/rom.h"
#include "platform/sim/adapter/vip.h"
#include "videoin/vip.h"

namespace {
using namespace qrl_reg;

// Runs the dual-CRTC routing code against a simulated board and judges it by results, by register
// contents and by two logs: the board's register accesses and the extended video BIOS calls
// recorded here. The fixture opens a board of a chosen chip group, lets the code probe the BIOS's
// routing service, and then wraps that service so that later calls are recorded. A test restarts
// both logs right before the step it measures, because opening a board and setting modes fill them
// too. The last tests skip the mode set and call the chip-group routines directly on prepared
// registers.
struct BiosCall {
    u8 al;
    REGS in;
    u8 ah_out;
};

// The virtual width equals the visible one, so a mode built here has no extra pitch to pan over.
DUALCRTC_MODE half(i16 xres, i16 yres, i16 bios_mode, i16 bpp = 8) {
    DUALCRTC_MODE m{};
    m.xres = xres;
    m.yres = yres;
    m.bpp = bpp;
    m.virtual_width = xres;
    m.bios_mode = bios_mode;
    m.arg1 = -1;
    return m;
}
const DUALCRTC_MODE VGA = half(640, 480, 0x12);
const DUALCRTC_MODE XGA = half(1024, 768, 0x55);

// Each argument names the CRTC for that output: 0 is off, 1 and 2 are the CRTCs. TV also takes 3
// and 4, which mean the second DAC on CRTC1 and on CRTC2. The one LCD value goes into both
// expansion fields.
DUALCRTC_ROUTING modeset_routing(i16 crt, i16 tv, i16 ext_tv, i16 tmds, i16 ext_tmds, i16 lvds, u32 lcd = 0) {
    return DUALCRTC_ROUTING{crt, tv, ext_tv, tmds, ext_tmds, lvds, {lcd, lcd}};
}

class DualCrtc : public DisplayTest {
  protected:
    std::vector<BiosCall> bios;

    // A board of a chip group with the block, its routing service probed.
    sim::Machine& start(const std::string& text = "", int family = is_pardo) {
        sim::Machine& m = open(text);
        qrl_cfg.caps[family] = 1;
        qrl_cfg.dualcrtc = &dualcrtc_block;
        // Detection comes after the group flag and the block are set, and before the wrapper below
        // goes in, so the probe's own BIOS calls do not reach the record.
        dualcrtc_detect();
        // Copied out before the handler is replaced; the wrapper calls this copy, where calling
        // through the member again would recurse into itself.
        auto bios_service = m.interrupts().video_bios_extended;
        m.interrupts().video_bios_extended = [this, bios_service](REGS& r, SREGS& s) {
            // The service writes its answers into the same registers, so the inputs are saved
            // first and AH is taken afterwards.
            const REGS in = r;
            bios_service(r, s);
            bios.push_back({in.h.al, in, r.h.ah});
        };
        return m;
    }
    // Starts a measured stretch: both logs are emptied together, so counts taken later cover just
    // the calls made since.
    void log() {
        machine().access_log.clear();
        machine().log_accesses = true;
        bios.clear();
    }
    std::vector<sim::AccessRecord> mmio() {
        std::vector<sim::AccessRecord> a;
        for (const sim::AccessRecord& r : machine().access_log)
            if (r.kind == sim::AccessRecord::Mmio) a.push_back(r);
        return a;
    }
    int mmio_writes() {
        int n = 0;
        for (const sim::AccessRecord& r : mmio()) n += r.write;
        return n;
    }
    // Counts routing writes aimed at CRTC1 in both BIOS dialects: function 0x15 carries the CRTC
    // number in CH, function 0x84 in BH. Counting one CRTC makes one complete routing count once.
    int routing_sets() {
        int n = 0;
        for (const BiosCall& c : bios) n += (c.al == 0x15 && c.in.h.ch == 1) || (c.al == 0x84 && c.in.h.bh == 1);
        return n;
    }
    bool bit(u32 off, int n) { return (reg(off) >> n) & 1; }
    // The block is closed while the simulated board still exists; the base class takes the board
    // down after that.
    void TearDown() override {
        dualcrtc_close();
        DisplayTest::TearDown();
    }
};

TEST_F(DualCrtc, RefusalsTouchNothingBeyondThePanelQuery) {
    start("board1.lvds_panel = 800x600\n");
    struct Case {
        const char* what;
        bool open;
        DUALCRTC_MODE m1;
        DUALCRTC_ROUTING r;
        i16 result;
        bool panel_query;
    } cases[] = {
        {"not open", false, VGA, modeset_routing(1, 0, 0, 0, 0, 0), DUALCRTC_NOT_OPEN, false},
        {"TV and external TV on CRTC1", true, VGA, modeset_routing(0, 1, 1, 0, 0, 0), DUALCRTC_CONFLICT, false},
        {"LVDS and TV on CRTC2", true, VGA, modeset_routing(0, 2, 0, 0, 0, 2), DUALCRTC_CONFLICT, false},
        {"TV on CRTC1, 1280 wide", true, half(1280, 1024, 0x84), modeset_routing(0, 1, 0, 0, 0, 0), DUALCRTC_TV_TOO_WIDE,
         false},
        {"LVDS 1024 x 768 on an 800 x 600 panel", true, XGA, modeset_routing(0, 0, 0, 0, 0, 1), DUALCRTC_PANEL_TOO_BIG, true},
        {"both limits", true, half(1280, 1024, 0x84), modeset_routing(0, 1, 0, 0, 0, 1), DUALCRTC_TOO_BIG_BOTH, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a closed block, so the "not open" case really is closed and no
        // request survives from the case before.
        dualcrtc_close();
        if (c.open) {
            ASSERT_EQ(dualcrtc_open(), 1);
        }
        // Both halves carry the same mode, so the outcome depends on the routing and the size and
        // not on which half is looked at.
        DUALCRTC_MODESET q{c.m1, c.m1, c.r};
        log();
        EXPECT_EQ(dualcrtc_openmode(&q), c.result);
        EXPECT_EQ(mmio_writes(), 0);
        if (!c.panel_query) {
            // Conflicts and the TV width are decided from the request alone, so not even a read
            // reaches the board.
            EXPECT_TRUE(machine().access_log.empty());
            EXPECT_TRUE(bios.empty());
            continue;
        }
        // LVDS needs the panel's size, which costs one BIOS call and one register read. Both are
        // queries: the write count above is still 0.
        ASSERT_EQ(bios.size(), 1u);
        EXPECT_EQ(bios[0].al, 0x80);
        ASSERT_EQ(mmio().size(), 1u);
        // The remainder drops the base address of the register aperture and leaves the register's
        // offset.
        EXPECT_EQ(mmio()[0].addr % 0x10000, BIOS_3_SCRATCH + 2) << "the panel index";
    }
    qrl_cfg.dualcrtc = nullptr;
    DUALCRTC_MODESET q{VGA, VGA, modeset_routing(1, 0, 0, 0, 0, 0)};
    EXPECT_EQ(dualcrtc_openmode(&q), DUALCRTC_NO_BLOCK);
}

// A limit holds what reaches it, and a limit the request lifts is not tested.
TEST_F(DualCrtc, ModesAtALimitOrPastALiftedOneAreSet) {
    start("board1.lvds_panel = 800x600\n");
    ASSERT_EQ(dualcrtc_open(), 1);
    // These are counterparts of the refusals. TV on CRTC1 passes at 1024 and was refused at 1280;
    // 1280 passes through the second DAC. The 800 x 600 panel takes 1024 x 768 once both LCD
    // fields hold 0x10, or hold 1024 in their upper half.
    struct Case {
        const char* what;
        DUALCRTC_MODE m1;
        DUALCRTC_ROUTING r;
    } cases[] = {
        {"TV on CRTC1, 1024 wide", XGA, modeset_routing(0, 1, 0, 0, 0, 0)},
        {"TV through the second DAC, 1280 wide", half(1280, 1024, 0x84), modeset_routing(0, 3, 0, 0, 0, 0)},
        {"LVDS with bit 4 in both LCD fields", XGA, modeset_routing(0, 0, 0, 0, 0, 1, 0x10)},
        {"LVDS with the request's own limit", XGA, modeset_routing(0, 0, 0, 0, 0, 1, 1024u << 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DUALCRTC_MODESET q{c.m1, c.m1, c.r};
        EXPECT_EQ(dualcrtc_openmode(&q), 1);
    }
}

TEST_F(DualCrtc, PanelLimitsOutsideLowMemoryGiveNone) {
    start();
    // A table pointer whose entries lie past the first megabyte.
    machine().interrupts().video_bios_extended = [](REGS& r, SREGS&) {
        // AH 0 reports success, so the pointer itself has to be rejected. With DX as segment and
        // DI as offset it is 0xFFFF0 + 0xFFF0 = 0x10FFE0, above 0x100000.
        r.h.ah = 0;
        r.w.dx = 0xFFFF;
        r.w.di = 0xFFF0;
    };
    // Arbitrary values that no panel has; finding them again shows that a failed query leaves its
    // outputs alone.
    u16 w = 7, h = 9;
    EXPECT_EQ(dualcrtc_panel_limits(&w, &h, 2), 0);
    EXPECT_EQ(w, 7);
    EXPECT_EQ(h, 9);
    // TMDS panel codes.
    const struct {
        u8 code;
        u16 w, h;
    } tmds[] = {{0x02, 800, 600}, {0x10, 1600, 1200}, {0x03, 2048, 2048}};
    for (const auto& t : tmds) {
        // The panel code is in the register's second byte, so code 0x02 is written as 0x0200 and
        // must give 800 x 600.
        set_reg(BIOS_0_SCRATCH, static_cast<u32>(t.code) << 8);
        EXPECT_EQ(dualcrtc_panel_limits(&w, &h, 1), 1);
        EXPECT_EQ(w, t.w);
        EXPECT_EQ(h, t.h);
    }
}

TEST_F(DualCrtc, ModeSetsOfBothCrtcs) {
    start();
    ASSERT_EQ(dualcrtc_open(), 1);
    // Only CRTC2: both snapshots hold its mode.
    DUALCRTC_MODESET q{VGA, XGA, modeset_routing(2, 0, 0, 0, 0, 0)};
    EXPECT_EQ(dualcrtc_openmode(&q), 1);
    EXPECT_EQ(dualcrtc_current_crtc(), 2);
    EXPECT_EQ(dualcrtc_block.target_crtc, 1) << "back to CRTC1 after the CRTC2 mode set";
    // Spoils the live value, so the 1024 below can only come from the stored snapshot. CRTC1 had
    // no output in this request, yet its snapshot holds the CRTC2 mode.
    qrl_cfg.xres = 1;
    ASSERT_EQ(dualcrtc_select_crtc1(), 1);
    EXPECT_EQ(qrl_cfg.xres, 1024);

    // Both routed, the CRTC1 mode set fails.
    DUALCRTC_MODESET bad{half(640, 480, 0x12, 7), XGA, modeset_routing(1, 0, 0, 0, 0, 0)};
    bad.routing.tmds = 2;
    EXPECT_EQ(dualcrtc_openmode(&bad), 0);
    // The failed call returned 0, but the block's valid flag remains 1.
    EXPECT_EQ(dualcrtc_block.valid, 1);

    // Both routed and set: each CRTC's snapshot holds its own mode.
    DUALCRTC_MODESET both{VGA, XGA, modeset_routing(1, 0, 0, 2, 0, 0)};
    EXPECT_EQ(dualcrtc_openmode(&both), 1);
    EXPECT_EQ(dualcrtc_current_crtc(), 1);
    // Selecting a CRTC loads its snapshot into the shared configuration, so each width is read
    // right after its own selection.
    ASSERT_EQ(dualcrtc_select_crtc2(), 1);
    EXPECT_EQ(qrl_cfg.xres, 1024);
    ASSERT_EQ(dualcrtc_select_crtc1(), 1);
    EXPECT_EQ(qrl_cfg.xres, 640);

    // Every output off: no mode set.
    qrl_cfg.mode_open = 0;
    DUALCRTC_MODESET off{VGA, VGA, modeset_routing(0, 0, 0, 0, 0, 0)};
    log();
    EXPECT_EQ(dualcrtc_openmode(&off), 0);
    EXPECT_EQ(qrl_cfg.mode_open, 0);
    EXPECT_EQ(routing_sets(), 0);
}

TEST_F(DualCrtc, SettersRollBackARefusedRouting) {
    start();
    // A setter changes one output of the last request, so without a request there is nothing to
    // change and it returns 0.
    EXPECT_EQ(dualcrtc_set_tmds(1), 0) << "no request yet";
    ASSERT_EQ(dualcrtc_open(), 1);
    DUALCRTC_MODESET q{VGA, VGA, modeset_routing(1, 0, 1, 0, 0, 0)};
    ASSERT_EQ(dualcrtc_openmode(&q), 1);

    log();
    // TMDS is off already. The setter reports success without calling the BIOS or writing a
    // register.
    EXPECT_EQ(dualcrtc_set_tmds(0), 1) << "already so";
    EXPECT_TRUE(bios.empty());
    EXPECT_EQ(mmio_writes(), 0);

    // TV on CRTC1 beside the external TV: refused, the old routing set again.
    EXPECT_EQ(dualcrtc_set_tv(1), DUALCRTC_CONFLICT);
    DUALCRTC_ROUTING now{};
    ASSERT_EQ(dualcrtc_get_routing(&now), 1);
    EXPECT_EQ(now.tv, 0);
    EXPECT_EQ(now.ext_tv, 1);
    // The log still runs from before the unchanged TMDS call, which added nothing. The refused
    // routing would have made this 2 had it reached the BIOS.
    EXPECT_EQ(routing_sets(), 1) << "one re-run of the old routing";

    log();
    // The value for CRTC 1 lands in index 0. As a 32-bit word -1 becomes 0xFFFFFFFF, not
    // 0x0000FFFF.
    EXPECT_EQ(dualcrtc_set_lcd_expansion(-1, 1), 1);
    ASSERT_EQ(dualcrtc_get_routing(&now), 1);
    EXPECT_EQ(now.lcd_expansion[0], 0xFFFFFFFFu) << "sign-extended";
    EXPECT_EQ(routing_sets(), 1);
}

TEST_F(DualCrtc, ServiceAReadAndWrite) {
    start("board1.routing_outputs = 0x0C\n", is_ostra);
    ASSERT_EQ(dualcrtc_no_bios_routing, 0);
    // Filled with 7 so that fields the read leaves alone stand out. The BIOS reports 0x0C, which
    // is TMDS (0x04) and LVDS (0x08), both on CRTC1.
    DUALCRTC_ROUTING r = modeset_routing(7, 7, 7, 7, 7, 7);
    dualcrtc_bios_read(&r);
    EXPECT_EQ(r.crt, 0);
    EXPECT_EQ(r.tmds, 1);
    EXPECT_EQ(r.lvds, 1);
    EXPECT_EQ(r.tv, 0);
    EXPECT_EQ(r.ext_tv, 7) << "not reported by the BIOS";

    log();
    dualcrtc_bios_write(modeset_routing(1, 1, 0, 0, 0, 0), 1);
    // On this chip group a write takes two calls: function 0x14 first, then 0x15 with the CRTC in
    // CH and the output mask in CL. CRT (0x01) and TV (0x02) together give 0x03.
    ASSERT_EQ(bios.size(), 2u);
    EXPECT_EQ(bios[0].al, 0x14);
    EXPECT_EQ(bios[0].in.w.cx, 0xC3);
    EXPECT_EQ(bios[1].al, 0x15);
    EXPECT_EQ(bios[1].in.h.ch, 1);
    EXPECT_EQ(bios[1].in.h.cl, 0x03);
    EXPECT_EQ(dualcrtc_last_tv, 1);

    // The panel's expansion bits in the scratch byte, and the masks of the
    // loopback form (CRT bit for the second DAC; the first call only on
    // this family).
    dualcrtc_bios_write(modeset_routing(0, 3, 0, 0, 0, 1, 1), 1);
    // Bits 1 and 3 of the register's second byte follow the LCD value: it is 1 here and sets both,
    // and the later write with 0 clears both.
    EXPECT_EQ(reg(BIOS_6_SCRATCH) >> 8 & 0x0A, 0x0Au);
    // LVDS (0x08) and TV through the second DAC (0x10) give 0x18. In the loopback form below, the
    // same routing gives 0x09, because the second DAC is reported with the CRT bit 0x01.
    EXPECT_EQ(bios.back().in.h.cl, 0x18);
    dualcrtc_variant = DUALCRTC_VARIANT_LOOPBACK;
    dualcrtc_bios_write(modeset_routing(0, 3, 0, 0, 0, 1, 0), 2);
    EXPECT_EQ(bios.back().in.h.cl, 0x00) << "nothing on CRTC2";
    dualcrtc_bios_write(modeset_routing(0, 3, 0, 0, 0, 1, 0), 1);
    EXPECT_EQ(bios.back().in.h.cl, 0x09);
    EXPECT_EQ(reg(BIOS_6_SCRATCH) >> 8 & 0x0A, 0u);
    // Without the group flag the first of the two calls drops out and function 0x15 stands alone.
    qrl_cfg.caps[is_ostra] = 0;
    log();
    dualcrtc_bios_write(modeset_routing(1, 0, 0, 0, 0, 0), 1);
    ASSERT_EQ(bios.size(), 1u);
    EXPECT_EQ(bios[0].al, 0x15);
}

TEST_F(DualCrtc, ServiceBKeepsTheExpansionState) {
    start("board1.routing_service = b\n", is_hesper_s2);
    ASSERT_EQ(dualcrtc_no_bios_routing, 0);
    log();
    dualcrtc_bios_write(modeset_routing(0, 0, 0, 0, 0, 1, 1), 1);
    std::vector<u8> functions;
    for (const BiosCall& c : bios) functions.push_back(c.al);
    // The order counts as well: the outputs go first through 0x84, then two 0x82 calls deal with
    // the panel's expansion. LVDS is bit 0 of the mask here, where the other service uses 0x08.
    EXPECT_EQ(functions, (std::vector<u8>{0x84, 0x82, 0x82}));
    EXPECT_EQ(bios[0].in.h.cl, 0x01);
    EXPECT_EQ(bios[2].in.w.bx, 0x0107);
    EXPECT_EQ(bios[2].in.w.cx, 0x0303);
    DUALCRTC_ROUTING r{};
    // Read back into an empty record, so the LVDS routing and both expansion values must come from
    // the BIOS and not from the request.
    dualcrtc_bios_read(&r);
    EXPECT_EQ(r.lvds, 1);
    EXPECT_EQ(r.crt, 0);
    EXPECT_EQ(r.lcd_expansion[0], 1u);
    EXPECT_EQ(r.lcd_expansion[1], 1u);
}

TEST_F(DualCrtc, WithoutTheServiceTheDefaultRouting) {
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"no routing service", "board1.routing_service = none\n"},
        {"failing service", "fault = routing_fail\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        start(c.text);
        EXPECT_EQ(dualcrtc_no_bios_routing, 1);
        // The opposite of the default in each field: CRT off and the rest nonzero. The read
        // therefore has to write all of them to reach CRT on CRTC1 with everything else off.
        DUALCRTC_ROUTING r = modeset_routing(0, 1, 1, 1, 1, 1, 5);
        dualcrtc_bios_read(&r);
        EXPECT_EQ(r.crt, 1);
        EXPECT_EQ(r.tv + r.ext_tv + r.tmds + r.ext_tmds + r.lvds, 0);
        EXPECT_EQ(r.lcd_expansion[0] | r.lcd_expansion[1], 0u);
        log();
        dualcrtc_bios_write(modeset_routing(1, 1, 0, 0, 0, 0), 1);
        // Once the probe has failed, a write leaves the BIOS alone altogether.
        EXPECT_TRUE(bios.empty());
    }
    // A service that fails after the probe leaves the record as it was.
    start("board1.routing_outputs = 0x0C\n");
    // AH 1 reports failure while CL offers a full mask. Using CL without checking AH would change
    // the record below.
    machine().interrupts().video_bios_extended = [](REGS& r, SREGS&) { r.h.ah = 1; r.h.cl = 0xFF; };
    DUALCRTC_ROUTING r = modeset_routing(2, 4, 2, 2, 2, 2, 9);
    dualcrtc_bios_read(&r);
    EXPECT_EQ(r.crt, 2);
    EXPECT_EQ(r.tv, 4);
    EXPECT_EQ(r.lcd_expansion[0], 9u);
}

// ---------------------------------------------------------------------------
// The chip-group routines.

using Group = void (*)(const DUALCRTC_ROUTING&);
struct GroupPair {
    const char* name;
    int family;
    Group prepare, apply;
};
// The order matters: the routing cases further down pick a group by its index in this table, so
// index 0 is group 1.
const GroupPair GROUPS[] = {
    {"group 1", is_ostra, dualcrtc_prepare_gen1, dualcrtc_apply_gen1},
    {"group 2", is_hesper, dualcrtc_prepare_gen2, dualcrtc_apply_gen2},
    {"group 3", is_pardo, dualcrtc_prepare_gen3, dualcrtc_apply_gen3},
};

TEST_F(DualCrtc, ApplyWithEveryOutputOffBlanksAndStopsBoth) {
    for (const GroupPair& g : GROUPS) {
        SCOPED_TRACE(g.name);
        start("", g.family);
        // Each tested bit starts opposite to its goal: enables begin at 1, while the two blank
        // bits, 10 (0x400) and 23 (0x800000), begin at 0. A bit that is merely left alone then
        // fails.
        for (u32 off : {CRTC_GEN_CNTL, CRTC2_GEN_CNTL, FP_GEN_CNTL, FP2_GEN_CNTL, TV_MASTER_CNTL, CRTC_EXT_CNTL})
            set_reg(off, 0xFFFFFFFFu & ~(off == CRTC_EXT_CNTL || off == CRTC2_GEN_CNTL ? 0x00800400u : 0));
        log();
        g.apply(modeset_routing(0, 0, 0, 0, 0, 0));
        EXPECT_TRUE(bit(CRTC_EXT_CNTL, 10));
        EXPECT_TRUE(bit(CRTC2_GEN_CNTL, 23));
        EXPECT_FALSE(bit(CRTC_GEN_CNTL, 25));
        EXPECT_FALSE(bit(CRTC2_GEN_CNTL, 25));
        EXPECT_FALSE(bit(CRTC_EXT_CNTL, 15));
        EXPECT_FALSE(bit(FP_GEN_CNTL, 0));
        EXPECT_FALSE(bit(FP_GEN_CNTL, 2));
        EXPECT_FALSE(bit(FP2_GEN_CNTL, 2));
        // Group 1 leaves this TV enable bit as it was; the other two groups clear it.
        EXPECT_EQ(bit(TV_MASTER_CNTL, 31), g.family == is_ostra);
        // Registers are changed one byte at a time, with TV_DAC_CNTL as the exception, accessed as
        // a full 32-bit word. Masking the low two address bits maps a byte access back to its
        // register.
        for (const sim::AccessRecord& a : mmio())
            EXPECT_EQ(a.width, (a.addr % 0x10000 & ~3u) == TV_DAC_CNTL ? 4 : 1) << std::hex << a.addr;
    }
}

// Each output on CRTC1 and on CRTC2, alone: its source selection and the
// CRTC enables.  The selection bits start at 3 so that both values show;
// the CRTC1 selections of the last mode set are 0.
TEST_F(DualCrtc, EachOutputReachesTheCrtcItsRoutingNames) {
    // One expected register state: after the routine runs, the bits under the mask must equal the
    // value. Bits outside the mask are not compared.
    struct Bits {
        u32 reg;
        u32 mask, value;
    };
    struct Case {
        std::string name;
        int group;  // index into GROUPS
        DUALCRTC_ROUTING r;
        std::vector<Bits> bits;
    };
    // Two-bit source fields, masked whole so that a leftover bit is noticed. TMDS on CRTC2, for
    // example, expects 1 << 10 | 5: source 1 in the field, with enable bits 0 and 2 set.
    const u32 SEL_FP = 3u << 10, SEL_DAC = 3u, SEL_LVDS = 3u << 18, SEL_RGB = 3u << 8;
    std::vector<Case> cases;
    // Groups 1 and 3 route the CRT and both TMDS outputs alike.
    for (int group : {0, 2}) {
        const std::string n = std::to_string(group + 1) + ": ";
        cases.insert(cases.end(), {
            {n + "CRT on 1", group, modeset_routing(1, 0, 0, 0, 0, 0), {{DISP_OUTPUT_CNTL, SEL_DAC, 0}, {CRTC_EXT_CNTL, 1u << 15, 1u << 15}}},
            {n + "CRT on 2", group, modeset_routing(2, 0, 0, 0, 0, 0), {{DISP_OUTPUT_CNTL, SEL_DAC, 1}, {CRTC_EXT_CNTL, 1u << 15, 1u << 15}}},
            {n + "TMDS on 1", group, modeset_routing(0, 0, 0, 1, 0, 0), {{FP_GEN_CNTL, SEL_FP | 5, 5}}},
            {n + "TMDS on 2", group, modeset_routing(0, 0, 0, 2, 0, 0), {{FP_GEN_CNTL, SEL_FP | 5, 1u << 10 | 5}}},
            {n + "external TMDS on 1", group, modeset_routing(0, 0, 0, 0, 1, 0), {{FP2_GEN_CNTL, SEL_FP | 4, 4}}},
            {n + "external TMDS on 2", group, modeset_routing(0, 0, 0, 0, 2, 0), {{FP2_GEN_CNTL, SEL_FP | 4, 1u << 10 | 4}}},
        });
    }
    cases.insert(cases.end(), {
        {"1: TV on 1", 0, modeset_routing(0, 1, 0, 0, 0, 0), {{DISP_TV_OUT_CNTL, 1u << 16 | 1u << 21, 1u << 21}}},
        {"1: TV on 2", 0, modeset_routing(0, 2, 0, 0, 0, 0), {{DISP_TV_OUT_CNTL, 1u << 16 | 1u << 21, 1u << 16 | 1u << 21}}},
        {"2: CRT on 1", 1, modeset_routing(1, 0, 0, 0, 0, 0), {{DAC_CNTL2, 1, 0}, {CRTC_EXT_CNTL, 1u << 15, 1u << 15}}},
        {"2: CRT on 2", 1, modeset_routing(2, 0, 0, 0, 0, 0), {{DAC_CNTL2, 1, 1}, {CRTC_EXT_CNTL, 1u << 15, 1u << 15}}},
        {"2: TMDS on 1", 1, modeset_routing(0, 0, 0, 1, 0, 0), {{FP_GEN_CNTL, 1u << 13 | 5, 5}}},
        {"2: TMDS on 2", 1, modeset_routing(0, 0, 0, 2, 0, 0), {{FP_GEN_CNTL, 1u << 13 | 5, 1u << 13 | 5}}},
        {"2: external TMDS on 1", 1, modeset_routing(0, 0, 0, 0, 1, 0), {{FP2_GEN_CNTL, 1u << 13 | 4, 4}}},
        {"2: external TMDS on 2", 1, modeset_routing(0, 0, 0, 0, 2, 0), {{FP2_GEN_CNTL, 1u << 13 | 4, 1u << 13 | 4}}},
        {"2: LVDS on 1", 1, modeset_routing(0, 0, 0, 0, 0, 1), {{LVDS_GEN_CNTL, 1u << 23 | 1, 1}}},
        {"2: LVDS on 2", 1, modeset_routing(0, 0, 0, 0, 0, 2), {{LVDS_GEN_CNTL, 1u << 23 | 1, 1u << 23 | 1}}},
        {"2: TV on 1", 1, modeset_routing(0, 1, 0, 0, 0, 0), {{TV_RGB_CNTL, SEL_RGB, 0}, {TV_MASTER_CNTL, 1u << 31, 1u << 31}}},
        {"2: TV on 2", 1, modeset_routing(0, 2, 0, 0, 0, 0), {{TV_RGB_CNTL, SEL_RGB, 2u << 8}, {TV_MASTER_CNTL, 1u << 31, 1u << 31}}},
        {"3: LVDS on 1", 2, modeset_routing(0, 0, 0, 0, 0, 1), {{LVDS_PLL_CNTL, SEL_LVDS, 0}, {LVDS_GEN_CNTL, 1, 1}}},
        {"3: LVDS on 2", 2, modeset_routing(0, 0, 0, 0, 0, 2), {{LVDS_PLL_CNTL, SEL_LVDS, 1u << 18}, {LVDS_GEN_CNTL, 1, 1}}},
        {"3: TV on 1", 2, modeset_routing(0, 1, 0, 0, 0, 0), {{TV_RGB_CNTL, SEL_RGB, 0}, {TV_MASTER_CNTL, 1u << 31, 1u << 31}}},
        {"3: TV on 2", 2, modeset_routing(0, 2, 0, 0, 0, 0), {{TV_RGB_CNTL, SEL_RGB, 2u << 8}, {TV_MASTER_CNTL, 1u << 31, 1u << 31}}},
        {"3: external TV on 1", 2, modeset_routing(0, 0, 1, 0, 0, 0), {{DISP_TV_OUT_CNTL, 1u << 16 | 1u << 21, 1u << 21}}},
        {"3: external TV on 2", 2, modeset_routing(0, 0, 2, 0, 0, 0), {{DISP_TV_OUT_CNTL, 1u << 16 | 1u << 21, 1u << 16 | 1u << 21}}},
    });
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const GroupPair& g = GROUPS[k.group];
        start("", g.family);
        for (u32 off : {DISP_OUTPUT_CNTL, FP_GEN_CNTL, FP2_GEN_CNTL, LVDS_PLL_CNTL, TV_RGB_CNTL}) set_reg(off, 0xFFFFFFFFu);
        // Both CRTCs start disabled, so an enable bit found later was set by the routine.
        for (u32 off : {CRTC_GEN_CNTL, CRTC2_GEN_CNTL}) set_reg(off, 0);
        g.apply(k.r);
        // A case routes a single output, so exactly one CRTC is in use: if no field names CRTC2,
        // it is CRTC1 that must be running.
        const bool on2 = k.r.crt == 2 || k.r.tv == 2 || k.r.ext_tv == 2 || k.r.tmds == 2 || k.r.ext_tmds == 2 || k.r.lvds == 2;
        EXPECT_EQ(bit(CRTC_GEN_CNTL, 25), !on2) << "CRTC1 enabled";
        EXPECT_EQ(bit(CRTC2_GEN_CNTL, 25), on2) << "CRTC2 enabled";
        for (const Bits& b : k.bits) EXPECT_EQ(reg(b.reg) & b.mask, b.value) << std::hex << b.reg;
    }
}

// The CRTC2 half of a request is set with the library aimed at CRTC2: an
// 8 bpp mode loads CRTC2's palette and leaves CRTC1's alone.
TEST_F(DualCrtc, ACrtc2ModeSetAtEightBitsLoadsItsOwnPalette) {
    start();
    ASSERT_EQ(dualcrtc_open(), 1);
    sim::DisplayState& display = board().blocks().display;
    // Both palettes are emptied after the board is opened, so any nonzero entry was loaded by the
    // mode set below.
    for (auto& palette : display.palette) std::fill(std::begin(palette), std::end(palette), 0u);
    DUALCRTC_MODESET q{VGA, XGA, modeset_routing(2, 0, 0, 0, 0, 0)};
    // Palette loading is tied to 8 bits per pixel; this guards the premise should the shared mode
    // constant change.
    ASSERT_EQ(q.crtc2.bpp, 8);
    ASSERT_EQ(dualcrtc_openmode(&q), 1);
    EXPECT_TRUE(std::any_of(std::begin(display.palette[1]), std::end(display.palette[1]), [](u32 v) { return v != 0; }));
    EXPECT_TRUE(std::all_of(std::begin(display.palette[0]), std::end(display.palette[0]), [](u32 v) { return v == 0; }));
}

TEST_F(DualCrtc, TvPathsOfGroupsTwoAndThree) {
    // Group 2: a display table of revision 6 spares the VIPPAD1 pads for TV
    // on either CRTC, not for TV through the second DAC on CRTC2.
    start("board1.display_table = 6\n", is_hesper);
    ASSERT_EQ(dualcrtc_rom_table_check(), 1);
    // Routings 1 and 2 must produce no write to the three pad registers, while routing 4 must
    // produce some. The log restarts in each pass, so the counts do not add up across routings.
    for (i16 tv : {1, 2, 4}) {
        SCOPED_TRACE(tv);
        log();
        dualcrtc_apply_gen2(modeset_routing(0, tv, 0, 0, 0, 0));
        const int writes = writes_to(VIPPAD1_A) + writes_to(VIPPAD1_EN) + writes_to(VIPPAD1_MASK);
        EXPECT_EQ(writes > 0, tv == 4);
    }
    // With revision 7 the table check fails, and the same TV routing on CRTC1 that left the pads
    // alone above now sets pad enable bit 19.
    start("board1.display_table = 7\n", is_hesper);
    EXPECT_EQ(dualcrtc_rom_table_check(), 0);
    dualcrtc_apply_gen2(modeset_routing(0, 1, 0, 0, 0, 0));
    EXPECT_TRUE(bit(VIPPAD1_EN, 19));

    // Group 3: VIPPAD_A bit 0 by the TV path.
    start("", is_pardo);
    // Preset to 1 so that the clearing is visible. Direct TV clears the bit and turns the TV
    // master enable on; TV through the second DAC sets the bit again and turns that enable off.
    set_reg(VIPPAD_A, 1);
    dualcrtc_apply_gen3(modeset_routing(0, 1, 0, 0, 0, 0));
    EXPECT_FALSE(bit(VIPPAD_A, 0));
    EXPECT_TRUE(bit(TV_MASTER_CNTL, 31));
    dualcrtc_apply_gen3(modeset_routing(0, 3, 0, 0, 0, 0));
    EXPECT_TRUE(bit(VIPPAD_A, 0));
    EXPECT_TRUE(bit(VIPPAD_EN, 0));
    EXPECT_FALSE(bit(TV_MASTER_CNTL, 31));

    // -ftvon: TV on a CRTC clears TV_DAC_CNTL bits 24-26.
    dualcrtc_set_tv_dac_mask(0xF8FFFFFFu);
    set_reg(TV_DAC_CNTL, 0xFFFFFFFFu);
    dualcrtc_apply_gen3(modeset_routing(0, 2, 0, 0, 0, 0));
    EXPECT_EQ(reg(TV_DAC_CNTL), 0xF8FFFFFFu);
}

TEST_F(DualCrtc, RomTableCheckReadsOnlyTheRomImage) {
    struct Case {
        const char* text;
        i16 result;
    } cases[] = {
        {"board1.display_table = 6\n", 1},
        {"board1.display_table = none\n", 0},
        {"board1.display_table = 7\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        start(c.text);
        EXPECT_EQ(dualcrtc_rom_table_check(), c.result);
    }
    start("board1.display_table = 6\n");
    // The table is still valid on this board; moving the ROM address to the first byte past the
    // megabyte is enough to make the check fail.
    qrl_cfg.rom_seg = 0x100000;
    EXPECT_EQ(dualcrtc_rom_table_check(), 0) << "above the first megabyte";
    qrl_cfg.rom_seg = 0xC0000;
    u16 word = 0;
    // The start lies inside the image, but the second of the two bytes lies past it, so the length
    // has to be part of the bounds check.
    EXPECT_FALSE(dualcrtc_rom_read(board().desc().rom_size - 1, 2, &word)) << "past the image";
    EXPECT_TRUE(dualcrtc_rom_read(0, 2, &word));
    // The signature that opens a PC expansion ROM: bytes 0x55 and 0xAA, read as a little-endian
    // word.
    EXPECT_EQ(word, 0xAA55);
    // Two bytes from 0xFFFFF would reach 0x100000 and are refused; two from 0xFFFFE end on the
    // last byte of the megabyte and are allowed.
    EXPECT_FALSE(dualcrtc_low_read(0xFFFFF, 2, &word));
    EXPECT_TRUE(dualcrtc_low_read(0xFFFFE, 2, &word));
}

TEST_F(DualCrtc, GroupOneDrivesTheTvEncoderOnTheVipBus) {
    start("board1.vip0 = none\nboard1.vip2 = tv_encoder\n", is_ostra);
    vip_install();
    auto& encoder = *board().blocks().vip.devices[2];
    // Bit 0 is set beforehand, and the expected 0x80 afterwards shows that the routine cleared it
    // and kept bit 7.
    encoder.write(0x4C, 4, 0x81);
    log();
    dualcrtc_apply_gen1(modeset_routing(0, 3, 0, 0, 0, 0));
    EXPECT_EQ(encoder.read(0x4C, 4), 0x80u);
    std::vector<u32> devices;
    // Picks out the search for the encoder from writes to the address register: bit 13 set,
    // register number 0, device number in bits 14 and 15. Device 2 appears as 0xA000, and 0xA000
    // >> 14 & 3 gives 2. Repeats in a row are merged, so the list shows the order of devices and
    // not the number of accesses.
    for (const sim::AccessRecord& r : mmio())
        if (r.write && r.addr % 0x10000 == qrl_viph::VIPH_REG_ADDR && (r.value & 0x2000) && (r.value & 0xFFF) == 0)
            if (devices.empty() || devices.back() != (r.value >> 14 & 3)) devices.push_back(r.value >> 14 & 3);
    EXPECT_EQ(devices, (std::vector<u32>{1, 2})) << "found after reads of devices 1 and 2, never 3 or 0";
    EXPECT_EQ(reg(FP2_GEN_CNTL), 0x0A000008u);
}

}  // namespace
