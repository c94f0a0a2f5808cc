// The 2D library's fixture: a simulated board opened by the library, a mode
// put into the configuration record without a mode set, and a recorder of
// the FIFO reservations and register writes from a point on.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "qrl/fifo.h"
#include "tests/qrl/qrl_fixture.h"
#include "tests/scoped_override.h"

// One FIFO reservation, and where the access log stood when it was made.
struct Reservation {
    u32 entries;
    size_t log_at;
};
inline std::vector<Reservation>& reservations() {
    static std::vector<Reservation> r;
    return r;
}
inline sim::Machine*& machine_ptr() {
    static sim::Machine* m = nullptr;
    return m;
}
inline i16 record_wait(u32 entries) {
    reservations().push_back({entries, machine_ptr()->access_log.size()});
    return 1;
}

struct Write {
    u32 offset, value;
    bool operator==(const Write&) const = default;
};

class Engine2d : public QrlTest {
  protected:
    void SetUp() override { open(); }
    void TearDown() override {
        waits_.reset();
        machine_ptr() = nullptr;
        QrlTest::TearDown();
    }
    // A new machine of that description, detected and opened.
    void open(const std::string& machine = "") {
        waits_.reset();
        reservations().clear();
        ASSERT_EQ(detect_and_open(machine), QRL_OPEN_OK);
        machine_ptr() = &sim::current();
    }
    // A mode in the record without a mode set.
    void mode(i16 xres, i16 yres, i16 depth, i16 pitch = 0) {
        qrl_cfg.xres = xres;
        qrl_cfg.yres = yres;
        qrl_cfg.depth = depth;
        qrl_cfg.pitch = pitch ? pitch : xres;
        qrl_cfg.surface_offset = 0;
    }
    // Starts recording FIFO reservations and register writes from here on.
    void record() {
        reservations().clear();
        sim::current().log_accesses = true;
        sim::current().access_log.clear();
        if (!waits_) waits_.emplace();
    }
    std::vector<Write> writes(size_t from = 0, size_t to = SIZE_MAX) {
        std::vector<Write> w;
        const auto& log = sim::current().access_log;
        for (size_t i = from; i < log.size() && i < to; ++i)
            if (log[i].kind == sim::AccessRecord::Mmio && log[i].write)
                w.push_back({log[i].addr % 0x10000, log[i].value});
        return w;
    }
    // The reservations and register writes since record(), in their order:
    // "fifo 3", "w32 0B0C=00010080", "w8 0229=02".
    std::vector<std::string> trace() {
        std::vector<std::string> t;
        const auto& log = sim::current().access_log;
        size_t next = 0;
        auto reserve_until = [&](size_t at) {
            for (; next < reservations().size() && reservations()[next].log_at <= at; ++next)
                t.push_back("fifo " + std::to_string(reservations()[next].entries));
        };
        for (size_t i = 0; i < log.size(); ++i) {
            reserve_until(i);
            if (log[i].kind != sim::AccessRecord::Mmio || !log[i].write) continue;
            char text[32];
            std::snprintf(text, sizeof text, "w%d %04X=%0*X", log[i].width * 8, log[i].addr % 0x10000,
                          log[i].width * 2, log[i].value);
            t.push_back(text);
        }
        reserve_until(SIZE_MAX);
        return t;
    }
    u32 pixel32(i32 x, i32 y) {
        u32 v;
        std::memcpy(&v, board().vram() + qrl_cfg.surface_offset + (u32(y) * u32(qrl_cfg.pitch) + u32(x)) * 4, 4);
        return v;
    }

    struct Waits {
        Waits() : guard(fifo_waits) { fifo_waits.waitforfifo = record_wait; }
        ScopedOverride<FIFO_WAITS> guard;
    };
    std::optional<Waits> waits_;
};
