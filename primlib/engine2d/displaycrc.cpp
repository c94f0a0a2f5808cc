// The display CRCs of the CRTCs.  The CRC block of CRTC 1 is not read yet,
// so its CRC is 0 for every picture and a check against it cannot tell two
// pictures apart.
#include "primlib/engine2d/engine2d.h"

u32 QRL_getcrc_crtc1() { return 0; }
