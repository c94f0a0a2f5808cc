// What b6xid prints: the detection print-out, the identifier listing, the
// test name list, and the production file ERRORID.TMP with its pass line or
// the coloured fail banner.
#include <cstdio>
#include <cstring>

#include "b6xid/b6xid.h"
#include "platform/platform.h"
#include "qrl/regmap.h"
#include "shell/strutil.h"

namespace {
// These four offsets are repeated from checks.cpp, where they are private to that file; a change
// has to be made in both places or the print-out and the checks will read different tables.
constexpr u32 INFO_MULTIMEDIA = 0x38;
constexpr u32 INFO_POWER = 0x42;
constexpr u32 INFO_CONNECTORS = 0x50;
constexpr u32 POWER_ECOSTRIDE = 0x11;
// Must equal the number of names in connector_list without its terminator.
constexpr int NAMED_CONNECTOR_TYPES = 5;

// A type has four bits and can reach 15, while names exist for 0 to 4. The bound keeps type 5 from
// printing the empty terminator and higher ones from reading past the array.
const char* connector_name(int type) { return type < NAMED_CONNECTOR_TYPES ? connector_list[type] : "Unknown"; }

const char* memory_name(u32 mem_size) {
    // In the order of memory_size_list, because the position found here picks the name there. A
    // size added to one must be added to the other and to the loop bound.
    static const u32 MB[] = {16, 32, 64, 128, 8, 256};
    for (int i = 0; i < 6; ++i)
        if (mem_size == MB[i] << 20) return memory_size_list[i];
    return "Unknown";
}

void print_connectors(u32 rom) {
    std::printf("Connector Type: ");
    const std::optional<u32> table = rom_info_entry(rom, INFO_CONNECTORS);
    if (!table || *table == 0) {
        std::printf("NOT SUPPORTED\n");
        return;
    }
    const std::optional<u8> count = rom_byte(*table + 1);
    // An unreadable count prints no names, but the dump of the table's first bytes below still
    // follows.
    for (int k = 0; count && k < (*count & 0xF); ++k) {
        const std::optional<u16> entry = rom_word(*table + 2 + 2 * static_cast<u32>(k));
        if (!entry) break;
        // The type is the top four bits: 0x3001 gives 3, which prints "DVI-I".
        std::printf("%s, ", connector_name(*entry >> 12));
    }
    // Eight bytes at three characters each, "xx ", plus the terminator make 25.
    char bytes[8 * 3 + 1] = "";
    for (u32 k = 0; k < 8; ++k) {
        const std::optional<u8> b = rom_byte(*table + k);
        if (!b) break;
        // Each piece starts on the terminator of the one before, so the text stays ended if an
        // unreadable byte stops the loop. At k = 7 the offset is 21 and the four bytes left are
        // just enough.
        std::snprintf(bytes + 3 * k, sizeof bytes - 3 * k, "%02x ", *b);
    }
    std::printf("(info table: %s)\n", bytes);
}

void print_tuner(u32 rom) {
    std::printf("Tuner         : ");
    const std::optional<u32> table = rom_info_entry(rom, INFO_MULTIMEDIA);
    // A zero pointer prints NOT SUPPORTED here, while check_tuner lets "NO_TUNER" match for it.
    if (!table || *table == 0) {
        std::printf("NOT SUPPORTED \n");
        return;
    }
    const std::optional<u8> tuner = rom_byte(*table);
    std::printf("%s \n", tuner && *tuner != 0 ? "TUNER" : "NO_TUNER");
}

void print_rom_ids(const u8* pci) {
    const u16 vendor = static_cast<u16>(pci[5] << 8 | pci[4]);
    const u16 device = static_cast<u16>(pci[7] << 8 | pci[6]);
    std::printf("ROM signature : %c%c%c%c", pci[0], pci[1], pci[2], pci[3]);
    std::printf("\nROM vendor ID : %04X", vendor);
    // The id is also shown as two characters, high byte first: 0x4142 prints as 4142 (AB).
    std::printf("\nROM device ID : %04X (%c%c)", device, device >> 8, device & 0xFF);
    std::printf("\n");
}

void print_clock_source() {
    // Without a readable PLL block the frequency prints as 0.00 MHz; the source name does not
    // depend on it, as it comes from a register.
    const u16 ref = b6xid_reference_word().value_or(0);
    const bool crystal = (QRL_pllr32(qrl_pll::CLK_PIN_CNTL) & 1) != 0;
    // The word counts in steps of 10 kHz: 2705 gives 27 and 5, and the two-digit field turns that
    // into 27.05 instead of 27.5.
    std::printf("CLOCK SOURCE  : %d.%02d MHz %s\n", ref / 100, ref % 100, crystal ? "CRYSTAL" : "OSCILLATOR");
}

void print_device_type() {
    // Indexed by the two strap bits, so four entries cover every value. Entries 1 to 3 repeat the
    // names in device_type_list; 0 has no multi-function name.
    static const char* const KINDS[] = {"Unknown", "MULTI_FUNCTION_PCI_PCI", "MULTI_FUNCTION_AGP_PCI",
                                        "MULTI_FUNCTION_AGP_AGP"};
    const bool multi = (QRL_regr8(qrl_reg::REG_HEADER) & 0x80) != 0;
    const u32 kind = QRL_regr32(qrl_board_id::CONFIG_XSTRAP) >> 4 & 3;
    // Bit 7 of the header register decides first, and the strap's kind is printed only on a
    // multi-function board.
    std::printf("DEVICE TYPE   : %s\n", multi ? KINDS[kind] : "SINGLE_FUNCTION");
}

void print_ecostride(u32 rom) {
    const std::optional<u32> table = rom_info_entry(rom, INFO_POWER);
    // A missing table and an unreadable word both end as an empty optional and print as NOT
    // SUPPORTED.
    const std::optional<u16> word = table ? rom_word(*table + POWER_ECOSTRIDE) : std::nullopt;
    std::printf("ECOSTRIDE     : %s\n", word && *word != 0 ? "SUPPORTED" : "NOT SUPPORTED");
}

void print_emu_type(u32 rom) {
    const u32 strap = QRL_regr32(qrl_board_id::CONFIG_XSTRAP);
    const bool four_pipe = (strap >> 1 & 1) != 0, downgraded = (strap >> 14 & 1) != 0;
    const std::optional<bool> rom_bit = b6xid_emu_downgrade(rom);
    // Stays empty when strap bit 1 is clear and the ROM byte is unreadable, or when strap bit 14
    // and the ROM bit disagree.
    const char* text = "";
    if (four_pipe)
        text = "EMU_4P";
    else if (rom_bit && !downgraded && !*rom_bit)
        text = "EMU_8P";
    else if (rom_bit && downgraded && *rom_bit)
        text = "EMU_4P (downgraded)";
    std::printf("EMU TYPE      : %s\n", text);
}

// One list of the identifier listing: its entries, '*' before those its
// check finds in the hardware.  True when any entry was marked.
template <class Mark>
bool print_list(const char* header, int length, const char* (*entry)(int, const void*), const void* list, Mark mark) {
    std::printf("%s", header);
    bool any = false;
    for (int i = 0; i < length; ++i) {
        // The entry function hides where the names come from, so one template serves the plain
        // lists, the chip rows and the AGP table. The last two ignore the list pointer, and their
        // callers pass null.
        const char* id = entry(i, list);
        // Called once for each entry, in list order. That matters for the connector check, which
        // changes b6xid_connector_index when it matches.
        const bool hit = mark(id);
        any = any || hit;
        std::printf(hit ? "*%s" : "%s", id);
        if (i + 1 < length) std::printf(", ");
    }
    return any;
}

// The cast is valid only for arrays of string pointers such as the identifier lists; print_list
// passes the pointer on untyped.
const char* from_list(int i, const void* list) { return static_cast<const char* const*>(list)[i]; }
const char* from_chips(int i, const void*) { return chip_list_entry(i); }
const char* from_agp(int i, const void*) { return agp_chipset_table[i].key; }

bool matched(u32 r) { return r == CHECK_MATCH; }
}  // namespace

