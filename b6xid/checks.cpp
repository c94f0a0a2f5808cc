// The thirteen identifier checks and the evaluation of one identifier.
// Each check owns one list; an identifier of its list is matched against
// the hardware, the board's PCI space or its video ROM.
#include <cstring>

#include "b6xid/b6xid.h"
#include "qrl/regmap.h"
#include "inc/zel_product.h"

namespace zp = zel_product;

// Carried from one check_conntype_id call to the next: a matching call leaves the position of its
// entry here, and a later call passes over that position. The table's count is masked to four
// bits, so positions run from 0 to 14 and 99 can never equal one.
i16 b6xid_connector_index = NO_CONNECTOR_MATCHED;

void b6xid_reset_state() { b6xid_connector_index = NO_CONNECTOR_MATCHED; }

namespace {
const char* const MEMORY_SIZES[] = {"16MEG", "32MEG", "64MEG", "128MEG", "8MEG", "256MEG", ""};
// Parallel to MEMORY_SIZES: check_memory_id uses a name's position there as the index here, so
// both must keep the same order. "8MEG" stands at position 4 and MEMORY_MB[4] is 8. memory_name in
// report.cpp repeats this order as well.
constexpr u32 MEMORY_MB[] = {16, 32, 64, 128, 8, 256};
const char* const MEMORY_TYPES[] = {"SDR", "DDR", ""};
const char* const ROMS[] = {"ROMID", ""};
// check_bus_id tests for position 0, so "AGP" has to stay first.
const char* const BUSES[] = {"AGP", "PCI", ""};
// The position is the type number in the top four bits of a ROM connector entry, so "CRT" at 2
// stands for entries 0x2000 to 0x2FFF. A reordered list would match the wrong connectors.
const char* const CONNECTORS[] = {"NO_CONNECTOR", "PROPRIETARY", "CRT", "DVI-I", "DVI-D", ""};
const char* const TUNERS[] = {"NO_TUNER", "TUNER", ""};
// The position is the value of bit 0 of CLK_PIN_CNTL that the name stands for.
const char* const CLOCK_SOURCES[] = {"OSCILLATOR", "CRYSTAL", ""};
// Positions 1 to 3 are the values of CONFIG_XSTRAP bits 5 and 4; position 0 is decided by the
// header register instead.
const char* const DEVICE_TYPES[] = {"SINGLE_FUNCTION", "MULTI_FUNCTION_PCI_PCI", "MULTI_FUNCTION_AGP_PCI",
                                    "MULTI_FUNCTION_AGP_AGP", ""};
const char* const EMU_TYPES[] = {"EMU_4P", "EMU_8P", ""};
const char* const ECOSTRIDES[] = {"NO_ECOSTRIDE", "ECOSTRIDE", ""};

constexpr u32 PCI_STRUCTURE_AT = 0x18;
constexpr u32 EMU_DOWNGRADE_BYTE = 0x75;
constexpr u8 EMU_DOWNGRADE_BIT = 0x04;
constexpr u32 INFO_CHIP_SIGNATURE = 0x14;
constexpr u32 INFO_PLL_BLOCK = 0x30;
constexpr u32 INFO_MULTIMEDIA = 0x38;
constexpr u32 INFO_POWER = 0x42;
constexpr u32 INFO_CONNECTORS = 0x50;
constexpr u32 PLL_REFERENCE = 0x0E;
constexpr u32 POWER_ECOSTRIDE = 0x11;
constexpr int SIGNATURE_SEARCH = 1024;
constexpr int MAX_CAPABILITIES = 10;
constexpr u8 CAP_ID_AGP = 2;
constexpr u8 HAS_CAP_LIST = 0x10;
constexpr u32 ROM_VALID_BELOW = 0x100000;

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Whole strings, case-insensitive for A to Z.
bool same_id(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (upper(*a) != upper(*b)) return false;
    // At least one string has ended here, so equality means both have. "DDR" against "DDRX"
    // compares the terminator with 'X' and fails.
    return *a == *b;
}

// Position of the identifier in the list, or -1.
int position(const char* id, const char* const* list, int length) {
    for (int i = 0; i < length; ++i)
        if (same_id(id, list[i])) return i;
    return -1;
}

u32 result(bool match) { return match ? CHECK_MATCH : CHECK_NO_MATCH; }

// The range test comes first, so an address of 1 MB or more is refused without a read. An
// unreadable word is an empty optional, which never equals 0xAA55, so it needs no test of its own.
bool rom_valid(u32 rom) { return rom < ROM_VALID_BELOW && rom_word(rom) == std::optional<u16>(0xAA55); }

u32 xstrap() { return QRL_regr32(qrl_board_id::CONFIG_XSTRAP); }
}  // namespace

