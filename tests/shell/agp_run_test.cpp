// AGP for a run: what the exit-time restore puts back on both ends, and a
// bridge whose GART flush never finishes.
#include <gtest/gtest.h>

#include "platform/sim/pc/machine.h"
#include "qrl/agp.h"
#include "tests/qrl/qrl_fixture.h"
#include "shell/agp_run.h"
#include "shell/shell.h"

namespace {

const char* const AGP3_BOARD8X =
    "agp_bridge = yes\n"
    "board1.bus = 1\n"
    "board1.agp_rate = 8x\n";

class AgpRunTest : public QrlTest {
  protected:
    // The ASSERT here returns from open() only; a test that calls it runs on after a failed open,
    // with the failure recorded.
    void open(const std::string& machine) {
        ASSERT_EQ(detect_and_open(machine), QRL_OPEN_OK);
        cl.agp = 1;
        cl.var.agp_rate = 4;
    }
    static u32 cfg32(u8 bus, u8 devfn, u8 reg) {
        u32 v = 0;
        pci_read_dword(bus, devfn, reg, &v);
        return v;
    }
    // What the run changes and the restore puts back.
    struct Ends {
        // The order of the fields must follow the list returned by ends(), which fills them by
        // position.
        u32 gart_ctrl, aperture_size, gart_base, agp_cntl, agp_base;
        bool operator==(const Ends&) const = default;
    };
    Ends ends() {
        // The bridge's place and the offset of its AGP capability come from this record, so ends()
        // is called only after agp_detect. The three bridge registers are then addressed relative
        // to that capability.
        const AGP_INFO& a = *agp_get_infoptr(0);
        const u8 b = a.bridge_bus, d = a.bridge_devfn, c = a.bridge_cap;
        return {cfg32(b, d, c + 0x10), cfg32(b, d, c + 0x14), cfg32(b, d, c + 0x18), reg(qrl_reg::AGP_CNTL),
                reg(qrl_reg::AGP_BASE)};
    }
    static AGP_COMMAND_REC command(i16 which) {
        AGP_COMMAND_REC r{};
        agp_read_command(which, &r);
        return r;
    }
};

TEST_F(AgpRunTest, TheRestorePutsBackTheGartTheSizeAndTheAdapterRegisters) {
    struct Case {
        const char* name;
        i16 skipagpdisable;
        // The two cases differ only in whether AGP stays enabled on both ends; the registers in
        // Ends must come back in either.
        u8 enabled_after;
    } cases[] = {
        {"AGP left on at exit", 1, 1},
        {"agpdisable", 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        open(AGP3_BOARD8X);
        cl.skipagpdisable = k.skipagpdisable;
        cl.agpsize = 1;
        cl.var.agp_window_code = 60;  // 16 MB of the bridge's 64 MB
        i16 card = 0, bridge = 0;
        ASSERT_EQ(agp_detect(0, 0xFFFF, 0, &card, &bridge), 1);
        // Taken after detection but before the configuration, so it holds the state that the
        // restore has to bring back.
        const Ends before = ends();

        testing::internal::CaptureStdout();
        const i16 configured = QRL_agp_config(&cl, nullptr, 0);
        const std::string out = testing::internal::GetCapturedStdout();
        ASSERT_EQ(configured, 1) << out;
        // One differing field is enough here. Without this check, a configuration that changed
        // nothing would let the restore pass as well.
        EXPECT_NE(ends(), before);
        EXPECT_EQ(agp_get_aperture_size(0), 60);
        EXPECT_EQ(command(AGP_MASTER).enable, 1);
        EXPECT_EQ(command(AGP_TARGET).enable, 1);

        QRL_agp_restore(&cl);
        EXPECT_EQ(ends(), before);
        // Code 48 is the bridge's own 64 MB, which replaces the 16 MB of code 60 that the run
        // asked for.
        EXPECT_EQ(agp_get_aperture_size(0), 48);
        for (i16 end : {AGP_MASTER, AGP_TARGET}) {
            EXPECT_EQ(command(end).enable, k.enabled_after) << end;
            // The rate stays at the 4 of the run even where AGP is switched off; the restore does
            // not return it to an earlier value.
            EXPECT_EQ(command(end).rate, 4) << end;
        }
    }
}

// An AMD 761 whose GART registers answer all ones: the flush bit it is told
// to clear never clears.
TEST_F(AgpRunTest, AGartFlushThatNeverFinishesEndsInTheWindowError) {
    open("agp_bridge = yes\nagp_chipset = i850\nboard1.bus = 1\n");
    sim::PciFunction& host = *sim::current().pci().find(0, 0);
    // The host bridge was opened as an i850 and is given the AMD 761's vendor and device IDs only
    // now, before the configuration looks at the chipset. The masks below decide which bits of its
    // registers keep what is written.
    host.set16(0x00, 0x1022);
    host.set16(0x02, 0x700E);
    host.set8(0xAC, 1 << 1);  // 64 MB
    host.writable(0xAC, 1, 0x0F);
    host.writable(0xB0, 1, 0x80);
    host.writable(0xB2, 1, 0x02);
    host.set32(0x14, 0xF0000000);  // nothing decodes there

    testing::internal::CaptureStdout();
    const u32 ticks = plat_ticks();
    const i16 configured = QRL_agp_config(&cl, nullptr, 0);
    const u32 waited = plat_ticks() - ticks;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(configured, 0) << out;
    EXPECT_NE(out.find("Configuring AGP subsystem for AMD 761 chipset ...\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Error: Can't configure AGP window.\n"), std::string::npos) << out;
    // Only the last three characters are compared, so whatever stands before them in the ID does
    // not matter.
    EXPECT_EQ(std::string(cl.error_id).substr(std::string(cl.error_id).size() - 3), "0AX");
    EXPECT_GE(waited, AGP_REGISTER_WAIT_TICKS);
    // The wait must run to its limit once, and staying below twice that limit shows that it is not
    // run out a second time.
    EXPECT_LT(waited, 2 * AGP_REGISTER_WAIT_TICKS);

    // The exit routine still undoes the mapped GART registers and the memory.
    QRL_agp_restore(&cl);
    // The configuration failed halfway, so the restore must cope with a partial set-up and leave
    // neither a mapping nor allocated memory.
    EXPECT_EQ(agp_get_infoptr(0)->aperture_linear, 0u);
    EXPECT_EQ(cl.var.agp_mem_allocated, 0u);
}

}  // namespace
