// The screen checksum: the displayed surface read back with the processor
// and reduced to one value, visible dwords and line padding summed apart.
#include "display/dualcrtc.h"
#include "display/dualcrtc_services.h"
#include "primlib/engine2d/engine2d.h"
#include "shell/errors.h"
#include "shell/prompt.h"
#include "qrl/debug.h"
#include "qrl/fifo.h"
#include "qrl/openapp.h"
#include "qrl/pixel.h"
#include "platform/platform.h"
#include "shell/runner.h"
#include "shell/shell.h"

namespace {
constexpr u32 CRC_START = 0x10211021;

u32 pixel_mask(i16 depth) {
    if (!cl.chksummask) return 0xFFFFFFFF;
    const u32 m = cl.var.chksum_mask & 0xFF;
    switch (depth) {
        case 4: {
            u32 v = 0;
            for (int i = 0; i < 8; ++i) v |= m << (4 * i);
            return v;
        }
        case 8:
        case 16:
        case 24: return m | m << 8 | m << 16 | m << 24;
        case 32: return m | m << 8 | m << 16 | 0xFF000000u;
        default: return 0xFFFFFFFF;
    }
}

// The CRC step over a run of visible dwords: a rotate through the masked
// dword and a running sum.  Each step needs the previous crc and sum.
void crc_run(const u32* p, u32 n, u32 mask, u32& c, u32& sum) {
    for (u32 i = 0; i < n; ++i) {
        const u32 v = p[i] & mask;
        c = ((v ^ (c << 1)) & 0xFFFFFFFEu) | (c >> 31);
        sum += c;
        c = sum;
    }
}

// The masked sum over a run of dwords.  With every bit kept the mask drops
// out and the sum is a plain one the compiler can spread across lanes.
u32 masked_sum_run(const u32* p, u32 n, u32 mask, u32 sum) {
    if (mask == 0xFFFFFFFFu) {
        for (u32 i = 0; i < n; ++i) sum += p[i];
        return sum;
    }
    for (u32 i = 0; i < n; ++i) sum = (sum + p[i]) & mask;
    return sum;
}
}  // namespace

// The visible dwords of each line by the CRC step or the masked sum;
// padding dwords by a masked sum of their own.  Taken a line at a time,
// its visible run then its padding run.
u32 chksum_accumulate(const u32* p, u32 total, u32 per_line, u32 visible, u32 mask, bool crc) {
    u32 c = CRC_START, sum = 0, pad = 0;
    const u32 shown = visible < per_line ? visible : per_line;
    for (u32 i = 0; i < total; i += per_line) {
        const u32 left = total - i;
        const u32 line = left < per_line ? left : per_line;
        const u32 seen = shown < line ? shown : line;
        if (crc) crc_run(p + i, seen, mask, c, sum);
        else sum = masked_sum_run(p + i, seen, mask, sum);
        pad = masked_sum_run(p + i + seen, line - seen, mask, pad);
    }
    return sum + pad;
}

u32 QRL_compute_checksum(const CHKSUM_AREA* area, i16 kind) {
    const QRL_CFG* a = area->cfg;
    const u32 mask = pixel_mask(a->depth);
    QRL_CFG copy;
    QRL_copy_cfg(&copy);
    const bool dual = copy.dualcrtc != nullptr;
    const i16 before = dual ? dualcrtc_current_crtc() : 0;
    if (dual) {
        if (kind & 2) dualcrtc_select_crtc2();
        else dualcrtc_select_crtc1();
    }
    flushpc_flush();
    const u32 total = (u32(u16(area->pitch)) * u32(area->lines) * u32(a->depth)) >> 5;
    const u32 per_line = (QRL_pixel_address(0, 1) - QRL_pixel_address(0, 0)) >> 2;
    const u32 visible = (QRL_pixel_address(a->xres, 0) - QRL_pixel_address(0, 0)) >> 2;
    const u32* p = reinterpret_cast<const u32*>(plat_lin(a->fb_pointer + a->surface_offset));
    const u32 result = chksum_accumulate(p, total, per_line == 0 ? 1 : per_line, visible, mask, kind & 1);
    // The CRTC2 field is the one the mode-pair runner stores for CRTC2.
    if (dual && (kind & 2)) cl.var.checksums.crtc2_main = result;
    else cl.var.checksums.main = result;
    if (dual && before == 1) dualcrtc_select_crtc1();
    if (dual && before == 2) dualcrtc_select_crtc2();
    return result;
}

u32 QRL_checksum_sum(const CHKSUM_AREA* a) { return QRL_compute_checksum(a, 0); }
u32 QRL_checksum_crc(const CHKSUM_AREA* a) { return QRL_compute_checksum(a, 1); }
u32 QRL_checksum_sum2(const CHKSUM_AREA* a) { return QRL_compute_checksum(a, 2); }
u32 QRL_checksum_crc2(const CHKSUM_AREA* a) { return QRL_compute_checksum(a, 3); }

u32 QRL_expected_checksum(const TEST* test) {
    QRL_assert(test->checksums != nullptr, "test->checksums", "chksum", __LINE__);
    return test->checksums[test->slot];
}

namespace {
void verify(TEST* test, u16 code, i16* screen_error, i16* error, i16* abort, u32* repeat, i16 kind) {
    QRL_assert(test != nullptr, "test != NULL", "chksum", __LINE__);
    QRL_assert(screen_error != nullptr, "screen_error != NULL", "chksum", __LINE__);
    QRL_assert(error != nullptr, "error != NULL", "chksum", __LINE__);
    QRL_assert(abort != nullptr, "abort != NULL", "chksum", __LINE__);
    QRL_assert(repeat != nullptr, "current_repeat_count != NULL", "chksum", __LINE__);
    const u32 expected = QRL_expected_checksum(test);
    const CHKSUM_AREA area{test->cfg->pitch, test->cfg->yres, test->cfg};
    const u32 value = QRL_compute_checksum(&area, kind);
    if (value != expected) shell_report_test_error(screen_error, error, static_cast<i16>(code), test, expected, value, nullptr);
    test->var->subtest_current = static_cast<i32>(*repeat);
    test->subtest_state = *screen_error;
    test->screen_map = 0;
    *abort = shell_subtest_prompt(test);
    if (*abort == 1) *repeat = static_cast<u32>(test->var->subtest_repeat);
}
}  // namespace

void QRL_verify_checksum(TEST* t, u16 code, i16* s, i16* e, i16* a, u32* r) { verify(t, code, s, e, a, r, 1); }
void QRL_verify_checksum2(TEST* t, u16 code, i16* s, i16* e, i16* a, u32* r) { verify(t, code, s, e, a, r, 3); }