const char* const* const memory_size_list = MEMORY_SIZES;
const char* const* const memory_type_list = MEMORY_TYPES;
const char* const* const rom_list = ROMS;
const char* const* const bus_list = BUSES;
const char* const* const connector_list = CONNECTORS;
const char* const* const tuner_list = TUNERS;
const char* const* const clock_source_list = CLOCK_SOURCES;
const char* const* const device_type_list = DEVICE_TYPES;
const char* const* const emu_list = EMU_TYPES;
const char* const* const ecostride_list = ECOSTRIDES;

// The empty string past the last row serves as the terminator for chip_list_length, so CHIP_IDS
// needs no empty row itself.
const char* chip_list_entry(int i) { return i >= 0 && i < zp::CHIP_ID_ROWS ? zp::CHIP_IDS[i].id : ""; }

// Counts up to the empty string, which is not included: MEMORY_SIZES gives 6. A list without that
// terminator would be read past its end.
int list_length(const char* const* list) {
    int n = 0;
    while (*list[n]) ++n;
    return n;
}

int chip_list_length() {
    int n = 0;
    while (*chip_list_entry(n)) ++n;
    return n;
}

int agp_chipset_list_length() { return AGP_CHIPSET_ROWS; }

bool b6xid_is_pardo(const QRL_CFG* cfg) { return cfg->caps[is_pardo] != 0; }

bool b6xid_ddr(const QRL_CFG* cfg) {
    // The Pardo family reports the memory type in bit 31 of a PLL register, the other chips in bit
    // 30 of the memory mode register, so the family has to be settled before either is read.
    if (b6xid_is_pardo(cfg)) return (QRL_pllr32(qrl_pll::PLL_PWRMGT_CNTL) >> 31 & 1) != 0;
    return (QRL_regr32(qrl_board_id::MEM_SDRAM_MODE_REG) >> 30 & 1) != 0;
}

std::optional<bool> b6xid_emu_downgrade(u32 rom) {
    const std::optional<u8> byte = rom_byte(rom + EMU_DOWNGRADE_BYTE);
    // An unreadable byte stays distinct from a clear bit, because a clear bit counts in favour of
    // EMU_8P.
    if (!byte) return std::nullopt;
    return (*byte & EMU_DOWNGRADE_BIT) != 0;
}

u32 check_chip_id(const char* id, const QRL_CFG* cfg, int length) {
    for (int i = 0; i < length; ++i) {
        if (!same_id(id, chip_list_entry(i))) continue;
        const zp::ChipIdRow& row = zp::CHIP_IDS[i];
        bool any = false;
        // A row stands for row.count consecutive capability flags from row.first, and one set flag
        // is enough. With first 4 and count 3, caps[4], caps[5] and caps[6] are looked at.
        for (int k = 0; k < row.count; ++k) any = any || cfg->caps[row.first + k] != 0;
        // The first row with the name decides; later rows are not consulted.
        return result(any);
    }
    return CHECK_NOT_MINE;
}

u32 check_memory_id(const char* id, const QRL_CFG* cfg, int length) {
    const int i = position(id, memory_size_list, length);
    if (i < 0) return CHECK_NOT_MINE;
    // The shift turns megabytes into bytes before the comparison: "64MEG" is position 2, and 64 <<
    // 20 is 67108864. Only the exact size matches, nothing is rounded.
    return result(cfg->mem_size == MEMORY_MB[i] << 20);
}

u32 check_memtype_id(const char* id, const QRL_CFG* cfg, int length) {
    const int i = position(id, memory_type_list, length);
    if (i < 0) return CHECK_NOT_MINE;
    // "DDR" is position 1, so one comparison serves both names: "SDR" matches when b6xid_ddr is
    // false, "DDR" when it is true.
    return result(b6xid_ddr(cfg) == (i == 1));
}

// The structure's vendor and device ids; its signature is not looked at.
u32 check_rom_id(const char* id, const QRL_CFG* cfg, const u8* pci_data, int length) {
    if (position(id, rom_list, length) < 0) return CHECK_NOT_MINE;
    // The ids are stored low byte first: 0x34 at offset 4 and 0x12 at offset 5 give 0x1234.
    const u16 vendor = static_cast<u16>(pci_data[5] << 8 | pci_data[4]);
    const u16 device = static_cast<u16>(pci_data[7] << 8 | pci_data[6]);
    return result(vendor == zp::VENDOR_ID && device == cfg->chip_type);
}

