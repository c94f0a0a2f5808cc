// What the library's operations without the initialised check share: the
// module's assertion, fields and whole words into a register's shadow, the
// write of the whole shadow word through the primitive library's
// register-write path, the look-up of a field in a table of them, and what
// more than one file of the library reads or sets.
#pragma once
#include <cstddef>
#include <initializer_list>

#include "inc/primlib_3d.h"

// Fails the assertion `text` of the module when ok is false.
void plb3d_expect(bool ok, const char* text, int line = __builtin_LINE());

// The fields into the register's shadow, each cut to its width.
void reg3d_insert(u32 reg, std::initializer_list<Field3d> fields);
// The register's whole shadow word through Primlib::write_register.
void reg3d_write(u32 reg);
// Both, in that order.
void reg3d_set(u32 reg, std::initializer_list<Field3d> fields);
// The same for a register that takes one value whole.
void reg3d_insert_word(u32 reg, u32 value);
void reg3d_set_word(u32 reg, u32 value);

// Which vector of the input vertex each of its first twelve components
// reaches, as the defaults and the TCL reset leave it: the bytes of the four
// address registers, each written.
void reg3d_set_input_vector_addresses();

// Field i of a table (of units, sets, colours).  A setter may choose the
// field before its own check refuses an index beyond the table; such an
// index gives a field of no bits, which changes nothing.
template <size_t N>
RegField field_at(const RegField (&fields)[N], u32 i) {
    RegField f = fields[i < N ? i : 0];
    if (i >= N) f.width = 0;
    return f;
}

// RE_CNTL's six 2-bit fields from bit 16, one a texture coordinate.
inline constexpr RegField RE_CNTL_PAIRS[] = {
    qrl_field::RE_CNTL_BITS_16_17, qrl_field::RE_CNTL_BITS_18_19, qrl_field::RE_CNTL_BITS_20_21,
    qrl_field::RE_CNTL_BITS_22_23, qrl_field::RE_CNTL_BITS_24_25, qrl_field::RE_CNTL_BITS_26_27};
