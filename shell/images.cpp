// Screen images: names, the saved image, the compare with its tolerance,
// marks, text file and verdict.  Every file lies in the program directory;
// a path that does not fit its buffer is a file that cannot be opened.
#include "shell/images.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "qrl/cfg.h"
#include "qrl/draw.h"
#include "qrl/pixel.h"
#include "shell/ovlmarker.h"
#include "shell/prompt.h"
#include "shell/runner.h"
#include "shell/shell.h"
#include "shell/strutil.h"

namespace {

// Reads the displayed frame buffer line by line and either writes it to an image file or compares
// it with one stored earlier. Both paths take line sizes from geometry_of and header fields from
// the same helpers, so a reference is accepted only in a mode that matches the one it was saved
// in. A compare opens the reference first, then carries buffers, counts and column flags through
// the lines in one Compare record. Column marks, text totals and the verdict need the finished
// counts and flags, so they come after the last line.
constexpr size_t PATH_CHARS = sizeof(SHELL_VAR::program_dir) + SHELL_IMAGE_NAME_CHARS;
constexpr i32 MAX_COMPARED_PIXELS = 2048;
constexpr i16 IMAGE_BEGAN_VISUAL_FAILURE = 2;
constexpr i16 STATE_PASSED = 1;
constexpr int LETTER_MAPS = 26;  // maps 0 to 25 are written as one letter
constexpr u32 DUMP_BYTES = 16;   // bytes per row of the 'C' file
constexpr u8 IMAGE_TAG[5] = {'_', 'I', 'M', 'G', 0};  // an image file's first bytes
const char* const STAR_LINE = "**************************************\n";

// The displayed image of a mode: depth for the tolerance (15 for 16-bit
// 555), bytes per pixel, the line sizes and the lines an image holds.
struct Geometry {
    i16 depth = 0;          // 15 for a 16-bit 555 mode
    u32 pixel_bytes = 0;    // 0 below 8 bpp
    u32 byte_pitch = 0;     // bytes from one frame-buffer line to the next
    u32 line_bytes = 0;     // displayed bytes of a line, as stored
    u32 compared_bytes = 0; // bytes of a screen line compared
    i32 lines = 0;
    u32 fb_base = 0;        // frame-buffer offset of pixel (0, 0)
};

Geometry geometry_of(const TEST* t) {
    const QRL_CFG& c = *t->cfg;
    Geometry g;
    // 15 serves the tolerance and the text header only; the byte sizes below use the mode's own
    // 16, since a 555 pixel still fills two bytes.
    g.depth = c.depth == 16 && c.pixel_format == PIXFMT_555 ? 15 : c.depth;
    g.pixel_bytes = static_cast<u32>(c.depth) / 8;
    // The pitch counts pixels: 1024 at 16 bpp gives 2048 bytes.
    g.byte_pitch = static_cast<u32>(c.pitch) * static_cast<u32>(c.depth) / 8;
    g.line_bytes = static_cast<u32>(c.xres) * static_cast<u32>(c.depth) / 8;
    // Depth times 256 is the size of 2048 pixels in bytes, 4096 at 16 bpp and 8192 at 32; a longer
    // pitch is compared only that far.
    const u32 widest = static_cast<u32>(c.depth) * (MAX_COMPARED_PIXELS / 8);
    g.compared_bytes = g.byte_pitch < widest ? g.byte_pitch : widest;
    g.lines = t->image_height > 0 ? t->image_height : c.yres;
    g.fb_base = QRL_pixel_address(0, 0);
    return g;
}

// Format code of the image header by depth and pixel format.
u16 format_code(const QRL_CFG& c) {
    // Modes of equal depth get different codes, so a 555 image (3) is refused in another 16-bit
    // mode (4).
    switch (c.depth) {
        case 8: return c.pixel_format == PIXFMT_332 ? 7 : 2;
        case 16: return c.pixel_format == PIXFMT_555 ? 3 : 4;
        case 24: return 5;
        case 32: return 6;
        default: return 0;
    }
}

u16 header_pixel_bytes(const QRL_CFG& c) {
    return c.depth == 8 || c.depth == 16 || c.depth == 24 || c.depth == 32 ? static_cast<u16>(c.depth / 8) : 0;
}

// Low byte first, bits above 16 dropped: 640 (0x0280) is stored as 80 02.
void put16(u8* p, u32 v) {
    p[0] = static_cast<u8>(v);
    p[1] = static_cast<u8>(v >> 8);
}
u32 get16(const u8* p) { return static_cast<u32>(p[0]) | static_cast<u32>(p[1]) << 8; }

// The tag with its zero fills bytes 0 to 4, four 16-bit fields follow at 5, 7, 9 and 11, and the
// rest stays zero. image_fits_mode reads the same offsets, so the two must change together.
void build_header(u8 (&h)[SHELL_IMAGE_HEADER_BYTES], const QRL_CFG& c, i32 lines) {
    for (u8& b : h) b = 0;
    std::memcpy(h, IMAGE_TAG, sizeof IMAGE_TAG);
    put16(h + 5, format_code(c));
    put16(h + 7, header_pixel_bytes(c));
    put16(h + 9, static_cast<u32>(c.xres));
    put16(h + 11, static_cast<u32>(lines));
}

// A stored image fits the mode when its header carries the image tag and
// names the mode's format, width, pixel size and line count, and the file
// holds all those lines.
bool image_fits_mode(FILE* f, const QRL_CFG& c, const Geometry& g) {
    u8 h[SHELL_IMAGE_HEADER_BYTES];
    if (std::fread(h, 1, sizeof h, f) != sizeof h) return false;
    if (std::memcmp(h, IMAGE_TAG, sizeof IMAGE_TAG) != 0) return false;
    if (get16(h + 5) != format_code(c) || get16(h + 7) != header_pixel_bytes(c) ||
        get16(h + 9) != static_cast<u32>(c.xres) || get16(h + 11) != static_cast<u32>(g.lines))
        return false;
    // The size check moves to the end of the file and back, because compare_line expects the next
    // read to give the first stored line. A 640 x 480 image at 16 bpp needs 32 + 1280 * 480 =
    // 614432 bytes; a longer file is accepted too.
    const long here = std::ftell(f);
    if (std::fseek(f, 0, SEEK_END) != 0) return false;
    const long size = std::ftell(f);
    if (std::fseek(f, here, SEEK_SET) != 0) return false;
    return size >= here + static_cast<long>(g.line_bytes) * g.lines;
}

// The file's path in the program directory; false when it does not fit.
bool image_path(TEST* t, char kind, char (&path)[PATH_CHARS]) {
    char name[SHELL_IMAGE_NAME_CHARS];
    shell_image_file_name(t, name, kind);
    // snprintf returns the length the whole path would have, so a result of sizeof path or more
    // means it was cut. The cut text is still zero-terminated, and the save hands it to
    // shell_output_failed.
    const int n = std::snprintf(path, sizeof path, "%s%s", t->var->program_dir, name);
    return n > 0 && static_cast<size_t>(n) < sizeof path;
}

// One pixel of `bytes` bytes, little-endian.
u32 pixel_at(const u8* p, u32 bytes) {
    u32 v = 0;
    for (u32 i = 0; i < bytes; ++i) v |= static_cast<u32>(p[i]) << (8 * i);
    return v;
}

struct Channels {
    u32 blue, green, red, alpha;
};

// Channels are shifted up to the 8-bit scale with their low bits zero, so the smallest step is 8
// for a 5-bit channel, 4 for the 6-bit green and 64 for the 2-bit blue. A tolerance of 7 thus
// allows one step of green at depth 16 but none of red or blue.
Channels channels(u32 p, i16 depth) {
    switch (depth) {
        case 8: return {(p & 3) * 64, ((p >> 2) & 7) << 5, p & 0xE0, 0};
        case 15: return {(p & 31) << 3, ((p >> 5) & 31) << 3, ((p >> 10) & 31) << 3, p >> 15 & 1};
        case 16: return {(p & 31) << 3, ((p >> 5) & 63) << 2, ((p >> 11) & 31) << 3, 0};
        case 24: return {p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF, 0};
        default: return {p & 0xFF, (p >> 8) & 0xFF, (p >> 16) & 0xFF, p >> 24};
    }
}

// The smaller value is taken from the larger, since an unsigned difference would otherwise wrap to
// a huge number.
bool close_enough(u32 a, u32 b, u32 tolerance) { return (a > b ? a - b : b - a) <= tolerance; }

// ---------------------------------------------------------------------------
// The compare
// ---------------------------------------------------------------------------

struct Compare {
    explicit Compare(TEST* test) : t(test), cfg(*test->cfg), g(geometry_of(test)) {}
    TEST* t;
    const QRL_CFG& cfg;
    Geometry g;
    // Compare has no destructor that closes these two; shell_dump_screen_compare does. A null text
    // means no text file is written.
    FILE* ref = nullptr;
    FILE* text = nullptr;
    // The lengths differ: screen holds compared_bytes, stored only line_bytes, so an index past
    // the displayed width is valid in screen alone.
    std::vector<u8> screen, stored;
    std::vector<u8> bad_column;  // per compared pixel
    std::vector<u8> judged;      // pixels of the current line judged bad or very bad
    long bad = 0, very_bad = 0, multiple = 0;
    bool any_bad_line = false;
    // Only the low byte counts, which covers the whole range of an 8-bit channel difference.
    u32 compdelta() const { return t->var->comp_delta & 0xFF; }
    u32 thresdelta() const { return t->var->thres_delta & 0xFF; }
    u32 pixels() const {
        if (g.pixel_bytes == 0) return 0;  // below 8 bpp every pixel matches
        // Padding is left out of the pixel compare: width 640 and pitch 1024 at 16 bpp give the
        // smaller of 2048 and 1280 bytes, hence 640 pixels.
        const u32 bytes = g.compared_bytes < g.line_bytes ? g.compared_bytes : g.line_bytes;
        return bytes / g.pixel_bytes;
    }
};

// The marker surface starts two screens before the end of video memory.
void show_marker(const TEST* t) {
    const QRL_CFG& c = *t->cfg;
    const u32 screens = 2 * static_cast<u32>(c.yres);
    if (c.max_lines < screens) return;
    shell_overlay_marker_on(c.max_lines - screens, t->var->ovl_marker_color);
}

void write_text_header(Compare& k) {
    FILE* f = k.text;
    const TEST* t = k.t;
    std::fputs(STAR_LINE, f);
    std::fprintf(f, "Test selection = %d\n", t->index + 1);
    if (t->screen_map < LETTER_MAPS)
        std::fprintf(f, "Screen map     = %c\n", 'A' + t->screen_map);
    else
        std::fprintf(f, "Screen map     = %03d\n", t->screen_map);
    std::fprintf(f, "Mode           = %d x %d - %d bpp\n", k.cfg.xres, k.cfg.yres, k.g.depth);
    std::fprintf(f, "Mode depth     = %d\n", k.cfg.pixel_format);
    std::fprintf(f, "Pitch          = %d\n", k.cfg.pitch);
    std::fprintf(f, "Byte pitch     = %d\n", static_cast<int>(k.g.byte_pitch));
    std::fprintf(f, "Max bytes/line = %d\n", static_cast<int>(k.g.compared_bytes));
    std::fprintf(f, "Bytes per line = %d\n", static_cast<int>(k.g.line_bytes));
    std::fprintf(f, "Tiled Y res    = %d\n", k.cfg.surface_height);
    std::fprintf(f, "Height         = %d\n", static_cast<int>(k.g.lines));
    std::fputs(STAR_LINE, f);
}

// The bytes of a bad line, 16 a row: the displayed part against the stored
// image, the part beyond the width against zero.
void write_text_line(Compare& k, i32 line) {
    FILE* f = k.text;
    std::fprintf(f, "\n-------- Line %d --------\n", static_cast<int>(line) + 1);
    const u32 line_offset = k.g.fb_base + static_cast<u32>(line) * k.g.byte_pitch;
    for (u32 row = 0; row < k.g.compared_bytes; row += DUMP_BYTES) {
        const u32 end = row + DUMP_BYTES < k.g.compared_bytes ? row + DUMP_BYTES : k.g.compared_bytes;
        // The row's first byte decides the label, so a row that straddles the displayed width is
        // headed ON.
        const bool on = row < k.g.line_bytes;
        std::fprintf(f, on ? "\nON : Byte Offset = %08lX\n" : "\nOFF: Byte Offset = %08lX\n",
                     static_cast<unsigned long>(line_offset + row));
        std::fputs("Expected: ", f);
        // Past the displayed width the expected byte is a literal zero, because stored ends there.
        for (u32 b = row; b < end; ++b) std::fprintf(f, " %02X,", b < k.g.line_bytes ? k.stored[b] : 0);
        std::fputs("\nRead    : ", f);
        for (u32 b = row; b < end; ++b) {
            const u8 expected = b < k.g.line_bytes ? k.stored[b] : 0;
            // The star marks an exact byte difference without the tolerance, so a starred byte can
            // belong to a pixel that was accepted.
            std::fprintf(f, k.screen[b] != expected ? "*%02X," : " %02X,", k.screen[b]);
        }
        std::fputs("\n", f);
    }
}

// One line: the pixels of the displayed width by the tolerance, the bytes
// beyond it against zero; the counts, the marker and the line's mark.
void compare_line(Compare& k, i32 line) {
    const Geometry& g = k.g;
    // The line is copied before its mark is drawn, so the mark cannot be taken for a bad pixel.
    QRL_fb_to_cpu(k.screen.data(), g.fb_base + static_cast<u32>(line) * g.byte_pitch, g.compared_bytes);
    if (std::fread(k.stored.data(), 1, g.line_bytes, k.ref) != g.line_bytes) return;
    const SHELL_CL* c = k.t->cl;
    bool line_bad = false, off_screen_bad = false;
    const u32 n = k.pixels();
    for (u32 p = 0; p < n; ++p) {
        const u32 want = pixel_at(&k.stored[p * g.pixel_bytes], g.pixel_bytes);
        const u32 got = pixel_at(&k.screen[p * g.pixel_bytes], g.pixel_bytes);
        const bool outside = !shell_pixel_within_tolerance(want, got, g.depth, k.compdelta());
        // Column and line marks follow the compare tolerance alone; the very-bad test below
        // affects only the counts and the overlay marker.
        if (outside) line_bad = true, k.bad_column[p] = 1;
        k.judged[p] = 0;
        // A pixel enters one count at most. With tolerances of 8 and 32, a channel difference of
        // 40 is very bad, 16 is bad and 8 is neither.
        if (c->vbpixthres && !shell_pixel_within_tolerance(want, got, g.depth, k.thresdelta())) {
            ++k.very_bad;
            k.judged[p] = 1;
        } else if (outside) {
            ++k.bad;
            k.judged[p] = 1;
        }
        if (c->ovlmarker && k.judged[p]) shell_overlay_marker_plot(static_cast<i32>(p), line);
    }
    // This needs a second pass because a pixel's right neighbour must be judged first. Judged
    // pixels 4, 5, 6 and 9 add three: 9 stands alone.
    if (c->multipixthres)
        for (u32 p = 0; p < n; ++p)
            if (k.judged[p] && ((p > 0 && k.judged[p - 1]) || (p + 1 < n && k.judged[p + 1]))) ++k.multiple;
    // Nonzero padding makes the line bad but enters no count, so it shows in the marks and the
    // text file without changing the verdict.
    for (u32 b = g.line_bytes; b < g.compared_bytes; ++b)
        if (k.screen[b] != 0) line_bad = off_screen_bad = true;
    if (!line_bad) return;
    k.any_bad_line = true;
    // The padding colour wins when a line has both kinds of error.
    if (k.cfg.xres >= 5) fb_fill_rect(k.cfg.xres - 5, line, 5, 1, off_screen_bad ? k.t->color9 : k.t->color15, &k.cfg);
    if (k.text != nullptr) write_text_line(k, line);
}

// Runs after the last line, since the marks cover the bottom three screen lines, which are
// compared as well.
void mark_bad_columns(Compare& k) {
    if (!k.any_bad_line || k.cfg.yres < 3) return;
    for (u32 p = 0; p < k.bad_column.size(); ++p)
        if (k.bad_column[p]) fb_fill_rect(static_cast<i32>(p), k.cfg.yres - 3, 1, 3, k.t->color15, &k.cfg);
}

void write_text_totals(Compare& k) {
    const SHELL_CL* c = k.t->cl;
    std::fprintf(k.text, "\nTotal bad on-screen pixel count = %ld\n", k.bad);
    if (c->vbpixthres) std::fprintf(k.text, "\nTotal very bad on-screen pixel count = %ld\n", k.very_bad);
    if (c->multipixthres) std::fprintf(k.text, "\nTotal very bad on-screen pixel count = %ld\n", k.multiple);
}

// judge never resets the maxima, so they carry on from one compare to the next.
void raise(i32& max, i32 value) {
    if (value > max) max = value;
}

// `thres`: the counts kept and the sub-test judged.
void judge(Compare& k) {
    TEST* t = k.t;
    SHELL_VAR* v = t->var;
    const SHELL_CL* c = t->cl;
    v->pix_count = static_cast<i32>(k.bad);
    v->vbpix_count = static_cast<i32>(k.very_bad);
    v->multipix_count = static_cast<i32>(k.multiple);
    raise(v->pix_max, v->pix_count);
    raise(v->vbpix_max, v->vbpix_count);
    raise(v->multipix_max, v->multipix_count);
    // A count equal to its threshold passes. Two adjoining pixels add 2 to multiple, so its
    // threshold is doubled: a value of 1 lets 2 through and fails 3.
    const bool failed = k.bad > v->pix_thres || (c->vbpixthres && k.very_bad > v->vbpix_thres) ||
                        (c->multipixthres && k.multiple > 2L * v->multipix_thres);
    // A failure is recorded in began and a pass in subtest_state; each leaves the other field as
    // it was.
    if (failed)
        t->began = IMAGE_BEGAN_VISUAL_FAILURE;
    else
        t->subtest_state = STATE_PASSED;
}

// No usable reference: no compare and no counts; with `thres` a visual
// failure with the missing-reference flag.
void reference_missing(TEST* t) {
    if (!t->cl->thres_given) return;
    t->cl->image_error_seen = 1;
    t->began = IMAGE_BEGAN_VISUAL_FAILURE;
}

// Null covers a path that does not fit, a file that does not open and an image of another mode.
// Otherwise the caller must close the file, which stands at its first stored line.
FILE* open_reference(TEST* t, const Geometry& g) {
    char path[PATH_CHARS];
    if (!image_path(t, 'R', path)) return nullptr;
    FILE* f = shell_open_file(path, "rb");
    if (f == nullptr) return nullptr;
    if (image_fits_mode(f, *t->cfg, g)) return f;
    std::fclose(f);
    return nullptr;
}

FILE* open_text(TEST* t) {
    char path[PATH_CHARS];
    if (!t->cl->gencmp || !image_path(t, 'C', path)) return nullptr;
    return shell_open_file(path, "w+");
}

}  // namespace

