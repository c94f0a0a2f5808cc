// The configuration record, adapter detection and the chip capability words.
#include <cstdio>
#include <cstring>

#include "cfg.h"
#include "display/dualcrtc.h"
#include "pcilib.h"
#include "platform.h"
#include "regaccess.h"
#include "rom.h"
#include "zel_product.h"

using namespace qrl_reg;

QRL_CFG qrl_cfg{};
QRL_CFG* QRL_cfgptr = &qrl_cfg;
QRL_DEVICE_ENTRY qrl_device_table[QRL_MAX_DEVICES];

int (*QRL_debug_flag_fn)() = nullptr;
void (*QRL_log_print_fn)(const char* text) = nullptr;
void (*QRL_save_text_mode_fn)() = nullptr;
void (*QRL_regname_select_fn)() = nullptr;

u16 QRL_version() { return QRL_VERSION; }

// ---------------------------------------------------------------------------
// Force setters.
#define QRL_FORCE_FLAG(name, field)                   \
    void QRL_force_##name##_on() { QRL_cfgptr->field = 1; } \
    void QRL_force_##name##_off() { QRL_cfgptr->field = 0; }

QRL_FORCE_FLAG(bndn, force_bndn)
QRL_FORCE_FLAG(chipid, force_chipid)
QRL_FORCE_FLAG(iobase, force_iobase)
QRL_FORCE_FLAG(regtest_skip, force_regtest_skip)
QRL_FORCE_FLAG(romseg, force_romseg)
QRL_FORCE_FLAG(rominst, force_rominst)
QRL_FORCE_FLAG(membase, force_membase)
QRL_FORCE_FLAG(regbase, force_regbase)
QRL_FORCE_FLAG(memsize, force_memsize)
QRL_FORCE_FLAG(regapsize, force_regapsize)
QRL_FORCE_FLAG(memapsize, force_memapsize)
QRL_FORCE_FLAG(agpapoff, force_agpapoff)
QRL_FORCE_FLAG(pitch_align, force_pitch_align)
#undef QRL_FORCE_FLAG

void QRL_set_forced_bndn(u8 bus, u8 devfn) {
    QRL_cfgptr->forced_bn = bus;
    QRL_cfgptr->forced_dn = devfn;
}
void QRL_set_forced_chipid(u32 id) { QRL_cfgptr->forced_chipid = id; }
void QRL_set_forced_iobase(u16 port) { QRL_cfgptr->forced_iobase = port; }
void QRL_set_forced_romseg(u32 linear) { QRL_cfgptr->forced_romseg = linear; }
void QRL_set_forced_rominst(i16 instance) { QRL_cfgptr->forced_rominst = instance; }
void QRL_set_forced_membase(u32 base) { QRL_cfgptr->forced_membase = base; }
void QRL_set_forced_regbase(u32 base) { QRL_cfgptr->forced_regbase = base; }
void QRL_set_forced_memsize(u32 bytes) { QRL_cfgptr->forced_memsize = bytes; }
void QRL_set_forced_regapsize(u32 bytes) { QRL_cfgptr->forced_regapsize = bytes; }
void QRL_set_forced_memapsize(u32 bytes) { QRL_cfgptr->forced_memapsize = bytes; }
void QRL_set_forced_agpapoff(u32 offset) { QRL_cfgptr->forced_agpapoff = offset; }
void QRL_set_forced_pitch_align(i16 align) { QRL_cfgptr->forced_pitch_align = align; }
void QRL_windetect_off() { QRL_cfgptr->windetect_off = 1; }
void QRL_windetect_on() { QRL_cfgptr->windetect_off = 0; }
void QRL_set_agp_flag() { QRL_cfgptr->agp_flag = 1; }
void QRL_clear_agp_flag() { QRL_cfgptr->agp_flag = 0; }
void QRL_set_norom(i16 flag) { QRL_cfgptr->norom = flag & 1; }