u32 check_bus_id(const char* id, const QRL_CFG* cfg, int length) {
    const int i = position(id, bus_list, length);
    if (i < 0) return CHECK_NOT_MINE;
    bool agp = false;
    u8 status = 0;
    pci_read_byte(cfg->bn, cfg->dn, qrl_pcicfg::STATUS, &status);
    // Without this status bit there is no capability list to follow. The flag then stays false, so
    // "PCI" matches and "AGP" does not.
    if (status & HAS_CAP_LIST) {
        u8 at = 0;
        pci_read_byte(cfg->bn, cfg->dn, qrl_pcicfg::CAPABILITIES, &at);
        // Walks a linked list in configuration space: the byte at `at` is the capability's id, the
        // next byte the offset of the following one, and offset 0 ends it. The limit of ten steps
        // ends the walk even when the links form a ring.
        for (int n = 0; n < MAX_CAPABILITIES && at != 0 && !agp; ++n) {
            u8 cap_id = 0;
            pci_read_byte(cfg->bn, cfg->dn, at, &cap_id);
            agp = cap_id == CAP_ID_AGP;
            pci_read_byte(cfg->bn, cfg->dn, static_cast<u8>(at + 1), &at);
        }
    }
    return result(agp == (i == 0));
}

// "BIOS-" and the first letters of the ROM's chip signature text, on a ROM
// of the maker.
u32 check_BIOSchip_sig(const char* id, u32 rom) {
    static const char PREFIX[] = "BIOS-";
    // An identifier shorter than the prefix fails at its own terminator, so nothing behind it is
    // read.
    for (int i = 0; i < 5; ++i)
        if (upper(id[i]) != PREFIX[i]) return CHECK_NOT_MINE;
    const char* wanted = id + 5;
    // The prefix alone makes the identifier this check's own. From here on every failure is "no
    // match", so a bare "BIOS-" is not reported as an invalid identifier.
    if (*wanted == 0 || !rom_valid(rom)) return CHECK_NO_MATCH;
    const size_t sig_len = std::strlen(zp::ROM_SIGNATURE);
    bool maker = false;
    // Tries each of the first 1024 offsets as the start of the maker's text. A text that starts at
    // the last offset may run beyond 1024, and an unreadable byte only ends the attempt at its own
    // offset.
    for (u32 at = 0; at < SIGNATURE_SEARCH && !maker; ++at) {
        size_t k = 0;
        for (; k < sig_len; ++k) {
            const std::optional<u8> b = rom_byte(rom + at + static_cast<u32>(k));
            if (!b || upper(static_cast<char>(*b)) != upper(zp::ROM_SIGNATURE[k])) break;
        }
        maker = k == sig_len;
    }
    if (!maker) return CHECK_NO_MATCH;
    const std::optional<u32> text = rom_info_entry(rom, INFO_CHIP_SIGNATURE);
    if (!text) return CHECK_NO_MATCH;
    // Only the letters of the identifier are compared, so it may be a shortened form: with the ROM
    // text "ABCD", both "BIOS-AB" and "BIOS-ABCD" match, while "BIOS-ABX" fails at the third
    // letter.
    for (u32 k = 0; wanted[k]; ++k) {
        const std::optional<u8> b = rom_byte(*text + k);
        if (!b || upper(static_cast<char>(*b)) != upper(wanted[k])) return CHECK_NO_MATCH;
    }
    return CHECK_MATCH;
}

// Case-sensitive over the chipset table's identifiers; a match needs the
// chipset name that AGP detection found.
u32 check_agpchipset_id(const char* id, const AGP_INFO* agp, int length) {
    bool mine = false, match = false;
    // The loop goes on after a hit because several rows may share a key; one of them carrying the
    // detected chipset name is enough.
    for (int i = 0; i < length; ++i) {
        const AGP_CHIPSET& row = agp_chipset_table[i];
        if (std::strcmp(id, row.key) != 0) continue;
        mine = true;
        // The null and empty tests must precede strcmp; when detection left no name, the
        // identifier is owned but does not match.
        if (agp->chipset_name != nullptr && *agp->chipset_name && std::strcmp(row.name, agp->chipset_name) == 0)
            match = true;
    }
    return mine ? result(match) : CHECK_NOT_MINE;
}

