// zelpci's views of configuration space: the header view by header type,
// the block views with their capability rows, and the full dump.
#include "qrl/pcilib.h"
#include "utilities/zelpci/zelpci.h"

namespace {
// Prints PCI configuration space as framed text in code page 437 line characters. The header view
// picks its rows by header type, the block view mixes labelled capability rows with plain ones,
// and the full dump reads all 256 bytes in one call before it prints. The other two views read the
// device again for each byte through byte_at, which gives 0xFF when a read fails, so a failing
// function shows FF cells instead of stopping the view. Rows are built from cells 17 columns wide,
// and each printed string must keep that width or the frame breaks.
u8 byte_at(u8 bus, u8 devfn, int at) {
    u8 v = 0xFF;
    if (pci_read_byte(bus, devfn, static_cast<u8>(at), &v) != 0) v = 0xFF;
    return v;
}
// Joins two byte reads, low byte first: 0x34 at the offset and 0x12 after it give 0x1234. If both
// reads fail the result is 0xFFFF.
u16 word_at(u8 bus, u8 devfn, int at) {
    return static_cast<u16>(byte_at(bus, devfn, at) | byte_at(bus, devfn, at + 1) << 8);
}

// Draws four cells of 17 columns, the width that plain_row, cap_ptr_row and cap_cell print. With
// the three joints between them the inside is 4 * 17 + 3 = 71 columns.
void frame_top() {
    zp_printf("\xDA");
    for (int i = 0; i < 4; ++i) {
        zp_repeat('\xC4', 17);
        zp_printf(i < 3 ? "\xC2" : "\xBF\n");
    }
}
// Ends without a newline, unlike frame_top; the views in turn start their titles with one.
void frame_bottom() {
    zp_printf("\xC0");
    for (int i = 0; i < 4; ++i) {
        zp_repeat('\xC4', 17);
        zp_printf(i < 3 ? "\xC1" : "\xD9");
    }
}

// Four cells with the bytes at o + 3 .. o and the row's offset.
void plain_row(u8 bus, u8 devfn, int o) {
    zp_printf(ZP_V);
    // The highest byte goes leftmost, so a row reads as one 32-bit value: bytes 08 00 00 E0 at o
    // to o + 3 appear as E0 00 00 08.
    for (int i = 3; i >= 0; --i) zp_printf("       %02X        " ZP_V, byte_at(bus, devfn, o + i));
    zp_printf(" %02X\n", o);
}
// `last` is the offset of the last row, not of the last byte: 0x10 to 0x24 prints six rows and
// covers the bytes up to 0x27.
void plain_rows(u8 bus, u8 devfn, int first, int last) {
    for (int o = first; o <= last; o += 4) plain_row(bus, devfn, o);
}
// The text must be 66 characters long: with two blanks before and three after, it fills the 71
// columns inside the frame.
void banner_line(const char* text) { zp_printf(ZP_V "  %s   " ZP_V "\n", text); }

void cap_ptr_row(u8 bus, u8 devfn) {
    zp_printf(ZP_V);
    for (int i = 3; i >= 1; --i) zp_printf("       %02X        " ZP_V, byte_at(bus, devfn, 0x34 + i));
    zp_printf(" CAP PTR : %02X    " ZP_V " 34\n", byte_at(bus, devfn, 0x34));
}

// Prints offsets 0x10 to 0x3F of an ordinary device's header, after the four rows that
// show_config_header has printed for every type.
void type0_rows(u8 b, u8 d) {
    banner_line("---------------------- Base Address Registers --------------------");
    plain_rows(b, d, 0x10, 0x24);
    banner_line("----------------------- Cardbus CIS Pointer ----------------------");
    plain_row(b, d, 0x28);
    zp_printf(ZP_V "  --------- Subsystem ID --------- " ZP_V " ----- Subsystem Vendor ID -----   " ZP_V "\n");
    plain_row(b, d, 0x2C);
    banner_line("-------------------- Expansion ROM Base Address ------------------");
    plain_row(b, d, 0x30);
    cap_ptr_row(b, d);
    plain_row(b, d, 0x38);
    zp_printf(ZP_V " Max_Lat: %02X     " ZP_V " Min_Gnt: %02X     " ZP_V " Int Pin: %02X     " ZP_V
                   " Int Line: %02X    " ZP_V " 3C\n",
              byte_at(b, d, 0x3F), byte_at(b, d, 0x3E), byte_at(b, d, 0x3D), byte_at(b, d, 0x3C));
}

// The bridge layout of the same range: only two base address registers, then bus numbers and
// address windows, with the expansion ROM address at 0x38 instead of 0x30. A 16-bit field takes a
// cell of 35 columns, which is two cells and the line between them.
void type1_rows(u8 b, u8 d) {
    banner_line("---------------------- Base Address Registers --------------------");
    plain_rows(b, d, 0x10, 0x14);
    zp_printf(ZP_V " 2nd LatTime: %02X " ZP_V " Sub Bus Num: %02X " ZP_V " 2nd Bus Num: %02X " ZP_V
                   " 1st Bus Num: %02X " ZP_V " 18\n",
              byte_at(b, d, 0x1B), byte_at(b, d, 0x1A), byte_at(b, d, 0x19), byte_at(b, d, 0x18));
    zp_printf(ZP_V " 2ndStatus: %04X                   " ZP_V " I/O Limit  : %02X " ZP_V " I/O Base   : %02X " ZP_V
                   " 1C\n",
              word_at(b, d, 0x1E), byte_at(b, d, 0x1D), byte_at(b, d, 0x1C));
    zp_printf(ZP_V " Memory Limit: %04X                " ZP_V " Memory Base : %04X                " ZP_V " 20\n",
              word_at(b, d, 0x22), word_at(b, d, 0x20));
    zp_printf(ZP_V " Prefetch Mem Limit: %04X          " ZP_V " Prefetch Mem Base : %04X          " ZP_V " 24\n",
              word_at(b, d, 0x26), word_at(b, d, 0x24));
    banner_line("----------------------- Prefetch Base Upper ----------------------");
    plain_row(b, d, 0x28);
    banner_line("----------------------- Prefetch Limit Upper ---------------------");
    plain_row(b, d, 0x2C);
    zp_printf(ZP_V " I/O Limit Upper 16: %04X          " ZP_V " I/O Base Upper 16 : %04X          " ZP_V " 30\n",
              word_at(b, d, 0x32), word_at(b, d, 0x30));
    cap_ptr_row(b, d);
    banner_line("-------------------- Expansion ROM Base Address ------------------");
    plain_row(b, d, 0x38);
    zp_printf(ZP_V " Bridge Cn: %04X                   " ZP_V " Int Pin: %02X     " ZP_V " Int Line: %02X    " ZP_V
                   " 3C\n",
              word_at(b, d, 0x3E), byte_at(b, d, 0x3D), byte_at(b, d, 0x3C));
}

// A capability's rows: per row the labels of the cells for bytes 3, 2, 1
// and 0; null is a continuation cell, "=" the MSI data row's plain cell.
struct CapLook {
    // Rows in use, 1 to 4. Cells beyond them are null like CONT, so this count alone tells where a
    // capability ends.
    int rows;
    const char* cells[4][4];
};
const char* const CONT = nullptr;
// cap_cell compares this pointer and not the text, so a table must use PLAIN itself; another "="
// literal need not have the same address.
const char* const PLAIN = "=";

const CapLook* cap_look(u8 id) {
    // Indexed by id - 1, so the entries must stay in id order from 1 to 12, without gaps. A label
    // may have at most 11 characters, the width that cap_cell pads to.
    static const CapLook looks[] = {
        {2, {{"PMC", CONT, "Next CapPtr", "PM Cap ID"}, {"Data", "PMCSR_BSE", "PMCSR", CONT}}},
        {3,
         {{"reserved", "AGP version", "Next CapPtr", "AGP Cap ID"},
          {"Max RQDEPTH", "reserved", "ASZ/CAL/SBA", "Rate Sup"},
          {"RQ_Depth", "reserved", "AS/CA/SB EN", "DateRate EN"}}},
        {2, {{"VPD Address", CONT, "Next CapPtr", "VPD Cap ID"}, {"VPD Data", CONT, CONT, CONT}}},
        {1, {{"Chassis No", "Expansion", "Next CapPtr", "SNUM Cap ID"}}},
        {3,
         {{"MSG CNTL", CONT, "Next CapPtr", "MSI Cap ID"},
          {"MSI Address", CONT, CONT, CONT},
          {PLAIN, PLAIN, "MSI Data", CONT}}},
        {1, {{"??", "??", "Next CapPtr", "CPHS Cap ID"}}},
        {1, {{"??", "??", "Next CapPtr", "PCIX Cap ID"}}},
        {1, {{"??", "??", "Next CapPtr", "AMD Cap ID"}}},
        {1, {{"Data", "Length", "Next CapPtr", "VNDR Cap ID"}}},
        {1, {{"??", "??", "Next CapPtr", "DBPT Cap ID"}}},
        {1, {{"??", "??", "Next CapPtr", "CPCI Cap ID"}}},
        {1, {{"??", "??", "Next CapPtr", "PCHP Cap ID"}}},
    };
    // One row longer than the entry for id 5, because the upper half of the address pushes the
    // data row down by 4 bytes.
    static const CapLook msi64 = {
        4,
        {{"MSG CNTL", CONT, "Next CapPtr", "MSI Cap ID"},
         {"MSI Address", CONT, CONT, CONT},
         {"MSI Up Addr", CONT, CONT, CONT},
         {PLAIN, PLAIN, "MSI Data", CONT}}};
    if (id == 0x05 + 0x80) return &msi64;  // MSI with a 64-bit address
    return id >= 1 && id <= 12 ? &looks[id - 1] : nullptr;
}

// The three forms are each 17 columns wide with the line aside. A continuation value stands in the
// same column as a labelled one, so the bytes line up below each other.
void cap_cell(const char* label, u8 v) {
    if (label == PLAIN) zp_printf(ZP_V "       %02X        ", v);
    else if (label == CONT) zp_printf(ZP_V "              %02X ", v);
    else zp_printf(ZP_V " %-11s: %02X ", label, v);
}

// `row` chooses the labels and `r` the bytes. Cell 0 is the leftmost and takes byte r + 3,
// matching the order of plain_row.
void cap_row(u8 bus, u8 devfn, const CapLook& look, int row, int r) {
    for (int i = 0; i < 4; ++i) cap_cell(look.cells[row][i], byte_at(bus, devfn, r + 3 - i));
    zp_printf(ZP_V " %02X\n", r);
}

// Prints the rows of a capability covering r; returns the next offset, or
// r when none covers it.
int capability_rows(u8 bus, u8 devfn, int r, int last) {
    // The pairs belong to the list record zp.current while the bytes come from bus and devfn, so
    // both must mean the same function, or labels land on the wrong bytes.
    const CAP_PAIR* caps = caps_of(zp.current);
    for (int i = 0; i < CAP_PAIRS; ++i) {
        const CAP_PAIR c = caps[i];
        // Skips empty pairs and ids without a table entry; this also ensures that cap_look returns
        // no null below.
        if (c.id < 1 || c.id > 12) continue;
        u8 key = c.id;
        // Bit 7 of the message control word's low byte tells that the device has a 64-bit message
        // address. The key 0x85 then selects the four-row layout.
        if (c.id == 0x05 && (byte_at(bus, devfn, c.offset + 2) & 0x80)) key = 0x85;
        const CapLook* look = cap_look(key);
        // The last row starts 4 * (rows - 1) after the first: with four rows at 0x50, offsets 0x50
        // to 0x5C belong to the capability.
        if (r < c.offset || r > c.offset + 4 * (look->rows - 1)) continue;
        int at = r;
        // The block may begin inside a capability: with one at 0x7C and r = 0x80, printing starts
        // at its row 1. It also stops at `last`, even when rows remain.
        for (; at <= c.offset + 4 * (look->rows - 1) && at <= last; at += 4)
            cap_row(bus, devfn, *look, (at - c.offset) / 4, at);
        // With r not above `last` at least one row was printed, so the result is greater than r;
        // the caller takes an unchanged r as "nothing printed".
        return at;
    }
    return r;
}
}  // namespace