// ---------------------------------------------------------------------------
// Capability words.
namespace {
namespace zp = zel_product;

template <size_t N>
int index_in(const u16 (&ids)[N], u16 id) {
    for (size_t i = 0; i < N; ++i)
        if (ids[i] == id) return static_cast<int>(i);
    return -1;
}

struct CapBuilder {
    u16* w;
    bool match = false;
    const QRL_CFG& c;
    void set(int at) { w[at] = 1; }
    void mark(int at) {
        w[at] = 1;
        match = true;
    }
    bool any(int first, int count) const {
        for (int i = 0; i < count; ++i)
            if (w[first + i]) return true;
        return false;
    }
    // version, minor, revision id of the chip
    bool rev(u16 version, u16 minor, u16 rev_id) const {
        return c.chip_version == version && c.chip_minor == minor && c.chip_rev_id == rev_id;
    }
};

// Family A: family word, 5 x (step word + 4 device-step words).
void caps_fam_a(CapBuilder& b, u16 id) {
    const int d = index_in(zp::FAM_A, id);
    for (int s = 0; s < 5; ++s) {
        const int step = is_fam_a + 1 + 5 * s;
        const bool hit = s < 4 ? b.rev(0, 0, static_cast<u16>(s)) : b.rev(1, 0, 0);
        if (d >= 0 && hit) b.mark(step + 1 + d);
        if (b.any(step + 1, 4)) b.set(step);
        if (b.w[step]) b.set(is_fam_a);
    }
}

// A Fen member: member word; per step: step word, device-step word, unused.
void caps_fen(CapBuilder& b, int base, u16 member, u16 id) {
    if (id != member) return;
    b.mark(base);
    for (int s = 0; s < 2; ++s)
        if (b.rev(0, 0, static_cast<u16>(s))) {
            b.mark(base + 2 + 3 * s);
            b.set(base + 1 + 3 * s);
        }
}

// Ostra / Pardo: family word, N device words, 3 x (step word + N device-step words).
template <size_t N>
void caps_devices_steps(CapBuilder& b, int base, const u16 (&ids)[N], u16 id) {
    const int n = static_cast<int>(N);
    const int d = index_in(ids, id);
    if (d < 0) return;
    b.mark(base + 1 + d);
    for (int s = 0; s < 3; ++s) {
        const int step = base + 1 + n + s * (n + 1);
        if (b.rev(0, 0, static_cast<u16>(s))) {
            b.mark(step + 1 + d);
            b.set(step);
        }
    }
    b.set(base);
}

void caps_igp1(CapBuilder& b, u16 id) {
    const QRL_CFG& c = b.c;
    const int dev_words[2] = {igp1_x, igp1_y};
    const u16 dev_ids[2] = {zp::IGP1_X, zp::IGP1_Y};
    for (int k = 0; k < 2; ++k) {
        if (id != dev_ids[k]) continue;
        b.mark(dev_words[k]);
        for (int s = 0; s < 2; ++s)
            if (b.rev(0, static_cast<u16>(s), 0)) b.mark(dev_words[k] + 1 + s);
    }
    static const u16 host_steps[5][2] = {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {2, 1}};
    const int host_words[2] = {igp1_h1, igp1_h2};
    const u16 host_ids[2] = {zp::IGP1_H1, zp::IGP1_H2};
    for (int k = 0; k < 2; ++k) {
        if (c.host_type == 0 || c.host_type != host_ids[k]) continue;
        b.mark(host_words[k]);
        for (int s = 0; s < 5; ++s)
            if (c.host_version == host_steps[s][0] && c.host_minor == host_steps[s][1]) b.mark(host_words[k] + 1 + s);
    }
    if ((b.w[igp1_x] || b.w[igp1_y]) && (b.w[igp1_h1] || b.w[igp1_h2])) b.set(is_igp1);
}

// Family B and its twin C.
void caps_fam_bc(CapBuilder& b, u16 id) {
    struct Fam {
        const u16* ids;
        int word, step1, step2;
    } fams[2] = {{zp::FAM_B, is_fam_b, fam_b_step1, fam_b_step2}, {zp::FAM_C, is_fam_c, fam_c_step1, fam_c_step2}};
    for (const Fam& f : fams) {
        int d = -1;
        for (int i = 0; i < 2; ++i)
            if (f.ids[i] == id) d = i;
        if (d < 0) continue;
        b.mark(f.word);
        if (b.rev(0, 0, 0)) {
            b.mark(f.step1 + 1 + d);
            b.set(f.step1);
        }
        if (b.rev(0, 0, 1)) {
            b.mark(f.step2 + 1 + d);
            b.set(f.step2);
        }
    }
}

void caps_igp2(CapBuilder& b, u16 id) {
    const QRL_CFG& c = b.c;
    if (id == zp::IGP2_X || id == zp::IGP2_Y) {
        const int word = id == zp::IGP2_X ? igp2_x : igp2_y;
        b.mark(word);
        if (b.rev(0, 0, 0)) b.mark(word + 1);
    }
    if (c.host_type != 0 && c.host_type == zp::IGP2_H3) {
        b.mark(igp2_h3);
        for (int s = 0; s < 3; ++s)
            if (c.host_version == 0 && c.host_minor == s) b.mark(igp2_h3 + 1 + s);
    }
    if (c.host_type != 0 && c.host_type == zp::IGP2_H4) b.mark(igp2_h4);
    if ((b.w[igp2_x] || b.w[igp2_y]) && (b.w[igp2_h3] || b.w[igp2_h4])) b.set(is_igp2);
}

void caps_hesper(CapBuilder& b, u16 id) {
    const int series_word[2] = {is_hesper_s1, is_hesper_s2};
    const int step_series[2][2] = {{hesper_s1_step1, hesper_s2_step1}, {hesper_s1_step2, hesper_s2_step2}};
    const int step_word[2] = {hesper_step1, hesper_step2};
    for (int sr = 0; sr < 2; ++sr) {
        const int d = sr == 0 ? index_in(zp::HESPER_S1, id) : index_in(zp::HESPER_S2, id);
        if (d < 0) continue;
        b.mark(series_word[sr] + 1 + d);
        b.set(series_word[sr]);
        b.set(is_hesper);
        for (int s = 0; s < 2; ++s)
            if (b.rev(0, static_cast<u16>(s), 0)) {
                b.mark(step_series[s][sr] + 1 + d);
                b.set(step_series[s][sr]);
                b.set(step_word[s]);
            }
    }
}

// Ilmar and Kessik/Lum: family, series 1 + 16, series 2 + 16, two step
// blocks (block word, per series a series-step word + 16 device-step words).
// Only the second block is set by the rules.
void caps_big_family(CapBuilder& b, int family, int s1, int s2, int blk2, const u16 (&ids1)[16],
                     const u16 (&ids2)[16], u16 id) {
    const int series_word[2] = {s1, s2};
    const int block_series[2] = {blk2 + QRL_CAP_BLOCK_S1, blk2 + QRL_CAP_BLOCK_S2};
    for (int sr = 0; sr < 2; ++sr) {
        const int d = sr == 0 ? index_in(ids1, id) : index_in(ids2, id);
        if (d < 0) continue;
        b.mark(series_word[sr] + 1 + d);
        b.set(series_word[sr]);
        b.set(family);
        if (b.c.chip_version == 0 && b.c.chip_rev_id == 0 && (b.c.chip_minor == 0 || b.c.chip_minor == 1)) {
            b.mark(block_series[sr] + 1 + d);
            b.set(block_series[sr]);
            b.set(blk2);
        }
    }
}

void caps_igp3(CapBuilder& b, u16 id) {
    const QRL_CFG& c = b.c;
    const int a_step1 = is_igp3 + 7, b_step1 = is_igp3 + 11, host_step1 = is_igp3 + 15;
    const int a_step2 = is_igp3 + 21, b_step2 = is_igp3 + 25, host_step2 = is_igp3 + 29;
    const int a_step1_word = is_igp3 + 4, b_step1_word = is_igp3 + 6;
    const int da = index_in(zp::IGP3_A, id), db = index_in(zp::IGP3_B, id);
    for (int s = 0; s < 2; ++s) {
        if (!b.rev(0, static_cast<u16>(s), 0)) continue;
        if (da >= 0) b.mark((s == 0 ? a_step1 : a_step2) + da);
        if (db >= 0) b.mark((s == 0 ? b_step1 : b_step2) + db);
    }
    if (b.any(a_step1, 4)) b.set(a_step1_word);
    if (b.any(b_step1, 4)) b.set(b_step1_word);
    if (da >= 0 || b.w[a_step1_word] || b.any(a_step2, 4)) {
        b.match = true;
        b.set(is_igp3_a);
    }
    if (db >= 0 || b.w[b_step1_word] || b.any(b_step2, 4)) {
        b.match = true;
        b.set(is_igp3_b);
    }
    const int h = c.host_type != 0 ? index_in(zp::IGP3_HOSTS, c.host_type) : -1;
    if (h >= 0) {
        b.match = true;
        if (c.host_minor == 0) b.mark(host_step1 + h);
        if (c.host_minor == 1) b.mark(host_step2 + h);
        if (h == 0) b.set(igp3_host);
    }
    if ((b.w[is_igp3_a] || b.w[is_igp3_b]) && b.w[igp3_host]) b.set(is_igp3);
}
}  // namespace

