// The register debugger's support services.
#include "qrl/dbwsupport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "qrl/cfg.h"
#include "qrl/dbwparse.h"
#include "qrl/dpmi.h"
#include "qrl/draw.h"
#include "qrl/palette.h"
#include "qrl/pcilib.h"
#include "qrl/pixel.h"
#include "platform/platform.h"

// ---------------------------------------------------------------------------
// The command line
// ---------------------------------------------------------------------------
int dbw_tokenize(const char* line, DBW_TOKENS* tokens) {
    // Clearing everything first terminates each token's text, since at most 79 of its 80
    // characters are copied below, and leaves the unused slots empty and not valid.
    std::memset(tokens, 0, sizeof *tokens);
    int count = 0;
    const char* p = line;
    while (count < DBW_MAX_TOKENS) {
        while (*p == ' ') ++p;
        if (*p == '\0') break;
        const char* start = p;
        if (*p == '"') {
            // The closing quote ends the token even if no blank follows, and without a closing
            // quote the token takes the rest of the line. The quotes stay in the text, where
            // dbw_unquote expects them.
            const char* close = std::strchr(p + 1, '"');
            p = close ? close + 1 : p + std::strlen(p);
        } else {
            while (*p && *p != ' ') ++p;
        }
        // An overlong token is cut to 79 characters, but p has already passed all of it, so the
        // remainder does not turn up as another token.
        const size_t n = std::min<size_t>(static_cast<size_t>(p - start), sizeof tokens->text[0] - 1);
        std::memcpy(tokens->text[count], start, n);
        // A token that is not a number is no error here: it gets valid = 0, and the command
        // handlers check that flag for the arguments they need as numbers.
        dbw_eval(tokens->text[count], &tokens->value[count], &tokens->valid[count]);
        ++count;
    }
    return count;
}

// ---------------------------------------------------------------------------
// Physical memory
// ---------------------------------------------------------------------------
void QRL_mem_copy(const void* source, void* destination, u32 bytes) {
    const u8* s = static_cast<const u8*>(source);
    u8* d = static_cast<u8*>(destination);
    const u32 dwords = bytes / 4;
    for (u32 i = 0; i < dwords; ++i) std::memcpy(d + 4 * i, s + 4 * i, 4);
    // The leftover bytes start where the dwords ended: for 10 bytes, two dwords cover 0 to 7 and
    // this loop copies 8 and 9.
    for (u32 i = 4 * dwords; i < bytes; ++i) d[i] = s[i];
}

namespace {
// The first megabyte is mapped one to one by the DOS extender.
constexpr u32 LOW_MEMORY_END = 0x100000;

// A physical range as a linear one: used directly in the first megabyte,
// else mapped for the copy.  0 when it cannot be reached in full.
// A range that starts in it and runs beyond is mapped like any other.
struct PhysicalWindow {
    u32 linear = 0;
    bool ok = false;
    bool mapped = false;
    PhysicalWindow(u32 physical, u32 bytes) {
        // The sum is formed in 64 bits because it could wrap in 32: FFFFF000h with 1000h bytes
        // ends exactly at 4 GB and is accepted, while one byte more is refused.
        const u64 end = u64(physical) + bytes;
        if (end > 0x100000000ull) return;  // the count runs past the 4 GB space
        if (end <= LOW_MEMORY_END) {
            linear = physical;
            ok = true;
            return;
        }
        linear = dpmi_map_physical(physical, bytes);
        // A linear address of 0 means the mapping failed, so mapped is set just when there is
        // something to release.
        ok = mapped = linear != 0;
    }
    // Releases the mapping on every way out of the calling function. Low memory was used directly
    // and is left alone. The window must therefore outlive the copy made through it.
    ~PhysicalWindow() {
        if (mapped) dpmi_unmap_physical(linear);
    }
};
}  // namespace

int QRL_phys_read(void* destination, u32 physical, u32 bytes) {
    // An empty transfer succeeds before the address is looked at, so even an unreachable address
    // gives 0 here.
    if (bytes == 0) return 0;
    const PhysicalWindow w(physical, bytes);
    if (!w.ok) return 1;
    QRL_mem_copy(plat_lin(w.linear), destination, bytes);
    return 0;
}

