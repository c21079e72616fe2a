#pragma once

// What the fuzz targets share: a check that stops the fuzzer at the first broken promise.

#include <cstdio>
#include <cstdlib>

#define KELMAR_REQUIRE(condition)                                                  \
  do {                                                                             \
    if (!(condition)) {                                                            \
      std::fprintf(stderr, "%s:%d: broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                \
    }                                                                              \
  } while (false)
