// The rows of the machine description: every key of the machine, every key
// of a board and every fault, each with what it sets and the text of its row
// in docs/machine-description.md.  The parser reads these tables; adding a
// key or a fault is adding a row here.
#pragma once
#include <string>
#include <vector>

#include "platform/sim/desc/desc.h"
#include "platform/sim/desc/desc_values.h"

namespace sim {

struct KeyRow {
    const char* name;
    void (*set)(MachineDesc& d, const std::string& value);  // throws DescProblem
    const char* values;   // documentation: the values column
    const char* default_; // documentation: the default column
};

struct BoardKeyRow {
    const char* name;  // after "board1." or "board2."
    void (*set)(BoardDesc& b, const std::string& value);
    const char* values;
    const char* default_;
};

enum class BoardArg { None, Optional };

struct FaultRow {
    const char* name;
    BoardArg board;  // Optional: a board name may follow the kind
    // Reads the arguments after the kind (and board) into the kind's record
    // and checks them on their own; throws DescProblem.
    FaultArgs (*parse)(FaultWords& w);
    // Checks the fault against the whole description once it is read (the
    // board's memory may come after the fault); null when nothing to check.
    // Returns the problem, or an empty string.
    std::string (*check_in)(const MachineDesc& d, const Fault& f);
    const char* arguments;  // documentation: the arguments column
    const char* effect;     // documentation: the effect column
};

const std::vector<KeyRow>& machine_key_rows();
const std::vector<BoardKeyRow>& board_key_rows();
const std::vector<FaultRow>& fault_rows();

// The documentation's table line of each row.
std::string doc_line(const KeyRow& r);
std::string doc_line(const BoardKeyRow& r);
std::string doc_line(const FaultRow& r);

}  // namespace sim