void b6xid_print_detection(const B6xidData& d, u16 second_function) {
    const QRL_CFG* c = d.cfg;
    const u32 rom = c->rom_seg;
    char text[3];
    std::printf("Chip ID       : ");
    // The combined revision puts the major number in the high digit and the minor in the low one:
    // 3 and 1 give 3 * 16 + 1, printed as 31. The mask keeps it to two digits.
    std::printf("%s (%X), (major: %X, minor: %X, combined: %02X), prvid = %02X\n",
                QRL_chip_id_text(c->chip_type, text), c->chip_type, c->chip_version, c->chip_minor,
                (c->chip_version * 16 + c->chip_minor) & 0xFF, c->chip_rev_id);
    if (second_function != 0)
        std::printf("2nd device ID : %s (%X)\n", QRL_chip_id_text(second_function, text), second_function);
    else
        std::printf("2nd device ID : NONE\n");
    std::printf("Memory ID     : %s\n", memory_name(c->mem_size));
    std::printf("Memory type ID: %s\n", b6xid_ddr(c) ? "DDR" : "SDR");
    // "AGP" is in the bus list, so the check can only answer match or no match here, and no match
    // is printed as PCI.
    std::printf("BUS ID        : %s\n", matched(check_bus_id("AGP", c, list_length(bus_list))) ? "AGP" : "PCI");
    std::printf("AGP Chipset   : %s\n", d.agp->chipset_name ? d.agp->chipset_name : "");
    print_connectors(rom);
    print_tuner(rom);
    print_rom_ids(d.pci_data);
    print_clock_source();
    print_device_type();
    print_ecostride(rom);
    if (b6xid_is_pardo(c)) print_emu_type(rom);
}

