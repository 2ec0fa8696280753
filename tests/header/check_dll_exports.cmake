# The Windows DLL exports exactly the functions the public header declares,
# by their plain names, needs no compiler runtime DLL, and (32-bit) its
# import library calls the functions as __stdcall (Name@bytes), the
# printf-style ones as __cdecl.
#   cmake -DOBJDUMP=<objdump> -DNM=<nm> -DLIBRARY=<tarvPPMorvane.dll>
#         -DIMPORT_LIBRARY=<tarvPPMorvane.dll.a> -DHEADER=<tarvPPMorvane.h> -P check_dll_exports.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ExportedFunctions.cmake)
morvane_read_exports(${HEADER} declared bytes conventions)

execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE dump RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} failed on ${LIBRARY}")
endif()

# "[Ordinal/Name Pointer] Table" lists the export names, one "[   n] Name" a line.
string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n([^\n]+\n)*" table "${dump}")
string(REGEX MATCHALL "\\[ *[0-9]+\\] [^\n]+" rows "${table}")
set(exported "")
foreach(row IN LISTS rows)
  string(REGEX REPLACE "^\\[ *[0-9]+\\] " "" name "${row}")
  list(APPEND exported "${name}")
endforeach()

set(failures "")
set(missing ${declared})
list(REMOVE_ITEM missing ${exported})
set(extra ${exported})
list(REMOVE_ITEM extra ${declared})
if(missing OR extra)
  string(APPEND failures "exports differ from the header\n  declared, not exported: ${missing}\n  exported, not declared: ${extra}\n")
endif()

# Only system DLLs: libgcc, libstdc++ and winpthread are linked in.
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
foreach(import IN LISTS imports)
  string(REPLACE "DLL Name: " "" dll "${import}")
  if(dll MATCHES "^(lib|LIB)")
    string(APPEND failures "depends on ${dll}, which Windows does not have\n")
  endif()
endforeach()

# 32-bit: the import library maps the callers' decorated names to the plain exports.
if(dump MATCHES "file format pei-i386" AND IMPORT_LIBRARY)
  execute_process(COMMAND ${NM} ${IMPORT_LIBRARY} OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${IMPORT_LIBRARY}")
  endif()
  foreach(name size convention IN ZIP_LISTS declared bytes conventions)
    if(convention STREQUAL "CALL")
      set(symbol "_${name}@${size}")
    else()
      set(symbol "_${name}")
    endif()
    if(NOT symbols MATCHES " T ${symbol}\n")
      string(APPEND failures "the import library has no ${symbol} (${convention})\n")
    endif()
  endforeach()
  set(calling "; the import library calls them as __stdcall")
endif()

if(failures)
  message(FATAL_ERROR "${LIBRARY}:\n${failures}")
endif()
list(LENGTH declared count)
message(STATUS "${LIBRARY}: ${count} functions exported by their plain names, nothing else${calling}")