int QRL_phys_write(const void* source, u32 physical, u32 bytes) {
    if (bytes == 0) return 0;
    const PhysicalWindow w(physical, bytes);
    if (!w.ok) return 1;
    QRL_mem_copy(source, plat_lin(w.linear), bytes);
    return 0;
}

// Both windows are open at the same time. If the destination cannot be reached, nothing has been
// copied yet and the source window is released by its destructor on return.
int QRL_phys_copy(u32 physical_source, u32 physical_destination, u32 bytes) {
    if (bytes == 0) return 0;
    const PhysicalWindow from(physical_source, bytes);
    if (!from.ok) return 1;
    const PhysicalWindow to(physical_destination, bytes);
    if (!to.ok) return 1;
    QRL_mem_copy(plat_lin(from.linear), plat_lin(to.linear), bytes);
    return 0;
}

// ---------------------------------------------------------------------------
// Mouse and hardware cursor
// ---------------------------------------------------------------------------
namespace {
struct ColourPair {
    u32 color0, color1;
};
// F1 steps through these pairs in order and wraps after the last. Entry 0, black with white, is
// the one mouse_reset returns to.
constexpr ColourPair CURSOR_COLOURS[] = {
    {0x000000, 0xFFFFFF}, {0xFFFFFF, 0x000000}, {0x0000FF, 0xFFFFFF}, {0x00FF00, 0xFFFFFF}, {0xFF0000, 0xFFFFFF},
    {0xFFFFFF, 0x0000FF}, {0xFFFFFF, 0x00FF00}, {0xFFFFFF, 0xFF0000}, {0x0000FF, 0x000000}, {0x00FF00, 0x000000},
    {0xFF0000, 0x000000}, {0x000000, 0x0000FF}, {0x000000, 0x00FF00}, {0x000000, 0xFF0000},
};
constexpr int COLOUR_PAIRS = sizeof CURSOR_COLOURS / sizeof CURSOR_COLOURS[0];
constexpr i16 SHAPE_SIZES[] = {16, 32, 64};
constexpr int SHAPES = 3;

i16 colour_index = 0;
i16 shape_index = 0;

// The same structure carries the registers in and out. BX goes in as 0, so this helper suits
// driver functions that take their arguments in CX and DX.
REGS mouse_call(u16 function, u16 cx = 0, u16 dx = 0) {
    REGS r{};
    r.w.ax = function;
    r.w.cx = cx;
    r.w.dx = dx;
    int386(0x33, &r, &r);
    return r;
}

i16 line_factor() { return dbw_state.line_factor > 0 ? dbw_state.line_factor : 1; }

// The hardware cursor of the CRTC the debugger follows; null when it follows
// none or the display code offers no cursor there.
const QRL_HWCURSOR* followed_cursor() {
    if (dbw_state.crtc != 1 && dbw_state.crtc != 2) return nullptr;
    return qrl_hooks.cursors[dbw_state.crtc - 1];
}

// Just the vertical position is scaled by the line factor; x goes through unchanged. Without a
// followed cursor the call does nothing.
void move_followed_cursor(i32 x, i32 y) {
    if (const QRL_HWCURSOR* cursor = followed_cursor()) cursor->set_position(x, y * line_factor());
}

// A hollow cross-hair in the cursor's 2-bit pixels (00 colour 0, 01 colour 1,
// 10 transparent), four pixels a byte, most significant first.
void cross_hair(i16 size, u8* image) {
    const int row_bytes = size / 4;
    // AAh is 10 10 10 10 in binary, four transparent pixels, so whatever the bars do not cover
    // stays see-through.
    std::memset(image, 0xAA, static_cast<size_t>(row_bytes * size));
    // For size 32 this gives mid 16, gap 4 and half_bar 2: the bars are open from 13 to 19 along
    // their length and run from 13 to 18 across, six pixels of which the outer two are the edge.
    const int mid = size / 2, gap = size / 8, half_bar = size / 16 > 0 ? size / 16 : 1;
    auto put = [&](int x, int y, u8 v) {
        u8& b = image[y * row_bytes + x / 4];
        // The leftmost pixel of a byte sits in its top bits: x % 4 = 0 gives shift 6, and x % 4 =
        // 3 gives shift 0.
        const int shift = 6 - 2 * (x % 4);
        b = static_cast<u8>((b & ~(3 << shift)) | (v << shift));
    };
    for (int a = 0; a < size; ++a) {
        if (a > mid - gap && a < mid + gap) continue;  // open at the centre
        for (int w = -half_bar - 1; w <= half_bar; ++w) {
            const int c = mid + w;
            if (c < 0 || c >= size) continue;
            const u8 v = (w == -half_bar - 1 || w == half_bar) ? 0 : 1;  // edged with colour 0
            // Writing each point with its coordinates swapped as well draws the vertical and the
            // horizontal bar in one pass.
            put(c, a, v);
            put(a, c, v);
        }
    }
}

// Changes the colours alone and leaves the image and shape in place; define_cursor_shape sends the
// colours again together with a new shape.
void set_cursor_colours() {
    const ColourPair& p = CURSOR_COLOURS[colour_index];
    if (const QRL_HWCURSOR* cursor = followed_cursor()) cursor->set_colors(p.color0, p.color1);
}

void define_cursor_shape(const QRL_CFG* cfg) {
    if (dbw_state.crtc != 1 && dbw_state.crtc != 2) return;
    const i16 size = SHAPE_SIZES[shape_index];
    // Room for the largest shape: 64 lines of 64 / 4 = 16 bytes. A larger entry in SHAPE_SIZES
    // needs a larger buffer.
    u8 image[64 * 16];
    cross_hair(size, image);
    // The image is placed in the frame buffer from the start of the line eight above max_lines, so
    // anything drawn there is overwritten.
    const u32 offset = QRL_pixel_address(0, static_cast<i32>(cfg->max_lines) - 8);
    QRL_cpu_to_fb(image, offset, static_cast<u32>(size / 4 * size));
    const ColourPair& p = CURSOR_COLOURS[colour_index];
    // The hot spot is the middle of the image, which is also where cross_hair centres its bars.
    const i16 hot = static_cast<i16>(size / 2);
    if (const QRL_HWCURSOR* cursor = followed_cursor()) {
        // The cursor is switched off while its address, size and colours are replaced, and comes
        // back on even if it was off before the call.
        cursor->disable();
        cursor->define(offset, size, size, hot, hot, p.color0, p.color1, image);
        cursor->enable();
    }
}

// Both step helpers compute and clamp in int before narrowing to i16, so a step of 4 from position
// 3 ends at 0 and not at -1.
i16 step_down(i16 v, int by) { return static_cast<i16>(v - by < 0 ? 0 : v - by); }
i16 step_up(i16 v, int by, int limit) { return static_cast<i16>(v + by > limit ? limit : v + by); }
}  // namespace