void b6xid_print_identifier_list(const B6xidData& d) {
    const QRL_CFG* c = d.cfg;
    const u32 rom = c->rom_seg;
    print_list("\n[Chip identifier list]:\n", chip_list_length(), from_chips, nullptr,
               [&](const char* id) { return matched(check_chip_id(id, c, chip_list_length())); });
    print_list("\n\n[Memory size identifier list]:\n", list_length(memory_size_list), from_list, memory_size_list,
               [&](const char* id) { return matched(check_memory_id(id, c, list_length(memory_size_list))); });
    print_list("\n\n[Memory type ID identifier list]:\n", list_length(memory_type_list), from_list,
               memory_type_list,
               [&](const char* id) { return matched(check_memtype_id(id, c, list_length(memory_type_list))); });
    print_list("\n\n[BUS ID identifier list]:\n", list_length(bus_list), from_list, bus_list,
               [&](const char* id) { return matched(check_bus_id(id, c, list_length(bus_list))); });
    print_list("\n\n[ROM ID identifier list]:\n", list_length(rom_list), from_list, rom_list, [&](const char* id) {
        return matched(check_rom_id(id, c, d.pci_data, list_length(rom_list)));
    });
    const char* chipset = d.agp->chipset_name;
    print_list("\n\n[AGP chipset ID identifier list]:\n", agp_chipset_list_length(), from_agp, nullptr,
               [&](const char* id) {
                   // Compares pointers, not text: from_agp hands out the table's own key pointer,
                   // and the search leads back from it to the chipset name. A copy of the key
                   // would find no row. As in check_agpchipset_id, a null or empty chipset name
                   // marks nothing.
                   for (int i = 0; i < agp_chipset_list_length(); ++i)
                       if (agp_chipset_table[i].key == id)
                           return chipset != nullptr && *chipset && std::strcmp(agp_chipset_table[i].name, chipset) == 0;
                   return false;
               });
    // Marking moves b6xid_connector_index while the list is printed. This does not hide other
    // names, since each entry has one type and the stored position belongs to the type that has
    // just matched. The return value tells whether any connector was marked.
    const bool connector = print_list(
        "\n\n[Connector Type identifier list]:\n", list_length(connector_list), from_list, connector_list,
        [&](const char* id) { return matched(check_conntype_id(id, rom, list_length(connector_list))); });
    if (!connector) std::printf(", *NOT_SUPPORTED");
    print_list("\n\n[Tuner Type identifier list]:\n", list_length(tuner_list), from_list, tuner_list,
               [&](const char* id) { return matched(check_tuner(id, rom, list_length(tuner_list))); });
    // The signature is free text from the ROM, so there is no list to print, only the form and an
    // example.
    std::printf("\n\n[BIOS-<BIOS Chip Signature>]:\nexample: BIOS-FEN");
    print_list("\n\n[CLOCK SOURCE identifier list]:\n", list_length(clock_source_list), from_list,
               clock_source_list,
               [&](const char* id) { return matched(check_oscmode_id(id, c, list_length(clock_source_list))); });
    print_list("\n\n[DEVICE TYPE identifier list]:\n", list_length(device_type_list), from_list, device_type_list,
               [&](const char* id) { return matched(check_devtype_id(id, c, list_length(device_type_list))); });
    print_list("\n\n[EcoStride identifier list]:\n", list_length(ecostride_list), from_list, ecostride_list,
               [&](const char* id) { return matched(check_ecostride_id(id, rom, list_length(ecostride_list))); });
    // The same family condition as in the evaluation chain, so the EMU names are listed only where
    // they would be accepted.
    if (b6xid_is_pardo(c))
        print_list("\n\n[EMU TYPE identifier list]:\n", list_length(emu_list), from_list, emu_list,
                   [&](const char* id) { return matched(check_emutype_id(id, rom, list_length(emu_list))); });
    std::printf("\n\n");
    std::printf("Note: '*' indicates that identifier matches current hardware\n");
}

