// zelpci on simulated PCs: the scan and its table, the views, reads,
// writes, save and restore, the menus, the usage text and the exit codes.
#include <algorithm>

#include "tests/e2e/harness.h"

namespace {
// This is a macro and not a constant so that the compiler can join it to the literals beside it.
// As a literal of its own it also ends the hex escape, so a following A to F or digit can't be
// read as part of it.
#define V "\xB3"

// Each test hands run() the program's arguments and a text that describes the simulated PC, its
// faults and the operator's keys, then checks the exit code and the printed lines. Runs within a
// test are separate starts of the program, and what they have in common is the files they leave
// behind.
class Zelpci : public ProgramTest {
  protected:
    // The lines after "Searching for PCI devices ... Done.".
    static std::vector<std::string> after_scan(const RunResult& r) {
        std::vector<std::string> l = r.lines();
        // The whole line must match. A scan that ends in any other way counts as not found.
        auto it = std::find(l.begin(), l.end(), "Searching for PCI devices ... Done.");
        // A run that stopped before the scan gives an empty vector, so a comparison with expected
        // lines fails cleanly and no iterator goes past the end.
        return it == l.end() ? std::vector<std::string>{} : std::vector<std::string>(it + 1, l.end());
    }
};

// A PC with a multi-function device (functions 0 and 2), a single-function
// device that also answers at function 1, a USB controller with a
// programming interface of no row of its own, a maker VGA device of an id
// outside the name table, one with decoding off, a device on bus 9 and the
// maker's third integrated host bridge at 0:0.0.
const char* const TOPOLOGY =
    "host = XE\n"
    "pci_device = 0 3 0 0x1111 0x2222 0x020000 0x80\n"
    "pci_device = 0 3 2 0x1111 0x2223 0x040100\n"
    "pci_device = 0 4 0 0x3333 0x4444 0x0C0330\n"
    "pci_phantom = 0 4\n"
    "pci_device = 0 5 0 0x5A45 0x1234 0x030000\n"
    "pci_device = 0 6 0 0x5A45 BB 0x030000 0 0\n"
    "pci_device = 9 0 0 0x6666 0x7777 0x010180\n"
    "pci_cap = 0 3 0 0x50 1\n"
    "pci_cap = 0 3 0 0x58 4\n"
    "pci_byte = 0 3 0 0x52 0x22\n"
    "pci_byte = 0 3 0 0x5B 0x07\n"
    "pci_byte = 0 3 0 0x5C 0xA5\n";

const std::string LIST_HEAD = "#  BN DN  F VENDOR DEVICE CMD  REV CLASS     Description";

// The device on bus 9 and the answer of device 4 at function 1 are in TOPOLOGY but must not be in
// the table. The last row, at DN 68, is the simulated PC's own board, which TOPOLOGY doesn't
// mention.
TEST_F(Zelpci, ScanListsEveryFunctionButPhantomsAndHiddenOnes) {
    RunResult r = run("zelpci", {"list"}, TOPOLOGY);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> l = after_scan(r);
    // An assertion that stops the test, because the indexes below and the iterator at begin() + 5
    // need these five lines.
    ASSERT_GE(l.size(), 5u);
    EXPECT_EQ(l[0], "");
    EXPECT_EQ(l[1], "List PCI devices:");
    EXPECT_EQ(l[2], std::string(77, '\xC4'));
    EXPECT_EQ(l[3], LIST_HEAD);
    // The dashes and gaps add up to the 77 characters of the line above the heading: 12 up to the
    // function column, 14 for vendor and device, 9 for command and revision, 42 for class and
    // description.
    EXPECT_EQ(l[4], std::string("\xC4\xC4 \xC4\xC4 \xC4\xC4  \xC4 ") + std::string(6, '\xC4') + " " +
                        std::string(6, '\xC4') + " " + std::string(4, '\xC4') + " " + std::string(3, '\xC4') + " " +
                        std::string(8, '\xC4') + "  " + std::string(32, '\xC4'));
    // Comparing all remaining lines at once makes a missing, extra or reordered row fail, and the
    // blanks that pad the descriptions count too.
    const std::vector<std::string> rows(l.begin() + 5, l.end());
    // DN is the device number times eight, with the function in its own column: device 3 shows as
    // 18 and device 13 as 68. The star needs a display device of vendor 5A45 with decoding on, so
    // DN 28 has it and DN 30, whose command word is 0000, does not.
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "1  00 00  0  5A45   5845  0006 00  06 00 00  ZEL IGP host bridge XE         ",
                        "2  00 18  0  1111   2222  0007 00  02 00 00  Ethernet controller            ",
                        "3  00 18  2  1111   2223  0007 00  04 01 00  Audio device                   ",
                        "4  00 20  0  3333   4444  0007 00  0C 03 30  USB device (not host)          ",
                        "5  00 28* 0  5A45   1234  0007 00  03 00 00  ZEL Unlisted device            ",
                        "6  00 30  0  5A45   4242  0000 00  03 00 00  ZEL Brix B BB                  ",
                        "7  00 68* 0  5A45   4241  0007 00  03 00 00  ZEL Brix B BA                  ",
                    }));
}

