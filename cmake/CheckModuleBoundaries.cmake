# Checks the built launcher and patch library where the compiler cannot: run with cmake -P and
#   -DOBJDUMP=<objdump> -DLAUNCHER=<IVL3EP1.exe> -DLIBRARY=<patchw32.dll> -DINTERFACE=<PatchLibraryInterface.h>
#   -DDELAYED="<dll>;..." -DLARGE_ADDRESS_AWARE=ON|OFF
# - each side exports the name the other looks up (both names are read from the one interface header);
# - the launcher says it can use addresses above 2 GB (the shipped 32-bit build);
# - the launcher's import table names none of the libraries it loads at first use.
# Any failure ends the build with the reason.

function(read_name variable constant)
  file(STRINGS ${INTERFACE} line REGEX "${constant}\\[\\] = \"")
  string(REGEX REPLACE ".*= \"([^\"]+)\".*" "\\1" name "${line}")
  if(name STREQUAL "" OR name STREQUAL line)
    message(FATAL_ERROR "module boundaries: ${constant} is not in ${INTERFACE}")
  endif()
  set(${variable} ${name} PARENT_SCOPE)
endfunction()

function(private_headers variable file)
  execute_process(COMMAND ${OBJDUMP} -p ${file} OUTPUT_VARIABLE text RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "module boundaries: ${OBJDUMP} cannot read ${file}")
  endif()
  set(${variable} "${text}" PARENT_SCOPE)
endfunction()

# The export table's lines read "[ordinal] name" after its "[Ordinal/Name Pointer] Table" heading.
function(require_export text file name)
  string(FIND "${text}" "[Ordinal/Name Pointer] Table" start)
  if(start EQUAL -1)
    message(FATAL_ERROR "module boundaries: ${file} exports nothing; it must export ${name}")
  endif()
  string(SUBSTRING "${text}" ${start} -1 exports)
  string(REGEX MATCH "\\] ${name}\n" found "${exports}")
  if(NOT found)
    message(FATAL_ERROR "module boundaries: ${file} does not export \"${name}\"")
  endif()
endfunction()

read_name(entry_point kPatchEntryPointName)
read_name(callback kPatchCallBackName)

private_headers(library_text ${LIBRARY})
require_export("${library_text}" ${LIBRARY} "${entry_point}")

private_headers(launcher_text ${LAUNCHER})
require_export("${launcher_text}" ${LAUNCHER} "${callback}")

if(LARGE_ADDRESS_AWARE AND NOT launcher_text MATCHES "large address aware")
  message(FATAL_ERROR "module boundaries: ${LAUNCHER} is not large-address-aware")
endif()

# The import table's entries read "DLL Name: x.dll" from its heading up to the next table. (The delay-loading
# stubs of our toolchain have no table objdump lists, so a delay-loaded library never shows there.)
string(FIND "${launcher_text}" "The Import Tables" import_start)
if(import_start EQUAL -1)
  message(FATAL_ERROR "module boundaries: ${LAUNCHER} has no import table")
endif()
string(SUBSTRING "${launcher_text}" ${import_start} -1 plain)
string(FIND "${plain}" "\nThere is " import_end)
if(NOT import_end EQUAL -1)
  string(SUBSTRING "${plain}" 0 ${import_end} plain)
endif()
if(NOT plain MATCHES "DLL Name: KERNEL32.dll")
  message(FATAL_ERROR "module boundaries: the import table of ${LAUNCHER} could not be read")
endif()
string(TOLOWER "${plain}" plain)
foreach(dll IN LISTS DELAYED)
  string(TOLOWER "${dll}" dll)
  if(plain MATCHES "dll name: ${dll}\\.dll")
    message(FATAL_ERROR "module boundaries: ${LAUNCHER} imports ${dll}.dll at start; it must load it at first use")
  endif()
endforeach()
message(STATUS "module boundaries: ${entry_point} and ${callback} exported; ${DELAYED} loaded at first use; "
  "large-address-aware checked: ${LARGE_ADDRESS_AWARE}")
