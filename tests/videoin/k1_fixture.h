// A simulated PC with the first-generation decoder on VIP device 1, and the
// decoder register writes read back from the access log.
#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "platform/sim/chips/decoder1.h"
#include "videoin/k1.h"
#include "tests/qrl/qrl_fixture.h"
#include "qrl/regmap.h"

// One register write cycle of the VIP bus, as the access log shows it.
struct DeviceWrite {
    u32 device;
    u32 index;  // VIP address / 4
    u32 value;
    int width;
    bool operator==(const DeviceWrite&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const DeviceWrite& w) {
    return os << "{device " << w.device << ", 0x" << std::hex << w.index << " := 0x" << w.value << std::dec
              << ", width " << w.width << "}";
}

class K1Test : public QrlTest {
  protected:
    static constexpr const char* ON_DEVICE_1 = "board1.vip0 = none\nboard1.vip1 = decoder1\n";

    // The machine opened, the chip's registers (but its id and revision) at
    // `fill`, and the access log started.
    sim::Machine& open(const std::string& text = ON_DEVICE_1, u32 fill = 0) {
        EXPECT_EQ(detect_and_open(text), 1);
        sim::Machine& m = sim::current();
        for (auto& dev : board().blocks().vip.devices)
            if (auto* k1 = dynamic_cast<sim::Decoder1*>(dev.get())) {
                for (u32 i = 1; i < sim::Decoder1::REGISTERS; ++i)
                    if (i != 3) k1->regs[i] = fill;
            }
        m.access_log.clear();
        m.log_accesses = true;
        return m;
    }
    sim::Decoder1& chip(int device = 1) { return dynamic_cast<sim::Decoder1&>(*board().blocks().vip.devices[device]); }

    // The register write cycles to VIP devices since the log started.
    static std::vector<DeviceWrite> device_writes() {
        std::vector<DeviceWrite> w;
        u32 addr = 0;
        for (const sim::AccessRecord& r : sim::current().access_log) {
            if (r.kind != sim::AccessRecord::Mmio || !r.write) continue;
            if (r.addr == qrl_viph::VIPH_REG_ADDR) addr = r.value;
            if (r.addr == qrl_viph::VIPH_REG_DATA && !(addr & 0x2000))
                w.push_back({addr >> 14 & 3, (addr & 0xFFF) / 4, r.value, r.width});
        }
        return w;
    }
    // The values written to one register, in order.
    static std::vector<u32> writes_to(u32 index) {
        std::vector<u32> v;
        for (const DeviceWrite& w : device_writes())
            if (w.index == index) v.push_back(w.value);
        return v;
    }
    // The read cycles of one register.
    static int reads_of(u32 index) {
        int n = 0;
        for (const sim::AccessRecord& r : sim::current().access_log)
            if (r.kind == sim::AccessRecord::Mmio && r.write && r.addr == qrl_viph::VIPH_REG_ADDR && (r.value & 0x2000) &&
                (r.value & 0xFFF) == index * 4)
                ++n;
        return n;
    }
};
