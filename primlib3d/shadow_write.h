// What the library's operations without the initialised check share: the
// module's assertion, fields into a register's shadow, and the write of the
// whole shadow word through the primitive library's register-write path.
#pragma once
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
