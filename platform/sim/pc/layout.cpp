// The physical layout of the simulated PC and its overlap check.
#include "platform/sim/pc/layout.h"

#include <algorithm>
#include <cstdio>

#include "platform/sim/regmap.h"

namespace sim {

namespace {
// Board n's functions sit 256M apart from BOARD_BASES[n]: board 1 at
// 0xC0000000 and 0xD0000000, board 2 at 0x80000000 and 0x90000000, board 3
// at 0x60000000 and 0x70000000, clear of the register apertures (0xB0000000
// up), the AGP aperture (0xE0000000) and memory.
constexpr u32 BOARD_BASES[] = {0xC0000000u, 0x80000000u, 0x60000000u};
constexpr u32 FUNCTION_STRIDE = 0x10000000u;
constexpr u32 REGISTER_BASE = 0xB0000000u;
constexpr u32 REGISTER_STRIDE = 0x100000u;
constexpr u32 MIN_APERTURE = 64u << 20;

// The last line of any of these keys, 0 when none was written.
int last_line(const MachineDesc& d, std::initializer_list<std::string> keys) {
    int line = 0;
    for (const std::string& k : keys)
        if (auto it = d.key_lines.find(k); it != d.key_lines.end()) line = std::max(line, it->second);
    return line;
}

std::string hex_range(u64 start, u64 end) {
    char text[40];
    std::snprintf(text, sizeof text, "0x%llX-0x%llX", static_cast<unsigned long long>(start),
                  static_cast<unsigned long long>(end - 1));
    return text;
}
}  // namespace

u32 board_aperture_size(u32 memory) {
    u32 p = MIN_APERTURE;
    while (p < memory) p <<= 1;
    return p;
}
u32 board_memory_base(int board, int function) {
    return BOARD_BASES[board] + static_cast<u32>(function) * FUNCTION_STRIDE;
}
u32 board_register_base(int board) { return REGISTER_BASE + static_cast<u32>(board) * REGISTER_STRIDE; }

std::vector<PlacedRange> physical_ranges(const MachineDesc& d) {
    std::vector<PlacedRange> r;
    r.push_back({"extended RAM", memory_map::RAM_BASE, memory_map::RAM_TOP, 0});
    if (d.agp_bridge)
        r.push_back({"the AGP aperture", agp_host::APERTURE_BASE, u64(agp_host::APERTURE_BASE) + agp_host::MAX_APERTURE,
                     last_line(d, {"agp_bridge", "agp_aperture"})});
    for (size_t i = 0; i < d.boards.size(); ++i) {
        const BoardDesc& b = d.boards[i];
        const int n = static_cast<int>(i);
        const std::string board = "board" + std::to_string(i + 1);
        const u64 span = 2 * u64(board_aperture_size(b.memory));
        for (int fn = 0; fn < b.functions; ++fn)
            r.push_back({board + "'s memory aperture (function " + std::to_string(fn) + ")",
                         board_memory_base(n, fn), board_memory_base(n, fn) + span,
                         last_line(d, {"boards", board + ".memory", board + ".functions"})});
        if (b.reg_bar)
            r.push_back({board + "'s register aperture", board_register_base(n),
                         u64(board_register_base(n)) + BOARD_REGISTER_SPAN, last_line(d, {"boards", board + ".reg_bar"})});
        if (b.rom)
            r.push_back({board + "'s ROM window", b.rom_addr,
                         std::min<u64>(u64(b.rom_addr) + b.rom_size, memory_map::LOW_MEGABYTE),
                         last_line(d, {"boards", board + ".rom"})});
    }
    return r;
}

RangeOverlap first_overlap(const MachineDesc& d) {
    const std::vector<PlacedRange> r = physical_ranges(d);
    for (size_t i = 0; i < r.size(); ++i)
        for (size_t j = i + 1; j < r.size(); ++j) {
            if (r[i].start >= r[j].end || r[j].start >= r[i].end) continue;
            // The message stands at the later key, naming its range first.
            const PlacedRange& later = r[j].line >= r[i].line ? r[j] : r[i];
            const PlacedRange& earlier = &later == &r[j] ? r[i] : r[j];
            return {later.what + " " + hex_range(later.start, later.end) + " overlaps " + earlier.what + " " +
                        hex_range(earlier.start, earlier.end),
                    later.line};
        }
    return {};
}

}  // namespace sim
