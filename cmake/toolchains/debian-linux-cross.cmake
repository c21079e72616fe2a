# What every Debian cross build for Linux shares; the toolchain file that includes this one
# sets CMAKE_SYSTEM_PROCESSOR, KELMAR_TRIPLET, KELMAR_DEB_ARCH and KELMAR_QEMU first.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${KELMAR_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${KELMAR_TRIPLET}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${KELMAR_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# The programs run on Debian's multiarch runtime of the target (libc6 and libstdc++6 for
# KELMAR_DEB_ARCH), where a board's Debian has it, rather than with
# "-L /usr/${KELMAR_TRIPLET}": with -L, qemu shows the program the sysroot's entries when
# it lists "/", and the DOS path lookup, which lists directories to match names without
# regard to case, would look for /TMP among them.
set(CMAKE_CROSSCOMPILING_EMULATOR ${KELMAR_QEMU})
