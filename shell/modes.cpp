// Mode keys and the video BIOS's installed-mode list.
#include <cstring>

#include "display/dualcrtc_services.h"
#include "platform/platform.h"
#include "qrl/cfg.h"
#include "qrl/dpmi.h"
#include "qrl/rom.h"
#include "shell/modes.h"
#include "shell/options.h"
#include "shell/shell.h"

// The DPMI block of the installed-mode list, kept until it is freed.
static u32 installed_handle = 0;
// This flag, not the handle's value, tells whether there is a block to free, so a handle of 0
// needs no special meaning.
static bool installed_handle_kept = false;

SHELL_MODE_ROUTING shell_mode_routing = {nullptr, nullptr};
i16 shell_installed_mode_count = 0;

// Forgets the handle without freeing its block; a list still held has to go through
// shell_free_installed_mode_list first.
void modes_reset_state() {
    installed_handle = 0;
    installed_handle_kept = false;
    shell_mode_routing = SHELL_MODE_ROUTING{nullptr, nullptr};
    shell_installed_mode_count = 0;
}

i32 modelist_find_key(i32 key) {
    for (i32 i = 0; mode_table[i].key != MODE_KEY_END; ++i)
        if (mode_table[i].key == key) return i;
    // 0 is also the index of the first row, so a caller that must know whether the key exists has
    // to compare the key of the row it gets.
    return 0;
}

// Key 60057 splits into slot 57 (resolution 5 times 10 plus format 7) and refresh 60. The unsigned
// cast turns the end key -1 into a large number, so test for MODE_KEY_END before splitting.
u32 modelist_key_slot(i32 key) { return static_cast<u32>(key) % 1000u; }

u32 modelist_key_refresh(i32 key) { return static_cast<u32>(key) / 1000u; }

const char* modelist_format_suffix(i16 variant) {
    switch (variant) {
        case 4444: return "a";
        case 88: return "ci";
        case 10: return "aRGB";
        case 11: return "aBGR";
        default: return "";
    }
}

static bool same_mode(const MODE_ENTRY& a, const MODE_ENTRY& b) {
    return a.xres == b.xres && a.yres == b.yres && a.bpp == b.bpp && a.variant == b.variant;
}

// Backs up to the start of the run of neighbouring rows with the same mode, then takes the first
// one with a CRTC pick, or `index` itself when there is none. Rows of the same mode elsewhere in
// the table are not searched, such as the 640x350 row at 100 Hz.
i32 modelist_find_picked(const MODE_ENTRY* table, i32 index) {
    i32 first = index;
    while (first > 0 && same_mode(table[first - 1], table[index])) --first;
    for (i32 i = first; table[i].key != MODE_KEY_END && same_mode(table[i], table[index]); ++i)
        if (table[i].pick_crtc) return i;
    return index;
}

// The mode and CRTC picks of the command line: `mode` (and `pmode`, `smode`)
// marks every row of the mode, `crtc` (and `pcrtc`, `scrtc`) the first row of
// the mode at that refresh.  1 when a row matched.
static i16 mode_pick(SHELL_PICK_KIND kind, i16 xres, i16 yres, i16 bpp, i16 variant, i16 refresh) {
    const bool crtc = kind == PICK_CRTC || kind == PICK_PCRTC || kind == PICK_SCRTC;
    i16 found = 0;
    for (MODE_ENTRY* m = mode_table; m->key != MODE_KEY_END; ++m) {
        if (m->xres != xres || m->yres != yres || m->bpp != bpp || m->variant != variant) continue;
        if (!crtc) {
            m->pick_mode = 1;
            found = 1;
        } else if (m->refresh == refresh) {
            m->pick_crtc = 1;
            // Stops at the first match: 720x480 at 60 Hz is also among the TV rows, but the
            // earlier row gets the mark.
            return 1;
        }
    }
    return found;
}

// While this hook is null, the parser reports every mode or CRTC pick that has a value as not
// recognized.
void shell_install_mode_table() { shell_option_hooks.mode_pick = mode_pick; }

// Indexed by the depth code passed to get_mode_info, 1 to 6; entry 0 only keeps the codes aligned.
static const u16 DEPTH_BPP[7] = {0, 4, 8, 15, 16, 24, 32};

