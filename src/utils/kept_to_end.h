#pragma once
// A static object that is never destroyed, for what the statics ended at exit may still use or
// what must not be ended then: its destructor does not run when the process ends.
#include <utility>

template <class T> union KeptToTheEnd {
    template <class... Args>
    constexpr explicit KeptToTheEnd(Args&&... args) : value(std::forward<Args>(args)...) {}
    ~KeptToTheEnd() {}
    KeptToTheEnd(const KeptToTheEnd&) = delete;
    KeptToTheEnd& operator=(const KeptToTheEnd&) = delete;
    T value;
};
