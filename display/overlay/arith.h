// How the overlay model turns its doubles into integers.
#pragma once
#include <algorithm>
#include <cmath>

#include "inc/qrl_types.h"

// Truncation toward zero, as the model's integer fields take a double.  A
// value beyond the 32-bit range (only a nonsense request gives one) is held
// at the range's end and a NaN gives 0, where a plain conversion would be
// undefined; the caller's cast then keeps the field's width.
inline i64 ovl_trunc(double x) {
    if (std::isnan(x)) return 0;
    return static_cast<i64>(std::clamp(x, -2147483648.0, 4294967295.0));
}

// Rounding to the nearest as the model writes it: trunc(x + 0.5).
inline i64 ovl_round(double x) { return ovl_trunc(x + 0.5); }
