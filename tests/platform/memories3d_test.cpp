// The 3D engine's index/data memories on their own: the vector memory's
// component walk and stride, the valid addresses, the stepping pairs with
// their wrap, the Z mask that cannot be read back, the same words through
// command-processor packets, and the stuck_3d_memory fault.
#include <gtest/gtest.h>

#include <vector>

#include "platform/sim/adapter/adapter.h"
#include "tests/sim_fixture.h"

namespace {
using namespace sim::mmio_reg;
using namespace sim::memories3d_reg;
using sim::Memory3d;

class Memories3dTest : public SimTest {
  protected:
    sim::Adapter& start(const std::string& text = "") {
        boot(text);
        board_ = sim::current().boards()[0].get();
        return *board_;
    }
    void w(u32 off, u32 v) { board_->regs().write(off, 4, v); }
    u32 r(u32 off) { return board_->regs().read(off, 4); }
    const sim::Memories3dState& mem() const { return board_->blocks().memories3d; }
    u32 entry(Memory3d m, u32 e) const { return sim::memory3d_read(mem(), m, e); }
    sim::Adapter* board_ = nullptr;
};

// Four accesses an octword, then the stride; a read of the index shows the
// position reached, and reads walk the same way.
TEST_F(Memories3dTest, TheVectorDataRegisterWalksComponentsThenMovesOnByTheStride) {
    start();
    w(SE_TCL_VECTOR_INDX_REG, 2u << 16 | 94);
    for (u32 v = 1; v <= 8; ++v) w(SE_TCL_VECTOR_DATA_REG, v);
    EXPECT_EQ(r(SE_TCL_VECTOR_INDX_REG), 2u << 16 | 98);
    for (u32 c = 0; c < 4; ++c) {
        EXPECT_EQ(entry(Memory3d::Vector, 94 * 4 + c), 1 + c);
        EXPECT_EQ(entry(Memory3d::Vector, 96 * 4 + c), 5 + c);
        EXPECT_EQ(entry(Memory3d::Vector, 95 * 4 + c), 0u) << "skipped by the stride";
    }
    w(SE_TCL_VECTOR_INDX_REG, 1u << 16 | 96);
    EXPECT_EQ(r(SE_TCL_VECTOR_DATA_REG), 5u);
    EXPECT_EQ(r(SE_TCL_VECTOR_INDX_REG), 1u << 16 | 96) << "mid-octword";
    for (u32 c = 1; c < 4; ++c) EXPECT_EQ(r(SE_TCL_VECTOR_DATA_REG), 5 + c);
    EXPECT_EQ(r(SE_TCL_VECTOR_INDX_REG), 1u << 16 | 97);

    // The scalar memory moves on one dword an access.
    w(SE_TCL_SCALAR_INDX_REG, 1u << 16 | 128);
    w(SE_TCL_SCALAR_DATA_REG, 0x3F800000);
    w(SE_TCL_SCALAR_DATA_REG, 0x40000000);
    EXPECT_EQ(r(SE_TCL_SCALAR_INDX_REG), 1u << 16 | 130);
    w(SE_TCL_SCALAR_INDX_REG, 1u << 16 | 129);
    EXPECT_EQ(r(SE_TCL_SCALAR_DATA_REG), 0x40000000u);
    EXPECT_TRUE(mem().log.empty());
}

// A run that walks out of a valid range is not refused: the accesses
// outside are logged and dropped, and the run goes on where it is valid.
TEST_F(Memories3dTest, AccessesOutsideTheValidAddressesAreLoggedDroppedAndReadAsZero) {
    start();
    w(SE_TCL_VECTOR_INDX_REG, 1u << 16 | 107);
    for (u32 v = 1; v <= 8; ++v) w(SE_TCL_VECTOR_DATA_REG, v);
    EXPECT_EQ(entry(Memory3d::Vector, 107 * 4 + 3), 4u);
    EXPECT_EQ(entry(Memory3d::Vector, 108 * 4), 0u);
    EXPECT_EQ(mem().dropped, 4u);
    ASSERT_EQ(mem().log.size(), 4u);
    EXPECT_EQ(mem().log[0], "SE_TCL_VECTOR_DATA_REG write at octword 108: outside the memory, dropped");

    w(SE_TCL_SCALAR_INDX_REG, 1u << 16 | 55);
    w(SE_TCL_SCALAR_DATA_REG, 7);
    w(SE_TCL_SCALAR_DATA_REG, 8);
    w(SE_TCL_SCALAR_INDX_REG, 1u << 16 | 56);
    EXPECT_EQ(r(SE_TCL_SCALAR_DATA_REG), 0u);
    EXPECT_EQ(mem().log.back(), "SE_TCL_SCALAR_DATA_REG read at dword 56: outside the memory, read as 0");
    EXPECT_EQ(entry(Memory3d::Scalar, 55), 7u);
    EXPECT_EQ(entry(Memory3d::Scalar, 56), 0u);
}

TEST_F(Memories3dTest, SteppingPairsFillTheirMemoriesAndLogTheAccessAfterAWrap) {
    start();
    // The fog table from index 0: 256 bytes, no wrap spoken of.
    w(PP_FOG_TABLE_INDEX, 0);
    for (u32 i = 0; i < 256; ++i) w(PP_FOG_TABLE_DATA, 0x100 | (255 - i));
    for (u32 i = 0; i < 256; ++i) ASSERT_EQ(entry(Memory3d::Fog, i), 255 - i) << i;
    EXPECT_EQ(r(PP_FOG_TABLE_INDEX), 0u);
    EXPECT_TRUE(mem().log.empty());

    // Stipple: 32 kept, the 33rd overwrites entry 0 and is logged.
    w(RE_STIPPLE_ADDR, 0);
    for (u32 i = 0; i < 32; ++i) w(RE_STIPPLE_DATA, 0xA000 + i);
    for (u32 i = 0; i < 32; ++i) EXPECT_EQ(entry(Memory3d::Stipple, i), 0xA000 + i);
    EXPECT_TRUE(mem().log.empty());
    w(RE_STIPPLE_DATA, 0xBEEF);
    EXPECT_EQ(entry(Memory3d::Stipple, 0), 0xBEEFu);
    ASSERT_EQ(mem().log.size(), 1u);
    EXPECT_EQ(mem().log[0], "RE_STIPPLE_DATA write at entry 0: its index wrapped past the end");

    // Hierarchical Z writes and reads at indexes of their own (bits 2-16).
    w(RE_HIZ_WRINDEX, 0);
    for (u32 i = 0; i < 5; ++i) w(RE_HIZ_DWORD, 0x1000 + i);
    w(RE_HIZ_RDINDEX, 0);
    for (u32 i = 0; i < 5; ++i) EXPECT_EQ(r(RE_HIZ_DWORD), 0x1000 + i);
    EXPECT_EQ(r(RE_HIZ_WRINDEX), 5u << 2);
    EXPECT_EQ(r(RE_HIZ_RDINDEX), 5u << 2);

    // The Z mask is written at its index (bits 4-16) and reads 0.
    w(RB3D_ZMASK_WRINDEX, 0);
    for (u32 i = 0; i < 3; ++i) w(RB3D_ZMASK_DWORD, 0xC0 + i);
    for (u32 i = 0; i < 3; ++i) EXPECT_EQ(entry(Memory3d::Zmask, i), 0xC0 + i);
    EXPECT_EQ(r(RB3D_ZMASK_DWORD), 0u);
    EXPECT_EQ(r(RB3D_ZMASK_WRINDEX), 3u << 4) << "a read moves nothing";
    EXPECT_EQ(mem().log.size(), 1u);
}

// One-register type-0 packets through the command processor's queue take
// the register path, so they fill the memories as host writes do.
TEST_F(Memories3dTest, PacketsThroughTheCommandProcessorFillTheMemoriesAlike) {
    start();
    load_microcode(board_->regs());
    w(CP_CSQ_CNTL, 1u << CSQ_MODE_SHIFT);
    auto packet = [&](u32 reg, u32 v) {
        w(CP_CSQ_APER_PRIMARY, reg / 4);
        w(CP_CSQ_APER_PRIMARY, v);
    };
    packet(SE_TCL_VECTOR_INDX_REG, 1u << 16 | 176);
    for (u32 v = 1; v <= 8; ++v) packet(SE_TCL_VECTOR_DATA_REG, v);
    packet(SE_TCL_SCALAR_INDX_REG, 1u << 16 | 256);
    packet(SE_TCL_SCALAR_DATA_REG, 0x3F800000);
    packet(PP_FOG_TABLE_INDEX, 5);
    packet(PP_FOG_TABLE_DATA, 0x7F);
    packet(RE_STIPPLE_ADDR, 31);
    packet(RE_STIPPLE_DATA, 0x55AA);
    packet(RE_HIZ_WRINDEX, 10u << 2);
    packet(RE_HIZ_DWORD, 0x1234);
    packet(RB3D_ZMASK_WRINDEX, 8191u << 4);
    packet(RB3D_ZMASK_DWORD, 0x5678);
    for (u32 i = 0; i < 8; ++i) EXPECT_EQ(entry(Memory3d::Vector, 176 * 4 + i), i + 1);
    EXPECT_EQ(entry(Memory3d::Scalar, 256), 0x3F800000u);
    EXPECT_EQ(entry(Memory3d::Fog, 5), 0x7Fu);
    EXPECT_EQ(entry(Memory3d::Stipple, 31), 0x55AAu);
    EXPECT_EQ(entry(Memory3d::Hiz, 10), 0x1234u);
    EXPECT_EQ(entry(Memory3d::Zmask, 8191), 0x5678u);
}

// The stuck bits show in the host's reads and in what the 3D engine is
// given; the entry keeps what was written.
TEST_F(Memories3dTest, AStuckEntryReadsWithItsBitsForced) {
    struct Case {
        const char* fault;
        u32 index_reg, index, data_reg;
        Memory3d memory;
        u32 entry, written, read;
    } cases[] = {
        {"fog 5 0x80 1", PP_FOG_TABLE_INDEX, 5, PP_FOG_TABLE_DATA, Memory3d::Fog, 5, 0x01, 0x81},
        {"vector 377 0xFF 0", SE_TCL_VECTOR_INDX_REG, 1u << 16 | 94, SE_TCL_VECTOR_DATA_REG, Memory3d::Vector, 376,
         0x12345678, 0x12345678},
        {"scalar 257 0x1 1", SE_TCL_SCALAR_INDX_REG, 1u << 16 | 257, SE_TCL_SCALAR_DATA_REG, Memory3d::Scalar, 257,
         0x10, 0x11},
        {"board1 hiz 0 0xF0 0", RE_HIZ_WRINDEX, 0, RE_HIZ_DWORD, Memory3d::Hiz, 0, 0xFF, 0x0F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        start(std::string("fault = stuck_3d_memory ") + c.fault + "\n");
        w(c.index_reg, c.index);
        w(c.data_reg, c.written);
        EXPECT_EQ(mem().of(c.memory)[c.entry], c.written);
        EXPECT_EQ(entry(c.memory, c.entry), c.read);
        if (c.memory == Memory3d::Hiz) w(RE_HIZ_RDINDEX, c.index); else w(c.index_reg, c.index);
        EXPECT_EQ(r(c.data_reg), c.read);
        sim::shutdown();
    }
    // Octword 94's y component is stuck: x reads as written.
    start("fault = stuck_3d_memory vector 377 0xFF 0\n");
    w(SE_TCL_VECTOR_INDX_REG, 1u << 16 | 94);
    for (u32 v : {0x11u, 0x22u, 0x33u, 0x44u}) w(SE_TCL_VECTOR_DATA_REG, v);
    EXPECT_EQ(entry(Memory3d::Vector, 376), 0x11u);
    EXPECT_EQ(entry(Memory3d::Vector, 377), 0x00u);
}

TEST_F(Memories3dTest, AStuckEntryOutsideItsMemoryIsAnErrorOfTheLine) {
    for (const char* line : {"vector 1792 1 1", "zmask 8192 1 1", "fog 256 1 0"})
        EXPECT_THROW(sim::parse_description(std::string("fault = stuck_3d_memory ") + line, "f"), sim::DescError)
            << line;
    EXPECT_THROW(sim::parse_description("fault = stuck_3d_memory texture 0 1 1", "f"), sim::DescError);
    try {
        sim::parse_description("fault = stuck_3d_memory board1 scalar 258 1 1", "f");
        ADD_FAILURE() << "accepted";
    } catch (const sim::DescError& e) {
        EXPECT_EQ(std::string(e.what()), "f, line 1: fault: fault stuck_3d_memory: entry 258 outside the 258 of the scalar memory");
    }
    const sim::Fault f = sim::parse_description("fault = stuck_3d_memory stipple 31 0x8000 1", "f").faults.at(0);
    ASSERT_NE(f.as<sim::Stuck3dMemory>(), nullptr);
    EXPECT_EQ(f.as<sim::Stuck3dMemory>()->memory, Memory3d::Stipple);
    EXPECT_EQ(f.as<sim::Stuck3dMemory>()->entry, 31u);
}

}  // namespace
