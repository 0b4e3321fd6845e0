# Delay-loaded system libraries: a program linked with ivl3_delay_imports(target dll...) loads each named
# DLL at its first call into it, not when the program starts. The launcher's play start needs neither its
# pictures, its sounds, its downloads nor its signature checks before it creates the game, and mapping and
# initialising those DLLs was a large share of its start under Wine.
#
# The delay-import library of a DLL is made at build time from the toolchain's own import library: its
# import symbols name every export, and dlltool writes the delay-loading stubs for them.
#
# A static library names its system libraries with ivl3_system_libraries(lib dll...). The linker takes an
# import symbol from the first library after the object that needs it, so the delay-loading stubs must stand
# exactly where the plain import library would: each of these entries is the delay-import library for a
# program that asked for it, and the plain import library for every other program.
#
# Each function's member in a delay-import library keeps, in one code section, both the jump through its
# slot and the code that loads the DLL, and the slot starts out pointing at that loading code. The 32-bit
# linker drops the code section of any import-library member whose function is called only through its
# __imp_ slot (as every function declared dllimport is), which is right for a plain import library and
# leaves a delayed slot holding 0: the first call jumps to address 0. The loading code is therefore moved
# to a section that is not marked as code (its name still places it in the program's code), which the
# linker keeps. tools/importslots checks every built program for empty slots.

find_program(IVL3_DLLTOOL NAMES ${IVL3_MINGW_TRIPLET}-dlltool REQUIRED)
find_program(IVL3_NM NAMES ${IVL3_MINGW_TRIPLET}-nm REQUIRED)
find_program(IVL3_OBJCOPY NAMES ${IVL3_MINGW_TRIPLET}-objcopy REQUIRED)

set(IVL3_DELAY_IMPORT_FOLDER ${CMAKE_BINARY_DIR}/delay-imports)

function(ivl3_system_libraries library)
  foreach(dll IN LISTS ARGN)
    set(delay_lib ${IVL3_DELAY_IMPORT_FOLDER}/lib${dll}_delay.a)
    # Read on the program being linked, not on the library.
    set(delayed "$<IN_LIST:${dll},$<TARGET_PROPERTY:IVL3_DELAY_IMPORTS>>")
    target_link_libraries(${library} PUBLIC "$<IF:${delayed},${delay_lib},${dll}>")
  endforeach()
endfunction()

function(ivl3_delay_imports target)
  set(folder ${IVL3_DELAY_IMPORT_FOLDER})
  # 32-bit standard-call names carry "@bytes"; the DLL exports them without it.
  set(kill_at "")
  set(prefixed OFF)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(kill_at --kill-at)
    set(prefixed ON)
  endif()
  foreach(dll IN LISTS ARGN)
    find_library(IVL3_IMPORT_LIB_${dll} NAMES lib${dll}.a REQUIRED)
    set(import_lib ${IVL3_IMPORT_LIB_${dll}})
    set(def ${folder}/${dll}.def)
    set(delay_lib ${folder}/lib${dll}_delay.a)
    add_custom_command(OUTPUT ${delay_lib}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${CMAKE_COMMAND} -DNM=${IVL3_NM} -DIMPORT_LIB=${import_lib} -DDLL=${dll} -DDEF=${def} -DPREFIXED=${prefixed}
        -P ${CMAKE_SOURCE_DIR}/cmake/WriteDelayDef.cmake
      COMMAND ${IVL3_DLLTOOL} ${kill_at} --input-def ${def} --dllname ${dll}.dll --output-delaylib ${delay_lib}
      COMMAND ${IVL3_OBJCOPY} --rename-section .text=.text$delay,alloc,load,readonly,contents ${delay_lib}
      DEPENDS ${import_lib} ${CMAKE_SOURCE_DIR}/cmake/WriteDelayDef.cmake ${CMAKE_SOURCE_DIR}/cmake/DelayImports.cmake
      COMMENT "Delay-import library of ${dll}.dll"
      VERBATIM)
    add_custom_target(${target}_delay_${dll} DEPENDS ${delay_lib})
    add_dependencies(${target} ${target}_delay_${dll})
    # The libraries named with ivl3_system_libraries put the stubs in the plain library's place.
    set_property(TARGET ${target} APPEND PROPERTY IVL3_DELAY_IMPORTS ${dll})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${delay_lib})
  endforeach()
endfunction()
