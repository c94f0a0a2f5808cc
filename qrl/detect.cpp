// Adapter detection: the display functions on the PCI bus, the video ROM, the
// register test and the configuration record's adapter fields.
#include <cstdio>
#include <cstring>

#include "qrl/cfg.h"
#include "qrl/pcilib.h"
#include "platform/platform.h"
#include "qrl/regaccess.h"
#include "qrl/rom.h"
#include "inc/zel_product.h"

using namespace qrl_reg;

namespace {
constexpr u8 CLASS_DISPLAY = 0x03;
constexpr u8 CLASS_MULTIMEDIA = 0x04;
constexpr u8 SUBCLASS_VGA = 0x00;
constexpr u8 SUBCLASS_OTHER = 0x80;
constexpr u32 ROM_AREA_START = 0xC0000;
constexpr u32 ROM_AREA_END = 0xFF000;
constexpr u32 ROM_STEP = 0x800;

bool debugging() { return qrl_hooks.debug_flag && qrl_hooks.debug_flag(); }

void debug_print(const char* text) {
    if (debugging() && qrl_hooks.log_print) qrl_hooks.log_print(text);
}

void debug_printf(const char* format, int a, int b) {
    char line[64];
    std::snprintf(line, sizeof line, format, a, b);
    debug_print(line);
}

bool accepted_class(u8 cls, const DetectVariant& v) {
    return cls == CLASS_DISPLAY || (v.multimedia && cls == CLASS_MULTIMEDIA);
}

// A display function whose decoders are on: I/O and memory, or (as the
// variant allows) memory alone on a function other than 0.
bool usable_display(u8 bus, u8 devfn, u8* subclass, u16* device, const DetectVariant& v) {
    u16 command = 0;
    u8 cls = 0;
    if (pci_read_word(bus, devfn, qrl_pcicfg::COMMAND, &command) != PCI_SUCCESSFUL) return false;
    if (pci_read_byte(bus, devfn, qrl_pcicfg::CLASS, &cls) != PCI_SUCCESSFUL) return false;
    if (!accepted_class(cls, v)) return false;
    const bool io_mem = (command & 3) == 3;
    const bool mem_only = v.memory_only_secondary && (command & 2) && (devfn & 7) != 0;
    if (!io_mem && !mem_only) return false;
    pci_read_byte(bus, devfn, qrl_pcicfg::SUBCLASS, subclass);
    pci_read_word(bus, devfn, qrl_pcicfg::DEVICE, device);
    return true;
}

int find_functions(QRL_CFG& c, const DetectVariant& v) {
    int n = 0;
    if (c.force_bndn) {
        QRL_DEVICE_ENTRY& e = qrl_device_table[0];
        u8 sub = 0;
        u16 dev = 0;
        if (usable_display(c.forced_bn, c.forced_dn, &sub, &dev, v)) {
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
        if (!usable_display(bus, devfn, &sub, &dev, v) || !zel_product::is_device_id(dev)) continue;
        if ((devfn & 7) == 0) ++board;
        qrl_device_table[n++] = {bus, devfn, dev, sub, -1, board};
    }
    return n;
}

void number_instances(const QRL_CFG& c, int n, const DetectVariant& v) {
    i16 next = 0;
    int vga = -1;
    for (int i = 0; i < n; ++i)
        if (qrl_device_table[i].subclass == SUBCLASS_VGA) {
            qrl_device_table[i].instance = 0;
            vga = i;
            next = 1;
            break;
        }
    for (int i = 0; i < n; ++i) {
        const QRL_DEVICE_ENTRY& e = qrl_device_table[i];
        const bool numbered = v.number_by_forced_id ? i != vga && e.device_id == static_cast<u16>(c.forced_chipid)
                                                    : e.subclass == SUBCLASS_OTHER;
        if (numbered) qrl_device_table[i].instance = next++;
    }
}

// Finds the adapter's video ROM.  The instance numbers of the video BIOS
// are shifted by one when the first valid ROM is not at 0xC0000 (another
// adapter's BIOS holds the primary place).
// The function of the table at that bus and device, or null.
const QRL_DEVICE_ENTRY* table_entry(const QRL_CFG& c, u8 bus, u8 devfn) {
    for (int i = 0; i < c.pcidevices; ++i)
        if (qrl_device_table[i].bus == bus && qrl_device_table[i].devfn == devfn) return &qrl_device_table[i];
    return nullptr;
}

bool find_rom(QRL_CFG& c, i16 instance, const DetectVariant& v, const QRL_DEVICE_ENTRY** chosen) {
    if (c.force_romseg || !v.rom_scan) {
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
        if (v.rom_picks_adapter) {
            const QRL_DEVICE_ENTRY* e = table_entry(c, plat_peek8(header + 0x17), plat_peek8(header + 0x16));
            if (e == nullptr) continue;
            *chosen = e;
            c.bn = e->bus;
            c.dn = e->devfn;
            c.rom_seg = at;
            c.rom_instance = static_cast<i16>(instance + offset);
            return true;
        }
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

namespace {

// What detection finds is cleared before it looks.
void clear_detection(QRL_CFG& c) {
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
}

// In a Windows DOS box the configuration dwords are read as two words.
void check_windows(QRL_CFG& c) {
    if (c.windetect_off) return;
    c.WinDetectFlag = static_cast<i16>(pci_windows_check());
    pci_set_word_access(static_cast<u16>(c.WinDetectFlag));
}

// The display functions, their instance numbers and the one of `instance`;
// null when there is none.
void list_table(int n) {
    for (int i = 0; i < n; ++i) {
        const QRL_DEVICE_ENTRY& e = qrl_device_table[i];
        debug_printf("INS[%d]= %d\n", i, e.instance);
        debug_printf("DEVICE[%d]= %x\n", i, e.device_id);
        debug_printf("BN[%d]= %d\n", i, e.bus);
        debug_printf("DN[%d]= %d\n", i, e.devfn);
    }
}

const QRL_DEVICE_ENTRY* choose_function(QRL_CFG& c, i16 instance, const DetectVariant& v) {
    for (QRL_DEVICE_ENTRY& e : qrl_device_table) e = {0, 0, 0, 0, -1, 0};
    const int n = find_functions(c, v);
    c.pcidevices = static_cast<u8>(n);
    number_instances(c, n, v);
    for (int i = 0; i < n; ++i)
        if (qrl_device_table[i].instance == instance) {
            c.bn = qrl_device_table[i].bus;
            c.dn = qrl_device_table[i].devfn;
            c.board_index = qrl_device_table[i].board_index;
            return &qrl_device_table[i];
        }
    if (v.list_table) list_table(n);
    debug_print("detect(): Step 1 failed.\n");
    if (n == 0) {
        debug_print("detect(): Valid ZEL devices not found.\n");
    } else {
        char line[64];
        std::snprintf(line, sizeof line, "detect(): matching instance %d not found.\n", instance);
        debug_print(line);
    }
    return nullptr;
}

// The video ROM, unless `norom`; a forced ROM instance replaces the found one.
bool locate_rom(QRL_CFG& c, i16 instance, const DetectVariant& v, const QRL_DEVICE_ENTRY** chosen) {
    if (!c.norom && !find_rom(c, instance, v, chosen)) {
        debug_print("detect(): Step 2 failed.\n");
        debug_print("detect(): Valid ROM segment not found.\n");
        return false;
    }
    if (c.force_rominst) c.rom_instance = c.forced_rominst;
    return true;
}

// The I/O register window, from function 0's second base address.
void locate_io_window(QRL_CFG& c) {
    if (c.force_iobase) {
        c.io_base = c.forced_iobase;
        return;
    }
    u16 bar = 0;
    pci_read_word(c.bn, static_cast<u8>(c.dn & ~7u), qrl_pcicfg::BASE_ADDRESS_1, &bar);
    c.io_base = static_cast<u16>(bar & 0xFF00);
}

bool register_test(const QRL_CFG& c) {
    if (c.force_regtest_skip || qrl_scratch_test_io()) return true;
    debug_print("detect(): Step 4 failed.\n");
    debug_print("detect(): Register test failed.\n");
    return false;
}

// The host bridge's identity, when it is one of the maker's.
void read_host_identity(QRL_CFG& c) {
    u16 host_vendor = 0;
    if (pci_read_word(0, 0, qrl_pcicfg::VENDOR, &host_vendor) != PCI_SUCCESSFUL ||
        host_vendor != zel_product::VENDOR_ID)
        return;
    u16 host_device = 0;
    u8 host_rev = 0;
    pci_read_word(0, 0, qrl_pcicfg::DEVICE, &host_device);
    pci_read_byte(0, 0, qrl_pcicfg::REVISION, &host_rev);
    const u32 host = static_cast<u32>(host_rev) << 16 | host_device;
    c.host_type = static_cast<u16>(host);
    c.host_version = static_cast<u16>((host >> 20) & 0xF);
    c.host_minor = static_cast<u16>((host >> 16) & 0xF);
    c.host_foundary = 0;
    c.host_rev_id = static_cast<u16>((host >> 24) & 0xF);
}

// The chip's identity (revision, CONFIG_CNTL's version and the device id, or
// the forced one), then the capabilities and the register-name table.
void read_chip_identity(QRL_CFG& c, const QRL_DEVICE_ENTRY& chosen) {
    u32 id = 0;
    if (c.force_chipid) {
        id = c.forced_chipid;
    } else {
        u8 revision = 0;
        pci_read_byte(c.bn, c.dn, qrl_pcicfg::REVISION, &revision);
        id = static_cast<u32>(revision) << 16 | (QRL_ior32(CONFIG_CNTL) & 0xF0000u) << 8 | chosen.device_id;
        read_host_identity(c);
    }
    c.chip_type = static_cast<u16>(id);
    c.chip_version = static_cast<u16>((id >> 20) & 0xF);
    c.chip_minor = static_cast<u16>((id >> 16) & 0xF);
    c.chip_rev_id = static_cast<u16>((id >> 24) & 0xF);
    c.chip_foundary = 0;
    QRL_chip_caps();
    if (qrl_hooks.regname_select) qrl_hooks.regname_select();
}

// Bus mastering: the VIP DMA chunks are stopped once per run, and what they
// held is saved for the close.
void stop_vip_dma(QRL_CFG& c) {
    u16 command = 0;
    pci_read_word(c.bn, c.dn, qrl_pcicfg::COMMAND, &command);
    if (!(command & 4)) return;
    c.bm_flag = 1;
    if (c.saved_state_valid) return;
    c.saved_state_valid = 1;
    c.saved_bus_cntl = QRL_ior8(BUS_CNTL);
    QRL_iow8(BUS_CNTL, static_cast<u8>(c.saved_bus_cntl & ~qrl_field::BUS_CNTL_BUS_MASTER_DIS.byte_mask()));
    c.saved_dma_viph_chunk_0 = ioind_regr32(DMA_VIPH_CHUNK_0);
    c.saved_dma_viph_chunk_1_val = ioind_regr32(DMA_VIPH_CHUNK_1_VAL);
    ioind_regw32(DMA_VIPH_CHUNK_0, 0);
    ioind_regw32(DMA_VIPH_CHUNK_1_VAL, 0x0F0F0F0Fu);
}

// Whether the function is the VGA one, no mode open, and the text mode saved.
void record_display_state(QRL_CFG& c, const DetectVariant& v) {
    u8 cls = 0, sub = 0xFF;
    pci_read_byte(c.bn, c.dn, qrl_pcicfg::CLASS, &cls);
    pci_read_byte(c.bn, c.dn, qrl_pcicfg::SUBCLASS, &sub);
    c.vga_class = accepted_class(cls, v) && sub == SUBCLASS_VGA ? 1 : 0;
    c.chip_unused = 0;
    c.clear_word = 0;
    c.dac_saved = 0;
    c.mode_open = 0;
    if (qrl_hooks.save_text_mode) qrl_hooks.save_text_mode();
}

// Chips with display routing keep the display code's routing block, aimed
// at CRTC 1.
void attach_routing(QRL_CFG& c) {
    DUALCRTC_BLOCK* block = qrl_hooks.routing_block;
    if (block == nullptr) return;
    if (QRL_cap(is_fen1) || QRL_cap(is_fen2) || QRL_cap(is_ostra) || QRL_cap(is_pardo) || QRL_cap(is_hesper) ||
        QRL_cap(is_ilmar) || QRL_cap(is_kessik_lum) || QRL_cap(is_igp3_b)) {
        c.dualcrtc = block;
        block->target_crtc = 1;
    }
}

}  // namespace

i16 detect(i16 instance) { return detect_as(instance, DETECT_LIBRARY); }

i16 detect_as(i16 instance, const DetectVariant& v) {
    QRL_CFG& c = *QRL_cfgptr;
    clear_detection(c);
    check_windows(c);
    const QRL_DEVICE_ENTRY* chosen = choose_function(c, instance, v);
    if (chosen == nullptr || !locate_rom(c, instance, v, &chosen)) return 0;
    locate_io_window(c);
    const bool passed = register_test(c);
    if (passed) {
        read_chip_identity(c, *chosen);
        stop_vip_dma(c);
        record_display_state(c, v);
        attach_routing(c);
    }
    // The routing and the sense access are set up even after a failed
    // register test.
    if (qrl_hooks.routing_detect) qrl_hooks.routing_detect();
    QRL_select_sense_access();
    return passed ? 1 : 0;
}
