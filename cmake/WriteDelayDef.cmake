# Writes a module-definition file listing every export that an import library names.
#   cmake -DNM=<nm> -DIMPORT_LIB=<lib.a> -DDLL=<name> -DDEF=<out.def> -DPREFIXED=<ON|OFF> -P WriteDelayDef.cmake
# PREFIXED: the toolchain puts an underscore before every C name (32-bit), which the export does not have.
execute_process(COMMAND ${NM} ${IMPORT_LIB} OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} could not read ${IMPORT_LIB}")
endif()
string(REPLACE "\n" ";" lines "${symbols}")
set(exports "")
foreach(line IN LISTS lines)
  # "<address> I __imp_<symbol>"
  if(line MATCHES " I __imp_(.+)$")
    set(name ${CMAKE_MATCH_1})
    if(PREFIXED)
      string(REGEX REPLACE "^_" "" name "${name}")
    endif()
    list(APPEND exports "    ${name}")
  endif()
endforeach()
list(REMOVE_DUPLICATES exports)
list(JOIN exports "\n" body)
file(WRITE ${DEF} "LIBRARY ${DLL}.dll\nEXPORTS\n${body}\n")
