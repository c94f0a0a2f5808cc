// The decoder chip's registers and fields: splitting, composing, the chip
// access at the register's byte offset, and their printed lines.
#include "decoder_regs/chip_register.h"

#include <cstdio>
#include <cstring>

#include "qrl/debug.h"

namespace {
constexpr const char* DEFAULT_ASSERT_SOURCE = "K2REGFLD";
constexpr u32 MAX_OFFSET = 0xFFFF;
}  // namespace

DECODER_REGS_ACCESS decoder_regs_access = {};
const char* decoder_regs_assert_source = DEFAULT_ASSERT_SOURCE;

u32 RegisterField::set(const u32* v) {
    value = *v;
    return value;
}

void RegisterField::print() const {
    std::printf("--- %s = 0x%x\t\t[%d:%d] = 0x%x\n", name, value, static_cast<int>(msb), static_cast<int>(lsb),
                contribution());
}

// The offset is checked before any chip access; the program ends on one
// beyond the chip's 16-bit register space.
void ChipRegister::check_offset(int line) const {
    QRL_assert(MAX_OFFSET >= offset, "0xffff >= offset", decoder_regs_assert_source, line);
}

// A path that reaches no chip leaves the value alone: the register then
// reads 0 and every field is cleared.
u32 ChipRegister::read() {
    check_offset(__LINE__);
    u32 v = 0;
    if (decoder_regs_access.read != nullptr) decoder_regs_access.read(offset & MAX_OFFSET, &v);
    split(v);
    return v;
}

void ChipRegister::write(u32 v) {
    check_offset(__LINE__);
    if (decoder_regs_access.write != nullptr) decoder_regs_access.write(offset & MAX_OFFSET, v);
    split(v);
}

void ChipRegister::commit() { write(compose()); }

u32 ChipRegister::assign(const u32* v) {
    split(*v);
    return *v;
}

// Every field is overwritten; fields that share bits receive the same bits.
void ChipRegister::split(u32 v) {
    for (u32 i = 0; i < field_count; ++i) fields[i]->value = (v >> fields[i]->lsb) & fields[i]->mask();
}

// Shared bits are ORed; bits that no field covers come out 0.
u32 ChipRegister::compose() const {
    u32 v = 0;
    for (u32 i = 0; i < field_count; ++i) v |= fields[i]->contribution();
    return v;
}

void ChipRegister::print() const { std::printf("- Value of %s [%s:0x%X] = 0x%X\n", name, block, offset, compose()); }

void ChipRegister::dump() const {
    print();
    for (u32 i = 0; i < field_count; ++i) fields[i]->print();
}

RegisterField* ChipRegister::find_field(const char* wanted) const {
    for (u32 i = 0; i < field_count; ++i)
        if (std::strcmp(fields[i]->name, wanted) == 0) return fields[i];
    return nullptr;
}

void chip_register_reset_state() {
    decoder_regs_access = {};
    decoder_regs_assert_source = DEFAULT_ASSERT_SOURCE;
}
