// The display CRCs: the signatures the adapter takes of the pixel stream at
// its two DACs and at its digital outputs, paced on the vertical sync of the
// CRTC that drives the output.  Every control register a routine changes is
// read first and written back at the end (DAC_CNTL bit 18 of the digital
// outputs aside, which stays set).  Every wait gives up after the library's
// vertical-blank time-out, so a stopped CRTC yields a stale signature.
#include "primlib/engine2d/engine2d.h"
#include "qrl/cfg.h"
#include "qrl/debug.h"
#include "qrl/fifo.h"
#include "qrl/palette.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"
#include "platform/platform.h"
#include "shell/shell.h"

using namespace qrl_reg;

namespace {
constexpr u32 BIT(int n) { return 1u << n; }
constexpr u32 DAC_CRC_BITS = BIT(18) | BIT(19) | BIT(20);
constexpr u32 DAC_CRC_ARM = BIT(19);
constexpr u32 DAC_CRC_FIELD2 = BIT(20);
constexpr u32 DAC_DVO_CRC = BIT(18);
constexpr u32 CRTC_INTERLACE = BIT(1);
constexpr u32 TMDS_CRC_EN = BIT(30);
constexpr u32 FP_PULSE = 0x40;
constexpr u32 DVO_CRC_MASK = 0x7FFFFFFF;
constexpr u32 TMDS_CRC_MASK = 0x3FFFFFFF;

// One DAC signature routine: its control register, interlace source,
// pacing CRTC and signature pair.
struct DacCrc {
    u32 control, interlace_from;
    int crtc;
    u32 sig1, sig2;
};
constexpr DacCrc GETCRC{DAC_CNTL, CRTC_GEN_CNTL, 1, DAC_CRC_SIG1, DAC_CRC_SIG2};
constexpr DacCrc GETCRCTV{DAC_CNTL2, CRTC_GEN_CNTL, 1, DAC_CRC2_SIG1, DAC_CRC2_SIG2};
constexpr DacCrc GETCRCT2{DAC_CNTL2, CRTC_GEN_CNTL, 2, DAC_CRC2_SIG1, DAC_CRC2_SIG2};
constexpr DacCrc GETCRC2{DAC_CNTL, CRTC_GEN_CNTL, 2, DAC_CRC_SIG1, DAC_CRC_SIG2};
constexpr DacCrc GETCRC2_DAC2{DAC_CNTL2, CRTC2_GEN_CNTL, 2, DAC_CRC2_SIG1, DAC_CRC2_SIG2};

// k rising edges of the pacing CRTC's blank bit, then one falling edge.
void pace(int crtc, int rising) {
    if (crtc == 2) {
        QRL_wait_vblank2_end(rising);
        QRL_wait_vblank2(1);
    } else {
        QRL_wait_vblank_end(rising);
        QRL_wait_vblank(1);
    }
}

// Arms the signature with the bits of `field` and reads it after its frame.
u32 one_field(const DacCrc& d, u32 v, u32 field, int rising, u32* extra) {
    v = (v & ~DAC_CRC_BITS) | field;
    QRL_regw32(d.control, v);
    QRL_regw32(d.control, v | DAC_CRC_ARM);
    pace(d.crtc, rising);
    const u32 s1 = QRL_regr32(d.sig1);
    const u32 s2 = QRL_regr32(d.sig2);
    *extra = (s2 >> 16) & 0x3F;
    return (s1 & 0x3FF) | ((s1 >> 16) & 0x3FF) << 10 | (s2 & 0x3FF) << 20;
}

u32 dac_crc(const DacCrc& d, u32* extra_out) {
    const bool interlaced = (QRL_regr32(d.interlace_from) & CRTC_INTERLACE) != 0;
    const u32 saved = QRL_regr32(d.control);
    u32 extra = 0;
    u32 crc = one_field(d, saved, 0, interlaced ? 3 : 2, &extra);
    if (interlaced) {
        u32 extra2 = 0;
        crc += one_field(d, saved, DAC_CRC_FIELD2, 3, &extra2);
        extra |= extra2 << 16;
    }
    QRL_regw32(d.control, saved);
    if (extra_out != nullptr) *extra_out = extra;
    return crc;
}

// Bit 0 of the status register: one frame is 1 then 0; a sync is 0, 1, 0.
// Each is awaited for at most the vertical-blank time-out.
bool await_level(u32 status, u32 want, u32 start) { return QRL_wait_status_level(status, want, start); }
void frames(u32 status, u32 n) {
    for (u32 i = 0; i < n; ++i) {
        const u32 start = plat_ticks();
        if (!await_level(status, 1, start) || !await_level(status, 0, start)) return;
    }
}
void sync_on(u32 status) {
    const u32 start = plat_ticks();
    if (await_level(status, 0, start) && await_level(status, 1, start)) await_level(status, 0, start);
}

void pulse(u32 reg, u32 ctl) {
    QRL_regw32(reg, ctl | FP_PULSE);
    QRL_regw32(reg, ctl & ~FP_PULSE);
}

// The TMDS capture's set-up (steps 1 to 4 of QRL_output_crc, type 1).
struct TmdsCapture {
    u32 status, kept_fp, en, ctl;
};
TmdsCapture tmds_begin() {
    TmdsCapture t{};
    t.status = QRL_output_vsync_status(1);
    t.kept_fp = QRL_regr32(FP_GEN_CNTL);
    t.en = QRL_regr32(TMDS_CNTL);
    t.ctl = QRL_regr32(FP_GEN_CNTL);
    QRL_regw32(TMDS_CNTL, t.en & ~TMDS_CRC_EN);
    sync_on(t.status);
    pulse(FP_GEN_CNTL, t.ctl);
    return t;
}
void tmds_end(const TmdsCapture& t) {
    QRL_regw32(FP_GEN_CNTL, t.ctl);
    QRL_regw32(TMDS_CNTL, t.en);
    QRL_regw32(FP_GEN_CNTL, t.kept_fp);
}
u32 tmds_signature(const TmdsCapture& t) {
    QRL_regw32(TMDS_CNTL, t.en | TMDS_CRC_EN);
    frames(t.status, 2);
    return QRL_regr32(TMDS_CRC) & TMDS_CRC_MASK;
}

// The LVDS and second flat-panel capture (steps 1 to 8 and 11 of
// QRL_output_crc_dvo).  Types 2 and 3 keep FP2_GEN_CNTL too, which step 2
// changes.
struct DvoCapture {
    int type;
    u32 status, dac;
    u32 kept_lvds_gen, kept_lvds_pll, kept_fp2;
    u32 pulse_reg, enable_reg, enable_bit;
    u32 en, ctl;
};
DvoCapture dvo_begin(int type) {
    DvoCapture c{};
    c.type = type;
    c.status = QRL_output_vsync_status(type);
    c.dac = QRL_regr32(DAC_CNTL);
    c.kept_fp2 = QRL_regr32(FP2_GEN_CNTL);
    if (type == 2 || type == 3) {
        c.kept_lvds_gen = QRL_regr32(LVDS_GEN_CNTL);
        c.kept_lvds_pll = QRL_regr32(LVDS_PLL_CNTL);
        c.pulse_reg = LVDS_GEN_CNTL;
        c.enable_reg = LVDS_PLL_CNTL;
        c.enable_bit = BIT(20);
        QRL_regw32(LVDS_PLL_CNTL, type == 2 ? c.kept_lvds_pll & ~BIT(21) : c.kept_lvds_pll | BIT(21));
        QRL_regw32(FP2_GEN_CNTL, c.kept_fp2 & ~BIT(24));
    } else {
        QRL_regw32(FP2_GEN_CNTL, c.kept_fp2 | BIT(24));
        c.pulse_reg = c.enable_reg = FP2_GEN_CNTL;
        c.enable_bit = BIT(23);
    }
    c.en = QRL_regr32(c.enable_reg);
    c.ctl = QRL_regr32(c.pulse_reg);
    QRL_regw32(c.enable_reg, c.en & ~c.enable_bit);
    QRL_regw32(LVDS_DVO_CRC, DVO_CRC_MASK);
    QRL_regw32(DAC_CNTL, c.dac | DAC_DVO_CRC);
    sync_on(c.status);
    pulse(c.pulse_reg, c.ctl);
    QRL_regw32(c.enable_reg, c.en | c.enable_bit);
    return c;
}
void dvo_end(const DvoCapture& c) {
    QRL_regw32(c.pulse_reg, c.ctl);
    QRL_regw32(c.enable_reg, c.en);
    if (c.type == 2 || c.type == 3) {
        QRL_regw32(LVDS_GEN_CNTL, c.kept_lvds_gen);
        QRL_regw32(LVDS_PLL_CNTL, c.kept_lvds_pll);
    }
    QRL_regw32(FP2_GEN_CNTL, c.kept_fp2);
}

// Flushes the pixel cache, then reads a CRC into the current checksum.
u32 store(u32 (*read)()) {
    flushpc_flush();
    const u32 value = read();
    cl.var.checksums.main = value;
    return value;
}
}  // namespace

