// The row types of the decoder chip's register map (register_map_rows.h):
// a register with its name, block, byte offset and the place of its fields
// among the field rows, and a field with its name and bits.
#pragma once
#include "inc/qrl_types.h"

struct DecoderRegisterRow {
    const char* name;
    const char* block;
    u32 offset;
    u16 first_field;  // index of its first field in DECODER_FIELD_ROWS
    u16 field_count;
};

struct DecoderFieldRow {
    const char* name;
    u8 msb;
    u8 lsb;
};