INSTALLED_MODE* shell_build_installed_mode_list(i16* count) {
    // The old handle is dropped, not freed, so an earlier list must be freed before a new one is
    // built.
    installed_handle = 0;
    installed_handle_kept = false;
    shell_installed_mode_count = 0;
    *count = 0;

    const i16 instance = QRL_cfgptr->rom_instance;
    u8 list[ROM_MODE_LIST_BYTES] = {};
    if (!rom_services.get_mode_list(instance, 0, list)) return nullptr;
    int modes = 0;
    while (modes < ROM_MODE_LIST_BYTES && list[modes] != 0) ++modes;
    if (modes == 0) return nullptr;

    u32 linear = 0, handle = 0;
    // Room for all six depths of each mode, 252 bytes a mode, so `n` cannot run past the block: 10
    // modes take 2520 bytes.
    if (!dpmi_alloc_block(static_cast<u32>(modes) * 6 * sizeof(INSTALLED_MODE), &linear, &handle))
        return nullptr;
    installed_handle = handle;
    installed_handle_kept = true;
    INSTALLED_MODE* records = plat_lin_as<INSTALLED_MODE>(linear);

    i16 n = 0;
    for (int m = 0; m < modes; ++m) {
        for (u16 code = 1; code <= 6; ++code) {
            u8 desc[ROM_MODE_INFO_BYTES] = {};
            // A depth the service refuses leaves no gap, because `n` moves only after a record is
            // stored.
            if (!rom_services.get_mode_info(instance, 0, list[m], code, desc)) continue;
            INSTALLED_MODE rec{};
            std::memcpy(&rec.xres, desc + 0, 2);
            std::memcpy(&rec.yres, desc + 2, 2);
            rec.bpp = DEPTH_BPP[code];
            rec.pixel_format = rec.bpp == 15 ? 555 : rec.bpp == 16 ? 565 : 0;
            rec.bios_mode = list[m];
            std::memcpy(rec.description, desc, sizeof rec.description);
            std::memcpy(&records[n], &rec, sizeof rec);
            ++n;
        }
    }
    *count = n;
    shell_installed_mode_count = n;
    // The list can be non-null with a count of 0 when every query was refused; the block is then
    // still held and must be freed.
    return records;
}

// After a routing change the text mode is set again on the chips that lose
// it with the routing.
static void reset_text_mode_after_routing() {
    if (QRL_cap(is_fen1) || QRL_cap(is_ostra) || QRL_cap(is_pardo) || QRL_cap(is_hesper_s1) ||
        QRL_cap(is_kessik_lum_s1))
        shell_set_text_mode(shell_get_text_mode());
}

INSTALLED_MODE* shell_get_installed_modes(i16* count) {
    // The BIOS reports the modes of the output on CRTC1: put the CRT there for
    // the query and give the old routing back afterwards.
    if (QRL_cfgptr->dualcrtc == nullptr || shell_mode_routing.read == nullptr ||
        shell_mode_routing.write == nullptr)
        return shell_build_installed_mode_list(count);
    DUALCRTC_ROUTING saved{};
    shell_mode_routing.read(&saved);
    // With the CRT already on CRTC1 nothing is switched, which also spares setting the text mode
    // again.
    if (saved.crt == 1) return shell_build_installed_mode_list(count);
    // Starting from a full copy leaves the other outputs' routing as it was read.
    DUALCRTC_ROUTING query = saved;
    query.crt = 1;
    shell_mode_routing.write(&query);
    reset_text_mode_after_routing();
    INSTALLED_MODE* list = shell_build_installed_mode_list(count);
    // Restored before the result is looked at, so a failed query gives the old routing back too.
    shell_mode_routing.write(&saved);
    reset_text_mode_after_routing();
    return list;
}

// `list` is only tested for null; the block freed is the one built last. Clearing the flag makes a
// second call harmless, but pointers into the list are dead after this.
void shell_free_installed_mode_list(INSTALLED_MODE* list) {
    if (list != nullptr && installed_handle_kept) dpmi_free_block(installed_handle);
    installed_handle = 0;
    installed_handle_kept = false;
    shell_installed_mode_count = 0;
}

bool shell_take_installed_modes(SHELL_CL* c) {
    if (c->noinstmodes) return true;
    i16 count = 0;
    INSTALLED_MODE* list = shell_get_installed_modes(&count);
    // Stored before the checks, so an empty list can still be reached and freed by the caller.
    c->var.installed_modes = list;
    if (list == nullptr) {
        shell_log_printf(c->var.log, LOG_BOTH, "Error: Can't retrieve available installed modes list.\n");
        return false;
    }
    if (count == 0) {
        shell_log_printf(c->var.log, LOG_BOTH, "Error: No installed modes available.\n");
        return false;
    }
    return true;
}
