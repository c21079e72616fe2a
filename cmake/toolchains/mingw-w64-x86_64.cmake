# Windows x86-64 from Debian's MinGW-w64 cross compiler (the POSIX thread model, which the
# C++ runtime's std::thread and friends need). Programs link the C++ and GCC runtimes
# statically, so kelmar.exe needs no DLL beside it. Tests run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(KELMAR_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KELMAR_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KELMAR_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KELMAR_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${KELMAR_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
