// A register shadow: for each register of a fixed list, the value the
// library means it to hold and a dirty flag that tells the next flush to
// write it.  Fields are set by their names from the register rows
// (qrl_field::...) through one operation that checks the value against the
// field's width, puts it in place and marks the register dirty; a field that
// mirrors another is put without the check or the mark.  The list is a
// constexpr layout, so that a field of a register the shadow does not hold
// does not compile, and the look-up of a register's entry costs nothing at
// run time however long the list is.
#pragma once
#include <cstddef>
#include <cstdio>
#include <iterator>

#include "qrl/debug.h"
#include "qrl/regmap.h"

struct ShadowEntry {
    u32 value;
    u32 dirty;
};

// The registers of a shadow, in entry order, and the module its width
// checks name when they fail.
template <size_t N>
struct ShadowLayout {
    u32 registers[N];
    const char* check_module;
};

template <const auto& Layout>
struct RegisterShadow {
    static constexpr size_t SIZE = std::size(Layout.registers);
    ShadowEntry e[SIZE];

    // The entry of a register the shadow holds.
    static constexpr size_t entry_of(u32 reg) {
        for (size_t i = 0; i < SIZE; ++i)
            if (Layout.registers[i] == reg) return i;
        throw "not a register of this shadow";
    }
    // Found at compile time: a register the shadow does not hold does not
    // compile.
    template <u32 Reg>
    static constexpr size_t entry = entry_of(Reg);
    // The entry of a register offset at run time, or SIZE.
    static size_t find(u32 reg) {
        for (size_t i = 0; i < SIZE; ++i)
            if (Layout.registers[i] == reg) return i;
        return SIZE;
    }

    // Set a field: the width check, the value in place, the register dirty.
    // A failed check names the line of the setter that called.
    template <RegField F>
    RegisterShadow& set(u32 v, int line = __builtin_LINE()) {
        check<F>(v, line);
        return mirror<F>(v).template mark<F.reg>();
    }
    // Put a field's value without the check or the mark.
    template <RegField F>
    RegisterShadow& mirror(u32 v) {
        ShadowEntry& x = e[entry<F.reg>];
        x.value = F.put(x.value, v);
        return *this;
    }
    template <u32 Reg>
    RegisterShadow& mark() {
        e[entry<Reg>].dirty = 1;
        return *this;
    }
    // The library's width check of a field value: its text shows the width
    // in two hex digits, "((value_scratch) >> (0x08)) == 0" for an 8-bit field.
    template <RegField F>
    static u32 check(u32 v, int line = __builtin_LINE()) {
        if (!F.fits(v)) QRL_width_check_failed(F.width, Layout.check_module, line);
        return v;
    }
    template <u32 Reg>
    u32 value() const {
        return e[entry<Reg>].value;
    }
    template <u32 Reg>
    ShadowEntry& at() {
        return e[entry<Reg>];
    }
    u32 dirty_count() const {
        u32 n = 0;
        for (const ShadowEntry& x : e) n += x.dirty == 1;
        return n;
    }
};
