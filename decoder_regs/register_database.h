// The decoder chip's register database: one object of each register class,
// in the order of the register map, and the search for a register by name.
// The one instance, RegisterDatabase, is complete before main runs: it is
// built by the compiler, with every field at 0 and no hardware touched.
#pragma once
#include "decoder_regs/register_map_classes.h"

class cChip_Fizz : public DecoderRegisters {
  public:
    u32 register_count;
    ChipRegister* register_list[DECODER_REGISTER_COUNT];  // row order

    constexpr cChip_Fizz() : register_count(DECODER_REGISTER_COUNT), register_list{} { list_registers(register_list); }

    // The first register of that name, compared byte for byte: nullptr when
    // none.  A field is then found within it (ChipRegister::find_field).
    ChipRegister* find_register(const char* wanted) const;
};

extern cChip_Fizz RegisterDatabase;

// Every register back to its load-time state: fields at 0.
void register_database_reset_state();
