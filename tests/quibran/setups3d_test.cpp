// The 3D register-shadow reset and the set-ups of the 3D, packet and TCL
// tests, on the simulated adapter: the register writes they make in the
// access log, the command-processor starts they make, the shadow they
// leave, and their trace lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "inc/primlib_3d.h"
#include "qrl/fifo.h"
#include "qrl/logtrace.h"
#include "qrl/pm4.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"
#include "quibran/tests3d/setups3d.h"
#include "shell/pm4_run.h"
#include "tests/quibran/memtests_fixture.h"

namespace {

using qrl_reg::CP_ME_CNTL;
using qrl_reg::CP_RB_CNTL;

struct RegWrite {
    u32 reg, value;
    bool operator==(const RegWrite&) const = default;
};

class Setup3dTest : public QuibranTest {
  protected:
    void TearDown() override {
        ::unsetenv("TRACE_ENABLE");
        if (shell->pm4_configured) QRL_pm4_release(shell.get());
        logtrace_reset_state();
        if (!dir_.empty()) {
            std::filesystem::current_path(saved_dir_);
            std::filesystem::remove_all(dir_);
        }
        QuibranTest::TearDown();
    }

    // A 640 x 480 mode of the depth, and the command processor configured
    // in the queue mode when one is given.
    void open_mode(i16 depth = 16, i32 pm4mode = 0, i16 userptr = 0) {
        open();
        QRL_cfgptr->xres = 640;
        QRL_cfgptr->yres = 480;
        QRL_cfgptr->depth = depth;
        QRL_cfgptr->pitch = 640;
        QRL_cfgptr->surface_height = 480;
        snapshot = *QRL_cfgptr;
        if (pm4mode == 0) return;
        shell->pm4 = 1;
        shell->pm4infb = 1;
        shell->pm4userptr = userptr;
        shell->var.pm4mode = pm4mode;
        shell->var.pm4memsize = 0x100000;
        ASSERT_EQ(QRL_pm4_config(shell.get()), 1);
    }

