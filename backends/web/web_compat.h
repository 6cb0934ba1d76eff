#pragma once

// Included ahead of every source of the browser build: Emscripten 3.1.6 ships libc++ 13, which
// lacks std::bit_cast; its clang has the builtin the later library wraps.

#include <bit>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
requires(sizeof(To) == sizeof(From)) constexpr To bit_cast(const From& from) noexcept {
  return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif
