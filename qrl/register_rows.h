// The adapter's register rows (qrl/register_rows.inc) as data: one row per
// register with its block, and one per named field, so that tests can hold
// every listing made from them against the rows.
#pragma once
#include "qrl/regmap.h"

// The register spaces: an offset names one register in its block.
enum class RegBlock : u8 { aperture, pll, mc, vip_tv, k1 };

struct RegisterRow {
    const char* group;  // the namespace of its name
    const char* name;
    RegBlock block;
    u32 offset;  // 0xFFFF: none (a register of the I/O window alone)
    u32 io;      // 0xFFFF: none
    u16 access;  // qrl_access::RW, WO or RO
    bool named;  // a row of the register-name tables
};

struct FieldRow {
    const char* group;  // the namespace of its register's name
    const char* reg;
    const char* name;
    RegField field;
};

namespace qrl_table {
constexpr bool NAMED = true, UNNAMED = false;
}  // namespace qrl_table

inline constexpr RegisterRow REGISTER_ROWS[] = {
#define QRL_REG(group, name, offset, io, access, table) \
    {#group, #name, RegBlock::aperture, offset, io, qrl_access::access, qrl_table::table},
#define QRL_PLL(name, index, table) {"qrl_pll", #name, RegBlock::pll, index, 0xFFFF, qrl_access::RW, qrl_table::table},
#define QRL_MC(name, index, table) {"qrl_mc", #name, RegBlock::mc, index, 0xFFFF, qrl_access::RW, qrl_table::table},
#define QRL_VIP_TV(name, offset) \
    {"qrl_vip_tv", #name, RegBlock::vip_tv, offset, 0xFFFF, qrl_access::RW, qrl_table::UNNAMED},
#define QRL_K1(name, index) {"qrl_k1", #name, RegBlock::k1, index, 0xFFFF, qrl_access::RW, qrl_table::UNNAMED},
#include "qrl/register_rows.inc"
};

inline constexpr FieldRow FIELD_ROWS[] = {
#define QRL_FIELD(group, reg, name, shift, width) {#group, #reg, #name, qrl_field::reg##_##name},
#include "qrl/register_rows.inc"
};
