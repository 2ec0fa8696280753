# The shared library exports exactly the functions the public header
# declares: nothing missing, nothing else let out.
#   cmake -DNM=<nm> -DLIBRARY=<libtarvPPMorvane.so> -DHEADER=<tarvPPMorvane.h> -P check_exports.cmake

execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY}
  OUTPUT_VARIABLE nm_output RESULT_VARIABLE nm_result)
if(NOT nm_result EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
set(exported "")
string(REGEX MATCHALL "[^\n]+" nm_lines "${nm_output}")
foreach(line IN LISTS nm_lines)
  # "<address> <type> <name>[@version]"
  string(REGEX REPLACE "^.* ([^ @]+)(@.*)?$" "\\1" symbol "${line}")
  list(APPEND exported ${symbol})
endforeach()

file(READ ${HEADER} header)
# Declarations start a line; the macro's own definitions do not.
string(REGEX MATCHALL "\nMORVANE_API[^;(]*\\(" declarations "${header}")
set(declared "")
foreach(declaration IN LISTS declarations)
  string(REGEX REPLACE "^.*[^A-Za-z0-9_]([A-Za-z_][A-Za-z0-9_]*)[ \t\r\n]*\\($" "\\1" name "${declaration}")
  list(APPEND declared ${name})
endforeach()

list(LENGTH declared declared_count)
if(declared_count EQUAL 0)
  message(FATAL_ERROR "no MORVANE_API declarations found in ${HEADER}")
endif()
set(missing ${declared})
list(REMOVE_ITEM missing ${exported})
set(extra ${exported})
list(REMOVE_ITEM extra ${declared})
if(missing OR extra)
  message(FATAL_ERROR "exports differ from the header\n  declared, not exported: ${missing}\n  exported, not declared: ${extra}")
endif()
message(STATUS "${declared_count} functions declared and exported, nothing else")
