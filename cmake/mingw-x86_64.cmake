# Cross build of the 64-bit Windows programs, for machines that cannot run 32-bit ones, run under Wine's
# 64-bit loader in a 64-bit prefix.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(IVL3_MINGW_TRIPLET x86_64-w64-mingw32)
set(IVL3_WINE_LOADER /usr/lib/wine/wine64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
