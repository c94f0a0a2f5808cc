// AGP detection of both ends, their status and command registers, and Fast
// Write.  Configuration space is reached through the PCI BIOS.
#include <cstring>
#include <initializer_list>

#include "qrl/agp.h"
#include "qrl/clock.h"
#include "qrl/pcilib.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"
#include "inc/zel_product.h"

using namespace qrl_agp;

namespace {
AGP_INFO own_info;
// Detection and register access go through this pointer, so agp_set_infoptr redirects them to a
// caller's record. That record must stay alive while it is current.
AGP_INFO* current_info = &own_info;
// Sticky: set when a command byte really changes, and cleared by agp_clear_cmd_writes or
// agp_reset_state.
i16 cmd_writes = 0;

constexpr u8 CAPABILITY_LIST_BIT = 0x10;  // PCI status: a capability list
constexpr u16 CLASS_HOST_BRIDGE = 0x0600;
constexpr u16 CLASS_PCI_BRIDGE = 0x0604;
// Bounds the walk along the capability list, so a chain that points back into itself still ends.
constexpr int MAX_CAPABILITIES = 10;
constexpr u8 MODE3_BIT = 0x08;
constexpr u8 FAST_WRITE_BIT = 0x10;

// The devices of the maker that answer as AGP devices: its graphics chips
// and the chipsets of its own in the chipset table.
bool agp_device_id(u16 id) {
    namespace zp = zel_product;
    if (zp::is_device_id(id)) return true;
    for (u16 own : {zp::CORVEL_S2K, zp::CORVEL_SLOT1, zp::DASTIN, zp::DASTIN_B, zp::WISTEL_100, zp::WISTEL_133,
                    zp::WISTEL_166})
        if (id == own) return true;
    return false;
}

// Configuration space is little-endian: bytes 0x86, 0x80 give 0x8086.
u16 cfg16(const u8* cfg, u8 reg) { return static_cast<u16>(cfg[reg] | cfg[reg + 1] << 8); }

// The AGP capability of a configuration copy: its offset, or 0.
u8 find_agp_capability(const u8* cfg) {
    if (!(cfg[qrl_pcicfg::STATUS] & CAPABILITY_LIST_BIT)) return 0;
    u8 at = cfg[qrl_pcicfg::CAPABILITIES];
    for (int n = 0; n < MAX_CAPABILITIES && at != 0; ++n) {
        // A capability starts with its id, and the next byte holds the offset of the following
        // one, 0 ending the list. Offset 0 can therefore double as the "not found" result.
        if (cfg[at] == CAP_ID) return at;
        at = cfg[at + 1];
    }
    return 0;
}

u8 mode_of(u8 version, const u8* cfg, u8 cap) {
    // Both conditions are needed: version 0x35 with status bit 3 set gives 3, while the same
    // version with the bit clear gives 2. The mode decides how the rate bits are read and written
    // later.
    return (version >> 4) == 3 && (cfg[cap + CAP_STATUS] & MODE3_BIT) ? 3 : 2;
}

// The adapter: the index-th display function of the maker on buses 1-7 with
// its spaces on and an AGP device id.
void detect_card(i16 index, u16 device) {
    AGP_INFO& a = *current_info;
    u8 bus = 0, devfn = 0;
    bool found = false;
    // 0xFFFF asks for a match by bus scan. A specific id goes to the PCI BIOS lookup instead,
    // where neither the command bits nor agp_device_id is consulted.
    if (device != 0xFFFF) {
        found = pci_find_device(device, zel_product::VENDOR_ID, static_cast<u16>(index), &bus, &devfn) ==
                PCI_SUCCESSFUL;
    } else {
        int seen = 0;
        for (int b = 1; b <= 7 && !found; ++b)
            for (int d = 0; d < 32 && !found; ++d) {
                u16 vendor = 0, id = 0, command = 0;
                // Device number in bits 7-3, function 0 in bits 2-0: device 5 becomes 0x28.
                const u8 df = static_cast<u8>(d << 3);
                if (pci_read_word(static_cast<u8>(b), df, qrl_pcicfg::VENDOR, &vendor) != PCI_SUCCESSFUL ||
                    vendor != zel_product::VENDOR_ID)
                    continue;
                pci_read_word(static_cast<u8>(b), df, qrl_pcicfg::DEVICE, &id);
                pci_read_word(static_cast<u8>(b), df, qrl_pcicfg::COMMAND, &command);
                // Command bits 0 and 1 enable I/O and memory decoding; an adapter with either one
                // off is passed over.
                if ((command & 3) != 3 || !agp_device_id(id)) continue;
                // Only devices that passed the tests above are counted, so index 1 means the
                // second matching adapter, not the second device on the bus.
                if (seen++ == index) {
                    bus = static_cast<u8>(b);
                    devfn = df;
                    found = true;
                }
            }
    }
    if (!found) return;
    pci_read_space(bus, devfn, a.card_cfg);
    a.card_cfg_ptr = a.card_cfg;
    const u8 cap = find_agp_capability(a.card_cfg);
    if (cap == 0) return;
    a.card_bus = bus;
    a.card_devfn = devfn;
    a.card_cap = cap;
    a.card_version = a.card_cfg[cap + CAP_VERSION];
    a.card_mode = mode_of(a.card_version, a.card_cfg, cap);
    // Set only after a capability was found and the address, capability and mode are stored,
    // because end_of hands those out on the strength of this flag.
    a.card_found = 1;
}

i16 table_row(u16 vendor, u16 device) {
    // The first match wins: vendor 0x1106 with device 0x0691 stands in rows 10 and 14, and 10 is
    // returned. The closing row of zero ids ends the loop.
    for (i16 r = 0; agp_chipset_table[r].vendor != 0 || agp_chipset_table[r].device != 0; ++r)
        if (agp_chipset_table[r].vendor == vendor && agp_chipset_table[r].device == device) return r;
    // -1 would name the generic row, so a miss needs a different negative value.
    return -2;
}

void record_bridge(u8 bus, u8 devfn, u8 cap, u8 version, i16 chipset) {
    AGP_INFO& a = *current_info;
    a.bridge_bus = bus;
    a.bridge_devfn = devfn;
    a.bridge_cap = cap;
    a.bridge_version = version;
    // Without a capability there is no status byte to look at, and offset 0 would point into the
    // header, so the mode falls back to 2.
    a.bridge_mode = cap ? mode_of(version, a.bridge_cfg, cap) : 2;
    a.bridge_cfg_ptr = a.bridge_cfg;
    a.chipset = chipset;
    a.chipset_name = agp_chipset_table[chipset].name;
    a.bridge_found = 1;
}

// A searched bridge: a host bridge with an AGP capability, or a PCI-to-PCI
// bridge of AGP 3.x, that the table or its AGP 3.5 version names.
bool search_bridge() {
    AGP_INFO& a = *current_info;
    for (int b = 0; b <= 7; ++b)
        for (int d = 0; d < 32; ++d) {
            const u8 bus = static_cast<u8>(b), devfn = static_cast<u8>(d << 3);
            u16 vendor = 0, klass = 0;
            // A vendor id of 0xFFFF is what an empty slot reads as.
            if (pci_read_word(bus, devfn, qrl_pcicfg::VENDOR, &vendor) != PCI_SUCCESSFUL || vendor == 0xFFFF) continue;
            pci_read_word(bus, devfn, qrl_pcicfg::SUBCLASS, &klass);
            if (klass != CLASS_HOST_BRIDGE && klass != CLASS_PCI_BRIDGE) continue;
            pci_read_space(bus, devfn, a.bridge_cfg);
            const u16 device = cfg16(a.bridge_cfg, qrl_pcicfg::DEVICE);
            if (vendor == 0x8086 && device == 0x2552) {
                // Only the local copy is patched, so that find_agp_capability looks at offset 0x60
                // for this bridge when its header gives no pointer; the device itself is not
                // written.
                a.bridge_cfg[qrl_pcicfg::STATUS] |= CAPABILITY_LIST_BIT;
                if (a.bridge_cfg[qrl_pcicfg::CAPABILITIES] == 0) a.bridge_cfg[qrl_pcicfg::CAPABILITIES] = 0x60;
            }
            const u8 cap = find_agp_capability(a.bridge_cfg);
            if (cap == 0) continue;
            u8 version = a.bridge_cfg[cap + CAP_VERSION];
            if (klass == CLASS_PCI_BRIDGE && version < 0x30) continue;
            // Raising the version sends these two ids into the generic branch below, although the
            // table names them in rows 58 and 49.
            if (vendor == 0x1106 && (device == 0x3189 || device == 0x3168) && version >= 0x30) version = 0x35;
            if (version >= 0x35 && version <= 0x3A) {
                if (klass == CLASS_PCI_BRIDGE) {
                    agp_aperture_probe(bus, devfn, cap);
                    // The copy is read again so that it reflects the configuration as the probe
                    // leaves it.
                    pci_read_space(bus, devfn, a.bridge_cfg);
                }
                record_bridge(bus, devfn, cap, version, AGP_GENERIC_ROW);
                return true;
            }
            const i16 row = table_row(vendor, device);
            // A bridge with a capability but no table row does not end the search; later devices
            // are still tried.
            if (row < 0) continue;
            record_bridge(bus, devfn, cap, version, row);
            return true;
        }
    return false;
}

void forced_bridge() {
    AGP_INFO& a = *current_info;
    pci_read_space(a.forced_bus, a.forced_devfn, a.bridge_cfg);
    const u8 cap = find_agp_capability(a.bridge_cfg);
    // Rows -1 to 60 are accepted as given; anything else, such as 61, falls back to row 0.
    const i16 row = a.forced_chipset >= AGP_GENERIC_ROW && a.forced_chipset < AGP_CHIPSET_ROWS ? a.forced_chipset : 0;
    // The bridge is recorded as found even without a capability, so code that needs the capability
    // must test bridge_cap separately, as end_of does.
    record_bridge(a.forced_bus, a.forced_devfn, cap, cap ? a.bridge_cfg[cap + CAP_VERSION] : 0, row);
}

// AMD 640 and RCC bridges work through a companion device; its base address
// stands in the bridge's copy, and without one the bridge does not count.
void find_companion(i16 companion_index) {
    AGP_INFO& a = *current_info;
    const AGP_GROUP g = agp_chipset_group(a.chipset);
    if (g != AGP_A6 && g != AGP_R) return;
    const u16 vendor = g == AGP_A6 ? 0x1022 : 0x1166;
    const u16 first = g == AGP_A6 ? 0x7001 : 0x0007, last = g == AGP_A6 ? 0x7001 : 0x0008;
    bool found = false;
    // The AMD group has one candidate id and the RCC group two. The loop does not stop at a hit,
    // so if both RCC ids are present the second one's address stays.
    for (u16 id = first; id <= last; ++id) {
        u8 bus = 0, devfn = 0;
        if (pci_find_device(id, vendor, static_cast<u16>(companion_index), &bus, &devfn) != PCI_SUCCESSFUL) continue;
        u32 base = 0;
        pci_read_dword(bus, devfn, qrl_pcicfg::BASE_ADDRESS_0, &base);
        // The low four bits of a memory base register are flags, not address.
        base &= ~0xFu;
        a.companion_bus = bus;
        a.companion_devfn = devfn;
        std::memcpy(a.bridge_cfg + qrl_pcicfg::BASE_ADDRESS_0, &base, 4);
        found = true;
    }
    if (!found) a.bridge_found = 0;
}

// The end's configuration address and capability.
bool end_of(i16 which, u8* bus, u8* devfn, u8* cap, u8* mode) {
    const AGP_INFO& a = *current_info;
    if (which == AGP_MASTER) {
        *bus = a.card_bus, *devfn = a.card_devfn, *cap = a.card_cap, *mode = a.card_mode;
        return a.card_found != 0;
    }
    *bus = a.bridge_bus, *devfn = a.bridge_devfn, *cap = a.bridge_cap, *mode = a.bridge_mode;
    // The outputs are filled even when the result is false, so callers must test the result before
    // using them.
    return a.bridge_found != 0 && a.bridge_cap != 0;
}

u8 read_cap_byte(i16 which, u8 reg) {
    u8 bus, devfn, cap, mode, v = 0;
    // A missing end reads as 0, which the Fast Write tests take as "not capable".
    if (!end_of(which, &bus, &devfn, &cap, &mode)) return 0;
    pci_read_byte(bus, devfn, static_cast<u8>(cap + reg), &v);
    return v;
}

// A command byte's field written only when it changes; a write is noted.
void set_command_bits(i16 which, u8 byte, u8 mask, u8 value) {
    u8 bus, devfn, cap, mode;
    if (!end_of(which, &bus, &devfn, &cap, &mode)) return;
    const u8 reg = static_cast<u8>(cap + CAP_COMMAND + byte);
    u8 old = 0;
    pci_read_byte(bus, devfn, reg, &old);
    // Bits outside the mask survive: old 0x13 with mask 0x07 and value 0x04 gives 0x14, changing
    // the rate and keeping Fast Write on.
    const u8 next = static_cast<u8>((old & ~mask) | (value & mask));
    if (next == old) return;
    pci_write_byte(bus, devfn, reg, next);
    cmd_writes = 1;
}

void set_bridge_cap_bit(u8 offset, u8 bit, i16 flag) {
    const AGP_INFO& a = *current_info;
    u8 v = 0;
    // No check for a bridge here; agp_force_bridge_fw makes sure of the bridge and its capability
    // first. Writes made this way do not set cmd_writes.
    const u8 reg = static_cast<u8>(a.bridge_cap + offset);
    pci_read_byte(a.bridge_bus, a.bridge_devfn, reg, &v);
    v = static_cast<u8>(flag ? v | bit : v & ~bit);
    pci_write_byte(a.bridge_bus, a.bridge_devfn, reg, v);
}
}  // namespace

