// The simulated PC's register rows as data, and their check.
#include "platform/sim/sim_register_rows.h"

#include <cstdio>
#include <map>
#include <string_view>
#include <utility>

#include "inc/zel_product.h"

namespace sim {

namespace {
// A single register becomes a row with count 1 and stride 4, so the lookup and the check walk both
// kinds of row with the same loop.
constexpr RegRow REG_ROWS[] = {
#define SIM_REG(space, group, name, offset, block, reset) {RegSpace::space, #name, offset, 1, 4, block, reset},
#define SIM_REGS(space, group, name, offset, count, stride, block, reset) \
    {RegSpace::space, #name, offset, count, stride, block, reset},
#include "platform/sim/sim_register_rows.inc"
};

// A field is tied to its register only by the name's text; register_row_problems finds a name that
// matches no row.
constexpr FieldRow FIELD_ROWS[] = {
#define SIM_FIELD(group, reg, name, shift, width) {#reg, #name, shift, width},
#include "platform/sim/sim_register_rows.inc"
};

// A dword's space keeps byte offsets; the PLL's keeps index numbers.
u32 unit_of(RegSpace space, u32 offset) { return space == RegSpace::Pll ? offset : offset & ~3u; }

std::string hex(u32 v) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(v));
    return text;
}
}  // namespace

std::span<const RegRow> register_rows() { return REG_ROWS; }
std::span<const FieldRow> field_rows() { return FIELD_ROWS; }

// `*index` is written only when a row is found, so on null the caller's value stays as it was.
const RegRow* register_row(RegSpace space, u32 offset, u32* index) {
    // Each space's registers by offset, made once from the rows.
    static const auto by_offset = [] {
        // emplace keeps the first entry, so if two rows claim one offset the earlier row answers
        // for it.
        std::map<std::pair<RegSpace, u32>, std::pair<const RegRow*, u32>> m;
        for (const RegRow& r : REG_ROWS)
            for (u32 i = 0; i < r.count; ++i) m.emplace(std::pair{r.space, r.offset + i * r.stride}, std::pair{&r, i});
        return m;
    }();
    // Outside the PLL space the offset is rounded down to its dword: 0x1C56 finds the row at
    // 0x1C54. The map's keys are not rounded, so a row must start on a multiple of 4 to be found.
    const auto it = by_offset.find({space, unit_of(space, offset)});
    if (it == by_offset.end()) return nullptr;
    if (index != nullptr) *index = it->second.second;
    return it->second.first;
}

std::vector<std::string> register_row_problems(std::span<const RegRow> regs, std::span<const FieldRow> fields) {
    std::vector<std::string> problems;
    std::map<std::pair<RegSpace, u32>, const char*> at;
    std::map<std::string_view, const RegRow*> named;
    // All registers are gathered before the fields are checked, so the order of the rows does not
    // matter.
    for (const RegRow& r : regs) {
        if (const auto [it, fresh] = named.emplace(r.name, &r); !fresh)
            problems.push_back(std::string(r.name) + " has two rows (blocks " + it->second->block + " and " + r.block + ")");
        for (u32 i = 0; i < r.count; ++i) {
            const u32 offset = r.offset + i * r.stride;
            // Offsets clash only within one space; the same number in two spaces is two registers.
            if (const auto [it, fresh] = at.emplace(std::pair{r.space, offset}, r.name); !fresh)
                problems.push_back(hex(offset) + " has two names: " + it->second + " and " + r.name);
        }
    }
    for (const FieldRow& f : fields) {
        if (!named.count(f.reg)) problems.push_back(std::string(f.name) + " is a field of no register (" + f.reg + ")");
        // Shift 28 with width 4 ends at 32 and passes; width 5 gives 33 and is reported as bits 28
        // to 32.
        if (f.width == 0 || f.shift + f.width > 32)
            problems.push_back(std::string(f.name) + " lies outside " + f.reg + ": bits " + std::to_string(f.shift) +
                               " to " + std::to_string(f.shift + f.width - 1));
    }
    return problems;
}

}  // namespace sim