void QRL_chip_caps() {
    QRL_CFG& c = *QRL_cfgptr;
    u8 host_revision = 0;
    pci_read_byte(0, 0, 0x08, &host_revision);
    std::memset(c.caps, 0, sizeof c.caps);
    CapBuilder b{c.caps, false, c};
    const u16 id = c.chip_type;

    caps_fam_a(b, id);
    caps_fen(b, is_fen1, zp::FEN1, id);
    caps_fen(b, is_fen2, zp::FEN2, id);
    caps_devices_steps(b, is_ostra, zp::OSTRA, id);
    caps_igp1(b, id);
    caps_fam_bc(b, id);
    caps_devices_steps(b, is_pardo, zp::PARDO, id);
    caps_igp2(b, id);
    caps_hesper(b, id);
    caps_big_family(b, is_ilmar, is_ilmar_s1, is_ilmar_s2, ilmar_blk2, zp::ILMAR_S1, zp::ILMAR_S2, id);
    if (b.any(is_ilmar_s1 + 1, 16) || b.any(is_ilmar_s2 + 1, 16)) {
        if (id & 4) b.set(ilmar_sub_b);
        else b.set(ilmar_sub_a);
    }
    caps_big_family(b, is_kessik_lum, is_kessik_lum_s1, is_kessik_lum_s2, kl_blk2, zp::KL_S1, zp::KL_S2, id);
    caps_igp3(b, id);

    // An adapter no rule knows is taken for the first Kessik/Lum device.
    if (!b.match) {
        b.set(is_kessik_lum_s1 + 1);
        b.set(is_kessik_lum_s1);
        b.set(kl_blk1 + QRL_CAP_BLOCK_S1);
        b.set(is_kessik_lum);
    }
    if (c.caps[is_kessik_lum] && (host_revision & 0x80)) {
        b.set(kl_host_b);
        if (!(id & 4)) b.set(kl_host_a);
    }
}

