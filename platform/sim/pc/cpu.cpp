// The simulated CPU: CPUID, EFLAGS and the MSRs.
#include "platform/sim/pc/cpu.h"

#include <cstring>

#include "platform/sim/regmap.h"

namespace sim {

namespace {
constexpr u32 CPUID_MTRR = 1u << 12;            // function 1, EDX
constexpr u64 MTRR_CAP_VALUE = 0x500 | msr::MTRR_PAIRS;  // write combining, fixed ranges, 8 pairs
constexpr u64 PAIR_SPAN = 0x10000000;           // what each pair in use covers
constexpr u64 TYPE_WRITE_BACK = 6;
}  // namespace

void install_cpu(const MachineDesc& d, CpuState& cpu) {
    cpu.cpuid0[0] = 1;  // highest function
    std::memcpy(&cpu.cpuid0[1], d.cpu_vendor.data(), 4);
    std::memcpy(&cpu.cpuid0[3], d.cpu_vendor.data() + 4, 4);
    std::memcpy(&cpu.cpuid0[2], d.cpu_vendor.data() + 8, 4);
    cpu.cpuid1[3] = d.cpu_mtrr ? CPUID_MTRR : 0;
    cpu.msrs[msr::MTRR_CAP] = MTRR_CAP_VALUE;
    // The pairs in use map the first gigabytes as write-back memory.
    for (u32 i = 0; i < d.mtrr_used && i < msr::MTRR_PAIRS; ++i) {
        cpu.msrs[msr::MTRR_PHYS_BASE_0 + 2 * i] = PAIR_SPAN * i | TYPE_WRITE_BACK;
        cpu.msrs[msr::MTRR_PHYS_BASE_0 + 2 * i + 1] = 0xFull << 32 | static_cast<u32>(-PAIR_SPAN) | msr::MTRR_VALID;
    }
}

void cpu_cpuid(const CpuState& cpu, u32 function, u32 out[4]) {
    const u32* src = function == 0 ? cpu.cpuid0 : function == 1 ? cpu.cpuid1 : nullptr;
    for (int i = 0; i < 4; ++i) out[i] = src ? src[i] : 0;
}

void cpu_write_eflags(CpuState& cpu, u32 value) {
    cpu.eflags = (cpu.eflags & ~CpuState::EFLAGS_WRITABLE) | (value & CpuState::EFLAGS_WRITABLE);
}

}  // namespace sim