// The integrated host's second function comes in as row 2 and moves the later rows down by one.
// The seven rows of the plain list become eight, which makes the bus 9 device number 9.
TEST_F(Zelpci, AllBusesAndTheIntegratedHostsSecondFunction) {
    RunResult r = run("zelpci", {"-zeligp", "-allbuses", "list"}, TOPOLOGY);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(r.has_line("2  00 00  1  5A45   5945  0000 00  03 80 00  ZEL IGP second display YE      "));
    EXPECT_TRUE(r.has_line("9  09 00  0  6666   7777  0007 00  01 01 80  IDE controller, bus master     "));
}

// Without -bn and -dn the current device is the first record, 0:0.0. Operations can be given by
// name or by main menu number, so "rb" and "9" must print the same line, as must "activate" and
// "18".
TEST_F(Zelpci, ReadsOfTheCurrentDevice) {
    // 0:1.0 answers no configuration access: a read of it fails.
    const std::string machine = "pci_byte = 0 0 0 0x3C 0x0B\nfault = pci_fail 0 1 0\n";
    // DN=08 is device 1, function 0: the packed number is device times eight plus function.
    const std::string failing = "Using BN=00, DN=08 ...";
    struct Case {
        std::vector<std::string> args;
        // Everything printed after the scan, in order, so an extra message fails the case too.
        std::vector<std::string> lines;
        // A refused read still ends with 0 and shows all ones, while a refused write and bad
        // parameters end with 1.
        int exit_code;
    } cases[] = {
        {{"rb", "3C"}, {"[BN=00/DN=00]: Read BYTE at [3C] = 0B"}, 0},
        {{"9", "3c"}, {"[BN=00/DN=00]: Read BYTE at [3C] = 0B"}, 0},
        {{"RW", "2"}, {"[BN=00/DN=00]: Read WORD at [02] = 0001"}, 0},
        {{"rd", "0"}, {"[BN=00/DN=00]: Read DWORD at [00] = 00017E57"}, 0},
        // The index as given: the PCI BIOS refuses an unaligned word or dword.
        {{"rw", "3"}, {"[BN=00/DN=00]: Read WORD at [03] = FFFF"}, 0},
        {{"rd", "2"}, {"[BN=00/DN=00]: Read DWORD at [02] = FFFFFFFF"}, 0},
        {{"ww", "3D", "1234"}, {"[BN=00/DN=00]: Write WORD at [3D] = 1234", "Error: Can't write WORD at [3D]."}, 1},
        // The PCI BIOS fails the read: all ones, not what was left in a register.
        {{"-bn0", "-dn8", "rb", "3C"}, {failing, "[BN=00/DN=08]: Read BYTE at [3C] = FF"}, 0},
        {{"-bn0", "-dn8", "rw", "3C"}, {failing, "[BN=00/DN=08]: Read WORD at [3C] = FFFF"}, 0},
        {{"-bn0", "-dn8", "rd", "3C"}, {failing, "[BN=00/DN=08]: Read DWORD at [3C] = FFFFFFFF"}, 0},
        {{"rb"}, {"Bad or missing input parameter."}, 1},
        {{"rb", "3C", "1"}, {"Bad or missing input parameter."}, 1},
        {{"rb", "xyz"}, {"Bad or missing input parameter."}, 1},
        {{"nosuchop"}, {"Bad or missing input parameter."}, 1},
        {{"19"}, {"Bad or missing input parameter."}, 1},
        // The first record, the host bridge, is no VGA device of the maker.
        {{"activate"}, {"Error: current device is not an ZEL VGA compatible device.", "       Use '-zelactive' option."}, 1},
        {{"18"}, {"Error: current device is not an ZEL VGA compatible device.", "       Use '-zelactive' option."}, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.args.back());
        RunResult r = run("zelpci", k.args, machine);
        EXPECT_EQ(r.exit_code, k.exit_code) << r.err;
        EXPECT_EQ(after_scan(r), k.lines);
    }
}