// Every entry of the connector table whose type has the identifier's name
// matches once: an entry that matched last does not match again.
u32 check_conntype_id(const char* id, u32 rom, int length) {
    const int type = position(id, connector_list, length);
    if (type < 0) return CHECK_NOT_MINE;
    if (!rom_valid(rom)) return CHECK_NO_MATCH;
    const std::optional<u32> table = rom_info_entry(rom, INFO_CONNECTORS);
    if (!table || *table == 0) return CHECK_NO_MATCH;
    const std::optional<u8> count = rom_byte(*table + 1);
    if (!count) return CHECK_NO_MATCH;
    bool match = false;
    for (int k = 0; k < (*count & 0xF); ++k) {
        // Entries are words behind a two-byte header, so entry 3 lies at table + 8. An unreadable
        // entry ends the walk but keeps a match already found.
        const std::optional<u16> entry = rom_word(*table + 2 + 2 * static_cast<u32>(k));
        if (!entry) break;
        // With a single CRT entry at position 1, the first "CRT" on the command line matches and
        // stores 1; a second "CRT" right after it finds k equal to the stored index and does not
        // match. The loop runs on after a hit, so the last matching position is the one kept.
        if ((*entry >> 12) == type && k != b6xid_connector_index) {
            match = true;
            b6xid_connector_index = static_cast<i16>(k);
        }
    }
    return result(match);
}

u32 check_oscmode_id(const char* id, const QRL_CFG*, int length) {
    const int i = position(id, clock_source_list, length);
    if (i < 0) return CHECK_NOT_MINE;
    return result((QRL_pllr32(qrl_pll::CLK_PIN_CNTL) & 1) == static_cast<u32>(i));
}

u32 check_devtype_id(const char* id, const QRL_CFG*, int length) {
    const int i = position(id, device_type_list, length);
    if (i < 0) return CHECK_NOT_MINE;
    // Position 0 returns here, on a clear bit 7 of the header register, so the strap comparison
    // below only sees positions 1 to 3.
    if (i == 0) return result((QRL_regr8(qrl_reg::REG_HEADER) & 0x80) == 0);
    return result((xstrap() >> 4 & 3) == static_cast<u32>(i));
}

u32 check_emutype_id(const char* id, u32 rom, int length) {
    const int i = position(id, emu_list, length);
    if (i < 0) return CHECK_NOT_MINE;
    const u32 strap = xstrap();
    const bool four_pipe = (strap >> 1 & 1) != 0, downgraded = (strap >> 14 & 1) != 0;
    // Decided before the ROM byte is read, so EMU_4P can match by the strap even when that byte is
    // unreadable.
    if (i == 0 && four_pipe) return CHECK_MATCH;
    const std::optional<bool> rom_bit = b6xid_emu_downgrade(rom);
    if (!rom_bit) return CHECK_NO_MATCH;
    // The second way to EMU_4P needs both strap bit 14 and the ROM bit, while EMU_8P needs both
    // clear. When only one of them is set and strap bit 1 is clear, neither name matches.
    if (i == 0) return result(downgraded && *rom_bit);
    return result(!four_pipe && !downgraded && !*rom_bit);
}

u32 check_tuner(const char* id, u32 rom, int length) {
    const int i = position(id, tuner_list, length);
    if (i < 0) return CHECK_NOT_MINE;
    if (!rom_valid(rom)) return CHECK_NO_MATCH;
    const std::optional<u32> table = rom_info_entry(rom, INFO_MULTIMEDIA);
    if (!table) return CHECK_NO_MATCH;
    // A zero pointer is an answer, namely that there is no multimedia table and so no tuner, and
    // "NO_TUNER" matches. A pointer that cannot be read, handled above, matches neither name.
    if (*table == 0) return result(i == 0);
    const std::optional<u8> tuner = rom_byte(*table);
    if (!tuner) return CHECK_NO_MATCH;
    return result((*tuner != 0) == (i == 1));
}

u32 check_ecostride_id(const char* id, u32 rom, int length) {
    const int i = position(id, ecostride_list, length);
    if (i < 0) return CHECK_NOT_MINE;
    if (!rom_valid(rom)) return CHECK_NO_MATCH;
    const std::optional<u32> table = rom_info_entry(rom, INFO_POWER);
    if (!table) return CHECK_NO_MATCH;
    const std::optional<u16> word = rom_word(*table + POWER_ECOSTRIDE);
    if (!word) return CHECK_NO_MATCH;
    return result((*word != 0) == (i == 1));
}

std::optional<u32> find_rom_pll_table() {
    // The low 16 bits are a real-mode segment, and four bits to the left make it an address:
    // 0xC000 becomes 0xC0000.
    const u32 rom = (QRL_regr32(qrl_reg::BIOS_1_SCRATCH) & 0xFFFF) << 4;
    const std::optional<u32> pll = rom_info_entry(rom, INFO_PLL_BLOCK);
    if (!pll || *pll == 0) return std::nullopt;
    return pll;
}

