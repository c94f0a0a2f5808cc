// A process-wide value changed for one scope: the guard keeps the old value
// and puts it back when the scope ends, also when an assertion ends the test
// early.
#pragma once
#include <utility>

template <typename T>
class ScopedOverride {
  public:
    // Keeps the value; the scope may change it freely.
    explicit ScopedOverride(T& target) : target_(target), saved_(target) {}
    // Keeps the value and sets a new one.
    template <typename V>
    ScopedOverride(T& target, V&& value) : target_(target), saved_(target) {
        target_ = std::forward<V>(value);
    }
    ~ScopedOverride() { target_ = saved_; }
    ScopedOverride(const ScopedOverride&) = delete;
    ScopedOverride& operator=(const ScopedOverride&) = delete;

  private:
    T& target_;
    T saved_;
};