AGP_INFO* agp_get_infoptr(i16 own) { return own ? &own_info : current_info; }
void agp_set_infoptr(AGP_INFO* record) { current_info = record; }
void agp_copy_info(AGP_INFO* destination) { *destination = *current_info; }

void agp_set_params(i16 forced, u8 bus, u8 devfn, u8 companion_bus, u8 companion_devfn, i16 chipset) {
    AGP_INFO& a = *current_info;
    a.forced = forced;
    a.forced_bus = bus;
    a.forced_devfn = devfn;
    a.forced_companion_bus = companion_bus;
    a.forced_companion_devfn = companion_devfn;
    a.forced_chipset = chipset;
}

i16 agp_detect(i16 index, u16 device, i16 companion_index, i16* card_found, i16* bridge_found) {
    AGP_INFO& a = *current_info;
    // Clearing the flags first keeps results of an earlier detection from surviving a failed one.
    // The forced settings are left alone, since they are input to this call.
    a.card_found = a.bridge_found = 0;
    a.card_cap = a.bridge_cap = 0;
    detect_card(index, device);
    if (a.forced)
        forced_bridge();
    else
        search_bridge();
    // Must come before the results are copied out, because a missing companion takes bridge_found
    // back to 0.
    if (a.bridge_found) find_companion(companion_index);
    if (card_found) *card_found = a.card_found;
    if (bridge_found) *bridge_found = a.bridge_found;
    return a.card_found && a.bridge_found ? 1 : 0;
}

