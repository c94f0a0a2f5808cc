// A 3D library object on a fresh board with the standard register-write
// path, the register writes of one call of it, and the checks of a table of
// setters that each write one register and of a table of failing calls.
#pragma once
#include <functional>
#include <initializer_list>
#include <vector>

#include "tests/primlib3d/plb3d_fixture.h"

class Setter3dTest : public Plb3dTest {
  protected:
    using Call = std::function<void(Primlib_3d&)>;

    std::vector<Write> writes_of(const Call& call) {
        record();
        call(plb);
        return writes();
    }

    // A setter of one register and the word it writes from program-start
    // shadows, which its shadow then holds.
    struct OneWrite {
        const char* name;
        Call call;
        u32 reg, value;
    };
    void expect_one_write_each(std::initializer_list<OneWrite> cases) {
        for (const OneWrite& c : cases) {
            SCOPED_TRACE(c.name);
            primlib3d_reset_state();
            plb.setInitialized();
            EXPECT_EQ(writes_of(c.call), (std::vector<Write>{{c.reg, c.value}}));
            EXPECT_EQ(reg3d_shadow(c.reg).word, c.value);
        }
    }

    // A call that ends the program with its assertion before any register
    // is written; each row from the fixture's reset on the board the test
    // arranged.
    struct Failing {
        const char* text;
        Call call;
    };
    void expect_assertions(std::initializer_list<Failing> cases) {
        for (const Failing& c : cases) {
            SCOPED_TRACE(c.text);
            restart_as_arranged();
            EXPECT_PLB3D_ASSERTION(c.call(plb), c.text);
        }
    }
};
