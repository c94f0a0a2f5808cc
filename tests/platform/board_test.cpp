// Register behaviour and video-BIOS numbering of the simulated board.
#include <string>
#include <vector>

#include "platform/sim/adapter/adapter.h"
#include "platform/sim/pc/agp_bridge.h"
#include "platform/platform.h"
#include "tests/sim_fixture.h"
#include "inc/zel_product.h"

namespace {
using Board = SimTest;
using namespace sim::mmio_reg;

TEST_F(Board, BiosInstancesFollowTheRomBoards) {
    struct Case {
        const char* machine;
        int instance;
        int board;  // -1: no board answers
    } cases[] = {
        {"", 0, 0},
        {"", 1, -1},
        {"board1.rom = 0xC8000\n", 0, -1},
        {"board1.rom = 0xC8000\n", 1, 0},
        {"boards = 2\n", 1, 1},
        {"boards = 2\nboard1.rom = none\n", 0, -1},
        {"boards = 2\nboard1.rom = none\n", 1, 1},  // board 2's ROM at 0xC8000: not the primary place
    };
    for (const Case& k : cases) {
        sim::Machine& m = boot(k.machine);
        sim::Adapter* b = sim::board_of_bios_instance(m, k.instance);
        EXPECT_EQ(b ? b->index() : -1, k.board) << k.machine << k.instance;
    }
}

// The video BIOS's TV standard (AX = A016h): kept from a set to the next
// query whatever the ROM's instance; a BIOS without the service refuses
// both forms.
TEST_F(Board, TheTvStandardServiceKeepsWhatIsSet) {
    auto call = [](u8 ch, u8 cl) {
        REGS r{};
        r.w.ax = 0xA016;
        r.h.ch = ch;
        r.h.cl = cl;
        int386(0x10, &r, &r);
        return r;
    };
    struct Case {
        const char* machine;
        u8 ah;         // both calls
        u8 power_up;   // the first query's CH
    } cases[] = {
        {"", 0, 1},
        {"board1.bios_tv_standard = 200\n", 0, 200},
        {"board1.rom = 0xC8000\nboard1.bios_tv_standard = 3\n", 0, 3},  // instance 1
        {"board1.bios_tv_standard = none\n", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machine);
        boot(c.machine);
        REGS q = call(0, 0);
        EXPECT_EQ(q.h.ah, c.ah);
        EXPECT_EQ(q.h.ch, c.power_up);
        EXPECT_EQ(call(1, 2).h.ah, c.ah);
        q = call(0, 0);
        EXPECT_EQ(q.h.ah, c.ah);
        if (c.ah == 0) {
            EXPECT_EQ(q.h.ch, 2);
            EXPECT_EQ(q.h.cl, 2);
        }
    }
    boot("");
    REGS other = call(2, 0);
    EXPECT_EQ(other.h.ah, 1) << "no third form";
}

// What the built machine decodes, read from its devices: no board's
// memory or register aperture lies on another's or on the AGP aperture.
TEST_F(Board, NoTwoAperturesOfTheMachineOverlap) {
    sim::Machine& m = boot(
        "agp_bridge = yes\nagp_aperture = 256M\nboards = 2\nboard1.memory = 128M\nboard1.functions = 2\n"
        "board2.memory = 128M\nboard2.functions = 2\n");
    struct Range {
        std::string what;
        u64 start, end;
    };
    std::vector<Range> ranges{{"AGP aperture", m.agp_aperture()->base(), u64(m.agp_aperture()->base()) + (256u << 20)}};
    for (auto& b : m.boards()) {
        const std::string board = "board" + std::to_string(b->index() + 1);
        for (int fn = 0; fn < b->function_count(); ++fn) {
            const u32 base = b->function(fn).read32(sim::pci_cfg::BAR0) & ~0xFu;
            ranges.push_back({board + " memory " + std::to_string(fn), base, u64(base) + 2 * u64(b->aperture_size())});
        }
        const u32 regs = b->function(0).read32(sim::pci_cfg::BAR2) & ~0xFu;
        ranges.push_back({board + " registers", regs, u64(regs) + 2 * u64(b->reg_aperture_size())});
    }
    for (size_t i = 0; i < ranges.size(); ++i)
        for (size_t j = i + 1; j < ranges.size(); ++j)
            EXPECT_TRUE(ranges[i].end <= ranges[j].start || ranges[j].end <= ranges[i].start)
                << ranges[i].what << " and " << ranges[j].what;
}

TEST_F(Board, DisplayFunctionSubclass) {
    sim::Machine& m = boot("board1.functions = 2\n");
    EXPECT_EQ(m.boards()[0]->function(0).read8(0x0A), 0x00);
    EXPECT_EQ(m.boards()[0]->function(1).read8(0x0A), 0x80);
    sim::Machine& n = boot("board1.vga = no\n");
    EXPECT_EQ(n.boards()[0]->function(0).read8(0x0A), 0x80);
    EXPECT_THROW(sim::parse_description("board1.vga = maybe\n", "m"), sim::DescError);
}

TEST_F(Board, IntegratedChipsReportAMemorySizeCode) {
    sim::Machine& m = boot("board1.device = GC\nboard1.memory = 16M\n");
    sim::RegisterFile& r = m.boards()[0]->regs();
    EXPECT_EQ(r.read(CONFIG_MEMSIZE, 4), 3u << 24);       // (3 + 1) x 4 MB
    EXPECT_EQ(r.read(MC_FB_LOCATION, 4), 0x10FF1000u);    // placed at 256 MB
    sim::Machine& d = boot("board1.memory = 16M\n");
    EXPECT_EQ(d.boards()[0]->regs().read(CONFIG_MEMSIZE, 4), 16u << 20);
    EXPECT_EQ(d.boards()[0]->regs().read(MC_FB_LOCATION, 4), 0x00FF0000u);
}

TEST_F(Board, MemoryControllerPairAndVipChunksKeepWhatIsWritten) {
    sim::Machine& m = boot();
    sim::RegisterFile& r = m.boards()[0]->regs();
    r.write(MC_IND_INDEX, 1, 0x42);
    r.write(MC_IND_DATA, 4, 0x12345678);
    r.write(MC_IND_INDEX, 1, 0x43);
    r.write(MC_IND_DATA + 2, 2, 0xBEEF);
    EXPECT_EQ(m.boards()[0]->blocks().memory_controller.at(0x43), 0xBEEF0000u);
    r.write(MC_IND_INDEX, 1, 0x42);
    EXPECT_EQ(r.read(MC_IND_DATA + 1, 1), 0x56u);
    r.write(DMA_VIPH_CHUNK_1_VAL, 4, 0x0F0F0F0F);
    EXPECT_EQ(r.read(DMA_VIPH_CHUNK_1_VAL, 4), 0x0F0F0F0Fu);
    EXPECT_EQ(r.read(BIOS_1_SCRATCH, 4), 0xC000u);  // the ROM segment
}

// The 3D library's idle wait writes DEVICE_ID as 32 bits at the unaligned
// 0xF02: the board takes it, counts it and changes no register.
TEST_F(Board, AWriteOfTheDeviceIdIsCountedAndChangesNothing) {
    sim::Machine& m = boot();
    sim::RegisterFile& r = m.boards()[0]->regs();
    const u32 id = r.read(board_id_reg::ID_DWORD, 4), next = r.read(board_id_reg::ID_DWORD + 4, 4);
    r.write(board_id_reg::ID_DWORD + 2, 4, 0);
    r.write(board_id_reg::ID_DWORD, 4, 0);
    EXPECT_EQ(r.read(board_id_reg::ID_DWORD, 4), id);
    EXPECT_EQ(r.read(board_id_reg::ID_DWORD + 4, 4), next);
    EXPECT_EQ(m.boards()[0]->blocks().board_id.id_writes, 2u);
}

TEST_F(Board, TvFrameCounterRunsUpToTheFrameTotal) {
    sim::Machine& m = boot();
    sim::RegisterFile& r = m.boards()[0]->regs();
    r.write(TV_FTOTAL, 4, 1);
    u32 seen = 0;
    for (int i = 0; i < 200000 && seen != 3; ++i) {
        m.clock().cost(1000);
        seen |= 1u << r.read(TV_FCOUNT, 4);
    }
    EXPECT_EQ(seen, 3u);  // 0 and 1, nothing else
}
}  // namespace
