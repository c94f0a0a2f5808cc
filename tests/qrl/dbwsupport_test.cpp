// The debugger's support services: physical copies, the mouse and the
// cursor it steers, the PCI and MSR commands and the 64-bit number reader.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "qrl/dbwsupport.h"
#include "display/hwcursor.h"
#include "tests/qrl/qrl_fixture.h"

namespace {

// Drives the debugger's support services against a simulated machine: the 64-bit number reader,
// the PCI and MSR commands, physical copies, and the mouse with the cursor it steers. Command
// cases pass a typed line through command(), which tokenizes it, calls the handler and hands back
// its text and flags. The results are then compared with the simulated configuration space, MSRs,
// memory or cursor state. The cases share dbw_state, whose crtc field picks the cursor to move and
// whose line_factor scales its vertical position.
class DbwSupport : public QrlTest {
  protected:
    struct Outcome {
        i16 print_result = 0, print_syntax = 0;
        std::string text;
    };
    // Stands in for the debugger's command loop. The command word is token 0 and is counted in n,
    // so a bare pciset arrives with a count of 1. The index, not the word, tells a handler which
    // command of its family to run, so the two must agree. Both flags start at 0, which makes a 1
    // in the outcome the handler's own doing.
    template <class Handler>
    Outcome command(Handler handler, i16 index, const char* line) {
        DBW_TOKENS t;
        const int n = dbw_tokenize(line, &t);
        Outcome o;
        char result[160] = "";
        i16 blank = 0;
        handler(index, &blank, &o.print_result, result, &o.print_syntax, static_cast<i16>(n), &t);
        o.text = result;
        return o;
    }
};

TEST_F(DbwSupport, Hex64TakesTheLastEightDigitsAsTheLowDword) {
    struct Case {
        const char* text;
        int ok;
        u32 high, low;
    } cases[] = {
        {"123456789", 1, 0x1, 0x23456789},
        {"0", 1, 0, 0},
        {"FFFFFFFFFFFFFFFF", 1, 0xFFFFFFFF, 0xFFFFFFFF},
        {"12345678123456789", 0, 0, 0},  // 17 digits
        {"", 0, 0, 0},
        {"zz12345678", 0, 0, 0},
        {"1234567z", 0, 0, 0},
    };
    for (const Case& c : cases) {
        u32 high = 7, low = 7;
        EXPECT_EQ(parse_hex64(c.text, &high, &low), c.ok) << c.text;
        // The table's zeros for refused texts are fillers; what the reader leaves in the outputs
        // then is not checked.
        if (!c.ok) continue;
        EXPECT_EQ(high, c.high) << c.text;
        EXPECT_EQ(low, c.low) << c.text;
    }
}

TEST_F(DbwSupport, PciCommandsReadWriteAndModifyTheAddressedFunction) {
    sim::Machine& m = start();
    // Lets all 16 bits at offset 0x40 take writes, so that pciww and pcirmww have a word to
    // change.
    board().function(0).writable(0x40, 2, 0xFFFF);
    char set[40];
    // Printed in hexadecimal because the debugger reads plain digits that way.
    std::snprintf(set, sizeof set, "pciset 0 %x", board().devfn());
    const u8 dn = board().devfn();
    char expect[80];

    std::snprintf(expect, sizeof expect, "Set: BN = 00, DN = %02X", dn);
    EXPECT_EQ(command(dbw_pci_command, 71, set).text, expect);
    char current[40];
    // A bare pciset reports the selection that the line before stored; the later commands without
    // a bus or device argument use it too.
    std::snprintf(current, sizeof current, "Current: BN = 00, DN = %02X", dn);
    EXPECT_EQ(command(dbw_pci_command, 71, "pciset").text, current);

    std::snprintf(expect, sizeof expect, "PCI write [bn=00,dn=%02X]: 1234", dn);
    EXPECT_EQ(command(dbw_pci_command, 76, "pciww 40 1234").text, expect);
    std::snprintf(expect, sizeof expect, "PCI read [bn=00,dn=%02X]: 1234", dn);
    EXPECT_EQ(command(dbw_pci_command, 75, "pcirw 40").text, expect);

    // The AND mask is applied first, then the OR mask: (0x1234 & 0xFF00) | 0x0012 = 0x1212. A
    // modify command reports the value it wrote.
    const Outcome rmw = command(dbw_pci_command, 80, "pcirmww 40 &FF00 |0012");
    std::snprintf(expect, sizeof expect, "PCI write [bn=00,dn=%02X]: 1212", dn);
    EXPECT_EQ(rmw.text, expect);
    EXPECT_EQ(rmw.print_result, 1);
    EXPECT_EQ(rmw.print_syntax, 0);
    u16 now = 0;
    // Reads the word back without the debugger, so the check does not rest on the text alone.
    pci_read_word(0, dn, 0x40, &now);
    EXPECT_EQ(now, 0x1212);

    std::snprintf(expect, sizeof expect, "PCI read [bn=00,dn=%02X]: %08lX", dn,
                  static_cast<unsigned long>(board().function(0).read32(0)));
    EXPECT_EQ(command(dbw_pci_command, 73, "pcird 0").text, expect);
    EXPECT_EQ(command(dbw_pci_command, 72, "pcifind 1234 5678 0").text, "Device not found.");

    // Arguments out of range or missing leave the syntax flag set.
    for (const auto& [index, line] : std::vector<std::pair<i16, const char*>>{
             {71, "pciset 100 0"}, {73, "pcird"}, {73, "pcird 100"}, {76, "pciww 40"}, {80, "pcirmww 40 &1 &2"}}) {
        // Arguments are hexadecimal: bus 100 is 256, one more than a byte holds, and offset 100 is
        // the first one past a 256-byte configuration space. The other rows lack an argument or
        // give two masks of the same kind.
        const Outcome o = command(dbw_pci_command, index, line);
        EXPECT_EQ(o.print_syntax, 1) << line;
        EXPECT_EQ(o.print_result, 0) << line;
    }
    EXPECT_EQ(command(dbw_pci_command, 71, "pciset").text, current);  // bn and dn as they were
    (void)m;
}

TEST_F(DbwSupport, MsrCommandsReachTheSimulatedProcessor) {
    sim::Machine& m = start();
    m.cpu().msrs[0x250] = 0x0000001200003400ull;
    EXPECT_EQ(command(dbw_mtrr_command, 82, "rdmtrr 250").text, "MTRR read [00000250]: 0000001200003400");
    EXPECT_EQ(command(dbw_mtrr_command, 83, "wrmtrr 251 123456789").text, "MTRR write [00000251]: 0000000123456789");
    EXPECT_EQ(m.cpu().msrs[0x251], 0x123456789ull);
    // Two '&' masks: only the first counts.
    EXPECT_EQ(command(dbw_mtrr_command, 84, "rmwmtrr 251 &FF0000000F &0").text,
              "MTRR write [00000251]: 0000000100000009");
    // Starts from the value the line before wrote: 0x123456789 & 0xFF0000000F = 0x100000009, to
    // which this adds the top four bits.
    EXPECT_EQ(command(dbw_mtrr_command, 84, "rmwmtrr 251 |F000000000000000").text,
              "MTRR write [00000251]: F000000100000009");
    EXPECT_EQ(m.cpu().msrs[0x251], 0xF000000100000009ull);
    for (const char* line : {"wrmtrr 251", "wrmtrr 251 12345678123456789", "rmwmtrr 251 !1", "rdmtrr zz"}) {
        // Picks the index from the word's letters: a leading w is 83, an m in second place is 84,
        // and the remaining rdmtrr is 82.
        const Outcome o = command(dbw_mtrr_command, line[0] == 'w' ? 83 : line[1] == 'm' ? 84 : 82, line);
        EXPECT_EQ(o.print_syntax, 1) << line;
    }
}

TEST_F(DbwSupport, PhysicalCopiesTakeThirtyTwoBitCountsAndFailWhenNotDoneInFull) {
    sim::Machine& m = start();
    // The first megabyte is used directly.
    plat_poke32(0xC0000 + 12, 0xCAFEF00D);
    u8 small[16] = {};
    EXPECT_EQ(QRL_phys_read(small, 0xC0000, 16), 0);
    u32 v;
    // Looks at the last four of the 16 bytes, so a copy that stops early is noticed.
    std::memcpy(&v, small + 12, 4);
    EXPECT_EQ(v, 0xCAFEF00Du);

    // More than 64K bytes are copied whole, beyond the first megabyte too.
    std::vector<u8> out(0x10010), back(0x10010);
    // The buffer is 0x10010 bytes long, so a count cut to 16 bits would copy just 0x10 of them.
    for (size_t i = 0; i < out.size(); ++i) out[i] = static_cast<u8>(i * 7 + 1);
    const u32 high = 0x200000;
    EXPECT_EQ(QRL_phys_write(out.data(), high, static_cast<u32>(out.size())), 0);
    EXPECT_EQ(QRL_phys_read(back.data(), high, static_cast<u32>(back.size())), 0);
    EXPECT_EQ(out, back);
    // The target starts 0x20000 above the source, more than the length, so the two ranges do not
    // overlap.
    EXPECT_EQ(QRL_phys_copy(high, high + 0x20000, 0x10010), 0);
    EXPECT_EQ(QRL_phys_read(back.data(), high + 0x20000, 0x10010), 0);
    EXPECT_EQ(out, back);

    // A range that runs past the 4 GB space cannot be done in full.
    EXPECT_EQ(QRL_phys_read(back.data(), 0xFFFFFFF0u, 0x20), 1);
    (void)m;
}

TEST_F(DbwSupport, MouseFollowsTheDriverAndMovesTheFollowedCursor) {
    start("mouse = yes\n");
    EXPECT_EQ(mouse_reset(), 1);
    dbw_state.crtc = 1;
    dbw_state.line_factor = 2;
    mouse_set_range(80, 30);
    mouse_set_position(10, 5);
    u16 buttons = 9;
    i16 x = 0, y = 0;
    mouse_get_state(&buttons, &x, &y);
    EXPECT_EQ(buttons, 0);
    // Positions are set in character cells but reported in units of an eighth of a cell: 10 * 8 =
    // 80 and 5 * 8 = 40.
    EXPECT_EQ(x, 80);
    EXPECT_EQ(y, 40);
    EXPECT_EQ(hwcursor_state.x, 10);
    EXPECT_EQ(hwcursor_state.y, 10);  // doubled lines
    mouse_set_position(200, 5);       // beyond the range: held at its edge
    mouse_get_state(&buttons, &x, &y);
    // 80 columns * 8 = 640, the edge of the range set above.
    EXPECT_EQ(x, 640);
    const i16 size[2] = {40, 20};
    mouse_center(size);
    EXPECT_EQ(hwcursor_state.x, 20);
    // Half of 20 lines is 10, doubled by line_factor to 20; the horizontal position is half of 40
    // and is not scaled.
    EXPECT_EQ(hwcursor_state.y, 20);

    start();
    EXPECT_EQ(mouse_reset(), 0);
}

// A script of mouse states: each position read takes the next, held inside
// the range; the last repeats, and a reset starts no new script.
TEST_F(DbwSupport, ScriptedMouseStatesArriveReadByRead) {
    // Each state is column, row, buttons. The second lies outside the 80 columns, so it reads as x
    // = 640, while row 20 reads as 160.
    start("mouse = yes\nmouse_states = 10,5,1 200,20,2\n");
    ASSERT_EQ(mouse_reset(), 1);
    mouse_set_range(80, 30);
    struct Read {
        u16 buttons;
        i16 x, y;
    } reads[] = {{1, 80, 40}, {2, 640, 160}, {2, 640, 160}};
    for (const Read& r : reads) {
        u16 buttons = 9;
        i16 x = 0, y = 0;
        mouse_get_state(&buttons, &x, &y);
        EXPECT_EQ((std::vector<int>{buttons, x, y}), (std::vector<int>{r.buttons, r.x, r.y}));
    }
    ASSERT_EQ(mouse_reset(), 1);
    u16 buttons = 0;
    i16 x = 0, y = 0;
    mouse_get_state(&buttons, &x, &y);
    // A script begun anew would give the first state's buttons, 1.
    EXPECT_EQ(buttons, 2);
}

// The debugger reaches the cursors only through the display code's hooks:
// the followed CRTC's cursor moves and the other stays; without the display
// services neither moves.
TEST_F(DbwSupport, TheFollowedCrtcsCursorMovesThroughTheDisplayServices) {
    struct Case {
        const char* name;
        i16 crtc;
        bool installed;
        i32 crtc1_x, crtc2_x;
    } cases[] = {{"CRTC1", 1, true, 10, 0}, {"CRTC2", 2, true, 0, 10}, {"no display services", 1, false, 0, 0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        start("mouse = yes\n");
        // Cleared after start so that this case runs without the hooks, while the mouse itself
        // still works.
        if (!k.installed) qrl_hooks.cursors[0] = qrl_hooks.cursors[1] = nullptr;
        ASSERT_EQ(mouse_reset(), 1);
        dbw_state.crtc = k.crtc;
        mouse_set_range(80, 30);
        mouse_set_position(10, 5);
        u16 buttons = 0;
        i16 x = 0, y = 0;
        mouse_get_state(&buttons, &x, &y);
        EXPECT_EQ(hwcursor_state.x, k.crtc1_x);
        EXPECT_EQ(hwcur2_state.x, k.crtc2_x);
    }
}

TEST_F(DbwSupport, CursorKeysMoveWithinTheModeAndChangeColourAndShape) {
    // The ten queued keys match the ten steps below, one for each call.
    ASSERT_EQ(detect_and_open("keys = PGDN UP 8 HOME F1 F2 F2 F2 END DOWN\n"), 1);
    QRL_cfgptr->xres = 640;
    QRL_cfgptr->yres = 480;
    QRL_cfgptr->max_lines = 1024;
    dbw_state.crtc = 1;
    struct Step {
        // The far limits are the mode size less the cursor size less 1: 640 - 16 - 1 = 623 and 480
        // - 16 - 1 = 463. The 8 key and the function keys leave the position alone.
        i16 x, y, done;
    } steps[] = {{623, 463, 0}, {623, 462, 0}, {623, 462, 0}, {0, 0, 0}, {0, 0, 0},
                 {0, 0, 0},     {0, 0, 0},     {0, 0, 0},     {0, 463, 0},   {0, 463, 0}};  // at the limit: stays
    i16 x = 100, y = 100, done = 0;
    for (const Step& s : steps) {
        u16 ascii = 0, scan = 0;
        mouse_move_cursor(0, &ascii, &scan, &x, &y, &done, 16, 16, QRL_cfgptr);
        EXPECT_EQ(x, s.x) << scan;
        EXPECT_EQ(y, s.y) << scan;
        EXPECT_EQ(done, s.done) << scan;
        EXPECT_EQ(hwcursor_state.x, x) << scan;
    }
    EXPECT_EQ(mouse_color_index(), 1);
    EXPECT_EQ(hwcursor_state.color0, 0xFFFFFFu);
    EXPECT_EQ(mouse_shape_index(), 0);  // three F2: back to the first shape
    // One definition for each F2, although the shape index has come round to 0.
    EXPECT_EQ(hwcursor_state.defines, 3);
    EXPECT_EQ(hwcursor_state.width, 16);
    EXPECT_EQ(hwcursor_state.enabled, 1);
}

}  // namespace
