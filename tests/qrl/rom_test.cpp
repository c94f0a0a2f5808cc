// The video-BIOS service table: slot switching, the ROM-image check and the
// extended services against the simulated board's BIOS.
#include <cstring>

#include "inc/crtc_timing.h"
#include "tests/qrl/qrl_fixture.h"
#include "inc/zel_product.h"

using namespace qrl_reg;

namespace {
// These tests run the video-BIOS services both through rom_services, a table of function pointers
// that QRL_set_rom_services switches between real functions and stubs, and by calling the real
// functions directly. A real extended service loads its arguments into a REGS, calls the machine's
// video_bios_extended handler and turns the answer into a result of 1 or 0 and output records. The
// fixture replaces that handler to record inputs or to refuse calls. The handler belongs to the
// current simulated machine, so start() comes before any replacement.
class Rom : public QrlTest {
  protected:
    // The register values the BIOS saw on its last call.
    static REGS& last() {
        // Static, so the handler can write it without holding a pointer to the fixture. It keeps
        // the last call's values until the next one.
        static REGS r;
        return r;
    }
    // Wraps the board's BIOS so a test can see its input registers.
    void spy() {
        sim::Machine& m = sim::current();
        // Copied out before the slot is overwritten; a wrapper that looked the handler up at call
        // time would find itself and never return.
        auto real = m.interrupts().video_bios_extended;
        m.interrupts().video_bios_extended = [real](REGS& r, SREGS& s) {
            // Recorded before the real handler runs, because that one writes its answers into the
            // same registers.
            last() = r;
            real(r, s);
        };
    }
    // A BIOS that refuses every extended call.
    void refuse_all() {
        // A nonzero AH is the refusal; the other registers stay as the service loaded them.
        sim::current().interrupts().video_bios_extended = [](REGS& r, SREGS&) { r.h.ah = 0x01; };
    }
};

TEST_F(Rom, SwitchingInstallsStubsInElevenSlotsAndNeverTheRomPointers) {
    start();
    const ROM_SERVICES real = rom_services;
    EXPECT_EQ(QRL_set_rom_services(1), 1);
    EXPECT_EQ(rom_control.stubs_active, 1);
    EXPECT_EQ(rom_services.get_pointers, real.get_pointers);
    EXPECT_NE(rom_services.check, real.check);
    EXPECT_NE(rom_services.set_mode, real.set_mode);
    EXPECT_NE(rom_services.get_mode_list, real.get_mode_list);
    EXPECT_NE(rom_services.service_10, real.service_10);
    const ROM_SERVICES stubs = rom_services;
    // Only 0 and 1 are accepted. Any other value returns 0 and leaves both the table and
    // stubs_active as they are.
    for (i16 other : {2, -1, 7}) {
        EXPECT_EQ(QRL_set_rom_services(other), 0);
        EXPECT_EQ(std::memcmp(&rom_services, &stubs, sizeof stubs), 0);
        EXPECT_EQ(rom_control.stubs_active, 1);
    }
    EXPECT_EQ(QRL_set_rom_services(0), 1);
    EXPECT_EQ(std::memcmp(&rom_services, &real, sizeof real), 0);
    EXPECT_EQ(rom_control.stubs_active, 0);
}

TEST_F(Rom, StubsSucceedWithoutTheBiosAndLeaveRecordsAlone) {
    start();
    // With a BIOS that refuses everything, a result of 1 can only mean that the stub did not ask
    // it.
    refuse_all();
    QRL_set_rom_services(1);
    u8 list[64];
    std::memset(list, 0x5A, sizeof list);
    EXPECT_EQ(rom_services.get_mode_list(0, 0, list), 1);
    // The stub writes just the terminating zero, which makes an empty list; the next byte keeps
    // its fill pattern.
    EXPECT_EQ(list[0], 0);
    EXPECT_EQ(list[1], 0x5A);
    ROM_INFO_A a;
    ROM_INFO_B b;
    ROM_INFO_C c;
    std::memset(&a, 0x77, sizeof a);
    std::memset(&b, 0x77, sizeof b);
    std::memset(&c, 0x77, sizeof c);
    EXPECT_EQ(rom_services.query_info(0, &a), 1);
    EXPECT_EQ(rom_services.query_info_b(0, &b), 1);
    EXPECT_EQ(rom_services.query_info_c(0, &c), 1);
    EXPECT_EQ(a.cl, 0x77);
    // The unary + makes a plain value of the member, so EXPECT_EQ binds to a temporary and not to
    // storage inside the record.
    EXPECT_EQ(+b.dx, 0x7777);
    EXPECT_EQ(+c.di_si, 0x77777777u);
    u8 info[32] = {};
    EXPECT_EQ(rom_services.get_mode_info(0, 0, 0x12, 2, info), 1);
    EXPECT_EQ(info[0], 0);
    // This address is above 1 MB, where the real check answers 0, so the 1 comes from the stub.
    EXPECT_EQ(rom_services.check(0x123456), 1);
    EXPECT_EQ(rom_services.set_mode(0, 0, 0x12, 2, nullptr, 0), 1);
    EXPECT_EQ(rom_services.service_1(0, 1), 1);
    EXPECT_EQ(rom_services.service_2(0, 1), 1);
    EXPECT_EQ(rom_services.service_3(0, 1, 2, 3, nullptr, nullptr), 1);
    EXPECT_EQ(rom_services.service_10(0, 1), 1);
}

TEST_F(Rom, RealServicesFailWhenTheBiosRefuses) {
    start();
    refuse_all();
    ROM_INFO_A a;
    std::memset(&a, 0x77, sizeof a);
    EXPECT_EQ(rom_query_info(0, &a), 0);
    EXPECT_EQ(a.cl, 0x77);  // left as it was
    u8 list[64] = {9};
    EXPECT_EQ(rom_get_mode_list(0, 0, list), 0);
    EXPECT_EQ(list[0], 9);
    EXPECT_EQ(rom_set_mode(0, 0, 0x12, 2, nullptr, 0), 0);
    EXPECT_EQ(rom_service_1(0, 1), 0);
}

// Writes a ROM-like image into the ROM area: 0xAA55, its size in 512-byte
// blocks, the signature at `at`.
void image(u32 base, u8 blocks, long at) {
    // Clears 0x800 bytes, four blocks of 512, so that no signature from an earlier case is left to
    // be found.
    std::memset(plat_lin(base), 0, 0x800);
    plat_poke16(base, 0xAA55);
    plat_poke8(base + 2, blocks);
    if (at >= 0) std::memcpy(plat_lin(base + static_cast<u32>(at)), zel_product::ROM_SIGNATURE, 9);
}

TEST_F(Rom, RomCheckTable) {
    start("board1.rom = none\n");
    struct Case {
        const char* name;
        u32 base;
        u8 blocks;
        long at;
        i16 result;
    } cases[] = {
        {"signature after the header", 0xD0000, 4, 3, 1},
        {"signature starting at byte 1023", 0xD0000, 4, 1023, 1},
        {"signature starting at byte 1024", 0xD0000, 4, 1024, 0},
        {"no signature", 0xD0000, 4, -1, 0},
        {"signature beyond the image length", 0xD0000, 1, 510, 0},
        {"signature that ends the image", 0xD0000, 1, 503, 1},
    };
    // The nine signature bytes must lie inside the image: with one block, 503 + 9 = 512 just fits
    // and 510 + 9 = 519 does not. They must also start in the first 1024 bytes, so offset 1024
    // fails although four blocks reach 2048.
    for (const Case& k : cases) {
        image(k.base, k.blocks, k.at);
        EXPECT_EQ(rom_check(k.base), k.result) << k.name;
    }
    // No 0xAA55.
    image(0xD0000, 4, 3);
    plat_poke16(0xD0000, 0xAA56);
    EXPECT_EQ(rom_check(0xD0000), 0);
    // At or above 1 MB nothing is read.
    EXPECT_EQ(rom_check(0x100000), 0);
    EXPECT_EQ(rom_check(0xFFFFFFFFu), 0);
    // An image at the top of the first megabyte: the search stops there.
    plat_poke16(0xFF800, 0xAA55);
    plat_poke8(0xFF802, 0);
    // Only eight of the nine bytes fit: 0xFFFF8 + 8 = 0x100000, the first address past the
    // megabyte.
    std::memcpy(plat_lin(0xFFFF8), zel_product::ROM_SIGNATURE, 8);
    EXPECT_EQ(rom_check(0xFF800), 0);
}

TEST_F(Rom, ServicesPutTheirInputsInTheRegisters) {
    start();
    spy();
    EXPECT_EQ(rom_set_mode(0x13, 0x1234, 0x55, 0x14, nullptr, 0), 0);  // instance AND 0xF = 3: no board
    // AH is 0xA0 with the instance in its low four bits: 0x13 AND 0xF = 3 gives 0xA3. The call is
    // recorded even though no board answers it.
    EXPECT_EQ(last().h.ah, 0xA3);
    EXPECT_EQ(rom_set_mode(0, 0x1234, 0x55, 0x14, nullptr, 0), 1);
    EXPECT_EQ(last().h.ah, 0xA0);
    EXPECT_EQ(last().h.al, 0);
    EXPECT_EQ(last().w.di, 0x1234);
    EXPECT_EQ(last().h.ch, 0x55);
    EXPECT_EQ(last().h.cl, 0x04);
    QRL_set_bpro_modeset(1);
    EXPECT_EQ(rom_set_mode(0, 0x1234, 0x55, 0x0E, nullptr, 0), 1);
    EXPECT_EQ(last().h.al, 2);
    // The depth code keeps its low three bits and gains bit 7: 0x0E AND 7 = 6, and 6 OR 0x80 =
    // 0x86. In this form AL is 2 and the DI argument is dropped.
    EXPECT_EQ(last().h.cl, 0x86);
    EXPECT_EQ(last().w.di, 0);
    QRL_set_bpro_modeset(0);
    (void)rom_set_mode(0, 0, 0x82, 2, nullptr, 0xABCD1234u);
    // The last argument is split in two, with its high word in DX and its low word in BX.
    EXPECT_EQ(last().w.dx, 0xABCD);
    EXPECT_EQ(last().w.bx, 0x1234);
    EXPECT_EQ(rom_service_1(0, 3), 1);
    EXPECT_EQ(last().h.al, 1);
    EXPECT_EQ(last().h.cl, 1);
    EXPECT_EQ(rom_service_2(0, 0x45), 1);
    EXPECT_EQ(last().h.al, 2);
    EXPECT_EQ(last().h.cl, 0x45);
    u8 al = 0;
    u16 bx = 0;
    EXPECT_EQ(rom_service_3(0, 0xFF, 0x12, 0x3456, &al, &bx), 1);
    // 0xFF is cut to its low three bits.
    EXPECT_EQ(last().h.cl, 7);
    EXPECT_EQ(last().h.ch, 0x12);
    EXPECT_EQ(al, 7);       // the board answers AL := CL
    EXPECT_EQ(bx, 0x3457);  // and BX + 1
    EXPECT_EQ(rom_service_10(0, 0x21), 1);
    EXPECT_EQ(last().h.al, 10);
    EXPECT_EQ(last().h.cl, 0x21);
}

TEST_F(Rom, InformationRecordsComeFromTheOutputRegisters) {
    start();
    // The h and w views share storage, so the order of the writes matters: DX is set to 0x1122 and
    // then DL to 0xF3, which leaves 0x11F3.
    sim::current().interrupts().video_bios_extended = [](REGS& r, SREGS&) {
        r.h.ah = 0;
        r.h.ch = 0xA7;
        r.h.cl = 0x9C;
        r.h.al = 0x42;
        r.w.dx = 0x1122;
        r.w.di = 0x3344;
        r.w.si = 0x5566;
        r.w.bx = 0xD5E4;
        r.h.dl = 0xF3;
    };
    ROM_INFO_A a{};
    ASSERT_EQ(rom_query_info(0, &a), 1);
    // CH is 0xA7, binary 1010 0111: bits 7 and 5 are set, 6 and 4 are clear, and the low three
    // bits give 7.
    EXPECT_EQ(+a.ch_low, 7);
    EXPECT_EQ(+a.ch_bit7, 1);
    EXPECT_EQ(+a.ch_bit6, 0);
    EXPECT_EQ(+a.ch_bit5, 1);
    EXPECT_EQ(+a.ch_bit4, 0);
    EXPECT_EQ(a.cl, 0x9C);
    EXPECT_EQ(a.dl_low, 3);
    EXPECT_EQ(a.bl_low, 4);
    EXPECT_EQ(a.bh_low, 5);
    ROM_INFO_B b{};
    ASSERT_EQ(rom_query_info_b(0, &b), 1);
    EXPECT_EQ(b.cl_low, 0xC);
    EXPECT_EQ(+b.dx, 0x11F3);
    EXPECT_EQ(+b.di, 0x3344);
    EXPECT_EQ(b.si_high, 0x55);
    EXPECT_EQ(b.si_low, 0x66);
    ROM_INFO_C c{};
    ASSERT_EQ(rom_query_info_c(0, &c), 1);
    EXPECT_EQ(c.al, 0x42);
    EXPECT_EQ(+c.bx, 0xD5E4);
    EXPECT_EQ(c.cl, 0x9C);
    EXPECT_EQ(c.ch, 0xA7);
    EXPECT_EQ(+c.dx, 0x11F3);
    // DI is the high word and SI the low one.
    EXPECT_EQ(+c.di_si, 0x33445566u);
}

TEST_F(Rom, RomPointersReturnTheBytesBelowEachPointer) {
    start();
    u8 d1 = 0, d2 = 0, s1 = 0, s2 = 0, cl = 0;
    ASSERT_EQ(rom_get_pointers(0, &d1, &d2, &s1, &s2, &cl), 1);
    // The two pointers are 0xC0040 and 0xC0044. The first output of each pair is the byte just
    // below its pointer, the second the byte below that.
    EXPECT_EQ(d1, plat_peek8(0xC003F));
    EXPECT_EQ(d2, plat_peek8(0xC003E));
    EXPECT_EQ(s1, plat_peek8(0xC0043));
    EXPECT_EQ(s2, plat_peek8(0xC0042));
    EXPECT_EQ(cl, 0x50);
    // If the two bytes were equal, swapped outputs would go unnoticed.
    EXPECT_NE(d1, d2);
}

TEST_F(Rom, ModeListAndModeInformationFromTheBoard) {
    start();
    u8 list[64];
    ASSERT_EQ(rom_get_mode_list(0, 0, list), 1);
    EXPECT_EQ(list[0], 0x12);
    EXPECT_EQ(list[63], 0);
    int n = 0;
    while (n < 64 && list[n]) ++n;
    EXPECT_EQ(n, 20);
    u8 info[32] = {};
    ASSERT_EQ(rom_get_mode_info(0, 0, 0x55, 0x0C, info), 1);  // CL AND 7 = 4: 16 bpp
    u16 x, y;
    std::memcpy(&x, info, 2);
    std::memcpy(&y, info + 2, 2);
    EXPECT_EQ(x, 1024);
    EXPECT_EQ(y, 768);
    EXPECT_EQ(info[5], 16);
    EXPECT_EQ(rom_get_mode_info(0, 0, 0x33, 2, info), 0);  // not installed
    EXPECT_EQ(rom_get_mode_info(0, 0, 0x55, 7, info), 0);  // no such depth code
}

TEST_F(Rom, NoConventionalMemoryFailsTheBufferServices) {
    start("fault = no_dos_memory\n");
    u8 list[64] = {};
    EXPECT_EQ(rom_get_mode_list(0, 0, list), 0);
    u8 info[32] = {};
    EXPECT_EQ(rom_get_mode_info(0, 0, 0x12, 2, info), 0);
    CRTC_TIMING t{};
    // The timing row needs a conventional-memory copy for the BIOS, so this call fails as the list
    // and information calls do.
    EXPECT_EQ(rom_set_mode(0, 0, 0x81, 2, &t, 0), 0);
    EXPECT_EQ(rom_set_mode(0, 0, 0x12, 2, nullptr, 0), 1);  // needs none
}

TEST_F(Rom, ModeSetProgramsTheCrtcForBiosModesAndTimingRows) {
    start();
    ASSERT_EQ(detect(0), 1);
    ASSERT_EQ(rom_set_mode(0, 0, 0x6A, 4, nullptr, 0), 1);  // 800x600, 16 bpp
    // The register holds the width in units of 8 pixels, less one: 800 / 8 - 1 = 99, and 99 * 8 +
    // 8 = 800. The height below is likewise stored as lines less one.
    EXPECT_EQ((reg(0x200) >> 16) * 8 + 8, 800u);
    EXPECT_EQ((reg(0x208) >> 16) + 1, 600u);
    EXPECT_EQ((reg(0x50) >> 8) & 0xF, 4u);
    EXPECT_EQ(reg(0x50) & 1, 0u);
    EXPECT_EQ(reg(0x22C), 100u);
    ASSERT_EQ(rom_set_mode(0, 0, 0xE2, 2, nullptr, 0), 1);  // 320x200: double scan
    EXPECT_EQ(reg(0x50) & 1, 1u);

    // A timing row: 640x480 at 60 Hz, copied to conventional memory.
    CRTC_TIMING t{0x12, 128, 0, 99, 79, 82, 0x8C, 524, 479, 490, 0x82, 2518, {}};
    // The row's totals are also stored less one: (99 + 1) * 8 = 800 pixels by 524 + 1 = 525 lines.
    // With 2518 as a clock of 25.18 MHz that makes 59.95 Hz.
    ASSERT_EQ(rom_set_mode(0, 0, 0x81, 6, &t, 0), 1);
    EXPECT_EQ((reg(0x200) >> 16) * 8 + 8, 640u);
    EXPECT_EQ(reg(0x200) & 0xFFFF, 99u);
    EXPECT_EQ((reg(0x208) >> 16) + 1, 480u);
    EXPECT_EQ((reg(0x50) >> 8) & 0xF, 6u);

    // Refused: not installed, too large for video memory.
    EXPECT_EQ(rom_set_mode(0, 0, 0x33, 2, nullptr, 0), 0);
    start("board1.memory = 4M\n");
    EXPECT_EQ(rom_set_mode(0, 0, 0x84, 6, nullptr, 0), 0);  // 1600x1200x4 > 4 MB
    // The same mode at a smaller depth is accepted, so the refusal above was about size and not
    // about the mode.
    EXPECT_EQ(rom_set_mode(0, 0, 0x84, 2, nullptr, 0), 1);
}

TEST_F(Rom, SecondBoardAnswersItsOwnInstance) {
    start("boards = 2\nboard2.vga = no\nboard2.memory = 8M\n");
    ROM_INFO_A a{};
    ASSERT_EQ(rom_query_info(1, &a), 1);
    EXPECT_EQ(a.bh_low, 1);
    EXPECT_EQ(a.cl, 2);  // 8 MB / 4
    // With two boards the valid instances are 0 and 1.
    EXPECT_EQ(rom_query_info(2, &a), 0);
}
}  // namespace