void agp_read_status(i16 which, AGP_STATUS_REC* s) {
    u8 bus, devfn, cap, mode;
    *s = AGP_STATUS_REC{};
    if (!end_of(which, &bus, &devfn, &cap, &mode)) return;
    u8 b[4] = {};
    for (u8 i = 0; i < 4; ++i) pci_read_byte(bus, devfn, static_cast<u8>(cap + CAP_STATUS + i), &b[i]);
    s->rq = b[3];
    s->sba = (b[1] >> 1) & 1;
    // AGP 3 signals 4x and 8x in bits 0 and 1; the shift puts them on the same scale as the older
    // 1, 2 and 4. Status bits 3 in mode 3 become 12, that is 4x and 8x.
    s->rates = mode == 3 ? static_cast<u8>((b[0] & 3) << 2) : static_cast<u8>(b[0] & 7);
    s->mode = mode;
}

void agp_read_command(i16 which, AGP_COMMAND_REC* c) {
    u8 bus, devfn, cap, mode;
    *c = AGP_COMMAND_REC{};
    if (!end_of(which, &bus, &devfn, &cap, &mode)) return;
    u8 b[4] = {};
    for (u8 i = 0; i < 4; ++i) pci_read_byte(bus, devfn, static_cast<u8>(cap + CAP_COMMAND + i), &b[i]);
    c->rq = b[3];
    c->sba = (b[1] >> 1) & 1;
    c->enable = b[1] & 1;
    c->rate = mode == 3 ? static_cast<u8>((b[0] & 3) << 2) : static_cast<u8>(b[0] & 7);
    c->mode = mode;
}

