// A 3D picture through the standard back end on the simulated board: one
// rectangle after the defaults and the colour buffer for the mode, read
// back as the tests' screen checksum; the changes that must show in it and
// those that must not; and the same picture through the packet back end.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "platform/sim/adapter/adapter.h"
#include "primlib/backends/primlib3d_pm4.h"
#include "primlib/backends/primlib3d_std.h"
#include "primlib/engine2d/engine2d.h"
#include "primlib/plb_gui.h"
#include "qrl/cfg.h"
#include "qrl/pm4.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"
#include "tests/primlib3d/plb3d_fixture.h"

namespace {

constexpr i16 XRES = 64, YRES = 48;
constexpr u8 ARGB8888 = 8;

class Picture : public Plb3dTest {
  protected:
    // The board of that description, the back end initialised with its
    // defaults and a 64 x 48 x 32 mode's colour buffer.
    void begin(const std::string& machine = "") {
        reset_state();  // the back end and its shadow as the program starts
        open(machine);
        lib = PrimLib3D_std::instance();
        plb_3d_test_set_current(lib);
        lib->init_3d_defaults();
        colour_buffer();
    }
    // The same through the packet back end, on a ring in that queue mode.
    void begin_with_packets(u32 mode) {
        reset_state();
        start_cp("", 0x20000, mode);
        Primlib_3d::init(true);
        lib = plb_3d_current();
        ASSERT_EQ(lib, PrimLib3D_pm4::instance());
        colour_buffer();
    }
    void colour_buffer() {
        qrl_cfg.xres = XRES, qrl_cfg.yres = YRES, qrl_cfg.depth = 32, qrl_cfg.pitch = XRES;
        qrl_cfg.surface_offset = 0;
        std::memset(plat_lin(qrl_cfg.fb_pointer), 0, u32(XRES) * YRES * 4);
        lib->set_color_buffer(0, u32(XRES), ARGB8888);
    }
    // The rectangle (4, 6)-(20, 16) in colour_, then the checksum.
    u32 picture(const std::function<void(VertexT1*)>& change = nullptr) {
        VertexT1 v[3] = {{4, 6, 0.5f, 1, colour_, 0, 0, 0, 0},
                         {20, 6, 0.5f, 1, colour_, 0, 0, 0, 0},
                         {20, 16, 0.5f, 1, colour_, 0, 0, 0, 0}};
        if (change) change(v);
        lib->draw_rect_t1(&v[0], &v[1], &v[2]);
        EXPECT_FALSE(wait_gui_idle()) << "no time-out";
        const CHKSUM_AREA area{XRES, YRES, &qrl_cfg};
        return QRL_checksum_crc(&area);
    }
    // Which pixels of the mode are not 0, as a box.
    void expect_only_the_box() const {
        const u32* fb = reinterpret_cast<const u32*>(plat_lin(qrl_cfg.fb_pointer));
        for (int y = 0; y < YRES; ++y)
            for (int x = 0; x < XRES; ++x)
                EXPECT_EQ(fb[y * XRES + x] != 0, x >= 4 && x < 20 && y >= 6 && y < 16) << x << "," << y;
    }
    // A colour whose pixels have bit 1 clear, so that a bit stuck at 1
    // there shows in the picture.  (The checksum's CRC step drops bit 0 of
    // every dword, so a fault in bit 0 cannot show in it.)
    void colour_with_bit_1_clear() {
        for (colour_ = 0x7700FF00;; ++colour_) {
            begin();
            picture();
            if ((reinterpret_cast<const u32*>(plat_lin(qrl_cfg.fb_pointer))[7 * XRES + 5] & 2) == 0) return;
        }
    }
    Primlib_3d* lib = nullptr;
    u32 colour_ = 0x7700FF00;
};

TEST_F(Picture, OneRectangleGivesOneChecksumInsideItsBox) {
    begin();
    const u32 first = picture();
    expect_only_the_box();
    begin();
    EXPECT_EQ(picture(), first) << "the same run, the same picture";
}

TEST_F(Picture, WhatTheEngineWouldReadChangesThePictureAndADisabledFogTableDoesNot) {
    colour_with_bit_1_clear();
    begin();
    const u32 plain = picture();
    struct Case {
        const char* name;
        const char* machine;
        std::function<void(Primlib_3d*)> before;
        std::function<void(VertexT1*)> vertex;
        bool changes;
    } cases[] = {
        {"blending on", "", [](Primlib_3d* l) { l->set_blend_enable(true); }, nullptr, true},
        {"RB3D_BLENDCNTL stuck", "fault = stuck_register board1 0x1C20\n", nullptr, nullptr, true},
        {"a stuck bit of the 3D engine", "fault = engine3d_stuck_bit board1 0x2 1\n", nullptr, nullptr, true},
        {"colour 1 of one vertex", "", nullptr, [](VertexT1* v) { v[1].color1 = 1; }, true},
        {"texture r of one vertex", "", nullptr, [](VertexT1* v) { v[2].r = 0.25f; }, true},
        {"a 2D engine stuck bit", "fault = engine_stuck_bit board1 0x2 1\n", nullptr, nullptr, false},
        {"a fog-table load with fog off", "",
         [](Primlib_3d*) {
             QRL_regw32(qrl_3d::PP_FOG_TABLE_INDEX, 5);
             QRL_regw32(qrl_3d::PP_FOG_TABLE_DATA, 0x42);
         },
         nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        begin(c.machine);
        if (c.before) c.before(lib);
        EXPECT_EQ(picture(c.vertex) != plain, c.changes);
        expect_only_the_box();
    }
}

// One rectangle gives the same picture whichever back end sends it, in a
// bus-master and in a programmed-I/O queue mode.
TEST_F(Picture, ThePacketBackEndDrawsTheStandardBackEndsPicture) {
    begin();
    const u32 standard = picture();
    const struct {
        const char* name;
        u32 mode;
    } modes[] = {{"bus master", CP_CSQ_CNTL_PBM_IBM}, {"programmed I/O", CP_CSQ_CNTL_PPIO_IDIS}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.name);
        begin_with_packets(m.mode);
        EXPECT_EQ(picture(), standard);
        expect_only_the_box();
    }
}

}  // namespace
