// One run of a functional host-command test: the host-command table its
// commands and value lists come from, the operator's negative answers, and
// how the run ends (the operator's ESC, or a command's error).  The tests
// take the table so that a table without one of their commands can be
// tried; the public tests run on the library's table.
#pragma once
#include <initializer_list>

#include "inc/qrl_types.h"
#include "videoin/dsp_host.h"

namespace functional {

constexpr int ESC = 0x1B;
constexpr const char* YES_OR_NO = "(Press any key for YES or 'N' for NO)\n";

class TestRun {
  public:
    explicit TestRun(const DSPHC_ROW* table) : table_(table) {}

    const DSPHC_ROW* table() const { return table_; }
    // The row of a command id in the run's table, or null.
    const DSPHC_ROW* row(u32 id) const;
    // Whether every command is in the table.
    bool has_commands(std::initializer_list<u32> ids) const;
    // The value list of a command's argument; a missing list prints the
    // table-missing line, counts one and waits for a key.
    const DSPHC_VALUE* values(u32 id, u32 arg = 0);

    // Prints the question and reads a key: 'N' counts one; ESC ends the
    // run.  True for a yes (neither).
    bool ask(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Prints the question and reads a key, counting nothing: ESC ends the
    // run.  The key.
    int choose(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // A key the answer of which only ESC changes: true for ESC.
    static bool escape_key();
    static void key_wait();
    // One negative answer more, and the key that acknowledges it.
    void negative_and_wait();

    // The command through dsphc_send_checked; a failure ends the run with
    // the command's error alone.
    bool command(u32 word, u32 argument = 0, u32* answer = nullptr);
    // The same, a failure printing `failure` and ending the run with the
    // error OR the count raised by one.
    bool counted_command(const char* failure, u32 word, u32 argument = 0, u32* answer = nullptr);
    // Sends the set command and the get command; a read-back that differs
    // from the set value (the argument bits) is only a warning.
    bool set_and_confirm(u32 set_word, u32 get_id);

    // The operator pressed ESC: the run ends with its count.
    void escape() { over_ = true; }
    void fail(u32 error) {
        over_ = true;
        error_ = error;
    }
    bool over() const { return over_; }
    u32 result() const { return error_ != 0 ? error_ : negatives; }

    u32 negatives = 0;

  private:
    const DSPHC_ROW* table_;
    bool over_ = false;
    u32 error_ = 0;
};

// The firmware start of tests 2 to 7: 0 when the firmware answers (after a
// download when it did not), FUNCTIONAL_NO_FIRMWARE otherwise.
u32 start_firmware();

// The text of a value in a list, or null.
const char* value_text(const DSPHC_VALUE* list, u32 value);

// Whether the audio test offers signal set s with audio standard t.
bool audio_signal_set_offered(u32 standard, u32 signal_set);

// The tests on a table of host commands.
u32 test_miscellaneous(const DSPHC_ROW* table);
u32 test_audio_settings(const DSPHC_ROW* table);
u32 test_shuttle_bus(const DSPHC_ROW* table);
u32 test_video_standard(const DSPHC_ROW* table);
u32 test_video_scaler(const DSPHC_ROW* table);
u32 test_video_settings(const DSPHC_ROW* table);
u32 test_video_status(const DSPHC_ROW* table);
u32 run_tests(u32 number, const DSPHC_ROW* table);

}  // namespace functional
