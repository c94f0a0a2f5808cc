// The video-BIOS service table: eleven extended video-BIOS services (int 10h,
// AH = 0xA0 + instance) and the ROM-image check, with stubs for runs that must
// not use the ROM.
#pragma once
#include "qrl/cfg.h"
#include "inc/qrl_types.h"

struct CRTC_TIMING;  // 30-byte timing row of the mode table (crtc_timing.h)

constexpr int ROM_TIMING_ROW_BYTES = 30;
constexpr int ROM_MODE_LIST_BYTES = 64;
constexpr int ROM_MODE_INFO_BYTES = 32;
constexpr u16 ROM_MODE_TIMING = 0x81;   // mode set from a timing row
constexpr u16 ROM_MODE_POINTER = 0x82;  // mode set with a far pointer in DX:BX

// Slots numbered from 0.  Every service returns 1 on success, 0 on failure.
struct ROM_SERVICES {
    i16 (*check)(u32 address);                                                         // 0
    i16 (*set_mode)(i16 instance, u16 di, u16 mode, u16 cl, const CRTC_TIMING* timing,  // 1
                    u32 pointer);
    i16 (*service_1)(i16 instance, i16 flag);                                           // 2
    i16 (*service_2)(i16 instance, i16 value);                                          // 3
    i16 (*service_3)(i16 instance, u8 cl, u8 ch, u16 bx, u8* out_al, u16* out_bx);      // 4
    i16 (*query_info)(i16 instance, ROM_INFO_A* record);                                // 5
    i16 (*query_info_b)(i16 instance, ROM_INFO_B* record);                              // 6
    i16 (*query_info_c)(i16 instance, ROM_INFO_C* record);                              // 7
    // 8: the bytes at DX:DI - 1, DX:DI - 2, DX:SI - 1, DX:SI - 2, and CL & 0xF0
    i16 (*get_pointers)(i16 instance, u8* di_m1, u8* di_m2, u8* si_m1, u8* si_m2, u8* cl_high);
    i16 (*get_mode_list)(i16 instance, u16 di, u8 list[ROM_MODE_LIST_BYTES]);            // 9
    i16 (*get_mode_info)(i16 instance, u16 di, u16 mode, u16 cl,                        // 10
                         u8 record[ROM_MODE_INFO_BYTES]);
    i16 (*service_10)(i16 instance, i16 value);                                         // 11
};
constexpr int ROM_SERVICE_SLOTS = 12;
static_assert(sizeof(ROM_SERVICES) == ROM_SERVICE_SLOTS * sizeof(void (*)()));
extern ROM_SERVICES rom_services;

// Control record: stubs active, alternative mode-set form.
struct ROM_CONTROL {
    i16 stubs_active;
    i16 bpro_modeset;
};
extern ROM_CONTROL rom_control;

// 1 installs the stubs (slots 0-7 and 9-11), 0 the real routines; both
// return 1.  Any other value changes nothing and returns 0.
i16 QRL_set_rom_services(i16 which);
void QRL_set_bpro_modeset(i16 flag);

// The real ROM services and a cleared control record, as at load time.
void rom_reset_state();

// The real routines.
i16 rom_check(u32 address);
i16 rom_set_mode(i16 instance, u16 di, u16 mode, u16 cl, const CRTC_TIMING* timing, u32 pointer);
i16 rom_service_1(i16 instance, i16 flag);
i16 rom_service_2(i16 instance, i16 value);
i16 rom_service_3(i16 instance, u8 cl, u8 ch, u16 bx, u8* out_al, u16* out_bx);
i16 rom_query_info(i16 instance, ROM_INFO_A* record);
i16 rom_query_info_b(i16 instance, ROM_INFO_B* record);
i16 rom_query_info_c(i16 instance, ROM_INFO_C* record);
i16 rom_get_pointers(i16 instance, u8* di_m1, u8* di_m2, u8* si_m1, u8* si_m2, u8* cl_high);
i16 rom_get_mode_list(i16 instance, u16 di, u8 list[ROM_MODE_LIST_BYTES]);
i16 rom_get_mode_info(i16 instance, u16 di, u16 mode, u16 cl, u8 record[ROM_MODE_INFO_BYTES]);
i16 rom_service_10(i16 instance, i16 value);
