# ARM Linux, 32-bit hard-float (armhf), from Debian's cross compiler; tests run under
# qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(KELMAR_TRIPLET arm-linux-gnueabihf)
set(KELMAR_DEB_ARCH armhf)
set(CMAKE_C_COMPILER ${KELMAR_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${KELMAR_TRIPLET}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${KELMAR_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The programs run on Debian's multiarch runtime of the target (libc6, libstdc++6 and
# libfaketime for armhf), where a board's Debian has it, rather than with
# "-L /usr/${KELMAR_TRIPLET}": with -L, qemu shows the program the sysroot's entries when
# it lists "/", and the DOS path lookup, which lists directories to match names without
# regard to case, would look for /TMP among them.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm)
