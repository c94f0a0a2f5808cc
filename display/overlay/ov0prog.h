// Writing the overlay model's register image into overlay scaler 0.
#pragma once
#include "display/overlay/regimage.h"

// The scaler registers, in their fixed order of 38 accesses, each field
// masked to its width; the read-modify-write accesses keep the bits of the
// register that the image does not own.  The overlay's enable, gamma,
// colour conversion, keys, OV0_BASE_ADDR and the low half of
// OV0_AUTO_FLIP_CNTRL are not written here.
void ProgramOv0Registers(const OV0_REGISTERS* image);
// The low half of OV0_AUTO_FLIP_CNTRL and the six video buffer bases.
void ProgramAutoFlip(const OV0_REGISTERS* image);
