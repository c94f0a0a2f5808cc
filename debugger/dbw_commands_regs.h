// The debugger's register and bus commands: memory-mapped and I/O
// registers, PLL registers, register names and dumps, the aperture bases,
// the SI TMDS transmitter on the GPIO I2C bus and the engine waits.
#pragma once
#include <string>
#include <vector>

#include "debugger/dbw_call.h"

// Memory-mapped registers by byte offset, and the aliases.
void dbw_regr32(DbwCall& c);
void dbw_regr16(DbwCall& c);
void dbw_regr8(DbwCall& c);
void dbw_regw32(DbwCall& c);
void dbw_regw16(DbwCall& c);
void dbw_regw8(DbwCall& c);
// Memory-mapped registers by dword index.
void dbw_mmr(DbwCall& c);
void dbw_mmw(DbwCall& c);
// Read-modify-write of memory-mapped registers.
void dbw_rmw32(DbwCall& c);
void dbw_rmw16(DbwCall& c);
void dbw_rmw8(DbwCall& c);
void dbw_rmw(DbwCall& c);
// I/O registers: an absolute port by number, the I/O window by name.
void dbw_ior32(DbwCall& c);
void dbw_ior16(DbwCall& c);
void dbw_ior8(DbwCall& c);
void dbw_iow32(DbwCall& c);
void dbw_iow16(DbwCall& c);
void dbw_iow8(DbwCall& c);
void dbw_iormw32(DbwCall& c);
void dbw_iormw16(DbwCall& c);
void dbw_iormw8(DbwCall& c);
// PLL registers, register names and the dump file.
void dbw_pllr(DbwCall& c);
void dbw_pllw(DbwCall& c);
void dbw_regnames(DbwCall& c);
void dbw_dumpregs(DbwCall& c);
// The aperture bases.
void dbw_regbase(DbwCall& c);
void dbw_membase(DbwCall& c);
void dbw_iobase(DbwCall& c);
// The SI TMDS transmitter's bus and registers.
void dbw_siconfig(DbwCall& c);
void dbw_sir(DbwCall& c);
void dbw_siw(DbwCall& c);
// The engine waits.
void dbw_waitidle(DbwCall& c);
void dbw_waitfifo(DbwCall& c);

