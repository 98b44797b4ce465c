#pragma once

// The windows' controls for the benchmarks, found by the names their layouts
// give them, as the tests find them.

#include <QObject>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace benchdata {

// The control called name below window, of type T; a missing one ends the
// run with its name, since every figure after it would be meaningless.
template <typename T> T* Control(const QObject* window, const char* name)
{
    T* control = window != nullptr ? window->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    if (control == nullptr) {
        std::fprintf(stderr, "no control %s of type %s\n", name, T::staticMetaObject.className());
        std::abort();
    }
    return control;
}

} // namespace benchdata
