// The check that a module's reset puts its process-wide objects back to
// their load-time bytes: each row names an object and a change a test or the
// program makes to it.
#pragma once
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

struct StateRow {
    const char* name;
    const void* object;
    size_t size;
    void (*change)();
};

inline void expect_reset_restores(const std::vector<StateRow>& rows, void (*reset)()) {
    for (const StateRow& r : rows) {
        SCOPED_TRACE(r.name);
        const auto* bytes = static_cast<const unsigned char*>(r.object);
        const std::vector<unsigned char> at_load(bytes, bytes + r.size);
        r.change();
        ASSERT_NE(std::memcmp(at_load.data(), r.object, r.size), 0) << "the change changes nothing";
        reset();
        EXPECT_EQ(std::memcmp(at_load.data(), r.object, r.size), 0);
    }
}
