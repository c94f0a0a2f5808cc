// What sits in a slot of the VIP bus: a device with a 4096-byte register
// space, reached by the host port's register cycles, and FIFO ports that the
// bus master pushes into and pops from.
#pragma once
#include <cstring>

#include "inc/qrl_types.h"

namespace sim {

struct VipDevice {
    virtual ~VipDevice() = default;
    // The register space, little-endian, 1, 2 or 4 bytes at any offset.
    virtual u32 read(u32 off, int width) = 0;
    virtual void write(u32 off, int width, u32 v) = 0;
    // A bus-master transfer to the device's FIFO port (0-15): a device
    // without FIFOs drops the bytes and answers zeros.
    virtual void fifo_push(u32 /*port*/, const u8* /*bytes*/, u32 /*count*/) {}
    virtual void fifo_pop(u32 /*port*/, u8* bytes, u32 count) { std::memset(bytes, 0, count); }
};

}  // namespace sim
