// A simulated board opened by the library, a 3D library object that is the
// facade's current one, and what the run did from a point on: the register
// writes and FIFO reservations in the access log, the one-register packets
// in the ring, and the register-access trace.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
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
#include "tests/assertion_ending.h"

// A register write as a failing check shows it: "w32 1C38=00001000".
inline void PrintTo(const Write& w, std::ostream* os) {
    char text[32];
    std::snprintf(text, sizeof text, "w32 %04X=%08X", w.offset, w.value);
    *os << text;
}

// An object of the library with nothing overridden.
class Lib3d : public Primlib_3d {};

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
        opened_ = {machine, false};
        ASSERT_EQ(detect_and_open(machine), QRL_OPEN_OK);
        use_board(PRIMLIB_3D_STD);
    }
    // A new board whose command processor runs the ring, with the packet
    // library set up on it and selected.
    void open_with_ring(const std::string& machine = "") {
        opened_ = {machine, true};
        start_cp(machine);
        lib();
        use_board(PRIMLIB_3D_PM4);
    }

    // A row of a table of assertions starts from the fixture's reset and a
    // new library object, on a board opened as the test opened its board and
    // with the object initialised as the test left it.
    void restart_as_arranged() {
        const Opened opened = opened_;
        const bool initialized = plb.initialized;
        RESTART_FIXTURE();
        std::destroy_at(&plb);
        std::construct_at(&plb);
        if (opened.with_ring)
            open_with_ring(opened.machine);
        else if (opened.machine != opened_.machine)
            open(opened.machine);
        plb.initialized = initialized;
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

    // The regular expression of an assertion of the library.
    static std::string assertion(const std::string& text) { return literal("Assertion failed: " + text + ", file plb3d"); }
    static size_t writes_expected(size_t register_writes = 0) { return register_writes; }

    Lib3d plb;

  private:
    void use_board(u8 type) {
        primlib_test_set_3d_type(type);
        plb_3d_test_set_current(&plb);
        machine_ptr() = &sim::current();
    }
    std::optional<ScopedOverride<FIFO_WAITS>> waits_;
    struct Opened {
        std::string machine;
        bool with_ring = false;
    } opened_;
};

// The statement ends the program with the assertion `text` after writing
// that many registers (none when not given).
#define EXPECT_PLB3D_ASSERTION(statement, text, ...)                                 \
    do {                                                                             \
        EXPECT_ASSERTION(record(); statement, assertion(text));                      \
        EXPECT_EQ(writes().size(), writes_expected(__VA_ARGS__))                     \
            << "register writes before the assertion of " #statement;               \
    } while (0)