int mouse_color_index() { return colour_index; }
int mouse_shape_index() { return shape_index; }

// Function 0 answers FFFFh in AX when a mouse driver is installed and 0 when not, so the top bit
// tells them apart. The colour and shape choices return to 0 in either case.
int mouse_reset() {
    colour_index = 0;
    shape_index = 0;
    return (mouse_call(0x0000).w.ax & 0x8000) ? 1 : 0;
}

// The driver works in units of an eighth of a pixel, which mouse_track_cursor shifts away again.
// Functions 7 and 8 set the horizontal and vertical limits, from 0 in CX to the maximum in DX, and
// function 0Fh sets the movement ratio for the two directions.
void mouse_set_range(i16 width, i16 height) {
    mouse_call(0x0007, 0, static_cast<u16>(width * 8));
    mouse_call(0x0008, 0, static_cast<u16>(height * 8));
    mouse_call(0x000F, 1, 2);
}

// The position comes back in the driver's own units, eight to a pixel once mouse_set_range has
// scaled the range; mouse_track_cursor is the version that converts it.
void mouse_get_state(u16* buttons, i16* x, i16* y) {
    const REGS r = mouse_call(0x0003);
    *buttons = r.w.bx;
    *x = static_cast<i16>(r.w.cx);
    *y = static_cast<i16>(r.w.dx);
}

