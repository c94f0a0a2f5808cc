// A simulated board opened by the library, a 3D library object that is the
// facade's current one, and what the run did from a point on: the register
// writes and FIFO reservations in the access log, the one-register packets
// in the ring, and the register-access trace.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "primlib/plb_3d.h"
#include "tests/primlib/engine2d_fixture.h"
#include "tests/primlib/packet_fixture.h"
#include "inc/primlib_3d.h"
#include "qrl/fifo.h"
#include "tests/scoped_override.h"

// A register write as a failing check shows it: "w32 1C38=00001000".
inline void PrintTo(const Write& w, std::ostream* os) {
    char text[32];
    std::snprintf(text, sizeof text, "w32 %04X=%08X", w.offset, w.value);
    *os << text;
}

// An object of the library with nothing overridden.
class Lib3d : public Primlib_3d {};

// Said on stderr as a run ends, after an assertion's line: how many
// registers the program wrote since logging began.
inline void say_register_writes() {
    size_t n = 0;
    for (const sim::AccessRecord& a : sim::current().access_log)
        if (a.kind == sim::AccessRecord::Mmio && a.write) ++n;
    std::fprintf(stderr, "register writes: %zu\n", n);
}

class Plb3dTest : public PacketTest {
  protected:
    void SetUp() override { open(); }
    void TearDown() override {
        waits_.reset();
        machine_ptr() = nullptr;
        PacketTest::TearDown();
    }

    // A new board of that description with the standard library type.
    void open(const std::string& machine = "") {
        ASSERT_EQ(detect_and_open(machine), QRL_OPEN_OK);
        use_board(PRIMLIB_3D_STD);
    }
    // A new board whose command processor runs the ring, with the packet
    // library set up on it and selected.
    void open_with_ring(const std::string& machine = "") {
        start_cp(machine);
        lib();
        use_board(PRIMLIB_3D_PM4);
    }

    // Logs the register writes and FIFO reservations from here on.
    void record() {
        reservations().clear();
        sim::current().log_accesses = true;
        sim::current().access_log.clear();
        if (!waits_) waits_.emplace(fifo_waits);
        fifo_waits.waitforfifo = record_wait;
    }
    std::vector<Write> writes() const {
        std::vector<Write> w;
        for (const sim::AccessRecord& a : sim::current().access_log)
            if (a.kind == sim::AccessRecord::Mmio && a.write) w.push_back({a.addr % 0x10000, a.value});
        return w;
    }
    // The one-register type-0 packets in the ring from word `from` on.
    std::vector<Write> ring_packets(u32 from) const {
        std::vector<Write> w;
        for (u32 i = from; i + 1 < FIFO_cfgptr->write_index; i += 2) {
            const u32 header = ring(i);
            EXPECT_EQ(header & 0xFFFF8000u, 0u) << "not a one-register type-0 packet at word " << i;
            w.push_back({(header & 0x7FFF) * 4, ring(i + 1)});
        }
        return w;
    }

    // The regular expression of an assertion of the library followed by the
    // number of registers written before it.
    static std::string assertion(const std::string& text, size_t register_writes = 0) {
        return literal("Assertion failed: " + text + ", file plb3d") +
               ".*register writes: " + std::to_string(register_writes) + "\n";
    }

    Lib3d plb;

  private:
    void use_board(u8 type) {
        primlib_test_set_3d_type(type);
        plb_3d_test_set_current(&plb);
        machine_ptr() = &sim::current();
    }
    std::optional<ScopedOverride<FIFO_WAITS>> waits_;
};

// The statement ends the program with the assertion `text`; the registers it
// wrote before are counted.
#define EXPECT_PLB3D_ASSERTION(statement, text, ...) \
    EXPECT_EXIT(                                     \
        {                                            \
            record();                                \
            plat_at_exit(say_register_writes);       \
            statement;                               \
        },                                           \
        testing::ExitedWithCode(3), assertion(text __VA_OPT__(, ) __VA_ARGS__))