    // The register-access trace on, "logtrace.ic" in a directory of the test's own.
    void trace_on() {
        saved_dir_ = std::filesystem::current_path();
        dir_ = std::filesystem::temp_directory_path() / ("setups3d_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
        LogTrace::enable(1);
    }
    static std::string trace() {
        std::ifstream in("logtrace.ic");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    void record() {
        sim::current().log_accesses = true;
        sim::current().access_log.clear();
    }
    std::vector<RegWrite> writes() const {
        std::vector<RegWrite> w;
        for (const sim::AccessRecord& a : sim::current().access_log)
            if (a.kind == sim::AccessRecord::Mmio && a.write) w.push_back({a.addr % 0x10000, a.value});
        return w;
    }
    // The command-processor starts in the log: "stop" for every halt of the
    // micro-engine (each pm4_init halts it first), then for a queue mode
    // other than 0 "ring <size field> <no-update bit>".
    std::vector<std::string> cp_starts() const {
        std::vector<std::string> s;
        for (const RegWrite& w : writes()) {
            if (w.reg == CP_ME_CNTL && w.value != 0) s.push_back("stop");
            if (w.reg == CP_RB_CNTL && w.value != 0)
                s.push_back("ring " + std::to_string(w.value & 0x3F) + " " + std::to_string(w.value >> 27 & 1));
        }
        return s;
    }
    // The ring's size field of the configured main buffer.
    static std::string main_ring(u32 no_update) {
        return "ring " + std::to_string(log2_floor(FIFO_cfgptr->main_memsize / 8)) + " " + std::to_string(no_update);
    }

  private:
    std::filesystem::path saved_dir_, dir_;
};

// ---------------------------------------------------------------------------
// The register-shadow reset
// ---------------------------------------------------------------------------

TEST_F(Setup3dTest, ResetZeroes389RegistersInRunOrderAndMarksTheirShadowChanged) {
    open_mode();
    for (u32 reg = 0; reg < REG3D_SHADOW_SIZE * 4; reg += 4) reg3d_shadow(reg) = {0xDEADBEEF, 0};
    record();
    reset_3d_register_shadow();
    const std::vector<RegWrite> w = writes();
    ASSERT_EQ(w.size(), SHADOW_RESET_REGISTERS);
    EXPECT_EQ(w.front().reg, qrl_2d::DST_OFFSET);
    EXPECT_EQ(w.back().reg, qrl_2d::RB2D_ROP);
    // Rising offsets, every value 0, and the two longest runs whole.
    size_t brush = 0, factors = 0;
    for (size_t i = 0; i < w.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(w[i].value, 0u);
        if (i > 0) EXPECT_GT(w[i].reg, w[i - 1].reg);
        brush += w[i].reg >= qrl_2d::BRUSH_Y_X && w[i].reg <= qrl_2d::BRUSH_DATA63;
        factors += w[i].reg >= qrl_3d::PP_TFACTOR_3 && w[i].reg <= qrl_3d::PP_ADRSHADER_I7_A1;
    }
    EXPECT_EQ(brush, 67u);
    EXPECT_EQ(factors, 69u);
    // Exactly the registers written are reset in the shadow.
    size_t reset = 0;
    for (u32 reg = 0; reg < REG3D_SHADOW_SIZE * 4; reg += 4) {
        const Reg3dShadow& s = reg3d_shadow(reg);
        if (s.word == 0xDEADBEEF && s.changed == 0) continue;
        ++reset;
        EXPECT_EQ(s.word, 0u) << std::hex << reg;
        EXPECT_EQ(s.changed, 1) << std::hex << reg;
    }
    EXPECT_EQ(reset, SHADOW_RESET_REGISTERS);
}

// The motion-compensation start register is among them: its 0 must start
// no operation that would copy into the colour buffer.
TEST_F(Setup3dTest, ResetLeavesVideoMemoryAlone) {
    open_mode();
    u8* vram = board().vram();
    const u32 bytes = 0x100000;
    for (u32 i = 0; i < bytes; ++i) vram[i] = static_cast<u8>(i * 7 + 3);
    const std::vector<u8> before(vram, vram + bytes);
    QRL_regw32(qrl_idct::RB3D_COLOROFFSET, 0x8000);
    QRL_regw32(qrl_idct::RB3D_COLORPITCH, 640);
    reset_3d_register_shadow();
    EXPECT_EQ(std::memcmp(vram, before.data(), bytes), 0);
    EXPECT_EQ(board().blocks().idct_mc.operations, 0u);
}

// ---------------------------------------------------------------------------
// test_Init
// ---------------------------------------------------------------------------

TEST_F(Setup3dTest, TestInitTracesAndResetsInBothPhases) {
    struct Case {
        const char* name;
        i32 pm4mode;
        i16 phase;
        bool starts_ring;
    } cases[] = {
        {"phase 0 without the processor", 0, 0, false},
        {"phase 1 without the processor", 0, 1, false},
        {"phase 0 with the processor", CP_CSQ_CNTL_PBM_IBM, 0, true},
        {"phase 1 with the processor", CP_CSQ_CNTL_PBM_IBM, 1, false},
    };
    trace_on();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open_mode(16, c.pm4mode);
        reg3d_shadow(qrl_2d::RB2D_ROP) = {1, 0};
        const size_t at = trace().size();
        record();
        ASSERT_EQ(test_Init(&test, c.phase), 1);
        EXPECT_EQ(trace().substr(at, 12), "test_Init()\n") << trace().substr(at, 200);
        const std::vector<std::string> want =
            c.starts_ring ? std::vector<std::string>{"stop", main_ring(1)} : std::vector<std::string>{};
        EXPECT_EQ(cp_starts(), want);
        // Without the processor, the reset's writes are all there is.
        if (c.pm4mode == 0) EXPECT_EQ(writes().size(), SHADOW_RESET_REGISTERS);
        EXPECT_EQ(reg3d_shadow(qrl_2d::RB2D_ROP).word, 0u);
        EXPECT_EQ(reg3d_shadow(qrl_2d::RB2D_ROP).changed, 1);
        if (shell->pm4_configured) QRL_pm4_release(shell.get());
    }
}

}  // namespace
