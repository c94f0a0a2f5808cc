// The TV encoders' FIFO host port on the simulated board: the chip's own
// encoder behind TV_HOST_* and the external encoder's VIP registers
// 180h-188h, with and without the tv_fifo_stuck fault.
#include <functional>
#include <string>

#include "platform/sim/adapter/adapter.h"
#include "qrl/regmap.h"
#include "tests/sim_fixture.h"
#include "videoin/vip.h"

namespace {

// One encoder's port: its three registers and the FIFO behind them.
struct Port {
    std::function<u32(u32)> read;
    std::function<void(u32, u32, int)> write;
    u32 read_data, write_data, index;
    const sim::TvFifo* fifo;
};

class TvFifoPort : public SimTest {
  protected:
    Port port(bool external, const std::string& faults = "") {
        sim::Machine& m = boot("board1.vip0 = tv_encoder\n" + faults);
        sim::Adapter& a = *m.boards()[0];
        if (external) {
            auto* enc = static_cast<sim::TvEncoder*>(a.blocks().vip.devices[0].get());
            using namespace sim::tv_encoder_reg;
            return {[enc](u32 r) { return enc->read(r, 4); },
                    [enc](u32 r, u32 v, int w) { enc->write(r, w, v); },
                    HOST_READ_DATA,
                    HOST_WRITE_DATA,
                    HOST_RD_WT_CNTL,
                    &enc->fifo()};
        }
        sim::RegisterFile* regs = &a.regs();
        using namespace sim::mmio_reg;
        return {[regs](u32 r) { return regs->read(r, 4); },
                [regs](u32 r, u32 v, int w) { regs->write(r, w, v); },
                TV_HOST_READ_DATA,
                TV_HOST_WRITE_DATA,
                TV_HOST_RD_WT_CNTL,
                &a.blocks().tv_out.fifo};
    }
};

TEST_F(TvFifoPort, StoreAndLoadActInsideTheIndexWrite) {
    for (bool external : {false, true}) {
        SCOPED_TRACE(external ? "external encoder" : "chip's encoder");
        const Port p = port(external);
        // Store: the data, the index, the index with bit 14; bit 15 reports it.
        p.write(p.write_data, 0x0A9ACA36, 4);
        p.write(p.index, 511, 4);
        EXPECT_EQ(p.read(p.index) & 0xA000, 0u) << "no store without bit 14";
        EXPECT_EQ(p.fifo->entries[511], 0u);
        p.write(p.index, 511 | 0x4000, 4);
        EXPECT_EQ(p.fifo->entries[511], 0x0A9ACA36u);
        EXPECT_EQ(p.read(p.index), 511u | 0x4000 | 0x8000);
        // A plain index clears the done bits.
        p.write(p.index, 7, 4);
        EXPECT_EQ(p.read(p.index), 7u);
        // Load: bit 12 brings the entry into the read data register, bit 13 reports it.
        p.write(p.index, 511 | 0x1000, 4);
        EXPECT_EQ(p.read(p.read_data), 0x0A9ACA36u);
        EXPECT_EQ(p.read(p.index), 511u | 0x1000 | 0x2000);
        // The read data register takes no writes; a byte write of the
        // index's second byte keeps the entry in the first.
        p.write(p.read_data, 0, 4);
        EXPECT_EQ(p.read(p.read_data), 0x0A9ACA36u);
        p.write(p.write_data, 0x55, 4);
        p.write(p.index + 1, 0x41, 1);  // store, entry 1FFh
        EXPECT_EQ(p.fifo->entries[511], 0x55u);
        EXPECT_EQ(p.read(p.index), 0x41FFu | 0x8000);
        sim::shutdown();
    }
}

TEST_F(TvFifoPort, AStuckFifoTakesItsIndexButNeverFinishes) {
    struct Case {
        const char* fault;
        bool external;
        bool stuck;
    } cases[] = {
        {"fault = tv_fifo_stuck board1 chip\n", false, true},
        {"fault = tv_fifo_stuck board1 chip\n", true, false},
        {"fault = tv_fifo_stuck board1 vip\n", true, true},
        {"fault = tv_fifo_stuck board1 vip\n", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fault) + (c.external ? "external" : "chip"));
        const Port p = port(c.external, c.fault);
        p.write(p.write_data, 0x1234, 4);
        p.write(p.index, 3 | 0x4000, 4);
        EXPECT_EQ(p.read(p.index) & 0x1FF, 3u);
        EXPECT_EQ((p.read(p.index) & 0x8000) != 0, !c.stuck);
        EXPECT_EQ(p.fifo->entries[3], c.stuck ? 0u : 0x1234u);
        p.write(p.index, 3 | 0x1000, 4);
        EXPECT_EQ((p.read(p.index) & 0x2000) != 0, !c.stuck);
        sim::shutdown();
    }
}

}  // namespace
