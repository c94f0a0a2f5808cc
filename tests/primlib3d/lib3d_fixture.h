// An initialised 3D library object on an opened board with the standard
// register-write path, the AGP range switched off as the shell does while
// AGP is off, and a working directory of the test's own for the trace and
// the files the library writes.
#pragma once
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "tests/primlib/engine2d_fixture.h"
#include "primlib/primlib.h"
#include "inc/primlib_3d.h"
#include "qrl/cfg.h"
#include "qrl/debug.h"
#include "qrl/logtrace.h"
#include "qrl/regmap.h"
#include "tests/assertion_ending.h"

class Lib3dTest : public Engine2d {
  protected:
    class Lib : public Primlib_3d {};

    void SetUp() override {
        Engine2d::SetUp();
        QRL_regw32(qrl_reg::MC_AGP_LOCATION, 0xFFFF);
        primlib_test_set_3d_type(PRIMLIB_3D_STD);
        lib.setInitialized();
        saved_dir_ = std::filesystem::current_path();
        dir_ = std::filesystem::temp_directory_path() / ("lib3d_test_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        std::filesystem::current_path(dir_);
    }
    void TearDown() override {
        reset_state();
        std::filesystem::current_path(saved_dir_);
        std::filesystem::remove_all(dir_);
        Engine2d::TearDown();
    }

    // "logtrace.ic" in the test's directory, and what was traced after its heading.
    void trace_on() {
        LogTrace::enable(1);
        heading_ = file("logtrace.ic").size();
    }
    std::string traced() const { return file("logtrace.ic").substr(heading_); }
    static std::string file(const char* name) {
        std::ifstream in(name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // A row of a table of failing calls from the fixture's reset, with a new
    // initialised library object.
    void restart_with_new_object() {
        TearDown();
        std::destroy_at(&lib);
        std::construct_at(&lib);
        SetUp();
    }
    struct MmioWrites {
        static size_t count() {
            size_t n = 0;
            for (const auto& a : sim::current().access_log) n += a.kind == sim::AccessRecord::Mmio && a.write;
            return n;
        }
    };

    Lib lib;

  private:
    std::filesystem::path saved_dir_, dir_;
    size_t heading_ = 0;
};

// The statement ends in the assertion `pattern` before any register write.
#define EXPECT_ASSERTION_BEFORE_ANY_WRITE(statement, pattern)           \
    do {                                                                \
        EXPECT_ASSERTION(record(); statement, pattern);                 \
        EXPECT_EQ(MmioWrites::count(), 0u) << "register writes before the assertion of " #statement; \
    } while (0)
