// A simulated board opened by the library with an initialised 3D library
// object as the facade's current one, for the 3D tests' matrix stacks,
// immediate-mode layer and utilities; what the board's 3D engine took (its
// TCL vector memory, the primitives its setup engine assembled) and the
// assertions of the test modules.
#pragma once
#include <bit>
#include <string>
#include <vector>

#include "platform/sim/adapter/adapter.h"
#include "platform/sim/adapter/board_blocks.h"
#include "tests/primlib3d/plb3d_fixture.h"

class Tests3dTest : public Plb3dTest {
  protected:
    void SetUp() override {
        Plb3dTest::SetUp();
        plb.setInitialized();
    }
    // Opens a board with the command processor running its ring, the packet
    // library set up and an initialised 3D library object.
    void reopen_with_ring(const std::string& machine = "") {
        open_with_ring(machine);
        plb.setInitialized();
    }

    static sim::BlockStates& blocks() { return sim::current().boards()[0]->blocks(); }
    // Component c of octword n of the TCL vector memory, as a float.
    static float vector_memory(u32 octword, u32 c) {
        return std::bit_cast<float>(blocks().memories3d.of(sim::Memory3d::Vector)[octword * 4 + c]);
    }
    static const sim::SetupEngineState& setup_engine() { return blocks().setup_engine; }

    // Each case ends the program with its assertion of the module.
    struct AssertionCase {
        const char* name;
        void (*run)();
        const char* text;
    };
    // Each row starts from the fixture's reset, then `arrange`.
    template <size_t N>
    void expect_assertions(const AssertionCase (&cases)[N], const std::string& file, void (*arrange)() = nullptr) {
        for (const AssertionCase& c : cases) {
            SCOPED_TRACE(c.name);
            restart_as_arranged();
            if (arrange != nullptr) arrange();
            EXPECT_ASSERTION(c.run(), module_assertion(c.text, file));
        }
    }

    // The regular expression of an assertion of a test module ("utils",
    // "matrixlib"), which ends a program with exit code 3.
    static std::string module_assertion(const std::string& text, const std::string& file) {
        return literal("Assertion failed: " + text + ", file " + file + ",");
    }
};

#define EXPECT_MODULE_ASSERTION(statement, text, file) EXPECT_ASSERTION(statement, module_assertion(text, file))