// ---------------------------------------------------------------------------
// Detection.
namespace {
constexpr u8 CLASS_DISPLAY = 0x03;
constexpr u8 SUBCLASS_VGA = 0x00;
constexpr u8 SUBCLASS_OTHER = 0x80;
constexpr u32 ROM_AREA_START = 0xC0000;
constexpr u32 ROM_AREA_END = 0xFF000;
constexpr u32 ROM_STEP = 0x800;

bool debugging() { return QRL_debug_flag_fn && QRL_debug_flag_fn(); }

void debug_print(const char* text) {
    if (debugging() && QRL_log_print_fn) QRL_log_print_fn(text);
}

// A display function whose decoders are on: I/O and memory, or memory alone
// on a function other than 0.
bool usable_display(u8 bus, u8 devfn, u8* subclass, u16* device) {
    u16 command = 0;
    u8 cls = 0;
    if (pci_read_word(bus, devfn, 0x04, &command) != PCI_SUCCESSFUL) return false;
    if (pci_read_byte(bus, devfn, 0x0B, &cls) != PCI_SUCCESSFUL) return false;
    if (cls != CLASS_DISPLAY) return false;
    const bool io_mem = (command & 3) == 3;
    const bool mem_only = (command & 2) && (devfn & 7) != 0;
    if (!io_mem && !mem_only) return false;
    pci_read_byte(bus, devfn, 0x0A, subclass);
    pci_read_word(bus, devfn, 0x02, device);
    return true;
}

int find_functions(QRL_CFG& c) {
    int n = 0;
    if (c.force_bndn) {
        QRL_DEVICE_ENTRY& e = qrl_device_table[0];
        u8 sub = 0;
        u16 dev = 0;
        if (usable_display(c.forced_bn, c.forced_dn, &sub, &dev)) {
            e.bus = c.forced_bn;
            e.devfn = c.forced_dn;
            e.device_id = dev;
            e.subclass = sub;
            e.instance = -1;
            n = 1;
        }
        return n;
    }
    i16 board = -1;
    for (int index = 0; index < QRL_MAX_DEVICES; ++index) {
        u8 bus = 0, devfn = 0;
        if (pci_scan_device(zel_product::VENDOR_ID, 0, index, &bus, &devfn, 8) != PCI_SUCCESSFUL) break;
        u8 sub = 0;
        u16 dev = 0;
        if (!usable_display(bus, devfn, &sub, &dev) || !zel_product::is_device_id(dev)) continue;
        if ((devfn & 7) == 0) ++board;
        qrl_device_table[n++] = {bus, devfn, dev, sub, -1, board};
    }
    return n;
}

void number_instances(int n) {
    i16 next = 0;
    for (int i = 0; i < n; ++i)
        if (qrl_device_table[i].subclass == SUBCLASS_VGA) {
            qrl_device_table[i].instance = 0;
            next = 1;
            break;
        }
    for (int i = 0; i < n; ++i)
        if (qrl_device_table[i].subclass == SUBCLASS_OTHER) qrl_device_table[i].instance = next++;
}

// Finds the adapter's video ROM.  The instance numbers of the video BIOS
// are shifted by one when the first valid ROM is not at 0xC0000 (another
// adapter's BIOS holds the primary place).
bool find_rom(QRL_CFG& c) {
    if (c.force_romseg) {
        c.rom_seg = c.forced_romseg;
        c.rom_instance = 0;
        return true;
    }
    bool first = true;
    i16 offset = 0;
    for (u32 at = ROM_AREA_START; at < ROM_AREA_END; at += ROM_STEP) {
        if (rom_services.check(at) != 1) continue;
        if (first) {
            offset = at != ROM_AREA_START ? 1 : 0;
            first = false;
        }
        const u32 header = at + plat_peek16(at + 0x48);
        if (header + 0x18 > 0x100000) continue;
        if (plat_peek8(header + 0x17) == c.bn && plat_peek8(header + 0x16) == (c.dn & ~7u)) {
            c.rom_seg = at;
            c.rom_instance = static_cast<i16>(c.board_index + offset);
            return true;
        }
    }
    return false;
}

// Writes two patterns to BIOS_0_SCRATCH and reads them back; the register
// keeps its value.
template <class Read, class Write>
bool scratch_test(Read read, Write write) {
    const u32 saved = read(BIOS_0_SCRATCH);
    write(BIOS_0_SCRATCH, 0x12345678u);
    bool ok = read(BIOS_0_SCRATCH) == 0x12345678u;
    if (ok) {
        write(BIOS_0_SCRATCH, 0xEDCBA987u);
        ok = read(BIOS_0_SCRATCH) == 0xEDCBA987u;
    }
    write(BIOS_0_SCRATCH, saved);
    return ok;
}
}  // namespace

