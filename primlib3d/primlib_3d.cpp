// The frame of the 3D register-state library: the shared register shadow,
// the setter pattern and the initialised state.
#include "inc/primlib_3d.h"

#include <cstdio>

#include "primlib3d/shadow_write.h"
#include "qrl/cfg.h"
#include "qrl/debug.h"

namespace {
Reg3dShadow g_shadow[REG3D_SHADOW_SIZE];
Reg3dShadow g_aux_shadow;
Primlib_3d* g_current = nullptr;
}  // namespace

bool on_hesper_ilmar() { return QRL_cap(is_hesper) || QRL_cap(is_ilmar); }

Reg3dShadow& reg3d_shadow(u32 offset) {
    // The offset counts bytes and the table holds one entry for each 32-bit word, so offsets 0x1C
    // to 0x1F all reach entry 7. Dividing before comparing keeps the check free of overflow.
    if (offset / 4 >= REG3D_SHADOW_SIZE) QRL_assert_failed("offset < REG3D_SHADOW_SIZE * 4", "plb3d", __LINE__);
    return g_shadow[offset / 4];
}

Reg3dShadow& reg3d_aux_shadow() { return g_aux_shadow; }

Primlib_3d* plb_3d_current() { return g_current; }
void plb_3d_set_current(Primlib_3d* lib) { g_current = lib; }
void plb_3d_current_reset_state() { g_current = nullptr; }

// The current library pointer is left alone here; plb_3d_current_reset_state clears it separately.
void primlib3d_reset_state() {
    for (Reg3dShadow& s : g_shadow) s = {0, 0};
    g_aux_shadow = {0, 0};
}

bool is_pow2(u32 n) { return (n & (n - 1)) == 0; }

u32 log2_ceil(u32 n) {
    // Zero passes is_pow2, since 0 & 0xFFFFFFFF is 0, and so goes to log2_floor. Other values are
    // rounded up by counting bits: 5 shifts to 2, 1, 0 and gives 3.
    if (is_pow2(n)) return log2_floor(n);
    u32 bits = 0;
    while (n) {
        n >>= 1;
        ++bits;
    }
    return bits;
}

bool Primlib_3d::getInitialized() { return initialized; }
void Primlib_3d::setInitialized() { initialized = true; }

// The operations whose bodies come later: each fails "<name>: not built".
#define PLB3D_SLOT(slot, body, facade, result, name, ...) PLB3D_CAT(PLB3D_BODY_, body)(slot, result, name, __VA_ARGS__)
#define PLB3D_SLOT_VA(slot, body, facade, result, name, ...) \
    PLB3D_CAT(PLB3D_BODY_VA_, body)(slot, result, name, __VA_ARGS__)
#define PLB3D_BODY_STUB(slot, result, name, ...) \
    result Primlib_3d::name(PLB3D_MAP(PLB3D_TYPE, __VA_ARGS__)) { not_built(slot); }
#define PLB3D_BODY_VA_STUB(slot, result, name, ...) \
    result Primlib_3d::name(PLB3D_MAP(PLB3D_TYPE, __VA_ARGS__), ...) { not_built(slot); }
// Rows marked OWN expand to nothing because their bodies are written by hand; a generated body
// would be a second definition.
#define PLB3D_BODY_OWN(...)
#define PLB3D_BODY_VA_OWN(...)
#include "inc/primlib_3d_slots.inc"

u32 Primlib_3d::floor_log2(u32 n) { return log2_floor(n); }

void Primlib_3d::not_built(int slot, int line) {
    // Static, so that the pointer handed on outlives this frame; the next call overwrites the
    // text.
    static char text[96];
    std::snprintf(text, sizeof text, "%s: not built", primlib3d_slot_names[slot]);
    QRL_assert_failed(text, "plb3d", line);
}

void Primlib_3d::check_initialized(int line) {
    if (!this->getInitialized()) QRL_assert_failed("this->getInitialized()", "plb3d", line);
}

bool Primlib_3d::set_fields_shadow_only(u32 reg, std::initializer_list<Field3d> fields,
                                        std::initializer_list<Check3d> checks, int line) {
    check_initialized(line);
    for (const Check3d& c : checks)
        if (!c.ok) QRL_assert_failed(c.text, "plb3d", line);
    reg3d_insert(reg, fields);
    return true;
}

// The checks run before the family test, so a bad argument fails even on a chip the setter does
// not apply to. False means the family ruled the call out, with shadow and register both
// unchanged.
bool Primlib_3d::set_fields(u32 reg, std::initializer_list<Field3d> fields, Family3d family,
                            std::initializer_list<Check3d> checks, int line) {
    check_initialized(line);
    for (const Check3d& c : checks)
        if (!c.ok) QRL_assert_failed(c.text, "plb3d", line);
    if (family == Family3d::not_on_hesper_ilmar && on_hesper_ilmar()) return false;
    if (family == Family3d::only_on_hesper_ilmar && !on_hesper_ilmar()) return false;
    reg3d_set(reg, fields);
    return true;
}

// Replaces the whole word, so bits placed earlier by set_fields are lost, and applies to both
// families.
void Primlib_3d::set_word(u32 reg, u32 value, std::initializer_list<Check3d> checks, int line) {
    check_initialized(line);
    for (const Check3d& c : checks)
        if (!c.ok) QRL_assert_failed(c.text, "plb3d", line);
    reg3d_set_word(reg, value);
}
