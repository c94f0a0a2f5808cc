// The TV-out tests' simulated board: an adapter of a chosen family with a
// dual-CRTC block, the VIP port installed and the log's writes on the
// memory-mapped, PLL and VIP buses.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "inc/crtc_timing.h"
#include "display/dualcrtc.h"
#include "display/dualcrtc_services.h"
#include "display/tvout.h"
#include "display/tvout_params.h"
#include "tests/qrl/display_fixture.h"
#include "qrl/fifo.h"
#include "qrl/openmode.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"
#include "shell/shell.h"
#include "videoin/vip.h"

using namespace qrl_reg;


inline std::vector<std::string>& logged() {
    static std::vector<std::string> lines;
    return lines;
}

// A write as the register sees it: memory-mapped, PLL (by index) or VIP
// (a register of the device the VIP port addresses).
struct BusWrite {
    enum Bus { Mmio, Pll, Vip } bus;
    u32 reg;
    u32 value;
    int width;
};

// A timing row of a mode: only the display fields are read.
inline CRTC_TIMING timing(u8 h_disp, u16 v_disp) {
    CRTC_TIMING t{};
    t.h_disp = h_disp;
    t.v_disp = v_disp;
    return t;
}

inline DUALCRTC_ROUTING routing(i16 crt, i16 tv, i16 ext_tv = 0, i16 tmds = 0, i16 ext_tmds = 0, i16 lvds = 0) {
    return DUALCRTC_ROUTING{crt, tv, ext_tv, tmds, ext_tmds, lvds, {0, 0}};
}

// A set by its own name's parts.
inline const TvoutParamSet* set_of(TvoutGroup g, TvoutStandard s, int w, int l) {
    for (const TvoutParamSet& set : TVOUT_PARAM_SETS)
        if (set.group == g && set.standard == s && set.width == w && set.lines == l) return &set;
    return nullptr;
}

inline CRTC_PARAMETERS set_record(TvoutGroup g, TvoutStandard s, int w, int l) {
    CRTC_PARAMETERS p{};
    tvout_params_fill(*set_of(g, s, w, l), &p);
    return p;
}

class TvOut : public DisplayTest {
  protected:
    void start(const std::string& text, int family, i16 standard = 1) {
        open(text);
        qrl_cfg.caps[family] = 1;
        qrl_cfg.dualcrtc = &dualcrtc_block;
        qrl_cfg.tv_standard = standard;
        vip_install();
        logged().clear();
        qrl_hooks.log_print = [](const char* text) { logged().push_back(text); };
    }
    void log() {
        machine().access_log.clear();
        machine().log_accesses = true;
    }
    static bool vip_port(u32 off) {
        using namespace qrl_viph;
        const u32 d = off & ~3u;
        return d == VIPH_REG_ADDR || d == VIPH_REG_DATA || d == I2C_CNTL_1 || d == VIPH_CONTROL || d == VIPH_DV_LAT ||
               d == VIPH_DMA_CHUNK || d == VIPH_TIMEOUT_STAT || d == DMA_VIPH_CHUNK_0 || d == DMA_VIPH_CHUNK_1_VAL;
    }
    // The log's writes on the three buses, in order.
    std::vector<BusWrite> writes() {
        std::vector<BusWrite> out;
        u32 pll_index = 0, vip_addr = 0;
        for (const sim::AccessRecord& a : machine().access_log) {
            if (a.kind != sim::AccessRecord::Mmio || !a.write) continue;
            const u32 off = a.addr % 0x10000;
            if (off == CLOCK_CNTL_INDEX) {
                pll_index = a.value;
            } else if (off == CLOCK_CNTL_DATA) {
                if (pll_index & 0x80) out.push_back({BusWrite::Pll, pll_index & 0x7F, a.value, a.width});
            } else if (off == qrl_viph::VIPH_REG_ADDR) {
                vip_addr = a.value;
            } else if (off == qrl_viph::VIPH_REG_DATA) {
                if (!(vip_addr & 0x2000)) out.push_back({BusWrite::Vip, vip_addr & 0xFFF, a.value, a.width});
            } else if (!vip_port(off)) {
                out.push_back({BusWrite::Mmio, off, a.value, a.width});
            }
        }
        return out;
    }
    std::vector<BusWrite> writes_on(BusWrite::Bus bus) {
        std::vector<BusWrite> out;
        for (const BusWrite& w : writes())
            if (w.bus == bus) out.push_back(w);
        return out;
    }
    // The last value written to a register of a bus, or ~0 when none.
    u32 last(BusWrite::Bus bus, u32 reg) {
        u32 v = ~0u;
        for (const BusWrite& w : writes())
            if (w.bus == bus && w.reg == reg) v = w.value;
        return v;
    }
    int vip_reads_of(u32 reg) {
        int n = 0;
        for (const sim::AccessRecord& a : machine().access_log)
            if (a.kind == sim::AccessRecord::Mmio && a.write && a.addr % 0x10000 == qrl_viph::VIPH_REG_ADDR &&
                (a.value & 0x2000) && (a.value & 0xFFF) == reg)
                ++n;
        return n;
    }
    sim::TvEncoder& encoder() { return static_cast<sim::TvEncoder&>(*board().blocks().vip.devices[0]); }
};

inline const char* const VIP_ENCODER = "board1.vip0 = tv_encoder\n";