u32 QRL_getcrc(u32* extra) { return dac_crc(GETCRC, extra); }
u32 QRL_getcrctv(u32* extra) { return dac_crc(GETCRCTV, extra); }
u32 QRL_getcrct2(u32* extra) { return dac_crc(GETCRCT2, extra); }
u32 QRL_getcrc2(u32* extra) {
    if (QRL_cap(is_hesper) || QRL_cap(is_ilmar)) return QRL_getcrc2_dac2(extra);
    return dac_crc(GETCRC2, extra);
}
u32 QRL_getcrc2_dac2(u32* extra) {
    if (QRL_cfgptr->dualcrtc == nullptr) return 0;
    return dac_crc(GETCRC2_DAC2, extra);
}

u32 QRL_getcrc_crtc1() { return QRL_getcrc(nullptr); }
u32 QRL_getcrc_tv() { return QRL_getcrctv(nullptr); }
u32 QRL_getcrc_tv2() { return QRL_getcrct2(nullptr); }
u32 QRL_read_dac_crc() { return QRL_getcrc2(nullptr); }

u32 QRL_store_display_crc() { return store(QRL_getcrc_crtc1); }
u32 QRL_store_dac_crc() { return store(QRL_read_dac_crc); }
u32 QRL_store_tv_crc() { return store(QRL_getcrc_tv); }
u32 QRL_store_tv2_crc() { return store(QRL_getcrc_tv2); }

