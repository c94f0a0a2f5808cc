// The VIP host port.
#include "videoin/vip.h"

#include <initializer_list>

#include "decoder_regs/register_names.h"
#include "platform/platform.h"
#include "qrl/cfg.h"
#include "qrl/regaccess.h"
#include "inc/zel_product.h"

using namespace qrl_viph;

namespace {
constexpr u32 READ_CYCLE = 1u << 13;
constexpr u32 STAT_TIMEOUT = 0x10;
constexpr u8 HOLD = 0x01;
constexpr u32 DMA_ABORT_ALL = 0x000F0000;
constexpr u32 WAIT_SECONDS = 2;
constexpr VipConfig START_CONFIG = {2, 15, 0, 0, 0, 0};

// The automatic accessors' set-up, device and ready flag, and whether their
// search found no device since the port was last set up from outside.
VipConfig auto_config = START_CONFIG;
u8 auto_device = 0;
u8 auto_ready = 0;
bool auto_absent = false;

// Waits while the port is busy, for about two seconds of calendar time.
void wait_not_busy() {
    const u32 deadline = plat_time() + WAIT_SECONDS;
    while ((QRL_regr32(VIPH_CONTROL) & qrl_field::VIPH_CONTROL_CYCLE_BUSY.mask()) && plat_time() < deadline) {
    }
}

bool cycle_failed() {
    return (QRL_regr16(VIPH_CONTROL) & qrl_field::VIPH_CONTROL_CYCLE_BUSY.mask()) ||
           (QRL_regr8(VIPH_TIMEOUT_STAT) & STAT_TIMEOUT);
}

void clear_timeout() { QRL_regw8(VIPH_TIMEOUT_STAT, static_cast<u8>(QRL_regr8(VIPH_TIMEOUT_STAT) | STAT_TIMEOUT)); }

u32 read_data(u8 width) {
    switch (width) {
        case 1: return QRL_regr8(VIPH_REG_DATA) & 0xFF;
        case 2: return QRL_regr16(VIPH_REG_DATA) & 0xFFFF;
        case 4: return QRL_regr32(VIPH_REG_DATA);
        default: return 0;
    }
}

// Engine clock e over divider d + 1, in whole MHz.
u32 vip_clock(u32 e, u32 d) { return e / (d + 1); }
bool in_range(u32 f) { return f >= 25 && f <= 33; }
u32 distance(u32 f) { return f < 25 ? 25 - f : f > 33 ? f - 33 : 0; }

// The divider search.  An engine clock with no divider in 25-33 MHz makes
// the steps go round: the search stops when a divider comes back and keeps
// the one nearest the range (the larger on a tie).  A clock of 0 MHz keeps
// the caller's divider.
u32 search_divider(u32 e, u32 d) {
    if (e == 0) return d;
    bool seen[256] = {};
    u32 best = d;
    for (;;) {
        if ((1000 / e) * d < 24) ++d;
        if (vip_clock(e, d) < 25) --d;
        if (vip_clock(e, d) > 33) ++d;
        if (in_range(vip_clock(e, d))) return d;
        const u32 dist = distance(vip_clock(e, d)), best_dist = distance(vip_clock(e, best));
        if (dist < best_dist || (dist == best_dist && d > best)) best = d;
        if (d >= 256 || seen[d]) return best;
        seen[d] = true;
    }
}

u16 rom_word(u32 linear) { return plat_peek16(linear); }

void init_port(VipConfig* cfg);

// True when the accessors have a device.  A search that finds none costs
// seconds of waits on a stuck port; it is not made again on every access
// (start-up writes a hundred defaults) but only after the next vip_init.
bool auto_setup() {
    if (auto_ready) return true;
    if (auto_absent) return false;
    auto_config = START_CONFIG;
    init_port(&auto_config);
    auto_device = vip_find_device();
    if (vip_check_device(auto_device, zel_product::VENDOR_ID)) auto_ready = 1;
    else auto_absent = true;
    return auto_ready != 0;
}

void init_port(VipConfig* cfg) {
    const u32 e = QRL_cfgptr->ikos ? 66 : vip_engine_clock();
    cfg->clkdiv = search_divider(e, cfg->clkdiv);
    const u32 control = (QRL_regr32(VIPH_CONTROL) & 0xE0F0FF00) | ((cfg->clkdiv | 1) & 0xFF) |
                        (cfg->maxwait & 0xF) << 16 | 0x300000 | (cfg->dev0bus & 1) << 24 | (cfg->dev1bus & 1) << 25 |
                        (cfg->dev2bus & 1) << 26 | (cfg->dev3bus & 1) << 27;
    QRL_regw32(VIPH_CONTROL, control);
    QRL_regw32(VIPH_DV_LAT, 0x444400FF);
    QRL_regw32(VIPH_DMA_CHUNK, 0x151);
    QRL_regw32(qrl_reg::DMA_VIPH_CHUNK_0, QRL_regr32(qrl_reg::DMA_VIPH_CHUNK_0) & 0xFFDFFFFF);
    QRL_regw32(qrl_reg::DMA_VIPH_CHUNK_1_VAL, 0x01010101);
    QRL_regw32(I2C_CNTL_1, 0);
}
}  // namespace

