// The 3D register-shadow reset and the set-ups of the 3D, packet and TCL
// tests, on the simulated adapter: the register writes they make in the
// access log, the command-processor starts they make, the shadow they
// leave, and their trace lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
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
#include "quibran/tests3d/immediate.h"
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
        reset_state();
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
    // Again after each boot, in the same directory.
    void trace_on() {
        if (dir_.empty()) {
            saved_dir_ = std::filesystem::current_path();
            dir_ = std::filesystem::temp_directory_path() / ("setups3d_" + std::to_string(::getpid()));
            std::filesystem::create_directories(dir_);
            std::filesystem::current_path(dir_);
        }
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

    // The position of the first write to the register from `from` on, or
    // the number of writes.
    static size_t first_write(const std::vector<RegWrite>& w, u32 reg, size_t from = 0) {
        while (from < w.size() && w[from].reg != reg) ++from;
        return from;
    }
    // The writes to these registers, each the next one after the last found.
    static std::vector<RegWrite> in_order(const std::vector<RegWrite>& w, std::initializer_list<u32> regs,
                                          size_t from = 0) {
        std::vector<RegWrite> found;
        for (u32 reg : regs) {
            from = first_write(w, reg, from);
            if (from == w.size()) break;
            found.push_back(w[from++]);
        }
        return found;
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
        if (i > 0) {
            EXPECT_GT(w[i].reg, w[i - 1].reg);
        }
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open_mode(16, c.pm4mode);
        trace_on();
        reg3d_shadow(qrl_2d::RB2D_ROP) = {1, 0};
        const size_t at = trace().size();
        record();
        ASSERT_EQ(test_Init(&test, c.phase), 1);
        EXPECT_EQ(trace().substr(at, 12), "test_Init()\n") << trace().substr(at, 200);
        const std::vector<std::string> want =
            c.starts_ring ? std::vector<std::string>{"stop", main_ring(1)} : std::vector<std::string>{};
        EXPECT_EQ(cp_starts(), want);
        // Without the processor, the reset's writes are all there is.
        if (c.pm4mode == 0) {
            EXPECT_EQ(writes().size(), SHADOW_RESET_REGISTERS);
        }
        EXPECT_EQ(reg3d_shadow(qrl_2d::RB2D_ROP).word, 0u);
        EXPECT_EQ(reg3d_shadow(qrl_2d::RB2D_ROP).changed, 1);
        if (shell->pm4_configured) QRL_pm4_release(shell.get());
    }
}

// ---------------------------------------------------------------------------
// The packet, ISYNC and TCL set-ups
// ---------------------------------------------------------------------------

