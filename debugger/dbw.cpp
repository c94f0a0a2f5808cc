// The register debugger's entries and one call: choosing the display
// (window, monochrome or silent), keeping what the call may change, the
// window over the picture, the command cycle with its end-of-command output
// and the extension step, and the end of the call that puts everything back.
#include "debugger/dbw.h"

#include <cstdio>
#include <cstring>

#include "debugger/console.h"
#include "debugger/dbw_call.h"
#include "debugger/decoder_debugger.h"
#include "debugger/graphics_console.h"
#include "platform/platform.h"
#include "qrl/cfg.h"
#include "qrl/dbwparse.h"
#include "qrl/draw.h"
#include "qrl/monodisp.h"
#include "qrl/palette.h"
#include "qrl/pixel.h"
#include "qrl/regaccess.h"
#include "qrl/regmap.h"
#include "shell/fonts.h"

DbwModule dbw_module;

namespace {
constexpr u16 VERSION = 0x104;
constexpr u32 KEEP_OFF_MONO = 0x80000000u;  // in both colours: never the monochrome display

// The editor's prompt, cursors and blank.
constexpr const char* PROMPT = ">";
constexpr const char* OVERWRITE_CURSOR = "_";
constexpr const char* INSERT_CURSOR = "\xDB";
constexpr const char* BLANK = " ";

// What the call found at entry and puts back at its end.
struct Kept {
    u32 surface_offset = 0;
    i16 crtc = 0;  // the CRTC whose offset register was read: 0 none
    u32 crtc_offset = 0;
};

u32 crtc_offset_register(i16 crtc) { return crtc == 1 ? qrl_reg::CRTC_OFFSET : qrl_reg::CRTC2_OFFSET; }

const FONT_DESC* font_for(i16 xres) {
    if (xres < 512) return font_6x6();
    if (xres <= 1280) return font_8x14();
    return font_12x20();
}

// Silent when both colours are 0; the monochrome display when one is there
// and the colours do not both keep the debugger off it.
void choose_display(DbwCall& c) {
    dbw_state.silent = c.entered_silent ? 1 : 0;
    const bool may_use_mono = !((c.foreground & KEEP_OFF_MONO) && (c.background & KEEP_OFF_MONO));
    disp_detect_mono();
    c.mono_row_at_entry = disp_wherey();
    dbw_state.mono = disp_mono_present() && may_use_mono ? 1 : 0;
    if (dbw_state.mono) {
        if (dbw_state.silent)
            disp_use_mono();
        else
            disp_clear_mono();
    }
    // Panning moves no window image there.
    dbw_state.text_console = dbw_state.mono || dbw_state.silent ? 1 : 0;
    c.window_mode = !dbw_state.mono && !dbw_state.silent;
}

// The caller's script as entry 0 of the stack (one that does not open is
// not there: the keyboard is read).  False in silent mode without a script.
bool open_entry_script(DbwCall& c, const char* script) {
    if (script == nullptr) {
        if (!dbw_state.silent) return true;
        dbw_mono_text("\nERROR: No script file detected!\n");
        return false;
    }
    c.scripts[0] = plat_open_regular_file(script, "r");
    return true;
}

void clear_call_switches() {
    dbw_module.echo_request = 0;
    dbw_module.echo_off = 0;
    dbw_state.pci_bus = 0;
    dbw_state.pci_devfn = 0;
    dbw_state.view_x = 0;
    dbw_state.view_y = 0;
}

// The followed CRTC's offset register and the surface start offset; a
// surface start offset becomes the pan line it shows, with the offset 0.
Kept keep_display_start(const DbwCall& c) {
    Kept k;
    if (dbw_state.crtc == 1 || dbw_state.crtc == 2) {
        k.crtc = dbw_state.crtc;
        k.crtc_offset = QRL_regr32(crtc_offset_register(k.crtc));
    }
    k.surface_offset = QRL_cfgptr->surface_offset;
    if (k.surface_offset != 0) {
        const i32 line_bytes = QRL_bytes_per_line(c.cfg->pitch);
        dbw_state.view_y = line_bytes > 0 ? static_cast<i32>(k.surface_offset / static_cast<u32>(line_bytes)) : 0;
        QRL_cfgptr->surface_offset = 0;
    }
    return k;
}

void restore_display_start(const Kept& k) {
    if (QRL_cfgptr->surface_offset != k.surface_offset) QRL_cfgptr->surface_offset = k.surface_offset;
    if (k.crtc != 0 && QRL_regr32(crtc_offset_register(k.crtc)) != k.crtc_offset)
        QRL_regw32(crtc_offset_register(k.crtc), k.crtc_offset & qrl_field::CRTC_OFFSET_OFFSET.mask());
}

// The banner, the font by the horizontal resolution and the centred window
// of 40 x 8 characters with its margins.
void place_window(DbwCall& c) {
    std::snprintf(c.banner, sizeof c.banner, "QRL Welkan Graphic Debugger %d.%d", VERSION >> 8, VERSION & 0xFF);
    c.font = font_for(c.cfg->xres);
    c.window_width = static_cast<i16>(DBW_COLUMNS * c.font->width + 2 * DBW_MARGIN);
    c.window_height = static_cast<i16>(DBW_ROWS * c.font->height + 2 * DBW_MARGIN);
    c.window_x = static_cast<i16>((c.cfg->xres - c.window_width) / 2);
    c.window_y = static_cast<i16>((c.cfg->yres - c.window_height) / 2);
    c.text_x = static_cast<i16>(c.window_x + DBW_MARGIN);
    c.text_y = static_cast<i16>(c.window_y + DBW_MARGIN);
}

// Saves the picture under the window and draws the window; false when the
// picture cannot be saved.
bool open_window(DbwCall& c) {
    if (!c.window_mode) return true;
    if (QRL_copy_rect(c.window_x, c.window_y, c.window_width, c.window_height, 0, &c.saved_area, &c.saved_handle,
                      c.cfg) != 0)
        return false;
    fb_draw_panel(c.window_x, c.window_y, c.window_width, c.window_height, c.background, c.cfg);
    return true;
}

void show_banner(DbwCall& c) {
    if (!dbw_state.silent)
        dbw_print(c.text_x + dbw_state.view_x, c.text_y + dbw_state.view_y, c.foreground, c.background, 0, c.banner,
                  c.font, c.cfg);
    std::memset(dbw_module.history, 0, sizeof dbw_module.history);
    dbw_module.history_count = 0;
    c.line = 1;
}

// The script on top of the stack has ended or was aborted.
void end_script(DbwCall& c) {
    if (c.scripts[c.level] != nullptr) std::fclose(c.scripts[c.level]);
    c.scripts[c.level] = nullptr;
    if (c.scripts[0] == nullptr) dbw_module.echo_off = 0;
    if (c.level > 0) --c.level;
}

void close_files(DbwCall& c) {
    for (int i = 0; i <= c.level && i < DBW_SCRIPT_DEPTH; ++i) {
        if (c.scripts[i] != nullptr) std::fclose(c.scripts[i]);
        c.scripts[i] = nullptr;
    }
    if (c.log != nullptr) std::fclose(c.log);
    c.log = nullptr;
}

// The program's own command handler, given the command to claim.
void extension_step(DbwCall& c) {
    const DBW_EXT_FN handler = dbw_module.extension;
    if (handler == nullptr) return;
    DBW_EXT_ARGS args{c.cfg,          &c.command,      c.token_count,    &c.print_result, &c.print_syntax,
                      &c.blank_lines, c.result,        dbw_commands,     &dbw_module.tokens,
                      c.text_x,       c.text_y,        &c.line,          DBW_ROWS,        c.window_x,
                      c.window_y,     c.window_width,  c.window_height,  c.foreground,    c.background,
                      c.font,         c.log,           nullptr};
    handler(&args);
    c.extension_syntax = args.syntax;
    c.result[DBW_RESULT_SIZE - 1] = 0;
}

bool is_command(i16 n) { return n >= 0 && n < DBW_COMMAND_COUNT; }

// The result, the syntax line, the unknown-command message and the empty
// lines the command asked for.
void end_of_command(DbwCall& c) {
    if (c.print_result == 1) dbw_call_output(c, c.result, 1);
    if (c.print_syntax == 1) {
        const char* syntax = dbw_module.extension != nullptr && c.extension_syntax != nullptr ? c.extension_syntax
                             : is_command(c.command)                                          ? dbw_commands[c.command].syntax
                                                                                              : "";
        dbw_call_output(c, syntax, 1);
    }
    if (c.command == -1) dbw_call_output(c, DBW_UNKNOWN_COMMAND, 1);
    for (i16 i = 0; i < c.blank_lines; ++i) dbw_call_output(c, "", 0);
}

void carry_out(DbwCall& c) {
    DBW_TOKENS& tokens = dbw_module.tokens;
    c.token_count = static_cast<i16>(dbw_tokenize(c.text, &tokens));
    if (c.token_count == 0) {  // an empty line
        dbw_call_output(c, "", 0);
        return;
    }
    c.print_result = c.print_syntax = c.blank_lines = 0;
    c.command = -1;
    c.extension_syntax = nullptr;
    c.result[0] = 0;
    if (c.log != nullptr) std::fprintf(c.log, "%s\n", c.text);
    c.command = dbw_find_command(tokens.text[0]);
    if (dbw_state.silent) c.quit = true;  // a silent call carries out one command line
    static constexpr i16 PCILIST = 93;
    static_assert(PCILIST < DBW_COMMAND_COUNT);
    if (c.command == -1 || c.command == PCILIST) {
        extension_step(c);
    } else if (const DbwHandler handler = dbw_command_handler(c.command); handler != nullptr) {
        handler(c);
    } else {
        dbw_result(c, "%s", DBW_NOT_AVAILABLE);
    }
    end_of_command(c);
}

void run_commands(DbwCall& c) {
    while (!c.quit) {
        // A silent call whose script has ended has no keyboard to read.
        if (dbw_state.silent && c.script() == nullptr) break;
        const i16 read = dbw_read_line(c.text_x, c.text_y + c.line * c.font->height, c.foreground, c.background,
                                       DBW_EDIT_LENGTH, c.text, PROMPT, OVERWRITE_CURSOR, INSERT_CURSOR, BLANK,
                                       &dbw_module.history_count, c.font, c.cfg, c.script(), c.log);
        if (read == DBW_LINE_SCRIPT_END) end_script(c);
        if (read == DBW_LINE_LEAVE) c.quit = true;
        if (read == DBW_LINE_ENTERED) carry_out(c);
    }
}

void clear_call_flags() {
    dbw_state.mono = 0;
    dbw_state.silent = 0;
    dbw_state.text_console = 0;
    dbw_state.view_x = 0;
    dbw_state.view_y = 0;
}

void end_call(DbwCall& c, const Kept& k) {
    if (dbw_state.mono) {
        if (c.entered_silent)
            disp_use_vga();
        else
            dbw_mono_text("\nExiting debugger...");
    }
    if (c.window_mode)
        QRL_copy_rect(c.window_x, c.window_y, c.window_width, c.window_height, 1, &c.saved_area, &c.saved_handle,
                      c.cfg);
    restore_display_start(k);
    close_files(c);
    clear_call_flags();
}
}  // namespace

