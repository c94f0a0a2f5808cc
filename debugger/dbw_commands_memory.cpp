// The memory commands: dumps of 8 bytes a line with paging, fills and
// searches through the transfer buffer, copies of physical memory, and the
// conversions between pixel coordinates and frame-buffer offsets.
#include "debugger/dbw_commands_memory.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "qrl/cfg.h"
#include "qrl/dbwparse.h"
#include "qrl/dbwsupport.h"
#include "qrl/draw.h"
#include "qrl/monodisp.h"
#include "qrl/palette.h"
#include "qrl/pixel.h"

namespace {
constexpr u32 XFER_BYTES = 16384;     // the transfer buffer of fills and searches
constexpr u32 VIDEO_MARGIN = 0x80;    // video offsets stay this far below the memory's end
constexpr u64 PHYSICAL_LIMIT = 0xFFFFFFFFu;
constexpr u32 DUMP_BYTES = 8;         // bytes a dump line
constexpr const char* COPY_ERROR = "Copy error.";

enum class Space { Physical, Video };

// Addresses of a space are below this.
u64 limit_of(const DbwCall& c, Space s) {
    if (s == Space::Physical) return PHYSICAL_LIMIT;
    const u32 bytes = dbw_video_bytes(c);
    return bytes > VIDEO_MARGIN ? bytes - VIDEO_MARGIN : 0;
}

bool read_bytes(Space s, u8* to, u32 at, u32 count) {
    if (s == Space::Video) {
        QRL_fb_to_cpu(to, at, count);
        return true;
    }
    return QRL_phys_read(to, at, count) == 0;
}

bool write_bytes(Space s, const u8* from, u32 at, u32 count) {
    if (s == Space::Video) {
        QRL_cpu_to_fb(from, at, count);
        return true;
    }
    return QRL_phys_write(from, at, count) == 0;
}

const DBW_TOKENS& memory_tokens() { return dbw_module.tokens; }

// A silent call on the monochrome display: "please wait...." there, and the
// rows below the entry row as empty lines of "dbwfile".
void back_to_silent(const DbwCall& c) {
    dbw_state.silent = 1;
    disp_printf("please wait....");
    dbw_pad_dbwfile(DBW_MONO_ROWS - c.mono_row_at_entry);
}

void dump(DbwCall& c, Space space, u32& last, bool by_lines) {
    const DBW_TOKENS& t = memory_tokens();
    const u64 limit = limit_of(c, space);
    const u64 step = by_lines ? QRL_pixel_address(0, 1) : DUMP_BYTES;
    if (c.token_count > 2 || (c.token_count == 2 && (!t.valid[1] || t.value[1] >= limit)) || step == 0) {
        c.print_syntax = 1;
        return;
    }
    u64 address = c.token_count == 2 ? t.value[1] : last;
    if (address + step >= limit) address = 0;

    // A silent call without the monochrome display writes its listing to
    // "dbwfile" only, without pages; else the listing is shown and paged.
    const bool to_file = dbw_state.silent && !dbw_state.mono;
    const bool silent_on_mono = c.entered_silent && dbw_state.mono;
    if (!to_file) dbw_state.silent = 0;
    const int page = dbw_state.mono ? DBW_MONO_ROWS : DBW_ROWS - 2;
    int lines = 0;
    bool stop = false;
    bool failed = false;
    while (address + step < limit && !stop) {
        u8 b[DUMP_BYTES];
        if (!read_bytes(space, b, static_cast<u32>(address), DUMP_BYTES)) {
            failed = true;
            break;
        }
        char text[DBW_LINE_SIZE];
        std::snprintf(text, sizeof text, "%08lX: %02X %02X %02X %02X %02X %02X %02X %02X",
                      static_cast<unsigned long>(address), b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
        dbw_call_output(c, text, 0);
        address += step;
        if (!to_file && ++lines % page == 0) stop = dbw_page_break(c);
    }
    if (silent_on_mono) back_to_silent(c);
    last = static_cast<u32>(address);
    if (failed)
        dbw_result(c, "%s", COPY_ERROR);
    else
        c.blank_lines = 1;
}

// The pattern of a fill or search: one quoted string (token 3), or byte
// values from token 3 on.  Empty when the tokens do not give one.
std::string pattern_of(const DBW_TOKENS& t, i16 count) {
    char text[sizeof t.text[0]];
    if (dbw_unquote(text, t.text[3]) == 0) return text;
    std::string bytes;
    for (int i = 3; i < count; ++i) {
        if (!t.valid[i] || t.value[i] > 0xFF) return "";
        bytes += static_cast<char>(t.value[i]);
    }
    return bytes;
}

// Start, count (groups or bytes) and pattern of a fill or search; false when
// the line does not give them within the space's limit.  `groups`: the
// count is of whole patterns.
bool area_arguments(const DbwCall& c, Space space, bool groups, u64* start, u64* total, std::string* pattern) {
    const DBW_TOKENS& t = memory_tokens();
    const u64 limit = limit_of(c, space);
    if (c.token_count < 4 || !t.valid[1] || t.value[1] >= limit || !t.valid[2] || t.value[2] >= limit) return false;
    *pattern = pattern_of(t, c.token_count);
    if (pattern->empty()) return false;
    *start = t.value[1];
    // 64 bits: the product and the sum pass 2^32 for large counts.
    *total = groups ? static_cast<u64>(t.value[2]) * pattern->size() : t.value[2];
    return *start + *total < limit;
}

// The largest multiple of the pattern length that fits the transfer buffer.
u32 block_of(size_t pattern_length) {
    return XFER_BYTES / static_cast<u32>(pattern_length) * static_cast<u32>(pattern_length);
}

void fill(DbwCall& c, Space space) {
    u64 start = 0, total = 0;
    std::string pattern;
    if (!area_arguments(c, space, true, &start, &total, &pattern)) {
        c.print_syntax = 1;
        return;
    }
    c.blank_lines = 1;
    if (total == 0) return;
    const u32 block = static_cast<u32>(std::min<u64>(block_of(pattern.size()), total));
    std::vector<u8> buffer(block);
    for (u32 i = 0; i < block; ++i) buffer[i] = static_cast<u8>(pattern[i % pattern.size()]);
    // Whole blocks, then the rest; each block starts on a pattern boundary.
    for (u64 at = start; at < start + total; at += block) {
        const u32 count = static_cast<u32>(std::min<u64>(block, start + total - at));
        if (!write_bytes(space, buffer.data(), static_cast<u32>(at), count)) {
            c.blank_lines = 0;
            dbw_result(c, "%s", COPY_ERROR);
            return;
        }
    }
}

void search(DbwCall& c, Space space) {
    u64 start = 0, length = 0;
    std::string pattern;
    if (!area_arguments(c, space, false, &start, &length, &pattern)) {
        c.print_syntax = 1;
        return;
    }
    c.blank_lines = 1;
    if (length == 0) return;
    const u32 block = static_cast<u32>(std::min<u64>(block_of(pattern.size()), length));
    std::vector<u8> buffer(block);
    u64 address = start;
    u32 at = 0;            // position in the buffer
    size_t matched = 0;    // bytes of the match in progress
    u64 match_start = 0;
    for (u64 pos = 0; pos < length; ++pos) {
        if (at == 0) {
            // The last block holds only the bytes left in the area.
            const u32 count = static_cast<u32>(std::min<u64>(block, start + length - address));
            if (!read_bytes(space, buffer.data(), static_cast<u32>(address), count)) {
                c.blank_lines = 0;
                dbw_result(c, "%s", COPY_ERROR);
                return;
            }
            address += count;
        }
        const u8 byte = buffer[at];
        if (++at == block) at = 0;
        // A byte that breaks a match is not tried as the start of another.
        if (matched == 0) {
            if (byte == static_cast<u8>(pattern[0])) {
                matched = 1;
                match_start = pos;
            }
        } else if (byte == static_cast<u8>(pattern[matched])) {
            ++matched;
        } else {
            matched = 0;
        }
        if (matched == pattern.size()) {
            c.blank_lines = 0;
            dbw_result(c, "%08lX", static_cast<unsigned long>(start + match_start));
            return;
        }
    }
}

void copy(DbwCall& c, u64 base) {
    const DBW_TOKENS& t = memory_tokens();
    if (c.token_count != 4 || !t.valid[1] || !t.valid[2] || !t.valid[3]) {
        c.print_syntax = 1;
        return;
    }
    const u64 source = base + t.value[1], destination = base + t.value[2];
    // An address past 4 GB never reaches the copy.
    const bool ok = source <= PHYSICAL_LIMIT && destination <= PHYSICAL_LIMIT &&
                    QRL_phys_copy(static_cast<u32>(source), static_cast<u32>(destination), t.value[3]) == 0;
    if (ok)
        c.blank_lines = 1;
    else
        dbw_result(c, "%s", COPY_ERROR);
}
}  // namespace

u32 dbw_video_bytes(const DbwCall& c) {
    const u32 mapped = QRL_fb_mapped_bytes();
    return std::min(c.cfg->mem_size, mapped);
}

void dbw_dump_physical(DbwCall& c) { dump(c, Space::Physical, c.last_d, false); }
void dbw_dump_video(DbwCall& c) { dump(c, Space::Video, c.last_dv, false); }
void dbw_dump_video_lines(DbwCall& c) { dump(c, Space::Video, c.last_dvl, true); }
void dbw_fill_physical(DbwCall& c) { fill(c, Space::Physical); }
void dbw_fill_video(DbwCall& c) { fill(c, Space::Video); }
void dbw_search_physical(DbwCall& c) { search(c, Space::Physical); }
void dbw_search_video(DbwCall& c) { search(c, Space::Video); }
void dbw_copy_physical(DbwCall& c) { copy(c, 0); }
void dbw_copy_video(DbwCall& c) { copy(c, c.cfg->mem_aper_base); }

void dbw_xy_to_offset(DbwCall& c) {
    const DBW_TOKENS& t = memory_tokens();
    if (c.token_count != 3 || !t.valid[1] || !t.valid[2] || t.value[1] > 0xFFF || t.value[2] > 0x3FFF) {
        c.print_syntax = 1;
        return;
    }
    dbw_result(c, "offset = %08lX",
               static_cast<unsigned long>(QRL_pixel_address(static_cast<i32>(t.value[1]), static_cast<i32>(t.value[2]))));
}

void dbw_offset_to_xy(DbwCall& c) {
    const DBW_TOKENS& t = memory_tokens();
    const i32 pitch = c.cfg->pitch;
    const i32 line_bytes = c.cfg->depth == 4 ? pitch / 2 : c.cfg->depth / 8 * pitch;
    if (c.token_count != 2 || !t.valid[1] || t.value[1] > 0x800000 || line_bytes <= 0) {
        c.print_syntax = 1;
        return;
    }
    const u32 bytes = static_cast<u32>(line_bytes);
    const u32 x = t.value[1] % bytes, y = t.value[1] / bytes;
    dbw_result(c, "x         = %04X (%d)\ny         = %04X (%d)\nbytepitch = %04X (%d)", x, static_cast<int>(x), y,
               static_cast<int>(y), bytes, static_cast<int>(bytes));
}