u32 vip_engine_clock() {
    const u32 rom = (QRL_regr32(qrl_reg::BIOS_1_SCRATCH) & 0xFFFF) * 16;
    const u32 info = rom + rom_word(rom + 0x48);
    (void)plat_peek8(info);
    const u32 pll = rom + rom_word(info + 0x30);
    (void)plat_peek8(pll);
    return rom_word(pll + 8) / 100u;
}

void vip_init(VipConfig* cfg) {
    auto_absent = false;
    init_port(cfg);
}

void vip_abort() {
    const u32 deadline = plat_time() + WAIT_SECONDS;
    QRL_regw32(VIPH_DMA_CHUNK, QRL_regr32(VIPH_DMA_CHUNK) | DMA_ABORT_ALL);
    for (u32 reg : {VIPH_CH0_ABCNT, VIPH_CH1_ABCNT, VIPH_CH2_ABCNT, VIPH_CH3_ABCNT})
        while (QRL_regr32(reg) != 0 && plat_time() < deadline) {
        }
    QRL_regw32(VIPH_DMA_CHUNK, QRL_regr32(VIPH_DMA_CHUNK) & ~DMA_ABORT_ALL);
}

int vip_read(u8 device, u16 address, u32* value, u8 width) {
    clear_timeout();
    QRL_regw32(VIPH_REG_ADDR, static_cast<u32>(device & 3) << 14 | READ_CYCLE | (address & 0xFFF));
    wait_not_busy();
    QRL_regw8(VIPH_TIMEOUT_STAT_HOLD_BYTE, static_cast<u8>(QRL_regr8(VIPH_TIMEOUT_STAT_HOLD_BYTE) & ~HOLD));
    (void)read_data(width);  // starts the device cycle
    wait_not_busy();
    QRL_regw8(VIPH_TIMEOUT_STAT_HOLD_BYTE, static_cast<u8>(QRL_regr8(VIPH_TIMEOUT_STAT_HOLD_BYTE) | HOLD));
    const u32 v = read_data(width);
    if (cycle_failed()) {
        *value = 0;
        return 0;
    }
    *value = v;
    return 1;
}

int vip_write(u8 device, u16 address, u32 value, u8 width) {
    clear_timeout();
    QRL_regw32(VIPH_REG_ADDR, static_cast<u32>(device & 3) << 14 | (address & 0xFFF));
    wait_not_busy();
    switch (width) {
        case 1: QRL_regw8(VIPH_REG_DATA, static_cast<u8>(value)); break;
        case 2: QRL_regw16(VIPH_REG_DATA, static_cast<u16>(value)); break;
        case 4: QRL_regw32(VIPH_REG_DATA, value); break;
        default: break;
    }
    wait_not_busy();
    return cycle_failed() ? 0 : 1;
}

int vip_check_device(u8 device, u16 vendor) {
    VipConfig cfg = START_CONFIG;
    init_port(&cfg);
    QRL_regw32(VIPH_TIMEOUT_STAT, QRL_regr32(VIPH_TIMEOUT_STAT) | STAT_TIMEOUT);
    u32 v = 0;
    vip_read(device, qrl_decoder::VIP_VENDOR_DEVICE_ID, &v, 4);
    return (v & 0xFFFF) == vendor ? 1 : 0;
}

u8 vip_find_device() {
    VipConfig cfg = START_CONFIG;
    init_port(&cfg);
    for (u8 device : {1, 2, 3, 0}) {
        u32 v = 0;
        if (vip_read(device, qrl_decoder::VIP_VENDOR_DEVICE_ID, &v, 2) && v == zel_product::VENDOR_ID) return device;
    }
    return 4;
}

// Without a device a read gives 0 and a write is dropped, at once.
u32 vip_auto_read32(u16 address) {
    u32 v = 0;
    if (auto_setup()) vip_read(auto_device, address, &v, 4);
    return v;
}

void vip_auto_write32(u16 address, u32 value) {
    if (auto_setup()) vip_write(auto_device, address, value, 4);
}

u8 vip_auto_read8(u16 address) {
    u32 v = 0;
    if (auto_setup()) vip_read(auto_device, address, &v, 1);
    return static_cast<u8>(v);
}

void vip_auto_write8(u16 address, u8 value) {
    if (auto_setup()) vip_write(auto_device, address, value, 1);
}

namespace {
u8 access_read8(u32 reg) { return vip_auto_read8(static_cast<u16>(reg)); }
u32 access_read32(u32 reg) { return vip_auto_read32(static_cast<u16>(reg)); }
void access_write8(u32 reg, u8 v) { vip_auto_write8(static_cast<u16>(reg), v); }
void access_write32(u32 reg, u32 v) { vip_auto_write32(static_cast<u16>(reg), v); }
}  // namespace

void vip_install() { qrl_vip_access = {access_read8, access_read32, access_write8, access_write32}; }

void vip_reset_state() {
    auto_config = START_CONFIG;
    auto_device = 0;
    auto_ready = 0;
    auto_absent = false;
}
