// The monochrome debug screen: a monochrome text adapter beside the adapter
// under test, reached through the BIOS by switching the BIOS data area
// between the colour adapter's state and the monochrome adapter's.
#pragma once
#include "inc/qrl_types.h"

enum { DEV_DISABLED = 0, DEV_ENABLED = 1 };
enum { DEV_VGA = 0, DEV_MONO = 1 };

// The BIOS data-area bytes that are switched, in save order.
constexpr int MONO_BIOS_BYTES = 11;

class DisplayDevice {
public:
    void initialize(int flag);
    void init();
    void save_bios();
    void restore_bios();
    int detect();
    int active_device();
    void enable();
    void disable();
    u8 is_enabled();
    u8 present();
    void clear(u16 cell);
    void gotoxy(u8 x, u8 y);
    void getxy(u16* x, u16* y);
    void cursor(int on);

protected:
    void check_initialized(int line);
    u8 enabled_ = DEV_DISABLED;
    u8 saved_[MONO_BIOS_BYTES] = {};
    u8 active_ = 0;
    u8 present_ = 0;
    u32 bios_area_ = 0;
    u8 mono_x_ = 0, mono_y_ = 0;
    u8 mono_device_initialized_ = 0;
};

class DisplayHandler : public DisplayDevice {
public:
    void select(int dev);
    u8 current() const { return selected_; }
    void reset() { *this = DisplayHandler{}; }

private:
    u8 selected_ = DEV_VGA;
};

// The one handler of the program.
extern DisplayHandler disp_handler;

// Detection and the BIOS data-area save: run before the second screen is used.
void disp_detect_mono();
int disp_mono_present();
void disp_use_mono();
void disp_use_vga();
void disp_clear_mono();
void disp_cursor_on();
void disp_cursor_off();
void disp_gotoxy(u8 x, u8 y);
void disp_getxy(u16* x, u16* y);
int disp_wherex();
int disp_wherey();
[[noreturn]] void disp_exit(int code);
// Text on the monochrome screen, cut at 119 characters; the count printed,
// -1 without a monochrome adapter.
int disp_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The runner's check: detects, then 1 when a monochrome adapter is there.
i16 disp_detect_mono_present();

// The handler uninitialised with DEV_VGA selected, as at load time.
void monodisp_reset_state();
