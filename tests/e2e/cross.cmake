# The end-to-end tests of a cross build: the same tables, run by the native test program of
# a native build (KELMAR_E2E_RUNNER), against this build's binary under its emulator. The
# runner execs a small script made here that starts the binary under Wine or qemu-user.
set(KELMAR_E2E_RUNNER "" CACHE FILEPATH
    "kelmar_e2e_tests of a native build, to run against this build's binary")
if(NOT KELMAR_E2E_RUNNER)
  message(STATUS "No KELMAR_E2E_RUNNER: the end-to-end tests are left out of this build")
  return()
endif()
# A static program loads no preloaded library, so nothing can freeze its clock, and every
# table runs on a date of its own: the unit tests and the package test, which runs the
# packaged binary on a file area, are what such a build gets.
if(KELMAR_STATIC)
  message(STATUS "A static build: the end-to-end tests, which freeze the clock by a preloaded library, are left out")
  return()
endif()

if(WIN32)
  # libfaketime, preloaded by the runner into the Wine process, freezes GetLocalTime.
  set(platform windows)
  set(start "exec env KELMAR_WINEPREFIX='${KELMAR_WINEPREFIX}' \
'${CMAKE_CURRENT_SOURCE_DIR}/support/run-wine' '$<TARGET_FILE:kelmar>' \"$@\"")
else()
  # The clock of an ARM program is frozen by the tests' own preloaded library, built for the
  # target (tests/CMakeLists.txt), from the KELMAR_TEST_CLOCK that the runner sets beside
  # FAKETIME: the target's libfaketime does not answer the 64-bit clock calls of a 32-bit
  # program built with a 64-bit time_t. The runner's x86-64 preloads stay out of qemu.
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
  set(platform qemu)
  set(start "exec env -u LD_PRELOAD ${emulator} -E LD_PRELOAD='$<TARGET_FILE:kelmar_test_preload>' \
'$<TARGET_FILE:kelmar>' \"$@\"")
endif()
set(launcher ${CMAKE_CURRENT_BINARY_DIR}/kelmar-emulated)
file(GENERATE OUTPUT ${launcher} CONTENT "#!/bin/sh\n${start}\n"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                      WORLD_READ WORLD_EXECUTE)
set(extra "")
if(WIN32)
  # Another Windows program at work on the listing, for the tests that wait for one: the
  # holder of tests/support/hold_lock.cpp, started under Wine without the frozen clock.
  set(holder ${CMAKE_CURRENT_BINARY_DIR}/hold-emulated)
  file(GENERATE OUTPUT ${holder}
       CONTENT "#!/bin/sh\nexec env -u LD_PRELOAD -u FAKETIME KELMAR_WINEPREFIX='${KELMAR_WINEPREFIX}' \
'${CMAKE_CURRENT_SOURCE_DIR}/support/run-wine' '$<TARGET_FILE:kelmar_test_hold_lock>' \"$@\"\n"
       FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                        WORLD_READ WORLD_EXECUTE)
  set(extra ";KELMAR_E2E_HOLDER=${holder}")
endif()

# Shards of the one program, so that ctest runs them side by side.
set(shards 8)
math(EXPR last "${shards} - 1")
foreach(shard RANGE ${last})
  add_test(NAME e2e_${platform}_${shard} COMMAND ${KELMAR_E2E_RUNNER})
  set_tests_properties(e2e_${platform}_${shard} PROPERTIES
    ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard};\
KELMAR_E2E_BINARY=${launcher};KELMAR_E2E_PLATFORM=${platform};KELMAR_E2E_EDITION=${KELMAR_EDITION}${extra}"
    TIMEOUT 600
    LABELS e2e)
endforeach()