void agp_set_rq(i16 which, u8 depth) { set_command_bits(which, 3, 0xFF, depth); }

void agp_set_sba(i16 which, u8 on) {
    // Fast Write is switched off before the command bit changes and is not restored, so a caller
    // that wants it must call agp_set_fw again afterwards.
    agp_set_fw(0);
    set_command_bits(which, 1, 0x02, static_cast<u8>(on ? 0x02 : 0));
}

void agp_set_enable(i16 which, u8 on) {
    agp_set_fw(0);
    set_command_bits(which, 1, 0x01, static_cast<u8>(on ? 0x01 : 0));
}

void agp_set_rate(i16 which, u8 rate) {
    u8 bus, devfn, cap, mode;
    if (!end_of(which, &bus, &devfn, &cap, &mode)) return;
    // The reverse of the shift in agp_read_command: rate 8 in mode 3 is written as 2, while in
    // mode 2 a rate of 4 is written as 4.
    const u8 field = mode == 3 ? static_cast<u8>(rate >> 2) : rate;
    // cmd_writes is borrowed to learn whether this one call wrote anything, then merged back so
    // that an earlier noted write is not lost. The delay is thus skipped when the rate was already
    // set.
    const i16 before = cmd_writes;
    cmd_writes = 0;
    set_command_bits(which, 0, 0x07, field);
    const bool written = cmd_writes != 0;
    cmd_writes = static_cast<i16>(before | cmd_writes);
    if (written) QRL_delay_ms(5);  // the link retrains at the new rate
}