void mouse_track_cursor(u16* buttons, i16* x, i16* y) {
    mouse_get_state(buttons, x, y);
    *x = static_cast<i16>(*x >> 3);
    *y = static_cast<i16>(*y >> 3);
    // The last position is kept in dbw_state, so polling a mouse at rest does not touch the cursor
    // hardware.
    if (*x == dbw_state.mouse_x && *y == dbw_state.mouse_y) return;
    dbw_state.mouse_x = *x;
    dbw_state.mouse_y = *y;
    move_followed_cursor(*x, *y);
}

// The position is read back after it is set, so the cursor goes where the driver actually put the
// mouse, within its range.
void mouse_set_position(i16 x, i16 y) {
    mouse_call(0x0004, static_cast<u16>(x * 8), static_cast<u16>(y * 8));
    u16 buttons = 0;
    i16 cx = 0, cy = 0;
    mouse_track_cursor(&buttons, &cx, &cy);
    // mouse_track_cursor skips the move when the position equals the last one, so this call places
    // the cursor in that case too.
    move_followed_cursor(cx, cy);
}

void mouse_center(const i16 size[2]) { mouse_set_position(static_cast<i16>(size[0] / 2), static_cast<i16>(size[1] / 2)); }

// Movement keys are recognised by scan code, and the ASCII code then selects the step: a keypad
// arrow that delivers its digit moves 4 pixels, otherwise 1. The position is updated in the
// caller's variables and the cursor is moved once at the end, whatever the key was.
void mouse_move_cursor(int use_mouse, u16* ascii, u16* scan, i16* x, i16* y, i16* done, i16 cursor_width,
                       i16 cursor_height, const QRL_CFG* cfg) {
    QRL_read_key(ascii, scan);
    // The limits keep the whole cursor on the screen: 640 pixels across with a cursor 16 wide
    // allow x up to 623.
    const int x_limit = cfg->xres - cursor_width - 1;
    const int y_limit = cfg->yres - cursor_height - 1;
    const char c = static_cast<char>(*ascii);
    switch (*scan) {
        case 0x48: if (*y > 0) *y = step_down(*y, c == '8' ? 4 : 1); break;
        case 0x50: if (*y < y_limit) *y = step_up(*y, c == '2' ? 4 : 1, y_limit); break;
        case 0x4B: if (*x > 0) *x = step_down(*x, c == '4' ? 4 : 1); break;
        case 0x4D: if (*x < x_limit) *x = step_up(*x, c == '6' ? 4 : 1, x_limit); break;
        case 0x47: *x = 0; *y = 0; break;
        case 0x4F: *x = 0; *y = static_cast<i16>(y_limit); break;
        case 0x49: *x = static_cast<i16>(x_limit); *y = 0; break;
        case 0x51: *x = static_cast<i16>(x_limit); *y = static_cast<i16>(y_limit); break;
        case 0x2E: *x = static_cast<i16>(cfg->xres / 2); *y = static_cast<i16>(cfg->yres / 2); break;
        case 0x01: *done = 1; break;
        case 0x3B:
            colour_index = static_cast<i16>((colour_index + 1) % COLOUR_PAIRS);
            set_cursor_colours();
            break;
        case 0x3C:
            // A new shape means a new image, so the whole cursor is defined again, whereas the
            // colour key above just sends two colours.
            shape_index = static_cast<i16>((shape_index + 1) % SHAPES);
            define_cursor_shape(cfg);
            break;
        default: break;
    }
    // With a mouse the driver has to learn the new position as well, or the next mouse reading
    // would pull the cursor back to the old one.
    if (use_mouse)
        mouse_set_position(*x, *y);
    else
        move_followed_cursor(*x, *y);
}

