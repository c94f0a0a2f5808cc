// The value forms of the machine description (numbers, sizes, yes/no,
// device ids, board names) and the words of a fault line.  A value that does
// not parse throws DescProblem, which the parser turns into a line error.
#pragma once
#include <string>
#include <vector>

#include "inc/qrl_types.h"

namespace sim {

struct DescProblem {
    std::string text;
};

std::string lower(std::string s);
std::vector<std::string> words(const std::string& s);
// A decimal or 0x number up to max; `what` names it in the problem.
u64 number(const std::string& s, const char* what, u64 max);
// "32M", "512K", "4096", "0x2000000"
u32 size_value(const std::string& s, const char* what);
bool yes_no(const std::string& s);
// Two letters ("BA") or a number.
u16 device_id(const std::string& s);
// "board1" or "board2" to 0 or 1.
int board_index(const std::string& s);

// The words after "fault =": the kind, an optional board and the arguments,
// read in order.
class FaultWords {
  public:
    explicit FaultWords(const std::string& value) : w_(words(value)) {}
    bool empty() const { return w_.empty(); }
    const std::string& kind() const { return w_[0]; }
    // A board name when the next word is one; board1 otherwise.
    int board();
    // The next argument, which must be there.
    u32 need(const char* what, u64 max);
    // The next argument as a decimal number in [min, max].
    double real(const char* what, double min, double max);
    // The next argument, or dflt when the line ends.
    u32 optional(const char* what, u64 max, u32 dflt) { return more() ? need(what, max) : dflt; }
    // True, and the word is taken, when the next word is `word` (any case).
    bool take(const char* word);
    // The next argument, which must be one of the words (any case); its
    // place in the list.
    size_t choice(const char* what, const std::vector<std::string>& choices);
    bool more() const { return i_ < w_.size(); }
    // A word left over is a problem.
    void finish() const;
    // A problem of this fault, named after its kind.
    DescProblem problem(const std::string& text) const { return {"fault " + kind() + ": " + text}; }

  private:
    std::vector<std::string> w_;
    size_t i_ = 1;
};

}  // namespace sim
