// The primitive library's core: the register-write path by library type,
// the surface format conversions and the trace routine.
#include <gtest/gtest.h>

#include "tests/assertion_ending.h"
#include "tests/primlib/packet_fixture.h"
#include "qrl/fifo.h"
#include "qrl/regmap.h"

namespace {
using namespace qrl_reg;

constexpr u32 OFFSET = 0x1C54;  // a 3D-engine register, routed while routing is on

u32& fifo_waits_seen() {
    static u32 n = 0;
    return n;
}
i16 count_wait(u32 entries) {
    EXPECT_EQ(entries, 1u);
    ++fifo_waits_seen();
    return 1;
}

class RegisterPath : public PacketTest {
  protected:
    // Counts the one-entry FIFO waits from now on (the fixture's reset puts
    // the wait slots back).
    void count_waits() {
        fifo_waits_seen() = 0;
        fifo_waits.waitforfifo = count_wait;
    }
};

// The direct path writes the register at once after one FIFO wait, never
// through the ring, even while register writes are routed into it.
TEST_F(RegisterPath, TheStandardLibraryAndForceWriteDirectly) {
    struct Case {
        const char* name;
        u8 type;
        bool force;
    } cases[] = {{"standard library", PRIMLIB_3D_STD, false}, {"forced, packet library", PRIMLIB_3D_PM4, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start_cp();
        lib();
        count_waits();
        primlib_test_set_3d_type(c.type);
        const u32 ring_at = FIFO_cfgptr->write_index;
        Primlib::write_register(OFFSET, 0xCAFE, c.force);
        EXPECT_EQ(reg(OFFSET), 0xCAFEu);
        EXPECT_EQ(fifo_waits_seen(), 1u);
        EXPECT_EQ(FIFO_cfgptr->write_index, ring_at);
        reset_state();
    }
}

TEST_F(RegisterPath, ThePacketLibrarySendsTheRegisterIndex) {
    start_cp();
    lib();
    primlib_test_set_3d_type(PRIMLIB_3D_PM4);
    const u32 ring_at = FIFO_cfgptr->write_index;
    Primlib::write_register(OFFSET, 0xBEEF);
    EXPECT_EQ(ring_words(ring_at, ring_at + 2), (std::vector<u32>{0x715, 0xBEEF}));
    EXPECT_EQ(reg(OFFSET), 0xBEEFu);
}

TEST_F(RegisterPath, APacketWriteBeforeThePacketLibraryIsSetUpIsAnAssertion) {
    for (u8 type : {PRIMLIB_3D_NONE, PRIMLIB_3D_PM4}) {
        SCOPED_TRACE(static_cast<int>(type));
        RESTART_FIXTURE();
        start_cp();
        primlib_test_set_3d_type(type);
        EXPECT_ASSERTION(Primlib::write_register(OFFSET, 1),
                    literal("Assertion failed: theKorva4Lib->is_initialized()"));
    }
}

TEST(SurfaceFormats, DepthsAndCodesConvert) {
    struct Depth {
        u32 bpp, pixel_format;
        u8 code;
    } depths[] = {{8, 0, 2}, {16, 555, 6}, {16, 565, 5}, {15, 565, 5}, {15, 555, 6}, {24, 555, 7}, {24, 0, 7}, {32, 0, 8}};
    for (const Depth& d : depths) EXPECT_EQ(Primlib::surface_format(d.bpp, d.pixel_format), d.code) << d.bpp;
    struct Code {
        u32 code, bpp;
    } codes[] = {{33, 32}, {7, 24}, {19, 64}, {20, 128}, {1, 8}, {54, 32}, {0x105, 16}};
    for (const Code& c : codes) EXPECT_EQ(Primlib::format_bpp(c.code), c.bpp) << c.code;
}

class SurfaceFormatChecks : public StateTest {};

TEST_F(SurfaceFormatChecks, UnknownDepthsAndCodesAreAssertions) {
    EXPECT_ASSERTION(Primlib::surface_format(12, 565), "Assertion failed");
    for (u32 code : {0u, 10u, 25u, 55u})
        EXPECT_ASSERTION(Primlib::format_bpp(code), "Assertion failed") << code;
}

class Print : public PacketTest {
  protected:
    void SetUp() override { start(); }
};

TEST_F(Print, TextGoesToTheTraceAsItStands) {
    trace_on();
    const size_t header = trace().size();
    Primlib::print("%d%%", 50);
    Primlib::print("%s", "a%sb");
    EXPECT_EQ(trace().substr(header), "50%a%sb");
    Primlib::print("%s", std::string(1500, 'x').c_str());
    EXPECT_EQ(trace().substr(header + 7), std::string(999, 'x'));
}

}  // namespace