// ---------------------------------------------------------------------------
// PCI configuration and model-specific register commands
// ---------------------------------------------------------------------------
namespace {
using namespace dbw_number;

struct Width {
    int bytes;
    const char* read_format;
    const char* write_format;
    u32 mask;
};
constexpr Width DWORD_WIDTH{4, "PCI read [bn=%02X,dn=%02X]: %08lX", "PCI write [bn=%02X,dn=%02X]: %08lX", 0xFFFFFFFFu};
constexpr Width WORD_WIDTH{2, "PCI read [bn=%02X,dn=%02X]: %04X", "PCI write [bn=%02X,dn=%02X]: %04X", 0xFFFFu};
constexpr Width BYTE_WIDTH{1, "PCI read [bn=%02X,dn=%02X]: %02X", "PCI write [bn=%02X,dn=%02X]: %02X", 0xFFu};

// Byte commands fall under the default, so a command number added for another width needs its own
// case here.
const Width& width_of(i16 command) {
    switch (command) {
        case PCIRD: case PCIWD: case PCIRMWD: return DWORD_WIDTH;
        case PCIRW: case PCIWW: case PCIRMWW: return WORD_WIDTH;
        default: return BYTE_WIDTH;
    }
}

// The narrower reads go through a local of the right size, which leaves the upper bits of *value
// zero. The bus and device come from dbw_state, as chosen by PCISET or PCIFIND.
bool pci_read(const Width& w, u8 reg, u32* value) {
    const u8 bus = dbw_state.pci_bus, dev = dbw_state.pci_devfn;
    int status = 0;  // the PCI BIOS's status: 0 is success
    if (w.bytes == 4) status = pci_read_dword(bus, dev, reg, value);
    if (w.bytes == 2) {
        u16 v = 0;
        status = pci_read_word(bus, dev, reg, &v);
        *value = v;
    }
    if (w.bytes == 1) {
        u8 v = 0;
        status = pci_read_byte(bus, dev, reg, &v);
        *value = v;
    }
    return status == 0;
}

bool pci_write(const Width& w, u8 reg, u32 value) {
    const u8 bus = dbw_state.pci_bus, dev = dbw_state.pci_devfn;
    if (w.bytes == 4) return pci_write_dword(bus, dev, reg, value) == 0;
    if (w.bytes == 2) return pci_write_word(bus, dev, reg, static_cast<u16>(value)) == 0;
    return pci_write_byte(bus, dev, reg, static_cast<u8>(value)) == 0;
}

void show_value(char* result, const char* format, u32 value) {
    // The choice is made by comparing pointers, so the format must be one taken from a Width. The
    // dword formats contain %08lX and need an unsigned long, the others an unsigned.
    if (format == DWORD_WIDTH.read_format || format == DWORD_WIDTH.write_format)
        std::sprintf(result, format, dbw_state.pci_bus, dbw_state.pci_devfn, static_cast<unsigned long>(value));
    else
        std::sprintf(result, format, dbw_state.pci_bus, dbw_state.pci_devfn, static_cast<unsigned>(value));
}

// Fills the result and returns true when the arguments were right.
bool pci_command(i16 command, char* result, i16 n, const DBW_TOKENS* t) {
    // An argument passes when it was read as a number and lies below the limit. Token 0 is the
    // command word, so arguments start at 1.
    auto arg = [t](int i, u32 below) { return t->valid[i] && t->value[i] < below; };
    switch (command) {
        case PCISET:
            if (n == 1) {
                std::sprintf(result, "Current: BN = %02X, DN = %02X", dbw_state.pci_bus, dbw_state.pci_devfn);
                return true;
            }
            if (n != 3 || !arg(1, 256) || !arg(2, 256)) return false;
            dbw_state.pci_bus = static_cast<u8>(t->value[1]);
            dbw_state.pci_devfn = static_cast<u8>(t->value[2]);
            std::sprintf(result, "Set: BN = %02X, DN = %02X", dbw_state.pci_bus, dbw_state.pci_devfn);
            return true;
        case PCIFIND: {
            if (n != 4 || !arg(1, 0x10000) || !arg(2, 0x10000) || !arg(3, 256)) return false;
            u8 bus = 0, dev = 0;
            // The search takes the second argument ahead of the first. It fills locals, so a
            // failed search leaves the selected bus and device as they were.
            if (pci_find_device(static_cast<u16>(t->value[2]), static_cast<u16>(t->value[1]),
                                static_cast<u16>(t->value[3]), &bus, &dev) != 0) {
                std::sprintf(result, "Device not found.");
                return true;
            }
            dbw_state.pci_bus = bus;
            dbw_state.pci_devfn = dev;
            std::sprintf(result, "Set: BN = %02X, DN = %02X", bus, dev);
            return true;
        }
        case PCIRD: case PCIRW: case PCIRB: {
            if (n != 2 || !arg(1, 256)) return false;
            const Width& w = width_of(command);
            u32 v = 0;
            if (!pci_read(w, static_cast<u8>(t->value[1]), &v))
                std::sprintf(result, "PCI error.");
            else
                show_value(result, w.read_format, v);
            return true;
        }
        case PCIWD: case PCIWW: case PCIWB: {
            if (n != 3 || !arg(1, 256) || !t->valid[2]) return false;
            const Width& w = width_of(command);
            // A value too wide for the command is cut, not refused: 12345h given to PCIWW is
            // written and shown as 2345h.
            const u32 v = t->value[2] & w.mask;
            if (!pci_write(w, static_cast<u8>(t->value[1]), v))
                std::sprintf(result, "PCI error.");
            else
                show_value(result, w.write_format, v);
            return true;
        }
        case PCIRMWD: case PCIRMWW: case PCIRMWB: {
            if (n < 2 || n > 4 || !arg(1, 256)) return false;
            u32 and_mask = 0, or_mask = 0;
            // The command and the register take two tokens, so 0 to 2 masks remain. They are
            // checked before the device is accessed, so a bad mask leaves the register unread and
            // unwritten.
            if (!dbw_parse_masks(static_cast<u16>(n - 2), t->text[2], t->text[3], &and_mask, &or_mask)) return false;
            const Width& w = width_of(command);
            const u8 reg = static_cast<u8>(t->value[1]);
            u32 v = 0;
            // A failed read must end the command here, because the write below would otherwise be
            // built from v = 0.
            if (!pci_read(w, reg, &v)) {
                std::sprintf(result, "PCI error.");
                return true;
            }
            // The and-mask works first, so bits in the or-mask are set in any case: ABCDh with
            // &ff00 and |12 becomes AB00h, then AB12h. The width mask drops mask bits beyond the
            // register, so the value shown is the value written.
            v = ((v & and_mask) | or_mask) & w.mask;
            if (!pci_write(w, reg, v))
                std::sprintf(result, "PCI error.");
            else
                show_value(result, w.write_format, v);
            return true;
        }
        default: return false;
    }
}

// The two %08lX of the format stand side by side and print as one 16-digit number, so value[0] has
// to be the high dword.
void show_msr(char* result, const char* format, u32 msr, const u32 value[2]) {
    std::sprintf(result, format, static_cast<unsigned long>(msr), static_cast<unsigned long>(value[0]),
                 static_cast<unsigned long>(value[1]));
}

// A mask argument: its prefix and its 64-bit number.
bool read_mask64(const char* token, char* prefix, u32* high, u32* low) {
    if (std::strlen(token) < 2) return false;
    *prefix = token[0];
    return parse_hex64(token + 1, high, low) != 0;
}

bool mtrr_command(i16 command, char* result, i16 n, const DBW_TOKENS* t) {
    if (n < 2 || !t->valid[1]) return false;
    const u32 msr = t->value[1];
    // QRL_read_msr/QRL_write_msr keep the high dword (EDX) first, then the low one.
    u32 value[2] = {0, 0};
    switch (command) {
        case RDMTRR:
            if (n != 2) return false;
            QRL_read_msr(msr, value);
            show_msr(result, "MTRR read [%08lX]: %08lX%08lX", msr, value);
            return true;
        case WRMTRR:
            // The value is read from the token's text, because the tokenizer's own value holds 32
            // bits and would refuse 16 digits.
            if (n != 3 || t->text[2][0] == '\0' || !parse_hex64(t->text[2], &value[0], &value[1])) return false;
            QRL_write_msr(msr, value);
            show_msr(result, "MTRR write [%08lX]: %08lX%08lX", msr, value);
            return true;
        case RMWMTRR: {
            if (n > 4) return false;
            // These start neutral, so without mask arguments the register is written back as it
            // was read.
            u32 and_mask[2] = {0xFFFFFFFFu, 0xFFFFFFFFu}, or_mask[2] = {0, 0};
            char first = 0;
            for (int i = 2; i < n; ++i) {
                char prefix = 0;
                u32 high = 0, low = 0;
                // The masks are parsed in full before the register is read, so a syntax error
                // cannot leave a half-done update.
                if (!read_mask64(t->text[i], &prefix, &high, &low)) return false;
                if (i == 3 && prefix == first) continue;  // a second mask of the same kind counts not
                if (prefix == '&') {
                    and_mask[0] = high;
                    and_mask[1] = low;
                } else if (prefix == '|' || prefix == '#') {
                    or_mask[0] = high;
                    or_mask[1] = low;
                } else {
                    return false;
                }
                if (i == 2) first = prefix;
            }
            QRL_read_msr(msr, value);
            // AND and OR carry nothing between bits, so the high and low dwords can be treated
            // separately.
            for (int i = 0; i < 2; ++i) value[i] = (value[i] & and_mask[i]) | or_mask[i];
            QRL_write_msr(msr, value);
            show_msr(result, "MTRR write [%08lX]: %08lX%08lX", msr, value);
            return true;
        }
        default: return false;
    }
}
}  // namespace