void b6xid_print_test_names(const QRL_CFG* cfg) {
    struct Row {
        const char* description;
        const char* name;
    };
    // Ordered by error number, not by the order in which the checks run: row n - 1 belongs to the
    // ID ending in n. A row moved here would be shown with another check's ID.
    static const Row ROWS[] = {
        {"Check ChipID", "check_chip_id"},           {"Check MemoryID", "check_memory_id"},
        {"Check MemoryType", "check_memtype_id"},    {"Check RomID", "check_rom_id"},
        {"Check BusID", "check_bus_id"},             {"Check BIOS Chip Signature", "check_BIOSchip_sig"},
        {"Check AGP Chipset", "check_agpchipset_id"}, {"Check Connector Type", "check_conntype_id"},
        {"Check Clock Source", "check_oscmode_id"},  {"Check Device Type", "check_devtype_id"},
        {"Check EMU Type", "check_emutype_id"},      {"Check Tuner", "check_tuner"},
        {"Check Ecostride", "check_ecostride_id"},
    };
    // A test number counted from 1, not an index: the EMU type is ROWS[10].
    constexpr int EMU_ROW = 11;
    std::printf("Test name list:\n");
    std::printf("===============\n");
    std::printf("#    Description                      Test name           ErrorID\n");
    std::printf("---  -------------------------------  ------------------  -------\n");
    for (int n = 1; n <= 13; ++n) {
        // Skipping leaves a gap in the numbers, 10 followed by 12, so the remaining tests keep
        // their own error IDs.
        if (n == EMU_ROW && !b6xid_is_pardo(cfg)) continue;
        char error_id[8];
        // Three digits with leading zeros: 7 becomes 0TW007, the form used in the evaluation
        // chain.
        std::snprintf(error_id, sizeof error_id, "0TW%03d", n);
        std::printf("%-5d%-33s%-20s%s\n", n, ROWS[n - 1].description, ROWS[n - 1].name, error_id);
    }
}