// The keys choose entry 10, give index 4 and value 0, and press x to get past the wait. Then entry
// 1 prints the list and 0 leaves.
TEST_F(Zelpci, AWriteToTheCommandWordUpdatesTheList) {
    // Menu: write byte 4 = 0 of the board, then the list, then leave.
    RunResult r = run("zelpci", {"-bn0", "-dn68"}, "keys = 1 0 ENTER 4 ENTER 0 ENTER x 1 ENTER x 0 ENTER\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(r.has_line("Enter the byte index (0-FFh) in hex: 4"));
    // The brackets hold the byte's value before the write: 07, the low byte of the command word
    // 0007.
    EXPECT_TRUE(r.has_line("Enter the byte value (0-FFh) in hex: [07] 0"));
    EXPECT_TRUE(r.has_line("[BN=00/DN=68]: Write BYTE at [04] = 00"));
    // The row must show command 0000 and no star after DN 68. A list that kept the values of the
    // first scan would still show 0007.
    EXPECT_TRUE(r.has_line("2  00 68  0  5A45   4241  0000 00  03 00 00  ZEL Brix B BA                  "));
}

// TOPOLOGY has two enabled display devices of the maker, at DN 28 and DN 68, and -zelactive must
// settle on 68. The byte read at 2 proves the choice, as 41 is the low byte of device ID 4241. In
// the last case the board is gone and the one display left has decoding off.
TEST_F(Zelpci, ChoosingTheCurrentDevice) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string machine;
        // When the options don't change the current device, no "Using BN" line is expected.
        std::vector<std::string> lines;
        int exit_code;
    } cases[] = {
        {"bn and dn", {"-bn0", "-dN18", "rb", "0"}, TOPOLOGY,
         {"Using BN=00, DN=18 ...", "[BN=00/DN=18]: Read BYTE at [00] = 11"}, 0},
        {"bn alone has no effect", {"-bn1", "rb", "0"}, TOPOLOGY, {"[BN=00/DN=00]: Read BYTE at [00] = 45"}, 0},
        {"not hexadecimal is not given", {"-bn0", "-dnzz", "rb", "0"}, TOPOLOGY,
         {"[BN=00/DN=00]: Read BYTE at [00] = 45"}, 0},
        {"zelactive", {"-bn0", "-dn18", "-zelactive", "rb", "2"}, TOPOLOGY,
         {"Note: 'zelactive' option has priority over 'bn' & 'dn' options", "Using BN=00, DN=68 ...",
          "[BN=00/DN=68]: Read BYTE at [02] = 41"},
         0},
        {"no active device", {"-zelactive", "list"}, "boards = 0\npci_device = 0 2 0 0x5A45 BA 0x030000 0 0\n",
         {"Error: No active ZEL device with VGA enabled was found."}, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        RunResult r = run("zelpci", k.args, k.machine);
        EXPECT_EQ(r.exit_code, k.exit_code) << r.err;
        EXPECT_EQ(after_scan(r), k.lines);
    }
}

// DN 19 is 3 * 8 + 1, so device 3, function 1. The option accepts an address without a device, and
// the header then shows the all-ones IDs that an empty slot gives.
TEST_F(Zelpci, AnUnscannedFunctionBecomesCurrentAsUnknownDevice) {
    // 0:3.1 is not there, so the scan never read it.
    RunResult r = run("zelpci", {"-bn0", "-dn19", "header"}, TOPOLOGY);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(r.has_line("Using BN=00, DN=19 ..."));
    EXPECT_TRUE(r.has_line(V " Device ID: FFFF                   " V " Vendor ID: FFFF                   " V " 00"));
}