u32 QRL_output_vsync_status(int type) {
    u32 bit = 0;
    if (QRL_cap(is_hesper) || QRL_cap(is_ilmar)) {
        if (type == 1) bit = QRL_regr32(FP_GEN_CNTL) & BIT(13);
        if (type == 2 || type == 3) bit = QRL_regr32(LVDS_GEN_CNTL) & BIT(23);
        if (type == 4) bit = QRL_regr32(FP2_GEN_CNTL) & BIT(13);
        return bit != 0 ? CRTC2_STATUS : CRTC_STATUS;
    }
    u32 source = 0;
    if (type == 1) source = QRL_regr32(FP_GEN_CNTL) >> 10 & 3;
    if (type == 4) source = QRL_regr32(FP2_GEN_CNTL) >> 10 & 3;
    if ((type == 2 || type == 3) && QRL_cap(is_kessik_lum)) source = QRL_regr32(LVDS_PLL_CNTL) >> 18 & 3;
    if (source == 1) return CRTC2_STATUS;
    if (source == 3 && (QRL_regr32(DISP_OUTPUT_CNTL) >> 12 & 3) == 1) return CRTC2_STATUS;
    return CRTC_STATUS;
}

u32 QRL_output_crc(u16 n, int type) {
    QRL_assert(type >= 1 && type <= 4, "0", "getcrc", __LINE__);
    if (type != 1) return QRL_output_crc_dvo(n, type);
    const TmdsCapture t = tmds_begin();
    frames(t.status, n > 0 ? n - 1u : 0u);
    const u32 crc = tmds_signature(t);
    tmds_end(t);
    return crc;
}

u32 QRL_output_crc_dvo(u16 n, int type) {
    QRL_assert(type >= 2 && type <= 4, "0", "getcrc", __LINE__);
    const DvoCapture c = dvo_begin(type);
    frames(c.status, 2u + n);
    const u32 crc = QRL_regr32(LVDS_DVO_CRC) & DVO_CRC_MASK;
    dvo_end(c);
    return crc;
}

void QRL_capture_frame_crcs(u16 n, int type, u32* out) {
    QRL_assert(type >= 1 && type <= 4, "0", "getcrc", __LINE__);
    if (type != 1) return QRL_capture_frame_crcs_dvo(n, type, out);
    const TmdsCapture t = tmds_begin();
    auto series = [&](u32 first) {
        for (u32 i = 0; i < n / 2u; ++i) {
            out[2 * i + first] = tmds_signature(t);
            QRL_regw32(TMDS_CNTL, t.en & ~TMDS_CRC_EN);
        }
    };
    series(0);
    pulse(FP_GEN_CNTL, t.ctl);
    frames(t.status, 1);
    series(1);
    tmds_end(t);
}

void QRL_capture_frame_crcs_dvo(u16 n, int type, u32* out) {
    QRL_assert(type >= 2 && type <= 4, "0", "getcrc", __LINE__);
    const DvoCapture c = dvo_begin(type);
    frames(c.status, 1);
    for (u32 i = 0; i < n; ++i) {
        frames(c.status, 1);
        out[i] = QRL_regr32(LVDS_DVO_CRC) & DVO_CRC_MASK;
    }
    dvo_end(c);
}
