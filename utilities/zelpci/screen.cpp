// zelpci's screen and keyboard: formatted output of code page 437 bytes,
// key waits and the words typed at menus and prompts.
#include <cstdarg>
#include <cstdio>

#include "platform/platform.h"
#include "shell/textmode.h"
#include "utilities/zelpci/zelpci.h"

namespace {
constexpr int KEY_ENTER = '\r';
constexpr int KEY_BACKSPACE = 0x08;
// Longer words are kept whole, so that a name too long for a file is
// refused rather than cut; this only bounds what a stuck key can pile up.
constexpr size_t WORD_MAX = 4096;
}  // namespace

void zp_printf(const char* format, ...) {
    char buf[1024];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    if (n > 0) plat_console_write(buf, static_cast<size_t>(n) < sizeof buf ? static_cast<size_t>(n) : sizeof buf - 1);
}

void zp_repeat(char c, int n) {
    for (int i = 0; i < n; ++i) plat_console_write(&c, 1);
}

int zelpci_get_key() {
    std::fflush(stdout);
    return plat_getch();
}

void zelpci_press_any_key(int flag) {
    if (flag != 1) return;
    zp_printf("\nPress any key to continue ...");
    std::fflush(stdout);
    if (zelpci_get_key() == 0) zelpci_get_key();  // the scan code of an extended key
    zp_printf("\n");
}

void zelpci_wait_key_one(int flag) {
    if (flag != 1) return;
    zp_printf("\nPress '1' key to continue ...");
    std::fflush(stdout);
    while (zelpci_get_key() != '1') {
    }
    zp_printf("\n");
}

// As the console reads a word: blanks and ENTER before it are passed over,
// the characters are echoed, BACKSPACE takes the last one back.
std::string zp_read_word() {
    std::string word;
    for (;;) {
        int k = zelpci_get_key();
        if (k == 0) {  // an extended key: its scan code follows, not part of a word
            zelpci_get_key();
            continue;
        }
        if (k == KEY_ENTER || k == ' ' || k == '\t') {
            zp_printf(k == KEY_ENTER ? "\n" : " ");
            if (!word.empty()) return word;
            continue;
        }
        if (k == KEY_BACKSPACE) {
            if (!word.empty()) {
                word.pop_back();
                zp_printf("\b \b");
            }
            continue;
        }
        if (k < 0x20 || k > 0xFF) continue;
        if (word.size() < WORD_MAX) {
            word += static_cast<char>(k);
            const char c = static_cast<char>(k);
            plat_console_write(&c, 1);
        }
    }
}

// Setting the saved text mode again clears the screen.
void zp_clear_screen() {
    std::fflush(stdout);
    shell_set_text_mode(zp.saved_text_mode);
}