// The first run stops before the scan, where after_scan() would return nothing, so its full output
// is compared. With -skipdetect the same PC gets past the check and the run ends with 0.
TEST_F(Zelpci, WithoutPciBiosOrWithDetectionSkipped) {
    RunResult r = run("zelpci", {"list"}, "pci_bios = no\n");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.lines(), (std::vector<std::string>{"ZELPCI version 5.0", "This program requires a PCI system."}));
    r = run("zelpci", {"-skipdetect", "rb", "0"}, "pci_bios = no\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.lines()[1], "Skipped PCI BIOS detection ...");
}

// Each row is one dword with its highest byte on the left, so byte 52 (22) is in the second cell
// of row 50 and byte 5C (A5) in the last cell of row 5C. The capability chain goes from 50 to 58
// and ends there with a next pointer of 00.
TEST_F(Zelpci, LowerBlockWithPowerManagementAndSlotNumbering) {
    RunResult r = run("zelpci", {"-bn0", "-dn18", "lblock"}, TOPOLOGY);
    EXPECT_EQ(r.exit_code, 0);
    // A cell without a name is 17 characters wide, like the named ones and the runs of 17 dashes
    // in the frame.
    const std::string plain00 = V "       00        " V "       00        " V "       00        " V "       00        " V;
    std::string want = "ZELPCI version 5.0\nSearching for PCI devices ... Done.\nUsing BN=00, DN=18 ...\n\n"
                       "            CONFIGURATION SPACE BLOCK (40 - 7F) - [BN=00/DN=18]\n"
                       "\xDA" + std::string(17, '\xC4') + "\xC2" + std::string(17, '\xC4') + "\xC2" +
                       std::string(17, '\xC4') + "\xC2" + std::string(17, '\xC4') + "\xBF\n";
    // These four rows, the four of the two capabilities and the eight after them make 16 rows of 4
    // bytes, the 64 bytes from 40 to 7F.
    for (const char* o : {"40", "44", "48", "4C"}) want += plain00 + " " + o + "\n";
    // Power management takes two rows, 50 and 54. Byte 52 belongs to its PMC word, whose name is
    // printed only on the high byte, so the 22 stands without a label.
    want += V " PMC        : 00 " V "              22 " V " Next CapPtr: 58 " V " PM Cap ID  : 01 " V " 50\n";
    want += V " Data       : 00 " V " PMCSR_BSE  : 00 " V " PMCSR      : 00 " V "              00 " V " 54\n";
    want += V " Chassis No : 07 " V " Expansion  : 00 " V " Next CapPtr: 00 " V " SNUM Cap ID: 04 " V " 58\n";
    // Slot numbering is a single dword, so row 5C is back to plain cells.
    want += V "       00        " V "       00        " V "       00        " V "       A5        " V " 5C\n";
    for (const char* o : {"60", "64", "68", "6C", "70", "74", "78", "7C"}) want += plain00 + " " + o + "\n";
    want += "\xC0" + std::string(17, '\xC4') + "\xC1" + std::string(17, '\xC4') + "\xC1" + std::string(17, '\xC4') +
            "\xC1" + std::string(17, '\xC4') + "\xD9";
    // The output is compared as one string, so the blank line, the order of the rows and the
    // absence of a line end after the last corner all count.
    EXPECT_EQ(r.out, want);
}

