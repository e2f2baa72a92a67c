#pragma once
// Counts every operator new of the executable that includes this header.
//
// The header defines the global operator new and the deletes that pair with
// it, so exactly one source file of an executable includes it (a second one
// fails to link). allocations is the number of operator new calls made since
// the program started; the test or benchmark reads it before and after the
// code it measures.

#include <cstddef>
#include <cstdlib>
#include <new>

namespace VantorTest {
inline size_t allocations = 0;
}  // namespace VantorTest

// Not inlined: the compiler would pair the inlined malloc() and free() with
// the built-in operators and call them mismatched.
[[gnu::noinline]] void* operator new(size_t size) {
  ++VantorTest::allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, size_t) noexcept { std::free(p); }
