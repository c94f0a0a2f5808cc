// zelaudio's end-to-end tests on the simulated board with the fixture
// firmware in the working directory: the summary line of a test and the
// texts it logged with `logext`.
#pragma once
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"

class ZelaudioPaths : public ProgramTest {
  protected:
    void SetUp() override {
        ProgramTest::SetUp();
        std::filesystem::copy_file(program_dir() + "/bk2_pmem.bin", path("bk2_pmem.bin"));
    }
    // The summary line of a test: its number, description and verdict.
    static std::string summary(int n, const std::string& description, const std::string& verdict) {
        std::string number = "[" + std::to_string(n);
        number.resize(4, ' ');
        return number + "] " + description + std::string(21, ' ') + ": " + verdict;
    }
    // The texts logged with `logext`, without their "Test #  n: ".
    std::vector<std::string> logged(int n) const {
        std::vector<std::string> texts;
        const std::string log = read("ZELAUDIO.LOG");
        char mark[16];
        std::snprintf(mark, sizeof mark, "Test #%3d: ", n);
        for (size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1))
            texts.push_back(log.substr(at + std::strlen(mark), log.find('\n', at) - at - std::strlen(mark)));
        return texts;
    }
};