// Exported for the print-out: the PLL block's reference word and the ROM's
// table words it shows.
std::optional<u16> b6xid_reference_word() {
    const std::optional<u32> pll = find_rom_pll_table();
    if (!pll) return std::nullopt;
    return rom_word(*pll + PLL_REFERENCE);
}

void b6xid_copy_pci_data(u32 rom, u8* copy) {
    // Clearing first lets each early return leave zeros. The bytes are collected in a local array
    // and copied only when all 24 were read, so a failure at the last one leaves no partial
    // structure. The caller's buffer must hold 24 bytes.
    std::memset(copy, 0, 24);
    const std::optional<u32> at = rom_pointer(rom, PCI_STRUCTURE_AT);
    if (!at) return;
    u8 bytes[24];
    for (u32 k = 0; k < 24; ++k) {
        const std::optional<u8> b = rom_byte(*at + k);
        if (!b) return;
        bytes[k] = *b;
    }
    std::memcpy(copy, bytes, 24);
}

namespace {
// One step of the evaluation chain.
struct ChainStep {
    const char* error_id;
    u32 (*check)(const char* id, const B6xidData& d);
};

u32 rom_of(const B6xidData& d) { return d.cfg->rom_seg; }

// The order counts: b6xid_evaluate stops at the first match, and among failing checks the last
// one's error ID remains. It is not the numeric order, since 0TW012 runs before 0TW009.
const ChainStep CHAIN[] = {
    {"0TW001", [](const char* id, const B6xidData& d) { return check_chip_id(id, d.cfg, chip_list_length()); }},
    {"0TW002",
     [](const char* id, const B6xidData& d) { return check_memory_id(id, d.cfg, list_length(memory_size_list)); }},
    {"0TW003",
     [](const char* id, const B6xidData& d) { return check_memtype_id(id, d.cfg, list_length(memory_type_list)); }},
    {"0TW004",
     [](const char* id, const B6xidData& d) { return check_rom_id(id, d.cfg, d.pci_data, list_length(rom_list)); }},
    {"0TW005", [](const char* id, const B6xidData& d) { return check_bus_id(id, d.cfg, list_length(bus_list)); }},
    {"0TW006", [](const char* id, const B6xidData& d) { return check_BIOSchip_sig(id, rom_of(d)); }},
    {"0TW007",
     [](const char* id, const B6xidData& d) { return check_agpchipset_id(id, d.agp, agp_chipset_list_length()); }},
    {"0TW008",
     [](const char* id, const B6xidData& d) {
         return check_conntype_id(id, rom_of(d), list_length(connector_list));
     }},
    {"0TW012", [](const char* id, const B6xidData& d) { return check_tuner(id, rom_of(d), list_length(tuner_list)); }},
    {"0TW009",
     [](const char* id, const B6xidData& d) {
         return check_oscmode_id(id, d.cfg, list_length(clock_source_list));
     }},
    {"0TW010",
     [](const char* id, const B6xidData& d) {
         return check_devtype_id(id, d.cfg, list_length(device_type_list));
     }},
    // The EMU type exists on the Pardo family only.
    {"0TW011",
     [](const char* id, const B6xidData& d) {
         // On other chips the EMU names are owned by no one here, so unless another check knows
         // them they evaluate as invalid instead of as a mismatch.
         if (!b6xid_is_pardo(d.cfg)) return CHECK_NOT_MINE;
         return check_emutype_id(id, rom_of(d), list_length(emu_list));
     }},
    {"0TW013",
     [](const char* id, const B6xidData& d) {
         return check_ecostride_id(id, rom_of(d), list_length(ecostride_list));
     }},
};
}  // namespace

IdOutcome b6xid_evaluate(const char* id, const B6xidData& data, char* error_id) {
    bool mine = false;
    for (const ChainStep& step : CHAIN) {
        const u32 r = step.check(id, data);
        if (r == CHECK_NOT_MINE) continue;
        mine = true;
        if (r & CHECK_MATCH) return IdOutcome::Match;
        // A later failing check overwrites the ID of an earlier one, and a match in a later step
        // leaves the earlier ID in place. The buffer needs seven bytes: six characters and the
        // terminator.
        std::strcpy(error_id, step.error_id);
    }
    return mine ? IdOutcome::NoMatch : IdOutcome::Invalid;
}
