// The simulated CPU's identity and model-specific registers: CPUID (vendor
// text, the MTRR feature bit), the EFLAGS bits that tell a CPU with CPUID,
// and the MSRs with the MTRR capability and the eight variable pairs.
// Paging is off and the data segment's base is 0, so a linear address is
// physical; WBINVD has nothing to write back.
#pragma once
#include <map>

#include "platform/sim/desc/desc.h"

namespace sim {

struct CpuState {
    static constexpr u32 EFLAGS_WRITABLE = 1u << 18 | 1u << 21;  // AC, ID
    u32 eflags = 0x2;
    u32 cpuid0[4] = {};  // EAX, EBX, ECX, EDX
    u32 cpuid1[4] = {};
    std::map<u32, u64> msrs;  // an MSR never written reads 0
};

// Fills the CPU from the description (cpu_vendor, cpu_mtrr, mtrr_used).
void install_cpu(const MachineDesc& d, CpuState& cpu);

void cpu_cpuid(const CpuState& cpu, u32 function, u32 out[4]);
void cpu_write_eflags(CpuState& cpu, u32 value);

}  // namespace sim
