#pragma once
// The Lua 5.1 C API. Lua raises its errors by longjmp: a library function never holds an object
// with a destructor across a call that can raise.
#include <lua.hpp>
