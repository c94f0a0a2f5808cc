// Decoder registers and their fields: the field arithmetic, reads and writes
// against the simulated chip at each register's own byte offset, the dump,
// building without hardware access, the path that reaches no chip and the
// offset assertion.
#include "tests/assertion_ending.h"
#include "decoder_regs/chip_register.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/sim/adapter/adapter.h"
#include "tests/qrl/qrl_fixture.h"
#include "decoder_regs/register_database.h"
#include "tests/state_fixture.h"
#include "videoin/videoin.h"
#include "inc/zel_product.h"

namespace {

// A register with one field of the given bits, at a given offset.
class OneField final : public ChipRegister {
  public:
    RegisterField F;
    OneField(unsigned msb, unsigned lsb, u32 offset = 0x10)
        : ChipRegister("ONE", "VIPI2C", offset, 1), F("F", msb, lsb) {
        attach({&F});
    }
};

std::vector<std::string>& slot_calls() {
    static std::vector<std::string> calls;
    return calls;
}
void logged_read(u32 offset, u32* value) {
    slot_calls().push_back("read " + std::to_string(offset));
    *value = 0xFFFFFFFF;
}
void logged_write(u32 offset, u32) { slot_calls().push_back("write " + std::to_string(offset)); }

class ChipRegisterFields : public StateTest {
  protected:
    void SetUp() override {
        slot_calls().clear();
        decoder_regs_access = {logged_read, logged_write};
    }
};

TEST_F(ChipRegisterFields, SplitAndComposeKeepEachFieldToItsBits) {
    const struct {
        const char* what;
        unsigned msb, lsb;
        u32 split, field, composed;
    } cases[] = {
        {"bits 31..0 take every bit", 31, 0, 0x80000001, 0x80000001, 0x80000001},
        {"bit 31 alone", 31, 31, 0x80000000, 1, 0x80000000},
        {"bits 7..4", 7, 4, 0xFFFFFFFF, 0xF, 0xF0},
        {"bit 0 alone", 0, 0, 0xFFFFFFFE, 0, 0},
        {"bits 30..1", 30, 1, 0xFFFFFFFF, 0x3FFFFFFF, 0x7FFFFFFE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OneField r(c.msb, c.lsb);
        r.split(c.split);
        EXPECT_EQ(r.F.value, c.field);
        EXPECT_EQ(r.compose(), c.composed);
    }
    EXPECT_TRUE(slot_calls().empty());
}

// set stores the value whole; the excess goes only when composing.
TEST_F(ChipRegisterFields, SetKeepsTheWholeValueAndPrintShowsWhatComposes) {
    OneField r(7, 4);
    const u32 v = 0x1F;
    EXPECT_EQ(r.F.set(&v), 0x1Fu);
    EXPECT_EQ(r.F.get(), 0x1Fu);
    EXPECT_EQ(r.compose(), 0xF0u);
    testing::internal::CaptureStdout();
    r.F.print();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "--- F = 0x1f\t\t[7:4] = 0xf0\n");
}

// No program calls these yet: assign splits without the chip, value is the
// composed value.
TEST_F(ChipRegisterFields, AssignAndValueStayOffTheChip) {
    OneField r(15, 8);
    const u32 v = 0x1234;
    EXPECT_EQ(r.assign(&v), 0x1234u);
    EXPECT_EQ(r.F.value, 0x12u);
    EXPECT_EQ(r.value(), 0x1200u);
    EXPECT_TRUE(slot_calls().empty());
}

TEST_F(ChipRegisterFields, DumpPrintsTheRegisterThenItsFieldsInDeclarationOrder) {
    ChipRegister& r = RegisterDatabase.TC_STATUS;  // declared from bit 31 down
    const u32 v = 0x80007FFF;
    r.assign(&v);
    testing::internal::CaptureStdout();
    r.dump();
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string first =
        "- Value of TC_STATUS [VIPI2C:0x30C] = 0x80007FFF\n"
        "--- DSP_ILLEGAL_OP = 0x1\t\t[31:31] = 0x80000000\n"
        "--- TC_FIFO_10_FULL = 0x0\t\t[29:29] = 0x0\n";
    const std::string last =
        "--- TC_WRITE_PENDING = 0x0\t\t[15:15] = 0x0\n"
        "--- TC_CHAN_BUSY = 0x7fff\t\t[14:0] = 0x7fff\n";
    EXPECT_EQ(out.substr(0, first.size()), first);
    ASSERT_GE(out.size(), last.size());
    EXPECT_EQ(out.substr(out.size() - last.size()), last);
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 12);
    EXPECT_TRUE(slot_calls().empty());
}

// Where no chip answers (zellb with the decoder on neither bus) the access
// leaves the value alone: the register reads 0 and clears every field.  A
// write that reaches nothing still splits the value.
TEST_F(ChipRegisterFields, AnAccessThatReachesNoChipReadsZero) {
    const struct {
        const char* what;
        void (*read)(u32, u32*);
    } paths[] = {
        {"no access installed", nullptr},
        {"an access that leaves the value alone", [](u32, u32*) {}},
    };
    ChipRegister& r = RegisterDatabase.INT_CNTL;
    for (const auto& p : paths) {
        SCOPED_TRACE(p.what);
        decoder_regs_access = {p.read, nullptr};
        const u32 ones = 0xFFFFFFFF;
        r.assign(&ones);
        ASSERT_NE(r.compose(), 0u);
        EXPECT_EQ(r.read(), 0u);
        for (u32 i = 0; i < r.field_count; ++i) EXPECT_EQ(r.fields[i]->value, 0u) << r.fields[i]->name;
    }
    r.write(0xFFFFFFFF);
    EXPECT_EQ(RegisterDatabase.INT_CNTL.FB_INT0_EN.value, 1u);
}