bool qrl_scratch_test_io() { return scratch_test(QRL_ior32, QRL_iow32); }
bool qrl_scratch_test_mm() { return scratch_test(QRL_regr32, QRL_regw32); }

i16 detect(i16 instance) {
    QRL_CFG& c = *QRL_cfgptr;
    // 1. Clear what detection finds.
    c.pcidevices = 0;
    c.rom_seg = 0;
    c.io_base = 0;
    c.instance = 0;
    c.rom_instance = 0;
    c.chip_type = c.chip_version = c.chip_foundary = c.chip_minor = c.chip_rev_id = c.chip_unused = 0;
    c.clear_word = 0;
    c.vga_class = 0;
    c.bm_flag = 0;
    c.bn = c.dn = 0;
    c.reg_mapping = 0;
    c.mem_mapping = 0;
    c.dualcrtc = nullptr;

    // 2. Windows DOS box: configuration dwords as two words.
    if (!c.windetect_off) {
        c.WinDetectFlag = static_cast<i16>(pci_windows_check());
        pci_set_word_access(static_cast<u16>(c.WinDetectFlag));
    }

    // 3-5. Display functions, their instances, the chosen one.
    for (QRL_DEVICE_ENTRY& e : qrl_device_table) e = {0, 0, 0, 0, -1, 0};
    const int n = find_functions(c);
    c.pcidevices = static_cast<u8>(n);
    number_instances(n);
    const QRL_DEVICE_ENTRY* chosen = nullptr;
    for (int i = 0; i < n && !chosen; ++i)
        if (qrl_device_table[i].instance == instance) chosen = &qrl_device_table[i];
    if (!chosen) {
        debug_print("detect(): Step 1 failed.\n");
        if (n == 0) {
            debug_print("detect(): Valid ZEL devices not found.\n");
        } else {
            char line[64];
            std::snprintf(line, sizeof line, "detect(): matching instance %d not found.\n", instance);
            debug_print(line);
        }
        return 0;
    }
    c.bn = chosen->bus;
    c.dn = chosen->devfn;
    c.board_index = chosen->board_index;

    // 6-7. The video ROM.
    if (!c.norom) {
        if (!find_rom(c)) {
            debug_print("detect(): Step 2 failed.\n");
            debug_print("detect(): Valid ROM segment not found.\n");
            return 0;
        }
    }
    if (c.force_rominst) c.rom_instance = c.forced_rominst;

    // 8. The I/O register window.
    const u8 fn0 = static_cast<u8>(c.dn & ~7u);
    if (c.force_iobase) {
        c.io_base = c.forced_iobase;
    } else {
        u16 bar = 0;
        pci_read_word(c.bn, fn0, 0x14, &bar);
        c.io_base = static_cast<u16>(bar & 0xFF00);
    }

    // 9. Register test.
    const bool passed = c.force_regtest_skip || qrl_scratch_test_io();
    if (!passed) {
        debug_print("detect(): Step 4 failed.\n");
        debug_print("detect(): Register test failed.\n");
    } else {
        // 10.1-10.2 Chip and host identity.
        u32 id = 0;
        if (c.force_chipid) {
            id = c.forced_chipid;
        } else {
            u8 revision = 0;
            pci_read_byte(c.bn, c.dn, 0x08, &revision);
            id = static_cast<u32>(revision) << 16 | (QRL_ior32(CONFIG_CNTL) & 0xF0000u) << 8 | chosen->device_id;
            u16 host_vendor = 0;
            if (pci_read_word(0, 0, 0x00, &host_vendor) == PCI_SUCCESSFUL && host_vendor == zel_product::VENDOR_ID) {
                u16 host_device = 0;
                u8 host_rev = 0;
                pci_read_word(0, 0, 0x02, &host_device);
                pci_read_byte(0, 0, 0x08, &host_rev);
                const u32 host = static_cast<u32>(host_rev) << 16 | host_device;
                c.host_type = static_cast<u16>(host);
                c.host_version = static_cast<u16>((host >> 20) & 0xF);
                c.host_minor = static_cast<u16>((host >> 16) & 0xF);
                c.host_foundary = 0;
                c.host_rev_id = static_cast<u16>((host >> 24) & 0xF);
            }
        }
        c.chip_type = static_cast<u16>(id);
        c.chip_version = static_cast<u16>((id >> 20) & 0xF);
        c.chip_minor = static_cast<u16>((id >> 16) & 0xF);
        c.chip_rev_id = static_cast<u16>((id >> 24) & 0xF);
        c.chip_foundary = 0;

        // 10.3 Capabilities and the register-name table.
        QRL_chip_caps();
        if (QRL_regname_select_fn) QRL_regname_select_fn();

        // 10.4 Bus mastering: stop the VIP DMA chunks once per run.
        u16 command = 0;
        pci_read_word(c.bn, c.dn, 0x04, &command);
        if (command & 4) {
            c.bm_flag = 1;
            if (!c.saved_state_valid) {
                c.saved_state_valid = 1;
                c.saved_bus_cntl = QRL_ior8(BUS_CNTL);
                QRL_iow8(BUS_CNTL, static_cast<u8>(c.saved_bus_cntl & ~0x40u));
                c.saved_dma_viph_chunk_0 = ioind_regr32(DMA_VIPH_CHUNK_0);
                c.saved_dma_viph_chunk_1_val = ioind_regr32(DMA_VIPH_CHUNK_1_VAL);
                ioind_regw32(DMA_VIPH_CHUNK_0, 0);
                ioind_regw32(DMA_VIPH_CHUNK_1_VAL, 0x0F0F0F0Fu);
            }
        }

        // 10.5-10.7
        u8 cls = 0, sub = 0xFF;
        pci_read_byte(c.bn, c.dn, 0x0B, &cls);
        pci_read_byte(c.bn, c.dn, 0x0A, &sub);
        c.vga_class = cls == CLASS_DISPLAY && sub == SUBCLASS_VGA ? 1 : 0;
        c.chip_unused = 0;
        c.clear_word = 0;
        c.dac_saved = 0;
        c.mode_open = 0;
        if (QRL_save_text_mode_fn) QRL_save_text_mode_fn();

        // 10.8 Chips with display routing.
        if (QRL_cap(is_fen1) || QRL_cap(is_fen2) || QRL_cap(is_ostra) || QRL_cap(is_pardo) || QRL_cap(is_hesper) ||
            QRL_cap(is_ilmar) || QRL_cap(is_kessik_lum) || QRL_cap(is_igp3_b)) {
            c.dualcrtc = &dualcrtc_block;
            dualcrtc_block.state = 1;
        }
    }

    // 11.
    dualcrtc_detect();
    QRL_select_sense_access();
    return passed ? 1 : 0;
}