void shell_image_file_name(TEST* t, char* name, char kind) {
    const int slot = t->slot, map = t->screen_map, test = t->index + 1;
    const bool letter = map >= 0 && map < LETTER_MAPS;
    const char map_letter = static_cast<char>('A' + map);
    const size_t n = SHELL_IMAGE_NAME_CHARS;
    // The extension replaces the test number, so tests with the same slot and map share one file
    // name. Slot 5, map 2 and index 2 give R005C.3 without it; map 26 gives R005026.3.
    if (t->cl->dumpext) {
        const char* ext = t->var->dump_ext;
        if (letter)
            std::snprintf(name, n, "%c%03d%c.%.3s", kind, slot, map_letter, ext);
        else
            std::snprintf(name, n, "%c%03d%03d.%.3s", kind, slot, map, ext);
    } else if (letter) {
        std::snprintf(name, n, "%c%03d%c.%d", kind, slot, map_letter, test);
    } else {
        std::snprintf(name, n, "%c%03d%03d.%d", kind, slot, map, test);
    }
}

i16 shell_save_screen_image(TEST* t) {
    const Geometry g = geometry_of(t);
    char path[PATH_CHARS];
    // The compare reads only 'R', so saving under 'F' leaves the reference as it is.
    if (!image_path(t, t->cl->genref_mode == 2 ? 'F' : 'R', path)) {
        shell_output_failed(t->cl, path);
        return 0;
    }
    FILE* f = shell_open_file(path, "w+b");
    if (f == nullptr) {
        shell_output_failed(t->cl, path);
        return 0;
    }
    u8 header[SHELL_IMAGE_HEADER_BYTES];
    build_header(header, *t->cfg, g.lines);
    bool written = std::fwrite(header, 1, sizeof header, f) == sizeof header;
    std::vector<u8> line(g.line_bytes);
    for (i32 y = 0; written && y < g.lines; ++y) {
        // Only the displayed bytes are stored, without the padding up to the pitch.
        QRL_fb_to_cpu(line.data(), g.fb_base + static_cast<u32>(y) * g.byte_pitch, g.line_bytes);
        written = std::fwrite(line.data(), 1, line.size(), f) == line.size();
    }
    // fclose stands first so that it runs even after a failed write; it can also report an error
    // in data still buffered.
    written = std::fclose(f) == 0 && written;
    if (!written) shell_output_failed(t->cl, path);
    return written ? 1 : 0;
}