i16 agp_cmd_writes_detected() { return cmd_writes; }
void agp_clear_cmd_writes() { cmd_writes = 0; }

i16 agp_bridge_fw_capable() { return (read_cap_byte(AGP_TARGET, CAP_STATUS) & FAST_WRITE_BIT) ? 1 : 0; }

// Fast Write on the bridge, the adapter's bus interface and its AGP command.
i16 agp_set_fw(i16 flag) {
    if (flag == 1 && !agp_bridge_fw_capable()) return 0;
    const u8 bit = flag ? FAST_WRITE_BIT : 0;
    set_command_bits(AGP_TARGET, 0, FAST_WRITE_BIT, bit);
    // The bus interface register belongs to the adapter, so it is touched only once a card has
    // been detected.
    if (current_info->card_found) {
        const u32 bus_cntl1 = QRL_regr32(qrl_reg::BUS_CNTL1);
        QRL_regw32(qrl_reg::BUS_CNTL1, flag ? bus_cntl1 | FAST_WRITE_BIT : bus_cntl1 & ~u32{FAST_WRITE_BIT});
    }
    set_command_bits(AGP_MASTER, 0, FAST_WRITE_BIT, bit);
    // The adapter's ability is tested after the bits are set, and a refusal undoes them on both
    // ends. The nested call cannot recurse further, because flag 0 skips both capability tests.
    if (flag == 1 && !(read_cap_byte(AGP_MASTER, CAP_STATUS) & FAST_WRITE_BIT)) {
        agp_set_fw(0);
        return 0;
    }
    return 1;
}

// Makes the bridge report Fast Write or not, through its chipset's register.
void agp_force_bridge_fw(i16 flag) {
    const AGP_INFO& a = *current_info;
    // Guards the helper, which adds its offset to bridge_cap; with a capability of 0 it would
    // write into the configuration header.
    if (!a.bridge_found || a.bridge_cap == 0) return;
    switch (a.chipset) {
        case AGP_GENERIC_ROW:
        case VIA_P4X400:
        case VIA_KM266:
        case VIA_KT400: set_bridge_cap_bit(8, 0x10, flag); break;
        case INTEL_CAMINO:
        case INTEL_I822: set_bridge_cap_bit(16, 0x02, flag); break;
        case VIA_VT8363:
        case VIA_VT8633:
        case VIA_P4M266: set_bridge_cap_bit(14, 0x10, flag); break;
        default:
            // Both named rows also belong to group AGP_A7, so in effect this covers that whole
            // group except AMD_751. Chipsets matching no case are left unchanged.
            if (a.chipset == AMD_761 || a.chipset == AMD_762 ||
                (agp_chipset_group(a.chipset) == AGP_A7 && a.chipset != AMD_751))
                set_bridge_cap_bit(20, 0x80, flag);
            break;
    }
}

void agp_reset_state() {
    // Zeroing the library's record also drops the forced bridge settings. A caller's record keeps
    // its contents but stops being the current one.
    own_info = AGP_INFO{};
    current_info = &own_info;
    cmd_writes = 0;
    agp_gart_reset_state();
}
