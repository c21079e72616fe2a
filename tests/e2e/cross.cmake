# The end-to-end tests of a cross build: the same tables, run by the native test program of
# a native build (KELMAR_E2E_RUNNER), against this build's binary under its emulator. The
# runner execs a small script made here that starts the binary under Wine or qemu-user.
set(KELMAR_E2E_RUNNER "" CACHE FILEPATH
    "kelmar_e2e_tests of a native build, to run against this build's binary")
if(NOT KELMAR_E2E_RUNNER)
  message(STATUS "No KELMAR_E2E_RUNNER: the end-to-end tests are left out of this build")
  return()
endif()

if(WIN32)
  # libfaketime, preloaded by the runner into the Wine process, freezes GetLocalTime.
  set(platform windows)
  set(start "exec env KELMAR_WINEPREFIX='${KELMAR_WINEPREFIX}' \
'${CMAKE_CURRENT_SOURCE_DIR}/support/run-wine' '$<TARGET_FILE:kelmar>' \"$@\"")
else()
  # The runner's x86-64 libfaketime cannot be loaded into an ARM process: qemu gets the
  # target's own, from Debian's multiarch package, for the program it runs. The x86-64 one,
  # loaded into this script, announces a shared clock in FAKETIME_SHARED; the 32-bit ARM
  # one would wait forever on that semaphore, so the program is not told of it.
  set(faketime /usr/lib/${KELMAR_TRIPLET}/faketime/libfaketime.so.1)
  if(NOT EXISTS ${faketime})
    message(FATAL_ERROR "${faketime} is missing: scripts/test-cross installs libfaketime for the target")
  endif()
  list(JOIN CMAKE_CROSSCOMPILING_EMULATOR " " emulator)
  set(platform qemu)
  set(start "exec env -u LD_PRELOAD -u FAKETIME_SHARED ${emulator} -E LD_PRELOAD=${faketime} \
'$<TARGET_FILE:kelmar>' \"$@\"")
endif()
set(launcher ${CMAKE_CURRENT_BINARY_DIR}/kelmar-emulated)
file(GENERATE OUTPUT ${launcher} CONTENT "#!/bin/sh\n${start}\n"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                      WORLD_READ WORLD_EXECUTE)

# A 32-bit Linux target keeps time in a 32-bit time_t (Debian 12's armhf ABI).
set(time_bits 64)
if(NOT WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(time_bits 32)
endif()

# Shards of the one program, so that ctest runs them side by side.
set(shards 8)
math(EXPR last "${shards} - 1")
foreach(shard RANGE ${last})
  add_test(NAME e2e_${platform}_${shard} COMMAND ${KELMAR_E2E_RUNNER})
  set_tests_properties(e2e_${platform}_${shard} PROPERTIES
    ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard};\
KELMAR_E2E_BINARY=${launcher};KELMAR_E2E_PLATFORM=${platform};KELMAR_E2E_EDITION=${KELMAR_EDITION};\
KELMAR_E2E_TIME_BITS=${time_bits}"
    TIMEOUT 600
    LABELS e2e)
endforeach()