// Bit 4 of the status byte at 06 announces a capability list and byte 34 points to its start. From
// there the chain runs 3C (AGP), 60 (MSI), 70 (vendor specific), and the zero next pointer at 71
// ends it.
TEST_F(Zelpci, CapabilityRowsOfEveryKind) {
    // AGP at 0x3C runs into the block; MSI with a 64-bit address has four rows.
    const std::string machine = "boards = 0\npci_device = 0 2 0 0x1111 0x2222 0x030000\n"
                                "pci_byte = 0 2 0 0x06 0x10\npci_byte = 0 2 0 0x34 0x3C\n"
                                "pci_byte = 0 2 0 0x3C 0x02\npci_byte = 0 2 0 0x3D 0x60\n"
                                "pci_byte = 0 2 0 0x60 0x05\npci_byte = 0 2 0 0x61 0x70\npci_byte = 0 2 0 0x62 0x80\n"
                                "pci_byte = 0 2 0 0x70 0x09\n";
    RunResult r = run("zelpci", {"-bn0", "-dn10", "lblock"}, machine);
    // The view starts at 40, so the AGP row with ID and next pointer at 3C isn't shown. Rows 40
    // and 44 can be named only if the chain is followed from outside the block.
    EXPECT_TRUE(r.has_line(V " Max RQDEPTH: 00 " V " reserved   : 00 " V " ASZ/CAL/SBA: 00 " V " Rate Sup   : 00 " V " 40"));
    EXPECT_TRUE(r.has_line(V " RQ_Depth   : 00 " V " reserved   : 00 " V " AS/CA/SB EN: 00 " V " DateRate EN: 00 " V " 44"));
    EXPECT_TRUE(r.has_line(V " MSG CNTL   : 00 " V "              80 " V " Next CapPtr: 70 " V " MSI Cap ID : 05 " V " 60"));
    EXPECT_TRUE(r.has_line(V " MSI Up Addr: 00 " V "              00 " V "              00 " V "              00 " V " 68"));
    // The 80 in byte 62 marks a 64-bit address. Its upper half takes row 68 and pushes the message
    // data to 60 + 0C = 6C, where a 32-bit address would leave it at 68.
    EXPECT_TRUE(r.has_line(V "       00        " V "       00        " V " MSI Data   : 00 " V "              00 " V " 6C"));
    EXPECT_TRUE(r.has_line(V " Data       : 00 " V " Length     : 00 " V " Next CapPtr: 00 " V " VNDR Cap ID: 09 " V " 70"));
}

