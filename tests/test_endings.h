// The platform's endings under the unit tests.  A program meeting one ends
// its process; a test meeting one fails, and the suite runs on to the tests
// after it.
//
// A key wait that no key can ever come to (the test's key script lacks a
// key) fails the test, naming the wait, and is answered with ESC, which
// ends the wait of every prompt and menu of the programs.  Code that waits
// on after KEYS_USED_UP_ANSWERS such answers is ended by an exception that
// GoogleTest reports as the test's failure too.
#pragma once
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/platform.h"

constexpr int KEYS_USED_UP_ANSWERS = 20;
constexpr int USED_UP_KEYS_ANSWER = 0x1B;  // ESC

// The answers given in the running test.
inline int& keys_used_up_answered() {
    static int answered = 0;
    return answered;
}

inline int answer_used_up_keys(const char* wait) {
    ADD_FAILURE() << "No keyboard input left: the key script has no key for " << wait << " (answered ESC)";
    if (++keys_used_up_answered() > KEYS_USED_UP_ANSWERS)
        throw std::runtime_error(std::string("still waiting after ") + std::to_string(KEYS_USED_UP_ANSWERS) +
                                 " ESC answers to " + wait);
    return USED_UP_KEYS_ANSWER;
}

// Called as each test starts.
inline void install_test_endings() {
    keys_used_up_answered() = 0;
    plat_endings.keys_used_up = answer_used_up_keys;
}
