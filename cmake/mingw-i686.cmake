# Cross build of the 32-bit Windows programs, the ones we ship, run under Wine's 32-bit loader.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(IVL3_MINGW_TRIPLET i686-w64-mingw32)
set(IVL3_WINE_LOADER /usr/lib/wine/wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