// Phase 0 restarts the processor in the run's mode, with the read pointer
// written back only for pm4userptr; the ISYNC set-up stops it in mode 0
// first.  Without the processor none of them starts it.
TEST_F(Setup3dTest, PhaseZeroRestartsTheProcessorInTheRunsMode) {
    struct Case {
        const char* name;
        TEST_SETUP_FN setup;
        i32 pm4mode;
        i16 userptr;
        std::vector<std::string> starts;  // filled in below for the ring's size
    } cases[] = {
        {"tinitcp", tinitcp_init, CP_CSQ_CNTL_PBM_IBM, 0, {"stop", "ring 1"}},
        {"tinitcp, pm4userptr", tinitcp_init, CP_CSQ_CNTL_PBM_IBM, 1, {"stop", "ring 0"}},
        {"tinitisy", tinitisy_init, CP_CSQ_CNTL_PBM_IBM, 0, {"stop", "stop", "ring 1"}},
        {"tinittcl, pm4userptr", tinittcl_init, CP_CSQ_CNTL_PBM_IBM, 1, {"stop", "ring 0"}},
        {"tinitisy without the processor", tinitisy_init, 0, 0, {}},
        {"tinittcl without the processor", tinittcl_init, 0, 0, {}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStdout();
        open_mode(16, c.pm4mode, c.userptr);
        for (std::string& s : c.starts)
            if (s.starts_with("ring ")) s = main_ring(s == "ring 1" ? 1 : 0);
        record();
        EXPECT_EQ(c.setup(&test, 0), 1);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(cp_starts(), c.starts);
        if (shell->pm4_configured) QRL_pm4_release(shell.get());
    }
}

// Phase 1 of the packet set-up stops the processor only when the run asked
// for it; the TCL set-up always does; the ISYNC set-up only waits.  Register
// writes are back on the direct path afterwards.
TEST_F(Setup3dTest, PhaseOneReturnsRegisterWritesToTheDirectPath) {
    struct Case {
        const char* name;
        TEST_SETUP_FN setup;
        i32 pm4mode;
        std::vector<std::string> starts;
    } cases[] = {
        {"tinitcp", tinitcp_init, CP_CSQ_CNTL_PBM_IBM, {"stop"}},
        {"tinitcp without the processor", tinitcp_init, 0, {}},
        {"tinittcl without the processor", tinittcl_init, 0, {"stop"}},
        {"tinitisy", tinitisy_init, CP_CSQ_CNTL_PBM_IBM, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::internal::CaptureStdout();
        open_mode(16, c.pm4mode);
        record();
        EXPECT_EQ(c.setup(&test, 1), 1);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(cp_starts(), c.starts);
        if (c.setup != tinitisy_init) {
            EXPECT_EQ(reg_access.regw32, mmreg_regw32);
        }
        if (shell->pm4_configured) QRL_pm4_release(shell.get());
    }
}

TEST_F(Setup3dTest, TclSetUpMarksTheDrawsForTheTclUnitInTheShadowOnly) {
    open_mode();
    EXPECT_EQ(tinittcl_init(&test, 0), 1);
    EXPECT_NE(reg3d_shadow(qrl_3d::SE_VF_CNTL).word & 0x200, 0u);
    EXPECT_EQ(reg3d_shadow(qrl_3d::SE_VF_CNTL).changed, 1);
    // Phase 1 keeps the rest of the word and writes nothing of it.
    reg3d_shadow(qrl_3d::SE_VF_CNTL) = {0x5, 0};
    record();
    EXPECT_EQ(tinittcl_init(&test, 1), 1);
    EXPECT_EQ(reg3d_shadow(qrl_3d::SE_VF_CNTL).word, 0x205u);
    EXPECT_EQ(reg3d_shadow(qrl_3d::SE_VF_CNTL).changed, 1);
    EXPECT_EQ(first_write(writes(), qrl_3d::SE_VF_CNTL), writes().size());
}

// The packet set-up tells its steps only with TRACE_ENABLE; the ISYNC
// set-up always does, and its PM4 line only with the processor.
TEST_F(Setup3dTest, SetUpLinesOnStandardOutput) {
    const std::string cp_lines =
        "Beginning init...\npm4 init...\n3D Init...\nWaiting for FIFO idle...\n"
        "Setting up the GL context...\nInit complete!\n";
    const std::string isy_lines =
        "Initializing 3D\nWaiting for idle\nSetting up the GL context\nInitializing 2D\n"
        "Waiting for final INIT idle\nInit complete!\n\n";
    struct Case {
        const char* name;
        TEST_SETUP_FN setup;
        i32 pm4mode;
        bool trace_enable;
        std::string out;
    } cases[] = {
        {"tinitcp, TRACE_ENABLE", tinitcp_init, CP_CSQ_CNTL_PBM_IBM, true, cp_lines},
        {"tinitcp", tinitcp_init, CP_CSQ_CNTL_PBM_IBM, false, ""},
        {"tinitisy", tinitisy_init, 0, false, isy_lines},
        {"tinitisy with the processor", tinitisy_init, CP_CSQ_CNTL_PBM_IBM, true, "Initializing PM4\n" + isy_lines},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.trace_enable) ::setenv("TRACE_ENABLE", "1", 1);
        else ::unsetenv("TRACE_ENABLE");
        open_mode(16, c.pm4mode);
        testing::internal::CaptureStdout();
        EXPECT_EQ(c.setup(&test, 0), 1);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
        if (shell->pm4_configured) QRL_pm4_release(shell.get());
    }
    testing::internal::CaptureStdout();
    EXPECT_EQ(tinitisy_init(&test, 1), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Waiting for final INIT idle\nInit complete!\n\n");
}

// The 3D library draws into the mode's frame buffer, then the
// immediate-mode layer is set up on the whole mode, then the 2D engine (the
// packet test runs only with the processor, which takes the writes).
TEST_F(Setup3dTest, PacketAndIsyncSetUpsPrepareTheLibraryTheViewAndThe2dEngineInOrder) {
    struct Case {
        const char* name;
        TEST_SETUP_FN setup;
        i32 pm4mode;
        u8 emit_path;
    } cases[] = {{"tinitcp", tinitcp_init, CP_CSQ_CNTL_PBM_IBM, IMM_EMIT_PACKETS},
                 {"tinitisy", tinitisy_init, 0, IMM_EMIT_REGISTERS}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open_mode(32, c.pm4mode);
        Primlib_3d::init();
        imm_set_emit_path(c.emit_path == 1 ? 2 : 1);
        imm_set_transform_mode(0);
        testing::internal::CaptureStdout();
        record();
        EXPECT_EQ(c.setup(&test, 0), 1);
        testing::internal::GetCapturedStdout();
        if (c.pm4mode == 0) {
            const std::vector<RegWrite> w = writes();
            const size_t colour = first_write(w, qrl_idct::RB3D_COLOROFFSET);
            const size_t view = first_write(w, qrl_3d::SE_VPORT_XSCALE, colour);
            const size_t engine2d = first_write(w, qrl_2d::DEFAULT_PITCH_OFFSET, view);
            ASSERT_LT(engine2d, w.size());
            EXPECT_EQ(w[colour].value, QRL_fb_rgn_start());
        }
        EXPECT_EQ(reg3d_shadow(qrl_idct::RB3D_COLOROFFSET).word, QRL_fb_rgn_start());
        EXPECT_EQ(imm_get_emit_path(), c.emit_path);
        EXPECT_EQ(imm_get_transform_mode(), IMM_XFORM_SOFTWARE);
        EXPECT_EQ(imm_get_vertex_format()->fmt0, 0x1001u);
        EXPECT_EQ(imm_get_vertex_format()->fmt1, 0u);
        if (shell->pm4_configured) QRL_pm4_release(shell.get());
    }
}

TEST_F(Setup3dTest, TclSetUpClearsTexturesFormatsAndBypassThenFlushesTheDefaultTclState) {
    using namespace qrl_3d;
    open_mode();
    record();
    EXPECT_EQ(tinittcl_init(&test, 0), 1);
    const std::vector<RegWrite> w = writes();
    // The nine texture registers and RE_CNTL, one after another.
    const std::vector<RegWrite> cleared = {{PP_TXFILTER_0, 0}, {PP_TXFILTER_1, 0}, {PP_TXFILTER_2, 0},
                                           {PP_TXOFFSET_0, 0}, {PP_TXOFFSET_1, 0}, {PP_TXOFFSET_2, 0},
                                           {PP_TXFORMAT_0, 0}, {PP_TXFORMAT_1, 0}, {PP_TXFORMAT_2, 0},
                                           {RE_CNTL, 0}};
    const auto at = std::search(w.begin() + SHADOW_RESET_REGISTERS, w.end(), cleared.begin(), cleared.end());
    ASSERT_NE(at, w.end());
    const size_t formats = static_cast<size_t>(at - w.begin()) + cleared.size();
    EXPECT_EQ(in_order(w, {SE_VTX_FMT_0, SE_VTX_FMT_1}, formats),
              (std::vector<RegWrite>{{SE_VTX_FMT_0, 0}, {SE_VTX_FMT_1, 0}}));
    const size_t bypass = first_write(w, SE_VAP_CNTL_STATUS, first_write(w, SE_VTX_FMT_1, formats));
    ASSERT_LT(bypass, w.size());
    EXPECT_EQ(w[bypass].value & 0x100, 0u);
    const std::vector<RegWrite> flushed =
        in_order(w,
                 {SE_TCL_OUTPUT_VTX_COMP_SEL, SE_TCL_MATRIX_SEL_0, SE_TCL_MATRIX_SEL_1, SE_TCL_MATRIX_SEL_2,
                  SE_TCL_MATRIX_SEL_3, SE_TCL_MATRIX_SEL_4, SE_TCL_UCP_VTX_BLEND_CNTL, SE_TCL_TEX_PROC_CNTL_0,
                  SE_TCL_TEX_PROC_CNTL_1, SE_TCL_LIGHT_MODEL_CNTL_0, SE_TCL_LIGHT_MODEL_CNTL_1,
                  SE_TCL_PER_LIGHT_CNTL_0, SE_TCL_PER_LIGHT_CNTL_1, SE_TCL_PER_LIGHT_CNTL_2, SE_TCL_PER_LIGHT_CNTL_3},
                 bypass);
    ASSERT_EQ(flushed.size(), 15u);
    EXPECT_EQ(flushed[1].value, 0x03020100u);
    EXPECT_EQ(flushed[5].value & 0xFFFF, 0x1110u);
    EXPECT_NE(flushed[6].value & 1u << 28, 0u);
    for (const RegWrite& f : flushed) EXPECT_EQ(reg3d_shadow(f.reg).changed, 0) << std::hex << f.reg;
}

}  // namespace
