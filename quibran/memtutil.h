// The memory-test pattern classes: fill a rectangular region of video memory
// seen through an aperture with a pattern, invert it, and check it back,
// counting the dwords that differ.  The command-processor packet tests build
// on the root class, CMemTest and CIncrementingMemTest.
#pragma once
#include "inc/qrl_types.h"

namespace MEMTEST {

class CMemTestBase {
  public:
    CMemTestBase() = default;
    virtual ~CMemTestBase() = default;
    virtual void fill();
    virtual u32 check();
    virtual u32 check(u8 flag);

    // The region: its first dword at start_address_value in the aperture,
    // `lines` lines of width_value bytes, channel_pitch_value bytes apart.
    // flag 1: checks expect the complement of every pattern dword.
    void set_region(u32 start_address_value, u32 width_value, u32 lines, u32 channel_pitch_value, u8 flag);

    u32 mem_aperture_ptr = 0;  // linear address of the aperture; 0 until the user sets it
    u32 start_address = 0;
    u32 start_ptr = 0;
    u32 width = 0;
    u32 lines = 0;
    u32 channel_pitch = 0;
    u32 last_address = 0;
    u32 end_ptr = 0;
    u8 complement = 0;

  protected:
    // Every fill, check and invert walks the region dword by dword in this
    // order; `visit` gets each dword's linear address.
    template <class Visit>
    void walk(Visit visit) const {
        const u32 step = channel_pitch & ~3u;
        for (u32 line = start_ptr; line < end_ptr; line += step) {
            const u32 line_end = line + (width & ~3u);
            for (u32 p = line; p < line_end; p += 4) visit(p);
            if (step == 0) break;
        }
    }
    static u32 read(u32 linear);
    static void write(u32 linear, u32 value);
};

class CMemTest : public CMemTestBase {
  public:
    using CMemTestBase::check;
    u32 check(u8 flag) override;
    virtual void invert();
    virtual void invert(u8 flag);

    u32 state = 1;  // the random state of CRandomMemTest
};

// Dword i of the region holds i.
class CIncrementingMemTest : public CMemTest {
  public:
    using CMemTest::check;
    void fill() override;
    u32 check() override;
};

// Dwords from the multiply-and-fold generator; a later fill goes on from
// where the last one stopped.
class CRandomMemTest : public CMemTest {
  public:
    using CMemTest::check;
    void fill() override;
    u32 check() override;

    u32 saved_state = 0;

  private:
    u32 count_against(u32 from_state) const;
};

// Segments of segment_size bytes, each holding one four-dword pattern
// repeated; the check is the display CRC of the picture they make.
class CCRCPatternMemTest : public CMemTest {
  public:
    using CMemTest::check;
    void fill() override;
    u32 check() override;
    void set_patterns(const u32 (*CRC_pattern_in)[4], u32 n_crc_patterns_in);

    u32 segment_size = 0;
    const u32 (*CRC_pattern)[4] = nullptr;
    u32 n_crc_patterns = 0;
};

// The program's own instances.
CIncrementingMemTest& incrementing_mem_test();
CRandomMemTest& random_mem_test();
CCRCPatternMemTest& crc_pattern_mem_test();

}  // namespace MEMTEST

// The program's instances as at load: a random fill starts again from the
// generator's first state.
void memtutil_reset_state();

// The 8 x 8 bitmap font of the pattern tests is the shell's (shell/fonts.h).
