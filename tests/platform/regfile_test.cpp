// The register file's declarations: one owner per register, a second
// declaration refused unless it says that it replaces the first, and the
// write that stores before it acts.
#include <gtest/gtest.h>

#include <functional>

#include "platform/sim/adapter/adapter.h"
#include "platform/sim/adapter/regfile.h"
#include "tests/sim_fixture.h"

namespace {
using sim::RegisterConflict;
using sim::RegisterFile;

TEST(RegisterFile, ASecondDeclarationIsRefusedUnlessItSaysItReplacesTheFirst) {
    RegisterFile r(0x100);
    r.on_read("a", 0x10, [](u32) { return 1u; });
    auto ignore = [](u32, int, u32) {};
    struct Case {
        const char* name;
        std::function<void()> declare;
    } refused[] = {
        {"the same behaviour again", [&] { r.on_read("a", 0x10, [](u32) { return 2u; }); }},
        {"another block's read", [&] { r.on_read("b", 0x10, [](u32) { return 2u; }); }},
        {"another block's write to a byte of it", [&] { r.on_write("b", 0x12, ignore); }},
        {"another block's store hook", [&] { r.on_store("b", 0x10, [](u32) {}); }},
        {"another block's fixed value", [&] { r.read_only("b", 0x10, 5); }},
        {"another block's claim", [&] { r.claim("b", 0x10); }},
        {"a replacement of a write it does not have",
         [&] { r.on_write("a", 0x10, ignore, RegisterFile::Declare::Replacing); }},
    };
    for (const Case& c : refused) EXPECT_THROW(c.declare(), RegisterConflict) << c.name;
    EXPECT_EQ(r.read(0x10, 4), 1u);  // the first declaration stands
    EXPECT_STREQ(r.owner(0x10), "a");

    // The owner's own write beside its read is taken, and so is a
    // replacement that says so, which makes its block the owner.
    r.on_write("a", 0x10, ignore);
    r.on_read("b", 0x10, [](u32) { return 2u; }, RegisterFile::Declare::Replacing);
    EXPECT_EQ(r.read(0x10, 4), 2u);
    EXPECT_STREQ(r.owner(0x10), "b");

    try {
        r.claim("c", 0x10);
        ADD_FAILURE() << "claim taken";
    } catch (const RegisterConflict& e) {
        EXPECT_STREQ(e.what(), "register 0010 declared by c: it belongs to another block (owner: b)");
    }
}

// A store hook sees the whole register as stored: the lanes written, the
// others as they were, stuck bits kept.
TEST(RegisterFile, AStoreHookSeesTheRegisterAsStored) {
    RegisterFile r(0x100);
    std::vector<u32> seen;
    r.on_store("a", 0x20, [&](u32 v) { seen.push_back(v); });
    r.stuck(0x20, 0x0000000F);
    r.write(0x20, 4, 0x11223344);
    r.write(0x22, 1, 0xAB);
    EXPECT_EQ(seen, (std::vector<u32>{0x11223340, 0x11AB3340}));
    EXPECT_EQ(r.peek(0x20), 0x11AB3340u);
}

// The registers two blocks use have one named owner on a real board: the
// colour buffer belongs to the render back end, which the IDCT unit reads it
// through, and the queue control to the command processor alone.
class RegisterOwners : public SimTest {};
TEST_F(RegisterOwners, RegistersTwoBlocksUseHaveOneNamedOwner) {
    boot();
    const RegisterFile& regs = sim::current().boards()[0]->regs();
    EXPECT_STREQ(regs.owner(render_backend_reg::RB3D_COLOROFFSET), "render back end");
    EXPECT_STREQ(regs.owner(render_backend_reg::RB3D_COLORPITCH), "render back end");
    EXPECT_STREQ(regs.owner(sim::mmio_reg::CP_CSQ_CNTL), "command processor");
    EXPECT_STREQ(regs.owner(sim::mmio_reg::RBBM_STATUS), "engine status");
    EXPECT_EQ(regs.owner(sim::mmio_reg::BIOS_0_SCRATCH), nullptr);  // plain storage, no owner
}

}  // namespace
