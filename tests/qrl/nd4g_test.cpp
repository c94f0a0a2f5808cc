// Contiguous buffer memory: first fit over the ND4G regions, the DPMI
// fall-back and its messages, the XMS top of memory and the expanded-memory
// check.
#include <gtest/gtest.h>

#include <string>

#include "tests/qrl/qrl_fixture.h"

namespace {
class Nd4g : public QrlTest {
  protected:
    struct Block {
        i16 ok;
        u32 address, handle;
    };
    static Block alloc(u32 bytes) {
        Block b{};
        b.ok = nd4g_alloc(bytes, &b.address, &b.handle);
        return b;
    }
    // An allocation with what it printed.
    static Block alloc_printing(u32 bytes, std::string* out) {
        ::testing::internal::CaptureStdout();
        Block b = alloc(bytes);
        *out = ::testing::internal::GetCapturedStdout();
        return b;
    }
};

TEST_F(Nd4g, FirstFitPlacesBlocksAndReusesAFreedRegion) {
    start();
    nd4g_set_top(0x8000000);
    const Block a = alloc(0x180000);  // rounds up to 2 MB
    const Block b = alloc(0x100000);
    EXPECT_EQ((std::vector<u32>{a.address, a.handle, b.address, b.handle}),
              (std::vector<u32>{0x4100000, 0x4100000, 0x4300000, 0x4300001}));

    EXPECT_EQ(nd4g_free(0x4300005), 0);  // slot 5 holds nothing
    EXPECT_EQ(nd4g_free(0x4400001), 0);  // slot 1 holds another start
    EXPECT_EQ(nd4g_free(a.handle), 1);
    EXPECT_EQ(nd4g_free(a.handle), 0);  // already free

    const Block c = alloc(0x100000);
    EXPECT_EQ(c.address, 0x4100000u);
    EXPECT_EQ(c.handle, 0x4100000u);  // slot 0 again
    // The next one fits in the 1 MB gap the 2 MB block left behind.
    EXPECT_EQ(alloc(0x100000).address, 0x4200000u);
    EXPECT_EQ(alloc(0x100000).address, 0x4400000u);
    // A linear address of the block is its physical address.
    EXPECT_EQ(linear_to_physical(c.address), c.address);
}

TEST_F(Nd4g, ARequestAboveTheTopFallsBackToDpmi) {
    start();
    nd4g_set_top(0x4400000);
    EXPECT_EQ(alloc(0x200000).address, 0x4100000u);
    std::string out;
    const Block d = alloc_printing(0x200000, &out);
    EXPECT_EQ(out, "Not enough memory. Using DPMI ...\n");
    ASSERT_EQ(d.ok, 1);
    EXPECT_EQ(d.handle, ND4G_DPMI_HANDLE);
    EXPECT_LT(d.address, 0x4000000u);  // a DPMI block, below the ND4G space
    EXPECT_EQ(nd4g_free(d.handle), 1);
    EXPECT_EQ(nd4g_free(d.handle), 0);
}

TEST_F(Nd4g, ThirtyTwoRegionsInUseIsAFailureWithoutFallBack) {
    start();
    nd4g_set_top(0x8000000);
    for (int i = 0; i < 32; ++i) ASSERT_EQ(alloc(0x100000).ok, 1) << i;
    std::string out;
    EXPECT_EQ(alloc_printing(0x100000, &out).ok, 0);
    EXPECT_EQ(out, "");
}

TEST_F(Nd4g, WithNd4gOffEveryBlockIsADpmiBlock) {
    start();
    nd4g_enable(0);
    nd4g_set_top(0x8000000);
    std::string out;
    const Block a = alloc_printing(0x100000, &out);
    const Block b = alloc(0x100000);
    EXPECT_EQ(out, "");
    EXPECT_EQ(a.handle, ND4G_DPMI_HANDLE);
    EXPECT_EQ(b.handle, ND4G_DPMI_HANDLE + 1);
    EXPECT_EQ(nd4g_free(b.handle), 1);
    EXPECT_EQ(alloc(0x100000).handle, ND4G_DPMI_HANDLE + 1);
}

// The top comes from the XMS driver's largest free block above 64 MB.
TEST_F(Nd4g, TheTopOfMemoryComesFromTheXmsDriver) {
    struct Case {
        const char* machine;
        const char* printed;
        u32 address;  // 0: a DPMI block
    } cases[] = {
        {"", "Top of extended memory in bytes = 08000000\n", 0x4100000},
        {"xms_free = 2M\n", "Top of extended memory in bytes = 04200000\n", 0x4100000},
        {"xms_free = 1M\n", "Top of extended memory in bytes = 04100000\nNot enough memory. Using DPMI ...\n", 0},
        {"xms = no\n", "No XMS driver found. Using DPMI ...\n", 0},
        // Without DOS memory the query cannot be made: nothing above 64 MB.
        {"fault = no_dos_memory\n", "Top of extended memory in bytes = 04000000\nNot enough memory. Using DPMI ...\n",
         0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.machine);
        start(k.machine);
        std::string out;
        const Block b = alloc_printing(0x100000, &out);
        EXPECT_EQ(out, k.printed);
        ASSERT_EQ(b.ok, 1);
        if (k.address != 0)
            EXPECT_EQ(b.address, k.address);
        else
            EXPECT_GE(b.handle, ND4G_DPMI_HANDLE);
    }
}

// The query's conventional memory goes back, so it can be asked again and
// again and the whole of DOS memory is still there afterwards.
TEST_F(Nd4g, TheXmsQueryGivesItsDosMemoryBack) {
    start();
    for (int i = 0; i < 200; ++i) ASSERT_EQ(xms_largest_free(), 64u * 1024) << i;
    u16 segment = 0, selector = 0;
    EXPECT_EQ(QRL_dos_alloc(0x8F00, &segment, &selector), 1);  // all of 0x10000-0x9F000
}

TEST_F(Nd4g, ExpandedMemoryManagerIsSeenBehindInterrupt67) {
    for (auto [machine, present] : {std::pair{"", 0}, {"emm = yes\n", 1}}) {
        start(machine);
        EXPECT_EQ(emm_present(), present) << machine;
    }
}
}  // namespace