void dbw_pci_command(i16 command, i16*, i16* print_result, char* result, i16* print_syntax, i16 token_count,
                     const DBW_TOKENS* tokens) {
    *print_syntax = 1;
    // A missing PCI BIOS is reported as a result, not as a syntax error. When pci_command refuses
    // the arguments, the early return leaves the syntax flag at 1 and *print_result as the caller
    // set it.
    if (!pci_bios_present()) {
        std::sprintf(result, "No PCI BIOS support.");
    } else if (!pci_command(command, result, token_count, tokens)) {
        return;
    }
    *print_result = 1;
    *print_syntax = 0;
}

void dbw_mtrr_command(i16 command, i16*, i16* print_result, char* result, i16* print_syntax, i16 token_count,
                      const DBW_TOKENS* tokens) {
    *print_syntax = 1;
    // The same flag protocol as dbw_pci_command: refused arguments leave just the syntax flag set.
    if (!mtrr_command(command, result, token_count, tokens)) return;
    *print_result = 1;
    *print_syntax = 0;
}

// The text is split from the right: "123456789" has 9 characters, so split is 1, the low dword is
// 23456789h and the high one 1. The low dword may already be filled when the high part fails, so
// callers have to go by the return value.
int parse_hex64(const char* text, u32* high, u32* low) {
    *high = 0;
    *low = 0;
    const size_t n = text ? std::strlen(text) : 0;
    if (n == 0 || n > 16) return 0;
    i16 ok = 0;
    const size_t split = n > 8 ? n - 8 : 0;
    dbw_parse_number(text + split, low, &ok);
    if (!ok) return 0;
    if (split) {
        // The upper digits are not terminated inside the text, so they are copied out; split is at
        // most 8, which leaves room for the final zero.
        char upper[9] = {};
        std::memcpy(upper, text, split);
        dbw_parse_number(upper, high, &ok);
        if (!ok) return 0;
    }
    return 1;
}

// Resets the two indices alone; a cursor already on the screen keeps its look until colours or
// shape are sent again.
void dbwsupport_reset_state() {
    colour_index = 0;
    shape_index = 0;
}
