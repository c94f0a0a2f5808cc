// A parse of a command line in a scratch directory on a fresh simulated PC,
// with a 21-row test table; the screen output is captured.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/sim/pc/machine.h"
#include "shell/options.h"
#include "shell/parser.h"
#include "qrl/cfg.h"
#include "shell/shell.h"
#include "tests/sim_fixture.h"

// Gives each test its own working directory, so the relative names that tests and parser use
// resolve there. SetUp enters that directory, boots the simulator from machine_ and fills the
// table; parse() then drives the shared global cl and keeps the screen text in out_. Its selection
// results stay in first_, flag_ and count_, which seed the next call. TearDown closes the shell
// before the directory is left and deleted.
class ParseTest : public SimTest {
  protected:
    static constexpr i16 TESTS = 21;

    void SetUp() override {
        // A writable array, because mkdtemp replaces the X characters in place.
        char tmpl[] = "/tmp/parse.XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_);
        boot(machine_);
        for (int i = 0; i < TESTS; ++i) {
            names_.push_back("t" + std::to_string(i + 1));
        }
        names_[3] = "VgaMaDr";
        // Pointers are taken only once names_ is complete: growing the vector or assigning a
        // string can move the characters.
        for (int i = 0; i < TESTS; ++i) {
            TEST_ENTRY e{};
            e.name = names_[static_cast<size_t>(i)].c_str();
            // Status codes the parser tests expect, such as 0TB00S, start like the first row's id,
            // not like the others'.
            e.error_id = i == 0 ? "0TB021" : "0TR010";
            e.description = "a test                         ";
            tests_[i] = e;
        }
    }
    void TearDown() override {
        shell_close(&cl);
        std::filesystem::current_path(old_);
        std::filesystem::remove_all(dir_);
        SimTest::TearDown();
    }

    // Parses "quibran <args>" with the parser flags; the screen output goes to out_.
    i16 parse(const std::vector<std::string>& args, SHELL_OPTION_FN fn = nullptr, u16 text_mode = 3, i16 flags = 0) {
        std::vector<std::string> all{"/opt/suite/bin/quibran"};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        // argv points into the strings of all, so all must not change from here on.
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        testing::internal::CaptureStdout();
        const ProgramStart program{.name = "QUIBRAN",
                                   .version = "1.06",
                                   .log_name = "QUIBRAN.LOG",
                                   .status_name = "ERRORID.TMP",
                                   .help = help_,
                                   .tests = tests_,
                                   .test_count = TESTS,
                                   .option_fn = fn,
                                   .parse_flags = flags};
        ProgramRun run{.text_mode = text_mode, .first_selection = first_, .selection_flag = flag_,
                       .token_count = count_};
        // The count leaves out the closing null: parse({}) passes 1, the program path alone.
        const i16 r = shell_parse_command_line(&cl, program, static_cast<int>(all.size()), argv.data(), run);
        first_ = run.first_selection;
        flag_ = run.selection_flag;
        count_ = run.token_count;
        out_ = testing::internal::GetCapturedStdout();
        return r;
    }
    std::vector<std::string> entries() const {
        return std::vector<std::string>(shell_arg_list, shell_arg_list + shell_arg_count);
    }
    // The added leading newline lets the first line match too. With "Syntax:\n" captured,
    // "Syntax:" is found but "Syntax" is not.
    bool has_line(const std::string& line) const { return ("\n" + out_).find("\n" + line + "\n") != std::string::npos; }
    // The temporary stream closes at the end of the statement, so the parser can read the text at
    // once.
    void write(const std::string& name, const std::string& text) { std::ofstream(name, std::ios::binary) << text; }
    // A missing file reads as empty, like an empty one; exists() tells them apart.
    std::string read(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool exists(const std::string& name) { return std::filesystem::exists(name); }
    const std::vector<std::pair<int, u32>>& post_codes() { return sim::current().post_codes; }

    // Read at boot, so a change made inside a test needs another SimTest::TearDown and boot.
    std::string machine_;
    std::string out_;
    i16 first_ = -1, flag_ = -1, count_ = -1;
    TEST_ENTRY tests_[TESTS] = {};
    std::vector<std::string> names_;
    const char* help_[3] = {"IGNORE_SHELLHELP", "Syntax:", ""};
    std::string dir_;
    std::filesystem::path old_;
};
