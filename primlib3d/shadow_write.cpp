// Field insertion and whole-word writes of the register shadow for the
// operations that make no initialised check.
#include "primlib3d/shadow_write.h"

#include "primlib/primlib.h"
#include "qrl/debug.h"
#include "qrl/engine.h"

void plb3d_expect(bool ok, const char* text, int line) {
    if (!ok) QRL_assert_failed(text, "plb3d", line);
}

void reg3d_insert(u32 reg, std::initializer_list<Field3d> fields) {
    Reg3dShadow& s = reg3d_shadow(reg);
    for (const Field3d& f : fields) reg_field_insert(&s.word, &s.changed, f.field.shift, f.field.width, f.value);
}

void reg3d_write(u32 reg) { Primlib::write_register(reg, reg3d_shadow(reg).word, false); }

void reg3d_set(u32 reg, std::initializer_list<Field3d> fields) {
    reg3d_insert(reg, fields);
    reg3d_write(reg);
}

// The whole word replaced, marked changed as a field insertion marks it.
void reg3d_insert_word(u32 reg, u32 value) {
    Reg3dShadow& s = reg3d_shadow(reg);
    s.word = value;
    s.changed = 1;
}

void reg3d_set_word(u32 reg, u32 value) {
    reg3d_insert_word(reg, value);
    reg3d_write(reg);
}
