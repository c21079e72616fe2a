# ARM Linux, 32-bit, for ARMv6 and later (the ARM1176 of the first Raspberry Pis and the Pi
# Zero), from Debian's armel cross compiler; tests run under qemu-user as that processor.
# Debian's armhf C library and C++ runtime are built for ARMv7, so no armhf program runs on
# ARMv6, and a board's 32-bit system may be armhf or armel: the programs are static, the one
# build of KELMAR that is, so that the same binary runs on either.
set(CMAKE_SYSTEM_PROCESSOR armv6l)
set(KELMAR_TRIPLET arm-linux-gnueabi)
set(KELMAR_DEB_ARCH armel)
set(KELMAR_QEMU qemu-arm -cpu arm1176)
set(KELMAR_STATIC ON)
set(CMAKE_C_FLAGS_INIT "-march=armv6 -marm")
set(CMAKE_CXX_FLAGS_INIT "-march=armv6 -marm")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
include(${CMAKE_CURRENT_LIST_DIR}/debian-linux-cross.cmake)
