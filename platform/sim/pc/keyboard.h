// The keyboard: the keys of the machine description's key script, or the
// terminal's keys when standard input is one.
#pragma once
#include <deque>

#include "platform/sim/desc/desc.h"

namespace sim {

// The terminal in the mode it had when the program started, for a program
// started meanwhile, and back in the keyboard's mode afterwards.  Both do
// nothing unless the keyboard reads the terminal.
void terminal_start_mode();
void terminal_keyboard_mode();

class Keyboard {
  public:
    void init(const MachineDesc& d);
    ~Keyboard();
    bool hit();         // a key is waiting (polls the terminal)
    // The same for a caller whose poll loop is bounded: never ends the
    // program when no key can come.
    bool waiting();
    int get();          // next key; when none can come, plat_endings decides
    void unget(int key) { pushed_.push_front(key); }
    bool exhausted() const;

  private:
    bool fill();  // tries to read a key from the terminal
    bool script_visible() const;  // the script's next key is there for a poll
    bool poll_sees_none_coming() const;  // no key can come to a poll any more
    std::deque<int> pushed_;   // push-back first, then pending bytes
    std::deque<int> script_;
    bool tty_ = false;
    bool tty_eof_ = false;
    int pending_scan_ = -1;
    u64 empty_polls_ = 0;
};

}  // namespace sim
