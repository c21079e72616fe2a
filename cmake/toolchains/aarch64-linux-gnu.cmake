# ARM Linux, 64-bit, from Debian's cross compiler; tests run under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(KELMAR_TRIPLET aarch64-linux-gnu)
set(KELMAR_DEB_ARCH arm64)
set(CMAKE_C_COMPILER ${KELMAR_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${KELMAR_TRIPLET}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${KELMAR_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The programs run on Debian's multiarch runtime of the target (libc6, libstdc++6 and
# libfaketime for arm64), where a board's Debian has it, rather than with
# "-L /usr/${KELMAR_TRIPLET}": with -L, qemu shows the program the sysroot's entries when
# it lists "/", and the DOS path lookup, which lists directories to match names without
# regard to case, would look for /TMP among them.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64)