// The first run writes cfg.bin, and the later runs and the too long copy are built on it, so the
// order of the steps matters.
TEST_F(Zelpci, SaveAndRestore) {
    RunResult r = run("zelpci", {"-bn0", "-dn0", "save", "cfg.bin"}, "host_revision = 0x42\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(after_scan(r), (std::vector<std::string>{
                                 "Using BN=00, DN=00 ...",
                                 "Saved config space to file 'cfg.bin' for [BN=00/DN=00] device"}));
    const std::string saved = read("cfg.bin");
    // Stops the test here if the size is wrong, since the checks below index into the string.
    ASSERT_EQ(saved.size(), 256u);
    // The length is given because the literal holds a zero byte, at which the string would
    // otherwise end. The bytes are vendor 7E57 and device 0001, low byte first.
    EXPECT_EQ(saved.substr(0, 4), std::string("\x57\x7E\x01\x00", 4));
    // Offset 8 is the revision, set by host_revision, which shows that the file holds this
    // machine's values.
    EXPECT_EQ(saved[8], '\x42');

    r = run("zelpci", {"restore", "cfg.bin"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(after_scan(r),
              std::vector<std::string>{"Restored config space from file 'cfg.bin' for [BN=00/DN=00] device"});

    // One byte too few, and below 256 + 1 = 257 bytes, one too many: restore takes exactly 256.
    write("short.bin", std::string(255, '\0'));
    write("long.bin", saved + "\n");
    // A name of 80 characters is refused as a bad parameter before any file is touched, as the
    // exists() checks at the end confirm.
    const std::string name80(80, 'n');
    struct Case {
        std::vector<std::string> args;
        std::string machine, line;
    } cases[] = {
        {{"restore", "short.bin"}, "", "Error: Can't restore from file 'short.bin'."},
        {{"restore", "long.bin"}, "", "Error: Can't restore from file 'long.bin'."},
        {{"restore", "missing.bin"}, "", "Error: Can't restore from file 'missing.bin'."},
        {{"restore", "cfg.bin"}, "fault = pci_write_fail 0 0 0 0x10\n", "Error: Can't restore from file 'cfg.bin'."},
        {{"save", "nodir/x.bin"}, "", "Error: Can't save to file 'nodir/x.bin'."},
        {{"save", name80}, "", "Bad or missing input parameter."},
        {{"restore", name80}, "", "Bad or missing input parameter."},
        {{"save"}, "", "Bad or missing input parameter."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.args.back());
        r = run("zelpci", k.args, k.machine);
        EXPECT_EQ(r.exit_code, 1);
        // One line and no more: a failed restore or save must not print its success message as
        // well.
        EXPECT_EQ(after_scan(r), std::vector<std::string>{k.line});
    }
    // A device the scan did not find (its reads fail): nothing to save.
    r = run("zelpci", {"-bn0", "-dn8", "save", "x.bin"}, "fault = pci_fail 0 1 0\n");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(after_scan(r), (std::vector<std::string>{"Using BN=00, DN=08 ...", "Error: Can't save to file 'x.bin'."}));
    EXPECT_FALSE(exists("x.bin"));
    EXPECT_FALSE(exists(name80));
    // Nor may a file appear under the name cut to 79 characters, as a fixed buffer of 80 with its
    // end mark would leave it.
    EXPECT_FALSE(exists(name80.substr(0, 79)));
}

// Opening /dev/full works and writing to it fails for lack of space. This covers an error that
// comes after the open, unlike the missing directory in the test above.
TEST_F(Zelpci, SaveReportsAFullDisk) {
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    RunResult r = run("zelpci", {"save", "/dev/full"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(after_scan(r), std::vector<std::string>{"Error: Can't save to file '/dev/full'."});
}

// The PC has no PCI BIOS, so exit code 0 shows that the help comes before the check for one.
TEST_F(Zelpci, HelpStopsForAKeyAndTouchesNoDevice) {
    RunResult r = run("zelpci", {"-h"}, "keys = x\npci_bios = no\n");
    EXPECT_EQ(r.exit_code, 0);
    const std::string out = r.out;
    // Found at position 0, so nothing is printed ahead of the version line.
    EXPECT_EQ(out.find("ZELPCI version 5.0\nSyntax: ZELPCI {- | /}<options> <op selection> <op parameters>\n"), 0u);
    // The text on both sides of the prompt fixes where the page breaks: after "wb" and before
    // "rw".
    const std::string stop = "  wb <index> <byte>   Write a BYTE\n\nPress any key to continue ...\n  rw <index>";
    EXPECT_NE(out.find(stop), std::string::npos);
    const std::string last = "in hex\n- op selection can also be expressed by main menu number\n"
                             "- '*' in PCI list indicates enabled ZEL VGA compatible device\n";
    EXPECT_EQ(out.substr(out.size() - last.size()), last);
    EXPECT_EQ(out.find("Searching"), std::string::npos);
    // Without the key the wait ends the run as a missing key does.
    EXPECT_EQ(run("zelpci", {"/?"}).exit_code, 4);
}

// 60 devices on a 25-line screen: pages of 26, 26 and 8.
std::string sixty_devices() {
    // Without the board the host bridge is the only device of the PC's own, which makes 60 with
    // the 59 added here.
    std::string m = "boards = 0\n";
    // A bus holds 32 devices, so the first 32 go on bus 1 and the other 27 on bus 2, as devices 0
    // to 26.
    for (int i = 0; i < 59; ++i)
        m += "pci_device = " + std::to_string(1 + i / 32) + " " + std::to_string(i % 32) + " 0 0x1111 " +
             std::to_string(0x100 + i) + " 0x020000\n";
    return m;
}

// Entry 45 belongs to the second page (27 to 52) but is typed on the first.
TEST_F(Zelpci, SelectMenuPagesAndAnyEntryFromAnyPage) {
    // Main menu 2 (select by list), 45 on the first page, then list, then exit.
    RunResult r = run("zelpci", {}, sixty_devices() + "keys = 2 ENTER 4 5 ENTER 1 ENTER x 0 ENTER\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // The host bridge is entry 1, so entry 45 is i = 43: bus 1 + 43 / 32 = 2, device 43 % 32 = 11,
    // and 11 * 8 is 58 in hex.
    EXPECT_TRUE(r.has_line("List PCI devices: [BN=02/DN=58]"));
    // Entries run down the columns, so with 26 on a page 1 stands beside 14 and 13 beside 26.
    EXPECT_TRUE(r.has_line("[1  ] - Host bridge                     [14 ] - Ethernet controller            "));
    EXPECT_TRUE(r.has_line("[13 ] - Ethernet controller             [26 ] - Ethernet controller            "));

    r = run("zelpci", {}, sixty_devices() + "keys = 2 ENTER n ENTER n ENTER n ENTER 0 ENTER 0 ENTER\n");
    // The last page has 8 entries in columns of four, so 53 stands beside 57. The column height
    // follows the number of entries on the page.
    EXPECT_TRUE(r.has_line("[53 ] - Ethernet controller             [57 ] - Ethernet controller            "));
    EXPECT_TRUE(r.has_line("[56 ] - Ethernet controller             [60 ] - Ethernet controller            "));
    EXPECT_TRUE(r.has_line("[27 ] - Ethernet controller             [40 ] - Ethernet controller            "));
    EXPECT_TRUE(r.has_line("[p ] - previous page"));
}

// With 50 rows all 18 entries fit on one page in two columns of nine, so 1 stands beside 10, 9
// beside 18, and no "next page" entry may appear.
TEST_F(Zelpci, MainMenuInOnePageOnFiftyLines) {
    RunResult r = run("zelpci", {}, "text_rows = 50\nkeys = 0 ENTER\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(r.has_line(V "                   ZELPCI Main Menu (version 5.0)                            " V));
    EXPECT_TRUE(r.has_line(V " Current Device (1 ): Host bridge                              [BN=00/DN=00] " V));
    EXPECT_TRUE(r.has_line("[1  ] - List PCI devices                [10 ] - Write a BYTE                   "));
    EXPECT_TRUE(r.has_line("[9  ] - Read  a BYTE                    [18 ] - Production powerup sequence    "));
    EXPECT_FALSE(r.has_line("[n ] - next page"));
    EXPECT_TRUE(r.has_line("Enter selection: 0"));
}

// The same failed restore ends with 1 when given on the command line. In the menu it is only
// reported, and leaving with 0 decides the exit code.
TEST_F(Zelpci, MenuModeFailuresKeepExitCodeZero) {
    RunResult r = run("zelpci", {}, "keys = 1 6 ENTER s h o r t . b i n ENTER x 0 ENTER\n");
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(r.has_line("Enter filename: short.bin"));
    EXPECT_TRUE(r.has_line("Error: Can't restore from file 'short.bin'."));
}

// The browser takes n, f and q as single keys, without ENTER. The PC has two records, the host
// bridge and the board at DN 68.
TEST_F(Zelpci, HeaderBrowserWalksTheDevices) {
    // Next twice at the last device, then the full dump, then leave.
    RunResult r = run("zelpci", {}, "keys = 4 ENTER n n f q 0 ENTER\n");
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(r.has_line("(# 1 )       CONFIGURATION SPACE HEADER - [BN=00/DN=00]"));
    EXPECT_TRUE(r.has_line("(# 2 )       CONFIGURATION SPACE HEADER - [BN=00/DN=68]"));
    EXPECT_TRUE(r.has_line("          FULL CONFIGURATION SPACE BLOCK (00 - FF) - [BN=00/DN=68]"));
    // The second N at the last device does not redraw.
    size_t headers = 0;
    // Each comparison adds 0 or 1. The title of the full dump says BLOCK and not HEADER, so it
    // isn't counted, and two headers mean one for each device.
    for (const std::string& l : r.lines()) headers += l.find("CONFIGURATION SPACE HEADER") != std::string::npos;
    EXPECT_EQ(headers, 2u);
}

// DN 8 is the AGP bridge at 0:1.0. Its row 18 holds bus numbers, where an ordinary device has a
// base address, so the labels must follow the header type.
TEST_F(Zelpci, HeaderViewOfABridge) {
    RunResult r = run("zelpci", {"-bn0", "-dn8", "header"}, "agp_bridge = yes\n");
    // Given as a command, the view has no "(# n )" record number in its title, unlike the browser.
    EXPECT_TRUE(r.has_line("                 CONFIGURATION SPACE HEADER - [BN=00/DN=08]"));
    EXPECT_TRUE(r.has_line(V " 2nd LatTime: 00 " V " Sub Bus Num: 01 " V " 2nd Bus Num: 01 " V " 1st Bus Num: 00 " V " 18"));
    // The end of the bottom frame is 1 + 17 + 1 = 19 bytes. Finding it first at size - 19 means
    // that it appears once and nothing follows it.
    EXPECT_TRUE(r.out.find("\xC1" + std::string(17, '\xC4') + "\xD9") == r.out.size() - 19);
}
}  // namespace