u16 dbw_version() { return VERSION; }

void dbw_disable(i16 flag) { dbw_module.disabled = flag; }
i16 dbw_is_disabled() { return dbw_module.disabled; }
void dbw_reset_state() {
    dbw_module = DbwModule{};
    dbw_cpu_reset_state();
}
void debugger_reset_state() {
    dbw_reset_state();
    dbg_console_reset_state();
    decoder_debugger_reset_state();
    graphics_console_reset_state();
}

void dbw_main(u32 foreground, u32 background, QRL_CFG* cfg, const char* script) {
    dbw_state.line_factor = QRL_cfgptr->double_scan ? 2 : 1;
    if (dbw_module.disabled == 1) return;
    DbwCall c;
    c.foreground = foreground;
    c.background = background;
    c.cfg = cfg != nullptr ? cfg : QRL_cfgptr;
    c.entered_silent = foreground == 0 && background == 0;
    choose_display(c);
    if (!open_entry_script(c, script)) {
        if (dbw_state.mono) disp_use_vga();
        clear_call_flags();
        return;
    }
    clear_call_switches();
    const Kept kept = keep_display_start(c);
    place_window(c);
    if (!open_window(c)) {
        restore_display_start(kept);
        close_files(c);
        clear_call_flags();
        return;
    }
    show_banner(c);
    run_commands(c);
    end_call(c, kept);
}

void dbw_enter(u32 foreground, u32 background, QRL_CFG* cfg, const char* script) {
    dbw_main(foreground | KEEP_OFF_MONO, background | KEEP_OFF_MONO, cfg, script);
}

void dbw_run_script(QRL_CFG* cfg, const char* script) { dbw_main(0, 0, cfg, script); }

void dbw_select_crtc(i16 n) {
    // Only adapters with the dual-CRTC display block have a second CRTC to follow.
    if (QRL_cfgptr->dualcrtc) dbw_state.crtc = static_cast<i16>(n % 3);
}

void dbw_set_extension(DBW_EXT_FN handler) { dbw_module.extension = handler; }
DBW_EXT_FN dbw_extension() { return dbw_module.extension; }