void shell_dump_screen_compare(TEST* t) {
    if (t->cl->ovlmarker) show_marker(t);
    Compare k(t);
    // The reference comes before the text file: opening that one empties it, so without a
    // reference an earlier 'C' file survives.
    k.ref = open_reference(t, k.g);
    if (k.ref == nullptr) {
        reference_missing(t);
        return;
    }
    k.text = open_text(t);
    if (k.text != nullptr) write_text_header(k);
    k.screen.assign(k.g.compared_bytes, 0);
    k.stored.assign(k.g.line_bytes, 0);
    k.bad_column.assign(k.pixels(), 0);
    k.judged.assign(k.pixels(), 0);
    // Lines must go in ascending order, because each call reads the next stored line from where
    // the last one stopped.
    for (i32 line = 0; line < k.g.lines; ++line) compare_line(k, line);
    mark_bad_columns(k);
    std::fclose(k.ref);
    if (k.text != nullptr) {
        write_text_totals(k);
        std::fclose(k.text);
    }
    if (t->cl->thres_given) judge(k);
}

i16 shell_pixel_within_tolerance(u32 reference, u32 screen, i16 depth, u32 tolerance) {
    // An unsupported depth counts as a match. At depth 16, 0xF800 against 0xF000 is red 248
    // against 240, which passes at tolerance 8 and fails at 7.
    if (depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32) return 1;
    const Channels a = channels(reference, depth), b = channels(screen, depth);
    const bool colours = close_enough(a.blue, b.blue, tolerance) && close_enough(a.green, b.green, tolerance) &&
                         close_enough(a.red, b.red, tolerance);
    return colours && a.alpha == b.alpha ? 1 : 0;
}

void shell_install_images() {
    SHELL_PROMPT_SERVICES& svc = shell_prompt_services;
    svc.image_file_name = shell_image_file_name;
    svc.save_screen_image = shell_save_screen_image;
    svc.dump_screen_compare = shell_dump_screen_compare;
    svc.overlay_marker_toggle = shell_overlay_marker_toggle;
    svc.overlay_marker_off = shell_overlay_marker_off;
}
