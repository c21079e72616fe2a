#pragma once

// The rest of a test program's own operator new, for a program that replaces operator new
// and operator new(nothrow) to count or fail allocations: the array forms go to them, and
// every delete to free, as the replacements take their memory from malloc. Included by one
// file of the program, which defines the two replacements.

#include <cstdlib>
#include <new>

void* operator new[](std::size_t size) { return operator new(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return operator new(size, std::nothrow);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