// `number` counts from 0 and is shown plus one; a negative value leaves the number out.
void show_config_header(u8 b, u8 d, int number) {
    zp_printf("\n");
    if (number < 0)
        zp_printf("                 CONFIGURATION SPACE HEADER - [BN=%02X/DN=%02X]\n", b, d);
    else
        zp_printf("(# %-2d)       CONFIGURATION SPACE HEADER - [BN=%02X/DN=%02X]\n", number + 1, b, d);
    zp_printf("\xDA");
    // The first row has two wide cells, so the top border has one joint: 35 + 1 + 35 = 71 columns,
    // as wide as frame_top's.
    zp_repeat('\xC4', 35);
    zp_printf("\xC2");
    zp_repeat('\xC4', 35);
    zp_printf("\xBF\n");
    zp_printf(ZP_V " Device ID: %04X                   " ZP_V " Vendor ID: %04X                   " ZP_V " 00\n",
              word_at(b, d, 0x02), word_at(b, d, 0x00));
    zp_printf(ZP_V " Status   : %04X                   " ZP_V " Command  : %04X                   " ZP_V " 04\n",
              word_at(b, d, 0x06), word_at(b, d, 0x04));
    zp_printf(ZP_V " Base Class: %02X  " ZP_V " Sub Class  : %02X " ZP_V " Prog If. : %02X   " ZP_V
                   " Revision: %02X    " ZP_V " 08\n",
              byte_at(b, d, 0x0B), byte_at(b, d, 0x0A), byte_at(b, d, 0x09), byte_at(b, d, 0x08));
    zp_printf(ZP_V " BIST      : %02X  " ZP_V " Header Type: %02X " ZP_V " Lat Timer: %02X   " ZP_V
                   " Cache LS: %02X    " ZP_V " 0C\n",
              byte_at(b, d, 0x0F), byte_at(b, d, 0x0E), byte_at(b, d, 0x0D), byte_at(b, d, 0x0C));
    // Bit 7 of the header type marks a multi-function device and says nothing about the layout:
    // 0x81 is a bridge header, type 1. Other types get unlabelled rows.
    switch (byte_at(b, d, 0x0E) & 0x7F) {
        case 0: type0_rows(b, d); break;
        case 1: type1_rows(b, d); break;
        default: plain_rows(b, d, 0x10, 0x3C); break;
    }
    frame_bottom();
}

