// The 3D facade: each function reaches its own operation of the current
// object with its arguments, with the bias, scale and bool rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plb_3d.h"
#include "primlib/primlib.h"
#include "state_fixture.h"

namespace {

class Recorder : public Primlib_3d {
  public:
    std::vector<std::string> calls;
    void set_re_cntl_b3(bool on) override { calls.push_back("68 " + std::to_string(on)); }
    void set_blend_enable(bool on) override { calls.push_back("154 " + std::to_string(on)); }
    void set_viewport_offset(float x, float y, float z) override { add("299", x, y, z); }
    void set_viewport_scale(float x, float y, float z) override { add("300", x, y, z); }

  private:
    void add(const char* slot, float x, float y, float z) {
        char t[64];
        std::snprintf(t, sizeof t, "%s %g %g %g", slot, x, y, z);
        calls.push_back(t);
    }
};

class Facade3d : public StateTest {
  protected:
    void SetUp() override { plb_3d_test_set_current(&rec); }
    Recorder rec;
};

TEST_F(Facade3d, EachFunctionReachesItsSlotWithItsArguments) {
    set_re_cntl_b3(7);
    set_re_cntl_b3_ex(0xDEAD, 0);
    set_blend_enable(1);
    set_blend_enable(2);
    set_viewport_offset(1, 2, 3);
    set_viewport_scale(4, 5, 6);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"68 1", "68 0", "154 1", "154 0", "299 1 2 3", "300 4 5 6"}));
}

TEST_F(Facade3d, FloorLog2IsTheModuleHelper) {
    for (u32 n : {0u, 1u, 2u, 3u, 1024u, 0xFFFFFFFFu}) EXPECT_EQ(floor_log2(n), log2_floor(n)) << n;
    EXPECT_EQ(floor_log2(0xFFFFFFFFu), 31u);
}

TEST_F(Facade3d, BiasAndScaleFactors) {
    set_scaled_viewport_scale(8, 16, 3);
    set_viewport_offset_bias(0.5f, 0.5f, 0);
    set_biased_viewport_offset(10, 20, 0.5f);
    set_viewport_scale_factors(2, 3, 4);
    set_scaled_viewport_scale(1, 1, 1);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"300 2 4 3", "299 10.5 20.5 0.5", "300 2 3 4"}));
}

TEST_F(Facade3d, ResetForgetsTheCurrentObjectAndTheFactors) {
    set_viewport_offset_bias(1, 1, 1);
    primlib_reset_state();
    EXPECT_EQ(plb_3d_current(), nullptr);
    plb_3d_test_set_current(&rec);
    set_biased_viewport_offset(1, 2, 3);
    set_scaled_viewport_scale(4, 4, 4);
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"299 1 2 3", "300 1 1 4"}));
}

}  // namespace