// The assertion ends the program before any chip access, naming the
// program's source: K2REGFLD, or the one a program sets (reg in zellb).
TEST_F(ChipRegisterFields, AnOffsetBeyondSixteenBitsEndsTheProgram) {
    static int chip_accesses = 0;
    const struct {
        const char* what;
        const char* source;  // nullptr: the default
        void (*access)(ChipRegister&);
        const char* message;
    } cases[] = {
        {"read", nullptr, [](ChipRegister& r) { r.read(); }, "file K2REGFLD, line [0-9]+"},
        {"write", nullptr, [](ChipRegister& r) { r.write(1); }, "file K2REGFLD, line [0-9]+"},
        {"commit in zellb", "reg", [](ChipRegister& r) { r.commit(); }, "file reg, line [0-9]+"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RESTART_FIXTURE();
        chip_accesses = 0;
        decoder_regs_access = {[](u32, u32*) { ++chip_accesses; }, [](u32, u32) { ++chip_accesses; }};
        if (c.source != nullptr) decoder_regs_assert_source = c.source;
        OneField far(31, 0, 0x10000);
        EXPECT_ASSERTION(c.access(far), std::string("^Assertion failed: 0xffff >= offset, ") + c.message + "\n$");
        EXPECT_EQ(chip_accesses, 0);
    }
}

// Reads and writes on the simulated chip, through the video-input code's
// decoder access as the programs install it.
class ChipRegisterOnChip : public QrlTest {
  protected:
    void SetUp() override {
        ASSERT_EQ(detect_and_open(), 1);
        videoin_install();
        RegisterDatabase.VIP_VENDOR_DEVICE_ID.read();  // finds the chip on the bus
        sim::current().log_accesses = true;
    }
    sim::Decoder2& chip() { return static_cast<sim::Decoder2&>(*board().blocks().vip.devices[0]); }
    // The decoder cycles since the last call, as "read 0x2" or "write 0xF",
    // from the VIP address writes: bit 13 a read, bits 11..0 the offset.
    std::vector<std::string> cycles() {
        std::vector<std::string> out;
        for (const sim::AccessRecord& r : sim::current().access_log)
            if (r.write && r.addr == qrl_viph::VIPH_REG_ADDR) {
                char text[32];
                std::snprintf(text, sizeof text, "%s 0x%X", (r.value >> 13 & 1) ? "read" : "write", r.value & 0xFFF);
                out.push_back(text);
            }
        sim::current().access_log.clear();
        return out;
    }
};

// A status field and its acknowledge field name the same bit: both read it,
// and either one set writes it.
TEST_F(ChipRegisterOnChip, FieldsThatShareABitBothReadItAndEitherWritesIt) {
    auto& r = RegisterDatabase.INT_CNTL;
    chip().poke(r.offset, 1u << 17);
    EXPECT_EQ(r.read(), 1u << 17);
    EXPECT_EQ(r.SPDIF_UF_INT.value, 1u);
    EXPECT_EQ(r.SPDIF_UF_INT_AK.value, 1u);
    EXPECT_EQ(r.IISTX_UF_INT.value, 0u);
    EXPECT_EQ(r.SPDIF_UF_INT_EN.value, 0u);

    const u32 zero = 0, one = 1;
    r.assign(&zero);
    r.SPDIF_UF_INT_AK.set(&one);
    r.commit();
    EXPECT_EQ(chip().peek(r.offset), 1u << 17);
}

// The chip sees only the bits that fields cover: bits 15..4 of DQPSK_LPF
// come back 0 after a read and commit, and compose to 0 after a write.
TEST_F(ChipRegisterOnChip, BitsNoFieldCoversComposeToZero) {
    auto& r = RegisterDatabase.DQPSK_LPF;
    chip().poke(r.offset, 0xFFFFFFFF);
    EXPECT_EQ(r.read(), 0xFFFFFFFFu);
    r.commit();
    EXPECT_EQ(chip().peek(r.offset), 0xFFFF000Fu);

    r.write(0xFFFFFFFF);
    EXPECT_EQ(chip().peek(r.offset), 0xFFFFFFFFu);
    EXPECT_EQ(r.compose(), 0xFFFF000Fu);
}

// Every register goes to the chip at its own byte offset, whatever its
// block, also at offsets that are not dword aligned.
TEST_F(ChipRegisterOnChip, EachRegisterReachesTheChipAtItsByteOffset) {
    cChip_Fizz& db = RegisterDatabase;
    db.DEVICE_ID.read();
    EXPECT_EQ(db.DEVICE_ID.DEVICE_ID.value, zel_product::DECODER2_CHIP_ID);  // bits 15..0 of the value at 0x2
    db.VENDOR_ID.read();
    db.VIP_VENDOR_DEVICE_ID_BK1.read();
    db.REGPROG_INF.read();
    db.MAX_LATENCY.read();
    db.MEMORY_RM_CNTL.read();
    db.BIST.write(0);
    db.INT_CNTL.commit();
    EXPECT_EQ(cycles(), (std::vector<std::string>{"read 0x2", "read 0x0", "read 0x0", "read 0x9", "read 0x3F",
                                                  "read 0x54", "write 0xF", "write 0x2C"}));
}

// Building and destroying the database touches no hardware.
TEST_F(ChipRegisterOnChip, BuildingAndDestroyingTheDatabaseMakesNoAccess) {
    auto db = std::make_unique<cChip_Fizz>();
    EXPECT_EQ(db->register_count, 251u);
    EXPECT_EQ(db->register_list[81], &db->INT_CNTL);
    EXPECT_EQ(db->INT_CNTL.compose(), 0u);
    db.reset();
    EXPECT_TRUE(sim::current().access_log.empty());
}

}  // namespace
