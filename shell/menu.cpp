// The interactive test menu: pages of the test table, the page keys and the
// typed selection.  The selection is read key by key through the keyboard
// (echoed, BACKSPACE taken), never from standard input.
#include "shell/menu.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shell/driver.h"
#include "shell/keywait.h"

namespace {

constexpr int KEY_ENTER = 0x0D;
constexpr int KEY_BACKSPACE = 0x08;
constexpr int WORD_MAX = 79;

struct Pages {
    int per_page;
    int count;  // pages
    int items(int page, int tests) const {
        const int left = tests - page * per_page;
        return left < per_page ? left : per_page;
    }
};

Pages pages_for(u16 text_mode, i16 tests) {
    const int per = text_mode == MENU_TEXT_MODE_50_LINES ? MENU_ITEMS_50_LINES : MENU_ITEMS;
    return {per, (tests + per - 1) / per};
}

void show(u16 text_mode, const Pages& pages, int page, i16 count, const char* title, const char* version,
          const TEST_ENTRY* tests) {
    const bool wide = count > 0 && std::strlen(tests[0].description) >= 32;
    shell_set_text_mode(wide ? MENU_WIDE_TEXT_MODE : text_mode);
    std::printf("%s - version %s - %d tests\n", title, version, count);
    std::printf("==============================================================================\n");
    const int first = page * pages.per_page;
    const int items = pages.items(page, count);
    const int rows = (items + 1) / 2;
    for (int r = 0; r < rows; ++r) {
        std::printf("[%-3d] - %s ", first + r + 1, tests[first + r].description);
        if (r + rows < items)
            std::printf("[%-3d] - %s\n", first + r + rows + 1, tests[first + r + rows].description);
        else
            std::printf("\n");
    }
    std::printf("\n");
    std::printf("[* ] - Run all tests\n");
    std::printf("[p ] - previous page                    [s ] - start page\n");
    std::printf("[n ] - next page                        [e ] - end page\n");
    std::printf("[0 ] - Exit\n\n");
    std::printf("Enter selection: ");
    std::fflush(stdout);
}

// One line typed up to ENTER, echoed, with BACKSPACE; leading blanks are
// skipped and the word ends at the first blank after them.  Extended keys
// and other control keys are ignored.
void read_word(char* word) {
    int length = 0;
    for (;;) {
        const int key = shell_wait_key();
        if (key == 0 || key == 0xE0) {
            (void)shell_wait_key();  // the extended key's code
            continue;
        }
        if (key == KEY_ENTER || key == '\n') break;
        if (key == KEY_BACKSPACE) {
            if (length > 0) {
                --length;
                std::printf("\b \b");
            }
            continue;
        }
        if (key < 0x20 || key > 0x7E) continue;
        if (length == 0 && key == ' ') continue;
        if (length < WORD_MAX) {
            word[length++] = static_cast<char>(key);
            std::printf("%c", key);
        }
    }
    std::printf("\n");
    word[length] = 0;
    word[std::strcspn(word, " ")] = 0;
}

}  // namespace

i16 shell_menu(u16 text_mode, i16 page, i16* page_out, i16 count, const char* title, const char* version,
               TEST_ENTRY* tests) {
    const Pages pages = pages_for(text_mode, count);
    int current = page >= 0 && page < pages.count ? page : 0;
    for (;;) {
        show(text_mode, pages, current, count, title, version, tests);
        *page_out = static_cast<i16>(current);
        char word[WORD_MAX + 1];
        read_word(word);
        if (std::strcmp(word, "*") == 0) return -1;
        if (std::strcmp(word, "0") == 0) return 0;
        if (word[0] != 0 && word[1] == 0) {
            switch (std::tolower(static_cast<unsigned char>(word[0]))) {
                case 'p': if (current > 0) --current; continue;
                case 'n': if (current < pages.count - 1) ++current; continue;
                case 's': current = 0; continue;
                case 'e': current = pages.count > 0 ? pages.count - 1 : 0; continue;
                default: break;
            }
        }
        // Anything else is read as a number, as far as it is one.
        const long n = std::strtol(word, nullptr, 10);
        if (n >= 1 && n <= count) return static_cast<i16>(n);
    }
}

void shell_install_menu() { shell_driver_services.menu = shell_menu; }
