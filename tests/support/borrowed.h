#pragma once

#include <memory>

// A shared pointer to an object the test owns: the controller's neighbour
// makers hand out shared pointers, the test keeps the fake on its stack.
template <class T>
std::shared_ptr<T> borrowed(T &t) {
    return std::shared_ptr<T>(&t, [](T *) {});
}
