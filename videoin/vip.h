// The VIP host port: set-up with the clock-divider search, single register
// cycles of 1, 2 or 4 bytes to the four VIP devices, the bus-master abort,
// the device search and the automatic accessors that set everything up on
// first use.
#pragma once
#include "inc/qrl_types.h"

struct VipConfig {
    u32 clkdiv;   // on entry the start of the search, on return the divider chosen
    u32 maxwait;  // 4 bits
    u32 dev0bus, dev1bus, dev2bus, dev3bus;
};

void vip_init(VipConfig* cfg);
void vip_abort();
int vip_read(u8 device, u16 address, u32* value, u8 width);
int vip_write(u8 device, u16 address, u32 value, u8 width);
int vip_check_device(u8 device, u16 vendor);
u8 vip_find_device();
u32 vip_engine_clock();

u32 vip_auto_read32(u16 address);
void vip_auto_write32(u16 address, u32 value);
u8 vip_auto_read8(u16 address);
void vip_auto_write8(u16 address, u8 value);

// Installs the automatic accessors as the library's VIP access.
void vip_install();
// The automatic accessors not yet set up.
void vip_reset_state();