void show_config_block(u8 bus, u8 devfn, u8 first, u8 last) {
    zp_printf("\n            CONFIGURATION SPACE BLOCK (%02X - %02X) - [BN=%02X/DN=%02X]\n", first, last, bus, devfn);
    frame_top();
    // r is an int so that the loop can end when `last` is 0xFF: after row 0xFC it becomes 0x100,
    // where a u8 would wrap to 0 and go on for ever.
    for (int r = first; r <= last;) {
        const int next = capability_rows(bus, devfn, r, last);
        if (next != r) {
            r = next;
            continue;
        }
        plain_row(bus, devfn, r);
        r += 4;
    }
    frame_bottom();
}

void show_full_config(u8 bus, u8 devfn) {
    u8 cfg[256];
    // Returns before any output, so a failed read leaves no partial frame.
    if (pci_read_space(bus, devfn, cfg) != 0) return;
    zp_printf("\n          FULL CONFIGURATION SPACE BLOCK (00 - FF) - [BN=%02X/DN=%02X]\n", bus, devfn);
    zp_printf("\xDA");
    zp_repeat('\xC4', 4);
    zp_printf("\xC2");
    // 16 columns of 4 characters and one leading blank make 65; the offset column at the left is 4
    // wide.
    zp_repeat('\xC4', 65);
    zp_printf("\xBF\n" ZP_V "    " ZP_V " ");
    for (int c = 0; c < 16; ++c) zp_printf(" %02X ", c);
    zp_printf(ZP_V "\n\xC3");
    zp_repeat('\xC4', 4);
    zp_printf("\xC5");
    zp_repeat('\xC4', 65);
    zp_printf("\xB4\n");
    for (int row = 0; row < 256; row += 16) {
        zp_printf(ZP_V " %02X " ZP_V " ", row);
        for (int c = 0; c < 16; ++c) zp_printf(" %02X ", cfg[row + c]);
        zp_printf(ZP_V "\n");
    }
    zp_printf("\xC0");
    zp_repeat('\xC4', 4);
    zp_printf("\xC1");
    zp_repeat('\xC4', 65);
    zp_printf("\xD9");
}
