# ARM Linux, 64-bit, from Debian's cross compiler; tests run under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(KELMAR_TRIPLET aarch64-linux-gnu)
set(KELMAR_DEB_ARCH arm64)
set(KELMAR_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-linux-cross.cmake)
