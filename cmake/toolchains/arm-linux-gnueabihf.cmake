# ARM Linux, 32-bit hard-float (armhf), from Debian's cross compiler; tests run under
# qemu-user.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(KELMAR_TRIPLET arm-linux-gnueabihf)
set(KELMAR_DEB_ARCH armhf)
set(KELMAR_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-linux-cross.cmake)
