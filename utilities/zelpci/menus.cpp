// zelpci's main menu and device select menu: a framed title, the current
// device, the entries of one page in two columns, and the selection typed.
#include <algorithm>
#include <cstdlib>
#include <string>

#include "utilities/zelpci/zelpci.h"

namespace {
// Draws one page of a menu, reads a typed word and turns it into a page change, an entry number or
// 0 for exit. Both menus run the same loop and differ in their MenuLook and number of entries. The
// device state is read here but not changed: the caller acts on the number returned. The page
// shown last goes out through out_page, so that the caller can pass it in again next time.
constexpr u16 TEXT_MODE_50_LINES = 0x3103;

int page_size(u16 text_mode) { return text_mode == TEXT_MODE_50_LINES ? 76 : 26; }

// The title is a format that gets the version; current_line gets the device's number, description,
// bus and devfn, in this order.
struct MenuLook {
    const char* title;
    const char* current_line;
    // Prints entry `number` (1-based), ending with a blank or a newline.
    void (*entry)(int number, bool right);
};

void main_entry(int number, bool right) {
    zp_printf(right ? "[%-3d] - %s\n" : "[%-3d] - %s ", number, operations[number - 1].menu_text);
}

void select_entry(int number, bool right) {
    const PCI_DEVICE& d = zp.devices[static_cast<size_t>(number - 1)];
    zp_printf(right ? "[%-3d] -%c%s\n" : "[%-3d] -%c%s ", number, enabled_maker_vga(d) ? '*' : ' ', d.description);
}

void show(const MenuLook& look, int page, int pages, int entries, int size) {
    zp_clear_screen();
    const PCI_DEVICE& cur = zp.devices[static_cast<size_t>(zp.current)];
    zp_printf("\xD5");
    zp_repeat('\xCD', 77);
    zp_printf("\xB8\n");
    zp_printf(look.title, ZELPCI_VERSION);
    zp_printf("\xC6");
    zp_repeat('\xCD', 77);
    zp_printf("\xB5\n");
    zp_printf(look.current_line, zp.current + 1, cur.description, cur.bus, cur.devfn);
    zp_printf("\xC0");
    zp_repeat('\xC4', 77);
    zp_printf("\xD9\n");
    const int first = page * size;
    const int on_page = std::min(size, entries - first);
    // The left column takes the odd entry: of 5 entries it holds 1 to 3 and the right one 4 and 5.
    const int left = (on_page + 1) / 2;
    for (int k = 0; k < left; ++k) {
        look.entry(first + k + 1, false);
        if (k + left < on_page) look.entry(first + k + left + 1, true);
        else zp_printf("\n");
    }
    zp_printf("\n");
    if (pages > 1) zp_printf("[p ] - previous page\n[n ] - next page\n");
    zp_printf("[0 ] - Exit\n\nEnter selection: ");
}

int run_menu(const MenuLook& look, int entries, u16 text_mode, int page, int* out_page) {
    const int size = page_size(text_mode);
    // Rounds up: 27 entries at 26 a page give (27 + 25) / 26 = 2 pages.
    const int pages = std::max(1, (entries + size - 1) / size);
    if (page >= pages) page = pages - 1;
    if (page < 0) page = 0;
    for (;;) {
        *out_page = page;
        show(look, page, pages, entries, size);
        const std::string word = zp_read_word();
        const char c = word[0];
        if (c == '0') return 0;
        if (c == 'p' || c == 'P') {
            if (page > 0) --page;
            continue;
        }
        if (c == 'n' || c == 'N') {
            if (page + 1 < pages) ++page;
            continue;
        }
        const int n = std::atoi(word.c_str());
        // A number from another page is taken too; a word without a number gives 0 and the page is
        // drawn again.
        if (n >= 1 && n <= entries) return n;
    }
}
}  // namespace

int main_menu(u16 text_mode, int page, int* out_page) {
    static const MenuLook look = {
        ZP_V "                   ZELPCI Main Menu (version %s)                            " ZP_V "\n",
        ZP_V " Current Device (%-2d): %s          [BN=%02X/DN=%02X] " ZP_V "\n", main_entry};
    return run_menu(look, OPERATION_COUNT, text_mode, page, out_page);
}

int device_select_menu(u16 text_mode, int page, int* out_page) {
    // This title shows no version: its closing %.0s takes the argument and prints nothing of it.
    static const MenuLook look = {
        ZP_V "                            ZELPCI Select Menu                               " ZP_V "\n%.0s",
        ZP_V " Current Device (%-2d): %s         [BN=%02X/DN=%02X]  " ZP_V "\n", select_entry};
    return run_menu(look, zp.count, text_mode, page, out_page);
}