namespace {
constexpr u8 ATTR_GREY = 7;
constexpr u8 ATTR_RED = 12;
// 140 is 128 + 12: the blink bit of a text attribute on top of ATTR_RED.
constexpr u8 ATTR_BLINKING_RED = 140;

void set_cursor(u8 row, u8 column) {
    // The zeroed registers also select display page 0, which this BIOS call takes from BH.
    REGS r{};
    r.h.ah = 0x02;
    r.h.dh = row;
    r.h.dl = column;
    int386(0x10, &r, &r);
}

// The banner straight to the screen through the video BIOS, page 0: one
// character and attribute at the cursor, then the cursor one column on.
void show_banner(const char* text) {
    REGS r{};
    // Function 3 returns the cursor's row in DH and its column in DL; the same structure carries
    // the request and the answer.
    r.h.ah = 0x03;
    int386(0x10, &r, &r);
    set_cursor(r.h.dh, r.h.dl);
    const int n = static_cast<int>(std::strlen(text));
    for (int i = 0; i < n; ++i) {
        r = REGS{};
        // Function 9 writes the character but leaves the cursor where it is, so the position is
        // read back and moved on after each letter. Without that, all letters would land on one
        // spot.
        r.h.ah = 0x09;
        r.h.al = static_cast<u8>(text[i]);
        // The first character is the leading blank and the last four are the word FAIL. With the
        // ID 0TW001 the banner has 30 characters, so 26 to 29 blink and 1 to 25 are plain red. A
        // different ending in write_error_id_file needs this 4 adjusted.
        r.h.bl = i == 0 ? ATTR_GREY : i >= n - 4 ? ATTR_BLINKING_RED : ATTR_RED;
        r.w.cx = 1;
        int386(0x10, &r, &r);
        r = REGS{};
        r.h.ah = 0x03;
        int386(0x10, &r, &r);
        // Only the column moves on, so the text has to fit on the line where it starts.
        set_cursor(r.h.dh, static_cast<u8>(r.h.dl + 1));
    }
}
}  // namespace

namespace {
const char ERROR_ID_FILE[] = "ERRORID.TMP";
}

// Looks through argv itself because it runs before the shell's parser has seen the command line.
void b6xid_empty_error_id_file(int argc, char** argv) {
    bool asked = false;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        // The null test must come before the first character is looked at. Only words behind '-'
        // or '/' count, so an identifier spelled "prod" does not empty the file.
        if (a != nullptr && (a[0] == '-' || a[0] == '/') &&
            (str_compare_nocase(a + 1, "prod") == 0 || str_compare_nocase(a + 1, "ps") == 0))
            asked = true;
    }
    // As the report: the file is the run's only with two arguments or more.
    if (!asked || argc < 3) return;
    // Opening for writing already empties the file, so it is closed at once. A failure is passed
    // over silently here; write_error_id_file reports it if the run gets that far.
    if (FILE* f = shell_open_file(ERROR_ID_FILE, "w")) std::fclose(f);
}

// A file that takes the text but fails its write or close is reported as
// one that cannot be created.
void write_error_id_file(const char* error_id, i16 passed) {
    static const char* const NAME = ERROR_ID_FILE;
    FILE* f = shell_open_file(NAME, "w+");
    // A missing file does not end the report: the pass line or the banner still appears and only
    // the writes are skipped.
    if (f == nullptr) std::printf("Unable to create file %s.\n", NAME);
    // Starts as true so that only a write that was tried and failed counts against the file.
    bool written = true;
    if (passed) {
        std::printf("Welkan PASS ");
        std::printf("\n");
        if (f) written = std::fputs("PASS ", f) >= 0;
    } else {
        char banner[64];
        // The width of 5 is a minimum: a six-character ID prints whole and an empty one leaves
        // five blanks. The longest text, 30 characters, fits well within the 64.
        std::snprintf(banner, sizeof banner, " Error ID %5s - %s", error_id, "Welkan FAIL");
        // The banner goes past stdout straight to the screen, so text still buffered would
        // otherwise appear after it and at the wrong place.
        std::fflush(stdout);
        show_banner(banner);
        std::printf("\n");
        // With no error ID set this writes nothing, and the file stays empty.
        if (f) written = std::fputs(error_id, f) >= 0;
    }
    // fclose stands first in the condition so that it runs whatever `written` says; the other way
    // round, a failed write would leave the file open. Closing can also fail by itself, when
    // buffered text cannot be stored.
    if (f && (std::fclose(f) != 0 || !written)) std::printf("Unable to create file %s.\n", NAME);
}
