# The part of the two Windows toolchains that is the same: mingw-w64 with the posix thread model (GoogleTest
# needs it), static runtime, and the Wine loader of the same width as the emulator, named explicitly.
# The including file sets CMAKE_SYSTEM_PROCESSOR, IVL3_MINGW_TRIPLET and IVL3_WINE_LOADER first.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${IVL3_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${IVL3_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${IVL3_MINGW_TRIPLET}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${IVL3_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_CROSSCOMPILING_EMULATOR ${IVL3_WINE_LOADER})
