// The one register database of the program.
#include "decoder_regs/register_database.h"

#include <cstring>

constinit cChip_Fizz RegisterDatabase;

ChipRegister* cChip_Fizz::find_register(const char* wanted) const {
    for (u32 i = 0; i < register_count; ++i)
        if (std::strcmp(register_list[i]->name, wanted) == 0) return register_list[i];
    return nullptr;
}

// Fields are the only state that the program changes.
void register_database_reset_state() {
    for (ChipRegister* r : RegisterDatabase.register_list)
        for (u32 i = 0; i < r->field_count; ++i) r->fields[i]->value = 0;
}
